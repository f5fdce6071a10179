/*
 * Tests page capture from setting a page to getting a bitmap or a PNG file. The fixture installs a
 * table of functions that leads to a fake canvas, which logs the calls it gets and fills bitmaps
 * with a pattern known for each coordinate, so sizes, pixels and the order of calls can be checked
 * exactly. The table must be in place before a capture is constructed, and a page must be set
 * before anything can be captured. Failures are read from the shared error code, which is set to 0
 * before a call whose code matters. One test puts the engine's own functions back and compares
 * real drawing.
 */
#include "orvi/OrviCapturePage.h"

#include <gtest/gtest.h>

#include <QImage>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "OrviCapturePage/CapturePageFunctions.h"
#include "PenTestSupport.h"
#include "kavel_test/Shell.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/Error.h"
#include "orvi/Geometry.h"
#include "orvi/NoteDoc.h"
#include "orvi/ObjectStroke.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"
#include "orvi/System.h"

namespace {

using Orvi::Bitmap;
using Orvi::Error;
using Orvi::OrviCapturePage;

// Stands in for the engine's capture canvas: it remembers what it is given and "renders" a page
// as a fixed pattern into the last bitmap it was handed.
struct FakeCaptureCanvas {
    // Counts construct calls, including those that report failure, and not how often the handle is
    // asked for.
    int made = 0;
    int finalized = 0;
    bool constructResult = true;
    void* context = nullptr;
    std::vector<std::pair<int, Bitmap*>> canvasBitmaps;
    // Not owned: the capture's bitmap, which the fake draws into when a page is set.
    Bitmap* current = nullptr;
    std::vector<std::pair<int, int>> screenSizes;
    std::vector<Orvi::PageDoc*> pages;
    std::vector<bool> hyperText;

    // The table's functions capture nothing, so the first one can only find the test's canvas
    // through this static pointer. Each capture made in a test gets this same canvas, so its
    // counts and lists run on from one capture to the next.
    static FakeCaptureCanvas*& Instance() {
        static FakeCaptureCanvas* instance = nullptr;
        return instance;
    }
    static FakeCaptureCanvas& Of(void* handle) { return *static_cast<FakeCaptureCanvas*>(handle); }

    // The pixel the fake draws at (x, y): opaque, different along both axes.
    static uint32_t Pattern(int x, int y) {
        // Red is x x 7, green y x 13 and blue x + y, each modulo 256. At (17, 23) that is 119, 299
        // - 256 = 43 and 40, so the pixel is 0xFF772B28.
        return 0xFF000000u | uint32_t((x * 7) & 0xFF) << 16 | uint32_t((y * 13) & 0xFF) << 8 |
               uint32_t((x + y) & 0xFF);
    }

