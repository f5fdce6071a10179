#include "orvi/OrviView.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QTest>
#include <QThread>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Glue/OrviCanvasGlue.h"
#include "OrviView/OrviViewImpl.h"
#include "ViewTestRig.h"
#include "kavel_test/Golden.h"
#include "kavel_test/LogCapture.h"
#include "kavel_test/PluginTable.h"
#include "kavel_test/Text.h"
#include "orvi/BitmapFactory.h"
#include "orvi/Canvas.h"
#include "orvi/Error.h"
#include "orvi/List.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectStroke.h"
#include "orvi/OrviControlBase.h"
#include "orvi/PageDoc.h"

namespace {

using engine_test::ViewRig;
using Orvi::OrviView;
using Orvi::OrviViewImpl;
using Orvi::PageDoc;
using Orvi::RectF;

constexpr float kViewNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kViewInf = std::numeric_limits<float>::infinity();

// Pixels of the back buffer as 0xAARRGGBB words.
uint32_t ViewPixel(const QImage& image, int x, int y) {
    return image.pixel(x, y);
}

kavel_test::Picture ViewPictureOf(const QImage& image) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return kavel_test::PictureOf(argb.constBits(), argb.width(), argb.height(),
                                 static_cast<int>(argb.bytesPerLine()));
}

void ExpectViewGolden(const std::string& name, const QImage& image) {
    kavel_test::ExpectGolden(kavel_test::kGoldenDir, "libOrviengine_qt", "View" + name,
                             ViewPictureOf(image));
}

// ---- Life, before and without the window

TEST(OrviViewTest, EveryOperationBeforeConstructAnswersItsNeutralValue) {
    QWidget parent;
    OrviView view;
    EXPECT_EQ(view.GetReplayState(), -1);
    EXPECT_EQ(view.GetZoomRatio(), 0.0f);
    EXPECT_EQ(view.GetPan().x, 0.0f);
    EXPECT_EQ(view.GetPan().y, 0.0f);
    EXPECT_EQ(view.GetToolTypeAction(2), 0);
    EXPECT_FALSE(view.IsZoomable());
    EXPECT_FALSE(view.SetMaxZoomRatio(2));
    EXPECT_EQ(view.GetCanvasWidth(), 0);
    EXPECT_EQ(view.GetBlankColor(), 0);
    EXPECT_EQ(view.CaptureCurrentView(true), nullptr);
    EXPECT_EQ(view.CapturePage(1.0f), nullptr);
    EXPECT_FALSE(view.SetPageDoc(nullptr, true));
    EXPECT_FALSE(view.RequestPageDoc(nullptr, true));
    EXPECT_EQ(view.GetControl(), nullptr);
    EXPECT_EQ(view.GetPenSettingInfo().size, Orvi::OrviSettingPenInfo().size);
    view.Update();
    view.Close();
    // Without body the window is refused.
    EXPECT_FALSE(view.Create(&parent, QRect(0, 0, 100, 100)));
    EXPECT_EQ(view.Body(), nullptr);
}

TEST(OrviViewTest, ASecondConstructKeepsTheFirstBody) {
    OrviView view;
    ASSERT_TRUE(view.Construct());
    OrviViewImpl* first = view.Body();
    Orvi::Error::SetError(0);
    EXPECT_FALSE(view.Construct());
    EXPECT_EQ(Orvi::Error::GetError(),
              static_cast<unsigned long>(Orvi::ErrorCodes::E_ALREADY_INIT));
    EXPECT_EQ(view.Body(), first);
}

TEST(OrviViewTest, ACanvasThatRefusesItsConstructionLeavesTheViewWithoutCanvas) {
    engine_test::ScratchPens pens;
    QWidget parent;
    OrviView view;
    ASSERT_TRUE(view.Construct());
    // Constructed once already: the view's own construction is refused.
    ASSERT_TRUE(
        native_canvas_construct(view.Body()->unboundCanvas(), &kavel_test::PluginTable(), nullptr));
    kavel_test::LogCapture log(2);
    EXPECT_FALSE(view.Create(&parent, QRect(0, 0, 200, 100)));
    EXPECT_TRUE(log.Has("Error. Orvi::OrviViewImpl::construct native_construct"));
    EXPECT_EQ(view.Body()->canvas(), nullptr);
    EXPECT_EQ(view.Body()->unboundCanvas(), nullptr);
    EXPECT_EQ(view.GetZoomRatio(), 0.0f);
    view.Update();
    EXPECT_TRUE(log.Has("Orvi::OrviViewImpl::update Fail : m_NativeCanvas = 0"));
}

struct ViewZoomRecorder : Orvi::OrviZoomEventListener {
    int calls = 0;
    float ratio = 0;
    bool onUiThread = true;
    void onZoom(float, float, float r) override {
        ++calls;
        ratio = r;
        onUiThread = onUiThread && QThread::currentThread() == qApp->thread();
    }
};

TEST(OrviViewTest, AListenerReplacedOrClearedHearsNoMore) {
    ViewRig rig;
    ASSERT_TRUE(rig.view.SetPageDoc(rig.note.page, true));
    rig.view.SetZoomable(true);
    ViewZoomRecorder first, second;
    rig.view.SetZoomEventListener(&first);
    rig.view.SetZoom(0, 0, 2);
    EXPECT_GE(first.calls, 1);
    EXPECT_FLOAT_EQ(first.ratio, 2);
    const int firstCalls = first.calls;
    rig.view.SetZoomEventListener(&second);
    rig.view.SetZoom(0, 0, 1);
    EXPECT_EQ(first.calls, firstCalls);
    EXPECT_GE(second.calls, 1);
    const int secondCalls = second.calls;
    rig.view.SetZoomEventListener(nullptr);
    rig.view.SetZoom(0, 0, 1.5f);
    EXPECT_EQ(second.calls, secondCalls);
    EXPECT_TRUE(first.onUiThread && second.onUiThread);
}

TEST(OrviViewTest, CloseForgetsTheCanvasAndMostListeners) {
    ViewRig rig;
    ViewZoomRecorder zoom;
    rig.view.SetZoomEventListener(&zoom);
    rig.view.Close();
    EXPECT_EQ(rig.body().canvas(), nullptr);
    EXPECT_EQ(rig.body().listeners.zoom, nullptr);
    EXPECT_EQ(rig.body().displaySize(), 0);
    kavel_test::LogCapture log(2);
    rig.view.Update();
    EXPECT_TRUE(log.Has("Orvi::OrviViewImpl::update Fail : m_NativeCanvas = 0"));
    EXPECT_EQ(rig.view.GetReplayState(), 0);
    EXPECT_FALSE(rig.view.SetPageDoc(rig.note.page, true));
}

struct ViewSelectionRecorder : Orvi::OrviSelectionChangeEventListener {
    void onChanged(Orvi::OrviSettingSelectionInfo) override {}
};

TEST(OrviViewTest, SettersThatNeedTheCanvasKeepNothingBeforeTheWindow) {
    OrviView view;
    ASSERT_TRUE(view.Construct());
    ViewSelectionRecorder selection;
    ViewZoomRecorder zoom;
    view.SetSelectionChangeEventListener(&selection);
    view.SetZoomEventListener(&zoom);
    EXPECT_EQ(view.Body()->listeners.selection, nullptr);
    EXPECT_EQ(view.Body()->listeners.zoom, &zoom);
    // Before the window the stored frame start is answered, and no zoom.
    EXPECT_EQ(view.GetFrameStartPosition().x, 0.0f);
    EXPECT_EQ(view.GetZoomRatio(), 0.0f);
}

TEST(OrviViewTest, TheFrameBufferOnlyGrowsAndASizeOfZeroChangesNothing) {
    ViewRig rig;
    ASSERT_TRUE(rig.view.SetPageDoc(rig.note.page, true));
    OrviViewImpl& body = rig.body();
    const Orvi::Bitmap* frameBuffer = body.screenFrameBuffer();
    ASSERT_NE(frameBuffer, nullptr);
    EXPECT_GE(frameBuffer->GetWidth(), 400);
    body.OnSize(200, 100);
    EXPECT_EQ(body.screenFrameBuffer(), frameBuffer);
    EXPECT_EQ(body.backBuffer().width(), 200);
    EXPECT_FLOAT_EQ(body.layout().screenWidth, 200);
    kavel_test::LogCapture log(2);
    body.OnSize(0, 50);
    EXPECT_TRUE(log.Has("Orvi::OrviViewImpl::OnSize Screen size is 0"));
    EXPECT_FLOAT_EQ(body.layout().screenWidth, 200);
    body.OnSize(800, 600);
    EXPECT_NE(body.screenFrameBuffer(), frameBuffer);
    EXPECT_EQ(body.screenFrameBuffer()->GetWidth(), 800);
    EXPECT_EQ(body.screenFrameBuffer()->GetHeight(), 600);
    EXPECT_FLOAT_EQ(body.layout().frameStartX, 200);
    // A window wider than any bitmap may be changes nothing.
    frameBuffer = body.screenFrameBuffer();
    body.OnSize(1000000, 600);
    EXPECT_EQ(body.screenFrameBuffer(), frameBuffer);
    EXPECT_EQ(body.backBuffer().width(), 800);
    EXPECT_FLOAT_EQ(body.layout().screenWidth, 800);
}

