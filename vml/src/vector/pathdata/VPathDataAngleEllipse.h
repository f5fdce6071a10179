#pragma once

#include "vector/pathdata/VPathDataMoveLineCurve.h"

namespace Vectorix {

namespace pathdata_names {
inline constexpr char kAngleEllipse[] = "AngleEllipse";
inline constexpr char kAngleEllipseTo[] = "AngleEllipseTo";
}  // namespace pathdata_names

// al, ae: parts of an ellipse given by centre, radii, start angle and sweep.
class VPathDataAngleEllipse final
    : public VPathDataNamed<AngleEllipseGroup, pathdata_names::kAngleEllipse> {};
class VPathDataAngleEllipseTo final
    : public VPathDataNamed<AngleEllipseGroup, pathdata_names::kAngleEllipseTo> {};

}  // namespace Vectorix
