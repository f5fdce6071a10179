/*
 * Connects the zoom pad's layout, its drawing surface, its windows and the view. Touches enter
 * through OnTouchEvent in view coordinates, go to the layout first and, while it reports the
 * drawing state, on to the surface or the listener. Strokes come back through OnStroke, where
 * their points become page points and a finished stroke passes to the listener. The layout calls
 * the host methods at the end, which push sizes to the surface and ask for repaints. Touches are
 * routed only between Start and Stop, and the listener is tested again after callbacks, since one
 * of them may have dropped it.
 */
#include "NotePad/NotePadController.h"

#include <cmath>
#include <cstdint>

#include "orvi/Bitmap.h"
#include "orvi/Log.h"
#include "orvi/MotionEvent.h"
#include "orvi/ObjectStroke.h"
#include "orvi/OrviSettingInfo.h"
#include "orvi/PenEvent.h"

namespace Orvi {
namespace {

constexpr int kActionStroke = 2;
constexpr int kActionEraser = 3;
constexpr int kActionStrokeRemover = 4;
constexpr int kActionColorPicker = 5;

bool EndsStroke(int action) {
    return action == PenEvent::ACTION_UP || action == PenEvent::ACTION_CANCEL;
}

// Cuts a length to whole pixels: 300.9 gives 300 and 16384.5 still gives 16384. NaN, infinity,
// zero, negative and larger values give 0, which the surface's CreateBitmap refuses, so it keeps
// the bitmaps it had.
int TruncSide(float v) {
    return std::isfinite(v) && v > 0 && v < 16385.0f ? static_cast<int>(v) : 0;
}

}  // namespace

NotePadController::Listener::~Listener() = default;
NotePadController::Windows::~Windows() = default;

// The layout is built first and the host methods use m_drawing, so the layout must not call its
// host while it is being constructed. m_drawing reads m_ownDrawing and therefore has to stay
// declared after it.
NotePadController::NotePadController(float scale)
    : m_layout(scale, this),
      m_ownDrawing(std::make_unique<NotePadDrawingCore>(scale)),
      m_drawing(m_ownDrawing.get()) {
    m_drawing->SetListener(this);
}

// A surface passed in keeps the listener it has; only the fallback made for a null one reports
// here directly.
NotePadController::NotePadController(float scale, NotePadDrawingCore* drawing)
    : m_layout(scale, this), m_drawing(drawing) {
    if (!m_drawing) {
        m_ownDrawing = std::make_unique<NotePadDrawingCore>(scale);
        m_drawing = m_ownDrawing.get();
        m_drawing->SetListener(this);
    }
}

// Close still reaches the surface, so one passed to the constructor has to outlive the controller.
NotePadController::~NotePadController() {
    // The windows may be gone already: only what the controller holds ends here.
    m_windows = nullptr;
    Close();
}

// The bar is given in the pad's own coordinates, starting at 0, 0. The bitmaps cover the writing
// area only: a pad 800.6 wide with a writing height of 300.2 gets 800 by 300 pixels.
void NotePadController::SetUpSurface() {
    const RectF bar = m_layout.BarRect();
    m_drawing->SetRect({0, 0, bar.right - bar.left, bar.bottom - bar.top});
    m_drawing->UpdateRect(m_layout.MoveZoneInPad());
    const RectF pad = m_layout.PadRect();
    m_drawing->CreateBitmap(TruncSide(pad.right - pad.left), TruncSide(m_layout.WritingHeight()));
}

// The layout runs first because the windows and the surface are sized from its rectangles. The
// flag is set last, so IsEnabled still answers false to callbacks made during the start.
void NotePadController::Start(int pageWidth, int pageHeight) {
    if (m_started) return;
    m_layout.Start(pageWidth, pageHeight);
    if (m_windows) m_windows->CreatePadWindows(m_layout.PadRect());
    SetUpSurface();
    m_layout.UpdatePad();
    NotifyUpdate();
    m_started = true;
}

void NotePadController::Stop() {
    if (!m_started) return;
    // Cleared before the callbacks, so a listener told of the stop already sees the pad as
    // disabled. The surface keeps its pen and bitmaps.
    m_started = false;
    m_layout.UpdatePad();
    if (m_windows) m_windows->ClosePadWindows();
    if (m_listener) m_listener->onNotePadStopped();
    NotifyUpdate();
}

void NotePadController::Close() {
    m_layout.ForgetEraser();
    m_drawing->Close();
    // The surface's Close dropped its listener; the controller's own surface is connected again so
    // that a later Start works. A borrowed surface is left without one.
    if (m_ownDrawing) m_drawing->SetListener(this);
    if (m_windows) m_windows->ClosePadWindows();
    m_windows = nullptr;
    m_listener = nullptr;
    m_started = false;
}

void NotePadController::SetPanAndZoom(float panX, float panY, float maxPanX, float maxPanY,
                                      float zoom) {
    // The surface takes the pan unrounded, and only what the layout takes.
    if (m_layout.SetPanAndZoom(panX, panY, maxPanX, maxPanY, zoom))
        m_drawing->SetPanAndZoom(panX, panY, zoom);
}

void NotePadController::SetScreenStart(int x, int y) {
    m_layout.SetScreenStart(x, y);
    m_drawing->SetScreenStart(x, y);
}

void NotePadController::SetToolTypeAction(int toolType, int action) {
    m_layout.SetToolTypeAction(toolType, action);
    m_drawing->SetToolTypeAction(toolType, action);
}

void NotePadController::SetEraserSettingInfo(const OrviSettingEraserInfo* info) {
    m_drawing->SetEraserSettingInfo(info);
}

void NotePadController::SetRemoverSettingInfo(const OrviSettingRemoverInfo* info) {
    m_drawing->SetRemoverSettingInfo(info);
}

void NotePadController::OnSize(int width, int height) {
    if (!m_started || !m_layout.Resize(width, height)) return;
    SetUpSurface();
    m_layout.UpdatePad();
    NotifyUpdate();
}

// Moves the event itself rather than a copy, so onNotePadPostTouch sees the shifted location. With
// the pad at 100, 400, a touch at 150, 480 becomes 50, 80 in the pad. Once a listener is set the
// answer is true on each path, whatever the post-touch callback returns.
bool NotePadController::OnTouchEvent(MotionEvent* event, int kind) {
    if (!m_listener) return false;
    if (!m_started || !event) return true;
    if (m_listener->onNotePadPreTouch(event, kind)) return true;
    const int action = event->GetAction();
    // Has to come before the state test, which decides on the state this touch leaves the layout
    // in.
    m_layout.OnTouchSelection(action, event->GetX(), event->GetY());
    if (m_layout.State() == NotePadLayout::STATE_DRAWING) {
        const RectF pad = m_layout.PadRect();
        event->OffsetLocation(-pad.left, -pad.top);
        const int toolAction = m_layout.ToolTypeAction(event->GetToolType(0));
        if (toolAction == kActionStroke) {
            m_drawing->OnTouchInput(event);
        } else if (toolAction == kActionEraser || toolAction == kActionStrokeRemover ||
                   toolAction == kActionColorPicker) {
            // Takes pad coordinates, so it runs before the calls below take the bar's height off
            // the event. The layout can hold the event back or have it sent on under another
            // action.
            const NotePadLayout::EraserStep step =
                m_layout.RouteEraser(action, event->GetX(), event->GetY());
            if (step.send) {
                if (step.action != action) event->SetAction(step.action);
                // Each of the three reaches the page in the writing area's bitmap coordinates.
                if (toolAction == kActionEraser)
                    m_drawing->OnTouchEraser(event);
                else if (toolAction == kActionStrokeRemover)
                    m_drawing->OnTouchRemover(event);
                else
                    event->OffsetLocation(0, -m_layout.BarHeight());
                // View units per bitmap pixel: a box 100 high over a writing area 400 high gives
                // 0.25, so 40 pixels in the pad cover 10 units of the box.
                const float scale = m_layout.GetBoxHeight() / m_layout.WritingHeight();
                const RectF box = m_layout.BoxRect();
                if (m_listener)
                    m_listener->onNotePadEraserTouch(event, box.left, box.top, scale, scale);
                if (step.renderAfter)
                    m_layout.UpdatePad();
                else
                    RecomposePad();
            }
        }
    }
    if (m_listener) m_listener->onNotePadPostTouch(event, kind);
    return true;
}

void NotePadController::OnButtonClicked(int index) {
    switch (index) {
        case 0:
            m_layout.SetButtonState(NotePadLayout::STATE_BTN_LEFT);
            break;
        case 1:
            m_layout.SetButtonState(NotePadLayout::STATE_BTN_RIGHT);
            break;
        case 2:
            m_layout.SetButtonState(NotePadLayout::STATE_BTN_ENTER);
            break;
        case 3:
            Stop();
            break;
        default:
            break;
    }
}

// A point the layout cannot place on the page is dropped, so a stroke can reach its end with no
// points at all.
void NotePadController::AddStrokePoint(ObjectStroke* stroke, float x, float y, float pressure,
                                       int32_t time) {
    PointF page;
    if (m_layout.StrokePointToPage(x, y, &page)) stroke->AddPoint(page, pressure, time);
}

// The stroke is only lent while it is in progress and belongs to this method once the action is up
// or cancel. The surface releases its pointer by its own end-of-stroke flag, so the two conditions
// must agree, or the stroke would leak or be deleted twice.
void NotePadController::OnStroke(ObjectStroke* stroke, MotionEvent* event) {
    if (!event) {
        delete stroke;
        return;
    }
    const int action = event->GetAction();
    if (stroke) {
        const int32_t time = static_cast<int32_t>(event->GetEventTime());
        const float x = event->GetX();
        const float y = event->GetY();
        // The event keeps its latest recorded sample, usually the current point itself: only
        // the samples that differ from it are added before it.
        for (int i = 0, n = event->GetHistorySize(); i < n; ++i) {
            const float hx = event->GetHistoricalX(i);
            const float hy = event->GetHistoricalY(i);
            if (hx != x || hy != y) AddStrokePoint(stroke, hx, hy, event->GetPressure(i), time);
        }
        AddStrokePoint(stroke, x, y, event->GetPressure(0), time);
    }
    if (EndsStroke(action)) {
        // A stroke with points goes to the view; one without, or with nobody to take it, ends.
        if (stroke && stroke->GetPointCount() > 0 && m_listener)
            m_listener->onNotePadStrokeCompleted(stroke);
        else
            delete stroke;
    }
    // Comes last, so the points above are converted with the layout as it was before this event
    // was tracked. It also runs when there is no stroke.
    m_layout.TrackStroke(action, event->GetX());
}

void NotePadController::OnMoveZoneChanged(float left, float top, float right, float bottom, float) {
    m_layout.OnMoveZoneChanged({left, top, right, bottom});
}

// The surface reports in pad coordinates, while OnTouchEvent expects the view's. For a touch in
// the drawing state OnTouchEvent takes the same offset off again.
bool NotePadController::OnTouch(MotionEvent* event) {
    if (!event) return false;
    const RectF pad = m_layout.PadRect();
    event->OffsetLocation(pad.left, pad.top);
    return OnTouchEvent(event, 0);
}

void NotePadController::ChangePan(float panX, float panY) {
    if (m_listener) m_listener->onNotePadChangePan(panX, panY);
}

void NotePadController::RequestPanInfo() {
    if (m_listener) m_listener->onNotePadRequestPanInfo();
}

void NotePadController::NotifyUpdate() {
    if (m_listener) m_listener->onNotePadUpdate();
}

// The listener fills the frame bitmap before the repaint is asked for, so the window shows the new
// content. The box goes out less the screen start: a left edge of 120 with a start of 20 is passed
// as 100.
void NotePadController::RenderPad() {
    Bitmap* frame = m_drawing->GetBitmap();
    if (!m_listener) return;
    if (!frame) {
        ORVI_LOG(2, "[OrviSdkMFC] ", "%s :: updatePad bitmap is null",
                 "Orvi::Orvi_NotePadImpl::UpdatePad");
        return;
    }
    const RectF box = m_layout.StrokeBoxRectF();
    RectF onScreen{box.left - m_layout.ScreenStartX(), box.top - m_layout.ScreenStartY(),
                   box.right - m_layout.ScreenStartX(), box.bottom - m_layout.ScreenStartY()};
    const float scale = m_layout.GetBoxHeight() / m_layout.WritingHeight();
    m_listener->onNotePadUpdateBitmap(frame, &onScreen, scale, scale);
    if (m_windows) m_windows->RepaintDrawing();
}

// Unlike RenderPad this needs no listener: the windows compose the frame themselves.
void NotePadController::RecomposePad() {
    if (m_windows) m_windows->RecomposeFrame(m_layout.StrokeBoxRectF());
}

// The move zone is relative to the pad, so it is refreshed together with the window's place.
void NotePadController::PadPlaced() {
    m_drawing->UpdateRect(m_layout.MoveZoneInPad());
    if (m_windows) m_windows->PlacePad(m_layout.PadRect());
}

void NotePadController::BoxSized(float height, float ratio) {
    m_drawing->SetHeightAndRate(height, ratio);
}

void NotePadController::HandleSized(int width, int height) {
    m_drawing->SetHandleSize(width, height);
}

}  // namespace Orvi
