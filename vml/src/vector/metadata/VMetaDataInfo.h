#pragma once

#include <memory>
#include <vector>

#include "util/VString.h"
#include "vector/metadata/VMetaDataBase.h"

namespace Vectorix {

// One shape-level entry: its key ("shapetype", "shape", "predefinedshape", "group") and object.
struct VMetaDataInfo {
    VString key;
    std::unique_ptr<VMetaDataBase> data;
};

// Shape-level entries in the order their elements ended.
struct MetaDataInfoList {
    std::vector<std::unique_ptr<VMetaDataInfo>> items;
};

}  // namespace Vectorix
