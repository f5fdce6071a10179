#pragma once

#include <memory>

#include "vector/attribute/VAttributeCore.h"
#include "vector/attribute/VAttributeShape.h"
#include "vector/element/VElementInfo.h"

namespace Vectorix {

// The root of the eight predefined shapes (arc, curve, image, line, polyline, rect, roundrect,
// oval): their attributes and child elements.
class VPredefinedBase {
public:
    virtual ~VPredefinedBase() = default;
    virtual void init() {}

    std::unique_ptr<VAttributeCore> coreAttributes;
    std::unique_ptr<VAttributeShape> shapeAttributes;
    std::unique_ptr<ElementInfoList> elements;
};

}  // namespace Vectorix
