/*
 * Checks how a pen preview paints its sample stroke, first with recording pens that log each event
 * and then with real pens compared with stored pictures. PreviewPens fills a plug-in folder and
 * loads the pens, MakePreview sets up a preview over that list, and PaintedBy lets it paint on a
 * plain background. Pens must be put into the folder before Load is called. The pen object belongs
 * to the list's entry, so previews of one pen share it, its bitmap and its log.
 */
#include "orvi/OrviPenPreview.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "BitmapImage/BitmapImage.h"
#include "PenTestSupport.h"
#include "Setting/PenSample.h"
#include "kavel_test/Golden.h"
#include "kavel_test/ScratchPluginFolder.h"
#include "kavel_test/Text.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/List.h"
#include "orvi/OrviPenInterface.h"
#include "orvi/OrviPenPluginManager.h"
#include "orvi/OrviPluginManager.h"
#include "orvi/Pen.h"
#include "orvi/String.h"

namespace {

using Orvi::OrviPenPluginInfo;
using Orvi::OrviPenPluginManager;
using Orvi::OrviPenPreview;
using Orvi::OrviPluginManager;

// Fully opaque, so premultiplied pixels read back exactly and can be compared with ==.
constexpr uint32_t kPreviewBackground = 0xFF2040A0u;

// A plug-in folder with the built-in pen list, pens put in as the recording pen or the real
// build's pens, a plug-in manager and a pen list over it whose pens are loaded. The list ends
// before the plug-in manager, whose end unloads the pens.
class PreviewPens {
public:
    PreviewPens() { engine_test::KeepEngineLoaded(); }
    void PutRecording(const std::string& penClass) {
        // The one recording library is copied under the pen's own name, for example OrviInkPen, so
        // the list's entry for that pen finds it.
        m_folder.Copy(std::string(ENGINE_TEST_MODULES) + "/libRecordingPen.so", "Orvi" + penClass);
    }
    void PutReal(const std::string& penClass) {
        m_folder.Copy(std::string(KAVEL_BINARY_DIR) + "/lib/libOrvi" + penClass + ".so",
                      "Orvi" + penClass);
    }
    OrviPenPluginManager& Load() {
        EXPECT_TRUE(m_plugins.Construct());
        EXPECT_TRUE(m_list.Construct(&m_plugins));
        // Only these two pens are loaded; another pen in the list keeps an entry without a pen
        // object. The result is not checked, as some tests put in InkPen alone.
        for (const char* name : {"InkPen", "Pencil"}) {
            auto s = kavel_test::Str(name);
            m_list.LoadPenPlugin(s.get());
        }
        return m_list;
    }
    // Null means that the name is not in the list or that its entry has no pen loaded.
    Orvi::OrviPenInterface* Pen(const char* name) {
        auto s = kavel_test::Str(name);
        const int index = m_list.GetPenPluginIndexByPenName(s.get());
        if (index < 0) return nullptr;
        auto* entry = static_cast<OrviPenPluginInfo*>(m_list.GetPenPluginInfoList()->Get(index));
        return entry ? entry->GetPenPluginObject() : nullptr;
    }
    // What the recording pen behind a pen name received.
    engine_test::RecordingPenLog Log(const char* name) {
        engine_test::RecordingPenLog log;
        Orvi::OrviPenInterface* pen = Pen(name);
        EXPECT_NE(pen, nullptr);
        // The recording pen fills the log through its property call, so Log is only for pens put
        // in with PutRecording.
        if (pen) reinterpret_cast<Orvi::Pen*>(pen->getNativeHandle())->getProperty(&log);
        return log;
    }

private:
    // Declared first so that the folder outlives both managers that work on it.
    kavel_test::ScratchPluginFolder m_folder{kavel_test::ScratchPluginFolder::kListInFolder};
    OrviPluginManager m_plugins;
    OrviPenPluginManager m_list;
};

// A preview of the pen over the list, laid out over its rectangle.
std::unique_ptr<OrviPenPreview> MakePreview(OrviPenPluginManager* list, const char* pen,
                                            const Orvi::Rect& rect) {
    auto preview = std::make_unique<OrviPenPreview>();
    EXPECT_TRUE(preview->Construct());
    preview->SetRect(rect.left, rect.top, rect.right, rect.bottom);
    // No window system sends a size here, so it is passed by hand as width and height: {10, 5,
    // 414, 56} gives 404 x 51.
    preview->OnSize(0, rect.right - rect.left, rect.bottom - rect.top);
    if (pen) {
        auto type = kavel_test::Str(pen);
        // The string ends with this block, before the first paint, so the preview has to keep a
        // copy of its own.
        preview->SetPenType(type.get());
    }
    if (list) preview->SetPenPlugin(list);
    return preview;
}

QImage PaintedBy(OrviPenPreview& preview, int width, int height) {
    QImage target(width, height, QImage::Format_ARGB32_Premultiplied);
    target.fill(kPreviewBackground);
    QPainter painter(&target);
    preview.OnPaint(&painter);
    painter.end();
    return target;
}

bool OnlyBackground(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != kPreviewBackground) return false;
    return true;
}

