#pragma once

#include "_Common/DocLog.h"
#include "orvi/Geometry.h"

namespace Orvi::Doc {

inline constexpr double kPi = 3.141592653589793;

// Every edge equal (so a NaN edge is never the same).
inline bool SameRect(const RectF& a, const RectF& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline bool SameRect(const Rect& a, const Rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
// All four edges 0: the record of no rectangle.
inline bool IsZeroRect(const RectF& r) {
    return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0;
}
inline bool IsZeroRect(const Rect& r) {
    return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0;
}
// No edge 0.
inline bool AllNonZero(const RectF& r) {
    return r.left != 0 && r.top != 0 && r.right != 0 && r.bottom != 0;
}

// The union of two rects. A rect with left == right or top == bottom counts as empty and yields
// the other; two point rects yield (0, 0, 0, 0); reversed rects give a normalised union.
void UnionRectF(RectF* out, const RectF* a, const RectF* b);
inline RectF UnionOf(const RectF& a, const RectF& b) {
    RectF out;
    UnionRectF(&out, &a, &b);
    return out;
}

// The point turned about centre by degrees (counter-clockwise in a y-up frame).
PointF RotatePointF(PointF point, PointF centre, float degrees);
// The same in double precision, in place.
void RotatePointD(double point[2], const double centre[2], float degrees);
// A rect of the same signed size whose centre is the rect's centre turned about pivot.
RectF RotateRectCenter(RectF rect, PointF pivot, float degrees);
// The axis-parallel bounds of the rect turned about its own centre.
RectF GetRotatedBoundingRect(RectF rect, float degrees);

}  // namespace Orvi::Doc
