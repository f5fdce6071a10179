#pragma once

#include <cstdint>
#include <vector>

#include "orvi/Geometry.h"

namespace Orvi {

// The per-point arrays of a stroke: points, pressures and time stamps always of one length, and
// tilts with orientations either of that length too or absent. Replacements build the new arrays
// before they drop the old ones, so the arrays and the count never disagree; appends grow the
// storage geometrically.
class StrokePoints {
public:
    // The byte form counts points in 16 bits.
    static constexpr int32_t kMaxCount = 65535;
    // The tilt value that means "no tilt" to AddPoint.
    static constexpr float kNoTilt = -10.0f;

    int32_t Count() const { return static_cast<int32_t>(points.size()); }
    bool HasTilt() const { return !tilts.empty(); }

    // Array getters: null when the stroke has no such array.
    const PointF* Points() const { return points.empty() ? nullptr : points.data(); }
    PointF* MutablePoints() { return points.empty() ? nullptr : points.data(); }
    const float* Pressures() const { return pressures.empty() ? nullptr : pressures.data(); }
    const int32_t* TimeStamps() const { return timeStamps.empty() ? nullptr : timeStamps.data(); }
    const float* Tilts() const { return tilts.empty() ? nullptr : tilts.data(); }
    const float* Orientations() const {
        return orientations.empty() ? nullptr : orientations.data();
    }

    // Makes this the given arrays (tilts only when both tilts and orientations are given). A
    // count of 0 or less gives no points. False with E_INVALID_ARG for missing arrays or with
    // E_OUT_OF_RANGE beyond kMaxCount, with E_OUT_OF_MEMORY when the copy cannot be made; this
    // object is unchanged then.
    bool Assign(const PointF* points, const float* pressures, const int32_t* timeStamps,
                const float* tilts, const float* orientations, int32_t count);
    // Appends one point. A point with a tilt on a stroke that has points but no tilts fails with
    // E_INVALID_ARG; a point without one drops the tilts. Nothing changes on failure.
    bool Append(PointF point, float pressure, int32_t timeStamp, float tilt, float orientation);
    // Drops the last point (nothing when there is none).
    void RemoveLast();
    void Clear();
    void Swap(StrokePoints& other) noexcept;
    bool operator==(const StrokePoints& other) const;

    // The plain bounding box of the points (all zero without points).
    RectF Bounds() const;

    std::vector<PointF> points;
    std::vector<float> pressures;
    std::vector<int32_t> timeStamps;
    std::vector<float> tilts;
    std::vector<float> orientations;
};

}  // namespace Orvi
