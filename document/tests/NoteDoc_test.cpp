// The note document: the note header "note.note", the page-id lists and the
// attachment table with their files in the cache folder.
#include "orvi/NoteDoc.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "NoteDoc/NoteCacheFiles.h"
#include "NoteDoc/NoteCacheFolder.h"
#include "NoteDoc/NoteDocImpl.h"
#include "NoteDoc/NoteDocOpenStream.h"
#include "NoteDoc/NoteHeader.h"
#include "NoteDoc/NoteLoad.h"
#include "NoteDoc/NotePageLoad.h"
#include "PageDoc/PageDocAccess.h"
#include "PageDoc/PageDocImpl.h"
#include "_AttachedHandle/AttachedHandle.h"
#include "_Common/Common.h"
#include "_Common/NoteNames.h"
#include "_EndTag/EndTag.h"
#include "_PageInstanceManager/PageInstanceManager.h"
#include "_Zip/ZipLayer.h"
#include "kavel_test/Files.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/Error.h"
#include "orvi/FileInputStream.h"
#include "orvi/NoteFile.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"
#include "orvi/System.h"

using namespace Orvi;
using kavel_test::Str;
using kavel_test::Utf8;

namespace {

using namespace Orvi::Doc;
using Orvi::ErrorCodes::E_FILE_CAN_NOT_OPEN;
using Orvi::ErrorCodes::E_INVALID_DATA;
using Orvi::ErrorCodes::E_UNKNOWN;

// Little-endian fields built one by one, independently of the library's writer.
struct NoteBytes {
    // The bytes written so far. The methods append here and return the object, so a record reads
    // as one chain of fields in file order.
    std::vector<uint8_t> b;
    // Appends the low n bytes of v, lowest first: le(0x380, 2) gives 80 03. With n = 0 nothing is
    // written, which the header tests use for a flag field without bytes. n must not exceed 8, the
    // width of v.
    NoteBytes& le(uint64_t v, int n) {
        for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    NoteBytes& u8(uint8_t v) { return le(v, 1); }
    NoteBytes& u16(uint16_t v) { return le(v, 2); }
    NoteBytes& u32(uint32_t v) { return le(v, 4); }
    NoteBytes& u64(uint64_t v) { return le(v, 8); }
    // Copies the bit pattern instead of converting the value: 1920.0f is 0x44F00000 and goes out
    // as 00 00 F0 44.
    NoteBytes& f32(float v) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        return u32(u);
    }
    NoteBytes& f64(double v) {
        uint64_t u;
        std::memcpy(&u, &v, 8);
        return u64(u);
    }
    // The length counts UTF-16 units, not bytes, and no terminator follows: "p1" becomes 02 00 70
    // 00 31 00.
    NoteBytes& str(const std::u16string& s) {
        u16(static_cast<uint16_t>(s.size()));
        for (char16_t c : s) u16(c);
        return *this;
    }
    // Writes no length of its own. A std::string is counted, so a NUL inside the text is kept,
    // which the attachment keys need.
    NoteBytes& raw(const std::string& s) {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
};

// 36 units long, so as a field it takes 2 + 72 = 74 bytes. The offsets and sizes computed by hand
// below rely on this length.
const std::u16string kId = u"123e4567-e89b-12d3-a456-426614174000";

// A header of the given version: flags of the given sizes, then the fixed fields the version has,
// then the flexible bytes.
std::vector<uint8_t> Header(uint32_t version, uint32_t fields, const std::vector<uint8_t>& flexible,
                            uint8_t propertySize = 1, uint8_t fieldSize = 2,
                            const std::vector<uint8_t>& afterFixed = {}) {
    // Built apart from the head, because the head starts with an offset that depends on how long
    // the fixed part turns out to be.
    NoteBytes fixed;
    // Version, id, revision 7, creation time 1000, modified time 2000, width 1080. Tests further
    // down expect these very values.
    fixed.u32(version).str(kId).u32(7).u64(1000).u64(2000).u32(1080);
    // Before version 4 the page ids stood in the header itself: a count of 2, the id "p1", and a
    // second id of length 0 that the reader drops.
    if (version < 4) fixed.u16(2).str(u"p1").u16(0);
    // Without this field the reader has to work out a height from the width, as the tests of
    // versions 3 and 4 show.
    if (version >= 5) fixed.f32(1920.0f);
    if (version >= 12) fixed.u32(12);
    fixed.b.insert(fixed.b.end(), afterFixed.begin(), afterFixed.end());
    NoteBytes head;
    // Offset from the start of the file to the flexible area: its own 4 bytes, the two size bytes,
    // both flag fields and the fixed part. For version 24 with the default sizes this is 9 + 110 =
    // 119.
    head.u32(static_cast<uint32_t>(4 + 1 + propertySize + 1 + fieldSize + fixed.b.size()));
    // Each flag field is preceded by its size in bytes, so the same values can be written at
    // different widths. Sizes the reader doesn't take can be produced the same way.
    head.u8(propertySize).le(0x02, propertySize).u8(fieldSize).le(fields, fieldSize);
    head.b.insert(head.b.end(), fixed.b.begin(), fixed.b.end());
    head.b.insert(head.b.end(), flexible.begin(), flexible.end());
    return head.b;
}

// The 20 bytes that go with the field flags 0x380: page index 2, rotation 90, image id -1 and the
// time 5. A header with further flags needs their data in front of these.
std::vector<uint8_t> AlwaysFields() {
    return NoteBytes().u32(2).u32(90).u32(0xFFFFFFFF).u64(5).b;
}

// Compares the writer's output with bytes put together by hand. A mistake made alike in the
// library's writer and reader would pass a round trip but not this.
TEST(NoteHeaderFormatTest, NewNoteHasTheExactBytes) {
    NoteHeader header;
    header.id = kId;
    header.revision = 1;
    header.creationTime = 111;
    header.modifiedTime = 222;
    header.width = 1080;
    header.height = 1920.0f;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteNoteHeader(header, false, false, &bytes));

    // 47 bytes without the id's text, plus 36 units of two bytes. The 47 are 9 bytes of offset and
    // flags and 38 of fixed fields, the id's length included.
    const uint32_t flexible = 47 + 2 * 36;
    NoteBytes expected;
    // The caller sets no version, flag sizes or field flags; the writer puts in 24, the sizes 1
    // and 2, and the flags 0x380 itself.
    expected.u32(flexible).u8(1).u8(0).u8(2).u16(0x380).u32(24).str(kId).u32(1).u64(111).u64(222);
    expected.u32(1080).f32(1920.0f).u32(12);
    // Defaults of the last-edited fields: index 0, rotation 0, image id -1 and time 0. These 20
    // bytes are written even when nothing was set.
    expected.u32(0).u32(0).u32(0xFFFFFFFF).u64(0);
    EXPECT_EQ(bytes, expected.b);
    EXPECT_EQ(bytes.size(), flexible + 20u);
}

// A round trip in which each property differs from its default, so a field skipped by writer or
// reader shows up.
TEST(NoteHeaderFormatTest, EveryPropertyReadsBack) {
    NoteHeader header;
    header.propertyFlag = kPropertyTaggedPage | kPropertyAllTextOnly;
    header.id = kId;
    header.revision = 9;
    // A negative time and one beyond 32 bits check that times are carried as signed 64-bit values.
    header.creationTime = -5;
    header.modifiedTime = 1LL << 40;
    header.width = 800;
    header.height = 1200.5f;
    header.minFormatVersion = 18;
    header.appName = u"";
    header.appMajorVersion = 4;
    header.appMinorVersion = 2;
    header.author.name = std::nullopt;
    header.author.phoneNumber = u"";
    header.author.email = u"a@b";
    header.author.imageId = 3;
    header.latitude = 37.5;
    header.longitude = 127.25;
    header.extraData = {1, 2, 3};
    header.templateUri = u"template_name://lined";
    header.lastEditedPageIndex = 4;
    header.rotation = 270;
    header.lastEditedPageImageId = 6;
    header.lastEditedPageTime = 77;
    std::vector<uint8_t> bytes;
    // The two flags ask for the author record and the attachment bit, which can't be read off the
    // header's own fields.
    ASSERT_TRUE(WriteNoteHeader(header, true, true, &bytes));

    NoteHeader back;
    ASSERT_TRUE(ReadNoteHeader(bytes.data(), bytes.size(), false, &back));
    // All ten bits: the 0x380 that is written in any case, plus the seven optional ones below it.
    EXPECT_EQ(back.fieldCheckFlag, 0x3FFu);
    EXPECT_EQ(back.propertyFlag, 0x06u);
    EXPECT_EQ(back.id, kId);
    EXPECT_EQ(back.revision, 9u);
    EXPECT_EQ(back.creationTime, -5);
    EXPECT_EQ(back.modifiedTime, 1LL << 40);
    EXPECT_EQ(back.width, 800);
    EXPECT_EQ(back.height, 1200.5f);
    EXPECT_EQ(back.minFormatVersion, 18u);
    EXPECT_EQ(back.appName, std::u16string());
    EXPECT_EQ(back.appMajorVersion, 4);
    EXPECT_EQ(back.appMinorVersion, 2);
    EXPECT_EQ(back.appPatchName, std::nullopt);  // NULL patch name: length 0xFFFF
    EXPECT_EQ(back.author.name, std::nullopt);
    EXPECT_EQ(back.author.phoneNumber, std::u16string());
    EXPECT_EQ(back.author.email, u"a@b");
    EXPECT_EQ(back.author.imageId, 3);
    EXPECT_EQ(back.latitude, 37.5);
    EXPECT_EQ(back.longitude, 127.25);
    EXPECT_EQ(back.extraData, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(back.templateUri, u"template_name://lined");
    EXPECT_EQ(back.lastEditedPageIndex, 4);
    EXPECT_EQ(back.rotation, 270);
    EXPECT_EQ(back.lastEditedPageImageId, 6);
    EXPECT_EQ(back.lastEditedPageTime, 77);

    // The probe finds the modified time in the same bytes without filling a whole header.
    int64_t time = 0;
    ASSERT_TRUE(ReadNoteModifiedTime(bytes.data(), bytes.size(), &time));
    EXPECT_EQ(time, 1LL << 40);
}

TEST(NoteHeaderFormatTest, OptionalFieldsAreLeftOutByTheirConditions) {
    NoteHeader header;
    // Needed for the way back: the reader refuses a width of 0.
    header.width = 10;
    header.longitude = 5.0;            // the latitude alone decides
    header.templateUri = u"";          // empty: not written
    header.appPatchName = u"ignored";  // no version: no patch name
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteNoteHeader(header, false, false, &bytes));
    NoteHeader back;
    // Filled in beforehand to show that the reader clears a property whose bit is missing and does
    // not leave an old value in a reused header.
    back.templateUri = u"stale";
    ASSERT_TRUE(ReadNoteHeader(bytes.data(), bytes.size(), false, &back));
    // No optional bit is set, although longitude and patch name hold values. Each depends on
    // another field: the latitude and the app version.
    EXPECT_EQ(back.fieldCheckFlag, 0x380u);
    EXPECT_EQ(back.templateUri, std::nullopt);  // bit clear: the URI is NULL
    EXPECT_EQ(back.id, u"");
}

TEST(NoteHeaderReaderTest, OlderVersionsAndLaterFixedFields) {
    NoteHeader v3;
    auto bytes = Header(3, 0x380, AlwaysFields());
    ASSERT_TRUE(ReadNoteHeader(bytes.data(), bytes.size(), false, &v3));
    // The header's list counts two ids, the second of length 0, and one comes out.
    EXPECT_EQ(v3.inlinePageIds, std::vector<std::u16string>{u"p1"});
    EXPECT_FALSE(v3.hasHeight);
    // Version 3 stores no height, so it is derived from the width: 1080 * 5.333334 is about 5760.
    EXPECT_EQ(v3.height, 1080 * 5.333334f);
    EXPECT_FALSE(v3.hasMinFormatVersion);
    EXPECT_EQ(v3.rotation, 90);

    NoteHeader v4;
    bytes = Header(4, 0x380, AlwaysFields());
    ASSERT_TRUE(ReadNoteHeader(bytes.data(), bytes.size(), false, &v4));
    EXPECT_TRUE(v4.inlinePageIds.empty());
    EXPECT_FALSE(v4.hasHeight);

    NoteHeader v11;
    bytes = Header(11, 0x380, AlwaysFields());
    // Version 11 has the height, added in 5, but not yet the minimum format version, added in 12.
    ASSERT_TRUE(ReadNoteHeader(bytes.data(), bytes.size(), false, &v11));
    EXPECT_EQ(v11.height, 1920.0f);
    EXPECT_FALSE(v11.hasMinFormatVersion);

    // A later version's extra fixed fields before the flexible area are skipped; flags of 4 bytes.
    NoteHeader v30;
    // The extra eight bytes move the flexible area back, and the offset at the start accounts for
    // them. Reading on right after the known fields would take 0xDEADBEEF for the page index
    // instead of 2.
    bytes = Header(30, 0x380, AlwaysFields(), 4, 4, NoteBytes().u64(0xDEADBEEF).b);
    ASSERT_TRUE(ReadNoteHeader(bytes.data(), bytes.size(), false, &v30));
    EXPECT_EQ(v30.lastEditedPageIndex, 2);
    EXPECT_EQ(v30.propertyFlag, 0x02u);

    // skipIdentity leaves id, revision and times alone.
    NoteHeader skipped;
    // With the third argument true, the identity fields are stepped over but not stored. The width
    // after them is still read, so the position in the data stays right.
    bytes = Header(24, 0x380, AlwaysFields());
    ASSERT_TRUE(ReadNoteHeader(bytes.data(), bytes.size(), true, &skipped));
    EXPECT_EQ(skipped.id, u"");
    EXPECT_EQ(skipped.revision, 0u);
    EXPECT_EQ(skipped.modifiedTime, 0);
    EXPECT_EQ(skipped.width, 1080);
}

TEST(NoteHeaderReaderTest, RefusesWhatItCannotHold) {
    // Takes the bytes by value, so the good header stays intact for the next case. The replacement
    // must fit inside the existing bytes, as nothing is resized.
    auto patch = [](std::vector<uint8_t> b, size_t at, std::vector<uint8_t> with) {
        std::copy(with.begin(), with.end(), b.begin() + static_cast<long>(at));
        return b;
    };
    const auto good = Header(24, 0x380, AlwaysFields());
    const size_t flex = good.size() - 20;
    // Offset of the width: 15 bytes up to and including the id's length, 72 of id text, 4 of
    // revision and 16 of the two times, together 107.
    const size_t widthAt = 15 + 72 + 4 + 16;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        uint32_t code;
    };
    // Offset 4 is the size byte of the property flags and 13 the id's length, where 01 04 is 1025
    // in little-endian order. The codes differ on purpose: a text of 1025 units gives
    // E_INVALID_DATA, data that runs past the end E_FILE_CAN_NOT_OPEN. For an author text 0xFFFF
    // means null, but the app name refuses that value.
    const Case cases[] = {
        {"property flag size 5", patch(good, 4, {5}), E_INVALID_DATA},
        {"property flag size 0", patch(good, 4, {0}), E_FILE_CAN_NOT_OPEN},
        {"id length 1025", patch(good, 13, {0x01, 0x04}), E_INVALID_DATA},
        {"width 0", patch(good, widthAt, {0, 0, 0, 0}), E_INVALID_DATA},
        {"flexible offset past the end", patch(good, 0, {0xFF, 0xFF, 0, 0}), E_FILE_CAN_NOT_OPEN},
        {"app name 0xFFFF", Header(24, 0x381, NoteBytes().u16(0xFFFF).b), E_INVALID_DATA},
        {"author name -2", Header(24, 0x384, NoteBytes().u16(0xFFFE).b), E_INVALID_DATA},
        {"author e-mail 1025", Header(24, 0x384, NoteBytes().u16(0xFFFF).u16(0).u16(1025).b),
         E_INVALID_DATA},
        {"extra data size 0", Header(24, 0x390, NoteBytes().u32(0).b), E_INVALID_DATA},
        {"extra data past the end", Header(24, 0x390, NoteBytes().u32(0x7FFFFFFF).u8(1).b),
         E_FILE_CAN_NOT_OPEN},
        {"template URI length 0", Header(24, 0x3C0, NoteBytes().u16(0).b), E_FILE_CAN_NOT_OPEN},
        {"template URI 1025", Header(24, 0x3C0, NoteBytes().u16(1025).b), E_INVALID_DATA},
    };
    for (const Case& c : cases) {
        NoteHeader header;
        // Cleared so that a code left by the previous row can't satisfy this one.
        Orvi::Error::SetError(0);
        EXPECT_FALSE(ReadNoteHeader(c.bytes.data(), c.bytes.size(), false, &header)) << c.what;
        EXPECT_EQ(Orvi::Error::GetError(), c.code) << c.what;
    }
    // Confirms the 119 bytes before the flexible area, on which the fixed offsets used in the
    // table rest.
    EXPECT_EQ(flex, 47u + 72u);
    // Every truncation of a full header fails as a short read.
    NoteHeader full;
    full.width = 1;
    full.appName = u"app";
    full.extraData = {9, 9};
    full.templateUri = u"t";
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteNoteHeader(full, true, false, &bytes));
    // Passes the full buffer with a shorter length, from 0 up to one byte less than complete. No
    // field may be read without checking that its bytes are there.
    for (size_t n = 0; n < bytes.size(); ++n) {
        NoteHeader cut;
        // Stops at the first length that goes wrong, because the later ones would most likely
        // repeat the same message.
        ASSERT_FALSE(ReadNoteHeader(bytes.data(), n, false, &cut)) << n;
        EXPECT_EQ(Orvi::Error::GetError(), E_FILE_CAN_NOT_OPEN) << n;
    }
}

