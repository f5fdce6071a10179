// The container object: construction, its children, copying, the change state, attachment and
// its record of the object byte form.
#include "orvi/ObjectContainer.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <unordered_set>
#include <vector>

#include "ObjectBase/ObjectBaseImpl.h"
#include "ObjectBase/ObjectRecord.h"
#include "ObjectContainer/ObjectContainerImpl.h"
#include "ObjectList/ListWalk.h"
#include "_Common/DocLog.h"
#include "_Common/Geometry.h"
#include "_ObjectInstanceManager/ObjectInstanceManager.h"
#include "orvi/ByteReader.h"
#include "orvi/ByteWriter.h"
#include "orvi/Handle.h"

namespace Orvi {

namespace {

// The container block: the optional area's offset, then the attribute and the option flags, each
// a flag field (a count of bytes, then the flags).
constexpr uint8_t kContainerAttributeBytes = 1;
constexpr uint8_t kContainerOptionBytes = 1;
// Comes to 8 bytes and has to match what GetBinary writes field by field: GetBinarySize reports a
// record size based on it, and callers size their buffer by that.
constexpr int kBlockSize = 4 + 1 + kContainerAttributeBytes + 1 + kContainerOptionBytes;
// Records up to this version put the container block before the common block.
constexpr unsigned int kBlockFirstVersion = 6;
// Records before this version have no attribute flags.
constexpr unsigned int kAttributesSince = 2;
// Records before this version keep invisible-child resizing on whatever bit 1 says.
constexpr unsigned int kResizingFlagSince = 14;

// The second bit is inverted: set means resizing is off. Attributes of zero, which is also what a
// record without the field yields, therefore mean no ungrouping and resizing on.
enum ContainerAttributeBit : uint32_t {
    ATTR_UNGROUPING_ENABLED = 0x01,
    ATTR_INVISIBLE_RESIZING_DISABLED = 0x02,
};

// Tells whether the registry still knows the object. Null and objects without a handle both give
// false.
bool IsRegistered(ObjectBase* object) {
    return object && ObjectInstanceManager::FindObjectHandle(object) != -1;
}

// The containers nested in object, itself included (0 for any other object). Counting stops past
// budget, so the walk stays as shallow as the limit even through a deeper tree.
int ContainerLevels(ObjectBase* object, int budget) {
    if (!object || object->GetType() != ObjectBase::TYPE_CONTAINER) return 0;
    // A container counts itself even with no budget left, so a tree that is too deep returns more
    // than the budget. With a budget of 2, three nested containers give 3, and the third is not
    // looked into.
    if (budget <= 0) return 1;
    int below = 0;
    ObjectContainerImpl* body = ObjectContainerImpl::Of(static_cast<ObjectContainer*>(object));
    if (!body) return 1;
    body->ForEachChild([&](ObjectBase* child) {
        if (below < budget) below = std::max(below, ContainerLevels(child, budget - 1));
    });
    return 1 + below;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Body

ObjectContainer* ObjectContainerImpl::Holder() const {
    // The recorded handle alone is not proof. The holder must still be found, be a container and
    // list this one among its children; otherwise this container counts as outermost.
    if (!base || base->holderHandle == -1) return nullptr;
    ObjectBase* holder = ObjectInstanceManager::FindObjectBase(base->holderHandle);
    if (!holder || holder->GetType() != ObjectBase::TYPE_CONTAINER) return nullptr;
    auto* container = static_cast<ObjectContainer*>(holder);
    const ObjectContainerImpl* body = Of(container);
    return body && body->Contains(owner) ? container : nullptr;
}

// Checks cycles and depth before an object joins, and changes nothing. The walk goes up through
// Holder, so it depends on holderHandle being set on joining and reset on leaving.
bool ObjectContainerImpl::MayHold(ObjectBase* object) const {
    // The containers from this one up to the outermost; a walk longer than the limit is already
    // too deep for anything to join.
    int levels = 1;
    for (const ObjectContainerImpl* at = this; at; ++levels) {
        // The object is compared with this container and with each one above it. Letting an
        // ancestor in would close a loop that the recursive child walks could not leave.
        if (at->owner == object)
            return ORVI_FAIL(Doc::kFail, E_INVALID_ARG,
                             "[Impl::AppendObject] : a container cannot hold itself");
        if (levels > kMaxLevels) break;
        ObjectContainer* holder = at->Holder();
        at = holder ? Of(holder) : nullptr;
    }
    // The loop counts one step past the outermost container. For a container inside one other it
    // ends at 3, and this brings it back to the 2 levels that exist. The object's own levels are
    // added to that.
    --levels;
    if (levels + ContainerLevels(object, kMaxLevels) > kMaxLevels)
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_RANGE,
                         "[Impl::AppendObject] : containers would nest deeper than %d", kMaxLevels);
    return true;
}

bool ObjectContainerImpl::IsRecording() const {
    return base && base->IsRecording();
}

// Zero stands for "not attached"; OnAttach, OnDetach and ChangeInternalDirectory all test for it.
intptr_t ObjectContainerImpl::AttachAddress() const {
    return base && base->attach ? base->attach->ToAddress() : 0;
}

// Looks the object up by handle, so an unregistered object is never a child. The search is linear;
// RemoveList builds a set instead because it asks for many objects.
bool ObjectContainerImpl::Contains(const ObjectBase* object) const {
    const int handle = ObjectInstanceManager::FindObjectHandle(const_cast<ObjectBase*>(object));
    return handle != -1 && std::find(handles.begin(), handles.end(), handle) != handles.end();
}

// All checks come before the first change, so a refused object leaves the container as it was.
// After the hold is taken nothing can fail, and no path has to give the hold back.
bool ObjectContainerImpl::AppendOne(ObjectBase* object) {
    if (!object) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "[Impl::AppendObject1] : (_object == NULL)");
    }
    if (Contains(object)) {
        return ORVI_FAIL(Doc::kFail, E_ALREADY_SET,
                         "[Impl::AppendObject1] : (containerHandleList.GetIndex(_object) >= 0)");
    }
    if (handles.size() >= static_cast<size_t>(kMaxChildren)) {
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_RANGE,
                         "[Impl::AppendObject1] : the container is full (%d objects)",
                         kMaxChildren);
    }
    if (!MayHold(object)) return false;
    try {
        // Making room first means push_back cannot throw once the object is bound, which would
        // leave a hold for a child that is not listed.
        handles.reserve(handles.size() + 1);
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    }
    // The container's hold first: without it the object does not join.
    if (!ObjectInstanceManager::Bind(object)) return false;
    handles.push_back(ObjectInstanceManager::FindObjectHandle(object));  // room made above
    changed = true;
    // This back link is what Holder follows upward; without it the depth and cycle checks would
    // stop at the child.
    if (ObjectBaseImpl* child = object->GetBaseImpl()) child->holderHandle = base->runtimeHandle;
    // When the container is not attached the address is 0, which a nested container ignores.
    object->OnAttach(AttachAddress());
    // Must follow the push, since the re-fit walks the child list.
    Refit();
    return true;
}