// ---- Page bitmaps and binding

TEST(OrviViewTest, APageOfTheSameSizeKeepsTheBitmapsAndOneMoreLayerRebuildsThem) {
    ViewRig rig;
    ASSERT_TRUE(rig.view.SetPageDoc(rig.note.pages[0], true));
    ASSERT_EQ(rig.body().layerBitmaps().size(), 1u);
    const Orvi::Bitmap* layer = rig.body().layerBitmaps()[0].get();
    const Orvi::Bitmap* canvasBitmap = rig.body().canvasBitmap();
    ASSERT_TRUE(rig.view.SetPageDoc(rig.note.pages[1], true));
    EXPECT_EQ(rig.body().layerBitmaps()[0].get(), layer);
    EXPECT_EQ(rig.body().canvasBitmap(), canvasBitmap);

    PageDoc* twoLayers = rig.TwoLayerPage(0);
    ASSERT_TRUE(rig.view.SetPageDoc(twoLayers, true));
    ASSERT_EQ(rig.body().layerBitmaps().size(), 2u);
    EXPECT_EQ(rig.body().layerBitmaps()[0]->GetWidth(), 400);
    EXPECT_EQ(rig.body().layerBitmaps()[1]->GetHeight(), 300);
}

TEST(OrviViewTest, PagesTooLargeOrClosedAreRefusedAndTheOldPageStays) {
    ViewRig rig;
    ASSERT_TRUE(rig.view.SetPageDoc(rig.note.page, true));
    const Orvi::Bitmap* layer = rig.body().layerBitmaps()[0].get();
    struct Case {
        const char* name;
        int width, height;
    };
    int tried = 0;
    for (const Case& c :
         {Case{"wide", 1000000, 300}, Case{"tall", 300, 16385}, Case{"empty", 0, 0}}) {
        SCOPED_TRACE(c.name);
        PageDoc* page = rig.note.note.AppendPage(c.width, c.height);
        // The note may refuse the size itself, or give the page a size of its own.
        if (!page || page->GetWidth() != c.width) continue;
        ++tried;
        EXPECT_FALSE(rig.view.SetPageDoc(page, true));
        EXPECT_EQ(rig.body().pageDoc(), rig.note.page);
        EXPECT_EQ(rig.body().layerBitmaps()[0].get(), layer);
    }
    // The wide and the tall page at least (the note gives a page of 0 x 0 its own size).
    EXPECT_GE(tried, 2);
    // A page never attached to a note.
    PageDoc loose;
    ASSERT_TRUE(loose.Construct(100, 100));
    kavel_test::LogCapture log(2);
    EXPECT_FALSE(rig.view.SetPageDoc(&loose, true));
    EXPECT_TRUE(log.Has("setPageDoc is closed"));
    EXPECT_EQ(rig.body().pageDoc(), rig.note.page);
    // The bound page again: true, nothing changes.
    EXPECT_TRUE(rig.view.SetPageDoc(rig.note.page, true));
    EXPECT_TRUE(log.Has("setPageDoc is same"));
    // Null unbinds.
    EXPECT_TRUE(rig.view.SetPageDoc(nullptr, true));
    EXPECT_EQ(rig.body().pageDoc(), nullptr);
    EXPECT_EQ(rig.view.GetCanvasWidth(), 0);
}

struct ViewBackgroundRecorder : Orvi::OrviSettingViewInterface::OrviBackgroundColorChangeListener {
    std::vector<bool> notices;
    void OnChanged(bool opaque) override { notices.push_back(opaque); }
};

TEST(OrviViewTest, BackgroundNoticesComeOnlyWhenOpacityChanges) {
    ViewRig rig;
    ViewBackgroundRecorder recorder;
    rig.view.SetBackgroundColorChangeListener(&recorder);
    ASSERT_TRUE(rig.note.pages[0]->SetBackgroundColor(0xFF336699));
    ASSERT_TRUE(rig.view.SetPageDoc(rig.note.pages[0], true));
    EXPECT_TRUE(recorder.notices.empty());
    ASSERT_TRUE(rig.note.pages[1]->SetBackgroundColor(0x80336699));
    ASSERT_TRUE(rig.view.SetPageDoc(rig.note.pages[1], true));
    ASSERT_EQ(recorder.notices, std::vector<bool>{false});
    rig.view.Update();
    EXPECT_EQ(recorder.notices.size(), 1u);
    ASSERT_TRUE(rig.note.pages[1]->SetBackgroundColor(0xFF000000));
    rig.view.Update();
    EXPECT_EQ(recorder.notices, (std::vector<bool>{false, true}));
}

TEST(OrviViewTest, CapturesTakeTheVisibleWidthOrTheWholeWindowAndEveryLayer) {
    ViewRig rig(QRect(0, 0, 600, 300));
    PageDoc* page = rig.TwoLayerPage(0);
    ASSERT_TRUE(rig.view.SetPageDoc(page, true));
    rig.PaintScene();
    std::unique_ptr<Orvi::Bitmap, void (*)(const Orvi::Bitmap*)> visible(
        rig.view.CaptureCurrentView(false), Orvi::BitmapFactory::DestroyBitmap);
    ASSERT_NE(visible, nullptr);
    EXPECT_EQ(visible->GetWidth(), 400);
    EXPECT_EQ(visible->GetHeight(), 300);
    std::unique_ptr<Orvi::Bitmap, void (*)(const Orvi::Bitmap*)> whole(
        rig.view.CaptureCurrentView(true), Orvi::BitmapFactory::DestroyBitmap);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->GetWidth(), 600);
    // The page capture holds the second layer's blue over the first layer's red.
    std::unique_ptr<Orvi::Bitmap, void (*)(const Orvi::Bitmap*)> pageShot(
        rig.view.CapturePage(1.0f), Orvi::BitmapFactory::DestroyBitmap);
    ASSERT_NE(pageShot, nullptr);
    uint32_t word;
    std::memcpy(&word, pageShot->GetBuffer() + size_t(120) * pageShot->GetRowBytes() + 160 * 4, 4);
    EXPECT_EQ(word & 0xFF, 0x80u);          // blue from the second layer
    EXPECT_EQ((word >> 16) & 0xFF, 0x60u);  // half the red underneath
    for (float scale : {kViewNaN, kViewInf, -kViewInf, 0.0f, -1.0f, 1e9f}) {
        SCOPED_TRACE(scale);
        Orvi::Bitmap* none = rig.view.CapturePage(scale);
        EXPECT_EQ(none, nullptr);
        Orvi::BitmapFactory::DestroyBitmap(none);
    }
    std::unique_ptr<Orvi::Bitmap, void (*)(const Orvi::Bitmap*)> half(
        rig.view.CapturePage(0.5f), Orvi::BitmapFactory::DestroyBitmap);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->GetWidth(), 200);
}

// ---- Painting

TEST(OrviViewTest, ScreenUpdatesDrawOnlyWhatTheyMust) {
    ViewRig rig;
    ASSERT_TRUE(rig.view.SetPageDoc(rig.note.page, true));
    OrviViewImpl& body = rig.body();
    const Orvi::OrviViewCounters start = body.counters();

    // A rectangle outside the visible area draws nothing.
    RectF outside{500, 500, 600, 600};
    body.onUpdateCanvas(&outside, false);
    EXPECT_EQ(body.counters().screenUpdates, start.screenUpdates);

    // One of the screen's size is a full update.
    RectF screen{0, 0, 400, 300};
    body.onUpdateCanvas(&screen, false);
    EXPECT_EQ(body.counters().fullScreenUpdates, start.fullScreenUpdates + 1);

    // At ratio 1 a partial update stays partial and shows its rectangle only.
    RectF small{10, 20, 30, 40};
    body.onUpdateCanvas(&small, false);
    EXPECT_EQ(body.counters().fullScreenUpdates, start.fullScreenUpdates + 1);
    EXPECT_EQ(body.updateRect().left, 10);
    EXPECT_EQ(body.updateRect().bottom, 40);

    // Zoomed, a partial update without a valid frame buffer becomes full.
    rig.view.SetZoomable(true);
    rig.view.SetZoom(0, 0, 2);
    ASSERT_FLOAT_EQ(body.layout().ratio, 2);
    const int full = body.counters().fullScreenUpdates;
    body.onUpdateCanvas(&small, false);
    EXPECT_EQ(body.counters().fullScreenUpdates, full + 1);
    body.onUpdateCanvas(&small, true);
    EXPECT_EQ(body.counters().fullScreenUpdates, full + 1);
}

