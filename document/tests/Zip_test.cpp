// The zip writer: what each entry becomes, and archives that Info-ZIP and Python's zipfile
// read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ZipArchives.h"
#include "_Zip/Unzip.h"
#include "_Zip/ZipSplice.h"
#include "orvi/ByteArrayOutputStream.h"
#include "orvi/Error.h"
#include "orvi/FileOutputStream.h"

using namespace Orvi;
using namespace kavel_test;
using namespace zip_test;

namespace {

// Compression and encryption are decided entry by entry, here from the name: an extension of an
// already packed format is stored even when compression is asked for. The match ignores case
// (a.PNG), takes the whole extension (c.jpeg2 is deflated) and also accepts a bare name without a
// dot (zip).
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
    // The content is the same 300 repeated bytes in each file and would deflate very well, so a
    // stored entry can only come from its name or from compress being false, not from data that
    // failed to shrink.
    for (const Case& c : cases) WriteFile(dir / c.name, std::string(300, 'q'));

    // The cast gives both list elements the type const char*; a bare nullptr would make the type
    // of the braced list undeducible. The second password holds a non-ASCII letter, so the path
    // from UTF-8 text to key bytes is run as well.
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
        // cover.jpg is named as exempt in both rounds, which shows that an exemption without a
        // password is harmless and that with one it leaves just that entry plain.
        auto exempt = Str("cover.jpg");
        ASSERT_TRUE(zip.ZipStream(&out, pw.get(), exempt.get()));

        std::vector<CentralEntry> entries;
        ASSERT_TRUE(ReadCentral(StreamBytes(out), &entries));
        ASSERT_EQ(entries.size(), std::size(cases));
        // Entries are matched to cases by index, so this also requires the central directory to
        // keep the order of the Add calls.
        for (size_t i = 0; i < entries.size(); ++i) {
            const Case& c = cases[i];
            EXPECT_EQ(entries[i].name, c.name);
            EXPECT_EQ(entries[i].method, c.method) << c.name;
            const bool encrypted = password && std::strcmp(c.name, "cover.jpg") != 0;
            // Bit 11 (0x800) marks a UTF-8 name, bits 1 and 2 (0x6) give the deflate speed setting
            // and are set for deflated entries only, and bit 0 means encrypted. With the password,
            // note.note gives 0x800 + 0x6 + 0x1 = 0x807, media/a.png 0x801 and cover.jpg 0x800.
            const uint16_t flag = uint16_t(0x800 | (c.method == 8 ? 0x6 : 0) | (encrypted ? 1 : 0));
            EXPECT_EQ(entries[i].flag, flag) << c.name;
        }
    }
}

TEST(Zip, NonAsciiNamesAreUtf8) {
    TempDir dir;
    // A hex escape runs on over every hex digit that follows. The m after \xA9 is not one, so the
    // escape ends there; a letter from a to f in its place would be taken into the number.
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
    // Added without compression and packed without a password, the entry has neither deflate bits
    // nor the encryption bit, which leaves the UTF-8 name flag alone.
    EXPECT_EQ(entries[0].flag, 0x800);
}

TEST(Zip, EmptyZipWritesNothing) {
    Zip zip;
    auto root = Str("/tmp");
    ASSERT_TRUE(zip.Construct(root.get()));
    ByteArrayOutputStream out;
    ASSERT_TRUE(out.Construct(0));
    // With nothing added, ZipStream reports an invalid state before it writes a byte: not even an
    // empty end record reaches the stream. Zip2 on an empty folder behaves differently and
    // produces an archive with no entries.
    EXPECT_FALSE(zip.ZipStream(&out, nullptr, nullptr));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    EXPECT_EQ(out.GetByteArraySize(), 0);

    // Deleting a name that was never added counts as success, so callers need not check for it
    // first. Add, in contrast, needs a successful Construct before it and fails with
    // E_INVALID_STATE otherwise.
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
    // two.txt does not exist on disk, yet its Add succeeds: a missing source file shows up only
    // when ZipStream tries to open it.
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
    // Packing stops at the first file that cannot be opened, but the archive is still completed.
    // one.txt is whole, two.txt remains as an entry of size 0 because its header was already
    // begun, and three.txt is absent although its file exists.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "one.txt");
    EXPECT_EQ(entries[1].name, "two.txt");
    EXPECT_EQ(entries[1].size, 0u);
}

