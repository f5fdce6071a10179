/*
 * Draws page objects (pen and eraser strokes, images, text boxes and containers) through
 * CanvasDrawing into small in-memory bitmaps and checks the pixels, the return value and often the
 * error code. Helpers build a filled target, source pictures and heap objects; a test hands them
 * to DrawObject with the part of the page the target stands for, then reads the target back. The
 * fixture supplies a constructed drawing and a scratch cache folder, while tests that need pen
 * modules fill their own plug-in folder before the first stroke is drawn. Results are compared
 * with exact colours, with a second drawing made another way, or with stored reference pictures.
 * The error code outlives a call, so tests clear it before a call whose error matters.
 */
#include "Canvas/Drawing/CanvasDrawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Background/Background.h"
#include "Canvas/CanvasLayer/CanvasEraser.h"
#include "PenTestSupport.h"
#include "kavel_test/AllocationFailure.h"
#include "kavel_test/Golden.h"
#include "kavel_test/LogCapture.h"
#include "kavel_test/ScratchCacheFolder.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/CanvasBitmap.h"
#include "orvi/Error.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectStroke.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/PenEvent.h"
#include "orvi/String.h"
#include "orvi/System.h"

namespace {

using namespace Orvi;
using engine_test::kPackage;

const std::string kDrawingGoldenDir = KAVEL_TEST_DATA_DIR "/golden/CanvasDrawing";
// Side of the default target and of kArea. Several expectations depend on it: the quarter-turn
// test turns about (128, 128), which is the middle of a 256-wide target.
constexpr int kSide = 256;

// A 256 x 256 target owning its pixels, filled with one colour.
struct Target {
    // Fills the pixels first and then builds the bitmap from them with rows of exactly w * 4
    // bytes, the row length the readers below count on. The check is an EXPECT because gtest's
    // ASSERT macros return from the function, which a constructor does not allow.
    explicit Target(uint32_t fill = 0, int w = kSide, int h = kSide) : width(w), height(h) {
        pixels.assign(static_cast<size_t>(w) * h, fill);
        bitmap = BitmapFactory::CreateBitmap(reinterpret_cast<uint8_t*>(pixels.data()), w, h, w * 4,
                                             Bitmap::FORMAT_ARGB32, true);
        EXPECT_NE(bitmap, nullptr);
        // The bitmap holds its own copy; draw into that one.
    }
    // The target owns its bitmap through a plain pointer, so hand a Target on by reference, as the
    // helpers here do: a copy would hold the same pointer and destroy it again.
    ~Target() { BitmapFactory::DestroyBitmap(bitmap); }
    // Reads one pixel as 0xAARRGGBB. Rows have no padding, so (15, 12) in a 256-wide target starts
    // at byte (12 * 256 + 15) * 4 = 12348. The coordinates are not checked and must lie inside the
    // target. memcpy avoids reading the byte buffer through a pointer of another type.
    uint32_t At(int x, int y) const {
        uint32_t v;
        std::memcpy(&v, bitmap->GetBuffer() + (static_cast<size_t>(y) * width + x) * 4, 4);
        return v;
    }
    // Returns a copy, so the bytes stay valid after the target is gone; that is what lets tests
    // compare with a temporary such as Target().Bytes(). For the default size it holds 256 * 256 *
    // 4 = 262,144 bytes.
    std::vector<uint8_t> Bytes() const {
        const uint8_t* b = bitmap->GetBuffer();
        return std::vector<uint8_t>(b, b + static_cast<size_t>(width) * height * 4);
    }
    // The form in which the comparison helpers take a picture, given the same unpadded row length
    // of width * 4.
    kavel_test::Picture Picture() const {
        return kavel_test::PictureOf(bitmap->GetBuffer(), width, height, width * 4);
    }
    int width;
    int height;
    std::vector<uint32_t> pixels;
    Bitmap* bitmap = nullptr;
};

// A picture of w x h whose pixel (x, y) is colour(x, y), opaque.
Bitmap* MakeDrawingPicture(int w, int h, uint32_t (*colour)(int, int)) {
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[static_cast<size_t>(y) * w + x] = colour(x, y);
    // The pixel vector ends with this function while the bitmap is used afterwards, so the bitmap
    // must not lean on it. The caller owns the result.
    return BitmapFactory::CreateBitmap(reinterpret_cast<const uint8_t*>(px.data()), w, h, w * 4,
                                       Bitmap::FORMAT_ARGB32, false);
}

// Made for a 40 x 20 picture, which it splits into four equal parts: the index gains 1 from x 20
// on and 2 from y 10 on. So (0, 0) is red, (39, 0) green, (0, 19) blue and (39, 19) yellow, and
// one pixel tells which part of the picture landed there.
uint32_t Quadrants(int x, int y) {
    static const uint32_t c[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u};
    return c[(x >= 20 ? 1 : 0) + (y >= 10 ? 2 : 0)];
}
// Red follows x and green follows y, so a shifted or turned picture shows up in the colours. In a
// 40 x 20 picture no two pixels are equal, as the largest red is 39 * 6 = 234; wider pictures
// repeat, since x 43 gives 258, which the mask turns into 2.
uint32_t Gradient(int x, int y) {
    return 0xFF000000u | static_cast<uint32_t>((x * 6) & 0xFF) << 16 |
           static_cast<uint32_t>((y * 6) & 0xFF) << 8 | 0x40u;
}

// Returns a new stroke that the caller owns or passes on to a container. Each point gets pressure
// 0.7 and a time 16 after the one before, the first being 1016, so the times strictly increase.
ObjectStroke* MakeStroke(const std::string& penName, const std::vector<PointF>& points,
                         float size = 8, uint32_t colour = 0xFF2040C0u) {
    auto* s = new ObjectStroke();
    EXPECT_TRUE(s->Construct(kavel_test::Str(penName).get()));
    int t = 1000;
    for (const PointF& p : points) EXPECT_TRUE(s->AddPoint(p, 0.7f, t += 16));
    s->SetPenSize(size);
    s->SetColor(colour);
    return s;
}

// A curved stroke of n points across the target.
std::vector<PointF> Wave(int n, float x0 = 30, float x1 = 226, float y = 128, float amp = 60) {
    std::vector<PointF> out;
    for (int i = 0; i < n; ++i) {
        // Needs n of 2 or more, since n - 1 is the divisor. The sine makes one full turn over the
        // stroke: Wave(5) gives x 30, 79, 128, 177, 226 and y 128, 188, 128, 68, 128. An amplitude
        // of 0 gives a flat line.
        const float u = static_cast<float>(i) / static_cast<float>(n - 1);
        out.push_back({x0 + (x1 - x0) * u, y + amp * std::sin(u * 6.2831853f)});
    }
    return out;
}

// The caller owns the new image. A rectangle of the picture's own size draws it unscaled, which
// the tests with exact pixel colours use: a 40 x 20 picture goes into {10, 10, 50, 30}.
ObjectImage* MakeImage(const Bitmap* picture, RectF rect) {
    auto* image = new ObjectImage();
    EXPECT_TRUE(image->Construct());
    EXPECT_TRUE(image->SetImage(picture));
    EXPECT_TRUE(image->SetRect(rect, false));
    return image;
}

// Starts at the page's origin and has the default target's size, so with it page coordinates and
// target pixels are the same numbers.
const RectF kArea{0, 0, kSide, kSide};

// The cache folder is declared before the drawing, so it is set up first and, as members are
// destroyed in reverse order, is still there while the drawing is destroyed. Keep that order.
class CanvasDrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(drawing.Construct());
        // Clears whatever an earlier test left in the error code, so a test that reads it sees its
        // own calls.
        Error::SetError(0);
    }
    kavel_test::ScratchCacheFolder cache;
    CanvasDrawing drawing;
};

