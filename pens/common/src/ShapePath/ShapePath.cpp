/*
 * Collects moves, lines, curves and circles in one list and fills them in a single colour through
 * an 8-bit coverage mask. Filling bounds the pieces, renders them into a mask no larger than the
 * target needs, blurs it if asked, and lays the colour over the target through it. Group borders
 * are indexes into the same list, and the pieces between two borders become one fill. Separately,
 * a helper walks a measured path and calls back for the evenly spaced stamp centres that fall
 * inside a clip.
 */
#include "orvi/ShapePath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "orvi/StampPath.h"

namespace Orvi {

namespace {

// Coordinates handed to cairo, relative to the mask's corner, stay within this: well inside its
// 24.8 fixed-point range.
constexpr double kCairoRange = 1 << 22;

// NaN and infinity fail here, so neither reaches cairo.
bool InRange(double v) {
    return std::isfinite(v) && std::fabs(v) <= kCairoRange;
}

}  // namespace

void ShapePath::Push(const Op& op) {
    try {
        m_ops.push_back(op);
    } catch (const std::bad_alloc&) {
        // Out of memory: the piece is not drawn.
    }
}

void ShapePath::MoveTo(double x, double y) {
    Push(Op{MOVE, {x, y, 0, 0, 0, 0}});
}

void ShapePath::LineTo(double x, double y) {
    Push(Op{LINE, {x, y, 0, 0, 0, 0}});
}

void ShapePath::QuadTo(double cx, double cy, double x, double y) {
    // The exact cubic of the quadratic curve from the current point.
    double x0 = 0, y0 = 0;
    for (auto it = m_ops.rbegin(); it != m_ops.rend(); ++it) {
        if (it->kind == CLOSE || it->kind == CIRCLE) break;
        // A curve keeps its end point in p[4] and p[5], a move or line in p[0] and p[1].
        const int last = it->kind == CURVE ? 4 : 0;
        x0 = it->p[last];
        y0 = it->p[last + 1];
        break;
    }
    // Each cubic control point lies two thirds of the way from an end point to the quadratic's
    // control: from (0, 0) by (3, 3) to (6, 0) gives (2, 2) and (4, 2).
    CubicTo(x0 + 2.0 / 3 * (cx - x0), y0 + 2.0 / 3 * (cy - y0), x + 2.0 / 3 * (cx - x),
            y + 2.0 / 3 * (cy - y), x, y);
}

void ShapePath::CubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y) {
    Push(Op{CURVE, {c1x, c1y, c2x, c2y, x, y}});
}

void ShapePath::Close() {
    Push(Op{CLOSE, {0, 0, 0, 0, 0, 0}});
}

void ShapePath::AddCircle(double x, double y, double r) {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(r) || !(r > 0)) return;
    Push(Op{CIRCLE, {x, y, r, 0, 0, 0}});
}

// Takes over the pieces but not the other path's group borders, so they join the last group here.
// Appending a path to itself is refused because a vector cannot insert a range of its own
// elements.
void ShapePath::Append(const ShapePath& other) {
    if (&other == this) return;
    try {
        m_ops.insert(m_ops.end(), other.m_ops.begin(), other.m_ops.end());
    } catch (const std::bad_alloc&) {
    }
}

// Marks the next piece as the start of a new group. With 3 pieces stored, then this call and 2
// more pieces, the groups are [0, 3) and [3, 5). An empty path or a repeated call adds no border,
// so no group is empty.
void ShapePath::BeginGroup() {
    if (m_ops.empty() || (!m_groups.empty() && m_groups.back() == m_ops.size())) return;
    try {
        m_groups.push_back(m_ops.size());
    } catch (const std::bad_alloc&) {
        // The next pieces join the group before.
    }
}

