/*
 * Decides which input device is heard and carries its samples through one reused event, mEvent.
 * Recent pen input silences mouse and touch, and the flags for an open mouse press, touch, right
 * drag or pen stroke keep one device from starting over another. Samples enter onTouchEvent in
 * window pixels and are shifted by the frame start to view coordinates on the way to the detectors
 * and the canvas, so code that reads mEvent afterwards depends on that shift. Controls and
 * listeners may close the control or the view during a call, which is why mControl and
 * m_NativeCanvas are tested again after such calls.
 */
#include <QTabletEvent>
#include <QTouchEvent>
#include <algorithm>
#include <cmath>
#include <string>

#include "Canvas/Cutter/CanvasCutObject.h"
#include "Glue/OrviCanvasGlue.h"
#include "OrviView/OrviViewImpl.h"
#include "orvi/List.h"
#include "orvi/ObjectList.h"
#include "orvi/OrviControlBase.h"
#include "orvi/OrviControlTextBox.h"
#include "orvi/PageDoc.h"
#include "orvi/SdkUtils.h"
#include "orvi/String.h"

// Mouse, touch and pen input: each becomes one motion event, routed through the open control,
// the detectors and the owner's listeners to the canvas; the two-finger swipe, the right-button
// pan and long press, the arrow keys' nudge, and the taps, long presses and double taps the
// gesture detector recognises.

