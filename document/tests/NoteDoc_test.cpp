// The note document: the attach record, the note header "note.note", the page-id lists and the
// attachment table with their files in the cache folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "NoteDoc/AttachedHandle.h"
#include "NoteDoc/NoteCacheFiles.h"
#include "NoteDoc/NoteCacheFolder.h"
#include "NoteDoc/NoteHeader.h"
#include "NoteDoc/NoteLoad.h"
#include "NoteDoc/NotePageLoad.h"
#include "kavel_test/Files.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/Error.h"
#include "orvi/String.h"

using namespace Orvi;
using kavel_test::Str;
using kavel_test::Utf8;

namespace {

void OnAdd(PageDoc*, const ObjectList*, int) {}
void OnChange(PageDoc*, ObjectBase*, int) {}
void OnSaved(NoteDocImpl*, bool) {}

template <class T>
T* Fake(intptr_t value) {
    return reinterpret_cast<T*>(value);
}

TEST(AttachRecordTest, NewRecordHasTheDefaults) {
    AttachedHandle record;
    EXPECT_EQ(record.historyManager, nullptr);
    EXPECT_EQ(record.mediaFileManager, nullptr);
    EXPECT_EQ(record.GetInternalDirectory(), nullptr);
    EXPECT_EQ(record.GetPageId(), nullptr);
    EXPECT_EQ(record.layerId, -1);
    EXPECT_EQ(record.historyManagerId, -1);
    EXPECT_EQ(record.pageWidth, 0);
    ASSERT_NE(record.objectCallbacks, nullptr);
    EXPECT_EQ(record.objectCallbacks->page, nullptr);
    EXPECT_EQ(record.objectCallbacks->onChangeObject, nullptr);
    EXPECT_FALSE(record.readOnly);
}

TEST(AttachRecordTest, CopyOwnsItsStringsAndCallbackBlock) {
    auto note = std::make_unique<AttachedHandle>();
    note->mediaFileManager = Fake<MediaFileManager>(0x1000);
    note->historyManager = Fake<HistoryManager>(0x2000);
    note->stringIDManager = Fake<StringIDManager>(0x3000);
    note->noteBody = Fake<NoteDocImpl>(0x4000);
    note->SetInternalDirectory(Str("/cache/OrviSDK30/KVX_0000000001").get());
    note->SetCacheFolderName(Str("KVX_0000000001").get());
    note->SetPageId(Str("page-1").get());
    note->noteWidth = 1080;
    note->noteHeight = 1920.5f;
    note->orientation = 1;
    note->rotation = 90;
    note->layerId = 3;
    note->historyManagerId = 7;
    note->onPageSaved = OnSaved;
    note->threadId = 42;
    note->readOnly = true;
    note->objectCallbacks->page = Fake<PageDoc>(0x5000);
    note->objectCallbacks->onAddObject = OnAdd;
    note->objectCallbacks->onChangeObject = OnChange;

    AttachedHandle page;
    page.CopyFrom(*note);
    const String* folderBefore = note->GetInternalDirectory();
    EXPECT_NE(page.GetInternalDirectory(), folderBefore);
    EXPECT_NE(page.objectCallbacks.get(), note->objectCallbacks.get());
    note.reset();  // the note's record goes right after the attach

    EXPECT_EQ(Utf8(page.GetInternalDirectory()), "/cache/OrviSDK30/KVX_0000000001");
    EXPECT_EQ(Utf8(page.GetCacheFolderName()), "KVX_0000000001");
    EXPECT_EQ(Utf8(page.GetPageId()), "page-1");
    EXPECT_EQ(page.mediaFileManager, Fake<MediaFileManager>(0x1000));
    EXPECT_EQ(page.historyManager, Fake<HistoryManager>(0x2000));
    EXPECT_EQ(page.stringIDManager, Fake<StringIDManager>(0x3000));
    EXPECT_EQ(page.noteBody, Fake<NoteDocImpl>(0x4000));
    EXPECT_EQ(page.noteWidth, 1080);
    EXPECT_EQ(page.noteHeight, 1920.5f);
    EXPECT_EQ(page.orientation, 1);
    EXPECT_EQ(page.rotation, 90);
    EXPECT_EQ(page.layerId, 3);
    EXPECT_EQ(page.historyManagerId, 7);
    EXPECT_EQ(page.onPageSaved, &OnSaved);
    EXPECT_EQ(page.threadId, 42u);
    EXPECT_TRUE(page.readOnly);
    EXPECT_EQ(page.objectCallbacks->page, Fake<PageDoc>(0x5000));
    EXPECT_EQ(page.objectCallbacks->onAddObject, &OnAdd);
    EXPECT_EQ(page.objectCallbacks->onRemoveObject, nullptr);
    EXPECT_EQ(page.objectCallbacks->onChangeObject, &OnChange);
}

TEST(AttachRecordTest, CopyingAgainReplacesAndNullStringsDelete) {
    AttachedHandle first, second, page;
    first.SetInternalDirectory(Str("/a").get());
    first.SetPageId(Str("p").get());
    first.pageWidth = 500;
    page.CopyFrom(first);
    second.SetInternalDirectory(Str("/b").get());  // no page id
    page.CopyFrom(second);
    EXPECT_EQ(Utf8(page.GetInternalDirectory()), "/b");
    EXPECT_EQ(page.GetPageId(), nullptr);
    EXPECT_EQ(page.pageWidth, 0);
    page.SetInternalDirectory(nullptr);
    EXPECT_EQ(page.GetInternalDirectory(), nullptr);
    page.CopyFrom(page);  // a copy onto itself changes nothing
    EXPECT_EQ(page.GetPageId(), nullptr);
}

TEST(AttachRecordTest, AddressIsPointerSized) {
    static_assert(sizeof(decltype(std::declval<AttachedHandle>().ToAddress())) == sizeof(void*));
    AttachedHandle record;
    const intptr_t address = record.ToAddress();
    EXPECT_NE(address, 0);
    EXPECT_EQ(AttachedHandle::FromAddress(address), &record);
}

}  // namespace

