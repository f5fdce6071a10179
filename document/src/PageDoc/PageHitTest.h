#pragma once

#include <vector>

#include "orvi/Geometry.h"

namespace Orvi {

class ObjectBase;
class ObjectList;
class PageDocImpl;

// Finding the objects of a page's current layer by geometry. Only the top level of the layer is
// looked at (a container is one object); the caller has loaded the objects. The find-type mask
// holds the bit 1 << (type - 1) of each object type to look at.
namespace Doc {

inline constexpr unsigned int kFindTypeAll = 0x1F;

// The current layer's objects, bottom first.
std::vector<ObjectBase*> CurrentLayerObjects(const PageDocImpl* body);

// The topmost object hit at the point, or null.
ObjectBase* FindTopAtPosition(const PageDocImpl* body, unsigned int findType, float x, float y);
// Every object hit at the point into out (emptied first), bottom first.
bool FindAtPosition(const PageDocImpl* body, unsigned int findType, float x, float y,
                    ObjectList* out);
// Every object enclosed by the closed polygon through the points. The lasso's grid covers the
// curve's bounding box, cut to the page and the page's size again on every side, so that a curve
// with far-away points costs no more than that; an area outside the curve counts as outside
// wherever it lies (also a pocket of a concave curve). False with E_OUT_OF_MEMORY when the grid
// cannot be made.
bool FindInClosedCurve(const PageDocImpl* body, unsigned int findType, const PointF* points,
                       int count, ObjectList* out);
// Every object inside (allInside) or touching the rectangle.
bool FindInRect(const PageDocImpl* body, unsigned int findType, RectF rect, bool allInside,
                ObjectList* out);

}  // namespace Doc

}  // namespace Orvi
