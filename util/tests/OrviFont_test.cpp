/*
 * Checks the font table behind OrviFont's static calls against font folders laid out afresh for
 * each test. Constructing an OrviFont with two arguments fills one shared table from the SDK
 * folder, the extra fonts given as parallel lists of names and paths and, when switched on, the
 * system's families; close ends it. Folders, switch and table are process-wide, so tests set them
 * before building and put them back afterwards. Typefaces are found by file key or by index in key
 * order, while the font list holds display names. A stub engine library records the folders it is
 * told about.
 */
#include "orvi/OrviFont.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "kavel_test/Files.h"
#include "kavel_test/Fonts.h"
#include "kavel_test/LogCapture.h"
#include "kavel_test/RunAlone.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/Error.h"
#include "orvi/FontTable.h"
#include "orvi/List.h"
#include "orvi/Log.h"
#include "orvi/String.h"

namespace {

namespace fs = std::filesystem;
using kavel_test::Str;
using kavel_test::Utf8;
using kavel_test::WriteFile;
using Orvi::FontFamily;
using Orvi::OrviFont;

// Free fonts of Debian's fonts-dejavu-core stand in for the SDK's fonts.
const fs::path kDejaVu = "/usr/share/fonts/truetype/dejavu";
// The three files have different family names, so a test can tell from the family which file an
// entry was loaded from, whatever name the copy bears.
const fs::path kSans = kDejaVu / "DejaVuSans.ttf";
const fs::path kMono = kDejaVu / "DejaVuSansMono.ttf";
const fs::path kSerif = kDejaVu / "DejaVuSerif.ttf";

// The engine stand-in, built beside the tests. Once loaded, the font table's load of the engine
// by file name finds it (its library name is the engine's).
const char* const kEngineStub = KAVEL_BINARY_DIR "/test-modules/util/libOrviengine.so";

// A List of Strings that owns them.
class StringList {
public:
    // A constructor cannot use ASSERT, which returns from the function, so a failed Construct is
    // reported and the filling goes on.
    explicit StringList(const std::vector<std::string>& texts) {
        EXPECT_TRUE(list.Construct());
        for (const auto& t : texts) Add(Str(t).release());
    }
    // Takes ownership of the string; the list gets only the raw pointer. Growth of the vector
    // moves the unique_ptrs and not the Strings, so pointers already in the list stay valid.
    void Add(Orvi::String* s) {
        owned.emplace_back(s);
        list.Add(s);
    }
    Orvi::List list;
    std::vector<std::unique_ptr<Orvi::String>> owned;
};

// A minimal TrueType file (one empty glyph) whose name table holds the given records, so that
// tests control exactly which family names a file gives.
struct NameRecord {
    // These follow the order in which a name record stores them; MakeFont adds the length and
    // offset that complete the record.
    uint16_t platform, encoding, language, nameId;
    std::string bytes;  // as stored: big-endian UTF-16 for Unicode records
};

// Writes each unit high byte first: U+0428 becomes the bytes 04 28. A character outside the basic
// plane goes out as its two surrogate units.
std::string Utf16BE(const std::u16string& text) {
    std::string bytes;
    for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit >> 8));
        bytes.push_back(static_cast<char>(unit & 0xff));
    }
    return bytes;
}

