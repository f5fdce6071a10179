/*
 * Replays a list of parsed path commands on a path sink. For each item createPath matches the key,
 * casts the data to the command's type, has its formulas evaluated against the context and passes
 * the resulting groups to a PathBuilder method, which scales them, draws and writes the trace. The
 * builder keeps its own current point beside the one in the sink, because quadrants need to know
 * where they start; commands must therefore run in list order. The angle functions after the class
 * turn the start and end vectors of arcs into the start and sweep the sink expects.
 */
#include "draw/VDrawPath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "draw/VTrace.h"
#include "util/VUtilString.h"
#include "vector/pathdata/VPathDataAngleEllipse.h"
#include "vector/pathdata/VPathDataArc.h"
#include "vector/pathdata/VPathDataCmd.h"
#include "vector/pathdata/VPathDataMoveLineCurve.h"
#include "vector/pathdata/VPathDataQuadrant.h"

namespace Vectorix {

namespace {

constexpr const char* kModule = "draw/VDrawPath";
constexpr std::string_view kOp = "createPath";

using VTrace::toInt;

bool finite(std::initializer_list<double> values) {
    for (double v : values) {
        if (!std::isfinite(v)) return false;
    }
    return true;
}

// The unsigned angle, in degrees, between the directions from the centre to a and to b.
double angleBetween(double cx, double cy, double ax, double ay, double bx, double by) {
    // Uses the law of cosines on squared distances: directions (1, 0) and (0, 1) give (1 + 1 - 2)
    // / 2 = 0, hence 90. The clamp stops rounding from pushing the cosine past 1, where acos has
    // no value. A point on the centre itself gives 0 / 0, and the NaN passes through to the
    // caller, which must test for it.
    const double a2 = (ax - cx) * (ax - cx) + (ay - cy) * (ay - cy);
    const double b2 = (bx - cx) * (bx - cx) + (by - cy) * (by - cy);
    const double c2 = (ax - bx) * (ax - bx) + (ay - by) * (ay - by);
    const double cosine = (a2 + b2 - c2) / (2 * std::sqrt(a2) * std::sqrt(b2));
    return std::acos(std::clamp(cosine, -1.0, 1.0)) * 180.0 / std::numbers::pi;
}

template <class C>
C* command(const VPathDataInfo& item) {
    // Null when the data is not of the type the key calls for; createPath then skips the command.
    return dynamic_cast<C*>(item.data.get());
}

// Re-reads a command's formula text, if any, and gives its groups.
template <class C>
auto groupsOf(C& c, const PathContext& context) {
    // The re-read comes before the groups are taken, so they reflect this context's values. Its
    // status is not passed on: whatever groups the command then holds are drawn. The plain auto
    // return type makes the result a copy, which lasts for the drawing call it is passed to.
    if (!c.getFormulaText().empty()) {
        VStatus status;
        c.resolveParams(context.evaluation, status);
    }
    return c.getGroups();
}

class PathBuilder {
public:
    // The current point starts where the shape's (0, 0) lands, the same result as mapX(0) and
    // mapY(0). The sink and the context are held by reference and must outlive the builder.
    PathBuilder(VPathSink& path, const PathContext& context)
        : path_(path),
          c_(context),
          curX_(context.originX * context.scaleX),
          curY_(context.originY * context.scaleY) {}

    // The origin is added before scaling, so it is in shape units: x 5 with origin 10 and scale 2
    // gives 30.
    float mapX(float x) const { return (x + c_.originX) * c_.scaleX; }
    float mapY(float y) const { return (y + c_.originY) * c_.scaleY; }

    // Stands in for a missing path with the whole coordinate space. With both origins at 0, a
    // coordsize of 100 x 50 and scale 0.5 it runs from (0, 0) to (50, 25).
    void rectangle() {
        const VAttributeCore& core = c_.evaluation.coreAttributes;
        const float ox = core.coordorigin.x, oy = core.coordorigin.y;
        const VRectF r{(ox + c_.originX) * c_.scaleX, (oy + c_.originY) * c_.scaleY,
                       (ox + c_.originX + core.coordsize.x) * c_.scaleX,
                       (oy + c_.originY + core.coordsize.y) * c_.scaleY};
        path_.addRect(r);
        VTrace::writeMessage(kModule, __LINE__, kOp,
                             "exist coordsize and none path information is rectangle");
    }

