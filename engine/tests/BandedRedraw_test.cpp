// Whole-page redraws in bands on several threads against the same redraws one object after the
// other: the canvas's layers (one, two and three, drawn together), the page capture, with every
// pen and the eraser, strokes across band edges, objects that are never banded among them,
// layers of different sizes drawn at once, and two captures at once.

#include "Canvas/Drawing/BandedRedraw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Canvas/CanvasBody.h"
#include "Canvas/Capture/CapturePage.h"
#include "Canvas/Drawing/CanvasDrawing.h"
#include "CanvasTestSupport.h"
#include "PenTestSupport.h"
#include "kavel_test/IdleCanvasListener.h"
#include "kavel_test/ScratchNote.h"
#include "kavel_test/Text.h"
#include "orvi/Canvas.h"
#include "orvi/CanvasBitmap.h"
#include "orvi/ObjectStroke.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/PageDoc.h"

namespace {

using Orvi::BandedRedraw;
using Orvi::Canvas;
using Orvi::CanvasAccess;
using Orvi::CanvasBitmap;
using Orvi::ObjectStroke;
using Orvi::PageDoc;
using Orvi::PointF;
using Orvi::RectF;

// A page of ten bands at eight threads (64 rows each): edges at every multiple of 64.
constexpr int kW = 200, kH = 640;
constexpr int kThreads = 8;
constexpr uint32_t kPaper = 0xFFF4EEE0u;

std::string FullPenName(const char* penClass) {
    return std::string(engine_test::kPackage) + penClass;
}

ObjectStroke* BandStroke(PageDoc* page, const std::string& pen, const std::vector<PointF>& points,
                         float size, uint32_t colour) {
    auto* s = new ObjectStroke();
    EXPECT_TRUE(s->Construct(kavel_test::Str(pen).get()));
    for (size_t i = 0; i < points.size(); ++i) {
        // Pressure rising and falling along the stroke, as a hand writes.
        const float pressure = 0.35f + 0.6f * std::fabs(std::sin(float(i) * 0.4f));
        EXPECT_TRUE(s->AddPoint(points[i], pressure, int32_t(1000 + 8 * i)));
    }
    EXPECT_TRUE(s->SetPenSize(size));
    EXPECT_TRUE(s->SetColor(colour));
    EXPECT_TRUE(s->SetToolType(ObjectStroke::TOOL_TYPE_PEN));
    EXPECT_TRUE(page->AppendObject(s));
    return s;
}

// n points from (x0, y0) to (x1, y1) with a sideways wave of the amplitude.
std::vector<PointF> Wave(int n, float x0, float y0, float x1, float y1, float amplitude) {
    std::vector<PointF> points;
    for (int i = 0; i < n; ++i) {
        const float u = float(i) / float(n - 1);
        const float side = amplitude * std::sin(u * 9.0f);
        points.push_back(PointF{x0 + (x1 - x0) * u + side, y0 + (y1 - y0) * u - side * 0.5f});
    }
    return points;
}

// What a page holds, in page order: lines of handwriting-sized strokes of the pen, crossing the
// band edges at every height; strokes along edges (on an edge row, half a pixel off it, a margin
// away), of sizes from a hairline to broad, in several colours and alphas; eraser strokes among
// them; strokes down the whole page; a text box and a stroke of a huge pen, which are drawn whole
// between the bands' runs; and strokes beyond the page's edges.
void FillPage(PageDoc* page, const char* penClass) {
    const std::string pen = FullPenName(penClass);
    const uint32_t colours[] = {0xFF1E50B4u, 0xC0D02040u, 0xFF208040u, 0x80102030u};
    int k = 0;
    auto next = [&] { return colours[k++ % 4]; };
    auto words = [&](int fromLine, int toLine) {
        for (int line = fromLine; line < toLine; ++line)
            for (int word = 0; word < 4; ++word) {
                const float x = 8.0f + 62 * word, y = 14.0f + 43 * line + 3 * word;
                BandStroke(page, pen, Wave(14, x, y, x + 48, y + 9, 7),
                           1.0f + float((line + word) % 7) * 2.5f, next());
            }
    };
    words(0, 5);
    // Along edges: on the row, half a pixel off, and a margin away.
    for (float y : {64.0f, 127.5f, 192.5f, 256.0f + 8, 320.0f - 8, 384.0f + 9})
        BandStroke(page, pen, Wave(40, 10, y, kW - 10, y, 1.5f), 8, next());
    BandStroke(page, "Eraser", Wave(12, 10, 60, 90, 75, 4), 14, 0xFF000000u);
    words(5, 9);
    // A text box between runs: drawn whole, the bands give back what is under it first.
    auto* box = new Orvi::ObjectTextBox;
    EXPECT_TRUE(box->Construct());
    EXPECT_TRUE(box->SetText(kavel_test::Str("band").get()));
    EXPECT_TRUE(box->SetRect(RectF{30, 240, 150, 300}, false));
    EXPECT_TRUE(page->AppendObject(box));
    words(9, 14);
    // Down the page and across it, and one with points far apart.
    BandStroke(page, pen, Wave(60, 20, 10, 40, kH - 10, 6), 3, next());
    BandStroke(page, pen, Wave(50, 5, 100, kW - 5, 500, 12), 9, next());
    BandStroke(page, pen, {{10, 20}, {190, 610}, {15, 600}, {180, 30}}, 5, next());
    // A pen far broader than the bands are high: drawn whole.
    BandStroke(page, pen, Wave(10, 40, 400, 160, 420, 3), 300, 0x60A0A000u);
    BandStroke(page, "Eraser", Wave(30, 150, 300, 40, 420, 8), 9, 0xFF000000u);
    words(0, 14);
    // Partly off the page, above and below.
    BandStroke(page, pen, Wave(20, -40, -30, 120, 40, 5), 10, next());
    BandStroke(page, pen, Wave(20, 60, kH + 30, 190, kH - 25, 5), 10, next());
}

std::vector<uint8_t> BytesOf(const CanvasBitmap* b) {
    return {b->GetBuffer(), b->GetBuffer() + size_t(b->GetRowBytes()) * b->GetHeight()};
}

// Pixels of the picture that are not the first pixel's value: something was drawn.
int DrawnPixels(const std::vector<uint8_t>& bytes) {
    int n = 0;
    for (size_t i = 4; i + 4 <= bytes.size(); i += 4)
        n += std::memcmp(&bytes[i], &bytes[0], 4) != 0;
    return n;
}

// Rows of a picture that differ between two: where the bands went wrong.
std::string RowsThatDiffer(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    std::string rows;
    int shown = 0;
    for (int y = 0; y < kH && shown < 12; ++y)
        if (std::memcmp(&a[size_t(y) * kW * 4], &b[size_t(y) * kW * 4], size_t(kW) * 4) != 0) {
            rows += std::to_string(y) + " ";
            ++shown;
        }
    return rows;
}

struct OwnedBitmap {
    CanvasBitmap* b = GetCanvasBitmap(kW, kH, nullptr);
    OwnedBitmap() { EXPECT_NE(b, nullptr); }
    ~OwnedBitmap() { DeleteCanvasBitmap(b); }
    OwnedBitmap(const OwnedBitmap&) = delete;
    OwnedBitmap& operator=(const OwnedBitmap&) = delete;
};

struct BandCase {
    const char* penClass;
    int layers;
};

std::string CaseName(const ::testing::TestParamInfo<BandCase>& info) {
    return std::string(info.param.penClass) + "_" + std::to_string(info.param.layers) + "Layers";
}

const BandCase kCases[] = {
    {"InkPen", 1},   {"InkPen", 2},   {"InkPen", 3},  {"Brush", 1},        {"Brush", 2},
    {"Brush", 3},    {"Pencil", 1},   {"Pencil", 2},  {"ChineseBrush", 1}, {"ChineseBrush", 2},
    {"MagicPen", 1}, {"MagicPen", 2}, {"MagicPen", 3}};

// A third layer's few objects, drawn one by one while the other layers draw in bands: fewer
// strokes than a run of bands takes, and a text box.
void FillFewOnPage(PageDoc* page, const char* penClass) {
    const std::string pen = FullPenName(penClass);
    for (int i = 0; i < BandedRedraw::kMinBandedObjects - 2; ++i) {
        const float y = 30.0f + 97 * i;
        BandStroke(page, pen, Wave(16, 12, y, kW - 12, y + 20, 6), 5.0f + i, 0xFF802060u);
    }
    auto* box = new Orvi::ObjectTextBox;
    EXPECT_TRUE(box->Construct());
    EXPECT_TRUE(box->SetText(kavel_test::Str("few").get()));
    EXPECT_TRUE(box->SetRect(RectF{20, 100, 160, 150}, false));
    EXPECT_TRUE(page->AppendObject(box));
}

// Whether a pen's strokes are drawn in bands.
bool Banded(const std::string& penClass) {
    return penClass != "Pencil" && penClass != "ChineseBrush";
}

// A note page filled for the case: on one layer, or its objects split over two layers.
class BandedRedrawTest : public ::testing::TestWithParam<BandCase> {
protected:
    BandedRedrawTest() : note(1, kW, kH, kW, kH), page(note.page) {}
    void SetUp() override {
        pens.PutBuiltPen(std::string("Orvi") + GetParam().penClass);
        ASSERT_TRUE(page->SetBackgroundColor(kPaper));
        FillPage(page, GetParam().penClass);
        // A second layer as full as the first; a third above them with a few objects.
        const int first = page->GetLayerIdByIndex(0);
        for (int layer = 1; layer < GetParam().layers; ++layer) {
            ASSERT_TRUE(page->AppendLayer(first + layer));
            ASSERT_TRUE(page->SetCurrentLayer(first + layer));
            if (layer == 1)
                FillPage(page, GetParam().penClass);
            else
                FillFewOnPage(page, GetParam().penClass);
        }
        ASSERT_TRUE(page->SetCurrentLayer(first));
    }

