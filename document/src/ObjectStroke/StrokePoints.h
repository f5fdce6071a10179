#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "orvi/Geometry.h"

namespace Orvi {

// The per-point arrays of a stroke: points, pressures and time stamps always of one length, and
// tilts with orientations either of that length too or absent. The arrays lie together in one
// block (each array contiguous, as callers of the array getters expect), so that an append
// checks one room and writes in one place; appends grow the block geometrically. Replacements
// build the new block before they drop the old one, so the arrays and the count never disagree.
class StrokePoints {
public:
    // The byte form counts points in 16 bits.
    static constexpr int32_t kMaxCount = 65535;
    // The tilt value that means "no tilt" to AddPoint.
    static constexpr float kNoTilt = -10.0f;

    StrokePoints() = default;
    // A copy holds exactly the points of its source; it throws std::bad_alloc when the block
    // cannot be made.
    StrokePoints(const StrokePoints& other);
    StrokePoints& operator=(const StrokePoints& other);
    StrokePoints(StrokePoints&& other) noexcept { Swap(other); }
    StrokePoints& operator=(StrokePoints&& other) noexcept {
        StrokePoints taken;
        taken.Swap(other);
        Swap(taken);
        return *this;
    }

    int32_t Count() const { return static_cast<int32_t>(m_count); }
    bool HasTilt() const { return m_hasTilt; }

    // Array getters: null when the stroke has no such array.
    const PointF* Points() const { return m_count ? m_points : nullptr; }
    PointF* MutablePoints() {
        measuredMark = 0;
        return m_count ? m_points : nullptr;
    }
    const float* Pressures() const { return m_count ? m_pressures : nullptr; }
    const int32_t* TimeStamps() const { return m_count ? m_timeStamps : nullptr; }
    const float* Tilts() const { return m_hasTilt ? m_tilts : nullptr; }
    const float* Orientations() const { return m_hasTilt ? m_orientations : nullptr; }

    // The arrays as spans of Count() values (the tilt spans empty without tilts). The writable
    // ones are for decoders filling a block made by Resize.
    std::span<const PointF> PointSpan() const { return {m_points, m_count}; }
    std::span<const float> PressureSpan() const { return {m_pressures, m_count}; }
    std::span<const int32_t> TimeSpan() const { return {m_timeStamps, m_count}; }
    std::span<const float> TiltSpan() const { return {m_tilts, m_hasTilt ? m_count : 0}; }
    std::span<const float> OrientationSpan() const {
        return {m_orientations, m_hasTilt ? m_count : 0};
    }
    std::span<PointF> PointSpan() { return {m_points, m_count}; }
    std::span<float> PressureSpan() { return {m_pressures, m_count}; }
    std::span<int32_t> TimeSpan() { return {m_timeStamps, m_count}; }
    std::span<float> TiltSpan() { return {m_tilts, m_hasTilt ? m_count : 0}; }
    std::span<float> OrientationSpan() { return {m_orientations, m_hasTilt ? m_count : 0}; }

    // Makes this count points of zero values (with tilt arrays when withTilt and count > 0), in a
    // block of exactly that size; count is at most kMaxCount. False with E_OUT_OF_MEMORY, this
    // object unchanged, when the block cannot be made.
    bool Resize(int32_t count, bool withTilt);
    // Makes this the given arrays (tilts only when both tilts and orientations are given). A
    // count of 0 or less gives no points. False with E_INVALID_ARG for missing arrays or with
    // E_OUT_OF_RANGE beyond kMaxCount, with E_OUT_OF_MEMORY when the copy cannot be made; this
    // object is unchanged then.
    bool Assign(const PointF* points, const float* pressures, const int32_t* timeStamps,
                const float* tilts, const float* orientations, int32_t count);
    // Appends one point. A point with a tilt on a stroke that has points but no tilts fails with
    // E_INVALID_ARG; a point without one drops the tilts. Nothing changes on failure.
    // The common case (room in the block, the tilt as the stroke has it) takes two checks; the
    // rest goes to AppendGrowing.
    bool Append(PointF point, float pressure, int32_t timeStamp, float tilt, float orientation) {
        const bool withTilt = tilt != kNoTilt;
        if (!HasRoomFor(withTilt))
            return AppendGrowing(point, pressure, timeStamp, tilt, orientation);
        AppendInRoom(point, pressure, timeStamp, tilt, orientation);
        return true;
    }
    // Whether the block takes one more point with (or without) a tilt as the stroke has it,
    // without growing.
    bool HasRoomFor(bool withTilt) const { return m_count < m_room && withTilt == m_hasTilt; }
    // Append for a point HasRoomFor(tilt != kNoTilt) has found room for.
    void AppendInRoom(PointF point, float pressure, int32_t timeStamp, float tilt,
                      float orientation) {
        measuredMark = 0;
        const size_t i = m_count;
        m_points[i] = point;
        m_pressures[i] = pressure;
        m_timeStamps[i] = timeStamp;
        if (m_hasTilt) {
            m_tilts[i] = tilt;
            m_orientations[i] = orientation;
        }
        m_count = i + 1;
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
    // the one set says the arrays are as they were encoded. Code that writes through the
    // writable spans clears it.
    mutable uint64_t measuredMark = 0;

private:
    // Makes a block for capacity points (with tilt arrays when withTilt) holding the first count
    // points of this one; null when it cannot be made.
    bool MakeBlock(size_t capacity, bool withTilt, size_t count, StrokePoints* out) const;
    bool AppendGrowing(PointF point, float pressure, int32_t timeStamp, float tilt,
                       float orientation);

    // The block: capacity points, then as many pressures, time stamps and, when it has room for
    // them, tilts and orientations.
    std::unique_ptr<std::byte[]> m_block;
    PointF* m_points = nullptr;
    float* m_pressures = nullptr;
    int32_t* m_timeStamps = nullptr;
    float* m_tilts = nullptr;  // null when the block has no room for tilts
    float* m_orientations = nullptr;
    size_t m_count = 0;
    // How many points the block takes without growing (never above kMaxCount).
    size_t m_room = 0;
    // The points carry tilts (never with a count of 0).
    bool m_hasTilt = false;
};

}  // namespace Orvi
