/*
 * Checks the font manager against real font files placed in temporary folders, taking the expected
 * answers from fontconfig, FreeType and the files' own bytes. A test usually fills a folder,
 * appends it to its own manager, asks for a typeface by name, then compares the path of the face
 * and the family now selected. Append order and lookup order both matter, because the first folder
 * holding a family wins and a lookup can move the calling thread's selection. The same lookups
 * feed the checks of character fallback, file data and threading. The last test runs itself again
 * in a second process, so that fontconfig sees only a private set of fonts.
 */
#include "Text/FontManager/FontManager.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "kavel_test/Files.h"
#include "kavel_test/Fonts.h"
#include "kavel_test/LogCapture.h"
#include "kavel_test/RunAlone.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/String.h"

namespace {

namespace fs = std::filesystem;
using Orvi::FontManager;
using Orvi::TypefaceRef;

using kavel_test::FcMatch;

// The faces the tests pin: DejaVu's, found through fontconfig wherever the package put them.
const std::string& DejaVuSans() {
    // The static local makes fontconfig answer once per process, and keeps the returned reference
    // valid for the rest of the run.
    static const std::string path = FcMatch("DejaVu Sans");
    return path;
}
const std::string& DejaVuSerif() {
    static const std::string path = FcMatch("DejaVu Serif");
    return path;
}
const std::string& DejaVuMono() {
    static const std::string path = FcMatch("DejaVu Sans Mono");
    return path;
}

// A null face becomes text that matches no font path, so a missing face shows up as a readable
// mismatch instead of a crash on the dereference.
std::string PathOf(const TypefaceRef& face) {
    return face ? face->GetPath() : std::string("(null)");
}

// True when FreeType, opened on its own, maps the character in the face's file.
bool FreeTypeHas(const TypefaceRef& face, char32_t character) {
    if (!face) return false;
    // A library handle of its own keeps this answer independent of the manager, so it can confirm
    // what the manager claims about a face. A file that FreeType can't open counts as not having
    // the character.
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return false;
    FT_Face ft = nullptr;
    bool has = false;
    if (FT_New_Face(library, face->GetPath().c_str(), face->GetFaceIndex(), &ft) == 0) {
        // Glyph index 0 is the missing glyph, so only a nonzero index means that the character is
        // mapped.
        has = FT_Get_Char_Index(ft, character) != 0;
        FT_Done_Face(ft);
    }
    // The face has to be released before this, since closing the library destroys the faces still
    // attached to it.
    FT_Done_FreeType(library);
    return has;
}

// Many small files are made quickly (without a stream and its buffer each).
void WriteSmallFile(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // A fatal assertion in a helper returns from the helper alone. The calling test goes on,
    // marked as failed.
    ASSERT_GE(fd, 0) << path;
    // This check is not fatal, so the descriptor is still closed after a short write.
    EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    ::close(fd);
}

class FontManagerTest : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running, so a machine without these fonts
    // reports the missing path rather than a string of wrong lookups.
    void SetUp() override {
        ASSERT_TRUE(fs::is_regular_file(DejaVuSans())) << DejaVuSans();
        ASSERT_TRUE(fs::is_regular_file(DejaVuSerif())) << DejaVuSerif();
        ASSERT_TRUE(fs::is_regular_file(DejaVuMono())) << DejaVuMono();
        // What fontconfig answers for sans-serif depends on the machine, so the tests compare with
        // this path wherever that fallback is expected.
        sans = FcMatch("sans-serif");
    }
    // A family file that is a copy of a real font.
    void Font(const std::string& folder, const std::string& name, const std::string& source) {
        // Parent folders are made as needed, and a second call with the same folder and name
        // replaces the earlier copy.
        fs::create_directories(folder);
        fs::copy_file(source, folder + "/" + name, fs::copy_options::overwrite_existing);
    }

    kavel_test::TempDir dir;
    std::string sans;
};

