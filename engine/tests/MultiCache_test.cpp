#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "MultiTestSupport.h"
#include "kavel_test/LogCapture.h"
#include "orvi/HistoryUpdateInfo.h"
#include "orvi/Multi.h"
#include "orvi/PageDoc.h"

namespace {

namespace fs = std::filesystem;
using engine_test::CanvasNotePages;
using engine_test::MultiCanvasTest;
using kavel_test::LogCapture;

std::vector<uint8_t> CacheFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void PutCacheFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

constexpr const char* kRedrawn = "Orvi::Multi::RedrawAll";

class MultiCacheTest : public MultiCanvasTest {
protected:
    std::string Image() { return CanvasNotePages::CacheFolder(note.page) + "/bitmap_0000.bin"; }
    std::string EditTime() {
        return CanvasNotePages::CacheFolder(note.page) + "/CACHE_EDIT_TIME.bin";
    }
    // A stroke of the local user, the page saved: the cache is written.
    void DrawAndSave() {
        engine_test::MultiStroke(multi, kLocal, {{10, 10}, {60, 30}, {100, 90}});
        ASSERT_TRUE(note.page->Save());
        saved = view.pixels;
    }
    // The page shown again on a cleared canvas; true when it was redrawn.
    bool ShowAgain() {
        EXPECT_TRUE(multi.SetPageDoc(nullptr, false));
        std::fill(view.pixels.begin(), view.pixels.end(), 0);
        LogCapture capture(3);
        EXPECT_TRUE(multi.SetPageDoc(note.page, false));
        return LogCapture::Has(kRedrawn);
    }
    // The folder holds the page's cache (the picture, and its last edited time in 8 bytes and
    // the time's seal in 8 more), and the page shown again comes from it looking as it was shown.
    void ExpectThePagesCache(const std::vector<uint8_t>& shown) {
        ASSERT_TRUE(fs::exists(Image()));
        const std::vector<uint8_t> time = CacheFileBytes(EditTime());
        ASSERT_EQ(time.size(), 16u);
        int64_t stored = 0;
        for (int i = 7; i >= 0; --i) stored = stored << 8 | time[size_t(i)];
        EXPECT_EQ(stored, note.page->GetLastEditedTime());
        EXPECT_FALSE(ShowAgain());
        EXPECT_TRUE(engine_test::CanvasLooksLike(view.pixels, shown));
        EXPECT_EQ(view.At(60, 30), engine_test::kRecordingPenInk);
    }
    std::vector<uint8_t> saved;
};

TEST_F(MultiCacheTest, ASaveWritesThePictureAndTheEditTimeAndTheUnchangedPageComesBack) {
    DrawAndSave();
    ExpectThePagesCache(saved);
}

// Leaving a changed page saves it as its objects unload: the cache written then is the page's,
// and the page shown again comes from it.
TEST_F(MultiCacheTest, LeavingAChangedPageWritesItsCache) {
    engine_test::MultiStroke(multi, kLocal, {{10, 10}, {60, 30}, {100, 90}});
    const std::vector<uint8_t> drawn = view.pixels;
    ASSERT_TRUE(note.page->IsChanged());
    ASSERT_FALSE(fs::exists(EditTime()));
    ASSERT_TRUE(multi.SetPageDoc(nullptr, false));
    EXPECT_FALSE(note.page->IsChanged());
    EXPECT_EQ(note.page->GetPageSavedEventListener(), nullptr);
    ExpectThePagesCache(drawn);
}

TEST_F(MultiCacheTest, APageEditedAfterTheSaveIsRedrawn) {
    DrawAndSave();
    // Another view's change: the page's objects and history step, not drawn here.
    CanvasNotePages::AddStroke(note.page, 110);
    Orvi::String undo, redo;
    ASSERT_TRUE(undo.Construct() && redo.Construct());
    Orvi::HistoryUpdateInfo info;
    info.rect = Orvi::RectF{0, 0, 0, 0};
    info.undoFile = &undo;
    info.redoFile = &redo;
    ASSERT_TRUE(note.page->CommitHistory(&info));
    LogCapture capture(3);
    EXPECT_TRUE(multi.SetPageDoc(note.page, false));
    EXPECT_TRUE(LogCapture::Has("CanvasLayer: Cache is not valid"));
    EXPECT_TRUE(LogCapture::Has(kRedrawn));
    EXPECT_EQ(view.At(24, 110), engine_test::kRecordingPenInk);
}

TEST_F(MultiCacheTest, ASaveOfAnotherPageWritesNothing) {
    LogCapture capture(3);
    Orvi::MultiAccess::OnPageSaved(multi, note.pages[1]);
    EXPECT_TRUE(LogCapture::Has("OnPageSaved: do not set pageDoc"));
    EXPECT_FALSE(fs::exists(CanvasNotePages::CacheFolder(note.pages[1]) + "/bitmap_0000.bin"));
    EXPECT_FALSE(fs::exists(Image()));
}

// Whatever happened to the cache files, the page is drawn from its objects, never shown from a
// picture that does not match or was read in part.
TEST_F(MultiCacheTest, ADamagedOrMissingCacheIsRedrawn) {
    struct Case {
        const char* name;
        bool editTime;
        std::vector<uint8_t> (*damage)(std::vector<uint8_t>);
        bool remove;
    } cases[] = {
        {"edit time missing", true, nullptr, true},
        {"edit time cut to 4 bytes", true, [](std::vector<uint8_t> b) { return b.resize(4), b; },
         false},
        {"edit time with a 9th byte", true,
         [](std::vector<uint8_t> b) { return b.push_back(0), b; }, false},
        {"picture missing", false, nullptr, true},
        {"picture cut in half", false,
         [](std::vector<uint8_t> b) { return b.resize(b.size() / 2), b; }, false},
        {"picture bytes flipped", false,
         [](std::vector<uint8_t> b) {
             for (size_t i = 8; i < b.size(); i += 5) b[i] ^= 0x5A;
             return b;
         },
         false},
        {"picture empty", false, [](std::vector<uint8_t>) { return std::vector<uint8_t>{}; },
         false},
    };
    DrawAndSave();
    // The page as its objects draw it (stored strokes are drawn whole, not sample by sample).
    ASSERT_TRUE(Orvi::MultiAccess::RedrawAll(multi, false));
    const std::vector<uint8_t> redrawn = view.pixels;
    EXPECT_EQ(view.At(60, 30), engine_test::kRecordingPenInk);
    const std::vector<uint8_t> image = CacheFileBytes(Image()), time = CacheFileBytes(EditTime());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PutCacheFileBytes(Image(), image);
        PutCacheFileBytes(EditTime(), time);
        const std::string path = c.editTime ? EditTime() : Image();
        if (c.remove)
            fs::remove(path);
        else
            PutCacheFileBytes(path, c.damage(CacheFileBytes(path)));
        EXPECT_TRUE(ShowAgain());
        EXPECT_EQ(view.pixels, redrawn);
    }
}