    void points(const std::vector<PointGroup>& groups, std::string_view name, bool line) {
        VTrace::writeMessage(kModule, __LINE__, kOp, name);
        for (const PointGroup& g : groups) {
            const float x = mapX(g.x), y = mapY(g.y);
            if (line) {
                path_.lineTo(x, y);
            } else {
                // Further pairs of a move are moves too, not lines, so two pairs leave the sink at
                // the second.
                path_.moveTo(x, y);
            }
            VTrace::write2(kModule, __LINE__, kOp, name, toInt(x), toInt(y));
            setCurrent(x, y);
        }
    }

    void relativePoints(const std::vector<PointGroup>& groups, std::string_view name, bool line) {
        VTrace::writeMessage(kModule, __LINE__, kOp, name);
        for (const PointGroup& g : groups) {
            // Offsets are scaled but not shifted by the origin, which would otherwise be added
            // again at each step. Each group starts from the point the one before it reached.
            const float dx = g.x * c_.scaleX, dy = g.y * c_.scaleY;
            if (line) {
                path_.rLineTo(dx, dy);
            } else {
                path_.rMoveTo(dx, dy);
            }
            VTrace::write2(kModule, __LINE__, kOp, name, toInt(dx), toInt(dy));
            setCurrent(curX_ + dx, curY_ + dy);
        }
    }

    void curves(const std::vector<CurveGroup>& groups, bool relative) {
        const std::string_view name = relative ? "RCurveTo" : "CurveTo";
        for (const CurveGroup& g : groups) {
            float v[6];
            if (relative) {
                v[0] = g.x1 * c_.scaleX, v[1] = g.y1 * c_.scaleY, v[2] = g.x2 * c_.scaleX;
                v[3] = g.y2 * c_.scaleY, v[4] = g.x3 * c_.scaleX, v[5] = g.y3 * c_.scaleY;
                path_.rCubicTo(v[0], v[1], v[2], v[3], v[4], v[5]);
                // The three points of a relative curve are offsets from its start, so only the
                // last one moves the current point.
                setCurrent(curX_ + v[4], curY_ + v[5]);
            } else {
                v[0] = mapX(g.x1), v[1] = mapY(g.y1), v[2] = mapX(g.x2);
                v[3] = mapY(g.y2), v[4] = mapX(g.x3), v[5] = mapY(g.y3);
                path_.cubicTo(v[0], v[1], v[2], v[3], v[4], v[5]);
                setCurrent(v[4], v[5]);
            }
            VTrace::write6(kModule, __LINE__, kOp, name, toInt(v[0]), toInt(v[1]), toInt(v[2]),
                           toInt(v[3]), toInt(v[4]), toInt(v[5]));
        }
    }

    // The angles are worked out in unscaled shape units and only the oval is scaled, since the
    // sink measures angles on the oval as if it were a circle. With startsContour the first arc
    // that is drawn begins a new contour; later ones in the same command are joined to it by the
    // sink's straight line.
    void arcs(const std::vector<ArcGroup>& groups, std::string_view name, bool clockwise,
              bool startsContour) {
        bool started = false;
        for (const ArcGroup& g : groups) {
            const float L = g.left + c_.originX, T = g.top + c_.originY;
            const float R = g.right + c_.originX, B = g.bottom + c_.originY;
            const float rx = (R - L) * 0.5f, ry = (B - T) * 0.5f;
            const float cx = L + rx, cy = T + ry;
            // The points where the rays through the vectors meet the oval, in circle space:
            // the vertical offset is rescaled by rx / ry.
            const double qsx = cx + (g.startX + c_.originX - cx);
            // For the oval (0, 0)-(200, 100) and the vector to (150, 75), the offset (50, 25)
            // becomes (50, 50), a start of 45 degrees rather than about 26.6. An oval without
            // height divides by zero here, and the test for finite values below drops the arc.
            const double qsy = cy + static_cast<double>(rx) * ((g.startY + c_.originY - cy) / ry);
            const double qex = cx + (g.endX + c_.originX - cx);
            const double qey = cy + static_cast<double>(rx) * ((g.endY + c_.originY - cy) / ry);
            const double start = positionAngle(cx, cy, qsx, qsy);
            const double sweep = sweepAngle(cx, cy, qsx, qsy, qex, qey, start, clockwise);
            const VRectF oval{L * c_.scaleX, T * c_.scaleY, R * c_.scaleX, B * c_.scaleY};
            const float endX = mapX(g.endX), endY = mapY(g.endY);
            if (!finite({start, sweep, oval.left, oval.top, oval.right, oval.bottom})) {
                // A dropped arc still moves the current point to its end vector, so a quadrant
                // that follows starts there. It does not count as started, so the next arc can
                // still open the contour.
                setCurrent(endX, endY);
                continue;  // no defined arc
            }
            if (startsContour && !started) {
                path_.moveTo(mapX(g.startX), mapY(g.startY));
                started = true;
            }
            path_.arcTo(oval, static_cast<float>(start), static_cast<float>(sweep));
            traceArc(name, oval, static_cast<float>(start), static_cast<float>(sweep));
            setCurrent(endX, endY);
        }
    }

