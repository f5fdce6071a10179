#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "orvi/Geometry.h"
#include "orvi/PathMeasure.h"

namespace Orvi {

// A pen's shape not drawn yet: outlines (lines and quadratic curves, each contour closed when
// filled) and circles (counter-clockwise), filled together as one path with the nonzero rule.
// Coordinates are target pixels. Contours that leave cairo's coordinate range, or hold a
// non-finite value, are left out when the shape is drawn.
class ShapePath {
public:
    struct Style {
        uint32_t argb = 0xFF000000;  // 0xAARRGGBB, not premultiplied
        double sigma = 0;            // blur of the coverage, 0 for none
        bool antialias = true;       // false: every pixel is covered or not
        bool solid = false;          // the blurred coverage never falls below the sharp one
    };

    void MoveTo(double x, double y);
    void LineTo(double x, double y);
    void QuadTo(double cx, double cy, double x, double y);
    void CubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y);
    void Close();
    // A counter-clockwise circle as a contour of its own; a radius <= 0 or a non-finite value
    // adds nothing.
    void AddCircle(double x, double y, double r);
    // Adds the other shape's contours after this one's (into the current group).
    void Append(const ShapePath& other);
    // Starts a new group: each group is rasterised and blurred on its own and the groups are
    // laid over one another as separate fills would lay them, but reach the target in one draw.
    void BeginGroup();
    void Reset() {
        m_ops.clear();
        m_groups.clear();
    }
    bool Empty() const { return m_ops.empty(); }

    // The bounds of every point and control point (circles with their radius); false when
    // empty.
    bool Bounds(double& left, double& top, double& right, double& bottom) const {
        return Bounds(0, m_ops.size(), left, top, right, bottom);
    }

    // Adds the contours to the context's current path, shifted by (dx, dy).
    void AddTo(cairo_t* cr, double dx, double dy) const { AddTo(cr, dx, dy, 0, m_ops.size()); }

    // The shape's coverage of the w x h pixels at (left, top) as an 8-bit surface (null when
    // it cannot be made), blurred as the style says; groups are laid over one another.
    cairo_surface_t* Coverage(double left, double top, int w, int h, const Style& style) const;

    // Fills the shape into the target surface of width x height pixels through its context:
    // its coverage is rasterised into an 8-bit mask over its bounds grown by the blur (clipped
    // to the target grown by the same), blurred, and the colour is laid through it with
    // source-over. The shape is kept.
    void Fill(cairo_t* target, int width, int height, const Style& style) const;

private:
    enum Kind : uint8_t { MOVE, LINE, CURVE, CLOSE, CIRCLE };
    struct Op {
        Kind kind;
        double p[6];
    };
    void Push(const Op& op);
    bool Bounds(size_t from, size_t to, double& left, double& top, double& right,
                double& bottom) const;
    void AddTo(cairo_t* cr, double dx, double dy, size_t from, size_t to) const;
    // The coverage of ops [from, to) over the mask at (left, top), blurred as the style says.
    cairo_surface_t* MaskOf(size_t from, size_t to, double left, double top, int w, int h,
                            const Style& style) const;
    std::vector<Op> m_ops;
    std::vector<size_t> m_groups;  // where each group after the first begins
};

// The circles of a stamped segment that can reach the target. Circle i, for first <= i <= last,
// lies at distance i x length / n along the measure's contour; only those whose centres lie in
// `clip` are placed, in order, by place(i, centre). When more than `most` would be placed they
// are spread evenly over the stretches in the clip. False when the measure gave no position
// (placing stopped there).
bool PlaceVisibleStamps(PathMeasure& measure, double length, double n, double first, double last,
                        const RectF& clip, double most,
                        const std::function<void(double i, PointF centre)>& place);

}  // namespace Orvi
