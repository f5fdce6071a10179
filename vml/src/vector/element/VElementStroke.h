#pragma once

#include <string_view>

#include "vector/element/VElementBase.h"

namespace Vectorix {

// v:stroke. The arrow flags say whether an end carries an arrow head of a known kind.
class VElementStroke final : public VElementBase {
public:
    static constexpr std::string_view ELEMENT_NAME = "v:stroke";

    bool on = false;
    float weight = 0;
    VString color;
    float opacity = 0;
    VString linestyle;
    float miterlimit = 0;
    VString joinstyle;
    VString endcap;
    VString dashstyle;
    VString filltype;
    VString color2;
    VString src;
    VString imagesize;
    bool imagealignshape = false;
    bool startarrow = false;
    VString startarrowwidth;
    VString startarrowlength;
    bool endarrow = false;
    VString endarrowwidth;
    VString endarrowlength;
};

}  // namespace Vectorix
