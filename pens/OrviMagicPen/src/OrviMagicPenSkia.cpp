/*
 * Turns pen events into chains of circles and uses their coverage to bring pixels from the spare
 * bitmap into the target. Live drawing goes through StartPen, MovePen and EndPen: a step fills the
 * body's clip with its circles, and Composite writes them out before the next step resets the
 * clip. Redraw sends a stored stroke through the same step functions, but gathers the circles in
 * one clip and composites once at the end. The body carries the stroke between calls (last point,
 * segment points, width and two flags), so BeginStroke has to run before a step does.
 */
#include "OrviMagicPenSkia.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "SpareComposite.h"
#include "orvi/EngineUtil.h"
#include "orvi/PenEvent.h"
#include "orvi/PenPoints.h"

namespace Orvi {

namespace {

constexpr FailSite kFail{kPenLogTag, kPenLogVerbosity};

// Accepted points move at least this far in x or y from the last one.
constexpr double kMinStep = 1.5;
// Width change per segment at most: while moving, and at pen-up.
constexpr double kMoveStepLimit = 2;
constexpr double kEndStepLimit = 6;
// Sizes are drawn at most this large, and points are kept within this margin around the bitmap:
// both far beyond anything a bitmap shows, and well inside cairo's coordinates.
constexpr double kMaxDrawSize = 1 << 20;
constexpr double kFarMargin = 1 << 20;
// Circles laid on one segment at most; circles larger than the whole bitmap fewer.
constexpr double kMaxStampsPerSegment = 8192;
constexpr double kMaxHugeStampsPerSegment = 64;
// The lowest opacity of a composite.
constexpr int kMinAlpha = 4;

using Point = MagicPenSkia::Point;

// A cairo surface over bitmap pixels whose geometry fits them; null when it does not.
cairo_surface_t* SurfaceOver(uint8_t* buffer, int width, int height, int rowBytes) {
    // CompositeSpare reads rows as 32-bit pixels, so the row size must be a multiple of 4 and hold
    // a full row: a width of 100 needs at least 400 bytes.
    if (!buffer || width <= 0 || height <= 0 || rowBytes % 4 != 0 ||
        rowBytes < cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width))
        return nullptr;
    cairo_surface_t* s =
        cairo_image_surface_create_for_data(buffer, CAIRO_FORMAT_ARGB32, width, height, rowBytes);
    // On failure cairo returns an error surface rather than null, so the status has to be tested;
    // the error surface is destroyed like a real one.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    return s;
}

}  // namespace

// Frees the cairo surface but not the pixels under it, since a surface made over existing data
// does not own that data.
MagicPenSkia::MagicBody::~MagicBody() {
    if (spare) cairo_surface_destroy(spare);
}

std::unique_ptr<StrokeRenderer::Body> MagicPenSkia::NewBody() {
    auto body = std::unique_ptr<MagicBody>(new (std::nothrow) MagicBody());
    if (!body) return nullptr;
    body->paint.color = 0x7F000000;
    body->paint.strokeWidth = 30;
    body->paint.blurRadius = 0;
    return body;
}

bool MagicPenSkia::HasAttribute(int attribute) const {
    return attribute == PEN_ATTRIBUTE_SIZE || attribute == PEN_ATTRIBUTE_ALPHA ||
           attribute == PEN_ATTRIBUTE_COLOR || attribute == PEN_ATTRIBUTE_CURVE;
}

// The last slope starts at 0.6 for d = 9.5 and falls to 0.2 at d = 35, so it meets both neighbours
// without a jump; d = 22.25 gives 0.4. At 4.2 the factor does drop in one step, from 1 to 0.6.
double MagicPenSkia::SpeedFactor(double d) {
    if (d < 4.2) return 1.0;
    if (d < 9.5) return 0.6;
    if (d < 35) return 0.4 - (d - 9.5) / 25.5 * 0.4 + 0.2;
    return 0.2;
}

double MagicPenSkia::TargetWidth(double f, double p, double s, double w) {
    if (f < 0.35) return (p * s + w) / 2;
    if (f < 0.7) return (s * (0.5 * f + 1.5 * p) / 2 + w) / 2;
    return (s * (f + p) / 2 + w) / 2;
}

