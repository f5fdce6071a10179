/*
 * Builds, converts and combines rectangles held as four edges, in int and float form, and
 * translates them to and from Qt's position-and-size rectangles. Integer edges go through the
 * wrapping helpers, so extreme coordinates wrap around instead of overflowing. Point tests treat
 * right and bottom as just outside the rectangle. The pointer overloads forward to the by-value
 * ones or change the rectangle in place, and they dereference without a check, so callers must
 * pass a valid pointer.
 */
#include <QRect>
#include <QRectF>
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "orvi/SdkUtils.h"

namespace Orvi {

namespace {

// 32-bit arithmetic that wraps instead of overflowing.
int32_t WrapAdd(int32_t a, int32_t b) {
    // Unsigned addition is modulo 2^32, so INT32_MAX + 1 gives INT32_MIN.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t WrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// Truncation towards zero; values beyond the 32-bit range saturate and NaN gives 0, so that no
// input can make the conversion undefined.
int32_t TruncToInt(double v) {
    if (std::isnan(v)) return 0;
    // Both limits lie one past the int range because truncation brings fractions back into it:
    // 2147483647.5 still converts to 2147483647.
    if (v >= 2147483648.0) return INT32_MAX;
    if (v <= -2147483649.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// The shift rounds down, not towards zero: 3 and 6 give 4, while -3 and 0 give -2.
int32_t HalfSum(int32_t a, int32_t b) {
    return WrapAdd(a, b) >> 1;
}

}  // namespace

using R = SdkUtils::Rect;

RectF R::Set(float l, float t, float r, float b) {
    return RectF{l, t, r, b};
}
RectF R::SetCopy(float l, float t, float r, float b) {
    return RectF{l, t, r, b};
}
Orvi::Rect R::Set(int l, int t, int r, int b) {
    return Orvi::Rect{l, t, r, b};
}
Orvi::Rect R::SetCopy(int l, int t, int r, int b) {
    return Orvi::Rect{l, t, r, b};
}

RectF R::SetCopy(const QRectF& g) {
    const float x = static_cast<float>(g.x());
    const float y = static_cast<float>(g.y());
    return RectF{x, y, x + static_cast<float>(g.width()), y + static_cast<float>(g.height())};
}

// QRect(10, 20, 30, 40) has right() 39 and bottom() 59, and becomes the edges 10, 20, 40, 60.
Orvi::Rect R::SetCopy(const QRect& g) {
    // x + width is the edge after QRect's inclusive right(); taken from right() so that sizes
    // beyond 32 bits wrap here instead of overflowing inside width().
    return Orvi::Rect{g.left(), g.top(), WrapAdd(g.right(), 1), WrapAdd(g.bottom(), 1)};
}

// Float holds integers exactly only up to 2^24, so a left of 16777217 arrives as 16777216.
QRectF R::SetCopy(Orvi::Rect r) {
    return QRectF(static_cast<float>(r.left), static_cast<float>(r.top),
                  static_cast<float>(WrapSub(r.right, r.left)),
                  static_cast<float>(WrapSub(r.bottom, r.top)));
}

QRectF R::SetCopy(RectF r) {
    return QRectF(r.left, r.top, static_cast<float>(r.right - r.left),
                  static_cast<float>(r.bottom - r.top));
}

RectF R::Convert(Orvi::Rect r) {
    return RectF{static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right),
                 static_cast<float>(r.bottom)};
}

float R::GetCenterX(RectF r) {
    return (r.left + r.right) * 0.5f;
}
float R::GetCenterX(const RectF* r) {
    return GetCenterX(*r);
}
float R::GetCenterY(RectF r) {
    return (r.top + r.bottom) * 0.5f;
}
float R::GetCenterY(const RectF* r) {
    return GetCenterY(*r);
}
int R::GetCenterX(Orvi::Rect r) {
    return HalfSum(r.left, r.right);
}
int R::GetCenterX(const Orvi::Rect* r) {
    return GetCenterX(*r);
}
int R::GetCenterY(Orvi::Rect r) {
    return HalfSum(r.top, r.bottom);
}
int R::GetCenterY(const Orvi::Rect* r) {
    return GetCenterY(*r);
}
// Reversed edges give a negative size, not zero: left 5 and right 2 give -3.
float R::GetWidth(RectF r) {
    return r.right - r.left;
}
float R::GetWidth(const RectF* r) {
    return GetWidth(*r);
}
float R::GetHeight(RectF r) {
    return r.bottom - r.top;
}
float R::GetHeight(const RectF* r) {
    return GetHeight(*r);
}
int R::GetWidth(Orvi::Rect r) {
    return WrapSub(r.right, r.left);
}
int R::GetWidth(const Orvi::Rect* r) {
    return GetWidth(*r);
}
int R::GetHeight(Orvi::Rect r) {
    return WrapSub(r.bottom, r.top);
}
int R::GetHeight(const Orvi::Rect* r) {
    return GetHeight(*r);
}

// An empty or reversed rectangle contains no point. With edges 0, 0, 10, 10 the point (0, 0) is
// inside and (10, 5) is not.
bool R::IsContains(RectF r, float x, float y) {
    return r.left < r.right && r.top < r.bottom && r.left <= x && x < r.right && r.top <= y &&
           y < r.bottom;
}
bool R::IsContains(const RectF* r, float x, float y) {
    return IsContains(*r, x, y);
}
bool R::IsContains(RectF r, int x, int y) {
    return IsContains(r, static_cast<float>(x), static_cast<float>(y));
}
bool R::IsContains(const RectF* r, int x, int y) {
    return IsContains(*r, x, y);
}
bool R::IsContains(Orvi::Rect r, int x, int y) {
    return r.left < r.right && r.top < r.bottom && r.left <= x && x < r.right && r.top <= y &&
           y < r.bottom;
}
bool R::IsContains(const Orvi::Rect* r, int x, int y) {
    return IsContains(*r, x, y);
}

// Shared edges count as inside, so a rectangle contains itself. Emptiness is not checked: 5, 5, 5,
// 5 lies within 0, 0, 10, 10.
bool R::Contains(RectF outer, RectF inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

bool R::IsEmpty(RectF r) {
    return r.right <= r.left || r.bottom <= r.top;
}

namespace {

template <class T>
void Unite(T* dst, const T& src) {
    // An empty source adds nothing, wherever it lies.
    if (src.right <= src.left || src.bottom <= src.top) return;
    // An empty destination is replaced, not grown. Otherwise 0, 0, 0, 0 united with 5, 5, 8, 8
    // would stretch back to the origin instead of giving 5, 5, 8, 8.
    if (dst->right <= dst->left || dst->bottom <= dst->top) {
        *dst = src;
        return;
    }
    if (src.left < dst->left) dst->left = src.left;
    if (src.top < dst->top) dst->top = src.top;
    if (src.right > dst->right) dst->right = src.right;
    if (src.bottom > dst->bottom) dst->bottom = src.bottom;
}

}  // namespace

void R::UnionRect(RectF* dst, RectF src) {
    Unite(dst, src);
}
void R::UnionRect(Orvi::Rect* dst, Orvi::Rect src) {
    Unite(dst, src);
}

bool R::Intersect(RectF* dst, RectF src) {
    // The comparisons are strict, so rectangles that only touch do not intersect, and dst then
    // keeps its value. 0, 0, 10, 10 with 5, 5, 20, 20 leaves 5, 5, 10, 10 in dst.
    if (!(src.right > dst->left && dst->right > src.left && src.bottom > dst->top &&
          dst->bottom > src.top)) {
        return false;
    }
    *dst = RectF{std::max(dst->left, src.left), std::max(dst->top, src.top),
                 std::min(dst->right, src.right), std::min(dst->bottom, src.bottom)};
    return true;
}

void R::Offset(RectF* r, float dx, float dy) {
    r->left += dx;
    r->right += dx;
    r->top += dy;
    r->bottom += dy;
}

void R::Offset(Orvi::Rect* r, float dx, float dy) {
    // The shift is truncated once and added to both edges, so the size stays the same: 1.9 moves
    // by 1, -1.9 by -1 and NaN not at all.
    const int32_t ix = TruncToInt(dx);
    const int32_t iy = TruncToInt(dy);
    r->left = WrapAdd(r->left, ix);
    r->right = WrapAdd(r->right, ix);
    r->top = WrapAdd(r->top, iy);
    r->bottom = WrapAdd(r->bottom, iy);
}

// Each edge is rounded on its own, so the size can change: left 0.4 and right 1.5 become 0 and 2.
// Edges beyond the int range saturate and NaN becomes 0.
void R::RoundRect(RectF src, Orvi::Rect* out) {
    // The half is added in double precision, so a float just below .5 is not rounded up.
    *out = Orvi::Rect{TruncToInt(double{src.left} + 0.5), TruncToInt(double{src.top} + 0.5),
                      TruncToInt(double{src.right} + 0.5), TruncToInt(double{src.bottom} + 0.5)};
}

}  // namespace Orvi
