#pragma once

#include "orvi/ObjectList.h"

namespace Orvi {
class ObjectBase;
}  // namespace Orvi

namespace Orvi::Doc {

// The objects a note restored from an object-list backup, kept for the caller. The note is one
// holder of each object in the object registry: a caller that puts one on a page adds the page
// as a holder, and the object lives on there when the note lets go of its own hold (at the next
// restore or when the note ends).
class RestoredObjects {
public:
    RestoredObjects() = default;
    ~RestoredObjects();
    RestoredObjects(const RestoredObjects&) = delete;
    RestoredObjects& operator=(const RestoredObjects&) = delete;

    // Lets go of the objects held so far and leaves the list empty (constructed on first use).
    bool Reset();
    // Lists the object and holds it; false (the caller keeps the object) when there is no memory.
    bool Add(ObjectBase* object);
    // The list handed out (empty until the first Reset).
    const ObjectList* List() const { return &m_list; }

private:
    void ReleaseAll();

    ObjectList m_list;
    bool m_constructed = false;
};

}  // namespace Orvi::Doc
