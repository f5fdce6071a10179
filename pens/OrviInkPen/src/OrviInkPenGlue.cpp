// The ink pen library's entry points: the 22 flat functions through which the plug-in
// framework creates and drives one ink pen per handle.
#include "OrviInkPen.h"
#include "orvi/PenGlue.h"

ORVI_PEN_ENTRY_POINTS(Orvi::InkPen, "InkPen %s", "Orvi::InkPenGlue");