// Builds every table first and the directory last, because the directory needs each table's size
// and offset. Sizes and counts are derived from the records, so a caller may pass any small set of
// names, including damaged ones.
std::string MakeFont(const std::vector<NameRecord>& names) {
    // Keeps the low 16 bits only, so a count, length or offset above 65535 would be cut; the test
    // fonts stay far below that.
    auto be16 = [](std::string& out, uint32_t v) {
        out.push_back(static_cast<char>((v >> 8) & 0xff));
        out.push_back(static_cast<char>(v & 0xff));
    };
    auto be32 = [&](std::string& out, uint32_t v) {
        be16(out, v >> 16);
        be16(out, v & 0xffff);
    };
    std::string head;
    be32(head, 0x00010000);                     // version
    be32(head, 0x00010000);                     // font revision
    be32(head, 0);                              // checksum adjustment
    be32(head, 0x5F0F3CF5);                     // magic
    be16(head, 0);                              // flags
    be16(head, 1000);                           // units per em
    head.append(16, '\0');                      // created, modified
    for (int i = 0; i < 4; ++i) be16(head, 0);  // bounding box
    be16(head, 0);                              // mac style
    be16(head, 8);                              // lowest readable size
    be16(head, 2);                              // direction hint
    // Short offsets mean that loca below must hold two-byte entries.
    be16(head, 0);                              // short loca offsets
    be16(head, 0);                              // glyph data format
    std::string hhea;
    be32(hhea, 0x00010000);
    be16(hhea, 800);     // ascender
    be16(hhea, 0xff38);  // descender -200
    be16(hhea, 0);
    be16(hhea, 500);  // advance width max
    for (int i = 0; i < 3; ++i) be16(hhea, 0);
    be16(hhea, 1);  // caret slope rise
    for (int i = 0; i < 7; ++i) be16(hhea, 0);
    // Must agree with hmtx, which holds a single pair of advance width and side bearing.
    be16(hhea, 1);  // number of horizontal metrics
    std::string maxp;
    // Version 0.5, the short form of the table that ends after the glyph count.
    be32(maxp, 0x00005000);
    be16(maxp, 1);  // glyphs
    std::string hmtx;
    be16(hmtx, 500);
    be16(hmtx, 0);
    std::string loca;
    // loca has one entry more than there are glyphs. Two equal offsets give the single glyph a
    // length of zero, which is how an empty glyph is stored.
    be16(loca, 0);
    be16(loca, 0);
    // No glyph points at these bytes; they only keep the table from having length zero.
    std::string glyf(4, '\0');
    std::string name;
    be16(name, 0);
    be16(name, static_cast<uint32_t>(names.size()));
    // Where the string storage starts within the table: a 6-byte header plus 12 bytes for each
    // record, so 30 for two records.
    be16(name, static_cast<uint32_t>(6 + 12 * names.size()));
    std::string strings;
    for (const auto& n : names) {
        be16(name, n.platform);
        be16(name, n.encoding);
        be16(name, n.language);
        be16(name, n.nameId);
        be16(name, static_cast<uint32_t>(n.bytes.size()));
        // The offset is the storage size before this string is added, so it has to be written
        // ahead of the append below.
        be16(name, static_cast<uint32_t>(strings.size()));
        strings += n.bytes;
    }
    name += strings;

    // The directory must be sorted by tag, since readers may search it by halves; a new table has
    // to go in at its alphabetical place.
    const std::pair<const char*, std::string*> tables[] = {
        {"glyf", &glyf}, {"head", &head}, {"hhea", &hhea}, {"hmtx", &hmtx},
        {"loca", &loca}, {"maxp", &maxp}, {"name", &name},
    };
    const uint32_t count = sizeof(tables) / sizeof(tables[0]);
    std::string font;
    be32(font, 0x00010000);
    be16(font, count);
    // These fit four to seven tables. For seven, the largest power of two is 4, giving 4 * 16 =
    // 64, the exponent 2 and the rest 112 - 64 = 48. An eighth table would need new values here.
    be16(font, 64);  // search range
    be16(font, 2);   // entry selector
    be16(font, count * 16 - 64);
    // Offsets count from the start of the file, so the first table lies after the header and seven
    // entries, at 12 + 112 = 124.
    uint32_t offset = 12 + 16 * count;
    std::string body;
    for (const auto& [tag, data] : tables) {
        font.append(tag, 4);
        be32(font, 0);  // checksum, not verified by readers
        // Taken before the data is appended, so it points at the table's first byte. The length
        // that follows leaves out the padding.
        be32(font, offset + static_cast<uint32_t>(body.size()));
        be32(font, static_cast<uint32_t>(data->size()));
        body += *data;
        // Tables start on four-byte bounds. After glyf and head the body has 4 + 54 = 58 bytes and
        // gets 2 more; the outer remainder turns a pad of 4 into 0 when the size already fits.
        body.append((4 - body.size() % 4) % 4, '\0');
    }
    return font + body;
}

// Copies the display names in table order. Having no table and having an empty one both give an
// empty vector, so tests that must tell them apart call getFontList themselves.
std::vector<std::string> FontList() {
    std::vector<std::string> names;
    Orvi::List* list = OrviFont::getFontList();
    if (!list) return names;
    for (int i = 0; i < list->GetCount(); ++i)
        names.push_back(Utf8(static_cast<Orvi::String*>(list->Get(i))));
    return names;
}

// The key string lives only for the call. The family returned is the table's own and is not freed
// by the caller.
FontFamily* TypeFace(const std::string& key) {
    auto k = Str(key);
    return OrviFont::getTypeFace(k.get());
}

std::string DisplayName(const std::string& key) {
    auto k = Str(key);
    return Utf8(OrviFont::getFontName(k.get()));
}

