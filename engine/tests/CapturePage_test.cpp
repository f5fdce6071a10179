#include "Canvas/Capture/CapturePage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CanvasTestSupport.h"
#include "PenTestSupport.h"
#include "orvi/BitmapFactory.h"
#include "orvi/CapturePageEntryPoints.h"
#include "orvi/Error.h"
#include "orvi/PageDoc.h"

namespace {

namespace fs = std::filesystem;
using engine_test::CanvasLooksLike;
using engine_test::CanvasNotePages;
using engine_test::RecordedRedraws;
using Orvi::CapturePage;
using Orvi::Error;
using Orvi::PageDoc;
using Orvi::RectF;

using engine_test::HeldBitmap;

std::vector<uint8_t> CaptureFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteCaptureFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> EditTimeBytes(long long time) {
    std::vector<uint8_t> b(8);
    for (int i = 0; i < 8; ++i) b[i] = uint8_t(uint64_t(time) >> (8 * i));
    return b;
}

// The time of an edit-time file: its first 8 bytes, the seal (8 more) following; empty when the
// file is not 16 bytes.
std::vector<uint8_t> StampTime(const std::vector<uint8_t>& stamp) {
    if (stamp.size() != 16) return {};
    return {stamp.begin(), stamp.begin() + 8};
}

// A constructed capture with the recording pen standing for the ink pen, rendering into a
// page-size bitmap.
class CapturePageTest : public ::testing::Test {
protected:
    static constexpr int kW = 64, kH = 64;

    void SetUp() override {
        pens.PutRecording("InkPen");
        pens.PutRecording("Pencil");
        ASSERT_TRUE(capture.Construct(&engine_test::Table()));
        Error::SetError(0);
    }
    // The calls of the page-capture facade for one page.
    bool Show(PageDoc* page) {
        capture.SetScreenSize(kW, kH);
        return capture.SetPageDoc(page);
    }

