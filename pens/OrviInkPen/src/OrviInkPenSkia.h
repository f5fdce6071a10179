#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "orvi/PathMeasure.h"
#include "orvi/PenPoints.h"
#include "orvi/StampPath.h"
#include "orvi/StrokeRenderer.h"

namespace Orvi {

// The ink pen's stroke renderer: a stroke is a dense chain of filled, slightly blurred circles
// laid along a smoothed path. Every second accepted input point becomes the control point of a
// quadratic curve from midpoint to midpoint; the circle diameter follows the pressure, averaged
// with a pressure from the pen's speed and eased by at most one pixel per segment, and never
// falls below a tenth of the pen size. Finger input gets a pressure made from the distance
// between its points (fast strokes are thin), written back into the event. With curves off the
// circles run along straight segments at the event pressure alone.
//
// Pressures are taken in 0 .. 1; a point with a non-finite coordinate or pressure is skipped.
// Only the part of a segment that can touch the bitmap is stamped, so a damaged stroke with
// points far apart costs no more than its visible length.
class InkPenSkia : public StrokeRenderer {
public:
    using Point = PenPoint;

    struct InkBody : Body {
        PathMeasure measure;                   // the segment being stamped
        StampPath stamps;                      // circles not drawn yet
        std::vector<PathMeasure::Span> spans;  // where the segment can reach the bitmap
        bool firstPoint = false;
        Point segmentStart;
        Point controlPoint;
        Point midPoint;
        int stampCount = 0;
        Point lastPoint;
        double width = 0;
        bool closeNext = false;
        Point synthPoint;
        double synthPressure = 0;
        double plainPoints = 0;
        uint64_t circlesAdded = 0;  // every circle of the pen's life, for tests
        // Set when a draw covered every pixel of the target in the pen colour: later circles of
        // the stroke can change nothing and are skipped. Cleared by a new stroke, bitmap or colour.
        bool saturated = false;
    };

    InkPenSkia() = default;
    ~InkPenSkia() override = default;

    bool SetBitmap(Bitmap* bitmap) override;
    bool SetColor(int argb) override;
    float GetMinSettingValue() override { return 1.0f; }
    float GetMaxSettingValue() override { return 16.0f; }

    // The body, null before Construct (tests look at the stroke state).
    const InkBody* Ink() const { return static_cast<const InkBody*>(m.get()); }

    // Pressure from the distance between two accepted points: 1 when slow, 0.1 when fast.
    static double SpeedPressure(double distance);
    // The next width of a curved stroke of pen size S at width w.
    static double NextWidth(double w, double pressure, double speed, double size);

protected:
    std::unique_ptr<Body> NewBody() override;
    const char* ClassName() const override { return "Orvi::InkPenSkia"; }

    bool StartPen(PenEvent* event, RectF* dirtyRect) override;
    bool MovePen(PenEvent* event, RectF* dirtyRect) override;
    bool EndPen(PenEvent* event, RectF* dirtyRect) override;
    bool StartPen_NoCurve(PenEvent* event, RectF* dirtyRect) override;
    bool MovePen_NoCurve(PenEvent* event, RectF* dirtyRect) override;
    bool EndPen_NoCurve(PenEvent* event, RectF* dirtyRect) override;
    bool RedrawCurve(PenEvent* event, RectF* dirtyRect) override;
    bool RedrawPen_NoCurve(PenEvent* event, RectF* dirtyRect) override;

private:
    InkBody& B() { return *static_cast<InkBody*>(m.get()); }
    double Size() const { return m->paint.strokeWidth; }

    // One curve sample: stamped and drawn at once (live), or grouped into the replay's batch.
    void AddCurvePoint(double x, double y, double p, bool batched, RectF* bounds);
    void AddLinePoint(double x, double y, double p);
    void AddStamp(Point centre, double radius, RectF* bounds);
    // Stamps the segment in the measure from width w0 to w1; with flushEvery50 the circles are
    // drawn whenever 50 have been collected. The union of the circles' rectangles goes to bounds.
    void StampSegment(double w0, double w1, bool flushEvery50, RectF* bounds);
    void FlushStamps();
    // Ends a curved stroke at e (pressure p) with the rectangle of the last segment.
    void EndCurve(Point e, double p, RectF* dirtyRect);
    void EndLine(Point e, double p, RectF* dirtyRect);
    // Writes the finger pressures of the event's points (historical, then its own).
    void SynthesisePressures(PenEvent* event);
};

}  // namespace Orvi