// Adds all the objects or none. The list is copied and fully checked first, then room is reserved
// and the holds are taken, and only then do the objects join.
bool ObjectContainerImpl::AppendList(const ObjectList* objects) {
    if (!objects) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "[Impl::AppendObject2] : (objectList == NULL)");
    }
    std::vector<ObjectBase*> objectsToAdd;
    if (!Doc::CopyObjects(*objects, &objectsToAdd)) return false;
    // The subtraction is unsigned and relies on the child count never exceeding kMaxChildren,
    // which this check and the one in AppendOne maintain.
    if (objectsToAdd.size() > static_cast<size_t>(kMaxChildren) - handles.size()) {
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_RANGE,
                         "[Impl::AppendObject2] : %d objects do not fit beside %d (at most %d)",
                         static_cast<int>(objectsToAdd.size()), static_cast<int>(handles.size()),
                         kMaxChildren);
    }
    std::vector<int32_t> added;
    try {
        added.reserve(objectsToAdd.size());
        for (ObjectBase* object : objectsToAdd) {
            if (!object) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
            const int32_t handle = ObjectInstanceManager::FindObjectHandle(object);
            if (handle == -1) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
            // Each object can be tested on its own because siblings add no depth to one another.
            if (!MayHold(object)) return false;
            added.push_back(handle);
        }
        // Nothing joins twice: neither a child again nor an object listed twice.
        std::vector<int32_t> all(handles);
        // Sorting old and new handles together puts equal ones side by side. Children 5 and 7
        // joined by 7 and 9 sort to 5, 7, 7, 9, and the pair refuses the whole list.
        all.insert(all.end(), added.begin(), added.end());
        std::sort(all.begin(), all.end());
        if (std::adjacent_find(all.begin(), all.end()) != all.end()) {
            return ORVI_FAIL(Doc::kFail, E_ALREADY_SET);
        }
        handles.reserve(handles.size() + added.size());
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    }
    // The container's holds, all or none, before any object joins.
    if (!ObjectInstanceManager::BindAll(objectsToAdd.data(), objectsToAdd.size())) return false;
    handles.insert(handles.end(), added.begin(), added.end());  // room reserved above
    changed = true;
    const intptr_t record = AttachAddress();
    // The objects are told only after all of them are in the child list, and one re-fit then
    // serves the whole batch.
    for (ObjectBase* object : objectsToAdd) {
        if (ObjectBaseImpl* child = object->GetBaseImpl())
            child->holderHandle = base->runtimeHandle;
        object->OnAttach(record);
    }
    Refit();
    return true;
}

