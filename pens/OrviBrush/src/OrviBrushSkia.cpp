/*
 * Turns pen events into filled shapes under a small blur. A curved stroke goes through BeginCurve,
 * AddBrushPoint and EndCurve, a straight one through AddLinePoint and EndLine, and the live
 * handlers and the redraws share these routines. The pieces gather in the body's stamps shape
 * until Flush fills them into the target and empties it. What one point leaves for the next
 * (widths, offset points, two alternating outlines) lives in the body too, so a stroke has to be
 * started before points are added, and ended to draw its last half segment.
 */
#include "OrviBrushSkia.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "orvi/EngineUtil.h"
#include "orvi/PenEvent.h"
#include "orvi/PenPoints.h"
#include "orvi/StampPath.h"

namespace Orvi {

namespace {

// Circles collected before a draw.
constexpr int kFlushCount = 50;
// Accepted points move at least this far in x or y from the last one.
constexpr double kMinStep = 1.5;
// The brush's blur (a mask filter of radius 1.25, solid style).
constexpr float kBlurRadius = 1.25f;
// Sizes are drawn at most this large, and points are kept within this margin around the bitmap:
// both far beyond anything a bitmap shows, and well inside cairo's coordinates.
constexpr double kMaxDrawSize = 1 << 20;
constexpr double kFarMargin = 1 << 20;
// Circles laid on one segment at most (far more than a segment across a page needs); circles
// larger than the whole bitmap are spread fewer to a segment.
constexpr double kMaxStampsPerSegment = 8192;
constexpr double kMaxHugeStampsPerSegment = 64;
// Joints of ribbons turning by more than this (the angle at the joint below it) get a circle.
constexpr double kJointAngle = 165;

using Point = BrushSkia::Point;

}  // namespace

std::unique_ptr<StrokeRenderer::Body> BrushSkia::NewBody() {
    auto body = std::unique_ptr<BrushBody>(new (std::nothrow) BrushBody());
    if (!body) return nullptr;
    body->paint.color = 0xFF000000;
    body->paint.strokeWidth = 0;
    body->paint.blurRadius = kBlurRadius;
    return body;
}

// Gives the number of steps in a segment: the whole spacings that fit, at least 2, plus 1. Length
// 20 with width 5 uses spacing 2 and gives 10 + 1 = 11; length 3 with width 12 uses spacing 4,
// fits none and still gives 3. Callers can therefore divide by the result.
double BrushSkia::CalcStampCount(double length, double m) {
    double spacing;
    if (m <= 5)
        spacing = 2;
    else if (m <= 10)
        spacing = 3;
    else if (m <= 15)
        spacing = 4;
    else if (m <= 20)
        spacing = 5;
    else if (m <= 30)
        spacing = 6;
    else if (m <= 40)
        spacing = 7;
    else if (m <= 55)
        spacing = 8;
    else if (m <= 80)
        spacing = 9;
    else
        spacing = 10;
    return std::max(std::trunc(length / spacing), 2.0) + 1;
}

// After 0.5 a reading of 1.0 comes out as 0.55 and a reading of 0 as 0.45. p has to be 0 or above
// already: while previous is 0, nothing here raises a negative one.
float BrushSkia::LimitPressure(float p, float previous) {
    // Tablets report 0 at first contact: limiting against 0 would hold a stroke at its thinnest,
    // so the limit starts with the first pressure above 0.
    if (previous > 0) p = std::clamp(p, 0.9f * previous, 1.1f * previous);
    return std::min(p, 1.0f);
}

double BrushSkia::Size() const {
    return std::min<double>(m->paint.strokeWidth, kMaxDrawSize);
}

// With a right edge at 64, an x of 1e30 becomes 1048640. std::clamp hands a NaN back unchanged, so
// this does not replace the UsablePoint test.
Point BrushSkia::Near(double x, double y) const {
    const RectF& b = m->bounds;
    return Point{std::clamp(x, b.left - kFarMargin, b.right + kFarMargin),
                 std::clamp(y, b.top - kFarMargin, b.bottom + kFarMargin)};
}

// The trace vector belongs to the caller and has to outlive the strokes recorded into it. When it
// cannot grow, the piece is missing from the trace but is still drawn.
void BrushSkia::Record(Piece::Kind kind, double x, double y, double r) {
    if (!B().trace) return;
    try {
        B().trace->push_back(Piece{kind, x, y, r});
    } catch (const std::bad_alloc&) {
    }
}

void BrushSkia::Flush() {
    BrushBody& b = B();
    if (b.stamps.Empty()) return;
    ShapePath::Style style;
    style.argb = b.paint.color;
    style.sigma = BlurSigma(b.paint.blurRadius);
    style.antialias = false;
    style.solid = true;
    b.stamps.Fill(b.canvas, b.target->GetWidth(), b.target->GetHeight(), style);
    b.stamps.Reset();
    ++b.draws;
}

// Adds one circle and flushes on every fiftieth call, so long chains do not pile up. A radius of 0
// adds no circle but still counts. The flush takes along any ribbons waiting in the same shape.
void BrushSkia::AddStamp(Point c, double radius) {
    BrushBody& b = B();
    if (radius > 0) {
        b.stamps.AddCircle(c.x, c.y, radius);
        Record(Piece::STAMP, c.x, c.y, radius);
    }
    if (++b.stampCount > kFlushCount - 1) {
        b.stampCount = 0;
        Flush();
    }
}

// The outline is not drawn here: it stays in its buffer, and if the next piece is a ribbon, that
// ribbon appends it through Other(). The copy in measure is what StampSegment walks along, so this
// has to run first.
void BrushSkia::SegmentOutline(Point start, Point control, Point end) {
    BrushBody& b = B();
    ShapePath& outline = Current();
    outline.Reset();
    outline.MoveTo(start.x, start.y);
    outline.QuadTo(control.x, control.y, end.x, end.y);
    b.measure.Reset();
    b.measure.MoveTo(start.x, start.y);
    b.measure.QuadTo(control.x, control.y, end.x, end.y);
}

// Lays circles along the measured curve, their widths running evenly from w0 + 1 to wt + 1. For
// length 20 from width 10 to 8, the smaller width gives spacing 3 and n = 7, so eight circles
// shrink from radius 5.5 to 4.5. Spacing by the smaller width keeps the thin end from breaking
// into dots.
void BrushSkia::StampSegment(double w0, double wt) {
    BrushBody& b = B();
    const double length = b.measure.GetLength();
    if (!(length > 0)) return;
    const double n = CalcStampCount(length, std::trunc(std::min(w0, wt)));
    // Only circles whose centres lie within the bitmap grown by the larger radius (and the
    // blur) can touch it.
    const double grow = std::max(w0, wt) / 2 + 1 + 8;
    const RectF& bounds = b.bounds;
    const RectF clip{float(bounds.left - grow), float(bounds.top - grow),
                     float(bounds.right + grow), float(bounds.bottom + grow)};
    // On a 64 by 64 bitmap the diagonal is about 90.5, so above a width of about 181 the lower
    // limit of 64 circles applies; one such circle centred on the bitmap already covers all of it.
    const double diagonal = std::hypot(bounds.right - bounds.left, bounds.bottom - bounds.top);
    const double most =
        std::max(w0, wt) / 2 > diagonal ? kMaxHugeStampsPerSegment : kMaxStampsPerSegment;
    PlaceVisibleStamps(b.measure, length, n, 0, n, clip, most, [&](double i, PointF c) {
        AddStamp(Point{c.x, c.y}, (w0 + 1 + i * (wt - w0) / n) / 2);
    });
}

// Puts every remembered point on the down position. With priorPoint there, the first ribbon's
// joint angle comes out as 180 degrees and gets no circle.
void BrushSkia::BeginCurve(Point down, double pressure) {
    BrushBody& b = B();
    b.lastPoint = b.priorPoint = b.segmentStart = b.midPoint = b.upperMid = b.lowerMid = down;
    b.upperEnd = b.lowerEnd = down;
    // Has to come before PressureWidth, which reads the size. The setting itself changes, so
    // GetSize reports 1 afterwards. At size 1 and pressure 0 the width would be 0.5, and the floor
    // below lifts it to 1.
    if (GetSize() < 1) SetSize(1);
    b.prevPressure = float(pressure);
    b.width = std::max(PressureWidth(b.prevPressure), 1.0);
    // The first ribbon appends the other outline too, so what an earlier stroke left there has to
    // go.
    b.outlineA.Reset();
    b.outlineB.Reset();
    b.stamps.Reset();
    b.currentIsB = false;
    b.firstSegment = true;
    b.stampCount = 0;
}

bool BrushSkia::StartPen(PenEvent* event, RectF*) {
    BrushBody& b = B();
    const double x = event->getX(), y = event->getY();
    if (!UsablePoint(x, y, event->getPressure())) {
        b.drawState = STATE_ENDED;  // no usable point: no stroke
        return true;
    }
    const Point down = Near(x, y);
    // Changes the event before its tool and pressure are read below. The next eight finger points
    // then keep pressure 0.5 whatever their distance.
    if (IsFingerInput(event)) {
        event->setToolType(PenEvent::TOOLTYPE_ORVI);
        event->setPressure(0.5f);
        b.synthPoint = down;
        b.synthPressure = 0.5f;
        b.plainPoints = 8;
    }
    BeginCurve(down, PointPressure(event->getToolType(), event->getPressure()));
    return true;
}

void BrushSkia::SynthesisePressures(PenEvent* event) {
    BrushBody& b = B();
    event->setToolType(PenEvent::TOOLTYPE_ORVI);
    EachPoint(event, [&](double x, double y, double, int index) {
        const Point pt = Near(x, y);
        const double d = Distance(b.synthPoint, pt);
        // Slow movement presses harder: the target is 1 below 3 pixels, falls evenly to 0.6 at 7
        // and to 0.1 at 20. A distance of 5 gives 1 - 0.4 x 2 / 4 = 0.8, and 13.5 gives 0.6 - 0.5
        // x 6.5 / 13 = 0.35.
        float target;
        if (d < 3)
            target = 1.0f;
        else if (d < 7)
            target = float(1.0 - 0.4 * (d - 3) / 4);
        else if (d < 20)
            target = float(0.6 - 0.5 * (d - 7) / 13);
        else
            target = 0.1f;
        const float step = std::clamp(target - b.synthPressure, -0.4f, 0.4f);
        float pressure = b.synthPressure + step;
        b.synthPressure += step;
        if (b.synthPressure + step < 0.3f) {
            pressure = 0.3f;
            b.synthPressure = 0.3f;
        }
        if (b.plainPoints > 0) {
            b.plainPoints -= 1;
            pressure = 0.5f;
            b.synthPressure = 0.5f;
        }
        b.synthPoint = pt;
        b.synthPressure += step;
        if (index >= 0)
            event->setHistoricalPressure(index, pressure);
        else
            event->setPressure(pressure);
    });
}

bool BrushSkia::MovePen(PenEvent* event, RectF* dirtyRect) {
    BrushBody& b = B();
    if (IsFingerInput(event)) SynthesisePressures(event);
    // Taken before the points are added, because AddBrushPoint moves segmentStart on. The first
    // new piece begins there, in the middle of the last segment, so the rectangle has to reach
    // back to it.
    RectAt(dirtyRect, b.segmentStart);
    Grow(dirtyRect, b.lastPoint);
    // Read after SynthesisePressures, which changes a finger's tool type.
    const int tool = event->getToolType();
    EachPoint(event, [&](double x, double y, double pressure, int) {
        const Point pt = Near(x, y);
        AddBrushPoint(pt, PointPressure(tool, pressure), false);
        Grow(dirtyRect, pt);
    });
    IncreaseRect(dirtyRect, float(Size() / 2 + 4));
    ClipTo(dirtyRect, b.bounds);
    return true;
}

// Draws from the middle of the previous segment to the middle of the new one, with the last point
// as the curve's control point, so neighbouring pieces meet in the same direction. The stroke
// therefore ends half a segment behind the newest point until EndCurve draws the rest. A point too
// close to the last one changes no state, so slow movement adds up until it has gone 1.5 pixels in
// x or y.
void BrushSkia::AddBrushPoint(Point n, double p, bool batched) {
    BrushBody& b = B();
    const Point last = b.lastPoint;
    if (std::fabs(n.x - last.x) < kMinStep && std::fabs(n.y - last.y) < kMinStep) return;
    // Each point's pieces blur as one draw, whether drawn at once or with the replay's batch.
    b.stamps.BeginGroup();
    // Swapping first leaves the previous piece's outline readable through Other() while Current()
    // is rewritten.
    b.currentIsB = !b.currentIsB;
    b.midPoint = Mid(n, last);
    const float f = LimitPressure(float(p), b.prevPressure);
    const double o = PressureWidth(f);
    const double r = (b.width + o) / 2;

    // The offset points on either side of the piece from the last point to n.
    const double dx = n.x - last.x, dy = n.y - last.y;
    // At least 1.5 because of the distance test above, so the division below does not meet a zero.
    const double len = std::hypot(dx, dy);
    const Point normal{-dy / len, dx / len};
    auto offset = [&](Point at, double w, double side) {
        return Point{at.x + side * w / 2 * normal.x, at.y + side * w / 2 * normal.y};
    };
    // From (0, 0) to (10, 0) at width 4 the normal is (0, 1): the sides start at (0, 2) and (0,
    // -2) and pass the middle at (5, 2) and (5, -2).
    const Point upper1 = offset(last, b.width, 1), lower1 = offset(last, b.width, -1);
    const Point upper2 = offset(n, o, 1), lower2 = offset(n, o, -1);
    const Point upper = Mid(upper1, upper2), lower = Mid(lower1, lower2);

    const double size = Size();
    bool ribbon;
    Point startUpper, startLower, jointUpper, jointLower;
    if (b.firstSegment) {
        ribbon = !(size > 5);
        if (!ribbon) {
            SegmentOutline(b.segmentStart, last, b.midPoint);
            StampSegment(b.width, r);
        }
        startUpper = startLower = last;
        jointUpper = upper1;
        jointLower = lower1;
        b.firstSegment = false;
    } else {
        const double jw = Distance(b.upperMid, b.lowerMid);
        ribbon = !(size > 5 && len < 0.2 * size);
        if (!ribbon) {
            SegmentOutline(b.segmentStart, last, b.midPoint);
            StampSegment(jw, r);
        }
        startUpper = b.upperMid;
        startLower = b.lowerMid;
        // At a turn the two segments have different normals and so different offset points at the
        // input point they share; the control point is the middle between them.
        jointUpper = Mid(b.upperEnd, upper1);
        jointLower = Mid(b.lowerEnd, lower1);
    }
    if (ribbon) {
        ShapePath& outline = Current();
        outline.Reset();
        outline.MoveTo(startUpper.x, startUpper.y);
        outline.QuadTo(jointUpper.x, jointUpper.y, upper.x, upper.y);
        outline.LineTo(lower.x, lower.y);
        outline.QuadTo(jointLower.x, jointLower.y, startLower.x, startLower.y);
        outline.LineTo(startUpper.x, startUpper.y);
        outline.Close();
        Record(Piece::RIBBON, startUpper.x, startUpper.y, 0);
        // The previous piece goes in again beside the new one, so the two fill and blur as one
        // shape across the edge they share.
        b.stamps.Append(Other());
        b.stamps.Append(outline);
        // A circle fills the joint where the stroke turns.
        const Point c = Mid(upper, lower);
        // Straight on, the two vectors are opposite and the angle is 180 degrees. At size 4 and
        // full pressure through (0, 0), (10, 0), (10, 10), c is (10, 5), the vectors are (10, 5)
        // and (0, -5), and the angle of about 117 degrees calls for a circle of radius 2.
        const double ax = c.x - b.priorPoint.x, ay = c.y - b.priorPoint.y;
        const double bx = last.x - c.x, by = last.y - c.y;
        const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
        if (la > 0 && lb > 0) {
            const double cosine = std::clamp((ax * bx + ay * by) / (la * lb), -1.0, 1.0);
            const double angle = std::acos(cosine) * 180 / 3.141593;
            if (angle < kJointAngle) {
                const double radius = Distance(upper, lower) / 2;
                b.stamps.AddCircle(c.x, c.y, radius);
                Record(Piece::JOINT, c.x, c.y, radius);
            }
        }
    }
    // Everything above reads the previous segment's values, so they are replaced last. upperEnd
    // and lowerEnd are the sides at n, which the next joint averages with its own.
    b.upperEnd = upper2;
    b.lowerEnd = lower2;
    b.upperMid = upper;
    b.lowerMid = lower;
    b.segmentStart = b.midPoint;
    b.priorPoint = last;
    b.lastPoint = n;
    b.width = o;
    b.prevPressure = f;
    if (!batched) Flush();
}

void BrushSkia::EndCurve(Point e, double p, RectF* dirtyRect) {
    BrushBody& b = B();
    const double jw = Distance(b.upperMid, b.lowerMid);
    RectAt(dirtyRect, b.segmentStart);
    Grow(dirtyRect, b.lastPoint);
    Grow(dirtyRect, e);
    IncreaseRect(dirtyRect, float(Size() / 2 + 4));
    b.stamps.BeginGroup();
    // No point was accepted since the down, as in a tap: one circle at the down position stands
    // for the stroke, and the up event does not shape it.
    if (b.firstSegment) {
        AddStamp(b.lastPoint, b.width / 2);
        Flush();
        return;
    }
    b.currentIsB = !b.currentIsB;
    const float f = LimitPressure(float(p), b.prevPressure);
    const double o = PressureWidth(f);
    // Above size 5 the rest is stamped, fast or slow. Otherwise a ribbon brings both sides
    // together in a point at e.
    if (Size() > 5) {
        SegmentOutline(b.segmentStart, b.lastPoint, e);
        StampSegment(jw, o);
    } else {
        ShapePath& outline = Current();
        outline.Reset();
        outline.MoveTo(b.upperMid.x, b.upperMid.y);
        outline.QuadTo(b.upperEnd.x, b.upperEnd.y, e.x, e.y);
        outline.QuadTo(b.lowerEnd.x, b.lowerEnd.y, b.lowerMid.x, b.lowerMid.y);
        outline.LineTo(b.upperMid.x, b.upperMid.y);
        outline.Close();
        Record(Piece::CLOSING_RIBBON, b.upperMid.x, b.upperMid.y, 0);
        b.stamps.Append(Other());
        b.stamps.Append(outline);
    }
    Flush();
    b.outlineA.Reset();
    b.outlineB.Reset();
}

bool BrushSkia::EndPen(PenEvent* event, RectF* dirtyRect) {
    BrushBody& b = B();
    // The stroke does not drop to 0.1 at once: after a pressure of 0.5, LimitPressure lets the end
    // fall to 0.45.
    if (IsFingerInput(event)) {
        event->setToolType(PenEvent::TOOLTYPE_ORVI);
        event->setPressure(0.1f);
    }
    Point e{event->getX(), event->getY()};
    double pressure = event->getPressure();
    // An end point that cannot be used is skipped: the stroke ends at its last accepted point.
    if (!UsablePoint(e.x, e.y, pressure)) {
        e = b.lastPoint;
        pressure = b.prevPressure;
    }
    EndCurve(Near(e.x, e.y), PointPressure(event->getToolType(), pressure), dirtyRect);
    return true;
}

// The first usable historical point acts as the down, the others as moves and the event's own
// point as the up. Without a usable historical point it fails before touching the stroke state or
// the rectangle.
bool BrushSkia::RedrawCurve(PenEvent* event, RectF* dirtyRect) {
    BrushBody& b = B();
    const int n = event->getHistorySize();
    const int first = FirstUsableHistorical(event);
    if (first >= n) return ORVI_FAIL(kSilentFail, E_INVALID_ARG);
    const int tool = event->getToolType();
    const Point start = Near(event->getHistoricalX(first), event->getHistoricalY(first));
    Point e{event->getX(), event->getY()};
    double pressure = event->getPressure();
    RectAt(dirtyRect, UsablePoint(e.x, e.y, pressure) ? Near(e.x, e.y) : start);
    BeginCurve(start, PointPressure(tool, event->getHistoricalPressure(first)));
    for (int i = first + 1; i < n; ++i) {
        const double x = event->getHistoricalX(i), y = event->getHistoricalY(i);
        const double p = event->getHistoricalPressure(i);
        if (UsablePoint(x, y, p)) AddBrushPoint(Near(x, y), PointPressure(tool, p), true);
    }
    // Sends out circles still pending from the batch. Ribbons alone do not raise stampCount and
    // wait for the flush in EndCurve.
    if (b.stampCount > 0) Flush();
    // The end, as an up event of the same tool at the event's point would end it: a finger's
    // up counts with pressure 0.1.
    int endTool = tool;
    if (tool == PenEvent::TOOLTYPE_FINGER) {
        endTool = PenEvent::TOOLTYPE_ORVI;
        pressure = 0.1;
    }
    if (!UsablePoint(e.x, e.y, pressure)) {
        e = b.lastPoint;
        pressure = b.prevPressure;
    }
    // EndCurve fills in a rectangle; a scratch one keeps dirtyRect at the single point set above.
    RectF scratch{};
    EndCurve(Near(e.x, e.y), PointPressure(endTool, pressure), &scratch);
    return true;
}

bool BrushSkia::StartPen_NoCurve(PenEvent* event, RectF*) {
    BrushBody& b = B();
    const double x = event->getX(), y = event->getY();
    if (!UsablePoint(x, y, event->getPressure())) {
        b.drawState = STATE_ENDED;
        return true;
    }
    // The down's pressure is not kept: while firstSegment is set, the first line takes its width
    // from the point it runs to.
    b.lineLast = Near(x, y);
    b.firstSegment = true;
    b.lineCount = 0;
    b.stampCount = 0;
    b.stamps.Reset();
    return true;
}

// Width here is the size times the pressure, without the half-size floor and the ten percent limit
// of curved strokes: size 10 at pressure 0.5 gives 5, not 7.5. EndLine turns the filter off so
// that the last bit is drawn however short.
void BrushSkia::AddLinePoint(Point n, double p, bool filter) {
    BrushBody& b = B();
    const Point last = b.lineLast;
    if (filter && std::fabs(n.x - last.x) < kMinStep && std::fabs(n.y - last.y) < kMinStep) return;
    b.stamps.BeginGroup();
    const double next = Size() * p;
    if (b.firstSegment) {
        b.lineWidth = next;
        b.firstSegment = false;
    }
    b.measure.Reset();
    b.measure.MoveTo(last.x, last.y);
    b.measure.LineTo(n.x, n.y);
    const double length = b.measure.GetLength();
    if (length > 0) {
        const double w0 = b.lineWidth;
        const double count = CalcStampCount(length, std::trunc(std::min(w0, next)));
        const double step = CalcWidthStep(w0, next, count, std::fabs(w0 - next));
        const double grow = std::max(w0, next) / 2 + 8;
        const RectF& bounds = b.bounds;
        const RectF clip{float(bounds.left - grow), float(bounds.top - grow),
                         float(bounds.right + grow), float(bounds.bottom + grow)};
        const double diagonal = std::hypot(bounds.right - bounds.left, bounds.bottom - bounds.top);
        const double most =
            std::max(w0, next) / 2 > diagonal ? kMaxHugeStampsPerSegment : kMaxStampsPerSegment;
        // Stops one short of the end point, where the next segment begins with its own circle.
        PlaceVisibleStamps(b.measure, length, count, 0, count - 1, clip, most,
                           [&](double i, PointF c) {
                               AddStamp(Point{c.x, c.y}, (w0 + i * step) / 2);
                               if (++b.lineCount >= kFlushCount) {
                                   b.lineCount = 0;
                                   Flush();
                               }
                           });
    }
    b.lineWidth = next;
    b.lineLast = n;
}

bool BrushSkia::MovePen_NoCurve(PenEvent* event, RectF* dirtyRect) {
    BrushBody& b = B();
    RectAt(dirtyRect, b.lineLast);
    const int tool = event->getToolType();
    EachPoint(event, [&](double x, double y, double pressure, int) {
        const Point pt = Near(x, y);
        AddLinePoint(pt, PointPressure(tool, pressure), true);
        Grow(dirtyRect, pt);
    });
    Flush();
    IncreaseRect(dirtyRect, float(Size() / 2 + 4));
    return true;
}

void BrushSkia::EndLine(Point e, double p, RectF* dirtyRect) {
    BrushBody& b = B();
    RectAt(dirtyRect, b.lineLast);
    Grow(dirtyRect, e);
    IncreaseRect(dirtyRect, float(Size() / 2 + 4));
    // With no line drawn yet the stroke is a tap, marked at the up position; a curved stroke marks
    // it at the down position.
    if (b.firstSegment)
        AddStamp(e, Size() * p / 2);
    else
        AddLinePoint(e, p, false);
    Flush();
}

bool BrushSkia::EndPen_NoCurve(PenEvent* event, RectF* dirtyRect) {
    BrushBody& b = B();
    Point e{event->getX(), event->getY()};
    double pressure = event->getPressure();
    // Falls back to the last point. A line under way then adds a segment of no length, which draws
    // nothing, while a tap gets its circle at the down position.
    if (!UsablePoint(e.x, e.y, pressure)) {
        e = b.lineLast;
        pressure = 0.5;
    }
    EndLine(Near(e.x, e.y), PointPressure(event->getToolType(), pressure), dirtyRect);
    return true;
}

bool BrushSkia::RedrawPen_NoCurve(PenEvent* event, RectF*) {
    BrushBody& b = B();
    const int n = event->getHistorySize();
    const int first = FirstUsableHistorical(event);
    if (first >= n) return ORVI_FAIL(kSilentFail, E_INVALID_ARG);
    const int tool = event->getToolType();
    b.lineLast = Near(event->getHistoricalX(first), event->getHistoricalY(first));
    b.firstSegment = true;
    b.lineCount = 0;
    b.stampCount = 0;
    b.stamps.Reset();
    for (int i = first + 1; i < n; ++i) {
        const double x = event->getHistoricalX(i), y = event->getHistoricalY(i);
        const double p = event->getHistoricalPressure(i);
        if (UsablePoint(x, y, p)) AddLinePoint(Near(x, y), PointPressure(tool, p), true);
    }
    Flush();
    Point e{event->getX(), event->getY()};
    double pressure = event->getPressure();
    if (!UsablePoint(e.x, e.y, pressure)) {
        e = b.lineLast;
        pressure = 0.5;
    }
    // A straight replay leaves the caller's rectangle alone, so what EndLine fills in is dropped.
    RectF scratch{};
    EndLine(Near(e.x, e.y), PointPressure(tool, pressure), &scratch);
    return true;
}

}  // namespace Orvi