// Without the engine the table is built all the same, and nothing is reported: no error code,
// no log line. Defined before the tests that load the engine stand-in, so that it runs first;
// in a shuffled run that has loaded it already, the test runs in a child process that has not.
TEST(FontTableWithoutEngine, BuildsTheTableAndReportsNothing) {
    // RTLD_NOLOAD only asks whether the library is loaded. A handle it returns still adds a
    // reference, which dlclose drops again.
    if (void* loaded = dlopen("libOrviengine.so", RTLD_NOW | RTLD_NOLOAD)) {
        dlclose(loaded);
        // Stops a child process that also finds the library loaded from starting a child of its
        // own, and so on without end.
        ASSERT_FALSE(kavel_test::RunningAlone()) << "the engine stand-in is loaded at the start";
        EXPECT_EQ(kavel_test::RunCurrentTestAlone(), 0);
        return;
    }
    kavel_test::TempDir folder;
    ASSERT_FALSE(folder.path().empty());
    const fs::path root = folder.path();
    fs::copy_file(kSans, root / "Verdana.ttf");
    OrviFont::SetSdkFontFolder(root.c_str());
    OrviFont::SetApplicationFontFolder((root / "missing").c_str());
    OrviFont::SetSystemFamilies(false);
    // A marker value: a build that reported an error or cleared the code would change it.
    Orvi::Error::SetError(Orvi::Error::E_UNKNOWN);
    {
        kavel_test::LogCapture log;
        OrviFont table(nullptr, nullptr);
        EXPECT_EQ(FontList(), std::vector<std::string>{"Verdana"});
        EXPECT_NE(TypeFace("Verdana"), nullptr);
    }
    // The captured lines are a static member, so they can be read after the capture has ended with
    // the block above.
    EXPECT_EQ(kavel_test::LogCapture::lines, std::vector<std::string>{});
    EXPECT_EQ(Orvi::Error::GetError(), Orvi::Error::E_UNKNOWN);
    // This test has no fixture to tidy up after it, so it closes the table and restores the
    // folders and the switch itself.
    OrviFont::close();
    OrviFont::SetSdkFontFolder(nullptr);
    OrviFont::SetApplicationFontFolder(nullptr);
    OrviFont::SetSystemFamilies(true);
}

// Gives each test two empty folders under a temporary root, the SDK's and the application's, with
// the system's families switched off and no table built. A test places its fonts first and then
// constructs an OrviFont, since the folders are read at that moment.
class FontTableTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(fs::exists(kSans) && fs::exists(kMono) && fs::exists(kSerif))
            << "the tests read the DejaVu fonts of fonts-dejavu-core";
        // Loaded once for the whole suite and not closed here, so the stub is already in the
        // process whenever a test builds a table.
        s_engine = dlopen(kEngineStub, RTLD_NOW);
        ASSERT_NE(s_engine, nullptr) << dlerror();
        // The stub's two functions are found by name at run time; a null result fails in the
        // suite's setup and not later as a call through a null pointer.
        s_received =
            reinterpret_cast<const char* (*)()>(dlsym(s_engine, "util_test_engine_received"));
        s_clear = reinterpret_cast<void (*)()>(dlsym(s_engine, "util_test_engine_clear"));
        ASSERT_NE(s_received, nullptr);
        ASSERT_NE(s_clear, nullptr);
    }

    void SetUp() override {
        ASSERT_FALSE(folder.path().empty());
        root = folder.path();
        sdk = root / "OrviFonts";
        app = root / "fonts";
        fs::create_directories(sdk);
        fs::create_directories(app);
        OrviFont::SetSdkFontFolder(sdk.c_str());
        OrviFont::SetApplicationFontFolder(app.c_str());
        // The folders' fonts alone; the system's families have tests of their own.
        OrviFont::SetSystemFamilies(false);
        // Ends a table that an earlier test may have left, then empties the stub's record, so
        // Received starts as an empty string.
        OrviFont::close();
        s_clear();
    }

    // Runs after a failed ASSERT too, so folder paths of a finished test do not reach the next
    // one. Null selects the default folder again.
    void TearDown() override {
        OrviFont::close();
        OrviFont::SetSdkFontFolder(nullptr);
        OrviFont::SetApplicationFontFolder(nullptr);
        OrviFont::SetSystemFamilies(true);
    }

    // The copy's file name decides key and built-in display name, while the family name comes from
    // the contents. Copying under another name lets a test tell the two apart.
    static void Place(const fs::path& font, const fs::path& as) { fs::copy_file(font, as); }

    // The file names of a folder in the order the system lists them.
    static std::vector<std::string> Listed(const fs::path& folder) {
        // A directory iterator promises no sorted order, so a test that checks the table's order
        // has to take the expected one from here.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        return names;
    }

    static std::string Received() { return s_received(); }

    // Static because SetUpTestSuite runs once, before any fixture object exists.
    static void* s_engine;
    static const char* (*s_received)();
    static void (*s_clear)();

    kavel_test::TempDir folder;
    fs::path root, sdk, app;
};

void* FontTableTest::s_engine = nullptr;
const char* (*FontTableTest::s_received)() = nullptr;
void (*FontTableTest::s_clear)() = nullptr;