// Resets the child's back link only if it still names this container, so a link to another holder
// is left alone.
void ObjectContainerImpl::Unlink(ObjectBase* child) const {
    ObjectBaseImpl* body = child->GetBaseImpl();
    if (body && base && body->holderHandle == base->runtimeHandle) body->holderHandle = -1;
}

// Expects the handle to be out of the child list already. The release comes last because the
// container's hold may be what keeps the object alive; callers must not use the object afterwards
// unless something else holds it.
void ObjectContainerImpl::Let(ObjectBase* object) {
    changed = true;
    Unlink(object);
    object->OnDetach();
    ObjectInstanceManager::Release(object, true);
}

// Returns how many children left, 0 or 1. An object that is not a child changes nothing and causes
// no re-fit.
int ObjectContainerImpl::RemoveOne(ObjectBase* object) {
    if (!object || !Contains(object)) return 0;
    const int handle = ObjectInstanceManager::FindObjectHandle(object);
    handles.erase(std::find(handles.begin(), handles.end(), handle));
    Let(object);
    Refit();
    return 1;
}

// Takes out the listed objects that are children and returns their number. Nulls, strangers and
// repeats are skipped, not refused. If removed is given, it receives exactly the objects that
// left, which is what an undo has to put back.
int ObjectContainerImpl::RemoveList(const ObjectList* objects, ObjectList* removed) {
    std::vector<ObjectBase*> listed;
    std::vector<ObjectBase*> leaving;
    std::unordered_set<int32_t> leavingHandles;
    try {
        // Working from a copy keeps the walk independent of the caller's list while children are
        // leaving.
        if (objects && !Doc::CopyObjects(*objects, &listed)) return 0;
        const std::unordered_set<int32_t> children(handles.begin(), handles.end());
        for (ObjectBase* object : listed) {
            if (!object) continue;
            const int32_t handle = ObjectInstanceManager::FindObjectHandle(object);
            if (handle == -1 || !children.count(handle)) continue;
            // The insert succeeds only the first time a handle is seen, so an object listed twice
            // is let go once. Two releases would give up a hold the container does not have.
            if (leavingHandles.insert(handle).second) leaving.push_back(object);
        }
    } catch (const std::bad_alloc&) {
        ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
        return 0;
    }
    if (leaving.empty()) {
        Refit();
        return 0;
    }
    // One pass drops every leaving handle and keeps the others in order, which is the order
    // GetObject counts by.
    handles.erase(std::remove_if(handles.begin(), handles.end(),
                                 [&](int32_t handle) { return leavingHandles.count(handle) != 0; }),
                  handles.end());
    for (ObjectBase* object : leaving) {
        // The object is noted before it is let go, while the container's hold still keeps it.
        if (removed) removed->Add(object);
        Let(object);
    }
    Refit();
    return static_cast<int>(leaving.size());
}

void ObjectContainerImpl::RemoveAll() {
    // The handles are moved out first, so the container already reads as empty while its children
    // are detached and released. The clear is needed because a moved-from vector is not guaranteed
    // to be empty.
    const std::vector<int32_t> all = std::move(handles);
    handles.clear();
    for (int32_t handle : all) {
        // A handle whose object can no longer be found is passed over.
        if (ObjectBase* object = ObjectInstanceManager::FindObjectBase(handle)) Let(object);
    }
    changed = true;
    Refit();
}

// Puts back a state of the kind Copy records: children, then both flags. The current children
// leave first, because AppendList refuses an object that is already a child. A state without a
// list leaves the container empty.
void ObjectContainerImpl::Restore(const ContainerChildState& state) {
    RemoveAll();
    if (state.children) AppendList(state.children);
    ungroupingEnabled = state.ungroupable;
    invisibleChildResizing = state.invisibleChildResizing;
    changed = true;
}

// Reports only when the container is attached and its record carries callbacks; otherwise the call
// does nothing. ReportRemove follows the same rule.
void ObjectContainerImpl::ReportAdd(const ObjectList* objects, int32_t action) const {
    if (!base || !base->attach || !base->attach->objectCallbacks) return;
    const ObjectCallbacks& c = *base->attach->objectCallbacks;
    if (c.onAddObject) c.onAddObject(c.page, objects, action);
}

void ObjectContainerImpl::ReportRemove(const ObjectList* objects, int32_t action) const {
    if (!base || !base->attach || !base->attach->objectCallbacks) return;
    const ObjectCallbacks& c = *base->attach->objectCallbacks;
    if (c.onRemoveObject) c.onRemoveObject(c.page, objects, action);
}

