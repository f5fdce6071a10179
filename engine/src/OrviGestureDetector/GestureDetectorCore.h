#pragma once

#include <cstdint>
#include <memory>

#include "orvi/OrviGestureDetector.h"

namespace Orvi {

class MotionEvent;

// The gesture detector's state machine, without a window: the long press is timed through a
// small timer interface that the window class implements with a QTimer and tests drive by hand.
class GestureDetectorCore {
public:
    using OnGestureListener = OrviGestureDetector::OnGestureListener;
    using OnDoubleTapListener = OrviGestureDetector::OnDoubleTapListener;

    // The long-press timer: one single-shot timer at a time.
    class Timer {
    public:
        virtual ~Timer() = default;
        // Starts (or restarts) the timer; returns its id, never 0.
        virtual unsigned int Start(int milliseconds) = 0;
        virtual void Stop() = 0;
    };

    static constexpr int kLongPressTimeout = 680;  // ms
    static constexpr int kDoubleTapTimeout = 400;  // ms between the first up and the second down
    static constexpr int kTapSlopSquare = 20;      // px², a gesture moving further scrolls
    static constexpr int kDoubleTapTouchSlopSquare = 64;    // px², further forbids a double tap
    static constexpr int kDoubleTapSlopSquare = 100 * 100;  // px² between the two downs

    static constexpr int ACTION_DOWN = 0;
    static constexpr int ACTION_UP = 1;
    static constexpr int ACTION_MOVE = 2;
    static constexpr int ACTION_CANCEL = 3;

    // The timer is borrowed and must outlive the core; the listener may be null.
    GestureDetectorCore(Timer* timer, OnGestureListener* listener);
    ~GestureDetectorCore();
    GestureDetectorCore(const GestureDetectorCore&) = delete;
    GestureDetectorCore& operator=(const GestureDetectorCore&) = delete;

    // One event; the OR of the double-tap and scroll results. A down or move whose position is
    // not finite or lies outside the int range is ignored (false, no state change).
    bool OnTouchEvent(MotionEvent* event);
    // Acts only on the id of the pending long-press timer.
    void OnTimer(unsigned int id);
    // Stops a pending timer (the owner is going away).
    void StopTimer();

    void SetDoubleTapEnabled(bool enabled) { m_doubleTapEnabled = enabled; }
    bool IsDoubleTapEnabled() const { return m_doubleTapEnabled; }
    void SetLongPressEnabled(bool enabled) { m_longPressEnabled = enabled; }
    bool IsLongPressEnabled() const { return m_longPressEnabled; }
    void SetOnDoubleTapListener(OnDoubleTapListener* listener) { m_doubleTapListener = listener; }
    void SetListener(OnGestureListener* listener) { m_listener = listener; }

    // For the window class: the id of the pending timer, 0 when none.
    unsigned int PendingTimerId() const { return m_timerId; }

private:
    struct EventDeleter {
        void operator()(MotionEvent* event) const;
    };
    using EventCopy = std::unique_ptr<MotionEvent, EventDeleter>;

    static EventCopy CopyEvent(MotionEvent* event);
    bool IsConsideredDoubleTap(const MotionEvent* firstDown, const MotionEvent* firstUp,
                               const MotionEvent* secondDown) const;
    void StartLongPressTimer();
    bool Scroll(MotionEvent* event, float distanceX, float distanceY, float x, float y);

    Timer* m_timer;
    OnGestureListener* m_listener;
    OnDoubleTapListener* m_doubleTapListener = nullptr;
    unsigned int m_timerId = 0;
    bool m_withinDoubleTapSlop = false;
    bool m_withinTapSlop = true;
    bool m_doubleTapEnabled = false;
    bool m_longPressEnabled = true;
    bool m_longPressFired = false;
    int m_doubleTapSlopSquare = kDoubleTapSlopSquare;
    float m_downX = 0;
    float m_downY = 0;
    float m_lastX = 0;
    float m_lastY = 0;
    EventCopy m_downEvent;
    EventCopy m_lastUpEvent;
};

}  // namespace Orvi
