// Grouping objects of a layer into a container and ungrouping containers, with undo.
#include <algorithm>
#include <memory>
#include <new>
#include <numeric>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ObjectList/ListWalk.h"
#include "PageDoc/LayerDoc.h"
#include "PageDoc/LayerDocImpl.h"
#include "PageDoc/PageCommands.h"
#include "_Common/DocLog.h"
#include "_HistoryManager/HistoryManager.h"
#include "_ObjectInstanceManager/ObjectInstanceManager.h"
#include "orvi/Handle.h"
#include "orvi/List.h"
#include "orvi/ObjectContainer.h"

namespace Orvi {

namespace {

// The most children a container holds (the layer block counts them in 16 bits, 0xFFFF excluded).
constexpr int kMaxGroupSize = 0xFFFE;

}  // namespace

// The grouped objects go into the container from the bottom up; the container takes the place of
// the topmost among the objects that stay. A failure on the way puts every moved object back at
// its old index with the layer's reference and attachment; the template list changes only once the
// group stands, and the selection is the caller's (it empties it then).
ObjectContainer* LayerDocImpl::GroupObject(const ObjectList* list, const int* indices) {
    std::vector<ObjectBase*> members;
    if (!Doc::CopyObjects(*list, &members)) return nullptr;
    const int n = static_cast<int>(members.size());
    if (n == 0) return ORVI_FAIL_AS(nullptr, Doc::kFail, E_INVALID_ARG);
    std::unique_ptr<ObjectContainer> container(new (std::nothrow) ObjectContainer());
    if (!container) return ORVI_FAIL_AS(nullptr, Doc::kFail, E_OUT_OF_MEMORY);
    if (!container->Construct()) return nullptr;
    std::vector<int> order;
    try {
        order.resize(static_cast<size_t>(n));
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL_AS(nullptr, Doc::kFail, E_OUT_OF_MEMORY);
    }
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [indices](int a, int b) { return indices[a] < indices[b]; });
    const int largest = indices[order.back()];
    ObjectList ascending;
    if (!ascending.Construct()) return nullptr;
    for (int k : order) {
        if (!ascending.Add(members[static_cast<size_t>(k)])) return nullptr;
    }

    // Out of the layer's list, lowest first (each is then near the front of what is left).
    int moved = 0;
    for (; moved < n; ++moved) {
        ObjectBase* object = members[static_cast<size_t>(order[static_cast<size_t>(moved)])];
        if (!objectList.Remove(object)) break;
        object->OnDetach();
    }
    // The container holds each member besides the layer until the group stands; only then do the
    // members give up the layer's hold, so a failure on the way never leaves a member without one.
    if (moved == n && container->AppendObject(&ascending)) {
        if (objectList.Insert(container.get(), largest - n + 1)) {
            if (ObjectInstanceManager::Bind(container.get())) {
                for (ObjectBase* object : members) ObjectInstanceManager::Release(object, true);
                for (ObjectBase* object : members) {
                    if (object->GetTemplateProperty()) templateObjectList.Remove(object);
                }
                container->OnAttach(AttachAddress());
                changed = true;
                return container.release();
            }
            LastErrorKeeper keep;
            objectList.Remove(container.get());
        }
    }
    LastErrorKeeper keep;
    // The container lets its members go (each keeps the layer's hold) before they return.
    container.reset();
    // Back in increasing index order, so each old index is right when its object returns.
    for (int j = 0; j < moved; ++j) {
        const int k = order[static_cast<size_t>(j)];
        ObjectBase* object = members[static_cast<size_t>(k)];
        objectList.Insert(object, indices[k]);
        object->OnAttach(AttachAddress());
    }
    return nullptr;
}

