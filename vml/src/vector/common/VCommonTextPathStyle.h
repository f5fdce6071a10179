/*
 * Plain record that VUtilValue::parseTextPathStyle fills; a member whose declaration is absent
 * keeps the value it had.
 */
#pragma once

#include "util/VString.h"

namespace Vectorix {

// The declarations of a text path's "style" attribute.
struct VCommonTextPathStyle {
    VString font;
    VString fontFamily;
    VString fontStyle;
    VString fontWeight;
    // Kept as text with its unit, unlike the letter spacing numbers below.
    VString fontSize;
    VString fontVariant;
    VString textDecoration;
    bool vTextShadow = false;
    VString textAlign;
    VString vTextAlignAlt;
    float vLetterTightening = 0;
    float vLetterTracking = 0;
    bool vTextKern = false;
    bool vRotateLetters = false;
    bool vSameLetterHeights = false;
};

}  // namespace Vectorix
