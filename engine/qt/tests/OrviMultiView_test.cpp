#include "orvi/OrviMultiView.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <climits>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "CommandEvent/OrviCommandEvent.h"
#include "MultiViewTestRig.h"
#include "OrviMultiView/OrviMultiViewImpl.h"
#include "kavel_test/LogCapture.h"
#include "kavel_test/Text.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/Error.h"
#include "orvi/MultiEntryPoints.h"
#include "orvi/ObjectStroke.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace {

using engine_test::MultiViewPixel;
using engine_test::MultiViewRig;
using Orvi::OrviMultiView;
using Orvi::OrviMultiViewImpl;

std::unique_ptr<Orvi::Bitmap, void (*)(Orvi::Bitmap*)> Owned(Orvi::Bitmap* bitmap) {
    return {bitmap, [](Orvi::Bitmap* b) { Orvi::BitmapFactory::DestroyBitmap(b); }};
}

struct CountingTouch : Orvi::OrviTouchEventListener {
    bool onTouch(QWidget*, Orvi::MotionEvent*, int) override { return false; }
};
struct IdleColorPicker : Orvi::OrviColorPickerEventListener {
    void onChanged(int, int, int) override {}
};
struct IdleZoom : Orvi::OrviZoomEventListener {
    void onZoom(float, float, float) override {}
};
struct RecordingPen : Orvi::OrviPenChangeEventListener {
    std::vector<float> sizes;
    void onChanged(Orvi::OrviSettingPenInfo info) override { sizes.push_back(info.size); }
};
struct RecordingEraser : Orvi::OrviEraserChangeEventListener {
    std::vector<float> sizes;
    void onChanged(Orvi::OrviSettingEraserInfo info) override { sizes.push_back(info.size); }
};
struct IdleFlick : Orvi::OrviFlickEventListener {
    bool onFlick(int) override { return false; }
};
struct IdleSpoid : Orvi::OrviSettingViewInterface::SpoidColorPickerChangedEventListener {
    void OnColorChanged(int) override {}
};
struct RecordingBackground : Orvi::OrviSettingViewInterface::OrviBackgroundColorChangeListener {
    std::vector<bool> told;
    void OnChanged(bool opaque) override { told.push_back(opaque); }
};
struct IdleMousePos : OrviMultiView::MVCanvasMousePosChangedEventListener {
    void onMousePosChanged(int, int) override {}
};
struct IdleMultiFlick : OrviMultiView::MVMultiFlickEventListener {
    bool onFlick(bool) override { return false; }
};
struct IdleHover : Orvi::OrviHoverEventListener {};

std::string PenName(const Orvi::OrviSettingPenInfo& info) {
    return info.name ? kavel_test::Utf8(*info.name) : std::string();
}

// ---- The facade: life, neutral answers and the listener setters

TEST(OrviMultiViewTest, BeforeConstructEveryOperationAnswersItsNeutralValue) {
    QWidget parent;
    OrviMultiView view;
    EXPECT_EQ(view.GetLocalUserId(), -1);
    EXPECT_EQ(view.GetLayerCount(), 0);
    EXPECT_FALSE(view.AddUser(1));
    EXPECT_FALSE(view.RemoveUser(1));
    EXPECT_FALSE(view.RequestAllocateLayer(1));
    auto event = engine_test::MultiViewEvent(0, 2, 10, 10);
    EXPECT_FALSE(view.OnTouchEventListener(1, event.get()));
    EXPECT_EQ(view.GetToolTypeAction(2), 0);
    EXPECT_EQ(view.GetToolTypeAction(1, 2), 0);
    EXPECT_EQ(view.GetZoomRatio(), 0.0f);
    EXPECT_FALSE(view.SetMaxZoomRatio(2));
    EXPECT_EQ(view.GetPan().x, 0.0f);
    EXPECT_EQ(view.GetBlankColor(), 0);
    EXPECT_EQ(view.GetCanvasWidth(), 0);
    EXPECT_FALSE(view.IsZoomable());
    EXPECT_FALSE(view.IsDoubleTapEnabled());
    EXPECT_EQ(view.CaptureCurrentView(true), nullptr);
    EXPECT_EQ(view.CapturePage(1.0f), nullptr);
    EXPECT_EQ(view.GetPenSettingInfo().size, Orvi::OrviSettingPenInfo().size);
    view.SetLayerCount(2);
    view.Close();
    EXPECT_FALSE(view.Create(&parent, QRect(0, 0, 100, 100)));
    EXPECT_EQ(view.Body(), nullptr);
}

