#pragma once

#include "vector/pathdata/VPathDataMoveLineCurve.h"

namespace Vectorix {

namespace pathdata_names {
inline constexpr char kArc[] = "Arc";
inline constexpr char kArcTo[] = "ArcTo";
inline constexpr char kClockWiseArc[] = "ClockWiseArc";
inline constexpr char kClockWiseArcTo[] = "ClockWiseArcTo";
}  // namespace pathdata_names

// ar, at, wr, wa: parts of an ellipse given by its bounding box and two radial vectors.
class VPathDataArc final : public VPathDataNamed<ArcGroup, pathdata_names::kArc> {};
class VPathDataArcTo final : public VPathDataNamed<ArcGroup, pathdata_names::kArcTo> {};
class VPathDataClockWiseArc final : public VPathDataNamed<ArcGroup, pathdata_names::kClockWiseArc> {
};
class VPathDataClockWiseArcTo final
    : public VPathDataNamed<ArcGroup, pathdata_names::kClockWiseArcTo> {};

}  // namespace Vectorix
