#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "orvi/PathMeasure.h"
#include "orvi/PenPoints.h"
#include "orvi/ShapePath.h"
#include "orvi/StrokeRenderer.h"

namespace Orvi {

// The brush's stroke renderer: soft strokes whose width follows the pressure between half and
// all of the pen size. A stroke is made of ribbons (outlines whose sides are quadratic curves
// between points offset on either side of the input points) and, for a brush larger than 5
// moving less than a fifth of its size between points, chains of circles. Everything is filled
// without anti-aliasing under a solid blur (the blurred coverage never falls below the sharp
// one), so the inside of a stroke is exactly the pen colour. The pressure changes by at most ten
// percent from one accepted point to the next once it is above 0; finger input gets a pressure
// made from the distance between its points, written back into the event. With curves off the
// brush stamps circles along straight segments.
//
// Pressures are taken in 0 .. 1; a point with a non-finite coordinate or pressure is skipped,
// points far outside the bitmap are brought within a margin of it, sizes beyond any bitmap are
// drawn at a bounded size, and only the circles that can reach the bitmap are laid.
class BrushSkia : public StrokeRenderer {
public:
    using Point = PenPoint;

    // What the stroke routines add to the shape, for tests that follow a stroke's pieces.
    struct Piece {
        enum Kind { STAMP, JOINT, RIBBON, CLOSING_RIBBON };
        Kind kind;
        double x, y;  // a circle's centre; a ribbon's start on its upper side
        double r;     // a circle's radius; 0 for ribbons
    };

    struct BrushBody : Body {
        PathMeasure measure;
        ShapePath stamps;  // pieces not drawn yet
        float prevPressure = 0;
        int stampCount = 0;
        Point lastPoint;
        Point priorPoint;
        Point segmentStart;
        Point midPoint;
        double width = 0;
        Point upperMid, lowerMid;
        Point upperEnd, lowerEnd;
        ShapePath outlineA, outlineB;
        bool currentIsB = false;
        bool firstSegment = false;
        Point lineLast;
        double lineWidth = 0;
        int lineCount = 0;
        Point synthPoint;
        float synthPressure = 0;
        float plainPoints = 0;
        uint64_t draws = 0;                   // shapes filled into the target, for tests
        std::vector<Piece>* trace = nullptr;  // when set, every piece added is recorded
    };

    BrushSkia() = default;
    ~BrushSkia() override = default;

    float GetMinSettingValue() override { return 6.0f; }
    float GetMaxSettingValue() override { return 20.0f; }

    // The body, null before Construct (tests look at the stroke state).
    const BrushBody* Brush() const { return static_cast<const BrushBody*>(m.get()); }
    // Records the pieces of later strokes into trace (null stops).
    void SetTrace(std::vector<Piece>* trace) {
        if (m) B().trace = trace;
    }

    // Circles for a stamped segment of that length whose smaller width is minWidth: the brush's
    // own spacing, 9 pixels for widths from 55 to 80 (StrokeRenderer's goes from 8 to 10).
    static double CalcStampCount(double length, double minWidth);
    // A point's pressure limited against the last accepted one (no limit while that is 0).
    static float LimitPressure(float pressure, float previous);

protected:
    std::unique_ptr<Body> NewBody() override;
    const char* ClassName() const override { return "Orvi::BrushSkia"; }

    bool StartPen(PenEvent* event, RectF* dirtyRect) override;
    bool MovePen(PenEvent* event, RectF* dirtyRect) override;
    bool EndPen(PenEvent* event, RectF* dirtyRect) override;
    bool StartPen_NoCurve(PenEvent* event, RectF* dirtyRect) override;
    bool MovePen_NoCurve(PenEvent* event, RectF* dirtyRect) override;
    bool EndPen_NoCurve(PenEvent* event, RectF* dirtyRect) override;
    bool RedrawCurve(PenEvent* event, RectF* dirtyRect) override;
    bool RedrawPen_NoCurve(PenEvent* event, RectF* dirtyRect) override;

private:
    BrushBody& B() { return *static_cast<BrushBody*>(m.get()); }
    // The pen size the drawing uses: the setting, bounded far beyond any bitmap.
    double Size() const;
    double PressureWidth(double f) const { return Size() * (1 + f) / 2; }
    // A point brought within the margin around the bitmap.
    Point Near(double x, double y) const;
    ShapePath& Current() { return B().currentIsB ? B().outlineB : B().outlineA; }
    ShapePath& Other() { return B().currentIsB ? B().outlineA : B().outlineB; }

    void BeginCurve(Point down, double pressure);
    void AddBrushPoint(Point n, double p, bool batched);
    void EndCurve(Point e, double p, RectF* dirtyRect);
    void AddStamp(Point centre, double radius);
    // The current outline (and the measure) := the quadratic segment from start to end.
    void SegmentOutline(Point start, Point control, Point end);
    // Stamps the measured segment from width w0 to wt (n + 1 circles).
    void StampSegment(double w0, double wt);
    void AddLinePoint(Point n, double p, bool filter);
    void EndLine(Point e, double p, RectF* dirtyRect);
    void Flush();
    void Record(Piece::Kind kind, double x, double y, double r);
    void SynthesisePressures(PenEvent* event);
};

}  // namespace Orvi