// Of the ten entries put into the folder only A.ttf becomes a family. The style suffixes, the
// upper-case extension and the text file are left out although their bytes are a good font, so the
// name alone rules them out.
TEST_F(FontManagerTest, FoldersAreRecordedOnceAndOnlyRegularTtfFamiliesCount) {
    const std::string fonts = dir / "fonts";
    Font(fonts, "A.ttf", DejaVuMono());
    for (const char* name : {"A-Bold.ttf", "A-Italic.ttf", "A-BoldItalic.ttf", "B.TTF", "x.txt"})
        Font(fonts, name, DejaVuMono());
    // A folder, and a link that leads to one, both carry the right extension, so only the check of
    // the file's type can exclude them.
    fs::create_directories(fonts + "/C.ttf");
    fs::create_directory_symlink(fonts + "/C.ttf", fonts + "/D.ttf");
    FontManager manager;
    // The rows depend on their order: the first adds the folder, and the next two are refused
    // because they spell the same folder with other trailing slashes. A missing folder, a plain
    // file and an empty path are refused too.
    struct {
        std::string path;
        bool added;
    } appends[] = {
        {fonts + "/", true},       {fonts, false}, {fonts + "//", false}, {dir / "none", false},
        {fonts + "/A.ttf", false}, {"", false},
    };
    for (const auto& a : appends)
        EXPECT_EQ(manager.AppendFontPath(a.path.c_str()), a.added) << a.path;
    EXPECT_FALSE(manager.AppendFontPath(nullptr));
    // The recorded path has lost its trailing slash, which is what lets the other spellings be
    // recognised as duplicates.
    EXPECT_EQ(manager.GetFontPaths(), std::vector<std::string>{fonts});
    const auto families = manager.GetFamilies();
    ASSERT_EQ(families.size(), 1u);
    EXPECT_EQ(families[0].name, "A");
    EXPECT_EQ(families[0].directory, fonts);
    EXPECT_EQ(PathOf(manager.GetTypeface("A", 0, nullptr, false)), fonts + "/A.ttf");
}

TEST_F(FontManagerTest, FoldersOfLongPathsWork) {
    std::string fonts = dir.path();
    // Each level adds a slash and 240 letters, so six levels make 6 * 241 = 1446 characters on top
    // of the temporary folder's path. A single name stays below the usual limit of 255 bytes; it
    // is the whole path that is long.
    for (int level = 0; level < 6; ++level) fonts += "/" + std::string(240, char('a' + level));
    ASSERT_GT(fonts.size(), 1440u);
    Font(fonts, "A.ttf", DejaVuMono());
    Font(fonts, "Pimbrel.ttf", DejaVuSerif());
    FontManager manager;
    ASSERT_TRUE(manager.AppendFontPath((fonts + "/").c_str()));
    EXPECT_EQ(PathOf(manager.GetTypeface("A", 0, nullptr, false)), fonts + "/A.ttf");
    // The cast chooses the overload for plain characters, since a bare nullptr would fit the one
    // taking an Orvi::String equally well.
    EXPECT_EQ(PathOf(manager.GetTypeface(static_cast<const char*>(nullptr), 0, nullptr, true)),
              fonts + "/Pimbrel.ttf");
    // The folder was appended with a slash, so without one it has to be recognised as already
    // present, even at this length.
    EXPECT_FALSE(manager.AppendFontPath(fonts.c_str()));
}