TEST(OrviViewTest, BindingAPageComposesItOnceAndThePaintOnlyShowsIt) {
    ViewRig rig;
    rig.parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&rig.parent));
    OrviViewImpl& body = rig.body();
    PageDoc* two = rig.TwoLayerPage(1);
    for (PageDoc* page : {rig.note.pages[0], two, rig.note.pages[0]}) {
        const Orvi::OrviViewCounters start = body.counters();
        ASSERT_TRUE(rig.view.SetPageDoc(page, true));
        // A page of one layer is composed once: by the canvas's report of it, not again by
        // the binding.
        if (page != two) {
            EXPECT_EQ(body.counters().fullScreenUpdates, start.fullScreenUpdates + 1);
        }
        EXPECT_GT(body.counters().fullScreenUpdates, start.fullScreenUpdates);
        const QImage bound = body.backBuffer().copy();
        rig.view.repaint();
        EXPECT_GT(body.counters().paints, start.paints);
        EXPECT_EQ(body.counters().recompositions, start.recompositions);
        // What the window shows is what a full update makes of the page.
        EXPECT_EQ(bound, rig.Frame());
    }
}

TEST(OrviViewTest, PagesOfOneAndOfTwoLayersShareTheViewsBitmaps) {
    ViewRig rig;
    OrviViewImpl& body = rig.body();
    PageDoc* two = rig.TwoLayerPage(0);
    PageDoc* one = rig.note.pages[1];
    ASSERT_TRUE(rig.view.SetPageDoc(two, true));
    ASSERT_EQ(body.layerBitmaps().size(), 2u);
    const uint8_t* first = body.layerBitmaps()[0]->GetBuffer();
    const uint8_t* second = body.layerBitmaps()[1]->GetBuffer();
    const Orvi::Bitmap* canvasBitmap = body.canvasBitmap();
    rig.Paint(0, 10, 10, 30, 30, 0xFF00C000);
    ASSERT_EQ(rig.InkedPixels(QRect(10, 10, 20, 20)), 400);
    ASSERT_TRUE(rig.view.SetPageDoc(one, true));
    ASSERT_EQ(body.layerBitmaps().size(), 1u);
    EXPECT_EQ(body.layerBitmaps()[0]->GetBuffer(), first);
    EXPECT_EQ(body.canvasBitmap(), canvasBitmap);
    // The layer kept shows the page bound, nothing of the page before.
    EXPECT_EQ(rig.InkedPixels(QRect(10, 10, 20, 20)), 0);
    ASSERT_TRUE(rig.view.SetPageDoc(two, true));
    ASSERT_EQ(body.layerBitmaps().size(), 2u);
    EXPECT_EQ(body.layerBitmaps()[0]->GetBuffer(), first);
    EXPECT_EQ(body.layerBitmaps()[1]->GetBuffer(), second);
    EXPECT_EQ(body.canvasBitmap(), canvasBitmap);
}

TEST(OrviViewTest, FullUpdatesDuringAStrokeArePaintedOnceWhenTheTimerFires) {
    ViewRig rig;
    ASSERT_TRUE(rig.view.SetPageDoc(rig.note.page, true));
    OrviViewImpl& body = rig.body();
    body.SetStroking(true);
    const int before = body.counters().screenUpdates;
    for (int i = 0; i < 5; ++i) body.onUpdateCanvas(nullptr, true);
    EXPECT_EQ(body.counters().screenUpdates, before);
    EXPECT_TRUE(body.strokeTimerActive());
    // A rectangle is drawn at once.
    RectF dirty{5, 5, 15, 15};
    body.onUpdateCanvas(&dirty, false);
    EXPECT_EQ(body.counters().screenUpdates, before + 1);
    QTest::qWait(250);
    EXPECT_EQ(body.counters().screenUpdates, before + 2);
    EXPECT_FALSE(body.strokeTimerActive());
    body.SetStroking(false);
}

TEST(OrviViewTest, APartialUpdateLeavesThePixelsAFullUpdateMakes) {
    ViewRig rig;
    PageDoc* page = rig.TwoLayerPage(0);
    ASSERT_TRUE(rig.view.SetPageDoc(page, true));
    rig.PaintScene();
    const QImage before = rig.Frame().copy();
    // Only the changed rectangle is redrawn, and it comes out as a full redraw makes it.
    rig.Paint(1, 20, 20, 60, 60, 0xFF008000);
    RectF dirty{20, 20, 60, 60};
    rig.body().onUpdateCanvas(&dirty, false);
    const QImage partial = rig.body().backBuffer().copy();
    EXPECT_EQ(ViewPixel(partial, 40, 40), 0xFF008000u);
    EXPECT_EQ(ViewPixel(partial, 200, 200), ViewPixel(before, 200, 200));
    const QImage full = rig.Frame().copy();
    EXPECT_EQ(partial, full);
}

TEST(OrviViewTest, PartialUpdatesBesideTheMarginsAndAControlMatchAFullUpdate) {
    struct Case {
        const char* name;
        QRect window;
        bool control;
        RectF dirty;
    } cases[] = {
        {"margins and a control", QRect(0, 0, 600, 300), true, {0, 10, 30, 60}},
        {"the page's right edge", QRect(0, 0, 600, 300), false, {380, 200, 400, 300}},
        {"a stroke across the middle", QRect(0, 0, 400, 300), false, {100, 100, 164, 164}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewRig rig(c.window);
        PageDoc* page = rig.TwoLayerPage(0);
        ASSERT_TRUE(rig.view.SetPageDoc(page, true));
        rig.PaintScene();
        Orvi::OrviControlBase control(page);
        if (c.control) {
            engine_test::CanvasNotePages::AddStroke(page, 30);
            ASSERT_TRUE(control.Construct());
            rig.view.SetControl(&control);
        }
        rig.Frame();
        rig.Paint(1, int(c.dirty.left), int(c.dirty.top), int(c.dirty.right), int(c.dirty.bottom),
                  0xFF008000);
        RectF dirty = c.dirty;
        rig.body().onUpdateCanvas(&dirty, false);
        const QImage partial = rig.body().backBuffer().copy();
        const QImage full = rig.Frame().copy();
        EXPECT_EQ(partial, full);
        rig.view.SetControl(nullptr);
    }
}

TEST(OrviViewTest, ThePaintEventCopiesTheBackBuffer) {
    ViewRig rig;
    PageDoc* page = rig.TwoLayerPage(0);
    ASSERT_TRUE(rig.view.SetPageDoc(page, true));
    rig.PaintScene();
    const QImage frame = rig.Frame().copy();
    const QImage shown = rig.view.grab().toImage().convertToFormat(frame.format());
    EXPECT_EQ(shown, frame);
    // An update raised while the view paints composes only: no second paint follows by itself.
    const int paints = rig.body().counters().paints;
    QTest::qWait(150);
    EXPECT_LE(rig.body().counters().paints, paints + 1);
}

// The view's layers composed here, independently of the view: the first as it is, each other
// laid over it.
QImage ComposedLayers(ViewRig& rig) {
    Orvi::Canvas::FrameLock lock(*rig.body().canvas());
    QImage composed;
    for (const auto& layer : rig.body().layerBitmaps()) {
        const QImage image(layer->GetBuffer(), layer->GetWidth(), layer->GetHeight(),
                           layer->GetRowBytes(), QImage::Format_ARGB32_Premultiplied);
        if (composed.isNull()) {
            composed = image.copy();
            continue;
        }
        QPainter painter(&composed);
        painter.drawImage(0, 0, image);
    }
    return composed;
}

// A frame as an opaque window shows it: copied over black.
QImage OnOpaqueWindow(const QImage& frame) {
    QImage shown(frame.size(), QImage::Format_RGB32);
    shown.fill(Qt::black);
    QPainter painter(&shown);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, frame);
    return shown;
}

// A post-draw listener that draws a frame around the page.
struct FramingListener : Orvi::OrviDrawEventListener {
    void onDraw(QPainter* painter, float, float, float, float, float, RectF*) override {
        painter->setPen(QPen(QColor(0, 160, 0), 3));
        painter->drawRect(QRect(5, 5, 200, 100));
    }
};

// What a case lays over the page, kept while the view may draw it.
struct Overlays {
    FramingListener framing;
    Orvi::OrviHighlightInfo highlight{RectF{60, 60, 220, 160}, 4, int(0xFFFF8000)};
    Orvi::List highlights;
};

