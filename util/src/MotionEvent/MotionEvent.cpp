/*
 * Keeps one current sample and a short history of recorded ones behind a handle whose body is made
 * in a second step. Plain setters and the Obtain overloads write just the current fields.
 * SetHistoricalPoint turns its arguments into the newest history point, and SetEvent does both at
 * once. AddEarlierPoint then slips older samples in beneath that newest point, so it has to follow
 * a recording. The historical getters, GetPressure and GetEventTime read the history, while GetX,
 * GetY and GetAction read the current fields, so the two can differ until the next recording.
 */
#include "orvi/MotionEvent.h"

#include <time.h>

#include <new>
#include <vector>

#include "orvi/Fail.h"
#include "orvi/Handle.h"

namespace Orvi {

namespace {

constexpr FailSite kFail{"[OrviUtil_MotionEvent]:", 0};

// Times are kept as signed 32-bit tick counts; 64-bit values keep their low 32 bits.
int32_t LowWord(int64_t value) {
    // The unsigned step drops the high half, then the sign is reinterpreted: 3000000000 is stored
    // as -1294967296, and 4294967301 as 5. Tick counts therefore turn negative after 2^31 ms,
    // about 24.8 days.
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

}  // namespace

// Points are built from brace lists in this member order, in AddEarlierPoint, SetHistoricalPoint
// and OffsetLocation; reordering members means changing all three.
struct HistoricalPoint {
    float x;
    float y;
    int32_t action;
    int32_t toolType;
    float pressure;
    // Holds a value already cut to 32 bits and sign-extended, despite the wider type.
    int64_t eventTime;
};

class MotionEventImpl {
public:
    // The one history slot is reserved now, so that recording a sample never allocates.
    MotionEventImpl() { history.reserve(1); }

    int32_t action = 0;
    int32_t deviceId = 0;
    int32_t downTime = 0;
    int32_t edgeFlags = 0;
    // The stamp for the next recording; GetEventTime does not read it.
    int32_t eventTime = 0;
    // Oldest first, newest at the back; positions given by callers run the other way.
    std::vector<HistoricalPoint> history;
    int32_t metaState = 0;
    int32_t pointerCount = 0;
    float rawX = 0.0f;
    float rawY = 0.0f;
    float size = 0.0f;
    // Pressure of the current sample, set by SetEvent and used again when OffsetLocation records
    // the sample anew. GetPressure reads the history instead.
    float pressure = 0.0f;
    int32_t toolType = 0;
    float x = 0.0f;
    float y = 0.0f;
    float xPrecision = 0.0f;
    float yPrecision = 0.0f;
    int32_t source = 0;

