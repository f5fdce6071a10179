/*
 * Runs whole conversions of small zip packages built in memory and checks the outcome, the saved
 * note and the cache root. The shared fixture writes a package to one scratch folder and converts
 * it with another as cache root, so whatever the converter leaves behind can be told from the
 * test's own files. Successful results are read back through the note library; refused packages
 * must leave neither a target file nor leftovers.
 */
#include "ZbkConvert/ZBKConvert.h"

#include "ZbkNoteTestSupport.h"
#include "kavel_test/LogCapture.h"
#include "orvi/NoteFile.h"

namespace {

using namespace ZbkTest;

const char* kKavelXml =
    "<?xml version=\"1.0\"?>\n<kv:document><kv:page><kv:pgSz kv:w=\"11906\" kv:h=\"16838\"/>"
    "</kv:page><kv:page><kv:pgSz kv:w=\"11906\" kv:h=\"16838\"/></kv:page></kv:document>\n";

// Entry order is part of the contract: tests replace or erase the main part at index 0, replace
// the relationships at index 1 and drop the styles with pop_back(). A new entry therefore belongs
// between those, not at either end.
std::vector<ZipEntry> Package(const std::string& settings) {
    return {
        {"kavel/kavel.xml", kKavelXml},
        {"kavel/_rels/kavel.xml.rels", "<Relationships></Relationships>"},
        {"kavel/font.xml", "<kv:fonts><kv:font kv:name=\"Sans\"></kv:font></kv:fonts>"},
        {"kavel/settings.xml", "<kv:settings>" + settings + "</kv:settings>"},
        {"kavel/styles.xml", "<kv:styles><kv:rPr><kv:b /></kv:rPr></kv:styles>"},
    };
}

// The test framework builds a new fixture for each test, so both folders start fresh there. Loops
// inside one test share them and must allow for files from the round before.
class ZbkConvertTest : public ::testing::Test {
protected:
    void SetUp() override { PinEngineLibrary(); }
    // The entries of the cache root other than the document library's own folder.
    std::vector<std::string> Leftovers() {
        std::vector<std::string> out;
        // Looks at direct children only, so an unpack folder left behind counts as one name
        // whatever it holds.
        for (const auto& e : fs::directory_iterator(root.path()))
            if (e.path().filename() != "OrviSDK30") out.push_back(e.path().filename().string());
        return out;
    }
    ZbkConvert::ZbkConvertOutcome Convert(const std::vector<ZipEntry>& entries) {
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
        // returning void.
        EXPECT_TRUE(WriteZip(work.path() + "in.zbk", entries));
        ZbkConvert::ZbkConvertEnvironment env;
        env.programFolder = work.path() + "program";
        return ZbkConvert::zbkConvertCore(work.path() + "in.zbk", target(), root.path(), nullptr,
                                          nullptr, 1080, 1920, env);
    }
    std::string target() const { return work.path() + "out.kvx"; }

