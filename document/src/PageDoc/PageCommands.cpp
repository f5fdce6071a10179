// What the history copies, frees and keeps alive for the page and layer commands (0 to 15) and
// for the types no operation records (6, 40, 44, 50, 70 to 72), and which of them refer to an
// object whose history is removed. Every command that names a layer or an object in its data
// keeps a registry reference on it, so no undo or redo reaches a freed instance.
#include "PageDoc/PageCommands.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

#include "PageDoc/LayerDoc.h"
#include "PageDoc/LayerDocImpl.h"
#include "_Common/DocLog.h"
#include "_ObjectInstanceManager/ObjectInstanceManager.h"
#include "_PageInstanceManager/LayerInstanceManager.h"
#include "orvi/BitmapFactory.h"
#include "orvi/Bundle.h"
#include "orvi/List.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectContainerList.h"
#include "orvi/ObjectList.h"
#include "orvi/String.h"

namespace Orvi {

namespace {

// ---------------------------------------------------------------------------------------------
// References

bool BindLayer(const HistoryCommand* c) {
    // A layer is counted from the moment a page holds it; a word naming no such layer holds
    // nothing.
    auto* layer = c->redoData.w[0].AsPtr<LayerDoc>();
    return !layer || !LayerInstanceManager::IsExist(layer) || LayerInstanceManager::Bind(layer);
}

void ReleaseLayer(const HistoryCommand* c) {
    auto* layer = c->redoData.w[0].AsPtr<LayerDoc>();
    if (layer && LayerInstanceManager::IsExist(layer)) LayerInstanceManager::Release(layer);
}

// Only objects the registry knows are counted: a word that names no live object holds nothing.
bool Holdable(ObjectBase* object) {
    return object && ObjectInstanceManager::FindObjectHandle(object) != -1;
}

bool BindObject(const HistoryCommand* c) {
    auto* object = c->redoData.w[0].AsPtr<ObjectBase>();
    return !Holdable(object) || ObjectInstanceManager::Bind(object);
}

void ReleaseObject(ObjectBase* object) {
    if (object && ObjectInstanceManager::IsExist(object)) {
        ObjectInstanceManager::Release(object, true);
    }
}

void ReleaseRedoObject(const HistoryCommand* c) {
    ReleaseObject(c->redoData.w[0].AsPtr<ObjectBase>());
}

// Calls each(entry) for every entry of a list, walked once with a cursor (linear for long lists).
template <class Listing, class Each>
void WalkList(const Listing* list, Each each) {
    const int count = list ? list->GetCount() : 0;
    const int cursor = count > 0 ? list->BeginTraversal() : -1;
    if (cursor < 0) return;
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !list->NextData(cursor)) break;
        each(list->GetData(cursor));
    }
    list->EndTraversal(cursor);
}

// Adds the holdable entries of a list to *held; false when out of memory. Room is made first,
// so the walk itself allocates nothing.
template <class Listing>
bool CollectHoldable(const Listing* list, std::vector<ObjectBase*>* held) {
    if (!list) return true;
    try {
        held->reserve(held->size() + static_cast<size_t>(std::max(list->GetCount(), 0)));
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    }
    WalkList(list, [held](ObjectBase* object) {
        if (Holdable(object) && held->size() < held->capacity()) held->push_back(object);
    });
    return true;
}

// Holds every holdable entry of the lists, all or none.
template <class Listing>
bool BindLists(const Listing* first, const Listing* second = nullptr) {
    std::vector<ObjectBase*> held;
    return CollectHoldable(first, &held) && CollectHoldable(second, &held) &&
           ObjectInstanceManager::BindAll(held.data(), held.size());
}

void ReleaseObjects(const ObjectList* list) {
    WalkList(list, [](ObjectBase* object) { ReleaseObject(object); });
}

bool BindRedoObjects(const HistoryCommand* c) {
    return BindLists(c->redoData.w[0].AsPtr<const ObjectList>());
}

void ReleaseRedoObjects(const HistoryCommand* c) {
    ReleaseObjects(c->redoData.w[0].AsPtr<const ObjectList>());
}

bool BindUndoObjects(const HistoryCommand* c) {
    return BindLists(c->undoData.w[0].AsPtr<const ObjectList>());
}

void ReleaseUndoObjects(const HistoryCommand* c) {
    ReleaseObjects(c->undoData.w[0].AsPtr<const ObjectList>());
}

bool BindGroup(const HistoryCommand* c) {
    auto hook = reinterpret_cast<Doc::ContainerHook>(c->redoData.w[1].AsPtr<void>());
    return !hook || hook(c->redoData.w[2].AsPtr<void>());
}

void ReleaseGroup(const HistoryCommand* c) {
    auto hook = reinterpret_cast<Doc::ContainerHook>(c->redoData.w[0].AsPtr<void>());
    if (hook) hook(c->redoData.w[2].AsPtr<void>());
}

void ReleaseContainers(const ObjectContainerList* list) {
    WalkList(list, [](ObjectContainer* container) { ReleaseObject(container); });
}