// The lookups of the design, one row each: what the folder holds, what the thread selected
// before, the name asked for, the face answered and the selection afterwards.
TEST_F(FontManagerTest, LookupsByNameFollowTheirTable) {
    const std::string fonts = dir / "fonts";
    const std::string withPimbrel = dir / "pimbrel";
    Font(fonts, "A.ttf", DejaVuMono());
    Font(withPimbrel, "Pimbrel.ttf", DejaVuSerif());
    Font(withPimbrel, "A.ttf", DejaVuSerif());  // a second "A": the first appended wins
    // A null "before" leaves the thread with its initial selection, while a null "name" is itself
    // the lookup under test.
    struct Row {
        const char* what;
        bool appendPimbrel;
        const char* before;
        const char* name;
        std::string face;
        std::string currentAfter;
    };
    // The rows separate two ways of reaching sans-serif. A null name selects sans-serif, while a
    // name found nowhere answers with its face but leaves the earlier selection alone. After
    // "serif", for instance, "Nobody" gives the sans-serif face and the selection is still
    // "serif".
    const Row rows[] = {
        {"Pimbrel without its file", false, "A", "Pimbrel", sans, "A"},
        {"Pimbrel with its file", true, "A", "Pimbrel", withPimbrel + "/Pimbrel.ttf", "Pimbrel"},
        {"null name", false, "A", nullptr, sans, "sans-serif"},
        {"unknown name", false, "A", "Nobody", sans, "A"},
        {"unknown name after a generic", false, "serif", "Nobody", sans, "serif"},
        {"a family", false, nullptr, "A", fonts + "/A.ttf", "A"},
        {"the same family again", false, "A", "A", fonts + "/A.ttf", "A"},
        {"case matters", false, "A", "a", sans, "A"},
        {"generic", false, "A", "monospace", FcMatch("monospace"), "monospace"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row gets a new manager, so no folder or selection carries over from the row before.
        FontManager manager;
        ASSERT_TRUE(manager.AppendFontPath(fonts.c_str()));
        if (row.appendPimbrel) {
            ASSERT_TRUE(manager.AppendFontPath(withPimbrel.c_str()));
        }
        // The previous row may have left "A" selected on this same thread, so this also shows that
        // a selection belongs to one manager.
        EXPECT_EQ(manager.GetCurrentFamily(), "sans-serif");
        if (row.before) manager.GetTypeface(row.before, 0, nullptr, false);
        // Starting from true proves that the call writes the flag. It stays false even for a
        // family that exists, because here it tells whether the default family was asked for, not
        // whether the name was known.
        bool found = true;
        EXPECT_EQ(PathOf(manager.GetTypeface(row.name, 0, &found, false)), row.face);
        EXPECT_FALSE(found);
        EXPECT_EQ(manager.GetCurrentFamily(), row.currentAfter);
    }
}

TEST_F(FontManagerTest, DefaultFamilyIsTheFirstAppendedPimbrelElseSansSerif) {
    const std::string first = dir / "first";
    const std::string second = dir / "second";
    Font(first, "A.ttf", DejaVuMono());
    Font(second, "Pimbrel.ttf", DejaVuSerif());
    Font(dir / "third", "Pimbrel.ttf", DejaVuMono());
    FontManager manager;
    ASSERT_TRUE(manager.AppendFontPath(first.c_str()));
    manager.GetTypeface("A", 0, nullptr, false);
    bool found = false;
    // No folder holds Pimbrel yet, so the default is sans-serif. The flag is still true, since it
    // follows the request for the default and not the presence of the file.
    EXPECT_EQ(PathOf(manager.GetTypeface(static_cast<const char*>(nullptr), 0, &found, true)),
              sans);
    EXPECT_TRUE(found);
    // A folder appended later still provides it, and the first one holding it wins.
    ASSERT_TRUE(manager.AppendFontPath(second.c_str()));
    // The default was already looked up once before these folders were added, so an answer
    // remembered from then would fail the next check. The third folder's copy is of another font
    // and must lose to the second's.
    ASSERT_TRUE(manager.AppendFontPath((dir / "third").c_str()));
    found = false;
    // With the last argument true the name is passed over: "A" exists in the first folder, yet
    // Pimbrel is answered.
    EXPECT_EQ(PathOf(manager.GetTypeface("A", 0, &found, true)), second + "/Pimbrel.ttf");
    EXPECT_TRUE(found);
    EXPECT_EQ(manager.GetCurrentFamily(), "A");  // the default family is no selection
}

TEST_F(FontManagerTest, GenericFamiliesAreWhatFcMatchAnswers) {
    FontManager manager;
    for (const char* name : {"monospace", "serif", "sans-serif"}) {
        // No folder has been appended, so these names can only be resolved through fontconfig.
        const TypefaceRef face = manager.GetTypeface(name, 0, nullptr, false);
        ASSERT_NE(face, nullptr) << name;
        EXPECT_EQ(face->GetPath(), FcMatch(name)) << name;
        EXPECT_EQ(manager.GetCurrentFamily(), name);
        EXPECT_TRUE(face->HasCharacter(U'A')) << name;
        EXPECT_NE(face->GetHarfBuzzFont(), nullptr);
        EXPECT_NE(face->GetCairoFace(), nullptr);
    }
    // One face per file: asking again hands out the same typeface.
    EXPECT_EQ(manager.GetTypeface("serif", 0, nullptr, false),
              manager.GetTypeface("serif", 0, nullptr, false));
}

// Every broken family answers sans-serif (logged once per family); the manager never hands
// out a null face for them.
TEST_F(FontManagerTest, BrokenFamilyFilesFallBackToSansSerifOnce) {
    const std::string fonts = dir / "fonts";
    const std::string whole = kavel_test::ReadFile(DejaVuSans());
    // The slices below reach at most byte 412 where they use fixed offsets, so this length keeps
    // them inside the font and really cut short.
    ASSERT_GT(whole.size(), 3000u);
    fs::create_directories(fonts);
    kavel_test::WriteFile(fonts + "/Empty.ttf", "");
    kavel_test::WriteFile(fonts + "/Text.ttf", "This is no font at all, just words.\n");
    kavel_test::WriteFile(fonts + "/Header.ttf", whole.substr(0, 12));
    // A TrueType file starts with a 12-byte header followed by 16-byte table records, so these 76
    // bytes end after four records and hold none of the tables they point to.
    kavel_test::WriteFile(fonts + "/Directory.ttf", whole.substr(0, 12 + 16 * 4));
    kavel_test::WriteFile(fonts + "/Third.ttf", whole.substr(0, whole.size() / 3));
    kavel_test::WriteFile(fonts + "/Half.ttf", whole.substr(0, whole.size() / 2));
    kavel_test::WriteFile(fonts + "/MostOf.ttf", whole.substr(0, whole.size() * 9 / 10));
    std::string bigCount = whole.substr(0, 12);
    bigCount[4] = char(0xFF);  // 65,280 tables claimed
    bigCount[5] = char(0x00);
    kavel_test::WriteFile(fonts + "/Tables.ttf", bigCount + whole.substr(12, 400));
    std::string collection = "ttcf";
    // The explicit length is needed because the bytes contain zeros, at which a string made from
    // the bare literal would end.
    collection += std::string("\x00\x01\x00\x00\x7F\xFF\xFF\xFF", 8);  // 2^31 - 1 faces
    kavel_test::WriteFile(fonts + "/Collection.ttf", collection);
    // A dangling link and a pipe are expected to behave like the other broken families: asking for
    // them moves the selection to their name, which an unknown name would not do.
    fs::create_symlink(dir / "nowhere.ttf", fonts + "/Dangling.ttf");
    // Opening a pipe for reading normally waits for a writer, and none ever comes here, so a plain
    // open of this file would hang the test.
    ASSERT_EQ(::mkfifo((fonts + "/Pipe.ttf").c_str(), 0600), 0);
    Font(fonts, "Later.ttf", DejaVuMono());
    const char* broken[] = {"Empty",  "Text",   "Header",     "Directory", "Third", "Half",
                            "MostOf", "Tables", "Collection", "Dangling",  "Pipe",  "Later"};

    FontManager manager;
    ASSERT_TRUE(manager.AppendFontPath(fonts.c_str()));
    // A family's file may turn into a folder after the scan.
    fs::remove(fonts + "/Later.ttf");
    // The manager has already listed Later as a family, so the lookup meets a path that no longer
    // fits what the scan saw.
    fs::create_directories(fonts + "/Later.ttf");

    // The capture starts after the scan, so it holds what the lookups log.
    kavel_test::LogCapture capture(3);
    // The second round asks for every broken family again and must give the same answers without a
    // second report.
    for (int round = 0; round < 2; ++round) {
        for (const char* name : broken) {
            const TypefaceRef face = manager.GetTypeface(name, 0, nullptr, false);
            EXPECT_EQ(PathOf(face), sans) << name;
            EXPECT_EQ(manager.GetCurrentFamily(), name);
            EXPECT_EQ(PathOf(manager.GetFallbackTypeface(face, U'x')), sans) << name;
            int length = -1;
            // The face handed out is the sans-serif one, so its data has to be there even though
            // the family's own file is unusable.
            EXPECT_NE(manager.GetFontData(face, &length, false), nullptr);
            EXPECT_GT(length, 0);
        }
    }
    for (const char* name : broken) {
        size_t reports = 0;
        // The words on both sides of the name fix its ends, so one family's report can't be
        // counted for another whose name contains it.
        for (const std::string& line : capture.lines)
            reports +=
                line.find("family " + std::string(name) + " uses sans-serif") != std::string::npos;
        EXPECT_EQ(reports, 1u) << name;
    }
}

TEST_F(FontManagerTest, TypefacesOpenOnlyWholeFacesOfTheirFile) {
    const std::string cjk = FcMatch("WenQuanYi Micro Hei");
    // The DejaVu file holds one face, so only index 0 opens, while the CJK file is a collection of
    // two, so 0 and 1 open and 2 does not. FreeType itself takes a negative index as a request to
    // probe the file, so -1 has to be refused explicitly. A folder and a missing file give null as
    // well.
    struct {
        std::string path;
        int index;
        bool opens;
    } cases[] = {
        {DejaVuSans(), 0, true},
        {DejaVuSans(), 1, false},
        {DejaVuSans(), -1, false},
        {cjk, 0, true},
        {cjk, 1, true},
        {cjk, 2, false},
        {dir.path(), 0, false},
        {dir / "missing.ttf", 0, false},
    };
    for (const auto& c : cases) {
        std::string why;
        const TypefaceRef face = Orvi::Typeface::Open(c.path, c.index, &why);
        EXPECT_EQ(face != nullptr, c.opens) << c.path << " #" << c.index << ": " << why;
        if (face) {
            EXPECT_EQ(face->GetFaceIndex(), c.index);
        }
    }
}

TEST_F(FontManagerTest, FontDataIsTheWholeFile) {
    const std::string fonts = dir / "fonts";
    Font(fonts, "A.ttf", DejaVuMono());
    Font(fonts, "Pimbrel.ttf", DejaVuSerif());
    FontManager manager;
    ASSERT_TRUE(manager.AppendFontPath(fonts.c_str()));
    // With useDefault set, the data is that of the default family whatever face is passed, null
    // included: the second row passes A's face and gets Pimbrel's bytes.
    struct {
        TypefaceRef face;
        bool useDefault;
        std::string file;
    } cases[] = {
        {manager.GetTypeface("A", 0, nullptr, false), false, DejaVuMono()},
        {manager.GetTypeface("A", 0, nullptr, false), true, DejaVuSerif()},
        {nullptr, true, DejaVuSerif()},
        {manager.GetTypeface("serif", 0, nullptr, false), false, FcMatch("serif")},
    };
    for (const auto& c : cases) {
        int length = 0;
        const uint8_t* data = manager.GetFontData(c.face, &length, c.useDefault);
        ASSERT_NE(data, nullptr) << c.file;
        // The length is passed on because font data contains zero bytes, and comparing whole
        // strings catches a wrong length as well as wrong content.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size_t(length)),
                  kavel_test::ReadFile(c.file))
            << c.file;
    }
    // Starting from -1 shows that a null result also sets the length to 0, so a caller never reads
    // a stale value.
    int length = -1;
    EXPECT_EQ(manager.GetFontData(nullptr, &length, false), nullptr);
    EXPECT_EQ(length, 0);
}

