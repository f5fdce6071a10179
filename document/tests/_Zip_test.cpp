// The note archive: the zip writer and reader, their password protection, and the archives
// checked against Info-ZIP and Python's zipfile.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "_Zip/PkwareCipher.h"
#include "_Zip/Unzip.h"
#include "_Zip/Zip.h"
#include "_Zip/ZipLayer.h"
#include "kavel_test/Files.h"
#include "kavel_test/Shell.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/ByteArrayInputStream.h"
#include "orvi/ByteArrayOutputStream.h"
#include "orvi/ByteReader.h"
#include "orvi/Error.h"
#include "orvi/FileInputStream.h"
#include "orvi/FileOutputStream.h"

using namespace Orvi;
using namespace kavel_test;

namespace {

struct CentralEntry {
    std::string name;
    uint16_t flag = 0, method = 0;
    uint32_t crc = 0, compressedSize = 0, size = 0, offset = 0;
};

// Reads the central directory of an archive (bytes may follow the end record).
bool ReadCentral(const std::string& bytes, std::vector<CentralEntry>* out) {
    const size_t tail = bytes.size() < 65557 ? bytes.size() : 65557;
    size_t end = std::string::npos;
    for (size_t p = bytes.size() >= 22 ? bytes.size() - 22 : 0;; --p) {
        if (bytes.compare(p, 4, "PK\x05\x06") == 0) {
            end = p;
            break;
        }
        if (p == 0 || bytes.size() - p >= tail) break;
    }
    if (end == std::string::npos) return false;
    ByteReader r(bytes.data(), bytes.size());
    uint16_t count = 0;
    uint32_t cdSize = 0, cdOffset = 0;
    r.seek(end + 10);
    r.u16(count);
    r.u32(cdSize);
    r.u32(cdOffset);
    r.seek(cdOffset);
    for (int i = 0; i < count; ++i) {
        uint32_t sig = 0;
        uint16_t skip16, nameLength = 0, extra = 0, comment = 0, time, date;
        uint32_t skip32;
        CentralEntry e;
        r.u32(sig);
        r.u16(skip16);
        r.u16(skip16);
        r.u16(e.flag);
        r.u16(e.method);
        r.u16(time);
        r.u16(date);
        r.u32(e.crc);
        r.u32(e.compressedSize);
        r.u32(e.size);
        r.u16(nameLength);
        r.u16(extra);
        r.u16(comment);
        r.u16(skip16);
        r.u16(skip16);
        r.u32(skip32);
        r.u32(e.offset);
        std::string name(nameLength, '\0');
        r.bytes(name.data(), nameLength);
        r.skip(size_t(extra) + comment);
        if (!r.ok() || sig != 0x02014b50) return false;
        e.name = name;
        out->push_back(e);
    }
    return r.ok();
}

std::string StreamBytes(const ByteArrayOutputStream& s) {
    std::string out(size_t(s.GetByteArraySize()), '\0');
    s.GetByteArray(reinterpret_cast<uint8_t*>(out.data()));
    return out;
}

// A small note folder: text-like entries, a media file, a cover image.
void MakeNoteFolder(const std::string& root) {
    std::string page;
    for (int i = 0; i < 400; ++i) page += "stroke " + std::to_string(i * 7 % 113) + " pen ink;\n";
    WriteFile(root + "/note.note", "note header " + page);
    WriteFile(root + "/0001.page", page);
    std::string png = "\x89PNG\r\n\x1a\n";
    for (int i = 0; i < 3000; ++i) png += char((i * 131 + 7) & 0xFF);
    WriteFile(root + "/media/a.png", png);
    WriteFile(root + "/cover.jpg", std::string(500, '\xD8'));
    WriteFile(root + "/end_tag.bin", std::string(64, '\x01'));
}

bool PackFolder(const std::string& root, IOutputStream* out, const char* password,
                const char* exempt = nullptr) {
    Zip zip;
    auto r = Str(root);
    if (!zip.Construct(r.get())) return false;
    for (const char* name : {"note.note", "0001.page", "media/a.png", "cover.jpg", "end_tag.bin"}) {
        auto n = Str(name);
        if (!zip.Add(n.get(), true)) return false;
    }
    auto pw = password ? Str(password) : nullptr;
    auto ex = exempt ? Str(exempt) : nullptr;
    return zip.ZipStream(out, pw.get(), ex.get());
}

// Packs the note folder into a file; bytes appended after the end record when tail is given.
std::string PackToFile(const TempDir& dir, const char* password, const char* exempt = nullptr,
                       const std::string& tail = "") {
    const std::string root = dir / "note";
    MakeNoteFolder(root);
    const std::string path = dir / "note.kvx";
    auto p = Str(path);
    FileOutputStream out;
    EXPECT_TRUE(out.Construct(p.get()));
    EXPECT_TRUE(PackFolder(root, &out, password, exempt));
    if (!tail.empty()) {
        EXPECT_EQ(out.Write(reinterpret_cast<uint8_t*>(const_cast<char*>(tail.data())),
                            int(tail.size())),
                  int(tail.size()));
    }
    out.Close();
    return path;
}

bool SameFiles(const std::string& a, const std::string& b) {
    for (const char* name : {"note.note", "0001.page", "media/a.png", "cover.jpg", "end_tag.bin"}) {
        if (!Exists(b + "/" + name) || ReadFile(a + "/" + name) != ReadFile(b + "/" + name))
            return false;
    }
    return true;
}

// ---- the cipher ----

TEST(PkwareCipher, RoundTripsAndHeaderCarriesTheCrc) {
    Doc::PkwareCipher enc("secret");
    uint8_t header[12];
    ASSERT_TRUE(enc.MakeHeader(0xA1B2C3D4u, header));
    std::string text = "the quick brown fox";
    std::vector<uint8_t> data(text.begin(), text.end());
    enc.Encrypt(data.data(), data.size());
    EXPECT_NE(std::string(data.begin(), data.end()), text);

    Doc::PkwareCipher dec("secret");
    dec.Decrypt(header, 12);
    EXPECT_EQ(header[10], 0xB2);
    EXPECT_EQ(header[11], 0xA1);
    dec.Decrypt(data.data(), data.size());
    EXPECT_EQ(std::string(data.begin(), data.end()), text);

    // Two headers of one entry differ: the random bytes come from the system's random source.
    Doc::PkwareCipher a("pw"), b("pw");
    uint8_t h1[12], h2[12];
    ASSERT_TRUE(a.MakeHeader(0, h1));
    ASSERT_TRUE(b.MakeHeader(0, h2));
    EXPECT_NE(std::memcmp(h1, h2, 10), 0);
}

// ---- what the writer produces ----

TEST(Zip, CompressionAndEncryptionPerEntry) {
    TempDir dir;
    struct Case {
        const char* name;
        bool compress;
        uint16_t method;
    } cases[] = {
        {"note.note", true, 8}, {"media/a.png", true, 0}, {"end_tag.bin", true, 8},
        {"b.tovr", true, 0},    {"a.PNG", true, 0},       {"c.jpeg2", true, 8},
        {"zip", true, 0},       {"d.txt", false, 0},      {"cover.jpg", true, 0},
    };
    for (const Case& c : cases) WriteFile(dir / c.name, std::string(300, 'q'));

    for (const char* password : {static_cast<const char*>(nullptr), "pässword"}) {
        Zip zip;
        auto root = Str(dir.path());
        ASSERT_TRUE(zip.Construct(root.get()));
        for (const Case& c : cases) {
            auto n = Str(c.name);
            ASSERT_TRUE(zip.Add(n.get(), c.compress));
        }
        ByteArrayOutputStream out;
        ASSERT_TRUE(out.Construct(0));
        auto pw = password ? Str(password) : nullptr;
        auto exempt = Str("cover.jpg");
        ASSERT_TRUE(zip.ZipStream(&out, pw.get(), exempt.get()));

        std::vector<CentralEntry> entries;
        ASSERT_TRUE(ReadCentral(StreamBytes(out), &entries));
        ASSERT_EQ(entries.size(), std::size(cases));
        for (size_t i = 0; i < entries.size(); ++i) {
            const Case& c = cases[i];
            EXPECT_EQ(entries[i].name, c.name);
            EXPECT_EQ(entries[i].method, c.method) << c.name;
            const bool encrypted = password && std::strcmp(c.name, "cover.jpg") != 0;
            const uint16_t flag = uint16_t(0x800 | (c.method == 8 ? 0x6 : 0) | (encrypted ? 1 : 0));
            EXPECT_EQ(entries[i].flag, flag) << c.name;
        }
    }
}

TEST(Zip, NonAsciiNamesAreUtf8) {
    TempDir dir;
    const std::string name = "m\xC3\xA9moire.txt";
    WriteFile(dir / name, "x");
    Zip zip;
    auto root = Str(dir.path());
    ASSERT_TRUE(zip.Construct(root.get()));
    auto n = Str(name);
    ASSERT_TRUE(zip.Add(n.get(), false));
    ByteArrayOutputStream out;
    ASSERT_TRUE(out.Construct(0));
    ASSERT_TRUE(zip.ZipStream(&out, nullptr, nullptr));
    std::vector<CentralEntry> entries;
    ASSERT_TRUE(ReadCentral(StreamBytes(out), &entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, name);
    EXPECT_EQ(entries[0].flag, 0x800);
}

TEST(Zip, EmptyZipWritesNothing) {
    Zip zip;
    auto root = Str("/tmp");
    ASSERT_TRUE(zip.Construct(root.get()));
    ByteArrayOutputStream out;
    ASSERT_TRUE(out.Construct(0));
    EXPECT_FALSE(zip.ZipStream(&out, nullptr, nullptr));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    EXPECT_EQ(out.GetByteArraySize(), 0);

    auto never = Str("never.added");
    EXPECT_TRUE(zip.Delete(never.get()));
    Zip unconstructed;
    EXPECT_FALSE(unconstructed.Add(never.get(), true));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
}

TEST(Zip, MissingSourceFailsButLeavesAReadableArchive) {
    TempDir dir;
    WriteFile(dir / "one.txt", "first");
    WriteFile(dir / "three.txt", "third");
    Zip zip;
    auto root = Str(dir.path());
    ASSERT_TRUE(zip.Construct(root.get()));
    for (const char* name : {"one.txt", "two.txt", "three.txt"}) {
        auto n = Str(name);
        ASSERT_TRUE(zip.Add(n.get(), true));
    }
    const std::string path = dir / "out.zip";
    auto p = Str(path);
    FileOutputStream out;
    ASSERT_TRUE(out.Construct(p.get()));
    EXPECT_FALSE(zip.ZipStream(&out, nullptr, nullptr));
    EXPECT_EQ(Error::GetError(), Error::E_FILE_CAN_NOT_OPEN);
    out.Close();
    std::vector<CentralEntry> entries;
    ASSERT_TRUE(ReadCentral(ReadFile(path), &entries));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "one.txt");
    EXPECT_EQ(entries[1].name, "two.txt");
    EXPECT_EQ(entries[1].size, 0u);
}

TEST(Zip, Zip2FolderAndSingleFile) {
    TempDir dir;
    WriteFile(dir / "n/a.txt", std::string(200, 'a'));
    WriteFile(dir / "n/b.png", std::string(200, 'b'));
    std::filesystem::create_directories(dir / "empty");

    struct Case {
        std::string input;
        bool ok;
        std::vector<std::pair<std::string, uint16_t>> entries;
    } cases[] = {
        {dir / "n/a.txt", true, {{"a.txt", 8}}},
        {dir / "n/b.png", true, {{"b.png", 8}}},  // one file is always deflated
        {dir / "n", true, {{"a.txt", 8}, {"b.png", 0}}},
        {dir / "empty", true, {}},
        {"a.txt", false, {}},
    };
    for (const Case& c : cases) {
        auto in = Str(c.input);
        auto out = Str(dir / "out.zip");
        EXPECT_EQ(Zip::Zip2(in.get(), out.get(), nullptr, nullptr), c.ok) << c.input;
        std::vector<CentralEntry> entries;
        ASSERT_TRUE(ReadCentral(ReadFile(dir / "out.zip"), &entries)) << c.input;
        ASSERT_EQ(entries.size(), c.entries.size()) << c.input;
        for (size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].name, c.entries[i].first);
            EXPECT_EQ(entries[i].method, c.entries[i].second);
        }
    }
}

