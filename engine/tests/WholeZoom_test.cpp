/*
 * Checks that ComposeWholeZoom gives, pixel for pixel, the frame cairo gives when it paints the
 * same layers scaled. Layers are painted with patterns that mix opaque, translucent and clear
 * pixels, then composed once through CanvasLayer as the reference and again through the function
 * under check, whole and in bands of rows. Sources go in from the bottom layer up, in the same
 * order on both paths. A second check passes input that must be refused and looks for any pixel
 * written regardless.
 */
#include "Canvas/PixelOver/WholeZoom.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Canvas/CanvasLayer/CanvasLayer.h"
#include "orvi/CanvasBitmap.h"

namespace {

using Orvi::CanvasBitmap;
using Orvi::CanvasLayer;
using Orvi::RectF;

// Bitmaps have to be released through DeleteCanvasBitmap, so the smart pointer calls that in place
// of plain delete.
struct BitmapDeleter {
    void operator()(CanvasBitmap* b) const { DeleteCanvasBitmap(b); }
};
using BitmapPtr = std::unique_ptr<CanvasBitmap, BitmapDeleter>;

// The row offset is counted in bytes, so it is added before the cast to 32-bit pixels. Widening y
// first keeps the product out of int.
uint32_t* Row(CanvasBitmap* b, int y) {
    return reinterpret_cast<uint32_t*>(b->Lock() + size_t(y) * b->GetRowBytes());
}

// Cairo expects colour channels already multiplied by alpha, so none may exceed it. The division
// drops the fraction: alpha 128 with red and green 255 gives 0x80808000.
uint32_t Premultiplied(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return a << 24 | (r * a / 255) << 16 | (g * a / 255) << 8 | (b * a / 255);
}

// The bottom layer of a page: opaque paper with detail, a few translucent pixels, a clear
// block and clear pixels along its right edge (what a page of a transparent background holds).
void PaintPaper(CanvasBitmap* b) {
    for (int y = 0; y < b->GetHeight(); ++y)
        for (int x = 0; x < b->GetWidth(); ++x) {
            uint32_t v =
                Premultiplied(255, (x * 37 + y * 11) & 0xFF, (x * y) & 0xFF, (200 + x - y) & 0xFF);
            // Later rules override earlier ones: translucent pixels, with alpha from 90 to 153,
            // replace the opaque paper, and the clear block and right column replace both.
            if ((x * 7 + y * 3) % 11 == 0) v = Premultiplied(90 + (x & 63), 250, 10, x & 0xFF);
            if ((x >= 5 && x < 12 && y >= 4 && y < 9) || x == b->GetWidth() - 1) v = 0;
            Row(b, y)[x] = v;
        }
    // The pixels were written without cairo's knowledge, so it must be told before it uses the
    // surface as a source.
    cairo_surface_mark_dirty(b->surface);
}

// An upper layer: clear but for translucent and opaque strokes, one of them along the top and
// left edges, and single pixels in the corners.
void PaintStrokes(CanvasBitmap* b, int seed) {
    std::memset(b->Lock(), 0, size_t(b->GetRowBytes()) * b->GetHeight());
    const int w = b->GetWidth(), h = b->GetHeight();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The stroke is 5 pixels wide, shifts 2 columns a row and starts again at the left
            // when it passes the width. The seed moves it, so that two upper layers do not
            // coincide.
            const bool diagonal = std::abs(x - (y * 2 + seed) % w) < 3;
            const bool edge = y == 0 || x == 0;
            if (diagonal) Row(b, y)[x] = Premultiplied(40 + (y * 13 + seed) % 200, 20, 80, 220);
            // Comes after the diagonal and so wins where they cross. One pixel in three is left
            // out along the edge, which puts opaque pixels beside others.
            if (edge && (x + y + seed) % 3 != 0) Row(b, y)[x] = Premultiplied(255, 0, 128, 0);
        }
    // The corners are set last, over whatever the strokes left there, so errors at the frame's
    // limits show up.
    Row(b, h - 1)[w - 1] = Premultiplied(128, 255, 255, 0);
    Row(b, h - 1)[0] = Premultiplied(255, 255, 0, 255);
    // With so little alpha the red channel is just 200 * 7 / 255 = 5, where a rounding difference
    // in blending would show easily.
    Row(b, 0)[w - 1] = Premultiplied(7, 200, 0, 0);
    cairo_surface_mark_dirty(b->surface);
}

