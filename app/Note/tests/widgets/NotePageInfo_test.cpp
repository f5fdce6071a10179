// The page payload's byte form: the example payload byte for byte, the length and count forms,
// single-byte strings, every truncation and a table of malformed payloads, and the clipboard.

#include "Note/NotePageInfo.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Writes the low byte first, so 'p' (0x70) becomes 70 00. The terminator is not written; the
// length goes into the prefix that the caller supplies.
Bytes Utf16(const char16_t* s) {
    Bytes out;
    for (; *s; ++s) {
        out.push_back(static_cast<uint8_t>(*s & 0xFF));
        out.push_back(static_cast<uint8_t>(*s >> 8));
    }
    return out;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The example payload: the note C:\a.kvx, a drag, the single page p1.
Bytes ExampleBytes() {
    // A string is FF FE FF, a length in characters and the UTF-16 text. The path is followed by a
    // four-byte kind and a two-byte id count, low byte first, and then the ids in the same string
    // form: 4 + 16 + 4 + 2 + 4 + 4 = 34 bytes.
    return Cat({{0xFF, 0xFE, 0xFF, 0x08},
                Utf16(u"C:\\a.kvx"),
                {0x03, 0x00, 0x00, 0x00},
                {0x01, 0x00},
                {0xFF, 0xFE, 0xFF, 0x02},
                Utf16(u"p1")});
}

// A filled value to load into, so that a test can tell a replaced object from an untouched one.
const CNotePageInfo kOther(QStringLiteral("/kept.kvx"), CNotePageInfo::kCut,
                           {QStringLiteral("kept")});

TEST(NotePageInfoTest, TheExamplePayloadStoresByteForByteAndReadsBack) {
    const CNotePageInfo info(QStringLiteral("C:\\a.kvx"), CNotePageInfo::kDrag,
                             {QStringLiteral("p1")});
    // Store and Load are each held against handwritten bytes, because a round trip alone would
    // miss a mistake that both share.
    EXPECT_EQ(info.Store(), ExampleBytes());
    CNotePageInfo read;
    ASSERT_TRUE(read.Load(ExampleBytes()));
    EXPECT_EQ(read, info);
    EXPECT_EQ(read.GetPageCount(), 1);
    EXPECT_EQ(read.GetPageIdAt(0), QStringLiteral("p1"));
}

TEST(NotePageInfoTest, NoIdsEndInAZeroCount) {
    const CNotePageInfo info(QStringLiteral("/n.kvx"), CNotePageInfo::kCopy, {});
    const Bytes bytes = info.Store();
    const Bytes expected = Cat({{0xFF, 0xFE, 0xFF, 0x06}, Utf16(u"/n.kvx"), {1, 0, 0, 0, 0, 0}});
    EXPECT_EQ(bytes, expected);
    // Loading over a filled object shows that an empty id list replaces the old ids rather than
    // leaving them.
    CNotePageInfo read = kOther;
    ASSERT_TRUE(read.Load(bytes));
    EXPECT_EQ(read, info);
}

TEST(NotePageInfoTest, LengthFormsFollowTheLength) {
    // After the marker one byte holds lengths up to 254; FF there announces two bytes, and FF FF
    // in those announces four. So 300 (0x012C) is FF 2C 01. The two-byte form ends at 0xFFFD:
    // 0xFFFE already takes four bytes although it would fit in two.
    struct Case {
        int length;
        Bytes prefix;
    } cases[] = {
        {0, {0xFF, 0xFE, 0xFF, 0x00}},
        {254, {0xFF, 0xFE, 0xFF, 0xFE}},
        {255, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x00}},
        {300, {0xFF, 0xFE, 0xFF, 0xFF, 0x2C, 0x01}},
        {0xFFFD, {0xFF, 0xFE, 0xFF, 0xFF, 0xFD, 0xFF}},
        {0xFFFE, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {0x10000, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const QString id(c.length, QChar(u'x'));
        const CNotePageInfo info(QString(), CNotePageInfo::kCopy, {id});
        const Bytes bytes = info.Store();
        // The empty path, the kind and the count come first.
        const size_t idAt = 4 + 4 + 2;
        ASSERT_GE(bytes.size(), idAt + c.prefix.size());
        EXPECT_EQ(Bytes(bytes.begin() + idAt, bytes.begin() + idAt + c.prefix.size()), c.prefix);
        // The length counts characters of two bytes each: for 300 the total is 10 + 6 + 600 = 616
        // bytes.
        EXPECT_EQ(bytes.size(), idAt + c.prefix.size() + 2 * static_cast<size_t>(c.length));
        CNotePageInfo read;
        ASSERT_TRUE(read.Load(bytes));
        EXPECT_EQ(read, info);
    }
}

TEST(NotePageInfoTest, SixtyFiveThousandIdsTakeTheLongCount) {
    // 65535 is FF FF, which in the two-byte count announces a four-byte one, so it is the smallest
    // number that needs the long form. The ids all differ, so a lost or swapped one shows in the
    // comparison.
    QStringList ids;
    for (int i = 0; i < 65535; ++i) ids.push_back(QString::number(i));
    const CNotePageInfo info(QStringLiteral("/n.kvx"), CNotePageInfo::kCopy, ids);
    const Bytes bytes = info.Store();
    // The path prefix, six characters of two bytes and the kind put the count at byte 20.
    const size_t countAt = 4 + 12 + 4;
    EXPECT_EQ(Bytes(bytes.begin() + countAt, bytes.begin() + countAt + 6),
              (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}));
    CNotePageInfo read;
    ASSERT_TRUE(read.Load(bytes));
    EXPECT_EQ(read.GetPageCount(), 65535);
    EXPECT_EQ(read.GetPageIdAt(65534), QStringLiteral("65534"));
    EXPECT_EQ(read, info);

    // One id fewer keeps the short form.
    ids.pop_back();
    const Bytes shorter = CNotePageInfo(QStringLiteral("/n.kvx"), 1, ids).Store();
    // 65534 is stored as FE FF: unlike a string length, a count of 0xFFFE still fits the short
    // form.
    EXPECT_EQ(Bytes(shorter.begin() + countAt, shorter.begin() + countAt + 2), (Bytes{0xFE, 0xFF}));
}

TEST(NotePageInfoTest, SingleByteStringsReadAsLatin1) {
    // No UTF-16 marker: the characters are single bytes, in the short and the long length form.
    Bytes longId(300, 'q');
    // Here a length counts bytes: 05 covers a, E9, /, b and c, and E9 is the Latin-1 code of the
    // letter that UTF-8 writes as C3 A9. FF 2C 01 is the long form for 300.
    const Bytes bytes = Cat({{0x05, 'a', 0xE9, '/', 'b', 'c'},
                             {0x02, 0x00, 0x00, 0x00},
                             {0x02, 0x00},
                             {0x02, 'p', '1'},
                             {0xFF, 0x2C, 0x01},
                             longId});
    CNotePageInfo read;
    ASSERT_TRUE(read.Load(bytes));
    EXPECT_EQ(read.GetNotePath(), QString::fromUtf8("a\xC3\xA9/bc"));
    EXPECT_EQ(read.GetNoteFileName(), QStringLiteral("bc"));
    EXPECT_EQ(read.GetKind(), CNotePageInfo::kCut);
    EXPECT_EQ(read.GetPageIds(), (QStringList{QStringLiteral("p1"), QString(300, u'q')}));
    // Stored again, the strings are UTF-16 and read back the same.
    CNotePageInfo again;
    ASSERT_TRUE(again.Load(read.Store()));
    EXPECT_EQ(again, read);
}

TEST(NotePageInfoTest, EveryTruncationReadsNothing) {
    const Bytes whole = ExampleBytes();
    // Runs over the lengths 0 to 33, so cuts inside a prefix, the kind, the count and the text are
    // all met.
    for (size_t n = 0; n < whole.size(); ++n) {
        SCOPED_TRACE(n);
        CNotePageInfo read = kOther;
        EXPECT_FALSE(read.Load(std::span<const uint8_t>(whole.data(), n)));
        // Load must not leave a half-read object: even a cut in the last id, after path and kind
        // were read, keeps the old value.
        EXPECT_EQ(read, kOther);
    }
    // Bytes after the last id are no part of the payload.
    Bytes padded = whole;
    padded.insert(padded.end(), 16, 0);
    CNotePageInfo read;
    EXPECT_TRUE(read.Load(padded));
    EXPECT_EQ(read.GetPageIdAt(0), QStringLiteral("p1"));
}

TEST(NotePageInfoTest, MalformedPayloadsReadNothing) {
    // A valid path and kind, so that the cases built on them fail at the count or after it.
    const Bytes path = Cat({{0xFF, 0xFE, 0xFF, 0x01}, Utf16(u"n")});
    const Bytes kind = {1, 0, 0, 0};
    // Numbers are chosen to trip careless arithmetic. The 64-bit count is 2^32, which would become
    // 0, an empty list, if cut to 32 bits. The 32-bit length is 0x40000000, whose size in bytes no
    // longer fits a signed int. Half a character has a length of one but a single byte of text.
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"a count far past the bytes left",
         Cat({path, kind, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}})},
        {"a 64-bit count",
         Cat({path, kind, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0, 0, 0, 0, 1, 0, 0, 0}})},
        {"two ids counted, one there", Cat({path, kind, {0x02, 0x00}, {0x01, 'a'}})},
        {"a wide length past the end", Cat({{0xFF, 0xFE, 0xFF, 0x04}, Utf16(u"abc")})},
        {"a 16-bit length past the end", Cat({{0xFF, 0xFE, 0xFF, 0xFF, 0x00, 0x10}, Utf16(u"ab")})},
        {"a 32-bit length past the end",
         Cat({{0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x40}, Utf16(u"ab")})},
        {"a 64-bit length", Cat({{0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                                 {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}})},
        {"a single-byte length past the end", {0x09, 'a', 'b'}},
        {"half a character", Cat({{0xFF, 0xFE, 0xFF, 0x01}, {'a'}})},
        {"no kind", path},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CNotePageInfo read = kOther;
        EXPECT_FALSE(read.Load(c.bytes));
        EXPECT_EQ(read, kOther);
    }
}

