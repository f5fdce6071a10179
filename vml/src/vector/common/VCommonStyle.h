#pragma once

#include "util/VString.h"

namespace Vectorix {

// The declarations of a shape's "style" attribute. Numbers are read without unit conversion.
struct VCommonStyle {
    float width = 0;
    float height = 0;
    VString position;
    float left = 0;
    float top = 0;
    float marginLeft = 0;
    float marginTop = 0;
    float zIndex = 0;
    float rotation = 0;
    float flip = 0;
    VString visibility;
};

}  // namespace Vectorix