    kavel_test::ScratchCacheFolder sdkCache;
    ScratchDir root, work;
};

TEST_F(ZbkConvertTest, APackageBecomesASavedNoteAndItsFolderGoes) {
    const ZbkConvert::ZbkConvertOutcome outcome =
        Convert(Package("<kv:pageFavorite kv:val=\"1\"/>"));
    ASSERT_TRUE(outcome.saved);
    EXPECT_EQ(outcome.droppedPages, 0);
    // Checked before the note is opened, since the reader is given the same root and could add
    // entries of its own.
    EXPECT_TRUE(Leftovers().empty());
    Orvi::NoteDoc note;
    ASSERT_TRUE(note.Construct(Str(root.path()).get(), Str(target()).get(), nullptr, 794,
                               Orvi::NoteDoc::MODE_READ_ONLY, false));
    EXPECT_EQ(note.GetPageCount(), 2);
    EXPECT_EQ(Utf8(note.GetAppName()), "Kavel3G");
    EXPECT_EQ(note.GetWidth(), 794);
    note.Close(true);
}

TEST_F(ZbkConvertTest, TheFavouriteMarkFollowsTheFirstCharacter) {
    // "10" and "01" pin the rule down: comparing the whole value with "1" would refuse "10", and
    // reading it as a number would accept "01".
    const std::pair<const char*, bool> cases[] = {
        {"1", true}, {"10", true}, {"01", false}, {"", false}};
    for (const auto& [value, favourite] : cases) {
        SCOPED_TRACE(value);
        ASSERT_TRUE(
            Convert(Package(std::string("<kv:pageFavorite kv:val=\"") + value + "\"/>")).saved);
        EXPECT_EQ(Orvi::NoteFile::IsFavorite(Str(target()).get()), favourite);
        // Otherwise a later round could be judged on the note saved by the one before.
        fs::remove(target());
    }
}

TEST_F(ZbkConvertTest, PackagesWithoutPagesStylesOrArchiveFailCleanly) {
    std::vector<ZipEntry> noPages = Package("");
    noPages[0].data = "<kv:document></kv:document>";
    std::vector<ZipEntry> noStyles = Package("");
    noStyles.pop_back();
    std::vector<ZipEntry> escaping = Package("");
    // One entry name climbing out of its folder fails the whole package; the entry is not merely
    // skipped.
    escaping.push_back({"../evil", "x"});
    for (const auto& entries : {noPages, noStyles, escaping}) {
        EXPECT_FALSE(Convert(entries).saved);
        EXPECT_FALSE(fs::exists(target()));
        EXPECT_TRUE(Leftovers().empty());
    }
    WriteFile(work.path() + "in.zbk", "not a zip");
    // Called directly because Convert() would overwrite the plain text with a real zip.
    EXPECT_FALSE(ZbkConvert::zbkConvertCore(work.path() + "in.zbk", target(), root.path(), nullptr,
                                            nullptr, 1080, 1920)
                     .saved);
    EXPECT_TRUE(Leftovers().empty());
    ControlCore::ZBKConvert convert;
    EXPECT_FALSE(convert.convert(nullptr, target().c_str()));
    EXPECT_FALSE(convert.convert((work.path() + "missing.zbk").c_str(), target().c_str()));
}

// A package that inflates to tens of megabytes but holds no notebook is refused as one before it
// is unpacked: nothing of it is written to the cache.
TEST_F(ZbkConvertTest, APackageThatIsNoNotebookIsRefusedBeforeItIsUnpacked) {
    std::vector<ZipEntry> bomb = Package("");
    bomb.erase(bomb.begin());  // no main part
    // Four entries of 16u << 20 = 16,777,216 bytes, 64 MiB together.
    for (int i = 0; i < 4; ++i)
        bomb.push_back(
            {"kavel/media/filler" + std::to_string(i) + ".bin", std::string(16u << 20, '\0')});
    // Must exist before the conversion to catch its message. That message is what proves the early
    // refusal: a package unpacked, rejected and cleaned up would also give no note and no
    // leftovers.
    kavel_test::LogCapture log;
    EXPECT_FALSE(Convert(bomb).saved);
    EXPECT_TRUE(log.Has("notebook package refused: not a notebook (no kavel/kavel.xml)"));
    EXPECT_FALSE(fs::exists(target()));
    EXPECT_TRUE(Leftovers().empty());
}

// A package with a text, a picture, a shape and a drawing history, read back whole.
TEST_F(ZbkConvertTest, ThePackagesObjectsReachTheSavedNote) {
    // Each of the first 5000 strokes has a single point whose x is not a number; the last has a
    // valid one. Strokes count even when they lose their points, hence 5000 + 1 = 5001 below.
    std::string history = "<history>";
    for (int i = 0; i < 5000; ++i)
        history +=
            "<stroke type=\"1\" color=\"255\" alpha=\"255\" width=\"2\">"
            "<event x=\"nan\" y=\"1\" pressure=\"1\" event_time=\"1\"/></stroke>";
    history +=
        "<stroke type=\"1\" color=\"255\" alpha=\"255\" width=\"2\">"
        "<event x=\"5\" y=\"6\" pressure=\"1\" event_time=\"1\"/></stroke></history>";
    std::vector<ZipEntry> entries = Package("");
    // The text and both objects follow the closed page element rather than sit inside it, yet are
    // expected on page 0.
    entries[0].data =
        "<kv:document><kv:page><kv:pgSz kv:w=\"11906\" kv:h=\"16838\"/>"
        "<kv:DrawHistory r:id=\"rId2\"/></kv:page>"
        "<kv:l><kv:r kv:rStyle=\"0\"><kv:t>page text</kv:t></kv:r></kv:l>"
        "<kv:KavelObj kv:type=\"1\"><v:shape type=\"#_x0000_t75\" "
        "style=\"position:absolute;left:10pt;margin-left:20pt;margin-top:30pt;width:90pt;height:"
        "60pt\">"
        "<v:imagedata r:id=\"rId1\"/></v:shape></kv:KavelObj>"
        "<kv:KavelObj kv:type=\"0\"><v:shape type=\"#_x0000_t5\" "
        "style=\"position:absolute;width:30pt;height:30pt\"/></kv:KavelObj></kv:document>";
    // Resolves the ids used above: rId1 is the picture and rId2 the history, with targets relative
    // to the kavel folder.
    entries[1].data =
        "<Relationships><Relationship Id=\"rId1\" Target=\"media/a.png\"/>"
        "<Relationship Id=\"rId2\" Target=\"history/h.xml\"/></Relationships>";
    entries.push_back({"kavel/media/a.png", Png(4, 4)});
    entries.push_back({"kavel/history/h.xml", history});
    // Goes under the program folder that Convert() passes on, and has to be there before the
    // conversion runs.
    WriteFile(work.path() + "program/Asset/res/shape/panel_shape_icon_02_07_normal.html",
              kSquareShape);
    ASSERT_TRUE(Convert(entries).saved);
    Orvi::NoteDoc note;
    ASSERT_TRUE(note.Construct(Str(root.path()).get(), Str(target()).get(), nullptr, 794,
                               Orvi::NoteDoc::MODE_READ_ONLY, false));
    Orvi::PageDoc* page = note.GetPage(0);
    ASSERT_NE(page, nullptr);
    int boxes = 0, images = 0, strokes = 0, pictures = 0;
    for (int i = 0; i < page->GetObjectCount(true); ++i) {
        Orvi::ObjectBase* o = page->GetObject(i);
        if (o->GetType() == Orvi::ObjectBase::TYPE_TEXT_BOX) {
            ++boxes;
            EXPECT_EQ(Utf8(static_cast<Orvi::ObjectTextBox*>(o)->GetText()), "page text");
        } else if (o->GetType() == Orvi::ObjectBase::TYPE_IMAGE) {
            ++images;
            // The bool adds 0 or 1, so pictures equals images only if no image object is empty.
            pictures += HasPicture(static_cast<Orvi::ObjectImage*>(o));
        } else if (o->GetType() == Orvi::ObjectBase::TYPE_STROKE) {
            ++strokes;
        }
    }
    EXPECT_EQ(boxes, 1);
    // One from the embedded picture and one from the shape, which is saved as an image too.
    EXPECT_EQ(images, 2);
    EXPECT_EQ(pictures, 2);
    // Every stroke comes in; the points that are not numbers do not.
    EXPECT_EQ(strokes, 5001);
    note.Close(true);
}

TEST_F(ZbkConvertTest, APasswordLocksTheSavedNote) {
    ASSERT_TRUE(WriteZip(work.path() + "in.zbk", Package("")));
    // Bypasses Convert(), which passes no password.
    ASSERT_TRUE(ZbkConvert::zbkConvertCore(work.path() + "in.zbk", target(), root.path(), "pw",
                                           nullptr, 1080, 1920)
                    .saved);
    EXPECT_TRUE(Orvi::NoteFile::IsLocked(Str(target()).get()));
}

}  // namespace