// Zip2 takes a UTF-8 password where only null means none: an empty one encrypts too (and the
// exempt entry stays plain), and reading back needs that same empty password.
TEST(Zip, Zip2EmptyPasswordStillEncrypts) {
    TempDir dir;
    WriteFile(dir / "n/a.txt", std::string(200, 'a'));
    WriteFile(dir / "n/cover.jpg", std::string(50, 'c'));
    auto in = Str(dir / "n");
    auto out = Str(dir / "out.zip");
    auto exempt = Str("cover.jpg");
    ASSERT_TRUE(Zip::Zip2(in.get(), out.get(), "", exempt.get()));
    std::vector<CentralEntry> entries;
    ASSERT_TRUE(ReadCentral(ReadFile(dir / "out.zip"), &entries));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "a.txt");
    EXPECT_EQ(entries[0].flag, 0x807);
    EXPECT_EQ(entries[1].name, "cover.jpg");
    EXPECT_EQ(entries[1].flag, 0x800);

    auto dest = Str(dir / "x");
    EXPECT_FALSE(Unzip::Unzip2(out.get(), dest.get(), nullptr, true, exempt.get()));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_PASSWORD);
    auto dest2 = Str(dir / "y");
    ASSERT_TRUE(Unzip::Unzip2(out.get(), dest2.get(), "", true, exempt.get()));
    EXPECT_EQ(ReadFile(dir / "y/a.txt"), std::string(200, 'a'));
    EXPECT_EQ(ReadFile(dir / "y/cover.jpg"), std::string(50, 'c'));
}