// Box around pieces [from, to), false when they hold no finite point. The box of a curve includes
// its control points, so it may be larger than the curve but never cuts it. A single point yields
// true with a box of zero size.
bool ShapePath::Bounds(size_t from, size_t to, double& left, double& top, double& right,
                       double& bottom) const {
    left = top = HUGE_VAL;
    right = bottom = -HUGE_VAL;
    auto add = [&](double x, double y, double r) {
        if (!std::isfinite(x) || !std::isfinite(y)) return;
        left = std::min(left, x - r);
        top = std::min(top, y - r);
        right = std::max(right, x + r);
        bottom = std::max(bottom, y + r);
    };
    for (size_t k = from; k < to; ++k) {
        const Op& op = m_ops[k];
        switch (op.kind) {
            case MOVE:
            case LINE:
                add(op.p[0], op.p[1], 0);
                break;
            case CURVE:
                for (int i = 0; i < 6; i += 2) add(op.p[i], op.p[i + 1], 0);
                break;
            case CIRCLE:
                add(op.p[0], op.p[1], op.p[2]);
                break;
            case CLOSE:
                break;
        }
    }
    return right >= left && bottom >= top;
}

// Adds pieces [from, to) to cairo's current path, shifted by (dx, dy). A contour goes in whole or
// not at all: one point out of range drops the contour, since leaving out just that point would
// change its shape.
void ShapePath::AddTo(cairo_t* cr, double dx, double dy, size_t from, size_t to) const {
    size_t i = from;
    while (i < to) {
        // One contour: a circle, or a run of pieces up to the next move or circle.
        if (m_ops[i].kind == CIRCLE) {
            const Op& c = m_ops[i++];
            const double x = c.p[0] + dx, y = c.p[1] + dy, r = c.p[2];
            if (InRange(x) && InRange(y) && InRange(r)) {
                // Without a new sub-path cairo would join the circle to the current point with a
                // line.
                cairo_new_sub_path(cr);
                // The circles all turn the same way, so under the winding rule overlapping ones
                // fill as a union instead of cancelling out.
                cairo_arc_negative(cr, x, y, r, 0, -2 * M_PI);
                cairo_close_path(cr);
            }
            continue;
        }
        // Starts past piece i, so a move that opens the contour does not also end it.
        size_t end = i + 1;
        while (end < to && m_ops[end].kind != MOVE && m_ops[end].kind != CIRCLE) ++end;
        bool usable = true;
        for (size_t k = i; k < end && usable; ++k) {
            const Op& op = m_ops[k];
            const int count = op.kind == CURVE ? 6 : op.kind == CLOSE ? 0 : 2;
            for (int j = 0; j < count; j += 2)
                usable = usable && InRange(op.p[j] + dx) && InRange(op.p[j + 1] + dy);
        }
        if (usable) {
            cairo_new_sub_path(cr);
            for (size_t k = i; k < end; ++k) {
                const Op& op = m_ops[k];
                switch (op.kind) {
                    case MOVE:
                        cairo_move_to(cr, op.p[0] + dx, op.p[1] + dy);
                        break;
                    case LINE:
                        cairo_line_to(cr, op.p[0] + dx, op.p[1] + dy);
                        break;
                    case CURVE:
                        cairo_curve_to(cr, op.p[0] + dx, op.p[1] + dy, op.p[2] + dx, op.p[3] + dy,
                                       op.p[4] + dx, op.p[5] + dy);
                        break;
                    case CLOSE:
                        cairo_close_path(cr);
                        break;
                    case CIRCLE:
                        break;
                }
            }
        }
        i = end;
    }
}

