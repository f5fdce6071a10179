// The layer's object store: appending, inserting, removing, detaching and moving objects, the
// selection and the lookups, each change recorded for undo while the layer has a history.
#include "PageDoc/LayerDoc.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ObjectList/ListWalk.h"
#include "PageDoc/LayerDocImpl.h"
#include "PageDoc/PageCommands.h"
#include "_Common/DocLog.h"
#include "_Common/Geometry.h"
#include "_HistoryManager/HistoryManager.h"
#include "_ObjectInstanceManager/ObjectInstanceManager.h"
#include "_PageInstanceManager/LayerInstanceManager.h"
#include "orvi/Handle.h"
#include "orvi/List.h"
#include "orvi/ObjectBase.h"

namespace Orvi {

namespace {

// Keeps a layer's objects and makes each change to them undoable. LayerDocImpl does the work on
// the lists and the reference: an object entering is listed, bound in the registry and attached,
// one leaving is unlisted, detached and released. The LayerDoc methods call it and, if the layer
// has a history, add a HistoryCommand with undo and redo data. The Doc functions at the end
// receive that data and call LayerDocImpl directly, so undoing records nothing new. Each of them
// relies on the order in which its recording method filled the data words.
void DeleteLayer(LayerDoc* layer) {
    delete layer;
}

bool IsTemplate(const ObjectBase* object) {
    return object->GetTemplateProperty();
}

// A cursor over a list placed at an index, stepping one entry at a time; while no cursor is free
// it reads by index instead.
class ObjectsFrom {
public:
    // A cursor of -1 means reading by index. That fallback is no failure, so the error left by the
    // attempt to get a cursor is replaced by the one that stood before.
    ObjectsFrom(const ObjectList& list, int index) : m_list(list), m_index(index) {
        const unsigned long previous = Error::GetError();
        m_cursor = list.BeginTraversal();
        if (m_cursor != -1 && !list.Move(m_cursor, index)) {
            list.EndTraversal(m_cursor);
            m_cursor = -1;
        }
        if (m_cursor == -1) Error::SetError(previous);
    }
    ~ObjectsFrom() {
        // A cursor left open would stay in use on the list after the walk has ended.
        if (m_cursor != -1) m_list.EndTraversal(m_cursor);
    }
    // A copy would end the same traversal a second time.
    ObjectsFrom(const ObjectsFrom&) = delete;
    ObjectsFrom& operator=(const ObjectsFrom&) = delete;

