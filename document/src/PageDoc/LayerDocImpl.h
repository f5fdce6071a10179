#pragma once

#include <cstdint>
#include <memory>

#include "_AttachedHandle/AttachedHandle.h"
#include "_HistoryManager/HistoryCommand.h"
#include "orvi/ObjectList.h"
#include "orvi/String.h"

namespace Orvi {

class LayerDoc;
class ObjectContainer;

// The body of a layer. Its operations change the lists and the registry counts and record
// nothing; the layer's public operations and the undo hooks use them.
class LayerDocImpl {
public:
    LayerDocImpl(LayerDoc* owner, int32_t layerId);
    ~LayerDocImpl();
    LayerDocImpl(const LayerDocImpl&) = delete;
    LayerDocImpl& operator=(const LayerDocImpl&) = delete;

    bool ConstructLists();

    bool AppendObject(ObjectBase* object);
    bool AppendObjectList(const ObjectList* list);
    bool InsertObject(ObjectBase* object, int index);
    bool RemoveObject(ObjectBase* object);
    bool RemoveAllObject();
    bool RemoveObjectList(const ObjectList* list);
    bool DetachObject(ObjectBase* object);
    // On return *step holds the displacement actually made.
    bool MoveObjectIndex(ObjectBase* object, int* step, bool visibleOnly);
    // indices: the layer index of each listed object, in list order.
    ObjectContainer* GroupObject(const ObjectList* list, const int* indices);
    bool UngroupObject(ObjectContainer* container);

    // A fresh "objects may have changed" cell, set, for the record the layer hands to its objects
    // (null when it cannot be made: the layer then walks its objects at every check).
    std::shared_ptr<bool> NewObjectsChangedCell() const;
    // The cell of the record the objects hold, or null: then every check walks the objects.
    bool* ObjectsChangedCell() const {
        return attachedHandle ? attachedHandle->layerObjectsChanged.get() : nullptr;
    }

    // Changes are recorded while the record carries a history manager.
    bool HasHistory() const { return attachedHandle && attachedHandle->historyManager; }
    intptr_t AttachAddress() const { return attachedHandle ? attachedHandle->ToAddress() : 0; }
    // A command about this layer with the target filled in.
    HistoryCommand NewCommand(int32_t type, HistoryCallback callback) const;
    // Calls the add or remove callback of the attach record with the objects.
    void ReportAdd(const ObjectList* objects, int32_t action) const;
    void ReportRemove(const ObjectList* objects, int32_t action) const;

    LayerDoc* owner;
    std::unique_ptr<String> layerName;
    int32_t layerId = 0;
    int32_t historyManagerId = 0;
    uint8_t transparency = 255;
    int32_t bgColor = -1;
    bool changed = false;
    bool eventForwardEnabled = true;
    bool unloading = false;
    ObjectList objectList;
    ObjectList templateObjectList;
    ObjectList selectObject;
    std::unique_ptr<AttachedHandle> attachedHandle;

private:
    // Takes the object out of the three lists; false when objectList refuses.
    bool Unlist(ObjectBase* object);
};

namespace Doc {

// The layer body a layer command's undo hook works on.
inline LayerDocImpl* LayerOfTarget(HistoryTarget* target) {
    return target ? static_cast<LayerDocImpl*>(target->objectBody) : nullptr;
}

// The undo hooks of the layer's commands.
void OnInsertObject(HistoryTarget* target, HistoryData data, int32_t action);
void OnAppendObjectList(HistoryTarget* target, HistoryData data, int32_t action);
void OnRemoveObject(HistoryTarget* target, HistoryData data, int32_t action);
void OnDetachObject(HistoryTarget* target, HistoryData data, int32_t action);
void OnRemoveObjectAll(HistoryTarget* target, HistoryData data, int32_t action);
void OnRemoveObjectList(HistoryTarget* target, HistoryData data, int32_t action);
void MoveObjectIndex(HistoryTarget* target, HistoryData data, int32_t action);
void GroupObject(HistoryTarget* target, HistoryData data, int32_t action);
void UngroupObject(HistoryTarget* target, HistoryData data, int32_t action);
// The grouping command's reference hooks: every child of the container, then the container. The
// bind takes every hold or none (false when the registry had no room).
bool OnBindObject(void* container);
bool OnReleaseObject(void* container);

}  // namespace Doc

}  // namespace Orvi
