#pragma once

#include <memory>
#include <vector>

#include "vector/attribute/VAttributeCore.h"
#include "vector/attribute/VAttributeShape.h"
#include "vector/element/VElementInfo.h"
#include "vector/metadata/VMetaDataBase.h"
#include "vector/pathdata/VPathDataInfo.h"

namespace Vectorix {

// What shape types and shapes have in common: attributes, adjust values, path and children.
class VMetaDataShapeCommon : public VMetaDataBase {
public:
    // Replaces the adjust values by the numbers of an "adj" text ("5400,,10800" or "1 2"); the
    // empty text changes nothing, and so does a text that does not read.
    VStatus setAdjustValues(const VString& text);
    // The command list of a path text; closed once the path holds a close command.
    VStatus setPath(const VString& text);
    std::vector<float> getAdjustValues() const { return adjustValues; }
    // Replaces the child element list by an empty one and returns it.
    ElementInfoList* createElementList() {
        elements = std::make_unique<ElementInfoList>();
        return elements.get();
    }

    std::unique_ptr<VAttributeCore> coreAttributes;
    std::unique_ptr<VAttributeShape> shapeAttributes;
    std::vector<float> adjustValues;
    std::unique_ptr<PathInfoList> commands;
    bool closed = false;
    std::unique_ptr<ElementInfoList> elements;
};

}  // namespace Vectorix
