#pragma once

#include <memory>
#include <string_view>

#include "vector/attribute/VAttributeCore.h"
#include "vector/metadata/VMetaDataBase.h"
#include "vector/metadata/VMetaDataInfo.h"

namespace Vectorix {

// v:group: the shape-level objects that ended inside it.
class VMetaDataGroup final : public VMetaDataBase {
public:
    static constexpr std::string_view ELEMENT_NAME = "v:group";

    std::unique_ptr<VAttributeCore> coreAttributes;
    std::unique_ptr<MetaDataInfoList> children;
};

}  // namespace Vectorix
