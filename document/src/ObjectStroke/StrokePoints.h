#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "orvi/Geometry.h"

namespace Orvi {

// A count of storage that stays with the storage: a copy starts from 0 (its vectors have storage
// of their own), and a move takes it from the source, which keeps 0.
struct RoomCount {
    size_t value = 0;
    RoomCount() = default;
    RoomCount(const RoomCount&) {}
    RoomCount(RoomCount&& other) noexcept : value(other.value) { other.value = 0; }
    RoomCount& operator=(const RoomCount&) {
        value = 0;
        return *this;
    }
    RoomCount& operator=(RoomCount&& other) noexcept {
        value = other.value;
        other.value = 0;
        return *this;
    }
};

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
    PointF* MutablePoints() {
        measuredMark = 0;
        return points.empty() ? nullptr : points.data();
    }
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
    // The common case (room known in every array, the tilt as the stroke has it) takes two
    // checks; the rest goes to AppendGrowing. Runs for every pen sample.
    bool Append(PointF point, float pressure, int32_t timeStamp, float tilt, float orientation) {
        const bool withTilt = tilt != kNoTilt;
        if (points.size() >= m_room.value || withTilt == tilts.empty()) {
            return AppendGrowing(point, pressure, timeStamp, tilt, orientation);
        }
        measuredMark = 0;
        points.push_back(point);
        pressures.push_back(pressure);
        timeStamps.push_back(timeStamp);
        if (withTilt) {
            tilts.push_back(tilt);
            orientations.push_back(orientation);
        }
        return true;
    }
    // Drops the last point (nothing when there is none).
    void RemoveLast();
    void Clear();
    void Swap(StrokePoints& other) noexcept;
    bool operator==(const StrokePoints& other) const;

    // The plain bounding box of the points (all zero without points).
    RectF Bounds() const;

    // Set by whoever encoded the arrays (a value unique in the process, never 0) and cleared by
    // every change of them, and by every writable pointer handed out: a mark that still equals
    // the one set says the arrays are as they were encoded. Code that writes the vectors below
    // directly clears it.
    mutable uint64_t measuredMark = 0;

    std::vector<PointF> points;
    std::vector<float> pressures;
    std::vector<int32_t> timeStamps;
    std::vector<float> tilts;
    std::vector<float> orientations;

private:
    // How many points every array holds without growing (never above kMaxCount), as the last
    // AppendGrowing made sure; 0 when not known. Capacities only change by growing or swapping,
    // and Swap clears it.
    RoomCount m_room;

    bool AppendGrowing(PointF point, float pressure, int32_t timeStamp, float tilt,
                       float orientation);
};

}  // namespace Orvi