// A layer over pixels of its own, as the canvas keeps its layers.
struct TestLayer {
    // Declared before the layer and so destroyed after it: the layer works on these pixels but
    // this struct owns them.
    BitmapPtr pixels;
    CanvasLayer layer;
    TestLayer(int w, int h) : pixels(GetCanvasBitmap(w, h, nullptr)) {
        EXPECT_TRUE(layer.Construct());
        EXPECT_TRUE(layer.SetBitmap(pixels.get(), false));
    }
    // Detaches the bitmap while it still exists, so the layer holds no pointer to it when the
    // members are destroyed.
    ~TestLayer() { layer.SetBitmap(nullptr); }
    CanvasBitmap* bitmap() { return layer.GetBitmap(); }
};

// The general composition: the frame cleared, then every layer's view area scaled into it by
// cairo, the first replacing, the others laid over.
std::vector<uint32_t> GeneralCompose(std::vector<std::unique_ptr<TestLayer>>& layers,
                                     const Orvi::ZoomView& view) {
    BitmapPtr frame(GetCanvasBitmap(view.frameWidth, view.frameHeight, nullptr));
    const float zoom = float(view.zoom);
    // The part of the page the frame shows, in page units. It can end in mid-pixel: a frame 61
    // wide at zoom 2 spans 30.5 units. It can also reach past the page on any side.
    const RectF area{float(view.panX), float(view.panY),
                     float(view.panX) + float(view.frameWidth) / zoom,
                     float(view.panY) + float(view.frameHeight) / zoom};
    bool first = true;
    for (auto& l : layers) {
        // The flag is true for the bottom layer alone, which replaces what is in the frame; the
        // later ones are blended over it.
        l->layer.CropBitmap(frame.get(), &area, 0, 0, zoom, first);
        first = false;
    }
    cairo_surface_flush(frame->surface);
    const auto* p = reinterpret_cast<const uint32_t*>(frame->GetBuffer());
    // Copies the pixels out, since the frame is freed on return. The rows are taken as packed,
    // with no padding between them.
    return std::vector<uint32_t>(p, p + size_t(view.frameWidth) * view.frameHeight);
}

std::vector<uint32_t> WholeZoomCompose(std::vector<std::unique_ptr<TestLayer>>& layers,
                                       const Orvi::ZoomView& view,
                                       const std::vector<int>& bandEdges) {
    // Whatever the frame held before is replaced.
    std::vector<uint32_t> frame(size_t(view.frameWidth) * view.frameHeight, 0xDEADBEEFu);
    // The sources borrow the layers' pixels, so the layers must stay alive and unchanged until the
    // last band is composed.
    std::vector<Orvi::ZoomSource> sources;
    for (auto& l : layers) {
        CanvasBitmap* b = l->bitmap();
        sources.push_back(
            {b->GetBuffer(), size_t(b->GetRowBytes()), b->GetWidth(), b->GetHeight()});
    }
    int top = 0;
    // Each band runs from the previous edge up to but not including this one. The edges must rise
    // and end at the frame's height, or the rows left over keep the filler.
    for (const int edge : bandEdges) {
        EXPECT_TRUE(Orvi::ComposeWholeZoom(reinterpret_cast<uint8_t*>(frame.data()),
                                           size_t(view.frameWidth) * 4, view, sources.data(),
                                           sources.size(), top, edge));
        top = edge;
    }
    return frame;
}

// The largest channel difference between two frames, and the first pixel that has it.
int LargestDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int width,
                      std::string* where) {
    // Channels are compared one byte at a time, so a small error in one is not hidden by the
    // weight of another. The text is written just for a difference above 0 and stays empty for
    // equal frames.
    int largest = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int c = 0; c < 32; c += 8) {
            const int d = std::abs(int((a[i] >> c) & 0xFF) - int((b[i] >> c) & 0xFF));
            if (d > largest) {
                largest = d;
                *where = std::to_string(i % size_t(width)) + ", " +
                         std::to_string(i / size_t(width)) + ": " + std::to_string(a[i]) +
                         " against " + std::to_string(b[i]);
            }
        }
    return largest;
}

