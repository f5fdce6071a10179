#pragma once

#include <cstdint>

#include "util/VPoint.h"
#include "util/VString.h"
#include "vector/attribute/VAttributeShape.h"
#include "vector/common/VCommonStyle.h"
#include "vector/common/VCommonTextBoxStyle.h"
#include "vector/common/VCommonTextPathStyle.h"

// Readers of attribute texts: flags, numbers with units, opacities, colours, pairs, arrow kinds
// and style declarations. Units are dropped, never converted. Only number conversion can fail;
// a reader that fails returns the number error and leaves its output as it was.
namespace Vectorix::VUtilValue {

// True exactly when the text begins with a lower-case "t".
bool parseBoolean(const VString& text);

// A number with an optional unit suffix (em ex px % f in cm mm pt pc, at most one removed). The
// empty text is 0, and a number written "0.<digits>" reads as 1.
VStatus parseUnitValue(const VString& text, float& out);

// Sets record.opacity from "50%", "0.5" or "32768f"-style texts; the empty text changes nothing.
VStatus parseOpacity(const VString& text, VAttributeShape& record);

// An ARGB colour from "#RGB", "#RRGGBB", "#ARGB..." digits or a colour name; 0 for no colour.
VStatus parseColor(const VString& text, uint32_t& out);
// The ARGB value of a colour name (ignoring case), 0 when the name is unknown.
uint32_t parseColorName(const VString& text);

// Two numbers separated by "," (or by " " when there is no comma). The empty text leaves the
// pair unchanged; a missing second value leaves the second number unchanged.
VStatus parsePoint(const VString& text, VPointF& pair);
// As parsePoint; filled is true when the text was not empty.
VStatus parseCoordPair(const VString& text, VPointF& pair, bool& filled);

// True when the text names an arrow head: block, classic, diamond, oval or open.
bool parseArrow(const VString& text);

// Declarations "name:value;..." into the style records. Unknown names, and known names without a
// value, are skipped.
VStatus parseStyle(VCommonStyle& style, const VString& text);
VStatus parseTextBoxStyle(VCommonTextBoxStyle& style, const VString& text);
VStatus parseTextPathStyle(VCommonTextPathStyle& style, const VString& text);

}  // namespace Vectorix::VUtilValue
