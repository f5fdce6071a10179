// The brush library's entry points: the 22 flat functions through which the plug-in framework
// creates and drives one brush per handle.
#include "OrviBrush.h"
#include "orvi/PenGlue.h"

ORVI_PEN_ENTRY_POINTS(Orvi::Brush, "Brush %s", "Orvi::BrushGlue");