// Names come from notes: they are compared with the scanned families and nothing else.
TEST_F(FontManagerTest, HostileNamesAnswerSansSerifAndKeepTheSelection) {
    const std::string fonts = dir / "fonts";
    Font(fonts, "A.ttf", DejaVuMono());
    // Outside.ttf lies one level above the appended folder and Inner.ttf one level below. Names
    // such as "../Outside" and "sub/Inner" would therefore reach real fonts if a name were simply
    // joined to the folder's path.
    Font(dir.path(), "Outside.ttf", DejaVuSerif());
    Font(fonts + "/sub", "Inner.ttf", DejaVuSerif());
    FontManager manager;
    ASSERT_TRUE(manager.AppendFontPath(fonts.c_str()));
    std::string longName;
    // Four characters, 2500 times, make a name of 10,000 characters.
    for (int i = 0; i < 2500; ++i) longName += "../A";
    // Several of these would lead to an existing font if read as a path, such as "./A", or the
    // full path of DejaVu Sans with its four-character extension cut off. The last one is passed
    // on through c_str(), so the lookup sees it end at the zero, as "Nobody".
    const std::string names[] = {
        "../Outside",
        "sub/Inner",
        "./A",
        "A.ttf",
        "A/",
        "/A",
        fonts + "/A",
        dir / "Outside",
        DejaVuSans().substr(0, DejaVuSans().size() - 4),
        "..",
        ".",
        "",
        longName,
        std::string(10000, '/'),
        std::string("Nobody\0A", 8),
    };
    for (const std::string& name : names) {
        // Selecting A again before each name makes the later check show that this name, and not an
        // earlier one, left the selection alone.
        manager.GetTypeface("A", 0, nullptr, false);
        EXPECT_EQ(PathOf(manager.GetTypeface(name.c_str(), 0, nullptr, false)), sans)
            << name.substr(0, 80);
        EXPECT_EQ(manager.GetCurrentFamily(), "A");
    }
    // The same through the text form of notes, lone surrogates included.
    std::u16string lone(10000, u'\xD800');
    std::u16string mixed;
    // This puts low surrogates without a partner between ordinary characters, whereas the string
    // above is nothing but high ones. Both are 10,000 units long.
    for (int i = 0; i < 2500; ++i) mixed += u"A/\xDC00.";
    for (const std::u16string& text : {lone, mixed, std::u16string(u"../Outside")}) {
        Orvi::String name;
        // Only a pointer is passed, so the text has to end with the terminator that c_str()
        // provides.
        ASSERT_TRUE(name.Construct(reinterpret_cast<const unsigned short*>(text.c_str())));
        manager.GetTypeface("A", 0, nullptr, false);
        EXPECT_EQ(PathOf(manager.GetTypeface(&name, 0, nullptr, false)), sans);
        EXPECT_EQ(manager.GetCurrentFamily(), "A");
    }
    // A real family asked for in the same form must still be found; otherwise the refusals above
    // would prove nothing about the names.
    const auto a = kavel_test::Str("A");
    manager.GetTypeface("serif", 0, nullptr, false);
    EXPECT_EQ(PathOf(manager.GetTypeface(a.get(), 0, nullptr, false)), fonts + "/A.ttf");
    EXPECT_EQ(manager.GetCurrentFamily(), "A");
    // A null text object acts like a null plain name: it moves the selection to sans-serif instead
    // of keeping it.
    EXPECT_EQ(
        PathOf(manager.GetTypeface(static_cast<const Orvi::String*>(nullptr), 0, nullptr, false)),
        sans);
    EXPECT_EQ(manager.GetCurrentFamily(), "sans-serif");
}

