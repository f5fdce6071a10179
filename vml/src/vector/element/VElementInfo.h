#pragma once

#include <memory>
#include <vector>

#include "util/VString.h"
#include "vector/element/VElementBase.h"

namespace Vectorix {

// One child element of a shape-level object: its key ("fill", "stroke", ...) and the element.
struct VElementInfo {
    VString key;
    std::unique_ptr<VElementBase> element;
};

// The child elements of a shape-level object in the order they ended.
struct ElementInfoList {
    std::vector<std::unique_ptr<VElementInfo>> items;
};

}  // namespace Vectorix