// With s = 30, w = 10, t = 16.25 and limit 2 the result is 12. The floor, here 3, applies on each
// path, so a segment cannot end at zero width even at zero pressure.
double MagicPenSkia::NextWidth(double w, double t, double limit, double s) {
    const double floor = s / 10;
    if (std::fabs(w - t) > limit) {
        const double v = t < w ? w - limit : w + limit;
        return v < floor ? floor : v;
    }
    // A line already thinner than the limit shrinks by half a unit at a time instead of jumping to
    // its target: w = 5, t = 3 with limit 6 gives 4.5.
    if (t < w && w < limit) return std::max(w - 0.5, floor);
    return std::max(t, floor);
}

double MagicPenSkia::Size() const {
    return std::min<double>(m->paint.strokeWidth, kMaxDrawSize);
}

// Clamps x and y separately, so points inside the margin pass unchanged. With a left edge of 0, x
// = -3000000 becomes -1048576.
Point MagicPenSkia::Near(double x, double y) const {
    const RectF& b = m->bounds;
    return Point{std::clamp(x, b.left - kFarMargin, b.right + kFarMargin),
                 std::clamp(y, b.top - kFarMargin, b.bottom + kFarMargin)};
}

bool MagicPenSkia::SetColor(int argb) {
    if (!m) return NoBody("SetColor");
    m->paint.color = static_cast<uint32_t>(argb);
    // The cast to unsigned comes before the shift because an opaque colour is negative as an int
    // and would otherwise shift in sign bits. An alpha of 0 is raised to 4, while paint.color
    // keeps the value as given.
    B().penAlpha = std::max(int(static_cast<uint32_t>(argb) >> 24), kMinAlpha);
    return true;
}

bool MagicPenSkia::SetBackgroundBitmap(Bitmap* bitmap) {
    if (!m) return ORVI_FAIL(kSilentFail, E_INVALID_DATA);
    MagicBody& b = B();
    // The old spare goes first, whatever the new bitmap is like. A failure further down therefore
    // leaves the pen without a spare, and Draw then ignores events.
    if (b.spare) cairo_surface_destroy(b.spare);
    b.spare = nullptr;
    b.spareBitmap.reset();
    b.spareWidth = b.spareHeight = 0;
    if (!bitmap) return true;
    uint8_t* buffer = bitmap->Lock();
    const int width = bitmap->GetWidth(), height = bitmap->GetHeight();
    const int rowBytes = bitmap->GetRowBytes();
    cairo_surface_t* surface = SurfaceOver(buffer, width, height, rowBytes);
    if (!surface)
        return ORVI_FAIL(kFail, E_INVALID_ARG, "%s::SetSpareBitmap unusable bitmap %dx%d, %d",
                         ClassName(), width, height, rowBytes);
    std::unique_ptr<Bitmap> wrapper(new (std::nothrow) Bitmap());
    if (!wrapper ||
        !wrapper->Construct(buffer, width, height, rowBytes, Bitmap::FORMAT_ARGB32, false, false)) {
        // The body does not hold the new surface yet, so its destructor would not free it; it has
        // to be released here.
        cairo_surface_destroy(surface);
        return ORVI_FAIL(kSilentFail, E_OUT_OF_MEMORY);
    }
    // The fields are filled together, after the last step that can fail, so a spare surface is
    // never paired with the size of another bitmap.
    b.spare = surface;
    b.spareBitmap = std::move(wrapper);
    b.spareWidth = width;
    b.spareHeight = height;
    return true;
}

// These tests come before the base class dispatches the event, because the handlers below use the
// body and the event without checking them.
bool MagicPenSkia::Draw(PenEvent* event, RectF* dirtyRect) {
    if (!m) return NoBody("Draw");
    if (!event || !dirtyRect) return ORVI_FAIL(kSilentFail, E_INVALID_ARG);
    // Without a target or a spare there is nothing to reveal: the event is taken and ignored.
    if (!m->target || !m->canvas || !B().spare) {
        ORVI_FAIL(kSilentFail, E_INVALID_DATA);
        return true;
    }
    return StrokeRenderer::Draw(event, dirtyRect);
}