TEST(PenSample, LaysSevenPointsAcrossTheMiddle) {
    Orvi::PenSample sample;
    sample.Layout(404, 51);
    // The first point is at an eighth of the width, 404 / 8 = 50.5. Four steps of 75.75 lead to
    // seven eighths, 353.5, and two short steps of a tenth of that, 7.575, follow.
    const float xs[] = {50.5f, 126.25f, 202.0f, 277.75f, 353.5f, 361.075f, 368.65f};
    for (int i = 0; i < Orvi::PenSample::kSampleCount; ++i) {
        EXPECT_NEAR(sample.Point(i).x, xs[i], 1e-3) << i;
        EXPECT_FLOAT_EQ(sample.Point(i).y, 25.5f) << i;
    }
    auto pencil = kavel_test::Str("Pencil");
    auto ink = kavel_test::Str("InkPen");
    // Pencil uses all seven points; InkPen, like a null name, stops after six.
    EXPECT_EQ(Orvi::PenSample::CountFor(pencil.get()), 7);
    EXPECT_EQ(Orvi::PenSample::CountFor(ink.get()), 6);
    EXPECT_EQ(Orvi::PenSample::CountFor(nullptr), 6);
}

TEST(OrviPenPreview, SettersAndColourAfterAlpha) {
    // Without Construct the setter for the alpha is ignored and the getters answer with zero or
    // null.
    OrviPenPreview bare;
    EXPECT_EQ(bare.GetStrokeSize(), 0.0f);
    EXPECT_EQ(bare.GetPenType(), nullptr);
    bare.SetStrokeAlpha(3);
    EXPECT_EQ(bare.GetStrokeAlpha(), 0);
    EXPECT_EQ(bare.GetRect().right, 0);

    OrviPenPreview preview;
    ASSERT_TRUE(preview.Construct());
    EXPECT_FALSE(preview.Construct());
    EXPECT_EQ(preview.GetStrokeSize(), 20.0f);
    EXPECT_EQ(preview.GetStrokeAlpha(), 64);
    // The default alpha of 64 is not part of the default colour: the colour's top byte changes
    // only when one of the two is set.
    EXPECT_EQ(preview.GetStrokeColor(), 0);

    preview.SetStrokeColor(0x00123456);
    preview.SetStrokeAlpha(0x80);
    // The alpha replaces the top byte of the colour: 0x00123456 with 0x80 becomes 0x80123456.
    EXPECT_EQ(static_cast<uint32_t>(preview.GetStrokeColor()), 0x80123456u);
    preview.SetStrokeColor(static_cast<int>(0xFF00FF00u));
    // A colour set later brings its own top byte, so the order of the two setters matters. The
    // separate alpha value keeps its 0x80.
    EXPECT_EQ(static_cast<uint32_t>(preview.GetStrokeColor()), 0xFF00FF00u);
    EXPECT_EQ(preview.GetStrokeAlpha(), 0x80);

    for (float bad : {std::nanf(""), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()}) {
        // A known size is set first, so that a refused value shows as the old 12 still in place.
        preview.SetStrokeSize(12);
        preview.SetStrokeSize(bad);
        EXPECT_EQ(preview.GetStrokeSize(), 12.0f);
    }

    auto type = kavel_test::Str("Pencil");
    preview.SetPenType(type.get());
    // Changing the caller's string after the call proves that the preview holds a copy.
    type->Set("Brush");
    EXPECT_EQ(preview.GetPenType()->CompareTo("Pencil"), 0);
    preview.SetRect(1, 2, 3, 4);
    const Orvi::Rect r = preview.GetRect();
    // Packs the four edges into one number, 1 + 20 + 300 + 4000, so that two swapped edges would
    // change it.
    EXPECT_EQ(r.left + r.top * 10 + r.right * 100 + r.bottom * 1000, 4321);
}