TEST(CanvasDrawingHandle, WithoutBodyOrArgumentsNothingDraws) {
    // Left without Construct on purpose: the setters and DrawObject must fail, and the getter must
    // answer false instead of reporting a state.
    CanvasDrawing empty;
    Target target;
    std::unique_ptr<ObjectStroke> stroke(MakeStroke("Eraser", Wave(5)));
    EXPECT_FALSE(empty.SetBackground(target.bitmap));
    EXPECT_EQ(Error::GetError(), static_cast<unsigned long>(Error::E_INVALID_STATE));
    EXPECT_FALSE(empty.DrawObject(target.bitmap, stroke.get(), &kArea, false));
    EXPECT_FALSE(empty.SetHyperTextViewEnabled(true));
    EXPECT_FALSE(empty.IsHyperTextViewEnabled());

    CanvasDrawing drawing;
    ASSERT_TRUE(drawing.Construct());
    // A second Construct is refused with its own error and does not harm the first: the same
    // drawing still takes and returns the hypertext setting below.
    EXPECT_FALSE(drawing.Construct());
    EXPECT_EQ(Error::GetError(), static_cast<unsigned long>(Error::E_ALREADY_INIT));
    EXPECT_FALSE(drawing.DrawObject(nullptr, stroke.get(), &kArea, false));
    EXPECT_FALSE(drawing.DrawObject(target.bitmap, nullptr, &kArea, false));
    EXPECT_FALSE(drawing.DrawObject(target.bitmap, stroke.get(), nullptr, false));
    EXPECT_TRUE(drawing.SetHyperTextViewEnabled(true));
    EXPECT_TRUE(drawing.IsHyperTextViewEnabled());

    // The flat entry points; finalize ignores null.
    native_CanvasDrawing_finalize(nullptr);
    // init gives a handle that is not constructed yet, so the getter answers false until construct
    // has run. The null area must fail here as it does through the method. finalize ends the
    // handle, so it has to be the last call on it.
    CanvasDrawing* handle = native_CanvasDrawing_init();
    ASSERT_NE(handle, nullptr);
    EXPECT_FALSE(native_CanvasDrawing_isHyperTextViewEnabled(handle));
    EXPECT_TRUE(native_CanvasDrawing_construct(handle));
    EXPECT_TRUE(native_CanvasDrawing_setHyperTextViewEnabled(handle, true));
    EXPECT_TRUE(native_CanvasDrawing_isHyperTextViewEnabled(handle));
    EXPECT_TRUE(native_CanvasDrawing_setBackground(handle, target.bitmap));
    EXPECT_FALSE(native_CanvasDrawing_drawObject(handle, target.bitmap, stroke.get(), nullptr));
    native_CanvasDrawing_finalize(handle);
}

