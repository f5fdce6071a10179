// The end tag: its byte form, the versions it is read in, where it is found in an archive, and
// its rewrite in place of a closed archive.
#include <glog/logging.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "_Common/DocLog.h"
#include "_EndTag/EndTag.h"
#include "_EndTag/ReplaceFile.h"
#include "_Zip/Zip.h"
#include "kavel_test/Files.h"
#include "kavel_test/LogCapture.h"
#include "kavel_test/Shell.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/ByteArrayInputStream.h"
#include "orvi/ByteReader.h"
#include "orvi/ByteWriter.h"
#include "orvi/Error.h"
#include "orvi/File.h"
#include "orvi/Log.h"
#include "orvi/String.h"

using namespace Orvi;
using namespace kavel_test;

namespace {

const std::string kMagic = "Document for VELMORA Or-vi SDK";

void PutUnits(ByteWriter& w, const std::string& ascii) {
    w.u16(static_cast<uint16_t>(ascii.size()));
    for (char c : ascii) w.u16(static_cast<uint16_t>(c));
}

// A body holding exactly the fields that the version announces, then the magic.
std::vector<uint8_t> BodyFor(uint32_t version, const std::string& filler = "") {
    std::vector<uint8_t> out;
    ByteWriter w(out);
    w.u32(version);
    PutUnits(w, "ID-1");
    w.i64(111);
    w.u32(3);
    PutUnits(w, "c.png");
    if (version >= 11) {
        w.i32(1080);
        w.f32(1920.5f);
        PutUnits(w, "Kavel");
        w.i32(4);
        w.i32(2);
        PutUnits(w, "p1");
    }
    if (version >= 16) w.u32(18);
    if (version >= 22) w.i64(222);
    w.bytes(filler.data(), filler.size());
    w.bytes(kMagic.data(), kMagic.size());
    return out;
}

std::vector<uint8_t> WithSize(const std::vector<uint8_t>& body) {
    std::vector<uint8_t> out;
    ByteWriter w(out);
    w.u16(static_cast<uint16_t>(body.size()));
    w.bytes(body.data(), body.size());
    return out;
}

struct Expected {
    uint32_t version;
    int32_t width;
    float height;
    const char* app;
    int32_t major;
    uint32_t minFormat;
    int64_t created;
};

void ExpectFields(const EndTag& tag, const Expected& e) {
    EXPECT_EQ(tag.version, e.version);
    EXPECT_EQ(Utf8(tag.noteId), "ID-1");
    EXPECT_EQ(tag.modifiedTime, 111);
    EXPECT_EQ(tag.flags, 3u);
    EXPECT_EQ(Utf8(tag.coverImage), "c.png");
    EXPECT_EQ(tag.width, e.width);
    EXPECT_EQ(tag.height, e.height);
    EXPECT_EQ(Utf8(tag.appName), e.app);
    EXPECT_EQ(tag.appMajorVersion, e.major);
    EXPECT_EQ(tag.minFormatVersion, e.minFormat);
    EXPECT_EQ(tag.createdTime, e.created);
}

// What each version yields; fields a version lacks keep their defaults.
const Expected kVersions[] = {
    {10, 0, 0.0f, "", -1, 0, 0},
    {15, 1080, 1920.5f, "Kavel", 4, 0, 0},
    {21, 1080, 1920.5f, "Kavel", 4, 18, 0},
    {24, 1080, 1920.5f, "Kavel", 4, 18, 222},
};

// A real archive of one stored file; the caller adds what follows its end record.
std::string MakeArchive(const TempDir& dir, const std::string& name) {
    WriteFile(dir / "src/a.txt", "hello note");
    EXPECT_TRUE(Zip::Zip2(Str(dir / "src").get(), Str(dir / name).get(), nullptr, nullptr));
    return ReadFile(dir / name);
}

std::string AsString(const std::vector<uint8_t>& v) {
    return std::string(v.begin(), v.end());
}

// The archive with the body as its zip comment.
std::string WithComment(std::string archive, const std::vector<uint8_t>& comment) {
    archive[archive.size() - 2] = static_cast<char>(comment.size() & 0xFF);
    archive[archive.size() - 1] = static_cast<char>(comment.size() >> 8);
    return archive + AsString(comment);
}

TEST(EndTag, EmptyRecordIs84BytesAndRoundTrips) {
    EndTag empty;
    EXPECT_EQ(empty.GetBinarySize(), 84);
    EXPECT_EQ(empty.size, 82);
    std::vector<char> bytes(84);
    ASSERT_TRUE(empty.GetBinary(bytes.data()));
    EXPECT_EQ(std::string(bytes.end() - 30, bytes.end()), kMagic);

    EndTag tag;
    tag.version = 24;
    tag.noteId.Set("0b7e-uuid");
    tag.modifiedTime = -5;
    tag.flags = EndTag::FLAG_FAVORITE | EndTag::FLAG_LANDSCAPE;
    tag.coverImage.Set("cover \xea\xb0\x80.png");  // a non-ASCII unit
    tag.width = 1080;
    tag.height = 1920.25f;
    tag.appName.Set("Kavel");
    tag.appMajorVersion = 4;
    tag.appMinorVersion = 1;
    tag.appPatchName.Set("rc");
    tag.minFormatVersion = 18;
    tag.createdTime = 1234567890123456LL;
    const int n = tag.GetBinarySize();
    EXPECT_EQ(n, 84 + 2 * (9 + 11 + 5 + 2));
    std::vector<uint8_t> out;
    ASSERT_TRUE(tag.GetBinary(&out));
    ASSERT_EQ(static_cast<int>(out.size()), n);
    EXPECT_EQ(out[0] | (out[1] << 8), n - 2);

    EndTag back;
    ASSERT_TRUE(back.Parse1(out.data() + 2, n - 2));
    EXPECT_EQ(back.version, 24u);
    EXPECT_EQ(Utf8(back.noteId), "0b7e-uuid");
    EXPECT_EQ(back.modifiedTime, -5);
    EXPECT_EQ(back.flags, 3u);
    EXPECT_EQ(Utf8(back.coverImage), "cover \xea\xb0\x80.png");
    EXPECT_EQ(back.width, 1080);
    EXPECT_EQ(back.height, 1920.25f);
    EXPECT_EQ(Utf8(back.appName), "Kavel");
    EXPECT_EQ(back.appMajorVersion, 4);
    EXPECT_EQ(back.appMinorVersion, 1);
    EXPECT_EQ(Utf8(back.appPatchName), "rc");
    EXPECT_EQ(back.minFormatVersion, 18u);
    EXPECT_EQ(back.createdTime, 1234567890123456LL);
    EXPECT_EQ(back.size, n - 2);
}

TEST(EndTag, StaleSizeFieldIsNeverWritten) {
    // A parse stores the body size it read; the writer must still write the size of what it
    // writes, or the tag would claim bytes that are not its own.
    EndTag tag;
    const auto body = BodyFor(24, std::string(40, 'x'));
    ASSERT_TRUE(tag.Parse1(body.data(), static_cast<int>(body.size())));
    std::vector<uint8_t> out;
    ASSERT_TRUE(tag.GetBinary(&out));
    EXPECT_EQ(out[0] | (out[1] << 8), static_cast<int>(out.size()) - 2);
}

TEST(EndTag, StringsTooLongForTheSizeFieldAreRefused) {
    EndTag tag;
    tag.appName.Set(std::string(32727, 'a').c_str());
    Error::SetError(0);
    EXPECT_EQ(tag.GetBinarySize(), -1);
    EXPECT_EQ(Error::GetError(), Error::E_OUT_OF_RANGE);
    std::vector<uint8_t> out;
    EXPECT_FALSE(tag.GetBinary(&out));
    tag.appName.Set(std::string(32726, 'a').c_str());
    EXPECT_EQ(tag.GetBinarySize(), 65536);
}

TEST(EndTag, EachVersionReadsItsOwnFields) {
    for (const Expected& e : kVersions) {
        SCOPED_TRACE(e.version);
        const auto body = BodyFor(e.version);
        EndTag tag;
        ASSERT_TRUE(tag.Parse1(body.data(), static_cast<int>(body.size())));
        ExpectFields(tag, e);
        EXPECT_EQ(tag.size, body.size());
    }
}

TEST(EndTag, ABodyLongerThanTheSizeFieldHoldsStillParses) {
    // Whatever lies between the fields and the magic is ignored, however long it is.
    const auto body = BodyFor(24, std::string(70000, 'x'));
    EndTag tag;
    ASSERT_TRUE(tag.Parse1(body.data(), static_cast<int>(body.size())));
    ExpectFields(tag, kVersions[3]);
}

TEST(EndTag, BadBodiesAreRefusedAndLeaveTheRecordAlone) {
    struct Case {
        const char* name;
        std::vector<uint8_t> body;
        uint32_t code;
    };
    std::vector<uint8_t> oneOff = BodyFor(24);
    oneOff[oneOff.size() - 3] ^= 0x20;  // "SdK"
    std::vector<uint8_t> shortForVersion = BodyFor(10);
    shortForVersion[0] = 24;  // announces fields it does not hold
    std::vector<uint8_t> longString = BodyFor(24);
    longString[4] = 0xFF;  // note id count runs past the fields
    const std::vector<uint8_t> magicOnly(kMagic.begin(), kMagic.end());
    const std::vector<uint8_t> tiny{1, 2, 3};
    const Case cases[] = {
        {"magic off by one", oneOff, Error::E_UNSUPPORTED_TYPE},
        {"too short for version", shortForVersion, Error::E_UNSUPPORTED_TYPE},
        {"string past the fields", longString, Error::E_UNSUPPORTED_TYPE},
        {"magic only", magicOnly, Error::E_UNSUPPORTED_TYPE},
        {"shorter than the magic", tiny, Error::E_UNSUPPORTED_TYPE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EndTag tag;
        tag.noteId.Set("kept");
        tag.width = 7;
        Error::SetError(0);
        EXPECT_FALSE(tag.Parse1(c.body.data(), static_cast<int>(c.body.size())));
        EXPECT_EQ(Error::GetError(), c.code);
        EXPECT_EQ(Utf8(tag.noteId), "kept");
        EXPECT_EQ(tag.width, 7);
        EXPECT_EQ(tag.version, 0u);
    }
    LogCapture log(Doc::kLogVerbosity);
    EndTag tag;
    EXPECT_FALSE(tag.Parse1(static_cast<const uint8_t*>(nullptr), 10));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_TRUE(LogCapture::Has("[OrviSDK-Model] Parse1 - (buf == NULL || bufSize == 0)"));
}

TEST(EndTag, FoundAfterTheEndRecordAndAsTheCommentForEveryVersion) {
    TempDir dir;
    const std::string archive = MakeArchive(dir, "a.zip");
    for (const Expected& e : kVersions) {
        SCOPED_TRACE(e.version);
        const auto body = BodyFor(e.version);
        const std::string forms[] = {
            archive + AsString(WithSize(body)),                                // appended
            WithComment(archive, body),                                        // as the comment
            WithComment(archive, {'h', 'i', '!'}) + AsString(WithSize(body)),  // other comment
            archive + AsString(WithSize(body)) + std::string(300, '\x7f'),     // leftover bytes
        };
        for (const std::string& bytes : forms) {
            WriteFile(dir / "n.kvx", bytes);
            EndTag tag;
            ASSERT_TRUE(tag.Parse2(Str(dir / "n.kvx").get()));
            ExpectFields(tag, e);
        }
    }
}

TEST(EndTag, ArchivesWithoutTagAreRefused) {
    TempDir dir;
    const std::string archive = MakeArchive(dir, "a.zip");
    const auto body = BodyFor(24);
    const std::string full = archive + AsString(WithSize(body));
    struct Case {
        const char* name;
        std::string bytes;
        const char* log;
        uint32_t code = Error::E_UNSUPPORTED_TYPE;
    };
    const Case cases[] = {
        {"plain zip", archive, nullptr},
        {"no end record", std::string(5000, 'z'), "Parse1 - Fail to search central directory"},
        {"empty file", std::string(), "Parse1 - Fail to search central directory"},
        {"tag cut short", full.substr(0, full.size() - 20), nullptr},
        {"size field only", archive + std::string("\x50\x00", 2), nullptr},
        // An appended size of 0 is an empty body, refused by the body parser.
        {"size zero", archive + std::string(2, '\0') + AsString(body),
         "Parse1 - (buf == NULL || bufSize == 0)", Error::E_INVALID_ARG},
        {"record more than 64K before the end",
         archive + AsString(WithSize(body)) + std::string(70000, 'x'),
         "Parse1 - Fail to search central directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir / "bad.kvx", c.bytes);
        LogCapture log(Doc::kLogVerbosity);
        EndTag tag;
        Error::SetError(0);
        EXPECT_FALSE(tag.Parse2(Str(dir / "bad.kvx").get()));
        EXPECT_EQ(Error::GetError(), c.code);
        if (c.log) {
            EXPECT_TRUE(LogCapture::Has(c.log));
        }
    }
    EndTag tag;
    EXPECT_FALSE(tag.Parse2(Str(dir / "missing.kvx").get()));
    EXPECT_EQ(Error::GetError(), Error::E_FILE_CAN_NOT_OPEN);
    EXPECT_FALSE(tag.Parse2(nullptr));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
}

TEST(EndTag, StreamParseRestoresThePosition) {
    TempDir dir;
    const std::string bytes = MakeArchive(dir, "a.zip") + AsString(WithSize(BodyFor(24)));
    for (bool valid : {true, false}) {
        const std::string data = valid ? bytes : bytes.substr(0, bytes.size() - 1);
        ByteArrayInputStream stream;
        ASSERT_TRUE(stream.Construct(reinterpret_cast<uint8_t*>(const_cast<char*>(data.data())),
                                     static_cast<int>(data.size())));
        ASSERT_TRUE(stream.Seek(7, IInputStream::INPUT_STREAM_SEEK_SET));
        EndTag tag;
        EXPECT_EQ(tag.Parse1(&stream), valid);
        EXPECT_EQ(stream.Tell(), 7);
    }
}

TEST(EndTag, SearchCentralDirFindsTheLastRecordInRange) {
    TempDir dir;
    const std::string archive = MakeArchive(dir, "a.zip");
    const int record = static_cast<int>(archive.size()) - 22;
    struct Case {
        std::string bytes;
        int expected;
    };
    const Case cases[] = {
        {archive, record},
        {archive + std::string(2000, 'q'), record},
        {archive + std::string(65535 - 22, 'q'), record},
        {archive + std::string(65535 - 21, 'q'), 0},  // begins before the last 65,535 bytes
        {std::string("PK\x05\x06", 4) + std::string(30, 'q'), 0},  // offset 0 is "not found"
    };
    for (const Case& c : cases) {
        WriteFile(dir / "s.bin", c.bytes);
        File file;
        ASSERT_TRUE(file.Construct((dir / "s.bin").c_str(), "rb"));
        EXPECT_EQ(SearchCentralDir(&file), c.expected);
        ByteArrayInputStream stream;
        ASSERT_TRUE(stream.Construct(reinterpret_cast<uint8_t*>(const_cast<char*>(c.bytes.data())),
                                     static_cast<int>(c.bytes.size())));
        EXPECT_EQ(Stream_SearchCentralDir(&stream), c.expected);
    }
}

TEST(EndTag, ResetEndTagReplacesACommentTagWithAnAppendedOne) {
    TempDir dir;
    const std::string archive = MakeArchive(dir, "a.zip");
    WriteFile(dir / "n.kvx", WithComment(archive, BodyFor(15)));
    ::chmod((dir / "n.kvx").c_str(), 0640);

    EndTag tag;
    ASSERT_TRUE(tag.Parse2(Str(dir / "n.kvx").get()));
    tag.version = 24;
    tag.flags |= EndTag::FLAG_FAVORITE;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(tag.GetBinary(&bytes));
    ASSERT_TRUE(ResetEndTag(Str(dir / "n.kvx").get(), reinterpret_cast<const char*>(bytes.data()),
                            static_cast<unsigned>(bytes.size())));

    const std::string after = ReadFile(dir / "n.kvx");
    // The archive itself is untouched, the comment is empty and the new tag follows.
    EXPECT_EQ(after.substr(0, archive.size() - 2), archive.substr(0, archive.size() - 2));
    EXPECT_EQ(after.substr(archive.size() - 2, 2), std::string(2, '\0'));
    EXPECT_EQ(after.substr(archive.size()), AsString(bytes));
    EndTag back;
    ASSERT_TRUE(back.Parse2(Str(dir / "n.kvx").get()));
    EXPECT_EQ(back.flags, 3u | EndTag::FLAG_FAVORITE);
    EXPECT_EQ(back.version, 24u);
    EXPECT_EQ(Shell("unzip -tqq " + Q(dir / "n.kvx") + " >/dev/null 2>&1"), 0);
    struct stat st;
    ASSERT_EQ(::stat((dir / "n.kvx").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Nothing is left beside the note.
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
    EXPECT_EQ(files, 2);
}

TEST(EndTag, ResetEndTagFailuresLeaveTheFileAlone) {
    TempDir dir;
    const std::string archive = MakeArchive(dir, "a.zip") + AsString(WithSize(BodyFor(24)));
    WriteFile(dir / "n.kvx", archive);
    WriteFile(dir / "plain.txt", std::string(300, 'p'));
    const std::vector<uint8_t> bytes = WithSize(BodyFor(24));
    const char* b = reinterpret_cast<const char*>(bytes.data());
    const unsigned n = static_cast<unsigned>(bytes.size());

    EXPECT_FALSE(ResetEndTag(Str(dir / "plain.txt").get(), b, n));
    EXPECT_EQ(Error::GetError(), Error::E_UNSUPPORTED_TYPE);
    EXPECT_EQ(ReadFile(dir / "plain.txt"), std::string(300, 'p'));
    EXPECT_FALSE(ResetEndTag(Str(dir / "missing").get(), b, n));
    EXPECT_EQ(Error::GetError(), Error::E_FILE_CAN_NOT_OPEN);
    EXPECT_FALSE(ResetEndTag(nullptr, b, n));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_FALSE(ResetEndTag(Str(dir / "n.kvx").get(), nullptr, n));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    // A note without any write permission is refused, also for a user (root) who could write.
    ::chmod((dir / "n.kvx").c_str(), 0444);
    EXPECT_FALSE(ResetEndTag(Str(dir / "n.kvx").get(), b, n));
    EXPECT_EQ(Error::GetError(), Error::E_FILE_CAN_NOT_OPEN);
    EXPECT_EQ(ReadFile(dir / "n.kvx"), archive);
}

// Making a replacement deletes the replacements of the same file that dead writers left, and
// only those: the exact name pattern of this file, a writer that is gone.
TEST(ReplacementFile, RemovesOnlyAbandonedReplacementsOfItsOwnFile) {
    TempDir dir;
    const pid_t dead = ::fork();  // a process id that no longer runs
    if (dead == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
    auto hex = [](unsigned v) {
        char text[16];
        std::snprintf(text, sizeof text, "%x", v);
        return std::string(text);
    };
    const std::string gone = hex(unsigned(dead)), self = hex(unsigned(::getpid()));
    WriteFile(dir / "a.kvx", "note");
    // Another note whose name extends this one's, the dead process id in its name.
    WriteFile(dir / ("a.kvx." + gone + ".kvx"), "other note");
    struct Case {
        std::string name;
        bool stays;
    } cases[] = {
        {".a.kvx." + gone + "-0-1f.tmp", false},                  // abandoned
        {".a.kvx." + self + "-0-1f.tmp", true},                   // a live writer's
        {".a.kvx." + gone + ".kvx." + self + "-0-1f.tmp", true},  // the other note's writer
        {".a.kvx." + gone + ".kvx." + gone + "-0-1f.tmp", true},  // the other note's, abandoned
        {".a.kvx." + gone + "-0-1f.tmp.keep", true},              // not the pattern
        {".a.kvx." + gone + "-zz-1f.tmp", true},                  // not the pattern
        {".a.kvx." + gone + "-0.tmp", true},                      // not the pattern
        {".a.kvx.-0-1f.tmp", true},                               // no process id
    };
    for (const Case& c : cases) WriteFile(dir / c.name, "partial");
    Doc::ReplacementFile out;
    ASSERT_TRUE(out.Create(dir / "a.kvx"));
    for (const Case& c : cases) EXPECT_EQ(Exists(dir / c.name), c.stays) << c.name;
    EXPECT_EQ(ReadFile(dir / ("a.kvx." + gone + ".kvx")), "other note");
}

// A note's sweep at open takes the abandoned replacements of every file of its folder, and only
// those; the folder's later replacements no longer look for them (the next open sweeps again).
TEST(ReplacementFile, AFolderSweptOnceIsNotSweptAtEachReplacement) {
    TempDir dir;
    const pid_t dead = ::fork();
    if (dead == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
    char gone[16], self[16];
    std::snprintf(gone, sizeof gone, "%x", unsigned(dead));
    std::snprintf(self, sizeof self, "%x", unsigned(::getpid()));
    struct Case {
        std::string name;
        bool stays;
    } cases[] = {
        {std::string(".a.page.") + gone + "-0-1f.tmp", false},         // abandoned
        {std::string(".mediaInfo.dat.") + gone + "-3-2a.tmp", false},  // abandoned
        {std::string(".x.y.z.") + gone + "-1-1.tmp", false},           // dotted name, abandoned
        {std::string(".a.page.") + self + "-0-1f.tmp", true},          // a live writer's
        {std::string("a.page.") + gone + "-0-1f.tmp", true},           // no leading dot
        {std::string(".a.page.") + gone + "-0-1f.tmp.keep", true},     // not the pattern
        {std::string(".a.page.") + gone + "-0.tmp", true},             // not the pattern
        {std::string(".") + gone + "-0-1f.tmp", true},                 // no file name
        {"a.page", true},
    };
    for (const Case& c : cases) WriteFile(dir / c.name, "partial");
    Doc::SweepAbandonedReplacements(dir.path());
    for (const Case& c : cases) EXPECT_EQ(Exists(dir / c.name), c.stays) << c.name;

    const std::string later = std::string(".a.page.") + gone + "-9-9.tmp";
    WriteFile(dir / later, "partial");
    Doc::ReplacementFile out;
    ASSERT_TRUE(out.Create(dir / "a.page"));
    EXPECT_TRUE(Exists(dir / later));
    Doc::SweepAbandonedReplacements(dir.path());
    EXPECT_FALSE(Exists(dir / later));
    EXPECT_TRUE(Exists(out.Path()));  // this process's own replacement
}

// A scope of deferred syncs lists the files its commits left unflushed, each once, and only its
// own: the next scope starts empty and a commit outside any scope flushes itself. Those files and
// their folders flush one by one; a file that is gone fails the flush.
TEST(ReplacementFile, DeferredCommitsListTheirFilesForOneFlush) {
    TempDir dir;
    std::filesystem::create_directories(dir / "media");
    auto commit = [](const std::string& target, const std::string& text) {
        Doc::ReplacementFile out;
        return out.Create(target) && out.Append(text.data(), text.size()) && out.Commit();
    };
    {
        Doc::DeferredSyncScope scope;
        EXPECT_FALSE(scope.WroteAny());
        ASSERT_TRUE(commit(dir / "a.page", "one"));
        ASSERT_TRUE(commit(dir / "media/info.dat", "two"));
        ASSERT_TRUE(commit(dir / "a.page", "three"));
        EXPECT_TRUE(scope.WroteAny());
        EXPECT_TRUE(scope.Listed());
        EXPECT_EQ(scope.Written(),
                  (std::vector<std::string>{dir / "a.page", dir / "media/info.dat"}));
        EXPECT_TRUE(Doc::SyncFiles(scope.Written()));
    }
    ASSERT_TRUE(commit(dir / "b.page", "outside"));
    {
        Doc::DeferredSyncScope scope;
        EXPECT_FALSE(scope.WroteAny());
        EXPECT_TRUE(scope.Written().empty());
    }
    EXPECT_EQ(ReadFile(dir / "a.page"), "three");
    EXPECT_FALSE(Doc::SyncFiles({dir / "a.page", dir / "missing.page"}));
    EXPECT_TRUE(Doc::SyncFiles({}));
}

// Files flushed on a thread of their own while the caller goes on, then their folders: Wait tells
// whether every flush succeeded and may be asked again; nothing starts on a file that is not
// there (the caller flushes itself then) nor twice, a flush that fails ("/dev/null" takes none)
// fails the wait, and one destroyed while flushing waits for its thread.
TEST(ReplacementFile, BackgroundFlushesTellWhetherEveryFileWasFlushed) {
    TempDir dir;
    std::filesystem::create_directories(dir / "media");
    std::vector<std::string> written;
    {
        Doc::DeferredSyncScope scope;
        for (const char* name : {"a.page", "media/info.dat"}) {
            Doc::ReplacementFile out;
            ASSERT_TRUE(out.Create(dir / name) && out.Append("bytes", 5) && out.Commit());
        }
        written = scope.Written();
    }
    ASSERT_EQ(written.size(), 2u);
    {
        Doc::BackgroundFileSync sync;
        EXPECT_FALSE(sync.Wait());  // nothing was started
    }
    {
        Doc::BackgroundFileSync sync;
        ASSERT_TRUE(sync.Start(written));
        EXPECT_FALSE(sync.Start(written));
        EXPECT_TRUE(sync.Wait());
        EXPECT_TRUE(sync.Wait());
    }
    {
        Doc::BackgroundFileSync sync;
        EXPECT_FALSE(sync.Start({written[0], dir / "missing.page"}));
        EXPECT_FALSE(sync.Wait());
    }
    {
        Doc::BackgroundFileSync sync;
        ASSERT_TRUE(sync.Start({written[0], "/dev/null"}));
        EXPECT_FALSE(sync.Wait());
    }
    {
        Doc::BackgroundFileSync sync;
        ASSERT_TRUE(sync.Start(written));
    }
    EXPECT_EQ(ReadFile(dir / "a.page"), "bytes");
}

// The descriptors of this process open on files under folder that have lost their last name.
int HeldRemovedFiles(const std::string& folder) {
    int count = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(e.path(), error).string();
        if (!error && target.rfind(folder, 0) == 0 &&
            target.find(" (deleted)") != std::string::npos)
            ++count;
    }
    return count;
}

// Inside a late-release scope a removed or replaced file loses its name at once (the folder shows
// only the new files) while its blocks stay held until the scope ends; then they go, off the
// caller's thread. Outside a scope, and past what a scope holds, they go at once; a failed removal
// keeps its errno.
TEST(ReplacementFile, LateReleaseFreesRemovedFilesOnlyAfterTheScope) {
    TempDir dir;
    const std::string root = dir.path();
    for (const char* name : {"a.bak", "b.dat", "c.bak"}) WriteFile(dir / name, "old bytes");
    {
        Doc::LateReleaseScope scope;
        EXPECT_EQ(Doc::RemoveName((dir / "a.bak").c_str()), 0);
        Doc::ReplacementFile out;
        ASSERT_TRUE(out.Create(dir / "b.dat") && out.Append("new", 3) && out.Commit());
        {
            Doc::LateReleaseScope inner;  // nested: only the outermost releases
            EXPECT_EQ(Doc::RemoveName((dir / "c.bak").c_str()), 0);
        }
        errno = 0;
        EXPECT_EQ(Doc::RemoveName((dir / "missing.bak").c_str()), -1);
        EXPECT_EQ(errno, ENOENT);
        EXPECT_FALSE(std::filesystem::exists(dir / "a.bak"));
        EXPECT_FALSE(std::filesystem::exists(dir / "c.bak"));
        EXPECT_EQ(ReadFile(dir / "b.dat"), "new");
        EXPECT_EQ(HeldRemovedFiles(root), 3);
    }
    for (int i = 0; i < 2000 && HeldRemovedFiles(root) > 0; ++i) ::usleep(1000);
    EXPECT_EQ(HeldRemovedFiles(root), 0);

    WriteFile(dir / "d.bak", "old bytes");
    EXPECT_EQ(Doc::RemoveName((dir / "d.bak").c_str()), 0);
    EXPECT_EQ(HeldRemovedFiles(root), 0);  // no scope: freed at once
    {
        Doc::LateReleaseScope scope;
        for (int i = 0; i < 80; ++i) {
            const std::string name = dir / ("e" + std::to_string(i));
            WriteFile(name, "x");
            ASSERT_EQ(Doc::RemoveName(name.c_str()), 0);
        }
        EXPECT_EQ(HeldRemovedFiles(root), 64);  // the rest went at once
    }
    for (int i = 0; i < 2000 && HeldRemovedFiles(root) > 0; ++i) ::usleep(1000);
    EXPECT_EQ(HeldRemovedFiles(root), 0);
}

}  // namespace
