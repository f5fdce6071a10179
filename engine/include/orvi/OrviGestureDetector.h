#pragma once

#include <memory>

#include "orvi/Export.h"

class QWidget;

namespace Orvi {

class MotionEvent;
class GestureDetectorImpl;

// Turns a stream of motion events into single taps, scrolls, long presses and double taps.
//
// The owner (a canvas view, the text box window) feeds it every event and hands on its timer
// notices; the detector times a long press (680 ms) with a single-shot timer of its own and
// reports the gestures to its two listeners. Coordinates are the owner's window pixels.
// Everything runs on the owner's UI thread.
class ORVI_EXPORT OrviGestureDetector {
public:
    // Told about taps, scrolls and long presses. The events passed are valid during the call
    // only; the down event of a scroll is null when no down preceded the moves.
    class OnGestureListener {
    public:
        OnGestureListener() = default;
        OnGestureListener(const OnGestureListener&) = default;
        OnGestureListener& operator=(const OnGestureListener&) = default;
        virtual ~OnGestureListener() = default;
        virtual bool OnSingleTapUp(MotionEvent* up) = 0;
        // distanceX and distanceY: the last reported position minus the current one.
        virtual bool OnScroll(MotionEvent* down, MotionEvent* now, float distanceX,
                              float distanceY) = 0;
        virtual void OnLongPress(MotionEvent* down) = 0;
    };

    class OnDoubleTapListener {
    public:
        OnDoubleTapListener() = default;
        OnDoubleTapListener(const OnDoubleTapListener&) = default;
        OnDoubleTapListener& operator=(const OnDoubleTapListener&) = default;
        virtual ~OnDoubleTapListener() = default;
        // Called at the second down with the first tap's down event.
        virtual bool OnDoubleTap(MotionEvent* firstDown) = 0;
    };

    // Both borrowed; the window must be set for events to count (a window deleted later makes
    // the detector ignore events, as without one).
    OrviGestureDetector(QWidget* parent, OnGestureListener* listener);
    // Stops a pending long-press timer and frees the detector's event copies.
    virtual ~OrviGestureDetector();
    OrviGestureDetector(const OrviGestureDetector&) = delete;
    OrviGestureDetector& operator=(const OrviGestureDetector&) = delete;

    // Feeds one event; true when a double-tap or scroll listener call made during it said true.
    bool OnTouchEvent(MotionEvent* event);
    // A timer notice of the owner: acts only on the id of the detector's pending long-press
    // timer, so the owner may pass every id its window receives.
    void OnTimer(unsigned int id);

    void SetDoubleTabEnable(bool enabled);
    bool IsDoubleTabEnable() const;
    // Turning long press off leaves a pending timer running.
    void SetLongPressEnable(bool enabled);
    bool IsLongPressEnabled() const;
    // Null removes it.
    void SetOnDoubleTapListener(OnDoubleTapListener* listener);

private:
    std::unique_ptr<GestureDetectorImpl> m_impl;
};

}  // namespace Orvi
