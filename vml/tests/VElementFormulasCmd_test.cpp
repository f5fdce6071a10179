/*
 * Evaluates single VML formula equations to a float from adjust values (#n), earlier results (@n)
 * and the sizes in the shape's core attributes. The Formula fixture keeps those inputs and hands
 * them to evaluateFormula: value() expects success, while eval() returns the status for equations
 * that must fail. The last test calls evaluateValue directly, with the same two lists in an
 * EvaluationContext.
 */
#include "vector/element/VElementFormulasCmd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace Vectorix;

struct Formula {
    std::vector<float> adjust;
    std::vector<float> results;
    VAttributeCore core;
    VAttributeShape shape;

    VStatus eval(const char* equation, float& out) const {
        return evaluateFormula(equation, adjust, results, core, shape, out);
    }
    float value(const char* equation) const {
        // -12345 matches no expected value here, so an evaluation that succeeds without writing
        // out still fails the comparison.
        float out = -12345;
        const VStatus s = eval(equation, out);
        EXPECT_TRUE(s.ok()) << equation << ": " << s.message();
        return out;
    }
};

TEST(VElementFormulasCmd, OperatorTable) {
    Formula f;
    f.adjust = {5400, 300};
    f.results = {-1, 7};
    struct Case {
        const char* equation;
        float value;
    };
    // sum is a + b - c, so sum #0 0 10800 gives 5400 + 0 - 10800 = -5400. Angles are in 65536ths
    // of a degree: atan2 1 1 gives 45 * 65536 = 2949120. The condition of if must be above zero:
    // @1 is 7 and takes 10, @0 is -1 and takes 20.
    const Case cases[] = {
        {"val 5", 5},
        {"VAL 5", 5},
        {"sum #0 0 10800", -5400},
        {"sum 10800 0 #0", 5400},
        {"prod #0 1 2", 2700},
        {"product #0 1 2", 2700},
        {"mid #0 #1", 2850},
        {"mid 100", 50},
        {"abs -3", 3},
        {"min 1 2", 1},
        {"min 2 1", 1},
        {"max 1 2", 2},
        {"max 2 1", 2},
        {"if @1 10 20", 10},
        {"if @0 10 20", 20},
        {"if 0 10 20", 20},
        {"mod 3 4 0", 5},
        {"atan2 1 1", 2949120},
        {"sin 10800 5898240", 10800},
        {"cos 100 0", 100},
        {"cosatan2 2 1 0", 2},
        {"sinatan2 2 0 1", 2},
        {"sqrt 16", 4},
        {"sumangle 0 90 0", 5898240},
        {"ellipse 0 100 50", 50},
        {"tan 3 0", 0},
        {"sum width 0 0", 21600},
        {"val height", 21600},
        {"val xcenter", 10800},
        {"val ycenter", 10800},
        {"val 0.5", 1},
        {"val 100pt", 100},
        {"sum @1 10800 0 ", 10807},
        {"sum,1,2,0", 3},
        // Two spaces make an empty operand that shifts the rest.
        {"sum 1  2", -1},
        {"s @1 #0", 0},
        {"", 0},
        {"val", 0},
        // Words beyond the fourth are ignored.
        {"sum 1 2 3 100", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(f.value(c.equation), c.value) << c.equation;
}

TEST(VElementFormulasCmd, CentreFollowsOrigin) {
    Formula f;
    f.core.coordorigin = {100, -50};
    f.core.coordsize = {1000, 2000};
    // The centre is the origin plus half the size: 100 + 1000 / 2 = 600, and -50 + 2000 / 2 = 950.
    EXPECT_EQ(f.value("val xcenter"), 600);
    EXPECT_EQ(f.value("val ycenter"), 950);
    EXPECT_EQ(f.value("val widthX"), 1000);  // names are prefixes
}

TEST(VElementFormulasCmd, NonFiniteResultsPassOn) {
    Formula f;
    // value() also expects an ok status, so dividing by zero counts as a result and not as an
    // error.
    EXPECT_TRUE(std::isinf(f.value("prod 1 2 0")));
    EXPECT_TRUE(std::isnan(f.value("sqrt -1")));
    EXPECT_TRUE(std::isinf(f.value("ellipse 0 0 5")) || std::isnan(f.value("ellipse 0 0 5")));
}

TEST(VElementFormulasCmd, ReferencesOutsideTheirListsReadZero) {
    Formula f;
    f.adjust = {10, 20};
    f.results = {30};
    struct Case {
        const char* equation;
        float value;
    };
    // results has one entry, so @1 is the first index past its end. #0x1 is taken as hexadecimal
    // 1.
    const Case cases[] = {
        {"val #1", 20}, {"val #5", 0}, {"val #2", 0},           {"val #-1", 0},
        {"val @0", 30}, {"val @1", 0}, {"val @-2147483648", 0}, {"val #0x1", 20},
    };
    for (const Case& c : cases) EXPECT_EQ(f.value(c.equation), c.value) << c.equation;
}

TEST(VElementFormulasCmd, UnreadableOperandsFail) {
    Formula f;
    for (const char* bad : {"val Width", "val hasfill", "sum 1 x 2", "val #", "val @abc"}) {
        float out = -1;
        const VStatus s = f.eval(bad, out);
        EXPECT_FALSE(s.ok()) << bad;
        // A failed evaluation leaves out as the caller set it.
        EXPECT_EQ(out, -1) << bad;
    }
    float out = 0;
    EXPECT_EQ(f.eval("val Width", out).message(), "Unable to format [Width] as a number!");
}

TEST(VElementFormulasCmd, EvaluateValueWithContext) {
    EvaluationContext context;
    context.adjustValues = {1, 2};
    context.formulaValues = {3, 4};
    float out = 0;
    ASSERT_TRUE(evaluateValue("@1", context, out).ok());
    EXPECT_EQ(out, 4);
    ASSERT_TRUE(evaluateValue("#1", context, out).ok());
    EXPECT_EQ(out, 2);
    // out still holds 2 here, so the empty operand has to write its 0.
    ASSERT_TRUE(evaluateValue("", context, out).ok());
    EXPECT_EQ(out, 0);
}

}  // namespace