TEST_F(FontTableTest, BuiltInFontsAreListedInFolderOrderAndLookedUpByKey) {
    Place(kSans, sdk / "Arial.ttf");
    Place(kMono, sdk / "Cour.ttf");
    // The object itself is not used again: constructing it fills the shared table that the static
    // calls read.
    OrviFont table(nullptr, nullptr);

    std::vector<std::string> expected;
    for (const auto& name : Listed(sdk))
        expected.push_back(name == "Arial.ttf" ? "Arial" : "Courier New");
    EXPECT_EQ(FontList(), expected);

    // One file goes by three names here: the key Cour from the file name, the display name Courier
    // New, and the family DejaVu Sans Mono stored in the font.
    FontFamily* cour = TypeFace("Cour");
    ASSERT_NE(cour, nullptr);
    EXPECT_EQ(Utf8(cour->GetFamilyName()), "DejaVu Sans Mono");
    EXPECT_EQ(Utf8(cour->GetStyleName()), "Book");
    EXPECT_EQ(Utf8(cour->GetPath()), (sdk / "Cour.ttf").string());
    EXPECT_EQ(TypeFace("Courier New"), nullptr);  // typefaces are keyed by file key
    EXPECT_EQ(DisplayName("Cour"), "Courier New");
    EXPECT_EQ(DisplayName("Arial"), "Arial");
    EXPECT_EQ(OrviFont::getFontName(Str("Courier New").get()), nullptr);

    // Index lookups follow key order, whatever the folder order.
    Orvi::String* first = OrviFont::getFontName(0);
    Orvi::String* second = OrviFont::getFontName(1);
    EXPECT_EQ(Utf8(first), "Arial");
    EXPECT_EQ(Utf8(second), "Cour");
    // Pointers are compared, not texts: a second call must return the very same String and not an
    // equal one.
    EXPECT_EQ(OrviFont::getFontName(0), first);  // made once, then kept
    EXPECT_EQ(OrviFont::getFontName(1), second);
    EXPECT_EQ(OrviFont::getFontName(2), nullptr);
    EXPECT_EQ(OrviFont::getFontName(-1), nullptr);
    ASSERT_NE(OrviFont::getTypeFace(0), nullptr);
    EXPECT_EQ(Utf8(OrviFont::getTypeFace(0)->GetFamilyName()), "DejaVu Sans");
    EXPECT_EQ(OrviFont::getTypeFace(1), cour);
    EXPECT_EQ(OrviFont::getTypeFace(2), nullptr);
    EXPECT_EQ(OrviFont::getTypeFace(-1), nullptr);

    // The key of a listed font, the same String as the index lookup gives.
    EXPECT_EQ(OrviFont::getFontFileName(Str("Courier New").get()), second);
    EXPECT_EQ(OrviFont::getFontFileName(Str("Arial").get()), first);
    EXPECT_EQ(OrviFont::getFontFileName(Str("Tahoma").get()), nullptr);
    EXPECT_EQ(OrviFont::getFontFileName(nullptr), nullptr);
    EXPECT_EQ(OrviFont::getTypeFace(static_cast<Orvi::String*>(nullptr)), nullptr);
}

TEST_F(FontTableTest, EngineReceivesBothFolders) {
    OrviFont table(nullptr, nullptr);
    // The stub ends each folder with a newline, so the text shows both the paths and their order,
    // SDK folder first.
    EXPECT_EQ(Received(), sdk.string() + "\n" + app.string() + "\n");
}

TEST_F(FontTableTest, EngineGetsTheSdkFolderEvenWhenMissingAndTheAppFolderOnlyWhenPresent) {
    fs::remove_all(sdk);
    fs::remove_all(app);
    OrviFont::SetSdkFontFolder((sdk.string() + "//").c_str());  // trailing '/' dropped
    OrviFont table(nullptr, nullptr);
    EXPECT_EQ(Received(), sdk.string() + "\n");
    // A table built from nothing still exists: its list is there with a count of 0, unlike after
    // close, when the list is null.
    ASSERT_NE(OrviFont::getFontList(), nullptr);
    EXPECT_EQ(OrviFont::getFontList()->GetCount(), 0);
}

TEST_F(FontTableTest, DefaultSdkFolderLiesInTheProgramDataFolder) {
    const char* saved = getenv("XDG_DATA_HOME");
    // Copied before setenv, which may invalidate the pointer from getenv. From then on that
    // pointer only tells a variable that was unset from one that was empty.
    const std::string previous = saved ? saved : "";
    setenv("XDG_DATA_HOME", root.c_str(), 1);
    OrviFont::SetSdkFontFolder(nullptr);
    fs::create_directories(root / "Kavel" / "OrviFonts");
    Place(kSerif, root / "Kavel" / "OrviFonts" / "Times.ttf");
    OrviFont table(nullptr, nullptr);
    // Restored only after the table is built, so the changed value holds from the reset of the
    // folder through the build.
    if (saved) {
        setenv("XDG_DATA_HOME", previous.c_str(), 1);
    } else {
        unsetenv("XDG_DATA_HOME");
    }
    EXPECT_EQ(FontList(), std::vector<std::string>{"Times New Roman"});
    EXPECT_EQ(Received(), (root / "Kavel" / "OrviFonts").string() + "\n" + app.string() + "\n");
}