TEST(NoteHeaderReaderTest, ModifiedTimeProbe) {
    auto bytes = Header(24, 0x380, AlwaysFields());
    int64_t time = 0;
    ASSERT_TRUE(ReadNoteModifiedTime(bytes.data(), bytes.size(), &time));
    EXPECT_EQ(time, 2000);
    // Byte 4 is the size of the property flags. For this value the probe reports
    // E_FILE_CAN_NOT_OPEN, while the full reader gives E_INVALID_DATA.
    bytes[4] = 5;
    EXPECT_FALSE(ReadNoteModifiedTime(bytes.data(), bytes.size(), &time));
    EXPECT_EQ(Orvi::Error::GetError(), E_FILE_CAN_NOT_OPEN);
    // Now the size of the field flags is out of range, and here the probe does report
    // E_INVALID_DATA.
    bytes = Header(24, 0x380, AlwaysFields(), 1, 5);
    EXPECT_FALSE(ReadNoteModifiedTime(bytes.data(), bytes.size(), &time));
    EXPECT_EQ(Orvi::Error::GetError(), E_INVALID_DATA);
    // A flag field of 0 bytes is accepted by the probe (the full reader refuses it).
    bytes = Header(24, 0x380, AlwaysFields(), 0, 2);
    ASSERT_TRUE(ReadNoteModifiedTime(bytes.data(), bytes.size(), &time));
    EXPECT_EQ(time, 2000);
}

TEST(PageIdListTest, ThreeIdsMake224Bytes) {
    const std::vector<NoteString> ids = {kId, kId, kId};
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WritePageIdList(ids, &bytes));
    // A two-byte count and three ids of 2 + 72 bytes each: 2 + 3 * 74 = 224.
    EXPECT_EQ(bytes.size(), 224u);
    NoteBytes expected;
    expected.u16(3).str(kId).str(kId).str(kId);
    EXPECT_EQ(bytes, expected.b);
}

TEST(PageIdListTest, ReaderCases) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WritePageIdList({u"a", std::nullopt, u"", u"b"}, &bytes));
    std::vector<std::u16string> ids;
    ASSERT_TRUE(ReadPageIdList(bytes.data(), bytes.size(), &ids));
    EXPECT_EQ(ids, (std::vector<std::u16string>{u"a", u"b"}));  // empty ids are skipped

    // Announces five ids and holds three. The read fails, but the three stay in the output, so a
    // caller must not take a filled list as a sign of success.
    const auto shortList = NoteBytes().u16(5).str(u"x").str(u"y").str(u"z").b;
    ids.clear();
    EXPECT_FALSE(ReadPageIdList(shortList.data(), shortList.size(), &ids));
    EXPECT_EQ(Orvi::Error::GetError(), E_FILE_CAN_NOT_OPEN);
    EXPECT_EQ(ids.size(), 3u);

    // 1024 units is the longest id accepted; the list after it announces one more.
    const auto longest = NoteBytes().u16(1).str(std::u16string(1024, u'q')).b;
    ids.clear();
    EXPECT_TRUE(ReadPageIdList(longest.data(), longest.size(), &ids));
    auto tooLong = NoteBytes().u16(1).u16(1025).b;
    // Supplies the 2050 bytes that 1025 units need, so the failure comes from the limit and not
    // from missing data.
    tooLong.resize(tooLong.size() + 2050);
    EXPECT_FALSE(ReadPageIdList(tooLong.data(), tooLong.size(), &ids));
    EXPECT_EQ(Orvi::Error::GetError(), E_INVALID_DATA);

    // A count of 0 is a valid list, different from a file that is cut short.
    const auto none = NoteBytes().u16(0).b;
    ids.clear();
    EXPECT_TRUE(ReadPageIdList(none.data(), none.size(), &ids));
    EXPECT_TRUE(ids.empty());
}

TEST(PageIdListTest, BackupIsReadOnlyForKeptFoldersAndReplacesAPartialRead) {
    kavel_test::TempDir dir;
    // The main list promises three ids and holds two; the backup is whole. Different ids in the
    // two files show which one was used.
    kavel_test::WriteBytes(dir / "pageIdInfo.dat", NoteBytes().u16(3).str(u"x").str(u"y").b);
    kavel_test::WriteBytes(dir / "pageIdInfo.dat.bak", NoteBytes().u16(2).str(u"p").str(u"q").b);
    std::vector<std::u16string> ids;
    // Without permission to use backups, the damaged list is a failure even though a good backup
    // lies next to it.
    EXPECT_FALSE(LoadPageIdList(dir.path(), kPageIdFile, false, &ids));
    ids.clear();
    ASSERT_TRUE(LoadPageIdList(dir.path(), kPageIdFile, true, &ids));
    // The ids x and y read before the damage was met must not remain in front of those from the
    // backup.
    EXPECT_EQ(ids, (std::vector<std::u16string>{u"p", u"q"}));

    // Written again: the old file becomes the backup.
    ASSERT_TRUE(SavePageIdList(dir.path(), kPageIdFile, {u"n"}));
    EXPECT_EQ(kavel_test::ReadBytes(dir / "pageIdInfo.dat"), NoteBytes().u16(1).str(u"n").b);
    // The old file moves to the backup as it was, damaged content included. A damaged list
    // therefore replaces a good backup at the next save.
    EXPECT_EQ(kavel_test::ReadBytes(dir / "pageIdInfo.dat.bak"),
              NoteBytes().u16(3).str(u"x").str(u"y").b);
}

TEST(AttachTableTest, KeysInByteOrderWithTheirNul) {
    // Given in the order b, a, while the bytes below must start with a: the order in the file
    // comes from the keys.
    AttachTable table{{"b", u"2.pdf"}, {"a", u"1.txt"}};
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteAttachTable(table, &bytes));
    NoteBytes expected;
    // A key's size counts its closing NUL, so "a" has size 2. The literals need an explicit length
    // because a plain conversion would stop at the NUL.
    expected.u16(2).u16(2).raw(std::string("a\0", 2)).str(u"1.txt");
    expected.u16(2).raw(std::string("b\0", 2)).str(u"2.pdf");
    EXPECT_EQ(bytes, expected.b);
    AttachTable back;
    ASSERT_TRUE(ReadAttachTable(bytes.data(), bytes.size(), &back));
    EXPECT_EQ(back, table);
}

TEST(AttachTableTest, ReaderCases) {
    const std::string a("a\0", 2);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool ok;
        uint32_t code;
        // What the table holds after the call, failures included: entries read before the bad one
        // stay in it.
        AttachTable left;
    };
    // A repeated key is no error, and the first entry wins. A file name must not lead out of the
    // attachment folder, so names with a separator are refused. The last row promises four units
    // and holds one, which is a short read and not a bad value.
    const Case cases[] = {
        {"empty file name", NoteBytes().u16(1).u16(2).raw(a).u16(0).b, true, 0, {{"a", u""}}},
        {"first of a key stays",
         NoteBytes().u16(2).u16(2).raw(a).str(u"1").u16(2).raw(a).str(u"2").b,
         true,
         0,
         {{"a", u"1"}}},
        {"key size 0",
         NoteBytes().u16(2).u16(2).raw(a).str(u"1").u16(0).b,
         false,
         E_UNKNOWN,
         {{"a", u"1"}}},
        {"key size 1025", NoteBytes().u16(1).u16(1025).b, false, E_INVALID_DATA, {}},
        {"name leaves the folder",
         NoteBytes().u16(1).u16(2).raw(a).str(u"../note.note").b,
         false,
         E_INVALID_DATA,
         {}},
        {"name with a separator",
         NoteBytes().u16(1).u16(2).raw(a).str(u"x/y").b,
         false,
         E_INVALID_DATA,
         {}},
        {"name cut short",
         NoteBytes().u16(1).u16(2).raw(a).u16(4).u16('x').b,
         false,
         E_FILE_CAN_NOT_OPEN,
         {}},
    };
    for (const Case& c : cases) {
        AttachTable table;
        EXPECT_EQ(ReadAttachTable(c.bytes.data(), c.bytes.size(), &table), c.ok) << c.what;
        // A successful read isn't expected to clear the code, so it is compared for failures
        // alone.
        if (!c.ok) {
            EXPECT_EQ(Orvi::Error::GetError(), c.code) << c.what;
        }
        EXPECT_EQ(table, c.left) << c.what;
    }
}

TEST(NoteCacheFilesTest, BackupsNoMediaAndAttachFolder) {
    kavel_test::TempDir dir;
    const std::string file = dir / "note.note";
    EXPECT_TRUE(MakeBackupFile(file));  // nothing to back up
    kavel_test::WriteFile(file, "old");
    // Writing over an existing file first puts the old one aside as ".bak".
    ASSERT_TRUE(WriteNoteCacheFile(file, {'n', 'e', 'w'}));
    EXPECT_EQ(kavel_test::ReadFile(file), "new");
    EXPECT_EQ(kavel_test::ReadFile(file + ".bak"), "old");
    // The file is moved, not copied: afterwards it is gone and the backup holds "new" instead of
    // "old". Between this call and the next write, the backup is the one copy.
    ASSERT_TRUE(MakeBackupFile(file));
    EXPECT_FALSE(kavel_test::Exists(file));
    EXPECT_EQ(kavel_test::ReadFile(file + ".bak"), "new");
    // Moves the backup back, which uses it up. A second restore finds nothing and fails.
    ASSERT_TRUE(RestoreBackupFile(file));
    EXPECT_EQ(kavel_test::ReadFile(file), "new");
    EXPECT_FALSE(RestoreBackupFile(file));

    ASSERT_TRUE(MakeNoMediaFile(dir.path()));
    EXPECT_TRUE(kavel_test::Exists(dir / ".nomedia"));
    // With true the call makes no folder and still reports success, so callers need not treat this
    // case separately.
    EXPECT_TRUE(MakeAttachDirectory(dir.path(), true));
    EXPECT_FALSE(kavel_test::Exists(dir / "attach"));
    ASSERT_TRUE(MakeAttachDirectory(dir.path(), false));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "attach"));
    // An existing folder is fine, so the call can be repeated at each open.
    EXPECT_TRUE(MakeAttachDirectory(dir.path(), false));
    EXPECT_FALSE(MakeNoMediaFile(dir / "missing"));
    EXPECT_EQ(Orvi::Error::GetError(), E_FILE_CAN_NOT_OPEN);

    // The attachment table round trip through its file; an empty table writes nothing.
    ASSERT_TRUE(SaveAttachTable(dir.path(), {}));
    // An empty table leaves no file behind. The save with one entry below does create it.
    EXPECT_FALSE(kavel_test::Exists(dir / "attach/attachInfo.dat"));
    ASSERT_TRUE(SaveAttachTable(dir.path(), {{"k", u"f.bin"}}));
    AttachTable back;
    ASSERT_TRUE(LoadAttachTable(dir.path(), &back));
    EXPECT_EQ(back, (AttachTable{{"k", u"f.bin"}}));

    // The modified-time probe reads the folder's header.
    NoteHeader header;
    // The header read back needs a width other than 0.
    header.width = 5;
    header.modifiedTime = 4242;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteNoteHeader(header, false, false, &bytes));
    ASSERT_TRUE(WriteNoteCacheFile(file, bytes));
    int64_t time = 0;
    ASSERT_TRUE(GetModifiedTime(dir.path(), &time));
    EXPECT_EQ(time, 4242);
    // A missing folder is a failure, not a time of 0.
    EXPECT_FALSE(GetModifiedTime(dir / "missing", &time));
}

}  // namespace

namespace {

// The cover's name comes out of a file, so it has to be checked before it is joined to the
// folder's path.
TEST(NoteCoverPathTest, OnlyAPlainCoverInTheFolder) {
    kavel_test::TempDir dir;
    kavel_test::WriteFile(dir / "cover.png", "png");
    std::string path;
    // Needed because the next call must return false without setting an error.
    Orvi::Error::SetError(0);
    EXPECT_FALSE(Orvi::Doc::GetCoverImagePath(dir.path(), "", &path));
    EXPECT_EQ(Orvi::Error::GetError(), 0u);  // no cover is no failure
    ASSERT_TRUE(Orvi::Doc::GetCoverImagePath(dir.path(), "cover.png", &path));
    EXPECT_EQ(path, dir / "cover.png");
    // A well-formed name without a file gives E_FILE_CAN_NOT_OPEN. Names of the wrong form below
    // give E_INVALID_DATA.
    EXPECT_FALSE(Orvi::Doc::GetCoverImagePath(dir.path(), "missing.png", &path));
    EXPECT_EQ(Orvi::Error::GetError(), Orvi::ErrorCodes::E_FILE_CAN_NOT_OPEN);
    // Two names contain a separator. The other two are plain but belong to the note itself, its
    // header and a page file, and so can't be a cover.
    for (const char* name : {"../cover.png", "note.note", "a/b.png", "1.page"}) {
        EXPECT_FALSE(Orvi::Doc::GetCoverImagePath(dir.path(), name, &path)) << name;
        EXPECT_EQ(Orvi::Error::GetError(), Orvi::ErrorCodes::E_INVALID_DATA) << name;
    }
}

}  // namespace

