#include "PageCaptureHelper/PageCaptureHelper.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "AppPaths/AppPaths.h"
#include "DbManager/DbManager.h"
#include "FileRecord/FileRecord.h"
#include "LibraryContext/LibraryContext.h"
#include "LibraryContext/ProgramPaths.h"
#include "NewNoteFile/NewNoteFile.h"
#include "NoteRows/NoteRows.h"
#include "ScratchProgram.h"
#include "kavel_test/Files.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/NoteDoc.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/OrviCapturePage.h"
#include "orvi/PageDoc.h"
#include "orvi/System.h"

namespace {

namespace fs = std::filesystem;
using kavel_test::Str;

// A scratch program with a thumbnail folder; no thumbnailer is left installed.
class PageCaptureTest : public ScratchProgramTest {
protected:
    void SetUp() override {
        ScratchProgramTest::SetUp();
        std::filesystem::create_directories(cache() + "/Thumbnail_Cache");
    }
    void TearDown() override {
        setPageThumbnailer(nullptr);
        ScratchProgramTest::TearDown();
    }

    // A 1080 x 1920 note of the pages given, each with a text box, saved at the path.
    std::string WriteNote(const std::string& name, int pages) {
        const std::string path = data() + "/" + name;
        Orvi::NoteDoc note;
        EXPECT_TRUE(note.Construct(Str(cache()).get(), 1080, 1920));
        for (int i = 0; i < pages; ++i) {
            Orvi::PageDoc* page = note.AppendPage();
            EXPECT_NE(page, nullptr);
            auto* box = static_cast<Orvi::ObjectTextBox*>(
                Orvi::PageDoc::CreateObject(Orvi::ObjectBase::TYPE_TEXT_BOX));
            EXPECT_TRUE(box->SetRect({100.f + 50 * i, 200, 700, 500}, false));
            EXPECT_TRUE(box->SetText(Str("page " + std::to_string(i)).get()));
            EXPECT_TRUE(page->AppendObject(box));
        }
        EXPECT_TRUE(note.Save(Str(path).get()));
        EXPECT_TRUE(note.Close(true));
        return path;
    }

