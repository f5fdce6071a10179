#include "ZbkConvert/ZBKConvert.h"

#include "ZbkNoteTestSupport.h"
#include "orvi/NoteFile.h"

namespace {

using namespace ZbkTest;

const char* kKavelXml =
    "<?xml version=\"1.0\"?>\n<kv:document><kv:page><kv:pgSz kv:w=\"11906\" kv:h=\"16838\"/>"
    "</kv:page><kv:page><kv:pgSz kv:w=\"11906\" kv:h=\"16838\"/></kv:page></kv:document>\n";

std::vector<ZipEntry> Package(const std::string& settings) {
    return {
        {"kavel/kavel.xml", kKavelXml},
        {"kavel/_rels/kavel.xml.rels", "<Relationships></Relationships>"},
        {"kavel/font.xml", "<kv:fonts><kv:font kv:name=\"Sans\"></kv:font></kv:fonts>"},
        {"kavel/settings.xml", "<kv:settings>" + settings + "</kv:settings>"},
        {"kavel/styles.xml", "<kv:styles><kv:rPr><kv:b /></kv:rPr></kv:styles>"},
    };
}

class ZbkConvertTest : public ::testing::Test {
protected:
    // The entries of the cache root other than the document library's own folder.
    std::vector<std::string> Leftovers() {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(root.path()))
            if (e.path().filename() != "OrviSDK30") out.push_back(e.path().filename().string());
        return out;
    }
    ZbkConvert::ZbkConvertOutcome Convert(const std::vector<ZipEntry>& entries) {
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
    const std::pair<const char*, bool> cases[] = {
        {"1", true}, {"10", true}, {"01", false}, {"", false}};
    for (const auto& [value, favourite] : cases) {
        SCOPED_TRACE(value);
        ASSERT_TRUE(
            Convert(Package(std::string("<kv:pageFavorite kv:val=\"") + value + "\"/>")).saved);
        EXPECT_EQ(Orvi::NoteFile::IsFavorite(Str(target()).get()), favourite);
        fs::remove(target());
    }
}

TEST_F(ZbkConvertTest, PackagesWithoutPagesStylesOrArchiveFailCleanly) {
    std::vector<ZipEntry> noPages = Package("");
    noPages[0].data = "<kv:document></kv:document>";
    std::vector<ZipEntry> noStyles = Package("");
    noStyles.pop_back();
    std::vector<ZipEntry> escaping = Package("");
    escaping.push_back({"../evil", "x"});
    for (const auto& entries : {noPages, noStyles, escaping}) {
        EXPECT_FALSE(Convert(entries).saved);
        EXPECT_FALSE(fs::exists(target()));
        EXPECT_TRUE(Leftovers().empty());
    }
    WriteFile(work.path() + "in.zbk", "not a zip");
    EXPECT_FALSE(ZbkConvert::zbkConvertCore(work.path() + "in.zbk", target(), root.path(), nullptr,
                                            nullptr, 1080, 1920)
                     .saved);
    EXPECT_TRUE(Leftovers().empty());
    ControlCore::ZBKConvert convert;
    EXPECT_FALSE(convert.convert(nullptr, target().c_str()));
    EXPECT_FALSE(convert.convert((work.path() + "missing.zbk").c_str(), target().c_str()));
}

TEST_F(ZbkConvertTest, APasswordLocksTheSavedNote) {
    ASSERT_TRUE(WriteZip(work.path() + "in.zbk", Package("")));
    ASSERT_TRUE(ZbkConvert::zbkConvertCore(work.path() + "in.zbk", target(), root.path(), "pw",
                                           nullptr, 1080, 1920)
                    .saved);
    EXPECT_TRUE(Orvi::NoteFile::IsLocked(Str(target()).get()));
}

}  // namespace