// ---- interoperability ----

TEST(ZipInterop, InfoZipAndPythonReadOurArchives) {
    TempDir dir;
    const std::string tail(300, 'T');  // an end tag after the end record
    for (const char* password : {static_cast<const char*>(nullptr), "n0te-pw"}) {
        for (const std::string& t : {std::string(), tail}) {
            const std::string path = PackToFile(dir, password, "cover.jpg", t);
            const std::string pw = password ? std::string("-P ") + password + " " : "";
            EXPECT_EQ(Shell("unzip -qq -t " + pw + Q(path) + " >/dev/null 2>&1"), 0)
                << (password ? "locked" : "plain") << " tail " << t.size();
            const std::string out = dir / (password ? "x-locked" : "x-plain");
            EXPECT_EQ(Shell("unzip -qq -o " + pw + Q(path) + " -d " + Q(out) + " >/dev/null 2>&1"),
                      0);
            EXPECT_TRUE(SameFiles(dir / "note", out));
            std::filesystem::remove_all(out);

            const std::string py =
                "import sys, zipfile\n"
                "z = zipfile.ZipFile(sys.argv[1])\n"
                "pw = sys.argv[2].encode() if len(sys.argv) > 2 else None\n"
                "for i in z.infolist():\n"
                "    d = z.read(i, pwd=pw)\n"
                "    sys.stdout.write('%s %d\\n' % (i.filename, len(d)))\n";
            WriteFile(dir / "read.py", py);
            EXPECT_EQ(Shell("python3 " + Q(dir / "read.py") + " " + Q(path) +
                          (password ? std::string(" ") + password : "") + " >/dev/null 2>&1"),
                      0);
        }
    }
    // A wrong password is refused by Info-ZIP too.
    const std::string path = PackToFile(dir, "right");
    EXPECT_NE(Shell("unzip -qq -t -P wrong " + Q(path) + " >/dev/null 2>&1"), 0);
}

