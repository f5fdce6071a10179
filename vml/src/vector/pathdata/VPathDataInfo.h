#pragma once

#include <memory>
#include <vector>

#include "util/VString.h"
#include "vector/pathdata/VPathDataBase.h"

namespace Vectorix {

// One command of a path: its code ("#001" ... "#019") and the command object.
struct VPathDataInfo {
    VString key;
    std::unique_ptr<VPathDataBase> data;
};

// The commands of one path text, in text order.
struct PathInfoList {
    std::vector<std::unique_ptr<VPathDataInfo>> items;
};

}  // namespace Vectorix
