#include "ObjectUtil/ObjectUtil.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "kavel_test/Floats.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/String.h"

namespace {

using kavel_test::ExpectRect;
using kavel_test::kInf;
using kavel_test::kNaN;
using kavel_test::Str;
using namespace ObjectUtil;

TEST(ObjectUtil, DefaultCenterRectTakesHalfTheShorterScreenSide) {
    struct Case {
        int screenW, screenH, imageW, imageH;
        Orvi::RectF expected;
    } cases[] = {
        {1080, 1920, 1000, 500, {270, 825, 810, 1095}},
        {1080, 1920, 500, 1000, {405, 690, 675, 1230}},
        {1080, 1920, 300, 300, {270, 690, 810, 1230}},
        {1920, 1080, 1000, 500, {690, 405, 1230, 675}},
        // Products that overflow 32 bits: a quarter of 2^30 times a side of 2^30.
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX - 1, {0, 0, 0, 0}},
        // A null image side, or a screen without a side, gives an empty rectangle.
        {1080, 1920, 0, 0, {}},
        {1080, 1920, 100, 0, {}},
        {1080, 1920, 0, 100, {}},
        {1080, 1920, -5, 100, {}},
        {0, 1920, 100, 100, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.screenW) + "x" + std::to_string(c.screenH) + " " +
                     std::to_string(c.imageW) + "x" + std::to_string(c.imageH));
        const Orvi::RectF r = getDefaultCenterRect(c.screenW, c.screenH, c.imageW, c.imageH);
        if (c.screenW == INT_MAX) {
            // q = (2^31 - 1) / 4; half height q * (h / w) rounds to just below q, not a wrapped
            // 32-bit product.
            const double q = (INT_MAX / 4);
            EXPECT_FLOAT_EQ(r.right - r.left, static_cast<float>(2 * q));
            EXPECT_GT(r.bottom - r.top, 0.0f);
            EXPECT_LE(r.bottom - r.top, r.right - r.left);
            continue;
        }
        ExpectRect(r, c.expected.left, c.expected.top, c.expected.right, c.expected.bottom);
    }
    EXPECT_TRUE(isEqualRect(getDefaultCenterRect(1080, 1920, nullptr), Orvi::RectF{}));
}

TEST(ObjectUtil, ResizedImageSizeLimitsTheLongerSide) {
    struct Case {
        int w, h, expectedW, expectedH;
    } cases[] = {
        {719, 719, 719, 719},
        {721, 100, 720, 99},
        {100, 721, 99, 720},
        {720, 720, 720, 720},
        {1440, 720, 720, 360},
        {721, 1, 720, 1},
        {1, 100000, 1, 720},
        {0, 10, 0, 0},
        {10, 0, 0, 0},
        {-1, 10, 0, 0},
        {INT_MAX, INT_MAX - 1, 720, 719},
        {719, 100, 719, 100},
    };
    for (const Case& c : cases) {
        const ImageSize s = getResizedImageSize(c.w, c.h);
        EXPECT_EQ(s.width, c.expectedW) << c.w << "x" << c.h;
        EXPECT_EQ(s.height, c.expectedH) << c.w << "x" << c.h;
    }
}

// A PNG of that size, written through the SDK.
std::string WritePng(const kavel_test::TempDir& dir, const std::string& name, int w, int h) {
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4, 0xFF);
    Orvi::Bitmap* b = Orvi::BitmapFactory::CreateBitmap(pixels.data(), w, h, w * 4,
                                                        Orvi::Bitmap::FORMAT_ARGB32, false);
    EXPECT_NE(b, nullptr);
    const std::string path = dir / name;
    EXPECT_TRUE(Orvi::BitmapFactory::SaveBitmap(b, Str(path).get(), 100));
    Orvi::BitmapFactory::DestroyBitmap(b);
    return path;
}

TEST(ObjectUtil, ResizedImageFromAFileIsDecodedAtTheLimitedSize) {
    kavel_test::TempDir dir;
    struct Case {
        int w, h, expectedW, expectedH;
    } cases[] = {{719, 719, 719, 719}, {721, 100, 720, 99}, {721, 1, 720, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const std::string path =
            WritePng(dir, std::to_string(c.w) + "x" + std::to_string(c.h) + ".png", c.w, c.h);
        Orvi::Bitmap* b = getResizedImageFromFilePath(Str(path).get());
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->GetWidth(), c.expectedW);
        EXPECT_EQ(b->GetHeight(), c.expectedH);
        releaseResizedImageFromFilePath(b);
    }
    EXPECT_EQ(getResizedImageFromFilePath(nullptr), nullptr);
    EXPECT_EQ(getResizedImageFromFilePath(Str("").get()), nullptr);
    EXPECT_EQ(getResizedImageFromFilePath(Str(dir / "missing.png").get()), nullptr);
    releaseResizedImageFromFilePath(nullptr);
}

