// The page's string table: interning and counting, and its byte form written and read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "_StringIDManager/StringIDManager.h"
#include "kavel_test/Text.h"
#include "orvi/ByteReader.h"
#include "orvi/ByteWriter.h"
#include "orvi/Error.h"
#include "orvi/String.h"

using namespace Orvi;
using kavel_test::Str;
using kavel_test::Units;

namespace {

// The byte form built field by field.
struct Entry {
    int32_t id;
    std::u16string text;
};
std::vector<uint8_t> StringTableBytes(const std::vector<Entry>& entries) {
    std::vector<uint8_t> out;
    ByteWriter w(out);
    w.u16(static_cast<uint16_t>(entries.size()));
    for (const auto& e : entries) {
        w.i32(e.id);
        w.u16(static_cast<uint16_t>(e.text.size()));
        for (char16_t c : e.text) w.u16(c);
    }
    return out;
}

struct StringTableTest : ::testing::Test {
    StringIDManager table;
    void SetUp() override { ASSERT_TRUE(table.Construct()); }
    int BindText(const std::string& text) { return table.Bind(Str(text).get()); }
};

TEST_F(StringTableTest, EqualTextsShareOneIdAndCount) {
    EXPECT_EQ(BindText("pen"), 0);
    EXPECT_EQ(BindText("brush"), 1);
    EXPECT_EQ(BindText("pen"), 0);
    EXPECT_EQ(table.GetRefCount(0), 2);
    EXPECT_EQ(table.FindId(Str("brush").get()), 1);
    EXPECT_TRUE(table.IsExist(Str("pen").get()));
    EXPECT_FALSE(table.IsExist(Str("Pen").get()));  // case counts
    // Releases keep the entry at 0, so an object attached again can bind its id again.
    EXPECT_TRUE(table.Release(0));
    EXPECT_TRUE(table.Release(Str("pen").get()));
    EXPECT_EQ(table.GetRefCount(0), 0);
    ASSERT_NE(table.GetString(0), nullptr);
    EXPECT_TRUE(table.Bind(0));
    EXPECT_TRUE(table.Release(0));
    // Only a release below 0 removes it.
    EXPECT_TRUE(table.Release(0));
    Error::SetError(0);
    EXPECT_EQ(table.GetString(0), nullptr);
    EXPECT_EQ(Error::GetError(), Error::E_DATA_NOT_FOUND);
    EXPECT_FALSE(table.Bind(0));
    EXPECT_EQ(BindText("pen"), 2);  // a removed id is never handed out again
}

TEST_F(StringTableTest, ReleaseOfTextNeverErasesWhileAnotherHolderMayNeedIt) {
    // A loaded entry has count 0: the page's unloaded objects still name it.
    const auto bytes = StringTableBytes({{4, u"pen"}});
    ASSERT_TRUE(table.ApplyBinary(bytes.data(), static_cast<int>(bytes.size())));
    EXPECT_EQ(BindText("pen"), 4);
    EXPECT_TRUE(table.Release(Str("pen").get()));
    ASSERT_NE(table.GetString(4), nullptr);
    EXPECT_EQ(Units(table.GetString(4)), u"pen");
}

TEST_F(StringTableTest, UnknownIdsAndTexts) {
    struct Case {
        const char* what;
        bool ok;
    } cases[] = {
        {"release id", table.Release(7)},
        {"release text", table.Release(Str("none").get())},
        {"release null", table.Release(static_cast<const String*>(nullptr))},
    };
    for (const auto& c : cases) EXPECT_FALSE(c.ok) << c.what;
    Error::SetError(0);
    EXPECT_FALSE(table.Bind(-1));
    EXPECT_FALSE(table.Bind(3));
    EXPECT_EQ(Error::GetError(), 0u);
    EXPECT_EQ(table.FindId(Str("none").get()), -1);
    EXPECT_EQ(Error::GetError(), Error::E_DATA_NOT_FOUND);
    EXPECT_EQ(table.Bind(static_cast<const String*>(nullptr)), -1);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
}

TEST_F(StringTableTest, RoundTripIsByteExactWithGapsEmptyTextsAndLongTexts) {
    const std::u16string longText(300, u'\xAC00');
    const auto bytes = StringTableBytes({{0, u"a"}, {1, u""}, {5, u"pen"}, {200, longText}});
    ASSERT_TRUE(table.ApplyBinary(bytes.data(), static_cast<int>(bytes.size())));
    EXPECT_EQ(table.GetCount(), 4);
    for (int id : {0, 1, 5, 200}) EXPECT_EQ(table.GetRefCount(id), 0) << id;
    ASSERT_NE(table.GetString(1), nullptr);
    EXPECT_EQ(Units(table.GetString(1)), u"");
    EXPECT_EQ(Units(table.GetString(200)), longText);
    EXPECT_EQ(table.GetBinarySize(), static_cast<int>(bytes.size()));
    std::vector<uint8_t> written(bytes.size());
    ASSERT_TRUE(table.GetBinary(written.data()));
    EXPECT_EQ(written, bytes);
    EXPECT_EQ(BindText("new"), 201);  // the next id follows the last loaded one
}

TEST_F(StringTableTest, EmptyTextBoundSurvivesWriteAndRead) {
    const int id = BindText("");
    ASSERT_EQ(id, 0);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(table.GetBinary(&bytes));
    StringIDManager again;
    ASSERT_TRUE(again.Construct());
    ASSERT_TRUE(again.ApplyBinary(bytes.data(), static_cast<int>(bytes.size())));
    ASSERT_NE(again.GetString(0), nullptr);
    EXPECT_TRUE(again.GetString(0)->IsEmpty());
}

TEST_F(StringTableTest, ManyEntriesReadBack) {
    for (int i = 0; i < 200; ++i) ASSERT_EQ(BindText("text " + std::to_string(i)), i);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(table.GetBinary(&bytes));
    ASSERT_EQ(static_cast<int>(bytes.size()), table.GetBinarySize());
    StringIDManager again;
    ASSERT_TRUE(again.Construct());
    ASSERT_TRUE(again.ApplyBinary(bytes.data(), static_cast<int>(bytes.size())));
    EXPECT_EQ(again.GetCount(), 200);
    EXPECT_EQ(kavel_test::Utf8(again.GetString(150)), "text 150");
}

TEST_F(StringTableTest, EmptyTableHasNoByteForm) {
    EXPECT_EQ(table.GetBinarySize(), 0);
    uint8_t buffer[2] = {0xFF, 0xFF};
    ASSERT_TRUE(table.GetBinary(buffer));
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[1], 0);
    BindText("x");
    const uint8_t none[2] = {0, 0};
    ASSERT_TRUE(table.ApplyBinary(none, 2));
    EXPECT_EQ(table.GetCount(), 0);
    EXPECT_EQ(BindText("y"), 1);  // no entries read: the next id stays
}

