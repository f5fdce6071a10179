#pragma once

#include <cairo.h>

#include <cstdint>

#include "draw/VPathSink.h"

namespace Vectorix {

// Builds a path on a cairo context. Operations with a value that is not finite are skipped and
// coordinates are clamped to +-10^6 pixels, so that no outside value can put the context into an
// error state. Arcs are drawn under a temporary transform that is undone before anything is
// stroked; flat ovals are drawn as lines.
class VCairoPath final : public VPathSink {
public:
    static constexpr float COORD_LIMIT = 1e6f;

    explicit VCairoPath(cairo_t* cr) : cr_(cr) {}

    void moveTo(float x, float y) override;
    void lineTo(float x, float y) override;
    void quadTo(float cx, float cy, float x, float y) override;
    void cubicTo(float x1, float y1, float x2, float y2, float x, float y) override;
    void rMoveTo(float dx, float dy) override;
    void rLineTo(float dx, float dy) override;
    void rCubicTo(float dx1, float dy1, float dx2, float dy2, float dx, float dy) override;
    void close() override;
    void addRect(const VRectF& rect) override;
    void arcTo(const VRectF& oval, float startAngle, float sweepAngle) override;

private:
    void point(double& x, double& y) const;
    void ensureContour();

    cairo_t* cr_;
    double lastX_ = 0, lastY_ = 0;    // the path's last point
    double startX_ = 0, startY_ = 0;  // the start of the current contour
    bool hasPoints_ = false;
    bool open_ = false;  // a contour is open (cairo has a current point)
};

// Paints on a cairo context in the engine's style: anti-aliased, winding fill; strokes with round
// caps and mitred joins limited to 1.0 (every corner bevels). A width of 0 is a 1-pixel hairline.
namespace VPaint {
// ARGB with alpha in the top byte, not premultiplied.
void setColor(cairo_t* cr, uint32_t argb);
// Fills the current path and keeps it.
void fill(cairo_t* cr, uint32_t argb);
// Strokes the current path and keeps it.
void stroke(cairo_t* cr, float width, uint32_t argb);
}  // namespace VPaint

}  // namespace Vectorix