TEST_F(FontTableTest, OnlyRegularFilesCountAndUnreadableFontsHaveNoFamily) {
    fs::create_directories(sdk / "Verdana.ttf");  // a folder, not a font file
    Place(kSans, sdk / "Roboto-Regular.TTF");     // names compare exactly
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // table reads it. Its name alone gets it listed; the contents then yield no family.
    std::ofstream(sdk / "Times.ttf") << "not a font";
    Place(kSans, app / "Arial.ttf");  // built-in names count in the SDK folder only
    OrviFont table(nullptr, nullptr);

    EXPECT_EQ(FontList(), std::vector<std::string>{"Times New Roman"});
    EXPECT_EQ(TypeFace("Times"), nullptr);
    EXPECT_EQ(DisplayName("Times"), "Times New Roman");
    EXPECT_EQ(Utf8(OrviFont::getFontName(0)), "Times");  // the key exists, without family
    EXPECT_EQ(TypeFace("Arial"), nullptr);
    EXPECT_EQ(TypeFace("Verdana"), nullptr);
}

TEST_F(FontTableTest, ExtraFontsAreMatchedByExactPathInBothFolders) {
    Place(kMono, app / "MyFont_BoldItalic.ttf");
    Place(kSerif, app / "Arial.ttf");
    Place(kSans, sdk / "Extra_Italic.ttf");
    Place(kSans, app / "Other.ttf");
    // Name and path belong together by position: "Wrong Case" goes with other.ttf, and the second
    // "My Font" with Other.ttf.
    StringList names({"My Font", "Arial Extra", "Sdk Extra", "Wrong Case", "My Font"});
    StringList paths({(app / "MyFont_BoldItalic.ttf").string(), (app / "Arial.ttf").string(),
                      (sdk / "Extra_Italic.ttf").string(), (app / "other.ttf").string(),
                      (app / "Other.ttf").string()});
    OrviFont table(&names.list, &paths.list);

    std::vector<std::string> listed = FontList();
    // The order of the extra fonts is not part of this test, so the names are sorted before the
    // comparison.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"Arial Extra", "My Font", "Sdk Extra"}));

    FontFamily* mine = TypeFace("MyFont");
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(Utf8(mine->GetFamilyName()), "DejaVu Sans Mono");
    EXPECT_EQ(DisplayName("MyFont"), "My Font");
    // Arial.ttf in the application folder counts here because its path was passed in; as a
    // built-in name it would count in the SDK folder only.
    ASSERT_NE(TypeFace("Arial"), nullptr);
    EXPECT_EQ(Utf8(TypeFace("Arial")->GetFamilyName()), "DejaVu Serif");
    EXPECT_EQ(DisplayName("Arial"), "Arial Extra");
    EXPECT_NE(TypeFace("Extra"), nullptr);
    EXPECT_EQ(DisplayName("Extra"), "Sdk Extra");
    // "other.ttf" differs in letter case; the second "My Font" keeps the first path.
    EXPECT_EQ(TypeFace("Other"), nullptr);
    EXPECT_EQ(TypeFace("other"), nullptr);
}

TEST_F(FontTableTest, ExtraFontAlreadyListedIsNotListedTwice) {
    // Two files share the display name Arial but have different keys. The list shows the name
    // once, while the key ArialSerif still leads to its own file.
    Place(kSans, sdk / "Arial.ttf");
    Place(kSerif, app / "ArialSerif.ttf");
    StringList names({"Arial"});
    StringList paths({(app / "ArialSerif.ttf").string()});
    OrviFont table(&names.list, &paths.list);
    EXPECT_EQ(FontList(), std::vector<std::string>{"Arial"});
    EXPECT_EQ(DisplayName("ArialSerif"), "Arial");
    ASSERT_NE(TypeFace("ArialSerif"), nullptr);
    EXPECT_EQ(Utf8(TypeFace("ArialSerif")->GetFamilyName()), "DejaVu Serif");
}

TEST_F(FontTableTest, KeysDropExtensionAndStyleSuffixes) {
    // D loses both suffixes, and C must lose _BoldItalic whole, as cutting _Bold first would leave
    // CItalic. In F_Bo_Boldld the inner _Bold goes and the rest closes up to F_Bold, which is not
    // cut again. The one-letter extension of E.f stays.
    struct {
        const char* file;
        const char* key;
    } cases[] = {
        {"A_Bold.ttf", "A"},      {"B_Italic.ttf", "B"}, {"C_BoldItalic.otf", "C"},
        {"D_Bold_Bold.ttf", "D"}, {"E.f", "E.f"},        {"F_Bo_Boldld.ttf", "F_Bold"},
    };
    StringList names({});
    StringList paths({});
    for (const auto& c : cases) {
        Place(kSans, app / c.file);
        names.Add(Str(std::string("Name ") + c.file).release());
        paths.Add(Str((app / c.file).string()).release());
    }
    OrviFont table(&names.list, &paths.list);
    for (const auto& c : cases) {
        EXPECT_NE(TypeFace(c.key), nullptr) << c.file;
        EXPECT_EQ(DisplayName(c.key), std::string("Name ") + c.file) << c.file;
    }
}

