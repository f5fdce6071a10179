#pragma once

#include <vector>

#include "vector/attribute/VAttributeCore.h"
#include "vector/attribute/VAttributeShape.h"

namespace Vectorix {

// What formula references in a path resolve against: the shape's adjust values, the results of
// its formulas and copies of its attribute records.
struct EvaluationContext {
    std::vector<float> adjustValues;
    std::vector<float> formulaValues;
    VAttributeCore coreAttributes;
    VAttributeShape shapeAttributes;
};

}  // namespace Vectorix