TEST_F(FontManagerTest, TenThousandFamiliesInOneFolder) {
    const std::string fonts = dir / "fonts";
    fs::create_directories(fonts);
    constexpr int kFamilies = 10000;
    for (int i = 0; i < kFamilies; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "F%05d.ttf", i);
        // Ten entries (7, 1007, up to 9007) link to a real font. The rest are no fonts: odd
        // numbers are empty and even ones hold a few words.
        if (i % 1000 == 7)
            fs::create_symlink(DejaVuMono(), fonts + "/" + name);
        else
            WriteSmallFile(fonts + "/" + name, i % 2 ? "" : "no font");
    }
    FontManager manager;
    ASSERT_TRUE(manager.AppendFontPath(fonts.c_str()));
    // All the files count as families although nearly all are broken, so the scan doesn't depend
    // on their contents. The failure shows only when a family is looked up.
    EXPECT_EQ(manager.GetFamilies().size(), size_t(kFamilies));
    // The sample takes both ends and each kind of file: 7 and 5007 are links, 0 and 9998 hold
    // words, and 1, 4999 and 9999 are empty. A link answers with its own path, not that of its
    // target.
    for (int i : {0, 1, 7, 4999, 5007, 9998, 9999}) {
        char name[32];
        std::snprintf(name, sizeof name, "F%05d", i);
        const TypefaceRef face = manager.GetTypeface(name, 0, nullptr, false);
        EXPECT_EQ(PathOf(face), i % 1000 == 7 ? fonts + "/" + name + ".ttf" : sans) << name;
        EXPECT_EQ(manager.GetCurrentFamily(), name);
    }
}