// ---------------------------------------------------------------------------------------------
// Construction

ObjectContainer::ObjectContainer() {
    // The command rules belong to the process, not to one container. The once flag registers them
    // with the first container, even if several threads create one at the same time.
    static std::once_flag rules;
    std::call_once(rules, &Doc::RegisterContainerCommandRules);
}

ObjectContainer::~ObjectContainer() {
    // A container whose Construct never made a body has no children to give up.
    if (!m_impl) return;
    const std::vector<int32_t> handles = std::move(m_impl->handles);
    m_impl->handles.clear();
    for (int32_t handle : handles) {
        // Children can outlive the container, so their back links are reset. The hold is released
        // by handle, even where the object is no longer found. There is no re-fit and no detach
        // call here.
        if (ObjectBase* child = ObjectInstanceManager::FindObjectBase(handle))
            m_impl->Unlink(child);
        ObjectInstanceManager::Release(handle);
    }
}

bool ObjectContainer::Construct() {
    return Construct(nullptr, false);
}

bool ObjectContainer::Construct(bool templateProperty) {
    return Construct(nullptr, templateProperty);
}

bool ObjectContainer::Construct(const ObjectList* objects) {
    return Construct(objects, false);
}

// The other overloads end here. The whole list is examined before the base is constructed, so a
// deleted or attached object is refused while the container is still unconstructed and can be
// tried again.
bool ObjectContainer::Construct(const ObjectList* objects, bool templateProperty) {
    if (m_impl) {
        return ORVI_FAIL(Doc::kFail, E_ALREADY_INIT, "Already initialized");
    }
    if (objects) {
        if (objects->GetCount() > ObjectContainerImpl::kMaxChildren) {
            return ORVI_FAIL(Doc::kFail, E_OUT_OF_RANGE, "Too many objects for one container (%d)",
                             objects->GetCount());
        }
        const bool allFree = Doc::VisitItems(*objects, [](ObjectBase* object) {
            if (!IsRegistered(object)) {
                return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "An object has been already deleted !");
            }
            if (Doc::HasAttachRecord(object)) {
                return ORVI_FAIL(Doc::kFail, E_ALREADY_SET,
                                 "An object is already attached to pagedoc. After you call "
                                 "detachObject(), can append the object.");
            }
            return true;
        });
        if (!allFree) return false;
    }
    if (!ObjectBase::Construct(TYPE_CONTAINER, templateProperty)) return false;
    // The body keeps the base's own body, so this has to come after ObjectBase::Construct.
    if (!ORVI_CONSTRUCT_BODY(m_impl, Doc::kFail, this, GetBaseImpl())) return false;
    if (!m_impl->objectList.Construct()) {
        // Dropping the body makes the other methods see the container as not constructed.
        m_impl.reset();
        return false;
    }
    return !objects || m_impl->AppendList(objects);
}

// ---------------------------------------------------------------------------------------------
// Children

bool ObjectContainer::AppendObject(ObjectBase* object) {
    ORVI_BODY_OR(false, Doc::kFail);
    if (!IsRegistered(object)) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG,
                         "[AppendObject1] : (object is NULL or deleted)");
    }
    if (Doc::HasAttachRecord(object)) {
        return ORVI_FAIL(Doc::kFail, E_ALREADY_SET,
                         "This object is already attached to pagedoc. After you call "
                         "detachObject(), can append the object.");
    }
    // Without recording no history entry is due, so the drawn rects are not computed either.
    if (!m_impl->IsRecording()) return m_impl->AppendOne(object);
    ObjectList list;
    // The list for the history is made before the child joins, so a failure here leaves the
    // container unchanged.
    if (!list.Construct() || !list.Add(object)) return false;
    const RectF before = GetDrawnRect();
    if (!m_impl->AppendOne(object)) return false;
    const RectF after = GetDrawnRect();
    RectF update;
    // The area to redraw has to cover the drawing before and after the change.
    Doc::UnionRectF(&update, &before, &after);
    HistoryData data;
    // The data only points at the local list, which lives until this call returns. Undo and redo
    // share the same data, since both concern the same objects.
    data.w[0].SetPtr(&list);
    return Doc::RecordContainerCommand(m_impl.get(), COMMAND_CONTAINER_APPEND, data, data, update);
}

