#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "vector/attribute/VAttributeCore.h"
#include "vector/attribute/VAttributeShape.h"
#include "vector/element/VElementBase.h"

namespace Vectorix {

using FormulaList = std::vector<std::unique_ptr<VString>>;

// v:formulas with its v:f equations, and the results of the last evaluation.
class VElementFormulas final : public VElementBase {
public:
    static constexpr std::string_view ELEMENT_NAME = "v:formulas";
    static constexpr std::string_view FORMULA_NAME = "v:f";

    // Replaces the formula list by an empty one and returns it.
    FormulaList* createFormulaList() {
        formulas = std::make_unique<FormulaList>();
        return formulas.get();
    }

    // Evaluates every equation in order; "@n" sees the results before it. On failure the values
    // of the earlier evaluation stay.
    VStatus evaluate(std::vector<float> adjustValues, VAttributeCore core, VAttributeShape shape);
    std::vector<float> getValues() const { return values; }

    std::unique_ptr<FormulaList> formulas;
    std::vector<float> values;
};

}  // namespace Vectorix
