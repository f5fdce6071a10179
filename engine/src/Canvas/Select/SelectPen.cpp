/*
 * Draws the dashed lasso line while the user moves the pen, straight into the pixels of a bitmap
 * handed over beforehand. Each move adds one smooth piece that ends halfway to the new point, and
 * pen-up closes the remaining gap with a straight line. The look is fixed: size, colour, curve and
 * advanced settings are refused. Without a bitmap the strokes are still tracked and their areas
 * reported, but nothing is painted.
 */
#include "Canvas/Select/SelectPen.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <new>

#include "orvi/Bitmap.h"
#include "orvi/CanvasBitmap.h"
#include "orvi/String.h"

namespace Orvi {

namespace {

constexpr int kStateDown = 0;
constexpr int kStateUp = 1;
constexpr int kStateMove = 2;
constexpr uint32_t kLassoColor = 0xFF0000FFu;
// Used in place of the alpha byte of kLassoColor, which the drawing code does not read; about
// 0.39.
constexpr double kLassoAlpha = 100.0 / 255.0;
constexpr double kDash[] = {5.0, 5.0};
constexpr double kDashPhase = 1.0;
constexpr float kMinSetting = 1.0f;
constexpr float kMaxSetting = 72.0f;

}  // namespace

// Holds the stroke between events: last is the newest point accepted, lastMid the place where the
// drawn line currently ends. The state starts as up, so moves that come before a pen-down draw
// nothing.
struct SelectPenBody {
    CanvasBitmap* bitmap = nullptr;  // over the target's pixels (not owned)
    String advanced;
    PointF last{};
    PointF lastMid{};
    int state = kStateUp;

    ~SelectPenBody() { DeleteCanvasBitmap(bitmap); }

    // Strokes the segment from the last midpoint: a quadratic curve through the last point to
    // `to` (as the exact cubic), or a straight line.
    void DrawSegment(PointF to, bool curve, RectF* rect) {
        const double x0 = lastMid.x, y0 = lastMid.y;
        double minX = std::min<double>(x0, to.x), maxX = std::max<double>(x0, to.x);
        double minY = std::min<double>(y0, to.y), maxY = std::max<double>(y0, to.y);
        // A quadratic curve stays within the triangle of its end points and control point, so
        // adding the control point makes the bounds cover it without solving for the extremes.
        if (curve) {
            minX = std::min<double>(minX, last.x);
            maxX = std::max<double>(maxX, last.x);
            minY = std::min<double>(minY, last.y);
            maxY = std::max<double>(maxY, last.y);
        }
        // Padded by the full line width on each side, and filled in even when there is no bitmap
        // to draw on.
        if (rect)
            *rect = RectF{static_cast<float>(minX - SelectPen::kLineWidth),
                          static_cast<float>(minY - SelectPen::kLineWidth),
                          static_cast<float>(maxX + SelectPen::kLineWidth),
                          static_cast<float>(maxY + SelectPen::kLineWidth)};
        if (!bitmap) return;
        cairo_t* cr = bitmap->canvas;
        cairo_save(cr);
        cairo_new_path(cr);
        cairo_move_to(cr, x0, y0);
        if (curve) {
            const double cx = last.x, cy = last.y;
            // Cairo has only cubic curves; the same shape results when each cubic control point
            // lies two thirds of the way from an end to the quadratic one. With x from 0 to 12 and
            // control 6, they are 4 and 8.
            cairo_curve_to(cr, x0 + 2.0 / 3.0 * (cx - x0), y0 + 2.0 / 3.0 * (cy - y0),
                           to.x + 2.0 / 3.0 * (cx - to.x), to.y + 2.0 / 3.0 * (cy - to.y), to.x,
                           to.y);
        } else {
            cairo_line_to(cr, to.x, to.y);
        }
        // SOURCE replaces the pixels instead of blending, so where segments overlap the
        // translucent colour does not build up into darker spots.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(cr, ((kLassoColor >> 16) & 0xFF) / 255.0,
                              ((kLassoColor >> 8) & 0xFF) / 255.0, (kLassoColor & 0xFF) / 255.0,
                              kLassoAlpha);
        cairo_set_line_width(cr, SelectPen::kLineWidth);
        // Every segment is a stroke of its own, so the pattern restarts each time: one unit into
        // the first dash, leaving 4 on, then 5 off.
        cairo_set_dash(cr, kDash, 2, kDashPhase);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
        cairo_stroke(cr);
        cairo_restore(cr);
        // Completes pending drawing, so that code reading the pixel buffer directly sees the new
        // segment.
        cairo_surface_flush(bitmap->surface);
        bitmap->CheckCanvas();
    }
};

SelectPen::SelectPen() = default;
SelectPen::~SelectPen() = default;