TEST(OrviViewTest, AFrameOfTheLayersAloneIsPaintedStraightFromThemAndOverlaysForbidIt) {
    struct Case {
        const char* name;
        QRect window;
        int layers;
        // What the case lays over (or beside) the page before the update.
        void (*set)(ViewRig& rig, Overlays& overlays);
        bool direct;
    } cases[] = {
        {"one layer", QRect(0, 0, 400, 300), 1, nullptr, true},
        {"two layers, the upper translucent", QRect(0, 0, 400, 300), 2, nullptr, true},
        {"a window smaller than the page", QRect(0, 0, 300, 200), 2, nullptr, true},
        {"a page scrolled down", QRect(0, 0, 400, 200), 2,
         [](ViewRig& rig, Overlays&) {
             rig.view.SetPan(0, 70);
             ASSERT_FLOAT_EQ(rig.view.GetPan().y, 70);
         },
         true},
        {"highlights", QRect(0, 0, 400, 300), 2,
         [](ViewRig& rig, Overlays& overlays) {
             ASSERT_TRUE(overlays.highlights.Construct());
             ASSERT_TRUE(overlays.highlights.Add(&overlays.highlight));
             rig.view.SetHighlight(&overlays.highlights);
         },
         false},
        {"ruled lines", QRect(0, 0, 400, 300), 2,
         [](ViewRig& rig, Overlays&) {
             float dashes[] = {4, 2};
             rig.view.SetDottedLineEnabled(true, 25, int(0xFF4060A0), 1, dashes, 2, 0);
         },
         false},
        {"a post-draw listener", QRect(0, 0, 400, 300), 2,
         [](ViewRig& rig, Overlays& overlays) {
             rig.view.SetPostDrawEventListener(&overlays.framing);
         },
         false},
        {"margins beside the page", QRect(0, 0, 600, 300), 2, nullptr, false},
        {"a zoomed page", QRect(0, 0, 400, 300), 2,
         [](ViewRig& rig, Overlays&) {
             rig.view.SetZoomable(true);
             rig.view.SetZoom(0, 0, 2);
         },
         false},
        {"the eraser circle", QRect(0, 0, 400, 300), 1,
         [](ViewRig& rig, Overlays&) { rig.body().SetEraserCircle(200, 150, 60); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewRig rig(c.window);
        Overlays overlays;
        PageDoc* page = c.layers == 2 ? rig.TwoLayerPage(0) : rig.note.pages[0];
        ASSERT_TRUE(rig.view.SetPageDoc(page, true));
        if (c.layers == 2) {
            rig.PaintScene();
        } else {
            rig.Paint(0, 0, 0, 400, 300, 0xFFF0F0E0);
            rig.Paint(0, 100, 60, 180, 140, 0xFFC00000);
        }
        if (c.set) c.set(rig, overlays);
        rig.view.grab();  // what the case changed is shown once
        // A whole update, then the window's paint.
        rig.view.UpdateScreenFrameBuffer();
        rig.body().ScreenUpdate(nullptr, true);
        const int direct = rig.body().counters().directPaints;
        // The window is opaque: frames are compared as it shows them.
        const QImage shown = OnOpaqueWindow(rig.view.grab().toImage());
        EXPECT_EQ(rig.body().counters().directPaints, direct + (c.direct ? 1 : 0));
        // The window shows the frame a composition makes, whichever way it was painted.
        EXPECT_EQ(shown, OnOpaqueWindow(rig.body().backBuffer()));
        const QImage layers = OnOpaqueWindow(ComposedLayers(rig));
        const QRect onPage =
            shown.rect().translated(int(rig.view.GetPan().x), int(rig.view.GetPan().y));
        if (c.direct) {
            EXPECT_EQ(shown, layers.copy(onPage));
        } else {
            // What forbids it is on the screen: the layers alone are not the frame.
            EXPECT_NE(shown, layers.copy(onPage));
        }
        rig.view.SetPostDrawEventListener(nullptr);
        rig.view.ClearHighlight();
    }
}

TEST(OrviViewTest, AnUpdateAfterAFrameLeftToTheLayersComposesTheWholeFrame) {
    ViewRig rig;
    PageDoc* page = rig.TwoLayerPage(0);
    ASSERT_TRUE(rig.view.SetPageDoc(page, true));
    rig.PaintScene();
    // The whole update leaves the frame to the layers; the partial one after it, with the
    // eraser circle now shown, composes into the back buffer, which must then hold the whole
    // scene and the circle, and be what the window shows.
    rig.body().ScreenUpdate(nullptr, true);
    rig.Paint(1, 20, 20, 60, 60, 0xFF008000);
    rig.body().SetEraserCircle(200, 150, 60);
    RectF dirty{10, 10, 280, 230};
    const int direct = rig.body().counters().directPaints;
    rig.body().onUpdateCanvas(&dirty, false);
    const QImage shown = OnOpaqueWindow(rig.view.grab().toImage());
    EXPECT_EQ(rig.body().counters().directPaints, direct);
    const QImage& frame = rig.body().backBuffer();
    EXPECT_EQ(shown, OnOpaqueWindow(frame));
    EXPECT_EQ(ViewPixel(frame, 40, 40), 0xFF008000u);
    EXPECT_EQ(ViewPixel(frame, 120, 80), 0xFFC00000u);
    // The circle is there, and only the circle differs from the layers.
    const QImage layers = ComposedLayers(rig);
    EXPECT_NE(frame, layers);
    EXPECT_EQ(frame.copy(0, 0, 400, 80), layers.copy(0, 0, 400, 80));
    rig.body().SetEraserCircle(-100, -100, -100);
}

// Layers with translucent, opaque and clear areas: the two-layer scene, a translucent corner of
// the first layer, and on the second an opaque bar and a strip of every alpha.
void PaintMixedScene(ViewRig& rig) {
    rig.PaintScene();
    rig.Paint(0, 0, 0, 60, 40, 0x60203040);
    rig.Paint(1, 20, 220, 380, 240, 0xFF00A000);
    for (uint32_t a = 0; a < 256; ++a)
        rig.Paint(1, 40 + int(a), 250, 41 + int(a), 270, a << 24 | (a / 2) << 16 | (a / 3));
}

// The frame of a view drawn into a device of its own (a window's backing store at an offset
// in its window, or the back buffer), the layers composed in one pass straight into its pixels
// where the device allows it, gives the pixels the painter gave before: at zoom 1 the layers
// drawn into the device by the painter (the first copied, the other laid over it), zoomed the
// back buffer copied there; and the back buffer of a zoomed page is the canvas's frame buffer.
// The exposed rectangle and the device's clip are kept to; a device that is not a 32-bit image
// (a pixmap), a painter that scales or sits between pixels is painted as before. A large frame is
// composed in bands on several threads.
TEST(OrviViewTest, AFrameComposedStraightIntoTheDeviceHasThePixelsThePainterGave) {
    const QImage::Format rgb = QImage::Format_RGB32, argb = QImage::Format_ARGB32_Premultiplied;
    struct Case {
        const char* name;
        QSize page;  // and window
        float zoom;
        QImage::Format format;
        QPointF offset;  // of the view in the device
        QRect exposed;   // in the view; empty: all of it
        QRegion clip;    // the device's, in its pixels; empty: none
        qreal scale;     // of the painter
        // Compositions the paint writes straight into pixels (zoomed, the canvas's frame
        // buffer is copied into the device without going through the back buffer).
        int composedInto;
    } cases[] = {
        // clang-format off
        {"the window's pixels", {400, 300}, 1, rgb, {0, 0}, {}, {}, 1, 1},
        {"a translucent device", {400, 300}, 1, argb, {0, 0}, {}, {}, 1, 1},
        {"at an offset in its window", {400, 300}, 1, rgb, {17, 9}, {}, {}, 1, 1},
        {"an exposed part", {400, 300}, 1, rgb, {3, 5}, {35, 95, 250, 180}, {}, 1, 1},
        {"a clipped device", {400, 300}, 1, rgb, {10, 0}, {},
         QRegion(0, 0, 130, 120) + QRegion(200, 150, 150, 200), 1, 1},
        {"a large frame, in bands", {720, 560}, 1, rgb, {0, 4}, {}, {}, 1, 1},
        {"between pixels", {400, 300}, 1, rgb, {0.5, 0}, {}, {}, 1, 0},
        {"a scaling painter", {400, 300}, 1, rgb, {0, 0}, {}, {}, 2, 0},
        {"zoomed", {400, 300}, 2, rgb, {6, 2}, {}, {}, 1, 1},
        {"zoomed, an exposed part of a clipped device", {400, 300}, 2, argb, {0, 0},
         {12, 40, 300, 200}, QRegion(0, 0, 220, 300), 1, 1},
        {"zoomed, a large frame", {720, 560}, 2, rgb, {0, 0}, {}, {}, 1, 1},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewRig rig(QRect(QPoint(0, 0), c.page), true, c.page);
        ASSERT_TRUE(rig.view.SetPageDoc(rig.TwoLayerPage(0), true));
        PaintMixedScene(rig);
        if (c.zoom != 1) {
            rig.view.SetZoomable(true);
            rig.view.SetZoom(0, 0, c.zoom);
            ASSERT_FLOAT_EQ(rig.body().layout().ratio, c.zoom);
        }
        rig.view.UpdateScreenFrameBuffer();
        rig.body().ScreenUpdate(nullptr, true);
        const QRect view(QPoint(0, 0), c.page);
        const QRect exposed = c.exposed.isEmpty() ? view : c.exposed;
        if (c.zoom != 1) {
            // The back buffer holds what the canvas composed at that zoom.
            const QImage frame = rig.body().backBuffer().copy();
            const Orvi::Bitmap* fb = rig.body().screenFrameBuffer();
            ASSERT_TRUE(fb);
            const QImage canvas(fb->GetBuffer(), fb->GetWidth(), fb->GetHeight(), fb->GetRowBytes(),
                                argb);
            EXPECT_EQ(frame, canvas.copy(view));
        }
        // What the painter drew before: the layers (or the back buffer) one over the other.
        std::vector<QImage> pictures;
        if (c.zoom == 1) {
            Orvi::Canvas::FrameLock lock(*rig.body().canvas());
            for (const auto& layer : rig.body().layerBitmaps())
                pictures.push_back(QImage(layer->GetBuffer(), layer->GetWidth(), layer->GetHeight(),
                                          layer->GetRowBytes(), argb)
                                       .copy());
        } else {
            pictures.push_back(rig.body().backBuffer().copy());
        }
        const QSize size(c.page.width() + 30, c.page.height() + 20);
        QImage expected(size, c.format);
        expected.fill(0xFF5A6B7C);
        {
            QPainter painter(&expected);
            if (!c.clip.isEmpty()) painter.setClipRegion(c.clip);
            painter.translate(c.offset);
            painter.scale(c.scale, c.scale);
            bool first = true;
            for (const QImage& picture : pictures) {
                painter.setCompositionMode(first ? QPainter::CompositionMode_Source
                                                 : QPainter::CompositionMode_SourceOver);
                first = false;
                painter.drawImage(exposed, picture, exposed);
            }
        }
        QImage shown(size, c.format);
        shown.fill(0xFF5A6B7C);
        if (!c.clip.isEmpty()) shown.paintEngine()->setSystemClip(c.clip);
        const int before = rig.body().counters().composedInto;
        {
            QPainter painter(&shown);
            painter.translate(c.offset);
            painter.scale(c.scale, c.scale);
            rig.body().PaintEvent(&painter, exposed);
        }
        EXPECT_EQ(rig.body().counters().composedInto, before + c.composedInto);
        EXPECT_EQ(shown, expected);
        // The whole frame as the painter composes it: the window shows it (through its backing
        // store and a pixmap), and at zoom 1 the back buffer composed from the layers holds it.
        auto whole = [&](QImage::Format format) {
            QImage frame(c.page, format);
            QPainter painter(&frame);
            bool first = true;
            for (const QImage& picture : pictures) {
                painter.setCompositionMode(first ? QPainter::CompositionMode_Source
                                                 : QPainter::CompositionMode_SourceOver);
                first = false;
                painter.drawImage(view, picture, view);
            }
            painter.end();
            return frame;
        };
        EXPECT_EQ(rig.view.grab().toImage().convertToFormat(rgb), whole(rgb));
        if (c.zoom == 1) {
            EXPECT_EQ(rig.body().backBuffer(), whole(argb));
        }
    }
}

// Zoomed, a whole update or a recomposition whose frame is the canvas's frame buffer alone
// (valid, covering the window, nothing over it) is painted straight from it, as its copy into
// the back buffer would show it; the back buffer gets it when needed. An overlay forbids it.
TEST(OrviViewTest, AZoomedFrameOfTheFrameBufferAloneIsPaintedStraightFromIt) {
    ViewRig rig;
    ASSERT_TRUE(rig.view.SetPageDoc(rig.TwoLayerPage(0), true));
    PaintMixedScene(rig);
    rig.view.SetZoomable(true);
    rig.view.SetZoom(0, 0, 2);
    ASSERT_FLOAT_EQ(rig.body().layout().ratio, 2);
    // The zoom shown once: the stale frame recomposed, which leaves it to the frame buffer too.
    const int recompositions = rig.body().counters().recompositions;
    const int first = rig.body().counters().frameBufferPaints;
    rig.view.grab();
    EXPECT_EQ(rig.body().counters().recompositions, recompositions + 1);
    EXPECT_EQ(rig.body().counters().frameBufferPaints, first + 1);
    rig.view.UpdateScreenFrameBuffer();
    rig.body().onUpdateCanvas(nullptr, true);
    EXPECT_TRUE(rig.body().frameInLayers());
    const int direct = rig.body().counters().frameBufferPaints;
    const QImage shown = rig.view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(rig.body().counters().frameBufferPaints, direct + 1);
    const Orvi::Bitmap* fb = rig.body().screenFrameBuffer();
    ASSERT_TRUE(fb);
    const QImage canvas = QImage(fb->GetBuffer(), fb->GetWidth(), fb->GetHeight(),
                                 fb->GetRowBytes(), QImage::Format_ARGB32_Premultiplied)
                              .copy(0, 0, 400, 300);
    EXPECT_EQ(shown, OnOpaqueWindow(canvas));
    EXPECT_EQ(rig.body().backBuffer(), canvas);
    // The eraser circle over the frame: composed in the back buffer, which the window shows.
    rig.body().SetEraserCircle(200, 150, 60);
    rig.body().onUpdateCanvas(nullptr, true);
    const QImage circled = rig.view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(rig.body().counters().frameBufferPaints, direct + 1);
    EXPECT_NE(circled, shown);
    EXPECT_EQ(circled, OnOpaqueWindow(rig.body().backBuffer()));
    rig.body().SetEraserCircle(-100, -100, -100);
}

// ---- Tools, zoom and pan

TEST(OrviViewTest, ToolActionsReachTheControlTheDetectorAndTheCanvas) {
    ViewRig rig;
    ASSERT_TRUE(rig.view.SetPageDoc(rig.note.page, true));
    Orvi::OrviControlBase control(rig.note.page);
    ASSERT_TRUE(control.Construct());
    control.SetIsCustomControl(true);
    rig.view.SetControl(&control);
    ASSERT_TRUE(control.IsTouchEnabled());
    rig.view.SetToolTypeAction(5, Orvi::Canvas::ACTION_COLOR_PICKER);
    EXPECT_TRUE(control.IsTouchEnabled());
    EXPECT_EQ(rig.view.GetToolTypeAction(5), 0);
    rig.view.SetToolTypeAction(1, Orvi::Canvas::ACTION_COLOR_PICKER);
    EXPECT_FALSE(control.IsTouchEnabled());
    EXPECT_EQ(rig.view.GetToolTypeAction(1), Orvi::Canvas::ACTION_COLOR_PICKER);
    rig.view.SetToolTypeAction(1, Orvi::Canvas::ACTION_STROKE);
    EXPECT_TRUE(control.IsTouchEnabled());
    // Zooming closes the control first.
    rig.view.SetZoom(0, 0, 1);
    EXPECT_TRUE(control.IsClosed());
    EXPECT_EQ(rig.view.GetControl(), nullptr);
}

TEST(OrviViewTest, ZoomLimitsAreTheCanvasesAndBadNumbersChangeNothing) {
    ViewRig rig;
    ASSERT_TRUE(rig.view.SetPageDoc(rig.note.page, true));
    EXPECT_FALSE(rig.view.SetMaxZoomRatio(5.0f));
    EXPECT_FALSE(rig.view.SetMinZoomRatio(0.05f));
    EXPECT_FLOAT_EQ(rig.view.GetMaxZoomRatio(), 3.0f);
    EXPECT_FLOAT_EQ(rig.view.GetMinZoomRatio(), 0.5f);
    rig.view.SetZoomable(true);
    for (float bad : {kViewNaN, kViewInf, -kViewInf, 0.0f, -1.0f, 1e9f}) {
        SCOPED_TRACE(bad);
        rig.view.SetZoom(bad, bad, bad);
        rig.view.SetZoom(10, 10, bad);
        rig.view.SetPan(bad, bad);
        rig.view.SetMaxZoomRatio(bad);
        rig.view.SetMinZoomRatio(bad);
        rig.view.SetSmartScaleEnabled(true, {}, 3, -1, bad);
        const Orvi::ViewLayout& layout = rig.body().layout();
        EXPECT_TRUE(std::isfinite(layout.ratio) && layout.ratio > 0);
        EXPECT_TRUE(std::isfinite(layout.panX) && std::isfinite(layout.panY));
        EXPECT_TRUE(std::isfinite(rig.view.GetZoomRatio()));
        rig.body().ScreenUpdate(nullptr, true);
    }
    // The largest ratio is the canvas's limit.
    rig.view.SetZoom(0, 0, 1e9f);
    EXPECT_LE(rig.view.GetZoomRatio(), rig.view.GetMaxZoomRatio());
    // The mirrors follow the canvas.
    rig.view.SetZoom(0, 0, 2);
    rig.view.SetPan(50, 40);
    const Orvi::PointF pan = rig.view.GetPan();
    EXPECT_FLOAT_EQ(rig.body().layout().panX, pan.x);
    EXPECT_FLOAT_EQ(rig.body().layout().panY, pan.y);
    EXPECT_FLOAT_EQ(rig.body().layout().maxPanX, 200);
    EXPECT_FLOAT_EQ(rig.body().layout().maxPanY, 150);
}

TEST(OrviViewTest, RuledLinePatternsAreTakenOnlyWhole) {
    ViewRig rig;
    ASSERT_TRUE(rig.view.SetPageDoc(rig.note.page, true));
    // Seventeen intervals from nowhere: refused.
    rig.view.SetDottedLineEnabled(true, 20, int(0xFF0000FF), 1, nullptr, 17, 0);
    EXPECT_FALSE(rig.view.IsDottedLineEnabled());
    float bad[] = {4, kViewNaN};
    rig.view.SetDottedLineEnabled(true, 20, int(0xFF0000FF), 1, bad, 2, 0);
    EXPECT_FALSE(rig.view.IsDottedLineEnabled());
    float negative[] = {4, -2};
    rig.view.SetDottedLineEnabled(true, 20, int(0xFF0000FF), 1, negative, 2, 0);
    EXPECT_FALSE(rig.view.IsDottedLineEnabled());
    // An odd pattern is taken; spacings 0 and -5 draw no line, and the frame is still made.
    float odd[] = {3, 2, 1};
    for (int spacing : {0, -5}) {
        SCOPED_TRACE(spacing);
        rig.view.SetDottedLineEnabled(true, spacing, int(0xFF0000FF), 2, odd, 3, 0);
        EXPECT_TRUE(rig.view.IsDottedLineEnabled());
        const QImage& frame = rig.Frame();
        EXPECT_FALSE(frame.isNull());
        EXPECT_TRUE(Orvi::RuledLineRows(rig.body().layout(), spacing, 1).empty());
    }
    // Count 0 changes nothing but still repaints.
    const int updates = rig.body().counters().screenUpdates;
    rig.view.SetDottedLineEnabled(false, 30, 0, 1, nullptr, 0, 0);
    EXPECT_TRUE(rig.view.IsDottedLineEnabled());
    EXPECT_EQ(rig.body().counters().screenUpdates, updates + 1);
}

// ---- Page binding, replay and overlays

TEST(OrviViewTest, TheFourArgumentBindingOpensThePageAtTheLeftEdgeAndTheGivenHeight) {
    ViewRig rig(QRect(0, 0, 200, 100));
    ASSERT_TRUE(rig.view.SetPageDoc(rig.note.pages[0], true));
    const Orvi::OrviViewCounters start = rig.body().counters();
    rig.view.SetPageDoc(rig.note.pages[1], true, 0, 120.0f);
    EXPECT_EQ(rig.body().pageDoc(), rig.note.pages[1]);
    const Orvi::PointF pan = rig.view.GetPan();
    EXPECT_FLOAT_EQ(pan.x, 0);
    EXPECT_FLOAT_EQ(pan.y, 120);
    // The canvas's whole update of the page at that pan is the frame: the paint shows it
    // without composing it again, and it is what a full update makes.
    EXPECT_GT(rig.body().counters().fullScreenUpdates, start.fullScreenUpdates);
    const QImage shown = OnOpaqueWindow(rig.view.grab().toImage());
    EXPECT_EQ(rig.body().counters().recompositions, start.recompositions);
    EXPECT_EQ(shown, OnOpaqueWindow(rig.Frame()));
    // A closed page leaves everything as it was.
    PageDoc loose;
    ASSERT_TRUE(loose.Construct(100, 100));
    rig.view.SetPageDoc(&loose, true, 0, 5.0f);
    EXPECT_EQ(rig.body().pageDoc(), rig.note.pages[1]);
}

TEST(OrviViewTest, DrawObjectListOfInvisibleObjectsIsNull) {
    ViewRig rig;
    ASSERT_TRUE(rig.view.SetPageDoc(rig.note.page, true));
    auto* stroke = new Orvi::ObjectStroke;
    ASSERT_TRUE(stroke->Construct());
    stroke->AddPoint({10, 10}, 1, 0);
    stroke->AddPoint({50, 50}, 1, 1);
    ASSERT_TRUE(rig.note.page->AppendObject(stroke));
    stroke->SetVisibility(false);
    Orvi::List list;
    ASSERT_TRUE(list.Construct());
    ASSERT_TRUE(list.Add(stroke));
    ASSERT_TRUE(list.Add(static_cast<void*>(nullptr)));
    EXPECT_EQ(rig.view.DrawObjectList(&list), nullptr);
    EXPECT_EQ(rig.view.DrawObjectList(nullptr), nullptr);
}

TEST(OrviViewTest, DrawObjectListDrawsTheVisibleObjectsInTheirCommonRectangle) {
    ViewRig rig;
    rig.pens.PutInkPen();
    engine_test::CanvasNotePages::AddStroke(rig.note.page, 40);
    engine_test::CanvasNotePages::AddStroke(rig.note.page, 90);
    ASSERT_TRUE(rig.view.SetPageDoc(rig.note.page, true));
    const Orvi::ObjectList* objects = rig.note.page->GetObjectList();
    ASSERT_NE(objects, nullptr);
    Orvi::List list;
    ASSERT_TRUE(list.Construct());
    RectF bounds{1e9f, 1e9f, -1e9f, -1e9f};
    for (int i = 0; i < objects->GetCount(); ++i) {
        auto* object = static_cast<Orvi::ObjectBase*>(objects->Get(i));
        ASSERT_TRUE(list.Add(static_cast<void*>(object)));
        const RectF r = object->GetDrawnRect();
        bounds = {std::min(bounds.left, r.left), std::min(bounds.top, r.top),
                  std::max(bounds.right, r.right), std::max(bounds.bottom, r.bottom)};
    }
    ASSERT_EQ(list.GetCount(), 2);
    std::unique_ptr<Orvi::Bitmap, void (*)(const Orvi::Bitmap*)> picture(
        rig.view.DrawObjectList(&list), Orvi::BitmapFactory::DestroyBitmap);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetWidth(), int(bounds.right - bounds.left));
    EXPECT_EQ(picture->GetHeight(), int(bounds.bottom - bounds.top));
    bool inked = false;
    for (int y = 0; y < picture->GetHeight() && !inked; ++y)
        for (int x = 0; x < picture->GetWidth() && !inked; ++x)
            inked = (uint32_t(picture->GetPixel(x, y)) >> 24) != 0;
    EXPECT_TRUE(inked);
}

TEST(OrviViewTest, ReplayRefusalsWriteTheirErrLine) {
    ViewRig rig;
    kavel_test::LogCapture log(2);
    // Nothing bound: the canvas refuses to play.
    rig.view.StartReplay();
    EXPECT_TRUE(log.Has("native_startReplay ERR : "));
    rig.view.SetReplayPosition(-1);
    EXPECT_TRUE(log.Has("native_setReplayPosition ERR : "));
    EXPECT_EQ(rig.view.GetReplayState(), 0);
    rig.view.Close();
    rig.view.StartReplay();
    EXPECT_TRUE(log.Has("Orvi::OrviViewImpl::startReplay Fail : m_NativeCanvas = 0"));
}

TEST(OrviViewTest, HighlightsRepaintOnlyWhenThereIsSomethingToShowOrClear) {
    ViewRig rig;
    ASSERT_TRUE(rig.view.SetPageDoc(rig.note.page, true));
    const int updates = rig.body().counters().screenUpdates;
    rig.view.ClearHighlight();
    EXPECT_EQ(rig.body().counters().screenUpdates, updates);
    Orvi::OrviHighlightInfo info(RectF{kViewNaN, 0, kViewInf, 10}, 2, int(0xFFFF0000));
    Orvi::List list;
    ASSERT_TRUE(list.Construct());
    ASSERT_TRUE(list.Add(static_cast<void*>(nullptr)));
    ASSERT_TRUE(list.Add(&info));
    rig.view.SetHighlight(&list);
    EXPECT_EQ(rig.body().counters().screenUpdates, updates + 1);
    rig.view.ClearHighlight();
    EXPECT_EQ(rig.body().counters().screenUpdates, updates + 2);
}

TEST(OrviViewTest, WhatTheCanvasDrawsOfThePageIsWhatTheViewShows) {
    ViewRig rig(QRect(0, 0, 600, 400));
    ASSERT_TRUE(rig.note.page->SetBackgroundColor(0xFF336699));
    ASSERT_TRUE(rig.view.SetPageDoc(rig.note.page, true));
    const QImage shown = rig.view.grab().toImage();
    // The page's background in the middle, the margins around it.
    EXPECT_EQ(shown.pixel(300, 200), 0xFF336699u);
    EXPECT_EQ(shown.pixel(50, 200), 0xFF0D3A4Fu);
    EXPECT_EQ(shown.pixel(300, 20), 0xFF0D3A4Fu);
    rig.view.SetBlankColor(int(0x80FF0000));
    EXPECT_EQ(rig.view.GetBlankColor(), int(0x80FF0000));
    // The margins are filled at full opacity.
    EXPECT_EQ(rig.Frame().pixel(50, 200), 0xFFFF0000u);
}

// ---- Canvas events, history and temporary strokes through the view

struct ViewHyperTextRecorder : Orvi::OrviHyperTextEventListener {
    struct Seen {
        std::string text;
        int kind;
        Orvi::ObjectBase* object;
    };
    std::vector<Seen> seen;
    void onSelected(Orvi::String* text, int kind, Orvi::ObjectBase* object) override {
        seen.push_back({text ? kavel_test::Utf8(text) : std::string(), kind, object});
    }
};

TEST(OrviViewTest, HyperTextTapsReachTheListenerWithThePagesObjectOfTheirHandle) {
    ViewHyperTextRecorder links;
    {
        // Before the window there is no canvas: the setter keeps nothing.
        ViewRig early(QRect(0, 0, 400, 300), false);
        early.view.SetHyperTextEventListener(&links);
        EXPECT_EQ(early.body().listeners.hyperText, nullptr);
    }
    ViewRig rig;
    rig.view.SetHyperTextEventListener(&links);
    auto text = kavel_test::Str("https://kavel.example/a");
    // No page bound: nothing to find the object in, nothing told.
    rig.body().onHyperText(text.get(), 1, 0);
    EXPECT_TRUE(links.seen.empty());
    engine_test::CanvasNotePages::AddStroke(rig.note.pages[0], 40);
    engine_test::CanvasNotePages::AddStroke(rig.note.pages[1], 40);
    Orvi::ObjectBase* here = rig.note.pages[0]->GetObject(0);
    Orvi::ObjectBase* elsewhere = rig.note.pages[1]->GetObject(0);
    ASSERT_TRUE(rig.view.SetPageDoc(rig.note.pages[0], true));
    rig.body().onHyperText(text.get(), 2, here->GetRuntimeHandle());
    // An object of another page is not the bound page's.
    rig.body().onHyperText(text.get(), 3, elsewhere->GetRuntimeHandle());
    ASSERT_EQ(links.seen.size(), 2u);
    EXPECT_EQ(links.seen[0].text, "https://kavel.example/a");
    EXPECT_EQ(links.seen[0].kind, 2);
    EXPECT_EQ(links.seen[0].object, here);
    EXPECT_EQ(links.seen[1].kind, 3);
    EXPECT_EQ(links.seen[1].object, nullptr);
    rig.view.SetHyperTextEventListener(nullptr);
    rig.body().onHyperText(text.get(), 2, here->GetRuntimeHandle());
    EXPECT_EQ(links.seen.size(), 2u);
}

struct ViewPostZoomRecorder : Orvi::OrviPostZoomEventListener {
    std::vector<std::pair<int, int>> sizes;
    void onPostZoom(int width, int height) override { sizes.emplace_back(width, height); }
};

TEST(OrviViewTest, ZoomsTellThePostZoomListenerTheZoomedPageSizeAndCloseKeepsIt) {
    ViewRig rig;
    ASSERT_TRUE(rig.view.SetPageDoc(rig.note.page, true));
    rig.view.SetZoomable(true);
    ViewPostZoomRecorder post;
    rig.view.SetPostZoomEventListener(&post);
    const struct {
        float ratio;
        std::pair<int, int> size;
    } steps[] = {{2, {800, 600}}, {1.5f, {600, 450}}, {1, {400, 300}}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.ratio);
        post.sizes.clear();
        rig.view.SetZoom(0, 0, step.ratio);
        ASSERT_FALSE(post.sizes.empty());
        EXPECT_EQ(post.sizes.back(), step.size);
    }
    rig.view.Close();
    EXPECT_EQ(rig.body().listeners.postZoom, &post);
}

