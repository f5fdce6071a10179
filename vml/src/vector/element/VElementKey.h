#pragma once

#include <string_view>

namespace Vectorix {

// Keys of the child-element entries of a shape-level object.
struct VElementKey {
    static constexpr std::string_view BACKGROUND = "background";
    static constexpr std::string_view FILL = "fill";
    static constexpr std::string_view FORMULAS = "formulas";
    static constexpr std::string_view HANDLES = "handles";
    static constexpr std::string_view IMAGEDATA = "imagedata";
    static constexpr std::string_view SHADOW = "shadow";
    static constexpr std::string_view STROKE = "stroke";
    static constexpr std::string_view TEXTBOX = "textbox";
    static constexpr std::string_view TEXTPATH = "textpath";
    static constexpr std::string_view PATH = "path";
};

}  // namespace Vectorix