TEST(OrviMultiViewTest, ASecondConstructIsRefusedAndKeepsTheFirstBody) {
    OrviMultiView view;
    ASSERT_TRUE(view.Construct());
    OrviMultiViewImpl* first = view.Body();
    Orvi::Error::SetError(0);
    EXPECT_FALSE(view.Construct());
    EXPECT_EQ(Orvi::Error::GetError(), Orvi::Error::E_ALREADY_INIT);
    EXPECT_EQ(view.Body(), first);
}

TEST(OrviMultiViewTest, TheLocalIdIsMinusOneWithoutCanvasAndZeroUntilOneIsSet) {
    engine_test::ScratchPens pens;
    QWidget parent;
    OrviMultiView view;
    EXPECT_EQ(view.GetLocalUserId(), -1);
    ASSERT_TRUE(view.Construct());
    // The canvas handle exists, its canvas is built with the window.
    EXPECT_EQ(view.GetLocalUserId(), 0);
    ASSERT_TRUE(view.Create(&parent, QRect(0, 0, 200, 100)));
    EXPECT_EQ(view.GetLocalUserId(), 0);
    view.SetLocalUserId(7);
    EXPECT_EQ(view.GetLocalUserId(), 7);
    view.Close();
    EXPECT_EQ(view.GetLocalUserId(), -1);
    EXPECT_FALSE(view.AddUser(8));
}

TEST(OrviMultiViewTest, ANegativeLayerCountReadsZeroAndTooManyAreRefused) {
    MultiViewRig rig;
    rig.view.SetLayerCount(-3);
    EXPECT_EQ(rig.view.GetLayerCount(), 0);
    EXPECT_TRUE(rig.TablesAgree());
    rig.view.SetLayerCount(2);
    // Each layer is a page-size bitmap: more than 32 (INT_MAX asks for all memory) changes
    // nothing, on either side.
    for (int count : {33, INT_MAX}) {
        SCOPED_TRACE(count);
        rig.view.SetLayerCount(count);
        EXPECT_EQ(rig.view.GetLayerCount(), 2);
        EXPECT_EQ(rig.canvas().layers.size(), 2u);
        EXPECT_TRUE(rig.TablesAgree());
    }
    rig.view.SetLayerCount(32);
    EXPECT_EQ(rig.view.GetLayerCount(), 32);
    EXPECT_TRUE(rig.TablesAgree());
}

TEST(OrviMultiViewTest, TextRemoverAndSelectionRecordsAreNotKept) {
    MultiViewRig rig;
    Orvi::OrviSettingTextInfo text;
    text.color = int32_t(0xFF112233);
    text.size = 30;
    text.direction = 1;
    rig.view.SetTextSettingInfo(text);
    const Orvi::OrviSettingTextInfo read = rig.view.GetTextSettingInfo();
    EXPECT_EQ(read.color, 0);
    EXPECT_EQ(read.direction, 0);
    EXPECT_EQ(read.size, 10.0f);
    EXPECT_EQ(read.lineSpacing, 0.0f);
    ASSERT_NE(read.font, nullptr);
    EXPECT_TRUE(read.font->IsEmpty());
    Orvi::OrviSettingRemoverInfo remover;
    remover.type = 1;
    remover.size = 40;
    rig.view.SetRemoverSettingInfo(remover);
    EXPECT_EQ(rig.view.GetRemoverSettingInfo().type, 0);
    EXPECT_EQ(rig.view.GetRemoverSettingInfo().size, 0.0f);
    Orvi::OrviSettingSelectionInfo selection;
    selection.type = 1;
    rig.view.SetSelectionSettingInfo(selection);
    EXPECT_EQ(rig.view.GetSelectionSettingInfo().type, 0);
}

