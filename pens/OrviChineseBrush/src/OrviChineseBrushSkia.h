#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "orvi/PathMeasure.h"
#include "orvi/PenPoints.h"
#include "orvi/StampImages.h"
#include "orvi/StrokeRenderer.h"

namespace Orvi {

// The Chinese brush's seven stamp images (constant data written at build time).
extern const unsigned char kChineseBrushStamps[];

// The Chinese brush's stroke renderer: a stroke is a dense chain of soft textured discs (seven
// stamp images used in turn, laid in the pen colour and slightly blurred) along a smoothed path
// of quadratic curves through the midpoints of every second accepted point. The width follows
// pressure and speed (fast strokes are thin), changing by at most 10 pixels a piece and never
// below a tenth of the size; the stamp alpha ramps from a faint start to a denser body and fades
// along the last piece. Finger input gets pressures made from the distance between its points.
// With curves off, straight pieces aim at width S x p and alpha p x 100 + 100.
//
// Pressures are taken in 0 .. 1 and alphas within 0 .. 255; a point with a non-finite
// coordinate or pressure is skipped. Stamps are laid only where a piece can reach the bitmap.
class ChineseBrushSkia : public StrokeRenderer {
public:
    using Point = PenPoint;

    struct BrushBody : Body {
        explicit BrushBody(const unsigned char* stamps) : images(stamps) {}
        StampImages images;  // bound to the library's constant data
        StampBatch stamps;   // stamps not drawn yet
        PathMeasure measure;
        bool firstPoint = false;
        bool closeNext = true;
        Point segmentStart;
        Point controlPoint;
        Point midPoint;
        double width = 0;
        Point lastPoint;
        double lastDistance = 0;
        int lastAlpha = 0;
        uint32_t stampCounter = 0;
        Point synthPoint;
        double synthPressure = 0;
        double plainPoints = 0;
        uint32_t tint = 0xFF000000;  // the colour the stroke lays, set at its start
        // Set when the stroke has laid its colour over every pixel of the bitmap: later stamps
        // can change nothing and are skipped. Cleared by a new stroke, bitmap or colour.
        bool covered = false;
        std::vector<StampRecord>* trace = nullptr;  // every stamp laid, for tests
    };

    ChineseBrushSkia() = default;
    ~ChineseBrushSkia() override = default;

    bool SetBitmap(Bitmap* bitmap) override;
    bool SetColor(int argb) override;
    float GetMinSettingValue() override { return 6.0f; }
    float GetMaxSettingValue() override { return 20.0f; }

    // The body, null before Construct (tests look at the stroke state).
    const BrushBody* Brush() const { return static_cast<const BrushBody*>(m.get()); }
    // Records every stamp laid into `trace` (null to stop); tests only.
    void TraceStamps(std::vector<StampRecord>* trace) {
        if (m) B().trace = trace;
    }

    // Speed factor from the distance between two input points: 1 when slow, 0.2 when fast.
    static double SpeedFactor(double distance);
    // The width a piece aims at from speed factor f, pressure p and width w, for size S.
    static double TargetWidth(double f, double p, double w, double size);
    // The width at the end of a piece from w toward target t: at most 10 pixels away, eased by
    // 0.5 below 10, never below a tenth of the size.
    static double NewWidth(double w, double t, double size);
    // Pressure a finger point gets at distance d from the previous one (before easing).
    static double SynthTarget(double d);

protected:
    std::unique_ptr<Body> NewBody() override;
    const char* ClassName() const override { return "Orvi::ChineseBrushSkia"; }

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
    double Size() const { return m->paint.strokeWidth; }

    void BeginStroke();
    void AddCurvePoint(double x, double y, double p);
    void AddLinePoint(double x, double y, double p);
    void DrawStamp(Point centre, double alpha, double halfWidth);
    // Stamps the piece in the measure from width w to w2 and alpha a0 to a1 (stamps 0 .. n - 1,
    // or 0 .. n with the end included) and draws it; returns n and the alpha step.
    double StampPiece(double w, double w2, int a0, int a1, bool includeEnd, double* alphaStep);
    void FlushStamps();
    // Writes the finger pressures of the event's points (historical, then its own).
    void SynthesisePressures(PenEvent* event);
};

}  // namespace Orvi
