// The Chinese brush library's entry points: the 22 flat functions through which the plug-in
// framework creates and drives one Chinese brush per handle.
#include "OrviChineseBrush.h"
#include "orvi/PenGlue.h"

ORVI_PEN_ENTRY_POINTS(Orvi::ChineseBrush, "ChineseBrush %s", "Orvi::ChineseBrushGlue");