    // The entries are matched by position, so their order has to stay that of the members of
    // CapturePageFunctions.
    static constexpr Orvi::CapturePageFunctions kFunctions{
        [] { return static_cast<void*>(Instance()); },
        [](void* h) { ++Of(h).finalized; },
        [](void* h, void* context) {
            // Counted before the result is returned, so a refused construction still shows up in
            // the count.
            ++Of(h).made;
            Of(h).context = context;
            return Of(h).constructResult;
        },
        [](void* h, int layerId, Bitmap* bitmap) {
            FakeCaptureCanvas& canvas = Of(h);
            // The bitmap held so far must still be alive when a new one arrives.
            if (canvas.current) (void)canvas.current->GetPixel(0, 0);
            // One entry is logged per layer, even when the same bitmap is handed over again, which
            // lets a test count the layers served.
            canvas.canvasBitmaps.push_back({layerId, bitmap});
            canvas.current = bitmap;
        },
        [](void* h, Orvi::PageDoc* page) {
            FakeCaptureCanvas& canvas = Of(h);
            // Logged before the early return below, so a null page is also seen by the tests.
            canvas.pages.push_back(page);
            // Clearing the page, or setting one before a bitmap has come, draws nothing but still
            // counts as success.
            if (!page || !canvas.current) return true;
            uint8_t* pixels = canvas.current->Lock();
            for (int y = 0; y < canvas.current->GetHeight(); ++y) {
                // Rows are found by the bitmap's own row length, which may be longer than width x
                // 4.
                auto* row = reinterpret_cast<uint32_t*>(pixels + y * canvas.current->GetRowBytes());
                for (int x = 0; x < canvas.current->GetWidth(); ++x) row[x] = Pattern(x, y);
            }
            canvas.current->Unlock();
            return true;
        },
        [](void* h, Bitmap* target, Orvi::RectF* rect) {
            FakeCaptureCanvas& canvas = Of(h);
            // A negative corner is refused, which gives the tests a way to see how the capture
            // handles a canvas that fails.
            if (!canvas.current || rect->left < 0 || rect->top < 0) return false;
            // The target is filled from page coordinates and not copied from the current bitmap.
            // The corner is cut to whole pixels, so a left edge of 20.5 starts at column 20.
            uint8_t* out = target->Lock();
            for (int y = 0; y < target->GetHeight(); ++y)
                for (int x = 0; x < target->GetWidth(); ++x)
                    reinterpret_cast<uint32_t*>(out + y * target->GetRowBytes())[x] =
                        Pattern(x + int(rect->left), y + int(rect->top));
            target->Unlock();
            return true;
        },
        [](void* h, int width, int height) {
            Of(h).screenSizes.push_back({width, height});
            return true;
        },
        [](void* h, bool enabled) { Of(h).hyperText.push_back(enabled); },
    };
};

// Page captures made while it lives draw through a fake capture canvas.
class CapturePageTest : public ::testing::Test {
protected:
    // The cache path and screen size are shared settings, so they are saved before the first
    // assertion that can end this method early; TearDown runs even then and needs values to
    // restore. The canvas pointer is set before the table that reads it.
    void SetUp() override {
        FakeCaptureCanvas::Instance() = &canvas;
        Orvi::SetCapturePageFunctions(&FakeCaptureCanvas::kFunctions);
        cacheBefore = Orvi::System::GetSDKCacheDirectoryPath();
        screenWidth = Orvi::System::GetScreenWidth();
        screenHeight = Orvi::System::GetScreenHeight();
        ASSERT_TRUE(Orvi::System::SetSDKCacheDirectoryPath(folder.path().c_str()));
        Orvi::System::SetScreenSize(4000, 4000);
        std::filesystem::create_directories(folder / "app");
        ASSERT_TRUE(noteCache.Construct((folder / "app").c_str()));
        ASSERT_TRUE(note.Construct(&noteCache, 2000, 2000));
    }
    void TearDown() override {
        // The note is closed while the cache path still points at the scratch folder. Captures are
        // locals of the test bodies and are gone by now, so the fake can be unhooked after this.
        note.Close(true);
        Orvi::System::SetSDKCacheDirectoryPath(cacheBefore.c_str());
        Orvi::System::SetScreenSize(screenWidth, screenHeight);
        // Null brings back the engine's own functions, for tests that run later without this
        // fixture.
        Orvi::SetCapturePageFunctions(nullptr);
        FakeCaptureCanvas::Instance() = nullptr;
    }

    // Each call appends a new page to the note, so two calls with the same size give two different
    // pages.
    Orvi::PageDoc* Page(int width, int height) {
        Orvi::PageDoc* page = note.AppendPage(width, height);
        EXPECT_NE(page, nullptr);
        return page;
    }

    FakeCaptureCanvas canvas;
    // Declared before the note and so destroyed after it: the folder object outlives the note
    // whose cache path lies under it.
    kavel_test::TempDir folder;
    std::string cacheBefore;
    int screenWidth = 0;
    int screenHeight = 0;
    Orvi::String noteCache;
    Orvi::NoteDoc note;
};

// Calls take .get() on the returned temporary, which lives until the end of the full statement and
// so outlasts the call.
std::unique_ptr<Orvi::String> CaptureText(const std::string& text) {
    auto s = std::make_unique<Orvi::String>();
    EXPECT_TRUE(s->Construct(text.c_str()));
    return s;
}

// Some calls here get a null argument, which has an error of its own once the capture is
// constructed: E_INVALID_ARG for CompressPage, E_INVALID_DATA for DestroyBitmap. Getting
// E_INVALID_STATE from them shows that the state is checked before the arguments.
TEST(OrviCapturePageFacade, WithoutConstructEveryCallFails) {
    OrviCapturePage capture;
    Orvi::RectF rect{0, 0, 10, 10};
    const struct {
        const char* what;
        std::function<void()> call;
    } calls[] = {
        {"SetPageDoc", [&] { capture.SetPageDoc(nullptr); }},
        {"CompressPage", [&] { capture.CompressPage(nullptr, 1); }},
        {"CapturePage", [&] { EXPECT_EQ(capture.CapturePage(1), nullptr); }},
        {"CaptureRect", [&] { EXPECT_EQ(capture.CaptureRect(&rect), nullptr); }},
        {"DestroyBitmap", [&] { capture.DestroyBitmap(nullptr); }},
        {"SetHyperTextViewEnabled", [&] { capture.SetHyperTextViewEnabled(true); }},
        {"IsHyperTextViewEnabled", [&] { EXPECT_FALSE(capture.IsHyperTextViewEnabled()); }},
        {"Close", [&] { capture.Close(); }},
    };
    for (const auto& c : calls) {
        // Cleared for each call, or the code left by the one before would let a silent call pass.
        Error::SetError(0);
        c.call();
        EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE) << c.what;
    }
}

