#pragma once

// Number and rectangle checks the engine's sources share. A rectangle is empty unless
// left < right and top < bottom, so one with an edge that is not a number is empty too.

#include <algorithm>
#include <cmath>

#include "Util/OrviEngineUtil.h"
#include "orvi/Geometry.h"

namespace Orvi {

// All of the given numbers are finite.
inline bool Finite(float a, float b = 0, float c = 0) {
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c);
}

// A pen pressure in 0..1: values beyond are brought to the nearer end, and a pressure that is not
// a number reads as full, as from a device that senses none.
inline float ClampedPressure(float pressure) {
    if (std::isnan(pressure)) return 1.0f;
    return std::clamp(pressure, 0.0f, 1.0f);
}

// All four edges are finite.
inline bool Finite(const RectF& r) {
    return std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.right) &&
           std::isfinite(r.bottom);
}

inline bool IsWhole(double v) {
    return std::floor(v) == v;
}

inline bool IsEmpty(const RectF& r) {
    return !(r.left < r.right && r.top < r.bottom);
}

inline bool IsEmpty(const Rect& r) {
    return IsEmptyRect(&r);
}

// Both are not empty and they overlap; rectangles that only share an edge do not. An edge that is
// not a number fails one of the overlap comparisons, so such a rectangle meets nothing.
inline bool Intersects(const RectF& a, const RectF& b) {
    return IsIntersectRectF(&a, &b);
}

// *to grows to hold r; an empty r changes nothing, an empty *to becomes r.
inline void Join(RectF* to, const RectF& r) {
    if (IsEmpty(r)) return;
    if (IsEmpty(*to)) {
        *to = r;
        return;
    }
    to->left = std::min(to->left, r.left);
    to->top = std::min(to->top, r.top);
    to->right = std::max(to->right, r.right);
    to->bottom = std::max(to->bottom, r.bottom);
}

// left <= x < right and top <= y < bottom.
inline bool Contains(const RectF& r, float x, float y) {
    return ContainsPointF(&r, x, y);
}

inline float Width(const RectF& r) {
    return r.right - r.left;
}

inline float Height(const RectF& r) {
    return r.bottom - r.top;
}

}  // namespace Orvi
