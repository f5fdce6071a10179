/*
 * Draws ink strokes as rows of filled circles along curves or straight lines, with a width that
 * follows pressure and, on curves, speed. Usable points go to AddCurvePoint or AddLinePoint, which
 * set one segment in the body's path measure; StampSegment collects circles along it and
 * FlushStamps fills them onto the canvas. A live stroke runs through start, moves and end, while a
 * redraw takes one event's history through the same add and end methods. The state between calls
 * lives in the body, so a start or redraw resets it before adding points. Once the body is marked
 * saturated, circles are dropped until a new stroke, bitmap or colour clears the mark.
 */
#include "OrviInkPenSkia.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "orvi/EngineUtil.h"
#include "orvi/PenEvent.h"
#include "orvi/PenPoints.h"

namespace Orvi {

namespace {

// Circles added to one segment at most: far more than any segment that lies on a bitmap needs
// (a curve crossing a 1080 x 1920 page at the smallest spacing takes about 1,100), a bound for
// damaged strokes and absurd sizes, whose circles are then spread over the visible stretch.
constexpr double kMaxStampsPerSegment = 8192;
// Takes the place of the limit above once a circle's radius exceeds the bitmap's diagonal.
constexpr double kMaxHugeStampsPerSegment = 64;
// Circles collected before a replay or a straight stroke draws them.
constexpr int kFlushCount = 50;
// Accepted points move at least this far in x or y from the last one.
constexpr double kMinStep = 1.5;
// The ink pen's blur (a mask filter of radius 0.3, normal style).
constexpr float kBlurRadius = 0.3f;

}  // namespace

// A failed allocation comes back as null instead of an exception, and the caller has to deal with
// it. The defaults are opaque black and a width of 10.
std::unique_ptr<StrokeRenderer::Body> InkPenSkia::NewBody() {
    auto body = std::unique_ptr<InkBody>(new (std::nothrow) InkBody());
    if (!body) return nullptr;
    body->paint.color = 0xFF000000;
    body->paint.strokeWidth = 10;
    body->paint.blurRadius = kBlurRadius;
    return body;
}

double InkPenSkia::SpeedPressure(double d) {
    if (d < 4.2) return 1.0;
    if (d < 9.5) return 1.0 - 0.4 * (d - 4.2) / 5.3;
    if (d < 35) return 0.6 - 0.5 * (d - 9.5) / 25.5;
    return 0.1;
}

// Aims at the mean of the present width and size x (p + s) / 2, then moves at most 1 toward it and
// stays at or above a tenth of the size. With size 10, width 4, p 0.8 and s 1 the target is (9 +
// 4) / 2 = 6.5, so the next width is 5.
double InkPenSkia::NextWidth(double w, double p, double s, double size) {
    const double floor = size / 10;
    const double target = (size * (p + s) / 2 + w) / 2;
    if (std::fabs(w - target) > 1) {
        const double next = target < w ? w - 1 : w + 1;
        return next < floor ? floor : next;
    }
    // A falling width already under 1 loses a fixed 0.5, however near the target is: at size 3, a
    // width of 0.9 with target 0.8 becomes 0.4, just above the floor of 0.3.
    if (target < w && w < 1) return std::max(w - 0.5, floor);
    return std::max(target, floor);
}

// The mark belongs to what was drawn on the previous bitmap, so it must not stop drawing on the
// new one. The test of m has to come before B() is used.
bool InkPenSkia::SetBitmap(Bitmap* bitmap) {
    if (m) B().saturated = false;
    return StrokeRenderer::SetBitmap(bitmap);
}

// Circles in another colour can change pixels again, so drawing is switched back on.
bool InkPenSkia::SetColor(int argb) {
    if (m) B().saturated = false;
    return StrokeRenderer::SetColor(argb);
}

// Draws the collected circles in one fill. When Fill reports true the body is marked, and later
// calls just empty the collection, since AddStamp goes on collecting either way.
void InkPenSkia::FlushStamps() {
    InkBody& b = B();
    if (b.saturated) {
        b.stamps.Reset();
        return;
    }
    if (b.stamps.Fill(b.canvas, b.target->GetWidth(), b.target->GetHeight(), b.paint.color,
                      BlurSigma(b.paint.blurRadius)))
        b.saturated = true;
}

// Collects a circle without drawing it; nothing shows until FlushStamps. The radius is at least 1,
// so thin strokes stay visible. Callers that work out their rectangle from the stroke's points
// pass null bounds.
void InkPenSkia::AddStamp(Point c, double radius, RectF* bounds) {
    const double r = std::max(radius, 1.0);
    B().stamps.AddCircle(c.x, c.y, r);
    ++B().circlesAdded;
    // The circle's rectangle in whole pixels (toward zero) with a margin of 4.
    const RectF box{
        static_cast<float>(std::trunc(c.x - r - 4)), static_cast<float>(std::trunc(c.y - r - 4)),
        static_cast<float>(std::trunc(c.x + r + 4)), static_cast<float>(std::trunc(c.y + r + 4))};
    if (bounds) JoinRect(bounds, &box);
}

// Lays circles along the path now held in the measure, their widths running from w0 toward w1.
// Circle i sits at i x length / n for i from 0 to n - 1, so the far end is left out: length 20
// with n = 5 gives 0, 4, 8, 12 and 16. The caller must fill the measure first and flush whatever
// is left over.
void InkPenSkia::StampSegment(double w0, double w1, bool flushEvery50, RectF* bounds) {
    InkBody& b = B();
    if (b.saturated) return;
    const double length = b.measure.GetLength();
    // Written this way round so that a NaN length leaves too; a length of 0 would be divided by
    // further down.
    if (!(length > 0)) return;
    const double n = CalcStampCount(length, std::trunc(std::min(w0, w1)));
    const double step = CalcWidthStep(w0, w1, n, std::fabs(w0 - w1));
    // Only circles whose centres lie within the bitmap grown by the larger width (and the blur)
    // can touch it.
    const double grow = std::max({w0, w1, 1.0}) + 4;
    const RectF clip{
        static_cast<float>(b.bounds.left - grow), static_cast<float>(b.bounds.top - grow),
        static_cast<float>(b.bounds.right + grow), static_cast<float>(b.bounds.bottom + grow)};
    std::vector<PathMeasure::Span>& spans = b.spans;
    spans.clear();
    b.measure.GetSpansWithin(clip, spans);
    // The circle indexes of each stretch: circle i lies at i x length / n.
    double total = 0;
    for (auto& s : spans) {
        // Distances become circle indexes, rounded inward. With length 20 and n = 5, a stretch
        // from 5 to 13 keeps circles 2 and 3, at 8 and 12. A stretch that falls between two
        // circles ends up with end below start and counts for nothing.
        s.start = std::ceil(s.start * n / length);
        s.end = std::min(std::floor(s.end * n / length), n - 1);
        if (s.end >= s.start) total += s.end - s.start + 1;
    }
    // Circles larger than the whole bitmap differ little from their neighbours there: a few
    // spread along the stretch draw the same.
    const double diagonal =
        std::hypot(b.bounds.right - b.bounds.left, b.bounds.bottom - b.bounds.top);
    const double most =
        std::max(w0, w1) / 2 > diagonal ? kMaxHugeStampsPerSegment : kMaxStampsPerSegment;
    // Too many circles are thinned evenly instead of cut off at the end: 20,000 against a limit of
    // 8,192 gives a stride of 3, so every third one is laid.
    const double stride = std::max(1.0, std::ceil(total / most));
    for (const auto& s : spans) {
        if (!(s.end >= s.start)) continue;
        // Counted in whole steps: far along a huge segment, adding 1 to i changes nothing.
        const auto steps =
            static_cast<int64_t>(std::min((s.end - s.start) / stride, kMaxStampsPerSegment));
        for (int64_t k = 0; k <= steps; ++k) {
            const double i = s.start + double(k) * stride;
            PointF pos;
            if (!b.measure.GetPosTan(i * length / n, &pos, nullptr)) return;
            // The width follows the index i, not the loop's k, so the taper stays right when the
            // stride skips circles.
            AddStamp(Point{pos.x, pos.y}, (w0 + i * step) / 2, bounds);
            // The count runs on across segments, so a batch may hold circles from several of them;
            // the caller draws the last, unfilled batch.
            if (flushEvery50 && ++b.stampCount >= kFlushCount) {
                FlushStamps();
                b.stampCount = 0;
            }
        }
    }
}

bool InkPenSkia::StartPen(PenEvent* event, RectF* dirtyRect) {
    InkBody& b = B();
    const Point down{event->getX(), event->getY()};
    if (!UsablePoint(down.x, down.y, event->getPressure())) {
        b.drawState = STATE_ENDED;  // no usable point: no stroke
        return true;
    }
    // A finger's pressures are made up as the stroke goes. This sets where the first distance is
    // measured from and holds the first eight points at 0.5.
    if (IsFingerInput(event)) {
        event->setToolType(PenEvent::TOOLTYPE_ORVI);
        b.synthPoint = down;
        b.synthPressure = 0.5;
        b.plainPoints = 8;
    }
    // All four points start at the down, so the rectangle a first move builds from them is valid
    // before any segment exists.
    b.segmentStart = b.controlPoint = b.midPoint = b.lastPoint = down;
    b.saturated = false;
    b.firstPoint = true;
    b.closeNext = true;
    b.stampCount = 0;
    b.stamps.Reset();
    Grow(dirtyRect, down);
    RectF stamp{};
    // A dot of radius 1 goes down at once, so the pen shows a mark before it has moved.
    AddStamp(down, 1.0, &stamp);
    JoinRect(dirtyRect, &stamp);
    ClipTo(dirtyRect, b.bounds);
    FlushStamps();
    return true;
}

// Replaces the pressures in the event itself and marks it as the tablet tool. Each value moves at
// most 0.4 toward a target set by the distance, is averaged with 0.5 and held at 0.4 or above, so
// results stay within 0.4 to 0.75. From 0.5 a jump of 25 pixels gives 0.1, averaged to 0.3 and
// raised to 0.4; a slow point gives 0.9, averaged to 0.7.
void InkPenSkia::SynthesisePressures(PenEvent* event) {
    InkBody& b = B();
    event->setToolType(PenEvent::TOOLTYPE_ORVI);
    EachPoint(event, [&](double x, double y, double, int index) {
        const double d = Distance(b.synthPoint, Point{x, y});
        double target;
        if (d < 3)
            target = 1.0;
        else if (d < 7)
            target = 1.0 - 0.4 * (d - 3) / 4;
        else if (d < 20)
            target = 0.6 - 0.5 * (d - 7) / 13;
        else
            target = 0.1;
        const double step = std::clamp(target - b.synthPressure, -0.4, 0.4);
        b.synthPressure = (b.synthPressure + step + 0.5) / 2;
        if (b.synthPressure < 0.4) b.synthPressure = 0.4;
        // Overrides the value just worked out, so the ninth point also starts its change from 0.5.
        if (b.plainPoints > 0) {
            b.plainPoints -= 1;
            b.synthPressure = 0.5;
        }
        // A negative index stands for the event's own point, which is not part of the history.
        if (index >= 0)
            event->setHistoricalPressure(index, static_cast<float>(b.synthPressure));
        else
            event->setPressure(static_cast<float>(b.synthPressure));
        b.synthPoint = Point{x, y};
    });
}

bool InkPenSkia::MovePen(PenEvent* event, RectF* dirtyRect) {
    InkBody& b = B();
    // The next curve begins where the last one ended, which may lie far from this event's points,
    // so the rectangle starts from the points kept in the body.
    RectAt(dirtyRect, b.segmentStart);
    Grow(dirtyRect, b.controlPoint);
    Grow(dirtyRect, b.midPoint);
    // Has to come before the tool and the pressures are read, because it overwrites both in the
    // event.
    if (IsFingerInput(event)) SynthesisePressures(event);
    const int tool = event->getToolType();
    EachPoint(event, [&](double x, double y, double pressure, int) {
        // The circles' own rectangle is dropped: a curve stays within the hull of its points, so
        // their box, grown below by half the size plus 4, serves instead.
        RectF scratch{};
        AddCurvePoint(x, y, PointPressure(tool, pressure), false, &scratch);
        Grow(dirtyRect, Point{x, y});
    });
    IncreaseRect(dirtyRect, static_cast<float>(Size() / 2 + 4));
    ClipTo(dirtyRect, b.bounds);
    return true;
}

// Turns accepted points into quadratic curves. After the down, the first sets the starting width
// and the control point; from then on points are held back and closing in turn. For a down D and
// points A, B and C, B draws nothing and C draws a curve from D, bent by A, to the midpoint of A
// and C.
void InkPenSkia::AddCurvePoint(double x, double y, double p, bool batched, RectF* bounds) {
    InkBody& b = B();
    if (std::fabs(x - b.lastPoint.x) < kMinStep && std::fabs(y - b.lastPoint.y) < kMinStep) return;
    const Point pt{x, y};
    const double s = SpeedPressure(Distance(b.lastPoint, pt));
    // The held-back point still becomes the last one, so the closing point's speed is measured
    // over one step, not two.
    if (!b.closeNext) {
        b.lastPoint = pt;
        b.closeNext = true;
        return;
    }
    if (b.firstPoint) {
        b.width = p * Size();
        b.controlPoint = pt;
        b.firstPoint = false;
        b.closeNext = false;
        b.lastPoint = pt;
        return;
    }
    // Ending halfway between the old and the new control point keeps the line smooth: the next
    // curve leaves this midpoint in the direction in which this one arrives.
    b.midPoint = Mid(pt, b.controlPoint);
    b.measure.Reset();
    b.measure.MoveTo(b.segmentStart.x, b.segmentStart.y);
    b.measure.QuadTo(b.controlPoint.x, b.controlPoint.y, b.midPoint.x, b.midPoint.y);
    const double next = NextWidth(b.width, p, s, Size());
    if (batched) {
        // A replay lays each segment's blur over the others and draws once per batch.
        b.stamps.BeginGroup();
        StampSegment(b.width, next, true, nullptr);
    } else {
        if (bounds) SetRect(bounds, 0, 0, 0, 0);
        StampSegment(b.width, next, false, bounds);
        FlushStamps();
    }
    b.controlPoint = pt;
    b.segmentStart = b.midPoint;
    b.width = next;
    b.closeNext = false;
    b.lastPoint = pt;
}

// Draws what remains between the last midpoint and the end e, and reports the rectangle without
// clipping it.
void InkPenSkia::EndCurve(Point e, double p, RectF* dirtyRect) {
    InkBody& b = B();
    const double s = SpeedPressure(Distance(b.lastPoint, e));
    RectAt(dirtyRect, b.segmentStart);
    Grow(dirtyRect, b.controlPoint);
    Grow(dirtyRect, b.midPoint);
    Grow(dirtyRect, e);
    IncreaseRect(dirtyRect, static_cast<float>(Size() / 2 + 4));
    // No point was accepted, so this is a tap: one circle at the down point with a radius of a
    // quarter of the size, 2.5 at size 10, whatever the pressure.
    if (b.firstPoint) {
        b.width = Size() * 0.5;
        AddStamp(b.lastPoint, b.width / 2, nullptr);
        FlushStamps();
        return;
    }
    b.measure.Reset();
    b.measure.MoveTo(b.segmentStart.x, b.segmentStart.y);
    // When closeNext is set, a point has been held back since the last curve, and the longer way
    // to the end is drawn as a cubic with the midpoint toward e as its second control point.
    // Otherwise a quadratic is enough.
    if (b.closeNext) {
        b.midPoint = Mid(b.controlPoint, e);
        b.measure.CubicTo(b.controlPoint.x, b.controlPoint.y, b.midPoint.x, b.midPoint.y, e.x, e.y);
    } else {
        b.measure.QuadTo(b.controlPoint.x, b.controlPoint.y, e.x, e.y);
    }
    const double next = NextWidth(b.width, p, s, Size());
    StampSegment(b.width, next, false, nullptr);
    b.width = next;
    FlushStamps();
}

bool InkPenSkia::EndPen(PenEvent* event, RectF* dirtyRect) {
    InkBody& b = B();
    if (IsFingerInput(event)) {
        event->setToolType(PenEvent::TOOLTYPE_ORVI);
        // A lifted finger counts as nearly no pressure, which pulls the last width down.
        event->setPressure(0.1f);
    }
    Point e{event->getX(), event->getY()};
    double pressure = event->getPressure();
    // An end point that cannot be used is skipped: the stroke ends at its last accepted point.
    if (!UsablePoint(e.x, e.y, pressure)) {
        e = b.lastPoint;
        // The pressure is replaced along with the point, since it may be the value that ruled the
        // point out.
        pressure = 0.5;
    }
    EndCurve(e, PointPressure(event->getToolType(), pressure), dirtyRect);
    return true;
}

// Replays a whole stroke from one event: the first usable history point is the down, the rest are
// moves and the event's own point is the up. Without a usable history point it fails with
// E_INVALID_ARG.
bool InkPenSkia::RedrawCurve(PenEvent* event, RectF*) {
    InkBody& b = B();
    const int n = event->getHistorySize();
    const int tool = event->getToolType();
    const int first = FirstUsableHistorical(event);
    if (first == n) return ORVI_FAIL(kSilentFail, E_INVALID_ARG);
    const Point start{event->getHistoricalX(first), event->getHistoricalY(first)};
    b.segmentStart = b.lastPoint = b.controlPoint = b.midPoint = start;
    b.saturated = false;
    b.firstPoint = true;
    b.closeNext = true;
    b.stampCount = 0;
    b.stamps.Reset();
    for (int i = first + 1; i < n; ++i) {
        const double x = event->getHistoricalX(i), y = event->getHistoricalY(i);
        const double p = event->getHistoricalPressure(i);
        if (UsablePoint(x, y, p)) AddCurvePoint(x, y, PointPressure(tool, p), true, nullptr);
    }
    // Draws the circles left from the last batch of fewer than 50 before the end piece starts its
    // own collection.
    if (b.stampCount > 0) FlushStamps();
    b.stamps.Reset();
    // The end, as an up event of the same tool at the event's point would end it: a finger's
    // up counts with pressure 0.1.
    Point e{event->getX(), event->getY()};
    double pressure = event->getPressure();
    if (tool == PenEvent::TOOLTYPE_FINGER) pressure = 0.1;
    if (!UsablePoint(e.x, e.y, pressure)) {
        e = b.lastPoint;
        pressure = 0.5;
    }
    // EndPen switches a finger to the tablet tool before it asks for the pressure; doing the same
    // here gives the 0.1 the same treatment.
    const int endTool = tool == PenEvent::TOOLTYPE_FINGER ? PenEvent::TOOLTYPE_ORVI : tool;
    RectF scratch{};
    EndCurve(e, PointPressure(endTool, pressure), &scratch);
    return true;
}

// Draws nothing and leaves the rectangle alone; the first mark comes with an accepted move or the
// up.
bool InkPenSkia::StartPen_NoCurve(PenEvent* event, RectF*) {
    InkBody& b = B();
    const Point down{event->getX(), event->getY()};
    if (!UsablePoint(down.x, down.y, event->getPressure())) {
        b.drawState = STATE_ENDED;
        return true;
    }
    b.lastPoint = down;
    b.saturated = false;
    b.firstPoint = true;
    b.stampCount = 0;
    b.stamps.Reset();
    return true;
}

// Every accepted point draws a straight segment from the one before. The width is the pressure
// times the size, without the limits of NextWidth, and the first segment keeps one width
// throughout because both its ends use the same pressure.
void InkPenSkia::AddLinePoint(double x, double y, double p) {
    InkBody& b = B();
    if (std::fabs(x - b.lastPoint.x) < kMinStep && std::fabs(y - b.lastPoint.y) < kMinStep) return;
    if (b.firstPoint) {
        b.width = p * Size();
        b.firstPoint = false;
    }
    b.measure.Reset();
    b.measure.MoveTo(b.lastPoint.x, b.lastPoint.y);
    b.measure.LineTo(x, y);
    const double next = p * Size();
    b.stamps.BeginGroup();
    StampSegment(b.width, next, true, nullptr);
    b.width = next;
    b.lastPoint = Point{x, y};
}

bool InkPenSkia::MovePen_NoCurve(PenEvent* event, RectF* dirtyRect) {
    InkBody& b = B();
    // The first line starts at the last accepted point of an earlier event, so the rectangle must
    // take it in.
    RectAt(dirtyRect, b.lastPoint);
    const int tool = event->getToolType();
    EachPoint(event, [&](double x, double y, double pressure, int) {
        AddLinePoint(x, y, PointPressure(tool, pressure));
        Grow(dirtyRect, Point{x, y});
    });
    // Draws the unfilled batch as well, so the stroke on the bitmap keeps up with each event.
    FlushStamps();
    b.stampCount = 0;
    IncreaseRect(dirtyRect, static_cast<float>(Size() / 2 + 4));
    return true;
}

void InkPenSkia::EndLine(Point e, double p, RectF* dirtyRect) {
    InkBody& b = B();
    RectAt(dirtyRect, b.lastPoint);
    Grow(dirtyRect, e);
    IncreaseRect(dirtyRect, static_cast<float>(Size() / 2 + 4));
    // A tap is drawn at the end point, not at the down, and follows the pressure: size 10 at 0.25
    // gives a radius of 1.25.
    if (b.firstPoint) {
        AddStamp(e, Size() * p / 2, nullptr);
    } else {
        b.measure.Reset();
        b.measure.MoveTo(b.lastPoint.x, b.lastPoint.y);
        b.measure.LineTo(e.x, e.y);
        b.stamps.BeginGroup();
        StampSegment(b.width, Size() * p, true, nullptr);
    }
    FlushStamps();
    b.stampCount = 0;
}

// Unlike EndPen, this leaves a finger's tool and pressure in the event as they are, and
// PointPressure settles the value.
bool InkPenSkia::EndPen_NoCurve(PenEvent* event, RectF* dirtyRect) {
    InkBody& b = B();
    Point e{event->getX(), event->getY()};
    double pressure = event->getPressure();
    if (!UsablePoint(e.x, e.y, pressure)) {
        e = b.lastPoint;
        pressure = 0.5;
    }
    EndLine(e, PointPressure(event->getToolType(), pressure), dirtyRect);
    return true;
}

// The straight-line counterpart of RedrawCurve: batches of 50 run across the whole history, and
// the end takes the tool unchanged, as EndPen_NoCurve does.
bool InkPenSkia::RedrawPen_NoCurve(PenEvent* event, RectF*) {
    InkBody& b = B();
    const int n = event->getHistorySize();
    const int tool = event->getToolType();
    const int first = FirstUsableHistorical(event);
    if (first == n) return ORVI_FAIL(kSilentFail, E_INVALID_ARG);
    b.lastPoint = Point{event->getHistoricalX(first), event->getHistoricalY(first)};
    b.saturated = false;
    b.firstPoint = true;
    b.stampCount = 0;
    b.stamps.Reset();
    for (int i = first + 1; i < n; ++i) {
        const double x = event->getHistoricalX(i), y = event->getHistoricalY(i);
        const double p = event->getHistoricalPressure(i);
        if (UsablePoint(x, y, p)) AddLinePoint(x, y, PointPressure(tool, p));
    }
    FlushStamps();
    b.stampCount = 0;
    Point e{event->getX(), event->getY()};
    double pressure = event->getPressure();
    if (!UsablePoint(e.x, e.y, pressure)) {
        e = b.lastPoint;
        pressure = 0.5;
    }
    RectF scratch{};
    EndLine(e, PointPressure(tool, pressure), &scratch);
    return true;
}

}  // namespace Orvi
