// The zip reader: password checks, extraction below the destination only, and archives that
// Info-ZIP writes.
#include "_Zip/Unzip.h"

#include <gtest/gtest.h>
#include <minizip/unzip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ZipArchives.h"
#include "_Zip/PkwareCipher.h"
#include "orvi/ByteArrayInputStream.h"
#include "orvi/Error.h"
#include "orvi/FileInputStream.h"

using namespace Orvi;
using namespace kavel_test;
using namespace zip_test;

namespace {

TEST(UnzipInterop, WeReadInfoZipArchives) {
    ASSERT_TRUE(HaveTool("zip"));
    TempDir dir;
    MakeNoteFolder(dir / "note");
    // The first round packs without a password, the second with one. The cast gives both list
    // elements one type, since nullptr and a literal alone would not deduce to a common one.
    for (const char* password : {static_cast<const char*>(nullptr), "zip-pw"}) {
        const std::string zipPath = dir / "infozip.zip";
        // zip adds to an archive that already exists, so without this the second round would
        // update the plain archive of the first instead of making a new one.
        std::filesystem::remove(zipPath);
        const std::string pw = password ? std::string("-P ") + password + " " : "";
        ASSERT_EQ(Shell("cd " + Q(dir / "note") + " && zip -q -r " + pw + Q(zipPath) + " . "), 0);
        const std::string out = dir / "out";
        // Files left from the round before would let SameFiles pass even if nothing had been
        // extracted.
        std::filesystem::remove_all(out);
        auto z = Str(zipPath);
        auto d = Str(out);
        EXPECT_TRUE(Unzip::Unzip2(z.get(), d.get(), password, true, nullptr)) << Error::GetError();
        EXPECT_TRUE(SameFiles(dir / "note", out));

        // Through a stream, with the note as probe.
        FileInputStream in;
        ASSERT_TRUE(in.Construct(z.get()));
        Unzip unzip;
        // Construct tries the password on the probe entry; Unzip1 then extracts through the same
        // object and stream. The output folder is emptied in between so that the result of Unzip2
        // cannot stand in for it.
        ASSERT_TRUE(unzip.Construct(&in, "note.note", password)) << Error::GetError();
        std::filesystem::remove_all(out);
        EXPECT_TRUE(unzip.Unzip1(d.get(), password, true, nullptr));
        EXPECT_TRUE(SameFiles(dir / "note", out));
    }
}

// Info-ZIP checks one byte of the encryption header (its entries carry a data descriptor), so
// a wrong password passes that check once in 256 tries: it must still read as a wrong password,
// never as a damaged archive.
TEST(UnzipInterop, WrongPasswordsOnInfoZipArchivesAreWrongPasswords) {
    ASSERT_TRUE(HaveTool("zip"));
    TempDir dir;
    MakeNoteFolder(dir / "note");
    const std::string zipPath = dir / "locked.zip";
    // The archive is made inside the note folder, from two named files, and then moved out to the
    // path the test reads.
    ASSERT_EQ(Shell("cd " + Q(dir / "note") +
                    " && zip -q -P right note.zip note.note 0001.page && "
                    "mv note.zip " +
                    Q(zipPath)),
              0);
    auto z = Str(zipPath);
    auto d = Str(dir / "out");
    // Info-ZIP checks two header bytes, so about one wrong password in 65,536 passes the check
    // (zip -P salts every archive anew) and then fails on the data as damage. Over 1,200
    // passwords that happens once in about 55 runs, twice in about 6,000: allow one.
    int wrong = 0, damaged = 0;
    for (int i = 0; i < 1200; ++i) {
        const std::string pw = "guess" + std::to_string(i);
        // Clears the code left by the previous guess, so that the counters below see only what
        // this call set.
        Error::SetError(0);
        EXPECT_FALSE(Unzip::Unzip2(z.get(), d.get(), pw.c_str(), true, nullptr));
        if (Error::GetError() == Error::E_INVALID_PASSWORD) ++wrong;
        if (Error::GetError() == Error::E_FILE_CAN_NOT_OPEN) ++damaged;
    }
    EXPECT_GE(wrong, 1199);
    // Each guess must end in one of the two counted errors: with one unlucky password that is 1199
    // + 1 = 1200. A guess that failed with some other code, or with none, would break the sum even
    // when the first check holds.
    EXPECT_EQ(wrong + damaged, 1200);
}

// ---- the reader ----

// Whether the password, decrypting the entry's encryption header, finds both check bytes: the
// high two bytes of the CRC, or of the time when a data descriptor follows the data.
bool PassesBothCheckBytes(const std::string& archive, const char* entry, const char* password) {
    // Reads the header with minizip directly and not through Unzip, so the answer is independent
    // of the code under test.
    unzFile uf = unzOpen(archive.c_str());
    if (!uf) return false;
    uint8_t header[Doc::PkwareCipher::kHeaderSize] = {};
    unz_file_info info{};
    int method = 0, level = 0;
    // The last argument of unzOpenCurrentFile2 asks for raw data, and no password is given, so the
    // first bytes read are the encryption header as stored. The chain stops at the first step that
    // fails, while both close calls below run in either case.
    const bool read =
        unzLocateFile(uf, entry, 0) == UNZ_OK &&
        unzGetCurrentFileInfo(uf, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK &&
        unzOpenCurrentFile2(uf, &method, &level, 1) == UNZ_OK &&
        unzReadCurrentFile(uf, header, sizeof header) == int(sizeof header);
    unzCloseCurrentFile(uf);
    unzClose(uf);
    if (!read) return false;
    Doc::PkwareCipher cipher(password);
    // The cipher's state moves on with each byte, so the whole header is decrypted from its start
    // even though only its last two bytes are compared.
    cipher.Decrypt(header, sizeof header);
    // Flag bit 3 (value 8) marks a data descriptor. The DOS time is the low half of dosDate and is
    // shifted up, so that both cases use the top two bytes: a time of 0x6A3C becomes 0x6A3C0000,
    // and header[11] must be 0x6A and header[10] 0x3C. A CRC of 0x12345678 asks for 0x12 and 0x34.
    const uint32_t check = (info.flag & 8) ? uint32_t(info.dosDate & 0xFFFF) << 16 : info.crc;
    return header[11] == uint8_t(check >> 24) && header[10] == uint8_t(check >> 16);
}

TEST(Unzip, ConstructChecksThePassword) {
    TempDir dir;
    const std::string locked = PackToFile(dir, "secret", "cover.jpg", std::string(200, 'E'));
    // The locked archive gets a name of its own before PackToFile is called again for the same
    // folder.
    std::filesystem::rename(locked, dir / "locked.kvx");
    const std::string plain = PackToFile(dir, nullptr);

    // The probe's name is matched without regard to case, the password with regard to it.
    // cover.jpg is packed without encryption, so it opens with no password even in the locked
    // archive. A password given for a plain entry is refused as a wrong password, while a probe
    // that is not in the archive gives the error for a file that cannot be opened.
    struct Case {
        std::string path;
        const char* probe;
        const char* password;
        bool ok;
        unsigned long error;
    } cases[] = {
        {dir / "locked.kvx", "note.note", "secret", true, 0},
        {dir / "locked.kvx", "NOTE.NOTE", "secret", true, 0},
        {dir / "locked.kvx", "note.note", "Secret", false, Error::E_INVALID_PASSWORD},
        {dir / "locked.kvx", "note.note", nullptr, false, Error::E_INVALID_PASSWORD},
        {dir / "locked.kvx", "cover.jpg", nullptr, true, 0},
        {plain, "note.note", nullptr, true, 0},
        {plain, "note.note", "secret", false, Error::E_INVALID_PASSWORD},
        {plain, "missing.note", nullptr, false, Error::E_FILE_CAN_NOT_OPEN},
    };
    for (const Case& c : cases) {
        auto p = Str(c.path);
        FileInputStream in;
        ASSERT_TRUE(in.Construct(p.get()));
        Unzip unzip;
        // The error code outlives a call, so it is cleared before each case; otherwise a code from
        // an earlier row could satisfy the comparison.
        Error::SetError(0);
        EXPECT_EQ(unzip.Construct(&in, c.probe, c.password), c.ok) << c.probe << " " << c.password;
        if (!c.ok) {
            EXPECT_EQ(Error::GetError(), c.error)
                << c.probe << " " << (c.password ? c.password : "-");
        }
    }

    // Many wrong passwords: each is told as a wrong password, also the one in 256 that passes
    // the first check byte. Our writer sets two check bytes: the one wrong password in 65,536
    // that passes both (the header is salted anew for every archive) cannot be told from
    // damage, and reads as a damaged entry.
    auto p = Str(dir / "locked.kvx");
    // Tests the helper first: if it answered false even for the right password, the loop below
    // would lose its exception for passwords that pass both bytes.
    ASSERT_TRUE(PassesBothCheckBytes(dir / "locked.kvx", "note.note", "secret"));
    for (int i = 0; i < 300; ++i) {
        FileInputStream in;
        ASSERT_TRUE(in.Construct(p.get()));
        // Each try has a new stream and a new reader, so no guess depends on the state an earlier
        // failure left behind.
        Unzip unzip;
        const std::string pw = "try" + std::to_string(i);
        EXPECT_FALSE(unzip.Construct(&in, "note.note", pw.c_str()));
        // The expected error is worked out for each password, so the rare one that passes both
        // bytes needs no allowance in a count, unlike in the test with 1,200 guesses.
        const bool passes = PassesBothCheckBytes(dir / "locked.kvx", "note.note", pw.c_str());
        ASSERT_EQ(Error::GetError(),
                  passes ? Error::E_FILE_CAN_NOT_OPEN : Error::E_INVALID_PASSWORD)
            << pw;
    }
}

TEST(Unzip, NotAnArchive) {
    uint8_t junk[3000];
    // Each byte is 7 more than the one before it, modulo 256. Zip signatures start with 0x50 0x4B,
    // a step of 251, so none can occur in this data by chance.
    for (size_t i = 0; i < sizeof junk; ++i) junk[i] = uint8_t(i * 7);
    ByteArrayInputStream in;
    ASSERT_TRUE(in.Construct(junk, sizeof junk));
    Unzip unzip;
    EXPECT_FALSE(unzip.Construct(&in, "note.note", nullptr));
    EXPECT_EQ(Error::GetError(), Error::E_UNSUPPORTED_TYPE);
    // A null stream is a caller's mistake and has its own error code, distinct from the one for
    // data that is no zip archive. The same object is used again after its first Construct failed.
    EXPECT_FALSE(unzip.Construct(nullptr, "note.note", nullptr));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
}

TEST(Unzip, EndRecordTooFarFromTheEndIsNotFound) {
    TempDir dir;
    // A zip archive ends with a 22-byte record and a comment whose length is a 16-bit number, so
    // at most 65,535 bytes can follow the record. The 70,000 bytes given here are more than that,
    // and the result is E_UNSUPPORTED_TYPE, as for data that is no archive, and not the error for
    // a damaged one.
    const std::string path = PackToFile(dir, nullptr, nullptr, std::string(70000, 'T'));
    auto p = Str(path);
    FileInputStream in;
    ASSERT_TRUE(in.Construct(p.get()));
    Unzip unzip;
    EXPECT_FALSE(unzip.Construct(&in, "note.note", nullptr));
    EXPECT_EQ(Error::GetError(), Error::E_UNSUPPORTED_TYPE);
}

TEST(Unzip, DamageIsNotAWrongPassword) {
    TempDir dir;
    const std::string path = PackToFile(dir, "secret");
    std::string bytes = ReadFile(path);
    std::vector<CentralEntry> entries;
    ASSERT_TRUE(ReadCentral(bytes, &entries));
    // Flip a byte in the middle of the page entry's data (past its 30-byte local header, name
    // and 12-byte encryption header).
    const CentralEntry& page = entries[1];
    // Ties the index to the name, so that a change in packing order fails here instead of damaging
    // another entry.
    ASSERT_EQ(page.name, "0001.page");
    // compressedSize counts the 12-byte encryption header too. With a size of 112 the byte lies 12
    // + 56 = 68 bytes into the stored data, clear of the header.
    const size_t at = page.offset + 30 + page.name.size() + 12 + page.compressedSize / 2;
    // XOR with a nonzero mask is certain to change the byte, and the length stays the same, so the
    // offsets in the central directory still hold.
    bytes[at] = char(bytes[at] ^ 0x40);
    WriteFile(path, bytes);
    auto z = Str(path);
    auto d = Str(dir / "out");
    // The encryption header is untouched: the right password passes its check and fails only on
    // the data, whereas the wrong one below is turned away at the header. The two errors must stay
    // distinct on the same archive.
    EXPECT_FALSE(Unzip::Unzip2(z.get(), d.get(), "secret", true, nullptr));
    EXPECT_EQ(Error::GetError(), Error::E_FILE_CAN_NOT_OPEN);
    EXPECT_FALSE(Unzip::Unzip2(z.get(), d.get(), "wrong", true, nullptr));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_PASSWORD);
}

TEST(Unzip, Unzip1ExtractsOnceIntoFolders) {
    TempDir dir;
    const std::string path = PackToFile(dir, "pw", "cover.jpg");
    auto p = Str(path);
    FileInputStream in;
    ASSERT_TRUE(in.Construct(p.get()));
    Unzip unzip;
    ASSERT_TRUE(unzip.Construct(&in, "note.note", "pw"));
    auto d = Str(dir / "out");
    // Names the entry that PackToFile left unencrypted, so that it is extracted without the
    // password while the other entries use it.
    auto exempt = Str("cover.jpg");
    ASSERT_TRUE(unzip.Unzip1(d.get(), "pw", true, exempt.get()));
    EXPECT_TRUE(SameFiles(dir / "note", dir / "out"));
    // One constructed Unzip serves one Unzip1 call. A second call fails even with the same
    // arguments, so a caller who wants to extract again needs a new object.
    EXPECT_FALSE(unzip.Unzip1(d.get(), "pw", true, exempt.get()));
    EXPECT_EQ(Error::GetError(), Error::E_FILE_CAN_NOT_OPEN);
}

// Into a folder just made for it, entries go under their own names: the same files with the same
// bytes and times as written beside and renamed, no scratch left, and names that leave the folder
// still refused.
TEST(Unzip, Unzip1IntoAFreshFolderWritesTheSameFiles) {
    TempDir dir;
    const std::string path = PackToFile(dir, "pw");
    auto p = Str(path);
    // The first round extracts in the usual way, the second with the last argument true. Both
    // folders are kept, because the loop after this one compares their files with each other.
    for (bool fresh : {false, true}) {
        SCOPED_TRACE(fresh);
        const std::string out = dir / (fresh ? "fresh" : "beside");
        FileInputStream in;
        ASSERT_TRUE(in.Construct(p.get()));
        Unzip unzip;
        ASSERT_TRUE(unzip.Construct(&in, "note.note", "pw"));
        auto d = Str(out);
        ASSERT_TRUE(unzip.Unzip1(d.get(), "pw", true, nullptr, nullptr, fresh));
        EXPECT_TRUE(SameFiles(dir / "note", out));
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::recursive_directory_iterator(out))
            names.push_back(e.path().lexically_relative(out).string());
        // Directory iteration has no set order, so the names are sorted before the comparison. The
        // list is exact and includes the media folder, so one leftover scratch file would make it
        // differ.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"0001.page", "cover.jpg", "end_tag.bin", "media",
                                                   "media/a.png", "note.note"}));
    }
    for (const char* name : {"note.note", "media/a.png"}) {
        struct stat beside, fresh;
        ASSERT_EQ(::stat((dir / "beside/" + name).c_str(), &beside), 0);
        ASSERT_EQ(::stat((dir / "fresh/" + name).c_str(), &fresh), 0);
        // Times are compared in whole seconds. st_mode holds the file type as well as the
        // permissions, so both ways of writing must agree on each.
        EXPECT_EQ(beside.st_mtim.tv_sec, fresh.st_mtim.tv_sec) << name;
        EXPECT_EQ(beside.st_mode, fresh.st_mode) << name;
    }
    for (const char* hostile : {"../evil.txt", "a/../../evil.txt", "C:/evil.txt"}) {
        SCOPED_TRACE(hostile);
        const std::string archive = dir / "hostile.zip";
        // The ordinary entry comes first so that Construct finds its probe and succeeds; the
        // refusal then has to come from Unzip1 when it meets the second name.
        WriteRawArchive(archive, {"note.note", hostile});
        auto z = Str(archive);
        FileInputStream in;
        ASSERT_TRUE(in.Construct(z.get()));
        Unzip unzip;
        ASSERT_TRUE(unzip.Construct(&in, "note.note", nullptr));
        auto d = Str(dir / "hostile");
        EXPECT_FALSE(unzip.Unzip1(d.get(), nullptr, true, nullptr, nullptr, true));
        // The destination is the folder "hostile" under dir, so "../evil.txt" would land exactly
        // here, and so would "a/../../evil.txt", where the first ".." only cancels "a".
        EXPECT_FALSE(Exists(dir / "evil.txt"));
        // The next name must again start without a destination folder, which is the situation the
        // last argument of Unzip1 is meant for.
        std::filesystem::remove_all(dir / "hostile");
    }
}