TEST_F(CapturePageTest, ConstructsTheCanvasOnceAndEndsIt) {
    {
        OrviCapturePage capture;
        ASSERT_TRUE(capture.Construct());
        Error::SetError(0);
        EXPECT_FALSE(capture.Construct());
        EXPECT_EQ(Error::GetError(), Error::E_ALREADY_INIT);
        // The refused second Construct must not reach the canvas again.
        EXPECT_EQ(canvas.made, 1);
        EXPECT_NE(canvas.context, nullptr);
        Error::SetError(0);
        capture.DestroyBitmap(nullptr);
        EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA);
        EXPECT_FALSE(capture.IsHyperTextViewEnabled());
        capture.SetHyperTextViewEnabled(true);
        EXPECT_TRUE(capture.IsHyperTextViewEnabled());
        EXPECT_EQ(canvas.hyperText, std::vector<bool>{true});
    }
    // No Close was called, so the destructor alone has to end the canvas, and exactly once.
    EXPECT_EQ(canvas.finalized, 1);
    // A canvas that cannot be constructed leaves the capture usable, with E_INVALID_STATE.
    canvas.constructResult = false;
    OrviCapturePage capture;
    Error::SetError(0);
    // The result is true in spite of the error, so a caller has to read the error code to learn
    // that the canvas failed.
    EXPECT_TRUE(capture.Construct());
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
}

TEST_F(CapturePageTest, OnePageSizeBitmapServesEveryLayerAndIsKeptForTheSameSize) {
    Orvi::PageDoc* page = Page(300, 200);
    ASSERT_TRUE(page->AppendLayer(7));
    ASSERT_TRUE(page->AppendLayer(9));
    // The count is read from the page, because the page may hold layers besides the two appended
    // here.
    const int layers = page->GetLayerCount();
    ASSERT_GE(layers, 2);
    OrviCapturePage capture;
    ASSERT_TRUE(capture.Construct());
    capture.SetPageDoc(page);
    ASSERT_EQ(int(canvas.canvasBitmaps.size()), layers);
    // Used further down only to compare addresses once the page size changes, as the capture may
    // have freed it by then.
    Bitmap* bitmap = canvas.canvasBitmaps[0].second;
    for (int i = 0; i < layers; ++i) {
        EXPECT_EQ(canvas.canvasBitmaps[i].first, page->GetLayerIdByIndex(i));
        EXPECT_EQ(canvas.canvasBitmaps[i].second, bitmap);
    }
    EXPECT_EQ(bitmap->GetWidth(), 300);
    EXPECT_EQ(bitmap->GetHeight(), 200);
    // The canvas's screen takes the size of the page, not the 4000 x 4000 set by the fixture.
    EXPECT_EQ(canvas.screenSizes.back(), std::make_pair(300, 200));
    EXPECT_EQ(canvas.pages.back(), page);

    // The same page again, or another of the same size: no new bitmap.
    capture.SetPageDoc(page);
    capture.SetPageDoc(Page(300, 200));
    EXPECT_EQ(int(canvas.canvasBitmaps.size()), layers);
    // Three pages were passed on although no bitmap was: the canvas has to draw again even when
    // the bitmap is kept.
    EXPECT_EQ(canvas.pages.size(), 3u);

    // Another size: a new bitmap, handed over before the old one goes.
    Orvi::PageDoc* other = Page(120, 80);
    const int before = int(canvas.canvasBitmaps.size());
    capture.SetPageDoc(other);
    ASSERT_GT(int(canvas.canvasBitmaps.size()), before);
    // The new bitmap is made while the old one is still alive, so the two can't share an address
    // and this comparison is reliable.
    EXPECT_NE(canvas.current, bitmap);
    EXPECT_EQ(canvas.current->GetWidth(), 120);
}

