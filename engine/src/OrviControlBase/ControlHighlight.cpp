#include "OrviControlBase/ControlHighlight.h"

#include <algorithm>
#include <cmath>

#include "orvi/String.h"

namespace Orvi {
namespace ControlHighlight {

namespace {

// The points segment s carries: its controls, then its end.
int PointCount(const Segment& s) {
    return s.kind == Segment::CUBIC ? 3 : (s.kind == Segment::QUAD ? 2 : 1);
}

// Where segment s leaves the pen: its last point.
PointF EndOf(const Segment& s) {
    return s.p[PointCount(s) - 1];
}

constexpr const char* kBeautifyPen = "com.velmora.mobile.sdk.pen.pen.preload.Beautify";
constexpr const char* kPencilPen = "com.velmora.mobile.sdk.pen.pen.preload.Pencil";
constexpr const char* kMarkerPen = "com.velmora.mobile.sdk.pen.pen.preload.Marker";
constexpr const char* kBrushPen = "com.velmora.mobile.sdk.pen.pen.preload.Brush";
constexpr const char* kChineseBrushPen = "com.velmora.mobile.sdk.pen.pen.preload.ChineseBrush";

bool IsPen(const String* name, const char* pen) {
    return name && name->CompareToIgnoreCase(pen) == 0;
}

PointF Mid(PointF a, PointF b) {
    return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

bool Finite(PointF p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

Segment Move(PointF p) {
    Segment s;
    s.kind = Segment::MOVE;
    s.p[0] = p;
    return s;
}

Segment Line(PointF p) {
    Segment s;
    s.kind = Segment::LINE;
    s.p[0] = p;
    return s;
}

Segment Quad(PointF control, PointF end) {
    Segment s;
    s.kind = Segment::QUAD;
    s.p[0] = control;
    s.p[1] = end;
    return s;
}

Segment Cubic(PointF c1, PointF c2, PointF end) {
    Segment s;
    s.kind = Segment::CUBIC;
    s.p[0] = c1;
    s.p[1] = c2;
    s.p[2] = end;
    return s;
}

// Anchor points of the curves: for the pencil the midpoints of consecutive points; for the other
// pens the first point, the midpoints of points k and k + 2 for odd k, and the last point.
std::vector<PointF> Anchors(const std::vector<PointF>& u, bool pencil) {
    std::vector<PointF> a;
    const size_t n = u.size();
    if (pencil) {
        for (size_t k = 0; k + 1 < n; ++k) a.push_back(Mid(u[k], u[k + 1]));
        return a;
    }
    if (n == 0) return a;
    a.push_back(u[0]);
    for (size_t k = 1; k + 2 < n; k += 2) a.push_back(Mid(u[k], u[k + 2]));
    if (n >= 2) a.push_back(u[n - 1]);
    return a;
}

void Curves(const String* name, std::vector<PointF> u, Outline* out) {
    const size_t n = u.size();
    auto& path = out->segments;
    if (IsPen(name, kMarkerPen) || IsPen(name, kBrushPen)) {
        const PointF start = GetStartEndBitmapCalcPoint(u[1], u[0], 0);
        path.push_back(Quad(start, Mid(start, u[1])));
        for (size_t k = 1; k + 1 < n; ++k) {
            const PointF mid = Mid(u[k], u[k + 1]);
            path.push_back(Quad(u[k], mid));
            u[k] = mid;
        }
        path.push_back(Quad(u[n - 2], u[n - 1]));
        return;
    }
    const bool pencil = IsPen(name, kPencilPen);
    const std::vector<PointF> a = Anchors(u, pencil);
    const size_t m = a.size();
    if (pencil) {
        for (size_t k = 0; k + 1 < m; ++k) path.push_back(Quad(u[k], a[k]));
        path.push_back(Line(u[n - 1]));
        return;
    }
    const bool evenChinese = IsPen(name, kChineseBrushPen) && n % 2 == 0;
    if (!evenChinese) {
        for (size_t k = 0; k + 1 < m && 2 * k + 1 < n; ++k)
            path.push_back(Quad(u[2 * k + 1], a[k + 1]));
        return;
    }
    for (size_t k = 0; k + 2 < m && 2 * k + 1 < n; ++k)
        path.push_back(Quad(u[2 * k + 1], a[k + 1]));
    if (m >= 2 && n >= 3) path.push_back(Cubic(a[m - 2], u[n - 3], u[n - 1]));
}

}  // namespace

bool IsUnhighlightedPen(const String* name) {
    return IsPen(name, kBeautifyPen);
}

bool IsContained(const std::vector<PointF>& points, PointF p) {
    for (const PointF& q : points)
        if (std::fabs(q.x - p.x) < kSamePoint && std::fabs(q.y - p.y) < kSamePoint) return true;
    return false;
}

PointF GetStartEndBitmapCalcPoint(PointF a, PointF b, float length) {
    const double dx = static_cast<double>(a.x) - b.x;
    const double dy = static_cast<double>(a.y) - b.y;
    if (dx == 0 && dy == 0) return b;
    constexpr double kPi = 3.1415927;
    constexpr double kRadian = 0.017453292;
    const double h = std::atan(std::fabs(dy) / std::fabs(dx)) * 180.0 / kPi;
    const double s = std::sin((90.0 - h) * kRadian), c = std::cos((90.0 - h) * kRadian);
    const double ch = std::cos(h * kRadian), sh = std::sin(h * kRadian);
    double x = 0, y = 0;
    if (dx >= 0 && dy >= 0) {
        x = b.x + length * s, y = b.y + length * c;
    } else if (dx < 0 && dy >= 0) {
        x = b.x - length * ch, y = b.y + length * sh;
    } else if (dx >= 0) {
        x = b.x + length * ch, y = b.y - length * sh;
    } else {
        x = b.x - length * s, y = b.y - length * c;
    }
    return {static_cast<float>(x), static_cast<float>(y)};
}

bool BuildOutline(const String* penName, const PointF* points, int count, float penSize,
                  bool curveEnabled, const ControlCoordinateInfo& info, Outline* out) {
    if (!out) return false;
    *out = Outline();
    if (!penName || !penName->GetPointer() || IsUnhighlightedPen(penName)) return false;
    if (!points || count <= 0 || !info.IsUsable()) return false;
    const float width = penSize * info.ratio;
    if (!std::isfinite(width) || !(width > 0)) return false;

    std::vector<PointF> view(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        PointF p = points[i];
        info.ToView(&p);
        if (!Finite(p)) return false;
        view[static_cast<size_t>(i)] = p;
    }
    out->width = width;
    auto& path = out->segments;
    path.reserve(view.size() + 1);
    path.push_back(Move(view[0]));
    if (count > kMaxCurvePoints || !curveEnabled) {
        for (size_t i = 1; i < view.size(); ++i) path.push_back(Line(view[i]));
        return true;
    }

    std::vector<PointF> unique;
    for (const PointF& p : view)
        if (!IsContained(unique, p)) unique.push_back(p);
    if (unique.size() == 1) {
        path.clear();
        out->ring = true;
        out->centre = view[0];
        return true;
    }
    if (unique.size() == 2) {
        path.push_back(Line(unique[1]));
        return true;
    }
    Curves(penName, std::move(unique), out);
    return true;
}

bool OutlineBounds(const Outline& outline, RectF* out) {
    if (!out) return false;
    float l = 0, t = 0, r = 0, b = 0;
    bool any = false;
    auto add = [&](PointF p) {
        if (!any) {
            l = r = p.x, t = b = p.y;
            any = true;
            return;
        }
        l = std::min(l, p.x), r = std::max(r, p.x);
        t = std::min(t, p.y), b = std::max(b, p.y);
    };
    if (outline.ring) add(outline.centre);
    for (const Segment& s : outline.segments)
        for (int i = 0; i < PointCount(s); ++i) add(s.p[i]);
    if (!any) return false;
    // Half the wide line, plus the ring's radius and a pixel of antialiasing.
    const float grow = outline.width * (outline.ring ? 1.0f : 0.5f) + 2;
    *out = {l - grow, t - grow, r + grow, b + grow};
    return std::isfinite(out->left) && std::isfinite(out->top) && std::isfinite(out->right) &&
           std::isfinite(out->bottom);
}

namespace {

// Traces the outline's segments [from, to) as the path, starting from where segment from - 1
// ended.
void TracePath(cairo_t* cr, const Outline& outline, size_t from, size_t to) {
    cairo_new_path(cr);
    if (outline.ring) {
        cairo_arc(cr, outline.centre.x, outline.centre.y, outline.width / 2, 0, 2 * M_PI);
        return;
    }
    double cx = 0, cy = 0;
    if (from > 0 && from < to && outline.segments[from].kind != Segment::MOVE) {
        const PointF start = EndOf(outline.segments[from - 1]);
        cairo_move_to(cr, start.x, start.y);
        cx = start.x, cy = start.y;
    }
    for (size_t i = from; i < to; ++i) {
        const Segment& s = outline.segments[i];
        switch (s.kind) {
            case Segment::MOVE:
                cairo_move_to(cr, s.p[0].x, s.p[0].y);
                break;
            case Segment::LINE:
                cairo_line_to(cr, s.p[0].x, s.p[0].y);
                break;
            case Segment::QUAD: {
                // A quadratic curve as the cubic with the same shape.
                const double qx = s.p[0].x, qy = s.p[0].y, ex = s.p[1].x, ey = s.p[1].y;
                cairo_curve_to(cr, cx + 2.0 / 3 * (qx - cx), cy + 2.0 / 3 * (qy - cy),
                               ex + 2.0 / 3 * (qx - ex), ey + 2.0 / 3 * (qy - ey), ex, ey);
                break;
            }
            case Segment::CUBIC:
                cairo_curve_to(cr, s.p[0].x, s.p[0].y, s.p[1].x, s.p[1].y, s.p[2].x, s.p[2].y);
                break;
        }
        const PointF end = EndOf(s);
        cx = end.x, cy = end.y;
    }
}

// Strokes the outline at the canvas's current line width, in runs of at most kSegmentsPerRun
// segments: cairo's time for one path grows with its crossings, so a scribble of thousands of
// points over a small area took seconds as one path, while runs that meet at a point under round
// caps cover the same pixels.
void StrokePath(cairo_t* cr, const Outline& outline) {
    const size_t count = outline.ring ? 1 : outline.segments.size();
    for (size_t from = 0; from < count; from += kSegmentsPerRun) {
        TracePath(cr, outline, from, std::min(count, from + kSegmentsPerRun));
        cairo_stroke(cr);
    }
}

}  // namespace

void StrokeOutline(cairo_t* canvas, const Outline& outline) {
    if (!canvas || !(outline.width > 0) || (!outline.ring && outline.segments.empty())) return;
    const double red = ((kHighlightColour >> 16) & 0xFF) / 255.0;
    const double green = ((kHighlightColour >> 8) & 0xFF) / 255.0;
    const double blue = (kHighlightColour & 0xFF) / 255.0;
    const double alpha = ((kHighlightColour >> 24) & 0xFF) / 255.0;
    // Lines far wider than the canvas shows are settled without tracing them (tracing their round
    // joins takes time that grows with the width): every visible pixel lies within far of the
    // outline's first point.
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_clip_extents(canvas, &x1, &y1, &x2, &y2);
    const PointF first = outline.ring ? outline.centre : outline.segments.front().p[0];
    double far = 0;
    for (double x : {x1, x2})
        for (double y : {y1, y2}) far = std::max(far, std::hypot(x - first.x, y - first.y));
    if (!outline.ring && outline.width / 8 >= far) return;  // the cut-out would take it all
    cairo_save(canvas);
    if (outline.ring && outline.width >= far) {
        cairo_set_operator(canvas, CAIRO_OPERATOR_OVER);
        cairo_set_source_rgba(canvas, red, green, blue, alpha);
        cairo_paint(canvas);
        cairo_restore(canvas);
        return;
    }
    // Round joins of very wide lines are traced with a coarser tolerance.
    cairo_set_tolerance(canvas, std::max(0.1, outline.width / 2000.0));
    cairo_set_antialias(canvas, CAIRO_ANTIALIAS_DEFAULT);
    cairo_set_line_join(canvas, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(canvas, CAIRO_LINE_CAP_ROUND);
    cairo_set_operator(canvas, CAIRO_OPERATOR_OVER);
    cairo_set_source_rgba(
        canvas, ((kHighlightColour >> 16) & 0xFF) / 255.0, ((kHighlightColour >> 8) & 0xFF) / 255.0,
        (kHighlightColour & 0xFF) / 255.0, ((kHighlightColour >> 24) & 0xFF) / 255.0);
    cairo_set_line_width(canvas, outline.width);
    StrokePath(canvas, outline);
    if (!outline.ring) {
        // Clearing under the narrow pass takes what cutting with an opaque source through
        // destination-out takes (the layer times one minus the coverage), but cairo clears
        // along the stroke's spans, where destination-out goes through a mask of the stroke's
        // extents: the cut-out cost twice the wide pass.
        cairo_set_operator(canvas, CAIRO_OPERATOR_CLEAR);
        cairo_set_line_width(canvas, outline.width / 4);
        StrokePath(canvas, outline);
    }
    cairo_restore(canvas);
}

}  // namespace ControlHighlight
}  // namespace Orvi