TEST(OrviPenPreview, DrawsNothingBeforePenTypeAndList) {
    PreviewPens pens;
    pens.PutRecording("InkPen");
    OrviPenPluginManager& list = pens.Load();
    const Orvi::Rect rect{10, 5, 414, 56};
    // Each of the four previews lacks one thing: a pen type, a list, a name the list knows, or a
    // loaded pen.
    auto noType = MakePreview(&list, nullptr, rect);
    auto noList = MakePreview(nullptr, "InkPen", rect);
    auto unknown = MakePreview(&list, "Crayon", rect);
    auto notLoaded = MakePreview(&list, "Marker", rect);
    for (OrviPenPreview* p : {noType.get(), noList.get(), unknown.get(), notLoaded.get()}) {
        EXPECT_TRUE(OnlyBackground(PaintedBy(*p, 430, 70)));
        p->OnPaint(nullptr);
    }
    // The InkPen is loaded and one preview names it, but without a list that preview has no way to
    // reach it.
    EXPECT_TRUE(pens.Log("InkPen").draws.empty());
}

TEST(OrviPenPreview, SendsTheSampleToThePen) {
    PreviewPens pens;
    pens.PutRecording("InkPen");
    pens.PutRecording("Pencil");
    OrviPenPluginManager& list = pens.Load();
    const Orvi::Rect rect{10, 5, 414, 56};

    for (const char* name : {"InkPen", "Pencil"}) {
        SCOPED_TRACE(name);
        auto preview = MakePreview(&list, name, rect);
        preview->SetStrokeSize(8);
        preview->SetStrokeColor(static_cast<int>(0xFF336699u));
        const QImage painted = PaintedBy(*preview, 430, 70);

        Orvi::OrviPenInterface* pen = pens.Pen(name);
        ASSERT_NE(pen, nullptr);
        // The size and colour are read from the pen itself: painting passes the preview's settings
        // on to the shared pen object.
        EXPECT_EQ(pen->getSize(), 8.0f);
        EXPECT_EQ(static_cast<uint32_t>(pen->getColor()), 0xFF336699u);
        EXPECT_FALSE(pen->isCurveEnabled());

        const engine_test::RecordingPenLog log = pens.Log(name);
        const int n = std::string(name) == "Pencil" ? 7 : 6;
        ASSERT_EQ(static_cast<int>(log.draws.size()), n);
        Orvi::PenSample layout;
        // The expected points come from a layout of the same 404 x 51 area, not from the preview's
        // position, because the pen draws in the coordinates of its bitmap.
        layout.Layout(404, 51);
        // Every event carries the first one's time in its one recorded point.
        ASSERT_EQ(log.draws[0].history.size(), 1u);
        const int64_t t0 = log.draws[0].history[0].time;
        for (int i = 0; i < n; ++i) {
            const engine_test::RecordedDraw& d = log.draws[i];
            EXPECT_EQ(d.action, i == 0 ? 0 : (i == n - 1 ? 1 : 2)) << i;
            EXPECT_EQ(d.toolType, i == 0 ? 0 : 1) << i;
            ASSERT_EQ(d.history.size(), 1u) << i;
            EXPECT_EQ(d.history[0].time, t0) << i;
            // After the first event the down time falls in steps of 5 towards the shared time:
            // with six events they carry t0 + 25, 20, 15, 10 and 5.
            EXPECT_EQ(d.downTime, i == 0 ? t0 : t0 + (n - i) * 5) << i;
            // Coordinates are cut to whole numbers, so 126.25 arrives as 126.
            EXPECT_EQ(d.sample.x, static_cast<float>(static_cast<int>(layout.Point(i).x))) << i;
            EXPECT_EQ(d.sample.y, 23.0f) << i;  // 25.5 less a quarter of the size, cut
            EXPECT_FLOAT_EQ(d.sample.pressure, layout.Pressure(i)) << i;
        }
        // The recording pen's ink reaches the painter at the rectangle's corner.
        EXPECT_EQ(painted.pixel(10 + 50, 5 + 23), engine_test::kRecordingPenInk);
        // This pixel lies left of and above the rectangle, where nothing may be painted.
        EXPECT_EQ(painted.pixel(5, 2), kPreviewBackground);

        // Each paint starts from a clear bitmap and draws the stroke again.
        preview->SetStrokeSize(40);
        const QImage again = PaintedBy(*preview, 430, 70);
        // The log grows over the paints, so it now holds both strokes.
        EXPECT_EQ(static_cast<int>(pens.Log(name).draws.size()), 2 * n);
        EXPECT_EQ(again.pixel(10 + 50, 5 + 23), kPreviewBackground);
        EXPECT_EQ(again.pixel(10 + 50, 5 + 15), engine_test::kRecordingPenInk);
    }
}