bool SelectPen::Construct() {
    if (m_impl) return false;
    m_impl.reset(new (std::nothrow) SelectPenBody());
    if (!m_impl) return false;
    if (!m_impl->advanced.Construct()) {
        // Dropping the half-built body keeps a non-null m_impl meaning fully constructed, and lets
        // Construct be tried again.
        m_impl.reset();
        return false;
    }
    return true;
}

void SelectPen::onLoad(void*) {}
void SelectPen::onUnload() {}
bool SelectPen::setProperty(void*) {
    return true;
}
bool SelectPen::getProperty(void*) {
    return true;
}

bool SelectPen::Draw(PenEvent* event, RectF* dirtyRect) {
    if (!m_impl || !event) return false;
    SelectPenBody& b = *m_impl;
    const PointF p{event->getX(), event->getY()};
    switch (event->getAction()) {
        case PenEvent::ACTION_DOWN:
            b.state = kStateDown;
            // Both start at the pen-down point, so the first curve has its control point on its
            // start and comes out straight.
            b.last = b.lastMid = p;
            return true;
        case PenEvent::ACTION_MOVE: {
            if (b.state == kStateUp) return true;
            b.state = kStateMove;
            if (dirtyRect) *dirtyRect = RectF{};
            // Written as a negated >= so that a NaN distance also counts as too short and the
            // point is skipped. The short move leaves last unchanged, so small steps add up until
            // one is long enough.
            if (!(std::hypot(static_cast<double>(p.x) - b.last.x,
                             static_cast<double>(p.y) - b.last.y) >= kMinMove))
                return true;
            // Ending at midpoints makes neighbouring curves meet in the same direction. After down
            // (0,0), a move to (20,0) draws to (10,0); a move to (20,20) then curves from there
            // around (20,0) to (20,10).
            const PointF mid{(b.last.x + p.x) / 2, (b.last.y + p.y) / 2};
            b.DrawSegment(mid, true, dirtyRect);
            b.lastMid = mid;
            b.last = p;
            return true;
        }
        case PenEvent::ACTION_UP:
            if (b.state == kStateUp) return true;
            b.state = kStateUp;
            if (dirtyRect) *dirtyRect = RectF{};
            // The line runs from the last midpoint to the lift point. Unlike a move, there is no
            // minimum length; a lift point that is not finite ends the stroke undrawn, with an
            // empty area.
            if (std::isfinite(p.x) && std::isfinite(p.y)) b.DrawSegment(p, false, dirtyRect);
            return true;
        default:
            return true;
    }
}

bool SelectPen::RedrawPen(PenEvent*, RectF*) {
    return true;
}

bool SelectPen::SetBitmap(Bitmap* bitmap) {
    if (!m_impl || !bitmap) return false;
    // The old wrapper goes first and its pointer is cleared, so a refused bitmap leaves the pen
    // with none rather than with the previous one.
    DeleteCanvasBitmap(m_impl->bitmap);
    m_impl->bitmap = nullptr;
    const int w = bitmap->GetWidth();
    // The wrapper is given only width, height and buffer, no row length, so rows must be packed at
    // exactly 4 bytes per pixel: a width of 100 needs 400 bytes.
    if (bitmap->GetFormat() != Bitmap::FORMAT_ARGB32 || bitmap->GetRowBytes() != w * 4 ||
        !bitmap->GetBuffer())
        return false;
    // The wrapper draws into the caller's pixels without copying them, so that buffer must outlive
    // its use here.
    m_impl->bitmap =
        GetCanvasBitmap(w, bitmap->GetHeight(), const_cast<uint8_t*>(bitmap->GetBuffer()));
    return m_impl->bitmap != nullptr;
}

Bitmap* SelectPen::GetBitmap() {
    return m_impl ? m_impl->bitmap : nullptr;
}

bool SelectPen::SetBackgroundBitmap(Bitmap*) {
    return true;
}
bool SelectPen::SetSize(float) {
    return false;
}
float SelectPen::GetSize() {
    return kLineWidth;
}
float SelectPen::GetMinSettingValue() {
    return kMinSetting;
}
float SelectPen::GetMaxSettingValue() {
    return kMaxSetting;
}
bool SelectPen::SetColor(int) {
    return false;
}
int SelectPen::GetColor() {
    // The alpha byte is masked off, leaving 0x0000FF, which is 255.
    return static_cast<int>(kLassoColor & 0x00FFFFFFu);
}
bool SelectPen::SetCurveEnabled(bool) {
    return false;
}
bool SelectPen::IsCurveEnabled() {
    return false;
}
RectF SelectPen::GetStrokeRect(PointF*, float*, int*, int, float, bool, String&) {
    return RectF{};
}
bool SelectPen::SetAdvancedSetting(String&) {
    return false;
}
const String* SelectPen::GetAdvancedSetting() {
    return m_impl ? &m_impl->advanced : nullptr;
}
bool SelectPen::GetPenAttribute(int) {
    return false;
}

}  // namespace Orvi