TEST(Unzip, OverwriteFalseKeepsExistingFiles) {
    TempDir dir;
    const std::string path = PackToFile(dir, nullptr);
    WriteFile(dir / "out/note.note", "mine");
    auto z = Str(path);
    auto d = Str(dir / "out");
    // A file that is kept is no failure: the call returns true, leaves note.note alone and still
    // extracts the entries that are not there yet. The second call, with overwrite true, replaces
    // the kept file.
    EXPECT_TRUE(Unzip::Unzip2(z.get(), d.get(), nullptr, false, nullptr));
    EXPECT_EQ(ReadFile(dir / "out/note.note"), "mine");
    EXPECT_EQ(ReadFile(dir / "out/0001.page"), ReadFile(dir / "note/0001.page"));
    EXPECT_TRUE(Unzip::Unzip2(z.get(), d.get(), nullptr, true, nullptr));
    EXPECT_EQ(ReadFile(dir / "out/note.note"), ReadFile(dir / "note/note.note"));
}

TEST(Unzip, Unzip3FindsOneEntryIgnoringCase) {
    TempDir dir;
    const std::string path = PackToFile(dir, "pw", "cover.jpg");
    auto z = Str(path);
    auto d = Str(dir / "out");
    // The name asked for differs in case from the entry. The file is written under the entry's own
    // name, 0001.page, as the next check shows.
    auto page = Str("0001.PAGE");
    EXPECT_TRUE(Unzip::Unzip3(z.get(), d.get(), page.get(), "pw", true));
    EXPECT_EQ(ReadFile(dir / "out/0001.page"), ReadFile(dir / "note/0001.page"));
    EXPECT_FALSE(Exists(dir / "out/note.note"));
    EXPECT_FALSE(Unzip::Unzip3(z.get(), d.get(), page.get(), "bad", true));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_PASSWORD);
    auto cover = Str("cover.jpg");
    // cover.jpg was packed without encryption, so a null password is enough although the rest of
    // the archive is locked.
    EXPECT_TRUE(Unzip::Unzip3(z.get(), d.get(), cover.get(), nullptr, true));
    auto missing = Str("nope");
    EXPECT_FALSE(Unzip::Unzip3(z.get(), d.get(), missing.get(), "pw", true));
    EXPECT_EQ(Error::GetError(), Error::E_FILE_CAN_NOT_OPEN);

    ByteArrayInputStream in;
    std::string bytes = ReadFile(path);
    ASSERT_TRUE(in.Construct(reinterpret_cast<uint8_t*>(bytes.data()), int(bytes.size())));
    auto d2 = Str(dir / "out2");
    // Unzip4 does the same from a stream, here one over memory, so the single-entry search does
    // not depend on a file path.
    EXPECT_TRUE(Unzip::Unzip4(&in, d2.get(), page.get(), "pw", true));
    EXPECT_EQ(ReadFile(dir / "out2/0001.page"), ReadFile(dir / "note/0001.page"));
}

