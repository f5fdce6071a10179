#pragma once

#include <string_view>

#include "vector/metadata/VMetaDataShapeCommon.h"

namespace Vectorix {

// v:shape, optionally naming its shape type.
class VMetaDataShape final : public VMetaDataShapeCommon {
public:
    static constexpr std::string_view ELEMENT_NAME = "v:shape";

    // "#id" is stored as "id"; the empty text changes nothing.
    void setType(const VString& text) {
        if (text.empty()) return;
        type = text[0] == '#' ? text.substr(1) : text;
    }
    VString getType() const { return type; }

    VString type;
};

}  // namespace Vectorix
