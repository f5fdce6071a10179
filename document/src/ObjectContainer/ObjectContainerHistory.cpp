// The undo commands of containers (types 67 to 69): recording, the functions that apply their
// data on undo and redo, and what the history copies, frees and keeps alive.
#include <new>
#include <vector>

#include "ObjectBase/ObjectBaseHistory.h"
#include "ObjectBase/ObjectBaseImpl.h"
#include "ObjectContainer/ObjectContainerImpl.h"
#include "ObjectList/ListWalk.h"
#include "_HistoryManager/HistoryCommand.h"
#include "_HistoryManager/HistoryManager.h"
#include "_ObjectInstanceManager/ObjectInstanceManager.h"
#include "orvi/ObjectList.h"

namespace Orvi {

namespace {

// Connects container edits to the history in two ways: callbacks that replay a stored command on
// the container, and rules that manage what the command points to. RecordContainerCommand picks
// the callback by command type, and RegisterContainerCommandRules installs the rules. Word 0 of
// the undo and redo data carries the pointer: an ObjectList for append and remove, a
// ContainerChildState for copy. The copy functions swap a borrowed pointer for one the command
// owns, the bind and release functions hold registry references on the objects, and the free
// functions delete the owned lists.
ObjectContainerImpl* ContainerOf(HistoryTarget* target) {
    return target ? static_cast<ObjectContainerImpl*>(target->objectBody) : nullptr;
}

// Undo takes the listed objects out and redo appends them. Another action, such as a commit,
// leaves the children as they are and is only reported as an add.
void ApplyAppend(HistoryTarget* target, HistoryData data, int32_t action) {
    ObjectContainerImpl* body = ContainerOf(target);
    if (!body) return;
    const auto* list = data.w[0].AsPtr<const ObjectList>();
    if (action == HISTORY_ACTION_UNDO) {
        // The change comes before the report, so the callbacks see the container as the undo
        // leaves it. A null list changes nothing but is still reported.
        if (list) body->RemoveList(list, nullptr);
        body->ReportRemove(list, action);
        return;
    }
    if (action == HISTORY_ACTION_REDO && list) body->AppendList(list);
    body->ReportAdd(list, action);
}

// The mirror of ApplyAppend: undo puts the objects back and reports an add, redo takes them out
// and reports a removal.
void ApplyRemove(HistoryTarget* target, HistoryData data, int32_t action) {
    ObjectContainerImpl* body = ContainerOf(target);
    if (!body) return;
    const auto* list = data.w[0].AsPtr<const ObjectList>();
    if (action == HISTORY_ACTION_UNDO) {
        if (list) body->AppendList(list);
        body->ReportAdd(list, action);
        return;
    }
    if (action == HISTORY_ACTION_REDO && list) body->RemoveList(list, nullptr);
    body->ReportRemove(list, action);
}

// Undo and redo share one path, because the data handed in is already the state to reach. A commit
// must skip Restore: it only reports.
void ApplyContainerCopy(HistoryTarget* target, HistoryData data, int32_t action) {
    ObjectContainerImpl* body = ContainerOf(target);
    if (!body) return;
    const auto* state = data.w[0].AsPtr<const ContainerChildState>();
    if (action != HISTORY_ACTION_COMMIT && state) body->Restore(*state);
    body->ReportAdd(state ? state->children : nullptr, action);
}

// Must know the same types as RegisterContainerCommandRules; another type gets a null callback.
HistoryCallback ContainerCallbackOf(int32_t type) {
    switch (type) {
        case COMMAND_CONTAINER_APPEND:
            return &ApplyAppend;
        case COMMAND_CONTAINER_REMOVE:
            return &ApplyRemove;
        case COMMAND_CONTAINER_COPY:
            return &ApplyContainerCopy;
        default:
            return nullptr;
    }
}

// Lists of objects: copied list by list (the objects are shared), references taken on the
// objects while the stored command exists.

bool CopyListWord(HistoryWord* word) {
    // The pointer is read before the word is cleared. Each early return then leaves a null word,
    // so a later free cannot delete the list that belongs to the caller.
    const auto* source = word->AsPtr<const ObjectList>();
    *word = HistoryWord();
    if (!source) return true;
    auto* copy = new (std::nothrow) ObjectList();
    if (!copy) return HistoryWords::CopyFailed();
    if (!copy->Construct(source)) {
        delete copy;
        return HistoryWords::CopyFailed();
    }
    word->SetPtr(copy);
    return true;
}

// Deleting null does nothing, and the cleared word makes a second call harmless.
void FreeListWord(HistoryWord* word) {
    delete word->AsPtr<ObjectList>();
    *word = HistoryWord();
}

// Adds the objects of the list (nulls left out) to *held; false when out of memory.
bool CollectList(const ObjectList* list, std::vector<ObjectBase*>* held) {
    if (!list) return true;
    std::vector<ObjectBase*> objects;
    if (!Doc::CopyObjects(*list, &objects)) return false;
    // push_back may throw; the exception is turned into a false return here, as the callers work
    // with return values.
    try {
        for (ObjectBase* object : objects)
            if (object) held->push_back(object);
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    }
    return true;
}

// Holds every object of the lists, all or none.
bool BindContainerLists(const ObjectList* first, const ObjectList* second = nullptr) {
    std::vector<ObjectBase*> held;
    // Both lists are collected before the first reference is taken, so running out of memory while
    // collecting leaves nothing to give back.
    return CollectList(first, &held) && CollectList(second, &held) &&
           ObjectInstanceManager::BindAll(held.data(), held.size());
}

// Goes entry by entry, so an object listed twice is released twice, just as CollectList gathers it
// twice. Objects no longer in the registry are skipped.
void ReleaseList(const ObjectList* list) {
    if (!list) return;
    Doc::ForEachObject(*list, [](ObjectBase* object) {
        if (object && ObjectInstanceManager::IsExist(object)) {
            ObjectInstanceManager::Release(object, true);
        }
    });
}

bool CopyLists(HistoryCommand* c) {
    return HistoryWords::CopyFirstWords<CopyListWord>(c);
}

void FreeLists(HistoryCommand* c) {
    HistoryWords::FreeFirstWords<FreeListWord>(c);
}

// References are taken through the redo list alone. ReleaseRedoList must read the same word, and
// must run before FreeLists, which clears it.
bool BindRedoList(const HistoryCommand* c) {
    return BindContainerLists(c->redoData.w[0].AsPtr<const ObjectList>());
}

void ReleaseRedoList(const HistoryCommand* c) {
    ReleaseList(c->redoData.w[0].AsPtr<const ObjectList>());
}

// Removing an object's history takes it out of both lists (giving back the reference the redo
// list held); the command goes once no object is left in it.
bool RemoveFromLists(HistoryCommand* c, const ObjectBase* object, bool* edited) {
    auto* undo = c->undoData.w[0].AsPtr<ObjectList>();
    auto* redo = c->redoData.w[0].AsPtr<ObjectList>();
    auto* target = const_cast<ObjectBase*>(object);
    if (undo) {
        // Loops because an object may stand in the list more than once. The undo list held no
        // references, so nothing is released here.
        while (undo->GetIndex(object) >= 0) {
            undo->Remove(object);
            *edited = true;
        }
    }
    if (redo) {
        while (redo->GetIndex(object) >= 0) {
            redo->Remove(object);
            *edited = true;
            // One release for each redo entry taken out, matching what BindRedoList took.
            if (ObjectInstanceManager::IsExist(target)) {
                ObjectInstanceManager::Release(target, true);
            }
        }
    }
    // With A and B in both lists, removing A gives false and removing B after it gives true. A
    // command whose lists were empty before the call is not reported as used up unless *edited is
    // set.
    return (!undo || undo->GetCount() == 0) && (!redo || redo->GetCount() == 0) && *edited;
}

bool CopyStateWord(HistoryWord* word) {
    const auto* source = word->AsPtr<const ContainerChildState>();
    *word = HistoryWord();
    if (!source) return true;
    // Copies the flags, and for the moment also the borrowed children pointer, which is replaced
    // below.
    auto* copy = new (std::nothrow) ContainerChildState(*source);
    if (!copy) return HistoryWords::CopyFailed();
    HistoryWord list = HistoryWord::Ptr(source->children);
    if (!CopyListWord(&list)) {
        // Frees the struct alone: its children pointer still names the list of the source.
        delete copy;
        return false;
    }
    copy->children = list.AsPtr<const ObjectList>();
    word->SetPtr(copy);
    return true;
}

void FreeStateWord(HistoryWord* word) {
    const auto* state = word->AsPtr<const ContainerChildState>();
    if (state) {
        // The list goes first, as the state holds the only pointer to it here.
        delete state->children;
        delete state;
    }
    *word = HistoryWord();
}

const ObjectList* StateList(const HistoryData& data) {
    const auto* state = data.w[0].AsPtr<const ContainerChildState>();
    return state ? state->children : nullptr;
}

bool CopyStates(HistoryCommand* c) {
    return HistoryWords::CopyFirstWords<CopyStateWord>(c);
}

void FreeStates(HistoryCommand* c) {
    HistoryWords::FreeFirstWords<FreeStateWord>(c);
}

// Both the children before and the copies are kept alive: an undo appends the ones, a redo the
// others.
bool BindStates(const HistoryCommand* c) {
    return BindContainerLists(StateList(c->undoData), StateList(c->redoData));
}

// Must cover the same two lists as BindStates, and run before FreeStates deletes them.
void ReleaseStates(const HistoryCommand* c) {
    ReleaseList(StateList(c->undoData));
    ReleaseList(StateList(c->redoData));
}

const HistoryCommandRule kListRule{&CopyLists, &FreeLists, &BindRedoList, &ReleaseRedoList,
                                   &RemoveFromLists};
const HistoryCommandRule kContainerCopyRule{&CopyStates, &FreeStates, &BindStates, &ReleaseStates,
                                            nullptr};

}  // namespace

namespace Doc {

bool RecordContainerCommand(ObjectContainerImpl* body, int32_t type, const HistoryData& undo,
                            const HistoryData& redo, RectF update) {
    return RecordKindCommand(body->base, body->owner, body, type, ContainerCallbackOf(type), undo,
                             redo, update, true);
}

void RegisterContainerCommandRules() {
    // Append and remove share one rule set because their data has the same form: a list in word 0
    // on both sides.
    SetHistoryCommandRule(COMMAND_CONTAINER_APPEND, &kListRule);
    SetHistoryCommandRule(COMMAND_CONTAINER_REMOVE, &kListRule);
    SetHistoryCommandRule(COMMAND_CONTAINER_COPY, &kContainerCopyRule);
}

}  // namespace Doc

}  // namespace Orvi