TEST(Zip, Zip2FolderAndSingleFile) {
    TempDir dir;
    WriteFile(dir / "n/a.txt", std::string(200, 'a'));
    WriteFile(dir / "n/b.png", std::string(200, 'b'));
    // Made by hand because no file is written into it; the folder n comes into being with its
    // files.
    std::filesystem::create_directories(dir / "empty");

    // Entry names are relative to the input, so the folder n yields a.txt and not n/a.txt. The
    // same b.png is stored when reached through its folder and deflated when it is the input
    // itself, since the rule by extension is not applied to a single file.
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
        // All cases write to the same out.zip, so each successful run has to replace the entries
        // of the one before. For the relative input the call fails, and the file at that path
        // still reads as an archive with no entries.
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
    // 0x807 is the UTF-8 flag, the deflate bits and the encryption bit together. The last bit is
    // the point here: it is set although the password has no characters. The exempt cover.jpg
    // below shows 0x800, stored and plain.
    EXPECT_EQ(entries[0].flag, 0x807);
    EXPECT_EQ(entries[1].name, "cover.jpg");
    EXPECT_EQ(entries[1].flag, 0x800);

    auto dest = Str(dir / "x");
    EXPECT_FALSE(Unzip::Unzip2(out.get(), dest.get(), nullptr, true, exempt.get()));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_PASSWORD);
    // A second target folder keeps the two attempts apart, so whatever the refused extraction may
    // have left in x cannot satisfy the content checks that follow.
    auto dest2 = Str(dir / "y");
    ASSERT_TRUE(Unzip::Unzip2(out.get(), dest2.get(), "", true, exempt.get()));
    EXPECT_EQ(ReadFile(dir / "y/a.txt"), std::string(200, 'a'));
    EXPECT_EQ(ReadFile(dir / "y/cover.jpg"), std::string(50, 'c'));
}

// ---- interoperability ----

