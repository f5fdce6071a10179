#pragma once

#include "_Common/DocLog.h"
#include "orvi/Geometry.h"

namespace Orvi::Doc {

// The union of two rects. A rect with left == right or top == bottom counts as empty and yields
// the other; two point rects yield (0, 0, 0, 0); reversed rects give a normalised union.
void UnionRectF(RectF* out, const RectF* a, const RectF* b);

// The point turned about centre by degrees (counter-clockwise in a y-up frame).
PointF RotatePointF(PointF point, PointF centre, float degrees);
// The same in double precision, in place.
void RotatePointD(double point[2], const double centre[2], float degrees);
// A rect of the same signed size whose centre is the rect's centre turned about pivot.
RectF RotateRectCenter(RectF rect, PointF pivot, float degrees);
// The axis-parallel bounds of the rect turned about its own centre.
RectF GetRotatedBoundingRect(RectF rect, float degrees);

}  // namespace Orvi::Doc