// The ink pen, black and 3 wide, as the current pen and the mouse's tool.
void ViewInkPen(ViewRig& rig) {
    rig.pens.PutInkPen();
    Orvi::OrviSettingPenInfo pen = rig.view.GetPenSettingInfo();
    pen.size = 3;
    pen.color = static_cast<int>(0xFF000000u);
    rig.view.SetPenSettingInfo(pen);
    rig.view.SetToolTypeAction(3, Orvi::Canvas::ACTION_STROKE);
}

// A left-button drag across the view, as its window hands the mouse over.
void ViewMouseDrag(ViewRig& rig, float y) {
    rig.body().OnLButtonDown({20, y});
    for (int i = 1; i <= 5; ++i) rig.body().OnMouseMove(1, {20.0f + 20 * i, y + i});
    rig.body().OnLButtonUp({120, y + 5});
}

TEST(OrviViewTest, UpdateRedoDrawsWhatTheRedoBroughtBackAndRefusesMissingSteps) {
    ViewRig rig;
    PageDoc* page = rig.note.page;
    ASSERT_TRUE(rig.view.SetPageDoc(page, true));
    ViewInkPen(rig);
    const QRect drawn(10, 90, 130, 20);
    ViewMouseDrag(rig, 100);
    ASSERT_EQ(page->GetObjectCount(true), 1);
    ASSERT_GT(rig.InkedPixels(drawn), 0);
    ASSERT_TRUE(page->IsUndoable());
    Orvi::List undo;
    ASSERT_TRUE(undo.Construct(page->Undo()));
    rig.view.UpdateUndo(&undo);
    ASSERT_EQ(page->GetObjectCount(true), 0);
    ASSERT_EQ(rig.InkedPixels(drawn), 0);
    ASSERT_TRUE(page->IsRedoable());
    Orvi::List redo;
    ASSERT_TRUE(redo.Construct(page->Redo()));
    kavel_test::LogCapture log(2);
    rig.view.UpdateRedo(&redo);
    EXPECT_EQ(page->GetObjectCount(true), 1);
    EXPECT_GT(rig.InkedPixels(drawn), 0);
    EXPECT_FALSE(log.Has("cannot be null"));
    // No steps, or an empty list of them: refused, nothing drawn.
    rig.view.UpdateRedo(nullptr);
    EXPECT_TRUE(log.Has("The parameter 'userDataList' cannot be null."));
    const int updates = rig.body().counters().screenUpdates;
    Orvi::List empty;
    ASSERT_TRUE(empty.Construct());
    rig.view.UpdateRedo(&empty);
    EXPECT_EQ(rig.body().counters().screenUpdates, updates);
    rig.view.Close();
    rig.view.UpdateRedo(&redo);
    EXPECT_TRUE(log.Has("Orvi::OrviViewImpl::updateRedo Fail : m_NativeCanvas = 0"));
}