// Adds a circle to the clip and, when bounds is given, joins in its box grown by 4. Live pen-up
// passes null because its rectangle comes from the points instead.
void MagicPenSkia::AddCircle(Point c, double r, RectF* bounds) {
    MagicBody& b = B();
    b.clip.AddCircle(c.x, c.y, r);
    // Recording is an extra: if the list cannot grow, the entry is dropped and drawing goes on.
    if (b.trace) {
        try {
            b.trace->push_back(Circle{c.x, c.y, r});
        } catch (const std::bad_alloc&) {
        }
    }
    const RectF box{float(std::trunc(c.x - r - 4)), float(std::trunc(c.y - r - 4)),
                    float(std::trunc(c.x + r + 4)), float(std::trunc(c.y + r + 4))};
    if (bounds) JoinRect(bounds, &box);
}

void MagicPenSkia::Stamp(double w, double v, bool withEnd, RectF* bounds) {
    MagicBody& b = B();
    const double length = b.measure.GetLength();
    // A segment without length gets no circles; the negated test also turns away NaN.
    if (!(length > 0)) return;
    const double n = CalcStampCount(length, std::trunc(std::min(v, w)));
    // Widths run linearly from w to v: w = 10, v = 12 and n = 4 give 10, 10.5, 11 and 11.5. The
    // circle of width 12 is laid only withEnd; otherwise it is left to the next segment, which
    // starts at that place and width.
    const double step = w == v ? 0 : (v - w) / n;
    // The visible area is widened by the largest radius plus 8, so a circle centred outside the
    // bitmap but reaching into it is still laid.
    const double grow = std::max({w, v, 0.0}) / 2 + 8;
    const RectF& area = b.bounds;
    const RectF clip{float(area.left - grow), float(area.top - grow), float(area.right + grow),
                     float(area.bottom + grow)};
    // On a 300 by 400 bitmap the diagonal is 500, so widths above 1000 fall under the lower limit.
    const double diagonal = std::hypot(area.right - area.left, area.bottom - area.top);
    const double most =
        std::max(w, v) / 2 > diagonal ? kMaxHugeStampsPerSegment : kMaxStampsPerSegment;
    PlaceVisibleStamps(b.measure, length, n, 0, withEnd ? n : n - 1, clip, most,
                       [&](double k, PointF c) {
                           AddCircle(Point{c.x, c.y}, (w + k * step) / 2, bounds);
                       });
}

void MagicPenSkia::Composite(const RectF& rect, bool replay) {
    MagicBody& b = B();
    if (!b.target || !b.canvas || !b.spare || b.clip.Empty()) return;
    // Only where the target and the spare both have pixels.
    const double right = std::min(b.target->GetWidth(), b.spareWidth);
    const double bottom = std::min(b.target->GetHeight(), b.spareHeight);
    // Edges are rounded outwards so partly covered pixels are included: 10.3 to 20.2 becomes 10 to
    // 21. Clamping happens before the conversion to int, which keeps far values out of the casts
    // and the offsets inside both bitmaps.
    const double l = std::clamp(std::floor(double(rect.left)), 0.0, right);
    const double t = std::clamp(std::floor(double(rect.top)), 0.0, bottom);
    const double r = std::clamp(std::ceil(double(rect.right)), 0.0, right);
    const double bt = std::clamp(std::ceil(double(rect.bottom)), 0.0, bottom);
    if (!(r - l > 0) || !(bt - t > 0)) return;
    const int x0 = int(l), y0 = int(t), w = int(r - l), h = int(bt - t);
    // cairo wants pending drawing flushed before pixels are accessed directly; mark_dirty below is
    // the counterpart after writing.
    cairo_surface_flush(b.pixels);
    cairo_surface_flush(b.spare);
    // The circles' coverage of the rectangle (anti-aliased edges); a replay lays its steps'
    // coverages over one another as the live steps lay theirs.
    cairo_surface_t* mask = b.clip.Coverage(l, t, w, h, ShapePath::Style{});
    if (!mask) return;
    const uint8_t* cover = cairo_image_surface_get_data(mask);
    const int coverStride = cairo_image_surface_get_stride(mask);
    const uint8_t* spare = cairo_image_surface_get_data(b.spare);
    const int spareStride = cairo_image_surface_get_stride(b.spare);
    uint8_t* target = cairo_image_surface_get_data(b.pixels);
    const int targetStride = cairo_image_surface_get_stride(b.pixels);
    // The mask starts at the rectangle's own corner, whereas the spare and the target start at the
    // bitmap's corner. x0 and y0 are therefore applied to those two and not to the cover.
    CompositeSpare(cover, coverStride, spare, spareStride, target, targetStride, x0, y0, w, h,
                   b.penAlpha, replay);
    cairo_surface_destroy(mask);
    cairo_surface_mark_dirty(b.pixels);
    ++b.composites;
}

