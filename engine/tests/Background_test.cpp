/*
 * Checks how a page background is laid out, painted, rescaled and kept alive. The painting tests
 * build a picture from a formula, hand it to a Background, release their own reference, choose a
 * mode and colour, and paint one area of the canvas into a target bitmap. The result is compared
 * with the formula, with expected bounds or with stored pictures. Expected failures are read from
 * the shared Error code, which is set to 0 beforehand so that an older code cannot pass for the
 * new one.
 */
#include "Background/Background.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>
#include <vector>

#include "kavel_test/Golden.h"
#include "kavel_test/Pictures.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/CanvasBitmap.h"
#include "orvi/Error.h"

namespace {

using Orvi::Background;
using Orvi::Bitmap;
using Orvi::BitmapFactory;
using Orvi::CanvasBitmap;
using Orvi::Error;

// A premultiplied picture: a gradient with a frame, opaque unless alpha varies along x.
std::vector<uint32_t> PicturePixels(int w, int h, bool translucent) {
    // The size is widened to size_t before multiplying, so a large w x h is not computed in int.
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // At least 1, because a picture one pixel wide or high would otherwise divide by zero;
            // the 100 x 1 pictures further down rely on it.
            const int spanX = std::max(w - 1, 1), spanY = std::max(h - 1, 1);
            // Translucent pictures run from alpha 64 in the left column to 64 + 191 = 255 in the
            // right one.
            uint32_t a = translucent ? 64 + (191 * x) / spanX : 255;
            uint32_t r = (255 * x) / spanX, g = (255 * y) / spanY, b = 128;
            // Blue alternates between 128 and 220 in cells of 8 pixels and is 0 only on the frame.
            // In an opaque picture a pixel with no colour at all therefore marks an edge, which
            // the tile test uses to find tile borders.
            if ((x / 8 + y / 8) % 2 == 0) b = 220;
            if (x == 0 || y == 0 || x == w - 1 || y == h - 1) r = g = b = 0;
            // Premultiplied last, after the frame is set, so no channel exceeds alpha: 220 at
            // alpha 64 becomes 220 x 64 / 255 = 55.
            r = r * a / 255, g = g * a / 255, b = b * a / 255;
            px[static_cast<size_t>(y) * w + x] = a << 24 | r << 16 | g << 8 | b;
        }
    }
    return px;
}

// A picture as the bitmap factory hands them out (the caller releases it).
Bitmap* MakePicture(int w, int h, bool translucent = false) {
    const std::vector<uint32_t> px = PicturePixels(w, h, translucent);
    // Rows are w * 4 bytes with no padding. The final false asks for an immutable picture, the
    // kind a background shares at ratio 1 instead of copying.
    return BitmapFactory::CreateBitmap(reinterpret_cast<const uint8_t*>(px.data()), w, h, w * 4,
                                       Bitmap::FORMAT_ARGB32, false);
}

// A constructed Background with a canvas size, and the bitmap it paints into. The two sizes are
// separate because the canvas decides the layout while the target is only the window onto it: a
// 1000 x 800 canvas can be checked through a 200 x 90 target. The target belongs to the Painter
// and goes with it.
struct Painter {
    Background bg;
    CanvasBitmap* target = nullptr;

    Painter(int canvasW, int canvasH, int targetW, int targetH) {
        // Construct has to come first, since SetCanvasSize fails on a Background without a body.
        // EXPECT is used because the ASSERT macros return from the function, which a constructor
        // does not allow.
        EXPECT_TRUE(bg.Construct());
        EXPECT_TRUE(bg.SetCanvasSize(canvasW, canvasH));
        target = GetCanvasBitmap(targetW, targetH, nullptr);
    }
    ~Painter() { DeleteCanvasBitmap(target); }
    kavel_test::Picture Picture() const {
        return kavel_test::PictureOf(target->GetBuffer(), target->GetWidth(), target->GetHeight(),
                                     target->GetRowBytes());
    }
};