TEST(OrviViewTest, TemporaryStrokesAreCollectedInsteadOfJoiningThePage) {
    ViewRig rig;
    PageDoc* page = rig.note.page;
    ASSERT_TRUE(rig.view.SetPageDoc(page, true));
    ViewInkPen(rig);
    rig.view.StartTemporaryStroke();
    ViewMouseDrag(rig, 100);
    ViewMouseDrag(rig, 160);
    EXPECT_EQ(page->GetObjectCount(true), 0);
    EXPECT_FALSE(page->IsUndoable());
    Orvi::List collected;
    ASSERT_TRUE(collected.Construct());
    rig.view.GetTemporaryStroke(&collected);
    ASSERT_EQ(collected.GetCount(), 2);
    for (int i = 0; i < collected.GetCount(); ++i) {
        auto* stroke = static_cast<Orvi::ObjectBase*>(collected.Get(i));
        ASSERT_NE(stroke, nullptr);
        EXPECT_EQ(stroke->GetType(), Orvi::ObjectBase::TYPE_STROKE);
        EXPECT_GE(stroke->GetRect().top, 95);
        stroke->ReleaseInstance();
    }
    rig.view.StopTemporaryStroke();
    Orvi::List after;
    ASSERT_TRUE(after.Construct());
    rig.view.GetTemporaryStroke(&after);
    EXPECT_EQ(after.GetCount(), 0);
    // Stopped, strokes join the page again.
    ViewMouseDrag(rig, 220);
    EXPECT_EQ(page->GetObjectCount(true), 1);
    rig.view.Close();
    kavel_test::LogCapture log(2);
    rig.view.StartTemporaryStroke();
    rig.view.GetTemporaryStroke(&after);
    rig.view.StopTemporaryStroke();
    EXPECT_TRUE(log.Has("Orvi::OrviViewImpl::startTemporaryStroke Fail : m_NativeCanvas = 0"));
    EXPECT_TRUE(log.Has("Orvi::OrviViewImpl::getTemporaryStroke Fail : m_NativeCanvas = 0"));
    EXPECT_TRUE(log.Has("Orvi::OrviViewImpl::stopTemporaryStroke Fail : m_NativeCanvas = 0"));
    EXPECT_EQ(after.GetCount(), 0);
}