// What is not a regular file is never opened: a FIFO would wait for a writer.
TEST(ObjectUtil, ResizedImageRefusesWhatIsNotARegularFile) {
    kavel_test::TempDir dir;
    const std::string fifo = dir / "fifo.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(getResizedImageFromFilePath(Str(fifo).get()), nullptr);
    EXPECT_EQ(getResizedImageFromFilePath(Str(dir.path()).get()), nullptr);
    EXPECT_EQ(getResizedImageFromFilePath(Str("/dev/zero").get()), nullptr);
}

// Offsets of a cascade over an area, one entry after another; an entry that made no picture
// still moves the cascade on.
TEST(ObjectUtil, ImageCascadeStepsAndRestarts) {
    struct Entry {
        float w, h;
        bool placed;
        Orvi::PointF expected;
    };
    struct Case {
        const char* what;
        Orvi::Rect area;
        std::vector<Entry> entries;
    } cases[] = {
        {"three small pictures",
         {0, 0, 400, 300},
         {{50, 40, true, {0, 0}}, {50, 40, true, {33, 44}}, {50, 40, true, {66, 88}}}},
        {"a failed second entry",
         {0, 0, 400, 300},
         {{50, 40, true, {0, 0}}, {0, 0, false, {}}, {50, 40, true, {66, 88}}}},
        // y + h reaches the bottom: the next column, 44 below the top.
        {"the bottom",
         {0, 0, 400, 100},
         {{10, 20, true, {0, 0}}, {10, 20, true, {33, 44}}, {10, 20, true, {66, 44}}}},
        // x + w reaches the right edge: the next row, 33 from the left.
        {"the right edge",
         {0, 0, 100, 1000},
         {{10, 10, true, {0, 0}},
          {10, 10, true, {33, 44}},
          {10, 10, true, {66, 88}},
          {10, 10, true, {33, 88}}}},
        {"an empty area", {0, 0, 0, 0}, {{0, 0, true, {33, 33}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageCascade cascade(c.area);
        for (size_t i = 0; i < c.entries.size(); ++i) {
            const Entry& e = c.entries[i];
            if (e.placed) {
                const Orvi::PointF at = cascade.place(e.w, e.h);
                EXPECT_EQ(at.x, e.expected.x) << i;
                EXPECT_EQ(at.y, e.expected.y) << i;
            }
            cascade.advance();
        }
    }
}

TEST(ObjectUtil, VideoPathsMustNameLocalRegularFiles) {
    kavel_test::TempDir dir;
    const std::string file = dir / "clip.mp4";
    FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    const std::string fifo = dir / "clip.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        bool accepted;
    } cases[] = {{file, true},
                 {"file://" + file, false},
                 {"https://host/clip.mp4", false},
                 {"rtsp://host/live", false},
                 {"c:" + file, false},
                 {dir.path(), false},
                 {fifo, false},
                 {"/dev/null", false},
                 {dir / "missing.mp4", false},
                 {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(checkVideoPath(c.path).empty(), c.accepted) << checkVideoPath(c.path);
        EXPECT_EQ(checkVideoPath(Str(c.path).get()).empty(), c.accepted);
    }
    EXPECT_FALSE(checkVideoPath(static_cast<const Orvi::String*>(nullptr)).empty());
    EXPECT_FALSE(checkVideoPath(std::string("/tmp\0x", 7)).empty());
}

TEST(ObjectUtil, WebVideoIdsArePlainAndShort) {
    struct Case {
        std::string id;
        bool accepted;
    } cases[] = {{"dQw4w9WgXcQ", true},
                 {"a", true},
                 {"A-z_0-9", true},
                 {std::string(64, 'x'), true},
                 {std::string(65, 'x'), false},
                 {"", false},
                 {"a b", false},
                 {"a/b", false},
                 {"a?b=c", false},
                 {"caf\xc3\xa9", false},
                 {std::string("a\0b", 3), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(checkWebVideoId(std::string_view(c.id)).empty(), c.accepted);
    }
    EXPECT_FALSE(checkWebVideoId(static_cast<const Orvi::String*>(nullptr)).empty());
    EXPECT_TRUE(checkWebVideoId(Str("abc").get()).empty());
}

TEST(ObjectUtil, BackBitmapIsADeepCopy) {
    uint8_t pixels[2 * 3 * 4];
    for (size_t i = 0; i < sizeof pixels; ++i) pixels[i] = static_cast<uint8_t>(i * 7);
    Orvi::Bitmap* source =
        Orvi::BitmapFactory::CreateBitmap(pixels, 2, 3, 8, Orvi::Bitmap::FORMAT_ARGB32, true);
    ASSERT_NE(source, nullptr);
    Orvi::Bitmap* copy = createBackBitmap(source);
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(Orvi::Bitmap::IsSame(source, copy));
    EXPECT_EQ(copy->GetWidth(), 2);
    EXPECT_EQ(copy->GetHeight(), 3);
    EXPECT_EQ(copy->GetRowBytes(), 8);
    EXPECT_EQ(copy->GetFormat(), Orvi::Bitmap::FORMAT_ARGB32);
    source->Lock()[0] = 0x55;
    source->Unlock();
    EXPECT_EQ(std::vector<uint8_t>(copy->GetBuffer(), copy->GetBuffer() + sizeof pixels),
              std::vector<uint8_t>(pixels, pixels + sizeof pixels));
    releaseBackBitmap(copy);
    releaseBackBitmap(source);
    EXPECT_EQ(createBackBitmap(nullptr), nullptr);
    releaseBackBitmap(nullptr);
}

TEST(ObjectUtil, ConversionsBetweenScreenAndPage) {
    const CanvasGeometry g{{100, 50}, {10, 20}, 2};
    struct Case {
        const char* what;
        Orvi::PointF in;
        bool skipFrameStart;
        bool toPage;
        Orvi::PointF expected;
    } cases[] = {
        {"screen to page", {30, 40}, false, true, {110, 60}},
        {"screen to page, inside the frame", {30, 40}, true, true, {115, 70}},
        {"page to screen, inside the frame", {110, 60}, true, false, {20, 20}},
        {"page to screen", {110, 60}, false, false, {30, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Orvi::PointF p = c.toPage ? convertAbsolutePoint(c.in, c.skipFrameStart, g)
                                        : convertRelativePoint(c.in, c.skipFrameStart, g);
        EXPECT_FLOAT_EQ(p.x, c.expected.x);
        EXPECT_FLOAT_EQ(p.y, c.expected.y);
    }
    // Rectangles convert left and right as x, top and bottom as y; page to screen is inside the
    // frame.
    ExpectRect(convertAbsolute(Orvi::RectF{30, 40, 50, 80}, false, g), 110, 60, 120, 80);
    ExpectRect(convertAbsolute(Orvi::RectF{30, 40, 50, 80}, true, g), 115, 70, 125, 90);
    ExpectRect(convertRelative(Orvi::RectF{110, 60, 120, 80}, g), 20, 20, 40, 60);

    // A zoom of 0, below 0 or not finite, or a pan or frame that is not finite, converts nothing.
    const CanvasGeometry refused[] = {
        {{100, 50}, {10, 20}, 0},    {{100, 50}, {10, 20}, -2}, {{100, 50}, {10, 20}, kNaN},
        {{100, 50}, {10, 20}, kInf}, {{kNaN, 50}, {10, 20}, 2}, {{100, 50}, {10, kInf}, 2},
    };
    for (const CanvasGeometry& bad : refused) {
        EXPECT_FALSE(isUsableGeometry(bad));
        const Orvi::PointF p = convertAbsolutePoint({30, 40}, false, bad);
        EXPECT_EQ(p.x, 0);
        EXPECT_EQ(p.y, 0);
        EXPECT_TRUE(isEqualRect(convertRelative(Orvi::RectF{1, 2, 3, 4}, bad), Orvi::RectF{}));
    }
}

TEST(ObjectUtil, RectangleHelpers) {
    const Orvi::PointF p = getRotatePoint(10, 0, 0, 0, 90);
    EXPECT_NEAR(p.x, 0, 1e-5);
    EXPECT_NEAR(p.y, 10, 1e-5);
    const Orvi::PointF q = getRotatePoint(5, 5, 5, 5, 33);
    EXPECT_FLOAT_EQ(q.x, 5);
    EXPECT_FLOAT_EQ(q.y, 5);
    ExpectRect(getUnionRect({0, 10, 5, 20}, {-3, 12, 4, 30}), -3, 10, 5, 30);
    EXPECT_TRUE(isEqualRect({1, 2, 3, 4}, {1, 2, 3, 4}));
    EXPECT_FALSE(isEqualRect({1, 2, 3, 4}, {1, 2, 3, 5}));
    EXPECT_FLOAT_EQ(getRectWidth(Orvi::RectF{1, 2, 4, 8}), 3);
    EXPECT_FLOAT_EQ(getRectHeight(Orvi::RectF{1, 2, 4, 8}), 6);
    EXPECT_EQ(getRectWidth(Orvi::Rect{1, 2, 4, 8}), 3);
    EXPECT_EQ(getRectHeight(Orvi::Rect{1, 2, 4, 8}), 6);
    // An int rectangle's sides are clamped instead of wrapping.
    EXPECT_EQ(getRectWidth(Orvi::Rect{INT_MIN, 0, INT_MAX, 0}), INT_MAX);
    EXPECT_EQ(getRectHeight(Orvi::Rect{0, INT_MAX, 0, INT_MIN}), INT_MIN);
}

TEST(ObjectUtil, TextBoundaryNeedsBothMinimumsMet) {
    struct Case {
        int l, t, r, b, minW, minH;
        bool expected;
    } cases[] = {
        {0, 0, 100, 50, 100, 50, true},
        {0, 0, 99, 50, 100, 50, false},
        {0, 0, 100, 49, 100, 50, false},
        {0, 0, 100, 50, 0, 0, true},
        {0, 0, 1000, 1000, -1, 0, false},
        {0, 0, 1000, 1000, 0, -1, false},
        {0, 0, 0, 0, INT_MIN, INT_MIN, false},
        // The width is right minus left without wrapping: INT_MAX - INT_MIN is wide enough.
        {INT_MIN, 0, INT_MAX, 10, 100, 10, true},
        {INT_MAX, 0, INT_MIN, 10, 0, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(checkTextBoundary(c.l, c.t, c.r, c.b, c.minW, c.minH), c.expected)
            << c.l << "," << c.t << "," << c.r << "," << c.b << " min " << c.minW << "," << c.minH;
    }
}

TEST(ObjectUtil, LineWidthsScaleAndRefuseAZeroRatio) {
    EXPECT_FLOAT_EQ(scaleLineWidth(3, 20), 6);
    EXPECT_FLOAT_EQ(unscaleLineWidth(6, 3), 20);
    EXPECT_FLOAT_EQ(unscaleLineWidth(scaleLineWidth(2.5f, 7), 2.5f), 7);
    for (float ratio : {0.0f, -0.0f, kNaN, kInf, -kInf}) {
        EXPECT_EQ(scaleLineWidth(ratio, 20), 0) << ratio;
        EXPECT_EQ(unscaleLineWidth(20, ratio), 0) << ratio;
    }
    EXPECT_EQ(scaleLineWidth(3, kNaN), 0);
    EXPECT_EQ(unscaleLineWidth(kInf, 3), 0);
    EXPECT_FLOAT_EQ(getDefaultDensity(), 3.0f);
}

TEST(ObjectUtil, StoredCoordinatesRoundAndClampToTheIntRange) {
    struct Case {
        float value;
        int expected;
    } cases[] = {
        {2.96f, 3},
        {2.94f, 2},
        {0.0f, 0},
        {-2.94f, -2},
        {-2.96f, -2},
        {1e10f, INT_MAX},
        {-1e10f, INT_MIN},
        {kNaN, 0},
        {kInf, 0},
        {-kInf, 0},
        {2147483520.0f, 2147483520},
    };
    for (const Case& c : cases) EXPECT_EQ(toStoredCoordinate(c.value), c.expected) << c.value;
    EXPECT_EQ(toStoredInt(3.99), 3);
    EXPECT_EQ(toStoredInt(-3.99), -3);
    EXPECT_EQ(toStoredInt(4e9), INT_MAX);
    EXPECT_EQ(toStoredInt(-4e9), INT_MIN);
    const Orvi::Rect r = toStoredRect({kNaN, -1e30f, 1e30f, 12.7f});
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, INT_MIN);
    EXPECT_EQ(r.right, INT_MAX);
    EXPECT_EQ(r.bottom, 12);
}

TEST(ObjectUtil, StoredPageWidthAndDensityAreReadWithChecks) {
    struct WidthCase {
        const char* text;
        std::optional<int> expected;
    } widths[] = {
        {"1080", 1080}, {" 1080 ", 1080}, {"1080.7", 1080}, {"+720", 720}, {"32", 32},
        {"31", {}},     {"16384", 16384}, {"16385", {}},    {"0", {}},     {"-1080", {}},
        {"", {}},       {"abc", {}},      {"1080px", {}},   {"nan", {}},   {"inf", {}},
        {"1e-30", {}},  {"1e300", {}},    {"1,080", {}},    {"0x400", {}},
    };
    for (const WidthCase& c : widths) {
        EXPECT_EQ(readStoredPageWidth(std::string_view(c.text)), c.expected) << c.text;
        EXPECT_EQ(readStoredPageWidth(Str(c.text).get()), c.expected) << c.text;
    }
    struct DensityCase {
        const char* text;
        std::optional<float> expected;
    } densities[] = {
        {"3", 3.0f}, {"4", 4.0f}, {"4.0", 4.0f}, {"2.5", 2.5f}, {"16", 16.0f}, {"16.01", {}},
        {"0", {}},   {"-3", {}},  {"1e-30", {}}, {"nan", {}},   {"-nan", {}},  {"inf", {}},
        {"", {}},    {"3,5", {}}, {"1e-50", {}}, {"0.1", 0.1f}, {"0.09", {}},
    };
    for (const DensityCase& c : densities) {
        EXPECT_EQ(readDensity(std::string_view(c.text)), c.expected) << c.text;
        EXPECT_EQ(readDensity(Str(c.text).get()), c.expected) << c.text;
    }
    EXPECT_EQ(readStoredPageWidth(static_cast<const Orvi::String*>(nullptr)), std::nullopt);
    EXPECT_EQ(readDensity(static_cast<const Orvi::String*>(nullptr)), std::nullopt);
}

TEST(ObjectUtil, PageRatioAndDensityScale) {
    struct Case {
        const char* what;
        std::optional<int> width;
        std::optional<float> density;
        int current;
        float expected;
    } cases[] = {
        {"no stored width", {}, {}, 1080, 1.0f},
        {"no stored width, density 4", {}, 4.0f, 1080, 1.0f},
        {"the width of a wider page", 540, {}, 1080, 2.0f},
        {"the same width", 1080, 3.0f, 1080, 1.0f},
        {"density 4: the stored width is the current one", 540, 4.0f, 1080, 1.0f},
        {"no current page", 540, {}, -1, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(pageRatio(c.width, c.density, c.current), c.expected) << c.what;
    EXPECT_FLOAT_EQ(scaleByDensity(10, std::optional<float>{}), 30);
    EXPECT_FLOAT_EQ(scaleByDensity(10, std::optional<float>{4.0f}), 40);
    EXPECT_FLOAT_EQ(getPageRatio(nullptr, nullptr), 1.0f);
    EXPECT_FLOAT_EQ(scaleByDensity(10, static_cast<const Orvi::NoteDoc*>(nullptr)), 30);
}

TEST(ObjectUtil, ShapeFileNamesArePlainNames) {
    struct Case {
        std::u16string path;
        std::optional<std::string> expected;
    } cases[] = {
        {u"preload/shape/panel_shape_icon_02_01_normal.html", "panel_shape_icon_02_01_normal.html"},
        {u"panel_shape_icon_01_01_normal.html", "panel_shape_icon_01_01_normal.html"},
        {u"../../x", "x"},
        {u"/etc/passwd", "passwd"},
        // The first "preload" becomes "Asset/res" before the name is cut.
        {u"a/preload", "res"},
        {u"preload/x/preload.html", "preload.html"},
        {u"shape/", {}},
        {u"", {}},
        {u".", {}},
        {u"..", {}},
        {u"shape/..", {}},
        {u"shape/.", {}},
    };
    for (const Case& c : cases) {
        Orvi::String path;
        ASSERT_TRUE(path.Construct(kavel_test::U(c.path.c_str())));
        EXPECT_EQ(shapeFileName(&path), c.expected) << kavel_test::Utf8(&path);
    }
    EXPECT_EQ(shapeFileName(nullptr), std::nullopt);

    EXPECT_TRUE(
        getIsLineShapeObject(Str("preload/shape/panel_shape_icon_01_01_normal.html").get()));
    EXPECT_TRUE(getIsLineShapeObject(Str("panel_shape_icon_01_02_normal.html").get()));
    EXPECT_TRUE(getIsLineShapeObject(Str("x/panel_shape_icon_01_03_normal.html").get()));
    EXPECT_FALSE(getIsLineShapeObject(Str("panel_shape_icon_01_04_normal.html").get()));
    EXPECT_FALSE(getIsLineShapeObject(Str("panel_shape_icon_01_01_normal.html/").get()));
    EXPECT_FALSE(getIsLineShapeObject(nullptr));
}

}  // namespace