TEST_F(CapturePageTest, APageNotAttachedToANoteIsIgnored) {
    Orvi::PageDoc loose;
    ASSERT_TRUE(loose.Construct(100, 100));
    OrviCapturePage capture;
    ASSERT_TRUE(capture.Construct());
    capture.SetPageDoc(&loose);
    // Neither list has grown, so the loose page was dropped before any bitmap was made for it.
    EXPECT_TRUE(canvas.pages.empty());
    EXPECT_TRUE(canvas.canvasBitmaps.empty());
    // Null clears the canvas's page.
    capture.SetPageDoc(nullptr);
    EXPECT_EQ(canvas.pages, std::vector<Orvi::PageDoc*>{nullptr});
}

using CapturedBitmap = std::unique_ptr<Bitmap, void (*)(const Bitmap*)>;

// The caller owns the bitmap from CapturePage and has to give it back through the factory. A null
// result is held without calling the deleter, so failed captures can go through here too.
CapturedBitmap Captured(OrviCapturePage& capture, float ratio) {
    return CapturedBitmap(capture.CapturePage(ratio), Orvi::BitmapFactory::DestroyBitmap);
}

TEST_F(CapturePageTest, CapturePageAtOneIsTheCanvasPixelsAndAtAHalfHalfTheSize) {
    OrviCapturePage capture;
    ASSERT_TRUE(capture.Construct());
    capture.SetPageDoc(Page(301, 201));
    CapturedBitmap whole = Captured(capture, 1.0f);
    ASSERT_NE(whole, nullptr);
    ASSERT_EQ(whole->GetWidth(), 301);
    ASSERT_EQ(whole->GetHeight(), 201);
    EXPECT_EQ(whole->GetFormat(), Bitmap::FORMAT_ARGB32);
    // Only the 301 x 4 bytes of pixels in a row are compared; what may follow them up to the row
    // length has no set value.
    for (int y = 0; y < 201; ++y)
        ASSERT_EQ(
            std::memcmp(whole->GetBuffer() + y * whole->GetRowBytes(),
                        canvas.current->GetBuffer() + y * canvas.current->GetRowBytes(), 301 * 4),
            0)
            << "row " << y;
    // A copy, not the canvas's own pixels.
    EXPECT_NE(whole->GetBuffer(), canvas.current->GetBuffer());

    CapturedBitmap half = Captured(capture, 0.5f);
    ASSERT_NE(half, nullptr);
    // Sizes are cut, not rounded: 301 x 0.5 = 150.5 gives 150 and 201 x 0.5 = 100.5 gives 100. In
    // the same way 2.5 gives 752 from 752.5 and 502 from 502.5.
    EXPECT_EQ(half->GetWidth(), 150);
    EXPECT_EQ(half->GetHeight(), 100);
    CapturedBitmap larger = Captured(capture, 2.5f);
    ASSERT_NE(larger, nullptr);
    EXPECT_EQ(larger->GetWidth(), 752);
    EXPECT_EQ(larger->GetHeight(), 502);
}

TEST_F(CapturePageTest, BadRatiosRectanglesAndPagesGiveNothing) {
    OrviCapturePage capture;
    ASSERT_TRUE(capture.Construct());
    // Nothing set yet.
    Error::SetError(0);
    EXPECT_EQ(Captured(capture, 1), nullptr);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);

    capture.SetPageDoc(Page(400, 300));
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    // The small ratios are finite and positive but leave no pixel: 400 x 0.001 = 0.4, cut to 0.
    // The large one goes far past the longest side allowed.
    for (float ratio : {nan, inf, -inf, 0.0f, -1.0f, 1e9f, 1e-9f, 0.001f}) {
        Error::SetError(0);
        EXPECT_EQ(Captured(capture, ratio), nullptr) << ratio;
        EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG) << ratio;
    }
    // 16,384 a side at most: 410 x 40 is past it, 409 x 40 not.
    capture.SetPageDoc(Page(410, 10));
    Error::SetError(0);
    EXPECT_EQ(Captured(capture, 40.0f), nullptr);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    capture.SetPageDoc(Page(409, 10));
    CapturedBitmap widest = Captured(capture, 40.0f);
    ASSERT_NE(widest, nullptr);
    EXPECT_EQ(widest->GetWidth(), 16360);

    // In turn: no width, right before left, not a number, infinite, a width of 6e38 that overflows
    // float, and a side above 16,384. The fake would accept the corner of the last one, so the
    // capture itself must refuse it.
    for (Orvi::RectF rect : {Orvi::RectF{10, 10, 10, 50}, Orvi::RectF{10, 10, 5, 50},
                             Orvi::RectF{nan, 0, 10, 10}, Orvi::RectF{0, 0, inf, 10},
                             Orvi::RectF{-3e38f, 0, 3e38f, 10}, Orvi::RectF{0, 0, 20000, 10}}) {
        Error::SetError(0);
        EXPECT_EQ(capture.CaptureRect(&rect), nullptr) << rect.left << " " << rect.right;
        EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    }
    EXPECT_EQ(capture.CaptureRect(nullptr), nullptr);

    // Pages the capture cannot draw: nothing is captured from them.
    for (auto [width, height] : {std::pair{1000000, 10}, {10, 1000000}}) {
        Orvi::PageDoc* page = note.AppendPage(width, height);
        ASSERT_NE(page, nullptr);
        // The note accepts a side of 1,000,000, so the refusal that follows comes from the capture
        // and not from a page cut to size.
        ASSERT_EQ(page->GetWidth(), width);
        Error::SetError(0);
        capture.SetPageDoc(page);
        EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA);
        // The good page set before must not be captured in place of the refused one.
        EXPECT_EQ(Captured(capture, 1), nullptr);
    }
}