// ---- Pictures

TEST(OrviViewGoldenTest, TwoLayersAtRatioOne) {
    ViewRig rig;
    PageDoc* page = rig.TwoLayerPage(0);
    ASSERT_TRUE(rig.view.SetPageDoc(page, true));
    rig.PaintScene();
    const QImage& frame = rig.Frame();
    ExpectViewGolden("TwoLayersRatio1", frame);
    // The red block's left edge at (100 - pan) x ratio + frame start.
    EXPECT_EQ(ViewPixel(frame, 101, 100), 0xFFC00000u);
    EXPECT_EQ(ViewPixel(frame, 98, 100), 0xFFF0F0E0u);
}

TEST(OrviViewGoldenTest, TwoLayersAtRatioTwoFromTheFrameBuffer) {
    ViewRig rig;
    PageDoc* page = rig.TwoLayerPage(0);
    ASSERT_TRUE(rig.view.SetPageDoc(page, true));
    rig.PaintScene();
    rig.view.SetZoomable(true);
    rig.view.SetZoom(0, 0, 2);
    rig.view.SetPan(60, 40);
    const Orvi::PointF pan = rig.view.GetPan();
    const QImage& frame = rig.Frame();
    ExpectViewGolden("TwoLayersRatio2", frame);
    const int edge = int((100 - pan.x) * 2);
    EXPECT_EQ(ViewPixel(frame, edge + 1, 100), 0xFFC00000u);
    EXPECT_NE(ViewPixel(frame, edge - 2, 100), 0xFFC00000u);
}