bool HaveTool(const char* tool) { return Shell(std::string("command -v ") + tool + " >/dev/null") == 0; }

TEST(ZipInterop, WeReadInfoZipArchives) {
    ASSERT_TRUE(HaveTool("zip"));
    TempDir dir;
    MakeNoteFolder(dir / "note");
    for (const char* password : {static_cast<const char*>(nullptr), "zip-pw"}) {
        const std::string zipPath = dir / "infozip.zip";
        std::filesystem::remove(zipPath);
        const std::string pw = password ? std::string("-P ") + password + " " : "";
        ASSERT_EQ(Shell("cd " + Q(dir / "note") + " && zip -q -r " + pw + Q(zipPath) + " . "), 0);
        const std::string out = dir / "out";
        std::filesystem::remove_all(out);
        auto z = Str(zipPath);
        auto d = Str(out);
        EXPECT_TRUE(Unzip::Unzip2(z.get(), d.get(), password, true, nullptr)) << Error::GetError();
        EXPECT_TRUE(SameFiles(dir / "note", out));

        // Through a stream, with the note as probe.
        FileInputStream in;
        ASSERT_TRUE(in.Construct(z.get()));
        Unzip unzip;
        ASSERT_TRUE(unzip.Construct(&in, "note.note", password)) << Error::GetError();
        std::filesystem::remove_all(out);
        EXPECT_TRUE(unzip.Unzip1(d.get(), password, true, nullptr));
        EXPECT_TRUE(SameFiles(dir / "note", out));
    }
}