TEST(Unzip, IsFileLock) {
    TempDir dir;
    const std::string path = PackToFile(dir, "pw", "cover.jpg");
    auto z = Str(path);
    EXPECT_TRUE(Unzip::IsFileLock(z.get(), "note.note"));
    // False has several meanings here and only the error code tells them apart: 0 for an entry
    // that is not locked, E_INVALID_STATE for an entry that is absent, and E_FILE_CAN_NOT_OPEN for
    // an archive that is missing. The code is cleared first because the call for an unlocked entry
    // is expected to leave it at 0.
    Error::SetError(0);
    EXPECT_FALSE(Unzip::IsFileLock(z.get(), "cover.jpg"));
    EXPECT_EQ(Error::GetError(), 0u);
    EXPECT_FALSE(Unzip::IsFileLock(z.get(), "absent"));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    auto missing = Str(dir / "missing.kvx");
    EXPECT_FALSE(Unzip::IsFileLock(missing.get(), "note.note"));
    EXPECT_EQ(Error::GetError(), Error::E_FILE_CAN_NOT_OPEN);
}

TEST(Unzip, EntriesNeverLeaveTheDestination) {
    TempDir dir;
    std::filesystem::create_directories(dir / "outside");
    std::filesystem::create_directories(dir / "dest");
    // A link inside the destination that leads out of it: "link/evil.txt" contains no "..", so a
    // check of the name alone would let it through.
    std::filesystem::create_symlink(dir / "outside", dir / "dest/link");
    // Names that climb out, with either kind of slash, a drive letter, or a way through the link
    // are refused. Leading slashes are dropped and the rest is placed below dest, so "/rooted.txt"
    // becomes dest/rooted.txt. Two dots inside a longer name are ordinary characters.
    struct Case {
        std::string name;
        bool ok;
        std::string landsAt;  // relative to dest, when ok
    } cases[] = {
        {"../evil.txt", false, ""},
        {"a/../../evil.txt", false, ""},
        {"..\\evil.txt", false, ""},
        {"C:/evil.txt", false, ""},
        {"link/evil.txt", false, ""},
        {"/rooted.txt", true, "rooted.txt"},
        {"\\\\server.txt", true, "server.txt"},
        {"sub/ok.txt", true, "sub/ok.txt"},
        {"dots..name.txt", true, "dots..name.txt"},
    };
    for (const Case& c : cases) {
        const std::string path = dir / "a.zip";
        WriteRawArchive(path, {c.name});
        auto z = Str(path);
        auto d = Str(dir / "dest");
        EXPECT_EQ(Unzip::Unzip2(z.get(), d.get(), nullptr, true, nullptr), c.ok) << c.name;
        if (c.ok) {
            // WriteRawArchive stores the entry's name as its content, so reading the name back
            // shows that the right entry landed at this place.
            EXPECT_EQ(ReadFile(dir / "dest/" + c.landsAt), c.name) << c.name;
        } else {
            EXPECT_EQ(Error::GetError(), Error::E_FILE_CAN_NOT_OPEN);
        }
        // Checked for accepted names too. These are the places where "..", the link and a root
        // path would have put the file.
        EXPECT_FALSE(Exists(dir / "evil.txt"));
        EXPECT_FALSE(Exists(dir / "outside/evil.txt"));
        EXPECT_FALSE(Exists("/evil.txt"));
    }
}

