// The per-point arrays of a stroke.
#include "ObjectStroke/StrokePoints.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "_Common/DocLog.h"

namespace Orvi {

namespace {

// Bytes a block takes per point: a point, a pressure and a time stamp, and a tilt and an
// orientation when it has room for them.
constexpr size_t kPlainBytes = sizeof(PointF) + sizeof(float) + sizeof(int32_t);
// Added to the plain part only for a block with tilt room. With a PointF of two floats a point
// takes 8 + 4 + 4 = 16 bytes plain and 24 with a tilt and an orientation.
constexpr size_t kTiltBytes = 2 * sizeof(float);

template <class T>
bool SameValues(std::span<const T> a, std::span<const T> b) {
    // The comparison is by bytes, so 0.0f and -0.0f differ while a NaN equals the same NaN. The
    // empty test keeps memcmp away from the null pointers of a stroke without a block.
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), sizeof(T) * a.size()) == 0);
}

template <class T>
void CopyValues(T* to, const T* from, size_t count) {
    // memcpy must not be given null pointers even for zero bytes, and an empty source has null
    // arrays.
    if (count > 0) std::memcpy(to, from, sizeof(T) * count);
}

}  // namespace

// Copies from this object into out, which must be a different object: out's pointers are
// overwritten before the values are read. The count must not exceed capacity. Nothing in out
// changes until the allocation has succeeded.
bool StrokePoints::MakeBlock(size_t capacity, bool withTilt, size_t count,
                             StrokePoints* out) const {
    const size_t bytes = capacity * (kPlainBytes + (withTilt ? kTiltBytes : 0));
    std::unique_ptr<std::byte[]> block(new (std::nothrow) std::byte[bytes]);
    if (!block) return false;
    std::byte* at = block.get();
    // Offsets follow from capacity, not from count. For 16 points of 8 bytes: points at 0,
    // pressures at 128, time stamps at 192, tilts at 256, orientations at 320, 384 bytes in all.
    out->m_points = reinterpret_cast<PointF*>(at);
    at += capacity * sizeof(PointF);
    out->m_pressures = reinterpret_cast<float*>(at);
    at += capacity * sizeof(float);
    out->m_timeStamps = reinterpret_cast<int32_t*>(at);
    at += capacity * sizeof(int32_t);
    out->m_tilts = withTilt ? reinterpret_cast<float*>(at) : nullptr;
    out->m_orientations =
        withTilt ? reinterpret_cast<float*>(at + capacity * sizeof(float)) : nullptr;
    out->m_block = std::move(block);
    out->m_room = capacity;
    out->m_count = count;
    // Stays false until tilt values have really been copied. A block with tilt room but an
    // untilted source holds uninitialised tilts, and this flag keeps the getters from showing
    // them.
    out->m_hasTilt = false;
    CopyValues(out->m_points, m_points, count);
    CopyValues(out->m_pressures, m_pressures, count);
    CopyValues(out->m_timeStamps, m_timeStamps, count);
    if (withTilt && m_hasTilt) {
        CopyValues(out->m_tilts, m_tilts, count);
        CopyValues(out->m_orientations, m_orientations, count);
        out->m_hasTilt = count > 0;
    }
    return true;
}

// An empty source allocates nothing. Otherwise the room equals the count, so the first append to a
// copy has to grow the block.
StrokePoints::StrokePoints(const StrokePoints& other) {
    if (other.m_count == 0) return;
    if (!other.MakeBlock(other.m_count, other.m_hasTilt, other.m_count, this))
        throw std::bad_alloc();
}

// The copy is made aside and then swapped in, so a bad_alloc from it leaves this object as it was.
StrokePoints& StrokePoints::operator=(const StrokePoints& other) {
    if (this != &other) {
        StrokePoints copy(other);
        Swap(copy);
    }
    return *this;
}

bool StrokePoints::Resize(int32_t count, bool withTilt) {
    if (count <= 0) {
        Clear();
        return true;
    }
    if (count > kMaxCount) return ORVI_FAIL(Doc::kFail, E_OUT_OF_RANGE);
    const auto n = static_cast<size_t>(count);
    StrokePoints fresh;
    // The source is an empty temporary and the count is 0, so MakeBlock only lays out the arrays
    // and copies nothing.
    if (!StrokePoints().MakeBlock(n, withTilt, 0, &fresh))
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    // The new byte array starts uninitialised. The size must be computed as in MakeBlock so that
    // the tilt arrays are zeroed too.
    std::memset(fresh.m_block.get(), 0, n * (kPlainBytes + (withTilt ? kTiltBytes : 0)));
    fresh.m_count = n;
    fresh.m_hasTilt = withTilt;
    Swap(fresh);
    return true;
}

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
    // One of the two arrays alone is ignored: the stroke is then stored without tilts.
    const bool withTilt = newTilts && newOrientations;
    // The new block is filled before this one goes: the sources may be this stroke's own arrays.
    StrokePoints fresh;
    if (!StrokePoints().MakeBlock(n, withTilt, 0, &fresh))
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    CopyValues(fresh.m_points, newPoints, n);
    CopyValues(fresh.m_pressures, newPressures, n);
    CopyValues(fresh.m_timeStamps, newTimeStamps, n);
    if (withTilt) {
        CopyValues(fresh.m_tilts, newTilts, n);
        CopyValues(fresh.m_orientations, newOrientations, n);
    }
    fresh.m_count = n;
    fresh.m_hasTilt = withTilt;
    Swap(fresh);
    return true;
}