// Info-ZIP checks one byte of the encryption header (its entries carry a data descriptor), so
// a wrong password passes that check once in 256 tries: it must still read as a wrong password,
// never as a damaged archive.
TEST(ZipInterop, WrongPasswordsOnInfoZipArchivesAreWrongPasswords) {
    ASSERT_TRUE(HaveTool("zip"));
    TempDir dir;
    MakeNoteFolder(dir / "note");
    const std::string zipPath = dir / "locked.zip";
    ASSERT_EQ(Shell("cd " + Q(dir / "note") + " && zip -q -P right note.zip note.note 0001.page && "
                  "mv note.zip " + Q(zipPath)),
              0);
    auto z = Str(zipPath);
    auto d = Str(dir / "out");
    // Info-ZIP checks two header bytes, so about one wrong password in 65,536 passes the check
    // (zip -P salts every archive anew) and then fails on the data as damage. Over 1,200
    // passwords that happens once in about 55 runs, twice in about 6,000: allow one.
    int wrong = 0, damaged = 0;
    for (int i = 0; i < 1200; ++i) {
        const std::string pw = "guess" + std::to_string(i);
        Error::SetError(0);
        EXPECT_FALSE(Unzip::Unzip2(z.get(), d.get(), pw.c_str(), true, nullptr));
        if (Error::GetError() == Error::E_INVALID_PASSWORD) ++wrong;
        if (Error::GetError() == Error::E_FILE_CAN_NOT_OPEN) ++damaged;
    }
    EXPECT_GE(wrong, 1199);
    EXPECT_EQ(wrong + damaged, 1200);
}

// ---- the reader ----