bool ObjectContainer::AppendObject(const ObjectList* objects) {
    ORVI_BODY_OR(false, Doc::kFail);
    if (!objects) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "[AppendObject2] objectList is NULL.");
    }
    if (objects->GetCount() >
        ObjectContainerImpl::kMaxChildren - static_cast<int>(m_impl->handles.size())) {
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_RANGE,
                         "[AppendObject2] %d objects do not fit beside %d.", objects->GetCount(),
                         static_cast<int>(m_impl->handles.size()));
    }
    std::vector<ObjectBase*> listed;
    try {
        if (!Doc::CopyObjects(*objects, &listed)) return false;
        // A sorted copy brings equal pointers together, while listed keeps the caller's order.
        // std::less is used because it orders unrelated pointers reliably, which a plain
        // comparison does not promise.
        std::vector<ObjectBase*> sorted(listed);
        std::sort(sorted.begin(), sorted.end(), std::less<ObjectBase*>());
        const bool twice = std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
        for (ObjectBase* object : listed) {
            if (!IsRegistered(object)) {
                return ORVI_FAIL(Doc::kFail, E_INVALID_ARG,
                                 "There is a deleted object in objectList.");
            }
            if (twice) {
                return ORVI_FAIL(Doc::kFail, E_INVALID_ARG,
                                 "There is a same object in objectList.");
            }
            if (Doc::HasAttachRecord(object)) {
                return ORVI_FAIL(Doc::kFail, E_ALREADY_SET,
                                 "A object is already attached to pagedoc. After you call "
                                 "detachObject(), can append the object.");
            }
        }
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    }
    if (!m_impl->IsRecording()) return m_impl->AppendList(objects);
    const RectF before = GetDrawnRect();
    // AppendList repeats the count and duplicate checks against the present children, so an object
    // that is already a child is refused there and nothing is recorded.
    if (!m_impl->AppendList(objects)) return false;
    const RectF after = GetDrawnRect();
    RectF update;
    Doc::UnionRectF(&update, &before, &after);
    HistoryData data;
    data.w[0].SetPtr(objects);
    return Doc::RecordContainerCommand(m_impl.get(), COMMAND_CONTAINER_APPEND, data, data, update);
}

bool ObjectContainer::RemoveObject(ObjectBase* object) {
    ORVI_BODY_OR(false, Doc::kFail);
    if (!object) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "[RemoveObject1] : (object == NULL)");
    }
    // An object the registry no longer knows cannot be a child, so there is nothing to do and the
    // call succeeds. An object that is not a child succeeds too, without a history entry.
    if (!IsRegistered(object)) return true;
    if (!m_impl->IsRecording()) {
        m_impl->RemoveOne(object);
        return true;
    }
    // The registry holds a released child until the history has taken its own reference.
    ObjectInstanceManagerLock lock;
    ObjectList list;
    if (!list.Construct() || !list.Add(object)) return false;
    const RectF before = GetDrawnRect();
    if (m_impl->RemoveOne(object) == 0) return true;
    const RectF after = GetDrawnRect();
    RectF update;
    Doc::UnionRectF(&update, &before, &after);
    HistoryData data;
    data.w[0].SetPtr(&list);
    return Doc::RecordContainerCommand(m_impl.get(), COMMAND_CONTAINER_REMOVE, data, data, update);
}

bool ObjectContainer::RemoveObject(const ObjectList* objects) {
    ORVI_BODY_OR(false, Doc::kFail);
    if (!objects) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "[RemoveObject2] : (objectList == NULL)");
    }
    if (!m_impl->IsRecording()) {
        m_impl->RemoveList(objects, nullptr);
        return true;
    }
    // As in the single form, the lock has to be taken before the children are let go and lasts
    // until the command is recorded.
    ObjectInstanceManagerLock lock;
    ObjectList removed;
    if (!removed.Construct()) return false;
    const RectF before = GetDrawnRect();
    if (m_impl->RemoveList(objects, &removed) == 0) return true;
    const RectF after = GetDrawnRect();
    RectF update;
    Doc::UnionRectF(&update, &before, &after);
    HistoryData data;
    // The history gets the children that really left, not the caller's list. Undo would otherwise
    // append objects that were never in this container.
    data.w[0].SetPtr(&removed);
    return Doc::RecordContainerCommand(m_impl.get(), COMMAND_CONTAINER_REMOVE, data, data, update);
}

ObjectBase* ObjectContainer::GetObject(int index) const {
    ORVI_BODY_OR(nullptr, Doc::kFail);
    // The negative test comes first, because the cast would turn -1 into a huge index.
    if (index < 0 || static_cast<size_t>(index) >= m_impl->handles.size()) {
        return ORVI_FAIL_AS(nullptr, Doc::kFail, E_OUT_OF_RANGE);
    }
    return ObjectInstanceManager::FindObjectBase(m_impl->handles[static_cast<size_t>(index)]);
}