    // The point at pos counted from the newest, or null outside the history.
    HistoricalPoint* PointAt(int pos) {
        const int count = static_cast<int>(history.size());
        if (pos < 0 || pos >= count) return nullptr;
        // With three points, pos 0 gives index 2 (the newest) and pos 2 gives index 0 (the
        // oldest).
        return &history[count - 1 - pos];
    }
    const HistoricalPoint* PointAt(int pos) const {
        // Dropping const is harmless here: the lookup changes nothing and the result is const
        // again.
        return const_cast<MotionEventImpl*>(this)->PointAt(pos);
    }
};

MotionEvent::MotionEvent() = default;
// Defined here, where MotionEventImpl is complete, because unique_ptr needs the full type to
// delete it.
MotionEvent::~MotionEvent() = default;

bool MotionEvent::Construct() {
    return ORVI_CONSTRUCT_BODY(m_impl, kFail);
}

MotionEvent* MotionEvent::Obtain() {
    MotionEvent* event = new (std::nothrow) MotionEvent;
    // The result is not passed on; the overloads below test m_impl to learn whether the body
    // exists.
    if (event) event->Construct();
    return event;
}

MotionEvent* MotionEvent::Obtain(int action, float x, float y, int toolType) {
    MotionEvent* event = Obtain();
    if (!event || !event->m_impl) return event;
    MotionEventImpl& e = *event->m_impl;
    e.action = action;
    e.x = x;
    e.y = y;
    e.toolType = toolType;
    // Compares the whole action value, without ACTION_MASK. For any other action the down time
    // stays 0.
    if (action == 0) e.downTime = GetCurrentEventTime();
    e.eventTime = GetCurrentEventTime();
    return event;
}

MotionEvent* MotionEvent::Obtain(int action, float x, float y, int toolType, int64_t eventTime,
                                 int64_t downTime) {
    MotionEvent* event = Obtain();
    if (!event || !event->m_impl) return event;
    MotionEventImpl& e = *event->m_impl;
    e.action = action;
    e.x = x;
    e.y = y;
    e.toolType = toolType;
    // Goes to the pending stamp, so GetEventTime still returns 0 until a sample is recorded.
    e.eventTime = LowWord(eventTime);
    e.downTime = LowWord(downTime);
    return event;
}

void MotionEvent::Release(MotionEvent* event) {
    delete event;
}

int MotionEvent::GetCurrentEventTime() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Widened before multiplying so the product cannot overflow 32 bits; 12 s and 345678901 ns
    // give 12345.
    const int64_t ms = static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    return LowWord(ms);
}

int MotionEvent::GetAction() const {
    return m_impl ? m_impl->action : 0;
}
void MotionEvent::SetAction(int action) {
    if (m_impl) m_impl->action = action;
}
int MotionEvent::GetDeviceId() const {
    return m_impl ? m_impl->deviceId : 0;
}
void MotionEvent::SetDeviceId(int deviceId) {
    if (m_impl) m_impl->deviceId = deviceId;
}
int64_t MotionEvent::GetDownTime() const {
    return m_impl ? m_impl->downTime : 0;
}
void MotionEvent::SetDownTime(int64_t downTime) {
    if (m_impl) m_impl->downTime = LowWord(downTime);
}
int MotionEvent::GetEdgeFlags() const {
    return m_impl ? m_impl->edgeFlags : 0;
}
void MotionEvent::SetEdgeFlags(int edgeFlags) {
    if (m_impl) m_impl->edgeFlags = edgeFlags;
}
void MotionEvent::SetEventTime(int64_t eventTime) {
    if (m_impl) m_impl->eventTime = LowWord(eventTime);
}
int MotionEvent::GetMetaState() const {
    return m_impl ? m_impl->metaState : 0;
}
void MotionEvent::SetMetaState(int metaState) {
    if (m_impl) m_impl->metaState = metaState;
}
int MotionEvent::GetPointerCount() const {
    return m_impl ? m_impl->pointerCount : 0;
}
float MotionEvent::GetRawX() const {
    return m_impl ? m_impl->rawX : 0.0f;
}
float MotionEvent::GetRawY() const {
    return m_impl ? m_impl->rawY : 0.0f;
}
float MotionEvent::GetSize() const {
    return m_impl ? m_impl->size : 0.0f;
}
int MotionEvent::GetToolType(int) const {
    return m_impl ? m_impl->toolType : 0;
}
void MotionEvent::SetToolType(int toolType) {
    if (m_impl) m_impl->toolType = toolType;
}
float MotionEvent::GetX() const {
    return m_impl ? m_impl->x : 0.0f;
}
float MotionEvent::GetY() const {
    return m_impl ? m_impl->y : 0.0f;
}
// Moves the current sample alone; the recorded point keeps its old x until the next recording.
void MotionEvent::SetX(float x) {
    if (m_impl) m_impl->x = x;
}
void MotionEvent::SetY(float y) {
    if (m_impl) m_impl->y = y;
}
float MotionEvent::GetXPrecision() const {
    return m_impl ? m_impl->xPrecision : 0.0f;
}
float MotionEvent::GetYPrecision() const {
    return m_impl ? m_impl->yPrecision : 0.0f;
}
int MotionEvent::GetSource() const {
    return m_impl ? m_impl->source : 0;
}
void MotionEvent::SetSource(int source) {
    if (m_impl) m_impl->source = source;
}
void MotionEvent::SetCursorPosition(float, float) {}

int MotionEvent::GetHistorySize() const {
    return m_impl ? static_cast<int>(m_impl->history.size()) : 0;
}

float MotionEvent::GetHistoricalX(int pos) const {
    const HistoricalPoint* p = m_impl ? m_impl->PointAt(pos) : nullptr;
    return p ? p->x : 0.0f;
}

float MotionEvent::GetHistoricalY(int pos) const {
    const HistoricalPoint* p = m_impl ? m_impl->PointAt(pos) : nullptr;
    return p ? p->y : 0.0f;
}

float MotionEvent::GetPressure(int pos) const {
    const HistoricalPoint* p = m_impl ? m_impl->PointAt(pos) : nullptr;
    return p ? p->pressure : 0.0f;
}

// The change lasts until the point is recorded again: OffsetLocation rebuilds the newest one with
// the current sample's pressure.
void MotionEvent::SetPressure(int pos, float value) {
    HistoricalPoint* p = m_impl ? m_impl->PointAt(pos) : nullptr;
    if (p) p->pressure = value;
}

int64_t MotionEvent::GetEventTime() const {
    const HistoricalPoint* p = m_impl ? m_impl->PointAt(0) : nullptr;
    return p ? p->eventTime : 0;
}

int64_t MotionEvent::GetHistoricalEventTime(int pos) const {
    const HistoricalPoint* p = m_impl ? m_impl->PointAt(pos) : nullptr;
    return p ? p->eventTime : 0;
}

bool MotionEvent::AddEarlierPoint(int action, int toolType, float x, float y, float pressure,
                                  int64_t eventTime) {
    if (!m_impl) return false;
    std::vector<HistoricalPoint>& history = m_impl->history;
    // The limit counts the newest point too, so at most 511 earlier ones fit. These refusals set
    // no error code, unlike the allocation failure below.
    if (history.empty() || history.size() >= static_cast<size_t>(kMaxHistory)) return false;
    const HistoricalPoint point{x, y, action, toolType, pressure, LowWord(eventTime)};
    try {
        // Inserting just before the last element keeps the newest at the back: from [N], adding A
        // then B gives [A, N], then [A, B, N]. Going beyond the reserved slot may allocate, hence
        // the catch.
        history.insert(history.end() - 1, point);
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    }
    return true;
}

void MotionEvent::SetHistoricalPoint(int action, int toolType, float x, float y, float pressure) {
    if (!m_impl) return;
    // Stamped with the pending time, so SetEventTime must come first. The current position, action
    // and tool are left alone.
    const HistoricalPoint point{x, y, action, toolType, pressure, m_impl->eventTime};
    // Only the latest sample is kept; clearing keeps the storage, so this does not allocate.
    m_impl->history.clear();
    m_impl->history.push_back(point);
}

void MotionEvent::SetEvent(int action, int toolType, float x, float y, float pressure, int source) {
    if (!m_impl) return;
    MotionEventImpl& e = *m_impl;
    e.x = x;
    e.y = y;
    e.action = action;
    e.pressure = pressure;
    e.toolType = toolType;
    // Must precede SetHistoricalPoint, which copies this stamp into the point.
    e.eventTime = GetCurrentEventTime();
    e.source = source;
    SetHistoricalPoint(action, toolType, x, y, pressure);
}

void MotionEvent::OffsetLocation(float dx, float dy) {
    if (!m_impl) return;
    MotionEventImpl& e = *m_impl;
    e.x += dx;
    e.y += dy;
    // A separate path, since SetHistoricalPoint would clear the earlier points. With x values [4,
    // 7, 10], current x 10 and dx 5, the newest is removed, the rest become [9, 12], and 15 is
    // appended.
    if (e.history.size() > 1) {
        // The earlier points keep their places and times; the newest is recorded again below.
        e.history.pop_back();
        for (HistoricalPoint& p : e.history) {
            p.x += dx;
            p.y += dy;
        }
        // Cannot allocate, as pop_back left the capacity in place.
        e.history.push_back(
            HistoricalPoint{e.x, e.y, e.action, e.toolType, e.pressure, e.eventTime});
        return;
    }
    // Reached with one point or none, so moving an event that has no history gives it its first
    // point.
    SetHistoricalPoint(e.action, e.toolType, e.x, e.y, e.pressure);
}

}  // namespace Orvi
