/*
 * Exercises a canvas layer from its bare state through drawing, erasing and storing its picture in
 * a page's cache folder. Drawing tests compare pixels with values worked out in the test, while
 * cache tests store from one layer and load into a fresh one, because the files are all that the
 * two share. Two files carry a cache: the picture, and an edit-time stamp that must match the page
 * before the picture is used. A layer learns its page only through LoadCache, so tests call that
 * even where nothing is stored yet. Store failures and kills are driven through a process-wide
 * fault hook that reads global step indexes.
 */
#include "Canvas/CanvasLayer/CanvasLayer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "_FaultPoint/FaultPoint.h"
#include "kavel_test/Files.h"
#include "kavel_test/LogCapture.h"
#include "kavel_test/Pictures.h"
#include "kavel_test/ScratchNote.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/CanvasBitmap.h"
#include "orvi/Error.h"
#include "orvi/ObjectStroke.h"
#include "orvi/PageDoc.h"
#include "orvi/PenEvent.h"
#include "orvi/String.h"
#include "tovric/TovricFile.h"

namespace {

namespace fs = std::filesystem;
using kavel_test::LogCapture;
using kavel_test::Str;
using Orvi::CanvasBitmap;
using Orvi::CanvasLayer;
using Orvi::Error;
using Orvi::PageDoc;
using Orvi::PenEvent;
using Orvi::RectF;

// Writes v as one native 32-bit word, alpha in the top byte and colours already multiplied by it.
// Rows are found by GetRowBytes, as a row may be longer than width * 4. Nothing checks x and y, so
// they must lie inside the bitmap. Cairo has to be told about direct writes, or it may go on using
// what it knew of the surface.
void SetPixel(CanvasBitmap* b, int x, int y, uint32_t v) {
    std::memcpy(b->Lock() + y * b->GetRowBytes() + x * 4, &v, 4);
    cairo_surface_mark_dirty(b->surface);
}

// Copies the whole buffer, any row padding included, so a snapshot stays as it was while the
// bitmap is drawn on. The size_t cast comes before the multiplication to keep the product out of
// int.
std::vector<uint8_t> Pixels(const CanvasBitmap* b) {
    return std::vector<uint8_t>(b->GetBuffer(),
                                b->GetBuffer() + size_t(b->GetRowBytes()) * b->GetHeight());
}

// Cache pictures are stored lossily: a loaded picture looks like the stored one when its channels
// differ by at most 3 on average and 40 at most (pictures of different seeds differ far more).
bool LooksLike(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want) {
    // Two empty pictures are refused too; their sum of 0 would otherwise pass the average test and
    // hide a failed read.
    if (got.size() != want.size() || got.empty()) return false;
    uint64_t sum = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        const int d = std::abs(int(got[i]) - int(want[i]));
        if (d > 40) return false;
        sum += d;
    }
    // Comparing the sum with 3 * size avoids a division. A 64 x 64 picture has 16384 channel
    // bytes, so its differences may add up to 49152.
    return sum <= 3 * got.size();
}

// A picture with colour, translucency and detail, different for each seed.
void Paint(CanvasBitmap* b, int seed) {
    for (int y = 0; y < b->GetHeight(); ++y)
        for (int x = 0; x < b->GetWidth(); ++x) {
            // Pixels on every fifth diagonal are opaque and the others have alpha 128 to 255. For
            // x = 1, y = 0, seed = 3 the sum 4 is no multiple of 5, so alpha is 128 + 6 = 134.
            const uint32_t a = (x + y + seed) % 5 == 0 ? 255 : 128 + ((x * 3 + seed) & 127);
            // Each colour is scaled by alpha because the bitmap holds premultiplied pixels, where
            // no colour may exceed its alpha. With the same x, y and seed, red is 100 * 134 / 255
            // = 52.
            const uint32_t r = ((x * 7 + seed * 31) & 0xFF) * a / 255;
            const uint32_t g = ((y * 5 + seed * 17) & 0xFF) * a / 255;
            const uint32_t bl = (((x ^ y) + seed) & 0xFF) * a / 255;
            SetPixel(b, x, y, a << 24 | r << 16 | g << 8 | bl);
        }
}

// A page of a new note, and its cache folder as the canvas makes it.
struct LayerNotePage : kavel_test::ScratchNote {
    // Absolute path of the page's cache folder, used by the tests to look at the files directly.
    std::string folder;
    // The same folder relative to the internal directory; this is the form a layer takes in
    // SetPageFilePath.
    std::string pageFilePath;

    explicit LayerNotePage(int w = 64, int h = 64) : ScratchNote(1, w, h, 1080, 1920) {
        Orvi::String dir;
        dir.Construct();
        EXPECT_TRUE(page->GetInternalDirectory(&dir));
        pageFilePath = "/canvas/" + kavel_test::Utf8(page->GetId());
        folder = kavel_test::Utf8(dir) + pageFilePath;
        // One call makes the page folder and the history folder inside it. The page folder has to
        // exist, since a store into a missing one fails.
        fs::create_directories(folder + "/history");
    }
    std::string File(const std::string& name) const { return folder + "/" + name; }
    // Changes the page, and so its last edited time.
    void Edit() {
        // The old time is kept because a cache counts as stale only when the page's time differs
        // from its stamp. An edit that left the time alone would let the old cache pass as
        // current.
        const long long before = page->GetLastEditedTime();
        auto* stroke = new Orvi::ObjectStroke;
        ASSERT_TRUE(stroke->Construct());
        stroke->AddPoint({1, 1}, 1, 0);
        stroke->AddPoint({9, 9}, 1, 1);
        ASSERT_TRUE(page->AppendObject(stroke));
        if (page->GetLastEditedTime() == before) {
            // The clock's step: wait for the next tick and change once more.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            // Each round appends another stroke, so a page may gain more than one; the recursion
            // ends once the time has moved.
            Edit();
        }
    }
};

// A layer over pixels the test owns, as the canvas's layers lie over its pixel memory.
struct Layer {
    // Made and deleted by this struct; the layer only draws into its memory.
    CanvasBitmap* pixels = nullptr;
    CanvasLayer layer;

    // Construct has to come first, as SetBitmap fails on a layer without a body. Binding also
    // paints the background and clears the dirty flag. Passing a page sets only the folder path:
    // the layer has no page, and so no cache file names, until LoadCache is called.
    Layer(int w, int h, const LayerNotePage* p = nullptr, int id = 0) {
        pixels = GetCanvasBitmap(w, h, nullptr);
        EXPECT_TRUE(layer.Construct());
        EXPECT_TRUE(layer.SetBitmap(pixels));
        layer.SetId(id);
        if (p) layer.SetPageFilePath(Str(p->pageFilePath).get());
    }
    ~Layer() {
        // Detached before the delete, because the layer member outlives this destructor's body and
        // would otherwise still point at freed pixels.
        layer.SetBitmap(nullptr);
        DeleteCanvasBitmap(pixels);
    }
    // The layer's own bitmap object over the same memory as pixels, or null once detached.
    CanvasBitmap* bitmap() { return layer.GetBitmap(); }
};