void MagicPenSkia::BeginStroke(Point p) {
    MagicBody& b = B();
    // All four points start at the pen-down position, so the first MovePen builds its rectangle
    // from this stroke and not from the one before.
    b.segmentStart = b.controlPoint = b.segmentEnd = b.lastPoint = p;
    b.firstPointPending = true;
    b.drawOnNext = true;
    // Nothing carries over from the stroke before: a stroke draws the same live, redrawn or
    // replayed.
    b.width = 0;
    b.lastSegment = 0;
    b.clip.Reset();
}

// Pen-down lays no circle and leaves the rectangle alone. A tap becomes visible at pen-up, through
// the firstPointPending branch.
bool MagicPenSkia::StartPen(PenEvent* event, RectF*) {
    const double x = event->getX(), y = event->getY();
    if (!UsablePoint(x, y, event->getPressure())) {
        m->drawState = STATE_ENDED;  // no usable point: no stroke
        return true;
    }
    BeginStroke(Near(x, y));
    return true;
}

// Accepted points alternate between being held back and closing a curve. After pen-down P0, P1
// sets the width and the control point, P2 is held back, and P3 draws from P0 to the middle of P1
// and P3 with P1 as control; P4 is held back and P5 draws again. A held-back point still becomes
// lastPoint, so the distance that sets the speed runs from it.
void MagicPenSkia::MoveStep(Point p, double pressure, bool live, RectF* into) {
    MagicBody& b = B();
    const double dx = std::fabs(p.x - b.lastPoint.x), dy = std::fabs(p.y - b.lastPoint.y);
    if (dx < kMinStep && dy < kMinStep) return;
    if (live) b.clip.Reset();
    const double d = std::sqrt(dx * dx + dy * dy);
    // In a replay the clip keeps the circles of earlier steps, so the step opens its own group to
    // keep its coverage apart from theirs.
    b.clip.BeginGroup();
    if (!b.drawOnNext) {
        b.drawOnNext = true;
        b.lastPoint = p;
        return;
    }
    const double f = SpeedFactor(d);
    const double s = Size();
    if (b.firstPointPending) {
        // The first accepted move takes its width straight from pressure, since there is no
        // earlier width to limit the change against.
        b.width = pressure * s;
        b.controlPoint = p;
        b.firstPointPending = false;
        b.drawOnNext = false;
        b.lastPoint = p;
        return;
    }
    // Ending at the midpoint between two control points makes the next curve leave in the
    // direction this one arrives, so the joint shows no corner.
    b.segmentEnd = Mid(p, b.controlPoint);
    b.measure.Reset();
    b.measure.MoveTo(b.segmentStart.x, b.segmentStart.y);
    b.measure.QuadTo(b.controlPoint.x, b.controlPoint.y, b.segmentEnd.x, b.segmentEnd.y);
    const double v = NextWidth(b.width, TargetWidth(f, pressure, s, b.width), kMoveStepLimit, s);
    RectF bounds;
    SetEmpty(&bounds);
    Stamp(b.width, v, false, &bounds);
    b.controlPoint = p;
    b.segmentStart = b.segmentEnd;
    b.width = v;
    b.drawOnNext = false;
    b.lastPoint = p;
    // Kept for pen-up, which takes its speed factor from this distance.
    b.lastSegment = d;
    if (live)
        Composite(bounds, false);
    else
        JoinRect(into, &bounds);
}

bool MagicPenSkia::MovePen(PenEvent* event, RectF* dirtyRect) {
    MagicBody& b = B();
    // The rectangle takes in the old segment points before the loop moves them on; read
    // afterwards, they would miss where this event's first curve began.
    RectAt(dirtyRect, b.segmentStart);
    Grow(dirtyRect, b.controlPoint);
    Grow(dirtyRect, b.segmentEnd);
    const int tool = event->getToolType();
    EachPoint(event, [&](double x, double y, double p, int) {
        const Point pt = Near(x, y);
        MoveStep(pt, PointPressure(tool, p), true, nullptr);
        Grow(dirtyRect, pt);
    });
    // Pressure stays within 0 to 1, so a circle is at most Size() wide. Half of that plus the 4
    // used in AddCircle covers circles centred anywhere on the curves.
    IncreaseRect(dirtyRect, float(Size() / 2 + 4));
    ClipTo(dirtyRect, b.bounds);
    return true;
}