namespace {

using Orvi::Doc::CacheFolderAction;
using Orvi::Doc::CacheFolderFacts;

// PlanCacheFolder decides from a set of facts without touching the disk, so the combinations can
// be listed as rows. CacheFolderOutcomes repeats the main ones with real folders.
TEST(NoteCacheFolderTest, EveryOutcomeOfTheOpen) {
    struct Row {
        const char* what;
        // The cache state is 0 for a closed folder, 1 for one with unsaved changes, 2 for an open
        // one and -1 when it can't be read.
        CacheFolderFacts facts;
        // Discarding matters for state 1: in state 2 the folder is reused although discard is set.
        // A read-only open leaves the writable folder alone. It reuses its own folder, copies the
        // writable one when the times match, or starts a new one.
        CacheFolderAction action;
        // True in a single row: a writable open that keeps unsaved changes.
        bool recovered;
        // True for read-only opens that meet unsaved changes and keep them. The modified time
        // alone would not tell such a copy from one of the saved note.
        bool nameWithLastEdited;
        // Whether a failed extraction may delete the folder. It may not where the folder held
        // unsaved changes, since those exist nowhere else.
        bool removeOnFailure;
    };
    // facts: readOnly, discard, writableExists, writableMatches, cacheState, readOnlyExists
    const Row rows[] = {
        {"writable, stale folder",
         {false, false, true, false, 2, false},
         CacheFolderAction::kExtractOver,
         false,
         false,
         true},
        {"writable, stale folder with changes",
         {false, false, true, false, 1, false},
         CacheFolderAction::kExtractOver,
         false,
         false,
         false},
        {"writable, changes discarded",
         {false, true, true, true, 1, false},
         CacheFolderAction::kExtractOver,
         false,
         false,
         false},
        {"writable, changes kept",
         {false, false, true, true, 1, false},
         CacheFolderAction::kKeepChanges,
         true,
         false,
         false},
        {"writable, closed folder",
         {false, false, true, true, 0, false},
         CacheFolderAction::kReuse,
         false,
         false,
         false},
        {"writable, open folder",
         {false, true, true, true, 2, false},
         CacheFolderAction::kReuse,
         false,
         false,
         false},
        {"writable, unreadable state",
         {false, false, true, true, -1, false},
         CacheFolderAction::kReuse,
         false,
         false,
         false},
        {"writable, no folder",
         {false, false, false, false, 0, false},
         CacheFolderAction::kCopyReadOnlyOrNew,
         false,
         false,
         true},
        {"read-only, own folder exists",
         {true, false, true, true, 1, true},
         CacheFolderAction::kReuse,
         false,
         true,
         false},
        {"read-only, copy of a saved folder",
         {true, true, true, true, 2, false},
         CacheFolderAction::kCopyWritable,
         false,
         false,
         false},
        {"read-only, copy with changes",
         {true, false, true, true, 1, false},
         CacheFolderAction::kCopyWritable,
         false,
         true,
         false},
        {"read-only, changes discarded",
         {true, true, true, true, 1, false},
         CacheFolderAction::kNewFolder,
         false,
         false,
         true},
        {"read-only, stale writable",
         {true, false, true, false, 0, false},
         CacheFolderAction::kNewFolder,
         false,
         false,
         true},
        {"read-only, nothing",
         {true, false, false, false, 0, false},
         CacheFolderAction::kNewFolder,
         false,
         false,
         true},
    };
    for (const Row& row : rows) {
        const auto plan = Orvi::Doc::PlanCacheFolder(row.facts);
        EXPECT_EQ(plan.action, row.action) << row.what;
        EXPECT_EQ(plan.hasRecoveredData, row.recovered) << row.what;
        EXPECT_EQ(plan.nameWithLastEdited, row.nameWithLastEdited) << row.what;
        EXPECT_EQ(plan.removeOnFailedExtraction, row.removeOnFailure) << row.what;
    }
}

TEST(NoteCacheFolderTest, HexTimeHasNoPadding) {
    // The upper and lower 32 bits are printed one after the other, each without leading zeros. 0
    // therefore gives "0" and "0", and 0x0000000500000010 gives "5" and "10".
    EXPECT_EQ(Orvi::Doc::HexTime(0), "00");
    EXPECT_EQ(Orvi::Doc::HexTime(0x1ABCDEF), "01abcdef");
    EXPECT_EQ(Orvi::Doc::HexTime(0x0000000500000010LL), "510");
}

TEST(NoteCacheFolderTest, CopyLeavesHistoryAndLinksBehind) {
    kavel_test::TempDir dir;
    const std::string source = dir / "KVX_1";
    std::filesystem::create_directories(source + "/canvas/p1/history");
    std::filesystem::create_directories(source + "/media");
    kavel_test::WriteFile(source + "/note.note", "n");
    kavel_test::WriteFile(source + "/media/i.png", "i");
    kavel_test::WriteFile(source + "/canvas/p1/history/undo.bin", "u");
    kavel_test::WriteFile(dir / "outside", "secret");
    // A link inside the note's folder to a file outside it. Neither the link nor the content
    // behind it may turn up in the copy.
    std::filesystem::create_symlink(dir / "outside", source + "/link");

    // The destination comes first, the source second.
    ASSERT_TRUE(Orvi::Doc::CopyNoteDirectory(dir / "KVX_1@5", source));
    EXPECT_EQ(kavel_test::ReadFile(dir / "KVX_1@5/note.note"), "n");
    EXPECT_EQ(kavel_test::ReadFile(dir / "KVX_1@5/media/i.png"), "i");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "KVX_1@5/canvas/p1"));
    // Only the history folder is left out; its parent canvas/p1 is still created.
    EXPECT_FALSE(kavel_test::Exists(dir / "KVX_1@5/canvas/p1/history"));
    // Looks at the entry itself, because a test that follows links would not notice a link whose
    // target is gone.
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "KVX_1@5/link"));
    EXPECT_FALSE(kavel_test::Exists(dir / "KVX_1@5/link"));

    // An existing destination is neither written nor removed.
    kavel_test::WriteFile(dir / "KVX_1@5/mine", "keep");
    // The copy refuses a destination that already exists, so it can't mix two folders or clear one
    // that holds other data.
    EXPECT_FALSE(Orvi::Doc::CopyNoteDirectory(dir / "KVX_1@5", source));
    EXPECT_EQ(kavel_test::ReadFile(dir / "KVX_1@5/mine"), "keep");
    // A failed copy leaves no empty destination, which a later open could take for a cache folder.
    EXPECT_FALSE(Orvi::Doc::CopyNoteDirectory(dir / "x", dir / "missing"));
    EXPECT_FALSE(kavel_test::Exists(dir / "x"));
}

TEST(NoteCacheFolderTest, LastEditedTimeIsTheListsModificationTime) {
    kavel_test::TempDir dir;
    // Without a page list there is no last edit, and the answer is 0 rather than a failure.
    EXPECT_EQ(Orvi::Doc::GetLastEditedTime(dir.path()), 0);
    kavel_test::WriteFile(dir / "pageIdInfo.dat", "xx");
    // The first entry is the access time, the second the modification time. The seconds lie beyond
    // what a signed 32-bit value can hold.
    const timespec times[2] = {{1000, 0}, {4102444800LL, 250000}};  // past 2038
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "pageIdInfo.dat").c_str(), times, 0), 0);
    // The result is in microseconds: 4102444800 seconds times 1,000,000, plus 250000 nanoseconds,
    // which are 250 microseconds.
    EXPECT_EQ(Orvi::Doc::GetLastEditedTime(dir.path()), 4102444800LL * 1000000 + 250);
    // An empty list takes the time of its backup.
    kavel_test::WriteFile(dir / "pageIdInfo.dat", "");
    kavel_test::WriteFile(dir / "pageIdInfo.dat.bak", "b");
    // The empty list was written just now and carries the current time, so a result of 2000
    // seconds can come from the backup alone.
    const timespec older[2] = {{1000, 0}, {2000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "pageIdInfo.dat.bak").c_str(), older, 0), 0);
    EXPECT_EQ(Orvi::Doc::GetLastEditedTime(dir.path()), 2000LL * 1000000);
}

}  // namespace

namespace {

// A cache folder written by the library's own writers.
struct CacheFolder {
    // Owns the temporary folder, which disappears with the struct at the end of the test.
    kavel_test::TempDir dir;
    void Write(const NoteHeader& header, const std::vector<NoteString>& pages) {
        std::vector<uint8_t> bytes;
        // The writer takes the attachment bit as an argument of its own, so a test asks for it by
        // setting kFieldAttachment in the header.
        ASSERT_TRUE(WriteNoteHeader(header, false, (header.fieldCheckFlag & kFieldAttachment) != 0,
                                    &bytes));
        kavel_test::WriteBytes(dir / "note.note", bytes);
        ASSERT_TRUE(SavePageIdList(dir.path(), kPageIdFile, pages));
    }
};

// The least a loadable header needs here: an id and a size. Other fields keep their defaults, so a
// test changes just what it is about.
NoteHeader Stored(int32_t width, float height) {
    NoteHeader header;
    header.id = kId;
    header.width = width;
    header.height = height;
    return header;
}

TEST(NoteLoadTest, ReadsTheListsAndToleratesABadAttachmentTable) {
    CacheFolder folder;
    NoteHeader header = Stored(1000, 1500);
    // Without this bit the header would not announce a table, and the damaged one below might not
    // be looked at.
    header.fieldCheckFlag = kFieldAttachment;
    folder.Write(header, {u"p1", u"p2"});
    ASSERT_TRUE(SavePageIdList(folder.dir.path(), kTemplatePageIdFile, {u"t1"}));
    std::filesystem::create_directory(folder.dir / "attach");
    kavel_test::WriteBytes(
        folder.dir / "attach/attachInfo.dat",
        NoteBytes().u16(1).u16(2).raw(std::string("a\0", 2)).str(u"../note.note").b);

    NoteLoadResult result;
    // The table's entry points out of the attachment folder and is refused. The note still loads,
    // and attachmentsRead tells the caller that the table is missing.
    ASSERT_TRUE(LoadNoteFiles(folder.dir.path(), {}, 0, &result));
    EXPECT_EQ(result.header.id, kId);
    EXPECT_EQ(result.pageIds, (std::vector<std::u16string>{u"p1", u"p2"}));
    EXPECT_EQ(result.templatePageIds, std::vector<std::u16string>{u"t1"});
    EXPECT_FALSE(result.attachmentsRead);
    EXPECT_TRUE(result.attachments.empty());
    EXPECT_EQ(result.width, 1000);
    EXPECT_EQ(result.height, 1500.0f);

    // Without its page list the note does not load; a broken template list only empties it.
    kavel_test::WriteFile(folder.dir / "templatePageIdInfo.dat", "\x05");
    NoteLoadResult noTemplates;
    // The template list now holds one byte where its count needs two.
    ASSERT_TRUE(LoadNoteFiles(folder.dir.path(), {}, 0, &noTemplates));
    EXPECT_TRUE(noTemplates.templatePageIds.empty());
    std::filesystem::remove(folder.dir / "pageIdInfo.dat");
    // The backup goes as well, so nothing can stand in for the list. std::filesystem::remove just
    // returns false when the file isn't there.
    std::filesystem::remove(folder.dir / "pageIdInfo.dat.bak");
    NoteLoadResult missing;
    EXPECT_FALSE(LoadNoteFiles(folder.dir.path(), {}, 0, &missing));
}

TEST(NoteLoadTest, WidthScalingAndRotation) {
    CacheFolder folder;
    NoteHeader header = Stored(500, 700);
    header.rotation = 270;
    folder.Write(header, {u"p"});
    // A load width of 0 keeps the stored size; otherwise both sides are scaled: 1000 / 500 = 2
    // turns 700 into 1400. The rotation of the open is added to the stored 270 modulo 360, so 90
    // gives 0 and 180 gives 90. A quarter turn also swaps the sides and changes the orientation.
    struct Case {
        int32_t loadWidth;
        int32_t openRotation;
        int32_t width;
        float height;
        int32_t orientation;
        int32_t rotation;
    } cases[] = {
        {0, 0, 500, 700, 0, 270},
        {1000, 0, 1000, 1400, 0, 270},
        {0, 90, 700, 500, 1, 0},
        {0, 180, 500, 700, 0, 90},
    };
    for (const Case& c : cases) {
        NoteLoadResult result;
        NoteLoadOptions options;
        options.loadWidth = c.loadWidth;
        options.openRotation = c.openRotation;
        ASSERT_TRUE(LoadNoteFiles(folder.dir.path(), options, 0, &result));
        EXPECT_EQ(result.width, c.width) << c.loadWidth << " " << c.openRotation;
        EXPECT_EQ(result.height, c.height) << c.loadWidth << " " << c.openRotation;
        EXPECT_EQ(result.orientation, c.orientation) << c.openRotation;
        EXPECT_EQ(result.rotation, c.rotation) << c.openRotation;
    }
}

TEST(NoteLoadTest, OldNotesKeepTheirIdsInline) {
    CacheFolder folder;
    // A version 3 header alone. The folder has no pageIdInfo.dat, so the ids must come from the
    // header.
    kavel_test::WriteBytes(folder.dir / "note.note", Header(3, 0x380, AlwaysFields()));
    NoteLoadResult result;
    ASSERT_TRUE(LoadNoteFiles(folder.dir.path(), {}, 0, &result));
    EXPECT_EQ(result.pageIds, std::vector<std::u16string>{u"p1"});
    // 1080 x 5760 is above the area cap: scaled down with its proportions.
    EXPECT_LE(double(result.width) * result.height, 4096000.0);
    // 1080 * 5760 is 6,220,800, above the limit of 4,096,000. The ratio is compared with a
    // tolerance because the scaled sides are rounded.
    EXPECT_NEAR(result.height / result.width, 5.333334, 0.01);
    // The height is a float but has to hold a whole number after scaling.
    EXPECT_EQ(result.height, std::floor(result.height));
}

}  // namespace