TEST(OrviMultiViewTest, TheHoverSetterKeepsNothing) {
    MultiViewRig rig;
    const Orvi::OrviMultiViewListeners before = rig.body().listeners;
    IdleHover hover;
    kavel_test::LogCapture capture(2);
    rig.view.SetHoverEventListener(&hover);
    const Orvi::OrviMultiViewListeners after = rig.body().listeners;
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    EXPECT_TRUE(capture.Has("Orvi Hover Listener cannot be supported under android ICS"));
}

TEST(OrviMultiViewTest, AfterCloseOnlyTheWindowsOwnListenersAreStored) {
    MultiViewRig rig;
    rig.view.Close();
    CountingTouch touch, preTouch;
    IdleColorPicker picker;
    IdleZoom zoom;
    RecordingPen pen;
    RecordingEraser eraser;
    IdleFlick flick;
    IdleSpoid spoid;
    RecordingBackground background;
    IdleMousePos mousePos;
    IdleMultiFlick multiFlick;
    rig.view.SetTouchEventListener(&touch);
    rig.view.SetPreTouchEventListener(&preTouch);
    rig.view.SetColorPickerEventListener(&picker);
    rig.view.SetZoomEventListener(&zoom);
    rig.view.SetPenChangeEventListener(&pen);
    rig.view.SetEraserChangeEventListener(&eraser);
    rig.view.SetFlickEventListener(&flick);
    rig.view.SetBackgroundColorChangeListener(&background);
    rig.view.SetSpoidColorPickerChangedEventListener(&spoid);
    rig.view.SetCanvasMousePosChangedListener(&mousePos);
    rig.view.SetMultiFlickEventListener(&multiFlick);
    const Orvi::OrviMultiViewListeners& l = rig.body().listeners;
    EXPECT_EQ(l.touch, nullptr);
    EXPECT_EQ(l.preTouch, nullptr);
    EXPECT_EQ(l.colorPicker, nullptr);
    EXPECT_EQ(l.zoom, nullptr);
    EXPECT_EQ(l.pen, nullptr);
    EXPECT_EQ(l.eraser, nullptr);
    EXPECT_EQ(l.flick, nullptr);
    EXPECT_EQ(l.background, nullptr);
    EXPECT_EQ(l.spoid, &spoid);
    EXPECT_EQ(l.mousePos, &mousePos);
    EXPECT_EQ(l.multiFlick, &multiFlick);
    // The settings reach no canvas and tell no listener.
    rig.view.SetPenSettingInfo(Orvi::OrviSettingPenInfo());
    EXPECT_EQ(rig.view.GetPenSettingInfo().size, Orvi::OrviSettingPenInfo().size);
    EXPECT_EQ(rig.view.GetEraserSettingInfo().size, Orvi::OrviSettingEraserInfo().size);
    EXPECT_EQ(rig.view.CaptureCurrentView(true), nullptr);
}

// ---- Users and layers

TEST(OrviMultiViewTest, ANewLocalIdAddsTheUser) {
    MultiViewRig rig;
    rig.view.SetLocalUserId(5);
    EXPECT_EQ(rig.view.GetLocalUserId(), 5);
    EXPECT_FALSE(rig.view.AddUser(5));
    EXPECT_TRUE(rig.view.AddUser(6));
    EXPECT_FALSE(rig.view.AddUser(6));
    EXPECT_FALSE(rig.view.RemoveUser(99));
    EXPECT_TRUE(rig.view.RemoveUser(6));
    EXPECT_TRUE(rig.view.AddUser(6));
}