// Renders pieces [from, to) as one fill into a new w x h mask whose corner lies at (left, top).
// The caller owns the result and must destroy it; null means the surface could not be created.
cairo_surface_t* ShapePath::MaskOf(size_t from, size_t to, double left, double top, int w, int h,
                                   const Style& style) const {
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(mask);
        return nullptr;
    }
    const double right = left + w, bottom = top + h;
    // A circle that covers the whole mask covers everything the rest could.
    bool coversAll = false;
    for (size_t k = from; k < to && !coversAll; ++k) {
        const Op& op = m_ops[k];
        if (op.kind != CIRCLE) continue;
        // Distances to the mask's farther edges give its farthest corner. A circle of radius 100
        // centred on a 100 x 100 mask covers it, as that corner is about 70.7 away.
        const double fx = std::max(std::fabs(op.p[0] - left), std::fabs(op.p[0] - right));
        const double fy = std::max(std::fabs(op.p[1] - top), std::fabs(op.p[1] - bottom));
        coversAll = std::hypot(fx, fy) <= op.p[2];
    }
    cairo_t* cr = cairo_create(mask);
    cairo_set_antialias(cr, style.antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    // Painting also keeps a covering circle whose radius exceeds kCairoRange, which AddTo would
    // leave out.
    if (coversAll) {
        cairo_paint(cr);
    } else {
        AddTo(cr, -left, -top, from, to);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    // Cairo requires a flush before its pixels are touched directly and a dirty mark afterwards.
    cairo_surface_flush(mask);
    uint8_t* data = cairo_image_surface_get_data(mask);
    const int stride = cairo_image_surface_get_stride(mask);
    if (style.sigma > 0 && !coversAll) {
        std::vector<uint8_t> sharp;
        // A solid style keeps a copy of the sharp mask. If the copy runs out of memory it stays
        // empty, and the result is the plain blur.
        if (style.solid) {
            try {
                sharp.assign(data, data + static_cast<size_t>(stride) * h);
            } catch (const std::bad_alloc&) {
            }
        }
        BlurMask(data, w, h, stride, style.sigma);
        // The larger value wins, so the blur only adds around the shape: sharp 255 with blurred
        // 180 stays 255, sharp 0 with blurred 60 becomes 60.
        for (size_t i = 0; i < sharp.size(); ++i) data[i] = std::max(data[i], sharp[i]);
    }
    cairo_surface_mark_dirty(mask);
    return mask;
}

// Mask of the whole path, owned by the caller, or null for an empty size or a failed surface.
// Without borders it is one fill.
cairo_surface_t* ShapePath::Coverage(double left, double top, int w, int h,
                                     const Style& style) const {
    if (w <= 0 || h <= 0) return nullptr;
    if (m_groups.empty()) return MaskOf(0, m_ops.size(), left, top, w, h, style);
    // Each group on its own and laid over the ones before, as separate fills would.
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(mask);
        return nullptr;
    }
    const int pad = style.sigma > 0 ? static_cast<int>(std::ceil(3 * style.sigma)) : 1;
    cairo_t* cr = cairo_create(mask);
    // Borders split the list into one group more than their number, hence the inclusive bound.
    for (size_t g = 0; g <= m_groups.size(); ++g) {
        const size_t from = g == 0 ? 0 : m_groups[g - 1];
        const size_t to = g == m_groups.size() ? m_ops.size() : m_groups[g];
        double l, t, r, b;
        if (!Bounds(from, to, l, t, r, b)) continue;
        // Each group gets a mask only as large as its own padded bounds inside the full mask. The
        // corners passed by Fill are whole numbers, so the part lands pixel on pixel.
        const double gl = std::max(std::floor(l) - pad, left);
        const double gt = std::max(std::floor(t) - pad, top);
        const double gr = std::min(std::ceil(r) + pad, left + w);
        const double gb = std::min(std::ceil(b) + pad, top + h);
        if (!(gr > gl) || !(gb > gt)) continue;
        cairo_surface_t* part =
            MaskOf(from, to, gl, gt, static_cast<int>(gr - gl), static_cast<int>(gb - gt), style);
        if (!part) continue;
        cairo_set_source_surface(cr, part, gl - left, gt - top);
        // Laid source-over, so overlapping groups build up: two half-covered pixels give about
        // 0.75, where overlap within one group counts once.
        cairo_paint(cr);
        cairo_surface_destroy(part);
    }
    cairo_destroy(cr);
    cairo_surface_flush(mask);
    return mask;
}