TEST_F(FontManagerTest, FallbackKeepsCoveredCharactersAndFindsTheOthers) {
    const std::string fonts = dir / "fonts";
    fs::create_directories(fonts);
    // The link gives the font a path inside the test's folder, so the chosen face can be told from
    // the one fontconfig finds for the same font.
    fs::create_symlink(DejaVuSans(), fonts + "/DejaVuSans.ttf");
    FontManager manager;
    ASSERT_TRUE(manager.AppendFontPath(fonts.c_str()));
    const TypefaceRef chosen = manager.GetTypeface("DejaVuSans", 0, nullptr, false);
    ASSERT_EQ(PathOf(chosen), fonts + "/DejaVuSans.ttf");
    // The chosen face is returned itself, not merely a face of the same file, for Latin, Arabic
    // and Hebrew letters it covers.
    for (char32_t kept : {U'A', U'\u0627', U'\u05D0'})
        EXPECT_EQ(manager.GetFallbackTypeface(chosen, kept), chosen) << uint32_t(kept);

    for (char32_t han : {U'\u4E2D', U'\u4E2E', U'\u6587'}) {
        const TypefaceRef face = manager.GetFallbackTypeface(chosen, han);
        ASSERT_NE(face, nullptr);
        EXPECT_NE(face, chosen);
        // FreeType reads the file again on its own, so a fallback that merely claims the character
        // is caught.
        EXPECT_TRUE(FreeTypeHas(face, han)) << PathOf(face) << " U+" << std::hex << uint32_t(han);
    }
    // Nothing has a private-use character of plane 16, and no code point is past U+10FFFF or
    // a surrogate: the chosen face draws its .notdef.
    for (char32_t none : {U'\U0010FFFD', char32_t(0x110000), char32_t(0xD800), char32_t(~0u)}) {
        EXPECT_EQ(manager.GetFallbackTypeface(chosen, none), chosen) << uint32_t(none);
        // The repeated call checks that a search which found nothing gives the same answer the
        // next time.
        EXPECT_EQ(manager.GetFallbackTypeface(chosen, none), chosen) << uint32_t(none);
    }
    // Without a chosen face, sans-serif stands in.
    EXPECT_EQ(PathOf(manager.GetFallbackTypeface(nullptr, U'A')), sans);
}

