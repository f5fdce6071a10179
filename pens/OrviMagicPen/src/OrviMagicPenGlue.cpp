// The magic pen library's entry points: the 22 flat functions through which the plug-in
// framework creates and drives one magic pen per handle.
#include "OrviMagicPen.h"
#include "orvi/PenGlue.h"

ORVI_PEN_ENTRY_POINTS(Orvi::MagicPen, "MagicPen %s", "Orvi::MagicPenGlue");