void MagicPenSkia::EndGeometry(Point e, double pressure, RectF* bounds) {
    MagicBody& b = B();
    const double f = SpeedFactor(b.lastSegment);
    const double s = Size();
    b.clip.BeginGroup();
    if (b.firstPointPending) {
        // No move was accepted, so lastSegment is still 0 and f is 1. A tap with size 30 and
        // pressure 0.5 gives one circle of width 22.5.
        b.width = s * (f + pressure) / 2;
        AddCircle(b.lastPoint, b.width / 2, bounds);
        return;
    }
    b.measure.Reset();
    b.measure.MoveTo(b.segmentStart.x, b.segmentStart.y);
    // Here drawOnNext means that a point was held back since the last curve. The longer remaining
    // stretch is closed by a cubic with an extra control point halfway to the end; otherwise a
    // quadratic reaches the end directly.
    if (b.drawOnNext) {
        b.segmentEnd = Mid(e, b.controlPoint);
        b.measure.CubicTo(b.controlPoint.x, b.controlPoint.y, b.segmentEnd.x, b.segmentEnd.y, e.x,
                          e.y);
    } else {
        b.measure.QuadTo(b.controlPoint.x, b.controlPoint.y, e.x, e.y);
    }
    const double v = NextWidth(b.width, TargetWidth(f, pressure, s, b.width), kEndStepLimit, s);
    // No segment follows to lay the closing circle, so this one includes its end.
    Stamp(b.width, v, true, bounds);
    b.width = v;
}

bool MagicPenSkia::EndPen(PenEvent* event, RectF* dirtyRect) {
    MagicBody& b = B();
    Point e{event->getX(), event->getY()};
    double pressure = event->getPressure();
    // An end point that cannot be used is skipped: the stroke ends at its last accepted point.
    if (!UsablePoint(e.x, e.y, pressure)) {
        e = b.lastPoint;
        pressure = 0.5;
    }
    e = Near(e.x, e.y);
    pressure = PointPressure(event->getToolType(), pressure);
    // Circles of the last move are already in the target; leaving them in the clip would composite
    // them a second time.
    b.clip.Reset();
    // This rectangle is also the area to composite, because EndGeometry gets no bounds here. It
    // must be complete before Composite runs, and it uses the segment points as they were before
    // EndGeometry changes segmentEnd.
    RectAt(dirtyRect, b.segmentStart);
    Grow(dirtyRect, b.controlPoint);
    Grow(dirtyRect, b.segmentEnd);
    Grow(dirtyRect, e);
    IncreaseRect(dirtyRect, float(Size() / 2 + 4));
    EndGeometry(e, pressure, nullptr);
    Composite(*dirtyRect, false);
    return true;
}

// A whole stored stroke, through the curve or the straight-line steps.
bool MagicPenSkia::Redraw(PenEvent* event, RectF* dirtyRect, bool curve) {
    MagicBody& b = B();
    const int n = event->getHistorySize();
    // The history holds the stroke up to its end, and the event's own point is the pen-up.
    // Unusable leading points are skipped, and a history without a usable one fails before the
    // body is touched.
    const int first = FirstUsableHistorical(event);
    if (first >= n) return ORVI_FAIL(kSilentFail, E_INVALID_ARG);
    const int tool = event->getToolType();
    BeginStroke(Near(event->getHistoricalX(first), event->getHistoricalY(first)));
    RectF stroke;
    SetEmpty(&stroke);
    for (int i = first + 1; i < n; ++i) {
        const double x = event->getHistoricalX(i), y = event->getHistoricalY(i);
        const double p = event->getHistoricalPressure(i);
        if (!UsablePoint(x, y, p)) continue;
        if (curve)
            MoveStep(Near(x, y), PointPressure(tool, p), false, &stroke);
        else
            LineStep(Near(x, y), PointPressure(tool, p), false, &stroke);
    }
    Point e{event->getX(), event->getY()};
    double pressure = event->getPressure();
    if (!UsablePoint(e.x, e.y, pressure)) {
        e = b.lastPoint;
        pressure = 0.5;
    }
    // Still pending after the loop means no stored point moved far enough, so the stroke is a tap.
    const bool onePoint = b.firstPointPending;
    if (onePoint) {
        // One circle at the first point: the rectangle is its own.
        b.clip.Reset();
        SetEmpty(&stroke);
    }
    if (curve)
        EndGeometry(Near(e.x, e.y), PointPressure(tool, pressure), &stroke);
    else
        EndLineGeometry(Near(e.x, e.y), PointPressure(tool, pressure), &stroke);
    if (onePoint)
        *dirtyRect = stroke;
    else
        JoinRect(dirtyRect, &stroke);
    // The circles of the whole stroke go to the target in this one pass, over the joined rectangle
    // of its steps.
    Composite(stroke, true);
    return true;
}