// With all set the handles are counted directly; otherwise only the visible children are, so the
// result can be smaller than the range GetObject accepts.
int ObjectContainer::GetObjectCount(bool all) const {
    ORVI_BODY_OR(0, Doc::kFail);
    if (all) return static_cast<int>(m_impl->handles.size());
    int visible = 0;
    m_impl->ForEachChild([&](ObjectBase* child) {
        if (child->IsVisible()) ++visible;
    });
    return visible;
}

// Every call empties and refills one list kept in the body. The pointer stays the container's, and
// its contents change with the next call, so a caller who needs them longer has to copy the list,
// as Copy does.
const ObjectList* ObjectContainer::GetObjectList() const {
    ORVI_BODY_OR(nullptr, Doc::kFail);
    ObjectList& list = m_impl->objectList;
    list.RemoveAll();
    m_impl->ForEachChild([&](ObjectBase* child) { list.Add(child); });
    return &list;
}

// An empty container is not text only, yet an empty container nested in another does not spoil the
// answer. A text box beside an empty container gives true; adding an image gives false. Invisible
// children count as well.
bool ObjectContainer::IsTextOnly() const {
    ORVI_BODY_OR(false, Doc::kFail);
    if (m_impl->handles.empty()) return false;
    bool textOnly = true;
    m_impl->ForEachChild([&](ObjectBase* child) {
        if (!textOnly) return;
        const Type type = child->GetType();
        if (type == TYPE_TEXT_BOX) return;
        if (type == TYPE_CONTAINER) {
            const auto* inner = static_cast<const ObjectContainer*>(child);
            if (inner->GetObjectCount(true) == 0 || inner->IsTextOnly()) return;
        }
        textOnly = false;
    });
    return textOnly;
}

bool ObjectContainer::EnableUngrouping(bool enabled) {
    ORVI_BODY_OR(false, Doc::kFail);
    m_impl->ungroupingEnabled = enabled;
    return true;
}

bool ObjectContainer::IsUngroupable() const {
    ORVI_BODY_OR(false, Doc::kFail);
    return m_impl->ungroupingEnabled;
}

bool ObjectContainer::SetInvisibleChildResizingEnabled(bool enabled) {
    ORVI_BODY_OR(false, Doc::kFail);
    // Setting the value it already has does not mark the container as changed.
    if (m_impl->invisibleChildResizing != enabled) {
        m_impl->invisibleChildResizing = enabled;
        m_impl->changed = true;
    }
    return true;
}

bool ObjectContainer::IsInvisibleChildResizingEnabled() const {
    ORVI_BODY_OR(false, Doc::kFail);
    return m_impl->invisibleChildResizing;
}

// ---------------------------------------------------------------------------------------------
// Copy

bool ObjectContainer::Copy(const ObjectBase* source) {
    ORVI_BODY_OR(false, Doc::kFail);
    if (!source || !IsRegistered(const_cast<ObjectBase*>(source))) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "[Copy] : (base is NULL or deleted)");
    }
    if (source->GetType() != TYPE_CONTAINER) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "[Copy] : (base->GetType() != TYPE_CONTAINER)");
    }
    // Copying onto itself must stop here, since further on the container removes its own children.
    if (source == this) return true;
    const auto* other = static_cast<const ObjectContainer*>(source);
    if (!other->m_impl) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);

    // Every clone is made before anything changes; a clone that fails leaves the container as it
    // was. Clones are registered and held by nobody until they are appended.
    std::vector<ObjectBase*> sourceChildren;
    ObjectList clones;
    auto dropClones = [&]() {
        // Deleting clones may set another error; the keeper preserves the one that explains why
        // the copy failed.
        LastErrorKeeper keep;
        Doc::ForEachObject(clones, [](ObjectBase* clone) { delete clone; });
    };
    try {
        other->m_impl->ForEachChild([&](ObjectBase* child) { sourceChildren.push_back(child); });
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    }
    if (!clones.Construct()) return false;
    for (ObjectBase* child : sourceChildren) {
        ObjectBase* clone = ObjectFactory(child->GetType());
        // Copying a nested container runs this method again for its clone, so the whole tree is
        // duplicated. A clone that could not be added is not in the list, so dropClones would miss
        // it.
        if (!clone || !clone->Copy(child) || !clones.Add(clone)) {
            if (clone) {  // not listed yet
                LastErrorKeeper keep;
                delete clone;
            }
            dropClones();
            return false;
        }
    }
    // Clones this container may not hold (they would nest too deep where it sits) fail the copy
    // here, while its own children are still in place.
    bool holdable = true;
    Doc::ForEachObject(clones, [&](ObjectBase* clone) {
        // The source may sit higher up than this container, so children that fit there can be too
        // deep here.
        if (holdable) holdable = m_impl->MayHold(clone);
    });
    // The base part is copied only once all clones exist and may be held, because it is the first
    // step that changes this container.
    if (!holdable || !ObjectBase::Copy(source)) {
        dropClones();
        return false;
    }

    ObjectContainerImpl& body = *m_impl;
    const bool ungroupable = other->m_impl->ungroupingEnabled;
    const bool resizing = other->m_impl->invisibleChildResizing;
    if (!body.IsRecording()) {
        // The clones are new and registered, so none of them can be among the children that leave.
        body.RemoveAll();
        // Only memory can fail the append now; the clones it did not take go with the failure.
        if (!body.AppendList(&clones)) {
            dropClones();
            return false;
        }
        body.ungroupingEnabled = ungroupable;
        body.invisibleChildResizing = resizing;
        body.changed = true;
        return true;
    }
    // The previous children are named by the command's undo data; the registry keeps them
    // until the history holds them.
    ObjectInstanceManagerLock lock;
    ObjectList previous;
    // A real copy is needed: GetObjectList returns the body's shared list, which the next call to
    // it refills.
    if (!previous.Construct(GetObjectList())) {
        dropClones();
        return false;
    }
    // The old flags have to be read before they are overwritten below, or undo would restore the
    // new ones.
    ContainerChildState before{&previous, body.ungroupingEnabled, body.invisibleChildResizing};
    ContainerChildState after{&clones, ungroupable, resizing};
    body.RemoveAll();
    if (!body.AppendList(&clones)) {
        dropClones();
        return false;
    }
    body.ungroupingEnabled = ungroupable;
    body.invisibleChildResizing = resizing;
    body.changed = true;
    RectF update;
    const RectF drawnNow = GetDrawnRect();
    const RectF drawnSource = other->GetDrawnRect();
    Doc::UnionRectF(&update, &drawnNow, &drawnSource);
    HistoryData undo, redo;
    undo.w[0].SetPtr(&before);
    redo.w[0].SetPtr(&after);
    return Doc::RecordContainerCommand(m_impl.get(), COMMAND_CONTAINER_COPY, undo, redo, update);
}