bool StrokePoints::AppendGrowing(PointF point, float pressure, int32_t timeStamp, float tilt,
                                 float orientation) {
    const bool withTilt = tilt != kNoTilt;
    // The earlier points have no tilt values to go with the new one, so the point is refused
    // before anything changes.
    if (withTilt && m_count > 0 && !m_hasTilt) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    if (m_count >= static_cast<size_t>(kMaxCount)) return ORVI_FAIL(Doc::kFail, E_OUT_OF_RANGE);
    // A block with room for the point (and its tilt) first, so that the append below cannot fail
    // half-way.
    if (m_count >= m_room || (withTilt && !m_tilts)) {
        // Room doubles from 16: 16, 32, 64 and so on. At 32768 the doubling would give 65536,
        // which is capped at 65535. A stroke assigned with exactly 100 points goes to 200.
        const size_t capacity = std::min<size_t>(std::max<size_t>(16, m_room * 2), kMaxCount);
        StrokePoints grown;
        if (!MakeBlock(std::max(capacity, m_count + 1), withTilt, m_count, &grown))
            return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
        // The old block now belongs to grown and is freed at the end of this scope.
        Swap(grown);
    }
    measuredMark = 0;
    const size_t i = m_count;
    m_points[i] = point;
    m_pressures[i] = pressure;
    m_timeStamps[i] = timeStamp;
    if (withTilt) {
        m_tilts[i] = tilt;
        m_orientations[i] = orientation;
    }
    m_hasTilt = withTilt;  // a point without a tilt drops the tilts
    m_count = i + 1;
    return true;
}

// Keeps the block, so the next append can reuse its room.
void StrokePoints::RemoveLast() {
    if (m_count == 0) return;
    measuredMark = 0;
    --m_count;
    // An empty stroke lets its next point decide about tilts. Leaving the flag set would break the
    // rule that it is never true with a count of 0.
    if (m_count == 0) m_hasTilt = false;
}

// Unlike removing the points one by one, this also frees the block.
void StrokePoints::Clear() {
    StrokePoints empty;
    Swap(empty);
}

void StrokePoints::Swap(StrokePoints& other) noexcept {
    // Both marks are cleared rather than exchanged, since each object now holds other arrays than
    // those its mark was set for.
    measuredMark = 0;
    other.measuredMark = 0;
    m_block.swap(other.m_block);
    std::swap(m_points, other.m_points);
    std::swap(m_pressures, other.m_pressures);
    std::swap(m_timeStamps, other.m_timeStamps);
    std::swap(m_tilts, other.m_tilts);
    std::swap(m_orientations, other.m_orientations);
    std::swap(m_count, other.m_count);
    std::swap(m_room, other.m_room);
    std::swap(m_hasTilt, other.m_hasTilt);
}

// Room is not compared, so a stroke equals its tighter copy. A stroke with tilts differs from one
// without, because the tilt spans then differ in length.
bool StrokePoints::operator==(const StrokePoints& other) const {
    return SameValues(PointSpan(), other.PointSpan()) &&
           SameValues(PressureSpan(), other.PressureSpan()) &&
           SameValues(TimeSpan(), other.TimeSpan()) && SameValues(TiltSpan(), other.TiltSpan()) &&
           SameValues(OrientationSpan(), other.OrientationSpan());
}

RectF StrokePoints::Bounds() const {
    if (m_count == 0) return RectF{};
    // Starts from the first point, because starting from zeros would pull the origin into every
    // box.
    RectF r{m_points[0].x, m_points[0].y, m_points[0].x, m_points[0].y};
    for (const PointF& p : PointSpan()) {
        r.left = std::min(r.left, p.x);
        r.top = std::min(r.top, p.y);
        r.right = std::max(r.right, p.x);
        r.bottom = std::max(r.bottom, p.y);
    }
    return r;
}

}  // namespace Orvi
