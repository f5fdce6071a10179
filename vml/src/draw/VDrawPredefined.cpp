/*
 * Fits a predefined shape, margin included, into the pixel box of the drawing values and records
 * it into a picture. Each drawing function works out its geometry and passes Drawer::draw a
 * callback that builds the outline; draw then opens the recording, runs the callback, fills,
 * strokes and ends the recording. The scale and mapping helpers read the style through
 * coreAttributes, so each function checks that record before it uses them. Drawer keeps references
 * only and lives no longer than the call that creates it.
 */
#include "draw/VDrawPredefined.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "draw/VCairoPath.h"
#include "util/VUtilValue.h"

namespace Vectorix::VDrawPredefined {

namespace {

// Text that does not parse gives 0, a colour with zero alpha.
uint32_t colorOf(const VString& text) {
    uint32_t argb = 0;
    if (!VUtilValue::parseColor(text, argb)) return 0;
    return argb;
}

// Shared steps of every drawer: sizing, recording, fill and stroke of one outline.
class Drawer {
public:
    Drawer(const VPredefinedBase& shape, const VPredefinedDrawValues& v, VPicture& picture)
        : shape_(shape), v_(v), picture_(picture) {}

    // kind: builds the outline on the path in pixels; fills: whether the kind fills;
    // strokeWhenStroked: the rounded rectangle also strokes thin lines when "stroked".
    void draw(const std::function<void(VPathSink&)>& outline, bool fills,
              bool strokeWhenStroked = false) {
        // Returning before begin leaves an earlier recording in the picture untouched.
        if (!shape_.coreAttributes || !shape_.shapeAttributes) return;
        const VAttributeShape& attrs = *shape_.shapeAttributes;
        const float W = v_.right - v_.left, H = v_.bottom - v_.top;
        // A width or height that is not finite becomes 0, because converting such a float to int
        // is undefined.
        cairo_t* cr = picture_.begin(static_cast<int>(std::isfinite(W) ? W : 0),
                                     static_cast<int>(std::isfinite(H) ? H : 0));
        if (!cr) {
            picture_.end();
            return;
        }
        VCairoPath path(cr);
        outline(path);
        if (fills) {
            const VString& text = v_.fillColor.empty() ? attrs.fillcolor : v_.fillColor;
            // A fill colour in the drawing values forces a fill even when the shape itself is not
            // marked as filled.
            if (attrs.filled || !v_.fillColor.empty()) VPaint::fill(cr, colorOf(text));
        }
        const float width = v_.strokeWidth >= 0 ? v_.strokeWidth : attrs.strokeweight;
        const VString& text = v_.strokeColor.empty() ? attrs.strokecolor : v_.strokeColor;
        // With a width of 0.5 only a rounded rectangle marked as stroked gets here; the other
        // kinds need at least 1.
        if (width >= 1.0f || (strokeWhenStroked && attrs.stroked)) {
            VPaint::stroke(cr, width, colorOf(text));
        }
        cairo_new_path(cr);
        picture_.end();
    }

    // The margin counts on both sides: a style width of 920 in a 500 pixel box gives 500 / 1000 =
    // 0.5, so rect() runs from 20 to 480.
    float sx() const { return (v_.right - v_.left) / (style().width + 2 * MARGIN); }
    float sy() const { return (v_.bottom - v_.top) / (style().height + 2 * MARGIN); }
    VRectF rect() const {
        return {MARGIN * sx(), MARGIN * sy(), (style().width + MARGIN) * sx(),
                (style().height + MARGIN) * sy()};
    }
    // Uses the same margin and scale as rect(), so coordinate 0 lands on the rectangle's left
    // edge.
    float mapX(float x) const { return (x + MARGIN) * sx(); }
    float mapY(float y) const { return (y + MARGIN) * sy(); }

private:
    const VCommonStyle& style() const { return shape_.coreAttributes->style; }