namespace {

TEST(NoteCloseTest, FolderSizeAndItsFile) {
    kavel_test::TempDir dir;
    // Subfolders count: 100 bytes at the top and 23 in media make 123.
    std::filesystem::create_directories(dir / "note/media");
    kavel_test::WriteFile(dir / "note/note.note", std::string(100, 'n'));
    kavel_test::WriteFile(dir / "note/media/a.png", std::string(23, 'a'));
    kavel_test::WriteFile(dir / "big", std::string(5000, 'b'));
    // The link leads to 5000 bytes outside the folder. A size of 123 shows that they are not
    // counted.
    std::filesystem::create_symlink(dir / "big", dir / "note/link");
    EXPECT_EQ(Orvi::Doc::GetDirectorySize(dir / "note"), 123);
    EXPECT_EQ(Orvi::Doc::GetDirectorySize(dir / "missing"), 0);
    ASSERT_TRUE(Orvi::Doc::WriteCacheSize(dir / "note"));
    // The file holds the size as four bytes in little-endian order. Its own four bytes aren't part
    // of the 123.
    EXPECT_EQ(kavel_test::ReadBytes(dir / "note/size.data"), NoteBytes().u32(123).b);
    // A folder beyond 32 bits saturates instead of wrapping.
    const std::string sparse = dir / "note/huge";
    FILE* f = std::fopen(sparse.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // Sets the length to 5 GiB without writing that much data. Lengths are summed, so the total
    // passes INT32_MAX, and plain 32-bit arithmetic would give a wrong, possibly small, number.
    ASSERT_EQ(::ftruncate(::fileno(f), 5LL << 30), 0);
    std::fclose(f);
    EXPECT_EQ(Orvi::Doc::GetDirectorySize(dir / "note"), INT32_MAX);
}

TEST(NoteCloseTest, RemovesOnlyItsOwnFolder) {
    kavel_test::TempDir dir;
    std::filesystem::create_directories(dir / "OrviSDK30/KVX_1/media");
    kavel_test::WriteFile(dir / "keep", "k");
    const std::string root = dir / "OrviSDK30";
    // A name must be one plain folder name. The backslash counts as a separator here too, and the
    // refusal is E_INVALID_ARG before anything is removed.
    for (const char* name : {"", ".", "..", "../x", "a/b", "a\\b"}) {
        EXPECT_FALSE(Orvi::Doc::RemoveCacheFolder(root, name)) << name;
        EXPECT_EQ(Orvi::Error::GetError(), Orvi::ErrorCodes::E_INVALID_ARG);
    }
    // The name is plain, but the entry links to the temporary folder itself. Following it would
    // delete the file "keep" next to the cache root.
    std::filesystem::create_directory_symlink(dir.path(), root + "/linked");
    EXPECT_FALSE(Orvi::Doc::RemoveCacheFolder(root, "linked"));
    EXPECT_TRUE(kavel_test::Exists(dir / "keep"));
    EXPECT_TRUE(Orvi::Doc::RemoveCacheFolder(root, "KVX_1"));
    EXPECT_FALSE(kavel_test::Exists(root + "/KVX_1"));
    EXPECT_TRUE(Orvi::Doc::RemoveCacheFolder(root, "KVX_1"));  // already gone
}

}  // namespace

namespace {

// Stands in for the page body until pages can load their own headers: a page loads when its
// file starts with "PAGE".
class FakePageLoader : public Orvi::Doc::PageHeaderLoader {
public:
    // The paths the loader was asked for, in order. Tests use it to show which ids got as far as a
    // file.
    std::vector<std::string> files;
    bool LoadPageHeader(const std::u16string&, const std::string& pageFile) override {
        // Recorded before the file is checked, so a page that fails to load is listed as well.
        files.push_back(pageFile);
        // rfind with position 0 can match at the start alone, which makes it a prefix test.
        return kavel_test::Exists(pageFile) && kavel_test::ReadFile(pageFile).rfind("PAGE", 0) == 0;
    }
};

TEST(NotePageLoadTest, ABrokenPageIsReportedAndKept) {
    kavel_test::TempDir dir;
    kavel_test::WriteFile(dir / "p1.page", "PAGE1");
    kavel_test::WriteFile(dir / "p2.page", "garbage");
    kavel_test::WriteFile(dir / "p3.page", "PAGE3");
    kavel_test::WriteFile(dir / "x.page", "PAGE-outside");
    // The four ids cover a good page, a broken one, another good one, and an id that would lead
    // out of the folder.
    const std::vector<std::u16string> ids = {u"p1", u"p2", u"p3", u"../x"};
    FakePageLoader again;
    Orvi::Doc::PageLoadOutcome found;
    // None of the listed pages can be loaded, so the call as a whole fails.
    EXPECT_FALSE(Orvi::Doc::LoadPages(dir / "missing", {u"p1"}, again, &found));

    FakePageLoader inPlace;
    Orvi::Doc::PageLoadOutcome result;
    // Two pages load, and that is enough for success. The failures are reported in broken, in list
    // order, and not through the return value.
    ASSERT_TRUE(Orvi::Doc::LoadPages(dir.path(), ids, inPlace, &result));
    EXPECT_EQ(result.loaded, (std::vector<std::u16string>{u"p1", u"p3"}));
    EXPECT_EQ(result.broken, (std::vector<std::u16string>{u"p2", u"../x"}));
    // The id that leaves the folder never reached the loader.
    EXPECT_EQ(inPlace.files.size(), 3u);
    for (const auto& file : inPlace.files) EXPECT_EQ(file.find(".."), std::string::npos);
    // The broken page's file stays, and the list written next still names it.
    EXPECT_EQ(kavel_test::ReadFile(dir / "p2.page"), "garbage");
    ASSERT_TRUE(SavePageIdList(dir.path(), kPageIdFile, {u"p1", u"p2", u"p3"}));
    std::vector<std::u16string> back;
    ASSERT_TRUE(LoadPageIdList(dir.path(), kPageIdFile, false, &back));
    EXPECT_EQ(back, (std::vector<std::u16string>{u"p1", u"p2", u"p3"}));
}

TEST(NotePageLoadTest, AListedPageWithoutFileTakesTheUnlistedFileOfItsDamagedId) {
    // These two ids differ in their last two units only. That lets the cases below be near to one,
    // or equally near to both.
    const std::u16string a = u"0a1b2c3d-1111-4222-8333-0123456789ab";
    const std::u16string b = u"0a1b2c3d-1111-4222-8333-0123456789cd";
    const std::u16string templatePage = u"7f000000-1111-4222-8333-0123456789ab";
    const std::u16string stale = u"12345678-9999-4999-8999-999999999999";
    struct Case {
        const char* what;
        std::u16string listed;
        std::vector<std::u16string> unlisted;
        std::u16string expected;
    };
    // Ids are compared unit by unit at equal length, and the one with fewer differences wins.
    // "01234567XXab" differs from a in two units and from b in four. Up to a quarter may differ:
    // of 36 units nine pass and ten do not. A tie gives no answer, because either choice would be
    // a guess.
    const std::vector<Case> cases = {
        {"one unit", u"0a1b2c3d-1111-4222-8333-0123456789aX", {a, stale}, a},
        {"the nearer of two", u"0a1b2c3d-1111-4222-8333-01234567XXab", {b, a}, a},
        {"two equally near", u"0a1b2c3d-1111-4222-8333-0123456789XX", {a, b}, u""},
        {"too far", u"XXXXXXXXXX111-4222-8333-0123456789ab", {a}, u""},
        {"a quarter of the units", u"XXXXXXXXX1111-4222-8333-0123456789ab", {a}, a},
        {"another length", u"0a1b2c3d-1111-4222-8333-0123456789a", {a}, u""},
        {"nothing unlisted", u"0a1b2c3d-1111-4222-8333-0123456789aX", {}, u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Orvi::Doc::NearestUnlistedId(c.listed, c.unlisted), c.expected) << c.what;

    kavel_test::TempDir dir;
    // The ids consist of ASCII characters, so each unit can be narrowed to one char for the file
    // name.
    auto file = [&](const std::u16string& id) {
        return dir / (std::string(id.begin(), id.end()) + ".page");
    };
    kavel_test::WriteFile(file(a), "PAGE-a");
    kavel_test::WriteFile(file(templatePage), "PAGE-template");
    // For b there is a backup but no page file. A backup must not be taken as the page.
    kavel_test::WriteFile(dir / (std::string(b.begin(), b.end()) + ".page.bak"), "PAGE-old");
    const std::u16string damagedA = u"0a1b2c3d-1111-4222-8333-0123456789aX";
    // Two units away from the template page's id, and ten away from a, which is one too many. Its
    // sole match would be the template's file.
    const std::u16string damagedTemplate = u"7f000000-1111-4222-8333-01234567890X";
    const std::u16string damagedB = u"0a1b2c3d-1111-4222-8333-0123456789cX";
    // The order matters: damagedB also lies within two units of a, but damagedA comes first and
    // takes that file.
    const std::vector<std::u16string> ids = {damagedTemplate, damagedA, damagedB};

    // Without the other list nothing is looked for.
    FakePageLoader plain;
    Orvi::Doc::PageLoadOutcome none;
    // None of the three ids has a file of its own, so without the search nothing loads and the
    // call fails.
    EXPECT_FALSE(Orvi::Doc::LoadPages(dir.path(), ids, plain, &none));
    EXPECT_TRUE(none.damagedIds.empty());

    // The template page's file is never taken, nor a backup; the damaged id of a stays in its
    // place under a's own id.
    FakePageLoader loader;
    Orvi::Doc::PageLoadOutcome result;
    const std::vector<std::u16string> templates = {templatePage};
    // Passing the template ids switches the search on. It also marks the template page's file as
    // listed, which takes it out of the candidates.
    ASSERT_TRUE(Orvi::Doc::LoadPages(dir.path(), ids, loader, &result, &templates));
    EXPECT_EQ(result.loaded, (std::vector<std::u16string>{a}));
    EXPECT_EQ(result.damagedIds, (std::vector<std::u16string>{damagedA}));
    // Runs parallel to damagedIds: the entry at the same index is the id whose file was used
    // instead.
    EXPECT_EQ(result.foundIds, (std::vector<std::u16string>{a}));
    EXPECT_EQ(result.broken, (std::vector<std::u16string>{damagedTemplate, damagedB}));
    // For each broken id, the loaded page it followed; blank for the first, which had none before
    // it. With this a rewritten list can put broken ids back in their places.
    EXPECT_EQ(result.brokenAfter, (std::vector<std::u16string>{u"", a}));
    EXPECT_EQ(result.brokenHasFile, (std::vector<bool>{false, false}));
}

TEST(NotePageLoadTest, ReadOnlyCacheCopyAndRecovery) {
    kavel_test::TempDir dir;
    const std::string writable = dir / "KVX_1";
    // A read-only folder carries the name of the writable one, an @ and the note's modified time
    // in hex; 4242 gives "01092".
    const std::string readOnly = writable + "@" + Orvi::Doc::HexTime(4242);
    std::filesystem::create_directories(readOnly + "/media");
    NoteHeader header;
    header.width = 10;
    header.modifiedTime = 4242;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteNoteHeader(header, false, false, &bytes));
    kavel_test::WriteBytes(readOnly + "/note.note", bytes);
    // The state as four little-endian bytes, here 1: the folder holds unsaved changes.
    kavel_test::WriteFile(readOnly + "/state.dat", std::string("\x01\0\0\0", 4));

    // The time asked for differs by one from the folder's, so its content belongs to another save
    // of the note.
    EXPECT_FALSE(Orvi::Doc::CopyReadOnlyCache(writable, 4243, false));  // another version
    EXPECT_FALSE(Orvi::Doc::CopyReadOnlyCache(writable, 4242, true));   // its changes ignored
    // Neither refusal may leave a folder behind, since its mere existence would change the plan of
    // the next open.
    EXPECT_FALSE(kavel_test::Exists(writable));
    ASSERT_TRUE(Orvi::Doc::CopyReadOnlyCache(writable, 4242, false));
    EXPECT_EQ(kavel_test::ReadBytes(writable + "/note.note"), bytes);

    kavel_test::WriteFile(writable + "/p1.page", "1");
    kavel_test::WriteFile(writable + "/p2.page", "2");
    kavel_test::WriteFile(writable + "/pageIdInfo.dat", "l");
    kavel_test::WriteFile(writable + "/media/mediaInfo.dat", "m");
    kavel_test::WriteFile(dir / "note.page", "outside");
    // The id would lead to note.page beside the folder. It is refused, and that file stays.
    EXPECT_FALSE(Orvi::Doc::RecoverCacheFiles(writable, {u"../note"}, false));
    EXPECT_TRUE(kavel_test::Exists(dir / "note.page"));
    ASSERT_TRUE(Orvi::Doc::RecoverCacheFiles(writable, {}, false));  // nothing saved since
    EXPECT_TRUE(kavel_test::Exists(writable + "/pageIdInfo.dat"));
    // Page p2 was saved after the note's last save, so its file goes, together with the page list
    // and the media table. An open that fills in missing files then takes these from the archive.
    ASSERT_TRUE(Orvi::Doc::RecoverCacheFiles(writable, {u"p2"}, false));
    EXPECT_TRUE(kavel_test::Exists(writable + "/p1.page"));
    EXPECT_FALSE(kavel_test::Exists(writable + "/p2.page"));
    EXPECT_FALSE(kavel_test::Exists(writable + "/pageIdInfo.dat"));
    EXPECT_FALSE(kavel_test::Exists(writable + "/media/mediaInfo.dat"));
    // With the last argument true the lists have to be there, and the call above removed them.
    EXPECT_FALSE(Orvi::Doc::RecoverCacheFiles(writable, {}, true));  // the lists are gone
    EXPECT_EQ(Orvi::Error::GetError(), Orvi::ErrorCodes::E_FILE_CAN_NOT_OPEN);
}

}  // namespace

// ---- The NoteDoc handle: creating, opening, discarding and closing notes through real archives.

namespace {

namespace fs = std::filesystem;
using Orvi::NoteDoc;
using Orvi::ErrorCodes::E_ALREADY_INIT;
using Orvi::ErrorCodes::E_INVALID_ARG;
using Orvi::ErrorCodes::E_INVALID_PASSWORD;
using Orvi::ErrorCodes::E_INVALID_STATE;
using Orvi::ErrorCodes::E_UNSUPPORTED_TYPE;

// The same id as NoteArchive's headerId, once as bytes for the end tag and once as UTF-16 for the
// header.
constexpr const char* kNoteId = "6f1c2a10-3b4d-11ef-9a7b-0242ac120002";
// Has bits in both halves, so HexTime gives "12" followed by "34567890". The names of read-only
// folders below end in this text.
constexpr int64_t kSavedAt = 0x0000001234567890LL;

struct ArchiveEntry {
    std::string name;
    std::string data;
    bool encrypt = true;  // with the note's password, when it has one
};

// A note archive as a save writes it: the cache folder's files as entries, the end tag as the
// entry "end_tag.bin" and again after the zip's end record.
struct NoteArchive {
    // Kept apart from headerId although both hold the same id by default. A test can make the end
    // tag and the header disagree.
    std::string tagId = kNoteId;
    std::u16string headerId = u"6f1c2a10-3b4d-11ef-9a7b-0242ac120002";
    int64_t modifiedTime = kSavedAt;
    uint32_t flags = 0;
    std::string cover;  // the end tag's cover name; a file of that name is stored unencrypted
    // Page id and file content. The fake loader accepts content that starts with "PAGE"; anything
    // else acts as a broken page.
    std::vector<std::pair<std::string, std::string>> pages = {{"p1", "PAGE one"},
                                                              {"p2", "PAGE two"}};
    std::vector<ArchiveEntry> extra;
    std::string password;
    // Stored only together with withAuthor, and -1 means no picture.
    int32_t authorImageId = -1;
    bool withAuthor = false;
    std::string mediaTable = std::string("\0\0", 2);

    // Produces the files of a cache folder as name and content. Write packs them into an archive,
    // and the test of temporary notes puts them on disk as they are.
    std::vector<ArchiveEntry> Entries() const {
        NoteHeader header;
        header.id = headerId;
        header.revision = 3;
        header.creationTime = 1000;
        header.modifiedTime = modifiedTime;
        header.width = 1080;
        header.height = 1920.0f;
        header.hasHeight = true;
        header.minFormatVersion = 18;
        header.hasMinFormatVersion = true;
        header.author.name = u"Ann";
        header.author.imageId = authorImageId;
        std::vector<uint8_t> note;
        // EXPECT and not ASSERT, because a function with a return value can't use ASSERT, which
        // returns nothing. The author is filled in above regardless; withAuthor decides whether it
        // is written.
        EXPECT_TRUE(WriteNoteHeader(header, withAuthor, false, &note));
        std::vector<NoteString> ids;
        for (const auto& [id, data] : pages) {
            // Widens each char to one unit, which is right for the ASCII ids used here.
            std::u16string units(id.begin(), id.end());
            ids.emplace_back(units);
        }
        std::vector<uint8_t> list;
        EXPECT_TRUE(WritePageIdList(ids, &list));
        std::vector<ArchiveEntry> entries = {
            {"note.note", std::string(note.begin(), note.end())},
            {"pageIdInfo.dat", std::string(list.begin(), list.end())},
            {"media/mediaInfo.dat", mediaTable},
        };
        for (const auto& [id, data] : pages) entries.push_back({id + ".page", data});
        // The false keeps the cover unencrypted even when the note has a password.
        if (!cover.empty()) entries.push_back({cover, "cover picture", false});
        entries.insert(entries.end(), extra.begin(), extra.end());
        return entries;
    }

    // Built fresh from the same fields as the header, so id, time and cover stay in step unless a
    // test sets them apart.
    std::vector<uint8_t> TagBytes() const {
        Orvi::EndTag tag;
        tag.version = 24;
        tag.noteId.Set(tagId.c_str());
        tag.modifiedTime = modifiedTime;
        tag.flags = flags;
        tag.coverImage.Set(cover.c_str());
        tag.width = 1080;
        tag.height = 1920.0f;
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(tag.GetBinary(&bytes));
        return bytes;
    }

    void Write(const std::string& path) const {
        const std::vector<uint8_t> tag = TagBytes();
        std::vector<ArchiveEntry> entries = Entries();
        entries.push_back({"end_tag.bin", std::string(tag.begin(), tag.end())});
        zipFile zf = ZipOpenFile(path.c_str());
        ASSERT_NE(zf, nullptr);
        for (const ArchiveEntry& e : entries) {
            ZipEntryWriter w;
            // Null means no encryption. The entry's own flag and the presence of a password both
            // have to ask for it.
            const char* pw = e.encrypt && !password.empty() ? password.c_str() : nullptr;
            // Computed over the plain data beforehand, because Open takes the checksum before any
            // data has been written.
            const uint32_t crc = static_cast<uint32_t>(
                crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), uInt(e.data.size())));
            ASSERT_EQ(w.Open(zf, e.name.c_str(), 0, true, pw, crc), 0) << e.name;
            ASSERT_EQ(w.Write(e.data.data(), unsigned(e.data.size())), 0);
            ASSERT_EQ(w.Close(), 0);
        }
        // Closing writes the central directory and the end record. The file must be complete
        // before it is read back and the tag appended.
        ASSERT_EQ(zipClose(zf, nullptr), 0);
        std::string file = kavel_test::ReadFile(path);
        file.append(tag.begin(), tag.end());
        // The tag follows the zip's end record, where it can be read without unpacking an entry.
        kavel_test::WriteFile(path, file);
    }
};

// Every file under root with its contents, except the folders named in skip.
std::map<std::string, std::string> Snapshot(const std::string& root,
                                            const std::set<std::string>& skip = {}) {
    std::map<std::string, std::string> files;
    // The iterator does not follow links to folders by default, so the snapshot stays below root.
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const std::string path = it->path().string();
        // Compares full paths, so the caller must spell a skipped folder as the iterator does.
        // Stopping the recursion keeps its whole content out, not just the folder's own entry.
        if (skip.count(path)) {
            it.disable_recursion_pending();
            continue;
        }
        // Folders get a marker as content, so a newly created empty folder shows as a difference
        // too.
        files[path] = it->is_regular_file() ? kavel_test::ReadFile(path) : "<dir>";
    }
    return files;
}