// ---------------------------------------------------------------------------------------------
// Change state and attachment

float ObjectContainer::GetMinWidth() const {
    // The result is the largest minimum of a single visible child, not a sum, because children may
    // overlap. With no visible child it is 0; without a body it is the general minimum size.
    ORVI_BODY_OR(OBJECT_MINIMUM_SIZE, Doc::kFail);
    float widest = 0;
    m_impl->ForEachChild([&](ObjectBase* child) {
        if (child->IsVisible()) widest = std::max(widest, child->GetMinWidth());
    });
    return widest;
}

float ObjectContainer::GetMinHeight() const {
    ORVI_BODY_OR(OBJECT_MINIMUM_SIZE, Doc::kFail);
    float tallest = 0;
    m_impl->ForEachChild([&](ObjectBase* child) {
        if (child->IsVisible()) tallest = std::max(tallest, child->GetMinHeight());
    });
    return tallest;
}

bool ObjectContainer::HasDrawableProperty() const {
    ORVI_BODY_OR(false, Doc::kFail);
    return true;
}

int ObjectContainer::GetMinFormatVersion() const {
    return ObjectBase::GetMinFormatVersion();
}

// Clears the container's own mark, the base's and those of all children, nested ones included.
// These are the same places IsChanged looks, so it reads false afterwards only if all three are
// cleared.
void ObjectContainer::ClearChangedFlag() {
    if (!m_impl) return;
    m_impl->changed = false;
    ObjectBase::ClearChangedFlag();
    m_impl->ForEachChild([](ObjectBase* child) { child->ClearChangedFlag(); });
}

bool ObjectContainer::IsChanged() const {
    ORVI_BODY_OR(false, Doc::kFail);
    // The container's own marks are tested first, so the children are walked only when those are
    // clear.
    if (m_impl->changed || ObjectBase::IsChanged()) return true;
    bool changed = false;
    m_impl->ForEachChild([&](ObjectBase* child) {
        if (!changed && child->IsChanged()) changed = true;
    });
    return changed;
}

void ObjectContainer::OnAttach(intptr_t attachRecord) {
    if (!m_impl || attachRecord == 0) return;
    // The base comes first because the address handed to the children is read from the base's
    // record. If the base ends up with none, the children are not told.
    ObjectBase::OnAttach(attachRecord);
    // The children share the container's own copy of the record.
    const intptr_t own = m_impl->AttachAddress();
    if (own == 0) return;
    m_impl->ForEachChild([&](ObjectBase* child) { child->OnAttach(own); });
}

void ObjectContainer::OnDetach() {
    if (!m_impl || m_impl->AttachAddress() == 0) return;
    // The reverse of attaching: the children use the record the base holds, so they detach before
    // the base gives it up.
    m_impl->ForEachChild([](ObjectBase* child) { child->OnDetach(); });
    ObjectBase::OnDetach();
}