namespace {

using namespace Orvi::Doc;
using Orvi::ErrorCodes::E_FILE_CAN_NOT_OPEN;
using Orvi::ErrorCodes::E_INVALID_DATA;
using Orvi::ErrorCodes::E_UNKNOWN;

// Little-endian fields built one by one, independently of the library's writer.
struct Bytes {
    std::vector<uint8_t> b;
    Bytes& le(uint64_t v, int n) {
        for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    Bytes& u8(uint8_t v) { return le(v, 1); }
    Bytes& u16(uint16_t v) { return le(v, 2); }
    Bytes& u32(uint32_t v) { return le(v, 4); }
    Bytes& u64(uint64_t v) { return le(v, 8); }
    Bytes& f32(float v) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        return u32(u);
    }
    Bytes& f64(double v) {
        uint64_t u;
        std::memcpy(&u, &v, 8);
        return u64(u);
    }
    Bytes& str(const std::u16string& s) {
        u16(static_cast<uint16_t>(s.size()));
        for (char16_t c : s) u16(c);
        return *this;
    }
    Bytes& raw(const std::string& s) {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
};

const std::u16string kId = u"123e4567-e89b-12d3-a456-426614174000";

// A header of the given version: flags of the given sizes, then the fixed fields the version has,
// then the flexible bytes.
std::vector<uint8_t> Header(uint32_t version, uint32_t fields, const std::vector<uint8_t>& flexible,
                            uint8_t propertySize = 1, uint8_t fieldSize = 2,
                            const std::vector<uint8_t>& afterFixed = {}) {
    Bytes fixed;
    fixed.u32(version).str(kId).u32(7).u64(1000).u64(2000).u32(1080);
    if (version < 4) fixed.u16(2).str(u"p1").u16(0);
    if (version >= 5) fixed.f32(1920.0f);
    if (version >= 12) fixed.u32(12);
    fixed.b.insert(fixed.b.end(), afterFixed.begin(), afterFixed.end());
    Bytes head;
    head.u32(static_cast<uint32_t>(4 + 1 + propertySize + 1 + fieldSize + fixed.b.size()));
    head.u8(propertySize).le(0x02, propertySize).u8(fieldSize).le(fields, fieldSize);
    head.b.insert(head.b.end(), fixed.b.begin(), fixed.b.end());
    head.b.insert(head.b.end(), flexible.begin(), flexible.end());
    return head.b;
}

std::vector<uint8_t> AlwaysFields() {
    return Bytes().u32(2).u32(90).u32(0xFFFFFFFF).u64(5).b;
}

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

