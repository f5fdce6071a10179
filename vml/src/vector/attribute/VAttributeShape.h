#pragma once

#include "util/VString.h"

namespace Vectorix {

// The shape attributes of a shape-level object. Colours stay texts until drawing.
struct VAttributeShape {
    float opacity = 0;
    VString chromakey;
    bool stroked = false;
    VString strokecolor;
    float strokeweight = 0;
    bool filled = false;
    VString fillcolor;
    VString print;

    VString getStrokeColor() const { return strokecolor; }
    VString getFillColor() const { return fillcolor; }
};

}  // namespace Vectorix