    void angleEllipses(const std::vector<AngleEllipseGroup>& groups, std::string_view name) {
        for (const AngleEllipseGroup& g : groups) {
            const float px = mapX(g.centerX), py = mapY(g.centerY);
            const float hw = g.radiusX * c_.scaleX, hh = g.radiusY * c_.scaleY;
            const VRectF oval{px - hw, py - hh, px + hw, py + hh};
            // The sink's positive sweep runs clockwise on screen, so the sign is turned: a group
            // sweep of 90 from 0 goes as -90, from the right-hand point to the top.
            path_.arcTo(oval, g.startAngle, -g.sweepAngle);
            traceArc(name, oval, g.startAngle, -g.sweepAngle);
        }
    }

    void quadrants(const std::vector<PointGroup>& groups, std::string_view name,
                   bool verticalFirst) {
        size_t i = 0;
        for (const PointGroup& g : groups) {
            const float x0 = curX_, y0 = curY_;
            const float x = mapX(g.x), y = mapY(g.y);
            // Quadrants alternate between leaving the current point vertically and horizontally,
            // and verticalFirst decides the even ones. A quadrant that leaves vertically arrives
            // horizontally, so the next one continues without a corner.
            const bool vertical = (i % 2 == 0) == verticalFirst;
            // True when x and y both grow or both shrink. Together with the starting tangent this
            // fixes which way the quarter turns.
            const bool same = (x > x0 && y > y0) || (x < x0 && y < y0);
            VRectF oval;
            float start = 0;
            float sweep = 0;
            if (vertical) {
                sweep = same ? -90.0f : 90.0f;
                // A vertical start puts the oval's centre at (x, y0), so the current point is its
                // leftmost or rightmost point. From (0, 100) to (50, 60) the oval is (0, 60)-(100,
                // 140), and 90 degrees from 180 ends at its top, (50, 60). The two forms of each
                // oval keep left below right and top below bottom when both coordinates change, as
                // the sink draws nothing for reversed edges.
                if (x >= x0) {
                    oval = sweep > 0 ? VRectF{x0, y, 2 * x - x0, 2 * y0 - y}
                                     : VRectF{x0, 2 * y0 - y, 2 * x - x0, y};
                    start = 180;
                } else {
                    oval = sweep > 0 ? VRectF{2 * x - x0, 2 * y0 - y, x0, y}
                                     : VRectF{2 * x - x0, y, x0, 2 * y0 - y};
                    start = 0;
                }
            } else {
                sweep = same ? 90.0f : -90.0f;
                // A horizontal start puts the centre at (x0, y), so the current point is the
                // oval's top or bottom. From (0, 0) to (50, 40) the oval is (-50, 0)-(50, 80), and
                // 90 degrees from 270 ends at its right-hand point, (50, 40).
                if (y >= y0) {
                    oval = sweep > 0 ? VRectF{2 * x0 - x, y0, x, 2 * y - y0}
                                     : VRectF{x, y0, 2 * x0 - x, 2 * y - y0};
                    start = 270;
                } else {
                    oval = sweep > 0 ? VRectF{x, 2 * y - y0, 2 * x0 - x, y0}
                                     : VRectF{2 * x0 - x, 2 * y - y0, x, y0};
                    start = 90;
                }
            }
            path_.arcTo(oval, start, sweep);
            traceArc(name, oval, start, sweep);
            setCurrent(x, y);
            ++i;
        }
    }

