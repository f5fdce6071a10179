#pragma once

#include <cairo.h>

#include <cstddef>
#include <vector>

#include "orvi/Export.h"
#include "orvi/Geometry.h"

namespace Orvi {

// Length of a path and the position and direction at a distance along it. The path is built
// with the move, line and curve calls (or copied from a cairo path), flattened by cairo into a
// polyline with a fixed tolerance of 0.05 pixel and then measured in double precision, so the
// same path always gives the same answers. Like a pen's path measure, it measures one contour
// at a time: the first contour of non-zero length, then the next one after NextContour.
//
// Paths far larger than cairo's fixed-point range are scaled down before flattening (their
// answers lose precision but stay finite); a path with a non-finite coordinate measures empty.
// One object is used by one thread at a time.
class ORVI_EXPORT PathMeasure {
public:
    // A stretch of the contour, as distances from its start.
    struct Span {
        double start;
        double end;
    };

    PathMeasure();
    ~PathMeasure();
    PathMeasure(const PathMeasure&) = delete;
    PathMeasure& operator=(const PathMeasure&) = delete;

    // Empties the path.
    void Reset();
    void MoveTo(double x, double y);
    // A line, curve or cubic without a current point starts at (0, 0).
    void LineTo(double x, double y);
    // A quadratic curve, kept as the exact cubic.
    void QuadTo(double cx, double cy, double x, double y);
    void CubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y);
    void ClosePath();
    // Replaces the path with a copy of a cairo path (as cairo_copy_path gives it). False for a
    // null path or one in an error state, leaving the path empty.
    bool SetPath(const cairo_path_t* path);

    // Length of the current contour; 0 when there is none.
    double GetLength();
    // Moves to the next contour of non-zero length; false when there is none.
    bool NextContour();
    // Position and unit tangent at the distance along the current contour (clamped to 0 ..
    // length). False, leaving the outputs unchanged, when there is no contour or the distance is
    // not a number. Either output may be null.
    bool GetPosTan(double distance, PointF* position, PointF* tangent);
    // The stretches of the current contour that lie inside the rectangle (edges included), in
    // order; adjacent stretches are merged. Appended to out.
    void GetSpansWithin(const RectF& clip, std::vector<Span>& out);

private:
    struct Op {
        int kind;  // a cairo_path_data_type_t
        double p[6];
    };
    struct Point {
        double x;
        double y;
        double distance;  // from the start of its contour
    };

    void Add(const Op& op);
    // Flattens the path when it changed; false when it could not be (the path then measures
    // empty).
    bool Flatten();
    void AppendSpans(const RectF& clip, size_t from, size_t to, size_t before,
                     std::vector<Span>& out) const;

    std::vector<Op> m_ops;
    double m_current[2] = {0, 0};  // the current point, and where its contour began
    double m_start[2] = {0, 0};
    bool m_broken = false;  // a non-finite coordinate, or memory ran out
    bool m_flat = false;
    std::vector<Point> m_points;     // every contour's points, one after the other
    std::vector<size_t> m_contours;  // where each contour starts in m_points, plus the end
    size_t m_contour = 0;            // index of the current contour
    cairo_t* m_scratch = nullptr;    // flattens the path; made on first use
};

}  // namespace Orvi