TEST_F(MultiCacheTest, APageOfTwoLayersNeverUsesTheSingleLayerCache) {
    DrawAndSave();
    const std::vector<uint8_t> image = CacheFileBytes(Image());
    ASSERT_TRUE(note.page->AppendLayer(5));
    engine_test::MultiStroke(multi, kLocal, {{20, 110}, {90, 110}});
    ASSERT_TRUE(note.page->Save());
    // The cache of the single-layer page is left as it was, and not read for this page.
    EXPECT_EQ(CacheFileBytes(Image()), image);
    EXPECT_TRUE(ShowAgain());
}

TEST_F(MultiCacheTest, ACacheIsNeverReadIntoABitmapOfAnotherSize) {
    DrawAndSave();
    engine_test::HeldBitmap wide(kSide * 2, kSide);
    ASSERT_TRUE(multi.SetPageDoc(nullptr, false));
    ASSERT_TRUE(multi.SetBitmap(&wide.bitmap));
    LogCapture capture(3);
    ASSERT_TRUE(multi.SetPageDoc(note.page, false));
    EXPECT_TRUE(LogCapture::Has(kRedrawn));
    EXPECT_EQ(wide.At(60, 30), engine_test::kRecordingPenInk);
    ASSERT_TRUE(multi.SetBitmap(nullptr));
}

// The program run without its pen modules: the page's strokes are not drawn, and the page's
// save stores nothing; with the pens back the page shows its strokes.
class MultiCacheWithoutPensTest : public MultiCacheTest {
protected:
    void PutPen() override {}
};

TEST_F(MultiCacheWithoutPensTest, APageDrawnWithoutItsPensLeavesNoCache) {
    ASSERT_TRUE(multi.SetPageDoc(nullptr, false));
    CanvasNotePages::AddStroke(note.page, 20);
    ASSERT_TRUE(multi.SetPageDoc(note.page, false));
    EXPECT_NE(view.At(8, 20), engine_test::kRecordingPenInk);
    ASSERT_TRUE(note.page->Save());
    ASSERT_TRUE(multi.SetPageDoc(nullptr, false));
    EXPECT_FALSE(fs::exists(Image()));

    pens.PutRecording("InkPen");
    engine_test::HeldBitmap later(kSide, kSide);
    Orvi::Multi again;
    ASSERT_TRUE(again.Construct(&engine_test::Table()));
    ASSERT_TRUE(again.SetBitmap(&later.bitmap));
    again.SetScreenSize(kSide, kSide);
    ASSERT_TRUE(again.SetPageDoc(note.page, false));
    EXPECT_EQ(later.At(8, 20), engine_test::kRecordingPenInk);
    ASSERT_TRUE(again.SetPageDoc(nullptr, false));
}

}  // namespace