// Before Construct, simple getters give defaults and the name queries return false without
// touching the error code. The calls in the table also return their failing value, but set
// E_INVALID_STATE.
TEST(CanvasLayer, OperationsWithoutBody) {
    CanvasLayer layer;
    char name[CanvasLayer::kNameBufferSize];
    Error::SetError(0);
    EXPECT_EQ(layer.GetId(), -1);
    EXPECT_EQ(layer.GetBackgroundImageMode(), 4);
    EXPECT_EQ(layer.GetBackgroundColor(), 0);
    Error::SetError(0);
    EXPECT_FALSE(layer.GetScreenCacheFileName(0, name));
    EXPECT_FALSE(layer.GetScreenCacheEditTimeFileName(name));
    EXPECT_EQ(Error::GetError(), 0u);
    // Each lambda is true when the call gave its failing value, so one loop can check calls with
    // different return types.
    const struct {
        const char* name;
        std::function<bool()> failed;
    } cases[] = {
        {"SetBitmap", [&] { return !layer.SetBitmap(nullptr); }},
        {"GetBitmap", [&] { return layer.GetBitmap() == nullptr; }},
        {"IsCanvasDirty", [&] { return !layer.IsCanvasDirty(); }},
        {"StoreBitmap", [&] { return !layer.StoreBitmap(nullptr); }},
        {"LoadCache", [&] { return !layer.LoadCache(nullptr, true); }},
        {"LoadBitmap", [&] { return !layer.LoadBitmap(); }},
        {"FlushUnstoredBitmap", [&] { return !layer.FlushUnstoredBitmap(); }},
        {"CancelLoadBitmap", [&] { return !layer.CancelLoadBitmap(); }},
        {"GetColor", [&] { return layer.GetColor(1, 1) == 0; }},
        {"GetEraserSize", [&] { return layer.GetEraserSize() == 0; }},
        {"SetDirty",
         [&] {
             // SetDirty returns nothing, so the lambda answers true and the error code alone
             // decides the case.
             layer.SetDirty(true);
             return true;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case; otherwise the code left by the case before would satisfy the
        // check below.
        Error::SetError(0);
        EXPECT_TRUE(c.failed());
        EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    }
    // The failed calls above leave the layer usable: the first Construct still succeeds, and only
    // a second one is refused.
    EXPECT_TRUE(layer.Construct());
    Error::SetError(0);
    EXPECT_FALSE(layer.Construct());
    EXPECT_EQ(Error::GetError(), Error::E_ALREADY_INIT);
}

TEST(CanvasLayer, EraserSizeIsAtLeastTwo) {
    // Anything below 2, negative sizes included, becomes 2, while larger sizes are kept as given.
    // The size before any call is 40.
    const struct { int set, get; } cases[] = {{1, 2}, {0, 2}, {-7, 2}, {2, 2}, {3, 3}, {55, 55}};
    CanvasLayer layer;
    ASSERT_TRUE(layer.Construct());
    EXPECT_EQ(layer.GetEraserSize(), 40);
    for (const auto& c : cases) {
        layer.SetEraserSize(c.set);
        EXPECT_EQ(layer.GetEraserSize(), c.get) << c.set;
    }
}

TEST(CanvasLayer, BindingPixelsPaintsTheBackgroundAndClearsDirty) {
    CanvasBitmap* pixels = GetCanvasBitmap(20, 10, nullptr);
    CanvasLayer layer;
    ASSERT_TRUE(layer.Construct());
    layer.SetBackgroundColor(static_cast<int>(0xFF336699));
    // Set before the bind so that both effects show: the pixels must take the colour already
    // chosen, and the dirty mark must be gone.
    layer.SetDirty(true);
    ASSERT_TRUE(layer.SetBitmap(pixels));
    EXPECT_FALSE(layer.IsCanvasDirty());
    // The layer draws into the caller's memory, never a copy.
    EXPECT_EQ(layer.GetBitmap()->GetBuffer(), pixels->GetBuffer());
    // The last pixel of the 20 x 10 bitmap shows that the paint reached the far corner.
    EXPECT_EQ(kavel_test::PixelAt(pixels, 19, 9), 0xFF336699u);
    // IsContainScreen asks whether the rectangle covers the whole layer, not whether it lies
    // inside it. An exact fit counts as covering; part does not cover the layer but does intersect
    // it.
    RectF all{0, 0, 20, 10}, bigger{-1, -1, 21, 10}, part{1, 1, 5, 5};
    EXPECT_TRUE(layer.IsContainScreen(&all));
    EXPECT_TRUE(layer.IsContainScreen(&bigger));
    EXPECT_FALSE(layer.IsContainScreen(&part));
    EXPECT_TRUE(layer.IsIntersectScreen(&part));
    // Right and bottom edges are exclusive: a rectangle starting at x = 20 shares no pixel with a
    // layer 20 wide.
    RectF touching{20, 0, 30, 10};
    EXPECT_FALSE(layer.IsIntersectScreen(&touching));

    layer.SetDirty(true);
    // Passing null detaches and succeeds. The dirty mark goes with the pixels, and no rectangle
    // intersects a layer without a bitmap. The caller still has to delete its own bitmap.
    EXPECT_TRUE(layer.SetBitmap(nullptr));
    EXPECT_EQ(layer.GetBitmap(), nullptr);
    EXPECT_FALSE(layer.IsCanvasDirty());
    EXPECT_FALSE(layer.IsIntersectScreen(&part));
    DeleteCanvasBitmap(pixels);
}

TEST(CanvasLayer, ColourAtAViewPosition) {
    Layer l(40, 30);
    SetPixel(l.bitmap(), 39, 29, 0xFF112233);
    SetPixel(l.bitmap(), 10, 5, 0x80402010);  // premultiplied at alpha 128
    SetPixel(l.bitmap(), 0, 0, 0xFFABCDEF);
    SetPixel(l.bitmap(), 25, 15, 0xFF010203);
    // A view position becomes a layer pixel by dividing by the zoom and adding the delta: at zoom
    // 2 with delta 5, (40, 20) gives (25, 15). Fractions are dropped, so 39.9 is still column 39,
    // while 40 is outside and gives 0. Alpha is divided out of the result: 0x40 at alpha 0x80 is
    // 64 * 255 / 128 = 127.5, returned as 0x80. At zoom 0 both the division and the delta are left
    // out.
    const struct {
        const char* name;
        float zoom, dx, dy, x, y;
        uint32_t expected;
    } cases[] = {
        {"last pixel", 1, 0, 0, 39.9f, 29.9f, 0xFF112233},
        {"right edge", 1, 0, 0, 40, 5, 0},
        {"bottom edge", 1, 0, 0, 5, 30, 0},
        {"left of the layer", 1, 0, 0, -0.5f, 5, 0},
        {"un-premultiplied", 1, 0, 0, 10.5f, 5.2f, 0x80804020},
        {"origin", 1, 0, 0, 0, 0, 0xFFABCDEF},
        {"zoomed and panned", 2, 5, 5, 40, 20, 0xFF010203},
        {"zoom 0 leaves the position", 0, 5, 5, 25, 15, 0xFF010203},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        l.layer.SetZoomRatio(c.zoom);
        l.layer.SetDeltaPosition(c.dx, c.dy);
        EXPECT_EQ(static_cast<uint32_t>(l.layer.GetColor(c.x, c.y)), c.expected);
    }
}

TEST(CanvasLayer, MergeCopiesOrBlendsWholePixelAreas) {
    CanvasBitmap* source = GetCanvasBitmap(32, 32, nullptr);
    Paint(source, 3);
    // Areas are {left, top, right, bottom}. Every case that draws covers 16 x 8 pixels once its
    // edges are cut, which the loop below relies on.
    const struct {
        const char* name;
        RectF from, to;
        bool replace, drawn;
    } cases[] = {
        {"replace", {4, 4, 20, 12}, {10, 2, 26, 10}, true, true},
        {"blend", {4, 4, 20, 12}, {10, 2, 26, 10}, false, true},
        {"edges cut to whole numbers",
         {4.7f, 4.9f, 20.2f, 12.9f},
         {10.9f, 2.5f, 26.99f, 10.1f},
         true,
         true},
        {"partly off the layer", {4, 4, 20, 12}, {30, 15, 46, 23}, true, true},
        {"blended partly off the layer", {4, 4, 20, 12}, {-6, -3, 10, 5}, false, true},
        {"source area leaving the source", {20, 28, 36, 36}, {2, 2, 18, 10}, true, true},
        {"outside the screen", {0, 0, 8, 8}, {40, 0, 48, 8}, true, false},
        {"touching the edge only", {0, 0, 8, 8}, {-8, 0, 0, 8}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Layer l(40, 20);
        l.layer.SetBackgroundColor(static_cast<int>(0x80100000));
        l.layer.ClearAll();
        const std::vector<uint8_t> before = Pixels(l.bitmap());
        // The background is read back from the layer, so the expected values start from the pixel
        // really stored and not from the colour that was set.
        const uint32_t paper = kavel_test::PixelAt(l.bitmap(), 0, 0);
        l.layer.MergeCanvasLayer(source, &c.from, &c.to, c.replace);
        // Only a merge that reaches the layer marks it dirty; one outside it or merely touching
        // its edge must leave both flag and pixels alone.
        EXPECT_EQ(l.layer.IsCanvasDirty(), c.drawn);
        if (!c.drawn) {
            EXPECT_TRUE(Pixels(l.bitmap()) == before);
            continue;
        }
        // Edges lose their fraction: 4.7 becomes 4 and 10.9 becomes 10, so pixels are moved whole
        // and never resampled.
        const int sx = int(c.from.left), sy = int(c.from.top);
        const int dx = int(c.to.left), dy = int(c.to.top);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x) {
                const bool inside = x >= dx && x < dx + 16 && y >= dy && y < dy + 8;
                uint32_t want = paper;
                if (inside) {
                    const int px = x - dx + sx, py = y - dy + sy;  // transparent off the source
                    // A target pixel whose source lies past the 32 x 32 bitmap counts as
                    // transparent. With from.left 20 and to.left 2, target column 14 asks for
                    // source column 32, so a replace writes 0 there instead of keeping the
                    // background.
                    const uint32_t s = px < 32 && py < 32 ? kavel_test::PixelAt(source, px, py) : 0;
                    want = s;
                    if (!c.replace) {  // source over the background, per channel
                        const uint32_t inv = 255 - (s >> 24);
                        want = 0;
                        for (int sh = 0; sh < 32; sh += 8) {
                            const uint32_t d = (paper >> sh) & 0xFF;
                            // Adding 128 and then folding in t >> 8 divides by 255 with rounding.
                            // For d = 128 and inv = 127, t is 16384 and the result is (16384 + 64)
                            // >> 8 = 64, against 63.75 exactly.
                            const uint32_t t = d * inv + 128;
                            want |= (((s >> sh) & 0xFF) + ((t + (t >> 8)) >> 8)) << sh;
                        }
                    }
                }
                const uint32_t got = kavel_test::PixelAt(l.bitmap(), x, y);
                // A replace is a plain copy and must match to the bit. A blend may round
                // differently, so each channel may be off by 1.
                if (c.replace) {
                    ASSERT_EQ(got, want) << x << ", " << y;
                } else {
                    for (int sh = 0; sh < 32; sh += 8)
                        ASSERT_NEAR(int((got >> sh) & 0xFF), int((want >> sh) & 0xFF), 1)
                            << x << ", " << y;
                }
            }
    }
    DeleteCanvasBitmap(source);
}

// A blended crop of an area with nothing drawn leaves the target as it is without drawing; the
// skip never changes what is drawn: with one dot inside the area, beside it (within reach of the
// scaling filter) or far from it, the target gets what it gets when a far pixel keeps the crop
// from being skipped.
TEST(CanvasLayer, BlendedCropOfAClearAreaChangesNothing) {
    const struct {
        const char* name;
        int x, y;  // the dot; -1: none
        bool changes;
    } cases[] = {
        {"clear", -1, -1, false},
        {"dot inside", 12, 8, true},
        {"dot beside the area", 24, 8, true},
        {"dot above the area", 12, 3, true},
        {"dot far away", 36, 26, false},
    };
    // Columns 8 to 23 and rows 4 to 11 are inside. The dots at x = 24 and y = 3 are the first
    // pixels outside, which smoothing at scale 2 can still pull into the result.
    const RectF area{8, 4, 24, 12};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both layers get the same content; the reference has one more pixel, placed where the
        // crop cannot pick it up.
        Layer ours(40, 30), reference(40, 30);
        for (Layer* l : {&ours, &reference}) {
            l->layer.SetBackgroundColor(0);
            l->layer.ClearAll();
            if (c.x >= 0) SetPixel(l->bitmap(), c.x, c.y, 0xFF3060C0);
        }
        SetPixel(reference.bitmap(), 39, 0, 0xFF010101);  // out of the crop's reach
        CanvasBitmap* target = GetCanvasBitmap(40, 20, nullptr);
        CanvasBitmap* want = GetCanvasBitmap(40, 20, nullptr);
        Paint(target, 4);
        // Both targets start from the same seed, so any difference between them comes from the
        // crops alone.
        Paint(want, 4);
        const std::vector<uint8_t> before = Pixels(target);
        // The last argument false asks for blending. The call returns true even when the area is
        // clear and nothing changes, so its result does not tell whether pixels were drawn.
        ASSERT_TRUE(ours.layer.CropBitmap(target, &area, 0, 0, 2, false));
        ASSERT_TRUE(reference.layer.CropBitmap(want, &area, 0, 0, 2, false));
        EXPECT_TRUE(Pixels(target) == Pixels(want));
        EXPECT_EQ(Pixels(target) != before, c.changes);
        DeleteCanvasBitmap(target);
        DeleteCanvasBitmap(want);
    }
}

TEST(CanvasLayer, CropCopiesAnAreaScaled) {
    Layer l(40, 30);
    Paint(l.bitmap(), 9);
    CanvasBitmap* target = GetCanvasBitmap(50, 50, nullptr);
    // Scale 1: rect's top-left corner lands at (x, y); the part off the layer is not drawn.
    RectF rect{-4, 10, 12, 40};
    ASSERT_TRUE(l.layer.CropBitmap(target, &rect, 3, 2, 1, true));
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x) {
            // Turns a target pixel back into the layer pixel shown there. Target (3, 2) stands for
            // layer (-4, 10), which is off the layer, so drawing starts at target (7, 2) with
            // layer (0, 10).
            const int lx = x - 3 - 4, ly = y - 2 + 10;  // layer pixel drawn here
            // The requested rectangle cut to the 40 x 30 layer; whatever falls outside keeps the
            // target's 0.
            const bool drawn = lx >= 0 && lx < 12 && ly >= 10 && ly < 30;
            ASSERT_EQ(kavel_test::PixelAt(target, x, y),
                      drawn ? kavel_test::PixelAt(l.bitmap(), lx, ly) : 0u)
                << x << ", " << y;
        }
    // Scale 2 over a flat area: every drawn pixel takes its colour, the area doubles.
    CanvasBitmap* flat = GetCanvasBitmap(50, 50, nullptr);
    Layer plain(40, 30);
    plain.layer.SetBackgroundColor(static_cast<int>(0xFF204060));
    plain.layer.ClearAll();
    RectF quarter{0, 0, 10, 10};
    // Across and down have scales of their own, 2 and 3, so the 10 x 10 area fills 20 x 30 and its
    // last pixel is (19, 29). The checks for untouched pixels start at column 21 and row 31,
    // leaving one pixel for smoothing at the edge.
    ASSERT_TRUE(plain.layer.CropBitmapR(flat, &quarter, 0, 0, 2, 3, true));
    EXPECT_EQ(kavel_test::PixelAt(flat, 19, 29), 0xFF204060u);
    EXPECT_EQ(kavel_test::PixelAt(flat, 10, 10), 0xFF204060u);
    EXPECT_EQ(kavel_test::PixelAt(flat, 21, 10), 0u);
    EXPECT_EQ(kavel_test::PixelAt(flat, 10, 31), 0u);
    // Nothing to copy.
    RectF off{40, 0, 50, 10};
    // The area starts at x = 40, just past the last column, so nothing is left after cutting it to
    // the layer. Unlike a clear area, this is reported as a failure.
    EXPECT_FALSE(l.layer.CropBitmap(target, &off, 0, 0, 1, true));
    EXPECT_FALSE(l.layer.CropBitmap(nullptr, &quarter, 0, 0, 1, true));
    DeleteCanvasBitmap(flat);
    DeleteCanvasBitmap(target);
}