    engine_test::ScratchPens pens;
    CapturePage capture;
    HeldBitmap canvas{kW, kH};
};

TEST(CapturePageHandle, WithoutBodyNothingHappens) {
    CapturePage c;
    HeldBitmap b(8, 8);
    RectF r{0, 0, 4, 4};
    EXPECT_FALSE(c.SetPageDoc(nullptr));
    EXPECT_FALSE(c.SetScreenSize(8, 8));
    EXPECT_FALSE(c.CaptureRect(&b.bitmap, &r));
    EXPECT_FALSE(c.IsHyperTextViewEnabled());
    c.SetCanvasBitmap(0, &b.bitmap);
    c.SetHyperTextViewEnabled(true);
    c.OnPageSaved(nullptr);
    c.ClearData();
    // The flat entry points accept a null handle.
    EXPECT_FALSE(native_CapturePage_construct(nullptr, nullptr));
    EXPECT_FALSE(native_CapturePage_setPageDoc(nullptr, nullptr));
    EXPECT_FALSE(native_CapturePage_captureRect(nullptr, &b.bitmap, &r));
    EXPECT_FALSE(native_CapturePage_setScreenSize(nullptr, 1, 1));
    native_CapturePage_setCanvasBitmap(nullptr, 0, &b.bitmap);
    native_CapturePage_setHyperTextViewEnabled(nullptr, true);
    native_CapturePage_finalizer(nullptr);
}

TEST_F(CapturePageTest, ConstructTwiceFailsAndTheFlagReachesTheDrawing) {
    EXPECT_FALSE(capture.Construct(&engine_test::Table()));
    EXPECT_EQ(Error::GetError(), Orvi::ErrorCodes::E_ALREADY_INIT);
    capture.SetHyperTextViewEnabled(true);
    EXPECT_TRUE(capture.IsHyperTextViewEnabled());
    capture.SetHyperTextViewEnabled(false);
    EXPECT_FALSE(capture.IsHyperTextViewEnabled());
}

TEST_F(CapturePageTest, AnUnchangedPageComesFromItsCacheAndAnEditedOneIsDrawnAgain) {
    CanvasNotePages note(1);
    PageDoc* page = note.page;
    CanvasNotePages::AddStroke(page, 20);
    capture.SetCanvasBitmap(0, &canvas.bitmap);
    const int before = RecordedRedraws(pens);
    ASSERT_TRUE(Show(page));
    const int afterFirst = RecordedRedraws(pens);
    EXPECT_GT(afterFirst, before);
    EXPECT_EQ(canvas.At(8, 20), engine_test::kRecordingPenInk);
    const std::string folder = CanvasNotePages::CacheFolder(page);
    const std::string image = folder + "/bitmap_0000.bin", edit = folder + "/CACHE_EDIT_TIME.bin";
    ASSERT_TRUE(fs::exists(image));
    EXPECT_EQ(StampTime(CaptureFileBytes(edit)), EditTimeBytes(page->GetLastEditedTime()));
    ASSERT_NE(page->GetLastEditedPageImagePath(), nullptr);
    EXPECT_EQ(kavel_test::Utf8(page->GetLastEditedPageImagePath()), image);
    const std::vector<uint8_t> drawn = canvas.Rows();

    // Set again: decoded, no object drawn.
    std::fill(canvas.pixels.begin(), canvas.pixels.end(), 0);
    ASSERT_TRUE(Show(page));
    EXPECT_EQ(RecordedRedraws(pens), afterFirst);
    EXPECT_TRUE(CanvasLooksLike(canvas.Rows(), drawn));

    // Edited: drawn again, both files written afresh.
    const std::vector<uint8_t> oldImage = CaptureFileBytes(image);
    CanvasNotePages::AddStroke(page, 40);
    ASSERT_TRUE(Show(page));
    EXPECT_GT(RecordedRedraws(pens), afterFirst);
    EXPECT_EQ(canvas.At(8, 40), engine_test::kRecordingPenInk);
    EXPECT_NE(CaptureFileBytes(image), oldImage);
    EXPECT_EQ(StampTime(CaptureFileBytes(edit)), EditTimeBytes(page->GetLastEditedTime()));
}

TEST_F(CapturePageTest, HoldsOnPagesAreGivenBackWhenReplacedUnsetOrCleared) {
    CanvasNotePages note(2);
    PageDoc* a = note.pages[0];
    PageDoc* b = note.pages[1];
    capture.SetCanvasBitmap(0, &canvas.bitmap);
    ASSERT_TRUE(Show(a));
    EXPECT_TRUE(a->IsObjectLoaded());
    ASSERT_TRUE(Show(b));
    EXPECT_FALSE(a->IsObjectLoaded());
    EXPECT_TRUE(b->IsObjectLoaded());
    // The same page again keeps one hold.
    ASSERT_TRUE(Show(b));
    ASSERT_TRUE(capture.SetPageDoc(nullptr));
    EXPECT_FALSE(b->IsObjectLoaded());
    EXPECT_TRUE(capture.SetPageDoc(nullptr));  // twice: nothing more given back

    ASSERT_TRUE(Show(a));
    capture.ClearData();
    EXPECT_FALSE(a->IsObjectLoaded());
    auto own = std::make_unique<CapturePage>();
    ASSERT_TRUE(own->Construct(&engine_test::Table()));
    own->SetCanvasBitmap(0, &canvas.bitmap);
    ASSERT_TRUE(own->SetPageDoc(b));
    own.reset();
    EXPECT_FALSE(b->IsObjectLoaded());
}

TEST_F(CapturePageTest, ARectangleWithFractionalEdgesIsScaledOntoItsTruncatedSize) {
    CanvasNotePages note(1, 200, 64);
    HeldBitmap page(200, 64);
    capture.SetCanvasBitmap(0, &page.bitmap);
    capture.SetScreenSize(200, 64);
    ASSERT_TRUE(capture.SetPageDoc(note.page));
    // A ramp the capture reads from: blue grows with x.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 200; ++x) page.Put(x, y, 0xFF000000u | uint32_t(x));
    HeldBitmap target(120, 60, 0, 0xAB);
    RectF r{10.7f, 0, 110.2f, 50.9f};
    ASSERT_TRUE(capture.CaptureRect(&target.bitmap, &r));
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 120; ++x) {
            if (x < 99 && y < 50) continue;
            ASSERT_EQ(target.At(x, y), 0xABABABABu) << x << "," << y;
        }
    // 99.5 source columns onto 99: the first column reads about x = 11, the last about 109.
    const int first = int(target.At(0, 10) & 0xFF), last = int(target.At(98, 10) & 0xFF);
    EXPECT_NEAR(first, 11, 1);
    EXPECT_NEAR(last, 109.7, 1);
    for (int x = 1; x < 99; ++x) EXPECT_GE(target.At(x, 10) & 0xFF, target.At(x - 1, 10) & 0xFF);
    EXPECT_EQ(target.At(5, 49) >> 24, 0xFFu);
}