bool MagicPenSkia::RedrawCurve(PenEvent* event, RectF* dirtyRect) {
    return Redraw(event, dirtyRect, true);
}

bool MagicPenSkia::StartPen_NoCurve(PenEvent* event, RectF* dirtyRect) {
    return StartPen(event, dirtyRect);
}

void MagicPenSkia::LineStep(Point p, double pressure, bool live, RectF* into) {
    MagicBody& b = B();
    if (std::fabs(p.x - b.lastPoint.x) < kMinStep && std::fabs(p.y - b.lastPoint.y) < kMinStep)
        return;
    const double t = pressure * Size();
    if (b.firstPointPending) {
        // Start and end width are equal on the first line, so it has no taper.
        b.width = t;
        b.firstPointPending = false;
    }
    if (live) b.clip.Reset();
    b.clip.BeginGroup();
    b.measure.Reset();
    b.measure.MoveTo(b.lastPoint.x, b.lastPoint.y);
    b.measure.LineTo(p.x, p.y);
    RectF bounds;
    SetEmpty(&bounds);
    Stamp(b.width, t, false, &bounds);
    b.width = t;
    b.lastPoint = p;
    if (live)
        Composite(bounds, false);
    else
        JoinRect(into, &bounds);
}

bool MagicPenSkia::MovePen_NoCurve(PenEvent* event, RectF* dirtyRect) {
    // LineStep moves lastPoint, so the start of this event's first line has to be taken before the
    // loop.
    RectAt(dirtyRect, B().lastPoint);
    const int tool = event->getToolType();
    EachPoint(event, [&](double x, double y, double p, int) {
        const Point pt = Near(x, y);
        LineStep(pt, PointPressure(tool, p), true, nullptr);
        Grow(dirtyRect, pt);
    });
    IncreaseRect(dirtyRect, float(Size() / 2 + 4));
    return true;
}

// A tap gives one circle of pressure times size. If the end equals the last point, Stamp finds no
// length, the clip stays empty and Composite returns without drawing.
void MagicPenSkia::EndLineGeometry(Point e, double pressure, RectF* bounds) {
    MagicBody& b = B();
    const double t = pressure * Size();
    b.clip.BeginGroup();
    if (b.firstPointPending) {
        AddCircle(b.lastPoint, t / 2, bounds);
        return;
    }
    b.measure.Reset();
    b.measure.MoveTo(b.lastPoint.x, b.lastPoint.y);
    b.measure.LineTo(e.x, e.y);
    Stamp(b.width, t, false, bounds);
    b.width = t;
}

bool MagicPenSkia::EndPen_NoCurve(PenEvent* event, RectF* dirtyRect) {
    MagicBody& b = B();
    Point e{event->getX(), event->getY()};
    double pressure = event->getPressure();
    if (!UsablePoint(e.x, e.y, pressure)) {
        e = b.lastPoint;
        pressure = 0.5;
    }
    e = Near(e.x, e.y);
    b.clip.Reset();
    // A straight last segment lies between these two points, so they suffice for the rectangle
    // that Composite uses below.
    RectAt(dirtyRect, b.lastPoint);
    Grow(dirtyRect, e);
    IncreaseRect(dirtyRect, float(Size() / 2 + 4));
    EndLineGeometry(e, PointPressure(event->getToolType(), pressure), nullptr);
    Composite(*dirtyRect, false);
    return true;
}

bool MagicPenSkia::RedrawPen_NoCurve(PenEvent* event, RectF* dirtyRect) {
    return Redraw(event, dirtyRect, false);
}

}  // namespace Orvi