TEST(CanvasLayer, StoreBitmapRectWritesRawRowsAndReportsEveryFailure) {
    kavel_test::TempDir dir;
    Layer l(20, 10);
    Paint(l.bitmap(), 1);
    // Right and bottom are exclusive, so this is 6 x 5 pixels, or 120 bytes at 4 bytes each.
    Orvi::Rect rect{3, 2, 9, 7};
    const std::string path = dir / "undo.raw";
    ASSERT_TRUE(l.layer.StoreBitmapRect(&rect, path.c_str()));
    const std::vector<uint8_t> bytes = kavel_test::ReadBytes(path);
    // The exact size shows that the file has no header and no row padding; pixel (x, y) of the
    // area sits at byte (y * 6 + x) * 4.
    ASSERT_EQ(bytes.size(), 6u * 5 * 4);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            uint32_t v;
            std::memcpy(&v, bytes.data() + (y * 6 + x) * 4, 4);
            ASSERT_EQ(v, kavel_test::PixelAt(l.bitmap(), x + 3, y + 2));
        }
    // Areas that leave the 20 x 10 layer are refused and not cut to fit. On Linux /dev/full opens
    // normally but every write to it fails for lack of space, so errors that appear only while
    // writing or closing have to be reported too.
    const struct {
        const char* name;
        Orvi::Rect rect;
        std::string path;
    } refused[] = {
        {"past the right edge", {0, 0, 21, 5}, dir / "a"},
        {"above the top", {0, -1, 5, 5}, dir / "b"},
        {"past the bottom", {0, 0, 5, 11}, dir / "c"},
        {"inverted", {5, 0, 2, 5}, dir / "d"},
        {"a folder that does not exist", {0, 0, 5, 5}, dir / "none/e"},
        {"a full disk", {0, 0, 20, 10}, "/dev/full"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(l.layer.StoreBitmapRect(&c.rect, c.path.c_str()));
    }
    EXPECT_FALSE(l.layer.StoreBitmapRect(nullptr, path.c_str()));
    EXPECT_FALSE(l.layer.StoreBitmapRect(&rect, nullptr));
}