TEST(OrviPenPreview, PreviewsShareTheEntrysBitmapAndEndInAnyOrder) {
    PreviewPens pens;
    pens.PutRecording("InkPen");
    OrviPenPluginManager& list = pens.Load();
    Orvi::OrviPenInterface* pen = pens.Pen("InkPen");
    ASSERT_NE(pen, nullptr);

    auto first = MakePreview(&list, "InkPen", {0, 0, 404, 51});
    // The same size at another place, 404 x 51, so the bitmap made for the first preview fits this
    // one too.
    auto second = MakePreview(&list, "InkPen", {20, 10, 424, 61});
    PaintedBy(*first, 450, 80);
    Orvi::Bitmap* shared = pen->getBitmap();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->GetWidth(), 404);
    EXPECT_EQ(shared->GetHeight(), 51);
    // The default size of 20 lifts the stroke by 5: 25.5 - 5 is cut to 20, seen from this
    // preview's corner.
    EXPECT_EQ(PaintedBy(*second, 450, 80).pixel(20 + 50, 10 + 20), engine_test::kRecordingPenInk);
    EXPECT_EQ(pen->getBitmap(), shared);

    // A bigger preview gets a bitmap of its own size; the others keep drawing.
    auto bigger = MakePreview(&list, "InkPen", {0, 0, 800, 100});
    // For 800 x 100 the first point is at 800 / 8 = 100 and the height is 50 - 5 = 45.
    EXPECT_EQ(PaintedBy(*bigger, 800, 100).pixel(100, 45), engine_test::kRecordingPenInk);
    ASSERT_NE(pen->getBitmap(), nullptr);
    EXPECT_EQ(pen->getBitmap()->GetWidth(), 800);
    EXPECT_EQ(pen->getBitmap()->GetHeight(), 100);

    // The first preview ends while the pen was last used with the bigger bitmap; the second must
    // still be able to draw at its own size.
    first.reset();
    EXPECT_EQ(PaintedBy(*second, 450, 80).pixel(20 + 50, 10 + 20), engine_test::kRecordingPenInk);
    second.reset();
    EXPECT_EQ(PaintedBy(*bigger, 800, 100).pixel(100, 45), engine_test::kRecordingPenInk);
}