TEST_F(FontTableTest, MismatchedListsAndNullEntriesAreIgnored) {
    Place(kSans, app / "One.ttf");
    Place(kSans, app / "Two.ttf");
    {
        // Two names against one path: the lists are dropped as a whole, even though the first pair
        // would match a real file.
        StringList names({"One", "Two"});
        StringList paths({(app / "One.ttf").string()});
        OrviFont table(&names.list, &paths.list);
        EXPECT_TRUE(FontList().empty());
    }
    {
        StringList names({"One"});
        // Added straight to the list, past StringList::Add, as there is no string to own. With the
        // null path below, each of the two pairs lacks one half.
        names.list.Add(static_cast<void*>(nullptr));
        StringList paths({});
        paths.list.Add(static_cast<void*>(nullptr));
        paths.Add(Str((app / "Two.ttf").string()).release());
        OrviFont table(&names.list, &paths.list);
        EXPECT_TRUE(FontList().empty());
    }
    {
        StringList names({"One"});
        OrviFont table(&names.list, nullptr);
        EXPECT_TRUE(FontList().empty());
    }
}

TEST_F(FontTableTest, RebuildingRefillsAndCloseEndsTheTable) {
    OrviFont::close();  // before any table: nothing
    EXPECT_EQ(OrviFont::getFontList(), nullptr);
    OrviFont plain;  // changes nothing
    EXPECT_EQ(OrviFont::getFontList(), nullptr);

    Place(kSans, sdk / "Verdana.ttf");
    OrviFont first(nullptr, nullptr);
    // Makes the index lookup create its String before the rebuild. That pointer is not read after
    // the second build; index 0 is asked for afresh.
    Orvi::String* cached = OrviFont::getFontName(0);
    ASSERT_NE(cached, nullptr);
    OrviFont second(nullptr, nullptr);  // empties and refills, tells the engine again
    EXPECT_EQ(FontList(), std::vector<std::string>{"Verdana"});
    EXPECT_EQ(Received(), sdk.string() + "\n" + app.string() + "\n" + sdk.string() + "\n" +
                              app.string() + "\n");
    EXPECT_EQ(Utf8(OrviFont::getFontName(0)), "Verdana");

    OrviFont::close();
    // A second close finds no table and must do nothing.
    OrviFont::close();
    EXPECT_EQ(OrviFont::getFontList(), nullptr);
    EXPECT_EQ(OrviFont::getTypeFace(0), nullptr);
    EXPECT_EQ(OrviFont::getFontName(0), nullptr);
    EXPECT_EQ(TypeFace("Verdana"), nullptr);

    // close is not final: a later construction builds the table again from the same folders.
    OrviFont third(nullptr, nullptr);
    EXPECT_EQ(FontList(), std::vector<std::string>{"Verdana"});
    first = second;  // assignment changes nothing
    EXPECT_EQ(FontList(), std::vector<std::string>{"Verdana"});
}

// A table of one's own (the program keeps one for its windows) is built from the same folders,
// apart from the SDK's, and hands nothing to the engine.
TEST_F(FontTableTest, ASecondTableIsItsOwnAndTellsTheEngineNothing) {
    // A FontTable needs Construct before use; until then lookups give null and Build does nothing.
    Orvi::FontTable unmade;
    EXPECT_EQ(unmade.getFontList(), nullptr);
    unmade.Build(nullptr, nullptr);  // without a body: nothing
    EXPECT_EQ(unmade.getFontName(0), nullptr);
    EXPECT_EQ(unmade.getTypeFace(0), nullptr);

    Place(kSans, sdk / "Arial.ttf");
    Orvi::FontTable own;
    ASSERT_TRUE(own.Construct());
    EXPECT_FALSE(own.Construct());
    EXPECT_EQ(Orvi::Error::GetError(), Orvi::Error::E_ALREADY_INIT);
    own.Build(nullptr, nullptr);
    EXPECT_EQ(Received(), "");
    // Building a separate table must not bring the shared one into being.
    EXPECT_EQ(OrviFont::getFontList(), nullptr);
    ASSERT_NE(own.getFontList(), nullptr);
    EXPECT_EQ(own.getFontList()->GetCount(), 1);
    EXPECT_EQ(Utf8(own.getFontName(0)), "Arial");

    // The shared table is built while only Arial.ttf exists. Cour.ttf comes afterwards, so a count
    // of 2 against 1 shows which table was rebuilt.
    OrviFont sdkTable(nullptr, nullptr);
    Place(kMono, sdk / "Cour.ttf");
    own.Build(nullptr, nullptr);  // rebuilt alone: the SDK's keeps what it found
    EXPECT_EQ(own.getFontList()->GetCount(), 2);
    EXPECT_EQ(FontList(), std::vector<std::string>{"Arial"});
    OrviFont::close();
    EXPECT_EQ(own.getFontList()->GetCount(), 2);
    ASSERT_NE(own.getTypeFace(Str("Cour").get()), nullptr);
    // Clear empties the table but keeps it usable: the list stays and counts 0, whereas close on
    // the shared table makes the list null.
    own.Clear();
    EXPECT_EQ(own.getFontList()->GetCount(), 0);
}