// Draws the path onto the target, whose size in pixels is width x height. Running out of surfaces
// leaves the target as it was.
void ShapePath::Fill(cairo_t* target, int width, int height, const Style& style) const {
    if (m_ops.empty() || !target || width <= 0 || height <= 0) return;
    const int pad = style.sigma > 0 ? static_cast<int>(std::ceil(3 * style.sigma)) : 1;
    // The mask of ops [from, to): their bounds grown by the blur, within the target grown by the
    // same; false when empty.
    auto area = [&](size_t from, size_t to, double& left, double& top, int& w, int& h) {
        double l, t, r, b;
        if (!Bounds(from, to, l, t, r, b)) return false;
        // The target is grown by the pad because a shape just outside it can still blur into view.
        // For a width of 100, sigma 2 and a shape from x 90.3 to 140, pad is 6 and the mask runs
        // from 84 to 106, so w is 22.
        left = std::max(std::floor(l) - pad, double(-pad));
        top = std::max(std::floor(t) - pad, double(-pad));
        const double right = std::min(std::ceil(r) + pad, double(width + pad));
        const double bottom = std::min(std::ceil(b) + pad, double(height + pad));
        if (!(right > left) || !(bottom > top)) return false;
        w = static_cast<int>(right - left);
        h = static_cast<int>(bottom - top);
        return true;
    };
    double left, top;
    int w, h;
    if (!area(0, m_ops.size(), left, top, w, h)) return;
    cairo_surface_t* mask = Coverage(left, top, w, h, style);
    if (!mask) return;
    if (cairo_surface_status(mask) == CAIRO_STATUS_SUCCESS) {
        const uint32_t c = style.argb;
        // Save and restore keep the caller's operator and source unchanged.
        cairo_save(target);
        cairo_set_operator(target, CAIRO_OPERATOR_OVER);
        // The colour goes in unpremultiplied, as cairo expects: 0x80FF0000 becomes red 1 at alpha
        // 0.5.
        cairo_set_source_rgba(target, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                              (c & 0xFF) / 255.0, ((c >> 24) & 0xFF) / 255.0);
        cairo_mask_surface(target, mask, left, top);
        cairo_restore(target);
    }
    cairo_surface_destroy(mask);
}

// Calls place for the stamps whose centres lie in the clip; stamp i sits at distance i * length /
// n, with i kept within first to last. The clip is used as given, so the caller must allow for the
// stamps' size. False means memory ran out or a position could not be read, and stamps placed
// before that remain.
bool PlaceVisibleStamps(PathMeasure& measure, double length, double n, double first, double last,
                        const RectF& clip, double most,
                        const std::function<void(double i, PointF centre)>& place) {
    if (!(length > 0) || !(n > 0) || !(last >= first)) return true;
    std::vector<PathMeasure::Span> spans;
    try {
        measure.GetSpansWithin(clip, spans);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The circle indexes of each stretch.
    double total = 0;
    for (auto& s : spans) {
        // From here start and end hold stamp indexes instead of distances. With length 100 and n
        // 20, a stretch from 12 to 31 becomes 3 to 6, which is 4 stamps; one that holds no stamp
        // ends up with end below start.
        s.start = std::max(std::ceil(s.start * n / length), first);
        s.end = std::min(std::floor(s.end * n / length), last);
        if (s.end >= s.start) total += s.end - s.start + 1;
    }
    // Thins the stamps evenly when there are too many: 1000 stamps with most at 300 gives a stride
    // of 4.
    const double stride = std::max(1.0, std::ceil(total / std::max(most, 1.0)));
    for (const auto& s : spans) {
        if (!(s.end >= s.start)) continue;
        // Counted in whole steps: far along a huge segment, adding 1 to i changes nothing.
        const auto steps = static_cast<int64_t>(std::min((s.end - s.start) / stride, most));
        // The last step is included: indexes 3 to 6 with stride 2 give one step and place stamps 3
        // and 5.
        for (int64_t k = 0; k <= steps; ++k) {
            const double i = s.start + double(k) * stride;
            PointF pos;
            if (!measure.GetPosTan(i * length / n, &pos, nullptr)) return false;
            place(i, pos);
        }
    }
    return true;
}

}  // namespace Orvi