    ObjectBase* Current() const {
        return m_cursor != -1 ? m_list.GetData(m_cursor) : m_list.Get(m_index);
    }
    void Next() {
        // The index moves along even when a cursor is in use; Current() needs it only without one.
        ++m_index;
        if (m_cursor != -1) m_list.NextData(m_cursor);
    }
    void Prev() {
        --m_index;
        if (m_cursor != -1) m_list.PrevData(m_cursor);
    }

private:
    // Not a copy: the list must outlive the walk.
    const ObjectList& m_list;
    int m_index;
    int m_cursor = -1;
};

// A list holding the one object (an empty list when it cannot be made).
struct SingleList {
    // Lets the history hooks report one object through callbacks that take a list. A null object
    // gives an empty list.
    explicit SingleList(ObjectBase* object) {
        if (list.Construct() && object) list.Add(object);
    }
    ObjectList list;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Body

LayerDocImpl::LayerDocImpl(LayerDoc* owner, int32_t layerId) : owner(owner), layerId(layerId) {}

LayerDocImpl::~LayerDocImpl() {
    layerName.reset();
    attachedHandle.reset();
    // The objects are let go without touching the list, which empties afterwards.
    Doc::ForEachObject(objectList, [this](ObjectBase* object) {
        if (!object) return;
        // While unloading, objects get no OnDetach() and are taken out of the registry by
        // Remove(), in place of giving back one reference.
        if (unloading) {
            ObjectInstanceManager::Remove(object);
        } else {
            object->OnDetach();
            ObjectInstanceManager::Release(object, true);
        }
    });
    objectList.RemoveAll();
}

// Gives null when memory runs out instead of throwing, so the caller has to test the result. The
// cell starts as true.
std::shared_ptr<bool> LayerDocImpl::NewObjectsChangedCell() const {
    try {
        return std::make_shared<bool>(true);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Stops at the first list that cannot be made; LayerDoc::Construct() then throws the whole body
// away.
bool LayerDocImpl::ConstructLists() {
    return objectList.Construct() && templateObjectList.Construct() && selectObject.Construct();
}

// Fills in what commands have in common: which layer, page and history they belong to. The caller
// adds the data words, the user and the rect. The page id is null while the layer is not attached.
// The cast is needed because the target keeps a body that the hooks change.
HistoryCommand LayerDocImpl::NewCommand(int32_t type, HistoryCallback callback) const {
    HistoryCommand command;
    command.callback = callback;
    command.commandType = type;
    command.target.object = owner;
    command.target.objectBody = const_cast<LayerDocImpl*>(this);
    command.target.pageId = attachedHandle ? attachedHandle->GetPageId() : nullptr;
    command.target.layerId = layerId;
    command.target.historyManagerId = historyManagerId;
    return command;
}

// Tells the page about objects a history step brought in. Without a handle or without callbacks
// the change simply goes unreported.
void LayerDocImpl::ReportAdd(const ObjectList* objects, int32_t action) const {
    if (!attachedHandle || !attachedHandle->objectCallbacks) return;
    const ObjectCallbacks& callbacks = *attachedHandle->objectCallbacks;
    if (callbacks.onAddObject) callbacks.onAddObject(callbacks.page, objects, action);
}

void LayerDocImpl::ReportRemove(const ObjectList* objects, int32_t action) const {
    if (!attachedHandle || !attachedHandle->objectCallbacks) return;
    const ObjectCallbacks& callbacks = *attachedHandle->objectCallbacks;
    if (callbacks.onRemoveObject) callbacks.onRemoveObject(callbacks.page, objects, action);
}

// Takes the object out of all three lists, so that neither the selection nor the template list
// keeps a pointer to something the layer has let go. The main list goes first; if that fails the
// others are untouched.
bool LayerDocImpl::Unlist(ObjectBase* object) {
    if (!objectList.Remove(object)) return false;
    // The result is ignored because the object need not be selected.
    selectObject.Remove(object);
    if (IsTemplate(object)) templateObjectList.Remove(object);
    return true;
}

// Listing comes before binding so that a refused object takes no reference, and OnAttach() comes
// last so that it is called only for an object the layer holds.
bool LayerDocImpl::AppendObject(ObjectBase* object) {
    if (!object) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "AppendObject - object is NULL");
    }
    if (!objectList.Add(object)) {
        ORVI_DOC_LOG("AppendObject - Failed to objectList.Add()");
        return false;
    }
    // Without the layer's hold the object is not the layer's: it leaves the list again.
    if (!ObjectInstanceManager::Bind(object)) {
        // Keeps the error of the failed bind from being replaced by one from the removal.
        LastErrorKeeper keep;
        objectList.Remove(object);
        return false;
    }
    object->OnAttach(AttachAddress());
    changed = true;
    // A failure here differs from the ones above: the object stays listed and bound.
    // ReadLayerBlock() tells the cases apart by looking for it in objectList.
    if (IsTemplate(object) && !templateObjectList.Add(object)) {
        ORVI_DOC_LOG("AppendObject - Failed to templateObjectList.Add()");
        return false;
    }
    return true;
}

bool LayerDocImpl::AppendObjectList(const ObjectList* list) {
    if (!list) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "AppendObjectList - list is NULL");
    }
    const int count = list->GetCount();
    if (count <= 0) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "AppendObjectList - list is empty");
    }
    // Ends at the first object that cannot be appended; those before it stay in the layer.
    return Doc::VisitItems(*list, [this](ObjectBase* object) { return AppendObject(object); });
}

bool LayerDocImpl::InsertObject(ObjectBase* object, int index) {
    if (!object) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "InsertObject - object is NULL");
    }
    // Only the lower end is tested here. LayerDoc::InsertObject() holds the index against the
    // count before it calls.
    if (index < 0) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    if (!objectList.Insert(object, index)) return false;
    if (!ObjectInstanceManager::Bind(object)) {
        // As in AppendObject(), the bind's error is the one to report.
        LastErrorKeeper keep;
        objectList.Remove(object);
        return false;
    }
    object->OnAttach(AttachAddress());
    changed = true;
    if (IsTemplate(object)) templateObjectList.Add(object);
    return true;
}

// Takes the object off the layer and gives up the layer's reference. An object that is not in the
// layer counts as already removed, so the answer is true and nothing changes.
bool LayerDocImpl::RemoveObject(ObjectBase* object) {
    if (!object) {
        ORVI_DOC_LOG("LayerDocImpl::RemoveObject - object is NULL");
        return false;
    }
    if (objectList.GetIndex(object) < 0) return true;
    if (!Unlist(object)) return false;
    if (attachedHandle) object->OnDetach();
    changed = true;
    // The last step, because the object may be gone afterwards; the message below prints just its
    // address.
    if (!ObjectInstanceManager::Release(object, true)) {
        ORVI_DOC_LOG("RemoveObject - ObjectInstanceManager::Release(%p) - Failed",
                     static_cast<void*>(object));
        return false;
    }
    return true;
}

