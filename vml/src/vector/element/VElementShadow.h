#pragma once

#include <string_view>

#include "util/VPoint.h"
#include "vector/element/VElementBase.h"

namespace Vectorix {

// v:shadow
class VElementShadow final : public VElementBase {
public:
    static constexpr std::string_view ELEMENT_NAME = "v:shadow";

    void init() override {
        offset = {0, 0};
        offset2 = {0, 0};
        origin = {0, 0};
    }

    bool on = false;
    VString type;
    bool obscured = false;
    VString color;
    float opacity = 0;
    VPointF offset;
    VString color2;
    float opacity2 = 0;
    VPointF offset2;
    VPointF origin;
    VString matrix;
};

}  // namespace Vectorix