TEST_F(FontTableTest, TheLastErrorIsLeftAsItWas) {
    Place(kSans, sdk / "Arial.ttf");
    std::ofstream(sdk / "Cour.ttf") << "broken";
    // Set after the files are written and before the build, as a marker. The broken font, the
    // unconstructed lists and the lookups must all leave it in place.
    Orvi::Error::SetError(Orvi::Error::E_UNKNOWN);
    Orvi::List unconstructed;
    OrviFont table(&unconstructed, &unconstructed);
    // In key order Arial comes before Cour, so index 1 is the key that belongs to Courier New.
    EXPECT_EQ(OrviFont::getFontFileName(Str("Courier New").get()), OrviFont::getFontName(1));
    EXPECT_EQ(Orvi::Error::GetError(), Orvi::Error::E_UNKNOWN);
}

TEST_F(FontTableTest, FamilyNamesComeFromTheUnicodeNameRecords) {
    constexpr uint16_t kWindows = 3, kUnicodeBmp = 1, kUsEnglish = 0x409, kRussian = 0x419;
    constexpr uint16_t kFamily = 1, kStyle = 2;
    // English wins over Russian even when stored second, and Russian serves when there is no
    // English. A Macintosh record is read when it is the only one. The bytes 00 41 00 42 43 give
    // AB, the odd last byte being dropped. A style record alone makes no family.
    struct {
        const char* file;
        std::vector<NameRecord> names;
        const char* family;  // null: no family
    } cases[] = {
        {"Roboto-Regular.ttf",
         {{kWindows, kUnicodeBmp, kRussian, kFamily, Utf16BE(u"Шрифт")},
          {kWindows, kUnicodeBmp, kUsEnglish, kFamily, Utf16BE(u"Plain")}},
         "Plain"},
        {"Roboto-Light.ttf",
         {{kWindows, kUnicodeBmp, kRussian, kFamily, Utf16BE(u"Шрифт")},
          {kWindows, kUnicodeBmp, kRussian, kStyle, Utf16BE(u"Обычный")}},
         "Шрифт"},
        {"DroidSerif-Regular.ttf", {{1, 0, 0, kFamily, "MacName"}}, "MacName"},
        {"Verdana.ttf", {{kWindows, kUnicodeBmp, kUsEnglish, kFamily, Utf16BE(u"AB") + "C"}}, "AB"},
        {"Times.ttf", {{kWindows, kUnicodeBmp, kUsEnglish, kStyle, Utf16BE(u"Bold")}}, nullptr},
    };
    for (const auto& c : cases) WriteFile(sdk / c.file, MakeFont(c.names));
    OrviFont table(nullptr, nullptr);
    // All five files bear built-in names, so each is listed, including Times.ttf, which has no
    // family.
    EXPECT_EQ(FontList().size(), std::size(cases));
    for (const auto& c : cases) {
        // These file names have no style suffix, so the stem equals the key the table uses.
        const std::string key = fs::path(c.file).stem().string();
        FontFamily* family = TypeFace(key);
        if (!c.family) {
            EXPECT_EQ(family, nullptr) << c.file;
            continue;
        }
        ASSERT_NE(family, nullptr) << c.file;
        EXPECT_EQ(Utf8(family->GetFamilyName()), c.family) << c.file;
    }
}

