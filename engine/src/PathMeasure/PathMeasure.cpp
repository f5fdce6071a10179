/*
 * Records path segments and answers questions about distance along them: the length of a contour,
 * the point and direction at a distance, and the stretches inside a rectangle. Add stores the
 * segments and marks the flattened form stale; the first query afterwards has Flatten turn them
 * into points with running distances, using cairo to break up the curves. Queries work on the
 * current contour, which NextContour advances and which returns to the first after the path
 * changes. A coordinate that is not finite, or a failed allocation while adding, spoils the path
 * until Reset or SetPath.
 */
#include "orvi/PathMeasure.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace Orvi {

namespace {

// Flattening error allowed, in pixels.
constexpr double kTolerance = 0.05;
// cairo keeps path coordinates in 24.8 fixed point (about +-8.4 million); a path is moved to
// its centre and, when it is larger than this, scaled down to fit before cairo sees it.
constexpr double kMaxExtent = 4194304.0;

bool Finite(const double* p, int n) {
    for (int i = 0; i < n; ++i) {
        if (!std::isfinite(p[i])) return false;
    }
    return true;
}

// The part [t0, t1] of the line p0 + t (p1 - p0) inside the rectangle (Liang-Barsky); false when
// none of it is.
bool ClipLine(double x0, double y0, double x1, double y1, const RectF& r, double& t0, double& t1) {
    const double dx = x1 - x0, dy = y1 - y0;
    // The entries stand for the left, right, top and bottom sides; p below zero means the line is
    // entering through that side. For a line from (-10, 5) to (30, 5) and a rectangle 20 wide and
    // 10 high at the origin, left gives -10 / -40 = 0.25 for t0 and right gives 30 / 40 = 0.75 for
    // t1.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - r.left, r.right - x0, y0 - r.top, r.bottom - y0};
    t0 = 0;
    t1 = 1;
    for (int i = 0; i < 4; ++i) {
        // The line runs parallel to this side, so there is no crossing to divide for: it is either
        // wholly outside or not limited by it. Lying exactly on the side counts as inside.
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        // Equal values pass, so a line that just touches a corner yields a stretch of zero length.
        if (t0 > t1) return false;
    }
    return true;
}

}  // namespace

PathMeasure::PathMeasure() = default;

PathMeasure::~PathMeasure() {
    // The context is created on the first flattening and owned here. Reset leaves it in place for
    // reuse.
    if (m_scratch) cairo_destroy(m_scratch);
}

void PathMeasure::Reset() {
    m_ops.clear();
    m_current[0] = m_current[1] = m_start[0] = m_start[1] = 0;
    m_broken = false;
    m_flat = false;
    m_points.clear();
    m_contours.clear();
    m_contour = 0;
}

void PathMeasure::Add(const Op& op) {
    // Marked stale even for a segment that is then refused, so the next query runs Flatten again
    // and sees m_broken.
    m_flat = false;
    if (m_broken) return;
    const int n = op.kind == CAIRO_PATH_CURVE_TO ? 6 : op.kind == CAIRO_PATH_CLOSE_PATH ? 0 : 2;
    if (!Finite(op.p, n)) {
        m_broken = true;
        return;
    }
    try {
        // A path that begins without a move starts at the origin, which is also what Reset leaves
        // in m_current and m_start.
        if (op.kind != CAIRO_PATH_MOVE_TO && m_ops.empty())
            m_ops.push_back(Op{CAIRO_PATH_MOVE_TO, {0, 0, 0, 0, 0, 0}});
        m_ops.push_back(op);
    } catch (const std::bad_alloc&) {
        m_broken = true;
        return;
    }
    switch (op.kind) {
        case CAIRO_PATH_MOVE_TO:
            m_start[0] = m_current[0] = op.p[0];
            m_start[1] = m_current[1] = op.p[1];
            break;
        case CAIRO_PATH_LINE_TO:
            m_current[0] = op.p[0];
            m_current[1] = op.p[1];
            break;
        case CAIRO_PATH_CURVE_TO:
            m_current[0] = op.p[4];
            m_current[1] = op.p[5];
            break;
        default:
            // Closing returns to the start of the contour, so a QuadTo that follows takes its
            // first point from there.
            m_current[0] = m_start[0];
            m_current[1] = m_start[1];
            break;
    }
}