// Every object leaves the lists before its reference goes, so a failed release (an object the
// registry no longer counts) leaves no listed object without the layer's reference.
bool LayerDocImpl::RemoveAllObject() {
    changed = true;
    ObjectList all;
    // The objects are reached through this copy once objectList has been emptied.
    if (!all.Construct(&objectList)) return false;
    if (!templateObjectList.RemoveAll()) {
        ORVI_DOC_LOG("RemoveAllObject - templateObjectList.RemoveAll() - Failed");
        return false;
    }
    if (!selectObject.RemoveAll()) {
        ORVI_DOC_LOG("RemoveAllObject - selectObject.RemoveAll() - Failed");
        return false;
    }
    if (!objectList.RemoveAll()) {
        ORVI_DOC_LOG("RemoveAllObject - objectList.RemoveAll() - Failed");
        return false;
    }
    // A failed release does not stop the walk, so the remaining objects are still detached and
    // released; the failure shows in the result.
    bool released = true;
    Doc::ForEachObject(all, [&](ObjectBase* object) {
        object->OnDetach();
        if (!ObjectInstanceManager::Release(object, true)) {
            ORVI_DOC_LOG("RemoveAllObject - ObjectInstanceManager::Release(%p) - Failed",
                         static_cast<void*>(object));
            released = false;
        }
    });
    return released;
}

// Every listed object must be in the layer before any is removed.
bool LayerDocImpl::RemoveObjectList(const ObjectList* list) {
    changed = true;
    // A copy, so the walk holds even if the caller passes the layer's own list, which shrinks as
    // objects are removed.
    std::vector<ObjectBase*> listed;
    // One walk fills the set, which spares a search through the layer for each listed object.
    std::unordered_set<const ObjectBase*> present;
    try {
        if (!list || !Doc::CopyObjects(*list, &listed)) return false;
        Doc::ForEachObject(objectList, [&](ObjectBase* object) { present.insert(object); });
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    }
    for (ObjectBase* object : listed) {
        // Tested for the whole list up front, so a foreign or null entry is refused with all
        // objects still in place.
        if (!present.count(object)) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    }
    bool released = true;
    for (ObjectBase* object : listed) {
        // For the list A, B, A the first A leaves the set and is released; the second finds
        // nothing to erase, so its reference is not given back twice.
        if (!present.erase(object)) continue;  // listed twice
        if (!Unlist(object)) return false;
        object->OnDetach();
        if (!ObjectInstanceManager::Release(object, true)) released = false;
    }
    return released;
}

// Follows the same steps as RemoveObject(); the difference is the false passed to Release().
bool LayerDocImpl::DetachObject(ObjectBase* object) {
    if (!object) {
        ORVI_DOC_LOG("DetachObject - object is NULL");
        return false;
    }
    if (objectList.GetIndex(object) < 0) return true;
    if (!Unlist(object)) return false;
    if (attachedHandle) object->OnDetach();
    changed = true;
    if (!ObjectInstanceManager::Release(object, false)) {
        ORVI_DOC_LOG("DetachObject - ObjectInstanceManager::Release(%p) - Failed",
                     static_cast<void*>(object));
        return false;
    }
    return true;
}