std::vector<std::string> CacheFolders(const std::string& root) {
    std::vector<std::string> names;
    // The root is created on first use, so a missing one means no folders. The iterator would
    // throw instead.
    if (!fs::exists(root)) return names;
    for (const auto& entry : fs::directory_iterator(root))
        names.push_back(entry.path().filename().string());
    // The order in which a directory is listed is unspecified, and the callers compare whole
    // lists.
    std::sort(names.begin(), names.end());
    return names;
}

// The states met in these tests are 0 for closed, 1 for unsaved changes and 2 for open.
int StateOf(const std::string& folder) {
    return Orvi::Doc::GetCacheState(kavel_test::Str(folder).get());
}

// The SDK set up as the application does, a fake page loader standing in for page objects, and
// an application folder with a note file in it.
class NoteDocTest : public ::testing::Test {
protected:
    void SetUp() override {
        // These settings belong to the process, not to the note, and have to be handed back to the
        // tests that follow.
        before_ = Orvi::System::GetSDKCacheDirectoryPath();
        screenWidth_ = Orvi::System::GetScreenWidth();
        screenHeight_ = Orvi::System::GetScreenHeight();
        ASSERT_TRUE(Orvi::System::SetSDKCacheDirectoryPath(dir.path().c_str()));
        Orvi::System::SetScreenSize(1080, 1920);
        // Replaces the page loader for the whole process and keeps the former one. The lambda
        // captures this fixture, so it must be taken out again before the fixture is destroyed.
        previous_ = SetNotePageLoaderFactory([this](Orvi::NoteDocImpl& note, bool templatePages) {
            return std::unique_ptr<PageHeaderLoader>(
                new NotePages(note, templatePages, &loadedFiles));
        });
        fs::create_directories(app);
        appPath = kavel_test::Str(app);
    }
    void TearDown() override {
        // Done first, as the installed factory still refers to this object.
        SetNotePageLoaderFactory(previous_);
        Orvi::System::SetSDKCacheDirectoryPath(before_.c_str());
        Orvi::System::SetScreenSize(screenWidth_, screenHeight_);
    }

    // Stands in for the page file reader: a page whose file starts with "PAGE" loads as an
    // empty page of the note, attached and registered as the note's loader does it.
    class NotePages : public PageHeaderLoader {
    public:
        NotePages(Orvi::NoteDocImpl& note, bool templatePages, std::vector<std::string>* files)
            : note_(note), templatePages_(templatePages), files_(files) {}
        bool LoadPageHeader(const std::u16string& id, const std::string& file) override {
            // Noted before the content is checked, so the list counts attempts and not successes.
            files_->push_back(file);
            if (kavel_test::ReadFile(file).rfind("PAGE", 0) != 0) return false;
            auto page = std::make_unique<Orvi::PageDoc>();
            Orvi::AttachedHandle record;
            // On failure the unique_ptr frees the page, and the note has not yet seen it.
            if (!page->Construct() || !FillAttachRecord(note_, &record)) return false;
            // Ties the page to its note through the record, as a page the note loads itself would
            // be.
            page->OnAttach(record.ToAddress());
            // Gives the page the note's own time, so it does not count as saved after the note.
            // Discard relies on that comparison to find the pages it must drop.
            PageDocAccess::Body(page.get())->lastSavedTime =
                note_.modifiedTime;  // as its file says
            (templatePages_ ? note_.templatePages : note_.pages).push_back({page.get(), id});
            // From here on the instance manager is told of the page and the unique_ptr lets go of
            // it. The note's list holds a plain pointer, which is why it was filled in before the
            // release.
            Orvi::PageInstanceManager::Bind(page.release());
            return true;
        }

    private:
        Orvi::NoteDocImpl& note_;
        bool templatePages_;
        std::vector<std::string>* files_;
    };

    std::string Root() const { return app + "/OrviSDK30"; }
    // Answers from the note itself, since the name depends on the kind of open: by path, by
    // stream, new or read-only.
    std::string Folder(const NoteDoc& note) const {
        Orvi::String path;
        path.Construct();
        EXPECT_TRUE(note.GetInternalDirectory(&path));
        return kavel_test::Utf8(path);
    }
    // The order of arguments differs from Construct's. A null password stays a null String
    // pointer, so "no password" can be told from a wrong one.
    bool OpenFile(NoteDoc& note, const std::string& path, NoteDoc::Mode mode, bool discard = false,
                  const char* password = nullptr, int width = 1080) {
        auto p = kavel_test::Str(path);
        auto pw = password ? kavel_test::Str(password) : nullptr;
        return note.Construct(appPath.get(), p.get(), pw.get(), width, mode, discard);
    }

    kavel_test::TempDir dir;
    // Built from dir, which must therefore be declared above it: members are initialised in the
    // order of their declaration.
    const std::string app = dir / "app";
    const std::string notePath = dir / "note.kvx";
    std::unique_ptr<Orvi::String> appPath;
    // Filled by the fake loader through a pointer, across the opens of one test.
    std::vector<std::string> loadedFiles;

private:
    std::string before_;
    int screenWidth_ = 0, screenHeight_ = 0;
    NotePageLoaderFactory previous_;
};

TEST_F(NoteDocTest, NewNoteHasItsFolderAndNoPage) {
    NoteDoc landscape, portrait, square;
    ASSERT_TRUE(landscape.Construct(appPath.get(), 800, 600));
    ASSERT_TRUE(portrait.Construct(appPath.get(), 600, 800));
    // With equal sides the note counts as portrait; landscape needs the width to be the larger
    // one.
    ASSERT_TRUE(square.Construct(appPath.get(), 600, 600));
    EXPECT_EQ(landscape.GetOrientation(), Orvi::ORIENTATION_LANDSCAPE);
    EXPECT_EQ(portrait.GetOrientation(), Orvi::ORIENTATION_PORTRAIT);
    EXPECT_EQ(square.GetOrientation(), Orvi::ORIENTATION_PORTRAIT);
    EXPECT_EQ(portrait.GetWidth(), 600);
    EXPECT_EQ(portrait.GetHeight(), 800);
    EXPECT_EQ(portrait.GetPageCount(), 0);
    const std::string id = kavel_test::Utf8(portrait.GetId());
    EXPECT_TRUE(IsUuidText(portrait.GetId()));
    const std::string folder = Folder(portrait);
    // A new note has no file path to derive a name from, so its folder is called by its id.
    EXPECT_EQ(folder, Root() + "/" + id);
    for (const char* part : {"/media", "/attach"}) EXPECT_TRUE(fs::is_directory(folder + part));
    EXPECT_TRUE(fs::is_regular_file(folder + "/.nomedia"));
    // State 2 marks the folder as in use until Close.
    EXPECT_EQ(StateOf(folder), 2);

    // A handle holds one note for its lifetime as open. A second Construct is refused and must not
    // disturb the first.
    EXPECT_FALSE(portrait.Construct(appPath.get(), 600, 800));
    EXPECT_EQ(Orvi::Error::GetError(), E_ALREADY_INIT);
    EXPECT_EQ(kavel_test::Utf8(portrait.GetId()), id);  // the first note stays

    // A size beyond the screen area is capped first, then checked.
    NoteDoc capped;
    ASSERT_TRUE(capped.Construct(appPath.get(), 2160, 3840));
    // The cap is the screen's area, 1080 * 1920 = 2,073,600. The ratio is allowed to drift
    // slightly because both sides become whole numbers.
    EXPECT_LE(int64_t{capped.GetWidth()} * capped.GetHeight(), int64_t{1080} * 1920);
    EXPECT_NEAR(double(capped.GetWidth()) / capped.GetHeight(), 9.0 / 16.0, 0.002);
}

TEST_F(NoteDocTest, NewNoteArgumentChecks) {
    struct Case {
        const char* what;
        bool withApp;
        // An int instead of the enum, so the row with the value 2 can go outside the defined
        // orientations.
        int orientation, width, height;
        unsigned long code;
    };
    // A side of 31 is too small in either direction. The other side is 600, so a row fails for one
    // reason alone.
    const Case cases[] = {
        {"narrow", true, 0, 31, 600, E_INVALID_ARG},
        {"low", true, 1, 600, 31, E_INVALID_ARG},
        {"orientation", true, 2, 600, 600, E_INVALID_ARG},
        {"no app folder", false, 0, 600, 600, E_INVALID_ARG},
    };
    for (const Case& c : cases) {
        NoteDoc note;
        EXPECT_FALSE(note.Construct(c.withApp ? appPath.get() : nullptr,
                                    static_cast<Orvi::Orientation>(c.orientation), c.width,
                                    c.height))
            << c.what;
        EXPECT_EQ(Orvi::Error::GetError(), c.code) << c.what;
        // A failed Construct leaves the handle empty, not half built.
        EXPECT_EQ(note.GetId(), nullptr) << c.what;
    }
    ASSERT_TRUE(Orvi::System::SetSDKCacheDirectoryPath(""));
    NoteDoc early;
    EXPECT_FALSE(early.Construct(appPath.get(), 600, 800));
    EXPECT_EQ(Orvi::Error::GetError(), E_INVALID_STATE);
    EXPECT_FALSE(fs::exists(Root()));
}

TEST_F(NoteDocTest, FirstWritableOpenExtractsAndCloseKeepsTheFolder) {
    NoteArchive archive;
    // An attachment file without an attachment table, to see that entries in subfolders are
    // unpacked too.
    archive.extra.push_back({"attach/report.pdf", "attached"});
    archive.Write(notePath);
    NoteDoc note;
    ASSERT_TRUE(OpenFile(note, notePath, NoteDoc::MODE_WRITABLE));
    const std::string folder = Folder(note);
    String name;
    name.Construct();
    // The folder's name is computed from the note's path, so each later open of the same file
    // arrives at the same folder.
    MakeCacheDirectoryName(kavel_test::Str(notePath).get(), &name);
    EXPECT_EQ(folder, Root() + "/" + kavel_test::Utf8(name));
    EXPECT_EQ(kavel_test::ReadFile(folder + "/p2.page"), "PAGE two");
    EXPECT_EQ(kavel_test::ReadFile(folder + "/attach/report.pdf"), "attached");
    EXPECT_TRUE(fs::is_regular_file(folder + "/.nomedia"));
    EXPECT_EQ(StateOf(folder), 2);
    // The folder also records which note it belongs to. SharedCacheNamesGetFoldersOfTheirOwn shows
    // why the name alone is not enough.
    EXPECT_TRUE(IsCacheDirectoryOf(kavel_test::Str(folder).get(), kavel_test::Str(notePath).get()));
    EXPECT_EQ(note.GetPageCount(), 2);
    EXPECT_EQ(kavel_test::Utf8(note.GetId()), kNoteId);
    EXPECT_EQ(note.GetWidth(), 1080);
    EXPECT_EQ(note.GetHeight(), 1920);
    EXPECT_FALSE(note.IsChanged());

    // A file of known size, so the total written at close has to be above 100.
    kavel_test::WriteFile(folder + "/media/unused.bin", std::string(100, 'u'));
    ASSERT_TRUE(note.Close(false));
    // Close has dropped the body, and the getter falls back to -1.
    EXPECT_EQ(note.GetPageCount(), -1);
    EXPECT_EQ(StateOf(folder), 0);
    const std::vector<uint8_t> size = kavel_test::ReadBytes(folder + "/size.data");
    ASSERT_EQ(size.size(), 4u);
    // Puts the four little-endian bytes together again.
    EXPECT_GT(size[0] | size[1] << 8 | size[2] << 16 | size[3] << 24, 100);
    EXPECT_TRUE(note.Close(true));  // no body: nothing happens
    EXPECT_TRUE(fs::exists(folder));

    // Reopened: the folder is reused, a file missing from it comes back, its own files stay.
    fs::remove(folder + "/p1.page");
    // This content differs from the archive's, so the reopening shows that unpacking fills gaps
    // and does not overwrite files that are there.
    kavel_test::WriteFile(folder + "/p2.page", "PAGE edited in the folder");
    NoteDoc again;
    ASSERT_TRUE(OpenFile(again, notePath, NoteDoc::MODE_WRITABLE));
    EXPECT_EQ(kavel_test::ReadFile(folder + "/p1.page"), "PAGE one");
    EXPECT_EQ(kavel_test::ReadFile(folder + "/p2.page"), "PAGE edited in the folder");
    // With true the whole folder goes, and the cache root is left empty.
    ASSERT_TRUE(again.Close(true));
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(CacheFolders(Root()), std::vector<std::string>{});
}

