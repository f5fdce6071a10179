#pragma once

#include <cstdint>
#include <memory>

#include "orvi/Export.h"
#include "orvi/Geometry.h"
#include "orvi/ObjectBase.h"

namespace Orvi {

class ObjectList;
class ObjectContainerImpl;

// A group of page objects (object type 4): an ordered set of children (strokes, text boxes,
// images and further containers). The container names its children by their run-time handles and
// holds one object-registry reference on each, so a child lives at least as long as it belongs
// to the container; a child deleted elsewhere is dropped from the set by the next walk over it.
//
// The container's rect follows its visible children; moving, resizing, mirroring and rotating the
// container moves, scales, mirrors and turns every child. Appending, removing and copying
// children are undoable while the container is attached to a page with a history. The byte form
// holds the container's own properties only: a page file stores the children after it.
class ORVI_EXPORT ObjectContainer : public ObjectBase {
public:
    ObjectContainer();
    ~ObjectContainer() override;

    // Builds the container, appending the given objects (each registered and not attached to a
    // page) when there are any.
    bool Construct();
    bool Construct(bool templateProperty);
    bool Construct(const ObjectList* objects);
    bool Construct(const ObjectList* objects, bool templateProperty);

    // Children. An object must be registered and not attached to a page; one already in the
    // container fails with E_ALREADY_SET. Removing an object that is not a child changes nothing.
    bool AppendObject(ObjectBase* object);
    bool AppendObject(const ObjectList* objects);
    bool RemoveObject(ObjectBase* object);
    bool RemoveObject(const ObjectList* objects);
    // The child at index; null when it has been deleted elsewhere.
    ObjectBase* GetObject(int index) const;
    // With all: every entry; without: the visible children.
    int GetObjectCount(bool all) const;
    // The live children in order, in a list the container owns and refills on every call.
    const ObjectList* GetObjectList() const;
    // Whether every child is a text box or a container that is empty or holds text only.
    bool IsTextOnly() const;
    bool EnableUngrouping(bool enabled);
    bool IsUngroupable() const;
    // Whether resizing the container scales its invisible children (else it only moves them).
    bool SetInvisibleChildResizingEnabled(bool enabled);
    bool IsInvisibleChildResizingEnabled() const;

    // The quarter an angle in degrees falls in: 0, 90, 180 or 270 (-1 for a non-finite angle).
    static float SnapToQuadrant(float degrees);

    // ObjectBase. SetRect with internal set is the container's own re-fit to its children; other
    // callers pass false (a rect with left > right or top > bottom mirrors the children).
    bool SetRect(RectF rect, bool internal) override;
    float GetMinWidth() const override;
    float GetMinHeight() const override;
    bool SetRotation(float degrees) override;
    RectF GetDrawnRect() const override;
    RectF GetRect() const override;
    // Replaces the children by copies of the source's children.
    bool Copy(const ObjectBase* source) override;
    void ClearChangedFlag() override;
    bool IsChanged() const override;
    void OnAttach(intptr_t attachRecord) override;
    void OnDetach() override;
    int GetMinFormatVersion() const override;
    int GetBinarySize() const override;
    int GetBinary(unsigned char* buffer) const override;
    // size is the number of bytes of the record at data.
    bool ApplyBinary(const unsigned char* data, unsigned int formatVersion, int size, float scale,
                     int rotation, int width, int height) override;
    bool HasDrawableProperty() const override;
    void ChangeInternalDirectory(const String* directory, const String* cacheFolderName) override;

private:
    friend class ObjectContainerImpl;
    std::unique_ptr<ObjectContainerImpl> m_impl;
};

// A new, constructed object of a kind (1 stroke, 2 text box, 3 image, 4 container), registered
// and held by nobody yet; null with E_INVALID_ARG for any other type.
ORVI_EXPORT ObjectBase* ObjectFactory(int type);

}  // namespace Orvi
