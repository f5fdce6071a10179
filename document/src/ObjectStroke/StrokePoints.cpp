// The per-point arrays of a stroke.
#include "ObjectStroke/StrokePoints.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "_Common/DocLog.h"

namespace Orvi {

namespace {

template <class T>
bool SameValues(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), sizeof(T) * a.size()) == 0);
}

}  // namespace

bool StrokePoints::Assign(const PointF* newPoints, const float* newPressures,
                          const int32_t* newTimeStamps, const float* newTilts,
                          const float* newOrientations, int32_t count) {
    if (count <= 0) {
        Clear();
        return true;
    }
    if (count > kMaxCount) return ORVI_FAIL(Doc::kFail, E_OUT_OF_RANGE);
    if (!newPoints || !newPressures || !newTimeStamps) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    const auto n = static_cast<size_t>(count);
    const bool withTilt = newTilts && newOrientations;
    StrokePoints fresh;
    try {
        fresh.points.assign(newPoints, newPoints + n);
        fresh.pressures.assign(newPressures, newPressures + n);
        fresh.timeStamps.assign(newTimeStamps, newTimeStamps + n);
        if (withTilt) {
            fresh.tilts.assign(newTilts, newTilts + n);
            fresh.orientations.assign(newOrientations, newOrientations + n);
        }
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    }
    Swap(fresh);
    return true;
}

bool StrokePoints::AppendGrowing(PointF point, float pressure, int32_t timeStamp, float tilt,
                                 float orientation) {
    const bool withTilt = tilt != kNoTilt;
    if (withTilt && !points.empty() && tilts.empty()) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    if (Count() >= kMaxCount) return ORVI_FAIL(Doc::kFail, E_OUT_OF_RANGE);
    // Room for every array first, so that the appends below cannot fail half-way.
    auto grow = [](auto& v) {
        if (v.size() == v.capacity()) v.reserve(std::max<size_t>(16, v.capacity() * 2));
    };
    try {
        grow(points);
        grow(pressures);
        grow(timeStamps);
        if (withTilt) {
            grow(tilts);
            grow(orientations);
        }
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    }
    measuredMark = 0;
    points.push_back(point);
    pressures.push_back(pressure);
    timeStamps.push_back(timeStamp);
    if (withTilt) {
        tilts.push_back(tilt);
        orientations.push_back(orientation);
    } else {
        tilts.clear();
        orientations.clear();
    }
    size_t room = std::min({points.capacity(), pressures.capacity(), timeStamps.capacity(),
                            static_cast<size_t>(kMaxCount)});
    if (withTilt) room = std::min({room, tilts.capacity(), orientations.capacity()});
    m_room.value = room;
    return true;
}

void StrokePoints::RemoveLast() {
    if (points.empty()) return;
    measuredMark = 0;
    points.pop_back();
    pressures.pop_back();
    timeStamps.pop_back();
    if (!tilts.empty()) {
        tilts.pop_back();
        orientations.pop_back();
    }
}

void StrokePoints::Clear() {
    StrokePoints empty;
    Swap(empty);
}

void StrokePoints::Swap(StrokePoints& other) noexcept {
    measuredMark = 0;
    other.measuredMark = 0;
    m_room.value = 0;
    other.m_room.value = 0;
    points.swap(other.points);
    pressures.swap(other.pressures);
    timeStamps.swap(other.timeStamps);
    tilts.swap(other.tilts);
    orientations.swap(other.orientations);
}

bool StrokePoints::operator==(const StrokePoints& other) const {
    return SameValues(points, other.points) && SameValues(pressures, other.pressures) &&
           SameValues(timeStamps, other.timeStamps) && SameValues(tilts, other.tilts) &&
           SameValues(orientations, other.orientations);
}

RectF StrokePoints::Bounds() const {
    if (points.empty()) return RectF{};
    RectF r{points[0].x, points[0].y, points[0].x, points[0].y};
    for (const PointF& p : points) {
        r.left = std::min(r.left, p.x);
        r.top = std::min(r.top, p.y);
        r.right = std::max(r.right, p.x);
        r.bottom = std::max(r.bottom, p.y);
    }
    return r;
}

}  // namespace Orvi