// Takes the wanted step and gives back the number of places really moved, hidden objects included.
// Positive is towards the end of the list. LayerDoc::MoveObjectIndex() records the returned
// number, so it must match the move exactly.
bool LayerDocImpl::MoveObjectIndex(ObjectBase* object, int* stepInOut, bool visibleOnly) {
    int step = *stepInOut;
    if (step == 0) return true;
    changed = true;
    if (!object) {
        ORVI_DOC_LOG("MoveObjectIndex - object is NULL");
        return false;
    }
    const int index = objectList.GetIndex(object);
    if (index < 0) {
        ORVI_DOC_LOG("MoveObjectIndex - Can't find the object");
        return false;
    }
    const int count = objectList.GetCount();
    if (!visibleOnly) {
        // Cuts the step to the list's ends: at index 3 of 5 objects, 4 becomes 1 and -9 becomes
        // -3.
        if (step > count - 1 - index) {
            step = count - 1 - index;
        } else if (step < -index) {
            step = -index;
        }
    } else if (step > 0) {
        if (index == count - 1) {
            *stepInOut = 0;
            return true;
        }
        // Walks up from the object; hidden objects passed over do not count as places.
        int left = step;
        // With a hidden object at 1 and a visible one at 2, a step of 1 from index 0 passes the
        // hidden one, which raises step to 2, and then uses up left at the visible one: the object
        // lands at index 2.
        ObjectsFrom walk(objectList, index + 1);
        for (int i = index + 1; i < count && left > 0; ++i, walk.Next()) {
            if (walk.Current()->IsVisible()) {
                --left;
            } else {
                ++step;
            }
        }
        // Fewer visible objects lie above than were asked for, so the object goes to the very end.
        if (left > 0) step = count - 1 - index;
    } else {
        if (index == 0) {
            *stepInOut = 0;
            return true;
        }
        // The same walk downwards with negative numbers: left climbs to 0 as visible objects are
        // passed, and each hidden one lowers step further.
        int left = step;
        ObjectsFrom walk(objectList, index - 1);
        for (int i = index - 1; i >= 0 && left < 0; --i, walk.Prev()) {
            if (walk.Current()->IsVisible()) {
                ++left;
            } else {
                --step;
            }
        }
        if (left < 0) step = -index;
    }
    *stepInOut = step;
    if (step == 0) return true;
    // Works on objectList alone. Going through RemoveObject() would drop the layer's reference,
    // detach the object and deselect it.
    if (!objectList.Remove(object)) return false;
    // No correction for the removal is needed: moving from index 1 by 2, the object is taken out
    // and put in at 3, and 3 is its index afterwards.
    const int target = std::max(index + step, 0);
    if (!objectList.Insert(object, target)) {
        // Back where it was, so the layer does not lose its object.
        objectList.Insert(object, index);
        *stepInOut = 0;
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Handle

LayerDoc::LayerDoc() {
    // The registrations are process-wide, so the first layer made does them and later ones skip
    // them; call_once makes layers created at the same time on other threads wait until they are
    // done.
    static std::once_flag once;
    std::call_once(once, [] {
        LayerInstanceManager::SetCallback(DeleteLayer);
        Doc::RegisterPageCommandRules();
    });
}

// Defined here because LayerDocImpl has to be a complete type where m_impl is destroyed.
LayerDoc::~LayerDoc() = default;

bool LayerDoc::Construct(int layerId) {
    if (m_impl)
        return ORVI_FAIL(Doc::kFail, E_ALREADY_INIT, "Construct -  This is already initialized");
    // The handle takes the body only once its lists are made.
    std::unique_ptr<LayerDocImpl> body;
    if (!ORVI_CONSTRUCT_BODY(body, Doc::kFail, this, layerId)) return false;
    if (!body->ConstructLists()) {
        // Letting go of lists that were never made reports its own error; the one that counts
        // is the construction's.
        LastErrorKeeper keep;
        body.reset();
        return false;
    }
    m_impl = std::move(body);
    return true;
}

bool LayerDoc::AppendObject(ObjectBase* object) {
    ORVI_BODY_OR(false, Doc::kFail);
    // The layer changes first, so a refused object leaves no command behind.
    if (!m_impl->AppendObject(object)) return false;
    if (!m_impl->HasHistory()) return true;
    HistoryCommand command = m_impl->NewCommand(COMMAND_LAYER_APPEND_OBJECT, &Doc::OnInsertObject);
    command.target.userId = object->GetUserId();
    const int count = m_impl->objectList.GetCount();
    command.undoData.w[0].SetPtr(object);
    command.undoData.w[1].SetInt(count);
    // The hook takes the object from whichever set it is given, so both need the same words.
    command.redoData = command.undoData;
    command.updateRect = object->GetDrawnRect();
    command.drawable = object->HasDrawableProperty();
    return m_impl->attachedHandle->historyManager->AddCommand(&command);
}

bool LayerDoc::AppendObjectList(ObjectList* list) {
    ORVI_BODY_OR(false, Doc::kFail);
    if (!m_impl->AppendObjectList(list)) return false;
    if (!m_impl->HasHistory()) return true;
    HistoryCommand command =
        m_impl->NewCommand(COMMAND_LAYER_APPEND_LIST, &Doc::OnAppendObjectList);
    // The body has refused a null or empty list by now, so there is a first object. Its user id
    // goes on the command for the whole list.
    command.target.userId = list->Get(0)->GetUserId();
    command.undoData.w[0].SetPtr(list);
    command.redoData = command.undoData;
    RectF update;
    Doc::ForEachObject(*list, [&](const ObjectBase* object) {
        // Hidden objects leave nothing to redraw. If all are hidden the rect stays as it was
        // constructed.
        if (!object->IsVisible()) return;
        const RectF rect = object->GetRect();
        // The union's result goes into update, so its earlier value is passed from a copy.
        const RectF before = update;
        Doc::UnionRectF(&update, &before, &rect);
    });
    command.updateRect = update;
    return m_impl->attachedHandle->historyManager->AddCommand(&command);
}

bool LayerDoc::InsertObject(ObjectBase* object, int index) {
    ORVI_BODY_OR(false, Doc::kFail);
    const int count = m_impl->objectList.GetCount();
    // The count itself is allowed: with 3 objects, 0 to 3 are accepted, and 3 puts the object at
    // the end.
    if (index < 0 || index > count) {
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_RANGE,
                         "InsertObject() - The Index(%d) is out of range!", index);
    }
    if (!m_impl->InsertObject(object, index)) return false;
    if (!m_impl->HasHistory()) return true;
    // Inserting at the end is recorded as an append; the hook is the same for both types.
    const int32_t type = index == count ? COMMAND_LAYER_APPEND_OBJECT : COMMAND_LAYER_INSERT_OBJECT;
    HistoryCommand command = m_impl->NewCommand(type, &Doc::OnInsertObject);
    command.target.userId = object->GetUserId();
    command.undoData.w[0].SetPtr(object);
    command.undoData.w[1].SetInt(index);
    command.redoData = command.undoData;
    command.updateRect = object->GetDrawnRect();
    command.drawable = object->HasDrawableProperty();
    return m_impl->attachedHandle->historyManager->AddCommand(&command);
}

namespace {

// Takes one object off the layer by the body's operation (remove or detach) and, with a history,
// records it with the callback that undoes it. The released object waits in the registry until
// the history holds it.
bool TakeOffLayer(LayerDocImpl& M, ObjectBase* object, bool (LayerDocImpl::*takeOff)(ObjectBase*),
                  HistoryCallback callback) {
    // Without a history there is nothing to record, so neither the lock nor the index is needed.
    if (!M.HasHistory()) return (M.*takeOff)(object);
    ObjectInstanceManagerLock lock;
    // Undo has to put the object back at this place, which is unknown once it has left the list.
    // An object that is not in the layer gives true and no command.
    const int index = M.objectList.GetIndex(object);
    if (index < 0) return true;
    // The rect and the user are read while the layer still holds the object.
    const RectF drawn = object->GetDrawnRect();
    const int32_t userId = object->GetUserId();
    if (!(M.*takeOff)(object)) return false;
    HistoryCommand command = M.NewCommand(COMMAND_LAYER_REMOVE_OBJECT, callback);
    command.target.userId = userId;
    command.undoData.w[0].SetPtr(object);
    command.undoData.w[1].SetInt(index);
    // Taking the object off again needs no index, so redo carries one word only.
    command.redoData.w[0].SetPtr(object);
    command.updateRect = drawn;
    return M.attachedHandle->historyManager->AddCommand(&command);
}

}  // namespace

bool LayerDoc::RemoveObject(ObjectBase* object) {
    ORVI_BODY_OR(false, Doc::kFail);
    if (!object) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "RemoveObject - object is NULL.");
    }
    // Null was refused above because TakeOffLayer() asks the object for its rect before the body
    // could test it.
    return TakeOffLayer(*m_impl, object, &LayerDocImpl::RemoveObject, &Doc::OnRemoveObject);
}

