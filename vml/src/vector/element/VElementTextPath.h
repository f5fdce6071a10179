#pragma once

#include <string_view>

#include "vector/common/VCommonTextPathStyle.h"
#include "vector/element/VElementBase.h"

namespace Vectorix {

// v:textpath
class VElementTextPath final : public VElementBase {
public:
    static constexpr std::string_view ELEMENT_NAME = "v:textpath";

    void init() override { style = VCommonTextPathStyle(); }

    VCommonTextPathStyle style;
    bool on = false;
    bool fitshape = false;
    bool fitpath = false;
    bool trim = false;
    bool xscale = false;
    VString string;  // the characters laid along the path
};

}  // namespace Vectorix