TEST_F(FontManagerTest, FallbackTriesTheScriptFamiliesFirst) {
    const std::string fonts = dir / "fonts";
    Font(fonts, "A.ttf", DejaVuSerif());
    // The file is a copy of DejaVu Sans under another name, so the family is recognised by its
    // file name and the Arabic letter really is in it.
    Font(fonts, "DroidNaskh-Regular.ttf", DejaVuSans());
    FontManager manager;
    ASSERT_TRUE(manager.AppendFontPath(fonts.c_str()));
    const TypefaceRef chosen = manager.GetTypeface("A", 0, nullptr, false);
    ASSERT_NE(chosen, nullptr);
    // If the chosen face had this letter it would be returned at once, and the script families
    // would never be tried.
    ASSERT_FALSE(chosen->HasCharacter(U'\u0627'));
    EXPECT_EQ(PathOf(manager.GetFallbackTypeface(chosen, U'\u0627')),
              fonts + "/DroidNaskh-Regular.ttf");
    // Hebrew has no row: fontconfig answers, with a face of its own that has the letter.
    ASSERT_FALSE(chosen->HasCharacter(U'\u05D0'));
    const TypefaceRef hebrew = manager.GetFallbackTypeface(chosen, U'\u05D0');
    // The DroidNaskh copy has the Hebrew letter too, so testing for coverage alone would not
    // notice if it were wrongly used. The path tells them apart.
    EXPECT_NE(PathOf(hebrew), fonts + "/DroidNaskh-Regular.ttf");
    EXPECT_TRUE(FreeTypeHas(hebrew, U'\u05D0'));
}

TEST_F(FontManagerTest, NoScriptHasARegisteredFont) {
    FontManager manager;
    // The range takes in a negative number, so values that are no script at all must also give
    // false.
    for (int script = -1; script < 200; ++script) EXPECT_FALSE(manager.HasScriptFont(script));
}

// Lookups from many threads: each thread keeps its own selection, and every answer is a face.
TEST_F(FontManagerTest, EightThreadsLookUpAndFallBackTogether) {
    const std::string fonts = dir / "fonts";
    Font(fonts, "A.ttf", DejaVuMono());
    Font(fonts, "B.ttf", DejaVuSerif());
    kavel_test::WriteFile(fonts + "/Broken.ttf", "no font");
    FontManager manager;
    ASSERT_TRUE(manager.AppendFontPath(fonts.c_str()));
    // The process's manager is made by whichever thread comes first.
    std::atomic<FontManager*> instances[8] = {};
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::atomic<long> lookups{0};
    const char* names[] = {"A", "B", "Broken", "monospace", "serif", "sans-serif", "Nobody"};
    const char32_t characters[] = {U'A', U'\u0627', U'\u05D0', U'\u4E2D', U'\u0E01', U'\U0010FFFD'};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // The thread's number is copied, because the loop changes it while the thread runs.
        // Everything else is shared by reference and must outlive the joins below.
        threads.emplace_back([&, t] {
            instances[t] = FontManager::GetInstance();
            long n = 0;
            // The threads walk the same tables from different starting points. The 7 names, 6
            // characters and every fifth lookup as default have no common factor, so 7 * 6 * 5 =
            // 210 rounds go through all combinations.
            for (int i = t; !stop.load(std::memory_order_relaxed); ++i, ++n) {
                const char* name = names[i % std::size(names)];
                const bool useDefault = i % 5 == 0;
                const TypefaceRef face = manager.GetTypeface(name, 0, nullptr, useDefault);
                if (!face) ++wrong;
                // Only this thread's lookups move its selection.
                if (!useDefault && std::strcmp(name, "Nobody") != 0 &&
                    manager.GetCurrentFamily() != name)
                    ++wrong;
                // The face may come from a broken or unknown family, and the characters include
                // one that no font has; there must still be a face, and it must have data.
                const TypefaceRef fallback =
                    manager.GetFallbackTypeface(face, characters[i % std::size(characters)]);
                if (!fallback) ++wrong;
                int length = 0;
                if (!manager.GetFontData(fallback, &length, false) || length <= 0) ++wrong;
            }
            // Each thread counts for itself and adds its total once, which keeps the shared
            // counter out of the loop.
            lookups += n;
        });
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    stop = true;
    // The joins have to come before the results are read, and before the manager and tables that
    // the threads refer to go away.
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GT(lookups.load(), 8);
    // All threads and this one must have got the same pointer, so a race on the first call can't
    // have left two managers in use.
    for (auto& instance : instances) EXPECT_EQ(instance.load(), FontManager::GetInstance());
}

}  // namespace