TEST(OrviMultiViewTest, LayersGoToTheFirstUsersAndTheViewMarksThem) {
    MultiViewRig rig;
    rig.view.SetLocalUserId(1);
    ASSERT_TRUE(rig.view.AddUser(2));
    ASSERT_TRUE(rig.view.AddUser(3));
    // No layers: nothing to give.
    EXPECT_FALSE(rig.view.RequestAllocateLayer(1));
    rig.view.SetLayerCount(2);
    EXPECT_TRUE(rig.view.RequestAllocateLayer(1));
    EXPECT_TRUE(rig.view.RequestAllocateLayer(2));
    EXPECT_FALSE(rig.view.RequestAllocateLayer(3));
    EXPECT_FALSE(rig.view.RequestAllocateLayer(1));   // holds one already
    EXPECT_FALSE(rig.view.RequestAllocateLayer(42));  // no such user
    EXPECT_EQ(rig.body().layerInUse(), (std::vector<uint8_t>{1, 1}));
    EXPECT_EQ(rig.body().layerOwner(), (std::vector<int32_t>{1, 2}));
    EXPECT_TRUE(rig.TablesAgree());
    // A release without a layer changes nothing.
    rig.view.RequestReleaseLayer(3);
    EXPECT_EQ(rig.body().layerOwner(), (std::vector<int32_t>{1, 2}));
    rig.view.RequestReleaseLayer(1);
    EXPECT_EQ(rig.body().layerInUse(), (std::vector<uint8_t>{0, 1}));
    EXPECT_EQ(rig.body().layerOwner(), (std::vector<int32_t>{0, 2}));
    EXPECT_TRUE(rig.TablesAgree());
    // The next user gets the lowest free layer.
    EXPECT_TRUE(rig.view.RequestAllocateLayer(3));
    EXPECT_EQ(rig.body().layerOwner(), (std::vector<int32_t>{3, 2}));
    // A user removed gives its layer back on both sides.
    EXPECT_TRUE(rig.view.RemoveUser(2));
    EXPECT_EQ(rig.body().layerInUse(), (std::vector<uint8_t>{1, 0}));
    EXPECT_TRUE(rig.TablesAgree());
    // A new count clears every mark.
    rig.view.SetLayerCount(3);
    EXPECT_EQ(rig.body().layerInUse(), (std::vector<uint8_t>{0, 0, 0}));
    EXPECT_TRUE(rig.TablesAgree());
}

TEST(OrviMultiViewTest, LayerBitmapsFollowThePageSizeAndKeepTheirIndexes) {
    MultiViewRig rig;
    engine_test::CanvasNotePages upright(1, 600, 800);
    rig.view.SetLayerCount(2);
    EXPECT_EQ(rig.body().layerInUse().size(), 2u);
    EXPECT_TRUE(rig.body().layerBitmaps().empty());
    EXPECT_EQ(rig.body().pageBitmap(), nullptr);

    rig.view.SetPageDoc(rig.note.pages[0], false);
    const Orvi::Bitmap* page = rig.body().pageBitmap();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetWidth(), 800);
    EXPECT_EQ(page->GetHeight(), 600);
    ASSERT_EQ(rig.body().layerBitmaps().size(), 2u);
    std::vector<const Orvi::Bitmap*> layers;
    for (const auto& layer : rig.body().layerBitmaps()) {
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->GetWidth(), 800);
        EXPECT_EQ(layer->GetHeight(), 600);
        layers.push_back(layer.get());
    }
    // The canvas draws into the view's pixels, layer i into bitmap i.
    EXPECT_EQ(rig.canvas().canvasBitmap->GetBuffer(), page->GetBuffer());
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(rig.canvas().layers[i].bitmap->GetBuffer(), layers[i]->GetBuffer());

    // Another page of the same size makes nothing new.
    rig.view.SetPageDoc(rig.note.pages[1], false);
    EXPECT_EQ(rig.body().pageBitmap(), page);
    for (size_t i = 0; i < 2; ++i) EXPECT_EQ(rig.body().layerBitmaps()[i].get(), layers[i]);

    // A page of another size replaces all three.
    rig.view.SetPageDoc(upright.page, false);
    ASSERT_NE(rig.body().pageBitmap(), nullptr);
    EXPECT_EQ(rig.body().pageBitmap()->GetWidth(), 600);
    EXPECT_EQ(rig.body().pageBitmap()->GetHeight(), 800);
    EXPECT_EQ(rig.canvas().canvasBitmap->GetBuffer(), rig.body().pageBitmap()->GetBuffer());
    ASSERT_EQ(rig.body().layerBitmaps().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const Orvi::Bitmap* layer = rig.body().layerBitmaps()[i].get();
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->GetWidth(), 600);
        EXPECT_EQ(layer->GetHeight(), 800);
        EXPECT_EQ(rig.canvas().layers[i].bitmap->GetBuffer(), layer->GetBuffer());
    }
    EXPECT_EQ(rig.view.GetCanvasWidth(), 600);
    EXPECT_EQ(rig.view.GetCanvasHeight(), 800);
    rig.view.SetPageDoc(nullptr, false);
}