// The bounds of the pixels that differ from the colour.
struct Box {
    // Right and bottom are exclusive. The start values describe an empty box, so right stays -1
    // when no pixel differs.
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
};
Box Drawn(const Bitmap& b, uint32_t color) {
    Box box;
    for (int y = 0; y < b.GetHeight(); ++y)
        for (int x = 0; x < b.GetWidth(); ++x)
            if (kavel_test::PixelAt(b, x, y) != color) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                // One past the pixel, to match the exclusive edge: a difference in column 899
                // gives right = 900.
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
    return box;
}

// Finds the picture by the pixels that are not the background colour. Fit takes the smaller scale
// and centres the rest: 400 x 400 on 1000 x 800 scales by min(2.5, 2) = 2 to 800 x 800, leaving
// (1000 - 800) / 2 = 100 on the left. Centre does not scale, so a picture 1200 wide starts at -100
// and is cut to 0..1000.
TEST(Background, LayoutOfTheModes) {
    const uint32_t color = 0xFF102030;
    const struct {
        const char* name;
        int mode, canvasW, canvasH, imageW, imageH;
        Box expected;
    } cases[] = {
        {"fit wide canvas", Background::MODE_FIT, 1000, 800, 400, 400, {100, 0, 900, 800}},
        {"fit tall canvas", Background::MODE_FIT, 800, 1000, 400, 400, {0, 100, 800, 900}},
        {"centre", Background::MODE_CENTER, 1000, 800, 400, 200, {300, 300, 700, 500}},
        {"centre larger than canvas",
         Background::MODE_CENTER,
         1000,
         800,
         1200,
         200,
         {0, 300, 1000, 500}},
        {"stretch", Background::MODE_STRETCH, 1000, 800, 40, 30, {0, 0, 1000, 800}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The target is as large as the canvas and is painted from (0, 0), so the box found below
        // is in canvas coordinates.
        Painter p(c.canvasW, c.canvasH, c.canvasW, c.canvasH);
        Bitmap* picture = MakePicture(c.imageW, c.imageH);
        ASSERT_TRUE(p.bg.SetBackground(picture, 1));
        // Released before painting: from here on the background's own reference has to keep the
        // picture alive.
        BitmapFactory::DestroyBitmap(picture);
        ASSERT_TRUE(p.bg.SetBackgroundColor(static_cast<int>(color)));
        ASSERT_TRUE(p.bg.SetBackgroundImageMode(c.mode));
        ASSERT_TRUE(p.bg.GetBackgroundRect(p.target, 0, 0));
        const Box got = Drawn(*p.target, color);
        EXPECT_EQ(got.left, c.expected.left);
        EXPECT_EQ(got.top, c.expected.top);
        EXPECT_EQ(got.right, c.expected.right);
        EXPECT_EQ(got.bottom, c.expected.bottom);
    }
}

TEST(Background, UnscaledCentreAndTilesEqualAPlainCopy) {
    const int iw = 64, ih = 64;
    const std::vector<uint32_t> src = PicturePixels(iw, ih, false);
    Bitmap* picture = MakePicture(iw, ih);

    // Tiles: the area at (100, 0) painted into a 200-wide target starts at x = -36, 28, 92, 156.
    {
        // The target is 90 rows high and the tile 64, so the comparison also crosses a horizontal
        // tile edge at row 64.
        Painter p(1000, 800, 200, 90);
        ASSERT_TRUE(p.bg.SetBackground(picture, 1));
        ASSERT_TRUE(p.bg.SetBackgroundImageMode(Background::MODE_TILE));
        ASSERT_TRUE(p.bg.GetBackgroundRect(p.target, 100, 0));
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 200; ++x)
                ASSERT_EQ(kavel_test::PixelAt(*p.target, x, y), src[(y % ih) * iw + (x + 100) % iw])
                    << x << ", " << y;
        // Tile edges at -36, 28, 92 and 156: the frame column of the picture lies there.
        for (int edge : {28, 92, 156})
            EXPECT_EQ(kavel_test::PixelAt(*p.target, edge, 5) & 0xFFFFFF, 0u);
        // Offsets far from the origin (and negative ones) keep the edges on whole tiles.
        for (const auto& [ox, oy] : {std::pair{-100, -7}, std::pair{INT_MAX, INT_MIN}}) {
            ASSERT_TRUE(p.bg.GetBackgroundRect(p.target, ox, oy));
            // The remainder in C++ takes the sign of the dividend, so iw is added and the
            // remainder taken again: -100 % 64 = -36, then 28. Reducing the offset first also
            // keeps x + sx small, where x + INT_MAX would overflow an int.
            const int64_t sx = ((int64_t{ox} % iw) + iw) % iw, sy = ((int64_t{oy} % ih) + ih) % ih;
            for (int y = 0; y < 90; y += 7)
                for (int x = 0; x < 200; x += 3)
                    ASSERT_EQ(kavel_test::PixelAt(*p.target, x, y),
                              src[((y + sy) % ih) * iw + (x + sx) % iw]);
        }
    }
    // Centre: a 64 x 64 picture on a 256 x 200 page sits at (96, 68).
    {
        const uint32_t color = 0xFFE0E0E0;
        Painter p(256, 200, 256, 200);
        ASSERT_TRUE(p.bg.SetBackground(picture, 1));
        ASSERT_TRUE(p.bg.SetBackgroundColor(static_cast<int>(color)));
        // No mode was chosen on this Painter, so the expected position also pins centring as the
        // mode a constructed Background starts with.
        ASSERT_TRUE(p.bg.GetBackgroundRect(p.target, 0, 0));
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 256; ++x) {
                const bool inside = x >= 96 && x < 160 && y >= 68 && y < 132;
                const uint32_t want = inside ? src[(y - 68) * iw + (x - 96)] : color;
                ASSERT_EQ(kavel_test::PixelAt(*p.target, x, y), want) << x << ", " << y;
            }
        }
    }
    BitmapFactory::DestroyBitmap(picture);
}