TEST(NotePageInfoTest, FileNameAndIdsOutsideTheList) {
    // The name is what follows the last slash: a path without a slash is its own name, and one
    // that ends in a slash has an empty name.
    struct Case {
        const char* path;
        const char* name;
    } cases[] = {
        {"/data/My note.kvx", "My note.kvx"}, {"plain.kvx", "plain.kvx"}, {"/data/", ""}, {"", ""}};
    for (const Case& c : cases) {
        const CNotePageInfo info(QString::fromUtf8(c.path), 1, {});
        EXPECT_EQ(info.GetNoteFileName(), QString::fromUtf8(c.name)) << c.path;
    }
    const CNotePageInfo info(QStringLiteral("/a.kvx"), 1, {QStringLiteral("x")});
    EXPECT_EQ(info.GetPageIdAt(-1), QString());
    EXPECT_EQ(info.GetPageIdAt(1), QString());
}

TEST(NotePageInfoTest, TheClipboardCarriesThePayloadUntilCleared) {
    const CNotePageInfo info(QStringLiteral("/data/a.kvx"), CNotePageInfo::kCopy,
                             {QStringLiteral("p1"), QStringLiteral("p2")});
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The clipboard takes ownership of the mime data, so it is not deleted here.
    clipboard->setMimeData(info.ToMimeData());
    ASSERT_TRUE(CNotePageInfo::HasPageData(clipboard->mimeData()));
    CNotePageInfo read;
    ASSERT_TRUE(read.LoadFrom(clipboard->mimeData()));
    EXPECT_EQ(read, info);
    clipboard->clear();
    EXPECT_FALSE(CNotePageInfo::HasPageData(clipboard->mimeData()));
    EXPECT_FALSE(read.LoadFrom(clipboard->mimeData()));
    EXPECT_FALSE(read.LoadFrom(nullptr));
    // The two failed loads before this left the earlier value in place.
    EXPECT_EQ(read, info);
}

}  // namespace