TEST(OrviMultiViewTest, PagesTooLargeEmptyOrClosedAreNotBound) {
    MultiViewRig rig;
    rig.view.SetPageDoc(rig.note.page, false);
    const Orvi::Bitmap* page = rig.body().pageBitmap();
    struct Case {
        const char* name;
        int width, height;
    };
    for (const Case& c :
         {Case{"wide", 1000000, 300}, Case{"tall", 300, 16385}, Case{"empty", 0, 0}}) {
        SCOPED_TRACE(c.name);
        Orvi::PageDoc* other = rig.note.note.AppendPage(c.width, c.height);
        // The note may refuse the size itself, or give the page a size of its own.
        if (!other || other->GetWidth() != c.width) continue;
        rig.view.SetPageDoc(other, false);
        EXPECT_EQ(rig.body().pageDoc(), rig.note.page);
        EXPECT_EQ(rig.body().pageBitmap(), page);
    }
    Orvi::PageDoc loose;
    ASSERT_TRUE(loose.Construct(100, 100));
    kavel_test::LogCapture log(2);
    rig.view.SetPageDoc(&loose, false);
    EXPECT_TRUE(log.Has("setPageDoc is closed"));
    rig.view.SetPageDoc(rig.note.page, false, 0, 40.0f);
    EXPECT_TRUE(log.Has("setPageDoc is same"));
    EXPECT_EQ(rig.body().pageDoc(), rig.note.page);
    EXPECT_EQ(rig.view.GetCanvasWidth(), 800);
    // Null unbinds.
    rig.view.SetPageDoc(nullptr, false);
    EXPECT_EQ(rig.body().pageDoc(), nullptr);
    EXPECT_EQ(rig.view.GetCanvasWidth(), 0);
}