// Pages are stacked at multiples of the canvas height, counted from 0, so a target of 4 rows is
// enough to see where a page starts. The same Painter is used throughout: each block starts from
// the colour and mode the previous one left.
TEST(Background, PageScreenAndColour) {
    Painter p(100, 1920, 100, 4);
    Bitmap* picture = MakePicture(10, 7);
    ASSERT_TRUE(p.bg.SetBackground(picture, 1));
    BitmapFactory::DestroyBitmap(picture);
    ASSERT_TRUE(p.bg.SetBackgroundImageMode(Background::MODE_TILE));
    // Page 2 starts at y = 3840 = 548 x 7 + 4: its first row is the tile's row 4.
    ASSERT_TRUE(p.bg.GetPageScreen(p.target, 2));
    // Row y of the target shows tile row (y + 4) % 7, so rows 0 to 2 show 4 to 6 and row 3 wraps
    // to 0, crossing a tile edge.
    const std::vector<uint32_t> src = PicturePixels(10, 7, false);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(kavel_test::PixelAt(*p.target, x, y), src[((y + 4) % 7) * 10 + x % 10])
                << x << ", " << y;
    Error::SetError(0);
    // INT_MAX x 1920 is far outside the range of an int, so the page has to be refused rather than
    // wrapped to some other place.
    EXPECT_FALSE(p.bg.GetPageScreen(p.target, INT_MAX));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);

    // A colour with alpha 0 leaves the target transparent, whatever it held.
    ASSERT_TRUE(p.bg.SetBackground(nullptr, 1));
    ASSERT_EQ(p.bg.GetBackground(), nullptr);
    ASSERT_TRUE(p.bg.SetBackgroundColor(0x00FFFFFF));
    // Opaque white is put there first because blending a transparent colour over it would change
    // nothing; only replacing the pixels gives the 0 expected below.
    cairo_set_source_rgba(p.target->canvas, 1, 1, 1, 1);
    cairo_paint(p.target->canvas);
    ASSERT_TRUE(p.bg.GetBackgroundRect(p.target, 0, 0));
    EXPECT_EQ(kavel_test::PixelAt(*p.target, 50, 2), 0u);
    // The colour replaces the alpha too.
    ASSERT_TRUE(p.bg.SetBackgroundColor(static_cast<int>(0x80FF0000)));
    ASSERT_TRUE(p.bg.GetBackgroundRect(p.target, 0, 0));
    // Pixels are premultiplied: red 255 x 128 / 255 = 128 = 0x80. The getter below still returns
    // the colour as it was set.
    EXPECT_EQ(kavel_test::PixelAt(*p.target, 3, 3), 0x80800000u);
    int color = 0;
    ASSERT_TRUE(p.bg.GetBackgroundColor(&color));
    EXPECT_EQ(static_cast<uint32_t>(color), 0x80FF0000u);
    Error::SetError(0);
    EXPECT_FALSE(p.bg.GetBackgroundColor(nullptr));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);

    // Mode 7: the colour only.
    picture = MakePicture(10, 10);
    ASSERT_TRUE(p.bg.SetBackground(picture, 1));
    BitmapFactory::DestroyBitmap(picture);
    ASSERT_TRUE(p.bg.SetBackgroundImageMode(7));
    EXPECT_EQ(p.bg.GetBackgroundImageMode(), 7);
    ASSERT_TRUE(p.bg.GetBackgroundRect(p.target, 0, 0));
    // Compared with the premultiplied form of the colour set earlier; right = -1 means that not
    // one pixel of the picture was drawn.
    EXPECT_EQ(Drawn(*p.target, 0x80800000u).right, -1);
}

