/*
 * Turns an anchor rectangle and a window size into a screen position by arithmetic alone: both
 * functions widen the int inputs to 64 bits before subtracting or adding, and narrow only at the
 * end through Clamped.
 */
#include "Setting/SettingPlacement.h"

#include <algorithm>
#include <cstdint>

namespace Orvi {
namespace {

constexpr int64_t kGap = 10;
constexpr int64_t kAboveWindowHalfWidth = 251;

int Clamped(int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, -kMaxSettingCoordinate, kMaxSettingCoordinate));
}

}  // namespace

SettingPlace PlaceBesideAnchor(const Rect& anchor, int width, int height, int screenWidth) {
    const int64_t left0 = anchor.left;
    const int64_t top0 = anchor.top;
    const int64_t anchorWidth = int64_t{anchor.right} - anchor.left;
    const int64_t anchorHeight = int64_t{anchor.bottom} - anchor.top;
    int64_t top = height < top0 ? top0 - height - kGap : top0 + anchorHeight + kGap;
    int64_t left = int64_t{screenWidth} - left0 < width ? left0 - width : left0;
    left = std::max<int64_t>(left, 0);
    top = std::max<int64_t>(top, 0);
    // Centring comes after the clamp to 0, so x can still be negative: an anchor spanning 0..40
    // and a width of 500 give 0 + 20 - 250 = -230.
    return SettingPlace{Clamped(left + anchorWidth / 2 - width / 2), Clamped(top)};
}

SettingPlace PlaceAboveAnchor(const Rect& anchor, int height) {
    const int64_t anchorWidth = int64_t{anchor.right} - anchor.left;
    return SettingPlace{Clamped(anchor.left + anchorWidth / 2 - kAboveWindowHalfWidth),
                        Clamped(int64_t{anchor.top} - (int64_t{height} + kGap))};
}

}  // namespace Orvi
