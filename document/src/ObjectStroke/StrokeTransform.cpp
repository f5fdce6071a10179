// Geometry on a stroke's points.
#include "ObjectStroke/StrokeTransform.h"

#include <algorithm>

#include "_Common/Geometry.h"

namespace Orvi {

void RotatePoints(PointF* points, int32_t count, PointF centre, float degrees) {
    for (int32_t i = 0; i < count; ++i) points[i] = Doc::RotatePointF(points[i], centre, degrees);
}

void TransformPoints(PointF* points, int32_t count, RectF from, RectF to, float rotation) {
    // The target with its edges in ascending order; a reversed edge pair is remembered only in the
    // flip flags.
    RectF n{std::min(to.left, to.right), std::min(to.top, to.bottom), std::max(to.left, to.right),
            std::max(to.top, to.bottom)};
    const bool flipX = to.left > to.right;
    const bool flipY = to.top > to.bottom;
    // An unchanged rect returns before any arithmetic, so the points keep their exact values.
    if (from.left == n.left && from.top == n.top && from.right == n.right &&
        from.bottom == n.bottom && !flipX && !flipY) {
        return;
    }
    // A source without width cannot be divided by; scale 0 puts its points on the left edge of the
    // target, or on the right edge when flipped.
    const float sx = from.right == from.left ? 0 : (n.right - n.left) / (from.right - from.left);
    const float sy = from.bottom == from.top ? 0 : (n.bottom - n.top) / (from.bottom - from.top);
    const PointF fromCentre = CentreOf(from);
    const PointF toCentre = CentreOf(n);
    for (int32_t i = 0; i < count; ++i) {
        PointF p = points[i];
        // The rotation is undone about the old centre, and put back below about the new one, so
        // that scaling and mirroring run along the unrotated axes.
        if (rotation != 0) p = Doc::RotatePointF(p, fromCentre, -rotation);
        p.x = (p.x - from.left) * sx;
        p.y = (p.y - from.top) * sy;
        // Mirrors inside the target before it is moved into place. From 0..10 to left 30, right
        // 10, the scale is 2: x = 2 becomes 4, then 20 - 4 = 16, then 26.
        if (flipX) p.x = (n.right - n.left) - p.x;
        if (flipY) p.y = (n.bottom - n.top) - p.y;
        p.x += n.left;
        p.y += n.top;
        if (rotation != 0) p = Doc::RotatePointF(p, toCentre, rotation);
        points[i] = p;
    }
}

RectF UnrotatedBounds(const PointF* points, int32_t count, PointF centre, float rotation) {
    if (count <= 0 || !points) return RectF{};
    RectF r{};
    for (int32_t i = 0; i < count; ++i) {
        const PointF p =
            rotation != 0 ? Doc::RotatePointF(points[i], centre, -rotation) : points[i];
        // The first point sets the box; otherwise the zeros of r would count as a point.
        if (i == 0) {
            r = RectF{p.x, p.y, p.x, p.y};
            continue;
        }
        r.left = std::min(r.left, p.x);
        r.top = std::min(r.top, p.y);
        r.right = std::max(r.right, p.x);
        r.bottom = std::max(r.bottom, p.y);
    }
    return r;
}

void ScalePoints(PointF* points, int32_t count, float scale) {
    for (int32_t i = 0; i < count; ++i) {
        points[i].x *= scale;
        points[i].y *= scale;
    }
}

void RotatePagePoints(PointF* points, int32_t count, int rotation, float width, float height) {
    for (int32_t i = 0; i < count; ++i) {
        // A copy is needed because each new coordinate comes from the old ones. For 90 and a width
        // of 100, (10, 20) becomes (80, 10).
        const PointF p = points[i];
        switch (rotation) {
            case 90:
            case -270:
                points[i] = PointF{width - p.y, p.x};
                break;
            case 180:
            case -180:
                points[i] = PointF{width - p.x, height - p.y};
                break;
            case 270:
            case -90:
                points[i] = PointF{p.y, height - p.x};
                break;
            default:
                // The rotation is the same for the whole loop, so this leaves at the first point
                // with nothing changed.
                return;
        }
    }
}

}  // namespace Orvi