// Every row of the writable and read-only outcomes, through real opens.
TEST_F(NoteDocTest, CacheFolderOutcomes) {
    NoteArchive archive;
    archive.Write(notePath);
    String base;
    base.Construct();
    MakeCacheDirectoryName(kavel_test::Str(notePath).get(), &base);
    const std::string writable = Root() + "/" + kavel_test::Utf8(base);
    // The read-only folder for this very save of the note; its name carries the modified time.
    const std::string readOnly = writable + "@" + HexTime(kSavedAt);

    // Prepares the writable folder: opened once, then left with a state, an edited page and,
    // when stale, another modified time.
    auto leave = [&](int state, bool stale) {
        // Clears the whole root, so a read-only folder made by the previous case can't be picked
        // up by the next.
        fs::remove_all(Root());
        NoteDoc first;
        ASSERT_TRUE(OpenFile(first, notePath, NoteDoc::MODE_WRITABLE));
        // Close sets the state to 0. The state a case wants is therefore written last, at the end
        // of this lambda.
        ASSERT_TRUE(first.Close(false));
        // Differs from the archive's "PAGE one", so the page's content later tells where the open
        // took it from.
        kavel_test::WriteFile(writable + "/p1.page", "PAGE changed");
        fs::create_directories(writable + "/history");
        // Undo data, which a copy for read-only use must leave out.
        kavel_test::WriteFile(writable + "/history/undo.raw", "h");
        if (stale) {
            NoteHeader header;
            header.width = 1080;
            // One off the archive's time is enough to make the folder belong to another save.
            header.modifiedTime = kSavedAt + 1;
            std::vector<uint8_t> bytes;
            ASSERT_TRUE(WriteNoteHeader(header, false, false, &bytes));
            kavel_test::WriteBytes(writable + "/note.note", bytes);
        }
        ASSERT_TRUE(SetCacheState(kavel_test::Str(writable).get(), state));
    };
    struct Case {
        const char* what;
        NoteDoc::Mode mode;
        int state;
        bool stale, discard;
        std::string page;  // p1 as the open sees it
        bool changed;      // the note opens changed
        // Only the number of @ signs counts. The first is followed by the modified time; a second
        // is added for a copy that includes unsaved changes, followed by the time of the last
        // edit.
        const char* folderSuffix;
    };
    const std::string edited = "PAGE changed", saved = "PAGE one";
    // Discard throws away state 1 but not state 2, which is why the "open" row still sees the
    // edited page. The note opens as changed in one row alone: writable, with state 1 kept. A
    // read-only open of the same folder shows the edits without counting as changed.
    const Case cases[] = {
        {"writable, other time", NoteDoc::MODE_WRITABLE, 0, true, false, saved, false, ""},
        {"writable, changed, discard", NoteDoc::MODE_WRITABLE, 1, false, true, saved, false, ""},
        {"writable, changed, keep", NoteDoc::MODE_WRITABLE, 1, false, false, edited, true, ""},
        {"writable, closed", NoteDoc::MODE_WRITABLE, 0, false, false, edited, false, ""},
        {"writable, open", NoteDoc::MODE_WRITABLE, 2, false, true, edited, false, ""},
        {"read-only copy", NoteDoc::MODE_READ_ONLY, 2, false, false, edited, false, "@"},
        {"read-only, changed, keep", NoteDoc::MODE_READ_ONLY, 1, false, false, edited, false, "@@"},
        {"read-only, changed, discard", NoteDoc::MODE_READ_ONLY, 1, false, true, saved, false, "@"},
        {"read-only, other time", NoteDoc::MODE_READ_ONLY, 0, true, false, saved, false, "@"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        leave(c.state, c.stale);
        // Taken after the folder is prepared and before the open under test, so it holds exactly
        // what a read-only open must leave alone.
        const auto before = Snapshot(writable);
        NoteDoc note;
        ASSERT_TRUE(OpenFile(note, notePath, c.mode, c.discard));
        const std::string folder = Folder(note);
        EXPECT_EQ(kavel_test::ReadFile(folder + "/p1.page"), c.page);
        EXPECT_EQ(note.IsChanged(), c.changed);
        if (c.mode == NoteDoc::MODE_READ_ONLY) {
            EXPECT_EQ(Snapshot(writable), before);  // the editor's folder is not touched
            EXPECT_EQ(folder.rfind(readOnly, 0), 0u) << folder;
            // Counts behind the writable folder's name, so an @ elsewhere in the path does no
            // harm.
            const size_t parts =
                std::count(folder.begin() + long(writable.size()), folder.end(), '@');
            EXPECT_EQ(parts, std::string(c.folderSuffix).size()) << folder;
            EXPECT_FALSE(fs::exists(folder + "/history"));
            EXPECT_TRUE(note.Close(false));
            EXPECT_TRUE(fs::exists(folder + "/size.data"));
            // Closing the preview must not reset the state of the editor's folder, or its unsaved
            // changes would no longer be recognised.
            EXPECT_EQ(StateOf(writable), c.state);
        } else {
            EXPECT_EQ(folder, writable);
            // Opening turns a closed folder into an open one. State 1 stays, even after a discard,
            // so the mark for unsaved changes isn't lost by opening.
            EXPECT_EQ(StateOf(writable), c.state == 0 ? 2 : c.state);
        }
    }
}

TEST_F(NoteDocTest, ReadOnlyFolderIsReusedAndFillsAMissingWritableFolder) {
    NoteArchive archive;
    archive.Write(notePath);
    NoteDoc preview;
    ASSERT_TRUE(OpenFile(preview, notePath, NoteDoc::MODE_READ_ONLY));
    const std::string readOnly = Folder(preview);
    ASSERT_TRUE(preview.Close(false));
    // Changed by hand, so that content taken from this folder can be told from content unpacked
    // again.
    kavel_test::WriteFile(readOnly + "/p2.page", "PAGE kept in the preview folder");

    NoteDoc second;
    ASSERT_TRUE(OpenFile(second, notePath, NoteDoc::MODE_READ_ONLY));
    EXPECT_EQ(Folder(second), readOnly);
    EXPECT_EQ(kavel_test::ReadFile(readOnly + "/p2.page"), "PAGE kept in the preview folder");
    ASSERT_TRUE(second.Close(false));

    // No writable folder yet: the read-only one of the same version is copied.
    NoteDoc editor;
    ASSERT_TRUE(OpenFile(editor, notePath, NoteDoc::MODE_WRITABLE));
    const std::string writable = Folder(editor);
    EXPECT_EQ(readOnly, writable + "@" + HexTime(kSavedAt));
    // The text from the preview's folder shows that the writable folder was copied from it and not
    // filled from the archive.
    EXPECT_EQ(kavel_test::ReadFile(writable + "/p2.page"), "PAGE kept in the preview folder");
    // The archive has no attachments, so this folder was made by the writable open.
    EXPECT_TRUE(fs::is_directory(writable + "/attach"));
    // Removes the editor's own folder; the preview's folder, whose name merely starts the same
    // way, stays.
    EXPECT_TRUE(editor.Close(true));
    EXPECT_TRUE(fs::exists(readOnly));
}

TEST_F(NoteDocTest, PasswordsAndLockedCaches) {
    NoteArchive archive;
    archive.password = "s3cret";
    // The cover is the one entry stored unencrypted in this locked note.
    archive.cover = "cover.png";
    archive.Write(notePath);
    struct Case {
        const char* password;
        bool opens;
    };
    for (const Case& c :
         {Case{nullptr, false}, Case{"", false}, Case{"wrong", false}, Case{"s3cret", true}}) {
        NoteDoc note;
        EXPECT_EQ(OpenFile(note, notePath, NoteDoc::MODE_WRITABLE, false, c.password), c.opens)
            << (c.password ? c.password : "null");
        if (!c.opens) {
            EXPECT_EQ(Orvi::Error::GetError(), E_INVALID_PASSWORD);
            // A refused password must not leave a folder behind, not even one with the unencrypted
            // parts of the note.
            EXPECT_EQ(CacheFolders(Root()), std::vector<std::string>{});
            continue;
        }
        const std::string folder = Folder(note);
        // Read, write and execute for the owner and nothing for group or others, because the
        // folder holds decrypted pages.
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
        EXPECT_EQ(kavel_test::ReadFile(folder + "/p1.page"), "PAGE one");
        const Orvi::String* cover = note.GetCoverImagePath();
        ASSERT_NE(cover, nullptr);
        EXPECT_EQ(kavel_test::Utf8(cover), folder + "/cover.png");
        // Nothing unsaved: the decrypted copy does not outlive the note.
        ASSERT_TRUE(note.Close(false));
        EXPECT_FALSE(fs::exists(folder));
    }

    // Unsaved changes in a locked note's folder stay for the next open.
    NoteDoc note;
    ASSERT_TRUE(OpenFile(note, notePath, NoteDoc::MODE_WRITABLE, false, "s3cret"));
    const std::string folder = Folder(note);
    // State 1 written by hand stands for unsaved work. Unlike above, the close then has to keep
    // the folder.
    ASSERT_TRUE(SetCacheState(kavel_test::Str(folder).get(), 1));
    ASSERT_TRUE(note.Close(false));
    EXPECT_TRUE(fs::exists(folder + "/p1.page"));

    // The stream forms with a password, and the file form turned by a rotation.
    {
        Orvi::FileInputStream stream;
        ASSERT_TRUE(stream.Construct(kavel_test::Str(notePath).get()));
        auto pw = kavel_test::Str("s3cret");
        NoteDoc byWidth, byRotation, noPassword;
        // The literal's type picks the overload: the int 540 is a width, the 270.0f further down a
        // rotation.
        ASSERT_TRUE(
            byWidth.Construct(appPath.get(), &stream, pw.get(), 540, NoteDoc::MODE_READ_ONLY));
        EXPECT_EQ(byWidth.GetWidth(), 540);
        ASSERT_TRUE(byRotation.Construct(appPath.get(), &stream, pw.get(), 270.0f,
                                         NoteDoc::MODE_READ_ONLY));
        EXPECT_EQ(byRotation.GetRotation(), 270);
        // A quarter turn swaps the sides, so the width becomes the stored height of 1920.
        EXPECT_EQ(byRotation.GetWidth(), 1920);
        EXPECT_FALSE(noPassword.Construct(appPath.get(), &stream, 540, NoteDoc::MODE_READ_ONLY));
        EXPECT_EQ(Orvi::Error::GetError(), E_INVALID_PASSWORD);
        // The notes were unpacked while opening and don't need the stream any more; both are
        // closed after it.
        stream.Close();
        EXPECT_TRUE(byWidth.Close(false));
        EXPECT_TRUE(byRotation.Close(false));

        NoteDoc turned;
        // The file form with a rotation. A half turn keeps the width, and the folder is the same
        // as before because its name depends on the path.
        ASSERT_TRUE(turned.Construct(appPath.get(), kavel_test::Str(notePath).get(), pw.get(),
                                     180.0f, NoteDoc::MODE_WRITABLE));
        EXPECT_EQ(turned.GetRotation(), 180);
        EXPECT_EQ(turned.GetWidth(), 1080);
        EXPECT_EQ(Folder(turned), folder);
        EXPECT_TRUE(turned.Close(false));
    }

    // A note that is not locked refuses a password.
    NoteArchive open;
    open.Write(dir / "open.kvx");
    NoteDoc plain;
    // A password for an unlocked note is an error and is not silently ignored.
    EXPECT_FALSE(OpenFile(plain, dir / "open.kvx", NoteDoc::MODE_WRITABLE, false, "s3cret"));
    EXPECT_EQ(Orvi::Error::GetError(), E_INVALID_PASSWORD);
}

TEST_F(NoteDocTest, StreamOpensByTheEndTagIdAndRotation) {
    NoteArchive archive;
    // The landscape flag in the end tag sets the orientation before rotation, although the note is
    // higher than wide.
    archive.flags = Orvi::EndTag::FLAG_FAVORITE | Orvi::EndTag::FLAG_LANDSCAPE;
    archive.Write(notePath);
    struct Case {
        float rotation;
        bool opens;
        int rotationOut;
    };
    // The angle loses its fraction and its full turns: 90.7 and 450 both give 90. The sign is
    // kept, so -90 stays -90. Anything that is not a multiple of 90 is refused, and so is NaN.
    const Case cases[] = {{90.7f, true, 90},   {450.0f, true, 90}, {-90.0f, true, -90},
                          {180.0f, true, 180}, {45.0f, false, 0},  {NAN, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        Orvi::FileInputStream stream;
        ASSERT_TRUE(stream.Construct(kavel_test::Str(notePath).get()));
        NoteDoc note;
        ASSERT_EQ(note.Construct(appPath.get(), &stream, c.rotation, NoteDoc::MODE_WRITABLE),
                  c.opens);
        stream.Close();
        if (!c.opens) {
            EXPECT_EQ(Orvi::Error::GetError(), E_INVALID_ARG);
            continue;
        }
        // A stream has no path, so the folder is named after the id in the end tag.
        EXPECT_EQ(Folder(note), Root() + "/" + kNoteId);
        EXPECT_EQ(note.GetRotation(), c.rotationOut);
        // In C++ the remainder keeps the sign: -90 % 180 is -90, which still counts as a quarter
        // turn.
        const bool quarter = c.rotationOut % 180 != 0;
        EXPECT_EQ(note.GetWidth(), quarter ? 1920 : 1080);
        EXPECT_EQ(note.GetOrientation(),
                  quarter ? Orvi::ORIENTATION_PORTRAIT : Orvi::ORIENTATION_LANDSCAPE);
        // Deletes the folder, so the next angle starts from the archive again.
        ASSERT_TRUE(note.Close(true));
    }

    // Width scaling, and the width check before the stream is read.
    Orvi::FileInputStream stream;
    ASSERT_TRUE(stream.Construct(kavel_test::Str(notePath).get()));
    NoteDoc narrow;
    // The same stream opens a note a few lines below, so the refused call left it usable.
    EXPECT_FALSE(narrow.Construct(appPath.get(), &stream, 31, NoteDoc::MODE_WRITABLE));
    EXPECT_EQ(Orvi::Error::GetError(), E_INVALID_ARG);
    NoteDoc half;
    ASSERT_TRUE(half.Construct(appPath.get(), &stream, 540, NoteDoc::MODE_READ_ONLY));
    stream.Close();
    EXPECT_EQ(half.GetWidth(), 540);
    // 540 is half of 1080, and the height follows from 1920 to 960.
    EXPECT_EQ(half.GetHeight(), 960);
    // Read-only opens by stream follow the same naming: the id, an @ and the time in hex.
    EXPECT_EQ(Folder(half), Root() + "/" + kNoteId + "@" + HexTime(kSavedAt));
    EXPECT_TRUE(half.Close(true));
}

TEST_F(NoteDocTest, FilesThatAreNoNotes) {
    kavel_test::WriteFile(dir / "junk.kvx", std::string(300, 'j'));
    NoteDoc junk;
    EXPECT_FALSE(OpenFile(junk, dir / "junk.kvx", NoteDoc::MODE_WRITABLE));
    // The file can be read but is no note. A missing file below gives E_FILE_CAN_NOT_OPEN instead.
    EXPECT_EQ(Orvi::Error::GetError(), E_UNSUPPORTED_TYPE);
    EXPECT_EQ(junk.GetId(), nullptr);

    NoteDoc missing;
    EXPECT_FALSE(OpenFile(missing, dir / "missing.kvx", NoteDoc::MODE_WRITABLE));
    EXPECT_EQ(Orvi::Error::GetError(), E_FILE_CAN_NOT_OPEN);

    // A legacy memo: content followed by its data block and trailer.
    std::string memo = "host content";
    std::string block = "EKTDATA_START__";  // 15-byte start marker
    block.append(89, '\0');
    // The start marker and 89 bytes make 104. With 16 for the length field and the 12-byte end
    // marker, minus 20, the stored length is 100.
    const uint32_t length = static_cast<uint32_t>(block.size() + 16 - 20);
    block.append(reinterpret_cast<const char*>(&length), 4);
    kavel_test::WriteFile(dir / "memo.kolv", memo + block + "EKTDATA_END_");
    NoteDoc legacy;
    EXPECT_FALSE(OpenFile(legacy, dir / "memo.kolv", NoteDoc::MODE_WRITABLE));
    EXPECT_EQ(Orvi::Error::GetError(), E_UNSUPPORTED_TYPE);
    EXPECT_EQ(legacy.GetId(), nullptr);
    // Refusing a file must not create a cache folder, so the root is either absent or empty.
    EXPECT_FALSE(fs::exists(Root()) && !CacheFolders(Root()).empty());
}

TEST_F(NoteDocTest, TemporaryNoteFolders) {
    // A folder as an emergency save leaves it.
    NoteArchive archive;
    const std::string folder = Root() + "/temp@@abc";
    fs::create_directories(folder + "/media");
    // The same files as in an archive, but lying loose in the folder; nothing has to be unpacked.
    for (const ArchiveEntry& e : archive.Entries())
        kavel_test::WriteFile(folder + "/" + e.name, e.data);
    const std::vector<uint8_t> tag = archive.TagBytes();
    kavel_test::WriteBytes(folder + "/end_tag.bin", tag);
    NoteDoc note;
    ASSERT_TRUE(OpenFile(note, "orvi-temp://abc", NoteDoc::MODE_READ_ONLY));
    // Opened as read-only, yet the note works in the folder itself and no copy with an @ and a
    // time is made.
    EXPECT_EQ(Folder(note), folder);
    EXPECT_EQ(note.GetPageCount(), 2);
    EXPECT_TRUE(fs::is_directory(folder + "/attach"));  // always writable
    EXPECT_EQ(StateOf(folder), 2);
    ASSERT_TRUE(note.Close(false));

    // A well-formed end tag outside the cache root. An address that leads out must be refused even
    // though there is something to read.
    kavel_test::WriteFile(dir / "outside/end_tag.bin", std::string(tag.begin(), tag.end()));
    struct Case {
        const char* path;
        unsigned long code;
    };
    // Three folders that exist but can't be opened, each with a code of its own: a tag that is too
    // short, one that can't be decoded, and none at all.
    fs::create_directories(Root() + "/temp@@short");
    kavel_test::WriteFile(Root() + "/temp@@short/end_tag.bin", "x");
    fs::create_directories(Root() + "/temp@@bad");
    kavel_test::WriteFile(Root() + "/temp@@bad/end_tag.bin", std::string("\x04\0abcd", 6));
    fs::create_directories(Root() + "/temp@@none");
    // The first three names are refused for their form. The fourth is well formed but has no
    // folder, and gives E_INVALID_ARG as well.
    const Case cases[] = {
        {"orvi-temp://../../outside", E_INVALID_ARG},
        {"orvi-temp://a/b", E_INVALID_ARG},
        {"orvi-temp://..", E_INVALID_ARG},
        {"orvi-temp://gone", E_INVALID_ARG},
        {"orvi-temp://short", E_UNSUPPORTED_TYPE},
        {"orvi-temp://bad", E_INVALID_STATE},
        {"orvi-temp://none", E_FILE_CAN_NOT_OPEN},
    };
    for (const Case& c : cases) {
        NoteDoc other;
        EXPECT_FALSE(OpenFile(other, c.path, NoteDoc::MODE_WRITABLE)) << c.path;
        EXPECT_EQ(Orvi::Error::GetError(), c.code) << c.path;
    }
    // A refused address must not have created the usual note files in the outside folder either.
    EXPECT_FALSE(fs::exists(dir / "outside/attach"));
    EXPECT_FALSE(fs::exists(dir / "outside/.nomedia"));
}

// Archives made to reach outside the cache root open or fail without writing, reading or deleting
// anything outside "OrviSDK30/<their folder>".
TEST_F(NoteDocTest, CraftedArchivesStayInTheirFolder) {
    // Files and a folder that the archives' names would reach. The snapshots below compare them
    // before and after.
    kavel_test::WriteFile(dir / "x", "outside file");
    kavel_test::WriteFile(dir / "note.note", "outside header");
    fs::create_directories(app + "/x");
    kavel_test::WriteFile(app + "/x/keep", "beside the cache root");

    struct Case {
        const char* what;
        NoteArchive archive;
        // By stream the folder's name comes from the end tag's id, by file from the path. The same
        // bad id therefore takes two different ways.
        bool viaStream;
        bool opens;
    };
    std::vector<Case> cases;
    {
        // An entry name that leaves the folder makes the open fail as a whole; the entry is not
        // just skipped.
        Case c{"entry ../x", {}, false, false};
        c.archive.extra.push_back({"../x", "written outside"});
        cases.push_back(c);
    }
    {
        Case c{"entry ../../x", {}, true, false};
        c.archive.extra.push_back({"../../x", "written outside"});
        cases.push_back(c);
    }
    {
        Case c{"end tag id ../../x", {}, true, true};
        // The bad id doesn't stop the open. The folder gets another name, and the note an id in
        // UUID form, as checked in the loop.
        c.archive.tagId = "../../x";
        cases.push_back(c);
    }
    {
        Case c{"end tag id ../../x, file", {}, false, true};
        c.archive.tagId = "../../x";
        // Here the header carries the bad id as well, so neither place offers a usable one.
        c.archive.headerId = u"../../x";
        cases.push_back(c);
    }
    {
        Case c{"attachment ../note.note", {}, false, true};
        AttachTable table = {{"key", u"../note.note"}};
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(WriteAttachTable({{"key", u"plain.pdf"}}, &bytes));
        // The writer refuses such a name, so the table is patched to carry it.
        std::string patched(bytes.begin(), bytes.end());
        // Both texts are nine units long, 18 bytes, so the length stored in front of the name
        // stays right and only the name changes.
        const std::string from = std::string("p\0l\0a\0i\0n\0.\0p\0d\0f\0", 18);
        const std::string to = std::string(".\0.\0/\0n\0o\0t\0e\0.\0n\0", 18);
        patched.replace(patched.find(from), from.size(), to);
        c.archive.extra.push_back({"attach/attachInfo.dat", patched});
        cases.push_back(c);
    }
    {
        Case c{"cover entry ../x", {}, false, false};
        // The name appears twice, in the end tag and as an entry of the archive. The entry alone
        // already makes the open fail.
        c.archive.cover = "../x";
        cases.push_back(c);
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Root());
        fs::remove(notePath);
        c.archive.Write(notePath);
        // Leaves out the cache root, where the open is allowed to write. The rest of the temporary
        // folder must stay as it is.
        const auto before = Snapshot(dir.path(), {Root()});
        NoteDoc note;
        bool opened = false;
        if (c.viaStream) {
            Orvi::FileInputStream stream;
            ASSERT_TRUE(stream.Construct(kavel_test::Str(notePath).get()));
            opened = note.Construct(appPath.get(), &stream, 1080, NoteDoc::MODE_WRITABLE);
            stream.Close();
        } else {
            opened = OpenFile(note, notePath, NoteDoc::MODE_WRITABLE);
        }
        EXPECT_EQ(opened, c.opens);
        // Checked here for what the open did, and once more after Close(true) for what the removal
        // did.
        EXPECT_EQ(Snapshot(dir.path(), {Root()}), before);
        // Also looks at folders left by opens that failed, not just at the note's own.
        for (const std::string& name : CacheFolders(Root())) {
            EXPECT_TRUE(IsCacheFolderName(name)) << name;
            EXPECT_EQ(name.find(".."), std::string::npos) << name;
        }
        if (!opened) continue;
        // Whatever the archive claimed, the opened note carries a well-formed id.
        EXPECT_TRUE(IsUuidText(note.GetId()));
        EXPECT_EQ(note.GetCoverImagePath(), nullptr);
        const std::string folder = Folder(note);
        EXPECT_EQ(fs::path(folder).parent_path().string(), Root());
        ASSERT_TRUE(note.Close(true));
        EXPECT_EQ(Snapshot(dir.path(), {Root()}), before);
    }
}

TEST_F(NoteDocTest, ASecondPageThatDoesNotLoadIsKept) {
    NoteArchive archive;
    // The middle page lacks the prefix the fake loader asks for.
    archive.pages = {{"p1", "PAGE one"}, {"p2", "broken page"}, {"p3", "PAGE three"}};
    archive.Write(notePath);
    NoteDoc note;
    ASSERT_TRUE(OpenFile(note, notePath, NoteDoc::MODE_WRITABLE));
    // Counts the pages that loaded. The broken one has no index, so the third page in the list is
    // page 1 of the note.
    EXPECT_EQ(note.GetPageCount(), 2);
    const std::string folder = Folder(note);
    EXPECT_EQ(loadedFiles.size(), 3u);
    Orvi::PageDoc* first = note.GetPage(0);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(Orvi::PageDoc::IsExist(first));
    // The page has to know its note, or it could not be saved through it.
    EXPECT_NE(first->GetAttachedHandle(), 0);
    EXPECT_EQ(note.GetPage(2), nullptr);
    EXPECT_EQ(Orvi::Error::GetError(), Orvi::ErrorCodes::E_OUT_OF_RANGE);
    // A page saved later rewrites the list: it still names the broken page, in its place.
    Orvi::NoteDocImpl* body = nullptr;
    {
        // The body is reached through the page-saved callback as pages reach it.
        struct Peek : NoteDoc {};
        // Peek adds no member, so its size is that of NoteDoc: a single pointer. The cast below
        // relies on this and would read garbage if the handle grew another member in front.
        static_assert(sizeof(Peek) == sizeof(void*));
    }
    body = *reinterpret_cast<Orvi::NoteDocImpl**>(&note);
    ASSERT_NE(body, nullptr);
    // Rewrites the page list, sets the folder's state to 1 and, with true, marks the note as
    // changed. The list has to be merged from loaded and broken pages.
    OnPageSavedLocally(body, true);
    std::vector<std::u16string> ids;
    ASSERT_TRUE(LoadPageIdList(folder, kPageIdFile, false, &ids));
    // The broken id is back between its neighbours. Leaving it out would lose the page at the next
    // save, although its file is still there.
    EXPECT_EQ(ids, (std::vector<std::u16string>{u"p1", u"p2", u"p3"}));
    EXPECT_EQ(kavel_test::ReadFile(folder + "/p2.page"), "broken page");
    EXPECT_EQ(StateOf(folder), 1);
    EXPECT_TRUE(note.IsChanged());
    ASSERT_TRUE(note.Close(false));
    EXPECT_FALSE(Orvi::PageDoc::IsExist(first));  // the note's pages end with it

    NoteArchive dead;
    // With no page that loads, the open fails, and the handle stays empty.
    dead.pages = {{"p1", "broken"}, {"p2", "broken too"}};
    dead.Write(dir / "dead.kvx");
    NoteDoc none;
    EXPECT_FALSE(OpenFile(none, dir / "dead.kvx", NoteDoc::MODE_WRITABLE));
    EXPECT_EQ(Orvi::Error::GetError(), E_INVALID_DATA);
    EXPECT_EQ(none.GetId(), nullptr);
}

TEST_F(NoteDocTest, AuthorPictureMissingFromTheMediaTable) {
    NoteArchive archive;
    archive.withAuthor = true;
    // No picture with this id is in the media table written by the archive.
    archive.authorImageId = 7;
    archive.Write(notePath);
    NoteDoc note;
    ASSERT_TRUE(OpenFile(note, notePath, NoteDoc::MODE_WRITABLE));
    const NoteDoc::AuthorInfo* author = note.GetAuthorInfo();
    ASSERT_NE(author, nullptr);
    EXPECT_EQ(kavel_test::Utf8(author->name), "Ann");
    // The record survives with the name and without a picture; the dangling id doesn't fail the
    // open.
    EXPECT_EQ(author->imageUri, nullptr);
    EXPECT_TRUE(note.Close(true));
}

TEST_F(NoteDocTest, FailedExtractionKeepsAFolderWithUnsavedChanges) {
    NoteArchive good;
    good.Write(notePath);
    NoteDoc first;
    ASSERT_TRUE(OpenFile(first, notePath, NoteDoc::MODE_WRITABLE));
    const std::string folder = Folder(first);
    // Leaves a folder that matches the archive, which the first case then marks as changed.
    ASSERT_TRUE(first.Close(false));

    // The same note, its second page's data damaged after the central directory was written.
    std::string bytes = kavel_test::ReadFile(notePath);
    // Entries come before the central directory, so the first hit is the one in the entry's local
    // header and not the directory's copy.
    const size_t at = bytes.find("p2.page");
    ASSERT_NE(at, std::string::npos);
    // An XOR with a nonzero value changes the byte whatever it was before.
    bytes[at + 7 + 12] ^= 0x5A;  // inside the deflated data after the local header's name
    kavel_test::WriteFile(notePath, bytes);

    struct Case {
        const char* what;
        // The value -2 is the test's own sign for "no folder" and is not written as a state.
        int state;
        bool discard;
        bool folderStays;
    };
    // Asking to discard doesn't give up the folder before the archive has been unpacked. When that
    // fails, the folder stays; one created by the failed open is removed.
    const Case cases[] = {
        {"unsaved changes, discarded", 1, true, true},
        {"new folder", -2, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.state == -2) {
            fs::remove_all(folder);
        } else {
            kavel_test::WriteFile(folder + "/p1.page", "PAGE unsaved");
            ASSERT_TRUE(SetCacheState(kavel_test::Str(folder).get(), c.state));
        }
        NoteDoc note;
        EXPECT_FALSE(OpenFile(note, notePath, NoteDoc::MODE_WRITABLE, c.discard));
        EXPECT_EQ(fs::exists(folder), c.folderStays);
        if (c.folderStays) {
            // The mark for unsaved changes is still there, so a later open can treat the folder as
            // such.
            EXPECT_EQ(StateOf(folder), 1);
        }
    }
}

TEST_F(NoteDocTest, SharedCacheNamesGetFoldersOfTheirOwn) {
    NoteArchive archive;
    archive.Write(notePath);
    String base;
    base.Construct();
    MakeCacheDirectoryName(kavel_test::Str(notePath).get(), &base);
    // Exactly the name the note's own path leads to.
    const std::string taken = Root() + "/" + kavel_test::Utf8(base);
    // Another note whose path hashes to the same name already has that folder.
    fs::create_directories(taken);
    kavel_test::WriteFile(taken + "/p1.page", "PAGE of the other note");
    // The owner record names another note. The open must compare it before using the folder.
    ASSERT_TRUE(WriteCacheDirectoryOwner(kavel_test::Str(taken).get(),
                                         kavel_test::Str(dir / "other.kvx").get()));
    NoteDoc note;
    ASSERT_TRUE(OpenFile(note, notePath, NoteDoc::MODE_WRITABLE));
    const std::string folder = Folder(note);
    // The next free name gets a number, and the other note's folder isn't touched.
    EXPECT_EQ(folder, taken + "_1");
    EXPECT_EQ(kavel_test::ReadFile(taken + "/p1.page"), "PAGE of the other note");
    ASSERT_TRUE(SetCacheState(kavel_test::Str(folder).get(), 1));
    ASSERT_TRUE(note.Close(false));
    // The closed-note query finds the same folder.
    ASSERT_TRUE(SetCacheState(kavel_test::Str(folder).get(), 1));
    // The closed note is looked up by path alone, so the query has to go through the same names
    // and owner records as the open.
    EXPECT_TRUE(
        Orvi::NoteFile::HasUnsavedData(appPath.get(), kavel_test::Str(notePath).get(), nullptr));
    // The other note owns the unnumbered folder, which has no unsaved state. State 1 in "_1" must
    // not be credited to it.
    EXPECT_FALSE(Orvi::NoteFile::HasUnsavedData(appPath.get(),
                                                kavel_test::Str(dir / "other.kvx").get(), nullptr));
}

TEST_F(NoteDocTest, DiscardPutsTheFolderBackOrDeletesIt) {
    NoteArchive archive;
    archive.Write(notePath);
    {
        NoteDoc note;
        ASSERT_TRUE(OpenFile(note, notePath, NoteDoc::MODE_WRITABLE));
        const std::string folder = Folder(note);
        ASSERT_TRUE(note.Discard());  // nothing changed: the folder stays as saved
        EXPECT_TRUE(fs::exists(folder + "/pageIdInfo.dat"));
        EXPECT_EQ(StateOf(folder), 0);
    }
    {
        NoteDoc note;
        ASSERT_TRUE(OpenFile(note, notePath, NoteDoc::MODE_WRITABLE));
        const std::string folder = Folder(note);
        Orvi::NoteDocImpl* body = *reinterpret_cast<Orvi::NoteDocImpl**>(&note);
        // The second page was saved into the folder after the note's last save.
        PageDocAccess::Body(note.GetPage(1))->lastSavedTime = kSavedAt + 1;
        // Equal to the note's time, so this page counts as saved with the note and keeps its file.
        // The other page is later by one and loses it.
        PageDocAccess::Body(note.GetPage(0))->lastSavedTime = kSavedAt;
        // Marks the note as changed and rewrites the page list, as a page's own save would.
        OnPageSavedLocally(body, true);
        ASSERT_TRUE(note.Discard());
        // The lists may already describe the dropped page, so they go too and are unpacked again
        // at the next open.
        EXPECT_FALSE(fs::exists(folder + "/pageIdInfo.dat"));
        EXPECT_FALSE(fs::exists(folder + "/media/mediaInfo.dat"));
        EXPECT_FALSE(fs::exists(folder + "/p2.page"));
        EXPECT_TRUE(fs::exists(folder + "/p1.page"));
        // The next open takes the lists from the archive again.
        NoteDoc again;
        ASSERT_TRUE(OpenFile(again, notePath, NoteDoc::MODE_WRITABLE));
        EXPECT_EQ(again.GetPageCount(), 2);
        EXPECT_FALSE(again.IsChanged());
        Orvi::NoteDocImpl* next = *reinterpret_cast<Orvi::NoteDocImpl**>(&again);
        // Set by hand. Without a change Discard would leave the folder alone and not try to
        // recover it.
        next->isChanged = true;
        fs::remove(folder + "/pageIdInfo.dat");  // recovery cannot complete
        // Recovery needs the page list and fails. The folder is then deleted altogether, and the
        // call still succeeds, because the archive holds the saved note.
        ASSERT_TRUE(again.Discard());
        EXPECT_FALSE(fs::exists(folder));
    }
    {
        NoteDoc preview;
        ASSERT_TRUE(OpenFile(preview, notePath, NoteDoc::MODE_READ_ONLY));
        const std::string folder = Folder(preview);
        ASSERT_TRUE(preview.Discard());
        EXPECT_TRUE(fs::exists(folder + "/pageIdInfo.dat"));
        EXPECT_TRUE(fs::exists(folder + "/size.data"));
        // A read-only folder carries no state, as it can't hold unsaved changes of its own.
        EXPECT_FALSE(fs::exists(folder + "/state.dat"));
    }
    NoteDoc empty;
    // Both calls have nothing to do on an empty handle and report success, unlike the setters and
    // getters.
    EXPECT_TRUE(empty.Discard());
    EXPECT_TRUE(empty.Close(true));
}

TEST_F(NoteDocTest, CloseFromAnotherThreadIsReportedAndDone) {
    NoteDoc note;
    ASSERT_TRUE(note.Construct(appPath.get(), 600, 800));
    const std::string folder = Folder(note);
    bool closed = false;
    unsigned long code = 0;
    std::thread other([&] {
        closed = note.Close(false);
        code = Orvi::Error::GetError();
    });
    // The results are read after the join, so the other thread is done with them.
    other.join();
    EXPECT_TRUE(closed);
    // The close is carried out in full, and the code only reports the wrong thread. State 0 on
    // disk shows that the work was done.
    EXPECT_EQ(code, E_INVALID_STATE);
    EXPECT_EQ(StateOf(folder), 0);
}

TEST_F(NoteDocTest, CloseRemovesOnlyItsOwnFolder) {
    NoteDoc note;
    ASSERT_TRUE(note.Construct(appPath.get(), 600, 800));
    Orvi::NoteDocImpl* body = *reinterpret_cast<Orvi::NoteDocImpl**>(&note);
    const std::string folder = Folder(note);
    // A folder name that would reach past the cache root is never removed.
    body->cacheFolderName = "..";
    // The name is checked before anything is deleted. The note stays open after the refusal, which
    // is why a second Close can succeed below.
    EXPECT_FALSE(note.Close(true));
    EXPECT_TRUE(fs::exists(app));
    EXPECT_TRUE(fs::exists(folder));
    body->cacheFolderName = fs::path(folder).filename().string();
    EXPECT_TRUE(note.Close(true));
    EXPECT_FALSE(fs::exists(folder));
    // Only the note's folder goes; the root is shared with other notes.
    EXPECT_TRUE(fs::exists(Root()));
}

// The note's own page loader on page files that real pages wrote.
TEST_F(NoteDocTest, RealPageFilesLoadAndABrokenOneIsKept) {
    // Installs the real loader in place of the fixture's fake. TearDown still restores what was
    // there before the fixture.
    SetNotePageLoaderFactory(MakePageDocLoader);
    NoteDoc maker;
    // This note serves as a workshop: its folder receives the page files that are then packed into
    // the archive.
    ASSERT_TRUE(maker.Construct(appPath.get(), 1080, 1920));
    Orvi::NoteDocImpl* makerBody = *reinterpret_cast<Orvi::NoteDocImpl**>(&maker);
    const std::string makerFolder = Folder(maker);
    NoteArchive archive;
    archive.pages.clear();
    for (int i = 0; i < 3; ++i) {
        Orvi::PageDoc page;
        ASSERT_TRUE(page.Construct(1080, 1920));
        Orvi::AttachedHandle record;
        ASSERT_TRUE(FillAttachRecord(*makerBody, &record));
        // A page has to be attached before it is saved, because the record tells it which folder
        // its file belongs in.
        page.OnAttach(record.ToAddress());
        ASSERT_TRUE(page.Save(false));
        const std::string id = kavel_test::Utf8(page.GetId());
        // Read now, since closing the maker with true deletes the folder.
        archive.pages.push_back({id, kavel_test::ReadFile(makerFolder + "/" + id + ".page")});
    }
    ASSERT_TRUE(maker.Close(true));
    // Twenty bytes of a real page file, so the loader meets a true beginning that breaks off.
    const std::string broken = archive.pages[1].second.substr(0, 20);
    archive.pages[1].second = broken;
    archive.Write(notePath);

    NoteDoc note;
    ASSERT_TRUE(OpenFile(note, notePath, NoteDoc::MODE_WRITABLE));
    // Must stop the test on a wrong count, because both pages are dereferenced right after.
    ASSERT_EQ(note.GetPageCount(), 2);
    EXPECT_EQ(kavel_test::Utf8(note.GetPage(0)->GetId()), archive.pages[0].first);
    // The third page of the archive moves up to index 1.
    EXPECT_EQ(kavel_test::Utf8(note.GetPage(1)->GetId()), archive.pages[2].first);
    EXPECT_EQ(note.GetPage(0)->GetWidth(), 1080);
    const std::string folder = Folder(note);
    // With false the list is written again, but the note does not count as changed; the last check
    // on IsChanged relies on that.
    OnPageSavedLocally(*reinterpret_cast<Orvi::NoteDocImpl**>(&note), false);
    std::vector<std::u16string> ids;
    ASSERT_TRUE(LoadPageIdList(folder, kPageIdFile, false, &ids));
    // The loop below indexes three ids.
    ASSERT_EQ(ids.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(ids[i],
                  std::u16string(archive.pages[i].first.begin(), archive.pages[i].first.end()));
    }
    EXPECT_EQ(kavel_test::ReadFile(folder + "/" + archive.pages[1].first + ".page"), broken);
    EXPECT_FALSE(note.IsChanged());
    ASSERT_TRUE(note.Close(true));
}

// A process that ended while a page was being saved leaves the folder in state 1 with a page-id
// list and a media table cut short beside their backups.
TEST_F(NoteDocTest, CrashRecoveryTakesTheBackupsOfAChangedFolder) {
    NoteArchive archive;
    archive.Write(notePath);
    NoteDoc first;
    ASSERT_TRUE(OpenFile(first, notePath, NoteDoc::MODE_WRITABLE));
    const std::string folder = Folder(first);
    ASSERT_TRUE(first.Close(false));
    // Copies the whole files to their backups first and then cuts the originals to three bytes.
    // For the page list that leaves the count and half of the first id's length.
    auto crash = [&](int state) {
        for (const char* file : {"/pageIdInfo.dat", "/media/mediaInfo.dat"}) {
            const std::string path = folder + file;
            fs::copy_file(path, path + ".bak", fs::copy_options::overwrite_existing);
            kavel_test::WriteFile(path, kavel_test::ReadFile(path).substr(0, 3));
        }
        // Differs from the archive's "PAGE two", so each open below shows whether it kept the
        // folder's page or took the archive's.
        kavel_test::WriteFile(folder + "/p2.page", "PAGE saved before the crash");
        ASSERT_TRUE(SetCacheState(kavel_test::Str(folder).get(), state));
    };

    crash(1);
    NoteDoc recovered;
    ASSERT_TRUE(OpenFile(recovered, notePath, NoteDoc::MODE_WRITABLE));
    EXPECT_EQ(recovered.GetPageCount(), 2);
    // The recovered data isn't in the note file yet, so the note opens as changed.
    EXPECT_TRUE(recovered.IsChanged());
    EXPECT_EQ(kavel_test::ReadFile(folder + "/p2.page"), "PAGE saved before the crash");
    // Reading the backups doesn't settle the changes; the state stays 1 until the note is saved or
    // discarded.
    EXPECT_EQ(StateOf(folder), 1);
    ASSERT_TRUE(recovered.Close(false));

    // A folder closed cleanly has no business with backups: the cut list fails the open.
    crash(0);
    NoteDoc clean;
    EXPECT_FALSE(OpenFile(clean, notePath, NoteDoc::MODE_WRITABLE));
    // The failed open leaves the folder and its pages in place.
    EXPECT_TRUE(fs::exists(folder + "/p2.page"));

    // Discarding the unsaved data takes everything from the archive again.
    crash(1);
    NoteDoc discarded;
    ASSERT_TRUE(OpenFile(discarded, notePath, NoteDoc::MODE_WRITABLE, true));
    EXPECT_EQ(discarded.GetPageCount(), 2);
    EXPECT_FALSE(discarded.IsChanged());
    // The archive's text is back, and with it the whole lists.
    EXPECT_EQ(kavel_test::ReadFile(folder + "/p2.page"), "PAGE two");
    ASSERT_TRUE(discarded.Close(true));
}

// Saving a note under another path moves its cache folder to the new path's folder.
TEST(NoteCacheMoveTest, MovesReplacesOrMergesByTheDestinationsState) {
    struct Case {
        const char* what;
        // The state decides what happens to an existing destination. A closed one is simply
        // replaced; an open or changed one may hold work and is put aside.
        int destinationState;  // -2: no destination
        bool staleOld;         // an "_old" folder from an earlier move is there
        bool keepsOld;         // the earlier destination stays as "_old"
        bool takesMissing;     // a file only the earlier destination had is moved in
    };
    const Case cases[] = {
        {"no destination", -2, false, false, false},
        {"closed destination", 0, false, false, false},
        {"open destination", 2, true, true, true},
        {"changed destination", 1, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kavel_test::TempDir dir;
        const std::string source = dir / "KVX_1", destination = dir / "KVX_2";
        // The same file name on both sides with different content: the moved version has to win.
        kavel_test::WriteFile(source + "/p1.page", "moved page");
        if (c.destinationState != -2) {
            kavel_test::WriteFile(destination + "/p1.page", "earlier page");
            // Exists at the destination alone, so it shows whether missing files are taken over
            // from there.
            kavel_test::WriteFile(destination + "/only-there.page", "earlier only");
            ASSERT_TRUE(SetCacheState(kavel_test::Str(destination).get(), c.destinationState));
        }
        // Left by an earlier move. It has to be cleared first, or the old and the new remains
        // would be mixed in one folder.
        if (c.staleOld) kavel_test::WriteFile(destination + "_old/stale", "x");
        ASSERT_TRUE(MoveToAnotherCacheFolder(destination, source));
        // A move and not a copy, so the source is gone in each of the cases.
        EXPECT_FALSE(fs::exists(source));
        EXPECT_EQ(kavel_test::ReadFile(destination + "/p1.page"), "moved page");
        EXPECT_EQ(fs::exists(destination + "/only-there.page"), c.takesMissing);
        EXPECT_EQ(fs::exists(destination + "_old"), c.keepsOld);
        EXPECT_FALSE(fs::exists(destination + "_old/stale"));
        if (c.keepsOld) {
            // The page that lost against the moved one is still available in the "_old" folder.
            EXPECT_EQ(kavel_test::ReadFile(destination + "_old/p1.page"), "earlier page");
        }
    }
    kavel_test::TempDir dir;
    EXPECT_FALSE(MoveToAnotherCacheFolder(dir / "to", dir / "missing"));
    EXPECT_EQ(Orvi::Error::GetError(), E_FILE_CAN_NOT_OPEN);
}

// The buffered stream an archive is read through answers every read, seek and tell as the file
// itself does: across block edges, after its few blocks were all replaced, with reads larger than
// a block and at and past the end.
TEST(NoteOpenStreamTest, ReadsSeeksAndTellsAsTheFileDoes) {
    kavel_test::TempDir dir;
    const std::string path = dir / "a.bin";
    // Five whole blocks and a short sixth, so there is a last block that isn't full.
    std::vector<uint8_t> bytes(5 * Doc::BufferedInputStream::kBlockSize + 123);
    // The product alone repeats every 256 bytes. The added i / 977 shifts the pattern along the
    // file, so a mixed-up block is likely to show.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 31 + i / 977);
    kavel_test::WriteBytes(path, bytes);
    // Two streams on one file, each with a position of its own. One is read through the buffer,
    // the other directly as the reference.
    Orvi::FileInputStream source, reference;
    ASSERT_TRUE(source.Construct(kavel_test::Str(path).get()));
    ASSERT_TRUE(reference.Construct(kavel_test::Str(path).get()));
    Doc::BufferedInputStream buffered(&source);
    ASSERT_TRUE(buffered.IsReady());

    constexpr int kSet = Orvi::IInputStream::INPUT_STREAM_SEEK_SET;
    constexpr int kCur = Orvi::IInputStream::INPUT_STREAM_SEEK_CUR;
    constexpr int kEnd = Orvi::IInputStream::INPUT_STREAM_SEEK_END;
    const int size = static_cast<int>(bytes.size());
    const int block = Doc::BufferedInputStream::kBlockSize;
    struct Step {
        int whence;  // -1: read
        int amount;
    };
    // Each step starts where the previous one ended. Seeking to block - 2 and reading 4 bytes
    // crosses the first edge by two; later steps read several blocks at once, seek to the end and
    // past it, and read nothing at all.
    std::vector<Step> steps = {
        {-1, 30},        {kEnd, -22},       {-1, 22},
        {-1, 10},        {kSet, block - 2}, {-1, 4},
        {kSet, 0},       {-1, 3 * block},   {kCur, -5},
        {-1, block + 9}, {kEnd, -block},    {-1, 2 * block},
        {kSet, size},    {-1, 1},           {kSet, size + 10},
        {-1, 8},         {kSet, 7},         {kCur, 100},
        {-1, 0},         {-1, size + 100},  {kSet, 4 * block - 1},
        {-1, 2},         {kSet, 0},         {-1, size},
        {kEnd, 0},
    };
    // Then a fixed pseudo-random walk of directory-like small reads and jumps.
    std::mt19937 random(7);
    // The fixed seed repeats the same walk in each run, so a failing step number can be found
    // again. The + 1 includes the position right at the end.
    for (int i = 0; i < 600; ++i) {
        steps.push_back({kSet, static_cast<int>(random() % static_cast<unsigned>(size + 1))});
        steps.push_back({-1, static_cast<int>(random() % 200)});
    }
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        const Step& step = steps[i];
        if (step.whence < 0) {
            // One spare byte and a fill of 0xEE in both buffers. Comparing them whole also catches
            // a byte written beyond what was asked for.
            std::vector<uint8_t> a(step.amount + 1, 0xEE), b(step.amount + 1, 0xEE);
            // The file may return a large read in parts: read it whole.
            int got = 0;
            while (got < step.amount) {
                const int n = reference.Read(b.data() + got, step.amount - got);
                if (n <= 0) break;
                got += n;
            }
            // The buffered stream must deliver in one call what the loop above may have needed
            // several for.
            ASSERT_EQ(buffered.Read(a.data(), step.amount), got);
            EXPECT_EQ(a, b);
        } else {
            ASSERT_EQ(buffered.Seek(step.amount, step.whence),
                      reference.Seek(step.amount, step.whence));
        }
        // Compared after each step, and fatal: with different positions the later steps would mean
        // nothing.
        ASSERT_EQ(buffered.Tell(), reference.Tell());
    }
    // A position before the start and an unknown origin are both refused.
    EXPECT_FALSE(buffered.Seek(-1, kSet));
    EXPECT_FALSE(buffered.Seek(1, 99));
    ASSERT_TRUE(buffered.Seek(size - 3, kSet));
    // Three bytes are left, so Skip moves by three and returns that, not the ten asked for.
    EXPECT_EQ(buffered.Skip(10), 3);
    EXPECT_EQ(buffered.Tell(), size);
    EXPECT_EQ(buffered.Read(nullptr, 4), -1);
    source.Close();
    reference.Close();
}

// A stream that cannot tell its size is read directly; a source that fails while read through
// the buffer gives -1, not bytes it never had.
TEST(NoteOpenStreamTest, SourcesThatCannotSeekOrReadAreNotBuffered) {
    // A made-up stream of 100000 bytes, all of value 1, whose seeking and reading can be switched
    // off one at a time.
    struct Source : Orvi::IInputStream {
        bool seeks = true;
        bool reads = true;
        int pos = 0;
        void Close() override {}
        int Read(uint8_t* out, int length) override {
            if (!reads) return -1;
            // Becomes negative when the position lies past the end, so the lines below treat a
            // negative count as 0.
            const int n = std::min(length, 100000 - pos);
            std::memset(out, 1, static_cast<size_t>(std::max(n, 0)));
            pos += std::max(n, 0);
            return std::max(n, 0);
        }
        int Read(uint8_t* out, int offset, int length) override {
            return Read(out + offset, length);
        }
        int Tell() override { return pos; }
        bool Seek(int offset, int whence) override {
            if (!seeks) return false;
            pos = whence == INPUT_STREAM_SEEK_END ? 100000 + offset : offset;
            return true;
        }
        int Skip(int) override { return -1; }
    };
    Source fixed;
    fixed.seeks = false;
    // The buffer needs a seek to the end to learn the size. When that fails it reports that it
    // isn't ready, as it does for a null source.
    EXPECT_FALSE(Doc::BufferedInputStream(&fixed).IsReady());
    EXPECT_FALSE(Doc::BufferedInputStream(nullptr).IsReady());

    Source failing;
    Doc::BufferedInputStream buffered(&failing);
    ASSERT_TRUE(buffered.IsReady());
    // Switched off after the construction, so the failure strikes while reading and not while
    // setting up.
    failing.reads = false;
    uint8_t out[64];
    EXPECT_EQ(buffered.Read(out, sizeof out), -1);
    // The failed read doesn't move the position, so the same read can be tried again.
    EXPECT_EQ(buffered.Tell(), 0);
    failing.reads = true;
    // The retry gets real data: the failed attempt must not have left a block in the buffer that
    // looks filled.
    EXPECT_EQ(buffered.Read(out, sizeof out), 64);
    EXPECT_EQ(out[63], 1);
}

}  // namespace