void PathMeasure::MoveTo(double x, double y) {
    Add(Op{CAIRO_PATH_MOVE_TO, {x, y, 0, 0, 0, 0}});
}

void PathMeasure::LineTo(double x, double y) {
    Add(Op{CAIRO_PATH_LINE_TO, {x, y, 0, 0, 0, 0}});
}

// Raises the curve to a cubic of the same shape, with control points two thirds of the way from
// each end to the given one. From (0, 0) with control (3, 3) to (6, 0) they are (2, 2) and (4, 2).
void PathMeasure::QuadTo(double cx, double cy, double x, double y) {
    const double x0 = m_current[0], y0 = m_current[1];
    CubicTo(x0 + 2.0 / 3.0 * (cx - x0), y0 + 2.0 / 3.0 * (cy - y0), x + 2.0 / 3.0 * (cx - x),
            y + 2.0 / 3.0 * (cy - y), x, y);
}

void PathMeasure::CubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y) {
    Add(Op{CAIRO_PATH_CURVE_TO, {c1x, c1y, c2x, c2y, x, y}});
}

void PathMeasure::ClosePath() {
    Add(Op{CAIRO_PATH_CLOSE_PATH, {0, 0, 0, 0, 0, 0}});
}

bool PathMeasure::SetPath(const cairo_path_t* path) {
    Reset();
    if (!path || path->status != CAIRO_STATUS_SUCCESS || path->num_data < 0) return false;
    // The header length counts the header itself and its points, so it is also the step to the
    // next segment.
    for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
        const cairo_path_data_t* d = &path->data[i];
        // A length below 1 would keep the loop from advancing, and one past the end would read
        // beyond the data. Segments read before that point are kept.
        if (d->header.length < 1 || i + d->header.length > path->num_data) break;
        switch (d->header.type) {
            case CAIRO_PATH_MOVE_TO:
                MoveTo(d[1].point.x, d[1].point.y);
                break;
            case CAIRO_PATH_LINE_TO:
                LineTo(d[1].point.x, d[1].point.y);
                break;
            case CAIRO_PATH_CURVE_TO:
                CubicTo(d[1].point.x, d[1].point.y, d[2].point.x, d[2].point.y, d[3].point.x,
                        d[3].point.y);
                break;
            case CAIRO_PATH_CLOSE_PATH:
                ClosePath();
                break;
        }
    }
    return !m_broken;
}

