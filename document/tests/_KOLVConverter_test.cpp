// Legacy memo files: recognising the EKT block at the end of a file, reading the application
// name and version from it, and what the closed-note queries make of such a file.
#include <glog/logging.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "_Common/DocLog.h"
#include "_KOLVConverter/KOLVConverter.h"
#include "kavel_test/Files.h"
#include "kavel_test/LogCapture.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/ByteReader.h"
#include "orvi/Error.h"
#include "orvi/Log.h"
#include "orvi/NoteFile.h"
#include "orvi/String.h"

using namespace Orvi;
using namespace kavel_test;

namespace {

const std::string kStartMarker("EKT\xEEVELMORA EKT", 15);
const std::string kEndMarker("EKT\xFF\xFFVelmora", 12);

void Units(ByteWriter& w, const std::string& ascii) {
    for (char c : ascii) w.u16(static_cast<uint16_t>(c));
}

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
    auto put32 = [&header](int offset, uint32_t v) {
        for (int i = 0; i < 4; ++i) header[offset - 15 + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    header[0] = m.appVersion;  // offset 15
    header[1] = 17;            // revision
    header[2] = 1;             // pages
    put32(26, m.bgPicture);
    header[30 - 15] = static_cast<uint8_t>(m.stickers.size());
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
    for (uint32_t size : m.stickers) {
        w.u32(size);
        if (size < kWritten) block.insert(block.end(), size, 0x05);
    }
    block.insert(block.end(), m.bgAudio, 0x0A);
    Units(w, m.title);
    if (m.nameFlag) {
        w.u16(static_cast<uint16_t>(m.appName.size()));
        Units(w, m.appName);
        w.u16(m.major);
        w.u16(m.minor);
        w.u16(static_cast<uint16_t>(m.versionName.size()));
        Units(w, m.versionName);
    }
    block.insert(block.end(), 7, 0x00);  // later sections
    const int32_t length = static_cast<int32_t>(block.size() + 16 - 20) + m.lengthDelta;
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
    EXPECT_EQ(FindEKTData(path.get()), static_cast<int>(memo.host.size()));

    String name;
    name.Construct();
    ASSERT_TRUE(KOLVConverter::GetAppName(path.get(), &name));
    EXPECT_EQ(Utf8(name), "Memo Pad");
    int major = 0, minor = 0;
    String version;
    version.Construct();
    ASSERT_TRUE(KOLVConverter::GetAppVersion(path.get(), &major, &minor, &version));
    EXPECT_EQ(major, 3);
    EXPECT_EQ(minor, 14);
    EXPECT_EQ(Utf8(version), "3.14b");
    EXPECT_TRUE(KOLVConverter::GetAppVersion(path.get(), nullptr, nullptr, nullptr));

    // Background audio is skipped only for audio kinds 2 to 11.
    Memo noAudioKind;
    noAudioKind.audioKind = 0;
    noAudioKind.bgAudio = 0;
    WriteFile(dir / "m2.jpg", Build(noAudioKind));
    ASSERT_TRUE(KOLVConverter::GetAppName(Str(dir / "m2.jpg").get(), &name));
    EXPECT_EQ(Utf8(name), "Memo Pad");
}

TEST(KOLV, AnEmptyVersionNameLeavesTheCallersText) {
    TempDir dir;
    Memo memo;
    memo.versionName.clear();
    WriteFile(dir / "m.bin", Build(memo));
    String version;
    version.Construct("given");
    int major = 0, minor = 0;
    ASSERT_TRUE(KOLVConverter::GetAppVersion(Str(dir / "m.bin").get(), &major, &minor, &version));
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
    name.Construct("stale");
    ASSERT_TRUE(KOLVConverter::GetAppName(Str(dir / "m.bin").get(), &name));
    EXPECT_TRUE(name.IsEmpty());
    int major = 0;
    ASSERT_TRUE(KOLVConverter::GetAppVersion(Str(dir / "m.bin").get(), &major, nullptr, nullptr));
    EXPECT_EQ(major, 3);
}

TEST(KOLV, FilesThatAreNoMemos) {
    TempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
        bool kolv;        // IsKolvFile
        int find;         // FindEKTData: -1 or the offset
        uint32_t code;    // error after FindEKTData
        const char* log;  // logged by FindEKTData
    };
    Memo tooLong;
    tooLong.lengthDelta = 1000;
    Memo negative;
    negative.lengthDelta = -100000;
    Memo exact;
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
        LogCapture log(Doc::kLogVerbosity);
        Error::SetError(0);
        EXPECT_EQ(FindEKTData(path.get()), c.find);
        EXPECT_EQ(Error::GetError(), c.code);
        EXPECT_TRUE(LogCapture::Has("FindEKTData"));
        if (c.log) {
            EXPECT_TRUE(LogCapture::Has(c.log));
        }
    }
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
    hugeSticker.stickers = {0x7FFFFFF0u};
    Memo hugeObjects;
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
        name.Construct("kept");
        EXPECT_FALSE(KOLVConverter::GetAppName(path.get(), &name));
        EXPECT_TRUE(LogCapture::Has(c.nameLog));
        EXPECT_EQ(Utf8(name), "kept");
        int major = -1;
        EXPECT_FALSE(KOLVConverter::GetAppVersion(path.get(), &major, nullptr, nullptr));
        EXPECT_TRUE(LogCapture::Has(c.versionLog));
    }
    LogCapture log(Doc::kLogVerbosity);
    WriteFile(dir / "p.bin", std::string(100, 'p'));
    String name;
    name.Construct();
    EXPECT_FALSE(KOLVConverter::GetAppName(Str(dir / "p.bin").get(), &name));
    EXPECT_TRUE(LogCapture::Has("It is not a KOLV file format"));
    EXPECT_FALSE(KOLVConverter::GetAppName(nullptr, &name));
    EXPECT_TRUE(LogCapture::Has("(filePath == NULL)"));
    EXPECT_FALSE(KOLVConverter::GetAppName(Str(dir / "p.bin").get(), nullptr));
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
    EXPECT_EQ(ReadFile(dir / "memo.jpg"), memo.host);
    EXPECT_FALSE(NoteFile::IsValid(path.get()));
}

}  // namespace