    const VPredefinedBase& shape_;
    const VPredefinedDrawValues& v_;
    VPicture& picture_;
};

// The full turn starts at the rightmost point, where angle 0 lies, and runs clockwise.
void ovalPath(VPathSink& path, const VRectF& r) {
    path.arcTo(r, 0, 360);
    path.close();
}

}  // namespace

void drawArc(const VPredefinedArc& shape, const VPredefinedDrawValues& values, VPicture& picture) {
    Drawer d(shape, values, picture);
    if (!shape.coreAttributes) return;
    const VRectF r = d.rect();
    // arcTo measures from the rightward direction, so taking off 90 makes a start angle of 0 point
    // to the top.
    d.draw([&](VPathSink& p) { p.arcTo(r, shape.startAngle - 90, shape.endAngle); }, true);
}

void drawCurve(const VPredefinedCurve& shape, const VPredefinedDrawValues& values,
               VPicture& picture) {
    Drawer d(shape, values, picture);
    if (!shape.coreAttributes) return;
    d.draw(
        [&](VPathSink& p) {
            p.moveTo(d.mapX(shape.from.x), d.mapY(shape.from.y));
            p.cubicTo(d.mapX(shape.control1.x), d.mapY(shape.control1.y), d.mapX(shape.control2.x),
                      d.mapY(shape.control2.y), d.mapX(shape.to.x), d.mapY(shape.to.y));
        },
        false);
}

void drawLine(const VPredefinedLine& shape, const VPredefinedDrawValues& values,
              VPicture& picture) {
    Drawer d(shape, values, picture);
    if (!shape.coreAttributes) return;
    d.draw(
        [&](VPathSink& p) {
            p.moveTo(d.mapX(shape.from.x), d.mapY(shape.from.y));
            p.lineTo(d.mapX(shape.to.x), d.mapY(shape.to.y));
        },
        false);
}

void drawOval(const VPredefinedOval& shape, const VPredefinedDrawValues& values,
              VPicture& picture) {
    Drawer d(shape, values, picture);
    if (!shape.coreAttributes) return;
    const VRectF r = d.rect();
    d.draw([&](VPathSink& p) { ovalPath(p, r); }, true);
}

void drawPolyLine(const VPredefinedPolyLine& shape, const VPredefinedDrawValues& values,
                  VPicture& picture) {
    Drawer d(shape, values, picture);
    if (!shape.coreAttributes) return;
    d.draw(
        [&](VPathSink& p) {
            for (size_t i = 0; i < shape.points.size(); ++i) {
                const float x = d.mapX(shape.points[i].x), y = d.mapY(shape.points[i].y);
                // The first point opens the contour and the rest extend it. It is not closed, so
                // no line runs back from the last point, and an empty list adds nothing.
                if (i == 0) {
                    p.moveTo(x, y);
                } else {
                    p.lineTo(x, y);
                }
            }
        },
        true);
}

void drawRect(const VPredefinedRect& shape, const VPredefinedDrawValues& values,
              VPicture& picture) {
    Drawer d(shape, values, picture);
    if (!shape.coreAttributes) return;
    const VRectF r = d.rect();
    d.draw([&](VPathSink& p) { p.addRect(r); }, true);
}

// For 200 by 100, an arcSize of 32768 with unit 'f' gives 0.5 * 100 * 0.5 = 25, as does 50 with
// '%'. With another unit arcSize is taken as the fraction itself.
float roundRectRadius(const VPredefinedRoundRect& shape, float width, float height) {
    float f = shape.arcSize;
    if (shape.arcSizeUnit == 'f') {
        f /= 65536;
    } else if (shape.arcSizeUnit == '%') {
        f /= 100;
    }
    return f * std::min(width, height) * 0.5f;
}

void drawRoundRect(const VPredefinedRoundRect& shape, const VPredefinedDrawValues& values,
                   VPicture& picture) {
    Drawer d(shape, values, picture);
    if (!shape.coreAttributes) return;
    const VRectF r = d.rect();
    float radius = roundRectRadius(shape, r.width(), r.height());
    // Corners never overlap; a radius that is no number or negative gives square corners.
    radius = std::isfinite(radius)
                 ? std::clamp(radius, 0.0f, std::min(r.width(), r.height()) * 0.5f)
                 : 0.0f;
    d.draw(
        [&](VPathSink& p) {
            if (!(radius > 0)) {
                p.addRect(r);
                return;
            }
            // Each corner is a quarter of a circle of diameter k. Going clockwise from the top
            // edge matters, since arcTo joins one arc to the next with a straight line and those
            // joins form the sides. The last arc ends at the starting point.
            const float k = 2 * radius;
            p.moveTo(r.left + radius, r.top);
            p.arcTo({r.right - k, r.top, r.right, r.top + k}, 270, 90);
            p.arcTo({r.right - k, r.bottom - k, r.right, r.bottom}, 0, 90);
            p.arcTo({r.left, r.bottom - k, r.left + k, r.bottom}, 90, 90);
            p.arcTo({r.left, r.top, r.left + k, r.top + k}, 180, 90);
            p.close();
        },
        true, true);
}

}  // namespace Vectorix::VDrawPredefined
