/*
 * Adds a fill flag and a fill colour, kept as text, to the base element.
 */
#pragma once

#include <string_view>

#include "vector/element/VElementBase.h"

namespace Vectorix {

// v:background
class VElementBackground final : public VElementBase {
public:
    static constexpr std::string_view ELEMENT_NAME = "v:background";

    bool filled = false;
    VString fillcolor;
};

}  // namespace Vectorix
