// The canvas's input: touch, pen, mouse and tablet events turned into pan and pinch zoom or a
// stroke of the current pen, by the action the event's tool type is set to.
//
// Events arrive in view coordinates: page = view / ratio + pan, view = (page - pan) x ratio.
// Areas the handlers collect are in page coordinates and are sent to the listener converted.

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include "Canvas/CanvasBody.h"
#include "Util/EngineMath.h"
#include "Util/OrviEngineUtil.h"
#include "orvi/EngineUtil.h"
#include "orvi/HistoryUpdateInfo.h"
#include "orvi/NativeEventListener.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectStroke.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/PenEvent.h"

namespace Orvi {

namespace {

// Pressures (clamped at ClampPressures) are left out: any pressure reads as one in 0..1.
bool FiniteEvent(const PenEvent* e) {
    // Both pointer slots are checked, even for an event with one finger, because pinch handling
    // reads the two together.
    for (int p = 0; p < 2; ++p)
        if (!std::isfinite(e->getX(p)) || !std::isfinite(e->getY(p))) return false;
    if (!std::isfinite(e->getTilt()) || !std::isfinite(e->getOrientation())) return false;
    for (int i = 0; i < e->getHistorySize(); ++i)
        if (!std::isfinite(e->getHistoricalX(i)) || !std::isfinite(e->getHistoricalY(i)))
            return false;
    return true;
}

// Devices report pressures outside 0..1 (and some none at all): every pressure of the event is
// brought into 0..1 before anything reads it, so that the ink drawn and the stroke stored agree.
void ClampPressures(PenEvent* e) {
    // Changes the caller's event itself. OnTouch runs this before making the unstretched copy, so
    // the copy inherits the clamped values.
    e->setPressure(ClampedPressure(e->getPressure()));
    for (int i = 0; i < e->getHistorySize(); ++i)
        e->setHistoricalPressure(i, ClampedPressure(e->getHistoricalPressure(i)));
}

// The event as the page-size view sees it when the view shows the page stretched: positions
// divided by the stretch ratios, tilt and orientation dropped.
std::unique_ptr<PenEvent> UnstretchedEvent(const PenEvent* e, float rx, float ry) {
    // The caller must make sure that both ratios are above zero. With rx at 1.5 a view x of 300
    // becomes 200. The source and the history are not among Construct's arguments and are added
    // afterwards.
    auto out = std::make_unique<PenEvent>();
    if (!out->Construct(e->getActionPointer(), e->getAction(), e->getToolType(), e->getDownTime(),
                        e->getEventTime(), e->getX(0) / rx, e->getY(0) / ry, e->getX(1) / rx,
                        e->getY(1) / ry, e->getPressure(), 0, 0))
        return nullptr;
    out->setSource(e->getSource());
    for (int i = 0; i < e->getHistorySize(); ++i)
        out->addBatch(e->getHistoricalEventTime(i), e->getHistoricalX(i) / rx,
                      e->getHistoricalY(i) / ry, e->getHistoricalPressure(i), 0, 0);
    return out;
}

// Without a bitmap the result is an empty rectangle, so clipping against it leaves nothing to
// store or redraw.
RectF BitmapRect(const CanvasBitmap* bitmap) {
    if (!bitmap) return {0, 0, 0, 0};
    return {0, 0, static_cast<float>(bitmap->GetWidth()), static_cast<float>(bitmap->GetHeight())};
}

// Reads pointers 0 and 1, so it has a meaning only while two fingers are down.
PointF Midpoint(const PenEvent* e) {
    return {(e->getX(0) + e->getX(1)) / 2, (e->getY(0) + e->getY(1)) / 2};
}

double PointerDistance(const PenEvent* e) {
    const double dx = double{e->getX(0)} - e->getX(1), dy = double{e->getY(0)} - e->getY(1);
    return std::sqrt(dx * dx + dy * dy);
}

// A stored eraser stroke is redrawn along all its points but the last two (the eraser erases
// up to the last point an event carries as history, and the stroke's last point is never one).
// The gesture erased up to where it ended, so that end point is taken twice more: a redraw of
// the page then erases exactly what the gesture erased.
void CloseEraserStroke(ObjectBase* stroke) {
    if (!stroke || stroke->GetType() != ObjectBase::TYPE_STROKE) return;
    auto* eraser = static_cast<ObjectStroke*>(stroke);
    const int n = eraser->GetPointCount();
    const PointF* points = eraser->GetPoint();
    const float* pressures = eraser->GetPressure();
    const int32_t* times = eraser->GetTimeStamp();
    if (n <= 0 || !points || !pressures || !times) return;
    // The last point is copied out before the loop, which therefore does not depend on the arrays
    // staying in place while points are added. Points A, B, C become A, B, C, C, C, and a redraw
    // that leaves out two still reaches C.
    const PointF last = points[n - 1];
    const float pressure = pressures[n - 1];
    const int32_t time = times[n - 1];
    for (int i = 0; i < 2; ++i) eraser->AddPoint(last, pressure, time);
}

}  // namespace

// Hover events are accepted and have no effect.
bool Canvas::OnHover(PenEvent*) {
    return true;
}

// Checks and prepares the event, then passes it to the handler for its tool type. True means it
// was accepted, also when there is no page or a replay turns it away; false stands for a bad
// event, a page that is gone or a failed copy.
bool Canvas::OnTouch(PenEvent* event) {
    if (!m_impl) return false;
    CANVAS_LOCK();
    if (!event) return ORVI_FAIL(kCanvasFail, E_INVALID_ARG, "OnTouch: no event");
    ClampPressures(event);
    // A position that is not a number reaches no handler and changes no state.
    if (!FiniteEvent(event)) return ORVI_FAIL(kCanvasFail, E_INVALID_ARG, "OnTouch: not finite");
    CanvasBody& m = *m_impl;
    if (!m.pageDoc) return true;
    if (!PageDoc::IsExist(m.pageDoc)) return ORVI_FAIL(kCanvasFail, E_INVALID_STATE);
    if (RefusedWhileReplaying()) {
        // The block outlasts the replay: if it ends in mid-gesture, the remaining moves are still
        // dropped by the handlers that test this flag, until a new down clears it.
        m.inputBlocked = true;
        return true;
    }
    RectF area{0, 0, 0, 0};
    const int action = event->getAction();
    // A new gesture: a stroke still waiting for its up is kept before anything else happens.
    if (action == PenEvent::ACTION_DOWN) KeepStrokeInProgress();
    if (action == PenEvent::ACTION_DOWN)
        m.touchDown = true;
    else if (action == PenEvent::ACTION_UP || action == PenEvent::ACTION_CANCEL)
        m.touchDown = false;
    // Owns the replacement event and must live until the handler returns. Actions rewritten during
    // dispatch then change this copy and not the caller's event.
    std::unique_ptr<PenEvent> stretched;
    if (m.forceStretchView && m.stretchRatioX > 0 && m.stretchRatioY > 0) {
        stretched = UnstretchedEvent(event, m.stretchRatioX, m.stretchRatioY);
        if (!stretched) return false;
        event = stretched.get();
    }
    // Tool types without an action of their own (also any set on the event after it was made)
    // take the action of type 0.
    int tool = event->getToolType();
    // The slot at kSecondPointerSlot holds the action for a second finger, so it must not be
    // reached through a tool type.
    if (tool < 0 || tool >= kSecondPointerSlot) tool = 0;
    OnTouch(m.toolTypeAction[tool], event, &area);
    return true;
}

// Sorts side-button events out before the tool's own handler sees them. It calls itself with a
// changed action where one event has to end a stroke or a selection, and compares with lastAction
// to see such transitions.
void Canvas::OnTouch(int32_t type, PenEvent* event, RectF* area) {
    CanvasBody& m = *m_impl;
    const int a = event->getAction();
    if (m.penButtonSelectionEnabled) {
        if (a == PenEvent::ACTION_PEN_DOWN || a == PenEvent::ACTION_PEN_UP ||
            a == PenEvent::ACTION_PEN_MOVE) {
            // The side button pressed during a stroke ends the stroke first.
            if (m.lastAction == PenEvent::ACTION_MOVE && a == PenEvent::ACTION_PEN_MOVE) {
                // The event plays two parts: as an up it finishes the running stroke, then as a
                // pen down it opens the selection at the same point. Without the first part the
                // stroke would stay open during the selection.
                event->setAction(PenEvent::ACTION_UP);
                OnTouch(type, event, area);
                event->setAction(PenEvent::ACTION_PEN_DOWN);
            }
            OnPenButtonSelection(event, area);
            return;
        }
        if (a == PenEvent::ACTION_MOVE) {
            if (m.lastAction == PenEvent::ACTION_PEN_MOVE) {
                // An ordinary move right after a button move means the button was released while
                // the pen stayed down, so it is turned into the pen up that closes the selection.
                event->setAction(PenEvent::ACTION_PEN_UP);
                OnTouch(type, event, area);
                return;
            }
            // The pen is still touching after the selection closed. These moves are dropped so
            // that no stroke starts without a down; a different action ends this state.
            if (m.lastAction == PenEvent::ACTION_PEN_UP) return;
        }
    }
    // Set before the handler runs. Button events do not get here; OnPenButtonSelection records
    // them itself.
    m.lastAction = a;
    switch (type) {
        case ACTION_GESTURE:
            OnTouchView(event, area);
            break;
        case ACTION_STROKE:
            OnTouchInputPen(event, area);
            break;
        case ACTION_ERASER:
            OnTouchInputEraser(event, area);
            break;
        case ACTION_STROKE_REMOVER:
            OnTouchRemover(event, area);
            break;
        case ACTION_COLOR_PICKER:
            OnTouchColorPicker(event, area);
            break;
        case ACTION_SELECTION:
            OnTouchSelect(event, area);
            break;
        default:
            break;
    }
}

// Takes page coordinates and converts a copy, so the caller can go on joining into its area. At
// zoom 2 and pan 10, page 30 to 50 becomes view 40 to 80, and a stretch of 1.5 makes it 60 to 120.
void Canvas::ReportArea(const RectF* area) {
    CanvasBody& m = *m_impl;
    if (!m.listener) return;
    RectF r = *area;
    RelativeRect(&r, m.deltaZoom.GetDeltaX(), m.deltaZoom.GetDeltaY(), m.deltaZoom.GetZoomRatio());
    if (m.forceStretchView)
        r = {r.left * m.stretchRatioX, r.top * m.stretchRatioY, r.right * m.stretchRatioX,
             r.bottom * m.stretchRatioY};
    m.listener->onUpdateCanvas(&r, m.screenFrameBufferValid);
}

// Pans with one finger and pans and zooms with two. Every move is measured from lastTouchPoint, so
// a change in the number of fingers has to set that point anew or the page would jump.
void Canvas::OnTouchView(PenEvent* event, RectF* /*area*/) {
    CanvasBody& m = *m_impl;
    DeltaZoom& z = m.deltaZoom;
    switch (event->getAction()) {
        case PenEvent::ACTION_DOWN:
            m.lastTouchPoint = {event->getX(0), event->getY(0)};
            ENGINE_LOG("PenEvent::ACTION_DOWN (%f, %f), (%f, %f)", event->getX(0), event->getY(0),
                       event->getX(1), event->getY(1));
            m.inputBlocked = m.multiTouchActive = m.pinchActive = false;
            return;
        case PenEvent::ACTION_POINTER_DOWN:
            // With zoom on, the reference point becomes the middle of both fingers. With zoom off
            // no pinch starts, and the drag goes on following pointer 0.
            if (m.zoomEnabled) {
                m.lastTouchPoint = Midpoint(event);
                m.pinchActive = true;
                m.pinchStartDistance = PointerDistance(event);
            } else if (event->getActionPointer() == 0) {
                m.lastTouchPoint = {event->getX(0), event->getY(0)};
            }
            return;
        case PenEvent::ACTION_POINTER_UP: {
            // The drag continues with the finger that stays: when pointer 0 lifts, pointer 1
            // becomes the reference.
            const int stays = event->getActionPointer() == 0 ? 1 : 0;
            m.lastTouchPoint = {event->getX(stays), event->getY(stays)};
            m.pinchActive = false;
            return;
        }
        case PenEvent::ACTION_MOVE: {
            // ForwardMultiTouchGesture lifts this flag around its call, so fingers that cancelled
            // a stroke can still pan.
            if (m.inputBlocked) return;
            PointF c{event->getX(0), event->getY(0)};
            float panX = z.GetDeltaX(), panY = z.GetDeltaY();
            if (m.pinchActive) {
                c = Midpoint(event);
                const double d = PointerDistance(event);
                const float old = z.GetZoomRatio();
                // Two pointers on one point give no ratio to scale by.
                if (m.pinchStartDistance > 0 && d > 0) {
                    // Scaled by how far the fingers spread since the last move: from 100 to 150
                    // apart, a zoom of 1 becomes 1.5, then the limits apply.
                    float ratio = static_cast<float>(old * d / m.pinchStartDistance);
                    if (ratio > z.GetMaxZoomRatio())
                        ratio = z.GetMaxZoomRatio();
                    else if (ratio < z.GetMinZoomRatio())
                        ratio = z.GetMinZoomRatio();
                    // Keeps the page point under the fingers where it is. With the middle at view
                    // 200, pan 0 and zoom going from 1 to 2, the pan becomes 200 - 200 x 1 / 2 =
                    // 100, and page 200 still shows at (200 - 100) x 2 = 200.
                    PointF p = c;
                    AbsolutePoint(&p, panX, panY, old);
                    panX = p.x - (p.x - panX) * old / ratio;
                    panY = p.y - (p.y - panY) * old / ratio;
                    z.SetZoomRatio(ratio);
                    // Renewed at each move, so the next ratio builds on the zoom just set. At a
                    // limit the zoom therefore answers as soon as the fingers turn back.
                    m.pinchStartDistance = d;
                }
            }
            // Read again because the pinch may just have changed the zoom. A drag of 30 view units
            // at zoom 2 moves the page by 15. During a pinch this also follows the movement of the
            // middle point.
            const float ratio = z.GetZoomRatio();
            panX -= (c.x - m.lastTouchPoint.x) / ratio;
            panY -= (c.y - m.lastTouchPoint.y) / ratio;
            z.SetPan(panX, panY);
            m.lastTouchPoint = c;
            UpdatePositionRatio(true, false, false);
            return;
        }
        case PenEvent::ACTION_UP:
            m.lastTouchPoint = {-1, -1};
            // The gesture ends on a whole pan value, rounded down: 12.7 becomes 12 and -0.3
            // becomes -1.
            z.SetPan(std::floor(z.GetDeltaX()), std::floor(z.GetDeltaY()));
            UpdatePositionRatio(true, m.multiTouchActive, false);
            return;
        case PenEvent::ACTION_CANCEL:
            z.SetPan(std::floor(z.GetDeltaX()), std::floor(z.GetDeltaY()));
            UpdatePositionRatio(true, true, false);
            return;
        default:
            return;
    }
}

// No page is an ordinary state and gives a quiet false. A page that was deleted while still bound
// is recorded as an error.
bool Canvas::HasLivePage() {
    const CanvasBody& m = *m_impl;
    if (!m.pageDoc) return false;
    if (PageDoc::IsExist(m.pageDoc)) return true;
    ORVI_FAIL(kCanvasFail, E_INVALID_STATE);
    return false;
}

// The lock is released before the listener is called; the same order is kept wherever this file
// reports an area.
void Canvas::ClearFloatingLayer() {
    RectF cleared{0, 0, 0, 0};
    {
        FrameLock lock(*this);
        m_impl->floatingLayer.Clear(&cleared);
    }
    ReportArea(&cleared);
}

// Used when a second finger has stopped a tool. OnTouchView ignores moves while input is blocked,
// so the block is lifted for that one call and set again, which keeps the tool itself stopped
// until the next down.
void Canvas::ForwardMultiTouchGesture(PenEvent* event, RectF* area, bool log) {
    CanvasBody& m = *m_impl;
    if (m.toolTypeAction[kSecondPointerSlot] != ACTION_GESTURE || !m.multiTouchActive) return;
    if (log) ENGINE_LOG("###################### Multi-Touch Action");
    m.inputBlocked = false;
    OnTouchView(event, area);
    m.inputBlocked = true;
}

// Draws the stroke into the floating layer event by event and hands it to KeepFinishedStroke at
// the end. The layer itself is not changed before then, so a cancelled stroke only needs the
// floating layer cleared.
void Canvas::OnTouchInputPen(PenEvent* event, RectF* area) {
    CanvasBody& m = *m_impl;
    if (!HasLivePage()) return;
    StopBackgroundThread();
    const int action = event->getAction();
    auto clearFloating = [&] {
        // Temporary strokes stay visible in the floating layer, so it is not wiped between them.
        if (!m.temporaryStrokeMode) ClearFloatingLayer();
    };
    if (action == PenEvent::ACTION_DOWN) {
        m.lastTouchPoint = {event->getX(0), event->getY(0)};
        m.inputBlocked = m.multiTouchActive = false;
        // Both counters are noted at the start so that GestureCut can tell at the end whether the
        // page was switched or the layer rewritten meanwhile.
        m.gestureBinding = m.pageBinding;
        m.gestureRewrites = m.layerRewrites;
        clearFloating();
    } else if (action == PenEvent::ACTION_POINTER_DOWN && m.multiTouchCancelStroke) {
        // A second finger cancels the stroke: the fingers pan and zoom until the next down.
        clearFloating();
        m.inputBlocked = m.multiTouchActive = true;
    }
    ForwardMultiTouchGesture(event, area, true);
    // After a second finger the up stops here as well, so the cancelled stroke is not kept.
    if (m.inputBlocked) return;

    // Remembered so that KeepStrokeInProgress can tell a pen stroke from the other lines in the
    // floating layer.
    if (action == PenEvent::ACTION_DOWN) m.strokePen = m.currentPen;
    {
        FrameLock lock(*this);
        m.floatingLayer.Draw(m.currentPen, event, area);
    }
    // The flag is lowered at the down and, once an area of the stroke meets the bitmap, stays
    // raised. A stroke that enters the page and leaves it again is therefore kept.
    const RectF full = BitmapRect(m.canvasBitmap);
    if (action == PenEvent::ACTION_DOWN)
        m.strokeInView = false;
    else if (!m.strokeInView && IsIntersectRectF(area, &full))
        m.strokeInView = true;
    ReportArea(area);
    // A cancel finishes the stroke in the same way as an up.
    if (action != PenEvent::ACTION_UP && action != PenEvent::ACTION_CANCEL) return;
    KeepFinishedStroke(area);
}

// Called at each down. It ends a stroke that got no up and stores it through the usual path, so
// the new gesture does not run into it.
void Canvas::KeepStrokeInProgress() {
    CanvasBody& m = *m_impl;
    const PenEntry* pen = m.floatingLayer.StrokeInProgress();
    // The lasso and the replay draw through the floating layer too; their lines are no strokes
    // of the view's.
    if (!pen || pen != m.strokePen || !HasLivePage()) return;
    ENGINE_LOG("Canvas keeps a stroke whose up never came");
    StopBackgroundThread();
    RectF area{0, 0, 0, 0};
    bool ended;
    {
        FrameLock lock(*this);
        ended = m.floatingLayer.EndStroke(&area);
    }
    if (!ended) return;
    const RectF full = BitmapRect(m.canvasBitmap);
    // The closing piece can be the first to meet the bitmap, so it is tested as well before the
    // stroke is judged.
    if (!m.strokeInView && IsIntersectRectF(&area, &full)) m.strokeInView = true;
    ReportArea(&area);
    KeepFinishedStroke(&area);
}

// Takes the stroke out of the floating layer, puts its ink on the current layer and adds it to the
// page as one history step. The order is fixed: undo picture, ink, redo picture, object, commit.
void Canvas::KeepFinishedStroke(RectF* area) {
    CanvasBody& m = *m_impl;
    const RectF full = BitmapRect(m.canvasBitmap);
    ObjectStroke* stroke = nullptr;
    RectF dirty{0, 0, 0, 0};
    {
        FrameLock lock(*this);
        if (!m.floatingLayer.DetachStroke(&stroke, &dirty) || !stroke) return;
    }
    // The stroke belongs to this method from here, and the early returns below delete it. It is
    // released only once the page or the list of temporary strokes has taken it.
    std::unique_ptr<ObjectStroke> owned(stroke);
    RectF drawn = stroke->GetDrawnRect();
    if (!IsFiniteRect(&drawn)) return;
    ExtendRectF(&drawn);
    // A stroke that never touched the bitmap is not kept.
    if (!m.strokeInView) return;
    if (m.temporaryStrokeMode) {
        // From here the registry owns the stroke; one it cannot count is dropped.
        if (!stroke->BindInstance()) return;
        owned.release();
        m.temporaryStrokes.push_back(stroke);
        return;
    }
    String undoFile, redoFile;
    if (!undoFile.Construct() || !redoFile.Construct()) return;
    HistoryUpdateInfo info;
    info.undoFile = &undoFile;
    info.redoFile = &redoFile;
    // Clipped to the bitmap because StorePicture refuses an area that reaches outside it.
    IntersectRectF(&info.rect, &drawn, &full);
    if (!IsEmptyRectF(&info.rect)) {
        // Taken from the live layer, so it must stand before the ink is merged. If it fails the
        // string stays empty and undo redraws the area.
        StoreUndo(&undoFile, &info.rect, nullptr);
        // Begun on another page, or with the layer redrawn meanwhile, the stroke's ink left in
        // the floating layer is only its later part: the stroke is drawn whole instead.
        if (GestureCut())
            DrawObject(stroke, true, false);
        else
            MergeCanvasLayer(m.canvasBitmap, &info.rect, &info.rect, false);
        {
            FrameLock lock(*this);
            // The ink is on the layer now, so its copy in the floating layer is wiped.
            m.floatingLayer.ClearRect(&drawn);
        }
        if (m.listener && (m.forceStretchView ||
                           (m.deltaZoom.GetZoomRatio() != 1.0f && m.screenFrameBufferValid)))
            ReportArea(area);
        StoreRedo(&redoFile, &info.rect);
    }
    info.layerId = m.pageDoc->GetCurrentLayerId();
    ENGINE_LOG("UNDOREDO layer id = %d", info.layerId);
    // If the page does not take the stroke, nothing is committed: a history step without its
    // object could not be redrawn.
    if (!m.pageDoc->AppendObject(owned.get())) return;
    owned.release();
    // The info points to strings that are local to this method, so it is valid only until the
    // return.
    m.pageDoc->CommitHistory(&info);
}

// True when the page was bound anew or the layer rewritten since the down that noted both
// counters.
bool Canvas::GestureCut() const {
    const CanvasBody& m = *m_impl;
    return m.gestureBinding != m.pageBinding || m.gestureRewrites != m.layerRewrites;
}

// Keeps the whole layer as it is before a gesture changes it, because the eraser and the remover
// alter the layer while they run. On failure the pointer stays null, and the commits then store no
// undo picture.
void Canvas::CopyCurrentLayer() {
    CanvasBody& m = *m_impl;
    // The copy of the previous gesture goes first.
    DeleteCanvasBitmap(m.layerWorkBitmap);
    // Cleared at once because the next return may leave without a new copy, and the deleted one
    // must not be used again.
    m.layerWorkBitmap = nullptr;
    CanvasLayer* layer = GetCurrentLayer();
    if (!layer || !m.canvasBitmap) return;
    const RectF full = BitmapRect(m.canvasBitmap);
    m.layerWorkBitmap =
        GetCanvasBitmap(m.canvasBitmap->GetWidth(), m.canvasBitmap->GetHeight(), nullptr);
    if (!m.layerWorkBitmap) return;
    FrameLock lock(*this);
    // Tells cairo that the pixels may have been written directly, so that it does not work from
    // older contents.
    if (const CanvasBitmap* pixels = layer->GetBitmap()) cairo_surface_mark_dirty(pixels->surface);
    layer->CropBitmap(m.layerWorkBitmap, &full, 0, 0, 1.0f, true);
}

// Takes ownership of the finished eraser stroke and records it as one step. The layer has been
// erased by now, so the undo picture comes from the copy made at the down and the redo picture
// from the layer itself.
void Canvas::CommitEraseStep(ObjectBase* stroke) {
    CanvasBody& m = *m_impl;
    std::unique_ptr<ObjectBase> owned(stroke);
    // Must come before the rectangle is read and the stroke is handed over, so that both include
    // the repeated end points.
    CloseEraserStroke(stroke);
    RectF r = stroke->GetDrawnRect();
    if (!IsFiniteRect(&r) || !m.pageDoc->AppendObject(stroke)) return;
    owned.release();
    // Begun on another page, the stroke erased this layer only along its later part.
    if (m.gestureBinding != m.pageBinding)
        if (CanvasLayer* layer = GetCurrentLayer()) layer->SetDrawnFromPage(false);
    ExtendRectF(&r);
    printRectF(&r, "OnTouchInputEraser");
    String undoFile, redoFile;
    if (!undoFile.Construct() || !redoFile.Construct()) return;
    HistoryUpdateInfo info;
    info.undoFile = &undoFile;
    info.redoFile = &redoFile;
    const RectF full = BitmapRect(m.canvasBitmap);
    IntersectRectF(&info.rect, &r, &full);
    if (!IsEmptyRectF(&info.rect)) {
        // Without the copy taken at the gesture's start the step keeps no undo picture and is
        // redrawn when undone.
        if (m.layerWorkBitmap) StoreUndo(&undoFile, &info.rect, m.layerWorkBitmap);
        // The copy is used up by this step and freed at once; the next down makes a new one.
        DeleteCanvasBitmap(m.layerWorkBitmap);
        m.layerWorkBitmap = nullptr;
        StoreRedo(&redoFile, &info.rect);
    }
    info.layerId = m.pageDoc->GetCurrentLayerId();
    m.pageDoc->CommitHistory(&info);
}

// Type 1 selects a text box at the down, type 0 erases pixels along the gesture, and other types
// do nothing. Erasing works straight on the layer, not through the floating layer.
void Canvas::OnTouchInputEraser(PenEvent* event, RectF* area) {
    CanvasBody& m = *m_impl;
    if (!HasLivePage()) return;
    StopBackgroundThread();
    const int action = event->getAction();
    if (m.eraserType == 1) {
        if (action != PenEvent::ACTION_DOWN || !m.listener) return;
        // The topmost selectable and visible text box under the point is selected alone.
        PointF p{event->getX(), event->getY()};
        // The page is searched in its own coordinates, while the event is in the view's.
        AbsolutePoint(&p, m.deltaZoom.GetDeltaX(), m.deltaZoom.GetDeltaY(),
                      m.deltaZoom.GetZoomRatio());
        const ObjectList* found = m.pageDoc->FindObjectAtPosition(2, p.x, p.y);
        if (!found) return;
        // The search result is walked from its end because the topmost object comes last.
        for (int i = found->GetCount() - 1; i >= 0; --i) {
            ObjectBase* object = found->Get(i);
            if (!object || !object->IsSelectable() || !object->IsVisible()) continue;
            ENGINE_LOG("%s: onSelectObject", "Orvi::Canvas::OnTouchInputEraser");
            ObjectList list;
            if (!list.Construct() || !list.Add(object)) return;
            // Selected before the listener is asked, so that it finds the page's selection in
            // place. If it declines, the selection is taken back.
            m.pageDoc->SelectObject(&list);
            if (!m.listener->onSelectObject(&list, event->getToolType(), 0, 0, 0, true))
                m.pageDoc->SelectObject(static_cast<const ObjectList*>(nullptr));
            return;
        }
        return;
    }
    if (m.eraserType != 0) return;
    CanvasLayer* layer = GetCurrentLayer();
    if (!layer) return;
    // The layer hands out a stroke once the erase has ended, so this is called after the closing
    // event has gone to OnTouchEraser.
    auto commitFinished = [&] {
        ObjectBase* stroke = nullptr;
        RectF changed{0, 0, 0, 0};
        if (layer->GetStrokeInfo(&stroke, &changed) && stroke) CommitEraseStep(stroke);
    };
    if (action == PenEvent::ACTION_DOWN) {
        m.lastTouchPoint = {event->getX(0), event->getY(0)};
        m.gestureBinding = m.pageBinding;
        // Has to happen before the down reaches the layer below, or the undo picture would miss
        // what the first touch erases.
        CopyCurrentLayer();
        if (!m.temporaryStrokeMode) ClearFloatingLayer();
        m.inputBlocked = m.multiTouchActive = false;
    } else if (action == PenEvent::ACTION_POINTER_DOWN && m.multiTouchCancelStroke &&
               !m.inputBlocked) {
        {
            // Unlike a pen stroke, what has been erased so far is kept: the layer sees the second
            // finger, and the step is committed before input is blocked. The test for a block in
            // the condition stops a third finger from doing this again.
            FrameLock lock(*this);
            layer->OnTouchEraser(event, area);
        }
        commitFinished();
        m.inputBlocked = m.multiTouchActive = true;
    }
    ForwardMultiTouchGesture(event, area, false);
    if (m.inputBlocked) return;
    {
        FrameLock lock(*this);
        layer->OnTouchEraser(event, area);
    }
    if (action == PenEvent::ACTION_UP || action == PenEvent::ACTION_CANCEL) commitFinished();
    if (m.eraserCursorVisible) {
        // The circle goes after the erasing, under a lock of its own. Half the eraser size is its
        // radius.
        FrameLock lock(*this);
        if (action == PenEvent::ACTION_UP || action == PenEvent::ACTION_POINTER_UP)
            m.floatingLayer.ClearEraserCircle(area);
        else
            m.floatingLayer.SetEraserCircle(event, GetEraserSize() / 2, area);
    }
    // The layer's pixels changed directly, so the screen's buffer is brought up to date before the
    // listener is told to show the area.
    UpdateScreenFrameBuffer(nullptr, nullptr, area, true);
    ReportArea(area);
}

// Records what was removed since the last commit as one step. An empty rectangle means that
// nothing was removed, and no step is made.
void Canvas::CommitRemoveStep() {
    CanvasBody& m = *m_impl;
    if (IsEmptyRectF(&m.removerDirtyRect)) return;
    ExtendRectF(&m.removerDirtyRect);
    String undoFile, redoFile;
    if (!undoFile.Construct() || !redoFile.Construct()) return;
    HistoryUpdateInfo info;
    info.undoFile = &undoFile;
    info.redoFile = &redoFile;
    const RectF full = BitmapRect(m.canvasBitmap);
    IntersectRectF(&info.rect, &m.removerDirtyRect, &full);
    if (!IsEmptyRectF(&info.rect)) {
        if (m.layerWorkBitmap) StoreUndo(&undoFile, &info.rect, m.layerWorkBitmap);
        // The undo picture is stored first because this call replaces the copy it is read from.
        // The new copy shows the layer after this step and is the right starting state for any
        // further one.
        CopyCurrentLayer();
        StoreRedo(&redoFile, &info.rect);
    }
    info.layerId = m.pageDoc->GetCurrentLayerId();
    m.pageDoc->CommitHistory(&info);
    // Emptied so that a second commit in the same gesture does not record the same area twice.
    m.removerDirtyRect = {0, 0, 0, 0};
}

void Canvas::MarkRemoverCursor(PenEvent* event, bool clear, RectF* area) {
    CanvasBody& m = *m_impl;
    if (!m.eraserCursorVisible) return;
    FrameLock lock(*this);
    // With type 1 the circle's radius is 20, otherwise 10.
    if (clear)
        m.floatingLayer.ClearEraserCircle(area);
    else
        m.floatingLayer.SetEraserCircle(event, m.cutObject.GetRemoverType() == 1 ? 20 : 10, area);
}

// Cuts objects out of the page as the pointer moves and redraws the touched area after each cut.
// The changed areas add up in removerDirtyRect and become one history step when the gesture ends.
void Canvas::OnTouchRemover(PenEvent* event, RectF* area) {
    CanvasBody& m = *m_impl;
    if (!HasLivePage()) return;
    StopBackgroundThread();
    const int action = event->getAction();
    DeltaZoom& z = m.deltaZoom;
    const RectF full = BitmapRect(m.canvasBitmap);
    RectF changed{0, 0, 0, 0};
    // The cut object works in page coordinates; the event is read so only while it cuts.
    auto cut = [&](bool end, bool report) {
        // At zoom 2 and pan 10 a view x of 40 is read as 40 / 2 + 10 = 30. Both settings are put
        // back right after the cut, because the cursor and the pan gesture need the event in view
        // coordinates.
        event->setScaleRatio(1.0f / z.GetZoomRatio());
        event->setDeltaPosition(z.GetDeltaX(), z.GetDeltaY());
        const bool did = end ? m.cutObject.EndCut(event, area) : m.cutObject.Cut(event, area);
        event->setScaleRatio(1.0f);
        event->setDeltaPosition(0, 0);
        // If nothing was cut, changed stays empty and the dirty rectangle does not grow.
        if (!did) return;
        if (IntersectRectF(&changed, area, &full)) {
            ExtendRectF(&changed);
            RedrawRect(&changed);
            if (report) ReportArea(&changed);
            JoinRect(&m.removerDirtyRect, &changed);
        }
    };
    auto cursor = [&] {
        MarkRemoverCursor(
            event, action == PenEvent::ACTION_UP || action == PenEvent::ACTION_POINTER_UP, area);
    };
    if (action == PenEvent::ACTION_DOWN) {
        m.lastTouchPoint = {event->getX(0), event->getY(0)};
        m.inputBlocked = m.multiTouchActive = false;
    }
    if (action == PenEvent::ACTION_POINTER_DOWN && m.multiTouchCancelStroke && !m.inputBlocked) {
        // The second finger closes the cut and its step here, since the return below keeps this
        // event from the switch. With the flag set, a third finger does not commit again.
        m.inputBlocked = m.multiTouchActive = true;
        cut(true, true);
        CommitRemoveStep();
        cursor();
        JoinRect(area, &changed);
        ReportArea(area);
    }
    ForwardMultiTouchGesture(event, area, false);
    if (m.inputBlocked) return;
    switch (action) {
        case PenEvent::ACTION_DOWN:
            event->setScaleRatio(1.0f / z.GetZoomRatio());
            event->setDeltaPosition(z.GetDeltaX(), z.GetDeltaY());
            m.cutObject.StartCut(event);
            event->setScaleRatio(1.0f);
            event->setDeltaPosition(0, 0);
            // Starts the step's area afresh. The copy is taken while the layer still shows the
            // objects, before the first cut redraws it.
            m.removerDirtyRect = {0, 0, 0, 0};
            CopyCurrentLayer();
            break;
        case PenEvent::ACTION_MOVE:
            cut(false, false);
            break;
        case PenEvent::ACTION_UP:
        case PenEvent::ACTION_CANCEL:
            // A cancel is treated like an up: what the moves have cut is already redrawn on the
            // layer and needs its history step.
            cut(true, true);
            CommitRemoveStep();
            break;
        default:
            break;
    }
    cursor();
    // The cursor's area and the removed area are joined so that one report repaints both.
    JoinRect(area, &changed);
    ReportArea(area);
}

// A colour is picked at the down alone; moves do not pick again. A second finger turns the gesture
// into a pan when the second slot is set to that action.
void Canvas::OnTouchColorPicker(PenEvent* event, RectF* area) {
    CanvasBody& m = *m_impl;
    const int action = event->getAction();
    if (action == PenEvent::ACTION_DOWN) {
        RectF view = BitmapRect(m.canvasBitmap);
        // The bitmap's rectangle is brought into view coordinates so that the event's position can
        // be tested against it as it is.
        RelativeRect(&view, m.deltaZoom.GetDeltaX(), m.deltaZoom.GetDeltaY(),
                     m.deltaZoom.GetZoomRatio());
        const float x = event->getX(), y = event->getY();
        // A point on the bitmap's edge picks nothing.
        CanvasLayer* layer = IsPointInsideRectF(&view, x, y) ? GetCurrentLayer() : nullptr;
        if (layer && m.listener) {
            int color;
            {
                FrameLock lock(*this);
                // Read under the frame lock, while the listener is called after its release.
                color = layer->GetColor(x, y);
            }
            m.listener->onColorPickerChanged(static_cast<int>(x), static_cast<int>(y), color);
        }
        m.lastTouchPoint = {event->getX(0), event->getY(0)};
        m.multiTouchActive = false;
    } else if (action == PenEvent::ACTION_POINTER_DOWN && m.multiTouchCancelStroke) {
        m.multiTouchActive = true;
    }
    if (m.toolTypeAction[kSecondPointerSlot] == ACTION_GESTURE && m.multiTouchActive)
        OnTouchView(event, area);
}

void Canvas::SetPenButtonSelectionEnabled(bool enabled) {
    ENGINE_LOG("Canvas %s %s", "Orvi::Canvas::SetPenButtonSelectionEnabled",
               enabled ? "true" : "false");
    if (m_impl) m_impl->penButtonSelectionEnabled = enabled;
}

bool Canvas::IsPenButtonSelectionEnabled() {
    return m_impl && m_impl->penButtonSelectionEnabled;
}

// Shared by the selection tool and the side button. The rectangle comes in view coordinates as
// start and end of the drag, with its corners in any order.
void Canvas::SelectInRect(const RectF& viewRect, int toolType, const char* label) {
    CanvasBody& m = *m_impl;
    // A drag may run up or to the left: from (50, 80) to (20, 10) it becomes left 20, top 10,
    // right 50, bottom 80.
    RectF rect{std::min(viewRect.left, viewRect.right), std::min(viewRect.top, viewRect.bottom),
               std::max(viewRect.left, viewRect.right), std::max(viewRect.top, viewRect.bottom)};
    AbsoluteRect(&rect, m.deltaZoom.GetDeltaX(), m.deltaZoom.GetDeltaY(),
                 m.deltaZoom.GetZoomRatio());
    const ObjectList* found = m.pageDoc->FindObjectInRect(31, rect, true);
    if (!found) return;
    ENGINE_LOG("%s %d", label, found->GetCount());
    if (found->GetCount() == 0) return;
    ObjectList list;
    if (!list.Construct()) return;
    for (int i = 0; i < found->GetCount(); ++i) {
        ObjectBase* object = found->Get(i);
        if (object && object->IsSelectable() && object->IsVisible()) list.Add(object);
    }
    // Without a listener the page's present selection is left as it is.
    if (!m.listener) return;
    m.pageDoc->SelectObject(&list);
    m.listener->onSelectObject(&list, toolType, 0, 0, 0, false);
}

// Selects with a lasso for type 0 and with a rectangle for type 1. Both outlines are drawn in the
// floating layer and wiped at the end, so the page's pixels are not touched.
void Canvas::OnTouchSelect(PenEvent* event, RectF* area) {
    CanvasBody& m = *m_impl;
    if (!HasLivePage()) return;
    const int action = event->getAction();
    if (action == PenEvent::ACTION_DOWN) {
        m.lastTouchPoint = {event->getX(0), event->getY(0)};
        m.inputBlocked = m.multiTouchActive = false;
        ClearFloatingLayer();
    } else if (action == PenEvent::ACTION_POINTER_DOWN && m.multiTouchCancelStroke) {
        ClearFloatingLayer();
        m.inputBlocked = m.multiTouchActive = true;
    }
    ForwardMultiTouchGesture(event, area, false);
    if (m.inputBlocked) return;
    if (m.selectionType == 0) {
        switch (action) {
            case PenEvent::ACTION_DOWN: {
                // The pan and zoom are handed over at the down and not renewed by later moves. A
                // pan by two fingers blocks the lasso, so it goes on with the values it began
                // with.
                m.selectObject.SetZoomInfo(m.deltaZoom.GetDeltaX(), m.deltaZoom.GetDeltaY(),
                                           m.deltaZoom.GetZoomRatio());
                m.selectObject.StartSelect(event);
                m.selectPen.SetBitmap(m.canvasBitmap);
                FrameLock lock(*this);
                m.floatingLayer.Draw(&m.selectPenEntry, event, area);
                break;
            }
            case PenEvent::ACTION_MOVE: {
                m.selectObject.MoveSelect(event);
                FrameLock lock(*this);
                m.floatingLayer.Draw(&m.selectPenEntry, event, area);
                break;
            }
            case PenEvent::ACTION_UP:
                ENGINE_LOG("OnTouchSelect: SELECT_TYPE_LASSO");
                // The lasso's result lands in the page's selection, so it must be ended before the
                // count and the list are read.
                m.selectObject.EndSelect(event);
                if (m.pageDoc->GetSelectedObjectCount() > 0 && m.listener) {
                    ObjectList list;
                    const ObjectList* selected = m.pageDoc->GetSelectedObject();
                    // The listener gets a copy of the page's list.
                    if (selected && list.Construct(selected))
                        m.listener->onSelectObject(&list, event->getToolType(), 0, 0, 0, false);
                }
                ClearFloatingLayer();
                break;
            // The lasso is not ended on a cancel, so no selection is reported; only its line is
            // wiped.
            case PenEvent::ACTION_CANCEL:
                ENGINE_LOG("OnTouchSelect: action cancel");
                ClearFloatingLayer();
                break;
            default:
                break;
        }
    } else if (m.selectionType == 1) {
        ENGINE_LOG("SELECT_TYPE_RECTANGLE action = %d", action);
        if (action == PenEvent::ACTION_DOWN) {
            // Starts as a point; the moves shift the right and bottom corner.
            m.penButtonRect = {event->getX(), event->getY(), event->getX(), event->getY()};
        } else if (action == PenEvent::ACTION_MOVE) {
            m.penButtonRect.right = event->getX();
            m.penButtonRect.bottom = event->getY();
            FrameLock lock(*this);
            m.floatingLayer.DrawRectangle(&m.penButtonRect, area);
        } else if (action == PenEvent::ACTION_UP || action == PenEvent::ACTION_CANCEL) {
            {
                // The outline is wiped for an up and a cancel alike, but only the up goes on to
                // select.
                FrameLock lock(*this);
                m.floatingLayer.ClearRectangle(area);
            }
            if (action == PenEvent::ACTION_UP)
                SelectInRect(m.penButtonRect, event->getToolType(),
                             "OnTouchSelect: SELECT_TYPE_RECTANGLE");
        }
    }
    if (m.listener) {
        ExtendRectF(area);
        ReportArea(area);
    }
}

// Handles the drag with the pen's side button held. A short one counts as a tap on the object
// under the pen, a longer one selects what its rectangle covers.
void Canvas::OnPenButtonSelection(PenEvent* event, RectF* area) {
    CanvasBody& m = *m_impl;
    if (!HasLivePage()) return;
    const int action = event->getAction();
    m.lastAction = action;
    switch (action) {
        case PenEvent::ACTION_CANCEL: {
            FrameLock lock(*this);
            m.floatingLayer.ClearRectangle(area);
            break;
        }
        case PenEvent::ACTION_PEN_DOWN:
            m.penButtonRect = {event->getX(), event->getY(), event->getX(), event->getY()};
            // A selection and a stroke cannot run together, so the stroke is cancelled before the
            // tap test starts.
            CancelStroke();
            m.penButtonTap = true;
            break;
        case PenEvent::ACTION_PEN_MOVE: {
            m.penButtonRect.right = event->getX();
            m.penButtonRect.bottom = event->getY();
            {
                FrameLock lock(*this);
                m.floatingLayer.DrawRectangle(&m.penButtonRect, area);
            }
            // Whole units toward zero: 41.9 counts as 41.
            const double dx = std::trunc(double{m.penButtonRect.right} - m.penButtonRect.left);
            const double dy = std::trunc(double{m.penButtonRect.bottom} - m.penButtonRect.top);
            // The limit is on the squared distance: 31 units straight give 961 and still count as
            // a tap, 32 give 1024 and do not. Once cleared the flag stays so, even if the pen
            // returns to its start.
            if (m.penButtonTap && dx * dx + dy * dy > 1000) m.penButtonTap = false;
            break;
        }
        case PenEvent::ACTION_PEN_UP: {
            {
                FrameLock lock(*this);
                // Wiped in a block of its own so that the lock is gone before the selection calls
                // the listener.
                m.floatingLayer.ClearRectangle(area);
            }
            if (m.penButtonTap)
                OnTapUp(event, ACTION_SELECTION);
            else
                SelectInRect(m.penButtonRect, event->getToolType(),
                             "OnPenButtonSelection: SELECT_TYPE_RECTANGLE");
            break;
        }
        default:
            break;
    }
    if (m.listener) {
        ExtendRectF(area);
        ReportArea(area);
    }
}

// False also tells the caller that the tool's action has no use for taps, as with the stroke, the
// erasers and the colour picker.
bool Canvas::OnSingleTapUp(PenEvent* event) {
    if (!m_impl) return false;
    CANVAS_LOCK();
    if (!event || !FiniteEvent(event)) return ORVI_FAIL(kCanvasFail, E_INVALID_ARG);
    CanvasBody& m = *m_impl;
    if (!m.pageDoc) return true;
    if (!PageDoc::IsExist(m.pageDoc)) return ORVI_FAIL(kCanvasFail, E_INVALID_STATE);
    if (RefusedWhileReplaying()) return true;
    int tool = event->getToolType();
    if (tool < 0 || tool >= kSecondPointerSlot) tool = 0;
    const int32_t action = m.toolTypeAction[tool];
    if (action != ACTION_GESTURE && action != ACTION_SELECTION && action != ACTION_TEXT &&
        action != ACTION_NONE)
        return false;
    return OnTapUp(event, action);
}

// Searches the objects under the tap, topmost first, for a link or for an object the action can
// select. OnPenButtonSelection calls it as well, with the selection action.
bool Canvas::OnTapUp(PenEvent* event, int32_t action) {
    CanvasBody& m = *m_impl;
    const char* name = action == ACTION_GESTURE     ? "Orvi::Canvas::OnTapUpGesture"
                       : action == ACTION_SELECTION ? "Orvi::Canvas::OnTapUpSelection"
                       : action == ACTION_TEXT      ? "Orvi::Canvas::OnTapUpText"
                                                    : "Orvi::Canvas::OnTapUpNone";
    ENGINE_LOG("Canvas %s", name);
    if (!m.pageDoc) return false;
    if (!PageDoc::IsExist(m.pageDoc)) return ORVI_FAIL(kCanvasFail, E_INVALID_STATE);
    PointF p{event->getX(), event->getY()};
    AbsolutePoint(&p, m.deltaZoom.GetDeltaX(), m.deltaZoom.GetDeltaY(), m.deltaZoom.GetZoomRatio());
    // The action decides which kinds of object the page looks for, so an object outside the mask
    // is not even tested for a link.
    const unsigned mask = action == ACTION_GESTURE ? 6 : action == ACTION_SELECTION ? 15 : 2;
    const ObjectList* found = m.pageDoc->FindObjectAtPosition(mask, p.x, p.y);
    // Without a listener only ACTION_NONE goes on. In the loop it takes no object, so the listener
    // is not reached through a null pointer; a new action that takes objects must keep to this.
    if (!found || (action != ACTION_NONE && !m.listener)) return true;
    // A tap on a link of a text box reports the link and ends the search; text without a link
    // hit is what the handlers below look at.
    for (int i = found->GetCount() - 1; i >= 0; --i) {
        ObjectBase* object = found->Get(i);
        if (!object || !object->IsSelectable() || !object->IsVisible()) continue;
        const ObjectBase::Type type = object->GetType();
        if (type == ObjectBase::TYPE_TEXT_BOX &&
            FindHyperText(static_cast<ObjectTextBox*>(object), &p))
            return true;
        bool take = false;
        // For a gesture an image counts only when it has its extra info, so taps on plain images
        // fall through to the object beneath.
        if (action == ACTION_GESTURE)
            take = type == ObjectBase::TYPE_IMAGE && object->GetOorInfo();
        else if (action == ACTION_SELECTION)
            take = true;
        else if (action == ACTION_TEXT)
            take = type == ObjectBase::TYPE_TEXT_BOX;
        if (!take) continue;
        if (action == ACTION_SELECTION)
            ENGINE_LOG("%s: onSelectObject objectType: %d ", name, static_cast<int>(type));
        else
            ENGINE_LOG("%s: onSelectObject", name);
        ObjectList list;
        if (!list.Construct() || !list.Add(object)) return true;
        m.pageDoc->SelectObject(&list);
        // The third argument tells how the selection came about: 1 for a tap, 2 for a long press
        // and 0 for the touch handlers. A listener that answers false has the selection taken
        // back.
        if (!m.listener->onSelectObject(&list, event->getToolType(), 1, p.x, p.y, false))
            m.pageDoc->SelectObject(static_cast<const ObjectList*>(nullptr));
        return true;
    }
    return true;
}

// Selects the topmost object under the press and stops the running gesture. When no object is
// found or no listener is set, the gesture goes on as if nothing had happened.
bool Canvas::OnLongPress(PenEvent* event) {
    ENGINE_LOG("Canvas %s", "Orvi::Canvas::OnLongPress");
    if (!m_impl) return false;
    CANVAS_LOCK();
    if (!event || !FiniteEvent(event)) return ORVI_FAIL(kCanvasFail, E_INVALID_ARG);
    CanvasBody& m = *m_impl;
    if (!m.pageDoc) return true;
    if (!PageDoc::IsExist(m.pageDoc)) return ORVI_FAIL(kCanvasFail, E_INVALID_STATE);
    if (RefusedWhileReplaying()) return true;
    PointF p{event->getX(), event->getY()};
    AbsolutePoint(&p, m.deltaZoom.GetDeltaX(), m.deltaZoom.GetDeltaY(), m.deltaZoom.GetZoomRatio());
    // Strokes and other kinds are searched by mask, and the wider one applies only while
    // strokeLongClickSelect is set.
    const ObjectList* found =
        m.pageDoc->FindObjectAtPosition(m.strokeLongClickSelect ? 31 : 14, p.x, p.y);
    ObjectBase* chosen = nullptr;
    if (found && m.listener)
        for (int i = found->GetCount() - 1; i >= 0 && !chosen; --i) {
            ObjectBase* object = found->Get(i);
            if (object && object->IsSelectable() && object->IsVisible()) chosen = object;
        }
    if (!chosen) return true;
    ENGINE_LOG("%s: onSelectObject", "Orvi::Canvas::OnLongPress");
    ObjectList list;
    if (!list.Construct() || !list.Add(chosen)) return true;
    m.pageDoc->SelectObject(&list);
    if (!m.listener->onSelectObject(&list, event->getToolType(), 2, p.x, p.y, false))
        m.pageDoc->SelectObject(static_cast<const ObjectList*>(nullptr));
    // The finger is still down: its further moves must not draw or cut, so input stays blocked
    // until the next down.
    m.inputBlocked = true;
    int tool = event->getToolType();
    if (tool < 0 || tool >= kSecondPointerSlot) tool = 0;
    if (m.toolTypeAction[tool] == ACTION_STROKE_REMOVER) {
        ENGINE_LOG("ACTION_STROKE_REMOVER");
        RectF area{0, 0, 0, 0};
        DeltaZoom& z = m.deltaZoom;
        // The event is read in page coordinates for the cut alone, as in OnTouchRemover, and set
        // back before the cursor is drawn.
        event->setScaleRatio(1.0f / z.GetZoomRatio());
        event->setDeltaPosition(z.GetDeltaX(), z.GetDeltaY());
        const bool did = m.cutObject.EndCut(event, &area);
        event->setScaleRatio(1.0f);
        event->setDeltaPosition(0, 0);
        const RectF full = BitmapRect(m.canvasBitmap);
        RectF changed{0, 0, 0, 0};
        if (did && IntersectRectF(&changed, &area, &full)) {
            ExtendRectF(&changed);
            RedrawRect(&changed);
            ReportArea(&changed);
            JoinRect(&m.removerDirtyRect, &changed);
        }
        // The up of this gesture will be blocked, so the running cut has to be ended and committed
        // here or its removals would have no history step.
        CommitRemoveStep();
        // The cursor stays where the press is; the view repaints it with what was removed.
        MarkRemoverCursor(event, false, &area);
        JoinRect(&area, &changed);
        ReportArea(&area);
    }
    if (m.longPressCancelStroke) {
        RectF cleared{0, 0, 0, 0};
        {
            FrameLock lock(*this);
            // Throws away the ink drawn before the press was recognised. The layer does not hold
            // it yet, so nothing else has to be undone.
            m.floatingLayer.Clear(&cleared);
        }
        UpdatePositionRatio(true, true, false);
    }
    return true;
}

}  // namespace Orvi
