/*
 * Each handler turns its Qt event into a ViewInput sample, which Send or SendPen writes into the
 * one reused mInputEvent. Dispatch then shifts that event to page coordinates and passes it to the
 * detectors, the pre-touch listener, the canvas and the touch listener, in that order. The touch
 * and mouse handlers share the swipe, mTouchInProgress and the last pen time, and these decide
 * which of them may send. A swipe that starts in the touch handler can therefore be finished by a
 * mouse release, while the pen handler consults none of these.
 */
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QTouchEvent>
#include <cmath>

#include "OrviMultiView/OrviMultiViewImpl.h"
#include "orvi/MotionEvent.h"
#include "orvi/Multi.h"
#include "orvi/MultiEntryPoints.h"

// The window's own input (touch, mouse, tablet pen, the two-finger swipe) turned into events for
// the multi-user canvas, always in the name of the local user. Mouse and touch input is dropped
// for 50 ms after a pen event; pen moves are thinned by the time the last one took.

namespace Orvi {
namespace {

// The limit itself is outside the quiet time: after a pen event at 1000, input stamped 1049 is
// dropped and input stamped 1050 passes.
constexpr uint32_t kMultiPenQuietMs = 50;

// Cutting Qt's 64-bit milliseconds to 32 bits makes the value wrap after about 49.7 days, so
// compare two of these times only by unsigned subtraction.
uint32_t TimeOf(const QInputEvent& event) {
    return uint32_t(event.timestamp());
}

// A mouse event Qt made of a touch nobody took: the design's mouse messages that follow a touch.
bool FromTouch(const QMouseEvent& event) {
    const QPointingDevice* device = event.pointingDevice();
    return device && device->type() == QInputDevice::DeviceType::TouchScreen;
}

}  // namespace

// mPenSeen keeps the initial mLastPenPacketTime from counting as a pen event. The subtraction
// survives a wrap: last 0xFFFFFFF0 and time 0x10 give 32, which is still near.
bool OrviMultiViewImpl::PenIsNear(uint32_t time) const {
    return mPenSeen && time - mLastPenPacketTime < kMultiPenQuietMs;
}

// Takes view coordinates, before Dispatch takes off the frame start, so the listener hears of
// positions in the view and not on the page.
void OrviMultiViewImpl::TellMousePosition(QPointF position) {
    if (listeners.mousePos)
        listeners.mousePos->onMousePosChanged(ViewInput::WholePixel(float(position.x())),
                                              ViewInput::WholePixel(float(position.y())));
}

// Dispatch shifts the event in place, so the sample has to be filled in anew before every
// dispatch. Without an event object the input counts as handled.
bool OrviMultiViewImpl::Send(const ViewInput::Sample& sample, int kind) {
    if (!mInputEvent) return true;
    sample.FillInto(mInputEvent.get());
    return Dispatch(mInputEvent.get(), kind);
}

bool OrviMultiViewImpl::SendPen(const ViewInput::Sample& sample) {
    if (!mInputEvent) return true;
    sample.FillInto(mInputEvent.get());
    // With moves held from times 10 and 14 and a sample at 18, the canvas gets one event: 18 is
    // its current point, 10 and 14 are earlier ones, in order of arrival.
    for (const ViewInput::HeldPenMove& held : mHeldPenMoves)
        mInputEvent->AddEarlierPoint(ViewInput::kActionMove, sample.toolType, held.x, held.y,
                                     held.pressure, held.time);
    // Emptied before Dispatch, so a pen event handled from within a listener does not find the
    // same points again.
    mHeldPenMoves.clear();
    return Dispatch(mInputEvent.get(), ViewInput::kKindTouch);
}

// A size above zero doubles as the "shown" flag. Action 0 always goes on to the tool check, action
// 2 only while the cursor is shown, and any other action hides a shown cursor.
void OrviMultiViewImpl::UpdateEraserCursor(const MotionEvent* event) {
    const int action = event->GetAction();
    const bool shown = mEraserCursorSize > 0;
    if (action != 0 && !(shown && action == 2)) {
        if (shown) SetEraserCursor(-100, -100, -100);
        return;
    }
    // What counts is the action the local user has assigned to this tool type, so a pen or a
    // finger can equally be the eraser.
    const int tool =
        native_multi_getToolTypeAction(mNativeMultiCanvas, mLocalUserId, event->GetToolType(0));
    if (tool != Multi::ACTION_ERASER && tool != Multi::ACTION_STROKE_REMOVER) {
        if (shown) SetEraserCursor(-100, -100, -100);
        return;
    }
    // The stroke remover keeps the current size; the eraser's is scaled to the view and halved, so
    // 20 at a ratio of 1.5 gives 15.
    float size = mEraserCursorSize;
    if (tool == Multi::ACTION_ERASER)
        size = native_multi_getEraserSize(mNativeMultiCanvas, mLocalUserId) * mLayout.ratio / 2;
    // Adds back the frame start that Dispatch subtracted, because the cursor is placed in the
    // view: with a frame start of 40, view x 100 became 60 and is 100 again here.
    SetEraserCursor(ViewInput::WholePixel(event->GetX() + mLayout.frameStartX),
                    ViewInput::WholePixel(event->GetY() + mLayout.frameStartY), size);
}

// Returns true on every path. The detectors run before the pre-touch listener, so that listener
// can keep an event from the eraser cursor, the canvas and the touch listener, but not from them.
// The touch listener's answer is ignored.
bool OrviMultiViewImpl::Dispatch(MotionEvent* event, int kind) {
    if (!event || !mNativeMultiCanvas) return true;
    // Relative to the drawn page area.
    event->OffsetLocation(-mLayout.frameStartX, -mLayout.frameStartY);
    if (mSmartScaleDetector) mSmartScaleDetector->onTouchEvent(event);
    if (mGestureDetector) mGestureDetector->OnTouchEvent(event);
    if (!mNativeMultiCanvas) return true;  // a listener of the detectors closed the view
    if (listeners.preTouch && listeners.preTouch->onTouch(mView, event, kind)) return true;
    UpdateEraserCursor(event);
    native_multi_onTouch(mNativeMultiCanvas, mLocalUserId, event, event->GetToolType(0));
    MULTI_VIEW_LOG("Performance native_onTouch end");
    if (listeners.touch) listeners.touch->onTouch(mView, event, kind);
    MULTI_VIEW_LOG("Performance mTouchListener.onTouch end");
    return true;
}

// ---- Touch

bool OrviMultiViewImpl::OnTouch(const QTouchEvent& event) {
    const bool begins = event.type() == QEvent::TouchBegin;
    const bool ends = event.type() == QEvent::TouchEnd || event.type() == QEvent::TouchCancel;
    if (begins) mTouchActive = true;
    if (ends) mTouchActive = false;
    // Runs ahead of the pen check so that the tracker also follows the touches dropped below;
    // mTouchActive is kept up to date for the same reason.
    const ViewInput::TouchInput input = mTouchTracker.Classify(event, mSwipe.IsRunning());
    if (PenIsNear(TimeOf(event))) return false;
    switch (input.step) {
        case ViewInput::TouchStep::SwipeMove:
            return SwipeMove(input.position);
        case ViewInput::TouchStep::SwipeEnd:
            return SwipeEnd();
        case ViewInput::TouchStep::Cancel:
            // The system took the sequence away: a swipe ends, a finger's stroke is cancelled.
            if (mSwipe.IsRunning()) return SwipeEnd();
            return Send({3, ViewInput::kToolFinger, float(input.position.x()),
                         float(input.position.y()), 1.0f, ViewInput::kSourceTouch},
                        ViewInput::kKindTouch);
        case ViewInput::TouchStep::None:
            if (input.pointCount != 1 || mSwipe.IsRunning()) return false;
            TellMousePosition(input.position);
            return false;
        default:
            break;
    }
    if (mSwipe.IsRunning()) return false;
    TellMousePosition(input.position);
    int action = ViewInput::kActionMove;
    if (input.step == ViewInput::TouchStep::Down) {
        // Finger up does not clear this. It holds back the mouse events that follow the touch
        // until a left release or a real mouse press resets it.
        mTouchInProgress = true;
        action = ViewInput::kActionDown;
    } else if (input.step == ViewInput::TouchStep::Up) {
        action = ViewInput::kActionUp;
    }
    return Send(ViewInput::FingerSample(action, input.position), ViewInput::kKindTouch);
}

// ---- Two-finger swipe

bool OrviMultiViewImpl::SwipeMove(QPointF position) {
    const ViewInput::TwoFingerSwipe::Send send =
        mSwipe.Move(float(position.x()), float(position.y()));
    bool result = true;
    if (send == ViewInput::TwoFingerSwipe::Send::Down) {
        // The pen (not the finger) pans while the swipe runs; its action comes back at the end.
        mSavedPenAction = GetToolTypeAction(ViewInput::kToolPen);
        // Set before the down is sent, so that the canvas handles the swipe from its first event
        // under the gesture action.
        SetToolTypeAction(ViewInput::kToolPen, Multi::ACTION_GESTURE);
        result =
            Send(ViewInput::FingerSample(ViewInput::kActionDown, position), ViewInput::kKindTouch);
    } else if (send == ViewInput::TwoFingerSwipe::Send::Move) {
        result =
            Send(ViewInput::FingerSample(ViewInput::kActionMove, position), ViewInput::kKindTouch);
    }
    // Dispatch may already have called this listener with kKindTouch for the same step; this call
    // adds the swipe kind on the same, already shifted event, and its answer replaces the result.
    if (listeners.touch)
        return listeners.touch->onTouch(mView, mInputEvent.get(), ViewInput::kKindSwipeMove);
    return result;
}

// Direction 0 means no flick. Otherwise the listener gets true for 1 and false for any other
// value, and its answer is returned.
bool OrviMultiViewImpl::EndSwipe() {
    const int direction = mSwipe.End();
    if (direction == 0 || !listeners.multiFlick) return false;
    return listeners.multiFlick->onFlick(direction == 1);
}

// -1 means nothing is saved, so calling this again after a restore changes nothing.
void OrviMultiViewImpl::RestorePenAction() {
    if (mSavedPenAction == -1) return;
    SetToolTypeAction(ViewInput::kToolPen, mSavedPenAction);
    mSavedPenAction = -1;
}

bool OrviMultiViewImpl::SwipeEnd() {
    const bool told = EndSwipe();
    RestorePenAction();
    // The canvas gets no up here: a left-button release during the swipe sends it.
    if (listeners.touch)
        return listeners.touch->onTouch(mView, mInputEvent.get(), ViewInput::kKindSwipeEnd);
    return told;
}

// ---- Mouse

void OrviMultiViewImpl::OnMousePress(const QMouseEvent& event) {
    if (event.button() != Qt::LeftButton) return;  // the right button does nothing
    if (PenIsNear(TimeOf(event))) return;
    const QPointF position = event.position();
    // Filled before the swipe and touch checks, so it records presses that are never sent. It
    // stays in view coordinates.
    if (mDownEvent)
        ViewInput::MouseSample(ViewInput::kActionDown, position).FillInto(mDownEvent.get());
    // A real mouse after a touch sequence that Qt made no mouse events of: nothing more of
    // that touch is coming.
    if (mTouchInProgress && !FromTouch(event) && !mTouchActive) mTouchInProgress = false;
    if (mSwipe.IsRunning() || mTouchInProgress) return;
    TellMousePosition(position);
    Send(ViewInput::MouseSample(ViewInput::kActionDown, position), ViewInput::kKindMouse);
}

void OrviMultiViewImpl::OnMouseMove(const QMouseEvent& event) {
    if (PenIsNear(TimeOf(event))) return;
    if (mSwipe.IsRunning() || mTouchInProgress) return;
    const QPointF position = event.position();
    // Told before the button check, so hovering without a button is reported too.
    TellMousePosition(position);
    // A stroke moves only with the left button alone, neither Shift nor Ctrl held.
    if (event.buttons() != Qt::LeftButton ||
        (event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)))
        return;
    Send(ViewInput::MouseSample(ViewInput::kActionMove, position), ViewInput::kKindMouse);
}