bool BindBothContainers(const HistoryCommand* c) {
    return BindLists(c->undoData.w[0].AsPtr<const ObjectContainerList>(),
                     c->redoData.w[0].AsPtr<const ObjectContainerList>());
}

void ReleaseBothContainers(const HistoryCommand* c) {
    ReleaseContainers(c->undoData.w[0].AsPtr<const ObjectContainerList>());
    ReleaseContainers(c->redoData.w[0].AsPtr<const ObjectContainerList>());
}

bool BindUndoContainers(const HistoryCommand* c) {
    return BindLists(c->undoData.w[0].AsPtr<const ObjectContainerList>());
}

void ReleaseUndoContainers(const HistoryCommand* c) {
    ReleaseContainers(c->undoData.w[0].AsPtr<const ObjectContainerList>());
}

// ---------------------------------------------------------------------------------------------
// Owned words

template <class T>
bool CopyWord(HistoryWord* word) {
    const T* source = word->AsPtr<const T>();
    *word = HistoryWord();
    if (!source) return true;
    auto* copy = new (std::nothrow) T();
    if (!copy) return HistoryWords::CopyFailed();
    if (!copy->Construct(source)) {
        delete copy;
        return HistoryWords::CopyFailed();
    }
    word->SetPtr(copy);
    return true;
}

template <class T>
void FreeWord(HistoryWord* word) {
    delete word->AsPtr<T>();
    *word = HistoryWord();
}

template <class T, int Word>
bool CopyBoth(HistoryCommand* c) {
    const bool undo = CopyWord<T>(&c->undoData.w[Word]);
    const bool redo = CopyWord<T>(&c->redoData.w[Word]);
    return undo && redo;
}

template <class T, int Word>
void FreeBoth(HistoryCommand* c) {
    FreeWord<T>(&c->undoData.w[Word]);
    FreeWord<T>(&c->redoData.w[Word]);
}

bool CopyStrings(HistoryCommand* c) {
    return HistoryWords::CopyFirstWords<HistoryWords::CopyString>(c);
}

void FreeStrings(HistoryCommand* c) {
    HistoryWords::FreeFirstWords<HistoryWords::FreeString>(c);
}

void FreeBackgroundWord(HistoryWord* word) {
    auto* data = word->AsPtr<PageBackgroundData>();
    if (data) {
        delete data->path;
        if (data->bitmap) BitmapFactory::DestroyBitmap(data->bitmap);
        delete data;
    }
    *word = HistoryWord();
}

bool CopyBackgroundWord(HistoryWord* word) {
    const auto* source = word->AsPtr<const PageBackgroundData>();
    *word = HistoryWord();
    if (!source) return true;
    auto* copy = new (std::nothrow) PageBackgroundData(*source);
    if (!copy) return HistoryWords::CopyFailed();
    copy->path = nullptr;
    copy->bitmap = nullptr;
    word->SetPtr(copy);
    if (source->path) {
        HistoryWord path = HistoryWord::Ptr(source->path);
        if (!HistoryWords::CopyString(&path)) {
            FreeBackgroundWord(word);
            return false;
        }
        copy->path = path.AsPtr<const String>();
    }
    if (source->bitmap) {
        copy->bitmap = BitmapFactory::CreateClone(source->bitmap);
        if (!copy->bitmap) {
            FreeBackgroundWord(word);
            return HistoryWords::CopyFailed();
        }
    }
    return true;
}

bool CopyBackgrounds(HistoryCommand* c) {
    return HistoryWords::CopyFirstWords<CopyBackgroundWord>(c);
}

void FreeBackgrounds(HistoryCommand* c) {
    HistoryWords::FreeFirstWords<FreeBackgroundWord>(c);
}

bool CopyGroup(HistoryCommand* c) {
    return CopyBoth<List, 3>(c);
}

void FreeGroup(HistoryCommand* c) {
    FreeBoth<List, 3>(c);
}

bool CopyRemoveList(HistoryCommand* c) {
    const bool objects = CopyBoth<ObjectList, 0>(c);
    const bool indices = CopyBoth<List, 1>(c);
    return objects && indices;
}

void FreeRemoveList(HistoryCommand* c) {
    FreeBoth<ObjectList, 0>(c);
    FreeBoth<List, 1>(c);
}

// ---------------------------------------------------------------------------------------------
// Removing an object's history

bool NamesInUndoWord0(HistoryCommand* c, const ObjectBase* object, bool*) {
    return c->undoData.w[0].AsPtr<const ObjectBase>() == object;
}

bool NamesGroup(HistoryCommand* c, const ObjectBase* object, bool*) {
    return c->undoData.w[2].AsPtr<const ObjectBase>() == object;
}

bool NeverNames(HistoryCommand*, const ObjectBase*, bool*) {
    return false;
}