TEST(Background, RescaledPictureIsItsOwn) {
    Background bg;
    ASSERT_TRUE(bg.Construct());
    Bitmap* picture = MakePicture(101, 101);
    ASSERT_TRUE(bg.SetBackground(picture, 0.5f));
    // Kept only to compare addresses; the pixels behind it may be gone after the release, so it
    // must not be read through.
    const uint8_t* callerPixels = picture->GetBuffer();
    BitmapFactory::DestroyBitmap(picture);
    CanvasBitmap* image = bg.GetBackground();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), 51);  // 50.5 rounded up
    EXPECT_EQ(image->GetHeight(), 51);
    EXPECT_NE(image->GetBuffer(), callerPixels);
    EXPECT_FALSE(image->isExternalBuffer);
    // The rescaled picture's corners keep the frame (no edge faded to transparent).
    EXPECT_EQ(kavel_test::PixelAt(*image, 0, 0) >> 24, 255u);
    // The last pixel of a 51 x 51 picture. Scaling that samples beyond the border would mix in
    // transparency and lower this alpha.
    EXPECT_EQ(kavel_test::PixelAt(*image, 50, 50) >> 24, 255u);
}

// At ratio 1 the background draws from the picture's pixels; a caller that releases its picture
// while a layer still paints the background must not leave it reading freed pixels.
TEST(Background, HoldsItsOwnReferenceAtRatioOne) {
    const std::vector<uint32_t> src = PicturePixels(32, 32, false);
    for (bool mutablePicture : {false, true}) {
        SCOPED_TRACE(mutablePicture);
        Painter p(64, 64, 64, 64);
        Bitmap* picture =
            BitmapFactory::CreateBitmap(reinterpret_cast<const uint8_t*>(src.data()), 32, 32, 128,
                                        Bitmap::FORMAT_ARGB32, mutablePicture);
        ASSERT_TRUE(p.bg.SetBackground(picture, 1));
        // Only the immutable case promises a shared buffer; for the mutable one the test asks just
        // that painting still works after the release.
        if (!mutablePicture) {
            // An immutable picture is shared, not copied.
            EXPECT_EQ(p.bg.GetBackground()->GetBuffer(), picture->GetBuffer());
        }
        BitmapFactory::DestroyBitmap(picture);
        ASSERT_TRUE(p.bg.SetBackgroundImageMode(Background::MODE_TILE));
        ASSERT_TRUE(p.bg.GetBackgroundRect(p.target, 0, 0));  // AddressSanitizer watches this
        // The tile is 32 x 32, so (33, 40) is column 33 - 32 = 1 and row 40 - 32 = 8 of the second
        // tile each way.
        EXPECT_EQ(kavel_test::PixelAt(*p.target, 33, 40), src[8 * 32 + 1]);
    }
    // Replacing and removing the picture releases the reference (LeakSanitizer watches).
    Painter p(64, 64, 8, 8);
    Bitmap* a = MakePicture(8, 8);
    ASSERT_TRUE(p.bg.SetBackground(a, 1));
    // Setting the same picture again must not add up references: the caller's and the background's
    // make 2, and removing it leaves the caller's 1.
    ASSERT_TRUE(p.bg.SetBackground(a, 1));
    EXPECT_EQ(a->GetRefCount(), 2);
    ASSERT_TRUE(p.bg.SetBackground(nullptr, 1));
    EXPECT_EQ(a->GetRefCount(), 1);
    BitmapFactory::DestroyBitmap(a);
}