    const uint32_t flexible = 47 + 2 * 36;
    Bytes expected;
    expected.u32(flexible).u8(1).u8(0).u8(2).u16(0x380).u32(24).str(kId).u32(1).u64(111).u64(222);
    expected.u32(1080).f32(1920.0f).u32(12);
    expected.u32(0).u32(0).u32(0xFFFFFFFF).u64(0);
    EXPECT_EQ(bytes, expected.b);
    EXPECT_EQ(bytes.size(), flexible + 20u);
}

TEST(NoteHeaderFormatTest, EveryPropertyReadsBack) {
    NoteHeader header;
    header.propertyFlag = kPropertyTaggedPage | kPropertyAllTextOnly;
    header.id = kId;
    header.revision = 9;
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
    ASSERT_TRUE(WriteNoteHeader(header, true, true, &bytes));

    NoteHeader back;
    ASSERT_TRUE(ReadNoteHeader(bytes.data(), bytes.size(), false, &back));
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

    int64_t time = 0;
    ASSERT_TRUE(ReadNoteModifiedTime(bytes.data(), bytes.size(), &time));
    EXPECT_EQ(time, 1LL << 40);
}

TEST(NoteHeaderFormatTest, OptionalFieldsAreLeftOutByTheirConditions) {
    NoteHeader header;
    header.width = 10;
    header.longitude = 5.0;            // the latitude alone decides
    header.templateUri = u"";          // empty: not written
    header.appPatchName = u"ignored";  // no version: no patch name
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteNoteHeader(header, false, false, &bytes));
    NoteHeader back;
    back.templateUri = u"stale";
    ASSERT_TRUE(ReadNoteHeader(bytes.data(), bytes.size(), false, &back));
    EXPECT_EQ(back.fieldCheckFlag, 0x380u);
    EXPECT_EQ(back.templateUri, std::nullopt);  // bit clear: the URI is NULL
    EXPECT_EQ(back.id, u"");
}

TEST(NoteHeaderReaderTest, OlderVersionsAndLaterFixedFields) {
    NoteHeader v3;
    auto bytes = Header(3, 0x380, AlwaysFields());
    ASSERT_TRUE(ReadNoteHeader(bytes.data(), bytes.size(), false, &v3));
    EXPECT_EQ(v3.inlinePageIds, std::vector<std::u16string>{u"p1"});
    EXPECT_FALSE(v3.hasHeight);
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
    ASSERT_TRUE(ReadNoteHeader(bytes.data(), bytes.size(), false, &v11));
    EXPECT_EQ(v11.height, 1920.0f);
    EXPECT_FALSE(v11.hasMinFormatVersion);

    // A later version's extra fixed fields before the flexible area are skipped; flags of 4 bytes.
    NoteHeader v30;
    bytes = Header(30, 0x380, AlwaysFields(), 4, 4, Bytes().u64(0xDEADBEEF).b);
    ASSERT_TRUE(ReadNoteHeader(bytes.data(), bytes.size(), false, &v30));
    EXPECT_EQ(v30.lastEditedPageIndex, 2);
    EXPECT_EQ(v30.propertyFlag, 0x02u);

    // skipIdentity leaves id, revision and times alone.
    NoteHeader skipped;
    bytes = Header(24, 0x380, AlwaysFields());
    ASSERT_TRUE(ReadNoteHeader(bytes.data(), bytes.size(), true, &skipped));
    EXPECT_EQ(skipped.id, u"");
    EXPECT_EQ(skipped.revision, 0u);
    EXPECT_EQ(skipped.modifiedTime, 0);
    EXPECT_EQ(skipped.width, 1080);
}