TEST_F(CapturePageTest, CaptureRectRefusesWhatDoesNotFitAndWritesInTheTargetsOwnRows) {
    CanvasNotePages note(1);
    RectF whole{0, 0, kW, kH};
    HeldBitmap target(kW, kH, 0, 0x11);
    // Before any page: false.
    EXPECT_FALSE(capture.CaptureRect(&target.bitmap, &whole));
    // A page but no canvas bitmap: true, the target unchanged.
    ASSERT_TRUE(Show(note.page));
    EXPECT_TRUE(capture.CaptureRect(&target.bitmap, &whole));
    EXPECT_EQ(target.pixels, std::vector<uint8_t>(target.pixels.size(), 0x11));

    capture.SetCanvasBitmap(0, &canvas.bitmap);
    ASSERT_TRUE(Show(note.page));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        RectF rect;
        int targetW, targetH;
    } refused[] = {
        {{0, 0, kW + 1, kH}, kW, kH}, {{0, 0, kW, kH + 1}, kW, kH}, {{0, 0, 10, 10}, 9, 10},
        {{0, 0, 0.5f, 10}, kW, kH},   {{5, 5, 1, 1}, kW, kH},       {{nan, 0, 4, 4}, kW, kH},
        {{0, 0, 1e30f, 4}, kW, kH},   {{-1e30f, 0, 4, 4}, kW, kH},
    };
    for (const auto& c : refused) {
        HeldBitmap t(c.targetW, c.targetH, 0, 0x22);
        RectF r = c.rect;
        Error::SetError(0);
        EXPECT_FALSE(capture.CaptureRect(&t.bitmap, &r)) << r.right << "x" << r.bottom;
        EXPECT_EQ(Error::GetError(), Orvi::ErrorCodes::E_INVALID_ARG);
        EXPECT_EQ(t.pixels, std::vector<uint8_t>(t.pixels.size(), 0x22));
    }

    // Rows wider than the width: every row lands at its own offset, the padding stays.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) canvas.Put(x, y, 0xFF000000u | uint32_t(y << 8 | x));
    HeldBitmap wide(40, 30, 48 * 4, 0x33);
    RectF r{4, 3, 44, 33};
    ASSERT_TRUE(capture.CaptureRect(&wide.bitmap, &r));
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(wide.At(x, y), 0xFF000000u | uint32_t((y + 3) << 8 | (x + 4))) << x << y;
        for (int x = 40; x < 48; ++x) ASSERT_EQ(wide.At(x, y), 0x33333333u);
    }
}