TEST(OrviMultiViewTest, ErasersAreAtLeastTwoAndPensBelowZeroTen) {
    MultiViewRig rig;
    rig.view.SetLocalUserId(1);
    ASSERT_TRUE(rig.view.AddUser(2));
    RecordingPen pen;
    RecordingEraser eraser;
    rig.view.SetPenChangeEventListener(&pen);
    rig.view.SetEraserChangeEventListener(&eraser);

    Orvi::OrviSettingEraserInfo small;
    small.size = 0.5f;
    rig.view.SetEraserSettingInfo(small);
    EXPECT_EQ(rig.view.GetEraserSettingInfo().size, 2.0f);
    EXPECT_EQ(eraser.sizes, std::vector<float>{2.0f});
    small.size = 7;
    rig.view.SetEraserSettingInfo(2, small);
    EXPECT_EQ(rig.view.GetEraserSettingInfo(2).size, 7.0f);
    EXPECT_EQ(rig.view.GetEraserSettingInfo().size, 2.0f);
    EXPECT_EQ(eraser.sizes.size(), 1u);  // the user form tells no listener

    Orvi::OrviSettingPenInfo info;
    info.size = -1;
    info.color = int32_t(0xFFC00000);
    rig.view.SetPenSettingInfo(info);
    EXPECT_EQ(rig.view.GetPenSettingInfo().size, 10.0f);
    EXPECT_EQ(rig.view.GetPenSettingInfo().color, int32_t(0xFFC00000));
    EXPECT_EQ(pen.sizes, std::vector<float>{10.0f});
    info.size = 3;
    rig.view.SetPenSettingInfo(2, info);
    EXPECT_EQ(rig.view.GetPenSettingInfo(2).size, 3.0f);
    EXPECT_EQ(rig.view.GetPenSettingInfo(1).size, 10.0f);
    EXPECT_EQ(pen.sizes.size(), 1u);
}

TEST(OrviMultiViewTest, APenRecordReadBackAndSetAgainNamesTheSamePen) {
    MultiViewRig rig;
    rig.view.SetLocalUserId(1);
    Orvi::OrviSettingPenInfo info;
    ASSERT_TRUE(info.name->Set("InkPen"));
    rig.view.SetPenSettingInfo(info);
    Orvi::OrviSettingPenInfo read = rig.view.GetPenSettingInfo();
    EXPECT_EQ(PenName(read), "InkPen");
    rig.view.SetPenSettingInfo(read);
    const Orvi::String* style = native_multi_getPenStyle(rig.body().canvas(), 1);
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(kavel_test::Utf8(*style), std::string(engine_test::kPackage) + "InkPen");
    EXPECT_EQ(PenName(rig.view.GetPenSettingInfo()), "InkPen");
}

TEST(OrviMultiViewTest, ALocalIdNamingNoUserReadsAnEraserOfZeroAndSaysSo) {
    MultiViewRig rig;
    kavel_test::LogCapture capture(2);
    EXPECT_EQ(rig.view.GetEraserSettingInfo().size, 0.0f);
    EXPECT_TRUE(capture.Has("not set LocalUserId"));
}

TEST(OrviMultiViewTest, TheClearCommandEmptiesTheBoundPage) {
    MultiViewRig rig;
    rig.view.SetLocalUserId(1);
    ASSERT_TRUE(rig.view.AddUser(2));
    rig.view.SetPageDoc(rig.note.page, false);
    rig.RemoteStroke(2, {{10, 10}, {50, 50}, {90, 30}});
    ASSERT_EQ(rig.note.page->GetObjectCount(true), 1);
    Orvi::OrviCommandEvent other(5002);
    QCoreApplication::sendEvent(&rig.view, &other);
    EXPECT_EQ(rig.note.page->GetObjectCount(true), 1);
    Orvi::OrviCommandEvent clear(5001);
    QCoreApplication::sendEvent(&rig.view, &clear);
    EXPECT_EQ(rig.note.page->GetObjectCount(true), 0);
    rig.view.SetPageDoc(nullptr, false);
}

TEST(OrviMultiViewTest, TheBackgroundListenerIsToldAtOnceAndOnChange) {
    MultiViewRig rig;
    ASSERT_TRUE(rig.note.page->SetBackgroundColor(0x00FFFFFFul));
    rig.view.SetPageDoc(rig.note.page, false);
    RecordingBackground background;
    rig.view.SetBackgroundColorChangeListener(&background);
    EXPECT_EQ(background.told, std::vector<bool>{false});
    ASSERT_TRUE(rig.note.page->SetBackgroundColor(0xFFFFFFFFul));
    rig.view.Update();
    EXPECT_EQ(background.told, (std::vector<bool>{false, true}));
    rig.view.Update();
    EXPECT_EQ(background.told.size(), 2u);
    rig.view.SetPageDoc(nullptr, false);
}

