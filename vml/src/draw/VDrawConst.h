#pragma once

#include <string_view>

namespace Vectorix {

// Colours the drawing uses when a shape gives none.
struct VDrawConst {
    static constexpr std::string_view DEFAULT_STROKE_COLOR = "#FF000000";  // opaque black
    static constexpr std::string_view DEFAULT_FILL_COLOR = "#00FFFFFF";    // transparent white
};

}  // namespace Vectorix