TEST(OrviPenPreview, RectanglesOutOfRangeDrawNothing) {
    PreviewPens pens;
    pens.PutRecording("InkPen");
    OrviPenPluginManager& list = pens.Load();
    // Besides empty and reversed rectangles, some have edges whose difference does not fit an int.
    // In 32-bit wrapping arithmetic the last one's width would come out as 1 and look valid.
    const Orvi::Rect bad[] = {
        {0, 0, 0, 0},
        {10, 10, 9, 40},
        {0, 0, -1, -1},
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
        {0, 0, 1000000000, 1000000000},
        {0, 0, 16385, 10},
        {INT_MAX, 0, INT_MIN, 10},
    };
    for (const Orvi::Rect& r : bad) {
        SCOPED_TRACE(std::to_string(r.left) + "," + std::to_string(r.right));
        // Built by hand because MakePreview subtracts the edges, which would overflow for these
        // rectangles.
        auto preview = std::make_unique<OrviPenPreview>();
        ASSERT_TRUE(preview->Construct());
        preview->SetRect(r.left, r.top, r.right, r.bottom);
        // A usable size is given, so that the rectangle alone is what stops the drawing.
        preview->OnSize(0, 404, 51);
        auto type = kavel_test::Str("InkPen");
        preview->SetPenType(type.get());
        preview->SetPenPlugin(&list);
        EXPECT_TRUE(OnlyBackground(PaintedBy(*preview, 40, 40)));
    }
    // The rectangle is refused before a bitmap is made for the pen, not just before the stroke is
    // drawn.
    EXPECT_EQ(pens.Pen("InkPen")->getBitmap(), nullptr);
    EXPECT_TRUE(pens.Log("InkPen").draws.empty());
}

TEST(BitmapImage, WrapsThePixelsWithoutCopying) {
    // Three rows of 8 bytes, each holding two pixels of 4 bytes.
    uint8_t pixels[3 * 8] = {};
    Orvi::Bitmap* bitmap =
        Orvi::BitmapFactory::CreateBitmap(pixels, 2, 3, 8, Orvi::Bitmap::FORMAT_ARGB32, true);
    ASSERT_NE(bitmap, nullptr);
    const QImage image = Orvi::WrapBitmap(bitmap);
    ASSERT_FALSE(image.isNull());
    // The same address as the bitmap's buffer proves that the image is a view of the pixels.
    EXPECT_EQ(image.constBits(), bitmap->GetBuffer());
    EXPECT_EQ(image.size(), QSize(2, 3));
    EXPECT_EQ(image.bytesPerLine(), 8);
    // With two pixels to a row, index 3 is column 1 of row 1. The write must show in the image
    // that was wrapped before it.
    reinterpret_cast<uint32_t*>(bitmap->Lock())[3] = 0xFF00FF00u;
    bitmap->Unlock();
    EXPECT_EQ(image.pixel(1, 1), 0xFF00FF00u);
    // The image owns no pixels, so nothing reads it after the bitmap has ended.
    Orvi::BitmapFactory::DestroyBitmap(bitmap);
    EXPECT_TRUE(Orvi::WrapBitmap(nullptr).isNull());
}

TEST(OrviPenPreview, RealPensMatchTheirPictures) {
    PreviewPens pens;
    pens.PutReal("InkPen");
    pens.PutReal("Pencil");
    OrviPenPluginManager& list = pens.Load();
    for (const char* name : {"InkPen", "Pencil"}) {
        SCOPED_TRACE(name);
        // Stops here if the pen's library did not load, since the preview would then paint nothing
        // and the picture comparison would only show a blank.
        ASSERT_NE(pens.Pen(name), nullptr);
        auto preview = MakePreview(&list, name, {0, 0, 404, 51});
        preview->SetStrokeSize(12);
        preview->SetStrokeColor(static_cast<int>(0xFF1E50B4u));
        QImage target(404, 51, QImage::Format_ARGB32_Premultiplied);
        // A transparent ground leaves only the stroke's own colour and alpha in the picture.
        target.fill(Qt::transparent);
        QPainter painter(&target);
        preview->OnPaint(&painter);
        // Painting is finished before the image's bytes are read for the comparison.
        painter.end();
        EXPECT_FALSE(target.isNull());
        kavel_test::ExpectGolden(
            kavel_test::kGoldenDir, "libOrviengine_qt", std::string("PenPreview") + name,
            kavel_test::PictureOf(target.constBits(), 404, 51, int(target.bytesPerLine())));
    }
}

}  // namespace