TEST(OrviViewGoldenTest, HalfRatioWithMargins) {
    ViewRig rig;
    PageDoc* page = rig.TwoLayerPage(0);
    ASSERT_TRUE(rig.view.SetPageDoc(page, true));
    rig.PaintScene();
    rig.view.SetZoomable(true);
    rig.view.SetZoom(0, 0, 0.5f);
    ASSERT_FLOAT_EQ(rig.body().layout().frameStartX, 100);
    ASSERT_FLOAT_EQ(rig.body().layout().frameStartY, 75);
    const QImage& frame = rig.Frame();
    ExpectViewGolden("HalfRatioMargins", frame);
    EXPECT_EQ(ViewPixel(frame, 5, 5), 0xFF0D3A4Fu);
    EXPECT_EQ(ViewPixel(frame, 395, 295), 0xFF0D3A4Fu);
    EXPECT_EQ(ViewPixel(frame, 100 + 51, 75 + 40), 0xFFC00000u);
}

TEST(OrviViewGoldenTest, HighlightsTurnedThirtyDegrees) {
    ViewRig rig;
    PageDoc* page = rig.TwoLayerPage(0);
    ASSERT_TRUE(rig.view.SetPageDoc(page, true));
    rig.PaintScene();
    Orvi::OrviHighlightInfo turned(RectF{60, 60, 220, 160}, 4, int(0xFFFF8000), 30);
    Orvi::OrviHighlightInfo straight(RectF{250, 200, 380, 280}, 2, int(0xFF0080FF));
    Orvi::List list;
    ASSERT_TRUE(list.Construct());
    ASSERT_TRUE(list.Add(&turned));
    ASSERT_TRUE(list.Add(&straight));
    rig.view.SetHighlight(&list);
    ExpectViewGolden("Highlights30", rig.Frame());
    rig.view.ClearHighlight();
}

TEST(OrviViewGoldenTest, RuledLinesOnAShortPage) {
    ViewRig rig;
    PageDoc* page = rig.note.note.AppendPage(400, 150);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(rig.view.SetPageDoc(page, true));
    rig.Paint(0, 0, 0, 400, 150, 0xFFFFFFFF);
    float dashes[] = {4, 2};
    rig.view.SetDottedLineEnabled(true, 25, int(0xFF4060A0), 1, dashes, 2, 0);
    const QImage& frame = rig.Frame();
    ExpectViewGolden("RuledLinesShortPage", frame);
    // The first line lies at page row 25, below the top margin of 75.
    EXPECT_EQ(rig.body().layout().frameStartY, 75);
    const std::vector<int> rows = Orvi::RuledLineRows(rig.body().layout(), 25, 0.5f);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), 100);
    EXPECT_EQ(rows.back(), 75 + 150);
}

TEST(OrviViewGoldenTest, TheEraserCircle) {
    ViewRig rig;
    ASSERT_TRUE(rig.view.SetPageDoc(rig.note.page, true));
    rig.Paint(0, 0, 0, 400, 300, 0xFFFFFFFF);
    rig.body().SetEraserCircle(200, 150, 60);
    const QImage& frame = rig.Frame();
    ExpectViewGolden("EraserCircle", frame);
    EXPECT_EQ(ViewPixel(frame, 200, 150), 0xFFFFFFFFu);
    rig.body().SetEraserCircle(-100, -100, -100);
}

}  // namespace

namespace first_paint_test {

// An open as the editor makes it: the page bound with an update, its layers drawn, the window
// laid out at another size, then the fit zoom set and the frame buffer asked for again.
void OpenAsTheEditorDoes(ViewRig& rig, float zoom, QSize size) {
    ASSERT_TRUE(rig.view.SetPageDoc(rig.TwoLayerPage(0), true));
    rig.PaintScene();
    rig.view.UpdateScreenFrameBuffer();
    rig.view.resize(size);
    if (int(rig.body().layout().screenWidth) != size.width())
        rig.body().OnSize(size.width(), size.height());
    if (zoom != 1) {
        rig.view.SetZoomable(true);
        rig.view.SetZoom(0, 0, zoom);
        ASSERT_FLOAT_EQ(rig.body().layout().ratio, zoom);
    }
    rig.view.UpdateScreenFrameBuffer();
}

// In a shown window, what the open asks for before the view's first paint is composed once, by
// that paint, and the paint shows the frame a view composing each step at once shows; after the
// first paint a frame buffer asked for is composed at once again.
TEST(OrviViewTest, AnOpenBeforeTheFirstPaintComposesTheFrameOnceAndShowsTheSame) {
    struct Case {
        const char* name;
        float zoom;
        bool overlays;  // a post-draw listener: the frame is the back buffer, not the layers
    };
    const Case cases[] = {
        {"zoomed to fit", 0.5f, false},
        {"unscaled", 1.0f, false},
        {"zoomed to fit, with a post-draw listener", 0.5f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QSize size(300, 200);
        FramingListener framing;
        // The view whose window is shown: the open's steps wait for its first paint.
        ViewRig shown(QRect(0, 0, 400, 300));
        if (c.overlays) shown.view.SetPostDrawEventListener(&framing);
        shown.parent.show();
        ASSERT_TRUE(shown.parent.isVisible());
        // The view whose window is not shown composes each step as it is asked.
        ViewRig composing(QRect(0, 0, 400, 300));
        if (c.overlays) composing.view.SetPostDrawEventListener(&framing);

        // What the views composed as they were made, before the window showed.
        const Orvi::OrviViewCounters made = shown.body().counters();
        const int composingMade = composing.body().counters().frameBufferUpdates;
        OpenAsTheEditorDoes(shown, c.zoom, size);
        OpenAsTheEditorDoes(composing, c.zoom, size);
        EXPECT_EQ(shown.body().counters().frameBufferUpdates, made.frameBufferUpdates);
        EXPECT_EQ(shown.body().counters().screenUpdates, made.screenUpdates);
        EXPECT_GE(composing.body().counters().frameBufferUpdates, composingMade + 2);

        const QImage first = OnOpaqueWindow(shown.view.grab().toImage());
        EXPECT_EQ(shown.body().counters().frameBufferUpdates, made.frameBufferUpdates + 1);
        EXPECT_EQ(first, OnOpaqueWindow(composing.view.grab().toImage()));
        EXPECT_EQ(first.size(), size);
        // The scene is in the frame: the red block's pixel at the zoom.
        const Orvi::ViewLayout& layout = shown.body().layout();
        const QPoint red(int(layout.frameStartX + 140 * c.zoom - layout.panX),
                         int(layout.frameStartY + 100 * c.zoom - layout.panY));
        EXPECT_EQ(first.pixel(red), 0xFFC00000u);

        // Painted once, the view composes a frame buffer asked for at once.
        const int before = shown.body().counters().frameBufferUpdates;
        shown.view.UpdateScreenFrameBuffer();
        EXPECT_EQ(shown.body().counters().frameBufferUpdates, before + 1);
        shown.view.SetPostDrawEventListener(nullptr);
        composing.view.SetPostDrawEventListener(nullptr);
    }
}

}  // namespace first_paint_test