TEST_F(CapturePageTest, CaptureRectHandsOverThatPartOfThePage) {
    OrviCapturePage capture;
    ASSERT_TRUE(capture.Construct());
    capture.SetPageDoc(Page(400, 300));
    // The width is 60.9 - 20.5 = 40.4, cut to 40; widening to whole pixels on both sides would
    // give 61 - 20 = 41.
    Orvi::RectF rect{20.5f, 30.0f, 60.9f, 50.0f};
    CapturedBitmap part(capture.CaptureRect(&rect), Orvi::BitmapFactory::DestroyBitmap);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->GetWidth(), 40);
    EXPECT_EQ(part->GetHeight(), 20);
    // The mask keeps alpha and green, which lie in the same bits whether red or blue comes first
    // in GetPixel's result.
    EXPECT_EQ(uint32_t(part->GetPixel(0, 0)) & 0xFF00FF00u,
              FakeCaptureCanvas::Pattern(20, 30) & 0xFF00FF00u);
    // The canvas refuses: nothing.
    Orvi::RectF refused{-10, 0, 10, 10};
    EXPECT_EQ(capture.CaptureRect(&refused), nullptr);
}

TEST_F(CapturePageTest, CompressPageWritesAPngThatReadsBack) {
    OrviCapturePage capture;
    ASSERT_TRUE(capture.Construct());
    capture.SetPageDoc(Page(320, 240));
    const std::string path = folder / "page.png";
    Error::SetError(0);
    capture.CompressPage(CaptureText(path).get(), 0.5f);
    EXPECT_EQ(Error::GetError(), 0u);
    QImage read(QString::fromStdString(path));
    ASSERT_FALSE(read.isNull());
    EXPECT_EQ(read.size(), QSize(160, 120));
    // A second reader, ImageMagick's identify, confirms the format and size apart from Qt; the
    // test needs that tool on the machine.
    EXPECT_EQ(kavel_test::ShellOutput("identify -format '%m %w %h' " + kavel_test::Q(path)),
              "PNG 160 120");
    // At 1, the pixels of the page.
    capture.CompressPage(CaptureText(path).get(), 1.0f);
    // The same path is written twice, so the new size also shows that an existing file is
    // replaced.
    ASSERT_TRUE(read.load(QString::fromStdString(path)));
    EXPECT_EQ(read.size(), QSize(320, 240));
    EXPECT_EQ(read.pixel(17, 23), FakeCaptureCanvas::Pattern(17, 23));
}