TEST(NoteHeaderReaderTest, RefusesWhatItCannotHold) {
    auto patch = [](std::vector<uint8_t> b, size_t at, std::vector<uint8_t> with) {
        std::copy(with.begin(), with.end(), b.begin() + static_cast<long>(at));
        return b;
    };
    const auto good = Header(24, 0x380, AlwaysFields());
    const size_t flex = good.size() - 20;
    const size_t widthAt = 15 + 72 + 4 + 16;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        uint32_t code;
    };
    const Case cases[] = {
        {"property flag size 5", patch(good, 4, {5}), E_INVALID_DATA},
        {"property flag size 0", patch(good, 4, {0}), E_FILE_CAN_NOT_OPEN},
        {"id length 1025", patch(good, 13, {0x01, 0x04}), E_INVALID_DATA},
        {"width 0", patch(good, widthAt, {0, 0, 0, 0}), E_INVALID_DATA},
        {"flexible offset past the end", patch(good, 0, {0xFF, 0xFF, 0, 0}), E_FILE_CAN_NOT_OPEN},
        {"app name 0xFFFF", Header(24, 0x381, Bytes().u16(0xFFFF).b), E_INVALID_DATA},
        {"author name -2", Header(24, 0x384, Bytes().u16(0xFFFE).b), E_INVALID_DATA},
        {"author e-mail 1025", Header(24, 0x384, Bytes().u16(0xFFFF).u16(0).u16(1025).b),
         E_INVALID_DATA},
        {"extra data size 0", Header(24, 0x390, Bytes().u32(0).b), E_INVALID_DATA},
        {"extra data past the end", Header(24, 0x390, Bytes().u32(0x7FFFFFFF).u8(1).b),
         E_FILE_CAN_NOT_OPEN},
        {"template URI length 0", Header(24, 0x3C0, Bytes().u16(0).b), E_FILE_CAN_NOT_OPEN},
        {"template URI 1025", Header(24, 0x3C0, Bytes().u16(1025).b), E_INVALID_DATA},
    };
    for (const Case& c : cases) {
        NoteHeader header;
        Orvi::Error::SetError(0);
        EXPECT_FALSE(ReadNoteHeader(c.bytes.data(), c.bytes.size(), false, &header)) << c.what;
        EXPECT_EQ(Orvi::Error::GetError(), c.code) << c.what;
    }
    EXPECT_EQ(flex, 47u + 72u);
    // Every truncation of a full header fails as a short read.
    NoteHeader full;
    full.width = 1;
    full.appName = u"app";
    full.extraData = {9, 9};
    full.templateUri = u"t";
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteNoteHeader(full, true, false, &bytes));
    for (size_t n = 0; n < bytes.size(); ++n) {
        NoteHeader cut;
        ASSERT_FALSE(ReadNoteHeader(bytes.data(), n, false, &cut)) << n;
        EXPECT_EQ(Orvi::Error::GetError(), E_FILE_CAN_NOT_OPEN) << n;
    }
}

TEST(NoteHeaderReaderTest, ModifiedTimeProbe) {
    auto bytes = Header(24, 0x380, AlwaysFields());
    int64_t time = 0;
    ASSERT_TRUE(ReadNoteModifiedTime(bytes.data(), bytes.size(), &time));
    EXPECT_EQ(time, 2000);
    bytes[4] = 5;
    EXPECT_FALSE(ReadNoteModifiedTime(bytes.data(), bytes.size(), &time));
    EXPECT_EQ(Orvi::Error::GetError(), E_FILE_CAN_NOT_OPEN);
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
    EXPECT_EQ(bytes.size(), 224u);
    Bytes expected;
    expected.u16(3).str(kId).str(kId).str(kId);
    EXPECT_EQ(bytes, expected.b);
}

TEST(PageIdListTest, ReaderCases) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WritePageIdList({u"a", std::nullopt, u"", u"b"}, &bytes));
    std::vector<std::u16string> ids;
    ASSERT_TRUE(ReadPageIdList(bytes.data(), bytes.size(), &ids));
    EXPECT_EQ(ids, (std::vector<std::u16string>{u"a", u"b"}));  // empty ids are skipped

    const auto shortList = Bytes().u16(5).str(u"x").str(u"y").str(u"z").b;
    ids.clear();
    EXPECT_FALSE(ReadPageIdList(shortList.data(), shortList.size(), &ids));
    EXPECT_EQ(Orvi::Error::GetError(), E_FILE_CAN_NOT_OPEN);
    EXPECT_EQ(ids.size(), 3u);

    const auto longest = Bytes().u16(1).str(std::u16string(1024, u'q')).b;
    ids.clear();
    EXPECT_TRUE(ReadPageIdList(longest.data(), longest.size(), &ids));
    auto tooLong = Bytes().u16(1).u16(1025).b;
    tooLong.resize(tooLong.size() + 2050);
    EXPECT_FALSE(ReadPageIdList(tooLong.data(), tooLong.size(), &ids));
    EXPECT_EQ(Orvi::Error::GetError(), E_INVALID_DATA);

    const auto none = Bytes().u16(0).b;
    ids.clear();
    EXPECT_TRUE(ReadPageIdList(none.data(), none.size(), &ids));
    EXPECT_TRUE(ids.empty());
}

