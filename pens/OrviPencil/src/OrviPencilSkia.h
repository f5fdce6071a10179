#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "orvi/PathMeasure.h"
#include "orvi/PenPoints.h"
#include "orvi/StampImages.h"
#include "orvi/StrokeRenderer.h"

namespace Orvi {

// The pencil's seven stamp images (constant data written at build time).
extern const unsigned char kPencilStamps[];

// The pencil's stroke renderer: a stroke is a chain of small grainy discs, seven stamp images
// used in turn and laid in the pen colour, placed along the input path so closely that they
// overlap into a pencil line. With curves on, the path runs through the midpoints of the
// accepted points with quadratic curves and the stamp width moves from point to point toward
// (S x p + S) / 2; with curves off, straight pieces toward S x p. A point closer than the minimum
// step (5, then a fifth of the size after each SetSize) to the last one is skipped; a finger
// draws at pressure 0.5.
//
// Pressures are taken in 0 .. 1; a point with a non-finite coordinate or pressure is skipped.
// Stamps are laid only where a piece can reach the bitmap, at least a quarter pixel apart, so a
// damaged stroke (far points, widths near 0) costs no more than its visible part.
class PencilSkia : public StrokeRenderer {
public:
    using Point = PenPoint;

    struct PencilBody : Body {
        explicit PencilBody(const unsigned char* stamps) : images(stamps) {}
        StampImages images;  // bound to the library's constant data
        StampBatch stamps;   // stamps not drawn yet
        PathMeasure measure;
        Point lastPoint;
        Point segmentStart;
        double lastPressure = 0;
        uint32_t strokeColor = 0;
        uint32_t tint = 0xFF000000;  // the colour the stroke lays, set at its start
        double width = 0;
        uint32_t stampCounter = 0;
        bool firstPoint = false;
        double minStepDistance = 5;
        // Set when the stroke has laid its colour over every pixel of the bitmap: later stamps
        // can change nothing and are skipped. Cleared by a new stroke, bitmap or colour.
        bool covered = false;
        std::vector<StampRecord>* trace = nullptr;  // every stamp laid, for tests
    };

    PencilSkia() = default;
    ~PencilSkia() override = default;

    bool SetBitmap(Bitmap* bitmap) override;
    bool SetSize(float size) override;
    bool SetColor(int argb) override;
    float GetMinSettingValue() override { return 1.0f; }
    float GetMaxSettingValue() override { return 8.0f; }

    // The body, null before Construct (tests look at the stroke state).
    const PencilBody* Pencil() const { return static_cast<const PencilBody*>(m.get()); }
    // Records every stamp laid into `trace` (null to stop); tests only.
    void TraceStamps(std::vector<StampRecord>* trace) {
        if (m) B().trace = trace;
    }

    // Stamps of a piece of that length from width w to w2: 1 when the widths differ by more than
    // the length, else the length over a quarter of the summed widths, rounded up; none when both
    // widths are 0; never closer than a quarter pixel.
    static double PencilStampCount(double length, double w, double w2);
    // Width change per stamp from w to w2 over n stamps.
    static double PencilWidthStep(double w, double w2, double n);

protected:
    std::unique_ptr<Body> NewBody() override;
    const char* ClassName() const override { return "Orvi::PencilSkia"; }

    bool StartPen(PenEvent* event, RectF* dirtyRect) override;
    bool MovePen(PenEvent* event, RectF* dirtyRect) override;
    bool EndPen(PenEvent* event, RectF* dirtyRect) override;
    bool StartPen_NoCurve(PenEvent* event, RectF* dirtyRect) override;
    bool MovePen_NoCurve(PenEvent* event, RectF* dirtyRect) override;
    bool EndPen_NoCurve(PenEvent* event, RectF* dirtyRect) override;
    bool RedrawCurve(PenEvent* event, RectF* dirtyRect) override;
    bool RedrawPen_NoCurve(PenEvent* event, RectF* dirtyRect) override;

private:
    PencilBody& B() { return *static_cast<PencilBody*>(m.get()); }
    double Size() const { return m->paint.strokeWidth; }

    // Takes the paint's colour as the stroke's colour and tint.
    void BeginStroke();
    void AddCurvePoint(double x, double y, double p);
    void AddLinePoint(double x, double y, double p);
    void DrawStamp(Point centre, double width);
    // Stamps the piece in the measure from width w to w2 (the end gets no stamp).
    void StampPiece(double w, double w2);
    void FlushStamps();
};

}  // namespace Orvi