TEST(CanvasLayer, CacheFileNamesFollowTheLayerId) {
    LayerNotePage p;
    const struct {
        int number;
        const char* name;
    } cases[] = {{0, "bitmap_0000.bin"}, {3, "bitmap_0003.bin"}, {12345, "bitmap_12345.bin"}};
    Layer l(8, 8, &p);
    char name[CanvasLayer::kNameBufferSize];
    EXPECT_FALSE(l.layer.GetScreenCacheFileName(0, name));  // no page yet
    // Returns false, as nothing is stored, but still attaches the page, which is what the names
    // below depend on.
    l.layer.LoadCache(p.page, false);
    for (const auto& c : cases) {
        // Numbers are padded to four digits and longer ones are kept whole, so 12345 is not cut.
        ASSERT_TRUE(l.layer.GetScreenCacheFileName(c.number, name));
        EXPECT_EQ(std::string(name), p.File(c.name));
    }
    ASSERT_TRUE(l.layer.GetScreenCacheEditTimeFileName(name));
    EXPECT_EQ(std::string(name), p.File("CACHE_EDIT_TIME.bin"));
    EXPECT_FALSE(l.layer.GetScreenCacheFileName(0, nullptr));

    // A layer's own store uses its id.
    for (int id : {3, 12345}) {
        Layer layer(8, 8, &p, id);
        layer.layer.LoadCache(p.page, false);
        ASSERT_TRUE(layer.layer.StoreBitmap(layer.bitmap()));
        EXPECT_TRUE(fs::exists(p.File(id == 3 ? "bitmap_0003.bin" : "bitmap_12345.bin")));
    }

    // A folder whose names do not fit the buffer fails, writing nothing past it.
    Layer deep(8, 8);
    // This path is longer than the name buffer, so no file name can be formed for the layer.
    deep.layer.SetPageFilePath(Str("/canvas/" + std::string(1100, 'x')).get());
    deep.layer.LoadCache(p.page, false);
    // Sixteen marked bytes follow the space the layer may use; any '#' that changes shows a write
    // past the end.
    std::vector<char> guarded(CanvasLayer::kNameBufferSize + 16, '#');
    EXPECT_FALSE(deep.layer.GetScreenCacheFileName(0, guarded.data()));
    for (size_t i = CanvasLayer::kNameBufferSize; i < guarded.size(); ++i)
        ASSERT_EQ(guarded[i], '#');
    // A store needs the same names, so it fails as well.
    EXPECT_FALSE(deep.layer.StoreBitmap(deep.bitmap()));
}

