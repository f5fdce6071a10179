/*
 * Computes one formula equation from its text. evaluateFormula cuts the equation into an operator
 * and operands, evaluateValue resolves each operand to a float, and the operator chain combines
 * them. The formula results passed in must be those of the earlier equations, in order, because
 * "@n" is an index into that list. An operand error ends the evaluation before out is written.
 */
#include "vector/element/VElementFormulasCmd.h"

#include <cmath>
#include <numbers>

#include "util/VUtilString.h"
#include "util/VUtilValue.h"

namespace Vectorix {

namespace {

using C = VElementFormulasCmd;
using VUtilString::equalsIgnoreCase;
using VUtilString::startsWith;

constexpr float kAngleUnit = 1.0f / 65536.0f;
constexpr float kDegreesToRadians = static_cast<float>(std::numbers::pi / 180.0);

// A fixed-point angle (1/65536 degree) in radians, rounded to float at each step.
float radians(float fixedAngle) {
    const float degrees = fixedAngle * kAngleUnit;
    return degrees * kDegreesToRadians;
}

// Angle of the point (x, y) in 1/65536 degree, computed in double and rounded to float once; y =
// 1, x = 1 is 45 degrees and gives 2949120.
float atan2Fixed(float y, float x) {
    const double degrees =
        std::atan2(static_cast<double>(y), static_cast<double>(x)) * 180.0 / std::numbers::pi;
    return static_cast<float>(degrees * 65536.0);
}

// An "@n" that points to the current or a later formula also ends here with 0, as the list holds
// only finished results.
float entry(const std::vector<float>& list, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= list.size()) return 0;
    return list[static_cast<size_t>(index)];
}

}  // namespace

VStatus evaluateValue(const VString& word, const std::vector<float>& adjustValues,
                      const std::vector<float>& formulaValues, const VAttributeCore& core,
                      const VAttributeShape& /*shape*/, float& out) {
    if (word.empty()) {
        out = 0;
        return VStatus();
    }
    if (word[0] == '@' || word[0] == '#') {
        int32_t index = 0;
        if (VStatus s = VUtilString::parseInt(std::string_view(word).substr(1), index); !s) {
            return s;
        }
        out = entry(word[0] == '@' ? formulaValues : adjustValues, index);
        return VStatus();
    }
    // These are prefix tests, so "width2" reads as width too; a new name beginning with one of
    // these words must be tested before it.
    if (startsWith(word, C::WIDTH)) {
        out = core.coordsize.x;
    } else if (startsWith(word, C::HEIGHT)) {
        out = core.coordsize.y;
    } else if (startsWith(word, C::XCENTER)) {
        // With the default origin 0 and size 21600 this is 10800.
        out = core.coordorigin.x + core.coordsize.x / 2;
    } else if (startsWith(word, C::YCENTER)) {
        out = core.coordorigin.y + core.coordsize.y / 2;
    } else {
        return VUtilValue::parseUnitValue(word, out);
    }
    return VStatus();
}

VStatus evaluateValue(const VString& word, const EvaluationContext& context, float& out) {
    return evaluateValue(word, context.adjustValues, context.formulaValues, context.coreAttributes,
                         context.shapeAttributes, out);
}

VStatus evaluateFormula(const VString& equation, const std::vector<float>& adjustValues,
                        const std::vector<float>& formulaValues, const VAttributeCore& core,
                        const VAttributeShape& shape, float& out) {
    // Spaces and commas separate alike. Two in a row leave an empty word that takes an operand
    // place as 0: "sum 5,,2" is 5 + 0 - 2 = 3.
    const std::vector<VString> words =
        VUtilString::split(",", VUtilString::replaceAll(equation, " ", ","));
    // Operands that are not given stay 0, and words after the third operand are ignored.
    float operand[3] = {0, 0, 0};
    for (size_t i = 0; i < 3 && i + 1 < words.size(); ++i) {
        if (VStatus s =
                evaluateValue(words[i + 1], adjustValues, formulaValues, core, shape, operand[i]);
            !s) {
            return s;
        }
    }
    const float a = operand[0];
    const float b = operand[1];
    const float c = operand[2];
    const VString& op = words[0];
    float r = 0;
    if (equalsIgnoreCase(op, C::VAL)) {
        r = a;
    } else if (equalsIgnoreCase(op, C::SUM)) {
        r = a + b - c;
    } else if (equalsIgnoreCase(op, C::PROD) || equalsIgnoreCase(op, C::PRODUCT)) {
        r = a * b / c;
    } else if (equalsIgnoreCase(op, C::MID)) {
        r = (a + b) * 0.5f;
    } else if (equalsIgnoreCase(op, C::ABS)) {
        r = std::fabs(a);
    } else if (equalsIgnoreCase(op, C::MIN)) {
        r = a < b ? a : b;
    } else if (equalsIgnoreCase(op, C::MAX)) {
        r = a >= b ? a : b;
    } else if (equalsIgnoreCase(op, C::IF)) {
        // Zero counts as not positive and selects c.
        r = a > 0 ? b : c;
    } else if (equalsIgnoreCase(op, C::MOD)) {
        // The length of the vector (a, b, c), not a remainder: "mod 3 4 0" gives 5.
        r = std::sqrt(a * a + b * b + c * c);
    } else if (equalsIgnoreCase(op, C::ATAN2)) {
        // The first operand is x and the second y, hence the swap: "atan2 0 1" gives 90 degrees,
        // 5898240.
        r = atan2Fixed(b, a);
    } else if (equalsIgnoreCase(op, C::SIN)) {
        r = a * std::sin(radians(b));
    } else if (equalsIgnoreCase(op, C::COS)) {
        r = a * std::cos(radians(b));
    } else if (equalsIgnoreCase(op, C::COSATAN2)) {
        // The angle is that of the point (b, c): "cosatan2 10 3 4" gives 10 * 3/5 = 6, and
        // sinatan2 gives 8.
        r = a * std::cos(std::atan2(c, b));
    } else if (equalsIgnoreCase(op, C::SINATAN2)) {
        r = a * std::sin(std::atan2(c, b));
    } else if (equalsIgnoreCase(op, C::SQRT)) {
        r = std::sqrt(a);
    } else if (equalsIgnoreCase(op, C::SUMANGLE)) {
        // a is already in 1/65536 degree while b and c are whole degrees: "sumangle 0 90 45" gives
        // 2949120.
        r = a + b * 65536.0f - c * 65536.0f;
    } else if (equalsIgnoreCase(op, C::ELLIPSE)) {
        // Height of an ellipse at distance a from its centre, with half axes b and c: "ellipse 3 5
        // 10" gives 10 * sqrt(1 - 0.36) = 8.
        const float q = a / b;
        r = c * std::sqrt(1 - q * q);
    } else if (equalsIgnoreCase(op, C::TAN)) {
        r = a * std::tan(radians(b));
    }
    out = r;
    return VStatus();
}

}  // namespace Vectorix
