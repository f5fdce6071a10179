#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "orvi/PathMeasure.h"
#include "orvi/PenPoints.h"
#include "orvi/ShapePath.h"
#include "orvi/StrokeRenderer.h"

namespace Orvi {

// The magic pen's stroke renderer. It paints no colour of its own: along the stroke it builds a
// clip of circles and, inside it, copies into the target the pixels at the same place in the
// canvas's spare bitmap (the page's background), at the opacity of the pen colour's alpha (4 to
// 255). Live strokes replace the target's pixels inside each step's circles with the spare's
// scaled by that alpha; a replay lays the spare over the target at that alpha inside the whole
// stroke. The circles follow a smoothed path (every second accepted point closes a quadratic
// curve), their width following pressure and speed.
//
// Every stroke starts from the same state, so the live drawing, a redraw and a replay agree. The
// spare bitmap is lent, never copied: the canvas detaches it (SetBackgroundBitmap(null)) before
// freeing it, and a spare of another size than the target is used only where both exist.
// Pressures are taken in 0 .. 1, non-finite points are skipped, far points are brought near the
// bitmap, huge sizes are bounded and only circles that can reach the bitmap are laid.
class MagicPenSkia : public StrokeRenderer {
public:
    using Point = PenPoint;

    struct Circle {
        double x, y, r;
    };

    struct MagicBody : Body {
        ~MagicBody() override;
        int penAlpha = 255;                // 4 .. 255
        PathMeasure measure;               // the segment being stamped
        ShapePath clip;                    // circles of the current step (live) or stroke (replay)
        Point lastPoint;                   // the last point past the distance threshold
        double width = 0;                  // stroke width at the last drawn point
        double lastSegment = 0;            // input distance that closed the last segment
        cairo_surface_t* spare = nullptr;  // over the lent spare pixels, not owning them
        std::unique_ptr<Bitmap> spareBitmap;
        int spareWidth = 0, spareHeight = 0;
        bool firstPointPending = true;
        bool drawOnNext = false;
        Point segmentStart, controlPoint, segmentEnd;
        uint64_t composites = 0;               // composites that drew, for tests
        std::vector<Circle>* trace = nullptr;  // when set, every circle laid is recorded
    };

    MagicPenSkia() = default;
    ~MagicPenSkia() override = default;

    bool Draw(PenEvent* event, RectF* dirtyRect) override;
    // The canvas's spare bitmap (null detaches it).
    bool SetBackgroundBitmap(Bitmap* bitmap) override;
    bool SetColor(int argb) override;
    float GetMinSettingValue() override { return 6.0f; }
    float GetMaxSettingValue() override { return 25.0f; }

    const MagicBody* Magic() const { return static_cast<const MagicBody*>(m.get()); }
    void SetTrace(std::vector<Circle>* trace) {
        if (m) B().trace = trace;
    }

    // Speed factor of the distance between two accepted points: 1 when slow, 0.2 when fast.
    static double SpeedFactor(double d);
    // The width a segment aims at from factor f, pressure p, size s and current width w.
    static double TargetWidth(double f, double p, double s, double w);
    // The next width from w toward t, by at most `limit`, never below a tenth of the size.
    static double NextWidth(double w, double t, double limit, double s);

protected:
    std::unique_ptr<Body> NewBody() override;
    const char* ClassName() const override { return "Orvi::MagicPenSkia"; }
    bool HasAttribute(int attribute) const override;

    bool StartPen(PenEvent* event, RectF* dirtyRect) override;
    bool MovePen(PenEvent* event, RectF* dirtyRect) override;
    bool EndPen(PenEvent* event, RectF* dirtyRect) override;
    bool StartPen_NoCurve(PenEvent* event, RectF* dirtyRect) override;
    bool MovePen_NoCurve(PenEvent* event, RectF* dirtyRect) override;
    bool EndPen_NoCurve(PenEvent* event, RectF* dirtyRect) override;
    bool RedrawCurve(PenEvent* event, RectF* dirtyRect) override;
    bool RedrawPen_NoCurve(PenEvent* event, RectF* dirtyRect) override;

private:
    MagicBody& B() { return *static_cast<MagicBody*>(m.get()); }
    double Size() const;
    Point Near(double x, double y) const;
    void BeginStroke(Point p);
    // Lays the circles of the measured segment from width w to v: n of them, or n + 1 with the
    // end. Their rectangles (grown by 4) are joined into bounds.
    void Stamp(double w, double v, bool withEnd, RectF* bounds);
    void AddCircle(Point c, double r, RectF* bounds);
    // A whole stored stroke through the curve or the straight-line steps.
    bool Redraw(PenEvent* event, RectF* dirtyRect, bool curve);
    // One accepted-point step of a curved stroke; live steps composite their own circles,
    // replayed ones collect them and join their rectangles into `into`.
    void MoveStep(Point p, double pressure, bool live, RectF* into);
    // The pen-up geometry of a curved stroke; its rectangles go to bounds.
    void EndGeometry(Point e, double pressure, RectF* bounds);
    void LineStep(Point p, double pressure, bool live, RectF* into);
    void EndLineGeometry(Point e, double pressure, RectF* bounds);
    // Inside the clip's circles and the rectangle: the spare's pixels at the pen alpha replace
    // the target's (live), or are laid over them (replay).
    void Composite(const RectF& rect, bool replay);
};

}  // namespace Orvi