TEST(Unzip, ConstructChecksThePassword) {
    TempDir dir;
    const std::string locked = PackToFile(dir, "secret", "cover.jpg", std::string(200, 'E'));
    std::filesystem::rename(locked, dir / "locked.kvx");
    const std::string plain = PackToFile(dir, nullptr);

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
        Error::SetError(0);
        EXPECT_EQ(unzip.Construct(&in, c.probe, c.password), c.ok) << c.probe << " " << c.password;
        if (!c.ok) {
            EXPECT_EQ(Error::GetError(), c.error) << c.probe << " " << (c.password ? c.password : "-");
        }
    }

    // Many wrong passwords: every one is told as a wrong password.
    auto p = Str(dir / "locked.kvx");
    for (int i = 0; i < 300; ++i) {
        FileInputStream in;
        ASSERT_TRUE(in.Construct(p.get()));
        Unzip unzip;
        const std::string pw = "try" + std::to_string(i);
        EXPECT_FALSE(unzip.Construct(&in, "note.note", pw.c_str()));
        ASSERT_EQ(Error::GetError(), Error::E_INVALID_PASSWORD) << pw;
    }
}

TEST(Unzip, NotAnArchive) {
    uint8_t junk[3000];
    for (size_t i = 0; i < sizeof junk; ++i) junk[i] = uint8_t(i * 7);
    ByteArrayInputStream in;
    ASSERT_TRUE(in.Construct(junk, sizeof junk));
    Unzip unzip;
    EXPECT_FALSE(unzip.Construct(&in, "note.note", nullptr));
    EXPECT_EQ(Error::GetError(), Error::E_UNSUPPORTED_TYPE);
    EXPECT_FALSE(unzip.Construct(nullptr, "note.note", nullptr));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
}

TEST(Unzip, EndRecordTooFarFromTheEndIsNotFound) {
    TempDir dir;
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
    ASSERT_EQ(page.name, "0001.page");
    const size_t at = page.offset + 30 + page.name.size() + 12 + page.compressedSize / 2;
    bytes[at] = char(bytes[at] ^ 0x40);
    WriteFile(path, bytes);
    auto z = Str(path);
    auto d = Str(dir / "out");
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
    auto exempt = Str("cover.jpg");
    ASSERT_TRUE(unzip.Unzip1(d.get(), "pw", true, exempt.get()));
    EXPECT_TRUE(SameFiles(dir / "note", dir / "out"));
    EXPECT_FALSE(unzip.Unzip1(d.get(), "pw", true, exempt.get()));
    EXPECT_EQ(Error::GetError(), Error::E_FILE_CAN_NOT_OPEN);
}

TEST(Unzip, OverwriteFalseKeepsExistingFiles) {
    TempDir dir;
    const std::string path = PackToFile(dir, nullptr);
    WriteFile(dir / "out/note.note", "mine");
    auto z = Str(path);
    auto d = Str(dir / "out");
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
    auto page = Str("0001.PAGE");
    EXPECT_TRUE(Unzip::Unzip3(z.get(), d.get(), page.get(), "pw", true));
    EXPECT_EQ(ReadFile(dir / "out/0001.page"), ReadFile(dir / "note/0001.page"));
    EXPECT_FALSE(Exists(dir / "out/note.note"));
    EXPECT_FALSE(Unzip::Unzip3(z.get(), d.get(), page.get(), "bad", true));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_PASSWORD);
    auto cover = Str("cover.jpg");
    EXPECT_TRUE(Unzip::Unzip3(z.get(), d.get(), cover.get(), nullptr, true));
    auto missing = Str("nope");
    EXPECT_FALSE(Unzip::Unzip3(z.get(), d.get(), missing.get(), "pw", true));
    EXPECT_EQ(Error::GetError(), Error::E_FILE_CAN_NOT_OPEN);

    ByteArrayInputStream in;
    std::string bytes = ReadFile(path);
    ASSERT_TRUE(in.Construct(reinterpret_cast<uint8_t*>(bytes.data()), int(bytes.size())));
    auto d2 = Str(dir / "out2");
    EXPECT_TRUE(Unzip::Unzip4(&in, d2.get(), page.get(), "pw", true));
    EXPECT_EQ(ReadFile(dir / "out2/0001.page"), ReadFile(dir / "note/0001.page"));
}

