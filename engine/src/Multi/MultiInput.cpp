// The multi-user canvas's input: each event of a user goes to a gesture, the colour picker, or
// that user's pen or eraser, in the canvas bitmap or through the user's drawing layer.

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Multi/MultiBody.h"
#include "Util/EngineMath.h"
#include "Util/OrviEngineUtil.h"
#include "orvi/EngineUtil.h"
#include "orvi/NativeEventListener.h"
#include "orvi/PenEvent.h"

namespace Orvi {

namespace {

// A tool type outside the tables reads the entry of the unknown tool.
int ToolSlot(int toolType) {
    // For example, tool type -1 reads slot 0, so table lookups stay in bounds whatever the event
    // claims.
    return toolType >= 0 && toolType < Multi::kToolTypes ? toolType : 0;
}

// The canvas's action as the user's own and back.
int UserActionOf(int action) {
    // Gestures and the colour picker belong to the canvas, so for the user they become no action,
    // as does any other value besides pen and eraser.
    return action == Multi::ACTION_STROKE   ? User::ACTION_PEN
           : action == Multi::ACTION_ERASER ? User::ACTION_ERASER
                                            : User::ACTION_NONE;
}

// The way back loses detail: a gesture action set for a user who is not local is stored as none
// and reads back as none.
Multi::ActionType CanvasActionOf(int userAction) {
    return userAction == User::ACTION_PEN      ? Multi::ACTION_STROKE
           : userAction == User::ACTION_ERASER ? Multi::ACTION_ERASER
                                               : Multi::ACTION_NONE;
}

// The finiteness test also rejects NaN, and the limit keeps later coordinate arithmetic within
// range.
bool Usable(float v) {
    return std::isfinite(v) && std::fabs(v) <= Multi::kMaxEventCoordinate;
}

// Every position the event carries (both pointers, every sample) and its pressures are usable
// numbers: an event from elsewhere must not steer the pens or the stroke out of range.
bool UsableUserEvent(const PenEvent* e) {
    // The second pointer is checked even for one-finger events, because OnTouchGesture reads it
    // before it knows the action.
    if (!Usable(e->getX(0)) || !Usable(e->getY(0)) || !Usable(e->getX(1)) || !Usable(e->getY(1)) ||
        !std::isfinite(e->getPressure()))
        return false;
    // Batched samples are checked as well: one bad sample refuses the whole event.
    for (int i = 0, n = e->getHistorySize(); i < n; ++i)
        if (!Usable(e->getHistoricalX(i)) || !Usable(e->getHistoricalY(i)) ||
            !std::isfinite(e->getHistoricalPressure(i)))
            return false;
    return true;
}

double Distance(float x0, float y0, float x1, float y1) {
    // The values are widened to double before subtracting, which keeps precision for large
    // coordinates. Points (0, 0) and (3, 4) give 5.
    const double dx = std::fabs(double{x0} - x1), dy = std::fabs(double{y0} - y1);
    return std::sqrt(dx * dx + dy * dy);
}

// The rectangle rounded outward to whole pixels and cut to the bitmap's size; false when nothing
// of it is left.
bool PixelArea(const RectF& r, int width, int height, double* out) {
    // Bad rectangles have to be turned away first: fmax and fmin ignore a NaN operand and would
    // turn it into a plausible edge.
    if (!IsFiniteRect(&r) || IsEmpty(r)) return false;
    // The result is left, top, right, bottom. A rectangle (10.2, 5.7, 20.1, 9) on a 15 x 100
    // bitmap becomes 10, 5, 15, 9.
    out[0] = std::fmax(0.0, std::floor(double{r.left}));
    out[1] = std::fmax(0.0, std::floor(double{r.top}));
    out[2] = std::fmin(width, std::ceil(double{r.right}));
    out[3] = std::fmin(height, std::ceil(double{r.bottom}));
    // A rectangle wholly beside the bitmap ends with its edges crossed, such as left 30 and right
    // 15, and is reported as nothing left.
    return out[2] > out[0] && out[3] > out[1];
}

// Makes the whole pixels under the rectangle fully transparent.
void ClearArea(CanvasBitmap* bitmap, const RectF& r) {
    double a[4];
    if (!PixelArea(r, bitmap->GetWidth(), bitmap->GetHeight(), a)) return;
    // The pens write the pixels behind cairo's back.
    cairo_surface_mark_dirty(bitmap->surface);
    if (!bitmap->CheckCanvas() && !bitmap->canvas) return;
    cairo_t* cr = bitmap->canvas;
    cairo_save(cr);
    // The area is in bitmap pixels, so any transform, clip or unfinished path left on the shared
    // context has to be out of the way; the save and restore keep the first two for later drawing.
    cairo_identity_matrix(cr);
    cairo_reset_clip(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, a[0], a[1], a[2] - a[0], a[3] - a[1]);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_fill(cr);
    cairo_restore(cr);
    // Pushes cairo's pending work into the pixels before a pen writes them directly.
    cairo_surface_flush(bitmap->surface);
}

}  // namespace

void Multi::ReportArea(const RectF* pageRect) {
    MultiBody& m = *m_impl;
    if (!m.listener) return;
    // Works on a copy, so the caller's page rectangle is unchanged while the listener gets one
    // adjusted for the current pan and zoom.
    RectF r = *pageRect;
    RelativeRect(&r, m.zoom.GetDeltaX(), m.zoom.GetDeltaY(), m.zoom.GetZoomRatio());
    m.listener->onUpdateCanvas(&r, false);
}

bool Multi::OnTouch(int userId, PenEvent* event) {
    ORVI_BODY_OR(false, kMultiFail);
    if (!event) return ORVI_FAIL(kMultiFail, E_INVALID_ARG);
    MultiBody& m = *m_impl;
    RectF rect{0, 0, 0, 0};
    const int action = event->getAction();
    const int tool = ToolSlot(event->getToolType());
    // The check runs before anything is changed, so a refused event leaves the stroke and the
    // gesture state as they were.
    if (!UsableUserEvent(event))
        return ORVI_FAIL(kMultiFail, E_INVALID_ARG, "OnTouch: user %d event out of range", userId);
    // Strokes go to the page shown; one that has gone meanwhile takes nothing.
    if (m.page && !PageDoc::IsExist(m.page)) return ORVI_FAIL(kMultiFail, E_INVALID_STATE);
    bool result = false;
    User* local = m.localUser;
    if (local && local->GetId() == userId) {
        // The cancelled mark lasts until the next down event, which is what keeps the remaining
        // events of a cancelled touch in the gesture branch.
        if (action == PenEvent::ACTION_DOWN) local->ResetStrokeCanceled();
        // After a second finger cancelled the stroke, the rest of the touch pans and zooms.
        if (m.toolTypeAction[tool] == ACTION_GESTURE || local->IsStrokeCanceled()) {
            result = OnTouchGesture(event, &rect);
        } else {
            // Screen positions are turned into page positions for the pens and the picker: at zoom
            // 2 the scale is 0.5. The gesture branch above works on the positions as they came.
            event->setScaleRatio(1.0f / m.zoom.GetZoomRatio());
            event->setDeltaPosition(m.zoom.GetDeltaX(), m.zoom.GetDeltaY());
            if (m.toolTypeAction[tool] == ACTION_COLOR_PICKER)
                result = OnTouchColorPicker(event, &rect);
            else if (m.layers.empty())
                result = local->OnTouch(event, &rect);
            else
                result = OnTouchLayer(userId, local, event, &rect);
        }
    } else {
        // Events of other users get no scale or pan from here, since the zoom belongs to the local
        // view. An unknown user gives false without a failure report.
        User* user = GetUserFromId(userId);
        if (!user) return false;
        if (action == PenEvent::ACTION_DOWN) user->ResetStrokeCanceled();
        // Other users have no gestures, so the rest of their cancelled touch is dropped.
        if (!user->IsStrokeCanceled())
            result = m.layers.empty() ? user->OnTouch(event, &rect)
                                      : OnTouchLayer(userId, user, event, &rect);
    }
    if (!m.listener) return result;
    // A changed area is reported by itself. A touch that ends without one still requests an
    // update, this time without a rectangle.
    if (result && !IsEmpty(rect))
        ReportArea(&rect);
    else if (action == PenEvent::ACTION_UP || action == PenEvent::ACTION_CANCEL)
        m.listener->onUpdateCanvas(nullptr, false);
    return result;
}

bool Multi::OnTouchLayer(int userId, User* user, PenEvent* event, RectF* rect) {
    ORVI_BODY_OR(false, kMultiFail);
    if (!user || !event || !rect) return ORVI_FAIL(kMultiFail, E_INVALID_ARG);
    MultiBody& m = *m_impl;
    const int index = GetLayerIndexFromId(userId);
    // Once layers exist, a user without one cannot draw. The pointer is compared as well as the
    // id, so the entry must really belong to this user.
    if (index < 0 || m.layers[static_cast<size_t>(index)].user != user) {
        ENGINE_LOG("userId = %d is not allocated layer", userId);
        return ORVI_FAIL(kMultiFail, E_INVALID_STATE);
    }
    MultiLayerEntry& layer = m.layers[static_cast<size_t>(index)];
    const int action = event->getAction();
    bool result = false;
    switch (action) {
        // The target is chosen at the down event alone, so one stroke does not get split between
        // the layer and the canvas bitmap.
        case PenEvent::ACTION_DOWN:
            // A pen draws into the layer; an eraser works on the canvas bitmap itself.
            if (user->GetToolTypeAction(ToolSlot(event->getToolType())) == User::ACTION_PEN &&
                layer.bitmap)
                user->SetBitmap(layer.bitmap);
            else if (m.canvasBitmap)
                user->SetBitmap(m.canvasBitmap);
            result = user->OnTouch(event, rect);
            break;
        case PenEvent::ACTION_POINTER_DOWN:
            // A second finger ends the stroke. CancelStroke reports the cleared area itself, and
            // result stays false so that OnTouch does not report it again.
            CancelStroke(userId);
            // The local user's touch goes on as a gesture, so its starting point, and for a pinch
            // its starting distance, are recorded here; OnTouchGesture does not see this event.
            if (user == m.localUser) {
                // The gesture starts from the raw screen positions.
                event->setScaleRatio(1.0f);
                event->setDeltaPosition(0, 0);
                if (m.zoomable) {
                    m.lastGesturePoint = {(event->getX(0) + event->getX(1)) / 2,
                                          (event->getY(0) + event->getY(1)) / 2};
                    m.pinching = true;
                    m.lastPinchDistance =
                        Distance(event->getX(0), event->getY(0), event->getX(1), event->getY(1));
                } else {
                    m.lastGesturePoint = {event->getX(0), event->getY(0)};
                }
            }
            break;
        default:
            result = user->OnTouch(event, rect);
            break;
    }
    if (action == PenEvent::ACTION_UP || action == PenEvent::ACTION_CANCEL) {
        // The merge needs the finished stroke's rectangle and the layer's pixels, so it comes
        // before the user goes back to the canvas bitmap.
        MergeLayer(user, index);
        if (m.canvasBitmap) user->SetBitmap(m.canvasBitmap);
    }
    return result;
}

void Multi::MergeLayer(User* user, int index) {
    MultiBody& m = *m_impl;
    CanvasBitmap* layer = m.layers[static_cast<size_t>(index)].bitmap;
    CanvasBitmap* canvas = m.canvasBitmap;
    // Without both bitmaps there is nothing to copy between. Eraser strokes come through here too,
    // but they leave nothing in the layer, so merging it changes nothing.
    if (!layer || !canvas) return;
    RectF r{0, 0, 0, 0};
    user->GetStrokeRect(&r);
    double a[4];
    // The area is cut to the smaller of the two sizes: with a canvas 800 wide and a layer 600
    // wide, it ends at 600 at most.
    if (!PixelArea(r, std::min(canvas->GetWidth(), layer->GetWidth()),
                   std::min(canvas->GetHeight(), layer->GetHeight()), a))
        return;
    // The pens write the pixels behind cairo's back.
    cairo_surface_mark_dirty(layer->surface);
    cairo_surface_mark_dirty(canvas->surface);
    if (canvas->CheckCanvas() || canvas->canvas) {
        cairo_t* cr = canvas->canvas;
        cairo_save(cr);
        cairo_identity_matrix(cr);
        cairo_reset_clip(cr);
        cairo_new_path(cr);
        cairo_rectangle(cr, a[0], a[1], a[2] - a[0], a[3] - a[1]);
        // Layer and canvas share one pixel grid, so the source is placed at 0, 0 without scaling.
        cairo_set_source_surface(cr, layer->surface, 0, 0);
        // OVER keeps the canvas drawing wherever the layer is transparent; copying the pixels
        // outright would wipe it.
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_fill(cr);
        cairo_restore(cr);
        cairo_surface_flush(canvas->surface);
    }
    // The layer is emptied after the copy. Pixels left behind would be painted again by the next
    // merge, making translucent strokes darker.
    ClearArea(layer, r);
}

// Pans and pinches from raw screen positions, keeping the last point, the last distance and the
// pinch mark in the body between events. The rectangle is not filled in, and the result is true
// for every action.
bool Multi::OnTouchGesture(PenEvent* event, RectF*) {
    MultiBody& m = *m_impl;
    const float x0 = event->getX(0), y0 = event->getY(0);
    const float x1 = event->getX(1), y1 = event->getY(1);
    switch (event->getAction()) {
        case PenEvent::ACTION_DOWN:
            m.lastGesturePoint = {x0, y0};
            m.pinching = false;
            ENGINE_LOG("PenEvent::ACTION_DOWN (%f, %f), (%f, %f)", double{x0}, double{y0},
                       double{x1}, double{y1});
            break;
        case PenEvent::ACTION_POINTER_DOWN:
            // With zoom off, two fingers do not start a pinch, and panning goes on with pointer 0.
            if (m.zoomable) {
                m.lastGesturePoint = {(x0 + x1) / 2, (y0 + y1) / 2};
                m.pinching = true;
                m.lastPinchDistance = Distance(x0, y0, x1, y1);
            } else if (event->getActionPointer() == 0) {
                m.lastGesturePoint = {x0, y0};
            }
            ENGINE_LOG("PenEvent::ACTION_POINTER_DOWN (%f, %f), (%f, %f) l - %f", double{x0},
                       double{y0}, double{x1}, double{y1}, m.lastPinchDistance);
            break;
        case PenEvent::ACTION_POINTER_UP:
            // The finger that stays down becomes the new reference: if pointer 0 lifts, that is
            // pointer 1. Without this the next move would jump by the distance between the old
            // midpoint and that finger.
            m.lastGesturePoint = event->getActionPointer() == 0 ? PointF{x1, y1} : PointF{x0, y0};
            m.pinching = false;
            ENGINE_LOG("PenEvent::ACTION_POINTER_UP (%f, %f), (%f, %f)", double{x0}, double{y0},
                       double{x1}, double{y1});
            break;
        case PenEvent::ACTION_MOVE: {
            const float ratio = m.zoom.GetZoomRatio();
            float mx = x0, my = y0;
            float startX = m.zoom.GetDeltaX(), startY = m.zoom.GetDeltaY();
            if (m.pinching) {
                mx = (x0 + x1) / 2;
                my = (y0 + y1) / 2;
                const double d = Distance(x0, y0, x1, y1);
                // Two pointers that started on one spot give no scale to follow.
                float next = ratio;
                if (m.lastPinchDistance > 0)
                    next = static_cast<float>(ratio * d / m.lastPinchDistance);
                // Limited before the pan is worked out, for the same reason as in SetZoom.
                if (next > m.zoom.GetMaxZoomRatio()) next = m.zoom.GetMaxZoomRatio();
                if (next < m.zoom.GetMinZoomRatio()) next = m.zoom.GetMinZoomRatio();
                // Keeps the page point under the midpoint in place. When the distance grows from
                // 100 to 150 at ratio 1 and pan 0, next is 1.5; for a midpoint at 300 the pan
                // becomes 300 - 300 * 1 / 1.5 = 100, and (300 - 100) * 1.5 is 300 again.
                const float px = mx / ratio + startX, py = my / ratio + startY;
                startX = px - (px - startX) * ratio / next;
                startY = py - (py - startY) * ratio / next;
                m.zoom.SetZoomRatio(next);
                // Stored even when the ratio hit a limit, so turning the pinch around takes effect
                // at once.
                m.lastPinchDistance = d;
            }
            // A gesture point not yet set (a move without down) starts here.
            if (m.lastGesturePoint.x == -1.0f && m.lastGesturePoint.y == -1.0f)
                m.lastGesturePoint = {mx, my};
            // Read again because the pinch above may have changed the ratio.
            const float now = m.zoom.GetZoomRatio();
            // The page follows the finger, so the pan moves the other way, scaled to page units:
            // 30 pixels to the right at ratio 2 lower the pan by 15. During a pinch this adds the
            // midpoint's own movement.
            m.zoom.SetPan(startX - (mx - m.lastGesturePoint.x) / now,
                          startY - (my - m.lastGesturePoint.y) / now);
            m.lastGesturePoint = {mx, my};
            UpdatePositionRatio(true);
            break;
        }
        case PenEvent::ACTION_UP:
            // Back to the unset mark, so a move that arrives without a down event starts from its
            // own position.
            m.lastGesturePoint = {-1.0f, -1.0f};
            UpdatePositionRatio(true);
            break;
        case PenEvent::ACTION_CANCEL:
            UpdatePositionRatio(true);
            break;
        default:
            break;
    }
    return true;
}

bool Multi::OnTouchColorPicker(PenEvent* event, RectF*) {
    MultiBody& m = *m_impl;
    // The colour is picked once, at the down event. Other actions count as handled and report
    // nothing.
    if (event->getAction() != PenEvent::ACTION_DOWN || !m.canvasBitmap || !m.listener) return true;
    const float fx = event->getX(), fy = event->getY();
    const CanvasBitmap* b = m.canvasBitmap;
    // A point off the bitmap has no colour to report.
    if (!(fx >= 0 && fy >= 0 && fx < static_cast<float>(b->GetWidth()) &&
          fy < static_cast<float>(b->GetHeight())))
        return true;
    const int x = static_cast<int>(fx), y = static_cast<int>(fy);
    // Turning the size into a float can round it up, so the whole-number position is compared once
    // more before it indexes the pixels.
    if (x >= b->GetWidth() || y >= b->GetHeight()) return true;
    // Drawing that cairo still holds back must reach memory before the pixel is read directly.
    cairo_surface_flush(b->surface);
    const uint8_t* row = b->GetBuffer() + static_cast<size_t>(y) * b->GetRowBytes();
    uint32_t pixel;
    // Copying the four bytes avoids reading the byte buffer through a pointer of another type.
    std::memcpy(&pixel, row + static_cast<size_t>(x) * 4, 4);
    // Stored premultiplied; reported as straight ARGB.
    const uint32_t a = pixel >> 24;
    auto straight = [a](uint32_t c) {
        // Undoes the alpha multiplication with rounding: c = 64 at a = 128 gives (64 * 255 + 64) /
        // 128 = 128. Alpha 0 gives 0 instead of a division by zero, and the cap keeps a channel
        // larger than its alpha within one byte.
        return a ? std::min<uint32_t>(255, (c * 255 + a / 2) / a) : 0;
    };
    const uint32_t color = (a << 24) | (straight((pixel >> 16) & 0xFF) << 16) |
                           (straight((pixel >> 8) & 0xFF) << 8) | straight(pixel & 0xFF);
    // The position is reported in bitmap pixels, not screen pixels, because OnTouch has already
    // set the event's scale and pan.
    m.listener->onColorPickerChanged(x, y, static_cast<int>(color));
    return true;
}

void Multi::CancelStroke(int userId) {
    MULTI_ENTRY("CancelStroke");
    if (!m_impl) {
        ORVI_FAIL(kMultiFail, E_INVALID_STATE);
        return;
    }
    MultiBody& m = *m_impl;
    // Strokes are cancelled just for users who hold a layer with a bitmap; the other cases return
    // without a failure report.
    if (m.layers.empty()) return;
    const int index = GetLayerIndexFromId(userId);
    if (index < 0) return;
    MultiLayerEntry& layer = m.layers[static_cast<size_t>(index)];
    User* user = GetUserFromId(userId);
    if (!layer.bitmap || !user) return;
    RectF rect{0, 0, 0, 0};
    int action = User::ACTION_NONE;
    // The user fills in both the area its stroke covered and the kind of stroke, which decides
    // below whether pixels are removed.
    user->CancelStroke(&rect, &action);
    // A pen stroke's pixels go; an eraser stroke has worked on the canvas bitmap and stays.
    if (action == User::ACTION_PEN) ClearArea(layer.bitmap, rect);
    // The area is reported for eraser strokes too, although their pixels stay.
    if (m.listener && IsFiniteRect(&rect) && !IsEmpty(rect)) ReportArea(&rect);
}

bool Multi::SetToolTypeAction(int userId, int toolType, ActionType action) {
    ORVI_BODY_OR(false, kMultiFail);
    MultiBody& m = *m_impl;
    // An unknown tool type writes slot 0 here, whereas GetToolTypeAction answers none for it.
    const int tool = toolType >= 0 && toolType < kToolTypes ? toolType : 0;
    int value = static_cast<int>(action);
    // Values outside the enum's range count as no action.
    if (value < ACTION_NONE || value > ACTION_COLOR_PICKER) value = ACTION_NONE;
    const int userAction = UserActionOf(value);
    // The stroke remover is stored as no action as well, so it reads back as none.
    if (value == ACTION_STROKE_REMOVER) value = ACTION_NONE;
    ENGINE_LOG("SetToolTypeAction userId=%d, toolType=%d, action=%d, userAction=%d", userId, tool,
               value, userAction);
    User* user = GetUserFromId(userId);
    if (!user) return false;
    if (user == m.localUser) {
        // OnTouch reads this table for the local user to choose gestures and the colour picker,
        // which the user's own table cannot express.
        m.toolTypeAction[tool] = value;
        ENGINE_LOG("SetToolTypeAction localuser action=%d", userAction);
    } else {
        ENGINE_LOG("SetToolTypeAction user action=%d", userAction);
    }
    // The user's table is updated in both cases, since it decides between pen and eraser once an
    // event reaches the user.
    return user->SetToolTypeAction(tool, userAction);
}

Multi::ActionType Multi::GetToolTypeAction(int userId, int toolType) {
    ORVI_BODY_OR(ACTION_NONE, kMultiFail);
    if (toolType < 0 || toolType >= kToolTypes) return ACTION_NONE;
    MultiBody& m = *m_impl;
    User* user = GetUserFromId(userId);
    if (!user) return ACTION_NONE;
    // The canvas's table holds the full action for the local user, so gesture and colour picker
    // read back as they were set.
    if (user == m.localUser) return static_cast<ActionType>(m.toolTypeAction[toolType]);
    return CanvasActionOf(user->GetToolTypeAction(toolType));
}

}  // namespace Orvi
