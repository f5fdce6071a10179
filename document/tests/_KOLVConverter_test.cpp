// Legacy memo files: recognising the EKT block at the end of a file, reading the application
// name and version from it, and what the closed-note queries make of such a file.
#include <glog/logging.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "KolvMemoWriter.h"
#include "_Common/DocLog.h"
#include "_KOLVConverter/KOLVConverter.h"
#include "_KOLVFile/KOLVMemo.h"
#include "kavel_test/Files.h"
#include "kavel_test/LogCapture.h"
#include "kavel_test/Shell.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/ByteReader.h"
#include "orvi/ByteWriter.h"
#include "orvi/Error.h"
#include "orvi/File.h"
#include "orvi/List.h"
#include "orvi/Log.h"
#include "orvi/NoteDoc.h"
#include "orvi/NoteFile.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectStroke.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"
#include "orvi/System.h"

using namespace Orvi;
using namespace kavel_test;

namespace {

// The counts are bytes after the escapes are resolved: 3 for EKT, 1 for 0xEE and 11 for the rest
// make 15, and the end marker is 3 + 2 + 7 = 12. The start marker's length also shifts every
// header offset in Build, so the two must change together.
const std::string kStartMarker("EKT\xEEVELMORA EKT", 15);
const std::string kEndMarker("EKT\xFF\xFFVelmora", 12);

// Writes one 16-bit unit per character with neither a length nor a terminator. The caller stores
// the length, because the title keeps its length in the header while the application and version
// names carry a 16-bit length right in front. Input must be plain ASCII, since a negative char
// would widen to 0xFFxx.
void KolvUnits(ByteWriter& w, const std::string& ascii) {
    for (char c : ascii) w.u16(static_cast<uint16_t>(c));
}

// Describes one memo for Build, with defaults that form a readable file. A test changes the one
// field it is about and leaves the rest, so a different answer can be traced to that field. Sizes
// kept here are declared sizes, and Build may declare more than it writes.
struct Memo {
    std::string host = std::string("\x89PNG host picture bytes", 23);
    uint8_t appVersion = 1;
    uint8_t nameFlag = 1;
    std::vector<uint32_t> stickers = {5, 0, 12};
    uint32_t objectBytes = 40;
    uint32_t bgPicture = 33;
    int8_t audioKind = 3;
    uint32_t bgAudio = 17;
    std::string title = "My memo";
    std::string appName = "Memo Pad";
    uint16_t major = 3, minor = 14;
    std::string versionName = "3.14b";
    bool goodStartMarker = true;
    int32_t lengthDelta = 0;  // added to the stored data length
};

// host content, then the EKT block: start marker, 89-byte header, body, trailer.
std::string Build(const Memo& m) {
    std::vector<uint8_t> block;
    ByteWriter w(block);
    const std::string marker = m.goodStartMarker ? kStartMarker : std::string(15, 'x');
    w.bytes(marker.data(), marker.size());
    std::vector<uint8_t> header(89, 0);
    // Offsets count from the first byte of the start marker, while the header array begins after
    // those 15 bytes, hence the subtraction: offset 26 lands in header[11] to header[14]. Bytes go
    // out lowest first, whatever the byte order of the machine running the test.
    auto put32 = [&header](int offset, uint32_t v) {
        for (int i = 0; i < 4; ++i) header[offset - 15 + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    header[0] = m.appVersion;  // offset 15
    header[1] = 17;            // revision
    header[2] = 1;             // pages
    put32(26, m.bgPicture);
    // The sticker count takes a single byte, as does the title length below, so a test memo can
    // hold at most 255 of either before the cast wraps and the header disagrees with the body.
    header[30 - 15] = static_cast<uint8_t>(m.stickers.size());
    // The object size sits in the upper 29 bits of this field, above three low bits left at zero.
    // The default 40 is stored as 320, and 0x1FFFFFFF is the largest size that survives the shift,
    // becoming 0xFFFFFFF8.
    put32(36, m.objectBytes << 3);
    header[46 - 15] = static_cast<uint8_t>(m.audioKind);
    put32(48, m.bgAudio);
    header[52 - 15] = static_cast<uint8_t>(m.title.size());
    header[56 - 15] = m.nameFlag;
    w.bytes(header.data(), header.size());
    // Sizes too large for a test file are declared but their bytes are not there.
    constexpr uint32_t kWritten = 1u << 20;
    if (m.objectBytes < kWritten) block.insert(block.end(), m.objectBytes, 0x0B);
    block.insert(block.end(), m.bgPicture, 0x0C);
    // Each sticker is its own size followed by that many bytes, so a reader must step through them
    // one by one to reach what comes next. The defaults 5, 0 and 12 take 9 + 4 + 16 = 29 bytes,
    // and the empty sticker still costs its four size bytes.
    for (uint32_t size : m.stickers) {
        w.u32(size);
        if (size < kWritten) block.insert(block.end(), size, 0x05);
    }
    block.insert(block.end(), m.bgAudio, 0x0A);
    KolvUnits(w, m.title);
    // With the flag at zero the whole application section is absent, not just empty. An empty name
    // with the flag set still writes its zero length, followed by the major and minor numbers.
    if (m.nameFlag) {
        w.u16(static_cast<uint16_t>(m.appName.size()));
        KolvUnits(w, m.appName);
        w.u16(m.major);
        w.u16(m.minor);
        w.u16(static_cast<uint16_t>(m.versionName.size()));
        KolvUnits(w, m.versionName);
    }
    block.insert(block.end(), 7, 0x00);  // later sections
    // The stored length is the whole block, trailer included, less 20. For the default memo the
    // block is 278 bytes before its 16-byte trailer, so 278 + 16 - 20 = 274 is stored. A reader
    // adds the 20 back and counts 294 bytes from the end of the file to find the start marker. The
    // delta spoils this sum on purpose.
    const int32_t length = static_cast<int32_t>(block.size() + 16 - 20) + m.lengthDelta;
    // The trailer is the length and then the end marker, 4 + 12 = 16 bytes. It has to be the last
    // thing in the file, because the block is located from the end and whatever stands in front of
    // it is host content.
    w.i32(length);
    w.bytes(kEndMarker.data(), kEndMarker.size());
    return m.host + std::string(block.begin(), block.end());
}

TEST(KOLV, RecognisesAMemoAndReadsItsApplication) {
    TempDir dir;
    const Memo memo;
    WriteFile(dir / "memo.jpg", Build(memo));
    const auto path = Str(dir / "memo.jpg");
    EXPECT_TRUE(IsKolvFile(path.get()));
    // The file is 23 host bytes plus a block of 294, 317 in all, and 317 - 294 gives back 23. The
    // answer is therefore the size of the host picture as well as the offset of the start marker.
    EXPECT_EQ(FindEKTData(path.get()), static_cast<int>(memo.host.size()));

    String name;
    name.Construct();
    ASSERT_TRUE(Kolv::GetAppName(path.get(), &name));
    EXPECT_EQ(Utf8(name), "Memo Pad");
    int major = 0, minor = 0;
    String version;
    version.Construct();
    ASSERT_TRUE(Kolv::GetAppVersion(path.get(), &major, &minor, &version));
    EXPECT_EQ(major, 3);
    EXPECT_EQ(minor, 14);
    EXPECT_EQ(Utf8(version), "3.14b");
    // Each output of GetAppVersion may be null, so a caller can ask for just the parts it wants,
    // or merely whether a version can be read.
    EXPECT_TRUE(Kolv::GetAppVersion(path.get(), nullptr, nullptr, nullptr));

    // Background audio is skipped only for audio kinds 2 to 11.
    Memo noAudioKind;
    noAudioKind.audioKind = 0;
    noAudioKind.bgAudio = 0;
    WriteFile(dir / "m2.jpg", Build(noAudioKind));
    ASSERT_TRUE(Kolv::GetAppName(Str(dir / "m2.jpg").get(), &name));
    EXPECT_EQ(Utf8(name), "Memo Pad");
}

TEST(KOLV, AnEmptyVersionNameLeavesTheCallersText) {
    TempDir dir;
    Memo memo;
    // A zero-length version name is still a successful read. The output string is left untouched,
    // so a caller that reuses a string has to clear it first if it wants to tell the two cases
    // apart. The application name behaves the other way round, as the next test shows.
    memo.versionName.clear();
    WriteFile(dir / "m.bin", Build(memo));
    String version;
    version.Construct("given");
    int major = 0, minor = 0;
    ASSERT_TRUE(Kolv::GetAppVersion(Str(dir / "m.bin").get(), &major, &minor, &version));
    EXPECT_EQ(Utf8(version), "given");
    EXPECT_EQ(major, 3);
    EXPECT_EQ(minor, 14);
}

TEST(KOLV, AnEmptyApplicationNameReadsAsEmpty) {
    TempDir dir;
    Memo memo;
    memo.appName.clear();
    WriteFile(dir / "m.bin", Build(memo));
    String name;
    // The string starts with text so that the test can see it being cleared. A fresh empty string
    // would pass even if GetAppName wrote nothing.
    name.Construct("stale");
    ASSERT_TRUE(Kolv::GetAppName(Str(dir / "m.bin").get(), &name));
    EXPECT_TRUE(name.IsEmpty());
    int major = 0;
    // Reading the version has to step over the name's zero length first. Getting 3 here shows that
    // the two bytes of the length were consumed and no character was expected after them.
    ASSERT_TRUE(Kolv::GetAppVersion(Str(dir / "m.bin").get(), &major, nullptr, nullptr));
    EXPECT_EQ(major, 3);
}

TEST(KOLV, FilesThatAreNoMemos) {
    TempDir dir;
    // One file together with what both recognisers say about it. IsKolvFile gives a plain yes or
    // no, while FindEKTData also leaves an error code and a log line, which differ by the reason
    // for the refusal.
    struct Case {
        const char* name;
        std::string bytes;
        bool kolv;        // IsKolvFile
        int find;         // FindEKTData: -1 or the offset
        uint32_t code;    // error after FindEKTData
        const char* log;  // logged by FindEKTData
    };
    // The true length is 274. Adding 1000 gives 1274, more than the 317 bytes of the file, so the
    // block would begin before the file does. Subtracting 100000 gives -99726, which is reported
    // with a different error code.
    Memo tooLong;
    tooLong.lengthDelta = 1000;
    Memo negative;
    negative.lengthDelta = -100000;
    Memo exact;
    // Without host content the block starts at offset 0. This is a valid answer, so callers of
    // FindEKTData must compare with -1 and not treat zero as failure.
    exact.host.clear();
    const Case cases[] = {
        {"plain picture", std::string(300, 'p'), false, -1, Error::E_UNSUPPORTED_TYPE,
         "false - Is Not EKT File!!"},
        {"shorter than a trailer", "EKT", false, -1, Error::E_UNSUPPORTED_TYPE, nullptr},
        {"length past the start", Build(tooLong), false, -1, Error::E_UNSUPPORTED_TYPE,
         "Not EKT File(Not enough data size)"},
        {"negative length", Build(negative), false, -1, Error::E_OUT_OF_RANGE,
         "mDataLen is over long size"},
        {"block is the whole file", Build(exact), true, 0, 0, "Success"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir / "f.bin", c.bytes);
        const auto path = Str(dir / "f.bin");
        EXPECT_EQ(IsKolvFile(path.get()), c.kolv);
        // The capture and the error reset come after IsKolvFile, which can set an error itself, as
        // the short file below shows. What is checked from here on then belongs to FindEKTData.
        LogCapture log(Doc::kLogVerbosity);
        Error::SetError(0);
        EXPECT_EQ(FindEKTData(path.get()), c.find);
        EXPECT_EQ(Error::GetError(), c.code);
        EXPECT_TRUE(LogCapture::Has("FindEKTData"));
        if (c.log) {
            EXPECT_TRUE(LogCapture::Has(c.log));
        }
    }
    // A file too short for a trailer gives E_INVALID_STATE from IsKolvFile but E_UNSUPPORTED_TYPE
    // from FindEKTData in the table above. Code that looks at the error must know which of the two
    // it called.
    Error::SetError(0);
    WriteFile(dir / "short.bin", "EKT");
    EXPECT_FALSE(IsKolvFile(Str(dir / "short.bin").get()));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    EXPECT_FALSE(IsKolvFile(nullptr));
    EXPECT_FALSE(IsKolvFile(Str(dir / "missing").get()));
    EXPECT_EQ(FindEKTData(Str(dir / "missing").get()), -1);
}

TEST(KOLV, ReaderFailuresAreLogged) {
    TempDir dir;
    // A memo that is recognised by its trailer but fails further in. Both readers walk the same
    // path through the block, so each case names the same failing step twice, once with each
    // method's own prefix in the log.
    struct Case {
        const char* name;
        Memo memo;
        const char* nameLog;
        const char* versionLog;
    };
    Memo noName;
    noName.nameFlag = 0;
    Memo badMarker;
    badMarker.goodStartMarker = false;
    Memo hugeSticker;
    // The sticker declares almost 2 GB. Build writes just its four size bytes, so the readers must
    // notice that the skip leads past the end instead of reading on from wherever they land.
    hugeSticker.stickers = {0x7FFFFFF0u};
    Memo hugeObjects;
    // This is the largest size the 29-bit field can hold. The readers use it to jump over the
    // objects, so the jump itself fails before any later section is looked at.
    hugeObjects.objectBytes = 0x1FFFFFFF;
    const Case cases[] = {
        {"no application name", noName, "GetAppName - There is no App name",
         "GetAppVersion - There is no App name"},
        {"wrong start marker", badMarker, "GetAppName - __CheckMarker fail",
         "GetAppVersion - __CheckMarker fail"},
        {"sticker past the end", hugeSticker, "GetAppName - fseek stickerSize fail",
         "GetAppVersion - fseek stickerSize fail"},
        {"objects past the end", hugeObjects, "GetAppName - Seek firstDataOffset fail",
         "GetAppVersion - Seek firstDataOffset fail"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir / "m.bin", Build(c.memo));
        const auto path = Str(dir / "m.bin");
        LogCapture log(Doc::kLogVerbosity);
        String name;
        // The text is set beforehand to prove that a failed read leaves the caller's string as it
        // was. Each of the four cases fails before a name has been obtained.
        name.Construct("kept");
        EXPECT_FALSE(Kolv::GetAppName(path.get(), &name));
        EXPECT_TRUE(LogCapture::Has(c.nameLog));
        EXPECT_EQ(Utf8(name), "kept");
        int major = -1;
        EXPECT_FALSE(Kolv::GetAppVersion(path.get(), &major, nullptr, nullptr));
        EXPECT_TRUE(LogCapture::Has(c.versionLog));
    }
    LogCapture log(Doc::kLogVerbosity);
    WriteFile(dir / "p.bin", std::string(100, 'p'));
    String name;
    name.Construct();
    EXPECT_FALSE(Kolv::GetAppName(Str(dir / "p.bin").get(), &name));
    EXPECT_TRUE(LogCapture::Has("It is not a KOLV file format"));
    EXPECT_FALSE(Kolv::GetAppName(nullptr, &name));
    EXPECT_TRUE(LogCapture::Has("(filePath == NULL)"));
    EXPECT_FALSE(Kolv::GetAppName(Str(dir / "p.bin").get(), nullptr));
    EXPECT_TRUE(LogCapture::Has("(appName == NULL)"));
}

TEST(KOLV, NoteFileQueriesAnswerForMemos) {
    TempDir dir;
    const Memo memo;
    const std::string bytes = Build(memo);
    WriteFile(dir / "memo.jpg", bytes);
    const auto path = Str(dir / "memo.jpg");
    {
        LogCapture log(Doc::kLogVerbosity);
        EXPECT_TRUE(NoteFile::IsValid(path.get()));
        EXPECT_TRUE(LogCapture::Has("IsValid - It is a KOLV file."));
    }
    // All memos in this test report format version 3 from the note query, although the memo's own
    // application version is 3.14. The two numbers come from different places, and their likeness
    // here is a coincidence of the defaults.
    EXPECT_EQ(NoteFile::GetFormatVersion(path.get()), 3u);
    String name;
    name.Construct();
    ASSERT_TRUE(NoteFile::GetAppName(path.get(), &name));
    EXPECT_EQ(Utf8(name), "Memo Pad");
    int major = 0, minor = 0;
    ASSERT_TRUE(NoteFile::GetAppVersion(path.get(), &major, &minor, nullptr));
    EXPECT_EQ(major, 3);
    EXPECT_EQ(minor, 14);
    // Removing the memo keeps the picture it was stored behind.
    ASSERT_TRUE(NoteFile::RemoveNote(path.get()));
    // Removal cuts the file back to the offset where the block began, so the 23 host bytes must
    // come back exactly. Afterwards the file has no trailer and is no longer a valid note.
    EXPECT_EQ(ReadFile(dir / "memo.jpg"), memo.host);
    EXPECT_FALSE(NoteFile::IsValid(path.get()));
}

}  // namespace

// Reading the whole EKT block of a memo into memory.
namespace {

using namespace Orvi::ErrorCodes;
using kolv_test::HeaderSpec;

// Outcome of one full read. The error is copied here at once because the library keeps a single
// current error that later calls may overwrite.
struct ReadResult {
    bool ok = false;
    uint32_t error = 0;
    Kolv::Memo memo;
    std::vector<uint8_t> body;
};

std::unique_ptr<ReadResult> ReadMemoBytes(const TempDir& dir, const std::string& bytes) {
    auto result = std::make_unique<ReadResult>();
    WriteFile(dir / "read.memo", bytes);
    File file;
    // EXPECT is used instead of ASSERT because the ASSERT macros return without a value and do not
    // compile in a function that returns one.
    EXPECT_TRUE(file.Construct(Str(dir / "read.memo").get(), "rb", false));
    // Clearing the error first means that the recorded code was set by ReadMemo and is not left
    // over from an earlier case in the same test.
    Error::SetError(0);
    result->ok = Kolv::ReadMemo(&file, &result->memo, &result->body);
    result->error = Error::GetError();
    return result;
}

TEST(KOLVMemo, MinimalMemoReadsAsEmptyPages) {
    TempDir dir;
    HeaderSpec h;
    h.pageCount = 4;
    const std::string bytes = kolv_test::MemoFile(h, {});
    WriteFile(dir / "m.memo", bytes);
    File file;
    ASSERT_TRUE(file.Construct(Str(dir / "m.memo").get(), "rb", false));
    // With an empty body the block is 15 marker bytes, 89 header bytes and 16 trailer bytes, 120
    // in all, and the stored length is 20 less, 100. The host text is 18 bytes long, which puts
    // the block's start at 18.
    const Kolv::BlockPosition block = Kolv::FindEKTData(&file);
    EXPECT_EQ(block.start, 18);  // after the host content
    EXPECT_EQ(block.dataLength, 100);
    EXPECT_EQ(block.blockLength, 120);
    EXPECT_TRUE(Kolv::CheckEktMaker(&file, block.start));

    auto r = ReadMemoBytes(dir, bytes);
    ASSERT_TRUE(r->ok);
    EXPECT_EQ(r->memo.header.PageCount(), 4);
    EXPECT_EQ(r->memo.header.encodeWidth, 540);
    EXPECT_EQ(r->memo.header.encodeHeight, 960);
    EXPECT_TRUE(r->memo.objects.empty());
    EXPECT_FALSE(r->memo.appName.has_value());
    // A memo without the file version section still answers with a version, this fixed text. Code
    // that compares versions therefore has to cope with a value that is not a plain number.
    EXPECT_EQ(r->memo.FileVersion(), u"1.2Before");
    EXPECT_FALSE(r->memo.author || r->memo.pageMemos || r->memo.extraData || r->memo.videos);
}

TEST(KOLVMemo, RefusedFiles) {
    TempDir dir;
    const std::string png = std::string("\x89PNG\r\n\x1A\n", 8) + std::string(300, 'i');
    struct Case {
        const char* name;
        std::string bytes;
        uint32_t error;
    };
    auto header = [](void (*change)(HeaderSpec&)) {
        HeaderSpec h;
        change(h);
        return kolv_test::MemoFile(h, {});
    };
    // The error tells two kinds of refusal apart. E_UNSUPPORTED_TYPE means the file is not
    // recognised as a memo, by its trailer or its length, while E_INVALID_DATA means it is one but
    // its header holds a value the reader does not accept. A negative length counts as the first
    // kind here, unlike in FindEKTData taking a path, which reports E_OUT_OF_RANGE.
    const Case cases[] = {
        {"a PNG", png, E_UNSUPPORTED_TYPE},
        {"L beyond the file", kolv_test::MemoFile({}, {}, "", 500), E_UNSUPPORTED_TYPE},
        {"negative L", kolv_test::MemoFile({}, {}, "", -5), E_UNSUPPORTED_TYPE},
        {"version 2", header([](HeaderSpec& h) { h.appVersion = 2; }), E_INVALID_DATA},
        {"revision 32", header([](HeaderSpec& h) { h.revision = 32; }), E_INVALID_DATA},
        {"attachment flag 2", header([](HeaderSpec& h) { h.flags[kolv_test::kAttachFile] = 2; }),
         E_INVALID_DATA},
        {"extra data flag 2", header([](HeaderSpec& h) { h.flags[kolv_test::kExtraData] = 2; }),
         E_INVALID_DATA},
        {"shorter than a trailer", "EKT", E_UNSUPPORTED_TYPE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = ReadMemoBytes(dir, c.bytes);
        EXPECT_FALSE(r->ok);
        EXPECT_EQ(r->error, c.error);
    }
    // A wrong start marker behind a good trailer.
    std::string badMarker = kolv_test::MemoFile({}, {});
    // The host takes 18 bytes, so this changes the fourth byte of the start marker, the one after
    // EKT. The trailer still fits, so the block is found and the refusal has to come from the
    // marker check.
    badMarker[18 + 3] = 'x';
    EXPECT_FALSE(ReadMemoBytes(dir, badMarker)->ok);
}

TEST(KOLVMemo, RevisionsAccepted) {
    TempDir dir;
    // The revision is compared as a signed byte against an upper limit of 31. The byte 0xFF is -1
    // and passes, though it would be 255 and refused if it were read as unsigned. Changing the
    // field's type would thus turn away files that are accepted now.
    const struct {
        int8_t revision;
        bool accepted;
    } cases[] = {{1, true},   {17, true}, {18, true},   {31, true},
                 {32, false}, {-1, true}, {-128, true}, {127, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.revision);
        HeaderSpec h;
        h.revision = c.revision;
        EXPECT_EQ(ReadMemoBytes(dir, kolv_test::MemoFile(h, {}))->ok, c.accepted);
    }
}

TEST(KOLVMemo, FullMemoReadsEverySection) {
    TempDir dir;
    auto r = ReadMemoBytes(dir, kolv_test::FullMemo());
    ASSERT_TRUE(r->ok);
    const Kolv::Memo& m = r->memo;
    ASSERT_EQ(m.objects.size(), 5u);
    const Kolv::ObjectRecord& stroke = m.objects[0];
    EXPECT_EQ(stroke.kind, Kolv::Kind::kStroke);
    // Counts are asserted before any element is used, because indexing a vector that is too short
    // is undefined and would bring down the whole test program instead of failing this one test.
    ASSERT_EQ(stroke.pressures.size(), 2u);
    EXPECT_FLOAT_EQ(stroke.pressures[0], 1.0f);
    EXPECT_FLOAT_EQ(stroke.pressures[1], 0.5f);
    EXPECT_EQ(stroke.toolType, 1);
    // Rotation is kept as stored, in hundredths of a degree. The conversion test further down sees
    // the same stroke at 45.0.
    EXPECT_EQ(stroke.rotation, 4500);
    EXPECT_EQ(stroke.color, 0xFF00FF00u);
    ASSERT_EQ(stroke.extra.size(), 2u);
    EXPECT_EQ(stroke.extra[0].number, 5);
    EXPECT_EQ(stroke.extra[1].text, u"v");
    // F = 0: a stroke again, with the sticky attributes and nothing of its own.
    const Kolv::ObjectRecord& second = m.objects[1];
    EXPECT_EQ(second.kind, Kolv::Kind::kStroke);
    EXPECT_EQ(second.style, 5);
    EXPECT_EQ(second.size, 3);
    EXPECT_EQ(second.color, 0xFF00FF00u);
    // The reader leaves these unset although the converter later gives the second stroke the
    // values of the first. Sticky kind, style, size and colour are resolved while reading, the
    // rest while converting, so each side must keep its share.
    EXPECT_FALSE(second.rect || second.rotation || second.description || second.additionalId);
    ASSERT_EQ(second.pressures.size(), 1u);
    EXPECT_FLOAT_EQ(second.pressures[0], 1.0f);
    EXPECT_FALSE(second.toolType.has_value());
    const Kolv::ObjectRecord& text = m.objects[2];
    EXPECT_EQ(text.kind, Kolv::Kind::kText);
    EXPECT_EQ(text.pageIndex, 1);
    EXPECT_EQ(text.text, u"Hello");
    EXPECT_EQ(text.fontName, u"Serif");
    EXPECT_EQ(text.backgroundColor, 0xFFFFFFFFu);
    ASSERT_TRUE(text.alignmentGravity);
    EXPECT_EQ(text.alignmentGravity->first, 1);
    const Kolv::ObjectRecord& group = m.objects[4];
    ASSERT_EQ(group.kind, Kolv::Kind::kGroup);
    ASSERT_EQ(group.members.size(), 3u);
    EXPECT_EQ(group.members[0].imageId, 0);
    EXPECT_EQ(group.members[1].members.size(), 2u);
    EXPECT_EQ(group.members[2].videoPath, u"old.mp4");
    // A member record carries no page of its own here and takes the one last named, even two
    // groups deep. The sticky values run through the records in file order and do not restart
    // inside a group.
    EXPECT_EQ(group.members[1].members[0].pageIndex, 1);  // the page stays sticky

    EXPECT_EQ(m.backgroundPicture.size(), 24u);
    ASSERT_EQ(m.stickers.size(), 2u);
    EXPECT_EQ(m.stickers[1][8], 0x51);
    EXPECT_EQ(m.backgroundAudio.size(), 10u);
    EXPECT_EQ(m.title, u"Title");
    EXPECT_EQ(m.appName, u"MemoApp");
    EXPECT_EQ(m.appMajor, 2);
    EXPECT_EQ(m.appMinor, 5);
    EXPECT_EQ(m.versionName, u"2.5b");
    ASSERT_TRUE(m.author);
    EXPECT_EQ(m.author->name, u"Ann");
    EXPECT_FALSE(m.author->phone);
    EXPECT_TRUE(m.author->hasImage);
    ASSERT_TRUE(m.pageMemos);
    ASSERT_EQ(m.pageMemos->size(), 1u);
    EXPECT_EQ((*m.pageMemos)[0].text, u"memo");
    EXPECT_EQ((*m.pageMemos)[0].textColor, 0xFF112233u);
    EXPECT_EQ((*m.pageMemos)[0].alignment, 1);
    ASSERT_TRUE(m.attachedFiles);
    ASSERT_EQ(m.attachedFiles->size(), 2u);
    // The reader hands over the name with its folders as stored. Reducing it to photo.jpg is left
    // to the converter, so other users of this field must not take it for a plain file name.
    EXPECT_EQ((*m.attachedFiles)[0].name, u"a\\b\\photo.jpg");
    EXPECT_EQ((*m.attachedFiles)[1].pageIndex, 2);
    EXPECT_EQ(m.hyperlink, u"http://memo");
    EXPECT_EQ(m.geoTag, (std::pair<int32_t, int32_t>{37, 127}));
    ASSERT_TRUE(m.extraData);
    ASSERT_EQ(m.extraData->size(), 4u);  // the item of unknown type is skipped
    EXPECT_EQ((*m.extraData)[3].number, 0x1234);
    EXPECT_EQ(m.FileVersion(), u"1.6");
    EXPECT_TRUE(m.unrecordedImage.present && m.clearImage.present && m.additionalImage.present);
    ASSERT_TRUE(m.fillImages);
    EXPECT_EQ(m.fillImages->size(), 1u);
    EXPECT_EQ(m.foregroundImage.bytes[8], 0x15);
    ASSERT_TRUE(m.videos);
    ASSERT_EQ(m.videos->size(), 1u);
    EXPECT_EQ((*m.videos)[0].kind, 4);
    EXPECT_EQ((*m.videos)[0].file.size(), 40u);
    EXPECT_TRUE((*m.videos)[0].hasThumbnail);
    // The light readers agree with the full reader on the application.
    WriteFile(dir / "full.memo", kolv_test::FullMemo());
    String name;
    name.Construct();
    ASSERT_TRUE(Kolv::GetAppName(Str(dir / "full.memo").get(), &name));
    EXPECT_EQ(Utf8(name), "MemoApp");
}

// Every strict prefix of a full body fails cleanly; cut files with a fitting trailer never
// crash.
TEST(KOLVMemo, CutAtEveryLength) {
    TempDir dir;
    const std::string full = kolv_test::FullMemo();
    auto whole = ReadMemoBytes(dir, full);
    ASSERT_TRUE(whole->ok);
    const size_t hostSize = std::string("host picture bytes").size();
    // The body is what remains after cutting off the host, the 15 + 89 = 104 bytes of marker and
    // header, and the 16-byte trailer.
    const std::string bodyText = full.substr(hostSize + 104, full.size() - hostSize - 104 - 16);
    const std::vector<uint8_t> body(bodyText.begin(), bodyText.end());
    // Each round starts from a fresh memo, so that sections read in an earlier round cannot hide a
    // missing one. The header is copied in because ReadBody takes the counts and flags from it to
    // know which sections to expect. Running the loop up to but not including the full size leaves
    // out the one length that must succeed.
    for (size_t n = 0; n < body.size(); ++n) {
        Kolv::Memo memo;
        memo.header = whole->memo.header;
        Error::SetError(0);
        ASSERT_FALSE(Kolv::ReadBody(Kolv::Bytes(body.data(), n), &memo, nullptr)) << n;
        ASSERT_EQ(Error::GetError(), E_INVALID_DATA) << n;
    }
    Kolv::Memo memo;
    memo.header = whole->memo.header;
    // The control for the loop above: the same bytes at full length are accepted, so the failures
    // came from the cut and not from how the body was taken out of the file.
    EXPECT_TRUE(Kolv::ReadBody(Kolv::Bytes(body.data(), body.size()), &memo, nullptr));
    // Whole files whose block is cut: the trailer is rebuilt to fit.
    for (size_t n = 0; n < full.size(); n += 7) {
        std::string cut = full.substr(0, n) + std::string(16, '\0');
        const int32_t length = static_cast<int32_t>(cut.size()) - 20;
        for (int i = 0; i < 4; ++i) cut[cut.size() - 16 + i] = static_cast<char>(length >> (8 * i));
        cut.replace(cut.size() - 12, 12, kolv_test::kEndMarker);
        ReadMemoBytes(dir, cut);
    }
}

// Bodies that break a limit of the format: each fails with E_INVALID_DATA at its step.
TEST(KOLVMemo, BadBodiesFailWithInvalidData) {
    TempDir dir;
    using kolv_test::Head;
    // A case is a pair of functions because the header announces what the body must contain. The
    // first sets the count, size or flag that makes the reader enter a section, and the second
    // writes the bytes that break it. Without the first, the bad bytes would not be looked at.
    struct Case {
        const char* name;
        void (*header)(HeaderSpec&);
        void (*body)(ByteWriter&);
    };
    const Case cases[] = {
        {"first record without a kind", [](HeaderSpec& h) { h.objectCount = 1; },
         [](ByteWriter& w) {
             // A record may leave out its kind and repeat the previous one, but the first record
             // has no previous one to take it from.
             Head(w, {});
             kolv_test::ImagePart(w);
         }},
        {"page index naming no page", [](HeaderSpec& h) { h.objectCount = 1; },
         [](ByteWriter& w) {
             Head(w, {.kind = 3, .page = 1});
             kolv_test::ImagePart(w);
         }},
        {"kind 7", [](HeaderSpec& h) { h.objectCount = 1; },
         [](ByteWriter& w) {
             Head(w, {.kind = 7});
             kolv_test::ImagePart(w);
         }},
        {"negative object count", [](HeaderSpec& h) { h.objectCount = -1; }, [](ByteWriter&) {}},
        {"stroke part past the end", [](HeaderSpec& h) { h.objectCount = 1; },
         [](ByteWriter& w) {
             Head(w, {.kind = 1});
             // The part claims 1000 bytes, and six follow in the body. The claim has to be held
             // against what is left before it is used as a boundary.
             w.i32(1000), w.u16(1), w.u32(0);
         }},
        {"stroke part ending before its points", [](HeaderSpec& h) { h.objectCount = 1; },
         [](ByteWriter& w) {
             Head(w, {.kind = 1});
             // The part is 2 bytes long, room for the point count alone, yet the count says 3.
             // Another 16 bytes do follow in the body, so a check against the end of the body
             // would not catch this. Points have to be bounded by the end of their own part.
             w.i32(2), w.u16(3), w.u32(0), w.u32(0), w.u32(0), w.u32(0);
         }},
        {"negative stroke part size", [](HeaderSpec& h) { h.objectCount = 1; },
         [](ByteWriter& w) {
             Head(w, {.kind = 1});
             w.i32(-4), w.u16(0), w.u32(0);
         }},
        {"huge member count", [](HeaderSpec& h) { h.objectCount = 1; },
         [](ByteWriter& w) {
             Head(w, {.kind = 5});
             // The count promises 2147483647 members and none follows. It must not be used to
             // reserve memory before the members have been seen.
             kolv_test::GroupPart(w, 0x7FFFFFFF);
         }},
        {"negative member count", [](HeaderSpec& h) { h.objectCount = 1; },
         [](ByteWriter& w) {
             Head(w, {.kind = 5});
             kolv_test::GroupPart(w, -1);
         }},
        {"object extra item size negative", [](HeaderSpec& h) { h.objectCount = 1; },
         [](ByteWriter& w) {
             // The last four bytes of the block are the item's size, -1 as a signed number. Taken
             // as unsigned it would be over four billion, and added to a position it would step
             // backwards.
             Head(w, {.kind = 3,
                      .extraBlock = std::vector<uint8_t>{1, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}});
             kolv_test::ImagePart(w);
         }},
        {"background picture past the end", [](HeaderSpec& h) { h.backgroundPictureSize = 40; },
         [](ByteWriter& w) { w.u32(0); }},
        {"negative sticker size", [](HeaderSpec& h) { h.stickerCount = 1; },
         [](ByteWriter& w) { w.i32(-1); }},
        {"title past the end", [](HeaderSpec& h) { h.titleLength = 20; },
         [](ByteWriter& w) { w.u32(0); }},
        {"negative page memo count", [](HeaderSpec& h) { h.flags[kolv_test::kPageMemo] = 1; },
         [](ByteWriter& w) { w.u16(0xFFFF); }},
        {"negative attachment count", [](HeaderSpec& h) { h.flags[kolv_test::kAttachFile] = 1; },
         [](ByteWriter& w) { w.u16(0xFFFF); }},
        {"attachment record shorter than its fields",
         [](HeaderSpec& h) { h.flags[kolv_test::kAttachFile] = 1; },
         [](ByteWriter& w) {
             // The record is said to be 3 bytes long, but its name alone needs 2 bytes of length
             // and 8 of text. The fields are all present in the body, so this checks that they may
             // not run over the end of the record.
             w.u16(1), w.i32(3);
             kolv_test::Text(w, u"name");
             kolv_test::Text(w, u""), w.i32(0), w.i32(0), w.u8(0), w.u64(0);
         }},
        {"negative extra data count", [](HeaderSpec& h) { h.flags[kolv_test::kExtraData] = 1; },
         [](ByteWriter& w) { w.i32(-1); }},
        {"extra byte array past the end", [](HeaderSpec& h) { h.flags[kolv_test::kExtraData] = 1; },
         [](ByteWriter& w) {
             // The item declares a byte array of 1000 bytes and ends right after that number.
             const auto items = kolv_test::ExtraItems({{4, u"k", kolv_test::I32(1000)}}, true);
             w.bytes(items.data(), items.size());
         }},
        {"negative text array count", [](HeaderSpec& h) { h.flags[kolv_test::kExtraData] = 1; },
         [](ByteWriter& w) {
             const auto items = kolv_test::ExtraItems({{3, u"k", kolv_test::I32(-2)}}, true);
             w.bytes(items.data(), items.size());
         }},
        {"negative fill image size", [](HeaderSpec& h) { h.flags[kolv_test::kFillImage] = 1; },
         [](ByteWriter& w) { w.i32(12), w.i32(1), w.u32(0), w.i32(-8); }},
        {"video past the end", [](HeaderSpec& h) { h.flags[kolv_test::kVideo] = 1; },
         [](ByteWriter& w) { w.i32(12), w.i32(1), w.u32(0), w.i32(4), w.i32(500); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeaderSpec h;
        c.header(h);
        std::vector<uint8_t> body;
        ByteWriter w(body);
        c.body(w);
        auto whole = ReadMemoBytes(dir, kolv_test::MemoFile(h, body));
        EXPECT_FALSE(whole->ok);
        EXPECT_EQ(whole->error, E_INVALID_DATA);
    }
}

// Groups nest 32 deep at most.
TEST(KOLVMemo, GroupDepthIsBounded) {
    TempDir dir;
    // The pair tests both sides of the limit, so a change by one in either direction is noticed.
    // The bound exists because the nesting depth comes from the file and each level is a further
    // step into the reader.
    for (int depth : {32, 33}) {
        SCOPED_TRACE(depth);
        HeaderSpec h;
        std::vector<uint8_t> body;
        ByteWriter w(body);
        // Every group announces one member, so the next record written becomes that member. The
        // loop therefore makes a chain of groups, and the image after it fills the innermost one.
        for (int i = 0; i < depth; ++i) {
            kolv_test::Head(w, {.kind = 5});
            kolv_test::GroupPart(w, 1);
        }
        kolv_test::Head(w, {.kind = 3});
        kolv_test::ImagePart(w);
        // The header counts every record, nested ones included. At depth 32 there are 33 records,
        // the groups and the image, but a single object at the top level.
        h.objectCount = static_cast<int16_t>(depth + 1);
        auto r = ReadMemoBytes(dir, kolv_test::MemoFile(h, body));
        EXPECT_EQ(r->ok, depth == 32);
        if (depth == 32) {
            ASSERT_EQ(r->memo.objects.size(), 1u);
        } else {
            EXPECT_EQ(r->error, E_INVALID_DATA);
        }
    }
}

// An attachment record may hold bytes beyond its fields; the next record follows them.
TEST(KOLVMemo, AttachmentRecordsSkipTheirRest) {
    TempDir dir;
    HeaderSpec h;
    h.flags[kolv_test::kAttachFile] = 1;
    h.flags[kolv_test::kHyperlink] = 1;
    std::vector<uint8_t> body;
    ByteWriter w(body);
    w.u16(1);
    std::vector<uint8_t> record;
    ByteWriter rw(record);
    kolv_test::Text(rw, u"f.txt");
    kolv_test::Text(rw, u"d");
    kolv_test::Blob(rw, {1, 2, 3});
    rw.i32(0);
    rw.u8(0);
    // These 12 bytes would pass for a text of five units. A reader that went on from the last
    // field it knew, instead of from the end of the record, would take them for the hyperlink and
    // miss the real one.
    rw.bytes("\x05\x00zzzzzzzzzz", 12);  // looks like a text but is the record's rest
    w.i32(static_cast<int32_t>(record.size()));
    w.bytes(record.data(), record.size());
    kolv_test::Text(w, u"link");
    auto r = ReadMemoBytes(dir, kolv_test::MemoFile(h, body));
    ASSERT_TRUE(r->ok);
    EXPECT_EQ(r->memo.hyperlink, u"link");
    EXPECT_EQ((*r->memo.attachedFiles)[0].file.size(), 3u);
}

}  // namespace

// Converting memos into notes.
namespace {

using kolv_test::HeaderSpec;
using namespace Orvi::ErrorCodes;
namespace fs = std::filesystem;

// The SDK set up as the application does, with its cache in a folder of the test.
class KOLVConvertTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The cache path and the screen size belong to the whole process, not to a note. They are
        // remembered here and put back in TearDown so that other tests see the values they had
        // before.
        before_ = System::GetSDKCacheDirectoryPath();
        screenWidth_ = System::GetScreenWidth();
        screenHeight_ = System::GetScreenHeight();
        fs::create_directories(cache);
        fs::create_directories(app);
        ASSERT_TRUE(System::SetSDKCacheDirectoryPath(cache.c_str()));
        System::SetScreenSize(1080, 1920);
        appPath = Str(app);
    }
    void TearDown() override {
        System::SetSDKCacheDirectoryPath(before_.c_str());
        System::SetScreenSize(screenWidth_, screenHeight_);
    }

    bool Convert(NoteDoc& note, const std::string& bytes, int width, uint32_t* error = nullptr) {
        WriteFile(memoPath, bytes);
        KOLVConverter converter;
        // The error is cleared just before the conversion and read straight after it. The file
        // comparison below comes later so that nothing it does can disturb the code handed to the
        // caller.
        Error::SetError(0);
        const bool ok = converter.LoadKOLVToKVX(&note, Str(memoPath).get(), appPath.get(), width);
        if (error) *error = Error::GetError();
        EXPECT_EQ(ReadFile(memoPath), bytes);  // the memo is never changed
        return ok;
    }
    // The conversion folders left in the cache.
    int LeftFolders() const {
        int n = 0;
        for (const auto& e : fs::directory_iterator(cache))
            if (e.path().filename().string().rfind("KOLVConvert-", 0) == 0) ++n;
        return n;
    }
    static std::vector<uint8_t> Png(uint32_t argb) {
        TempDir d;
        // The picture is 4 by 4 pixels of one colour at four bytes each, which gives the row
        // length of 16 bytes passed below. It is saved and read back to obtain real encoded bytes
        // that the note library can decode.
        std::vector<uint32_t> pixels(4 * 4, argb);
        Bitmap* bitmap =
            BitmapFactory::CreateBitmap(reinterpret_cast<const uint8_t*>(pixels.data()), 4, 4, 16,
                                        Bitmap::FORMAT_ARGB32, false);
        EXPECT_NE(bitmap, nullptr);
        EXPECT_TRUE(BitmapFactory::SaveBitmap(bitmap, Str(d / "p.png").get(), 100));
        BitmapFactory::DestroyBitmap(bitmap);
        const std::string bytes = ReadFile(d / "p.png");
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }

    // The folder must stay the first of these members. Members are initialised in the order they
    // are declared, and the paths below are built from it. It is also destroyed after them.
    TempDir dir;
    const std::string cache = dir / "cache";
    const std::string app = dir / "app";
    const std::string memoPath = dir / "memo.jpg";
    std::unique_ptr<String> appPath;

private:
    std::string before_;
    int screenWidth_ = 0, screenHeight_ = 0;
};

int NoteInt(const NoteDoc& note, const char* key) {
    return note.GetExtraDataInt(Str(key).get());
}

TEST_F(KOLVConvertTest, MinimalMemoOpensAsItsPages) {
    HeaderSpec h;
    h.pageCount = 3;
    h.customBackgroundIndex = 6;
    h.flags[kolv_test::kPreference] = 9;
    // The memo is 540 by 960. A width of 0 keeps that size, and any other width scales the height
    // along with it: 1080 doubles it to 1920, and 270 halves it to 480.
    const struct {
        int width;
        int noteWidth, noteHeight;
    } cases[] = {{0, 540, 960}, {1080, 1080, 1920}, {270, 270, 480}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        NoteDoc note;
        ASSERT_TRUE(Convert(note, kolv_test::MemoFile(h, {}), c.width));
        EXPECT_EQ(note.GetPageCount(), 3);
        EXPECT_EQ(note.GetWidth(), c.noteWidth);
        EXPECT_EQ(note.GetHeight(), c.noteHeight);
        // A memo without an application section still gets a name and version in the note, namely
        // these defaults. The encode size below stays at 540 by 960 for all three widths, so the
        // original scale can be worked out later.
        EXPECT_EQ(Utf8(note.GetAppName()), "Parlio");
        EXPECT_EQ(note.GetAppMajorVersion(), 1);
        EXPECT_EQ(note.GetAppMinorVersion(), 0);
        EXPECT_EQ(NoteInt(note, "KOLV_KEY_ENCODE_WIDTH"), 540);
        EXPECT_EQ(NoteInt(note, "KOLV_KEY_ENCODE_HEIGHT"), 960);
        EXPECT_EQ(NoteInt(note, "KOLV_KEY_PREFERENCE"), 9);
        EXPECT_EQ(NoteInt(note, "KOLV_KEY_CUSTOM_BG_INDEX"), 6);
        note.Close(true);
    }
    EXPECT_EQ(LeftFolders(), 0);
}

TEST_F(KOLVConvertTest, BadMemosAreRefusedBeforeTheNoteIsMade) {
    auto header = [](void (*change)(HeaderSpec&)) {
        HeaderSpec h;
        change(h);
        return kolv_test::MemoFile(h, {});
    };
    const struct {
        const char* name;
        std::string bytes;
        uint32_t error;
    } cases[] = {
        {"a PNG", std::string("\x89PNG\r\n\x1A\n", 8) + std::string(200, 'x'), E_UNSUPPORTED_TYPE},
        {"version 2", header([](HeaderSpec& h) { h.appVersion = 2; }), E_INVALID_DATA},
        {"revision 32", header([](HeaderSpec& h) { h.revision = 32; }), E_INVALID_DATA},
        {"attachment flag 2", header([](HeaderSpec& h) { h.flags[kolv_test::kAttachFile] = 2; }),
         E_INVALID_DATA},
        {"encode width 0", header([](HeaderSpec& h) { h.encodeWidth = 0; }), E_INVALID_DATA},
        {"encode height -4", header([](HeaderSpec& h) { h.encodeHeight = -4; }), E_INVALID_DATA},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NoteDoc note;
        uint32_t error = 0;
        EXPECT_FALSE(Convert(note, c.bytes, 1080, &error));
        EXPECT_EQ(error, c.error);
        // Constructing the handle is the probe here. It shows that a refused memo left nothing
        // behind in the note and that the caller may use the same object again.
        EXPECT_TRUE(note.Construct(appPath.get(), 600, 800)) << "the handle stays empty";
        note.Close(true);
    }
    EXPECT_EQ(LeftFolders(), 0);
}

TEST_F(KOLVConvertTest, FullMemoReachesTheNote) {
    NoteDoc note;
    ASSERT_TRUE(Convert(note, kolv_test::FullMemo(), 1080));
    ASSERT_EQ(note.GetPageCount(), 3);
    // Page 0: the stroke and the stroke that inherits all from it.
    PageDoc* first = note.GetPage(0);
    ASSERT_EQ(first->GetObjectCount(true), 2);
    // The casts do not check anything, so the object's type has to be known before a method of the
    // derived class is used. A change in the order of objects should show up in the type checks,
    // not as a call on the wrong class.
    auto* stroke = static_cast<ObjectStroke*>(first->GetObject(0));
    auto* copy = static_cast<ObjectStroke*>(first->GetObject(1));
    ASSERT_EQ(copy->GetType(), ObjectBase::Type(1));
    EXPECT_EQ(Utf8(copy->GetPenName()), "com.velmora.mobile.sdk.pen.pen.preload.Brush");
    // The memo stores size 3, and the page was widened from 540 to 1080, so the pen becomes 3 x 2
    // = 6.
    EXPECT_FLOAT_EQ(copy->GetPenSize(), 6.0f);
    EXPECT_EQ(copy->GetColor(), 0xFF00FF00u);
    EXPECT_FLOAT_EQ(stroke->GetRotation(), 45.0f);
    EXPECT_FLOAT_EQ(copy->GetRotation(), 45.0f);
    for (const char* key : {"KOLV_KEY_ADDITINAL_ID", "KOLV_KEY_LATITUDE", "KOLV_KEY_LONGITUDE"})
        EXPECT_EQ(copy->GetExtraDataInt(Str(key).get()), stroke->GetExtraDataInt(Str(key).get()))
            << key;
    // The loop above compares the two strokes with each other, which would also hold if both
    // lacked the values. This line and the two after it pin actual values on the copy.
    EXPECT_EQ(copy->GetExtraDataInt(Str("KOLV_KEY_ADDITINAL_ID").get()), 7);
    EXPECT_EQ(Utf8(copy->GetExtraDataString(Str("KOLV_KEY_DESCRIPTION").get())), "desc");
    EXPECT_EQ(Utf8(copy->GetExtraDataString(Str("KOLV_KEY_HYPERTEXT").get())), "http://x");
    EXPECT_EQ(stroke->GetExtraDataInt(Str("n").get()), 5);
    // Page 1, where the records ended, is rearranged (format 1.6): the foreground image, then
    // images, text boxes, and the group last.
    PageDoc* second = note.GetPage(1);
    // Five objects were read, two of them on page 0. The remaining three and the foreground image,
    // which becomes an object of its own, make four.
    ASSERT_EQ(second->GetObjectCount(true), 4);
    EXPECT_EQ(second->GetObject(0)->GetType(), ObjectBase::Type(3));
    EXPECT_EQ(second->GetObject(1)->GetExtraDataInt(Str("KOLV_KEY_IMAGE_STYLE").get()), 2);
    auto* box = static_cast<ObjectTextBox*>(second->GetObject(2));
    ASSERT_EQ(box->GetType(), ObjectBase::Type(2));
    EXPECT_EQ(Utf8(box->GetText()), "Hello");
    bool sized = false;
    const List* spans = box->GetSpans();
    // A span's value means different things for different types, so the type is checked before the
    // size is read. The flag makes the test fail if no size span is met at all, where the loop
    // alone would pass silently.
    for (int i = 0; spans && i < spans->GetCount(); ++i) {
        auto* span = static_cast<const ObjectTextBox::TextSpanInfo*>(spans->Get(i));
        if (span->type == ObjectTextBox::SPAN_TYPE_FONT_SIZE) {
            EXPECT_FLOAT_EQ(span->value.size, 70.0f);
            sized = true;
        }
    }
    EXPECT_TRUE(sized);
    auto* group = static_cast<ObjectContainer*>(second->GetObject(3));
    // Object types in the note are numbered apart from the kinds in a memo: a group is kind 5 in
    // the file and type 4 here.
    ASSERT_EQ(group->GetType(), ObjectBase::Type(4));
    EXPECT_EQ(group->GetObjectCount(true), 3);
    // Under this key the note holds the path of the video file, whatever the key's name suggests.
    // It is the same text under which the file is attached, so it can be used to look the file up.
    auto* video = group->GetObject(2);
    EXPECT_EQ(Utf8(video->GetExtraDataString(Str("KOLV_KEY_CURRENT_PAGE").get())),
              "KOLVTemp_image/VideoObject0.mp4");
    // Background kind 3 on every page, the library tag on every page.
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        PageDoc* page = note.GetPage(p);
        EXPECT_EQ(static_cast<uint32_t>(page->GetBackgroundColor()), 0xFF102030u);
        ASSERT_EQ(page->GetTagCount(), 1);
        String tag;
        tag.Construct();
        // Tags are counted from 1, while pages and objects in this test are counted from 0.
        ASSERT_TRUE(page->GetTag(&tag, 1));
        EXPECT_EQ(Utf8(tag), "Work");
    }
    // The tag arrives as an ordinary extra item of the memo. It is moved to the pages, so it must
    // not remain among the note's own extra data as well.
    EXPECT_FALSE(note.HasExtraDataString(Str("KOLV_KEY_STRING_KOLV___LIBRARY___TAG___KEY").get()));
    EXPECT_EQ(NoteInt(note, "KOLV_KEY_INT_Count"), 3);
    EXPECT_EQ(NoteInt(note, "KOLV_KEY_BOOL_On"), 1);
    EXPECT_EQ(NoteInt(note, "KOLV_KEY_SHORT_S"), 0x1234);
    EXPECT_EQ(Utf8(note.GetAppName()), "MemoApp");
    EXPECT_EQ(note.GetAppMajorVersion(), 2);
    EXPECT_EQ(Utf8(note.GetExtraDataString(Str("KOLV_KEY_TITLE").get())), "Title");
    EXPECT_EQ(Utf8(note.GetExtraDataString(Str("KOLV_KEY_BG_AUDIO_FILE").get())),
              "KOLVTemp_media/bgAudio");
    EXPECT_GT(note.GetPage(1)->GetExtraDataByteArrayCount(Str("KOLV_KEY_PAGE_MEMO").get()), 0);
    // Attachments: folders dropped, the repeated name gets its own file.
    const auto attachKey = Str("KOLV_KEY_ATTACH_FILE_");
    ASSERT_EQ(note.GetExtraDataStringArrayCount(attachKey.get()), 2);
    const String* files = note.GetExtraDataStringArray(attachKey.get());
    EXPECT_EQ(Utf8(files[0]), "KOLVTemp_image/attachFile/photo.jpg");
    EXPECT_EQ(Utf8(files[1]), "KOLVTemp_image/attachFile/photo (2).jpg");
    EXPECT_EQ(Utf8(note.GetExtraDataString(
                  Str("KOLV_KEY_FILE_DESCRIPTION_KOLVTemp_image/attachFile/photo.jpg").get())),
              "about");
    // The note holds copies of the attached files and the video under their designed names.
    for (const char* key :
         {"KOLVTemp_image/attachFile/photo.jpg", "KOLVTemp_image/attachFile/photo (2).jpg",
          "KOLVTemp_image/VideoObject0.mp4"}) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(note.HasAttachedFile(Str(key).get()));
        const String* copy = note.GetAttachedFile(Str(key).get());
        ASSERT_NE(copy, nullptr);
        EXPECT_TRUE(fs::exists(Utf8(copy)));
    }
    note.Close(true);
    EXPECT_EQ(LeftFolders(), 0);
    // The keys look like relative paths. Checking the working directory makes sure that they
    // stayed mere names and were not used to create files wherever the program happens to run.
    EXPECT_FALSE(fs::exists("KOLVTemp_image"));
    EXPECT_FALSE(fs::exists("KOLVTemp_media"));
}

// Records of one memo on page 0: a stroke of a style outside the pen table, a text, an image.
std::string ThreeObjects(const std::u16string& version, int8_t penStyle) {
    HeaderSpec h;
    h.objectCount = 3;
    // An empty version leaves the flag at zero, so the section is absent altogether. The flag and
    // the text at the end must agree, or the reader would expect a version where the body has
    // ended.
    h.flags[kolv_test::kFileVersion] = version.empty() ? 0 : 1;
    std::vector<uint8_t> body;
    ByteWriter w(body);
    // The records are written as stroke, text, image, which the note numbers as types 1, 2 and 3.
    // Any other sequence on the page is the work of the converter.
    kolv_test::Head(w, {.kind = 1, .style = penStyle, .size = 2});
    kolv_test::StrokePart(w, {{1, 1}, {9, 9}}, {}, std::nullopt);
    kolv_test::Head(w, {.kind = 2});
    kolv_test::TextPart(w, u"t");
    kolv_test::Head(w, {.kind = 3});
    kolv_test::ImagePart(w);
    kolv_test::Text(w, u"");  // title: none; strings end here
    body.resize(body.size() - 2);
    if (!version.empty()) kolv_test::Text(w, version);
    return kolv_test::MemoFile(h, body);
}

TEST_F(KOLVConvertTest, OrderAndPenNames) {
    // Version 1.7 keeps the file's order. An absent version, 1.6 and also 1.70 give image, text,
    // stroke, so 1.70 is not treated as equal to 1.7. The styles are independent of this: 4 yields
    // a name without the long prefix, while 8 and -3 lie outside the table and fall back to
    // InkPen.
    const struct {
        std::u16string version;
        int8_t style;
        std::vector<int> types;
        const char* pen;
    } cases[] = {
        {u"1.7", 1, {1, 2, 3}, "com.velmora.mobile.sdk.pen.pen.preload.Pencil"},
        {u"", 4, {3, 2, 1}, "Eraser"},
        {u"1.6", 8, {3, 2, 1}, "com.velmora.mobile.sdk.pen.pen.preload.InkPen"},
        {u"1.70", -3, {3, 2, 1}, "com.velmora.mobile.sdk.pen.pen.preload.InkPen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        NoteDoc note;
        ASSERT_TRUE(Convert(note, ThreeObjects(c.version, c.style), 540));
        PageDoc* page = note.GetPage(0);
        ASSERT_EQ(page->GetObjectCount(true), 3);
        ObjectStroke* stroke = nullptr;
        // The stroke is searched for because its place depends on the case, first under 1.7 and
        // last otherwise.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(page->GetObject(i)->GetType(), ObjectBase::Type(c.types[i]));
            if (page->GetObject(i)->GetType() == ObjectBase::Type(1))
                stroke = static_cast<ObjectStroke*>(page->GetObject(i));
        }
        ASSERT_NE(stroke, nullptr);
        EXPECT_EQ(Utf8(stroke->GetPenName()), c.pen);
        note.Close(true);
    }
}

// Attachment names that cannot be a file of the folder are refused.
TEST_F(KOLVConvertTest, AttachmentNamesRefused) {
    // Folders are dropped before the name is judged, with either slash as separator, so a\.. is
    // refused as .. and x/ as an empty name. The name with the control character is written as two
    // literals because \x01b would be read as a single escape.
    for (const std::u16string& name : {std::u16string(u""), std::u16string(u"."),
                                       std::u16string(u".."), std::u16string(u"a\\.."),
                                       std::u16string(u"a\x01"
                                                      u"b"),
                                       std::u16string(u"x/")}) {
        HeaderSpec h;
        h.flags[kolv_test::kAttachFile] = 1;
        std::vector<uint8_t> body, record;
        ByteWriter w(body), rw(record);
        w.u16(1);
        kolv_test::Text(rw, name);
        kolv_test::Text(rw, u"");
        kolv_test::Blob(rw, {1, 2, 3});
        rw.i32(0), rw.u8(0);
        w.i32(static_cast<int32_t>(record.size()));
        w.bytes(record.data(), record.size());
        NoteDoc note;
        uint32_t error = 0;
        EXPECT_FALSE(Convert(note, kolv_test::MemoFile(h, body), 540, &error));
        EXPECT_EQ(error, E_INVALID_DATA);
        note.Close(true);
    }
    EXPECT_EQ(LeftFolders(), 0);
}

// An attachment name outside the basic plane keeps every character: the note holds the file under
// that name, beside a second file of the same name, and the saved note reopens with both.
TEST_F(KOLVConvertTest, AttachmentNamesOutsideTheBasicPlaneAreKept) {
    // Both symbols need two 16-bit units each in the memo and four bytes each in UTF-8. Handling
    // the units one at a time would split the pairs and spoil the name.
    const std::u16string name = u"\U0001F4CE notes \U0001F600.txt";
    const std::string utf8 = "\xF0\x9F\x93\x8E notes \xF0\x9F\x98\x80";
    const std::vector<std::string> keys = {"KOLVTemp_image/attachFile/" + utf8 + ".txt",
                                           "KOLVTemp_image/attachFile/" + utf8 + " (2).txt"};
    HeaderSpec h;
    h.flags[kolv_test::kAttachFile] = 1;
    std::vector<uint8_t> body;
    ByteWriter w(body);
    w.u16(2);
    // The two files differ in their first byte, 1 and 2. With equal names, the content is what
    // proves that the second did not replace the first and that each key leads to the right file.
    for (uint8_t content : {1, 2}) {
        std::vector<uint8_t> record;
        ByteWriter rw(record);
        kolv_test::Text(rw, name);
        kolv_test::Text(rw, u"about \U0001F600");
        kolv_test::Blob(rw, {content, 7, 7});
        rw.i32(0), rw.u8(0);
        w.i32(static_cast<int32_t>(record.size()));
        w.bytes(record.data(), record.size());
    }
    const std::string out = dir / "converted.kvx";
    {
        NoteDoc note;
        ASSERT_TRUE(Convert(note, kolv_test::MemoFile(h, body), 540));
        const auto attachKey = Str("KOLV_KEY_ATTACH_FILE_");
        ASSERT_EQ(note.GetExtraDataStringArrayCount(attachKey.get()), 2);
        const String* files = note.GetExtraDataStringArray(attachKey.get());
        EXPECT_EQ(Utf8(files[0]), keys[0]);
        EXPECT_EQ(Utf8(files[1]), keys[1]);
        EXPECT_EQ(Utf8(note.GetExtraDataString(Str("KOLV_KEY_FILE_DESCRIPTION_" + keys[0]).get())),
                  "about \xF0\x9F\x98\x80");
        ASSERT_TRUE(note.Save(Str(out).get()));
        note.Close(true);
    }
    EXPECT_EQ(LeftFolders(), 0);
    // The note is opened again from the saved archive after the first one has been closed and its
    // folders are gone, so the files found now must come from the archive.
    NoteDoc again;
    ASSERT_TRUE(again.Construct(appPath.get(), Str(out).get(), nullptr, 1080,
                                NoteDoc::MODE_READ_ONLY, false));
    for (size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(again.HasAttachedFile(Str(keys[i]).get()));
        const String* copy = again.GetAttachedFile(Str(keys[i]).get());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(ReadFile(Utf8(copy)), std::string({char(i + 1), 7, 7}));
    }
    again.Close(true);
}

// A background picture that decodes reaches every page; a sticker reaches a group member.
TEST_F(KOLVConvertTest, PicturesReachPagesAndGroupMembers) {
    const std::vector<uint8_t> png = Png(0xFF336699);
    HeaderSpec h;
    h.pageCount = 2;
    h.backgroundKind = 3;
    h.backgroundPictureSize = static_cast<uint32_t>(png.size());
    h.stickerCount = 1;
    // The group and its two members count as three records.
    h.objectCount = 3;
    std::vector<uint8_t> body;
    ByteWriter w(body);
    kolv_test::Head(w, {.kind = 5});
    kolv_test::GroupPart(w, 2);
    // The two images share the same id and the same rectangle and differ in style alone. Style 2
    // makes the first take sticker 0 as its picture, while style 1 leaves the second without one.
    kolv_test::Head(
        w, {.kind = 3, .style = 2, .additionalId = 0, .rect = std::array<int16_t, 4>{0, 0, 4, 4}});
    kolv_test::ImagePart(w);
    kolv_test::Head(
        w, {.kind = 3, .style = 1, .additionalId = 0, .rect = std::array<int16_t, 4>{0, 0, 4, 4}});
    kolv_test::ImagePart(w);
    // The background picture is written bare because its size stands in the header. The sticker
    // after it carries its own size in front. The order is fixed as well: objects, background
    // picture, stickers.
    w.bytes(png.data(), png.size());
    kolv_test::Blob(w, png);
    NoteDoc note;
    ASSERT_TRUE(Convert(note, kolv_test::MemoFile(h, body), 540));
    for (int p = 0; p < 2; ++p) {
        const String* path = note.GetPage(p)->GetBackgroundImagePath();
        EXPECT_TRUE(path && !path->IsEmpty()) << p;
    }
    auto* group = static_cast<ObjectContainer*>(note.GetPage(0)->GetObject(0));
    ASSERT_EQ(group->GetObjectCount(true), 2);
    auto* sticker = static_cast<ObjectImage*>(group->GetObject(0));
    auto* other = static_cast<ObjectImage*>(group->GetObject(1));
    EXPECT_NE(sticker->GetImage(), nullptr);
    EXPECT_EQ(other->GetImage(), nullptr);
    note.Close(true);
    EXPECT_EQ(LeftFolders(), 0);
}

// The converted note saves as an archive that other tools read and that opens again with its
// pages and objects.
TEST_F(KOLVConvertTest, ConvertedNoteSavesAndReopens) {
    const std::string out = dir / "converted.kvx";
    {
        NoteDoc note;
        ASSERT_TRUE(Convert(note, kolv_test::FullMemo(), 1080));
        ASSERT_TRUE(note.Save(Str(out).get()));
        note.Close(true);
    }
    // Both tools check the archive's stored checksums and exit with 0 if all match. The Python
    // line turns testzip's answer, None when no entry is bad, into that exit code. Both programs
    // must be installed where the test runs.
    EXPECT_EQ(Shell("unzip -tq " + Q(out) + " >/dev/null"), 0);
    EXPECT_EQ(
        Shell("python3 -c 'import sys,zipfile; sys.exit(zipfile.ZipFile(sys.argv[1]).testzip() "
              "is not None)' " +
              Q(out)),
        0);
    NoteDoc again;
    ASSERT_TRUE(again.Construct(appPath.get(), Str(out).get(), nullptr, 1080,
                                NoteDoc::MODE_WRITABLE, false));
    ASSERT_EQ(again.GetPageCount(), 3);
    PageDoc* page = again.GetPage(1);
    // This page comes from an archive and not straight from the converter, so its objects are
    // loaded before they are counted.
    page->LoadObject();
    EXPECT_EQ(page->GetObjectCount(true), 4);
    EXPECT_EQ(again.GetExtraDataInt(Str("KOLV_KEY_ENCODE_WIDTH").get()), 540);
    EXPECT_EQ(Utf8(again.GetAppName()), "MemoApp");
    again.Close(true);
    EXPECT_EQ(LeftFolders(), 0);
}

// Opening a memo as a note converts it, by either file form.
TEST_F(KOLVConvertTest, NoteOpensMemosByBothFileForms) {
    WriteFile(memoPath, kolv_test::FullMemo());
    {
        NoteDoc byWidth;
        ASSERT_TRUE(byWidth.Construct(appPath.get(), Str(memoPath).get(), nullptr, 1080,
                                      NoteDoc::MODE_WRITABLE, false));
        EXPECT_EQ(byWidth.GetPageCount(), 3);
        EXPECT_EQ(byWidth.GetWidth(), 1080);
        byWidth.Close(true);
    }
    {
        NoteDoc byRotation;
        // The float in fourth place and the missing last argument select the other overload. It
        // takes no width, so the note keeps the memo's 540, whereas the first form scales to the
        // 1080 it was given.
        ASSERT_TRUE(byRotation.Construct(appPath.get(), Str(memoPath).get(), nullptr, 0.0f,
                                         NoteDoc::MODE_WRITABLE));
        EXPECT_EQ(byRotation.GetWidth(), 540);  // the memo's own width
        byRotation.Close(true);
    }
    // A memo whose body is bad leaves the handle empty.
    HeaderSpec h;
    // The header announces one object and the body has three bytes, so the failure comes after the
    // file has been recognised as a memo and its header accepted.
    h.objectCount = 1;
    WriteFile(memoPath, kolv_test::MemoFile(h, {1, 2, 3}));
    NoteDoc bad;
    EXPECT_FALSE(bad.Construct(appPath.get(), Str(memoPath).get(), nullptr, 1080,
                               NoteDoc::MODE_WRITABLE, false));
    EXPECT_EQ(Error::GetError(), E_INVALID_DATA);
    EXPECT_EQ(bad.GetId(), nullptr);
    EXPECT_TRUE(bad.Construct(appPath.get(), 600, 800));
    bad.Close(true);
    EXPECT_EQ(LeftFolders(), 0);
}

// A page memo is stored as a text box's byte form on its page; a memo for a page the note
// lacks is left out.
TEST_F(KOLVConvertTest, PageMemosOnTheirPages) {
    HeaderSpec h;
    h.pageCount = 2;
    h.flags[kolv_test::kPageMemo] = 1;
    std::vector<uint8_t> body;
    ByteWriter w(body);
    w.u16(2);
    // The note has pages 0 and 1, so the first memo finds its page and the second, for page 9,
    // does not.
    for (int16_t page : {int16_t(1), int16_t(9)}) {
        w.u32(0), w.u16(static_cast<uint16_t>(page)), w.i32(3);
        kolv_test::Units(w, u"abc");
        kolv_test::Text(w, u"Sans");
        // The two 32-bit values are written with the high byte first, unlike the other numbers of
        // the record. Zero in the size and in the first of them means that nothing was set, which
        // must not turn into a span with the value zero.
        w.u8(0x5), w.u16(0), w.u32be(0), w.u32be(0xFFFFFFFF), w.u8(1), w.u8(2);
    }
    NoteDoc note;
    ASSERT_TRUE(Convert(note, kolv_test::MemoFile(h, body), 540));
    // The count is the number of memos in the file, including the one that found no page. It
    // cannot be used to tell how many are stored on the pages.
    EXPECT_EQ(NoteInt(note, "KOLV_KEY_PAGE_MEMO_COUNT"), 2);
    const auto key = Str("KOLV_KEY_PAGE_MEMO");
    EXPECT_EQ(note.GetPage(0)->GetExtraDataByteArrayCount(key.get()), 0);
    const int size = note.GetPage(1)->GetExtraDataByteArrayCount(key.get());
    ASSERT_GT(size, 0);
    ObjectTextBox box;
    ASSERT_TRUE(box.Construct());
    // The bytes are loaded into a separate text box, which shows that what is stored on the page
    // is enough to rebuild the memo's text and style without the converter.
    ASSERT_TRUE(box.ApplyBinary(note.GetPage(1)->GetExtraDataByteArray(key.get()), 23, size, 1.0f,
                                0, 540, 960));
    EXPECT_EQ(Utf8(box.GetText()), "abc");
    std::vector<int> types;
    const List* spans = box.GetSpans();
    for (int i = 0; spans && i < spans->GetCount(); ++i)
        types.push_back(static_cast<const ObjectTextBox::TextSpanInfo*>(spans->Get(i))->type);
    // Style 0x5 gives bold and underline; no size (0) and no colour (0) spans.
    auto has = [&types](int type) {
        return std::find(types.begin(), types.end(), type) != types.end();
    };
    EXPECT_TRUE(has(ObjectTextBox::SPAN_TYPE_FONT_NAME));
    EXPECT_TRUE(has(ObjectTextBox::SPAN_TYPE_BOLD));
    EXPECT_TRUE(has(ObjectTextBox::SPAN_TYPE_UNDERLINE));
    EXPECT_FALSE(has(ObjectTextBox::SPAN_TYPE_ITALIC));
    EXPECT_FALSE(has(ObjectTextBox::SPAN_TYPE_FONT_SIZE));
    EXPECT_FALSE(has(ObjectTextBox::SPAN_TYPE_FOREGROUND_COLOR));
    const List* paragraphs = box.GetParagraphs();
    ASSERT_TRUE(paragraphs && paragraphs->GetCount() >= 1);
    bool aligned = false;
    for (int i = 0; i < paragraphs->GetCount(); ++i) {
        auto* p = static_cast<const ObjectTextBox::TextParagraphInfo*>(paragraphs->Get(i));
        if (p->type == ObjectTextBox::PARAGRAPH_TYPE_ALIGN) {
            EXPECT_EQ(p->value.flag, 2);
            aligned = true;
        }
    }
    EXPECT_TRUE(aligned);
    note.Close(true);
}

// Two conversions on two threads at once use folders of their own.
TEST_F(KOLVConvertTest, TwoConversionsAtOnce) {
    WriteFile(dir / "a.memo", kolv_test::FullMemo());
    WriteFile(dir / "b.memo", kolv_test::FullMemo());
    bool results[2] = {false, false};
    // The threads call the converter directly because Convert writes to one shared memo path. Each
    // has its own note and converter and writes to its own element of the results, so no lock is
    // needed. Both captured objects outlive the threads, since the joins come before the test
    // ends.
    auto run = [this, &results](int i, std::string path) {
        NoteDoc note;
        KOLVConverter converter;
        results[i] = converter.LoadKOLVToKVX(&note, Str(path).get(), appPath.get(), 1080) &&
                     note.GetPageCount() == 3;
        note.Close(true);
    };
    std::thread a(run, 0, dir / "a.memo"), b(run, 1, dir / "b.memo");
    // Both joins have to come before the results are read and the folders counted. Each thread
    // closes its note as its last step, and until then its folder may still exist.
    a.join();
    b.join();
    EXPECT_TRUE(results[0]);
    EXPECT_TRUE(results[1]);
    EXPECT_EQ(LeftFolders(), 0);
}

}  // namespace
