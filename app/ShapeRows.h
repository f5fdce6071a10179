#pragma once

// The built-in shapes, one per shape row (82, in table order): what each one is, in a unit
// square, so that its VML definition and its thumbnail are drawn from the same outline. Group 1
// holds lines, 2 rectangles, ovals and regular polygons, 3 stars, 4 arrows, 5 other outlines and
// 6 arcs, curves and open lines. No Qt here.

#include <cmath>
#include <utility>
#include <vector>

namespace shape_rows {

enum class Kind { kLine, kRect, kRoundRect, kOval, kPolygon, kPolyline, kArc, kCurve };

struct Shape {
    Kind kind = Kind::kPolygon;
    // Points in the unit square (0..1, y down): the line's ends, the polygon's corners, the
    // curve's from, control1, control2, to.
    std::vector<std::pair<double, double>> points;
};

inline constexpr int kShapeCount = 82;

inline std::vector<std::pair<double, double>> RegularPolygon(int corners, double inner) {
    std::vector<std::pair<double, double>> points;
    const double pi = 3.14159265358979323846;
    const int steps = inner > 0 ? corners * 2 : corners;
    for (int k = 0; k < steps; ++k) {
        const double radius = inner > 0 && k % 2 == 1 ? 0.5 * inner : 0.5;
        const double angle = -pi / 2 + 2 * pi * k / steps;
        points.emplace_back(0.5 + radius * std::cos(angle), 0.5 + radius * std::sin(angle));
    }
    return points;
}

// An arrow pointing right, turned by quarter turns (0 right, 1 down, 2 left, 3 up).
inline std::vector<std::pair<double, double>> Arrow(int quarter, bool twoHeads) {
    std::vector<std::pair<double, double>> points =
        twoHeads
            ? std::vector<std::pair<double, double>>{{0, 0.5},     {0.25, 0.15}, {0.25, 0.35},
                                                     {0.75, 0.35}, {0.75, 0.15}, {1, 0.5},
                                                     {0.75, 0.85}, {0.75, 0.65}, {0.25, 0.65},
                                                     {0.25, 0.85}}
            : std::vector<std::pair<double, double>>{{0, 0.35},  {0.6, 0.35}, {0.6, 0.1}, {1, 0.5},
                                                     {0.6, 0.9}, {0.6, 0.65}, {0, 0.65}};
    for (auto& [x, y] : points) {
        for (int q = 0; q < quarter; ++q) {
            const double nx = 1 - y;
            y = x;
            x = nx;
        }
    }
    return points;
}

inline Shape ShapeAt(int index) {
    Shape s;
    if (index < 0 || index >= kShapeCount) return s;
    if (index < 3) {  // group 1: lines
        s.kind = Kind::kLine;
        const std::pair<double, double> ends[3][2] = {
            {{0, 0.5}, {1, 0.5}}, {{0, 1}, {1, 0}}, {{0.5, 0}, {0.5, 1}}};
        s.points = {ends[index][0], ends[index][1]};
        return s;
    }
    if (index < 28) {  // group 2
        const int k = index - 3;
        if (k == 0)
            s.kind = Kind::kRect;
        else if (k == 1)
            s.kind = Kind::kRoundRect;
        else if (k == 2)
            s.kind = Kind::kOval;
        else
            s.points = RegularPolygon(k, 0);  // 3 to 24 corners
        return s;
    }
    if (index < 56) {  // group 3: stars of 4 to 31 points
        s.points = RegularPolygon(index - 28 + 4, 0.45);
        return s;
    }
    if (index < 66) {  // group 4: arrows
        const int k = index - 56;
        s.points = k < 4 ? Arrow(k, false) : k < 6 ? Arrow(k - 4, true) : Arrow(k - 6, false);
        if (k >= 6)  // narrow arrows
            for (auto& [x, y] : s.points) {
                if (k % 2 == 0)
                    y = 0.5 + (y - 0.5) * 0.6;
                else
                    x = 0.5 + (x - 0.5) * 0.6;
            }
        return s;
    }
    if (index < 79) {  // group 5: other outlines
        const std::vector<std::pair<double, double>> outlines[13] = {
            {{0.35, 0},
             {0.65, 0},
             {0.65, 0.35},
             {1, 0.35},
             {1, 0.65},
             {0.65, 0.65},
             {0.65, 1},
             {0.35, 1},
             {0.35, 0.65},
             {0, 0.65},
             {0, 0.35},
             {0.35, 0.35}},
            {{0.25, 0}, {1, 0}, {0.75, 1}, {0, 1}},
            {{0.25, 0}, {0.75, 0}, {1, 1}, {0, 1}},
            {{0, 0}, {1, 1}, {0, 1}},
            {{0.5, 0}, {1, 0.4}, {1, 1}, {0, 1}, {0, 0.4}},
            {{0, 0}, {0.7, 0}, {1, 0.5}, {0.7, 1}, {0, 1}, {0.3, 0.5}},
            {{0, 0}, {0.35, 0}, {0.35, 0.65}, {1, 0.65}, {1, 1}, {0, 1}},
            {{0, 0}, {1, 0}, {1, 0.3}, {0.65, 0.3}, {0.65, 1}, {0.35, 1}, {0.35, 0.3}, {0, 0.3}},
            {{0, 0}, {0.3, 0}, {0.3, 0.7}, {0.7, 0.7}, {0.7, 0}, {1, 0}, {1, 1}, {0, 1}},
            {{0, 0}, {1, 0}, {0.5, 0.5}, {1, 1}, {0, 1}, {0.5, 0.5}},
            {{0.2, 0}, {0.8, 0}, {1, 0.5}, {0.8, 1}, {0.2, 1}, {0, 0.5}},
            {{0, 0}, {1, 0}, {1, 0.75}, {0.4, 0.75}, {0.15, 1}, {0.2, 0.75}, {0, 0.75}},
            {{0.5, 0},
             {0.62, 0.38},
             {1, 0.5},
             {0.62, 0.62},
             {0.5, 1},
             {0.38, 0.62},
             {0, 0.5},
             {0.38, 0.38}},
        };
        s.points = outlines[index - 66];
        return s;
    }
    const int k = index - 79;  // group 6
    if (k == 0) {
        s.kind = Kind::kArc;
    } else if (k == 1) {
        s.kind = Kind::kCurve;
        s.points = {{0, 1}, {0.2, 0}, {0.8, 0}, {1, 1}};
    } else {
        s.kind = Kind::kPolyline;
        s.points = {{0, 0.8}, {0.25, 0.2}, {0.5, 0.8}, {0.75, 0.2}, {1, 0.8}};
    }
    return s;
}

}  // namespace shape_rows