// Takes the object out of the command's lists (and its index with it), giving back the reference
// the command held; the command refers to the object once its list is empty.
bool RemoveFromObjectLists(HistoryCommand* c, const ObjectBase* object, bool* edited) {
    auto* undo = c->undoData.w[0].AsPtr<ObjectList>();
    if (!undo) return false;
    auto* indices = c->undoData.w[1].AsPtr<List>();
    auto* redo = c->redoData.w[0].AsPtr<ObjectList>();
    bool found = false;
    for (int position = undo->GetIndex(object); position >= 0; position = undo->GetIndex(object)) {
        found = true;
        undo->Remove(object);
        if (c->commandType == COMMAND_LAYER_REMOVE_LIST && indices &&
            position < indices->GetCount()) {
            indices->Remove(position);
        }
        ReleaseObject(const_cast<ObjectBase*>(object));
    }
    if (!found) return false;
    if (redo && redo != undo) {
        while (redo->GetIndex(object) >= 0) redo->Remove(object);
    }
    *edited = true;
    return undo->GetCount() == 0;
}

// ---------------------------------------------------------------------------------------------
// The table

const HistoryCommandRule kLayerRule{nullptr, nullptr, &BindLayer, &ReleaseLayer, &NeverNames};
const HistoryCommandRule kBackgroundRule{&CopyBackgrounds, &FreeBackgrounds, nullptr, nullptr,
                                         &NeverNames};
const HistoryCommandRule kExtraDataRule{&HistoryWords::CopyFirstWords<HistoryWords::CopyBundle>,
                                        &HistoryWords::FreeFirstWords<HistoryWords::FreeBundle>,
                                        nullptr, nullptr, &NeverNames};
const HistoryCommandRule kObjectRule{nullptr, nullptr, &BindObject, &ReleaseRedoObject,
                                     &NamesInUndoWord0};
const HistoryCommandRule kGroupRule{&CopyGroup, &FreeGroup, &BindGroup, &ReleaseGroup, &NamesGroup};
const HistoryCommandRule kAppendListRule{&CopyBoth<ObjectList, 0>, &FreeBoth<ObjectList, 0>,
                                         &BindRedoObjects, &ReleaseRedoObjects, &NeverNames};
const HistoryCommandRule kRemoveListRule{&CopyRemoveList, &FreeRemoveList, &BindUndoObjects,
                                         &ReleaseUndoObjects, &RemoveFromObjectLists};
const HistoryCommandRule kRemoveAllRule{&CopyBoth<ObjectList, 0>, &FreeBoth<ObjectList, 0>,
                                        &BindUndoObjects, &ReleaseUndoObjects,
                                        &RemoveFromObjectLists};
const HistoryCommandRule kTextRule{&CopyStrings, &FreeStrings, nullptr, nullptr, nullptr};
const HistoryCommandRule kContainersRule{&CopyBoth<ObjectContainerList, 0>,
                                         &FreeBoth<ObjectContainerList, 0>, &BindBothContainers,
                                         &ReleaseBothContainers, &NeverNames};
const HistoryCommandRule kContainersWordRule{&CopyBoth<ObjectContainerList, 0>,
                                             &FreeBoth<ObjectContainerList, 0>, &BindUndoContainers,
                                             &ReleaseUndoContainers, &NeverNames};

}  // namespace

namespace Doc {

void RegisterPageCommandRules() {
    static std::once_flag once;
    std::call_once(once, [] {
        SetHistoryCommandRule(COMMAND_PAGE_INSERT_LAYER, &kLayerRule);
        SetHistoryCommandRule(COMMAND_PAGE_REMOVE_LAYER, &kLayerRule);
        SetHistoryCommandRule(COMMAND_PAGE_MOVE_LAYER, &kLayerRule);
        SetHistoryCommandRule(COMMAND_PAGE_BACKGROUND_IMAGE, &kBackgroundRule);
        SetHistoryCommandRule(COMMAND_PAGE_EXTRA_DATA, &kExtraDataRule);
        SetHistoryCommandRule(COMMAND_LAYER_MOVE_OBJECT, &kObjectRule);
        SetHistoryCommandRule(COMMAND_LAYER_GROUP, &kGroupRule);
        SetHistoryCommandRule(COMMAND_LAYER_UNGROUP, &kObjectRule);
        SetHistoryCommandRule(COMMAND_LAYER_INSERT_OBJECT, &kObjectRule);
        SetHistoryCommandRule(COMMAND_LAYER_APPEND_OBJECT, &kObjectRule);
        SetHistoryCommandRule(COMMAND_LAYER_APPEND_LIST, &kAppendListRule);
        SetHistoryCommandRule(COMMAND_LAYER_REMOVE_OBJECT, &kObjectRule);
        SetHistoryCommandRule(COMMAND_LAYER_REMOVE_LIST, &kRemoveListRule);
        SetHistoryCommandRule(COMMAND_LAYER_REMOVE_ALL, &kRemoveAllRule);
        SetHistoryCommandRule(COMMAND_RESERVED_TEXT, &kTextRule);
        SetHistoryCommandRule(COMMAND_RESERVED_CONTAINERS, &kContainersRule);
        SetHistoryCommandRule(COMMAND_RESERVED_CONTAINERS_WORD, &kContainersWordRule);
        SetHistoryCommandRule(COMMAND_RESERVED_CONTAINERS_LAST, &kContainersRule);
    });
}

}  // namespace Doc

}  // namespace Orvi
