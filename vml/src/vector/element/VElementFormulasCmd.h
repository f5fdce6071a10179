#pragma once

#include <string_view>
#include <vector>

#include "util/VString.h"
#include "vector/attribute/VAttributeCore.h"
#include "vector/attribute/VAttributeShape.h"
#include "vector/element/EvaluationContext.h"

namespace Vectorix {

// The formula language: one operator word and up to three operands, single precision, angles in
// 1/65536 degree.
struct VElementFormulasCmd {
    // Operators, in the order they are matched (ignoring case).
    static constexpr std::string_view VAL = "val";
    static constexpr std::string_view SUM = "sum";
    static constexpr std::string_view PROD = "prod";
    static constexpr std::string_view PRODUCT = "product";
    static constexpr std::string_view MID = "mid";
    static constexpr std::string_view ABS = "abs";
    static constexpr std::string_view MIN = "min";
    static constexpr std::string_view MAX = "max";
    static constexpr std::string_view IF = "if";
    static constexpr std::string_view MOD = "mod";
    static constexpr std::string_view ATAN2 = "atan2";
    static constexpr std::string_view SIN = "sin";
    static constexpr std::string_view COS = "cos";
    static constexpr std::string_view COSATAN2 = "cosatan2";
    static constexpr std::string_view SINATAN2 = "sinatan2";
    static constexpr std::string_view SQRT = "sqrt";
    static constexpr std::string_view SUMANGLE = "sumangle";
    static constexpr std::string_view ELLIPSE = "ellipse";
    static constexpr std::string_view TAN = "tan";

    // Operand names. Only the first four are recognised (as case-sensitive prefixes); the others
    // read as numbers.
    static constexpr std::string_view WIDTH = "width";
    static constexpr std::string_view HEIGHT = "height";
    static constexpr std::string_view XCENTER = "xcenter";
    static constexpr std::string_view YCENTER = "ycenter";
    static constexpr std::string_view XLIMO = "xlimo";
    static constexpr std::string_view YLIMO = "ylimo";
    static constexpr std::string_view HASSTROKE = "hasstroke";
    static constexpr std::string_view HASFILL = "hasfill";
    static constexpr std::string_view PIXELLINEWIDTH = "pixellinewidth";
    static constexpr std::string_view PIXELWIDTH = "pixelwidth";
    static constexpr std::string_view PIXELHEIGHT = "pixelheight";
    static constexpr std::string_view EMUWIDTH = "emuwidth";
    static constexpr std::string_view EMUHEIGHT = "emuheight";
    static constexpr std::string_view EMUWIDTH2 = "emuwidth2";
    static constexpr std::string_view EMUHEIGHT2 = "emuheight2";
};

// One operand: "#n" (adjust value n), "@n" (formula result n), width, height, xcenter, ycenter,
// the empty word (0) or a number. A reference outside its list reads 0.
VStatus evaluateValue(const VString& word, const std::vector<float>& adjustValues,
                      const std::vector<float>& formulaValues, const VAttributeCore& core,
                      const VAttributeShape& shape, float& out);
VStatus evaluateValue(const VString& word, const EvaluationContext& context, float& out);

// One equation such as "sum #0 0 10800"; an unknown operator gives 0.
VStatus evaluateFormula(const VString& equation, const std::vector<float>& adjustValues,
                        const std::vector<float>& formulaValues, const VAttributeCore& core,
                        const VAttributeShape& shape, float& out);

}  // namespace Vectorix
