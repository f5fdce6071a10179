#pragma once

#include "orvi/Export.h"

namespace Orvi {

// The pen that draws in place of one of the system's pens whose module is not installed, by
// short pen name ("FountainPen" gives "InkPen", "ObliquePen" gives "ChineseBrush", the other pens
// "InkPen"). Null for the ink pen itself (it has no stand-in), for a name that is not one of the
// system's pens, and for null.
ORVI_EXPORT const char* GetStandInPenName(const char* penName);

}  // namespace Orvi
