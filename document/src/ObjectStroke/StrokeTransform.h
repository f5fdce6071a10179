#pragma once

#include <cstdint>

#include "orvi/Geometry.h"

namespace Orvi {

// Geometry on a stroke's points (page coordinates, the stroke's rotation already applied).

// Turns every point by degrees about centre.
void RotatePoints(PointF* points, int32_t count, PointF centre, float degrees);

// Maps the points from the old rect to the requested one, in the frame unrotated by rotation: a
// requested rect with left > right (top > bottom) mirrors the points horizontally (vertically).
void TransformPoints(PointF* points, int32_t count, RectF from, RectF to, float rotation);

// The bounding box of the points once turned by -rotation about centre (all zero without points).
RectF UnrotatedBounds(const PointF* points, int32_t count, PointF centre, float rotation);

// Multiplies every coordinate by scale.
void ScalePoints(PointF* points, int32_t count, float scale);

// Turns the points with their page: 90 (or -270) maps (x, y) to (width - y, x), 180 (or -180) to
// (width - x, height - y), 270 (or -90) to (y, height - x); other values change nothing.
void RotatePagePoints(PointF* points, int32_t count, int rotation, float width, float height);

inline PointF CentreOf(const RectF& r) {
    return PointF{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

}  // namespace Orvi