namespace {

// Widens the box by every object's drawn rect.
RectF BoundingBox(const ObjectList& objects, float start) {
    // Left and top start high so that the first object lowers them; right and bottom start at 0,
    // so the box reaches at least that far. Rects (10, 20, 30, 40) and (5, 50, 60, 70) give (5,
    // 20, 60, 70).
    RectF box{start, start, 0.0f, 0.0f};
    Doc::ForEachObject(objects, [&](const ObjectBase* object) {
        const RectF r = object->GetDrawnRect();
        box.left = std::min(box.left, r.left);
        box.top = std::min(box.top, r.top);
        box.right = std::max(box.right, r.right);
        box.bottom = std::max(box.bottom, r.bottom);
    });
    return box;
}

}  // namespace

bool LayerDoc::RemoveAllObject() {
    ORVI_BODY_OR(false, Doc::kFail);
    // An empty layer succeeds without a command, so no undo step appears that would do nothing.
    if (m_impl->objectList.GetCount() <= 0) return true;
    if (!m_impl->HasHistory()) return m_impl->RemoveAllObject();
    // Held until the command has been added, for the same reason as in TakeOffLayer(): the objects
    // lose the layer's reference before the history takes over.
    ObjectInstanceManagerLock lock;
    ObjectList all;
    // The command needs the objects and their order after the layer's list has been emptied.
    if (!all.Construct(&m_impl->objectList)) return false;
    const RectF box = BoundingBox(all, 268435456.0f);
    if (!m_impl->RemoveAllObject()) return false;
    HistoryCommand command = m_impl->NewCommand(COMMAND_LAYER_REMOVE_ALL, &Doc::OnRemoveObjectAll);
    command.undoData.w[0].SetPtr(&all);
    command.redoData.w[0].SetPtr(&all);
    command.updateRect = box;
    return m_impl->attachedHandle->historyManager->AddCommand(&command);
}