TEST(ZipInterop, InfoZipAndPythonReadOurArchives) {
    // Each of the four rounds, plain or locked and with or without a tail, packs the folder anew
    // over the same note.kvx and has two independent readers go through it. The tail leaves the
    // end record away from the end of the file, so the readers have to search backwards for it.
    TempDir dir;
    const std::string tail(300, 'T');  // an end tag after the end record
    for (const char* password : {static_cast<const char*>(nullptr), "n0te-pw"}) {
        for (const std::string& t : {std::string(), tail}) {
            const std::string path = PackToFile(dir, password, "cover.jpg", t);
            // The password goes into the shell command unquoted, so the passwords used here must
            // hold no spaces or characters that mean something to the shell. Paths go through Q
            // instead.
            const std::string pw = password ? std::string("-P ") + password + " " : "";
            EXPECT_EQ(Shell("unzip -qq -t " + pw + Q(path) + " >/dev/null 2>&1"), 0)
                << (password ? "locked" : "plain") << " tail " << t.size();
            const std::string out = dir / (password ? "x-locked" : "x-plain");
            EXPECT_EQ(Shell("unzip -qq -o " + pw + Q(path) + " -d " + Q(out) + " >/dev/null 2>&1"),
                      0);
            EXPECT_TRUE(SameFiles(dir / "note", out));
            // Both tail rounds of one password extract into the same folder. Without the removal,
            // files left by the first round could let SameFiles pass for the second.
            std::filesystem::remove_all(out);

            // zipfile checks the CRC of an entry as it reads it to the end and raises an exception
            // on a mismatch, which becomes a nonzero exit status. The printed names and lengths
            // are discarded; only that status is tested.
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
    // This archive is packed without an exempt entry, so all five entries are encrypted and none
    // of them can be tested successfully without the key.
    EXPECT_NE(Shell("unzip -qq -t -P wrong " + Q(path) + " >/dev/null 2>&1"), 0);
}

// ---- entries carried over from an earlier archive ----

// Packs root into path with end tag bytes after the end record: the entries named in unchanged
// come from source, the others from the folder. Returns the count copied.
int RepackToFile(const std::string& root, const std::string& path, const std::string& source,
                 const std::vector<std::string>& unchanged, const char* password) {
    // AddUnchanged is an offer to copy, not a demand: an entry that cannot be taken from source is
    // packed from root, and the call still succeeds. That is why the callers check the returned
    // count and not just the archive.
    Zip zip;
    auto r = Str(root);
    // The checks are EXPECT and not ASSERT because an ASSERT macro returns without a value, which
    // does not compile in a function that returns int.
    EXPECT_TRUE(zip.Construct(r.get()));
    auto src = Str(source);
    EXPECT_TRUE(zip.SetSourceArchive(src.get()));
    for (const char* name : {"note.note", "0001.page", "media/a.png", "cover.jpg", "end_tag.bin"}) {
        auto n = Str(name);
        // The list holds std::string, so find compares the text of name and not its address. Names
        // outside the list go through Add and are read from the folder.
        const bool same = std::find(unchanged.begin(), unchanged.end(), name) != unchanged.end();
        EXPECT_TRUE(same ? zip.AddUnchanged(n.get(), true) : zip.Add(n.get(), true));
    }
    auto p = Str(path);
    FileOutputStream out;
    EXPECT_TRUE(out.Construct(p.get()));
    auto pw = password ? Str(password) : nullptr;
    auto ex = Str("cover.jpg");
    EXPECT_TRUE(zip.ZipStream(&out, pw.get(), ex.get()));
    std::string tail(40, 'T');
    EXPECT_EQ(out.Write(reinterpret_cast<uint8_t*>(tail.data()), int(tail.size())), 40);
    out.Close();
    // Read after ZipStream, since whether an entry can be copied is settled while the archive is
    // written.
    return zip.GetCopiedCount();
}

// Returns the first entry of that name, or null when there is none. The pointer leads into the
// given vector, so it is valid only while that vector lives and is not changed.
const CentralEntry* FindEntry(const std::vector<CentralEntry>& entries, const std::string& name) {
    for (const CentralEntry& e : entries)
        if (e.name == name) return &e;
    return nullptr;
}

TEST(ZipCarry, UnchangedEntriesKeepTheirStoredBytesAndToolsReadTheResult) {
    for (const char* password : {static_cast<const char*>(nullptr), "n0te-pw"}) {
        SCOPED_TRACE(password ? "locked" : "plain");
        TempDir dir;
        const std::string first = PackToFile(dir, password, "cover.jpg", std::string(40, 'T'));
        const std::string root = dir / "note";
        // The page changes; everything else is carried over.
        WriteFile(root + "/0001.page", "a new page " + std::string(3000, 'p'));
        const std::string second = dir / "second.kvx";
        const std::vector<std::string> same = {"note.note", "media/a.png", "cover.jpg",
                                               "end_tag.bin"};
        // Four of the five entries are offered as unchanged and all four must be copied; the
        // edited page is the one that is packed.
        EXPECT_EQ(RepackToFile(root, second, first, same, password), 4);

        std::vector<CentralEntry> a, b;
        ASSERT_TRUE(ReadCentral(ReadFile(first), &a));
        ASSERT_TRUE(ReadCentral(ReadFile(second), &b));
        ASSERT_EQ(b.size(), 5u);
        EXPECT_EQ(b[1].name, "0001.page");  // the order added stays
        for (const std::string& name : same) {
            // For the locked round, equal stored bytes are strong evidence of a real copy:
            // encrypting the entry again would draw new random header bytes and change everything
            // after them, even with the same password and content.
            const CentralEntry* x = FindEntry(a, name);
            const CentralEntry* y = FindEntry(b, name);
            ASSERT_TRUE(x && y) << name;
            EXPECT_EQ(x->crc, y->crc) << name;
            EXPECT_EQ(x->compressedSize, y->compressedSize) << name;
            EXPECT_EQ(x->method, y->method) << name;
            EXPECT_EQ(x->flag & 1, y->flag & 1) << name;
            const std::string bytes1 = ReadFile(first), bytes2 = ReadFile(second);
            // The stored data itself is the same (after the 30-byte header and the name).
            const size_t skip = 30 + name.size();
            // The data begins after the 30 fixed bytes of the local header and the name, with no
            // extra field between them: for note.note at 30 + 9 = 39 bytes past its offset. In an
            // encrypted entry compressedSize counts the 12-byte encryption header too, so those
            // bytes are compared as well.
            EXPECT_EQ(bytes1.substr(x->offset + skip, x->compressedSize),
                      bytes2.substr(y->offset + skip, y->compressedSize))
                << name;
        }
        // The results of FindEntry are used without a null check because the loop above has
        // already asserted that both names are present.
        EXPECT_EQ(FindEntry(b, "cover.jpg")->flag & 1, 0);
        EXPECT_EQ(FindEntry(b, "note.note")->flag & 1, password ? 1 : 0);

        const std::string pw = password ? std::string("-P ") + password + " " : "";
        EXPECT_EQ(Shell("unzip -qq -t " + pw + Q(second) + " >/dev/null 2>&1"), 0);
        const std::string out = dir / "x";
        ASSERT_EQ(Shell("unzip -qq -o " + pw + Q(second) + " -d " + Q(out) + " >/dev/null 2>&1"),
                  0);
        // The folder already holds the edited page, so this proves both that the carried entries
        // decode and that the new page, not the old one from first, went into the archive.
        EXPECT_TRUE(SameFiles(root, out));
        // testzip runs only for the plain archive, as it is given no password here; for the locked
        // one the loop reads each entry with the password, which checks the CRCs just the same.
        const std::string py =
            "import sys, zipfile\n"
            "z = zipfile.ZipFile(sys.argv[1])\n"
            "pw = sys.argv[2].encode() if len(sys.argv) > 2 else None\n"
            "assert z.testzip() is None if pw is None else True\n"
            "for i in z.infolist():\n"
            "    z.read(i, pwd=pw)\n";
        WriteFile(dir / "read.py", py);
        EXPECT_EQ(Shell("python3 " + Q(dir / "read.py") + " " + Q(second) +
                        (password ? std::string(" ") + password : "") + " >/dev/null 2>&1"),
                  0);
    }
}

TEST(ZipCarry, EntriesThatCannotBeCopiedArePackedFromTheFolder) {
    struct Case {
        const char* name;
        const char* firstPassword;
        const char* secondPassword;
        bool sourceMissing;
        int copied;
    };
    // An entry can be copied only if its encryption in the source agrees with what the new archive
    // wants for it. cover.jpg is exempt in both archives and so matches whichever side has the
    // password, which gives the count of 1.
    const Case cases[] = {
        {"password added", nullptr, "pw", false, 1},  // only the unencrypted cover matches
        {"password removed", "pw", nullptr, false, 1},
        {"source missing", nullptr, nullptr, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string first = PackToFile(dir, c.firstPassword, "cover.jpg");
        // The missing file is not an error anywhere: RepackToFile expects SetSourceArchive and
        // ZipStream to succeed, and every entry then comes from the folder.
        if (c.sourceMissing) std::filesystem::remove(first);
        const std::string root = dir / "note";
        const std::string second = dir / "second.kvx";
        // end_tag.bin is left out of the list and added normally, so at most four entries could be
        // copied. The number that really are depends on the case.
        EXPECT_EQ(
            RepackToFile(root, second, first,
                         {"note.note", "0001.page", "media/a.png", "cover.jpg"}, c.secondPassword),
            c.copied);
        std::vector<CentralEntry> b;
        ASSERT_TRUE(ReadCentral(ReadFile(second), &b));
        // Whatever mix of copied and packed entries came out, the encryption bits must be those of
        // a fresh archive made with the second password; a plain entry carried into a locked
        // archive would show up here.
        for (const CentralEntry& e : b)
            EXPECT_EQ(e.flag & 1, c.secondPassword && e.name != "cover.jpg" ? 1 : 0) << e.name;
        const std::string pw =
            c.secondPassword ? std::string("-P ") + c.secondPassword + " " : std::string();
        EXPECT_EQ(Shell("unzip -qq -t " + pw + Q(second) + " >/dev/null 2>&1"), 0);
        const std::string out = dir / "x";
        ASSERT_EQ(Shell("unzip -qq -o " + pw + Q(second) + " -d " + Q(out) + " >/dev/null 2>&1"),
                  0);
        EXPECT_TRUE(SameFiles(root, out));
    }
}

TEST(ZipCarry, AnEntryMissingFromTheSourceIsPackedAndACopyIntoTheSourceItselfIsRefused) {
    TempDir dir;
    const std::string root = dir / "note";
    MakeNoteFolder(root);
    const std::string first = dir / "first.kvx";
    // The source holds note.note alone. Both names are offered as unchanged below, so 0001.page
    // has nothing to be copied from and falls back to the folder.
    WriteEntries(first, {{"note.note", ReadFile(root + "/note.note")}});
    Zip zip;
    auto r = Str(root);
    ASSERT_TRUE(zip.Construct(r.get()));
    auto src = Str(first);
    ASSERT_TRUE(zip.SetSourceArchive(src.get()));
    for (const char* name : {"note.note", "0001.page"}) {
        auto n = Str(name);
        ASSERT_TRUE(zip.AddUnchanged(n.get(), true));
    }
    const std::string second = dir / "second.kvx";
    auto out = Str(second);
    ASSERT_TRUE(zip.Zip1(out.get(), nullptr, nullptr));
    EXPECT_EQ(zip.GetCopiedCount(), 1);
    // The packed names are the files a save must flush: here only the one read from the folder.
    std::vector<std::string> packed;
    ASSERT_TRUE(zip.GetPackedEntryNames(&packed));
    EXPECT_EQ(packed, std::vector<std::string>{"0001.page"});
    // Writing over the source itself packs everything from the folder.
    ASSERT_TRUE(zip.Zip1(src.get(), nullptr, nullptr));
    EXPECT_EQ(zip.GetCopiedCount(), 0);
    ASSERT_TRUE(zip.GetPackedEntryNames(&packed));
    EXPECT_EQ(packed, (std::vector<std::string>{"note.note", "0001.page"}));
    // The copied and the fully packed archive must extract to the same contents. The folder x is
    // emptied before each, so the second cannot pass on files of the first.
    for (const std::string& path : {second, first}) {
        const std::string x = dir / "x";
        std::filesystem::remove_all(x);
        ASSERT_EQ(Shell("unzip -qq -o " + Q(path) + " -d " + Q(x) + " >/dev/null 2>&1"), 0);
        EXPECT_EQ(ReadFile(x + "/0001.page"), ReadFile(root + "/0001.page"));
        EXPECT_EQ(ReadFile(x + "/note.note"), ReadFile(root + "/note.note"));
    }
}

// Entries spliced from two archives, in an order that runs on within one source, jumps back in it
// and switches between them, after a host's bytes: every entry keeps its stored bytes, its local
// header lies where its central record says, and the tools read the result. One run is larger
// than the step in which copies are handed to the disk.
TEST(ZipCarry, SplicedRunsKeepEveryEntrysBytesWhateverTheOrder) {
    TempDir dir;
    std::string large(9u << 20, '\0');
    uint32_t x = 12345;
    // A generator with a fixed start value fills the 9 MiB with the same noise on every run.
    // Unsigned arithmetic wraps at 32 bits by definition, and the top byte is taken because the
    // low bits of such a generator repeat after short periods.
    for (char& c : large) c = static_cast<char>((x = x * 1664525u + 1013904223u) >> 24);
    std::vector<RawEntry> a;
    for (int i = 0; i < 6; ++i)
        a.push_back({"a" + std::to_string(i), std::string(500 + 97 * i, char('a' + i)), true});
    // Stored and not deflated, so this entry takes its full 9 MiB in the archive. The others have
    // different lengths (a0 has 500 bytes, a1 597, a5 985), so a mistaken offset does not land on
    // the start of another entry unnoticed.
    a[2] = {"a2", large, false};
    WriteEntries(dir / "a.zip", a);
    WriteEntries(dir / "b.zip", {{"b0", "bee zero", true}, {"b1", std::string(7000, 'b'), true}});
    WriteFile(dir / "large.bin", large);
    const int fa = ::open((dir / "a.zip").c_str(), O_RDONLY | O_CLOEXEC);
    const int fb = ::open((dir / "b.zip").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fa, 0);
    ASSERT_GE(fb, 0);
    std::vector<Doc::StoredEntry> ea, eb;
    uint64_t la = 0, lb = 0;
    ASSERT_TRUE(Doc::ReadStoredEntries(fa, &ea, &la));
    ASSERT_TRUE(Doc::ReadStoredEntries(fb, &eb, &lb));
    ASSERT_EQ(ea.size(), 6u);
    ASSERT_EQ(eb.size(), 2u);
    const std::string bytesA = ReadFile(dir / "a.zip"), bytesB = ReadFile(dir / "b.zip");
    // Keeps together what belongs to one archive: the limit reported by ReadStoredEntries must go
    // with the descriptor and entries of the same file. The entry pointers lead into ea and eb,
    // which therefore must not grow from here on.
    struct Pick {
        int fd;
        const Doc::StoredEntry* entry;
        uint64_t limit;
        const std::string* archive;
    };
    // a0 to a3 lie next to each other in their source and form one long run; b1 switches archives,
    // a5 skips ahead, a4 jumps back, and b0 ends in the other archive, again behind the entry
    // taken before.
    const std::vector<Pick> order = {{fa, &ea[0], la, &bytesA}, {fa, &ea[1], la, &bytesA},
                                     {fa, &ea[2], la, &bytesA}, {fa, &ea[3], la, &bytesA},
                                     {fb, &eb[1], lb, &bytesB}, {fa, &ea[5], la, &bytesA},
                                     {fa, &ea[4], la, &bytesA}, {fb, &eb[0], lb, &bytesB}};
    for (const uint64_t base : {uint64_t{0}, uint64_t{100}}) {
        SCOPED_TRACE(base);
        const std::string out = dir / ("out" + std::to_string(base) + ".zip");
        WriteFile(out, std::string(base, 'H'));
        // Opened without O_TRUNC, so the bytes just written as the host's part survive. The
        // splicer is told through base where its own part begins.
        const int fd = ::open(out.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        Doc::ArchiveSplicer splicer(fd, base);
        std::vector<uint64_t> lengths;
        for (const Pick& p : order) {
            uint64_t length = 0;
            ASSERT_TRUE(Doc::StoredEntryLength(p.fd, *p.entry, p.limit, &length));
            ASSERT_TRUE(splicer.Append(p.fd, *p.entry, length));
            lengths.push_back(length);
        }
        // Finish adds the central directory and end record after the last entry, so it has to come
        // before the file is closed and read. End then gives the position just past that record,
        // counted from the start of the file.
        ASSERT_TRUE(splicer.Finish());
        ::close(fd);

        const std::string bytes = ReadFile(out);
        EXPECT_EQ(bytes.substr(0, base), std::string(base, 'H'));
        EXPECT_EQ(splicer.End(), bytes.size());
        std::vector<CentralEntry> central;
        ASSERT_TRUE(ReadCentral(bytes, &central));
        ASSERT_EQ(central.size(), order.size());
        // Offsets count from the start of the file, host bytes included: with base 100 the first
        // entry lies at 100 and the second at 100 plus the length of the first.
        uint64_t at = base;
        for (size_t i = 0; i < order.size(); ++i) {
            SCOPED_TRACE(order[i].entry->name);
            EXPECT_EQ(central[i].name, order[i].entry->name);
            EXPECT_EQ(central[i].offset, at);
            // The length from StoredEntryLength starts at the local header, so this compares
            // header, name and data in one go with the bytes in the source archive.
            EXPECT_TRUE(bytes.compare(at, lengths[i], *order[i].archive,
                                      order[i].entry->localOffset, lengths[i]) == 0);
            at += lengths[i];
        }
        EXPECT_EQ(Shell("unzip -qq -t " + Q(out) + " >/dev/null 2>&1"), 0);
        const std::string py =
            "import sys, zipfile\n"
            "z = zipfile.ZipFile(sys.argv[1])\n"
            "assert z.testzip() is None\n"
            "assert [i.filename for i in z.infolist()] == sys.argv[2].split(',')\n"
            "assert z.read('a2') == open(sys.argv[3], 'rb').read()\n";
        WriteFile(dir / "read.py", py);
        EXPECT_EQ(Shell("python3 " + Q(dir / "read.py") + " " + Q(out) +
                        " a0,a1,a2,a3,b1,a5,a4,b0 " + Q(dir / "large.bin") + " >/dev/null 2>&1"),
                  0);
    }
    ::close(fa);
    ::close(fb);
}

// Packs root into path as a save after a page edit does: every entry but "0001.page" carried from
// source, with head (when given) already copying into path. Returns the count copied.
int RepackAfterPageEdit(const std::string& root, const std::string& path, const std::string& source,
                        Doc::HeadCopy* head) {
    Zip zip;
    // No password is used in these saves, so no random bytes enter the archive and two saves of
    // the same folder can be compared byte for byte.
    EXPECT_TRUE(zip.Construct(Str(root).get()));
    EXPECT_TRUE(zip.SetSourceArchive(Str(source).get()));
    for (const char* name : {"note.note", "0001.page", "media/a.png", "cover.jpg", "end_tag.bin"}) {
        auto n = Str(name);
        EXPECT_TRUE(std::strcmp(name, "0001.page") == 0 ? zip.Add(n.get(), true)
                                                        : zip.AddUnchanged(n.get(), true));
    }
    // The head copy must already have been started on the same path that Zip1 writes below. With
    // null the save goes the ordinary way and supplies the reference result.
    if (head) {
        EXPECT_TRUE(zip.SetHeadCopy(head));
    }
    EXPECT_TRUE(zip.Zip1(Str(path).get(), nullptr, nullptr));
    return zip.GetCopiedCount();
}

// A save's head copy puts the previous archive's bytes at the start of the new file before the
// splice runs. Whether the new archive is shorter or longer than what the copy wrote, and
// whether the copy read the source archive or another file, the archive written is byte for
// byte the one written without it, and the tools read it.
TEST(ZipCarry, AHeadCopyNeverChangesTheArchiveWritten) {
    struct Case {
        const char* name;
        size_t pageLength;  // the edited page: shorter or longer than before
        bool otherSource;   // the copy read another file than the source archive
    };
    const Case cases[] = {
        {"shorter", 40, false}, {"longer", 30000, false}, {"another file", 30000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string source = PackToFile(dir, nullptr);
        const std::string root = dir / "note";
        std::string page;
        uint32_t x = 7;
        // The top four bits choose one of 16 letters: from 7 the first state is 1025555898, which
        // shifted by 28 gives 3, the letter d. Such text deflates only to about half, so 30000
        // letters make the archive longer than before, while 40 make it shorter and leave copied
        // bytes past its end to be removed.
        while (page.size() < c.pageLength)
            page += char('a' + ((x = x * 1664525u + 1013904223u) >> 28));
        WriteFile(root + "/0001.page", page);
        const std::string expected = dir / "expected.kvx";
        EXPECT_EQ(RepackAfterPageEdit(root, expected, source, nullptr), 4);

        // The other file is the source with every byte changed: same size, other content.
        std::string headBytes = ReadFile(source);
        if (c.otherSource) {
            // XOR with a nonzero value changes every byte, so a save that kept the head's bytes
            // merely because enough of them were written would differ from the expected archive.
            for (char& b : headBytes) b = static_cast<char>(b ^ 0x5A);
            WriteFile(dir / "other.kvx", headBytes);
        }
        const std::string path = dir / "saved.kvx";
        const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int in =
            ::open((c.otherSource ? dir / "other.kvx" : source).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(out, 0);
        ASSERT_GE(in, 0);
        Doc::HeadCopy head;
        ASSERT_TRUE(head.Start(in, out, headBytes.size()));
        // The copy is left to finish: it runs past every byte the two archives share.
        for (int i = 0; i < 2000 && head.Written() < headBytes.size(); ++i) ::usleep(1000);
        ASSERT_EQ(head.Written(), headBytes.size());
        // Still 4: entries whose bytes the head copy had already put in place count as copied,
        // just as those the splice writes itself.
        EXPECT_EQ(RepackAfterPageEdit(root, path, source, &head), 4);
        head.Close();
        // The comparison sits inside EXPECT_TRUE so that a failure does not print two binary
        // archives.
        EXPECT_TRUE(ReadFile(path) == ReadFile(expected));
        EXPECT_EQ(Shell("unzip -qq -t " + Q(path) + " >/dev/null 2>&1"), 0);
    }
}

// Stopped early, a head copy reports only bytes it wrote and never more than asked for.
TEST(ZipCarry, AHeadCopyStopsWhereItIsTold) {
    TempDir dir;
    std::string bytes(5u << 20, '\0');
    uint32_t x = 99;
    for (char& b : bytes) b = static_cast<char>((x = x * 1664525u + 1013904223u) >> 24);
    WriteFile(dir / "source.bin", bytes);
    // The limits cover nothing, a small piece, part of the 5 MiB source and more than the source
    // holds.
    for (const uint64_t limit :
         {uint64_t{0}, uint64_t{1000}, uint64_t{3u << 20}, uint64_t{9u << 20}}) {
        SCOPED_TRACE(limit);
        const std::string path = dir / "out.bin";
        Doc::HeadCopy head;
        // The descriptors are passed on straight from open and the test keeps no copies, so from
        // here on they are in the hands of the HeadCopy.
        ASSERT_TRUE(head.Start(::open((dir / "source.bin").c_str(), O_RDONLY | O_CLOEXEC),
                               ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644),
                               bytes.size()));
        // Stop comes right after Start, so how far the copy has got depends on timing and only an
        // upper bound can be tested. With a limit of 9 MiB the answer must be the full 5 MiB,
        // which means Stop has to wait for the copy to reach the end.
        const uint64_t held = head.Stop(limit);
        EXPECT_LE(held, std::min<uint64_t>(limit, bytes.size()));
        if (limit >= bytes.size()) {
            EXPECT_EQ(held, bytes.size());
        }
        const std::string written = ReadFile(path);
        // The copy may have run past the limit before it was stopped, so the file can be longer
        // than held. Written tells the true length, and even the surplus has to match the source.
        EXPECT_EQ(written.size(), head.Written());
        EXPECT_GE(written.size(), held);
        EXPECT_TRUE(written.compare(0, written.size(), bytes, 0, written.size()) == 0);
        head.Close();
        EXPECT_EQ(head.Stop(limit), 0u);  // closed: nothing held any more
    }
}

}  // namespace