// ---- Painting and capture

// The window as the owner would see it: its paint into a picture filled with a marker first.
QImage Rendered(OrviMultiView& view, QRgb marker = 0xFF00FF00) {
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(marker);
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

TEST(OrviMultiViewTest, APaintWithoutAPageDrawsNothing) {
    MultiViewRig rig(QRect(0, 0, 200, 150));
    const QImage before = Rendered(rig.view);
    EXPECT_GT(rig.body().counters().paints, 0);
    EXPECT_EQ(rig.body().counters().compositions, 0);
    for (int y = 0; y < before.height(); y += 7)
        for (int x = 0; x < before.width(); x += 7) ASSERT_EQ(before.pixel(x, y), 0xFF00FF00u);
    // With a page the window is drawn: the page area and the blank margins.
    rig.view.SetPageDoc(rig.note.page, false);
    const QImage after = Rendered(rig.view);
    EXPECT_EQ(rig.body().counters().compositions, 1);
    EXPECT_NE(after.pixel(100, 75), 0xFF00FF00u);
    rig.view.SetPageDoc(nullptr, false);
}

TEST(OrviMultiViewTest, MarginsAreTheBlankColourAndThePageIsCentred) {
    MultiViewRig rig(QRect(0, 0, 1000, 700));
    rig.view.SetBlankColor(int(0xFF204060));
    rig.view.SetPageDoc(rig.note.page, false);
    EXPECT_EQ(rig.view.GetFrameStartPosition().x, 100.0f);
    EXPECT_EQ(rig.view.GetFrameStartPosition().y, 50.0f);
    auto frame = Owned(rig.view.CaptureCurrentView(true));
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->GetWidth(), 1000);
    ASSERT_EQ(frame->GetHeight(), 700);
    for (auto [x, y] : {std::pair{0, 0}, {99, 300}, {900, 300}, {500, 49}, {500, 650}, {999, 699}})
        EXPECT_EQ(MultiViewPixel(frame.get(), x, y), 0xFF204060u) << x << "," << y;
    const Orvi::Bitmap* page = rig.body().pageBitmap();
    for (auto [x, y] : {std::pair{100, 50}, {500, 300}, {899, 649}})
        EXPECT_EQ(MultiViewPixel(frame.get(), x, y), MultiViewPixel(page, x - 100, y - 50))
            << x << "," << y;
    // Only the page area: the capture starts at the frame start.
    auto area = Owned(rig.view.CaptureCurrentView(false));
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->GetWidth(), 800);
    EXPECT_EQ(area->GetHeight(), 600);
    EXPECT_EQ(MultiViewPixel(area.get(), 0, 0), MultiViewPixel(page, 0, 0));
    rig.view.SetPageDoc(nullptr, false);
}

// Page pixels of a frame that differ from the page bitmap where the layer is clear, and those
// that the layer's stroke covers.
struct FrameCheck {
    int clearDiffering = 0;
    int clearPixels = 0;
    int strokePixels = 0;
    int strokeDiffering = 0;
};

FrameCheck CheckFrame(const Orvi::Bitmap* frame, const Orvi::Bitmap* page,
                      const Orvi::Bitmap* layer) {
    FrameCheck check;
    for (int y = 0; y < page->GetHeight(); ++y)
        for (int x = 0; x < page->GetWidth(); ++x) {
            const uint32_t got = MultiViewPixel(frame, x, y);
            const uint32_t want = MultiViewPixel(page, x, y);
            if (MultiViewPixel(layer, x, y) == 0) {
                ++check.clearPixels;
                check.clearDiffering += got != want;
            } else {
                ++check.strokePixels;
                check.strokeDiffering += got != want;
            }
        }
    return check;
}