bool LayerDoc::RemoveObjectList(ObjectList* list) {
    ORVI_BODY_OR(false, Doc::kFail);
    if (!list) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    const int count = list->GetCount();
    if (count < 0) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_STATE, "Error - GetConnt()");
    }
    if (count == 0) return true;
    // Removed objects are recorded in ascending order so that undo can insert them from the lowest
    // index up. Removing D and B from A, B, C, D records B at 1 and D at 3; put back into A, C, B
    // at 1 gives A, B, C and D at 3 completes it. The other way round, 3 would lie past the end of
    // A, C.
    struct Entry {
        int index;
        ObjectBase* object;
    };
    std::vector<Entry> entries;
    try {
        // Each object's first index in the layer, found in one walk.
        std::unordered_map<const ObjectBase*, int> layerIndex;
        int at = 0;
        Doc::ForEachObject(m_impl->objectList,
                           [&](ObjectBase* object) { layerIndex.emplace(object, at++); });
        entries.reserve(static_cast<size_t>(count));
        Doc::ForEachObject(*list, [&](ObjectBase* object) {
            const auto found = object ? layerIndex.find(object) : layerIndex.end();
            // -1 stands for a null entry or an object that is not in the layer. Such entries sort
            // to the front.
            entries.push_back({found == layerIndex.end() ? -1 : found->second, object});
        });
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    }
    // Ascending by index; equal indices keep their order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.index < b.index; });
    ObjectList sorted;
    List indices;
    if (!sorted.Construct() || !indices.Construct()) return false;
    for (const Entry& e : entries) {
        // The two lists run in parallel: entry i of indices is the place of entry i of sorted. The
        // index itself is stored in the pointer-sized slot, so it must be read back as a number
        // and not followed.
        if (!sorted.Add(e.object) ||
            !indices.Add(reinterpret_cast<void*>(static_cast<intptr_t>(e.index)))) {
            return false;
        }
    }
    if (!m_impl->HasHistory()) return m_impl->RemoveObjectList(&sorted);
    ObjectInstanceManagerLock lock;
    for (const Entry& e : entries) {
        if (e.index < 0) return m_impl->RemoveObjectList(&sorted);  // refused, nothing removed
    }
    // Computed before the removal, while the layer still holds the objects.
    const RectF box = BoundingBox(sorted, 2147483648.0f);
    if (!m_impl->RemoveObjectList(&sorted)) return false;
    HistoryCommand command =
        m_impl->NewCommand(COMMAND_LAYER_REMOVE_LIST, &Doc::OnRemoveObjectList);
    command.undoData.w[0].SetPtr(&sorted);
    command.undoData.w[1].SetPtr(&indices);
    command.redoData.w[0].SetPtr(&sorted);
    command.updateRect = box;
    return m_impl->attachedHandle->historyManager->AddCommand(&command);
}

bool LayerDoc::DetachObject(ObjectBase* object) {
    ORVI_BODY_OR(false, Doc::kFail);
    if (!object) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "DetachObject - ( object == NULL )");
    }
    return TakeOffLayer(*m_impl, object, &LayerDocImpl::DetachObject, &Doc::OnDetachObject);
}

bool LayerDoc::MoveObjectIndex(ObjectBase* object, int step, bool visibleOnly) {
    ORVI_BODY_OR(false, Doc::kFail);
    // The call rewrites step to the places really moved. Asked to move 5 up from index 1 of 4
    // objects it becomes 2, so undo moves by -2 and not by -5.
    if (!m_impl->MoveObjectIndex(object, &step, visibleOnly)) return false;
    if (!m_impl->HasHistory()) return true;
    HistoryCommand command = m_impl->NewCommand(COMMAND_LAYER_MOVE_OBJECT, &Doc::MoveObjectIndex);
    // The body answers true to a step of 0 before it looks at the object, so null can get this
    // far.
    command.target.userId = object ? object->GetUserId() : 0;
    command.undoData.w[0].SetPtr(object);
    command.undoData.w[1].SetInt(-step);
    command.redoData.w[0].SetPtr(object);
    command.redoData.w[1].SetInt(step);
    command.updateRect = object ? object->GetDrawnRect() : RectF{};
    return m_impl->attachedHandle->historyManager->AddCommand(&command);
}

// ---------------------------------------------------------------------------------------------
// Selection and lookups

bool LayerDoc::SelectObject(const ObjectBase* object) {
    ORVI_BODY_OR(false, Doc::kFail);
    // The old selection goes before the new object is tested, so a refused object leaves nothing
    // selected. Passing null is the way to clear the selection.
    m_impl->selectObject.RemoveAll();
    if (!object) return true;
    if (m_impl->objectList.GetIndex(object) < 0) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG,
                         "SelectObject1 - ( M->currentLayer->GetObjectIndex(%p) == -1 )",
                         static_cast<const void*>(object));
    }
    return m_impl->selectObject.Add(object);
}