TEST_F(CapturePageTest, AFailedCompressLeavesNoFileAndSetsTheError) {
    OrviCapturePage capture;
    ASSERT_TRUE(capture.Construct());
    capture.SetPageDoc(Page(32, 32));
    const std::string missing = folder / "no/such/folder/page.png";
    Error::SetError(0);
    capture.CompressPage(CaptureText(missing).get(), 1.0f);
    // Any error will do here. Missing folders are not created for the caller.
    EXPECT_NE(Error::GetError(), 0u);
    EXPECT_FALSE(std::filesystem::exists(missing));

    // A bad ratio leaves the file that was there as it was.
    const std::string kept = folder / "kept.png";
    capture.CompressPage(CaptureText(kept).get(), 1.0f);
    // The size is taken after a good write. If the file were opened for writing before the ratio
    // is checked, it would be cut short and the size would change.
    const auto size = std::filesystem::file_size(kept);
    Error::SetError(0);
    capture.CompressPage(CaptureText(kept).get(), std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_EQ(std::filesystem::file_size(kept), size);
    Error::SetError(0);
    capture.CompressPage(nullptr, 1.0f);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
}

// The facade over the engine's own page capture: the page drawn with its background and
// strokes, the whole-page picture and a rectangle of it taken from the same pixels.
TEST_F(CapturePageTest, TheEnginesCaptureDrawsThePageAndCapturePageEqualsItsCaptureRect) {
    // Undoes the fixture's choice before the capture is constructed, so this one is built on the
    // engine's canvas and the fake plays no part.
    Orvi::SetCapturePageFunctions(nullptr);
    engine_test::ScratchPens pens;
    pens.PutRecording("InkPen");
    Orvi::PageDoc* page = Page(300, 200);
    ASSERT_TRUE(page->SetBackgroundColor(0xFF336699u));
    auto* stroke = new Orvi::ObjectStroke;
    ASSERT_TRUE(stroke->Construct());
    ASSERT_TRUE(
        stroke->SetPenName(kavel_test::Str(std::string(engine_test::kPackage) + "InkPen").get()));
    // Six points along y = 50, from x = 40 to x = 90.
    for (int i = 0; i < 6; ++i) stroke->AddPoint({40.0f + 10 * i, 50}, 1, i);
    ASSERT_TRUE(page->AppendObject(stroke));

    OrviCapturePage capture;
    ASSERT_TRUE(capture.Construct());
    capture.SetPageDoc(page);
    CapturedBitmap whole = Captured(capture, 1.0f);
    ASSERT_NE(whole, nullptr);
    ASSERT_EQ(whole->GetWidth(), 300);
    ASSERT_EQ(whole->GetHeight(), 200);
    // Copies the raw 32 bits, so the colours are compared as they lie in memory, without GetPixel
    // in between.
    auto pixel = [](const Bitmap* b, int x, int y) {
        uint32_t v;
        std::memcpy(&v, b->GetBuffer() + y * b->GetRowBytes() + x * 4, 4);
        return v;
    };
    // The first point of the stroke has the pen's ink; (5, 150) is well away from the line and
    // shows the background.
    EXPECT_EQ(pixel(whole.get(), 40, 50), engine_test::kRecordingPenInk);
    EXPECT_EQ(pixel(whole.get(), 5, 150), 0xFF336699u);

    Orvi::RectF all{0, 0, 300, 200};
    CapturedBitmap rect(capture.CaptureRect(&all), Orvi::BitmapFactory::DestroyBitmap);
    ASSERT_NE(rect, nullptr);
    for (int y = 0; y < 200; ++y)
        ASSERT_EQ(std::memcmp(whole->GetBuffer() + y * whole->GetRowBytes(),
                              rect->GetBuffer() + y * rect->GetRowBytes(), 300 * 4),
                  0)
            << "row " << y;
    // A part of 100 x 60 that holds the whole line of points. Its row y must equal row y + 30 of
    // the page picture from column 40, which is 160 bytes in.
    Orvi::RectF part{40, 30, 140, 90};
    CapturedBitmap piece(capture.CaptureRect(&part), Orvi::BitmapFactory::DestroyBitmap);
    ASSERT_NE(piece, nullptr);
    for (int y = 0; y < 60; ++y)
        ASSERT_EQ(std::memcmp(whole->GetBuffer() + (y + 30) * whole->GetRowBytes() + 40 * 4,
                              piece->GetBuffer() + y * piece->GetRowBytes(), 100 * 4),
                  0)
            << "row " << y;
    // Closed by hand while the pens and the note still exist; the destructor then meets a capture
    // that is already closed.
    capture.Close();
}

// Runs without the fixture, on the engine's own functions. Setting a null page counts as having no
// page, with the same error as when none was ever set.
TEST(OrviCapturePageFacade, BeforeAPageNothingIsCaptured) {
    OrviCapturePage capture;
    ASSERT_TRUE(capture.Construct());
    capture.SetPageDoc(nullptr);
    // Cleared after SetPageDoc, so the code checked below can only come from CapturePage.
    Error::SetError(0);
    EXPECT_EQ(capture.CapturePage(1), nullptr);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
}

}  // namespace