TEST(PageIdListTest, BackupIsReadOnlyForKeptFoldersAndReplacesAPartialRead) {
    kavel_test::TempDir dir;
    kavel_test::WriteBytes(dir / "pageIdInfo.dat", Bytes().u16(3).str(u"x").str(u"y").b);
    kavel_test::WriteBytes(dir / "pageIdInfo.dat.bak", Bytes().u16(2).str(u"p").str(u"q").b);
    std::vector<std::u16string> ids;
    EXPECT_FALSE(LoadPageIdList(dir.path(), kPageIdFile, false, &ids));
    ids.clear();
    ASSERT_TRUE(LoadPageIdList(dir.path(), kPageIdFile, true, &ids));
    EXPECT_EQ(ids, (std::vector<std::u16string>{u"p", u"q"}));

    // Written again: the old file becomes the backup.
    ASSERT_TRUE(SavePageIdList(dir.path(), kPageIdFile, {u"n"}));
    EXPECT_EQ(kavel_test::ReadBytes(dir / "pageIdInfo.dat"), Bytes().u16(1).str(u"n").b);
    EXPECT_EQ(kavel_test::ReadBytes(dir / "pageIdInfo.dat.bak"),
              Bytes().u16(3).str(u"x").str(u"y").b);
}

TEST(AttachTableTest, KeysInByteOrderWithTheirNul) {
    AttachTable table{{"b", u"2.pdf"}, {"a", u"1.txt"}};
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteAttachTable(table, &bytes));
    Bytes expected;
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
        AttachTable left;
    };
    const Case cases[] = {
        {"empty file name", Bytes().u16(1).u16(2).raw(a).u16(0).b, true, 0, {{"a", u""}}},
        {"first of a key stays",
         Bytes().u16(2).u16(2).raw(a).str(u"1").u16(2).raw(a).str(u"2").b,
         true,
         0,
         {{"a", u"1"}}},
        {"key size 0",
         Bytes().u16(2).u16(2).raw(a).str(u"1").u16(0).b,
         false,
         E_UNKNOWN,
         {{"a", u"1"}}},
        {"key size 1025", Bytes().u16(1).u16(1025).b, false, E_INVALID_DATA, {}},
        {"name leaves the folder",
         Bytes().u16(1).u16(2).raw(a).str(u"../note.note").b,
         false,
         E_INVALID_DATA,
         {}},
        {"name with a separator",
         Bytes().u16(1).u16(2).raw(a).str(u"x/y").b,
         false,
         E_INVALID_DATA,
         {}},
        {"name cut short",
         Bytes().u16(1).u16(2).raw(a).u16(4).u16('x').b,
         false,
         E_FILE_CAN_NOT_OPEN,
         {}},
    };
    for (const Case& c : cases) {
        AttachTable table;
        EXPECT_EQ(ReadAttachTable(c.bytes.data(), c.bytes.size(), &table), c.ok) << c.what;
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
    ASSERT_TRUE(WriteNoteCacheFile(file, {'n', 'e', 'w'}));
    EXPECT_EQ(kavel_test::ReadFile(file), "new");
    EXPECT_EQ(kavel_test::ReadFile(file + ".bak"), "old");
    ASSERT_TRUE(MakeBackupFile(file));
    EXPECT_FALSE(kavel_test::Exists(file));
    EXPECT_EQ(kavel_test::ReadFile(file + ".bak"), "new");
    ASSERT_TRUE(RestoreBackupFile(file));
    EXPECT_EQ(kavel_test::ReadFile(file), "new");
    EXPECT_FALSE(RestoreBackupFile(file));

    ASSERT_TRUE(MakeNoMediaFile(dir.path()));
    EXPECT_TRUE(kavel_test::Exists(dir / ".nomedia"));
    EXPECT_TRUE(MakeAttachDirectory(dir.path(), true));
    EXPECT_FALSE(kavel_test::Exists(dir / "attach"));
    ASSERT_TRUE(MakeAttachDirectory(dir.path(), false));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "attach"));
    EXPECT_TRUE(MakeAttachDirectory(dir.path(), false));
    EXPECT_FALSE(MakeNoMediaFile(dir / "missing"));
    EXPECT_EQ(Orvi::Error::GetError(), E_FILE_CAN_NOT_OPEN);

    // The attachment table round trip through its file; an empty table writes nothing.
    ASSERT_TRUE(SaveAttachTable(dir.path(), {}));
    EXPECT_FALSE(kavel_test::Exists(dir / "attach/attachInfo.dat"));
    ASSERT_TRUE(SaveAttachTable(dir.path(), {{"k", u"f.bin"}}));
    AttachTable back;
    ASSERT_TRUE(LoadAttachTable(dir.path(), &back));
    EXPECT_EQ(back, (AttachTable{{"k", u"f.bin"}}));

    // The modified-time probe reads the folder's header.
    NoteHeader header;
    header.width = 5;
    header.modifiedTime = 4242;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteNoteHeader(header, false, false, &bytes));
    ASSERT_TRUE(WriteNoteCacheFile(file, bytes));
    int64_t time = 0;
    ASSERT_TRUE(GetModifiedTime(dir.path(), &time));
    EXPECT_EQ(time, 4242);
    EXPECT_FALSE(GetModifiedTime(dir / "missing", &time));
}

}  // namespace