    // The bytes and size of a bitmap.
    static std::vector<uint8_t> Pixels(const Orvi::Bitmap* bitmap) {
        const uint8_t* start = bitmap->GetBuffer();
        return std::vector<uint8_t>(
            start, start + static_cast<size_t>(bitmap->GetRowBytes()) * bitmap->GetHeight());
    }
};

// A side of a page captured at the thumbnails' scale, as the engine sizes it.
int ThumbnailSide(int side) {
    return static_cast<int>(side *
                            static_cast<double>(static_cast<float>(PageThumbnailer::kScale)));
}

TEST_F(PageCaptureTest, NothingIsCapturedBeforeAPageIsBound) {
    PageCaptureHelper capture;
    EXPECT_EQ(capture.capturePage(0.35f), nullptr);
    capture.destroyBitmap(nullptr);
    capture.SetHyperTextViewEnabled(true);
    EXPECT_EQ(capture.capturePage(1.0f), nullptr);
}

// The helper's capture is the engine's: the same size and the same bytes.
TEST_F(PageCaptureTest, APageCapturedAtAThumbnailsScaleIsTheEnginesCapture) {
    const std::string path = data() + "/made.kvx";
    ASSERT_TRUE(createNoteFile(path, "", base()));
    Orvi::NoteDoc note;
    ASSERT_TRUE(note.Construct(Str(cache()).get(), Str(path).get(), nullptr, 1080,
                               Orvi::NoteDoc::MODE_READ_ONLY, false));
    Orvi::PageDoc* page = note.GetPage(0);
    if (!page) page = note.AppendPage();
    ASSERT_NE(page, nullptr);
    auto* box = static_cast<Orvi::ObjectTextBox*>(
        Orvi::PageDoc::CreateObject(Orvi::ObjectBase::TYPE_TEXT_BOX));
    ASSERT_TRUE(box->SetRect({100, 200, 900, 600}, false));
    ASSERT_TRUE(box->SetText(Str("thumbnail").get()));
    page->AppendObject(box);

    // The first capturer to draw the page leaves its text box's drawing to the ones after it,
    // whose pictures differ from the first's in a few edge pixels: a capturer of its own draws
    // first, and the two compared come after it.
    {
        Orvi::OrviCapturePage first;
        ASSERT_TRUE(first.Construct());
        first.SetPageDoc(page);
        first.DestroyBitmap(first.CapturePage(0.35f));
    }

    PageCaptureHelper helper;
    {
        PenSdkLock lock;
        helper.setPageDoc(page);
    }
    Orvi::Bitmap* mine = helper.capturePage(0.35f);
    ASSERT_NE(mine, nullptr);
    Orvi::OrviCapturePage direct;
    ASSERT_TRUE(direct.Construct());
    direct.SetPageDoc(page);
    Orvi::Bitmap* theirs = direct.CapturePage(0.35f);
    ASSERT_NE(theirs, nullptr);
    EXPECT_EQ(mine->GetWidth(), theirs->GetWidth());
    EXPECT_EQ(mine->GetHeight(), theirs->GetHeight());
    EXPECT_EQ(mine->GetWidth(), ThumbnailSide(1080));
    EXPECT_EQ(Pixels(mine), Pixels(theirs));
    helper.destroyBitmap(mine);
    direct.DestroyBitmap(theirs);
    note.Close(true);
}

// With the thumbnailer installed, the library's page rows get their pictures: the first page's
// with the rows, the others' when a view asks for them.
TEST_F(PageCaptureTest, TheThumbnailerGivesEveryPageRowAPicture) {
    NoteThumbnailer thumbnailer;
    setPageThumbnailer(&thumbnailer);
    const std::string path = WriteNote("three.kvx", 3);
    ASSERT_EQ(NoteRows::buildPageRows(path, nullptr, nullptr, nullptr), 1);
    std::vector<PageInfoRecord> rows;
    ASSERT_TRUE(DbManager::getPageInfoList(path, rows));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_GT(fs::file_size(rows[0].thumbnailPath), 0u);
    EXPECT_EQ(fs::file_size(rows[1].thumbnailPath), 0u);
    EXPECT_EQ(fs::file_size(rows[2].thumbnailPath), 0u);
    ASSERT_EQ(NoteRows::makePageThumbnails(path, {1, 2}, false),
              (std::vector<std::string>{rows[1].thumbnailPath, rows[2].thumbnailPath}));
    std::vector<std::vector<uint8_t>> pictures;
    for (const PageInfoRecord& row : rows) {
        SCOPED_TRACE(row.thumbnailPath);
        ASSERT_FALSE(row.thumbnailPath.empty());
        std::unique_ptr<Orvi::Bitmap, void (*)(Orvi::Bitmap*)> bitmap(
            Orvi::BitmapFactory::CreateBitmap(Str(row.thumbnailPath).get()),
            [](Orvi::Bitmap* b) { Orvi::BitmapFactory::DestroyBitmap(b); });
        ASSERT_NE(bitmap, nullptr) << "not a picture";
        EXPECT_EQ(bitmap->GetWidth(), ThumbnailSide(1080));
        EXPECT_EQ(bitmap->GetHeight(), ThumbnailSide(1920));
        pictures.push_back(Pixels(bitmap.get()));
    }
    // Each page's own picture: their text boxes lie in different places.
    EXPECT_NE(pictures[0], pictures[1]);
    EXPECT_NE(pictures[1], pictures[2]);
    // No read-only copy of the note is left in the cache.
    EXPECT_FALSE(fs::exists(cache() + "/OrviSDK30/three"));
}

TEST_F(PageCaptureTest, TheThumbnailerRefusesWhatItCannotDraw) {
    NoteThumbnailer thumbnailer;
    const std::string path = WriteNote("one.kvx", 1);
    const std::string png = m_dir.path() + "/out.png";
    kavel_test::WriteFile(png, "");
    struct Case {
        const char* what;
        std::string note;
        int page;
        double scale;
    };
    const std::string fifo = data() + "/pipe.kvx";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const Case cases[] = {
        {"a page past the note", path, 1, 0.35},
        {"a negative page", path, -1, 0.35},
        {"a missing note", data() + "/none.kvx", 0, 0.35},
        {"a pipe", fifo, 0, 0.35},
        {"a scale of 0", path, 0, 0},
        {"a scale that is not finite", path, 0, HUGE_VAL},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(thumbnailer.savePageThumbnail(c.note, c.page, c.scale, png)) << c.what;
        EXPECT_EQ(fs::file_size(png), 0u) << c.what;
    }
    EXPECT_TRUE(thumbnailer.savePageThumbnail(path, 0, 0.25, png));
    EXPECT_GT(fs::file_size(png), 0u);
}

}  // namespace