bool PathMeasure::Flatten() {
    if (m_flat) return !m_points.empty();
    // Set before the work, so a failure is remembered too: later calls see no points and return
    // false at once until the path changes.
    m_flat = true;
    m_points.clear();
    m_contours.clear();
    m_contour = 0;
    if (m_broken || m_ops.empty()) return false;

    // Control points are included in the bounds. A curve stays within the hull of its points, so
    // it cannot leave this box.
    double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
    for (const Op& op : m_ops) {
        const int n = op.kind == CAIRO_PATH_CURVE_TO ? 3 : op.kind == CAIRO_PATH_CLOSE_PATH ? 0 : 1;
        for (int i = 0; i < n; ++i) {
            minX = std::min(minX, op.p[2 * i]);
            maxX = std::max(maxX, op.p[2 * i]);
            minY = std::min(minY, op.p[2 * i + 1]);
            maxY = std::max(maxY, op.p[2 * i + 1]);
        }
    }
    // Centre and extent in halves, so that neither overflows for the largest doubles.
    const double ox = minX / 2 + maxX / 2, oy = minY / 2 + maxY / 2;
    const double extent = std::max({maxX / 2 - minX / 2, maxY / 2 - minY / 2, 1.0});
    // The extent is half the larger side and at least 1. A path 16777216 wide has extent 8388608
    // and scale 0.25, which puts its coordinates within 2097152 of zero; small paths keep scale 1.
    const double scale = extent * 2 > kMaxExtent ? kMaxExtent / (extent * 2) : 1.0;
    // For enormous paths the doubled extent overflows to infinity and the scale becomes 0. The
    // points could not be scaled back by dividing by it, so such a path counts as having no
    // length.
    if (!std::isfinite(ox) || !std::isfinite(oy) || !(scale > 0)) return false;

    if (!m_scratch) {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
        m_scratch = cairo_create(s);
        // The context holds its own reference to the surface, so this one can be released at once.
        // Nothing is drawn on it; it exists because cairo needs a target.
        cairo_surface_destroy(s);
    }
    if (cairo_status(m_scratch) != CAIRO_STATUS_SUCCESS) {
        // cairo_create returns a context in an error state rather than null. Dropping it lets a
        // later flattening try again.
        cairo_destroy(m_scratch);
        m_scratch = nullptr;
        return false;
    }
    cairo_t* cr = m_scratch;
    cairo_identity_matrix(cr);
    // The tolerance applies to the scaled path, so at scale 0.25 the error may be 0.2 in the
    // caller's units.
    cairo_set_tolerance(cr, kTolerance);
    cairo_new_path(cr);
    auto X = [&](double v) { return (v - ox) * scale; };
    auto Y = [&](double v) { return (v - oy) * scale; };
    for (const Op& op : m_ops) {
        switch (op.kind) {
            case CAIRO_PATH_MOVE_TO:
                cairo_move_to(cr, X(op.p[0]), Y(op.p[1]));
                break;
            case CAIRO_PATH_LINE_TO:
                cairo_line_to(cr, X(op.p[0]), Y(op.p[1]));
                break;
            case CAIRO_PATH_CURVE_TO:
                cairo_curve_to(cr, X(op.p[0]), Y(op.p[1]), X(op.p[2]), Y(op.p[3]), X(op.p[4]),
                               Y(op.p[5]));
                break;
            default:
                cairo_close_path(cr);
                break;
        }
    }
    cairo_path_t* flat = cairo_copy_path_flat(cr);
    cairo_new_path(cr);
    bool ok = flat->status == CAIRO_STATUS_SUCCESS;
    try {
        size_t start = 0;
        double startX = 0, startY = 0;
        // Ends the contour begun at `start`; one of zero length is dropped.
        auto endContour = [&]() {
            // m_contours gets the index of the contour's first point. A dropped contour also gives
            // back its points, so the kept ones lie next to each other without gaps.
            if (m_points.size() - start >= 2 && m_points.back().distance > 0)
                m_contours.push_back(start);
            else
                m_points.resize(start);
            start = m_points.size();
        };
        auto addPoint = [&](double x, double y) {
            double d = 0;
            // The first point of each contour has distance 0; the others add the straight length
            // from the point before.
            if (m_points.size() > start) {
                const Point& last = m_points.back();
                d = last.distance + std::hypot(x - last.x, y - last.y);
            }
            m_points.push_back(Point{x, y, d});
        };
        for (int i = 0; ok && i < flat->num_data; i += flat->data[i].header.length) {
            const cairo_path_data_t* d = &flat->data[i];
            // A close segment has a header and no point, so d[1] must not be read for it. Other
            // points are brought back to the caller's coordinates by undoing scale and offset.
            const double x =
                d->header.type == CAIRO_PATH_CLOSE_PATH ? 0 : d[1].point.x / scale + ox;
            const double y =
                d->header.type == CAIRO_PATH_CLOSE_PATH ? 0 : d[1].point.y / scale + oy;
            switch (d->header.type) {
                case CAIRO_PATH_MOVE_TO:
                    endContour();
                    startX = x;
                    startY = y;
                    addPoint(x, y);
                    break;
                case CAIRO_PATH_LINE_TO:
                    if (m_points.size() == start) addPoint(startX, startY);
                    addPoint(x, y);
                    break;
                case CAIRO_PATH_CLOSE_PATH:
                    // The closing edge becomes a real piece and counts towards the length. For (0,
                    // 0), (3, 0), (3, 4) and a close, the distances are 0, 3, 7 and 12.
                    if (m_points.size() > start) addPoint(startX, startY);
                    endContour();
                    break;
                default:
                    break;
            }
        }
        endContour();
        // A final entry marks the end of the last contour, so contour k covers the points from
        // entry k up to, not including, entry k + 1. This is why the queries compare m_contour + 1
        // with the size.
        if (!m_contours.empty()) m_contours.push_back(m_points.size());
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    // Reached after a failed allocation as well, since the exception is caught above, so the
    // copied path is freed either way.
    cairo_path_destroy(flat);
    if (!ok || m_contours.empty()) {
        // Empty m_points is how later calls to Flatten recognise the failure, so a half-built list
        // must not remain.
        m_points.clear();
        m_contours.clear();
        return false;
    }
    return true;
}

double PathMeasure::GetLength() {
    if (!Flatten() || m_contour + 1 >= m_contours.size()) return 0;
    return m_points[m_contours[m_contour + 1] - 1].distance;
}

// Steps one past the last contour and then stays there, where the queries return 0, false or
// nothing. With two contours the first call returns true and the second false.
bool PathMeasure::NextContour() {
    if (!Flatten() || m_contour + 1 >= m_contours.size()) return false;
    ++m_contour;
    return m_contour + 1 < m_contours.size();
}

bool PathMeasure::GetPosTan(double distance, PointF* position, PointF* tangent) {
    // NaN cannot be clamped or searched for in order, so it is refused; other distances outside
    // the contour move to its nearest end.
    if (std::isnan(distance) || !Flatten() || m_contour + 1 >= m_contours.size()) return false;
    const Point* first = m_points.data() + m_contours[m_contour];
    const Point* last = m_points.data() + m_contours[m_contour + 1] - 1;
    distance = std::clamp(distance, 0.0, last->distance);
    // The first piece whose end lies at or beyond the distance, skipping pieces of no length.
    const Point* end = std::lower_bound(first + 1, last + 1, distance,
                                        [](const Point& p, double d) { return p.distance < d; });
    if (end > last) end = last;
    while (end < last && end->distance == (end - 1)->distance) ++end;
    const Point* begin = end - 1;
    while (begin > first && begin->distance == end->distance) --begin;
    const double len = end->distance - begin->distance;
    const double t = len > 0 ? (distance - begin->distance) / len : 0;
    if (position) {
        position->x = static_cast<float>(begin->x + (end->x - begin->x) * t);
        position->y = static_cast<float>(begin->y + (end->y - begin->y) * t);
    }
    if (tangent) {
        // Dividing by the piece's length gives a vector of length 1; a piece without length falls
        // back to pointing along x.
        tangent->x = len > 0 ? static_cast<float>((end->x - begin->x) / len) : 1.0f;
        tangent->y = len > 0 ? static_cast<float>((end->y - begin->y) / len) : 0.0f;
    }
    return true;
}

void PathMeasure::GetSpansWithin(const RectF& clip, std::vector<Span>& out) {
    if (!Flatten() || m_contour + 1 >= m_contours.size()) return;
    const size_t from = m_contours[m_contour], to = m_contours[m_contour + 1];
    // Results are appended after what the caller already has, and this count keeps AppendSpans
    // from merging a new stretch into one of those.
    const size_t before = out.size();
    try {
        AppendSpans(clip, from, to, before, out);
    } catch (const std::bad_alloc&) {
        // The stretches found so far stay; the caller sees fewer.
    }
}

void PathMeasure::AppendSpans(const RectF& clip, size_t from, size_t to, size_t before,
                              std::vector<Span>& out) const {
    for (size_t i = from + 1; i < to; ++i) {
        const Point& a = m_points[i - 1];
        const Point& b = m_points[i];
        const double len = b.distance - a.distance;
        if (len <= 0) continue;
        double t0, t1;
        if (!ClipLine(a.x, a.y, b.x, b.y, clip, t0, t1)) continue;
        // The fractions along the piece become distances along the contour; the minimum keeps
        // rounding from ending the stretch beyond the piece.
        const Span s{a.distance + t0 * len, std::min(a.distance + t1 * len, b.distance)};
        // Stretches that touch or overlap are joined. For the closed triangle (0, 0), (3, 0), (3,
        // 4) and a clip 3 wide and 2 high at the origin, the pieces give 0 to 3, 3 to 5 and 9.5 to
        // 12, which come out as 0 to 5 and 9.5 to 12.
        if (out.size() > before && s.start <= out.back().end)
            out.back().end = std::max(out.back().end, s.end);
        else
            out.push_back(s);
    }
}

}  // namespace Orvi
