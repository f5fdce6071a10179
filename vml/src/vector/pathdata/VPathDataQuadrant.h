#pragma once

#include "vector/pathdata/VPathDataMoveLineCurve.h"

namespace Vectorix {

namespace pathdata_names {
inline constexpr char kEllipticalQaudrantX[] = "EllipticalQaudrantX";
inline constexpr char kEllipticalQaudrantY[] = "EllipticalQaudrantY";
inline constexpr char kQuadraticbezier[] = "Quadraticbezier";
}  // namespace pathdata_names

// qx, qy: chains of quarter ellipses ending at each point, leaving alternately horizontally and
// vertically (qx starts horizontally, qy vertically).
class VPathDataEllipticalQaudrantX final
    : public VPathDataNamed<PointGroup, pathdata_names::kEllipticalQaudrantX> {};
class VPathDataEllipticalQaudrantY final
    : public VPathDataNamed<PointGroup, pathdata_names::kEllipticalQaudrantY> {};

// qb: quadratic segments, one per control point, each ending at endPoint (always 0, 0).
class VPathDataQuadraticbezier final
    : public VPathDataNamed<PointGroup, pathdata_names::kQuadraticbezier> {
public:
    void init() override {
        VPathDataNamed<PointGroup, pathdata_names::kQuadraticbezier>::init();
        endPoint_ = {0, 0};
    }
    VPointF getEndPoint() const { return endPoint_; }

private:
    VPointF endPoint_;
};

}  // namespace Vectorix
