/*
 * Draws a straight line with optional arrow heads, either into a path the caller supplies or into
 * a raster it creates, strokes and hands back. Both ways share the arrow head code, which takes
 * its direction from a tail point and a tip, so the head at the line's start is made by swapping
 * the two ends.
 */
#include "draw/VDrawLinePath.h"

#include <cmath>
#include <numbers>

#include "draw/VCairoPath.h"

namespace Vectorix::VDrawLinePath {

void drawArrowHead(VPathSink& path, float fromX, float fromY, float tipX, float tipY, float angle,
                   float strokeWidth) {
    const float theta = static_cast<float>(
        std::atan2(static_cast<double>(tipY - fromY), static_cast<double>(tipX - fromX)));
    const double alpha = angle * std::numbers::pi / 180.0;
    const float length = strokeWidth * 3 + 20;
    const float c1 = static_cast<float>(std::cos(theta + alpha));
    const float s1 = static_cast<float>(std::sin(theta + alpha));
    const float c2 = static_cast<float>(std::cos(theta - alpha));
    const float s2 = static_cast<float>(std::sin(theta - alpha));
    path.moveTo(tipX, tipY);
    // For a tip at (100, 0), a tail at (0, 0), width 4 and angle 30, the length is 32 and the
    // strokes end near (72.3, -16) and (72.3, 16).
    path.lineTo(tipX - length * c1, tipY - length * s1);
    path.moveTo(tipX, tipY);
    path.lineTo(tipX - length * c2, tipY - length * s2);
}

void buildLinePath(VPathSink& path, float margin, float strokeWidth, bool arrowStart, bool arrowEnd,
                   float left, float top, float right, float bottom) {
    // Only the rectangle's size counts; the line is not shifted by left and top. Edges 5 and 205
    // with margin 10 give 190.
    const float ex = (right - left) - margin;
    const float ey = (bottom - top) - margin;
    path.moveTo(margin, margin);
    path.lineTo(ex, ey);
    if (arrowStart) drawArrowHead(path, ex, ey, margin, margin, ARROW_ANGLE, strokeWidth);
    if (arrowEnd) drawArrowHead(path, margin, margin, ex, ey, ARROW_ANGLE, strokeWidth);
}

bool renderLineBitmap(VRaster& raster, float x1, float y1, float x2, float y2, float margin,
                      float strokeWidth, uint32_t argb, bool arrowStart, bool arrowEnd) {
    raster = VRaster();
    const float w = std::fabs(x1 - x2) + 2 * margin;
    const float h = std::fabs(y1 - y2) + 2 * margin;
    // Tested before the casts below, since converting a float outside the range of int is
    // undefined.
    if (!rasterSizeOk(w, h)) return false;
    const int width = static_cast<int>(w);
    const int height = static_cast<int>(h);
    if (!makeRaster(width, height, raster)) {
        raster = VRaster();
        return false;
    }

    // The signs of the differences decide which corner the line starts from, so its direction and
    // its arrow ends are kept. From (0, 0) to (10, 5) with margin 100 the bitmap is 210 x 205 and
    // the line runs from (100, 100) to (110, 105).
    const float sx = x1 < x2 ? margin : (x1 > x2 ? width - margin : margin);
    const float ex = x1 < x2 ? width - margin : margin;
    float sy = y1 < y2 ? margin : (y1 > y2 ? height - margin : margin);
    const float ey = y1 < y2 ? height - margin : margin;
    if (x1 == x2 && y1 == y2) sy = height - margin;

    cairo_surface_t* surface = rasterSurface(raster);
    if (!surface) return true;  // an empty bitmap
    cairo_t* cr = cairo_create(surface);
    VCairoPath path(cr);
    path.moveTo(sx, sy);
    path.lineTo(ex, ey);
    // The heads join the line's path, so one stroke paints them together and a translucent colour
    // is not doubled where they overlap.
    if (arrowStart) drawArrowHead(path, ex, ey, sx, sy, ARROW_ANGLE, strokeWidth);
    if (arrowEnd) drawArrowHead(path, sx, sy, ex, ey, ARROW_ANGLE, strokeWidth);
    VPaint::stroke(cr, strokeWidth, argb);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    return true;
}

}  // namespace Vectorix::VDrawLinePath
