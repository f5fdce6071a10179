// The canvas's read-only services: copies of the current layer into a caller's bitmap, a list of
// objects drawn on their own, the page background, and the hypertext under a tap.

#include <cmath>

#include "Canvas/CanvasBody.h"
#include "Canvas/Capture/CaptureTarget.h"
#include "Util/OrviEngineUtil.h"
#include "orvi/List.h"
#include "orvi/NativeEventListener.h"
#include "orvi/ObjectTextBox.h"

namespace Orvi {

namespace {

// A side a capture can have: at least one pixel, at most the largest canvas bitmap.
bool CaptureSide(double side) {
    // Both comparisons are false for a NaN, so a side that is not a number is refused along with
    // 0.9 or an oversized one.
    return side >= 1 && side <= kMaxCanvasBitmapSide;
}

}  // namespace

// The rectangle is in page units and is copied at scale 1, whatever the current zoom is. The
// target is committed only after the layer reports a successful copy; each earlier exit returns
// false without a commit.
bool Canvas::CaptureRect(Bitmap* bitmap, RectF* rect) {
    CANVAS_ENTRY("CaptureRect");
    if (!m_impl || !bitmap || !rect) return false;
    CANVAS_LOCK();
    // This has to come before the sizes are worked out: the later casts to int are undefined for
    // an infinite or NaN side.
    if (!IsFiniteRect(rect)) return ORVI_FAIL(kCanvasFail, E_INVALID_ARG, "CaptureRect: rect");
    // The copy reads the layer where the page rectangle lies: the view is never moved for it.
    CanvasLayer* layer = GetCurrentLayer();
    if (!layer) return false;
    // Widened to double before subtracting, so that two large floats cannot overflow. The fraction
    // is cut off: 10.5 to 20.4 is 9.9 wide and gives 9 pixels.
    const double w = std::trunc(double{rect->right} - rect->left);
    const double h = std::trunc(double{rect->bottom} - rect->top);
    if (!CaptureSide(w) || !CaptureSide(h))
        return ORVI_FAIL(kCanvasFail, E_INVALID_ARG, "CaptureRect: %.0f x %.0f", w, h);
    // At most the caller's bitmap, in its own rows.
    CaptureTarget target(bitmap, static_cast<int>(w), static_cast<int>(h));
    if (!target.IsValid()) return false;
    bool copied;
    {
        // The inner block ends the frame lock before the failure is logged or the target is
        // committed.
        FrameLock lock(*this);
        copied = layer->CropBitmap(target.Get(), rect, 0, 0, 1.0f, true);
    }
    if (!copied) {
        printRectF(rect, "CaptureRect");
        ENGINE_LOG("CaptureRect: cropBitmap failed");
        return false;
    }
    target.Commit();
    return true;
}

// The rectangle comes in view coordinates and is converted in place, so the caller's own rect
// holds page coordinates afterwards. Pass a copy if the view rectangle is still needed.
bool Canvas::CropBitmap(Bitmap* bitmap, RectF* rect, float ratioX, float ratioY) {
    ENGINE_LOG("Canvas %s bitmap = %p, rect = %p, ratioX = %f, ratioY = %f",
               "Orvi::Canvas::CropBitmap", static_cast<void*>(bitmap), static_cast<void*>(rect),
               double{ratioX}, double{ratioY});
    if (!m_impl || !bitmap || !rect) return false;
    CANVAS_LOCK();
    // The ratios are divisors further down, so zero is refused here together with values that are
    // not finite.
    if (!IsFiniteRect(rect) || !std::isfinite(ratioX) || !std::isfinite(ratioY) || ratioX == 0 ||
        ratioY == 0)
        return ORVI_FAIL(kCanvasFail, E_INVALID_ARG, "CropBitmap: rect or ratio");
    CanvasLayer* layer = GetCurrentLayer();
    // A canvas without a current layer counts as success with the bitmap left alone, unlike
    // CaptureRect, which returns false for it.
    if (!layer) return true;
    CaptureTarget target(bitmap, bitmap->GetWidth(), bitmap->GetHeight());
    if (!target.IsValid()) return false;
    CanvasBody& m = *m_impl;
    const DeltaZoom& z = m.deltaZoom;
    // The caller's rectangle becomes the page rectangle it shows.
    AbsoluteRect(rect, z.GetDeltaX(), z.GetDeltaY(), z.GetZoomRatio());
    {
        // The copy is scaled by the zoom over the caller's ratio on each axis: at zoom 2 a ratioX
        // of 0.5 gives a horizontal scale of 4.
        FrameLock lock(*this);
        layer->CropBitmapR(target.Get(), rect, 0, 0, z.GetZoomRatio() / ratioX,
                           z.GetZoomRatio() / ratioY, true);
    }
    target.Commit();
    return true;
}

// Works in two passes: the first joins the drawn rectangles of the visible objects, the second
// draws those objects relative to the joined rectangle. A list with nothing to draw still succeeds
// and leaves a cleared target.
bool Canvas::DrawObjectList(Bitmap* bitmap, List* objects) {
    CANVAS_ENTRY("DrawObjectList");
    if (!m_impl || !bitmap || !objects) return false;
    CANVAS_LOCK();
    CaptureTarget target(bitmap, bitmap->GetWidth(), bitmap->GetHeight());
    if (!target.IsValid()) return false;
    target.Clear();
    CanvasBody& m = *m_impl;
    // The objects' common rectangle starts at the bitmap's origin.
    RectF all{0, 0, 0, 0};
    for (int i = 0; i < objects->GetCount(); ++i) {
        auto* object = static_cast<ObjectBase*>(objects->Get(i));
        ENGINE_LOG("DrawObjectList [%d] %p", i, static_cast<void*>(object));
        // Both passes must skip the same objects. One drawn in the second pass but left out here
        // could lie outside the common rectangle.
        if (!object || !object->IsVisible()) continue;
        const RectF drawn = object->GetDrawnRect();
        if (IsFiniteRect(&drawn)) JoinRect(&all, &drawn);
    }
    if (!IsEmptyRectF(&all)) {
        // The drawing is shared with the canvas, so its background is borrowed for this loop. Do
        // not add a return between here and the call that sets it back, or the canvas would go on
        // with the caller's target.
        m.drawing.SetBackground(target.Get());
        for (int i = 0; i < objects->GetCount(); ++i) {
            auto* object = static_cast<ObjectBase*>(objects->Get(i));
            if (!object || !object->IsVisible()) continue;
            const RectF drawn = object->GetDrawnRect();
            if (IsFiniteRect(&drawn)) m.drawing.DrawObject(target.Get(), object, &all, false);
        }
        // The drawing goes back to the page's background for the canvas's own drawing.
        m.drawing.SetBackground(m.backgroundScreenBitmap);
    }
    target.Commit();
    ENGINE_LOG("DrawObjectList completed");
    return true;
}

// There is no result to check: without a current layer or a valid target the call ends quietly and
// nothing is committed.
void Canvas::GetBackgroundBitmap(Bitmap* bitmap) {
    CANVAS_ENTRY("GetBackgroundBitmap");
    if (!m_impl || !bitmap) return;
    CANVAS_LOCK();
    CanvasLayer* layer = GetCurrentLayer();
    if (!layer) return;
    CaptureTarget target(bitmap, bitmap->GetWidth(), bitmap->GetHeight());
    if (!target.IsValid()) return;
    layer->GetBackgroundScreen(target.Get(), 0, 0);
    target.Commit();
}

bool Canvas::SetDisplayInfo(int value) {
    CANVAS_ENTRY("SetDisplayInfo");
    if (!m_impl) return false;
    CANVAS_LOCK();
    return m_impl->drawing.SetDisplayInfo(value);
}

// The point is in page coordinates, as OnTapUp passes it. True means a link was hit, even when
// there is no listener to tell, so the caller stops its search in both cases.
bool Canvas::FindHyperText(ObjectTextBox* box, PointF* point) {
    if (!m_impl || !box || !point || !std::isfinite(point->x) || !std::isfinite(point->y))
        return false;
    const List* spans = box->GetSpans();
    const String* text = box->GetText();
    if (!spans || spans->GetCount() == 0 || !text || text->GetLength() <= 0) return false;
    CanvasBody& m = *m_impl;
    // OnSingleTapUp already holds the canvas lock when a tap leads here, so the lock must allow
    // one thread to take it again.
    CANVAS_LOCK();
    TextView& view = m.textView;
    // The layout is made the first time a tap needs it.
    if (!view.GetTextDrawing() && !view.Construct()) return false;

    const int length = text->GetLength();
    bool prepared = false;
    PointF p = *point;
    // The view is shared by all boxes, so every exit after this point unbinds the text box. A new
    // return in the loop must do so too, or the view keeps a pointer to a box that may be deleted.
    auto unbind = [&view]() { view.SetObjectText(nullptr); };
    for (int s = 0; s < spans->GetCount(); ++s) {
        const auto* span = static_cast<const ObjectTextBox::TextSpanInfo*>(spans->Get(s));
        if (!span || span->type != ObjectTextBox::SPAN_TYPE_HYPER_TEXT) continue;
        const int kind = span->value.number;
        if (kind < 1 || kind > 5) continue;
        // The box is bound and measured at its first usable link span and not again, so a box
        // without links costs no layout.
        if (!prepared) {
            prepared = true;
            const RectF drawn = box->GetDrawnRect();
            const RectF rect = box->GetRect();
            const float rotation = box->GetRotation();
            // Turning by 360 minus the rotation undoes it. With a rotation of 90 the angle is 270
            // degrees, and a tap 10 right of the middle moves to 10 above it, where the unrotated
            // text lies.
            if (rotation != 0 && std::isfinite(rotation)) {
                // The tap turned back by the box's rotation about the middle of the drawn box.
                const double a = (360.0 - rotation) / 180.0 * M_PI;
                const double cx = (double{drawn.left} + drawn.right) / 2;
                const double cy = (double{drawn.top} + drawn.bottom) / 2;
                const double x = point->x - cx, y = point->y - cy;
                p.x = static_cast<float>(cx + x * std::cos(a) - y * std::sin(a));
                p.y = static_cast<float>(cy + x * std::sin(a) + y * std::cos(a));
            }
            // Character rectangles are compared relative to the corner of the unrotated box, so
            // the corner of rect is subtracted and not that of drawn.
            p.x -= rect.left;
            p.y -= rect.top;
            const double width = std::ceil(double{rect.right} - rect.left);
            // The test is written as a negated range so that a NaN width fails it too, before the
            // cast to int.
            if (!(width >= 0 && width <= kMaxCanvasBitmapSide) || !view.SetObjectText(box) ||
                !view.Measure(static_cast<int>(width), false)) {
                unbind();
                return false;
            }
        }
        // The end is exclusive and cut to the text: a span from 3 to 12 over 8 units covers 3 to
        // 7.
        const int end = span->end < length ? span->end : length;
        for (int i = span->start; i < end; ++i) {
            const RectF c = view.GetTextRect(i);
            // Left and top belong to the rectangle, right and bottom do not, so a tap on the edge
            // shared by two neighbours counts for one of them.
            if (!(c.left <= p.x && p.x < c.right && c.top <= p.y && p.y < c.bottom)) continue;
            if (m.listener) {
                // The text lives for the call only.
                String hit;
                bool made = hit.Construct();
                // The listener gets the text of the whole span, not just the character that was
                // hit. If a unit cannot be read or appended, the call is left out but the hit
                // still counts.
                for (int k = span->start; made && k < end; ++k) {
                    unsigned short unit = 0;
                    made = text->GetChar(k, &unit) && hit.Append(unit);
                }
                if (made) m.listener->onHyperText(&hit, kind, box->GetRuntimeHandle());
            }
            unbind();
            return true;
        }
    }
    unbind();
    return false;
}

}  // namespace Orvi