TEST(Unzip, IsFileLock) {
    TempDir dir;
    const std::string path = PackToFile(dir, "pw", "cover.jpg");
    auto z = Str(path);
    EXPECT_TRUE(Unzip::IsFileLock(z.get(), "note.note"));
    Error::SetError(0);
    EXPECT_FALSE(Unzip::IsFileLock(z.get(), "cover.jpg"));
    EXPECT_EQ(Error::GetError(), 0u);
    EXPECT_FALSE(Unzip::IsFileLock(z.get(), "absent"));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    auto missing = Str(dir / "missing.kvx");
    EXPECT_FALSE(Unzip::IsFileLock(missing.get(), "note.note"));
    EXPECT_EQ(Error::GetError(), Error::E_FILE_CAN_NOT_OPEN);
}

// Writes an archive whose entries carry the given names (each holding its own name).
void WriteRawArchive(const std::string& path, const std::vector<std::string>& names,
                     const char* password = nullptr) {
    zipFile zf = Doc::ZipOpenFile(path.c_str());
    ASSERT_NE(zf, nullptr);
    for (const std::string& n : names) {
        Doc::ZipEntryWriter w;
        ASSERT_EQ(w.Open(zf, n.c_str(), 0, true, password,
                         uint32_t(crc32(0, reinterpret_cast<const Bytef*>(n.data()), uInt(n.size())))),
                  0);
        ASSERT_EQ(w.Write(n.data(), unsigned(n.size())), 0);
        ASSERT_EQ(w.Close(), 0);
    }
    ASSERT_EQ(zipClose(zf, nullptr), 0);
}

TEST(Unzip, EntriesNeverLeaveTheDestination) {
    TempDir dir;
    std::filesystem::create_directories(dir / "outside");
    std::filesystem::create_directories(dir / "dest");
    std::filesystem::create_symlink(dir / "outside", dir / "dest/link");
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
            EXPECT_EQ(ReadFile(dir / "dest/" + c.landsAt), c.name) << c.name;
        } else {
            EXPECT_EQ(Error::GetError(), Error::E_FILE_CAN_NOT_OPEN);
        }
        EXPECT_FALSE(Exists(dir / "evil.txt"));
        EXPECT_FALSE(Exists(dir / "outside/evil.txt"));
        EXPECT_FALSE(Exists("/evil.txt"));
    }
}

TEST(Unzip, AnEntryThatCannotBeWrittenFailsTheExtraction) {
    TempDir dir;
    const std::string path = PackToFile(dir, nullptr);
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
    const mode_t old = ::umask(0);
    EXPECT_TRUE(Unzip::Unzip2(z.get(), d.get(), nullptr, true, nullptr));
    ::umask(old);
    struct stat st;
    ASSERT_EQ(::stat((dir / "out/note.note").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666u);
}

TEST(ZipLayer, StreamArchiveStartsWhereTheStreamStands) {
    TempDir dir;
    MakeNoteFolder(dir / "note");
    ByteArrayOutputStream out;
    ASSERT_TRUE(out.Construct(0));
    uint8_t prefix[5] = {'H', 'E', 'L', 'L', 'O'};
    ASSERT_EQ(out.Write(prefix, 5), 5);
    ASSERT_TRUE(PackFolder(dir / "note", &out, "pw"));
    EXPECT_EQ(out.Tell(), out.GetByteArraySize());  // left just after the end record
    std::string bytes = StreamBytes(out);
    WriteFile(dir / "p.zip", bytes);
    EXPECT_EQ(Shell("unzip -qq -t -P pw " + Q(dir / "p.zip") + " >/dev/null 2>&1"), 0);
}

}  // namespace
