/*
 * Holds the attributes of one fill element, with its colours kept as texts.
 */
#pragma once

#include <string_view>

#include "util/VPoint.h"
#include "vector/element/VElementBase.h"

namespace Vectorix {

// v:fill
class VElementFill final : public VElementBase {
public:
    static constexpr std::string_view ELEMENT_NAME = "v:fill";

    // Resets just the two pairs; the other members rely on their initialisers, so calling this on
    // a used object doesn't clear them.
    void init() override {
        focussize = {0, 0};
        focusposition = {0, 0};
    }

    VString type;
    bool on = false;
    VString color;
    float opacity = 0;
    VString color2;
    float opacity2 = 0;
    VString src;
    VString size;
    VString origin;
    VString position;
    VString aspect;
    VString alignshape;
    VString colors;
    float angle = 0;
    float focus = 0;
    VPointF focussize;
    VPointF focusposition;
    VString method;
};

}  // namespace Vectorix