TEST_F(StringTableTest, MalformedBytesFailAndLeaveTheTable) {
    const auto good = StringTableBytes({{0, u"ab"}, {3, u"c"}});
    std::vector<std::vector<uint8_t>> bad;
    for (size_t cut = 0; cut < good.size(); ++cut)
        bad.emplace_back(good.begin(), good.begin() + static_cast<long>(cut));
    bad.push_back(StringTableBytes({{3, u"a"}, {3, u"b"}}));  // a duplicate id
    bad.push_back(StringTableBytes({{5, u"a"}, {2, u"b"}}));  // falling ids
    bad.push_back(StringTableBytes({{-1, u"a"}}));            // below the first id
    bad.push_back(StringTableBytes({{0x7FFFFFFF, u"a"}}));    // no next id after it
    auto trailing = good;
    trailing.push_back(0);
    bad.push_back(trailing);
    auto longer = good;
    longer[6] = 0xFF;  // the first length runs past the bytes
    bad.push_back(longer);

    BindText("kept");
    for (size_t i = 0; i < bad.size(); ++i) {
        Error::SetError(0);
        EXPECT_FALSE(table.ApplyBinary(bad[i].data(), static_cast<int>(bad[i].size()))) << i;
        EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA) << i;
        EXPECT_EQ(table.GetCount(), 1) << i;
        EXPECT_EQ(table.FindId(Str("kept").get()), 0) << i;
    }
    EXPECT_EQ(BindText("next"), 1);
}

TEST_F(StringTableTest, WhatTheByteFormCannotHoldIsRefused) {
    std::u16string tooLong(StringIDManager::kMaxTextLength + 1, u'x');
    String text;
    ASSERT_TRUE(text.Construct(reinterpret_cast<const unsigned short*>(tooLong.c_str()),
                               static_cast<int>(tooLong.size())));
    Error::SetError(0);
    EXPECT_EQ(table.Bind(&text), -1);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_EQ(table.GetCount(), 0);
}

TEST(StringTableStateTest, UnconstructedAndSecondConstruct) {
    StringIDManager table;
    Error::SetError(0);
    EXPECT_EQ(table.Bind(Str("a").get()), -1);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    EXPECT_EQ(table.GetBinarySize(), 0);
    EXPECT_FALSE(table.Clear());
    ASSERT_TRUE(table.Construct());
    ASSERT_EQ(table.Bind(Str("a").get()), 0);
    EXPECT_FALSE(table.Construct());
    EXPECT_EQ(Error::GetError(), Error::E_ALREADY_INIT);
    EXPECT_EQ(table.FindId(Str("a").get()), 0);  // the first body stays
}

TEST(StringTableStateTest, ClearKeepsCountsAndNextId) {
    StringIDManager table;
    ASSERT_TRUE(table.Construct());
    table.Bind(Str("a").get());
    table.Bind(Str("b").get());
    ASSERT_TRUE(table.Clear());
    EXPECT_EQ(table.GetCount(), 0);
    EXPECT_EQ(table.GetRefCount(1), 1);
    EXPECT_EQ(table.Bind(Str("c").get()), 2);
}

}  // namespace
