/*
 * Feeds path operations to cairo while keeping its own record of the last point, the contour's
 * start and whether a contour is open. Each operation first drops non-finite input, then clamps,
 * then calls cairo, then updates that record; relative operations and arcs build on the absolute
 * ones and depend on it being current. The painting functions at the end work on whatever path the
 * context holds and leave it in place, so one path can be filled and then stroked.
 */
#include "draw/VCairoPath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Vectorix {

namespace {

bool finite(std::initializer_list<float> values) {
    for (float v : values) {
        if (!std::isfinite(v)) return false;
    }
    return true;
}

// Expects a finite value, because clamping passes a NaN through; callers test with finite() first.
double clampCoord(double v) {
    return std::clamp(v, -static_cast<double>(VCairoPath::COORD_LIMIT),
                      static_cast<double>(VCairoPath::COORD_LIMIT));
}

double radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

}  // namespace

void VCairoPath::point(double& x, double& y) const {
    x = clampCoord(x);
    y = clampCoord(y);
}

// A line or curve in an empty contour starts at the path's last point.
void VCairoPath::ensureContour() {
    // After close() no contour is open, so the next line or curve issues its own move to the
    // recorded last point and makes that the new contour's start.
    if (open_) return;
    cairo_move_to(cr_, lastX_, lastY_);
    startX_ = lastX_;
    startY_ = lastY_;
    open_ = true;
}

void VCairoPath::moveTo(float x, float y) {
    if (!finite({x, y})) return;
    double px = x, py = y;
    point(px, py);
    cairo_move_to(cr_, px, py);
    // The clamped values are recorded, not the ones passed in, so that later relative steps start
    // from the point cairo really has.
    lastX_ = startX_ = px;
    lastY_ = startY_ = py;
    hasPoints_ = open_ = true;
}

void VCairoPath::lineTo(float x, float y) {
    if (!finite({x, y})) return;
    ensureContour();
    double px = x, py = y;
    point(px, py);
    cairo_line_to(cr_, px, py);
    lastX_ = px;
    lastY_ = py;
    hasPoints_ = true;
}

void VCairoPath::quadTo(float cx, float cy, float x, float y) {
    if (!finite({cx, cy, x, y})) return;
    ensureContour();
    double qx = cx, qy = cy, px = x, py = y;
    point(qx, qy);
    point(px, py);
    // The exact cubic of the quadratic segment.
    const double c1x = lastX_ + 2.0 / 3.0 * (qx - lastX_), c1y = lastY_ + 2.0 / 3.0 * (qy - lastY_);
    // Each control point lies two thirds of the way from an end point to the quadratic's control
    // point. From (0, 0) to (6, 0) with control (3, 3) they are (2, 2) and (4, 2).
    const double c2x = px + 2.0 / 3.0 * (qx - px), c2y = py + 2.0 / 3.0 * (qy - py);
    cairo_curve_to(cr_, c1x, c1y, c2x, c2y, px, py);
    lastX_ = px;
    lastY_ = py;
    hasPoints_ = true;
}

void VCairoPath::cubicTo(float x1, float y1, float x2, float y2, float x, float y) {
    if (!finite({x1, y1, x2, y2, x, y})) return;
    ensureContour();
    double ax = x1, ay = y1, bx = x2, by = y2, px = x, py = y;
    point(ax, ay);
    point(bx, by);
    point(px, py);
    cairo_curve_to(cr_, ax, ay, bx, by, px, py);
    lastX_ = px;
    lastY_ = py;
    hasPoints_ = true;
}

// A point relative to the last one, clamped before it becomes a float again.
static float relative(double last, float delta) {
    // The sum is formed in double, so it cannot overflow a float: from 999990, a step of 20 ends
    // at the limit, 1000000.
    return static_cast<float>(clampCoord(last + delta));
}

void VCairoPath::rMoveTo(float dx, float dy) {
    if (!finite({dx, dy})) return;
    moveTo(relative(lastX_, dx), relative(lastY_, dy));
}

void VCairoPath::rLineTo(float dx, float dy) {
    if (!finite({dx, dy})) return;
    lineTo(relative(lastX_, dx), relative(lastY_, dy));
}

void VCairoPath::rCubicTo(float dx1, float dy1, float dx2, float dy2, float dx, float dy) {
    if (!finite({dx1, dy1, dx2, dy2, dx, dy})) return;
    // The three points are offsets from the curve's start, not from one another, so the start is
    // read once.
    const double x = lastX_, y = lastY_;
    cubicTo(relative(x, dx1), relative(y, dy1), relative(x, dx2), relative(y, dy2), relative(x, dx),
            relative(y, dy));
}