// Edge cases of drawing one object: result, error and whether the target changed.
TEST_F(CanvasDrawingTest, EdgeCases) {
    engine_test::ScratchPens pens;
    // Puts a real ink pen into the scratch plug-in folder before anything is drawn. Without it the
    // ink cases could not draw and the missing-pen case would have nothing to fall back to.
    pens.PutInkPen();
    const std::string ink = std::string(kPackage) + "InkPen";
    struct Case {
        const char* name;
        // Builds a fresh object when its case runs; the loop takes ownership of it, so no object
        // is shared between cases.
        std::function<ObjectBase*()> make;
        bool result;
        unsigned long error;  // 0: not checked
        bool changes;
    };
    auto invisible = [&] {
        ObjectStroke* s = MakeStroke(ink, Wave(20));
        s->SetVisibility(false);
        return s;
    };
    auto emptyContainer = [] {
        auto* c = new ObjectContainer();
        EXPECT_TRUE(c->Construct());
        EXPECT_TRUE(c->SetRect({10, 10, 50, 50}, false));
        return c;
    };
    // Together with the container below this pins down which child decides the result. Here the
    // ink stroke draws and the two-point eraser then fails, so the call returns false although the
    // target changed. With the same kinds of child in the other order it returns true.
    auto containerEndingBad = [&] {
        auto* c = new ObjectContainer();
        EXPECT_TRUE(c->Construct());
        EXPECT_TRUE(c->AppendObject(MakeStroke(ink, Wave(20))));
        EXPECT_TRUE(c->AppendObject(MakeStroke("Eraser", Wave(2, 40, 80))));
        return c;
    };
    auto containerEndingGood = [&] {
        auto* c = new ObjectContainer();
        EXPECT_TRUE(c->Construct());
        EXPECT_TRUE(c->AppendObject(MakeStroke("Eraser", Wave(2, 40, 80))));
        EXPECT_TRUE(c->AppendObject(MakeStroke(ink, Wave(20))));
        return c;
    };
    // The order matters, since the missing pen relies on the ink pen loaded by the first case.
    // Having nothing to show is a success: the invisible stroke and the one at x 300 to 400, y 540
    // to 660, outside the 256-unit area, return true and leave the target alone. Too few points is
    // an error. A three-point eraser is accepted yet erases nothing.
    const Case cases[] = {
        {"ink stroke", [&] { return MakeStroke(ink, Wave(20)); }, true, 0, true},
        {"invisible", invisible, true, 0, false},
        {"outside the area", [&] { return MakeStroke(ink, Wave(20, 300, 400, 600)); }, true, 0,
         false},
        {"one point",
         [&] {
             // One point is too few for a pen stroke; the call must report a bad argument and not
             // leave a dot.
             return MakeStroke(ink, {{100, 100}});
         },
         false, Error::E_INVALID_ARG, false},
        {"eraser of two points", [] { return MakeStroke("Eraser", Wave(2, 40, 200)); }, false,
         Error::E_INVALID_ARG, false},
        {"eraser of three points", [] { return MakeStroke("Eraser", Wave(3, 40, 200, 128, 0)); },
         true, 0, false},
        {"missing pen", [] { return MakeStroke(std::string(kPackage) + "NoSuchPen", Wave(9)); },
         true, 0, true},  // falls back to the ink pen, loaded by the first case
        // An empty container has no drawn area, so it is outside every area.
        {"empty container", emptyContainer, true, 0, false},
        {"container ending with a bad child", containerEndingBad, false, 0, true},
        {"container ending with a good child", containerEndingGood, true, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An opaque grey start makes both kinds of change visible. On an empty target an eraser
        // without a background would write zeros over zeros, and a wrong erasure would go
        // unnoticed.
        Target target(0xFF808080u);
        const std::vector<uint8_t> before = target.Bytes();
        std::unique_ptr<ObjectBase> object(c.make());
        // Cleared after the object is built, so an error raised while making it, or by the case
        // before, cannot pass for the one expected from DrawObject.
        Error::SetError(0);
        EXPECT_EQ(drawing.DrawObject(target.bitmap, object.get(), &kArea, false), c.result);
        if (c.error) {
            EXPECT_EQ(Error::GetError(), c.error);
        }
        EXPECT_EQ(target.Bytes() != before, c.changes);
    }
}

TEST_F(CanvasDrawingTest, MissingPenWithoutInkPenIsUnsupportedAndThePageGoesOn) {
    engine_test::ScratchPens pens;  // an empty plug-in folder
    auto* container = new ObjectContainer();
    ASSERT_TRUE(container->Construct());
    std::unique_ptr<ObjectContainer> owner(container);
    // The stroke that cannot draw is put in first, so the image is reached only if the container
    // carries on after a failing child.
    ASSERT_TRUE(container->AppendObject(MakeStroke(std::string(kPackage) + "NoSuchPen", Wave(9))));
    std::unique_ptr<Bitmap> picture(MakeDrawingPicture(40, 20, Quadrants));
    ASSERT_TRUE(container->AppendObject(MakeImage(picture.get(), {10, 10, 50, 30})));

    Target target;
    std::unique_ptr<ObjectStroke> alone(MakeStroke(std::string(kPackage) + "NoSuchPen", Wave(9)));
    // Drawn alone, the stroke shows its own failure: false, an unsupported type and an untouched
    // target. Inside the container the same failure is hidden by the image that follows it.
    EXPECT_FALSE(drawing.DrawObject(target.bitmap, alone.get(), &kArea, false));
    EXPECT_EQ(Error::GetError(), static_cast<unsigned long>(Error::E_UNSUPPORTED_TYPE));
    EXPECT_EQ(target.Bytes(), Target().Bytes());
    // The image after the stroke still draws.
    EXPECT_TRUE(drawing.DrawObject(target.bitmap, container, &kArea, false));
    // The image's top-left is at (10, 10), so this is picture pixel (5, 2), in the red quarter;
    // (45, 25) is picture pixel (35, 15), in the yellow one.
    EXPECT_EQ(target.At(15, 12), 0xFFFF0000u);
    EXPECT_EQ(target.At(45, 25), 0xFFFFFF00u);
}

// A pen module cut short (a copy interrupted, a full disk) is refused when its pen is first
// needed, and the page's other strokes still draw.
TEST_F(CanvasDrawingTest, TruncatedPenModuleCostsOnlyItsOwnStrokes) {
    engine_test::ScratchPens pens;
    pens.PutInkPen();
    {
        std::ifstream in(std::string(KAVEL_BINARY_DIR) + "/lib/libOrviPencil.so", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A module that could not be opened would read as an empty string; the size check stops
        // the test there, before an empty file could stand in for a truncated one.
        ASSERT_GT(bytes.size(), 4096u);
        bytes.resize(bytes.size() / 2);
        // The temporary stream closes at the end of this statement, so the half module is fully
        // written before the drawing looks for it.
        std::ofstream(pens.path() + "/libOrviPencil.so", std::ios::binary) << bytes;
    }
    auto* container = new ObjectContainer();
    ASSERT_TRUE(container->Construct());
    std::unique_ptr<ObjectContainer> owner(container);
    ASSERT_TRUE(container->AppendObject(
        MakeStroke(std::string(kPackage) + "Pencil", Wave(9, 30, 226, 60, 0))));
    ASSERT_TRUE(container->AppendObject(
        MakeStroke(std::string(kPackage) + "InkPen", Wave(9, 30, 226, 180, 0))));

    // Must exist before the drawing, because the module is loaded when the Pencil stroke first
    // needs it and the refusal is logged at that moment.
    kavel_test::LogCapture capture(9);
    Target target;
    // The return value is left unchecked; the log lines and the ink pixel decide. The two strokes
    // are flat and 120 units apart, at y 60 and y 180, so ink at (128, 180) cannot come from the
    // Pencil stroke.
    drawing.DrawObject(target.bitmap, container, &kArea, false);
    EXPECT_TRUE(kavel_test::LogCapture::Has(pens.path() + "/libOrviPencil.so not loaded"));
    EXPECT_TRUE(kavel_test::LogCapture::Has("past the end"));
    // The ink stroke is on the page.
    EXPECT_NE(target.At(128, 180), 0u);
}

// The target's top-left pixel is the area's top-left point of the page.
TEST_F(CanvasDrawingTest, AreaOffsetMovesTheObject) {
    std::unique_ptr<Bitmap> picture(MakeDrawingPicture(40, 20, Quadrants));
    std::unique_ptr<ObjectImage> image(MakeImage(picture.get(), {1010, 2010, 1050, 2030}));
    Target target;
    const RectF area{1000, 2000, 1000 + kSide, 2000 + kSide};
    ASSERT_TRUE(drawing.DrawObject(target.bitmap, image.get(), &area, false));
    // Page point (1010, 2010) less the area's corner (1000, 2000) gives pixel (10, 10). The 40 x
    // 20 image therefore covers x 10 to 49 and y 10 to 29; (9, 9) and (50, 30) lie just outside
    // and must stay empty.
    EXPECT_EQ(target.At(10, 10), 0xFFFF0000u);
    EXPECT_EQ(target.At(49, 29), 0xFFFFFF00u);
    EXPECT_EQ(target.At(50, 30), 0u);
    EXPECT_EQ(target.At(9, 9), 0u);
}

TEST_F(CanvasDrawingTest, LineBorderWidensTheCachedPicture) {
    std::unique_ptr<Bitmap> picture(
        MakeDrawingPicture(100, 50, [](int, int) -> uint32_t { return 0xFF00FF00u; }));
    std::unique_ptr<ObjectImage> image(MakeImage(picture.get(), {20, 20, 120, 70}));
    ASSERT_TRUE(image->SetBorderType(ObjectImage::BORDER_TYPE_LINE));
    ASSERT_TRUE(image->SetLineBorderWidth(4));
    ASSERT_TRUE(image->SetLineBorderColor(0xFFFF0000u));
    Target target;
    ASSERT_TRUE(drawing.DrawObject(target.bitmap, image.get(), &kArea, false));
    // The pointer is held until ReleaseCacheImage below, and the lambda that reads through it is
    // not used after that.
    const Bitmap* cached = image->GetCacheImage();
    ASSERT_NE(cached, nullptr);
    // The picture grows by the border width on each side: 100 + 2 * 4 = 108 and 50 + 2 * 4 = 58.
    EXPECT_EQ(cached->GetWidth(), 108);
    EXPECT_EQ(cached->GetHeight(), 58);
    auto at = [&](int x, int y) {
        uint32_t v;
        // Steps by the bitmap's own row length, since nothing here fixes how the cached picture's
        // rows are laid out.
        std::memcpy(&v, cached->GetBuffer() + y * cached->GetRowBytes() + x * 4, 4);
        return v;
    };
    // The 4-wide stroke centred on (2, 2, 106, 56) fills the margin exactly.
    for (int x : {0, 3, 50, 104, 107}) {
        EXPECT_EQ(at(x, 0), 0xFFFF0000u) << x;
        EXPECT_EQ(at(x, 57), 0xFFFF0000u) << x;
    }
    for (int y : {0, 3, 29, 54, 57}) {
        EXPECT_EQ(at(0, y), 0xFFFF0000u) << y;
        EXPECT_EQ(at(107, y), 0xFFFF0000u) << y;
    }
    // The border covers x 0 to 3 and 104 to 107, and y 0 to 3 and 54 to 57, so (4, 4) and (103,
    // 53) are the first and last pixels of the green picture inside it.
    EXPECT_EQ(at(4, 4), 0xFF00FF00u);
    EXPECT_EQ(at(103, 53), 0xFF00FF00u);
    image->ReleaseCacheImage();
    // Drawn centred on the object's drawn rectangle.
    EXPECT_EQ(target.At(16, 16), 0xFFFF0000u);
    // The middle of the image, 20 + 50 and 20 + 25. The pixel before it, (16, 16), is the image's
    // corner at 20 moved out by the border's 4.
    EXPECT_EQ(target.At(70, 45), 0xFF00FF00u);
}

TEST_F(CanvasDrawingTest, SecondDrawingUsesTheCacheImage) {
    std::unique_ptr<Bitmap> picture(MakeDrawingPicture(40, 20, Quadrants));
    std::unique_ptr<ObjectImage> image(MakeImage(picture.get(), {10, 10, 50, 30}));
    Target first;
    ASSERT_TRUE(drawing.DrawObject(first.bitmap, image.get(), &kArea, false));
    EXPECT_EQ(first.At(12, 12), 0xFFFF0000u);
    // A cache of another colour stands in for the picture from now on.
    std::unique_ptr<Bitmap> green(
        MakeDrawingPicture(40, 20, [](int, int) -> uint32_t { return 0xFF00FF00u; }));
    // Swapping the cache for a plain green one tells the two sources apart: if the second drawing
    // went back to the picture, (12, 12) would be red and (48, 28) yellow.
    ASSERT_TRUE(image->SetCacheImage(green.get()));
    Target second;
    ASSERT_TRUE(drawing.DrawObject(second.bitmap, image.get(), &kArea, false));
    EXPECT_EQ(second.At(12, 12), 0xFF00FF00u);
    EXPECT_EQ(second.At(48, 28), 0xFF00FF00u);
}

TEST(CanvasDrawingNinePatch, CornersKeepTheirSizeTimesTheRatio) {
    // 30 x 30: corners red, edges green, centre blue.
    std::unique_ptr<Bitmap> source(MakeDrawingPicture(30, 30, [](int x, int y) -> uint32_t {
        // The middle third in one direction only is an edge, in both directions the centre, and in
        // neither a corner, so the colour names the patch a target pixel was taken from.
        const bool midX = x >= 10 && x < 20, midY = y >= 10 && y < 20;
        if (midX && midY) return 0xFF0000FFu;
        if (midX || midY) return 0xFF00FF00u;
        return 0xFFFF0000u;
    }));
    CanvasBitmap* target = GetCanvasBitmap(100, 60, nullptr);
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(CanvasDrawing::DrawNinePatchImage(target, source.get(), {0, 0, 100, 60},
                                                  Rect{10, 10, 20, 20}, 2.0f));
    // Cairo may hold back drawing, so the surface is flushed before its pixels are read straight
    // from memory.
    cairo_surface_flush(target->surface);
    auto at = [&](int x, int y) {
        uint32_t v;
        std::memcpy(&v, target->GetBuffer() + y * target->GetRowBytes() + x * 4, 4);
        return v;
    };
    // x edges 0, 20, 80, 100; y edges 0, 20, 40, 60.
    for (int x : {0, 19, 80, 99}) EXPECT_EQ(at(x, 5), 0xFFFF0000u) << x;
    // At ratio 2 the source's 10-pixel margins become 20 wide, which leaves 100 - 2 * 20 = 60
    // columns and 60 - 2 * 20 = 20 rows for the stretched middle. The tested columns and rows sit
    // on both sides of each seam, so a seam one pixel off fails.
    for (int x : {20, 50, 79}) EXPECT_EQ(at(x, 5), 0xFF00FF00u) << x;
    for (int x : {20, 50, 79}) EXPECT_EQ(at(x, 30), 0xFF0000FFu) << x;
    for (int y : {0, 19, 40, 59}) EXPECT_EQ(at(5, y), 0xFFFF0000u) << y;
    for (int y : {20, 39}) EXPECT_EQ(at(5, y), 0xFF00FF00u) << y;

    // A centre reaching outside the source is cut to it; one with left >= right draws nothing.
    ASSERT_TRUE(CanvasDrawing::DrawNinePatchImage(target, source.get(), {0, 0, 100, 60},
                                                  Rect{-50, 10, 500, 20}, 1.0f));
    EXPECT_FALSE(CanvasDrawing::DrawNinePatchImage(target, source.get(), {0, 0, 100, 60},
                                                   Rect{20, 10, 10, 20}, 1.0f));
    DeleteCanvasBitmap(target);
}

// Crop and nine-patch rectangles out of the picture are cut to it or ignored; sizes and borders
// that are damaged or huge draw nothing.
TEST_F(CanvasDrawingTest, DamagedGeometryDrawsNothingOrStaysInThePicture) {
    std::unique_ptr<Bitmap> picture(MakeDrawingPicture(40, 20, Quadrants));
    struct Case {
        const char* name;
        void (*change)(ObjectImage*);
        bool draws;
        uint32_t topLeft;  // the pixel at the rectangle's top-left when it draws
    };
    const Case cases[] = {
        {"crop beyond the picture is cut to it",
         [](ObjectImage* i) {
             i->SetCropRect(Rect{-100, -100, 500, 500});
         },
         true, 0xFFFF0000u},
        {"crop with left >= right is ignored",
         [](ObjectImage* i) {
             i->SetCropRect(Rect{30, 0, 10, 20});
         },
         true, 0xFFFF0000u},
        {"crop of the right half",
         [](ObjectImage* i) {
             // Takes the top right quarter of the picture and stretches it over the whole
             // rectangle, so the rectangle's top-left pixel becomes green. The ignored crops leave
             // it red.
             i->SetCropRect(Rect{20, 0, 40, 10});
         },
         true, 0xFF00FF00u},
        {"crop wholly outside is ignored",
         [](ObjectImage* i) {
             i->SetCropRect(Rect{100, 100, 200, 200});
         },
         true, 0xFFFF0000u},
        {"border 1e9 wide",
         [](ObjectImage* i) {
             i->SetBorderType(ObjectImage::BORDER_TYPE_LINE);
             // A border this wide drops the whole object, picture included; it is not drawn
             // without its border.
             i->SetLineBorderWidth(1e9f);
         },
         false, 0},
        {"image 1e9 wide",
         [](ObjectImage* i) {
             i->SetRect({0, 0, 1e9f, 20}, false);
         },
         false, 0},
        {"rotation NaN",
         [](ObjectImage* i) { i->SetRotation(std::numeric_limits<float>::quiet_NaN()); }, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ObjectImage> image(MakeImage(picture.get(), {100, 100, 140, 120}));
        c.change(image.get());
        Target target;
        // Expected to be true in each case, also where nothing is drawn: damaged geometry does not
        // count as a failed drawing, so only the pixels tell the cases apart.
        EXPECT_TRUE(drawing.DrawObject(target.bitmap, image.get(), &kArea, false));
        if (c.draws) {
            EXPECT_EQ(target.At(100, 100), c.topLeft);
        } else {
            EXPECT_EQ(target.Bytes(), Target().Bytes());
        }
    }
}

// Background rows longer than the page's: each row is copied at its own length.
TEST_F(CanvasDrawingTest, BackgroundWithLongRowsIsCopiedRowByRow) {
    // A row takes 64 * 4 + 64 = 320 bytes, of which 256 are pixels. The remaining 64 are filled
    // with 0xEE, a value the pixels never use for green, so padding taken for pixels would show.
    constexpr int w = 64, h = 48, rowBytes = w * 4 + 64;
    std::vector<uint8_t> rows(static_cast<size_t>(rowBytes) * h, 0xEE);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The colour depends on the row alone, which exposes a wrong row length. Read as
            // packed rows of 256 bytes, row 40 would start at byte 10240, which lies in source row
            // 32, and give green 160 where 200 is expected.
            const uint32_t v = 0xFF000000u | static_cast<uint32_t>(y * 5) << 8;
            std::memcpy(rows.data() + y * rowBytes + x * 4, &v, 4);
        }
    Bitmap* background =
        BitmapFactory::CreateBitmap(rows.data(), w, h, rowBytes, Bitmap::FORMAT_ARGB32, false);
    ASSERT_NE(background, nullptr);
    ASSERT_TRUE(drawing.SetBackground(background));
    // Destroyed before the drawing takes place, so the background has to survive without the
    // caller's bitmap.
    BitmapFactory::DestroyBitmap(background);

    Target target(0xFFFF00FFu, w, h);
    // The end point is repeated because an eraser stroke leaves its last point out. At size 40
    // around y 24 it covers about y 4 to 44, which takes in the rows tested below.
    std::unique_ptr<ObjectStroke> eraser(MakeStroke(
        "Eraser", {{0, 24}, {16, 24}, {32, 24}, {48, 24}, {64, 24}, {64, 24}, {64, 24}}, 40));
    ASSERT_TRUE(drawing.DrawObject(target.bitmap, eraser.get(), &kArea, false));
    for (int y : {8, 20, 30, 40})
        EXPECT_EQ(target.At(30, y), 0xFF000000u | static_cast<uint32_t>(y * 5) << 8) << y;
}

// A shared background gives what a copied one gives: the eraser restores its pixels and the
// magic pen reveals them, after the caller has let go of the picture; rows of another length
// than the width are refused.
TEST_F(CanvasDrawingTest, SharedBackgroundDrawsAsACopiedOne) {
    engine_test::ScratchPens pens;
    pens.PutBuiltPen("OrviMagicPen");
    const std::string magic = std::string(kPackage) + "MagicPen";
    // The last point appears three times so that the eraser reaches the end of the path in spite
    // of leaving its last point out.
    const std::vector<PointF> path = {{30, 40},  {80, 90},   {130, 150}, {180, 200},
                                      {220, 90}, {230, 230}, {230, 230}, {230, 230}};
    auto draw = [&](bool shared) {
        // A drawing of its own for each run, so the copied and the shared background cannot
        // influence each other.
        CanvasDrawing d;
        EXPECT_TRUE(d.Construct());
        Bitmap* paper = MakeDrawingPicture(kSide, kSide, Gradient);
        EXPECT_TRUE(shared ? d.ShareBackground(paper) : d.SetBackground(paper));
        // Given up before the first stroke is drawn: with sharing, too, the pixels must stay
        // usable once the caller has let go.
        BitmapFactory::DestroyBitmap(paper);
        Target target(0xFF2060A0u);
        std::unique_ptr<ObjectStroke> eraser(MakeStroke("Eraser", path, 30));
        std::unique_ptr<ObjectStroke> reveal(MakeStroke(magic, Wave(40), 20, 0xC0FFFFFFu));
        EXPECT_TRUE(d.DrawObject(target.bitmap, eraser.get(), &kArea, false));
        EXPECT_TRUE(d.DrawObject(target.bitmap, reveal.get(), &kArea, false));
        return target.Bytes();
    };
    const std::vector<uint8_t> copied = draw(false);
    EXPECT_NE(copied, Target(0xFF2060A0u).Bytes());  // both strokes drew
    EXPECT_EQ(draw(true), copied);

    // Rows of 256 * 4 + 16 = 1040 bytes where 1024 would be packed. SetBackground accepts such
    // rows, as the test above shows; ShareBackground has to refuse them with an invalid argument.
    std::vector<uint8_t> rows(static_cast<size_t>(kSide * 4 + 16) * 8, 0x80);
    Bitmap* longRows = BitmapFactory::CreateBitmap(rows.data(), kSide, 8, kSide * 4 + 16,
                                                   Bitmap::FORMAT_ARGB32, false);
    ASSERT_NE(longRows, nullptr);
    EXPECT_FALSE(drawing.ShareBackground(longRows));
    EXPECT_EQ(Error::GetError(), static_cast<unsigned long>(Error::E_INVALID_ARG));
    BitmapFactory::DestroyBitmap(longRows);
}

// An eraser stroke erases along its points but the last: four points erase the first half of
// the first segment.
TEST_F(CanvasDrawingTest, EraserStrokeLeavesItsLastPointOut) {
    Target target(0xFF0000FFu);
    std::unique_ptr<ObjectStroke> eraser(
        MakeStroke("Eraser", {{20, 128}, {120, 128}, {220, 128}, {240, 128}}, 10));
    ASSERT_TRUE(drawing.DrawObject(target.bitmap, eraser.get(), &kArea, false));
    // The first half of the first segment runs from x 20 to (20 + 120) / 2 = 70. So 40 and 65 are
    // erased, to zero as there is no background, while 80 keeps its blue. The pixel at y 100 is 28
    // above the path, well beyond half the size of 10.
    EXPECT_EQ(target.At(40, 128), 0u);
    EXPECT_EQ(target.At(65, 128), 0u);
    EXPECT_EQ(target.At(80, 128), 0xFF0000FFu);
    EXPECT_EQ(target.At(160, 128), 0xFF0000FFu);
    EXPECT_EQ(target.At(40, 100), 0xFF0000FFu);
}

// A stored eraser stroke redrawn over the strokes it erased leaves what the live eraser left.
TEST_F(CanvasDrawingTest, StoredEraserStrokeMatchesTheLiveEraser) {
    engine_test::ScratchPens pens;
    pens.PutInkPen();
    const std::string ink = std::string(kPackage) + "InkPen";
    std::unique_ptr<Bitmap> paper(MakeDrawingPicture(kSide, kSide, Gradient));
    std::vector<std::unique_ptr<ObjectStroke>> strokes;
    // Four wavy strokes, 45 units apart from y 60 to y 195, so the eraser path crosses ink at
    // several heights and not just bare paper.
    for (int i = 0; i < 4; ++i)
        strokes.emplace_back(MakeStroke(ink, Wave(30, 20, 236, 60.0f + 45 * i, 20), 10,
                                        0xFF000000u | (0x304050u * (i + 1))));
    const std::vector<PointF> path = {{40, 20},   {70, 80},   {100, 140}, {130, 200},
                                      {160, 230}, {190, 160}, {215, 90},  {230, 40}};

    // Builds the same starting page for both erasers: the paper first, then the strokes over it.
    // The ASSERTs return from the lambda only, which is why it yields nothing and fills the target
    // it is given.
    auto drawPage = [&](Target& t) {
        Background background;
        ASSERT_TRUE(background.Construct());
        ASSERT_TRUE(background.SetCanvasSize(kSide, kSide));
        ASSERT_TRUE(background.SetBackground(paper.get(), 1.0f));
        // Wraps the target's own pixels, so the background is painted straight into it. The
        // surface is flushed and the wrapper deleted before the strokes are drawn into the same
        // memory.
        CanvasBitmap* canvas = GetCanvasBitmap(kSide, kSide, t.bitmap->Lock());
        ASSERT_TRUE(background.GetBackgroundRect(canvas, 0, 0));
        cairo_surface_flush(canvas->surface);
        DeleteCanvasBitmap(canvas);
        for (auto& s : strokes) ASSERT_TRUE(drawing.DrawObject(t.bitmap, s.get(), &kArea, false));
    };

    // Live: the eraser follows the gesture event by event.
    Target live;
    drawPage(live);
    {
        Background background;
        ASSERT_TRUE(background.Construct());
        ASSERT_TRUE(background.SetCanvasSize(kSide, kSide));
        ASSERT_TRUE(background.SetBackground(paper.get(), 1.0f));
        CanvasEraser eraser;
        ASSERT_TRUE(eraser.Construct(&background));
        ASSERT_TRUE(eraser.SetBitmap(live.bitmap));
        ASSERT_TRUE(eraser.SetSize(24));
        RectF dirty;
        for (size_t i = 0; i < path.size(); ++i) {
            // The first point goes down, the last one up and those between are moves: the eight
            // points give one down, six moves and one up, fed to the matching call below.
            const int action = i == 0                 ? PenEvent::ACTION_DOWN
                               : i + 1 == path.size() ? PenEvent::ACTION_UP
                                                      : PenEvent::ACTION_MOVE;
            PenEvent e;
            ASSERT_TRUE(e.Construct(action, 1, 0, static_cast<int64_t>(i), path[i].x, path[i].y,
                                    path[i].x, path[i].y, 1.0f, 0, 0));
            if (i == 0)
                eraser.StartPen(&e, &dirty);
            else if (i + 1 == path.size())
                eraser.EndPen(&e, &dirty);
            else
                eraser.MovePen(&e, &dirty);
        }
    }

    // Stored: the gesture's points, its up point taken twice more as the stroke is closed.
    Target stored;
    drawPage(stored);
    std::vector<PointF> points = path;
    // Two extra copies of the up point make ten points in all. As an eraser stroke stops short of
    // its last point, they let the stored stroke reach where the live gesture ended.
    points.push_back(path.back());
    points.push_back(path.back());
    std::unique_ptr<ObjectStroke> eraser(MakeStroke("Eraser", points, 24));
    ASSERT_TRUE(drawing.SetBackground(paper.get()));
    ASSERT_TRUE(drawing.DrawObject(stored.bitmap, eraser.get(), &kArea, false));

    // Guards the comparison below: two erasers that both did nothing would leave equal pages and
    // pass.
    EXPECT_NE(live.Bytes(), [&] {
        Target t;
        drawPage(t);
        return t.Bytes();
    }());
    // Compared within the limits for reference pictures, not byte for byte, because the two
    // results come from different drawing paths.
    const int bad = kavel_test::Mismatches(stored.Picture(), live.Picture());
    EXPECT_TRUE(kavel_test::WithinGoldenLimits(bad, live.Picture())) << bad << " pixels differ";
}

// An unscaled image of even size turned by 90 and 180 degrees is the picture turned by index.
TEST_F(CanvasDrawingTest, QuarterTurnsMatchAnIndexLoop) {
    constexpr int w = 40, h = 20;
    std::unique_ptr<Bitmap> picture(MakeDrawingPicture(w, h, Gradient));
    for (int degrees : {0, 90, 180, 270}) {
        SCOPED_TRACE(degrees);
        // Centred on (128, 128) with even sides, so the centre lies between pixels and a quarter
        // turn carries pixel centres onto pixel centres. No blending is needed and the result can
        // be worked out by index.
        std::unique_ptr<ObjectImage> image(MakeImage(picture.get(), {108, 118, 148, 138}));
        ASSERT_TRUE(image->SetRotation(static_cast<float>(degrees)));
        Target target;
        ASSERT_TRUE(drawing.DrawObject(target.bitmap, image.get(), &kArea, false));
        // The picture as the image holds it.
        const Bitmap* held = image->GetImage();
        ASSERT_NE(held, nullptr);
        ASSERT_EQ(held->GetWidth(), w);
        ASSERT_EQ(held->GetHeight(), h);
        std::vector<uint32_t> source(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            std::memcpy(&source[static_cast<size_t>(y) * w],
                        held->GetBuffer() + y * held->GetRowBytes(), w * 4);
        image->ReleaseImage();
        int worst = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Clockwise turn about the centre (128, 128).
                const double dx = x + 0.5 - w / 2.0, dy = y + 0.5 - h / 2.0;
                // With y pointing down, 90 degrees turns (dx, dy) into (-dy, dx). Pixel (0, 0) has
                // the offset (-19.5, -9.5), which becomes (9.5, -19.5) and lands on pixel (137,
                // 108): the top left corner moves to the top right.
                double tx = dx, ty = dy;
                if (degrees == 90) tx = -dy, ty = dx;
                if (degrees == 180) tx = -dx, ty = -dy;
                if (degrees == 270) tx = dy, ty = -dx;
                const int px = static_cast<int>(std::floor(128 + tx));
                const int py = static_cast<int>(std::floor(128 + ty));
                const uint32_t want = source[static_cast<size_t>(y) * w + x],
                               got = target.At(px, py);
                // Compares the four 8-bit channels one by one and keeps the largest difference; a
                // difference between whole pixel values would give the high channels far more
                // weight. One step per channel is allowed for rounding.
                for (int shift = 0; shift < 32; shift += 8)
                    worst = std::max(worst, std::abs(static_cast<int>((want >> shift) & 0xFF) -
                                                     static_cast<int>((got >> shift) & 0xFF)));
            }
        EXPECT_LE(worst, 1);
    }
}

// Reference pictures: a stroke per pen module of the build, text-box borders, and images.
class CanvasDrawingGolden : public CanvasDrawingTest {
protected:
    // The name picks the reference picture, so it has to be unique among these tests and stay the
    // same from run to run.
    void Expect(const std::string& name, const Target& t) {
        kavel_test::ExpectGolden(kDrawingGoldenDir, "CanvasDrawing", name, t.Picture());
    }
};

TEST_F(CanvasDrawingGolden, StrokePerPen) {
    engine_test::ScratchPens pens;
    std::vector<std::string> names;
    // Every pen module the build made: libOrvi<Pen>.so beside the engine.
    for (const auto& e : std::filesystem::directory_iterator(KAVEL_BINARY_DIR "/lib")) {
        // Picks the pen modules by name, so a newly built pen is drawn without a change here, but
        // then needs a reference picture too.
        const std::string file = e.path().filename().string();
        if (file.rfind("libOrvi", 0) != 0 || file == "libOrviengine.so" ||
            e.path().extension() != ".so")
            continue;
        // Cuts the 7 characters of "libOrvi" and the 3 of ".so", both of which the test above has
        // checked: "libOrviPencil.so" has 16 characters, which leaves 6 for "Pencil".
        const std::string penClass = file.substr(7, file.size() - 7 - 3);
        std::filesystem::copy_file(e.path(), pens.path() + "/" + file);
        names.push_back(penClass);
    }
    // Without this an empty build folder would run the loop below zero times and pass.
    ASSERT_FALSE(names.empty());
    std::unique_ptr<Bitmap> paper(MakeDrawingPicture(kSide, kSide, Gradient));
    // Needed by pens whose stroke shows the background, such as the magic pen.
    ASSERT_TRUE(drawing.SetBackground(paper.get()));
    for (const std::string& penClass : names) {
        SCOPED_TRACE(penClass);
        std::unique_ptr<ObjectStroke> stroke(
            MakeStroke(std::string(kPackage) + penClass, Wave(40), 12, 0xC02050A0u));
        Target target(0xFFFFFFFFu);
        ASSERT_TRUE(drawing.DrawObject(target.bitmap, stroke.get(), &kArea, false));
        // Checked apart from the reference picture, so a pen that draws nothing fails even against
        // a reference that is blank as well.
        EXPECT_NE(target.Bytes(), Target(0xFFFFFFFFu).Bytes());
        Expect("pen-" + penClass, target);
    }
}

TEST_F(CanvasDrawingGolden, TextBoxBorders) {
    for (int type = 0; type <= 3; ++type) {
        ObjectTextBox box;
        ASSERT_TRUE(box.Construct());
        ASSERT_TRUE(box.SetRect({40, 60, 216, 196}, false));
        ASSERT_TRUE(box.SetBorderType(static_cast<ObjectTextBox::BorderType>(type)));
        ASSERT_TRUE(box.SetLineBorderWidth(6));
        ASSERT_TRUE(box.SetLineBorderColor(0xFF3060D0ul));
        Target target;
        EXPECT_TRUE(drawing.DrawObject(target.bitmap, &box, &kArea, false));
        // Type 0 has no border and the box no text, so the call succeeds with an empty target;
        // each of the three other types must leave something.
        EXPECT_EQ(target.Bytes() != Target().Bytes(), type != 0);
        Expect("textbox-border-" + std::to_string(type), target);
    }
}

TEST_F(CanvasDrawingGolden, TextBoxesDrawTheirTextAtTheirPan) {
    ObjectTextBox box;
    auto text = kavel_test::Str("Kavel\nnotes\nthird");
    ASSERT_TRUE(box.Construct(text.get()));
    ASSERT_TRUE(box.SetRect({40, 60, 216, 196}, false));
    // Without margins the text starts at the box's top edge, which the pan check at the end relies
    // on.
    ASSERT_TRUE(box.SetMargin(0, 0, 0, 0));
    // The first row with a pixel that is not fully transparent, or -1 when nothing was drawn; the
    // check for 60 or more below catches that -1 too.
    auto inkTop = [](const Target& t) {
        for (int y = 0; y < t.height; ++y)
            for (int x = 0; x < t.width; ++x)
                if (t.At(x, y) >> 24) return y;
        return -1;
    };
    auto inkOutside = [](const Target& t, RectF r) {
        int outside = 0;
        for (int y = 0; y < t.height; ++y)
            for (int x = 0; x < t.width; ++x)
                outside += (t.At(x, y) >> 24) &&
                           (x < r.left || x >= r.right || y < r.top || y >= r.bottom);
        return outside;
    };
    Target plain;
    ASSERT_TRUE(drawing.DrawObject(plain.bitmap, &box, &kArea, false));
    const int top = inkTop(plain);
    // The first ink has to lie between y 60 and y 79. A pan of 20 then pushes the top of the first
    // line above the box, so the drawn text must begin exactly at the cut, y 60.
    ASSERT_GE(top, 60);
    EXPECT_LT(top, 80);
    EXPECT_EQ(inkOutside(plain, box.GetRect()), 0);
    // Scrolled by the box's vertical pan: the text moves up, cut at the box's top.
    ASSERT_TRUE(box.SetVerticalPan(20));
    Target scrolled;
    ASSERT_TRUE(drawing.DrawObject(scrolled.bitmap, &box, &kArea, false));
    EXPECT_EQ(inkOutside(scrolled, box.GetRect()), 0);
    EXPECT_NE(scrolled.Bytes(), plain.Bytes());
    EXPECT_EQ(inkTop(scrolled), 60);
}

TEST_F(CanvasDrawingGolden, Images) {
    std::unique_ptr<Bitmap> picture(MakeDrawingPicture(40, 20, Quadrants));
    std::unique_ptr<Bitmap> frame(MakeDrawingPicture(30, 30, [](int x, int y) -> uint32_t {
        const bool mid = x >= 10 && x < 20 && y >= 10 && y < 20;
        // The centre is fully transparent, so the image shows through the frame; the slanted
        // stripes around it make stretched or misplaced borders visible.
        return mid ? 0x00000000u : ((x + y) % 4 < 2 ? 0xFF804020u : 0xFFE0C080u);
    }));
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas cannot capture anything; the frame is passed as
        // an argument for that reason, though only one case uses it.
        void (*change)(ObjectImage*, const Bitmap* frame);
    };
    const Case cases[] = {
        {"plain", [](ObjectImage*, const Bitmap*) {}},
        {"crop",
         [](ObjectImage* i, const Bitmap*) {
             i->SetCropRect(Rect{10, 5, 30, 15});
         }},
        {"ninepatch",
         [](ObjectImage* i, const Bitmap*) {
             const Bitmap* p = i->GetImage();
             // Works on a clone because the picture from GetImage belongs to the image: it is
             // released first and the clone is then set again with a nine-patch rectangle.
             std::unique_ptr<Bitmap> copy(BitmapFactory::CreateClone(p));
             i->ReleaseImage();
             i->SetImage(copy.get(), Rect{8, 4, 32, 16});
         }},
        {"border-1",
         [](ObjectImage* i, const Bitmap*) {
             i->SetBorderType(ObjectImage::BORDER_TYPE_LINE);
             i->SetLineBorderWidth(6);
             i->SetLineBorderColor(0xFF202020u);
         }},
        {"border-2",
         [](ObjectImage* i, const Bitmap*) {
             i->SetBorderType(ObjectImage::BORDER_TYPE_LINE_STYLE2);
             i->SetLineBorderWidth(6);
             i->SetLineBorderColor(0xFF202020u);
         }},
        {"border-3",
         [](ObjectImage* i, const Bitmap*) {
             i->SetBorderType(ObjectImage::BORDER_TYPE_LINE_STYLE3);
             i->SetLineBorderWidth(4);
             i->SetLineBorderColor(0xFF202020u);
         }},
        {"border-4",
         [](ObjectImage* i, const Bitmap* f) {
             i->SetImageBorder(f, Rect{10, 10, 20, 20});
             i->SetImageBorderWidth(10, 10, 10, 10);
         }},
        {"rotation-30", [](ObjectImage* i, const Bitmap*) { i->SetRotation(30); }},
        {"hint-text",
         [](ObjectImage* i, const Bitmap*) {
             i->SetHintText(kavel_test::Str("Tap to add").get());
             i->SetHintTextFontSize(22);
             i->SetHintTextColor(0xFFFFFFFFu);
             i->SetHintTextEnabled(true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Draws the 40 x 20 picture at 160 x 100, four times as wide and five times as high, so
        // the reference pictures cover uneven scaling as well.
        std::unique_ptr<ObjectImage> image(MakeImage(picture.get(), {48, 78, 208, 178}));
        c.change(image.get(), frame.get());
        Target target;
        ASSERT_TRUE(drawing.DrawObject(target.bitmap, image.get(), &kArea, false));
        Expect(std::string("image-") + c.name, target);
    }
}

}  // namespace

namespace {

// Strokes with values no pen can draw sensibly end without touching memory outside the target
// (the asan preset checks every write) and leave the rest of the drawing usable.
TEST_F(CanvasDrawingTest, DamagedStrokesDrawWithinTheTarget) {
    engine_test::ScratchPens pens;
    pens.PutInkPen();
    const std::string ink = std::string(kPackage) + "InkPen";
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<PointF> points;
        float size;
    };
    const Case cases[] = {
        {"NaN coordinates", {{10, 10}, {nan, 20}, {100, nan}, {120, 130}}, 8},
        {"1e30 coordinates", {{10, 10}, {1e30f, -1e30f}, {120, 130}}, 8},
        {"pen size 1e9", {{10, 10}, {60, 80}, {120, 130}}, 1e9f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both kinds of stroke take each set of values, since pens and the eraser draw in
        // different ways.
        for (const std::string& pen : {ink, std::string("Eraser")}) {
            auto* s = new ObjectStroke();
            std::unique_ptr<ObjectStroke> stroke(s);
            ASSERT_TRUE(s->Construct(kavel_test::Str(pen).get()));
            int t = 0;
            // Not checked, as a damaged point may be refused; the stroke is drawn with whatever it
            // accepted.
            for (const PointF& p : c.points) s->AddPoint(p, 0.5f, t += 10);
            s->SetPenSize(c.size);
            Target target(0xFF808080u);
            // The result does not matter here; the call has to come back and keep its writes
            // inside the target.
            drawing.DrawObject(target.bitmap, s, &kArea, false);
            // An area a million units away from the ordinary points, which adds very large offsets
            // to the damaged values.
            const RectF far{-1e6f, -1e6f, -1e6f + kSide, -1e6f + kSide};
            drawing.DrawObject(target.bitmap, s, &far, false);
        }
    }
    // The drawing still draws an ordinary stroke afterwards.
    std::unique_ptr<ObjectStroke> ordinary(MakeStroke(ink, Wave(20)));
    Target target(0xFFFFFFFFu);
    EXPECT_TRUE(drawing.DrawObject(target.bitmap, ordinary.get(), &kArea, false));
    EXPECT_NE(target.Bytes(), Target(0xFFFFFFFFu).Bytes());
}

}  // namespace

namespace {

// Objects whose pictures are larger than the target they are drawn into.
struct LargeObjectCase {
    const char* name;
    // Makes a new object on each call. Tests draw one object per target, so a picture cached by
    // one drawing cannot serve another.
    std::function<std::unique_ptr<ObjectBase>(RectF rect, float rotation)> make;
};

uint32_t LargeObjectGradient(int x, int y) {
    // Green climbs twice as fast as in Gradient, up to 19 * 12 = 228 in the 20 rows used here, so
    // neither channel wraps within the 40 x 20 picture.
    return 0xFF000000u | static_cast<uint32_t>((x * 6) & 0xFF) << 16 |
           static_cast<uint32_t>((y * 12) & 0xFF) << 8 | 0x40u;
}

std::vector<LargeObjectCase> LargeObjectCases() {
    // Static, because the returned cases use the picture and the frame after this function has
    // ended. Both are made on the first call and shared by the later ones.
    static std::shared_ptr<Bitmap> picture(MakeDrawingPicture(40, 20, LargeObjectGradient),
                                           BitmapFactory::DestroyBitmap);
    static std::shared_ptr<Bitmap> frame(
        MakeDrawingPicture(
            30, 30,
            [](int x, int y) -> uint32_t { return (x + y) % 4 < 2 ? 0xFF804020u : 0xFFE0C080u; }),
        BitmapFactory::DestroyBitmap);
    auto image = [](RectF rect, float rotation) {
        std::unique_ptr<ObjectImage> i(MakeImage(picture.get(), rect));
        i->SetRotation(rotation);
        return i;
    };
    return {
        {"text box with a border",
         [](RectF rect, float rotation) -> std::unique_ptr<ObjectBase> {
             // Long enough to run on over many lines, so that the box holds text well below its
             // top.
             std::string text;
             for (int i = 0; i < 400; ++i) text += "notes " + std::to_string(i) + " ";
             auto box = std::make_unique<ObjectTextBox>();
             EXPECT_TRUE(box->Construct(kavel_test::Str(text).get()));
             EXPECT_TRUE(box->SetRect(rect, false));
             EXPECT_TRUE(box->SetFontSize(28));
             EXPECT_TRUE(box->SetBorderType(ObjectTextBox::BorderType(1)));
             EXPECT_TRUE(box->SetLineBorderWidth(6));
             EXPECT_TRUE(box->SetLineBorderColor(0xFF3060D0ul));
             box->SetRotation(rotation);
             return box;
         }},
        {"image",
         [=](RectF rect, float rotation) -> std::unique_ptr<ObjectBase> {
             return image(rect, rotation);
         }},
        {"image with a crop",
         [=](RectF rect, float rotation) -> std::unique_ptr<ObjectBase> {
             auto i = image(rect, rotation);
             i->SetCropRect(Rect{10, 5, 30, 15});
             return i;
         }},
        {"image with a line border and hint text",
         [=](RectF rect, float rotation) -> std::unique_ptr<ObjectBase> {
             auto i = image(rect, rotation);
             i->SetBorderType(ObjectImage::BORDER_TYPE_LINE_STYLE3);
             i->SetLineBorderWidth(8);
             i->SetLineBorderColor(0xFF202020u);
             i->SetHintText(kavel_test::Str("Tap to add a picture to the page").get());
             i->SetHintTextFontSize(60);
             i->SetHintTextColor(0xFFFFFFFFu);
             i->SetHintTextEnabled(true);
             return i;
         }},
        {"image with a border picture",
         [=](RectF rect, float rotation) -> std::unique_ptr<ObjectBase> {
             auto i = image(rect, rotation);
             i->SetImageBorder(frame.get(), Rect{10, 10, 20, 20});
             i->SetImageBorderWidth(10, 10, 10, 10);
             return i;
         }},
    };
}

// An object larger than the target is drawn as the part of its picture the target shows: the
// target gets the pixels that the same object drawn whole into a target holding it gives there.
TEST_F(CanvasDrawingTest, AnObjectLargerThanTheTargetDrawsAsItsPartOfTheWholePicture) {
    // The window reaches from (700, 500) to (956, 756), 56 units past the corner of the 900 x 700
    // object, so unturned it shows the inside, the border and the empty page beyond.
    const RectF rect{0, 0, 900, 700};
    // The window shows the object's lower right corner, its border and its text.
    const RectF window{700, 500, 700 + kSide, 500 + kSide};
    const RectF wide{-300, -300, 1300, 1100};
    for (const LargeObjectCase& c : LargeObjectCases())
        for (float rotation : {0.0f, 20.0f}) {
            SCOPED_TRACE(std::string(c.name) + ", turned " + std::to_string(rotation));
            auto small = c.make(rect, rotation);
            Target part(0xFFFFFFFFu);
            ASSERT_TRUE(drawing.DrawObject(part.bitmap, small.get(), &window, false));
            // Guards the comparison: if the object drew nothing, both pictures would be plain
            // white and agree.
            ASSERT_NE(part.Bytes(), Target(0xFFFFFFFFu).Bytes());

            // A second object, so the whole drawing cannot reuse a partial picture that the first
            // one might have kept.
            auto whole = c.make(rect, rotation);
            Target all(0xFFFFFFFFu, 1600, 1400);
            ASSERT_TRUE(drawing.DrawObject(all.bitmap, whole.get(), &wide, false));
            std::vector<uint8_t> cut;
            for (int y = 0; y < kSide; ++y) {
                // Finds the window in the large target, whose origin is page point (-300, -300): x
                // 700 + 300 = 1000 and y 500 + 300 = 800. Each row then gives 256 pixels, or 1024
                // bytes.
                const uint8_t* row =
                    all.bitmap->GetBuffer() + (static_cast<size_t>(y + 800) * all.width + 1000) * 4;
                cut.insert(cut.end(), row, row + kSide * 4);
            }
            const auto want = kavel_test::PictureOf(cut.data(), kSide, kSide, kSide * 4);
            EXPECT_EQ(kavel_test::Mismatches(part.Picture(), want), 0);
        }
}

// Objects near the size limit cost what the part the target shows costs: no picture larger
// than about twice the target is made for them, and what shows is drawn.
TEST_F(CanvasDrawingTest, ObjectsNearTheSizeLimitMakeNoPictureMuchLargerThanTheTarget) {
    const RectF rect{0, 0, 16000, 16000};
    const struct {
        RectF window;
        // Both windows show the object's top left corner. Unturned it sits at pixel (100, 100).
        // Turned by 45 degrees it lies half a diagonal, 11313.7, above the centre at (8000, 8000),
        // so at about pixel (128, 66) of the second window.
        float rotation;
    } places[] = {{{-100, -100, -100 + kSide, -100 + kSide}, 0},
                  // Turned about its centre, its top left corner lies at (8000, -3313.7).
                  {{7872, -3380, 7872 + kSide, -3380 + kSide}, 45}};
    const size_t targetBytes = size_t(kSide) * kSide * 4;
    for (const LargeObjectCase& c : LargeObjectCases())
        for (const auto& place : places) {
            SCOPED_TRACE(std::string(c.name) + ", turned " + std::to_string(place.rotation));
            auto object = c.make(rect, place.rotation);
            Target target(0xFFFFFFFFu);
            size_t largest = 0;
            {
                // Its scope holds the drawing alone, so the memory for the object and the target,
                // made before it, is not counted. The figure is read before the scope ends.
                kavel_test::LargestAllocation allocations;
                ASSERT_TRUE(drawing.DrawObject(target.bitmap, object.get(), &place.window, false));
                largest = allocations.Bytes();
            }
            // Allows 3 * 262,144 = 786,432 bytes for the largest single allocation. A whole 16000
            // x 16000 picture at 4 bytes a pixel would take 1,024,000,000.
            EXPECT_LE(largest, 3 * targetBytes);
            // Keeps the limit honest: drawing nothing would need little memory as well.
            EXPECT_NE(target.Bytes(), Target(0xFFFFFFFFu).Bytes());
        }
}

}  // namespace