    void quadratics(const std::vector<PointGroup>& groups, VPointF end) {
        const float ex = mapX(end.x), ey = mapY(end.y);
        for (const PointGroup& g : groups) {
            const float x = mapX(g.x), y = mapY(g.y);
            path_.quadTo(x, y, ex, ey);
            VTrace::write4(kModule, __LINE__, kOp, "Quadraticbezier", toInt(x), toInt(y), toInt(ex),
                           toInt(ey));
            setCurrent(ex, ey);
        }
    }

private:
    void setCurrent(float x, float y) {
        // A point that is not finite leaves the last good one in place; once stored, it would
        // spoil each relative step and quadrant after it.
        if (!std::isfinite(x) || !std::isfinite(y)) return;
        curX_ = x;
        curY_ = y;
    }

    void traceArc(std::string_view name, const VRectF& oval, float start, float sweep) {
        // Leaves before the label strings are built, so an arc costs no allocation here while the
        // trace is off.
        if (!VTrace::enabled()) return;
        const std::string rect = std::string(name) + ":RectF";
        const std::string angle = std::string(name) + ":Angle";
        VTrace::write4(kModule, __LINE__, kOp, rect, toInt(oval.left), toInt(oval.top),
                       toInt(oval.right), toInt(oval.bottom));
        VTrace::write2(kModule, __LINE__, kOp, angle, toInt(start), toInt(sweep));
    }