void VCairoPath::close() {
    if (!open_) return;
    cairo_close_path(cr_);
    // Closing returns to the contour's start. hasPoints_ stays true, so an arc that follows is
    // joined from there by a line.
    lastX_ = startX_;
    lastY_ = startY_;
    open_ = false;
}

void VCairoPath::addRect(const VRectF& r) {
    if (!finite({r.left, r.top, r.right, r.bottom})) return;
    moveTo(r.left, r.top);
    lineTo(r.right, r.top);
    lineTo(r.right, r.bottom);
    lineTo(r.left, r.bottom);
    close();
}

void VCairoPath::arcTo(const VRectF& oval, float startAngle, float sweepAngle) {
    if (!finite({oval.left, oval.top, oval.right, oval.bottom, startAngle, sweepAngle})) return;
    // An oval with its edges reversed draws nothing, not even the joining line.
    if (oval.width() < 0 || oval.height() < 0) return;
    const double sweep = std::clamp(static_cast<double>(sweepAngle), -360.0, 360.0);
    // The edges are added in double, as two large finite floats could overflow.
    const double cx = clampCoord((static_cast<double>(oval.left) + oval.right) / 2);
    const double cy = clampCoord((static_cast<double>(oval.top) + oval.bottom) / 2);
    const double rx = std::min<double>(oval.width() / 2.0, COORD_LIMIT);
    const double ry = std::min<double>(oval.height() / 2.0, COORD_LIMIT);
    const double a0 = radians(startAngle);
    const double a1 = radians(startAngle + sweep);
    // Angles are measured from the right-hand point towards growing y: 0 is the right, 90 the
    // bottom, 270 the top.
    const double sx = cx + rx * std::cos(a0), sy = cy + ry * std::sin(a0);

    // The straight join to the arc's first point (or the start of the path).
    if (hasPoints_) {
        lineTo(static_cast<float>(sx), static_cast<float>(sy));
    } else {
        moveTo(static_cast<float>(sx), static_cast<float>(sy));
    }
    if (sweep == 0) return;

    // A scale factor of 0 would give cairo a matrix it cannot invert and put the context into an
    // error state. Steps of at most 45 degrees keep the turning points: with rx 0, ry 10, start 0
    // and sweep 180 the line goes 10 down and comes back, which a single line to the end would
    // miss.
    if (rx <= 0 || ry <= 0) {
        // A flat oval: the arc runs along a line; follow it in quarter steps.
        const int steps = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / 45.0)));
        for (int i = 1; i <= steps; ++i) {
            const double a = a0 + (a1 - a0) * i / steps;
            lineTo(static_cast<float>(cx + rx * std::cos(a)),
                   static_cast<float>(cy + ry * std::sin(a)));
        }
        return;
    }
    // cairo transforms points as they are added and does not save the path with the state, so the
    // arc survives the restore while the scale does not distort later strokes.
    cairo_save(cr_);
    cairo_translate(cr_, cx, cy);
    cairo_scale(cr_, rx, ry);
    // cairo_arc raises an end angle that is below the start by full turns, so a sweep of -90 would
    // become 270; the negative form runs the other way.
    if (sweep > 0) {
        cairo_arc(cr_, 0, 0, 1, a0, a1);
    } else {
        cairo_arc_negative(cr_, 0, 0, 1, a0, a1);
    }
    cairo_restore(cr_);
    lastX_ = cx + rx * std::cos(a1);
    lastY_ = cy + ry * std::sin(a1);
    hasPoints_ = open_ = true;
}

namespace VPaint {

void setColor(cairo_t* cr, uint32_t argb) {
    cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                          (argb & 0xFF) / 255.0, (argb >> 24) / 255.0);
}

void fill(cairo_t* cr, uint32_t argb) {
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    setColor(cr, argb);
    cairo_fill_preserve(cr);
}

void stroke(cairo_t* cr, float width, uint32_t argb) {
    if (!std::isfinite(width) || width < 0) return;
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    // The 0 is replaced because cairo paints nothing for a line of zero width.
    cairo_set_line_width(cr, width == 0 ? 1.0 : std::min<double>(width, VCairoPath::COORD_LIMIT));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, 1.0);
    setColor(cr, argb);
    cairo_stroke_preserve(cr);
}

}  // namespace VPaint

}  // namespace Vectorix