namespace Orvi {
namespace {

// Mouse and touch input this soon after pen input is the pen's own cursor movement.
constexpr uint32_t kViewPenQuietMs = 500;
// How far an arrow key moves the selection.
constexpr float kArrowStep = 20;

// The one clock behind both the pen's quiet time and the measured cost of a pen move. Differences
// of two ticks are unsigned, so they stay right when the 32-bit value wraps.
uint32_t Tick() {
    return static_cast<uint32_t>(MotionEvent::GetCurrentEventTime());
}

// Pen moves are thinned across every view of the process.
ViewInput::PenMoveThrottle& SharedPenThrottle() {
    // Built on first use and then shared, so strokes in two views are paced by the same state.
    static ViewInput::PenMoveThrottle throttle;
    return throttle;
}

}  // namespace

// mPenSeen guards the time before the first pen event, when mLastPenTime means nothing. With the
// last pen input at tick 1000, a mouse event at 1499 is dropped and one at 1500 is taken.
bool OrviViewImpl::WithinPenTime() const {
    return mPenSeen && Tick() - mLastPenTime < kViewPenQuietMs;
}

// Overwrites mEvent, so whatever the previous event left there is lost. On return its position may
// have been shifted to view coordinates by onTouchEvent.
void OrviViewImpl::Route(const ViewInput::Sample& sample, int kind) {
    sample.FillInto(mEvent.get());
    onTouchEvent(mEvent.get(), kind);
}

// Sends one sample with the held moves as its history, oldest first, so a thinned stroke loses
// none of its points. A time is passed only when the sample was itself held: the event then
// carries the moment the pen was there, not the moment it is sent.
void OrviViewImpl::RoutePen(const ViewInput::Sample& sample, const uint32_t* time) {
    sample.FillInto(mEvent.get());
    if (time) {
        mEvent->SetEventTime(*time);
        mEvent->SetHistoricalPoint(sample.action, sample.toolType, sample.x, sample.y,
                                   sample.pressure);
    }
    std::vector<QPointF> samples;
    for (const ViewInput::HeldPenMove& held : mHeldPenMoves) {
        mEvent->AddEarlierPoint(ViewInput::kActionMove, sample.toolType, held.x, held.y,
                                held.pressure, held.time);
        samples.emplace_back(held.x, held.y);
    }
    // Emptied before the event is routed, so a call that comes back here from a listener cannot
    // send the same moves twice.
    mHeldPenMoves.clear();
    samples.emplace_back(sample.x, sample.y);
    onTouchEvent(mEvent.get(), ViewInput::kKindTouch);
    // The tail follows the canvas's own handling: a move extends it after the canvas has had the
    // points, and an up removes it.
    if (sample.action == ViewInput::kActionMove) GrowPenTail(samples, sample.pressure);
    if (sample.action == ViewInput::kActionUp) EndPenTail();
}

namespace {

// Pens whose ink is their colour: the magic pen shows the page's background instead.
bool TailPen(Canvas* canvas) {
    // Without a canvas or a style the name stays empty, which counts as a pen with a tail.
    const String* style = canvas ? native_canvas_getPenStyle(canvas) : nullptr;
    std::string name;
    if (style) ToUtf8(style, name);
    const std::string magic = "MagicPen";
    // Tests only the end of the name, so a qualified style name matches too. The length is checked
    // first because the unsigned subtraction would wrap for a name shorter than eight characters.
    return name.size() < magic.size() ||
           name.compare(name.size() - magic.size(), magic.size(), magic) != 0;
}

}  // namespace

// Must run after the down has been routed: onTouchEvent is what sets mIsStroking and shifts mEvent
// to view coordinates. The old tail's bounds are taken before it is cleared and before the size
// changes, so that leftovers are painted over even when no new tail starts.
void OrviViewImpl::StartPenTail() {
    const QRect before = mPenTail.Bounds(mPenTailSize);
    mPenTail.Clear();
    // Only where a stroke update composes its area alone: at ratio 1, or from the frame buffer.
    if (mIsStroking && m_NativeCanvas && TailPen(m_NativeCanvas) &&
        (mLayout.ratio == 1.0f || mUseScreenFB)) {
        mPenTailColor = QColor::fromRgba(QRgb(uint32_t(native_canvas_getPenColor(m_NativeCanvas))));
        // The pen's size in pixels, never under one: size 3 at ratio 2 gives 6, size 0.2 at ratio
        // 1 gives 1.
        mPenTailSize =
            std::max(1.0, double(native_canvas_getPenSize(m_NativeCanvas)) * double(mLayout.ratio));
        mPenTail.Start(QPointF(mEvent->GetX(), mEvent->GetY()));
    }
    ShowPenTail(before);
}

// Adds the points just sent to the canvas to the tail. An empty tail means StartPenTail chose not
// to draw one, so nothing grows; a stroke that ended some other way, as by a long press, takes its
// tail with it.
void OrviViewImpl::GrowPenTail(const std::vector<QPointF>& samples, float pressure) {
    if (mPenTail.Points().empty()) return;
    if (!mIsStroking) return EndPenTail();
    const QRect before = mPenTail.Bounds(mPenTailSize);
    // The ink pen leaves a few samples undrawn; twelve page pixels cover them at any pace.
    const double reach = 12.0 * std::max(1.0f, mLayout.ratio);
    // The samples are in window pixels and the tail in view coordinates, hence the subtraction.
    // The reach is 24 at ratio 2 but stays 12 at ratio 0.5.
    const QPointF frame(mLayout.frameStartX, mLayout.frameStartY);
    for (const QPointF& p : samples) mPenTail.Add(p - frame, reach);
    // A NaN would pass through clamp unchanged, so a pressure that is not finite counts as full
    // pressure.
    mPenTailPressure = std::isfinite(pressure) ? std::clamp(pressure, 0.0f, 1.0f) : 1.0f;
    ShowPenTail(before);
}

// Does nothing when there is no tail, so the several paths that end a stroke may all call it. The
// bounds are read before Clear because afterwards the area to repaint would be unknown.
void OrviViewImpl::EndPenTail() {
    if (mPenTail.Points().empty()) return;
    const QRect before = mPenTail.Bounds(mPenTailSize);
    mPenTail.Clear();
    ShowPenTail(before);
}

// Repaints the old and new tail areas together, so the part that vanished is restored as the new
// part is drawn. QRect's right and bottom are the last pixels inside, so one is added to reach the
// outer edge: left 10 and width 5 give right() 14 and an edge of 15.
void OrviViewImpl::ShowPenTail(const QRect& before) {
    const QRect now = mPenTail.Bounds(mPenTailSize);
    const QRect area = before.united(now);
    if (area.isEmpty()) return;
    const RectF rect{float(area.left()), float(area.top()), float(area.right() + 1),
                     float(area.bottom() + 1)};
    ScreenUpdate(&rect, mUseScreenFB);
}

void OrviViewImpl::OnLButtonDown(QPointF point) {
    if (mIsRightDrag || WithinPenTime()) return;
    // The stroke before had no release: it ends where it got to.
    if (mIsMouseDown) OnLButtonUp(mLastMousePoint);
    // Recorded even when a swipe or a touch is running and the press is not routed, because
    // OnLButtonUp needs it to finish that swipe or touch.
    mIsMouseDown = true;
    mMouseDownPoint = point;
    mLastMousePoint = point;
    if (mSwipe.IsRunning() || mIsTouchDown) return;
    Route(ViewInput::MouseSample(ViewInput::kActionDown, point), ViewInput::kKindMouse);
    // Selection and the remover start from a move at the press.
    if (!m_NativeCanvas) return;
    // The canvas is tested again above because routing the press may have closed the view.
    const int action = native_canvas_getToolTypeAction(m_NativeCanvas, ViewInput::kToolMouse);
    if (action == Canvas::ACTION_SELECTION || action == Canvas::ACTION_STROKE_REMOVER)
        Route(ViewInput::MouseSample(ViewInput::kActionMove, point), ViewInput::kKindMouse);
}

void OrviViewImpl::OnMouseMove(unsigned flags, QPointF point) {
    if (WithinPenTime()) return;
    // Bit 2 of the flags is the right button and bit 1 the left. mEvent still holds the previous
    // pointer position in view coordinates, left by OnRButtonDown or by the last move, so its
    // values are read before the new sample overwrites them.
    if ((flags & 2) && mIsRightDrag && m_NativeCanvas) {
        // The right button drags the page by the mouse's travel in window pixels.
        const float previousX = mEvent->GetX();
        const float previousY = mEvent->GetY();
        ViewInput::MouseSample(ViewInput::kActionMove, point).FillInto(mEvent.get());
        mEvent->OffsetLocation(-mLayout.frameStartX, -mLayout.frameStartY);
        PointF pan;
        native_canvas_getPan(m_NativeCanvas, &pan);
        // The pan falls as the pointer advances, so the page follows the hand: from x 100 to 110
        // with pan.x 50, the new pan.x is 50 + 100 - 110 = 40.
        native_canvas_setPan(m_NativeCanvas, pan.x + previousX - mEvent->GetX(),
                             pan.y + previousY - mEvent->GetY(), true);
        UpdateScreenFrameBuffer();
    }
    if (mSwipe.IsRunning() || mIsTouchDown) return;
    if (listeners.mousePos)
        listeners.mousePos->onMousePosChanged(flags, ViewInput::WholePixel(float(point.x())),
                                              ViewInput::WholePixel(float(point.y())));
    if ((flags & 1) && mIsMouseDown) {
        // Kept so that a stroke whose release never arrives can be ended at this point.
        mLastMousePoint = point;
        Route(ViewInput::MouseSample(ViewInput::kActionMove, point), ViewInput::kKindMouse);
    }
}

// A release finishes whatever the press belonged to: a running swipe ends with its up, an open
// touch is only marked as lifted, and a plain mouse stroke gets its up routed. A release ignored
// for recent pen input leaves mIsMouseDown set, and the next accepted press then ends that stroke
// first.
void OrviViewImpl::OnLButtonUp(QPointF point) {
    if (mIsRightDrag || WithinPenTime() || !mIsMouseDown) return;
    mIsMouseDown = false;
    if (mSwipe.IsRunning()) {
        SwipeEnd(true, point);
    } else if (mIsTouchDown) {
        mIsTouchDown = false;
    } else {
        Route(ViewInput::MouseSample(ViewInput::kActionUp, point), ViewInput::kKindMouse);
    }
}

void OrviViewImpl::OnRButtonDown(QPointF point) {
    if (mIsMouseDown) return;
    mIsRightDrag = true;
    // The press is stored twice: mRightDownEvent keeps it for comparison with the release, while
    // mEvent becomes the starting point from which the first drag move measures its travel.
    ViewInput::MouseSample(ViewInput::kActionDown, point).FillInto(mRightDownEvent.get());
    mRightDownEvent->OffsetLocation(-mLayout.frameStartX, -mLayout.frameStartY);
    ViewInput::MouseSample(ViewInput::kActionMove, point).FillInto(mEvent.get());
    mEvent->OffsetLocation(-mLayout.frameStartX, -mLayout.frameStartY);
}

void OrviViewImpl::OnRButtonUp(QPointF point) {
    if (mIsMouseDown) return;
    // Remembered before the flag is cleared: a release without its press must not be compared with
    // an older press still in mRightDownEvent.
    const bool pressed = mIsRightDrag;
    mIsRightDrag = false;
    ViewInput::MouseSample(ViewInput::kActionUp, point).FillInto(mEvent.get());
    // The menu test takes window pixels, so it comes before the shift to view coordinates. If the
    // menu opens, neither the long press nor the listener follows.
    if (ControlMenuAt(float(point.x()), float(point.y()))) return;
    mEvent->OffsetLocation(-mLayout.frameStartX, -mLayout.frameStartY);
    // A press and release at one point is a long press, unless the pen draws by gesture or the
    // point is on the open text box being edited.
    if (pressed && m_NativeCanvas &&
        native_canvas_getToolTypeAction(m_NativeCanvas, ViewInput::kToolPen) !=
            Canvas::ACTION_GESTURE &&
        mEvent->GetX() == mRightDownEvent->GetX() && mEvent->GetY() == mRightDownEvent->GetY() &&
        !HitsEditableTextBox(mEvent->GetX(), mEvent->GetY()))
        native_canvas_onLongPress(m_NativeCanvas, mEvent.get(), ViewInput::kToolMouse);
    if (listeners.touch && m_NativeCanvas)
        listeners.touch->onTouch(mView, mEvent.get(), ViewInput::kKindRightRelease);
}

void OrviViewImpl::OnLButtonDblClk(QPointF point) {
    if (!HasOpenControl()) return;
    // A separate event leaves mEvent as the last routed sample; without memory for it the double
    // click is logged and dropped.
    MotionEvent event;
    if (!event.Construct()) {
        VIEW_LOG("%s Fail : dbClickEvent construct fail!", "Orvi::OrviViewImpl::OnLButtonDblClk");
        return;
    }
    ViewInput::MouseSample(ViewInput::kActionDown, point).FillInto(&event);
    // The depth is raised around calls into the control, so that disposal can wait until the
    // control's own method has returned; DisposeDeferred then follows. The other calls into
    // mControl here keep the same pattern.
    ++mControlCallDepth;
    mControl->OnDbClick(&event);
    --mControlCallDepth;
    DisposeDeferred();
}

// Tells an open text box that the pointer is gone by a move to (-1, -1), a point outside the
// window. It goes straight to the control, so neither canvas nor listeners see it.
int OrviViewImpl::OnMouseLeave() {
    if (TextBoxOpen(true)) {
        MotionEvent event;
        if (event.Construct()) {
            ViewInput::MouseSample(ViewInput::kActionMove, {-1, -1}).FillInto(&event);
            ++mControlCallDepth;
            mControl->OnTouchEvent(&event);
            --mControlCallDepth;
            DisposeDeferred();
        }
    }
    return 1;
}

// Moves each selected object's rectangle in place and reports it to the control. The limits use
// the rotated outline, since that is what shows on screen, while the shift is applied to the
// unrotated rectangle.
void OrviViewImpl::OnKeyDown(int key) {
    if (!HasOpenControl()) return;
    if (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Up && key != Qt::Key_Down)
        return;
    ObjectList* objects = mControl->GetObjectList();
    List* rects = mControl->GetRectList();
    if (!objects || !rects || objects->GetCount() <= 0) return;
    // Both lists may be shorter than the other; null entries are skipped.
    const int count = std::min(objects->GetCount(), rects->GetCount());
    const float left = mLayout.frameStartX;
    const float top = mLayout.frameStartY;
    const float right = mLayout.frameStartX + mLayout.visibleWidth;
    const float bottom = mLayout.frameStartY + mLayout.visibleHeight;
    for (int i = 0; i < count; ++i) {
        auto* rect = static_cast<RectF*>(rects->Get(i));
        if (!rect || !objects->Get(i)) continue;
        const RectF turned = mControl->getRotateRect(i);
        float dx = 0, dy = 0;
        switch (key) {
            case Qt::Key_Left:
                // The step shrinks as the object nears leaving the visible frame. With the turned
                // right edge 12 pixels inside the left border the move is -12; at or beyond the
                // border it is 0, so the object is not pushed further out.
                dx = -std::max(0.0f, std::min(kArrowStep, turned.right - left));
                break;
            case Qt::Key_Up:
                dy = -std::max(0.0f, std::min(kArrowStep, turned.bottom - top));
                break;
            case Qt::Key_Right:
                dx = std::max(0.0f, std::min(kArrowStep, right - turned.left));
                break;
            default:
                dy = std::max(0.0f, std::min(kArrowStep, bottom - turned.top));
                break;
        }
        if (!std::isfinite(dx) || !std::isfinite(dy)) continue;
        rect->left += dx;
        rect->right += dx;
        rect->top += dy;
        rect->bottom += dy;
        ++mControlCallDepth;
        mControl->OnObjectChanged();
        --mControlCallDepth;
        // The change may have closed the control, and the two lists came from it, so they are not
        // read again.
        if (!HasOpenControl()) break;
    }
    DisposeDeferred();
}

// The tracker sees the event even when the pen silences it, so its record of contacts stays in
// step with the fingers. A sequence that ends in that time must still clear mIsTouchDown, or the
// mouse would stay muted. The event is reported as handled in every case.
bool OrviViewImpl::OnTouch(const QTouchEvent& event) {
    const ViewInput::TouchInput input = mTouchTracker.Classify(event, mSwipe.IsRunning());
    if (WithinPenTime()) {
        if (input.sequenceEnds) mIsTouchDown = false;
        return true;
    }
    switch (input.step) {
        case ViewInput::TouchStep::Down:
            mIsTouchDown = true;
            Route(ViewInput::FingerSample(ViewInput::kActionDown, input.position),
                  ViewInput::kKindTouch);
            break;
        case ViewInput::TouchStep::Move:
            Route(ViewInput::FingerSample(ViewInput::kActionMove, input.position),
                  ViewInput::kKindTouch);
            break;
        case ViewInput::TouchStep::Up:
            // Cleared before routing, so the mouse handlers are open again by the time listeners
            // hear of the release.
            mIsTouchDown = false;
            Route(ViewInput::FingerSample(ViewInput::kActionUp, input.position),
                  ViewInput::kKindTouch);
            break;
        case ViewInput::TouchStep::SwipeMove:
            SwipeMove(input.position);
            break;
        case ViewInput::TouchStep::SwipeEnd:
            SwipeEnd(true, input.position);
            break;
        case ViewInput::TouchStep::Cancel:
            // A cancel is passed on only if something had begun. The swipe is reset instead of
            // ended, so no flick is reported, and the pen gets its action back before the cancel
            // is routed.
            if (mIsTouchDown || mSwipe.IsRunning()) {
                mSwipe.Reset();
                RestoreSavedToolAction();
                Route(ViewInput::FingerSample(ViewInput::kActionCancel, input.position),
                      ViewInput::kKindTouch);
            }
            break;
        case ViewInput::TouchStep::None:
            break;
    }
    if (input.sequenceEnds) {
        // A swipe whose primary lifted last ends with the sequence; no contact is left down.
        if (mSwipe.IsRunning()) SwipeEnd(true, input.position);
        mIsTouchDown = false;
    }
    return true;
}

// mSwipe decides whether a position is sent as a down, as a move or not at all. The touch listener
// is called each time, and when nothing was sent mEvent still holds the last routed event.
void OrviViewImpl::SwipeMove(QPointF point) {
    const ViewInput::TwoFingerSwipe::Send send = mSwipe.Move(float(point.x()), float(point.y()));
    if (send == ViewInput::TwoFingerSwipe::Send::Down) {
        // The pen draws by gesture while two fingers drag.
        if (m_NativeCanvas && mSavedToolTypeAction < 0) {
            // Saved only when nothing is saved yet: a second down would otherwise store the
            // gesture action as if it were the user's own.
            mSavedToolTypeAction = GetToolTypeAction(ViewInput::kToolPen);
            SetToolTypeAction(ViewInput::kToolPen, Canvas::ACTION_GESTURE);
        }
        Route(ViewInput::FingerSample(ViewInput::kActionDown, point), ViewInput::kKindTouch);
    } else if (send == ViewInput::TwoFingerSwipe::Send::Move) {
        Route(ViewInput::FingerSample(ViewInput::kActionMove, point), ViewInput::kKindTouch);
    }
    if (listeners.touch && m_NativeCanvas)
        listeners.touch->onTouch(mView, mEvent.get(), ViewInput::kKindSwipeMove);
}

// Ends the drag in a fixed order: the flick is reported, then the up is routed, then the pen's
// action is restored, so the up meets the same action as the down did. Direction 0 is no flick; 1
// is passed on as true and other values as false.
void OrviViewImpl::SwipeEnd(bool sendUp, QPointF point) {
    const int direction = mSwipe.End();
    if (direction != 0 && listeners.multiFlick) listeners.multiFlick->onFlick(direction == 1);
    // No system release follows the fingers: the finger's up is sent here.
    if (sendUp) Route(ViewInput::FingerSample(ViewInput::kActionUp, point), ViewInput::kKindTouch);
    RestoreSavedToolAction();
    mIsTouchDown = false;
    if (listeners.touch && m_NativeCanvas)
        listeners.touch->onTouch(mView, mEvent.get(), ViewInput::kKindSwipeEnd);
}

void OrviViewImpl::RestoreSavedToolAction() {
    if (mSavedToolTypeAction < 0) return;
    const int saved = mSavedToolTypeAction;
    // -1 means nothing is saved. Clearing it first makes a repeated call harmless.
    mSavedToolTypeAction = -1;
    SetToolTypeAction(ViewInput::kToolPen, saved);
}

// Compares the buttons now with those of the last event to find the step, then sends a down, an up
// or a move, or holds the move back. mPenStrokeOpen, not the buttons, records whether a down still
// owes an up.
void OrviViewImpl::OnTablet(const QTabletEvent& event, bool hasFocus) {
    ViewInput::NotePenSeen();
    if (event.type() == QEvent::TabletPress && !hasFocus) mView->setFocus(Qt::OtherFocusReason);
    const int buttons = ViewInput::PenButtons(event);
    const QPointF point = event.position();
    const float pressure = float(event.pressure());
    // The tablet's own timestamp paces the moves, while Tick measures how long handling takes. The
    // two clocks are kept apart and never subtracted from each other.
    const uint32_t time = static_cast<uint32_t>(event.timestamp());
    ViewInput::PenMoveThrottle& throttle = SharedPenThrottle();
    // A press while a stroke is open: that stroke's release never came; it ends first.
    if (event.type() == QEvent::TabletPress) EndOpenPenStroke();
    // Worked out after EndOpenPenStroke, which sets mPenButtons to 0, so a press after a lost
    // release is compared with no buttons held.
    const ViewInput::PenStep step = ViewInput::PenButtonStep(mPenButtons, buttons);
    // A tip that leaves while the side button is held still ends the stroke its down began.
    if (mPenStrokeOpen && !(buttons & ViewInput::kPenTip) && step != ViewInput::PenStep::Up) {
        mPenStrokeOpen = false;
        RoutePen(ViewInput::PenSample(ViewInput::kActionUp, point, pressure));
    }
    switch (step) {
        case ViewInput::PenStep::Up:
            // The moves still held end the stroke with its up.
            mPenStrokeOpen = false;
            RoutePen(ViewInput::PenSample(ViewInput::kActionUp, point, pressure));
            break;
        case ViewInput::PenStep::Down:
            mPenStrokeOpen = true;
            mLastPenPoint = point;
            // Moves held from before the press must not become the history of this stroke.
            mHeldPenMoves.clear();
            Route(ViewInput::PenSample(ViewInput::kActionDown, point, pressure),
                  ViewInput::kKindTouch);
            // Comes after Route because it reads the stroking flag and the shifted position that
            // routing leaves behind.
            StartPenTail();
            throttle.Restart();
            break;
        case ViewInput::PenStep::Move:
            if (mPenStrokeOpen) mLastPenPoint = point;
            // A move the throttle does not pass waits for the next one that it does; a full
            // batch is passed at once.
            if (throttle.Accepts(time) ||
                mHeldPenMoves.size() + 1 >= size_t(MotionEvent::kMaxHistory)) {
                // The time spent in routing is handed to the throttle along with the pen's
                // timestamp. Passing on a full batch keeps the history under
                // MotionEvent::kMaxHistory entries.
                const uint32_t start = Tick();
                RoutePen(ViewInput::PenSample(ViewInput::kActionMove, point, pressure));
                throttle.Passed(time, Tick() - start);
            } else {
                // Both times are stored: Tick's becomes the event time when the move is sent
                // later, the tablet's goes to the throttle.
                mHeldPenMoves.push_back(
                    {float(point.x()), float(point.y()), pressure, Tick(), time});
                // Held moves do not wait for the pen's next move: once the events queued now
                // are handled, the view passes them.
                if (!mPassHeldPosted) {
                    // One posted call serves all moves held until it runs.
                    mPassHeldPosted = true;
                    Post([this] { PassHeldPenMoves(); });
                }
            }
            break;
        case ViewInput::PenStep::SideRelease:
            // The tip left with the side button held: the control's menu, when over it.
            if (ControlMenuAt(float(point.x()), float(point.y()))) return;
            break;
        case ViewInput::PenStep::None:
            break;
    }
    // Stamped after the routing, so the quiet time counts from the end of a slow event, not from
    // its start. Hovering renews it too.
    mPenSeen = true;
    mLastPenTime = Tick();
    mPenButtons = buttons;
}

// Supplies the missing up at the last known point with pressure 0. The flag is cleared before
// routing, so a nested call finds no open stroke and sends no second up.
void OrviViewImpl::EndOpenPenStroke() {
    if (!mPenStrokeOpen) return;
    mPenStrokeOpen = false;
    mPenButtons = 0;
    // The moves still held end the stroke with its up, as a release does.
    RoutePen(ViewInput::PenSample(ViewInput::kActionUp, mLastPenPoint, 0));
}

// Either part does nothing when no stroke of its kind is open.
void OrviViewImpl::EndOpenStrokes() {
    EndOpenPenStroke();
    if (mIsMouseDown) OnLButtonUp(mLastMousePoint);
}

void OrviViewImpl::PassHeldPenMoves() {
    // Reset before any early return, or later held moves would never be posted again.
    mPassHeldPosted = false;
    // Often there is nothing to do: an accepted move has already taken the held ones along, or the
    // stroke has ended.
    if (mHeldPenMoves.empty() || !mPenStrokeOpen) return;
    // The newest held move becomes the event and the older ones its history: with A, B and C held,
    // C is sent carrying A and B.
    const ViewInput::HeldPenMove last = mHeldPenMoves.back();
    mHeldPenMoves.pop_back();
    const uint32_t start = Tick();
    RoutePen(ViewInput::PenSample(ViewInput::kActionMove, QPointF(last.x, last.y), last.pressure),
             &last.time);
    SharedPenThrottle().Passed(last.tabletTime, Tick() - start);
}

// The flag is kept as well as passed on, because the detector may be absent and OnDoubleTap checks
// the flag itself.
void OrviViewImpl::SetDoubleTapZoomable(bool zoomable) {
    mDoubleTapZoomable = zoomable;
    if (mGestureDetector) mGestureDetector->SetDoubleTabEnable(zoomable);
}

// -100 marks the radii and position as unset, which CircleArea turns into an empty area. Nothing
// is repainted here.
void OrviViewImpl::HideCircle() {
    mIsCircleShown = false;
    mEraserRadius = -100;
    mRemoverRadius = -100;
    mCircleX = -100;
    mCircleY = -100;
}

// Reads mEvent after its shift to view coordinates and stores the circle in window pixels. An
// eraser of size 20 at ratio 1.5 gets radius 15; a remover that does not cut has a fixed width of
// 40, so radius 30 at that ratio.
void OrviViewImpl::UpdateCircle(int toolAction) {
    const float ratio = mLayout.ratio;
    if (toolAction == Canvas::ACTION_ERASER) {
        mEraserRadius = ratio * mEraserSettingInfo.size / 2;
    } else if (toolAction == Canvas::ACTION_STROKE_REMOVER) {
        if (mRemoverSettingInfo.type == OrviSettingRemoverInfo::CUTTER_TYPE_CUT) {
            // A cut takes away at most the cut length along the stroke on each side of the hit:
            // the circle of that radius holds all a touch here can erase, and grows with the
            // remover's size and the zoom.
            mRemoverRadius =
                ratio * 2.0f *
                static_cast<float>(CanvasCutObject::CutLength(mRemoverSettingInfo.size));
        } else {
            mRemoverRadius = ratio * 40.0f / 2;
        }
    }
    mCircleX = ViewInput::WholePixel(mEvent->GetX() + mLayout.frameStartX);
    mCircleY = ViewInput::WholePixel(mEvent->GetY() + mLayout.frameStartY);
    mCirclePenWidth = ratio * 2;
}

Rect OrviViewImpl::CircleArea() const {
    // Takes the radius that is set, as the unset one is -100. The test below is written as a
    // negation so that a NaN size also gives an empty area.
    const float size = std::max(mEraserRadius, mRemoverRadius);
    if (!(size > 0) || mCircleX == -100 || mCircleY == -100) return {};
    // The ellipse's box with its outline and a pixel of smoothing around it.
    const int margin = int(std::ceil(mCirclePenWidth)) + 2;
    const Rect box = CircleBox(mCircleX, mCircleY, size, mCirclePenWidth);
    return {box.left - margin, box.top - margin, box.right + margin, box.bottom + margin};
}

// Asks for an update only if the circle moved, changed or vanished since the given area was taken.
// The canvas is tested because this also runs at the end of an event that closed the view.
void OrviViewImpl::RepaintCircleArea(const Rect& before) {
    if (!m_NativeCanvas) return;
    const Rect after = CircleArea();
    if (before.left == after.left && before.top == after.top && before.right == after.right &&
        before.bottom == after.bottom)
        return;
    const Rect both = Unite(before, after);
    if (IsEmpty(both)) return;
    // The circle lives in window pixels; the update takes view coordinates.
    RectF area{float(both.left) - mLayout.frameStartX, float(both.top) - mLayout.frameStartY,
               float(both.right) - mLayout.frameStartX, float(both.bottom) - mLayout.frameStartY};
    onUpdateCanvas(&area, mUseScreenFB);
}

// Offers the event in turn to the zoom pad, the open control, the two detectors, the pre-touch
// listener, the canvas and the touch listener; the first three and the pre-touch listener can stop
// it. It comes in with window pixels and is shifted by the frame start once it gets past the
// control, so callers must fill it afresh for each call.
bool OrviViewImpl::onTouchEvent(MotionEvent* event, int kind) {
    if (!event || !m_NativeCanvas) return true;
    // Where the circle was and where it is after this event are both repainted, however the
    // event ends: the engine's own repaint covers only a small square around the pointer.
    struct CircleRepaint {
        OrviViewImpl* view;
        Rect before;
        // Running in the destructor covers each of the many returns below.
        ~CircleRepaint() { view->RepaintCircleArea(before); }
    } circleRepaint{this, CircleArea()};
    if (ZoomPadRoute(event, kind)) return true;
    const int action = event->GetAction() & MotionEvent::ACTION_MASK;
    const bool ends =
        action == ViewInput::kActionUp || action == ViewInput::kActionCancel || action == 5;
    // Done before the control gets its turn, so the circle disappears even if the control takes
    // the release and the function returns early.
    if (ends) {
        mEraserRadius = -100;
        mRemoverRadius = -100;
        mCircleX = -100;
        mCircleY = -100;
    }
    if (action == ViewInput::kActionDown) {
        // Both flags last for one gesture: the first says it began while a touch-enabled control
        // was open, the second that the control took one of its events.
        mIsControlTouch = false;
        mIsControlConsumed = false;
    }
    if (HasOpenControl()) {
        // The control may close or be replaced inside its own handler, so this pointer is compared
        // with mControl before it is used again.
        OrviControlBase* control = mControl;
        if (action == ViewInput::kActionDown && control->IsTouchEnabled()) mIsControlTouch = true;
        if (action == ViewInput::kActionDown) FollowControlGesture(control, action);
        ++mControlCallDepth;
        const bool taken = control->OnTouchEvent(event);
        --mControlCallDepth;
        if (HasOpenControl() && mControl == control) FollowControlGesture(control, action);
        if (taken) {
            mIsControlConsumed = true;
            if (mIsControlTouch && HasOpenControl() && mControl == control)
                if (OrviControlTextBox* box = TextBoxOf(control))
                    if (box->IsEditable()) box->SetFocus();
            if (action == ViewInput::kActionMove) mView->update();
            DisposeDeferred();
            return true;
        }
        // A press the control refuses closes it. If the control was touch-enabled, mIsControlTouch
        // stays set and the rest of the gesture stops further down, so that touch only dismisses
        // the control; otherwise the same press goes on to the canvas.
        if (!taken && action == ViewInput::kActionDown && mControl == control) {
            CloseControl();
            mIsControlConsumed = false;
        }
        DisposeDeferred();
    }
    if (HasOpenControl() && mControl->IsTouchEnabled() && mControl->GetStyle() != 3) {
        OrviControlBase* control = mControl;
        if (mIsControlConsumed) {
            if (action == ViewInput::kActionUp) mIsControlConsumed = false;
            ++mControlCallDepth;
            control->OnTouchEvent(event);
            --mControlCallDepth;
            if (HasOpenControl() && mControl == control) FollowControlGesture(control, action);
            if (action == ViewInput::kActionMove) mView->update();
            // The gesture detector below sees a move whatever the action was, so a release on the
            // control is not shown to it as a release.
            event->SetAction(ViewInput::kActionMove);
        } else if (action == ViewInput::kActionUp) {
            // A release that the control never claimed closes it.
            CloseControl();
        }
        DisposeDeferred();
        event->OffsetLocation(-mLayout.frameStartX, -mLayout.frameStartY);
        if (mGestureDetector) mGestureDetector->OnTouchEvent(event);
        return true;
    }
    if (mIsControlTouch) return true;

    const int toolAction = native_canvas_getToolTypeAction(m_NativeCanvas, event->GetToolType(0));
    if (action == ViewInput::kActionDown) {
        mIsControlConsumed = false;
        // Decided at the press and kept until the gesture ends; StartPenTail and GrowPenTail
        // depend on it.
        if (toolAction == Canvas::ACTION_STROKE) mIsStroking = true;
    } else if (ends) {
        mIsStroking = false;
        EndPenTail();
    }
    // From here on the event is in view coordinates: with the frame starting at 50, window x 120
    // becomes 70.
    event->OffsetLocation(-mLayout.frameStartX, -mLayout.frameStartY);
    if (mSmartScaleDetector) mSmartScaleDetector->onTouchEvent(event);
    if (mGestureDetector) mGestureDetector->OnTouchEvent(event);
    // The detectors' listeners may have closed the view.
    if (!m_NativeCanvas) return true;
    if (action == ViewInput::kActionUp && toolAction == Canvas::ACTION_GESTURE &&
        mSmartScaleDetector && mSmartScaleDetector->getState() != 6)
        UpdateScreenFrameBuffer();
    VIEW_LOG("%s : Performance touch process start", "Orvi::OrviViewImpl::onTouchEvent");
    // A listener that returns true keeps the event from the canvas and the touch listener, but the
    // detectors have already had it.
    if (listeners.preTouch && listeners.preTouch->onTouch(mView, event, kind)) {
        VIEW_LOG("%s : Performance pretouch listener has consumed action = %d",
                 "Orvi::OrviViewImpl::onTouchEvent", action);
        return true;
    }
    if (!m_NativeCanvas) return true;
    if (action == ViewInput::kActionDown &&
        (toolAction == Canvas::ACTION_ERASER || toolAction == Canvas::ACTION_STROKE_REMOVER))
        mIsCircleShown = true;
    // The press only arms the circle, the first move places it, and anything else hides it.
    if (mIsCircleShown) {
        if (action == ViewInput::kActionMove)
            UpdateCircle(toolAction);
        else if (action != ViewInput::kActionDown)
            HideCircle();
    }
    mLastRawX = event->GetRawX();
    mLastRawY = event->GetRawY();
    native_canvas_onTouch(m_NativeCanvas, event, event->GetToolType(0));
    if (action == ViewInput::kActionUp && toolAction == Canvas::ACTION_GESTURE)
        UpdateScreenFrameBuffer();
    if (listeners.touch) listeners.touch->onTouch(mView, event, kind);
    return true;
}

// Takes view coordinates and turns them into page ones: x 300 at ratio 2 with panX 40 is page x
// 190. The answer is true only if the very object the open box edits is among those found there,
// so another text box at that point does not count.
bool OrviViewImpl::HitsEditableTextBox(float x, float y) {
    OrviControlTextBox* box = TextBoxOpen(true) ? TextBoxOf(mControl) : nullptr;
    if (!box || !mPageDoc || mLayout.ratio == 0) return false;
    ObjectList* objects = mControl->GetObjectList();
    const void* first = objects && objects->GetCount() > 0 ? objects->Get(0) : nullptr;
    if (!first) return false;
    const float pageX = x / mLayout.ratio + mLayout.panX;
    const float pageY = y / mLayout.ratio + mLayout.panY;
    const ObjectList* found =
        mPageDoc->FindObjectAtPosition(ObjectBase::TYPE_TEXT_BOX, pageX, pageY);
    if (!found) return false;
    for (int i = 0; i < found->GetCount(); ++i)
        if (found->Get(i) == first) return true;
    return false;
}

// Opens the control's menu if the window point lies on its object, and tells the caller whether it
// did.
bool OrviViewImpl::ControlMenuAt(float x, float y) {
    if (!HasOpenControl()) return false;
    ObjectList* objects = mControl->GetObjectList();
    auto* first =
        objects && objects->GetCount() > 0 ? static_cast<ObjectBase*>(objects->Get(0)) : nullptr;
    if (!first) return false;
    const RectF rect = mControl->GetRect();
    // Turns the point back by the object's rotation so it can be tested against the unrotated
    // rectangle. For a box 100 wide and 20 high turned by 90 degrees, a point 40 below the centre
    // comes to lie 40 to its side, which is inside.
    const PointF turned = SdkUtils::Misc::GetRotatePoint(
        ViewInput::WholePixel(x), ViewInput::WholePixel(y), SdkUtils::Rect::GetCenterX(rect),
        SdkUtils::Rect::GetCenterY(rect), -double(first->GetRotation()));
    if (!SdkUtils::Rect::IsContains(rect, turned.x, turned.y)) return false;
    ++mControlCallDepth;
    mControl->ShowContextMenu(ViewInput::WholePixel(x), ViewInput::WholePixel(y));
    --mControlCallDepth;
    DisposeDeferred();
    return true;
}

// ---- Gestures

bool OrviViewImpl::OnSingleTapUp(MotionEvent* up) {
    if (m_NativeCanvas && up) native_canvas_onSingleTapUp(m_NativeCanvas, up, up->GetToolType(0));
    return false;
}

// Scrolling needs nothing here, since onTouchEvent gives the canvas the same moves.
bool OrviViewImpl::OnScroll(MotionEvent*, MotionEvent*, float, float) {
    return false;
}

// The position is already in view coordinates, because the detector is fed after the shift. A
// gesture that belongs to the control is left alone, and the owner's listener comes before the
// canvas.
void OrviViewImpl::OnLongPress(MotionEvent* down) {
    if (!m_NativeCanvas || !down || mIsControlTouch) return;
    if (listeners.longPress) listeners.longPress->onLongPress(down);
    if (!m_NativeCanvas) return;
    if (mIsCircleShown) HideCircle();
    // The press no longer draws: clearing the flag stops later moves from growing the tail.
    mIsStroking = false;
    EndPenTail();
    const float ratio = mLayout.ratio;
    // Worked out before the zoom below, since SetZoom changes the ratio and pan this depends on.
    const float pageX = down->GetX() / ratio + mLayout.panX;
    const float pageY = down->GetY() / ratio + mLayout.panY;
    if (mSmartScaleDetector && (mIsSmartScaleEnabled || mIsHorizontalSmartScrollEnabled ||
                                mIsVerticalSmartScrollEnabled)) {
        const ObjectList* found =
            mPageDoc ? mPageDoc->FindObjectAtPosition(6, pageX, pageY) : nullptr;
        if (!found || found->GetCount() <= 0) return;
        // Back to the page's own size first, then the press where the object now lies.
        SetZoom(mSmartScaleDetector->getCenterX(), mSmartScaleDetector->getCenterY(), 1.0f);
        if (!m_NativeCanvas) return;
        // The long press is given where the page point lies after the zoom: page x 190 with ratio
        // 1 and panX now 10 is view x 180. The obtained event is released once the canvas has used
        // it.
        MotionEvent* moved = MotionEvent::Obtain(down->GetAction(), 0, 0, down->GetToolType(0));
        if (!moved) return;
        moved->SetEvent(
            down->GetAction(), down->GetToolType(0), (pageX - mLayout.panX) * mLayout.ratio,
            (pageY - mLayout.panY) * mLayout.ratio, down->GetPressure(0), down->GetSource());
        native_canvas_onLongPress(m_NativeCanvas, moved, down->GetToolType(0));
        MotionEvent::Release(moved);
        return;
    }
    // On the text box being edited, the canvas gets no long press.
    if (!HitsEditableTextBox(down->GetX(), down->GetY()))
        native_canvas_onLongPress(m_NativeCanvas, down, down->GetToolType(0));
}

// Zooms about the tapped point, but not with a tool that would mark the page or pick a colour, nor
// while a control is open. It returns false even after zooming.
bool OrviViewImpl::OnDoubleTap(MotionEvent* firstDown) {
    if (!mDoubleTapZoomable || !m_NativeCanvas || !firstDown) return false;
    const int action = native_canvas_getToolTypeAction(m_NativeCanvas, firstDown->GetToolType(0));
    if (action == Canvas::ACTION_STROKE || action == Canvas::ACTION_ERASER ||
        action == Canvas::ACTION_STROKE_REMOVER || action == Canvas::ACTION_COLOR_PICKER)
        return false;
    if (HasOpenControl()) return false;
    // Without a page there is no width to fit.
    if (!mPageDoc || mLayout.pageWidth <= 0) return false;
    VIEW_LOG("%s : one finger double tab", "Orvi::OrviViewImpl::OnDoubleTap");
    const float screen = mLayout.screenWidth;
    const float page = float(mLayout.pageWidth);
    // Switches between fitting the width and half as much again. A page 800 wide on a screen of
    // 1200 goes to 1.5 first; once its zoomed width equals the screen, the next double tap gives
    // 2.25, and the one after returns to 1.5.
    const float ratio = mLayout.zoomedPageWidth == screen ? screen * 1.5f / page : screen / page;
    SetZoom(firstDown->GetX(), firstDown->GetY(), ratio);
    UpdateScreenFrameBuffer();
    return false;
}

}  // namespace Orvi
