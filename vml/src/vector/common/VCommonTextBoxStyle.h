#pragma once

#include "util/VString.h"

namespace Vectorix {

// The declarations of a text box's "style" attribute.
struct VCommonTextBoxStyle {
    VString vPaddingAuto;
    float paddingLeft = 0;
    float paddingTop = 0;
    float paddingRight = 0;
    float paddingBottom = 0;
    VString vTextAnchor;
    VString vTextWrapping;
    VString vTextFlow;
    VString vTextDirection;
};

}  // namespace Vectorix
