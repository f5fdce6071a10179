#pragma once

#include <string>
#include <vector>

#include "orvi/Export.h"

// Appends to out the pieces of text between separators, in order: each separator ends a piece,
// and the rest after the last separator is appended too, possibly empty ("a;;b;" gives "a", "",
// "b", ""; an empty text gives one empty piece). out is not cleared first. Exported with C
// linkage under the plain name "Split"; caller and library share one standard library build.
extern "C" ORVI_EXPORT void Split(std::vector<std::string>& out, const std::string& text,
                                  char separator);
