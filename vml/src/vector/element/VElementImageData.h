#pragma once

#include <string_view>

#include "vector/element/VElementBase.h"

namespace Vectorix {

// v:imagedata
class VElementImageData final : public VElementBase {
public:
    static constexpr std::string_view ELEMENT_NAME = "v:imagedata";

    VString src;
    VString href;
    VString linktype;
    float cropleft = 0;
    float croptop = 0;
    float cropbottom = 0;
    VString embosscolor;
    float gain = 0;
    float blacklevel = 0;
    float gamma = 0;
    bool grayscale = false;
    bool bilevel = false;
};

}  // namespace Vectorix