    VPathSink& path_;
    const PathContext& c_;
    float curX_;
    float curY_;
};

}  // namespace

double positionAngle(double cx, double cy, double px, double py) {
    const double a = angleBetween(cx, cy, cx + 1, cy, px, py);
    // The angle between directions has no sign, so the side of the centre decides: with y growing
    // downwards, a point straight below gives 90 and one straight above 270. A point level with
    // the centre takes the second form, so the right-hand point gives 360 rather than 0.
    return py > cy ? a : 360 - a;
}

double sweepAngle(double cx, double cy, double x1, double y1, double x2, double y2, double start,
                  bool clockwise) {
    const double a = angleBetween(cx, cy, x1, y1, x2, y2);
    const double s = -start * std::numbers::pi / 180.0;
    // This is the vertical offset of the end point after turning the start direction onto the
    // positive x axis. Positive means the end lies less than half a turn clockwise from the start.
    double k = std::cos(s) * (y2 - cy) + std::sin(s) * (x2 - cx);
    // Directions that agree up to rounding count as equal.
    const double scale = std::fabs(x2 - cx) + std::fabs(y2 - cy);
    // Without this, a tiny negative rest for equal directions would turn a clockwise sweep of 0
    // into 360, a whole oval instead of nothing.
    if (std::fabs(k) <= 1e-9 * scale) k = 0;
    // With the start at the right and the end at the bottom, the angle is 90 and k is positive:
    // clockwise gives 90, the other way -270. Equal directions give 0 clockwise and -360, a full
    // turn, the other way.
    if (clockwise) return k >= 0 ? a : 360 - a;
    return k >= 0 ? a - 360 : -a;
}

void createPath(VPathSink& path, const PathInfoList* commands, const PathContext& context) {
    VTrace::writePlain(kModule, __LINE__, kOp);
    PathBuilder b(path, context);
    // Neither a null nor an empty list means an empty drawing; both give the rectangle.
    if (!commands || commands->items.empty()) {
        b.rectangle();
        return;
    }
    using C = VPathDataCmd;
    using VUtilString::equalsIgnoreCase;
    for (const auto& itemPtr : commands->items) {
        if (!itemPtr || !itemPtr->data) continue;
        const VPathDataInfo& item = *itemPtr;
        const VString& key = item.key;
        if (equalsIgnoreCase(key, C::MOVE_TO)) {
            if (auto* c = command<VPathDataMoveTo>(item))
                b.points(groupsOf(*c, context), "MoveTo", false);
        } else if (equalsIgnoreCase(key, C::LINE_TO)) {
            if (auto* c = command<VPathDataLineTo>(item))
                b.points(groupsOf(*c, context), "LineTo", true);
        } else if (equalsIgnoreCase(key, C::CURVE_TO)) {
            if (auto* c = command<VPathDataCurveTo>(item)) b.curves(groupsOf(*c, context), false);
        } else if (equalsIgnoreCase(key, C::RMOVE_TO)) {
            if (auto* c = command<VPathDataRMoveTo>(item)) {
                b.relativePoints(groupsOf(*c, context), "RMoveTo", false);
            }
        } else if (equalsIgnoreCase(key, C::RLINE_TO)) {
            if (auto* c = command<VPathDataRLineTo>(item)) {
                b.relativePoints(groupsOf(*c, context), "RLineTo", true);
            }
        } else if (equalsIgnoreCase(key, C::RCURVE_TO)) {
            if (auto* c = command<VPathDataRCurveTo>(item)) b.curves(groupsOf(*c, context), true);
        } else if (equalsIgnoreCase(key, C::CLOSE)) {
            path.close();
            VTrace::writeMessage(kModule, __LINE__, kOp, "Close");
        } else if (equalsIgnoreCase(key, C::END)) {
            // The end mark does not stop the loop, so commands after it are drawn into the same
            // path. It and the two marks below only leave a trace entry and change nothing in the
            // sink.
            VTrace::writeMessage(kModule, __LINE__, kOp, "End");
        } else if (equalsIgnoreCase(key, C::NO_FILL)) {
            VTrace::writeMessage(kModule, __LINE__, kOp, "NoFill");
        } else if (equalsIgnoreCase(key, C::NO_STROKE)) {
            VTrace::writeMessage(kModule, __LINE__, kOp, "NoStroke");
        } else if (equalsIgnoreCase(key, C::ANGLE_ELLIPSE_TO)) {
            if (auto* c = command<VPathDataAngleEllipseTo>(item)) {
                b.angleEllipses(groupsOf(*c, context), "AngleEllipseTo");
            }
        } else if (equalsIgnoreCase(key, C::ANGLE_ELLIPSE)) {
            if (auto* c = command<VPathDataAngleEllipse>(item)) {
                b.angleEllipses(groupsOf(*c, context), "AngleEllipse");
            }
        } else if (equalsIgnoreCase(key, C::ARC_TO)) {
            // The two flags are the direction and whether a new contour is opened: the "To" forms
            // continue from the sink's last point, the plain forms first move to their start
            // vector.
            if (auto* c = command<VPathDataArcTo>(item))
                b.arcs(groupsOf(*c, context), "ArcTo", false, false);
        } else if (equalsIgnoreCase(key, C::ARC)) {
            if (auto* c = command<VPathDataArc>(item))
                b.arcs(groupsOf(*c, context), "Arc", false, true);
        } else if (equalsIgnoreCase(key, C::CLOCKWISE_ARC_TO)) {
            if (auto* c = command<VPathDataClockWiseArcTo>(item)) {
                b.arcs(groupsOf(*c, context), "ClockWiseArcTo", true, false);
            }
        } else if (equalsIgnoreCase(key, C::CLOCKWISE_ARC)) {
            if (auto* c = command<VPathDataClockWiseArc>(item)) {
                b.arcs(groupsOf(*c, context), "ClockWiseArc", true, true);
            }
        } else if (equalsIgnoreCase(key, C::ELLIPTICAL_QUADRANT_X)) {
            if (auto* c = command<VPathDataEllipticalQaudrantX>(item)) {
                // The flag makes the first quadrant leave horizontally here and vertically in the
                // branch below; within a command they then take turns.
                b.quadrants(groupsOf(*c, context), "EllipticalQaudrantX", false);
            }
        } else if (equalsIgnoreCase(key, C::ELLIPTICAL_QUADRANT_Y)) {
            if (auto* c = command<VPathDataEllipticalQaudrantY>(item)) {
                b.quadrants(groupsOf(*c, context), "EllipticalQaudrantY", true);
            }
        } else if (equalsIgnoreCase(key, C::QUADRATIC_BEZIER)) {
            if (auto* c = command<VPathDataQuadraticbezier>(item)) {
                b.quadratics(groupsOf(*c, context), c->getEndPoint());
            }
        }
    }
}

}  // namespace Vectorix
