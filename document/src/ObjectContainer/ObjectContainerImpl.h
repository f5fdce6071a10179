#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ObjectBase/ObjectChangeFlag.h"
#include "_HistoryManager/HistoryCommand.h"
#include "_ObjectInstanceManager/ObjectInstanceManager.h"
#include "orvi/Geometry.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectList.h"

namespace Orvi {

class ObjectBaseImpl;

// The command types containers record.
enum ContainerCommandType : int32_t {
    COMMAND_CONTAINER_APPEND = 67,
    COMMAND_CONTAINER_REMOVE = 68,
    COMMAND_CONTAINER_COPY = 69,
};

// The children and flags a copy command keeps (word 0 of its data). A record a copy fills
// borrows its list; the history's copy owns a list of its own (the objects stay shared).
struct ContainerChildState {
    const ObjectList* children = nullptr;
    bool ungroupable = true;
    bool invisibleChildResizing = true;
};

// The body of a container.
class ObjectContainerImpl {
public:
    // The most children a container holds: the page file counts them in 16 bits and keeps 0xFFFF
    // out, so a fuller container could be neither saved nor read back.
    static constexpr int kMaxChildren = 0xFFFE;
    // The most containers nested in one another (a container in a layer counting as one): the
    // page file reader reads no deeper, so grouping and appends never build deeper, and every
    // walk through the levels stays this shallow.
    static constexpr int kMaxLevels = 33;

    ObjectContainerImpl(ObjectContainer* owner, ObjectBaseImpl* base) : owner(owner), base(base) {}

    static ObjectContainerImpl* Of(const ObjectContainer* container) {
        return container->m_impl.get();
    }

    bool IsRecording() const;
    // The container's attach record address (0 when detached), handed to its children.
    intptr_t AttachAddress() const;

    // Calls visit for each live child in order, dropping the handles of children deleted
    // elsewhere on the way.
    template <typename Visit>
    void ForEachChild(Visit&& visit) {
        for (size_t i = 0; i < handles.size();) {
            ObjectBase* child = ObjectInstanceManager::FindObjectBase(handles[i]);
            if (!child) {
                handles.erase(handles.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            visit(child);
            ++i;
        }
    }
    bool Contains(const ObjectBase* object) const;

    // Appends objects that are not children yet (E_ALREADY_SET, nothing appended otherwise):
    // one registry reference each, attached to the container's record, rect re-fitted once.
    // Appends that would take the container past kMaxChildren are refused whole
    // (E_OUT_OF_RANGE).
    bool AppendOne(ObjectBase* object);
    bool AppendList(const ObjectList* objects);
    // Whether object may join: neither the container nor one holding it (E_INVALID_ARG), and the
    // nesting stays within kMaxLevels (E_OUT_OF_RANGE).
    bool MayHold(ObjectBase* object) const;
    // The container holding this one (null: none, or it no longer holds it).
    ObjectContainer* Holder() const;
    // The child no longer counts this container as its holder.
    void Unlink(ObjectBase* child) const;
    // Removes the listed children (others are skipped): detached, reference given back, rect
    // re-fitted. The number removed; removed (when given) receives them.
    int RemoveList(const ObjectList* objects, ObjectList* removed);
    int RemoveOne(ObjectBase* object);
    // Removes every child.
    void RemoveAll();
    // Replaces the children by the state's, with its flags (undo and redo of a copy).
    void Restore(const ContainerChildState& state);
    // Fits the stored rect to the visible children.
    void Refit();
    // Reports an add or remove of objects through the attach record's callbacks.
    void ReportAdd(const ObjectList* objects, int32_t action) const;
    void ReportRemove(const ObjectList* objects, int32_t action) const;

    ObjectContainer* owner;
    ObjectBaseImpl* base;
    std::vector<int32_t> handles;
    ObjectList objectList;
    ObjectChangeFlag changed{base};
    bool ungroupingEnabled = true;
    bool invisibleChildResizing = true;
    bool rectRefreshPending = false;

private:
    // Detaches a child and gives its reference back (deleting it at none, or queueing it while
    // the registry is locked).
    void Let(ObjectBase* object);
};

namespace Doc {

// Records one container command in the attach record's history; false when the history refuses.
bool RecordContainerCommand(ObjectContainerImpl* body, int32_t type, const HistoryData& undo,
                            const HistoryData& redo, RectF update);
// Installs the copy, free and reference rules of the container commands (once per process).
void RegisterContainerCommandRules();

}  // namespace Doc

}  // namespace Orvi
