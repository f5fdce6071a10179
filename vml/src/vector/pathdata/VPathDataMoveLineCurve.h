#pragma once

#include "vector/pathdata/VPathDataGroups.h"

namespace Vectorix {

// Move and line commands also keep the largest point they were given, starting from 21600,
// 21600 at init; the drawing sizes itself by it.
template <const char* Name>
class VPathDataPointExtent : public VPathDataGroupCommand<PointGroup> {
public:
    static constexpr float INITIAL_EXTENT = 21600;

    void init() override {
        VPathDataGroupCommand<PointGroup>::init();
        maxPoint_ = {INITIAL_EXTENT, INITIAL_EXTENT};
    }
    VPointF getMaxPoint() const { return maxPoint_; }

protected:
    std::string_view traceText() const override { return Name; }
    void onGroup(const PointGroup& g) override {
        if (g.x > maxPoint_.x) maxPoint_.x = g.x;
        if (g.y > maxPoint_.y) maxPoint_.y = g.y;
    }

private:
    VPointF maxPoint_;
};

template <class Group, const char* Name>
class VPathDataNamed : public VPathDataGroupCommand<Group> {
protected:
    std::string_view traceText() const override { return Name; }
};

namespace pathdata_names {
inline constexpr char kMoveTo[] = "MoveTo";
inline constexpr char kLineTo[] = "LineTo";
inline constexpr char kCurveTo[] = "CurveTo";
inline constexpr char kRMoveTo[] = "RMoveTo";
inline constexpr char kRLineTo[] = "RLineTo";
inline constexpr char kRCurveTo[] = "RCurveTo";
}  // namespace pathdata_names

// m: a new contour at each point.
class VPathDataMoveTo final : public VPathDataPointExtent<pathdata_names::kMoveTo> {};
// l: a straight line to each point.
class VPathDataLineTo final : public VPathDataPointExtent<pathdata_names::kLineTo> {};
// c: cubic curves (two control points, end point).
class VPathDataCurveTo final : public VPathDataNamed<CurveGroup, pathdata_names::kCurveTo> {};
// t, r, v: the same as offsets from the current point.
class VPathDataRMoveTo final : public VPathDataNamed<PointGroup, pathdata_names::kRMoveTo> {};
class VPathDataRLineTo final : public VPathDataNamed<PointGroup, pathdata_names::kRLineTo> {};
class VPathDataRCurveTo final : public VPathDataNamed<CurveGroup, pathdata_names::kRCurveTo> {};

// x, e, nf, ns: commands without values.
class VPathDataClose final : public VPathDataBase {};
class VPathDataEnd final : public VPathDataBase {};
class VPathDataNoFill final : public VPathDataBase {};
class VPathDataNoStroke final : public VPathDataBase {};

}  // namespace Vectorix
