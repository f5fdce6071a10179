/*
 * Turns Qt's mouse, touch and pen events into canvas samples and gesture steps. TouchTracker picks
 * out the sequence's primary contact and names a step; TwoFingerSwipe takes the primary's position
 * during a swipe and answers which event to send. Pen buttons become a mask, whose change from the
 * previous mask gives the pen's step, while PenTail keeps the latest points for display. The
 * trackers keep state between calls, so events must reach them in order.
 */
#include "ViewInput/ViewInput.h"

#include <QInputDevice>
#include <QTabletEvent>
#include <QTouchEvent>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

#include "orvi/MotionEvent.h"

namespace Orvi {
namespace ViewInput {

void Sample::FillInto(MotionEvent* event) const {
    if (event) event->SetEvent(action, toolType, x, y, pressure, source);
}

Sample MouseSample(int action, QPointF position) {
    return {action, kToolMouse, float(position.x()), float(position.y()), 1.0f, kSourceMouse};
}

Sample FingerSample(int action, QPointF position) {
    return {action, kToolFinger, float(position.x()), float(position.y()), 1.0f, kSourceTouch};
}

Sample PenSample(int action, QPointF position, float pressure) {
    return {action, kToolPen, float(position.x()), float(position.y()), pressure, kSourcePen};
}

namespace {

std::atomic<bool> g_penSeen{false};

}  // namespace

// The flag is tested first, so the device list is searched only until pen input has been noted;
// nothing clears the flag afterwards.
int DigitizerState() {
    if (g_penSeen.load()) return kDigitizerReady;
    for (const QInputDevice* device : QInputDevice::devices())
        if (device && device->type() == QInputDevice::DeviceType::Stylus) return kDigitizerReady;
    return 0;
}

void NotePenSeen() {
    g_penSeen.store(true);
}

int WholePixel(float value) {
    constexpr float kLimit = 1073741824.0f;  // 2^30
    // Tested first because every ordered comparison with NaN is false, and converting NaN to int
    // is undefined.
    if (std::isnan(value)) return 0;
    if (value >= kLimit) return 1 << 30;
    if (value <= -kLimit) return -(1 << 30);
    return int(value);
}

TouchInput TouchTracker::Classify(const QTouchEvent& event, bool swipeRunning) {
    TouchInput input;
    const QList<QEventPoint>& points = event.points();
    input.pointCount = int(points.size());
    const QEvent::Type type = event.type();
    input.sequenceEnds = type == QEvent::TouchEnd || type == QEvent::TouchCancel;
    if (type == QEvent::TouchBegin && !points.isEmpty()) {
        // Fixed for the whole sequence: if this contact lifts while others stay down, no other
        // takes its place.
        m_primaryId = points.first().id();
        m_primaryPosition = points.first().position();
    }
    if (type == QEvent::TouchCancel) {
        m_primaryId = -1;
        input.step = TouchStep::Cancel;
        if (!points.isEmpty()) input.position = points.first().position();
        return input;
    }
    if (points.isEmpty()) {
        if (input.sequenceEnds) m_primaryId = -1;
        return input;
    }
    if (points.size() >= 2) {
        // Only the primary contact drives the swipe: its moves (or its holding still while
        // another finger moves) and its lift.
        for (const QEventPoint& point : points) {
            if (point.id() != m_primaryId) continue;
            // A contact holding still is where it last moved to.
            if (point.state() != QEventPoint::State::Stationary)
                m_primaryPosition = point.position();
            input.position = m_primaryPosition;
            if (point.state() == QEventPoint::State::Released)
                input.step = TouchStep::SwipeEnd;
            else if (point.state() != QEventPoint::State::Pressed)
                input.step = TouchStep::SwipeMove;
            break;
        }
    } else if (!swipeRunning) {
        const QEventPoint& point = points.first();
        if (point.state() != QEventPoint::State::Stationary || point.id() != m_primaryId)
            input.position = point.position();
        else
            input.position = m_primaryPosition;
        if (point.id() == m_primaryId) m_primaryPosition = input.position;
        switch (point.state()) {
            case QEventPoint::State::Pressed:
                input.step = TouchStep::Down;
                break;
            case QEventPoint::State::Released:
                input.step = TouchStep::Up;
                break;
            case QEventPoint::State::Updated:
            case QEventPoint::State::Stationary:
                input.step = TouchStep::Move;
                break;
            default:
                break;
        }
    }
    // Cleared only now, because the final release above still has to be matched against the
    // primary.
    if (input.sequenceEnds) m_primaryId = -1;
    return input;
}

// The history holds up to 100 x values, newest first, so travel is measured over moves and not
// over time. With x of 100, 130, 190 and 260 the travel is 0, 30, 90 and 160: Down, Move, Nothing,
// then Nothing with direction 1.
TwoFingerSwipe::Send TwoFingerSwipe::Move(float x, float y) {
    const int xi = WholePixel(x);
    const int yi = WholePixel(y);
    m_running = true;
    for (int k = m_count; k >= 1; --k) m_history[size_t(k)] = m_history[size_t(k - 1)];
    m_history[0] = xi;
    // Both within +-2^30: the difference fits.
    m_travel = m_history[0] - m_history[size_t(m_count)];
    // Raised after the subtraction, where m_count was still the index of the oldest value;
    // stopping at 99 keeps the shift inside the 100 slots.
    if (m_count < 99) ++m_count;
    Send send = Send::Nothing;
    // The first move after a reset has travel 0, so it always lands here, sends Down and fixes
    // m_startY.
    if (std::abs(m_travel) < kDragTravel) {
        if (!m_downSent) {
            m_startY = yi;
            m_downSent = true;
            send = Send::Down;
        } else {
            if (std::abs(m_startY - yi) > kVerticalDrift) m_flickAllowed = false;
            send = Send::Move;
        }
    }
    // The direction outlives a fall in travel: it changes only past the opposite limit or at a
    // reset.
    if (m_flickAllowed) {
        if (m_travel > kFlickTravel)
            m_direction = 1;
        else if (m_travel < -kFlickTravel)
            m_direction = -1;
    }
    return send;
}

int TwoFingerSwipe::End() {
    const int direction = m_direction;
    Reset();
    return direction;
}

void TwoFingerSwipe::Reset() {
    m_history.fill(0);
    m_count = 0;
    m_travel = 0;
    m_startY = 0;
    m_direction = 0;
    m_running = false;
    m_downSent = false;
    m_flickAllowed = true;
}

int PenButtons(const QTabletEvent& event) {
    const Qt::MouseButtons buttons = event.buttons();
    int mask = 0;
    if (buttons & Qt::LeftButton) mask |= kPenTip;
    if (buttons & (Qt::RightButton | Qt::MiddleButton)) mask |= kPenSide;
    return mask;
}

// Pairs without a rule give None, such as 3 after 1 when the side button goes down; 1 after 2 or 3
// counts as Move.
PenStep PenButtonStep(int previous, int current) {
    if (current == 0 && previous == 1) return PenStep::Up;
    if (current == 1) return previous == 0 ? PenStep::Down : PenStep::Move;
    if (current == 2 && previous == 3) return PenStep::SideRelease;
    return PenStep::None;
}

void PenTail::Start(QPointF point) {
    m_points.clear();
    m_points.push_back(point);
}

void PenTail::Add(QPointF point, double reach) {
    // A NaN would make the path length NaN, and the reach test below would then fail until the
    // count limit pushed the point out.
    if (!std::isfinite(point.x()) || !std::isfinite(point.y())) return;
    if (m_points.empty()) return Start(point);
    m_points.push_back(point);
    // The length of the path from the second point on: while that alone spans the reach, the
    // first point is not needed.
    auto lengthFrom = [this](size_t first) {
        double length = 0;
        for (size_t i = first + 1; i < m_points.size(); ++i)
            length += std::hypot(m_points[i].x() - m_points[i - 1].x(),
                                 m_points[i].y() - m_points[i - 1].y());
        return length;
    };
    // With reach 15 and points at x 0, 10, 20 and 30, the path from the second point on is 20, so
    // the first goes and three remain.
    while (m_points.size() > kMaxPoints || (m_points.size() > 3 && lengthFrom(1) >= reach))
        m_points.erase(m_points.begin());
}

QRect PenTail::Bounds(double width) const {
    if (m_points.size() < 2) return {};
    double left = m_points[0].x(), right = left, top = m_points[0].y(), bottom = top;
    for (const QPointF& p : m_points) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    // Half the line and a pixel of anti-aliasing on every side.
    const double margin = std::max(0.0, width) / 2 + 2;
    // The clamp keeps the conversion to int defined. For x from 10 to 20 and width 3 the margin is
    // 3.5, giving 6 and 24, both inclusive in QRect.
    const auto edge = [](double v) { return int(std::clamp(v, -1e9, 1e9)); };
    return QRect(QPoint(edge(std::floor(left - margin)), edge(std::floor(top - margin))),
                 QPoint(edge(std::ceil(right + margin)), edge(std::ceil(bottom + margin))));
}

}  // namespace ViewInput
}  // namespace Orvi