namespace {

TEST(NoteCoverPathTest, OnlyAPlainCoverInTheFolder) {
    kavel_test::TempDir dir;
    kavel_test::WriteFile(dir / "cover.png", "png");
    std::string path;
    Orvi::Error::SetError(0);
    EXPECT_FALSE(Orvi::Doc::GetCoverImagePath(dir.path(), "", &path));
    EXPECT_EQ(Orvi::Error::GetError(), 0u);  // no cover is no failure
    ASSERT_TRUE(Orvi::Doc::GetCoverImagePath(dir.path(), "cover.png", &path));
    EXPECT_EQ(path, dir / "cover.png");
    EXPECT_FALSE(Orvi::Doc::GetCoverImagePath(dir.path(), "missing.png", &path));
    EXPECT_EQ(Orvi::Error::GetError(), Orvi::ErrorCodes::E_FILE_CAN_NOT_OPEN);
    for (const char* name : {"../cover.png", "note.note", "a/b.png", "1.page"}) {
        EXPECT_FALSE(Orvi::Doc::GetCoverImagePath(dir.path(), name, &path)) << name;
        EXPECT_EQ(Orvi::Error::GetError(), Orvi::ErrorCodes::E_INVALID_DATA) << name;
    }
}

}  // namespace

namespace {

using Orvi::Doc::CacheFolderAction;
using Orvi::Doc::CacheFolderFacts;

TEST(NoteCacheFolderTest, EveryOutcomeOfTheOpen) {
    struct Row {
        const char* what;
        CacheFolderFacts facts;
        CacheFolderAction action;
        bool recovered;
        bool nameWithLastEdited;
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
    std::filesystem::create_symlink(dir / "outside", source + "/link");

    ASSERT_TRUE(Orvi::Doc::CopyNoteDirectory(dir / "KVX_1@5", source));
    EXPECT_EQ(kavel_test::ReadFile(dir / "KVX_1@5/note.note"), "n");
    EXPECT_EQ(kavel_test::ReadFile(dir / "KVX_1@5/media/i.png"), "i");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "KVX_1@5/canvas/p1"));
    EXPECT_FALSE(kavel_test::Exists(dir / "KVX_1@5/canvas/p1/history"));
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "KVX_1@5/link"));
    EXPECT_FALSE(kavel_test::Exists(dir / "KVX_1@5/link"));

    // An existing destination is neither written nor removed.
    kavel_test::WriteFile(dir / "KVX_1@5/mine", "keep");
    EXPECT_FALSE(Orvi::Doc::CopyNoteDirectory(dir / "KVX_1@5", source));
    EXPECT_EQ(kavel_test::ReadFile(dir / "KVX_1@5/mine"), "keep");
    EXPECT_FALSE(Orvi::Doc::CopyNoteDirectory(dir / "x", dir / "missing"));
    EXPECT_FALSE(kavel_test::Exists(dir / "x"));
}