void OrviMultiViewImpl::OnMouseRelease(const QMouseEvent& event) {
    const QPointF position = event.position();
    if (event.button() == Qt::RightButton) {
        if (GetToolTypeAction(ViewInput::kToolPen) == Multi::ACTION_GESTURE || !mInputEvent) return;
        // This event bypasses Dispatch, so the page offset is applied here by hand, and neither
        // the detectors nor the canvas see it. It carries the down action although a button was
        // released; the kind tells the listener which it is.
        ViewInput::MouseSample(ViewInput::kActionDown, position).FillInto(mInputEvent.get());
        mInputEvent->OffsetLocation(-mLayout.frameStartX, -mLayout.frameStartY);
        if (listeners.touch)
            listeners.touch->onTouch(mView, mInputEvent.get(), ViewInput::kKindRightRelease);
        return;
    }
    if (event.button() != Qt::LeftButton) return;
    if (PenIsNear(TimeOf(event))) return;
    if (mSwipe.IsRunning()) {
        EndSwipe();
        // The up goes out before the pen's action is restored, so the canvas finishes the pan
        // under the action it began with.
        Send(ViewInput::FingerSample(ViewInput::kActionUp, position), ViewInput::kKindTouch);
        RestorePenAction();
        return;
    }
    if (mTouchInProgress) {
        // This release ends the mouse events of a touch: it sends no up, and it lets the next
        // press through.
        mTouchInProgress = false;
        return;
    }
    TellMousePosition(position);
    Send(ViewInput::MouseSample(ViewInput::kActionUp, position), ViewInput::kKindMouse);
}