void ObjectContainer::ChangeInternalDirectory(const String* directory,
                                              const String* cacheFolderName) {
    // Only an attached container passes the new directory on; the base takes it first, then each
    // child, down through nested containers.
    if (!m_impl || m_impl->AttachAddress() == 0) return;
    ObjectBase::ChangeInternalDirectory(directory, cacheFolderName);
    m_impl->ForEachChild(
        [&](ObjectBase* child) { child->ChangeInternalDirectory(directory, cacheFolderName); });
}

// ---------------------------------------------------------------------------------------------
// Byte form

int ObjectContainer::GetBinarySize() const {
    ORVI_BODY_OR(-1, Doc::kFail);
    // The size covers the common block and the fixed 8 byte container block, so it does not depend
    // on the number of children.
    return Doc::ObjectRecordSize(*this, kBlockSize);
}

int ObjectContainer::GetBinary(unsigned char* buffer) const {
    ORVI_BODY_OR(0, Doc::kFail);
    if (!buffer) return ORVI_FAIL_AS(0, Doc::kFail, E_INVALID_ARG);
    ORVI_DOC_LOG("GetBinary()");
    uint8_t attributes = 0;
    if (m_impl->ungroupingEnabled) attributes |= ATTR_UNGROUPING_ENABLED;
    // Stored inverted. Ungrouping and resizing both on give 0x01; both off give 0x02.
    if (!m_impl->invisibleChildResizing) attributes |= ATTR_INVISIBLE_RESIZING_DISABLED;
    // No optional area (offset 0), the attributes and no options.
    std::vector<uint8_t> block;
    return Doc::WriteObjectRecord(*this, buffer, [&](size_t, std::span<const uint8_t>* out) {
        // The vector is declared outside the lambda because the span points into it and must stay
        // valid until the record is written. With ungrouping and resizing on, the bytes are 0, 0,
        // 0, 0, 1, 1, 1, 0.
        ByteWriter w(block);
        w.u32(0);
        w.flags(attributes, kContainerAttributeBytes);
        w.flags(0, kContainerOptionBytes);
        *out = block;
        return true;
    });
}

bool ObjectContainer::ApplyBinary(const unsigned char* data, unsigned int formatVersion, int size,
                                  float scale, int rotation, int width, int height) {
    ORVI_BODY_OR(false, Doc::kFail);
    ORVI_DOC_LOG("ApplyBinary()");
    if (!data || size < 0) return ORVI_FAIL(Doc::kFail, E_INVALID_DATA);
    ByteReader reader(data, static_cast<size_t>(size));
    uint32_t baseSize = 0;
    size_t baseOffset = 0;
    uint32_t attributes = 0;
    uint32_t options = 0;
    auto readCommon = [&]() {
        if (!reader.u32(baseSize)) return false;
        // Notes where the common block starts and then steps over it. The skip fails if fewer than
        // baseSize bytes remain, so the later base call stays within data.
        baseOffset = reader.offset();
        return reader.skip(baseSize);
    };
    auto readBlock = [&]() {
        // The offset of the optional area is stepped over and not used.
        if (!reader.skip(4)) return false;
        if (formatVersion >= kAttributesSince && !Doc::ReadFlagField(reader, &attributes))
            return false;
        // The option flags are not used further, but reading them moves the reader past the block;
        // in the older order the common block starts right after it.
        return Doc::ReadFlagField(reader, &options);
    };
    // The two blocks changed places between versions 6 and 7. In either order the second read
    // starts where the first ended and is left out if the first fails.
    const bool located = formatVersion > kBlockFirstVersion ? readCommon() && readBlock()
                                                            : readBlock() && readCommon();
    if (!located) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_DATA, "container record: block or common cut");
    }
    // The base is applied before the flags are stored, so a common block it refuses leaves the
    // container's own flags as they were.
    if (!ObjectBase::ApplyBinary(data + baseOffset, formatVersion, static_cast<int>(baseSize),
                                 scale, rotation, width, height)) {
        ORVI_DOC_LOG("ObjectBase::ApplyBinary() fail");
        return false;
    }
    m_impl->ungroupingEnabled = (attributes & ATTR_UNGROUPING_ENABLED) != 0;
    // A set bit counts only from version 14 on. Attributes of 0x02 turn resizing off in a version
    // 14 record but leave it on in version 13.
    m_impl->invisibleChildResizing = !(formatVersion >= kResizingFlagSince &&
                                       (attributes & ATTR_INVISIBLE_RESIZING_DISABLED) != 0);
    // What has just been read matches its record, so the container's own mark starts out clear.
    m_impl->changed = false;
    return true;
}

}  // namespace Orvi