// Feeds ratios, pictures, canvas sizes and offsets at and beyond their limits. A refused picture
// must also leave the background without one, and accepted extremes must leave the cairo context
// usable.
TEST(Background, HostileRatiosAndPictures) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The largest side accepted is 16384: 100 x 163.84 reaches it and 163.85 goes past. A ratio of
    // 0 or below keeps the size, and one so small that the product rounds to nothing still gives 1
    // pixel. For refused cases drawnW is not read.
    const struct {
        int w, h;
        float ratio;
        unsigned long code;  // 0: taken
        int drawnW;
    } cases[] = {
        {100, 100, nan, Error::E_INVALID_ARG, 0},
        {100, 100, inf, Error::E_INVALID_ARG, 0},
        {100, 100, -inf, Error::E_INVALID_ARG, 0},
        {100, 100, 1e9f, Error::E_INVALID_ARG, 0},
        {100, 1, 163.85f, Error::E_INVALID_ARG, 0},  // 16,385 wide
        {100, 1, 163.84f, 0, 16384},
        {100, 100, 0, 0, 100},   // not rescaled
        {100, 100, -1, 0, 100},  // not rescaled
        {100, 100, 1e-30f, 0, 1},
        {100, 100, static_cast<float>(INT_MAX), Error::E_INVALID_ARG, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " ratio " << c.ratio);
        Background bg;
        ASSERT_TRUE(bg.Construct());
        Bitmap* picture = MakePicture(c.w, c.h);
        // With a picture already in place, the null check after a refusal shows that the old one
        // was removed, not merely that none was ever set.
        ASSERT_TRUE(bg.SetBackground(picture, 1));  // a previous picture is dropped either way
        Error::SetError(0);
        const bool ok = bg.SetBackground(picture, c.ratio);
        BitmapFactory::DestroyBitmap(picture);
        if (c.code) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(Error::GetError(), c.code);
            EXPECT_EQ(bg.GetBackground(), nullptr);
        } else {
            ASSERT_TRUE(ok);
            ASSERT_NE(bg.GetBackground(), nullptr);
            EXPECT_EQ(bg.GetBackground()->GetWidth(), c.drawnW);
        }
    }

    Background bg;
    ASSERT_TRUE(bg.Construct());
    // An empty picture.
    Bitmap empty;
    // Construct accepts a bitmap of no size, so it is SetBackground that has to turn it away.
    ASSERT_TRUE(empty.Construct(nullptr, 0, 0, 0, Bitmap::FORMAT_ARGB32, false, false));
    Error::SetError(0);
    EXPECT_FALSE(bg.SetBackground(&empty, 1));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_EQ(bg.GetBackground(), nullptr);
    // A picture of another pixel format.
    std::vector<uint8_t> grey(16 * 16, 7);
    Bitmap eightBit;
    // One byte a pixel, so a row is 16 bytes. The bitmap is given grey's memory, and grey is
    // declared before it and therefore destroyed after it.
    ASSERT_TRUE(eightBit.Construct(grey.data(), 16, 16, 16, Bitmap::FORMAT_8BIT, false, false));
    Error::SetError(0);
    EXPECT_FALSE(bg.SetBackground(&eightBit, 2));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    // Canvas sizes.
    Error::SetError(0);
    EXPECT_FALSE(bg.SetCanvasSize(-1, 10));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    // A zero-sized canvas draws the colour alone in the scaling modes, never a singular matrix.
    ASSERT_TRUE(bg.SetCanvasSize(0, 0));
    Bitmap* picture = MakePicture(4, 4);
    ASSERT_TRUE(bg.SetBackground(picture, 1));
    BitmapFactory::DestroyBitmap(picture);
    CanvasBitmap* target = GetCanvasBitmap(8, 8, nullptr);
    for (int mode : {0, 1, 2, 3}) {
        SCOPED_TRACE(mode);
        ASSERT_TRUE(bg.SetBackgroundImageMode(mode));
        EXPECT_TRUE(bg.GetBackgroundRect(target, 0, 0));
        // A cairo context keeps its first error and ignores later drawing, so one scale of 0 / 4
        // reaching it would fail this check in the following modes as well.
        EXPECT_EQ(cairo_status(target->canvas), CAIRO_STATUS_SUCCESS);
    }
    // Huge pages and far page areas stay inside what cairo can take: the target gets the colour
    // at least and its context stays usable.
    ASSERT_TRUE(bg.SetCanvasSize(INT_MAX, INT_MAX));
    ASSERT_TRUE(bg.SetBackgroundColor(static_cast<int>(0xFF445566)));
    // On a canvas of INT_MAX the centred 4 x 4 picture starts near (2147483647 - 4) / 2 =
    // 1073741821, so the area at 1 << 30 = 1073741824 meets it. The other areas lie at the page's
    // corner or off the page, where differences such as INT_MAX - INT_MIN no longer fit an int.
    for (int mode : {0, 1, 2, 3}) {
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{INT_MIN, INT_MAX},
                                   std::pair{INT_MAX, INT_MIN}, std::pair{1 << 30, 1 << 30}}) {
            SCOPED_TRACE(testing::Message() << mode << " at " << x << ", " << y);
            ASSERT_TRUE(bg.SetBackgroundImageMode(mode));
            EXPECT_TRUE(bg.GetBackgroundRect(target, x, y));
            EXPECT_EQ(cairo_status(target->canvas), CAIRO_STATUS_SUCCESS);
        }
    }
    Error::SetError(0);
    EXPECT_FALSE(bg.GetBackgroundRect(nullptr, 0, 0));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    DeleteCanvasBitmap(target);
}

