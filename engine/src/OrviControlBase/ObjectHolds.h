#pragma once

#include <vector>

namespace Orvi {

class ObjectBase;
class ObjectList;

// The holds a control keeps on the page objects it lists, one per listed entry, in the object
// registry: while the control lists an object, no other holder letting go (a dropped redo step,
// the page removing it) deletes it under the control. The last hold given back deletes the object.
class ObjectHolds {
public:
    ObjectHolds() = default;
    ~ObjectHolds();
    ObjectHolds(const ObjectHolds&) = delete;
    ObjectHolds& operator=(const ObjectHolds&) = delete;

    // Holds every object of the list but skip (null entries are left out), then gives back the
    // holds kept before, so that an object in both lists is never let go in between.
    void Replace(const ObjectList* objects, const ObjectBase* skip);
    // Gives back every hold.
    void ReleaseAll();
    int Count() const { return static_cast<int>(m_held.size()); }

private:
    std::vector<ObjectBase*> m_held;
};

}  // namespace Orvi
