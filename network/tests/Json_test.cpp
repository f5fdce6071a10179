/*
 * Pins down how the cloud::json helpers parse text, convert single values, look up object members
 * and write styled text. The conversion tests build their input through Parsed. Integer and text
 * conversions yield std::optional, so a refused value shows as std::nullopt and cannot be mistaken
 * for zero or empty text. The tests share no state and can run in any order.
 */
#include "Json/Json.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// A failed parse is reported with EXPECT_TRUE, since ASSERT_TRUE needs a function that returns
// void; the caller then goes on with whatever v holds.
Json::Value Parsed(const std::string& text) {
    Json::Value v;
    EXPECT_TRUE(cloud::json::parse(text, v)) << text;
    return v;
}

TEST(JsonParse, AcceptsCommentsAndAnyRootRefusesGarbage) {
    Json::Value v;
    EXPECT_TRUE(cloud::json::parse("// answer\n{\"a\": 1 /* one */}", v));
    EXPECT_EQ(v["a"].asInt(), 1);
    EXPECT_TRUE(cloud::json::parse("7", v));
    EXPECT_EQ(v.asInt(), 7);
    for (const char* bad : {"", "{", "{\"a\":}", "nul", "[1,,2]"}) {
        EXPECT_FALSE(cloud::json::parse(bad, v)) << bad;
    }
}

TEST(JsonParse, DeepNestingIsRefusedNotThrown) {
    // The brackets balance, so depth is the one reason to refuse this text.
    const std::string deep(100000, '[');
    Json::Value v;
    EXPECT_FALSE(cloud::json::parse(deep + std::string(100000, ']'), v));
    const int ok = cloud::json::kStackLimit / 2;
    EXPECT_TRUE(cloud::json::parse(std::string(ok, '[') + std::string(ok, ']'), v));
}

TEST(JsonConvert, IntFollowsJsoncppWithoutThrowing) {
    // Both ends of the int32_t range are tried: 2147483647 converts, 2147483648 does not.
    // Fractions are cut toward zero, so -3.9 gives -3.
    struct Case {
        const char* json;
        std::optional<int32_t> expected;
    } cases[] = {
        {"null", 0},
        {"true", 1},
        {"false", 0},
        {"-7", -7},
        {"2147483647", 2147483647},
        {"2147483648", std::nullopt},
        {"-2147483648", INT32_MIN},
        {"-2147483649", std::nullopt},
        {"3.9", 3},
        {"-3.9", -3},
        {"1e300", std::nullopt},
        {"\"0\"", std::nullopt},
        {"[]", std::nullopt},
        {"{}", std::nullopt},
        {"18446744073709551615", std::nullopt},
    };
    // The value is wrapped in an array and read back as element 0: -7 is parsed as [-7].
    for (const auto& c : cases) {
        EXPECT_EQ(cloud::json::to_int(Parsed(std::string("[") + c.json + "]")[0]), c.expected)
            << c.json;
    }
}

// A fraction is cut off, so 2.5 gives 2, yet -0.5 is refused although cutting it would give 0.
TEST(JsonConvert, Uint64RefusesNegativesAndTexts) {
    struct Case {
        const char* json;
        std::optional<uint64_t> expected;
    } cases[] = {
        {"null", 0},
        {"5", 5},
        {"18446744073709551615", UINT64_MAX},
        {"-1", std::nullopt},
        {"\"12\"", std::nullopt},
        {"2.5", 2},
        {"-0.5", std::nullopt},
        {"1e30", std::nullopt},
        {"true", 1},
        {"{}", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cloud::json::to_uint64(Parsed(std::string("[") + c.json + "]")[0]), c.expected)
            << c.json;
    }
}

TEST(JsonConvert, TextAndBool) {
    EXPECT_EQ(cloud::json::to_text(Parsed("[null]")[0]), "");
    EXPECT_EQ(cloud::json::to_text(Parsed("[\"a\"]")[0]), "a");
    EXPECT_EQ(cloud::json::to_text(Parsed("[true]")[0]), "true");
    EXPECT_EQ(cloud::json::to_text(Parsed("[12]")[0]), "12");
    EXPECT_EQ(cloud::json::to_text(Parsed("[[1]]")[0]), std::nullopt);
    EXPECT_EQ(cloud::json::to_text(Parsed("[{}]")[0]), std::nullopt);

    // Containers are true when they hold something: [0] is true because it has one element, though
    // 0 itself is false.
    struct Case {
        const char* json;
        bool expected;
    } bools[] = {{"null", false}, {"0", false},  {"2", true},   {"0.0", false}, {"\"\"", false},
                 {"\"x\"", true}, {"[]", false}, {"[0]", true}, {"{}", false},  {"true", true}};
    for (const auto& c : bools) {
        EXPECT_EQ(cloud::json::to_bool(Parsed(std::string("[") + c.json + "]")[0]), c.expected)
            << c.json;
    }
}

TEST(JsonMembers, MissingGivesFallbackWrongTypeGivesNothing) {
    const Json::Value obj = Parsed(R"({"n": 4, "s": "t", "o": {}, "z": null})");
    EXPECT_EQ(cloud::json::int_member(obj, "n", 9), 4);
    EXPECT_EQ(cloud::json::int_member(obj, "missing", 9), 9);
    EXPECT_EQ(cloud::json::int_member(obj, "z", 9), 0);  // present null reads as jsoncpp reads it
    EXPECT_EQ(cloud::json::int_member(obj, "s", 9), std::nullopt);
    EXPECT_EQ(cloud::json::text_member(obj, "o"), std::nullopt);
    EXPECT_EQ(cloud::json::text_member(Json::Value(), "x", "d"), "d");  // null has no members
    EXPECT_EQ(cloud::json::text_member(Parsed("[1]"), "x"), std::nullopt);
    EXPECT_EQ(cloud::json::element_count(Parsed("[1,2]")), 2u);
    EXPECT_EQ(cloud::json::element_count(Json::Value()), 0u);
    // A plain number counts as zero elements, as null does, while an object is refused.
    EXPECT_EQ(cloud::json::element_count(Json::Value(3)), 0u);
    EXPECT_EQ(cloud::json::element_count(obj), std::nullopt);
}

TEST(JsonStyled, WritesJsoncppStyledText) {
    EXPECT_EQ(cloud::json::styled(Json::Value()), "null\n");
    // Members come out sorted by name: b is given first and written second.
    EXPECT_EQ(cloud::json::styled(Parsed(R"({"b":[1],"a":"x"})")),
              "{\n   \"a\" : \"x\",\n   \"b\" : [ 1 ]\n}\n");
}

}  // namespace
