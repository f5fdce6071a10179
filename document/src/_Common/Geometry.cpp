#include "_Common/Geometry.h"

#include <algorithm>
#include <cmath>

namespace Orvi::Doc {

namespace {

bool IsFlat(const RectF& r) {
    return r.left == r.right || r.top == r.bottom;
}
bool IsPoint(const RectF& r) {
    return r.left == r.right && r.top == r.bottom;
}

PointF Centre(const RectF& r) {
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

}  // namespace

void UnionRectF(RectF* out, const RectF* a, const RectF* b) {
    if (!out || !a || !b) return;
    if (IsPoint(*a) && IsPoint(*b)) {
        *out = RectF{};
    } else if (IsFlat(*a)) {
        *out = *b;
    } else if (IsFlat(*b)) {
        *out = *a;
    } else {
        RectF r;
        r.left = std::min({a->left, a->right, b->left, b->right});
        r.top = std::min({a->top, a->bottom, b->top, b->bottom});
        r.right = std::max({a->left, a->right, b->left, b->right});
        r.bottom = std::max({a->top, a->bottom, b->top, b->bottom});
        *out = r;
    }
}

PointF RotatePointF(PointF point, PointF centre, float degrees) {
    const double a = static_cast<double>(degrees) / 180.0 * kPi;
    const double c = std::cos(a), s = std::sin(a);
    const double dx = static_cast<double>(point.x) - centre.x;
    const double dy = static_cast<double>(point.y) - centre.y;
    const float rx = static_cast<float>(dx * c - dy * s);
    const float ry = static_cast<float>(dx * s + dy * c);
    return {centre.x + rx, centre.y + ry};
}

void RotatePointD(double point[2], const double centre[2], float degrees) {
    const double a = static_cast<double>(degrees) / 180.0 * kPi;
    const double c = std::cos(a), s = std::sin(a);
    const double dx = point[0] - centre[0], dy = point[1] - centre[1];
    point[0] = centre[0] + (dx * c - dy * s);
    point[1] = centre[1] + (dx * s + dy * c);
}

RectF RotateRectCenter(RectF rect, PointF pivot, float degrees) {
    const PointF c = RotatePointF(Centre(rect), pivot, degrees);
    const float w = rect.right - rect.left, h = rect.bottom - rect.top;
    const float left = c.x - w / 2, top = c.y - h / 2;
    return {left, top, left + w, top + h};
}

RectF GetRotatedBoundingRect(RectF rect, float degrees) {
    const PointF c = Centre(rect);
    const PointF corners[4] = {
        RotatePointF({rect.left, rect.top}, c, degrees),
        RotatePointF({rect.right, rect.top}, c, degrees),
        RotatePointF({rect.left, rect.bottom}, c, degrees),
        RotatePointF({rect.right, rect.bottom}, c, degrees),
    };
    RectF out{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
    for (const PointF& p : corners) {
        out.left = std::min(out.left, p.x);
        out.top = std::min(out.top, p.y);
        out.right = std::max(out.right, p.x);
        out.bottom = std::max(out.bottom, p.y);
    }
    return out;
}

}  // namespace Orvi::Doc