bool LayerDocImpl::UngroupObject(ObjectContainer* container) {
    ObjectInstanceManagerLock lock;
    const int index = objectList.GetIndex(container);
    const int count = container->GetObjectCount(true);
    std::vector<ObjectBase*> children;
    try {
        children.reserve(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    }
    for (int i = 0; i < count; ++i) {
        ObjectBase* child = container->GetObject(i);
        if (!child) return ORVI_FAIL(Doc::kFail, E_INVALID_STATE);
        children.push_back(child);
    }
    if (!objectList.Remove(container)) return false;
    // The children go in from the last one down, each at the container's old index, so no insert
    // walks past that index; then each takes the layer's hold, all or none. Until both are done
    // the container keeps its place in the registry, so a failure puts it back as it was.
    int inserted = 0;
    while (inserted < count &&
           objectList.Insert(children[static_cast<size_t>(count - 1 - inserted)], index)) {
        ++inserted;
    }
    if (inserted < count || !ObjectInstanceManager::BindAll(children.data(), children.size())) {
        LastErrorKeeper keep;
        for (int j = 0; j < inserted; ++j)
            objectList.Remove(children[static_cast<size_t>(count - 1 - j)]);
        objectList.Insert(container, index);
        return false;
    }
    selectObject.Remove(container);
    if (container->GetTemplateProperty()) templateObjectList.Remove(container);
    container->OnDetach();
    ObjectInstanceManager::Release(container, true);
    for (ObjectBase* child : children) {
        child->OnAttach(AttachAddress());
        if (child->GetTemplateProperty()) templateObjectList.Add(child);
    }
    changed = true;
    return true;
}

ObjectContainer* LayerDoc::GroupObject(ObjectList* list, bool select) {
    ORVI_BODY_OR(nullptr, Doc::kFail);
    if (!list) {
        return ORVI_FAIL_AS(nullptr, Doc::kFail, E_INVALID_ARG, "GroupObject - groupList is NULL.");
    }
    const int n = list->GetCount();
    if (n < 2) {
        return ORVI_FAIL_AS(nullptr, Doc::kFail, E_INVALID_ARG, "GroupObject - count is %d.", n);
    }
    if (n > kMaxGroupSize) {
        return ORVI_FAIL_AS(nullptr, Doc::kFail, E_INVALID_ARG, "GroupObject - count is %d.", n);
    }
    std::vector<ObjectBase*> members;
    std::vector<int> indices;
    List recorded;
    try {
        if (!Doc::CopyObjects(*list, &members)) return nullptr;
        std::unordered_set<const ObjectBase*> seen;
        for (const ObjectBase* object : members) {
            if (!seen.insert(object).second) {
                return ORVI_FAIL_AS(nullptr, Doc::kFail, E_INVALID_ARG,
                                    "GroupObject - ( object_i == object_k )");
            }
        }
        // Each object's index in the layer, found in one walk.
        std::unordered_map<const ObjectBase*, int> layerIndex;
        int at = 0;
        Doc::ForEachObject(m_impl->objectList,
                           [&](const ObjectBase* object) { layerIndex.emplace(object, at++); });
        indices.reserve(members.size());
        for (const ObjectBase* object : members) {
            const auto found = object ? layerIndex.find(object) : layerIndex.end();
            if (found == layerIndex.end()) {
                ORVI_DOC_LOG("GetObjectIndex - Can't find object[%p][%d]",
                             static_cast<const void*>(object), m_impl->objectList.GetCount());
                return ORVI_FAIL_AS(nullptr, Doc::kFail, E_INVALID_ARG,
                                    "GroupObject - ( index == -1 )");
            }
            indices.push_back(found->second);
        }
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL_AS(nullptr, Doc::kFail, E_OUT_OF_MEMORY);
    }
    std::vector<int> ascending;
    try {
        ascending = indices;
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL_AS(nullptr, Doc::kFail, E_OUT_OF_MEMORY);
    }
    std::sort(ascending.begin(), ascending.end());
    if (!recorded.Construct()) return nullptr;
    for (int index : ascending) {
        if (!recorded.Add(reinterpret_cast<void*>(static_cast<intptr_t>(index)))) return nullptr;
    }
    ObjectContainer* container = m_impl->GroupObject(list, indices.data());
    if (!container) return nullptr;
    m_impl->selectObject.RemoveAll();
    if (select) m_impl->selectObject.Add(container);
    if (!m_impl->HasHistory()) return container;
    HistoryCommand command = m_impl->NewCommand(COMMAND_LAYER_GROUP, &Doc::GroupObject);
    command.undoData.w[0].SetPtr(reinterpret_cast<const void*>(&Doc::OnReleaseObject));
    command.undoData.w[1].SetPtr(reinterpret_cast<const void*>(&Doc::OnBindObject));
    command.undoData.w[2].SetPtr(container);
    command.undoData.w[3].SetPtr(&recorded);
    command.redoData = command.undoData;
    command.updateRect = container->GetDrawnRect();
    if (!m_impl->attachedHandle->historyManager->AddCommand(&command)) return nullptr;
    return container;
}

bool LayerDoc::UngroupObject(ObjectContainer* container, bool select) {
    ORVI_BODY_OR(false, Doc::kFail);
    if (!container || m_impl->objectList.GetIndex(container) == -1) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG,
                         "UngroupObject - ( group == NULL || M->objectList.GetIndex(group) == -1)");
    }
    const int count = container->GetObjectCount(true);
    if (count <= 0) return m_impl->UngroupObject(container);
    if (select) {
        for (int i = 0; i < count; ++i) {
            if (!m_impl->selectObject.Add(container->GetObject(i))) {
                m_impl->selectObject.RemoveAll();
                return false;
            }
        }
    }
    if (!m_impl->HasHistory()) return m_impl->UngroupObject(container);
    // The ungroup may drop the container's last reference; it is read for the command below.
    ObjectInstanceManagerLock lock;
    const int index = m_impl->objectList.GetIndex(container);
    const RectF drawn = container->GetDrawnRect();
    if (!m_impl->UngroupObject(container)) return false;
    HistoryCommand command = m_impl->NewCommand(COMMAND_LAYER_UNGROUP, &Doc::UngroupObject);
    command.undoData.w[0].SetPtr(container);
    command.undoData.w[1].SetInt(index);
    command.redoData = command.undoData;
    command.updateRect = drawn;
    return m_impl->attachedHandle->historyManager->AddCommand(&command);
}