TEST_F(FontTableTest, MissingOrDamagedFilesGiveNoFamily) {
    const std::string font = MakeFont({{3, 1, 0x409, 1, Utf16BE(u"Whole")}});
    EXPECT_EQ(FontFamily::Load(nullptr), nullptr);
    EXPECT_EQ(FontFamily::Load(""), nullptr);
    EXPECT_EQ(FontFamily::Load((root / "absent.ttf").c_str()), nullptr);
    WriteFile(root / "whole.ttf", font);
    auto whole = FontFamily::Load((root / "whole.ttf").c_str());
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(Utf8(whole->GetFamilyName()), "Whole");
    // The font has 264 bytes. 11 is one short of the file header, 100 ends inside the directory,
    // which runs to 124, and half, 132, ends four bytes into head. The last size cuts the final
    // byte of the stored name.
    for (size_t size : {size_t{0}, size_t{11}, size_t{100}, font.size() / 2, font.size() - 1}) {
        WriteFile(root / "cut.ttf", font.substr(0, size));
        auto cut = FontFamily::Load((root / "cut.ttf").c_str());
        // Whether a cut file still loads is left open; what matters is that a family, when given,
        // has a name.
        if (cut) {
            EXPECT_FALSE(cut->GetFamilyName()->IsEmpty()) << size;
        }
    }
}

}  // namespace

// The system's families, each under its family name, after the folders' fonts: measured against
// a fontconfig configuration of the test's own (so in a process of its own, which reads it first).
TEST_F(FontTableTest, TheSystemsFamiliesFollowTheFoldersFontsUnderTheirNames) {
    const char* config = std::getenv("FONTCONFIG_FILE");
    // The test runs in two roles. The parent prepares fonts and configuration and starts the same
    // test in a child process; the child, with FONTCONFIG_FILE set from its start, does the
    // measuring below.
    if (!kavel_test::RunningAlone()) {
        // Lives until the end of this block, so the folder is still there while the child runs.
        kavel_test::TempDir system;
        const std::string conf = kavel_test::WritePrivateFontconfig(system.path());
        const fs::path fonts = fs::path(system.path()) / "fonts";
        // DejaVuSans.ttf and DejaVuSans-Bold.ttf share a family, so the table has to choose
        // between two faces. The other files bring one family each.
        for (const char* file : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf",
                                 "DejaVuSerifCondensed.ttf", "DejaVuSerif.ttf"})
            fs::copy_file(kDejaVu / file, fonts / file);
        WriteFile((fonts / "bitmap.bdf").string(), kavel_test::BdfFont("Bitmap Only"));
        EXPECT_EQ(kavel_test::RunCurrentTestAlone("FONTCONFIG_FILE=" + kavel_test::Q(conf)), 0);
        return;
    }
    ASSERT_NE(config, nullptr);
    // Rebuilds the parent's path from the configuration file's place, so the two roles must agree
    // that fonts lies beside that file.
    const fs::path fonts = fs::path(config).parent_path() / "fonts";
    Place(kSans, sdk / "Verdana.ttf");
    // An extra font offered as one of the system's family names is offered once, as the extra.
    Place(kMono, app / "mono.ttf");
    StringList names({"DejaVu Sans Mono"});
    StringList paths({(app / "mono.ttf").string()});
    OrviFont::SetSystemFamilies(true);
    OrviFont table(&names.list, &paths.list);
    // The SDK folder's font comes first, then the extra, then the system's families by name.
    // DejaVu Sans Mono appears once although the system has it too.
    EXPECT_EQ(FontList(), (std::vector<std::string>{"Verdana", "DejaVu Sans Mono", "DejaVu Sans",
                                                    "DejaVu Serif", "DejaVu Serif Condensed"}));
    // Under its family name, with its face nearest upright regular.
    ASSERT_NE(TypeFace("DejaVu Sans"), nullptr);
    EXPECT_EQ(Utf8(TypeFace("DejaVu Sans")->GetPath()), (fonts / "DejaVuSans.ttf").string());
    EXPECT_EQ(Utf8(TypeFace("DejaVu Serif")->GetPath()), (fonts / "DejaVuSerif.ttf").string());
    // The condensed face is offered as a family of its own and not as a variant of DejaVu Serif.
    ASSERT_NE(TypeFace("DejaVu Serif Condensed"), nullptr);
    EXPECT_EQ(Utf8(TypeFace("DejaVu Serif Condensed")->GetPath()),
              (fonts / "DejaVuSerifCondensed.ttf").string());
    EXPECT_EQ(Utf8(TypeFace("mono")->GetPath()), (app / "mono.ttf").string());
    EXPECT_EQ(DisplayName("DejaVu Sans"), "DejaVu Sans");
    // A system family has no file key, so its family name serves as both key and display name and
    // the lookup returns the name it was given.
    EXPECT_EQ(Utf8(OrviFont::getFontFileName(Str("DejaVu Serif Condensed").get())),
              "DejaVu Serif Condensed");
    // A bitmap face is listed by fontconfig but drawn by no text layout here.
    EXPECT_EQ(TypeFace("Bitmap Only"), nullptr);
    // Not offered, the folders' fonts stay alone.
    OrviFont::SetSystemFamilies(false);
    // Null lists are passed this time, so the extra font goes along with the system's families and
    // only the SDK folder's font is left.
    OrviFont again(nullptr, nullptr);
    EXPECT_EQ(FontList(), std::vector<std::string>{"Verdana"});
}