TEST(WholeZoom, ComposesAsCairoPaintsEachLayerScaled) {
    struct Case {
        // Sizes are mostly odd, so that frames end inside an enlarged pixel. A negative pan puts
        // the page inside the frame: pan -3 at zoom 2 starts it at column 6, and a page 23 wide
        // ends before column 6 + 46 = 52, short of the frame's 61.
        const char* name;
        int zoom;
        int layerW, layerH;
        int frameW, frameH;
        int panX, panY;
        int layers;
    } cases[] = {
        {"zoom 2, the page's top-left", 2, 47, 39, 61, 53, 0, 0, 2},
        {"zoom 2, panned to the page's bottom-right edge", 2, 47, 39, 61, 53, 17, 13, 2},
        {"zoom 2, the page inside a larger frame", 2, 23, 19, 61, 53, -3, -2, 2},
        {"zoom 2, odd frame past the page's right edge", 2, 47, 39, 95, 33, 3, 20, 3},
        {"zoom 2, one layer", 2, 31, 29, 45, 45, 1, 1, 1},
        {"zoom 4, three layers", 4, 37, 41, 83, 79, 5, 7, 3},
        {"zoom 4, the page inside a larger frame", 4, 11, 9, 61, 53, -2, -1, 2},
        {"zoom 8", 8, 13, 11, 57, 59, 2, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<TestLayer>> layers;
        for (int k = 0; k < c.layers; ++k) {
            layers.push_back(std::make_unique<TestLayer>(c.layerW, c.layerH));
            if (k == 0)
                PaintPaper(layers.back()->bitmap());
            else
                PaintStrokes(layers.back()->bitmap(), k * 5);
        }
        const Orvi::ZoomView view{c.zoom, c.panX, c.panY, c.frameW, c.frameH};
        const auto want = GeneralCompose(layers, view);
        // In one call, and in bands of rows (as the threads compose it), alike.
        const auto whole = WholeZoomCompose(layers, view, {c.frameH});
        // For a frame 53 high the bands are rows 0, 1, 2 to 25 and 26 to 52. Single rows and odd
        // edges split the lines that come from one page row.
        const auto banded = WholeZoomCompose(layers, view, {1, 2, c.frameH / 2, c.frameH});
        std::string where;
        // No tolerance is given: a difference of one step in one channel fails.
        EXPECT_EQ(LargestDifference(whole, want, c.frameW, &where), 0) << where;
        EXPECT_EQ(banded, whole);
    }
}

TEST(WholeZoom, RefusesWhatItCannotComposeAndWritesNothing) {
    BitmapPtr layer(GetCanvasBitmap(8, 8, nullptr));
    const Orvi::ZoomSource source{layer->GetBuffer(), size_t(layer->GetRowBytes()), 8, 8};
    // Its stride of 32 fits 8 pixels of 4 bytes, so the null pointer is the one fault. The next
    // source has real pixels but a stride of 16, half of what a row needs.
    const Orvi::ZoomSource noPixels{nullptr, 32, 8, 8};
    const Orvi::ZoomSource shortRows{layer->GetBuffer(), 16, 8, 8};
    // Each case departs from a usable call in one respect, so no refusal can be owed to a second
    // fault.
    struct Case {
        const char* name;
        Orvi::ZoomView view;
        const Orvi::ZoomSource* layer;
        int top, bottom;
    } cases[] = {
        {"zoom 1", {1, 0, 0, 16, 16}, &source, 0, 16},
        {"zoom 3", {3, 0, 0, 16, 16}, &source, 0, 16},
        {"zoom 6", {6, 0, 0, 16, 16}, &source, 0, 16},
        {"zoom above the largest", {Orvi::kMaxWholeZoom * 2, 0, 0, 16, 16}, &source, 0, 16},
        {"a pan beyond the largest", {2, Orvi::kMaxWholeZoomPan + 1, 0, 16, 16}, &source, 0, 16},
        {"rows below the frame", {2, 0, 0, 16, 16}, &source, 0, 17},
        {"rows upside down", {2, 0, 0, 16, 16}, &source, 9, 8},
        {"a layer without pixels", {2, 0, 0, 16, 16}, &noPixels, 0, 16},
        {"a layer's rows overlapping", {2, 0, 0, 16, 16}, &shortRows, 0, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The frame is 16 by 16 with 64 bytes a row. Its filler shows any write, so a refusal has
        // to come before the first pixel is composed.
        std::vector<uint32_t> frame(16 * 16, 0x12345678u);
        EXPECT_FALSE(Orvi::ComposeWholeZoom(reinterpret_cast<uint8_t*>(frame.data()), 64, c.view,
                                            c.layer, 1, c.top, c.bottom));
        // Stops at the first changed pixel, since one is enough to fail and the rest would repeat
        // the message.
        for (const uint32_t v : frame) ASSERT_EQ(v, 0x12345678u);
    }
}

}  // namespace