bool LayerDoc::UngroupObject(ObjectList* list, bool select) {
    ORVI_BODY_OR(false, Doc::kFail);
    if (!list) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "UngroupObject - list is null");
    }
    std::vector<ObjectBase*> copy;
    ObjectList toSelect;
    if (!Doc::CopyObjects(*list, &copy) || !toSelect.Construct()) return false;
    const int count = static_cast<int>(copy.size());
    for (int i = 0; i < count; ++i) {
        ObjectBase* entry = copy[static_cast<size_t>(i)];
        if (!entry) {
            return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "UngroupObject - %d-th is a null object.",
                             i);
        }
        if (entry->GetType() != ObjectBase::TYPE_CONTAINER) continue;
        auto* container = static_cast<ObjectContainer*>(entry);
        if (select) {
            const int children = container->GetObjectCount(true);
            for (int k = 0; k < children; ++k) {
                if (!toSelect.Add(container->GetObject(k))) return false;
            }
        }
        if (!UngroupObject(container, false)) return false;
        m_impl->selectObject.Remove(container);
    }
    if (select && toSelect.GetCount() > 0 && !m_impl->selectObject.Add(&toSelect)) return false;
    return true;
}

namespace Doc {

void GroupObject(HistoryTarget* target, HistoryData data, int32_t action) {
    LayerDocImpl* body = LayerOfTarget(target);
    auto* container = data.w[2].AsPtr<ObjectContainer>();
    if (!body || !container || action == HISTORY_ACTION_COMMIT) return;
    const auto* recorded = data.w[3].AsPtr<const List>();
    std::vector<int> indices;
    if (recorded && !Doc::CopyIndices(*recorded, &indices)) return;
    const int count = container->GetObjectCount(true);
    auto indexOf = [&](int j) {
        return static_cast<size_t>(j) < indices.size() ? indices[static_cast<size_t>(j)] : j;
    };
    if (action == HISTORY_ACTION_UNDO) {
        body->RemoveObject(container);
        for (int j = 0; j < count; ++j) body->InsertObject(container->GetObject(j), indexOf(j));
        return;
    }
    for (int j = 0; j < count; ++j) body->RemoveObject(container->GetObject(j));
    const int last = indices.empty() ? count - 1 : indices.back();
    body->InsertObject(container, std::max(last - count + 1, 0));
}

void UngroupObject(HistoryTarget* target, HistoryData data, int32_t action) {
    LayerDocImpl* body = LayerOfTarget(target);
    auto* container = data.w[0].AsPtr<ObjectContainer>();
    if (!body || !container || action == HISTORY_ACTION_COMMIT) return;
    const int index = data.w[1].AsInt();
    const int count = container->GetObjectCount(true);
    if (action == HISTORY_ACTION_UNDO) {
        for (int i = 0; i < count; ++i) body->RemoveObject(container->GetObject(i));
        body->InsertObject(container, index);
        return;
    }
    // From the last child down at one index: the same order, and no insert walks past it.
    for (int i = count - 1; i >= 0; --i) body->InsertObject(container->GetObject(i), index);
    body->RemoveObject(container);
}

bool OnBindObject(void* object) {
    auto* container = static_cast<ObjectContainer*>(object);
    if (!container) return true;
    const int count = container->GetObjectCount(true);
    std::vector<ObjectBase*> held;
    try {
        held.reserve(static_cast<size_t>(count) + 1);
        for (int i = 0; i < count; ++i) {
            if (ObjectBase* child = container->GetObject(i)) held.push_back(child);
        }
        held.push_back(container);
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    }
    return ObjectInstanceManager::BindAll(held.data(), held.size());
}

bool OnReleaseObject(void* object) {
    auto* container = static_cast<ObjectContainer*>(object);
    if (!container || !ObjectInstanceManager::IsExist(container)) return true;
    const int count = container->GetObjectCount(true);
    for (int i = 0; i < count; ++i) {
        ObjectBase* child = container->GetObject(i);
        if (child && ObjectInstanceManager::IsExist(child)) {
            ObjectInstanceManager::Release(child, true);
        }
    }
    ObjectInstanceManager::Release(container, true);
    return true;
}

}  // namespace Doc

}  // namespace Orvi