TEST_F(CapturePageTest, TheLastBitmapSetIsTheOneRenderedInto) {
    CanvasNotePages note(1);
    CanvasNotePages::AddStroke(note.page, 20);
    HeldBitmap first(kW, kH, 0, 0x44);
    capture.SetCanvasBitmap(0, &first.bitmap);
    capture.SetCanvasBitmap(1, &canvas.bitmap);
    ASSERT_TRUE(Show(note.page));
    EXPECT_EQ(first.pixels, std::vector<uint8_t>(first.pixels.size(), 0x44));
    EXPECT_EQ(canvas.At(8, 20), engine_test::kRecordingPenInk);
    // A bitmap whose rows are not width x 4 bytes is refused and none is kept.
    HeldBitmap odd(kW, kH, kW * 4 + 4);
    capture.SetCanvasBitmap(0, &odd.bitmap);
    EXPECT_EQ(Error::GetError(), Orvi::ErrorCodes::E_INVALID_ARG);
    HeldBitmap target(8, 8, 0, 0x55);
    RectF r{0, 0, 8, 8};
    EXPECT_TRUE(capture.CaptureRect(&target.bitmap, &r));
    EXPECT_EQ(target.pixels, std::vector<uint8_t>(target.pixels.size(), 0x55));
}

// A capture made while the pens are missing lacks the page's strokes: its picture never becomes
// the page's cache, and with the pens back the page is captured with its strokes.
TEST(CapturePagePens, APageDrawnWithoutItsPensLeavesNoCache) {
    CanvasNotePages note(1);
    PageDoc* page = note.page;
    CanvasNotePages::AddStroke(page, 20);
    const std::string image = CanvasNotePages::CacheFolder(page) + "/bitmap_0000.bin";
    HeldBitmap canvas(64, 64);
    {
        engine_test::ScratchPens none;
        CapturePage capture;
        ASSERT_TRUE(capture.Construct(&engine_test::Table()));
        capture.SetCanvasBitmap(0, &canvas.bitmap);
        capture.SetScreenSize(64, 64);
        ASSERT_TRUE(capture.SetPageDoc(page));
        EXPECT_NE(canvas.At(8, 20), engine_test::kRecordingPenInk);
        capture.OnPageSaved(page);
        EXPECT_FALSE(fs::exists(image));
        capture.ClearData();
    }
    engine_test::ScratchPens pens;
    pens.PutRecording("InkPen");
    CapturePage capture;
    ASSERT_TRUE(capture.Construct(&engine_test::Table()));
    capture.SetCanvasBitmap(0, &canvas.bitmap);
    capture.SetScreenSize(64, 64);
    ASSERT_TRUE(capture.SetPageDoc(page));
    EXPECT_EQ(canvas.At(8, 20), engine_test::kRecordingPenInk);
    EXPECT_TRUE(fs::exists(image));
    capture.ClearData();
}

TEST_F(CapturePageTest, EveryLayerIsDrawnInOrderAndTheCacheFilesAreLeftAlone) {
    CanvasNotePages note(1);
    PageDoc* page = note.page;
    CanvasNotePages::AddStroke(page, 20);
    ASSERT_TRUE(page->AppendLayer(1));
    ASSERT_TRUE(page->SetCurrentLayer(1));
    CanvasNotePages::AddStroke(page, 40);
    ASSERT_TRUE(page->SetCurrentLayer(0));
    // A cache that would pass for the page's: a picture of nothing and the page's edit time.
    const std::string folder = CanvasNotePages::CacheFolder(page);
    fs::create_directories(folder);
    const std::vector<uint8_t> junk{1, 2, 3, 4};
    WriteCaptureFile(folder + "/bitmap_0000.bin", junk);
    WriteCaptureFile(folder + "/CACHE_EDIT_TIME.bin", EditTimeBytes(page->GetLastEditedTime()));
    capture.SetCanvasBitmap(0, &canvas.bitmap);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::fill(canvas.pixels.begin(), canvas.pixels.end(), 0);
        const int before = RecordedRedraws(pens);
        ASSERT_TRUE(Show(page));
        EXPECT_GE(RecordedRedraws(pens), before + 2);
        EXPECT_EQ(canvas.At(8, 20), engine_test::kRecordingPenInk);
        EXPECT_EQ(canvas.At(8, 40), engine_test::kRecordingPenInk);
        EXPECT_EQ(page->GetCurrentLayerId(), 0);
        EXPECT_EQ(CaptureFileBytes(folder + "/bitmap_0000.bin"), junk);
        EXPECT_FALSE(fs::exists(folder + "/bitmap_0001.bin"));
    }
}