bool LayerDoc::SelectObject(const ObjectList* list) {
    ORVI_BODY_OR(false, Doc::kFail);
    ORVI_DOC_LOG("SelectObject2 - Start");
    // Clearing the selection would empty the very list that is to be read.
    if (list == &m_impl->selectObject) return true;
    m_impl->selectObject.RemoveAll();
    if (!list || list->GetCount() <= 0) return true;
    ORVI_DOC_LOG("SelectObject2 - Sort M->objectList");
    std::vector<ObjectBase*> sorted;
    // Sorted by address, so each listed object is found by a binary search instead of a walk
    // through the layer. std::less is used because it orders unrelated pointers, which a plain <
    // does not promise.
    if (!Doc::CopyObjects(m_impl->objectList, &sorted)) return false;
    std::sort(sorted.begin(), sorted.end(), std::less<const ObjectBase*>());
    const bool selected = Doc::VisitItems(*list, [&](ObjectBase* object) {
        if (!std::binary_search(sorted.begin(), sorted.end(), object,
                                std::less<const ObjectBase*>())) {
            return ORVI_FAIL(Doc::kFail, E_INVALID_ARG,
                             "SelectObject2 - ( M->currentLayer->GetObjectIndex(%p) == -1 )",
                             static_cast<const void*>(object));
        }
        return m_impl->selectObject.Add(object);
    });
    if (!selected) {
        // All or nothing: the objects selected before the refused one are dropped, and the error
        // that stopped the loop stays the one reported.
        LastErrorKeeper keep;
        m_impl->selectObject.RemoveAll();
        return false;
    }
    ORVI_DOC_LOG("SelectObject2 - End");
    return true;
}

// Hands out the layer's own list, not a copy. The caller must not delete it, and its content
// changes with later selections and removals.
ObjectList* LayerDoc::GetSelectedObject() const {
    ORVI_BODY_OR(nullptr, Doc::kFail);
    return &m_impl->selectObject;
}

int LayerDoc::GetSelectedObjectCount() const {
    ORVI_BODY_OR(0, Doc::kFail);
    return m_impl->selectObject.GetCount();
}

ObjectBase* LayerDoc::GetObject(int index) const {
    ORVI_BODY_OR(nullptr, Doc::kFail);
    if (index < 0 || index >= m_impl->objectList.GetCount()) {
        return ORVI_FAIL_AS(nullptr, Doc::kFail, E_OUT_OF_RANGE,
                            "GetObject() - The Index(%d) is out of range!", index);
    }
    return m_impl->objectList.Get(index);
}

// The live list again. Adding to it or removing from it directly would bypass binding, attaching
// and the history.
ObjectList* LayerDoc::GetObjectList() const {
    ORVI_BODY_OR(nullptr, Doc::kFail);
    return &m_impl->objectList;
}

ObjectList* LayerDoc::GetTemplateObjectList() const {
    ORVI_BODY_OR(nullptr, Doc::kFail);
    return &m_impl->templateObjectList;
}

int LayerDoc::GetObjectCount() const {
    ORVI_BODY_OR(0, Doc::kFail);
    return m_impl->objectList.GetCount();
}

ObjectBase* LayerDoc::GetObjectByRuntimeHandle(int handle) const {
    ORVI_BODY_OR(nullptr, Doc::kFail);
    ObjectBase* found = nullptr;
    Doc::VisitItems(m_impl->objectList, [&](ObjectBase* object) {
        if (object && object->GetRuntimeHandle() == handle) found = object;
        // Returning false ends the walk at the first match, so the result of VisitItems() says
        // nothing about success and is not used.
        return found == nullptr;
    });
    if (found) return found;
    return ORVI_FAIL_AS(nullptr, Doc::kFail, E_INVALID_ARG,
                        "GetObjectByRuntimeHandle - Can't find object - %d", handle);
}

int LayerDoc::GetObjectIndex(const ObjectBase* object) const {
    ORVI_BODY_OR(-1, Doc::kFail);
    const int index = m_impl->objectList.GetIndex(object);
    // Unlike the body's own lookups, where a missing object can be a normal case, this one reports
    // it as an error along with -1.
    if (index < 0) {
        return ORVI_FAIL_AS(-1, Doc::kFail, E_INVALID_ARG,
                            "GetObjectIndex - Can't find object[%p][%d]",
                            static_cast<const void*>(object), m_impl->objectList.GetCount());
    }
    return index;
}

// ---------------------------------------------------------------------------------------------
// Hooks

