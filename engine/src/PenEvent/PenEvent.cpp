#include "orvi/PenEvent.h"

#include <new>
#include <vector>

#include "Util/EngineLog.h"
#include "orvi/Handle.h"
#include "orvi/MotionEvent.h"

namespace Orvi {

namespace {

// A PenEvent is made for every input event: its failures set the last error without a line.
constexpr const FailSite& kFail = kSilentFail;

constexpr int kSideButtonActionOffset = 200;
constexpr int kFirstSideButtonAction = 211;
constexpr int kLastSideButtonAction = 213;
constexpr int kLastAction = PenEvent::ACTION_PEN_MOVE;

struct Sample {
    int64_t eventTime = 0;
    float x = 0, y = 0;    // pointer 0
    float x1 = 0, y1 = 0;  // pointer 1 (0 in history samples)
    float pressure = 0, tilt = 0, orientation = 0;
};

int MapSideButton(int action) {
    return action >= kFirstSideButtonAction && action <= kLastSideButtonAction
               ? action - kSideButtonActionOffset
               : action;
}

}  // namespace

struct PenEventBody {
    int action = 0;
    int actionPointer = 0;
    int source = 0;
    int toolType = 0;
    int64_t downTime = 0;
    Sample current;
    float deltaX = 0, deltaY = 0;
    float scaleRatio = 0;
    bool hasDelta = false;
    bool hasScale = false;
    std::vector<Sample> history;