    engine_test::ScratchPens pens;
    kavel_test::ScratchNote note;
    PageDoc* page;
};

// The canvas's whole-page redraw (one layer, or every layer) leaves the same layer pixels drawn
// in bands on eight threads as drawn object by object, and so again with the band threads kept
// from the draws before, at a thread count that changes between draws.
TEST_P(BandedRedrawTest, TheCanvasLayersEqualTheOneByOneRedraw) {
    const int layerCount = GetParam().layers;
    OwnedBitmap view, frame;
    std::vector<std::unique_ptr<OwnedBitmap>> layers;
    for (int i = 0; i < layerCount; ++i) layers.push_back(std::make_unique<OwnedBitmap>());
    Canvas canvas;
    ASSERT_TRUE(canvas.Construct(&engine_test::Table()));
    canvas.SetBitmap(view.b);
    for (int i = 0; i < layerCount; ++i) canvas.SetCanvasBitmap(i, layers[i]->b);
    canvas.SetScreenSize(kW, kH, kH);
    ASSERT_TRUE(canvas.SetScreenFrameBuffer(frame.b));
    canvas.SetCanvasEventListener(new kavel_test::IdleCanvasListener);
    ASSERT_TRUE(canvas.SetPageDoc(page, false));
    ASSERT_TRUE(CanvasAccess::StopBackgroundThread(canvas));
    BandedRedraw& bands = CanvasAccess::Body(canvas)->bands;

    // Redrawn in bands several times: the later draws find the bands' scratch memory holding
    // what the first left there, and the threads of the first waiting.
    const int passThreads[] = {1, kThreads, kThreads, 3, kThreads};
    std::vector<std::vector<uint8_t>> byOne;
    for (int threads : passThreads) {
        bands.SetThreadCount(threads);
        ASSERT_TRUE(CanvasAccess::RedrawAll(canvas, false));
        std::vector<std::vector<uint8_t>> drawn;
        for (const auto& layer : layers) drawn.push_back(BytesOf(layer->b));
        // Most strokes went to the bands; the box and the huge pen did not. The pencil and the
        // Chinese brush read their whole target, so their strokes are drawn one by one.
        if (threads > 1) {
            if (Banded(GetParam().penClass))
                EXPECT_GT(bands.GetBandedCount(), 20 * std::min(layerCount, 2));
            else
                EXPECT_EQ(bands.GetBandedCount(), 0);
        }
        if (threads == 1) {
            byOne = drawn;
            // The magic pen lays the background, which a layer above the first does not have.
            EXPECT_GT(DrawnPixels(byOne[0]), kW * kH / 100);
            for (const auto& layer : byOne) EXPECT_GT(DrawnPixels(layer), 0);
            continue;
        }
        for (size_t i = 0; i < byOne.size(); ++i)
            EXPECT_TRUE(byOne[i] == drawn[i]) << threads << " threads, layer " << i << ", rows "
                                              << RowsThatDiffer(byOne[i], drawn[i]);
    }
    ASSERT_TRUE(canvas.SetPageDoc(nullptr, false));
    canvas.RemoveCanvasBitmap();
}

// The page capture draws the same picture in bands as object by object.
TEST_P(BandedRedrawTest, ThePageCaptureEqualsTheOneByOneDrawing) {
    // Held meanwhile, so that both captures draw the objects in memory (a capture letting go of
    // the page's objects writes them to its file and the next reads them back).
    ASSERT_TRUE(page->LoadObjectEngine());
    std::vector<uint8_t> pictures[2];
    for (int threads : {1, kThreads}) {
        // No cache: the page is drawn each time.
        std::filesystem::remove_all(engine_test::CanvasNotePages::CacheFolder(page));
        engine_test::HeldBitmap target(kW, kH);
        Orvi::CapturePage capture;
        ASSERT_TRUE(capture.Construct(&engine_test::Table()));
        capture.SetRedrawThreadCount(threads);
        capture.SetCanvasBitmap(0, &target.bitmap);
        ASSERT_TRUE(capture.SetScreenSize(kW, kH));
        ASSERT_TRUE(capture.SetPageDoc(page));
        pictures[threads == 1 ? 0 : 1] = target.pixels;
        ASSERT_TRUE(capture.SetPageDoc(nullptr));
    }
    EXPECT_GT(DrawnPixels(pictures[0]), kW * kH / 100);
    EXPECT_TRUE(pictures[0] == pictures[1]) << "rows " << RowsThatDiffer(pictures[0], pictures[1]);
    page->UnloadObjectEngine();
}

INSTANTIATE_TEST_SUITE_P(Pens, BandedRedrawTest, ::testing::ValuesIn(kCases), CaseName);

// Layers of different sizes, each with a background of its own, drawn at once on the whole
// page each give what each gives drawn alone one object after the other.
TEST(BandedRedrawLayers, LayersOfDifferentSizesEqualEachDrawnAlone) {
    engine_test::ScratchPens pens;
    pens.PutBuiltPen("OrviInkPen");
    kavel_test::ScratchNote note(1, kW, kH);
    PageDoc* page = note.page;
    FillPage(page, "InkPen");
    ASSERT_TRUE(page->LoadObjectEngine());
    std::vector<Orvi::ObjectBase*> objects;
    for (int i = 0; i < page->GetObjectList()->GetCount(); ++i)
        objects.push_back(page->GetObjectList()->Get(i));
    // Two pages' sizes (the second cuts the strokes off half way) and their papers.
    const int heights[] = {kH, kH / 2 + 17};
    const uint32_t papers[] = {kPaper, 0x80406080u};
    struct Target {
        CanvasBitmap* paper = nullptr;
        CanvasBitmap* pixels = nullptr;
        ~Target() {
            DeleteCanvasBitmap(paper);
            DeleteCanvasBitmap(pixels);
        }
    };
    auto fill = [](CanvasBitmap* b, uint32_t argb) {
        cairo_surface_flush(b->surface);
        auto* p = const_cast<uint8_t*>(b->GetBuffer());
        for (int i = 0; i < b->GetWidth() * b->GetHeight(); ++i) std::memcpy(p + 4 * i, &argb, 4);
        cairo_surface_mark_dirty(b->surface);
    };
    Orvi::CanvasDrawing drawing;
    ASSERT_TRUE(drawing.Construct());
    BandedRedraw bands;
    std::vector<uint8_t> alone[2], together[2];
    for (int pass = 0; pass < 2; ++pass) {
        Target targets[2];
        std::vector<BandedRedraw::Layer> layers;
        for (int j = 0; j < 2; ++j) {
            targets[j].paper = GetCanvasBitmap(kW, heights[j], nullptr);
            targets[j].pixels = GetCanvasBitmap(kW, heights[j], nullptr);
            ASSERT_TRUE(targets[j].paper && targets[j].pixels);
            fill(targets[j].paper, papers[j]);
            fill(targets[j].pixels, papers[j]);
            BandedRedraw::Layer layer;
            layer.target = targets[j].pixels;
            layer.background = targets[j].paper;
            layer.objects = objects;
            const RectF area{0, 0, float(kW), float(heights[j])};
            CanvasBitmap* into = targets[j].pixels;
            CanvasBitmap* paper = targets[j].paper;
            layer.drawWhole = [&drawing, into, paper, area](Orvi::ObjectBase* object) {
                drawing.SetBackground(paper);
                return Orvi::DrawPageObject(drawing, into, object, &area);
            };
            layer.writeBack = [](const std::function<void()>& copy) { copy(); };
            layers.push_back(std::move(layer));
        }
        if (pass == 0) {
            // Each alone, one object after the other.
            bands.SetThreadCount(1);
            for (int j = 0; j < 2; ++j) {
                drawing.SetBackground(targets[j].paper);
                EXPECT_TRUE(bands.Draw(layers[j].target, layers[j].background, objects, drawing,
                                       false, layers[j].drawWhole, layers[j].writeBack));
                alone[j] = BytesOf(targets[j].pixels);
            }
            continue;
        }
        bands.SetThreadCount(kThreads);
        std::vector<bool> whole;
        EXPECT_TRUE(bands.DrawLayers(layers, drawing, false, &whole));
        EXPECT_EQ(whole, std::vector<bool>(2, true));
        EXPECT_GT(bands.GetBandedCount(), 40);
        for (int j = 0; j < 2; ++j) together[j] = BytesOf(targets[j].pixels);
    }
    for (int j = 0; j < 2; ++j) {
        EXPECT_GT(DrawnPixels(alone[j]), kW * heights[j] / 100);
        EXPECT_TRUE(alone[j] == together[j]) << "layer " << j;
    }
    EXPECT_FALSE(alone[0] == alone[1]);
    page->UnloadObjectEngine();
}

// Which objects go to the bands.
// Kept background memory is reused by size: a draw after one of smaller pages gets memory for
// every byte of its bitmaps, however many smaller ones were kept before it.
TEST(BandedRedrawBackgrounds, KeptMemoryOfAnotherSizeIsMappedAgain) {
    BandedRedraw bands;
    for (int i = 0; i < 3; ++i) ASSERT_NE(bands.TakeBackground(200, 200), nullptr);
    bands.ReleaseBackgrounds();
    for (const auto& [width, height] : {std::pair{1000, 1000}, {200, 200}, {640, 480}}) {
        CanvasBitmap* bitmap = bands.TakeBackground(width, height);
        ASSERT_NE(bitmap, nullptr) << width << " x " << height;
        ASSERT_EQ(bitmap->GetWidth(), width);
        // Every row is writable and reads back (a mapping of the old size would fault here).
        uint8_t* pixels = bitmap->Lock();
        ASSERT_NE(pixels, nullptr);
        const size_t bytes = size_t(bitmap->GetRowBytes()) * size_t(height);
        std::memset(pixels, 0x5a, bytes);
        EXPECT_EQ(pixels[bytes - 1], 0x5a);
        bitmap->Unlock();
    }
    bands.ReleaseBackgrounds();
}

// The backgrounds of one draw hold at most one largest page of pixels together: the layers past
// it are drawn one object after the other instead of taking a page each.
TEST(BandedRedrawBackgrounds, OneDrawsBackgroundsTakeAtMostTheLargestPage) {
    BandedRedraw bands;
    EXPECT_NE(bands.TakeBackground(4096, 4096), nullptr);
    EXPECT_NE(bands.TakeBackground(4096, 4096), nullptr);
    EXPECT_EQ(bands.TakeBackground(4096, 4096), nullptr);
    EXPECT_EQ(bands.TakeBackground(64, 64), nullptr);
    bands.ReleaseBackgrounds();
    // A release gives the next draw the whole allowance again.
    EXPECT_NE(bands.TakeBackground(4096, 4096), nullptr);
    bands.ReleaseBackgrounds();
}

TEST(BandedRedrawObjects, OnlyOrdinaryStrokesAreBanded) {
    engine_test::ScratchPens pens;
    kavel_test::ScratchNote note(1, kW, kH);
    PageDoc* page = note.page;
    const std::string ink = FullPenName("InkPen");
    struct Case {
        const char* what;
        std::vector<PointF> points;
        float size;
        bool banded;
    };
    const float nan = std::nanf("");
    const Case cases[] = {
        {"ordinary", {{10, 10}, {40, 60}, {80, 20}}, 6, true},
        {"eraser-sized", {{10, 10}, {40, 60}}, 128, true},
        {"huge pen", {{10, 10}, {40, 60}}, 129, false},
        {"points 4096 apart", {{0, 0}, {4096, 4096}}, 4, true},
        {"points further apart", {{0, 0}, {4097, 10}}, 4, false},
        {"a point not a number", {{0, 0}, {nan, 10}, {5, 5}}, 4, false},
        {"one point", {{3, 3}}, 4, true},
    };
    for (const Case& c : cases) {
        ObjectStroke* s = BandStroke(page, ink, c.points, c.size, 0xFF000000u);
        EXPECT_EQ(BandedRedraw::IsBandable(s), c.banded) << c.what;
    }
    // By pen: only pens whose pixels depend on the stroke alone.
    const struct {
        std::string pen;
        bool banded;
    } pensCases[] = {
        {FullPenName("InkPen"), true},   {FullPenName("Brush"), true},
        {FullPenName("MagicPen"), true}, {"Eraser", true},
        {FullPenName("Pencil"), false},  {FullPenName("ChineseBrush"), false},
        {FullPenName("Marker"), false},  {"com.example.pen.Unknown", false},
    };
    for (const auto& c : pensCases) {
        ObjectStroke* s = BandStroke(page, c.pen, {{10, 10}, {40, 60}}, 6, 0xFF000000u);
        EXPECT_EQ(BandedRedraw::IsBandable(s), c.banded) << c.pen;
    }
    auto* box = new Orvi::ObjectTextBox;
    ASSERT_TRUE(box->Construct());
    ASSERT_TRUE(page->AppendObject(box));
    EXPECT_FALSE(BandedRedraw::IsBandable(box));
    EXPECT_FALSE(BandedRedraw::IsBandable(nullptr));
}

// Two captures drawing their pages in bands at the same time, each on a thread of its own, give
// the pictures each gives alone.
TEST(BandedRedrawThreads, TwoCapturesAtOnceKeepTheirPictures) {
    engine_test::ScratchPens pens;
    pens.PutBuiltPen("OrviInkPen");
    pens.PutBuiltPen("OrviPencil");
    kavel_test::ScratchNote note(2, kW, kH);
    FillPage(note.pages[0], "InkPen");
    FillPage(note.pages[1], "Pencil");
    auto capture = [](PageDoc* page, int threads, std::vector<uint8_t>* out) {
        engine_test::HeldBitmap target(kW, kH);
        Orvi::CapturePage c;
        if (!c.Construct(&engine_test::Table())) return;
        c.SetRedrawThreadCount(threads);
        c.SetCanvasBitmap(0, &target.bitmap);
        c.SetScreenSize(kW, kH);
        // A two-layer page is never taken from a cache: every capture draws it.
        if (c.SetPageDoc(page)) *out = target.pixels;
        c.SetPageDoc(nullptr);
    };
    for (PageDoc* page : note.pages) {
        const int first = page->GetLayerIdByIndex(0);
        ASSERT_TRUE(page->AppendLayer(first + 1));
    }
    for (PageDoc* page : note.pages) ASSERT_TRUE(page->LoadObjectEngine());
    std::vector<uint8_t> alone[2], together[2];
    for (int i = 0; i < 2; ++i) capture(note.pages[i], 1, &alone[i]);
    {
        std::thread a(capture, note.pages[0], kThreads, &together[0]);
        std::thread b(capture, note.pages[1], kThreads, &together[1]);
        a.join();
        b.join();
    }
    for (int i = 0; i < 2; ++i) {
        ASSERT_FALSE(alone[i].empty());
        EXPECT_GT(DrawnPixels(alone[i]), kW * kH / 100);
        EXPECT_TRUE(alone[i] == together[i]) << "page " << i;
    }
    EXPECT_FALSE(alone[0] == alone[1]);
    for (PageDoc* page : note.pages) page->UnloadObjectEngine();
}

}  // namespace

namespace {

// Jobs run side by side from within a job of the band threads (a caller's callback composing
// the frame, say) all run, each once, and the outer run still ends.
TEST(BandedRedrawThreads, SideBySideWithinSideBySideRunsEveryJobOnce) {
    BandedRedraw redraw;
    redraw.SetThreadCount(4);
    std::vector<int> runs(8 * 8, 0);  // one slot a job: no two jobs write the same one
    std::vector<std::function<void()>> outer;
    for (int i = 0; i < 8; ++i)
        outer.push_back([&redraw, &runs, i] {
            std::vector<std::function<void()>> inner;
            for (int j = 0; j < 8; ++j) inner.push_back([&runs, i, j] { ++runs[i * 8 + j]; });
            redraw.RunSideBySide(inner);
        });
    redraw.RunSideBySide(outer);
    for (size_t k = 0; k < runs.size(); ++k) EXPECT_EQ(runs[k], 1) << k;
    // The threads still work after it.
    std::vector<int> again(16, 0);
    std::vector<std::function<void()>> jobs;
    for (int i = 0; i < 16; ++i) jobs.push_back([&again, i] { ++again[i]; });
    redraw.RunSideBySide(jobs);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(again[i], 1) << i;
}

}  // namespace