// A name no folder has is one of the system's families, by its exact family name: the face
// nearest upright regular, TrueType or OpenType only, never a substitute for a name the system
// lacks. Measured against a fontconfig configuration of the test's own, in a process of its own.
TEST_F(FontManagerTest, NamesNoFolderHasAreTheSystemsFamilies) {
    const char* config = std::getenv("FONTCONFIG_FILE");
    // The first process prepares the fonts and configuration, starts this test again with the
    // variable set, and judges it by its exit status. The second process skips this block and does
    // the lookups. A process that has already loaded its fontconfig configuration would not pick
    // up the variable.
    if (!kavel_test::RunningAlone()) {
        // This folder has to exist until the second process has finished, so it lives to the end
        // of the block.
        kavel_test::TempDir system;
        const std::string conf = kavel_test::WritePrivateFontconfig(system.path());
        const std::string fonts = system / "fonts";
        const fs::path dejavu = fs::path(DejaVuSans()).parent_path();
        // The bold file is there to be passed over when "DejaVu Sans" is asked for. The plain
        // DejaVuSerif.ttf is left out, so the condensed file is the only serif face.
        for (const char* file : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf",
                                 "DejaVuSerifCondensed.ttf"})
            fs::copy_file(dejavu / file, fs::path(fonts) / file);
        kavel_test::WriteFile(fonts + "/bitmap.bdf", kavel_test::BdfFont("Bitmap Only"));
        EXPECT_EQ(kavel_test::RunCurrentTestAlone("FONTCONFIG_FILE=" + kavel_test::Q(conf)), 0);
        return;
    }
    ASSERT_NE(config, nullptr);
    // The font folder sits beside the configuration file, so the second process finds it from the
    // variable alone.
    const std::string system = (fs::path(config).parent_path() / "fonts").string();
    const std::string folder = dir / "own";
    Font(folder, "DejaVu Sans Mono.ttf", DejaVuSerif());  // the folder's family of that name
    FontManager manager;
    ASSERT_TRUE(manager.AppendFontPath(folder.c_str()));
    const std::string sansSerif = PathOf(manager.GetTypeface("sans-serif", 0, nullptr, false));
    struct Row {
        const char* name;
        std::string face;
        const char* currentAfter;
    };
    // The condensed serif file answers to two family names. "DejaVu Sans Mono" exists in both
    // places, and the appended folder comes before the system. The bitmap font is installed yet
    // not accepted, and neither part of a name nor another case counts as a match.
    const Row rows[] = {
        {"DejaVu Sans", system + "/DejaVuSans.ttf", "DejaVu Sans"},
        {"DejaVu Serif Condensed", system + "/DejaVuSerifCondensed.ttf", "DejaVu Serif Condensed"},
        {"DejaVu Serif", system + "/DejaVuSerifCondensed.ttf", "DejaVu Serif"},
        {"DejaVu Sans Mono", folder + "/DejaVu Sans Mono.ttf", "DejaVu Sans Mono"},
        // Found nowhere: sans-serif, the selection kept.
        {"Bitmap Only", sansSerif, "monospace"},
        {"DejaVu", sansSerif, "monospace"},
        {"dejavu sans", sansSerif, "monospace"},
        {"Helvetica", sansSerif, "monospace"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The second pass repeats the lookup, so a name already resolved or already refused must
        // give the same face and the same selection.
        for (int twice = 0; twice < 2; ++twice) {
            // Monospace is none of the names in the rows, so afterwards it is clear whether the
            // selection moved or was kept.
            manager.GetTypeface("monospace", 0, nullptr, false);
            bool found = true;
            EXPECT_EQ(PathOf(manager.GetTypeface(row.name, 0, &found, false)), row.face);
            EXPECT_FALSE(found);
            EXPECT_EQ(manager.GetCurrentFamily(), row.currentAfter);
        }
    }
    // The selection of a system family answers it again, through the text form of notes too.
    manager.GetTypeface("DejaVu Sans", 0, nullptr, false);
    const auto name = kavel_test::Str("DejaVu Sans");
    EXPECT_EQ(PathOf(manager.GetTypeface(name.get(), 0, nullptr, false)),
              system + "/DejaVuSans.ttf");
    EXPECT_EQ(manager.GetCurrentFamily(), "DejaVu Sans");
}