TEST_F(CapturePageTest, ADamagedCacheIsDrawnOverAndWrittenAgain) {
    CanvasNotePages note(1);
    PageDoc* page = note.page;
    CanvasNotePages::AddStroke(page, 20);
    capture.SetCanvasBitmap(0, &canvas.bitmap);
    ASSERT_TRUE(Show(page));
    const std::string folder = CanvasNotePages::CacheFolder(page);
    const std::string image = folder + "/bitmap_0000.bin", edit = folder + "/CACHE_EDIT_TIME.bin";
    const std::vector<uint8_t> goodImage = CaptureFileBytes(image);
    const std::vector<uint8_t> goodEdit = CaptureFileBytes(edit);
    std::vector<uint8_t> cut = goodImage, flipped = goodImage, longer = goodImage;
    cut.resize(cut.size() / 2);
    for (size_t i = 8; i < flipped.size(); i += 7) flipped[i] ^= 0x5A;
    longer.push_back(0);
    std::vector<uint8_t> shortEdit = goodEdit, longEdit = goodEdit, otherEdit = goodEdit;
    shortEdit.pop_back();
    longEdit.push_back(0);
    otherEdit[0] ^= 1;
    const struct {
        const char* name;
        std::vector<uint8_t> image, edit;
        bool removeImage, removeEdit;
    } cases[] = {
        {"no image", goodImage, goodEdit, true, false},
        {"no edit time", goodImage, goodEdit, false, true},
        {"empty image", {}, goodEdit, false, false},
        {"image cut in half", cut, goodEdit, false, false},
        {"image with flipped bytes", flipped, goodEdit, false, false},
        {"image one byte long", longer, goodEdit, false, false},
        {"edit time of 7 bytes", goodImage, shortEdit, false, false},
        {"edit time of 9 bytes", goodImage, longEdit, false, false},
        {"empty edit time", goodImage, {}, false, false},
        {"another edit time", goodImage, otherEdit, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteCaptureFile(image, c.image);
        WriteCaptureFile(edit, c.edit);
        if (c.removeImage) fs::remove(image);
        if (c.removeEdit) fs::remove(edit);
        std::fill(canvas.pixels.begin(), canvas.pixels.end(), 0);
        ASSERT_TRUE(Show(page));
        EXPECT_EQ(canvas.At(8, 20), engine_test::kRecordingPenInk);
        EXPECT_EQ(canvas.At(8, 50) >> 24, 0xFFu);  // the background under the page
        EXPECT_EQ(CaptureFileBytes(edit), goodEdit);
        // Valid again: the next capture decodes it.
        const int redraws = RecordedRedraws(pens);
        ASSERT_TRUE(Show(page));
        EXPECT_EQ(RecordedRedraws(pens), redraws);
    }
}

TEST_F(CapturePageTest, APageThatIsGoneIsRefused) {
    auto note = std::make_unique<CanvasNotePages>(1);
    PageDoc* page = note->page;
    capture.SetCanvasBitmap(0, &canvas.bitmap);
    ASSERT_TRUE(Show(page));
    note.reset();  // the note closes and frees its pages
    HeldBitmap target(8, 8);
    RectF r{0, 0, 8, 8};
    Error::SetError(0);
    EXPECT_FALSE(capture.CaptureRect(&target.bitmap, &r));
    EXPECT_EQ(Error::GetError(), Orvi::ErrorCodes::E_INVALID_STATE);
    Error::SetError(0);
    EXPECT_FALSE(capture.SetPageDoc(page));
    EXPECT_EQ(Error::GetError(), Orvi::ErrorCodes::E_INVALID_STATE);
    EXPECT_TRUE(capture.SetPageDoc(nullptr));
}

// Captures on several threads at once, each with pages of its own (a page is one thread's at a
// time): every capture names its cache files and draws its page apart from the others.
TEST_F(CapturePageTest, CapturesOnSeveralThreadsKeepTheirOwnPages) {
    constexpr int kThreads = 4, kPages = 8;
    CanvasNotePages note(kPages);
    for (int i = 0; i < kPages; ++i) CanvasNotePages::AddStroke(note.pages[i], 4.0f + 7 * i);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            HeldBitmap own(kW, kH);
            Orvi::CapturePage* c = native_CapturePage_init();
            if (!c || !native_CapturePage_construct(c, &engine_test::Table())) {
                ++wrong;
                native_CapturePage_finalizer(c);
                return;
            }
            native_CapturePage_setCanvasBitmap(c, 0, &own.bitmap);
            native_CapturePage_setScreenSize(c, kW, kH);
            for (int round = 0; round < 6; ++round) {
                const int p = t + kThreads * (round % 2);
                if (!native_CapturePage_setPageDoc(c, note.pages[p])) ++wrong;
                HeldBitmap out(kW, kH);
                RectF r{0, 0, kW, kH};
                if (!native_CapturePage_captureRect(c, &out.bitmap, &r)) ++wrong;
                // This page's stroke and no other page's.
                for (int q = 0; q < kPages; ++q)
                    if ((out.At(8, 4 + 7 * q) == engine_test::kRecordingPenInk) != (q == p))
                        ++wrong;
            }
            native_CapturePage_finalizer(c);
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
    for (PageDoc* page : note.pages) EXPECT_FALSE(page->IsObjectLoaded());
}

TEST_F(CapturePageTest, ADamagedPageIsRefusedWithoutAHoldOrACache) {
    capture.SetCanvasBitmap(0, &canvas.bitmap);
    for (const auto& c : engine_test::PageDamages()) {
        SCOPED_TRACE(c.name);
        CanvasNotePages note(1);
        PageDoc* page = note.page;
        CanvasNotePages::AddStroke(page, 20);
        // The next load reads the damaged file.
        const std::string file = CanvasNotePages::PutOutOfMemory(page);
        const std::vector<uint8_t> good = CaptureFileBytes(file);
        ASSERT_FALSE(good.empty());
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        WriteCaptureFile(file, bytes);
        if (c.remove) fs::remove(file);
        const std::string folder = CanvasNotePages::CacheFolder(page);

        Error::SetError(0);
        EXPECT_FALSE(Show(page));
        EXPECT_NE(Error::GetError(), 0u);
        EXPECT_FALSE(page->IsObjectLoaded());
        // Nothing cached from a page that could not be read: an empty picture would pass for it.
        EXPECT_FALSE(fs::exists(folder + "/bitmap_0000.bin"));
        EXPECT_FALSE(fs::exists(folder + "/CACHE_EDIT_TIME.bin"));
        HeldBitmap target(8, 8);
        RectF r{0, 0, 8, 8};
        EXPECT_FALSE(capture.CaptureRect(&target.bitmap, &r));

        // Mended, the page is captured whole, and the capture kept no hold from the failure.
        WriteCaptureFile(file, good);
        ASSERT_TRUE(Show(page));
        EXPECT_EQ(canvas.At(8, 20), engine_test::kRecordingPenInk);
        ASSERT_TRUE(capture.SetPageDoc(nullptr));
        EXPECT_FALSE(page->IsObjectLoaded());
    }
}

}  // namespace