void OrviMultiViewImpl::OnMouseDoubleClick(const QMouseEvent& event) {
    if (event.button() != Qt::LeftButton) return;
    if (GetToolTypeAction(ViewInput::kToolPen) != Multi::ACTION_GESTURE)
        TellMousePosition(event.position());
}

// ---- Tablet pen

void OrviMultiViewImpl::OnTablet(const QTabletEvent& event) {
    const QPointF position = event.position();
    // Written as negations so that NaN is refused as well as negative values; 0 passes. A refused
    // packet leaves the pen time and buttons as they were.
    if (!(position.x() >= 0) || !(position.y() >= 0)) return;
    const uint32_t time = TimeOf(event);
    const uint32_t now = ticks ? ticks() : 0;
    const int buttons = ViewInput::PenButtons(event);
    const float pressure = float(event.pressure());
    switch (ViewInput::PenButtonStep(mLastPenButtons, buttons)) {
        case ViewInput::PenStep::Move:
            // A move the throttle does not pass goes with the next one it does (or the up).
            if (mPenThrottle.Accepts(time) ||
                mHeldPenMoves.size() + 1 >= size_t(MotionEvent::kMaxHistory)) {
                // The size check sends a move even against the throttle before the history
                // overflows: were kMaxHistory 10, nine held moves would force the next one out.
                SendPen(ViewInput::PenSample(ViewInput::kActionMove, position, pressure));
                // The clock is read again after SendPen, so the cost includes the canvas and all
                // listeners. Without a clock it is 0.
                mPenThrottle.Passed(time, (ticks ? ticks() : 0) - now);
            } else {
                mHeldPenMoves.push_back({float(position.x()), float(position.y()), pressure,
                                         uint32_t(MotionEvent::GetCurrentEventTime()), time});
            }
            break;
        case ViewInput::PenStep::Down:
            // Moves left over from before the down must not become earlier points of the new
            // stroke.
            mHeldPenMoves.clear();
            Send(ViewInput::PenSample(ViewInput::kActionDown, position, pressure),
                 ViewInput::kKindTouch);
            mPenThrottle.Restart();
            break;
        case ViewInput::PenStep::Up:
            // Does not ask the throttle, and takes the held moves along so that the end of the
            // stroke keeps its points.
            SendPen(ViewInput::PenSample(ViewInput::kActionUp, position, pressure));
            break;
        default:
            break;
    }
    // Reached for every step, even one that sends nothing, so a pen that merely moves nearby also
    // keeps mouse and touch quiet.
    mPenSeen = true;
    mLastPenPacketTime = time;
    mLastPenButtons = buttons;
}

}  // namespace Orvi