// The comparison itself: a channel off by the tolerance matches, one step more does not, and
// more than 0.5 % of such pixels fail the picture.
TEST(Background, GoldenComparisonLimits) {
    // 10,000 pixels with every channel at 100, so 50 altered pixels are exactly 0.5 %. The loops
    // change one channel of every seventh pixel: 0, 7, 14 and so on up to 343.
    kavel_test::Picture a{100, 100, std::vector<uint8_t>(100 * 100 * 4, 100)};
    kavel_test::Picture b = a;
    for (int i = 0; i < 50; ++i)
        b.pixels[i * 4 * 7 + 1] = 100 + kavel_test::kGoldenChannelTolerance;
    EXPECT_EQ(kavel_test::Mismatches(a, b), 0);
    for (int i = 0; i < 50; ++i)
        b.pixels[i * 4 * 7 + 1] = 101 + kavel_test::kGoldenChannelTolerance;
    kavel_test::Picture diff;
    EXPECT_EQ(kavel_test::Mismatches(a, b, &diff), 50);
    EXPECT_TRUE(kavel_test::WithinGoldenLimits(50, a));   // 0.5 %
    EXPECT_FALSE(kavel_test::WithinGoldenLimits(51, a));  // past it
    EXPECT_EQ(diff.pixels[7 * 4 + 2], 255);               // red where they differ
    // Pixel 2 is not a multiple of 7, so it was left equal and must not be marked.
    EXPECT_EQ(diff.pixels[2 * 4 + 2], 0);
    // All the bytes are equal here and only the width differs, so the size alone has to push the
    // count past the limit.
    kavel_test::Picture smaller{99, 100, std::vector<uint8_t>(99 * 100 * 4, 100)};
    EXPECT_FALSE(kavel_test::WithinGoldenLimits(kavel_test::Mismatches(a, smaller), a));
}

