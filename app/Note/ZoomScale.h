#pragma once

// The status bar's zoom scale: slider positions 0..360 against zoom percentages 10..400 in two
// linear pieces (20 position units per 10 % up to 100 %, 6 units above), the fixed zoom steps on
// that scale, and the percentage shown for a canvas zoom ratio. Integer divisions throughout, as
// the scale is defined; arithmetic is 64-bit and saturates, so any int is a valid input.

#include <cmath>
#include <cstdint>
#include <limits>

namespace ZoomScale {

constexpr int kMinPosition = 0;
constexpr int kMaxPosition = 360;
constexpr int kMinPercent = 10;
constexpr int kMaxPercent = 400;
// The position shown when there is no zoom to show: left of the track's start.
constexpr int kNoZoomPosition = -20;

inline int Saturate(int64_t v) {
    if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// The zoom percentage of a slider position.
inline int PercentOfPosition(int position) {
    const int64_t p = position;
    if (p / 2 <= 90) return Saturate(p / 2 + 10);
    return Saturate((p / 6) * 10 - 200);
}

// The slider position of a zoom percentage.
inline int PositionOfPercent(int percent) {
    const int64_t z = percent;
    if (z <= 100) return Saturate(2 * z - 20);
    return Saturate((z / 10) * 6 + 120);
}

// One step in from the position; false when the position is already at the top (no step).
inline bool StepIn(int position, int* next) {
    if (position > kMaxPosition - 1) return false;
    const int64_t p = position;
    const int64_t n = p / 2 >= 90 ? (p / 6) * 6 + 6 : (p / 20) * 20 + 20;
    *next = Saturate(n);
    return true;
}

// One step out from the position; false below 20 (already at 10 %) and above the track.
inline bool StepOut(int position, int* next) {
    if (position < 20 || position > kMaxPosition) return false;
    const int p = position;
    if (p / 2 > 90)
        *next = (p % 6 == 0 ? p / 6 - 1 : p / 6) * 6;
    else
        *next = (p % 20 == 0 ? p / 20 - 1 : p / 20) * 20;
    return true;
}

// The whole percentage shown for a canvas zoom ratio (rounded half up); false for a ratio that
// is not finite or not above 0, which has no percentage to show.
inline bool PercentOfRatio(double ratio, int* percent) {
    if (!std::isfinite(ratio) || ratio <= 0) return false;
    const double scaled = std::trunc(ratio * 100.0 + 0.5);
    if (scaled >= static_cast<double>(std::numeric_limits<int>::max()))
        *percent = std::numeric_limits<int>::max();
    else
        *percent = static_cast<int>(scaled);
    return true;
}

// The canvas zoom ratio of a percentage.
inline float RatioOfPercent(int percent) {
    return static_cast<float>(percent * 0.01);
}

}  // namespace ZoomScale
