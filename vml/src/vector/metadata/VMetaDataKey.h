#pragma once

#include <string_view>

namespace Vectorix {

// Keys of the shape-level entries of a parse result.
struct VMetaDataKey {
    static constexpr std::string_view SHAPE = "shape";
    static constexpr std::string_view SHAPETYPE = "shapetype";
    static constexpr std::string_view PREDEFINEDSHAPE = "predefinedshape";
    static constexpr std::string_view GROUP = "group";
};

}  // namespace Vectorix