TEST(CanvasLayer, StoredCacheReopensWhole) {
    LayerNotePage p;
    Layer a(64, 64, &p);
    // The call fails but leaves the page attached, and the flush below needs it.
    EXPECT_FALSE(a.layer.LoadCache(p.page, true));  // nothing stored yet
    Paint(a.bitmap(), 5);
    // The picture stands for the page's drawing.
    a.layer.SetDrawnFromPage(true);
    a.layer.SetDirty(true);
    ASSERT_TRUE(a.layer.FlushUnstoredBitmap());
    EXPECT_FALSE(a.layer.IsCanvasDirty());
    // The edit-time file holds the page's time, 8 bytes little-endian, and its seal.
    const std::vector<uint8_t> stamp = kavel_test::ReadBytes(p.File("CACHE_EDIT_TIME.bin"));
    // Eight bytes of time and eight of seal.
    ASSERT_EQ(stamp.size(), 16u);
    int64_t value = 0;
    // Reading from the highest byte down gives the value on a host of any byte order: bytes 01 02
    // followed by zeros become 0x0201.
    for (int i = 7; i >= 0; --i) value = value << 8 | stamp[i];
    EXPECT_EQ(value, p.page->GetLastEditedTime());
    // No store leaves its temporaries behind.
    for (auto& e : fs::directory_iterator(p.folder))
        EXPECT_EQ(e.path().extension(), e.is_directory() ? "" : ".bin") << e.path();

    Layer b(64, 64, &p);
    // Set so that the check after the load proves the load itself cleared it.
    b.layer.SetDirty(true);
    ASSERT_TRUE(b.layer.LoadCache(p.page, true));
    EXPECT_FALSE(b.layer.IsCanvasDirty());
    EXPECT_TRUE(b.layer.IsDrawnFromPage());
    EXPECT_TRUE(LooksLike(Pixels(b.bitmap()), Pixels(a.bitmap())));
    // The same through the two-step load of the page-loading thread.
    Layer c(64, 64, &p);
    // With false, LoadCache attaches the page and tests the stamp but reads no pixels; LoadBitmap
    // then does the decoding.
    ASSERT_TRUE(c.layer.LoadCache(p.page, false));
    ASSERT_TRUE(c.layer.LoadBitmap());
    EXPECT_TRUE(LooksLike(Pixels(c.bitmap()), Pixels(a.bitmap())));
    // A cancel with no load running has no effect on the next one.
    EXPECT_TRUE(c.layer.CancelLoadBitmap());
    // Wiped so that the next comparison can succeed only if the second load really wrote the
    // pixels.
    c.layer.ClearAll();
    ASSERT_TRUE(c.layer.LoadBitmap());
    EXPECT_TRUE(LooksLike(Pixels(c.bitmap()), Pixels(a.bitmap())));
    // Detaching the page only forgets it.
    EXPECT_FALSE(c.layer.LoadCache(nullptr, true));
    EXPECT_TRUE(fs::exists(p.File("bitmap_0000.bin")));
}

// A caller's stop, asked as the decode is about to begin, refuses the read and leaves the bitmap
// as it was; a stop that says go changes nothing.
TEST(CanvasLayer, ACallersStopRefusesTheDecodeBeforeItWritesAPixel) {
    LayerNotePage p;
    Layer a(64, 64, &p);
    // Called for its side effect of attaching the page, without which the flush would have nowhere
    // to store.
    a.layer.LoadCache(p.page, false);
    Paint(a.bitmap(), 5);
    a.layer.SetDrawnFromPage(true);
    a.layer.SetDirty(true);
    ASSERT_TRUE(a.layer.FlushUnstoredBitmap());
    for (const bool stop : {true, false}) {
        Layer b(64, 64, &p);
        b.layer.ClearAll();
        const std::vector<uint8_t> blank = Pixels(b.bitmap());
        ASSERT_TRUE(b.layer.LoadCache(p.page, false));
        CanvasLayer::CacheReadFacts facts;
        // Fills in what DecodeCache needs to read this layer's cache. The test then adds its own
        // stop before the decode.
        b.layer.ReadCacheFacts(&facts);
        bool answer = stop;
        int asked = 0;
        // The stop is a plain function pointer, so its lambda can capture nothing; the answer and
        // the counter reach it through the void* context. Both live on this stack frame and must
        // outlast the DecodeCache call.
        struct Ask {
            bool* answer;
            int* asked;
        } ask{&answer, &asked};
        facts.stop = [](void* context) {
            auto* a = static_cast<Ask*>(context);
            ++*a->asked;
            return *a->answer;
        };
        facts.stopContext = &ask;
        EXPECT_EQ(b.layer.DecodeCache(facts, b.bitmap(), "test"), !stop);
        // The question is put exactly once, whichever answer it gets.
        EXPECT_EQ(asked, 1);
        if (stop)
            EXPECT_TRUE(Pixels(b.bitmap()) == blank);
        else
            EXPECT_TRUE(LooksLike(Pixels(b.bitmap()), Pixels(a.bitmap())));
    }
}

