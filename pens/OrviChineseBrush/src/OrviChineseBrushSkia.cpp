/*
 * Turns pen events into textured stamps, either along smoothed curves or along straight lines. A
 * start handler resets the stroke through BeginStroke. Move handlers then pass usable points to
 * AddCurvePoint or AddLinePoint, which put one piece of path in the shared measure and call
 * StampPiece. That spaces the stamps, queues them through DrawStamp and ends with FlushStamps,
 * which draws the batch. Width, alpha, last point and stamp counter live in the body between
 * events, so each piece continues from the one before. The redraw methods replay an event's
 * history through the same point methods and finish with the matching end handler.
 */
#include "OrviChineseBrushSkia.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "orvi/EngineUtil.h"
#include "orvi/PenEvent.h"
#include "orvi/StampPath.h"

namespace Orvi {

namespace {

// Accepted points move at least this far in x or y from the last one.
constexpr double kMinStep = 1.5;
// The brush's blur (a mask filter of radius 1.25, normal style).
constexpr float kBlurRadius = 1.25f;
// A piece's end width stays within this of its start width (above the floor).
constexpr double kMaxWidthChange = 10;

// Adds n (a whole number >= 0, possibly huge) to a 32-bit stamp counter, wrapping as the
// counter does.
uint32_t Advance(uint32_t counter, double n) {
    // The remainder is taken first because converting a double beyond the 32-bit range to uint32_t
    // is undefined. For n = 4294967297 the counter moves on by 1.
    return counter + static_cast<uint32_t>(std::fmod(n, 4294967296.0));
}

// A stamp alpha from a pressure: p x 100 + base, truncated.
int AlphaOf(double p, int base) {
    // With base 20 a pressure of 0.5 gives 70, and with base 100 a pressure of 1 gives 200.
    return static_cast<int>(std::trunc(p * 100 + base));
}

}  // namespace

// B() casts the base class's body to BrushBody without a check, so this must return that type or
// null.
std::unique_ptr<StrokeRenderer::Body> ChineseBrushSkia::NewBody() {
    auto body = std::unique_ptr<BrushBody>(new (std::nothrow) BrushBody(kChineseBrushStamps));
    if (!body) return nullptr;
    body->paint.color = 0xFF000000;
    body->paint.strokeWidth = 6;
    body->paint.blurRadius = kBlurRadius;
    return body;
}

// The factor drops straight from 1 to 0.6 at 4.2, then falls evenly from 0.6 at 9.5 to 0.2 at 35.
// A distance of 22.25 gives 0.4.
double ChineseBrushSkia::SpeedFactor(double d) {
    if (d < 4.2) return 1.0;
    if (d < 9.5) return 0.6;
    if (d < 35) return 0.4 - ((d - 9.5) / 25.5) * 0.4 + 0.2;
    return 0.2;
}

// Averages the current width with a wish made from size and pressure, so a piece goes only halfway
// to it. Fast input ignores f, and slower input lets f widen the stroke. With size 20, p 0.5 and w
// 10, f = 0.2 gives 10, f = 0.6 gives 10.25 and f = 1 gives 12.5.
double ChineseBrushSkia::TargetWidth(double f, double p, double w, double size) {
    if (f < 0.35) return (size * p + w) / 2;
    if (f < 0.7) return (size * ((f * 0.5 + p * 1.5) / 2) + w) / 2;
    return (size * ((f + p) / 2) + w) / 2;
}

// For size 20 the floor is 2. From w = 30 toward t = 5 the result is 20, the 10 pixel limit. From
// w = 8 toward t = 4 the gap is within the limit, but a thin stroke narrows by only 0.5, giving
// 7.5.
double ChineseBrushSkia::NewWidth(double w, double t, double size) {
    const double floor = size / 10;
    if (std::fabs(w - t) > kMaxWidthChange) {
        const double next = t < w ? w - kMaxWidthChange : w + kMaxWidthChange;
        return next < floor ? floor : next;
    }
    if (t < w && w < 10) return std::max(w - 0.5, floor);
    return std::max(t, floor);
}

// The branches meet at their borders: 1 at distance 5, 0.6 at 10 and 0.1 at 40. A distance of 25
// gives 0.35.
double ChineseBrushSkia::SynthTarget(double d) {
    if (d < 5) return 1.0;
    if (d < 10) return 0.4 - ((d - 5) / 5) * 0.4 + 0.6;
    if (d < 40) return 0.5 - ((d - 10) / 30) * 0.5 + 0.1;
    return 0.1;
}

// The covered flag describes the pixels of the old bitmap, so it must not outlive it. The null
// check allows a call before the body exists, when B() would dereference null.
bool ChineseBrushSkia::SetBitmap(Bitmap* bitmap) {
    if (m) B().covered = false;
    return StrokeRenderer::SetBitmap(bitmap);
}

bool ChineseBrushSkia::SetColor(int argb) {
    if (m) B().covered = false;
    return StrokeRenderer::SetColor(argb);
}

void ChineseBrushSkia::BeginStroke() {
    BrushBody& b = B();
    // The tint is a copy, so the fill and the coverage test in FlushStamps use the same colour for
    // the whole stroke.
    b.tint = b.paint.color;
    b.covered = false;
    b.stamps.Reset();
}

void ChineseBrushSkia::FlushStamps() {
    BrushBody& b = B();
    // On a covered bitmap the queued stamps are dropped, so the batch does not carry them into a
    // later flush.
    if (b.covered) {
        b.stamps.Reset();
        return;
    }
    const int w = b.target->GetWidth(), h = b.target->GetHeight();
    const size_t work = b.stamps.Fill(b.images, b.pixels, b.tint, BlurSigma(kBlurRadius));
    // Scanning the whole bitmap is worth its cost only after a comparable amount of fill work. On
    // a 100 x 50 bitmap the scan waits for a flush that reports at least 5000.
    if (work >= size_t(w) * h) {
        // Cairo requires a flush before the surface's memory is read directly, as pending drawing
        // might otherwise be missed.
        cairo_surface_flush(b.pixels);
        b.covered = CoveredIn(cairo_image_surface_get_data(b.pixels), w, h,
                              cairo_image_surface_get_stride(b.pixels), b.tint);
    }
}

void ChineseBrushSkia::DrawStamp(Point c, double alpha, double r) {
    BrushBody& b = B();
    const int image = static_cast<int>(b.stampCounter % kStampImages);
    // The counter moves even when the stamp is then skipped, so the order of the images does not
    // depend on coverage.
    ++b.stampCounter;
    if (b.covered) return;
    // Alphas are kept within what a paint can take, whatever the pressures made of them.
    const int a = static_cast<int>(std::clamp(alpha, 0.0, 255.0));
    b.stamps.Add(c.x, c.y, r, image, a);
    // Running out of memory here loses only the trace record, since the stamp is already in the
    // batch.
    if (b.trace) {
        try {
            b.trace->push_back(StampRecord{c.x, c.y, r, image, a, StampBounds(c.x, c.y, r)});
        } catch (const std::bad_alloc&) {
        }
    }
}

// Reads the path the caller has put in the measure. The return value counts the stamps of the
// whole piece, including those skipped as out of reach, because AddLinePoint works out its alpha
// from it.
double ChineseBrushSkia::StampPiece(double w, double w2, int a0, int a1, bool includeEnd,
                                    double* alphaStep) {
    BrushBody& b = B();
    if (alphaStep) *alphaStep = 0;
    const double length = b.measure.GetLength();
    // Written as a negated test so that a NaN length is turned away along with zero.
    if (!(length > 0)) return 0;  // no position: nothing is laid
    const double n = CalcStampCount(length, std::trunc(std::min(w, w2)));
    const double dw = CalcWidthStep(w, w2, n, std::fabs(w - w2));
    // The step is a whole number, so the ramp can stop short of a1. From 70 to 200 over 50 stamps
    // the step is 2, and stamp 49 has alpha 168. A difference smaller than n gives a step of 0.
    const double da = std::trunc((a1 - a0) / n);
    if (alphaStep) *alphaStep = da;
    // The end stamp is left out when another piece follows, because that piece lays its own first
    // stamp at the same place.
    const double lastIndex = includeEnd ? n : n - 1;
    const uint32_t start = b.stampCounter;
    if (!b.covered) {
        StampPlan plan;
        // The margin of three blur sigmas, rounded up, keeps stamps whose soft edge still touches
        // the bitmap.
        PlanStamps(b.measure, length, n, lastIndex, b.bounds, std::max(w, w2),
                   std::ceil(3 * BlurSigma(kBlurRadius)), plan);
        for (const StampRun& run : plan.runs) {
            const auto steps = static_cast<int64_t>((run.last - run.first) / plan.stride);
            for (int64_t k = 0; k <= steps; ++k) {
                const double i = run.first + double(k) * plan.stride;
                PointF pos;
                if (!b.measure.GetPosTan(i * length / n, &pos, nullptr)) break;
                // The image follows from the stamp's index in the piece, not from how many were
                // drawn, so clipping a run does not shift the texture of the rest.
                b.stampCounter = Advance(start, i);
                DrawStamp(Point{pos.x, pos.y}, a0 + i * da, (w + i * dw) / 2);
            }
        }
    }
    // Sets the counter as if every stamp had been laid, whether runs were skipped, the loop broke
    // off or the bitmap was covered.
    b.stampCounter = Advance(start, lastIndex + 1);
    FlushStamps();
    return lastIndex + 1;
}

bool ChineseBrushSkia::StartPen(PenEvent* event, RectF*) {
    BrushBody& b = B();
    const Point down{event->getX(), event->getY()};
    if (!UsablePoint(down.x, down.y, event->getPressure())) {
        b.drawState = STATE_ENDED;  // no usable point: no stroke
        return true;
    }
    BeginStroke();
    // Starts the state SynthesisePressures works from: the first distance is measured from the
    // down point, and the first eight points get a plain 0.5.
    if (IsFingerInput(event)) {
        event->setToolType(PenEvent::TOOLTYPE_ORVI);
        b.synthPoint = down;
        b.synthPressure = 0.5;
        b.plainPoints = 8;
    }
    // Nothing is drawn on the down event. All path points start here so that a first piece or a
    // lone dot has a valid origin.
    b.segmentStart = b.controlPoint = b.midPoint = b.lastPoint = down;
    b.firstPoint = true;
    b.closeNext = true;
    b.stampCounter = 0;
    return true;
}

// Eases the pressure toward SynthTarget by at most 0.1 a point and writes it into the event, where
// MovePen reads it. From 0.6, a point 3 pixels on has target 1 and gets 0.7.
void ChineseBrushSkia::SynthesisePressures(PenEvent* event) {
    BrushBody& b = B();
    event->setToolType(PenEvent::TOOLTYPE_ORVI);
    EachPoint(event, [&](double x, double y, double, int index) {
        const double d = Distance(b.synthPoint, Point{x, y});
        const double delta = std::clamp(SynthTarget(d) - b.synthPressure, -0.1, 0.1);
        double pressure = b.synthPressure + delta;
        b.synthPressure = pressure;
        // The floor of 0.3 takes hold one step before the pressure itself would pass it.
        if (b.synthPressure + delta < 0.3) pressure = b.synthPressure = 0.3;
        // The plain value also replaces the running pressure, so easing starts from 0.5 at the
        // ninth point.
        if (b.plainPoints > 0) {
            b.plainPoints -= 1;
            pressure = b.synthPressure = 0.5;
        }
        if (index >= 0)
            event->setHistoricalPressure(index, static_cast<float>(pressure));
        else
            event->setPressure(static_cast<float>(pressure));
        b.synthPoint = Point{x, y};
    });
}

void ChineseBrushSkia::AddCurvePoint(double x, double y, double p) {
    BrushBody& b = B();
    // A rejected point leaves lastPoint alone, so slow movement adds up until it passes the step
    // in x or y.
    if (std::fabs(x - b.lastPoint.x) < kMinStep && std::fabs(y - b.lastPoint.y) < kMinStep) return;
    const Point pt{x, y};
    const double d = Distance(b.lastPoint, pt);
    // Every second accepted point only updates lastPoint. The speed of the next piece is thus
    // measured between neighbouring points, not across the whole piece.
    if (!b.closeNext) {
        b.closeNext = true;
        b.lastPoint = pt;
        return;
    }
    if (b.firstPoint) {
        b.width = Size() * p;
        b.controlPoint = pt;
        b.firstPoint = false;
        b.closeNext = false;
        b.lastPoint = pt;
        b.lastAlpha = AlphaOf(p, 20);
        return;
    }
    const double f = SpeedFactor(d);
    // With down at (0,0) and accepted points at x = 10, 20 and 30, the first piece runs from 0
    // with its control at 10 to the midpoint 20. The next starts there with its control at 30, so
    // the two join smoothly.
    b.midPoint = Mid(b.controlPoint, pt);
    b.measure.Reset();
    b.measure.MoveTo(b.segmentStart.x, b.segmentStart.y);
    if (b.curveEnabled)
        b.measure.QuadTo(b.controlPoint.x, b.controlPoint.y, b.midPoint.x, b.midPoint.y);
    else
        b.measure.LineTo(b.midPoint.x, b.midPoint.y);
    const double next = NewWidth(b.width, TargetWidth(f, p, b.width, Size()), Size());
    const int a1 = std::min(AlphaOf(p, 100), 255);
    StampPiece(b.width, next, b.lastAlpha, a1, false, nullptr);
    b.controlPoint = pt;
    b.segmentStart = b.midPoint;
    b.width = next;
    b.closeNext = false;
    b.lastPoint = pt;
    b.lastDistance = d;
    b.lastAlpha = a1;
}

bool ChineseBrushSkia::MovePen(PenEvent* event, RectF* dirtyRect) {
    BrushBody& b = B();
    // Must come before the tool type and pressures are read below, as it changes both.
    if (IsFingerInput(event)) SynthesisePressures(event);
    // The rectangle starts from the state before this event, because the first piece it completes
    // begins at the old segmentStart and bends toward the old controlPoint.
    RectAt(dirtyRect, b.segmentStart);
    Grow(dirtyRect, b.controlPoint);
    Grow(dirtyRect, b.midPoint);
    const int tool = event->getToolType();
    EachPoint(event, [&](double x, double y, double pressure, int) {
        AddCurvePoint(x, y, PointPressure(tool, pressure));
        Grow(dirtyRect, Point{x, y});
    });
    IncreaseRect(dirtyRect, static_cast<float>(Size() / 2 + 4));
    ClipTo(dirtyRect, b.bounds);
    return true;
}

bool ChineseBrushSkia::EndPen(PenEvent* event, RectF* dirtyRect) {
    BrushBody& b = B();
    if (IsFingerInput(event)) {
        event->setToolType(PenEvent::TOOLTYPE_ORVI);
        // The low pressure draws the width and alpha of a finger stroke down at its end.
        event->setPressure(0.1f);
    }
    Point e{event->getX(), event->getY()};
    double pressure = event->getPressure();
    // An end point that cannot be used is skipped: the stroke ends at its last accepted point.
    if (!UsablePoint(e.x, e.y, pressure)) {
        e = b.lastPoint;
        pressure = 0.5;
    }
    const double p = PointPressure(event->getToolType(), pressure);
    const double f = SpeedFactor(b.lastDistance);
    RectAt(dirtyRect, b.segmentStart);
    Grow(dirtyRect, b.controlPoint);
    Grow(dirtyRect, b.midPoint);
    Grow(dirtyRect, e);
    IncreaseRect(dirtyRect, static_cast<float>(Size() / 2 + 4));
    // No point was accepted after the down, so a tap leaves one dot half the size wide: size 20
    // gives a radius of 5. DrawStamp only queues it, hence the explicit flush.
    if (b.firstPoint) {
        b.width = Size() * 0.5;
        DrawStamp(b.lastPoint, AlphaOf(p, 50), b.width / 2);
        FlushStamps();
        return true;
    }
    b.measure.Reset();
    b.measure.MoveTo(b.segmentStart.x, b.segmentStart.y);
    // Here closeNext means that a point was accepted after the control point without ending a
    // piece, so the longer remainder gets a cubic. Otherwise the control point is the last
    // accepted one and a quadratic reaches the end.
    if (b.curveEnabled && b.closeNext) {
        b.midPoint = Mid(b.controlPoint, e);
        b.measure.CubicTo(b.controlPoint.x, b.controlPoint.y, b.midPoint.x, b.midPoint.y, e.x, e.y);
    } else if (b.curveEnabled) {
        b.measure.QuadTo(b.controlPoint.x, b.controlPoint.y, e.x, e.y);
    } else {
        b.measure.LineTo(e.x, e.y);
    }
    const double next = NewWidth(b.width, TargetWidth(f, p, b.width, Size()), Size());
    // The end stamp is included because no piece follows to lay it.
    StampPiece(b.width, next, b.lastAlpha, AlphaOf(p, 50), true, nullptr);
    return true;
}

bool ChineseBrushSkia::RedrawCurve(PenEvent* event, RectF*) {
    BrushBody& b = B();
    const int n = event->getHistorySize();
    const int tool = event->getToolType();
    const int first = FirstUsableHistorical(event);
    if (first == n) return ORVI_FAIL(kSilentFail, E_INVALID_ARG);
    BeginStroke();
    const Point start{event->getHistoricalX(first), event->getHistoricalY(first)};
    b.segmentStart = b.lastPoint = b.controlPoint = b.midPoint = start;
    b.firstPoint = true;
    b.closeNext = true;
    b.stampCounter = 0;
    // The first usable point served as the down point, so the replay starts with the one after it.
    for (int i = first + 1; i < n; ++i) {
        const double x = event->getHistoricalX(i), y = event->getHistoricalY(i);
        const double p = event->getHistoricalPressure(i);
        if (UsablePoint(x, y, p)) AddCurvePoint(x, y, PointPressure(tool, p));
    }
    // The end, as an up event of the same tool at the event's point would end it.
    PenEvent up;
    // EndPen may rewrite the tool type and pressure of its event, so a separate one keeps the
    // caller's unchanged.
    up.Construct(PenEvent::ACTION_UP, tool, event->getEventTime(), event->getEventTime(),
                 event->getX(), event->getY(), event->getX(), event->getY(), event->getPressure(),
                 0, 0);
    RectF scratch{};
    return EndPen(&up, &scratch);
}

bool ChineseBrushSkia::StartPen_NoCurve(PenEvent* event, RectF*) {
    BrushBody& b = B();
    const Point down{event->getX(), event->getY()};
    if (!UsablePoint(down.x, down.y, event->getPressure())) {
        b.drawState = STATE_ENDED;
        return true;
    }
    BeginStroke();
    b.lastPoint = down;
    b.firstPoint = true;
    return true;
}

void ChineseBrushSkia::AddLinePoint(double x, double y, double p) {
    BrushBody& b = B();
    if (std::fabs(x - b.lastPoint.x) < kMinStep && std::fabs(y - b.lastPoint.y) < kMinStep) return;
    // The first piece takes its starting width and alpha from the same pressure as its end, so
    // both stay constant along it.
    if (b.firstPoint) {
        b.lastAlpha = AlphaOf(p, 100);
        b.width = Size() * p;
        b.firstPoint = false;
    }
    b.measure.Reset();
    b.measure.MoveTo(b.lastPoint.x, b.lastPoint.y);
    b.measure.LineTo(x, y);
    const double next = Size() * p;
    double da = 0;
    const double drawn =
        StampPiece(b.width, next, b.lastAlpha, std::min(AlphaOf(p, 100), 255), false, &da);
    // Carries on from the alpha actually reached, not the one aimed at, so the next piece starts
    // without a jump. From 150 toward 200 over 30 stamps the step is 1, and the next piece starts
    // at 180. The clamp keeps the conversion to int in range.
    b.lastAlpha = static_cast<int>(std::clamp(b.lastAlpha + drawn * da, -1e6, 1e6));
    b.width = next;
    b.lastPoint = Point{x, y};
}

bool ChineseBrushSkia::MovePen_NoCurve(PenEvent* event, RectF* dirtyRect) {
    BrushBody& b = B();
    RectAt(dirtyRect, b.lastPoint);
    const int tool = event->getToolType();
    EachPoint(event, [&](double x, double y, double pressure, int) {
        AddLinePoint(x, y, PointPressure(tool, pressure));
        Grow(dirtyRect, Point{x, y});
    });
    IncreaseRect(dirtyRect, static_cast<float>(Size() / 2 + 4));
    return true;
}

bool ChineseBrushSkia::EndPen_NoCurve(PenEvent* event, RectF* dirtyRect) {
    BrushBody& b = B();
    Point e{event->getX(), event->getY()};
    double pressure = event->getPressure();
    // With the end moved to lastPoint the closing piece has no length, so StampPiece lays nothing.
    // If no point was accepted, the dot falls on the down point.
    if (!UsablePoint(e.x, e.y, pressure)) {
        e = b.lastPoint;
        pressure = 0.5;
    }
    RectAt(dirtyRect, b.lastPoint);
    Grow(dirtyRect, e);
    IncreaseRect(dirtyRect, static_cast<float>(Size() / 2 + 4));
    const double p = PointPressure(event->getToolType(), pressure);
    if (b.firstPoint) {
        DrawStamp(e, AlphaOf(p, 20), Size() * p / 2);
        FlushStamps();
        return true;
    }
    b.measure.Reset();
    b.measure.MoveTo(b.lastPoint.x, b.lastPoint.y);
    b.measure.LineTo(e.x, e.y);
    StampPiece(b.width, Size() * p, b.lastAlpha, std::min(AlphaOf(p, 100), 255), false, nullptr);
    return true;
}

bool ChineseBrushSkia::RedrawPen_NoCurve(PenEvent* event, RectF*) {
    BrushBody& b = B();
    const int n = event->getHistorySize();
    const int tool = event->getToolType();
    const int first = FirstUsableHistorical(event);
    // Fails before BeginStroke, so a history with no usable point leaves the stroke state as it
    // was.
    if (first == n) return ORVI_FAIL(kSilentFail, E_INVALID_ARG);
    BeginStroke();
    b.lastPoint = Point{event->getHistoricalX(first), event->getHistoricalY(first)};
    b.firstPoint = true;
    for (int i = first + 1; i < n; ++i) {
        const double x = event->getHistoricalX(i), y = event->getHistoricalY(i);
        const double p = event->getHistoricalPressure(i);
        if (UsablePoint(x, y, p)) AddLinePoint(x, y, PointPressure(tool, p));
    }
    PenEvent up;
    up.Construct(PenEvent::ACTION_UP, tool, event->getEventTime(), event->getEventTime(),
                 event->getX(), event->getY(), event->getX(), event->getY(), event->getPressure(),
                 0, 0);
    RectF scratch{};
    return EndPen_NoCurve(&up, &scratch);
}

}  // namespace Orvi
