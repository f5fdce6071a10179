#pragma once

#include <cstdint>
#include <memory>

namespace Orvi {

class AttachedHandle;
class File;
class LayerDocImpl;
class ObjectBase;
class ObjectContainer;
class ObjectList;
class String;

// One layer of a page: its objects in z-order (index 0 at the bottom), the template objects among
// them, the selection, and the layer's own properties. Every object of the layer carries one
// reference of the layer in the object registry. Attached to a page with a history, each change
// is recorded as one undo command. Layers are created by the page and deleted by the layer
// registry when their last holder (the page, a history command) lets go.
//
// Every operation before Construct fails with E_INVALID_STATE (false, null, -1 or 0); the setters
// without a result do nothing.
class LayerDoc {
public:
    // The largest name the layer block holds, in UTF-16 units.
    static constexpr int kMaxNameLength = 1024;

    LayerDoc();
    ~LayerDoc();
    LayerDoc(const LayerDoc&) = delete;
    LayerDoc& operator=(const LayerDoc&) = delete;

    bool Construct(int layerId);

    // Objects.
    bool AppendObject(ObjectBase* object);
    bool AppendObjectList(ObjectList* list);
    bool InsertObject(ObjectBase* object, int index);
    bool RemoveObject(ObjectBase* object);
    bool RemoveAllObject();
    bool RemoveObjectList(ObjectList* list);
    bool DetachObject(ObjectBase* object);
    bool MoveObjectIndex(ObjectBase* object, int step, bool visibleOnly);

    // Selection (no history).
    bool SelectObject(const ObjectBase* object);
    bool SelectObject(const ObjectList* list);
    ObjectList* GetSelectedObject() const;
    int GetSelectedObjectCount() const;

    // Lookups: objects inside containers are not looked at.
    ObjectBase* GetObject(int index) const;
    ObjectList* GetObjectList() const;
    ObjectList* GetTemplateObjectList() const;
    int GetObjectCount() const;
    ObjectBase* GetObjectByRuntimeHandle(int handle) const;
    int GetObjectIndex(const ObjectBase* object) const;

    // Grouping.
    ObjectContainer* GroupObject(ObjectList* list, bool select);
    bool UngroupObject(ObjectContainer* container, bool select);
    bool UngroupObject(ObjectList* list, bool select);

    // Properties.
    // A null name removes it; a name over kMaxNameLength units is refused (E_INVALID_ARG).
    bool SetName(const String* name);
    const String* GetName() const;
    int GetId() const;
    bool SetPrivateHistory(int historyId);
    int GetHistoryManagerId() const;
    void SetTransparency(int transparency);
    int GetTransparency() const;
    void SetBgColor(int color);
    int GetBgColor() const;
    void SetEventForwardEnabled(bool enabled);
    bool IsEventForwardEnabled() const;
    bool IsTextOnly() const;
    bool IsChanged() const;
    void ClearChangedFlag();

    // Attachment to the page.
    void OnAttach(const AttachedHandle* record);
    void OnDetach();
    AttachedHandle* GetAttachedHandle() const;
    void SetUnloading();
    void ChangeInternalDirectory(const String* internalDirectory, const String* cacheFolderName);

    // Replaces the layer's objects and properties by copies of the source's (the id stays).
    bool Copy(const LayerDoc* source);

    // The layer block of the page file at the file's position.
    bool Save(File* file);
    bool Load(File* file, unsigned int formatVersion, float scale, int rotationDelta, int width,
              int height);

    LayerDocImpl* GetImpl() const { return m_impl.get(); }

private:
    std::unique_ptr<LayerDocImpl> m_impl;
};

}  // namespace Orvi
