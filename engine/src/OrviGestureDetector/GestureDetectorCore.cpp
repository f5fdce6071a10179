#include "OrviGestureDetector/GestureDetectorCore.h"

#include <cmath>
#include <cstdint>
#include <new>

#include "orvi/MotionEvent.h"

namespace Orvi {

namespace {

// A position the detector can measure with: finite and within the int range, so that truncating
// it to an int is defined.
bool IsMeasurable(float v) {
    return std::isfinite(v) && static_cast<double>(v) >= -2147483648.0 &&
           static_cast<double>(v) <= 2147483647.0;
}

// The squared distance of two positions after truncating each axis difference toward zero,
// in double so that no difference of measurable positions overflows.
double TruncatedDistanceSquare(float dxf, float dyf) {
    const double dx = std::trunc(static_cast<double>(dxf));
    const double dy = std::trunc(static_cast<double>(dyf));
    return dx * dx + dy * dy;
}

}  // namespace

void GestureDetectorCore::EventDeleter::operator()(MotionEvent* event) const {
    delete event;
}

GestureDetectorCore::GestureDetectorCore(Timer* timer, OnGestureListener* listener)
    : m_timer(timer), m_listener(listener) {}

GestureDetectorCore::~GestureDetectorCore() {
    StopTimer();
}

void GestureDetectorCore::StopTimer() {
    if (m_timerId != 0 && m_timer) m_timer->Stop();
    m_timerId = 0;
}

void GestureDetectorCore::StartLongPressTimer() {
    StopTimer();
    if (m_timer) m_timerId = m_timer->Start(kLongPressTimeout);
}

// A copy that keeps the event's own time: SetEvent stamps the current tick, so the time is set
// afterwards and the sample recorded again with it.
GestureDetectorCore::EventCopy GestureDetectorCore::CopyEvent(MotionEvent* event) {
    EventCopy copy(new (std::nothrow) MotionEvent());
    if (!copy || !copy->Construct()) return copy;
    const int action = event->GetAction();
    const int toolType = event->GetToolType(0);
    const float x = event->GetX();
    const float y = event->GetY();
    const float pressure = event->GetPressure(0);
    copy->SetEvent(action, toolType, x, y, pressure, event->GetSource());
    copy->SetEventTime(event->GetEventTime());
    copy->SetHistoricalPoint(action, toolType, x, y, pressure);
    return copy;
}

bool GestureDetectorCore::Scroll(MotionEvent* event, float distanceX, float distanceY, float x,
                                 float y) {
    bool handled = false;
    if (m_listener) handled = m_listener->OnScroll(m_downEvent.get(), event, distanceX, distanceY);
    m_lastX = x;
    m_lastY = y;
    return handled;
}

bool GestureDetectorCore::OnTouchEvent(MotionEvent* event) {
    if (!event) return false;
    const int action = event->GetAction() & 0xff;
    const float x = event->GetX();
    const float y = event->GetY();
    if ((action == ACTION_DOWN || action == ACTION_MOVE) && !(IsMeasurable(x) && IsMeasurable(y)))
        return false;

    bool handled = false;
    switch (action) {
        case ACTION_DOWN: {
            if (m_doubleTapListener && m_downEvent && m_lastUpEvent &&
                IsConsideredDoubleTap(m_downEvent.get(), m_lastUpEvent.get(), event)) {
                handled |= m_doubleTapListener->OnDoubleTap(m_downEvent.get());
            }
            m_withinTapSlop = true;
            m_withinDoubleTapSlop = true;
            m_downX = m_lastX = x;
            m_downY = m_lastY = y;
            m_downEvent = CopyEvent(event);
            m_longPressFired = false;
            if (m_longPressEnabled) StartLongPressTimer();
            break;
        }
        case ACTION_MOVE: {
            if (m_longPressFired) return false;
            const float distanceX = m_lastX - x;
            const float distanceY = m_lastY - y;
            if (m_withinTapSlop) {
                const double d = TruncatedDistanceSquare(x - m_downX, y - m_downY);
                if (d > kTapSlopSquare) {
                    handled |= Scroll(event, distanceX, distanceY, x, y);
                    m_withinTapSlop = false;
                    StopTimer();
                }
                if (d > kDoubleTapTouchSlopSquare) m_withinDoubleTapSlop = false;
            } else if (std::fabs(distanceX) >= 1.0f || std::fabs(distanceY) >= 1.0f) {
                handled |= Scroll(event, distanceX, distanceY, x, y);
            }
            break;
        }
        case ACTION_UP:
            StopTimer();
            if (m_longPressFired) {
                m_longPressFired = false;
            } else if (m_withinTapSlop && m_listener) {
                m_listener->OnSingleTapUp(event);
            }
            m_lastUpEvent = CopyEvent(event);
            break;
        case ACTION_CANCEL:
            StopTimer();
            m_longPressFired = false;
            m_withinDoubleTapSlop = false;
            m_withinTapSlop = false;
            break;
        default:
            break;
    }
    return handled;
}

void GestureDetectorCore::OnTimer(unsigned int id) {
    if (id == 0 || id != m_timerId) return;
    StopTimer();
    m_longPressFired = true;
    if (m_listener) m_listener->OnLongPress(m_downEvent.get());
}

// Times are 32-bit ticks: the difference is taken modulo 2^32, so that it stays right across the
// tick's wrap, and a second down before the first up is no double tap.
bool GestureDetectorCore::IsConsideredDoubleTap(const MotionEvent* firstDown,
                                                const MotionEvent* firstUp,
                                                const MotionEvent* secondDown) const {
    if (!m_withinDoubleTapSlop || !m_doubleTapEnabled) return false;
    if (!firstDown || !firstUp || !secondDown) return false;
    const uint32_t elapsed = static_cast<uint32_t>(secondDown->GetEventTime()) -
                             static_cast<uint32_t>(firstUp->GetEventTime());
    const int32_t delta = static_cast<int32_t>(elapsed);
    if (delta < 0 || delta > kDoubleTapTimeout) return false;
    const float x1 = firstDown->GetX(), y1 = firstDown->GetY();
    const float x2 = secondDown->GetX(), y2 = secondDown->GetY();
    if (!(IsMeasurable(x1) && IsMeasurable(y1) && IsMeasurable(x2) && IsMeasurable(y2)))
        return false;
    const double dx = std::trunc(static_cast<double>(x1)) - std::trunc(static_cast<double>(x2));
    const double dy = std::trunc(static_cast<double>(y1)) - std::trunc(static_cast<double>(y2));
    return dx * dx + dy * dy < m_doubleTapSlopSquare;
}

}  // namespace Orvi