TEST(NoteCacheFolderTest, LastEditedTimeIsTheListsModificationTime) {
    kavel_test::TempDir dir;
    EXPECT_EQ(Orvi::Doc::GetLastEditedTime(dir.path()), 0);
    kavel_test::WriteFile(dir / "pageIdInfo.dat", "xx");
    const timespec times[2] = {{1000, 0}, {4102444800LL, 250000}};  // past 2038
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "pageIdInfo.dat").c_str(), times, 0), 0);
    EXPECT_EQ(Orvi::Doc::GetLastEditedTime(dir.path()), 4102444800LL * 1000000 + 250);
    // An empty list takes the time of its backup.
    kavel_test::WriteFile(dir / "pageIdInfo.dat", "");
    kavel_test::WriteFile(dir / "pageIdInfo.dat.bak", "b");
    const timespec older[2] = {{1000, 0}, {2000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "pageIdInfo.dat.bak").c_str(), older, 0), 0);
    EXPECT_EQ(Orvi::Doc::GetLastEditedTime(dir.path()), 2000LL * 1000000);
}

}  // namespace

namespace {

// A cache folder written by the library's own writers.
struct CacheFolder {
    kavel_test::TempDir dir;
    void Write(const NoteHeader& header, const std::vector<NoteString>& pages) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(WriteNoteHeader(header, false, (header.fieldCheckFlag & kFieldAttachment) != 0,
                                    &bytes));
        kavel_test::WriteBytes(dir / "note.note", bytes);
        ASSERT_TRUE(SavePageIdList(dir.path(), kPageIdFile, pages));
    }
};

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
    header.fieldCheckFlag = kFieldAttachment;
    folder.Write(header, {u"p1", u"p2"});
    ASSERT_TRUE(SavePageIdList(folder.dir.path(), kTemplatePageIdFile, {u"t1"}));
    std::filesystem::create_directory(folder.dir / "attach");
    kavel_test::WriteBytes(folder.dir / "attach/attachInfo.dat",
                           Bytes().u16(1).u16(2).raw(std::string("a\0", 2)).str(u"../note.note").b);

    NoteLoadResult result;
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
    ASSERT_TRUE(LoadNoteFiles(folder.dir.path(), {}, 0, &noTemplates));
    EXPECT_TRUE(noTemplates.templatePageIds.empty());
    std::filesystem::remove(folder.dir / "pageIdInfo.dat");
    std::filesystem::remove(folder.dir / "pageIdInfo.dat.bak");
    NoteLoadResult missing;
    EXPECT_FALSE(LoadNoteFiles(folder.dir.path(), {}, 0, &missing));
}

TEST(NoteLoadTest, WidthScalingAndRotation) {
    CacheFolder folder;
    NoteHeader header = Stored(500, 700);
    header.rotation = 270;
    folder.Write(header, {u"p"});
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
    kavel_test::WriteBytes(folder.dir / "note.note", Header(3, 0x380, AlwaysFields()));
    NoteLoadResult result;
    ASSERT_TRUE(LoadNoteFiles(folder.dir.path(), {}, 0, &result));
    EXPECT_EQ(result.pageIds, std::vector<std::u16string>{u"p1"});
    // 1080 x 5760 is above the area cap: scaled down with its proportions.
    EXPECT_LE(double(result.width) * result.height, 4096000.0);
    EXPECT_NEAR(result.height / result.width, 5.333334, 0.01);
    EXPECT_EQ(result.height, std::floor(result.height));
}

}  // namespace

