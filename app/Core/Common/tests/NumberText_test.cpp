/*
 * Runs tables of texts and numbers through wtoiSaturated, leadingReal and trimmedDecimal. The
 * parsers take the longest leading number and give 0 when there is none; the printer is checked
 * for rounding and dropped zeros.
 */
#include "NumberText/NumberText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

namespace {

TEST(NumberText, IntegersReadTheLeadingNumberAndSaturate) {
    struct Case {
        const char* text;
        int value;
    };
    // 2147483648 is one past the largest int and gives INT32_MAX instead of wrapping. A lone sign
    // or a doubled one gives 0.
    const Case cases[] = {{"12", 12},
                          {"  -7x", -7},
                          {"+5", 5},
                          {"", 0},
                          {"abc", 0},
                          {"-", 0},
                          {"12.7", 12},
                          {"2147483647", INT32_MAX},
                          {"2147483648", INT32_MAX},
                          {"-2147483648", INT32_MIN},
                          {"-99999999999999999999", INT32_MIN},
                          {"\t\n 3", 3},
                          {"--3", 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(wtoiSaturated(std::string_view(c.text)), c.value) << c.text;
        const std::string utf8 = c.text;
        // Widening byte by byte is a valid conversion here because the table holds ASCII only.
        const std::u16string utf16(utf8.begin(), utf8.end());
        EXPECT_EQ(wtoiSaturated(std::u16string_view(utf16)), c.value) << c.text;
    }
}

TEST(NumberText, RealsReadTheLeadingNumberInEveryLocale) {
    // Copied into a string because a later setlocale call may overwrite the returned text.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    // German writes a decimal comma, so a parser that follows the locale would read "1.3" as 1 and
    // "1,3" as 1.3, the reverse of the table.
    const char* set = std::setlocale(LC_ALL, "de_DE.UTF-8");
    ASSERT_NE(set, nullptr) << "scripts/setup.sh generates de_DE.UTF-8";
    struct Case {
        const char* text;
        double value;
    };
    const Case cases[] = {{"1.3", 1.3}, {"  -2.5e1x", -25}, {"+0.5", 0.5}, {"10", 10},   {"1,3", 1},
                          {"", 0},      {"x1", 0},          {".5", 0.5},   {"1e-400", 0}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(leadingReal(c.text), c.value) << c.text;
    EXPECT_TRUE(std::isnan(leadingReal("nan")));
    EXPECT_EQ(leadingReal("inf"), HUGE_VAL);
    EXPECT_EQ(leadingReal("-inf"), -HUGE_VAL);
    EXPECT_EQ(leadingReal("1e400"), HUGE_VAL);
    EXPECT_EQ(trimmedDecimal(1.3f), "1.3");
    // The locale belongs to the whole process, so later tests would inherit the German one.
    std::setlocale(LC_ALL, before.c_str());
}

TEST(NumberText, DecimalsLoseTheirTrailingZeros) {
    struct Case {
        double value;
        const char* text;
    };
    // 1.3f widens to about 1.29999995, which rounds to 1.300000 and then loses its zeros.
    const Case cases[] = {{10.0, "10"},   {1.3, "1.3"},    {0, "0"},
                          {-0.0, "0"},    {24, "24"},      {0.1234567, "0.123457"},
                          {-2.5, "-2.5"}, {192.0f, "192"}, {1.3f, "1.3"}};
    for (const Case& c : cases) EXPECT_EQ(trimmedDecimal(c.value), c.text) << c.value;
}

}  // namespace
