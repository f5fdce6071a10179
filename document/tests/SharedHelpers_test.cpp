// The helpers the document's readers, undo records and file code share: the flag field of an
// object record, the history's bundle copies, and the path and text helpers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ObjectBase/ObjectRecord.h"
#include "_Common/Common.h"
#include "_HistoryManager/HistoryCommand.h"
#include "kavel_test/AllocationFailure.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/Bundle.h"
#include "orvi/ByteReader.h"
#include "orvi/Error.h"
#include "orvi/String.h"

namespace {

using namespace Orvi;

// One input and the result expected of ReadFlagField. The first byte of bytes is the count of
// value bytes after it, low byte first. When ok is false, value and consumed are placeholders that
// are not compared.
struct FlagFieldCase {
    const char* name;
    std::vector<uint8_t> bytes;
    bool ok;
    uint32_t value;
    size_t consumed;  // bytes the reader moved past (when ok)
};

TEST(ObjectRecordFlagField, ReadsLittleEndianFieldsOfUpToFourBytes) {
    // The closing 0x77 in the shorter cases belongs to no field and shows that the reader stops
    // after its count. {0x02, 0x34, 0x12, 0x77} gives 0x34 + (0x12 << 8) = 0x1234, uses three
    // bytes and leaves one.
    const FlagFieldCase cases[] = {
        {"empty field", {0x00, 0x77}, true, 0, 1},
        {"one byte", {0x01, 0xAB, 0x77}, true, 0xAB, 2},
        {"two bytes", {0x02, 0x34, 0x12, 0x77}, true, 0x1234, 3},
        {"three bytes", {0x03, 0x03, 0x02, 0x01}, true, 0x010203, 4},
        {"four bytes", {0x04, 0x78, 0x56, 0x34, 0x12}, true, 0x12345678, 5},
        {"five bytes", {0x05, 1, 2, 3, 4, 5}, false, 0, 0},
        {"length byte 255", {0xFF, 1, 2, 3, 4}, false, 0, 0},
        {"bytes cut short", {0x03, 0x01, 0x02}, false, 0, 0},
        {"no length byte", {}, false, 0, 0},
    };
    for (const FlagFieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        ByteReader r(c.bytes.data(), c.bytes.size());
        // No case expects this start value, so a reader that reports success without storing
        // anything is caught, also for the empty field, whose value is 0.
        uint32_t value = 0xDEADBEEF;
        ASSERT_EQ(Doc::ReadFlagField(r, &value), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(r.remaining(), c.bytes.size() - c.consumed);
    }
}

TEST(HistoryBundleWords, CopyMakesAnOwnBundleAndFreeEmptiesTheWord) {
    Bundle original;
    ASSERT_TRUE(original.Construct());
    const auto key = kavel_test::Str("pen");
    ASSERT_TRUE(original.PutInt(key.get(), 7));

    HistoryWord word;
    // The word first points at the stack object. CopyBundle replaces that pointer with one to a
    // new bundle, so FreeBundle further down is given the copy and not the original.
    word.SetPtr(&original);
    ASSERT_TRUE(HistoryWords::CopyBundle(&word));
    auto* copy = word.AsPtr<Bundle>();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, &original);
    EXPECT_EQ(copy->GetInt(key.get()), 7);
    // The copy stands alone: changing the original leaves it as it was.
    ASSERT_TRUE(original.PutInt(key.get(), 8));
    EXPECT_EQ(copy->GetInt(key.get()), 7);

    HistoryWords::FreeBundle(&word);
    EXPECT_EQ(word.AsPtr<Bundle>(), nullptr);

    // A word without a bundle has nothing to copy. That counts as success, so false is left to
    // mean a real failure.
    HistoryWord empty;
    EXPECT_TRUE(HistoryWords::CopyBundle(&empty));
    EXPECT_EQ(empty.AsPtr<Bundle>(), nullptr);
}

TEST(HistoryBundleWords, ACopyWithoutMemoryFailsAndLeavesTheWordEmpty) {
    Bundle original;
    ASSERT_TRUE(original.Construct());
    HistoryWord word;
    word.SetPtr(&original);
    Error::SetError(0);
    {
        // The size picks out the allocation of the Bundle object itself. The inner block ends the
        // guard before the checks that follow.
        kavel_test::FailAllocationOfSize noMemory(sizeof(Bundle));
        EXPECT_FALSE(HistoryWords::CopyBundle(&word));
    }
    EXPECT_EQ(Error::GetError(), Error::E_OUT_OF_MEMORY);
    // If the original's pointer stayed in the word after a failed copy, freeing the word later
    // would release a bundle that the word does not own.
    EXPECT_EQ(word.AsPtr<Bundle>(), nullptr);
}

TEST(DocPathHelpers, FileNameOfTakesWhatFollowsTheLastSlash) {
    // A path that ends in a slash has an empty name: "/a/b/" gives "", not "b".
    const std::pair<std::string, std::string> cases[] = {
        {"/a/b/c.page", "c.page"},
        {"c.page", "c.page"},
        {"/a/b/", ""},
        {"/", ""},
        {"", ""},
        {"a/b", "b"},
    };
    for (const auto& [path, name] : cases) EXPECT_EQ(Doc::FileNameOf(path), name) << path;
}

TEST(DocPathHelpers, PathExistsCountsALinkThatLeadsNowhere) {
    kavel_test::TempDir dir;
    EXPECT_TRUE(Doc::PathExists(dir.path()));
    EXPECT_FALSE(Doc::PathExists(dir / "missing"));
    // The target was just seen to be missing, so a check that follows links, as
    // std::filesystem::exists does, would answer false here.
    ASSERT_EQ(::symlink((dir / "missing").c_str(), (dir / "link").c_str()), 0);
    EXPECT_TRUE(Doc::PathExists(dir / "link"));
}

TEST(DocTextHelpers, UnitsOfAnEmptyOrMissingTextAreNone) {
    EXPECT_EQ(Doc::UnitsOf(nullptr), u"");
    // Construct is never called on this string; it must read as empty text, the same as a null
    // pointer.
    String unset;
    EXPECT_EQ(Doc::UnitsOf(&unset), u"");
    const auto text = kavel_test::Str("Seite 1");
    EXPECT_EQ(Doc::UnitsOf(text.get()), u"Seite 1");
}

}  // namespace