namespace {

TEST(NoteCloseTest, FolderSizeAndItsFile) {
    kavel_test::TempDir dir;
    std::filesystem::create_directories(dir / "note/media");
    kavel_test::WriteFile(dir / "note/note.note", std::string(100, 'n'));
    kavel_test::WriteFile(dir / "note/media/a.png", std::string(23, 'a'));
    kavel_test::WriteFile(dir / "big", std::string(5000, 'b'));
    std::filesystem::create_symlink(dir / "big", dir / "note/link");
    EXPECT_EQ(Orvi::Doc::GetDirectorySize(dir / "note"), 123);
    EXPECT_EQ(Orvi::Doc::GetDirectorySize(dir / "missing"), 0);
    ASSERT_TRUE(Orvi::Doc::WriteCacheSize(dir / "note"));
    EXPECT_EQ(kavel_test::ReadBytes(dir / "note/size.data"), Bytes().u32(123).b);
    // A folder beyond 32 bits saturates instead of wrapping.
    const std::string sparse = dir / "note/huge";
    FILE* f = std::fopen(sparse.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(::ftruncate(::fileno(f), 5LL << 30), 0);
    std::fclose(f);
    EXPECT_EQ(Orvi::Doc::GetDirectorySize(dir / "note"), INT32_MAX);
}

TEST(NoteCloseTest, RemovesOnlyItsOwnFolder) {
    kavel_test::TempDir dir;
    std::filesystem::create_directories(dir / "OrviSDK30/KVX_1/media");
    kavel_test::WriteFile(dir / "keep", "k");
    const std::string root = dir / "OrviSDK30";
    for (const char* name : {"", ".", "..", "../x", "a/b", "a\\b"}) {
        EXPECT_FALSE(Orvi::Doc::RemoveCacheFolder(root, name)) << name;
        EXPECT_EQ(Orvi::Error::GetError(), Orvi::ErrorCodes::E_INVALID_ARG);
    }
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
    std::vector<std::string> files;
    bool LoadPageHeader(const std::u16string&, const std::string& pageFile) override {
        files.push_back(pageFile);
        return kavel_test::Exists(pageFile) && kavel_test::ReadFile(pageFile).rfind("PAGE", 0) == 0;
    }
};

TEST(NotePageLoadTest, ABrokenPageIsReportedAndKept) {
    kavel_test::TempDir dir;
    kavel_test::WriteFile(dir / "p1.page", "PAGE1");
    kavel_test::WriteFile(dir / "p2.page", "garbage");
    kavel_test::WriteFile(dir / "p3.page", "PAGE3");
    kavel_test::WriteFile(dir / "x.page", "PAGE-outside");
    const std::vector<std::u16string> ids = {u"p1", u"p2", u"p3", u"../x"};
    FakePageLoader again;
    Orvi::Doc::PageLoadOutcome found;
    EXPECT_FALSE(Orvi::Doc::LoadPages(dir / "missing", {u"p1"}, again, &found));

    FakePageLoader inPlace;
    Orvi::Doc::PageLoadOutcome result;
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

TEST(NotePageLoadTest, ReadOnlyCacheCopyAndRecovery) {
    kavel_test::TempDir dir;
    const std::string writable = dir / "KVX_1";
    const std::string readOnly = writable + "@" + Orvi::Doc::HexTime(4242);
    std::filesystem::create_directories(readOnly + "/media");
    NoteHeader header;
    header.width = 10;
    header.modifiedTime = 4242;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteNoteHeader(header, false, false, &bytes));
    kavel_test::WriteBytes(readOnly + "/note.note", bytes);
    kavel_test::WriteFile(readOnly + "/state.dat", std::string("\x01\0\0\0", 4));

    EXPECT_FALSE(Orvi::Doc::CopyReadOnlyCache(writable, 4243, false));  // another version
    EXPECT_FALSE(Orvi::Doc::CopyReadOnlyCache(writable, 4242, true));   // its changes ignored
    EXPECT_FALSE(kavel_test::Exists(writable));
    ASSERT_TRUE(Orvi::Doc::CopyReadOnlyCache(writable, 4242, false));
    EXPECT_EQ(kavel_test::ReadBytes(writable + "/note.note"), bytes);

    kavel_test::WriteFile(writable + "/p1.page", "1");
    kavel_test::WriteFile(writable + "/p2.page", "2");
    kavel_test::WriteFile(writable + "/pageIdInfo.dat", "l");
    kavel_test::WriteFile(writable + "/media/mediaInfo.dat", "m");
    kavel_test::WriteFile(dir / "note.page", "outside");
    EXPECT_FALSE(Orvi::Doc::RecoverCacheFiles(writable, {u"../note"}, false));
    EXPECT_TRUE(kavel_test::Exists(dir / "note.page"));
    ASSERT_TRUE(Orvi::Doc::RecoverCacheFiles(writable, {}, false));  // nothing saved since
    EXPECT_TRUE(kavel_test::Exists(writable + "/pageIdInfo.dat"));
    ASSERT_TRUE(Orvi::Doc::RecoverCacheFiles(writable, {u"p2"}, false));
    EXPECT_TRUE(kavel_test::Exists(writable + "/p1.page"));
    EXPECT_FALSE(kavel_test::Exists(writable + "/p2.page"));
    EXPECT_FALSE(kavel_test::Exists(writable + "/pageIdInfo.dat"));
    EXPECT_FALSE(kavel_test::Exists(writable + "/media/mediaInfo.dat"));
    EXPECT_FALSE(Orvi::Doc::RecoverCacheFiles(writable, {}, true));  // the lists are gone
    EXPECT_EQ(Orvi::Error::GetError(), Orvi::ErrorCodes::E_FILE_CAN_NOT_OPEN);
}

}  // namespace