    float MapX(float v) const {
        if (hasScale) v *= scaleRatio;
        if (hasDelta) v += deltaX;
        return v;
    }
    float MapY(float v) const {
        if (hasScale) v *= scaleRatio;
        if (hasDelta) v += deltaY;
        return v;
    }
    const Sample* History(int index) const {
        if (index < 0 || static_cast<size_t>(index) >= history.size()) return nullptr;
        return &history[static_cast<size_t>(index)];
    }
    Sample* History(int index) {
        if (index < 0 || static_cast<size_t>(index) >= history.size()) return nullptr;
        return &history[static_cast<size_t>(index)];
    }
};

PenEvent::PenEvent() = default;
PenEvent::~PenEvent() = default;

bool PenEvent::Construct(int action, int toolType, int64_t downTime, int64_t eventTime, float x,
                         float y, float x1, float y1, float pressure, float tilt,
                         float orientation) {
    const int packed = MapSideButton(action);
    const int pointerIndex = (packed >> 8) & 0xFF;
    return Construct(pointerIndex, packed, toolType, downTime, eventTime, x, y, x1, y1, pressure,
                     tilt, orientation);
}

bool PenEvent::Construct(int pointerIndex, int action, int toolType, int64_t downTime,
                         int64_t eventTime, float x, float y, float x1, float y1, float pressure,
                         float tilt, float orientation) {
    if (!ORVI_CONSTRUCT_BODY(m_impl, kFail)) return false;
    int mapped = MapSideButton(action) & 0xFF;
    if (mapped > kLastAction) mapped = ACTION_SCROLL;
    m_impl->action = mapped;
    m_impl->actionPointer = pointerIndex;
    m_impl->toolType =
        toolType >= TOOLTYPE_UNKNOWN && toolType <= TOOLTYPE_ERASER ? toolType : TOOLTYPE_UNKNOWN;
    m_impl->downTime = downTime;
    m_impl->current = Sample{eventTime, x, y, x1, y1, pressure, tilt, orientation};
    return true;
}

void PenEvent::setAction(int action) {
    if (m_impl) m_impl->action = action;
}
void PenEvent::setToolType(int toolType) {
    if (m_impl) m_impl->toolType = toolType;
}
void PenEvent::setSource(int source) {
    if (m_impl) m_impl->source = source;
}
void PenEvent::setPressure(float pressure) {
    if (m_impl) m_impl->current.pressure = pressure;
}
void PenEvent::setTilt(float tilt) {
    if (m_impl) m_impl->current.tilt = tilt;
}

void PenEvent::setHistoricalPressure(int index, float pressure) {
    if (!m_impl) return;
    if (Sample* s = m_impl->History(index)) s->pressure = pressure;
}

void PenEvent::setHistoricalTilt(int index, float tilt) {
    if (!m_impl) return;
    if (Sample* s = m_impl->History(index)) s->tilt = tilt;
}

void PenEvent::setDeltaPosition(float dx, float dy) {
    if (!m_impl) return;
    if (dx != 0 || dy != 0) {
        m_impl->deltaX = dx;
        m_impl->deltaY = dy;
        m_impl->hasDelta = true;
    } else {
        m_impl->hasDelta = false;
    }
}

void PenEvent::setScaleRatio(float ratio) {
    if (!m_impl) return;
    if (ratio != 1) {
        m_impl->scaleRatio = ratio;
        m_impl->hasScale = true;
    } else {
        m_impl->hasScale = false;
    }
}

int PenEvent::getAction() const {
    return m_impl ? m_impl->action : 0;
}
int PenEvent::getActionPointer() const {
    return m_impl ? m_impl->actionPointer : 0;
}
int PenEvent::getSource() const {
    return m_impl ? m_impl->source : 0;
}
int PenEvent::getToolType() const {
    return m_impl ? m_impl->toolType : 0;
}
int64_t PenEvent::getDownTime() const {
    return m_impl ? m_impl->downTime : 0;
}
int64_t PenEvent::getEventTime() const {
    return m_impl ? m_impl->current.eventTime : 0;
}

float PenEvent::getX() const {
    return getX(0);
}

float PenEvent::getX(int pointerIndex) const {
    if (!m_impl) return 0;
    const float v = pointerIndex == 0   ? m_impl->current.x
                    : pointerIndex == 1 ? m_impl->current.x1
                                        : 0.0f;
    return m_impl->MapX(v);
}

float PenEvent::getY() const {
    return getY(0);
}

float PenEvent::getY(int pointerIndex) const {
    if (!m_impl) return 0;
    const float v = pointerIndex == 0   ? m_impl->current.y
                    : pointerIndex == 1 ? m_impl->current.y1
                                        : 0.0f;
    return m_impl->MapY(v);
}

float PenEvent::getPressure() const {
    return m_impl ? m_impl->current.pressure : 0;
}
float PenEvent::getTilt() const {
    return m_impl ? m_impl->current.tilt : 0;
}
float PenEvent::getOrientation() const {
    return m_impl ? m_impl->current.orientation : 0;
}

int PenEvent::getHistorySize() const {
    return m_impl ? static_cast<int>(m_impl->history.size()) : 0;
}

int64_t PenEvent::getHistoricalEventTime(int index) const {
    const Sample* s = m_impl ? m_impl->History(index) : nullptr;
    return s ? s->eventTime : 0;
}

float PenEvent::getHistoricalX(int index) const {
    const Sample* s = m_impl ? m_impl->History(index) : nullptr;
    return s ? m_impl->MapX(s->x) : 0;
}

float PenEvent::getHistoricalY(int index) const {
    const Sample* s = m_impl ? m_impl->History(index) : nullptr;
    return s ? m_impl->MapY(s->y) : 0;
}

float PenEvent::getHistoricalPressure(int index) const {
    const Sample* s = m_impl ? m_impl->History(index) : nullptr;
    return s ? s->pressure : 0;
}

float PenEvent::getHistoricalTilt(int index) const {
    const Sample* s = m_impl ? m_impl->History(index) : nullptr;
    return s ? s->tilt : 0;
}

float PenEvent::getHistoricalOrientation(int index) const {
    const Sample* s = m_impl ? m_impl->History(index) : nullptr;
    return s ? s->orientation : 0;
}

void PenEvent::addBatch(int64_t eventTime, float x, float y, float pressure, float tilt,
                        float orientation) {
    if (!m_impl) return;
    try {
        m_impl->history.push_back(Sample{eventTime, x, y, 0, 0, pressure, tilt, orientation});
    } catch (const std::bad_alloc&) {
        ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    }
}

}  // namespace Orvi

extern "C" bool getPenEvent(Orvi::MotionEvent* in, Orvi::PenEvent* out) {
    using namespace Orvi;
    if (!in || !out) return ORVI_FAIL(kFail, E_INVALID_ARG);
    const int64_t now = MotionEvent::GetCurrentEventTime();
    const float x = in->GetX();
    const float y = in->GetY();
    if (!out->Construct(in->GetAction(), in->GetToolType(0), in->GetDownTime(), now, x, y, x, y,
                        in->GetPressure(0), 0, 0))
        return false;
    out->setSource(in->GetSource());
    // Oldest first, each point with its own time.
    for (int i = in->GetHistorySize() - 1; i >= 0; --i)
        out->addBatch(in->GetHistoricalEventTime(i), in->GetHistoricalX(i), in->GetHistoricalY(i),
                      in->GetPressure(i), 0, 0);
    return true;
}