// Keeping existing files (overwrite false) keeps regular files as they are, while a link at an
// entry's place, or a folder link on its way, is refused as in any extraction.
TEST(Unzip, KeptFilesStayAndLinksOutAreStillRefused) {
    struct Case {
        std::string name;
        // What stands at the entry's place, or on the way to it, before the extraction starts.
        enum { kRegular, kFileLink, kDanglingLink, kFolderLink } kind;
        bool ok;
    } cases[] = {
        {"kept.txt", Case::kRegular, true},
        {"linked.txt", Case::kFileLink, false},
        {"dangling.txt", Case::kDanglingLink, false},
        {"link/inner.txt", Case::kFolderLink, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so that a link made for one cannot affect the next.
        TempDir dir;
        std::filesystem::create_directories(dir / "outside");
        std::filesystem::create_directories(dir / "dest");
        WriteFile(dir / "outside/target.txt", "outside");
        WriteFile(dir / "outside/inner.txt", "outside");
        switch (c.kind) {
            case Case::kRegular:
                WriteFile(dir / "dest/kept.txt", "mine");
                break;
            case Case::kFileLink:
                // The link's target exists, so a check that follows links would take it for a file
                // to keep and report success. The case must fail instead.
                std::filesystem::create_symlink(dir / "outside/target.txt",
                                                dir / "dest/linked.txt");
                break;
            case Case::kDanglingLink:
                // The target does not exist, so a check that follows links sees nothing there, and
                // opening the name for writing would create outside/new.txt. The last check of the
                // loop looks for that file.
                std::filesystem::create_symlink(dir / "outside/new.txt", dir / "dest/dangling.txt");
                break;
            case Case::kFolderLink:
                // inner.txt already exists behind this link, so keeping it would look harmless;
                // the extraction must still refuse because the way to it leaves dest.
                std::filesystem::create_symlink(dir / "outside", dir / "dest/link");
                break;
        }
        const std::string path = dir / "a.zip";
        WriteRawArchive(path, {c.name});
        auto z = Str(path);
        auto d = Str(dir / "dest");
        EXPECT_EQ(Unzip::Unzip2(z.get(), d.get(), nullptr, false, nullptr), c.ok);
        if (c.ok) {
            EXPECT_EQ(ReadFile(dir / "dest/kept.txt"), "mine");
        } else {
            EXPECT_EQ(Error::GetError(), Error::E_FILE_CAN_NOT_OPEN);
        }
        EXPECT_EQ(ReadFile(dir / "outside/target.txt"), "outside");
        EXPECT_EQ(ReadFile(dir / "outside/inner.txt"), "outside");
        EXPECT_FALSE(Exists(dir / "outside/new.txt"));
    }
}

TEST(Unzip, AnEntryThatCannotBeWrittenFailsTheExtraction) {
    TempDir dir;
    const std::string path = PackToFile(dir, nullptr);
    // The archive holds media/a.png, whose folder cannot be made where a regular file already has
    // that name. Allowing overwriting does not turn that file into a folder, and the extraction
    // reports the failure instead of skipping the entry.
    WriteFile(dir / "out/media", "a file where the folder should be");
    auto z = Str(path);
    auto d = Str(dir / "out");
    EXPECT_FALSE(Unzip::Unzip2(z.get(), d.get(), nullptr, true, nullptr));
    EXPECT_EQ(Error::GetError(), Error::E_FILE_CAN_NOT_OPEN);
}

TEST(Unzip, ExtractedFilesAreNotExecutable) {
    TempDir dir;
    const std::string path = PackToFile(dir, nullptr);
    auto z = Str(path);
    auto d = Str(dir / "out");
    // With the usual mask of 022 a file created as 0666 would show 0644. Clearing the mask makes
    // the mode asked for visible. It belongs to the whole process, so it is put back right after
    // the call, before any check can leave the test.
    const mode_t old = ::umask(0);
    EXPECT_TRUE(Unzip::Unzip2(z.get(), d.get(), nullptr, true, nullptr));
    ::umask(old);
    struct stat st;
    ASSERT_EQ(::stat((dir / "out/note.note").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666u);
}

// Bytes that deflate to a fraction of their size but not to nothing.
std::string Compressible(size_t size) {
    std::string out;
    out.reserve(size);
    // The text repeats every 97 lines, which is 10 * 8 + 87 * 9 = 863 bytes, well within deflate's
    // window. The last line may run past size, so the result is cut to the exact length
    // afterwards.
    for (size_t i = 0; out.size() < size; ++i) out += "line " + std::to_string(i % 97) + ";\n";
    out.resize(size);
    return out;
}

// A plain entry that holds fewer bytes than its headers declare reads short: minizip checks the
// CRC only when the declared size was reached, so the length must be checked as well.
TEST(Unzip, EntriesShorterThanDeclaredFailExtraction) {
    struct Case {
        const char* what;
        bool deflate;
        double compressedScale;  // of the real compressed size
        uint32_t extraSize;      // added to the declared size
    } cases[] = {
        {"stored, declared longer", false, 1.0, 100},
        {"deflated, declared longer", true, 1.0, 100},
        {"deflated, data cut short", true, 0.5, 0},
        {"stored, data cut short", false, 0.5, 0},
    };
    const std::string data = Compressible(20000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir / "a.zip";
        // note.note stays intact and serves as the probe, so that Construct further down succeeds
        // and the failure comes from page.bin.
        WriteEntries(path, {{"note.note", "probe", false}, {"page.bin", data, c.deflate}});
        std::string bytes = ReadFile(path);
        std::vector<CentralEntry> entries;
        ASSERT_TRUE(ReadCentral(bytes, &entries));
        ASSERT_EQ(entries[1].name, "page.bin");
        // For the stored entry, "declared longer" states 20,100 bytes over 20,000 bytes of data,
        // and "data cut short" states 20,000 bytes but only 10,000 of data. The entry's bytes are
        // not touched; only the sizes in the headers change.
        ASSERT_TRUE(PatchEntrySizes(bytes, "page.bin",
                                    uint32_t(entries[1].compressedSize * c.compressedScale),
                                    entries[1].size + c.extraSize));
        WriteFile(path, bytes);
        auto z = Str(path);
        auto d = Str(dir / "out");
        auto name = Str("page.bin");
        Error::SetError(0);
        EXPECT_FALSE(Unzip::Unzip2(z.get(), d.get(), nullptr, true, nullptr));
        EXPECT_EQ(Error::GetError(), Error::E_FILE_CAN_NOT_OPEN);
        // Extracting the one entry by name and extracting through a stream must report the short
        // entry as well, not just the call that unpacks the whole archive.
        EXPECT_FALSE(Unzip::Unzip3(z.get(), d.get(), name.get(), nullptr, true));
        EXPECT_EQ(Error::GetError(), Error::E_FILE_CAN_NOT_OPEN);
        FileInputStream in;
        ASSERT_TRUE(in.Construct(z.get()));
        Unzip unzip;
        ASSERT_TRUE(unzip.Construct(&in, "note.note", nullptr));
        EXPECT_FALSE(unzip.Unzip1(d.get(), nullptr, true, nullptr));
        EXPECT_EQ(Error::GetError(), Error::E_FILE_CAN_NOT_OPEN);
    }
}

// Nothing is written from an archive whose entries would fill the disk: names sharing one
// entry's data, or sizes that no deflate stream of the entry's length can reach.
TEST(Unzip, DiskBombsAreRefusedBeforeAnythingIsWritten) {
    TempDir dir;
    const std::string single = dir / "single.zip";
    WriteEntries(single, {{"big00000.bin", std::string(1 << 20, '\0'), true}});
    // The entry unpacks to 1 MiB, so 300 names for the same data would write about 300 MiB from an
    // archive that hardly grows.
    WriteFile(dir / "aliases.zip", WithAliases(ReadFile(single), 300));

    std::string inflated = ReadFile(single);
    std::vector<CentralEntry> entries;
    ASSERT_TRUE(ReadCentral(inflated, &entries));
    // Deflate reaches about 1,032 to 1 at best. A mebibyte of zeros packs to roughly a kilobyte
    // and is thus already near that limit, while the size declared here, 2,147,483,647 bytes, is
    // some 2,000 times larger.
    ASSERT_TRUE(PatchEntrySizes(inflated, "big00000.bin", entries[0].compressedSize, 0x7FFFFFFFu));
    WriteFile(dir / "inflated.zip", inflated);

    WriteEntries(dir / "stored.zip", {{"big00000.bin", std::string(5000, 's'), false}});
    std::string stored = ReadFile(dir / "stored.zip");
    // The list still describes the first archive; it is emptied so that entries[0] below is the
    // stored entry.
    entries.clear();
    ASSERT_TRUE(ReadCentral(stored, &entries));
    // A stored entry unpacks to exactly its own length, so 5,000 bytes cannot yield the
    // 900,000,000 declared. Even a deflate stream of that length would end near 5 MB.
    ASSERT_TRUE(PatchEntrySizes(stored, "big00000.bin", entries[0].compressedSize, 900000000u));
    WriteFile(dir / "stored.zip", stored);

    for (const char* archive : {"aliases.zip", "inflated.zip", "stored.zip"}) {
        SCOPED_TRACE(archive);
        const std::string out = dir / "out";
        auto z = Str(dir / archive);
        auto d = Str(out);
        Error::SetError(0);
        EXPECT_FALSE(Unzip::Unzip2(z.get(), d.get(), nullptr, true, nullptr));
        EXPECT_EQ(Error::GetError(), Error::E_FILE_CAN_NOT_OPEN);
        // Either no folder or an empty one is accepted. A file in it would mean that the sizes
        // were judged only after writing had begun.
        EXPECT_TRUE(!Exists(out) || std::filesystem::is_empty(out));

        FileInputStream in;
        ASSERT_TRUE(in.Construct(z.get()));
        Unzip unzip;
        // Opening the archive with one of its entries as the probe succeeds, so the refusal
        // belongs to the extraction step and Unzip1 has to make it itself.
        ASSERT_TRUE(unzip.Construct(&in, "big00000.bin", nullptr));
        EXPECT_FALSE(unzip.Unzip1(d.get(), nullptr, true, nullptr));
        EXPECT_TRUE(!Exists(out) || std::filesystem::is_empty(out));
        // Leaves nothing behind that the emptiness check of the next archive could trip over.
        std::filesystem::remove_all(out);
    }
    // The archive that all of them were made from extracts.
    auto z = Str(single);
    auto d = Str(dir / "fine");
    // Guards against a limit that is too strict: zeros compress almost as far as deflate can go,
    // and an honest entry like this must still be extracted in full.
    EXPECT_TRUE(Unzip::Unzip2(z.get(), d.get(), nullptr, true, nullptr));
    EXPECT_EQ(ReadFile(dir / "fine/big00000.bin"), std::string(1 << 20, '\0'));
}

}  // namespace