TEST(OrviMultiViewTest, AStrokeInProgressOnALayerLiesOverThePageWithoutHidingIt) {
    MultiViewRig rig;
    rig.view.SetLocalUserId(1);
    ASSERT_TRUE(rig.view.AddUser(2));
    ASSERT_TRUE(rig.view.AddUser(3));
    rig.view.SetLayerCount(2);
    rig.view.SetPageDoc(rig.note.page, false);
    Orvi::OrviSettingPenInfo red;
    red.color = int32_t(0xFFD00000);
    red.size = 6;
    rig.view.SetPenSettingInfo(3, red);
    ASSERT_TRUE(rig.view.RequestAllocateLayer(2));
    ASSERT_TRUE(rig.view.RequestAllocateLayer(3));
    // User 2 finished a stroke (merged into the page); user 3 is half-way through one.
    rig.RemoteStroke(2, {{50, 400}, {200, 420}, {350, 380}, {500, 450}});
    rig.RemoteStroke(3, {{100, 100}, {250, 160}, {400, 120}, {600, 200}}, true);
    const Orvi::Bitmap* page = rig.body().pageBitmap();
    const Orvi::Bitmap* layer = rig.body().layerBitmaps()[1].get();
    ASSERT_EQ(rig.body().layerInUse()[1], 1);

    auto frame = Owned(rig.view.CaptureCurrentView(true));
    ASSERT_NE(frame, nullptr);
    const FrameCheck check = CheckFrame(frame.get(), page, layer);
    EXPECT_GT(check.strokePixels, 200);
    EXPECT_EQ(check.clearDiffering, 0) << "of " << check.clearPixels;
    EXPECT_EQ(check.strokeDiffering, check.strokePixels);
    // User 1's finished stroke is on the page and in the frame.
    EXPECT_NE(MultiViewPixel(page, 200, 420), MultiViewPixel(page, 700, 550));
    EXPECT_EQ(MultiViewPixel(frame.get(), 200, 420), MultiViewPixel(page, 200, 420));
    // The window paints the same frame.
    const QImage window = Rendered(rig.view);
    for (auto [x, y] : {std::pair{250, 160}, {700, 550}, {200, 420}})
        EXPECT_EQ(window.pixel(x, y), MultiViewPixel(frame.get(), x, y)) << x << "," << y;
    // The page capture is the page itself, not the stroke in progress.
    auto captured = Owned(rig.view.CapturePage(1.0f));
    ASSERT_NE(captured, nullptr);
    EXPECT_EQ(MultiViewPixel(captured.get(), 250, 160) | 0xFF000000u,
              MultiViewPixel(page, 250, 160) | 0xFF000000u);
    // Once the stroke ends it is on the page and the layer is clear again.
    EXPECT_TRUE(rig.Remote(3, 1, 600, 200));
    auto after = Owned(rig.view.CaptureCurrentView(true));
    ASSERT_NE(after, nullptr);
    const FrameCheck ended = CheckFrame(after.get(), page, layer);
    EXPECT_EQ(ended.strokePixels, 0);
    EXPECT_EQ(ended.clearDiffering, 0);
    EXPECT_EQ(MultiViewPixel(after.get(), 250, 160), MultiViewPixel(frame.get(), 250, 160));
    rig.view.SetPageDoc(nullptr, false);
}

TEST(OrviMultiViewTest, CapturePageIsScaledAndRefusesWhatIsNoSize) {
    MultiViewRig rig;
    EXPECT_EQ(rig.view.CapturePage(1.0f), nullptr);  // no page bitmap yet
    rig.view.SetPageDoc(rig.note.page, false);
    auto half = Owned(rig.view.CapturePage(0.5f));
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->GetWidth(), 400);
    EXPECT_EQ(half->GetHeight(), 300);
    for (float scale : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), 100.0f})
        EXPECT_EQ(rig.view.CapturePage(scale), nullptr) << scale;
    rig.view.SetPageDoc(nullptr, false);
}

}  // namespace
