#pragma once

#include <string_view>

#include "vector/common/VCommonTextBoxStyle.h"
#include "vector/element/VElementBase.h"

namespace Vectorix {

// v:textbox
class VElementTextBox final : public VElementBase {
public:
    static constexpr std::string_view ELEMENT_NAME = "v:textbox";

    void init() override { style = VCommonTextBoxStyle(); }

    VCommonTextBoxStyle style;
};

}  // namespace Vectorix