// Before Construct the setters fail, while the two getters without a result flag fall back to null
// and MODE_NONE. A second Construct on the same object is refused too.
TEST(Background, WithoutBodyEveryOperationFails) {
    Background bg;
    int color = 0;
    Error::SetError(0);
    EXPECT_FALSE(bg.SetCanvasSize(1, 1));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    // Removing the picture this way succeeds on a constructed Background, so this failure comes
    // from the missing body and not from the null argument.
    EXPECT_FALSE(bg.SetBackground(nullptr, 1));
    EXPECT_EQ(bg.GetBackground(), nullptr);
    EXPECT_FALSE(bg.GetBackgroundColor(&color));
    EXPECT_EQ(bg.GetBackgroundImageMode(), Background::MODE_NONE);
    EXPECT_FALSE(bg.GetBackgroundRect(nullptr, 0, 0));
    ASSERT_TRUE(bg.Construct());
    Error::SetError(0);
    EXPECT_FALSE(bg.Construct());
    EXPECT_EQ(Error::GetError(), Error::E_ALREADY_INIT);
}

// The four modes and a translucent colour at 256 x 256, against stored pictures.
TEST(Background, GoldenPictures) {
    // The sizes make each layout visible: fit scales 64 x 48 by 4 to 256 x 192 with 32 rows of
    // colour above and below, the plain tile case starts 13 columns and 29 rows into a tile, and
    // ratio 0.75 turns 64 x 48 into tiles of 48 x 36.
    const struct {
        const char* name;
        int mode;
        uint32_t color;
        int imageW, imageH;
        float ratio;
        bool translucent;
        int x, y;
    } cases[] = {
        {"background_center", Background::MODE_CENTER, 0xFFF4EBD0, 100, 60, 1, false, 0, 0},
        {"background_stretch", Background::MODE_STRETCH, 0xFFF4EBD0, 64, 48, 1, false, 0, 0},
        {"background_fit", Background::MODE_FIT, 0xFF203040, 64, 48, 1, false, 0, 0},
        {"background_tile", Background::MODE_TILE, 0xFFFFFFFF, 48, 40, 1, false, 13, 29},
        {"background_tile_rescaled", Background::MODE_TILE, 0xFFFFFFFF, 64, 48, 0.75f, false, 0, 0},
        {"background_translucent", Background::MODE_CENTER, 0x80336699, 120, 80, 1, true, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new Painter for each case, so no colour, mode or pixel carries over into the next
        // picture.
        Painter p(256, 256, 256, 256);
        Bitmap* picture = MakePicture(c.imageW, c.imageH, c.translucent);
        ASSERT_TRUE(p.bg.SetBackground(picture, c.ratio));
        BitmapFactory::DestroyBitmap(picture);
        ASSERT_TRUE(p.bg.SetBackgroundColor(static_cast<int>(c.color)));
        ASSERT_TRUE(p.bg.SetBackgroundImageMode(c.mode));
        ASSERT_TRUE(p.bg.GetBackgroundRect(p.target, c.x, c.y));
        kavel_test::ExpectGolden(kavel_test::kGoldenDir, "engine", c.name, p.Picture());
    }
}

}  // namespace
