/*
 * Evaluates the equations in list order, handing each one the results so far, and replaces the
 * stored values only after the last one succeeds.
 */
#include "vector/element/VElementFormulas.h"

#include "vector/element/VElementFormulasCmd.h"

namespace Vectorix {

VStatus VElementFormulas::evaluate(std::vector<float> adjustValues, VAttributeCore core,
                                   VAttributeShape shape) {
    std::vector<float> results;
    if (formulas) {
        results.reserve(formulas->size());
        for (const auto& equation : *formulas) {
            float value = 0;
            // A null entry counts as an empty equation and gives 0, so later "@n" indexes keep
            // their place.
            if (VStatus s = evaluateFormula(equation ? *equation : VString(), adjustValues, results,
                                            core, shape, value);
                !s) {
                return s;
            }
            results.push_back(value);
        }
    }
    values = std::move(results);
    return VStatus();
}

}  // namespace Vectorix