TEST(CanvasLayer, EditTimeDecidesWhetherTheCacheIsValid) {
    LayerNotePage p;
    {
        Layer a(64, 64, &p);
        a.layer.LoadCache(p.page, false);
        Paint(a.bitmap(), 2);
        ASSERT_TRUE(a.layer.StoreBitmap(a.bitmap()));
    }
    const std::vector<uint8_t> sealed = kavel_test::ReadBytes(p.File("CACHE_EDIT_TIME.bin"));
    ASSERT_EQ(sealed.size(), 16u);
    // Flips the lowest bit of one byte. Offset 0 falls in the time and offset 12 in the seal, so
    // each half can be damaged while the other still matches.
    auto changed = [&](size_t at) {
        std::vector<uint8_t> b = sealed;
        b[at] ^= 0x01;
        return b;
    };
    // A null line means that no log message is checked. The picture file is intact in every case,
    // so the stamp alone decides the outcome.
    const struct {
        const char* name;
        bool present;
        std::vector<uint8_t> bytes;
        bool valid;
        const char* line;
    } cases[] = {
        {"current", true, sealed, true, nullptr},
        {"stale", true, changed(0), false, "CanvasLayer: Cache is not valid"},
        {"missing", false, {}, false, "LoadCache: Failed to open cache edit file"},
        {"empty", true, {}, false, "LoadCache: cache edit file is not 16 bytes"},
        {"cut short",
         true,
         {sealed.begin(), sealed.end() - 1},
         false,
         "LoadCache: cache edit file is not 16 bytes"},
        {"too long", true,
         [&] {
             auto b = sealed;
             b.push_back(0);
             return b;
         }(),
         false, "LoadCache: cache edit file is not 16 bytes"},
        // The page's own time without this machine's seal: a stamp made anywhere else.
        {"the time alone",
         true,
         {sealed.begin(), sealed.begin() + 8},
         false,
         "LoadCache: cache edit file is not 16 bytes"},
        {"another seal", true, changed(12), false,
         "CanvasLayer: Cache is not valid (not sealed here)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The file of the previous case is removed first, so that "missing" really finds none.
        fs::remove(p.File("CACHE_EDIT_TIME.bin"));
        if (c.present) kavel_test::WriteBytes(p.File("CACHE_EDIT_TIME.bin"), c.bytes);
        Layer l(64, 64, &p);
        l.layer.SetBackgroundColor(static_cast<int>(0xFF00FF00));
        l.layer.ClearAll();
        // Starting dirty makes the verdict visible: a valid cache clears the mark and a refused
        // one leaves it, so the layer is still known to need storing.
        l.layer.SetDirty(true);
        const std::vector<uint8_t> before = Pixels(l.bitmap());
        LogCapture capture(3);
        EXPECT_EQ(l.layer.LoadCache(p.page, false), c.valid);
        if (c.line) {
            EXPECT_TRUE(LogCapture::Has(c.line));
        }
        EXPECT_EQ(l.layer.IsCanvasDirty(), !c.valid);
        // Testing the cache never touches the layer.
        EXPECT_TRUE(Pixels(l.bitmap()) == before);
    }
}

TEST(CanvasLayer, DamagedOrMismatchedPicturesAreNotLoaded) {
    LayerNotePage p;
    {
        Layer a(64, 64, &p);
        a.layer.LoadCache(p.page, false);
        Paint(a.bitmap(), 4);
        ASSERT_TRUE(a.layer.StoreBitmap(a.bitmap()));
    }
    const std::vector<uint8_t> good = kavel_test::ReadBytes(p.File("bitmap_0000.bin"));
    // Overwrites four bytes with v, lowest byte first, as the file's size fields are laid out.
    auto le32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    // The picture file is a 4-byte header size, the header, a 4-byte picture size, the picture,
    // and a seal at the end. The cases below find their offsets from the size read here.
    uint32_t header = 0;
    for (int i = 3; i >= 0; --i) header = header << 8 | good[i];
    // Ensures the file reaches past both size fields, so the edits below stay inside the vector.
    ASSERT_LT(header + 8, good.size());
    const struct {
        const char* name;
        std::function<std::vector<uint8_t>()> make;
    } cases[] = {
        {"empty", [] { return std::vector<uint8_t>{}; }},
        {"cut in the header",
         [&] { return std::vector<uint8_t>(good.begin(), good.begin() + 2 + header / 2); }},
        {"cut in the picture", [&] { return std::vector<uint8_t>(good.begin(), good.end() - 1); }},
        {"a byte too many",
         [&] {
             auto b = good;
             b.push_back(0);
             return b;
         }},
        {"huge header size",
         [&] {
             auto b = good;
             le32(b, 0, 0x7FFFFFF0);
             return b;
         }},
        {"huge picture size",
         [&] {
             auto b = good;
             // A value this close to the 32-bit limit wraps when an offset is added in 32 bits:
             // 0xFFFFFFF0 + 16 is 0. A length test done that way would accept it.
             le32(b, 4 + header, 0xFFFFFFF0);
             return b;
         }},
        {"zero picture size",
         [&] {
             auto b = good;
             le32(b, 4 + header, 0);
             return b;
         }},
        {"scrambled picture",
         [&] {
             auto b = good;
             // The length and both size fields stay right, so only the content can give the damage
             // away.
             for (size_t i = 8 + header; i < b.size(); i += 3) b[i] ^= 0x5A;
             return b;
         }},
        // The picture decodes whole; only its seal says it is not the one stored here.
        {"a seal of other bytes",
         [&] {
             auto b = good;
             b.back() ^= 0x01;
             return b;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The edit-time file stays valid throughout, so a refusal can come only from the picture
        // file.
        kavel_test::WriteBytes(p.File("bitmap_0000.bin"), c.make());
        Layer l(64, 64, &p);
        l.layer.SetBackgroundColor(static_cast<int>(0xFF0000FF));
        l.layer.ClearAll();
        const std::vector<uint8_t> before = Pixels(l.bitmap());
        EXPECT_FALSE(l.layer.LoadCache(p.page, true));
        // A refused picture must not leave part of itself behind; the layer still shows its
        // background.
        EXPECT_TRUE(Pixels(l.bitmap()) == before);
    }

    // A picture of another size fails to load; the layer is left for the redraw.
    kavel_test::WriteBytes(p.File("bitmap_0000.bin"), good);
    // One size is half as wide and the other a single row taller, so even a near miss is refused
    // instead of being stretched or cut.
    for (auto [w, h] : {std::pair{32, 64}, std::pair{64, 65}}) {
        Layer l(w, h, &p);
        l.layer.ClearAll();
        const std::vector<uint8_t> before = Pixels(l.bitmap());
        EXPECT_FALSE(l.layer.LoadCache(p.page, true)) << w << " x " << h;
        EXPECT_TRUE(Pixels(l.bitmap()) == before);
    }
}

// The steps of a store, in order.
const char* const kStoreSteps[] = {"remove-edit-time", "write-image",      "write-edit-time",
                                   "rename-image",     "rename-edit-time", "stored"};
// Index into kStoreSteps of the step where StopHook kills the process; -1 switches it off.
int g_stopAt = -1;
// The same for FailHook, which makes the step fail while the process goes on.
int g_failAt = -1;
// SIGKILL cannot be caught, so no destructor or cleanup runs and the folder stays just as the
// store left it at that step.
bool StopHook(const char* step) {
    if (g_stopAt >= 0 && std::strcmp(step, kStoreSteps[g_stopAt]) == 0) ::raise(SIGKILL);
    return true;
}
// False makes the named step fail; true lets the store continue.
bool FailHook(const char* step) {
    return !(g_failAt >= 0 && std::strcmp(step, kStoreSteps[g_failAt]) == 0);
}
// The hook is shared by the whole process. Resetting it in a destructor also covers a test left
// early by a failed ASSERT, so later tests run without it.
struct HookReset {
    ~HookReset() { Orvi::Engine::SetFaultHook(nullptr); }
};

TEST(CanvasLayer, FlushKeepsALayerDirtyUntilItIsStored) {
    LayerNotePage p;
    Layer l(64, 64, &p);
    l.layer.LoadCache(p.page, false);
    l.layer.SetDrawnFromPage(true);
    // A clean layer writes nothing.
    EXPECT_FALSE(l.layer.FlushUnstoredBitmap());
    EXPECT_FALSE(fs::exists(p.File("bitmap_0000.bin")));

    HookReset reset;
    Orvi::Engine::SetFaultHook(FailHook);
    // Covers the five steps that do work; "stored", the last entry, marks the end. Failing at the
    // fifth leaves the new picture renamed but without its stamp, which still must not load.
    for (int step = 0; step < 5; ++step) {
        SCOPED_TRACE(kStoreSteps[step]);
        g_failAt = step;
        Paint(l.bitmap(), step);
        l.layer.SetDirty(true);
        EXPECT_FALSE(l.layer.FlushUnstoredBitmap());
        EXPECT_TRUE(l.layer.IsCanvasDirty());
        // What is left is refused, and no temporary stays.
        Layer check(64, 64, &p);
        EXPECT_FALSE(check.layer.LoadCache(p.page, true));
        for (auto& e : fs::directory_iterator(p.folder))
            EXPECT_NE(e.path().extension(), ".tmp") << e.path();
    }
    // With the failure switched off the same dirty layer can be flushed, which shows that the
    // failed attempts lost nothing.
    g_failAt = -1;
    EXPECT_TRUE(l.layer.FlushUnstoredBitmap());
    EXPECT_FALSE(l.layer.IsCanvasDirty());
    Layer check(64, 64, &p);
    EXPECT_TRUE(check.layer.LoadCache(p.page, true));
    EXPECT_TRUE(LooksLike(Pixels(check.bitmap()), Pixels(l.bitmap())));

    // A folder that is gone fails the store the same way.
    l.layer.SetDirty(true);
    fs::remove_all(p.folder);
    EXPECT_FALSE(l.layer.FlushUnstoredBitmap());
    EXPECT_TRUE(l.layer.IsCanvasDirty());
}

// Runs fn in a child process; true when the child was killed by SIGKILL.
template <class Fn>
bool KilledChild(Fn fn) {
    // The codec's idle encoders own worker threads that a child would not have.
    tovric::ReleaseIdleTovricWriters();
    // The child works on a copy of this process's memory but on the same files. What fn sets, the
    // hook and g_stopAt included, is gone with the child, while its changes to the folder remain
    // for the parent to inspect.
    const pid_t pid = ::fork();
    if (pid == 0) {
        fn();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child that finishes fn exits normally and gives false, so a hook that never fired fails
    // the test.
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

TEST(CanvasLayer, AStoreKilledAtAnyStepNeverShowsOtherPixels) {
    // Unlike the failure test this includes "stored", where the work is complete and the kill must
    // cost nothing.
    for (int step = 0; step < 6; ++step) {
        SCOPED_TRACE(kStoreSteps[step]);
        LayerNotePage p;
        Layer l(64, 64, &p);
        l.layer.LoadCache(p.page, false);
        Paint(l.bitmap(), 1);
        // Puts a valid older picture in place first; that is the one a killed store could wrongly
        // bring back.
        ASSERT_TRUE(l.layer.StoreBitmap(l.bitmap()));
        // The page changes and the layer with it; the store of the new picture is killed.
        p.Edit();
        Paint(l.bitmap(), 2);
        const std::vector<uint8_t> next = Pixels(l.bitmap());
        // Only the child gets the hook, so the parent's own store further down runs undisturbed.
        EXPECT_TRUE(KilledChild([&] {
            g_stopAt = step;
            Orvi::Engine::SetFaultHook(StopHook);
            l.layer.StoreBitmap(l.bitmap());
        }));
        Layer reopened(64, 64, &p);
        reopened.layer.ClearAll();
        const std::vector<uint8_t> blank = Pixels(reopened.bitmap());
        const bool valid = reopened.layer.LoadCache(p.page, true);
        // Either the new picture in full or the untouched blank is accepted; the older picture
        // under the new page time would fail here.
        EXPECT_TRUE(valid ? LooksLike(Pixels(reopened.bitmap()), next)
                          : Pixels(reopened.bitmap()) == blank);
        // The stamp is removed first and renamed into place last, so in between no stamp vouches
        // for the picture. If the kill at the first step leaves the old stamp, the page's edit has
        // already made it stale.
        EXPECT_EQ(valid, step == 5);  // only a finished store is taken
        // The next store replaces whatever the killed one left.
        ASSERT_TRUE(l.layer.StoreBitmap(l.bitmap()));
        Layer again(64, 64, &p);
        ASSERT_TRUE(again.layer.LoadCache(p.page, true));
        EXPECT_TRUE(LooksLike(Pixels(again.bitmap()), next));
    }
}

TEST(CanvasLayer, RemoveAllCacheDeletesTheCacheFilesOnly) {
    LayerNotePage p;
    Layer l(16, 16, &p);
    l.layer.LoadCache(p.page, false);
    // The number in bitmap_-001.bin is -1, the id a new layer has, padded to four characters.
    // Temporaries of a broken-off store count as cache files too.
    const std::vector<std::string> cache = {
        "bitmap_0000.bin",     "bitmap_0003.bin",     "bitmap_12345.bin",       "bitmap_-001.bin",
        "CACHE_EDIT_TIME.bin", "bitmap_0000.bin.tmp", "CACHE_EDIT_TIME.bin.tmp"};
    // Near misses: too few digits, letters for digits, another extension, and cache-like names
    // inside the history folder, which is not searched.
    const std::vector<std::string> others = {
        "notes.txt",       "bitmap_12.bin",           "bitmap_abcd.bin",
        "bitmap_0000.png", "history/bitmap_0000.bin", "history/undo_1.raw"};
    // The contents are no valid cache, so the files are chosen by name alone.
    for (const auto& n : cache) kavel_test::WriteFile(p.File(n), "x");
    for (const auto& n : others) kavel_test::WriteFile(p.File(n), "x");
    fs::create_directory(p.File("bitmap_0001.bin"));  // a folder under a cache name stays
    l.layer.RemoveAllCache();
    for (const auto& n : cache) EXPECT_FALSE(fs::exists(p.File(n))) << n;
    for (const auto& n : others) EXPECT_TRUE(fs::exists(p.File(n))) << n;
    EXPECT_TRUE(fs::is_directory(p.File("bitmap_0001.bin")));

    // A link under a cache name is removed as a link; what it points to stays.
    kavel_test::TempDir outside;
    kavel_test::WriteFile(outside / "keep.bin", "keep");
    fs::create_symlink(outside / "keep.bin", p.File("bitmap_0000.bin"));
    l.layer.RemoveAllCache();
    // symlink_status looks at the link itself. Following it would also report nothing if the link
    // were left and its target deleted.
    EXPECT_FALSE(fs::exists(fs::symlink_status(p.File("bitmap_0000.bin"))));
    EXPECT_EQ(kavel_test::ReadFile(outside / "keep.bin"), "keep");

    // Without a page nothing happens.
    Layer none(16, 16, &p);
    kavel_test::WriteFile(p.File("CACHE_EDIT_TIME.bin"), "x");
    // This layer knows the folder path but never called LoadCache, so it has no page and must not
    // delete anything.
    none.layer.RemoveAllCache();
    EXPECT_TRUE(fs::exists(p.File("CACHE_EDIT_TIME.bin")));
}

// An event at (x, y) with the given history.
struct LayerEvent {
    PenEvent e;
    LayerEvent(int action, float x, float y, std::vector<std::pair<float, float>> history = {},
               int64_t time = 1000) {
        EXPECT_TRUE(
            e.Construct(action, PenEvent::TOOLTYPE_ERASER, 500, time, x, y, x, y, 0.5f, 0, 0));
        // History points are added in the given order, so getHistoricalX(0) is the first pair.
        for (auto [hx, hy] : history) e.addBatch(time, hx, hy, 0.25f, 0, 0);
    }
};

TEST(CanvasLayer, EraserStrokesAreRecordedInPageCoordinates) {
    Layer l(200, 100);
    Orvi::String name;
    name.Construct("Eraser");
    l.layer.SetEraserName(&name);
    l.layer.SetEraserSize(10);
    l.layer.SetBackgroundColor(static_cast<int>(0xFFFFFFFF));
    l.layer.ClearAll();
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) SetPixel(l.bitmap(), x, y, 0xFF000000);
    // The view shows the page at zoom 2 from (10, 5).
    l.layer.SetZoomRatio(2);
    l.layer.SetDeltaPosition(10, 5);

    RectF dirty, total;
    LayerEvent down(PenEvent::ACTION_DOWN, 20, 40);
    l.layer.OnTouchEraser(&down.e, &dirty);
    EXPECT_TRUE(l.layer.IsCanvasDirty());
    // The position is changed to page coordinates for the work, so it has to be put back: the
    // event belongs to the caller.
    EXPECT_EQ(down.e.getX(), 20);  // unscaled again afterwards
    LayerEvent move(PenEvent::ACTION_MOVE, 220, 40, {{120, 40}, {220, 40}});
    l.layer.OnTouchEraser(&move.e, &dirty);
    EXPECT_EQ(move.e.getHistoricalX(0), 120);
    EXPECT_EQ(move.e.getX(), 220);
    // Page points (20, 25), (70, 25), (120, 25): erased from 20 to the last midpoint 95, widened
    // by 5 and whole pixels.
    EXPECT_EQ(dirty.left, 15);
    EXPECT_EQ(dirty.top, 20);
    EXPECT_EQ(dirty.right, 100);
    EXPECT_EQ(dirty.bottom, 30);
    // With a size of 10 the eraser reaches 5 to each side of y = 25. Rows 25 and 27 are erased and
    // row 35 is not. Column 110 lies past the last midpoint plus 5, which is 100, so it stays
    // black until the stroke goes on.
    EXPECT_EQ(kavel_test::PixelAt(l.bitmap(), 40, 25), 0xFFFFFFFFu);
    EXPECT_EQ(kavel_test::PixelAt(l.bitmap(), 90, 27), 0xFFFFFFFFu);
    EXPECT_EQ(kavel_test::PixelAt(l.bitmap(), 40, 35), 0xFF000000u);
    EXPECT_EQ(kavel_test::PixelAt(l.bitmap(), 110, 25), 0xFF000000u);

    LayerEvent cancel(PenEvent::ACTION_CANCEL, 300, 90);
    l.layer.OnTouchEraser(&cancel.e, &dirty);
    EXPECT_EQ(cancel.e.getX(), 300);

    Orvi::ObjectBase* object = nullptr;
    // Hands the finished stroke to the caller, which is why the test deletes it.
    ASSERT_TRUE(l.layer.GetStrokeInfo(&object, &total));
    auto* stroke = static_cast<Orvi::ObjectStroke*>(object);
    EXPECT_EQ(kavel_test::Utf8(stroke->GetPenName()), "Eraser");
    EXPECT_EQ(stroke->GetPenSize(), 10);
    EXPECT_EQ(stroke->GetToolType(), Orvi::ObjectStroke::TOOL_TYPE_ERASER);
    // Down, the move's history and current point, and the cancel's extra point at the last one.
    const float xs[] = {20, 70, 120, 120, 120};
    ASSERT_EQ(stroke->GetPointCount(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(stroke->GetPoint()[i].x, xs[i]) << i;
        EXPECT_EQ(stroke->GetPoint()[i].y, 25) << i;
    }
    // The extra point repeats the pressure of the point before it as well as its position.
    EXPECT_EQ(stroke->GetPressure()[4], stroke->GetPressure()[3]);
    EXPECT_EQ(stroke->GetTimeStamp()[0], 1000);
    // The same bounds as after the move: the cancel at (300, 90) added nothing to the erased area.
    EXPECT_EQ(total.left, 15);
    EXPECT_EQ(total.right, 100);
    delete stroke;
    EXPECT_FALSE(l.layer.GetStrokeInfo(nullptr, nullptr));

    // Without a stroke begun, moves erase nothing.
    const std::vector<uint8_t> before = Pixels(l.bitmap());
    // The earlier stroke has ended and no down event came before this move, so nothing is drawn
    // even though the event itself is valid.
    l.layer.OnTouchEraser(&move.e, &dirty);
    EXPECT_TRUE(Pixels(l.bitmap()) == before);
}

TEST(CanvasLayer, CancellingALoadFromAnotherThread) {
    // Much larger than the other tests' pages, which gives a cancel more time to arrive in the
    // middle of a load.
    LayerNotePage p(540, 960);
    Layer a(540, 960, &p);
    a.layer.LoadCache(p.page, false);
    Paint(a.bitmap(), 6);
    ASSERT_TRUE(a.layer.StoreBitmap(a.bitmap()));
    // Loads race with cancels: each ends either whole or failed, never with other pixels.
    for (int round = 0; round < 2; ++round) {
        Layer b(540, 960, &p);
        b.layer.ClearAll();
        const std::vector<uint8_t> blank = Pixels(b.bitmap());
        std::atomic<bool> done{false};
        std::thread canceller([&] {
            // Cancels without pause, as the test cannot know when the decode starts. Either result
            // of the load is therefore allowed.
            while (!done) {
                b.layer.CancelLoadBitmap();
                std::this_thread::yield();
            }
        });
        const bool ok = b.layer.LoadCache(p.page, true);
        done = true;
        // Joined before any pixel is compared and before the last load, which must run with no
        // cancel behind it.
        canceller.join();
        // The return value has to agree with the pixels in both directions: success with a partial
        // picture is as wrong as failure with a whole one.
        EXPECT_EQ(LooksLike(Pixels(b.bitmap()), Pixels(a.bitmap())), ok);
        if (!ok) {
            EXPECT_TRUE(Pixels(b.bitmap()) == blank);
        }
        // The cancel does not outlive its load.
        EXPECT_TRUE(b.layer.LoadBitmap());
        EXPECT_TRUE(LooksLike(Pixels(b.bitmap()), Pixels(a.bitmap())));
    }
}

}  // namespace