namespace Doc {

// Serves both appending and inserting. Undo removes the object, redo puts it in at the recorded
// index; for another action, such as the commit, the layer has already changed and only the page
// is told.
void OnInsertObject(HistoryTarget* target, HistoryData data, int32_t action) {
    LayerDocImpl* body = LayerOfTarget(target);
    if (!body) return;
    auto* object = data.w[0].AsPtr<ObjectBase>();
    // Made before the removal, so the report has its list ready whatever happens to the layer.
    SingleList one(object);
    if (action == HISTORY_ACTION_UNDO) {
        body->RemoveObject(object);
        body->ReportRemove(&one.list, action);
        return;
    }
    if (action == HISTORY_ACTION_REDO && object) body->InsertObject(object, data.w[1].AsInt());
    body->ReportAdd(&one.list, action);
}

// Undo takes the listed objects off together, redo appends them in list order. The page is given a
// copy of the recorded list, which stays empty if none was recorded.
void OnAppendObjectList(HistoryTarget* target, HistoryData data, int32_t action) {
    LayerDocImpl* body = LayerOfTarget(target);
    if (!body) return;
    const auto* list = data.w[0].AsPtr<const ObjectList>();
    ObjectList copy;
    if (list) copy.Construct(list);
    if (action == HISTORY_ACTION_UNDO) {
        if (list) body->RemoveObjectList(list);
        body->ReportRemove(&copy, action);
        return;
    }
    if (action == HISTORY_ACTION_REDO && list) body->AppendObjectList(list);
    body->ReportAdd(&copy, action);
}

namespace {

// The mirror image of OnInsertObject(): undo inserts and reports an addition, redo takes the
// object off and reports a removal. The index is read only on undo, as TakeOffLayer() stores none
// for redo.
void RemoveOrDetach(HistoryTarget* target, HistoryData data, int32_t action, bool detach) {
    LayerDocImpl* body = LayerOfTarget(target);
    if (!body) return;
    auto* object = data.w[0].AsPtr<ObjectBase>();
    SingleList one(object);
    if (action == HISTORY_ACTION_UNDO) {
        if (object) body->InsertObject(object, data.w[1].AsInt());
        body->ReportAdd(&one.list, action);
        return;
    }
    if (action == HISTORY_ACTION_REDO && object) {
        // Redo has to let the object go the way the first call did, since the two pass a different
        // flag to Release().
        if (detach) {
            body->DetachObject(object);
        } else {
            body->RemoveObject(object);
        }
    }
    body->ReportRemove(&one.list, action);
}

}  // namespace

void OnRemoveObject(HistoryTarget* target, HistoryData data, int32_t action) {
    RemoveOrDetach(target, data, action, false);
}

void OnDetachObject(HistoryTarget* target, HistoryData data, int32_t action) {
    RemoveOrDetach(target, data, action, true);
}

// The recorded list has the layer's order, so appending its objects one by one to the emptied
// layer restores that order without any indices.
void OnRemoveObjectAll(HistoryTarget* target, HistoryData data, int32_t action) {
    LayerDocImpl* body = LayerOfTarget(target);
    if (!body) return;
    const auto* list = data.w[0].AsPtr<const ObjectList>();
    if (action == HISTORY_ACTION_UNDO) {
        if (list)
            Doc::ForEachObject(*list, [body](ObjectBase* object) { body->AppendObject(object); });
        body->ReportAdd(list, action);
        return;
    }
    // Removes by the recorded list and not through RemoveAllObject(), so the whole list is checked
    // against the layer first.
    if (action == HISTORY_ACTION_REDO && list) body->RemoveObjectList(list);
    body->ReportRemove(list, action);
}

void OnRemoveObjectList(HistoryTarget* target, HistoryData data, int32_t action) {
    LayerDocImpl* body = LayerOfTarget(target);
    if (!body) return;
    const auto* list = data.w[0].AsPtr<const ObjectList>();
    if (action == HISTORY_ACTION_UNDO) {
        const auto* indices = data.w[1].AsPtr<const List>();
        std::vector<ObjectBase*> objects;
        std::vector<int> at;
        // Both lists are copied out before the first insertion; if either copy fails, no object is
        // put back.
        if (list && Doc::CopyObjects(*list, &objects) &&
            (!indices || Doc::CopyIndices(*indices, &at))) {
            // The ascending order set up by LayerDoc::RemoveObjectList() matters here: each index
            // is right only once the objects below it are back. An object without a recorded index
            // goes to its own position in the list.
            for (size_t i = 0; i < objects.size(); ++i) {
                body->InsertObject(objects[i], i < at.size() ? at[i] : static_cast<int>(i));
            }
        }
        body->ReportAdd(list, action);
        return;
    }
    if (action == HISTORY_ACTION_REDO && list) body->RemoveObjectList(list);
    body->ReportRemove(list, action);
}

void MoveObjectIndex(HistoryTarget* target, HistoryData data, int32_t action) {
    LayerDocImpl* body = LayerOfTarget(target);
    // On commit the move has already been made, and running it again would move the object twice.
    if (!body || action == HISTORY_ACTION_COMMIT) return;
    int step = data.w[1].AsInt();
    // Undo data holds the negated step, so one call serves both directions. visibleOnly is false
    // because the recorded step already counts the hidden objects passed.
    body->MoveObjectIndex(data.w[0].AsPtr<ObjectBase>(), &step, false);
}

}  // namespace Doc

}  // namespace Orvi
