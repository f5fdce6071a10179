#pragma once

#include <string_view>

#include "vector/metadata/VMetaDataShapeCommon.h"

namespace Vectorix {

// v:shapetype: a template that shapes name by its id.
class VMetaDataShapeType final : public VMetaDataShapeCommon {
public:
    static constexpr std::string_view ELEMENT_NAME = "v:shapetype";
};

}  // namespace Vectorix
