/*
 * Exercises a multi-user drawing view through its public calls and compares the results with its
 * implementation object, its canvas and the bound page. Local input enters as Qt mouse, tablet and
 * touch events, remote input through the owner's calls with a user id, and finished strokes from
 * either end as objects on the page. Strokes in progress may lie on per-user layers, whose table
 * exists in both the view and the canvas and must stay equal. A view needs Construct, then Create,
 * and drawing needs a page bound with SetPageDoc. Pages are unbound again before the objects that
 * own them go.
 */
#include "orvi/OrviMultiView.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QTest>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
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

// Gives a capture back through the factory when the pointer leaves scope. A null capture can be
// wrapped too, because unique_ptr does not run its deleter on null, so the tests wrap first and
// check afterwards.
std::unique_ptr<Orvi::Bitmap, void (*)(Orvi::Bitmap*)> Owned(Orvi::Bitmap* bitmap) {
    return {bitmap, [](Orvi::Bitmap* b) { Orvi::BitmapFactory::DestroyBitmap(b); }};
}

// Despite its name it counts nothing. It only supplies an address for the setter tests to store,
// as do the Idle types below.
struct CountingTouch : Orvi::OrviTouchEventListener {
    bool onTouch(QWidget*, Orvi::MotionEvent*, int) override { return false; }
};
struct IdleColorPicker : Orvi::OrviColorPickerEventListener {
    void onChanged(int, int, int) override {}
};
struct IdleZoom : Orvi::OrviZoomEventListener {
    void onZoom(float, float, float) override {}
};
// Keeps the size from the record the listener is handed, which shows whether the view reports the
// size it was given or the one it corrected.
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
// One entry per call, true for opaque, so both the values and the number of notices can be
// checked.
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

// The record holds its name by pointer; a null name reads as empty text instead of being
// dereferenced.
std::string PenName(const Orvi::OrviSettingPenInfo& info) {
    return info.name ? kavel_test::Utf8(*info.name) : std::string();
}

// ---- The facade: life, neutral answers and the listener setters

TEST(OrviMultiViewTest, BeforeConstructEveryOperationAnswersItsNeutralValue) {
    // Without Construct there is no body to ask, so most answers are zero, false or null. Two
    // differ: the local user id is -1, since 0 is what a constructed view without an id reports,
    // and the pen record equals a default one.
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
    // Create does not construct the body by itself; called first, it fails and leaves Body() null.
    EXPECT_FALSE(view.Create(&parent, QRect(0, 0, 100, 100)));
    EXPECT_EQ(view.Body(), nullptr);
}

TEST(OrviMultiViewTest, ASecondConstructIsRefusedAndKeepsTheFirstBody) {
    OrviMultiView view;
    ASSERT_TRUE(view.Construct());
    OrviMultiViewImpl* first = view.Body();
    // Clears the last error, so the code read below can only come from the second Construct.
    Orvi::Error::SetError(0);
    EXPECT_FALSE(view.Construct());
    EXPECT_EQ(Orvi::Error::GetError(), Orvi::Error::E_ALREADY_INIT);
    EXPECT_EQ(view.Body(), first);
}

TEST(OrviMultiViewTest, TheLocalIdIsMinusOneWithoutCanvasAndZeroUntilOneIsSet) {
    engine_test::ScratchPens pens;
    // Declared before the view because locals are destroyed in reverse order: the view goes first,
    // and the parent, which deletes the children it still has, no longer finds it.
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
    // Close takes the canvas away, so the id falls back from 7 to -1, the same answer as before
    // Construct, and users can no longer be added.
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
    // 32 is the largest count accepted, the neighbour of the 33 refused above.
    rig.view.SetLayerCount(32);
    EXPECT_EQ(rig.view.GetLayerCount(), 32);
    EXPECT_TRUE(rig.TablesAgree());
}

// These three setters accept a record and drop it: the getters go on answering fixed defaults. A
// text size of 30 reads back as 10, a remover size of 40 as 0.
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
    // Copied by value before the call. A reference would follow the table, and the comparison
    // below would then compare it with itself.
    const Orvi::OrviMultiViewListeners before = rig.body().listeners;
    IdleHover hover;
    kavel_test::LogCapture capture(2);
    rig.view.SetHoverEventListener(&hover);
    const Orvi::OrviMultiViewListeners after = rig.body().listeners;
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    EXPECT_TRUE(capture.Has("Orvi Hover Listener cannot be supported under android ICS"));
}

// Eight of the eleven setters store nothing once the canvas is gone. The colour dropper, mouse
// position and multi-flick listeners are still stored, since the view keeps those without asking
// the canvas.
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
    // Setting an unknown local id adds that user, which is why AddUser(5) then fails as a
    // duplicate. Removing a user frees its id: 6 can be added, refused as a duplicate, removed and
    // added again.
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
    // The two tables run in parallel, one entry per layer: a mark of 1 or 0, and the id of the
    // user holding it. Here layer 0 belongs to user 1 and layer 1 to user 2; a layer given back
    // has 0 in both.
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
    // The rig's pages are 800 by 600; this one is turned to 600 by 800, so binding it must change
    // the bitmaps in both directions.
    engine_test::CanvasNotePages upright(1, 600, 800);
    rig.view.SetLayerCount(2);
    // A layer count alone makes only the marks. The bitmaps need a page to take their size from,
    // so none exist until SetPageDoc.
    EXPECT_EQ(rig.body().layerInUse().size(), 2u);
    EXPECT_TRUE(rig.body().layerBitmaps().empty());
    EXPECT_EQ(rig.body().pageBitmap(), nullptr);

    rig.view.SetPageDoc(rig.note.pages[0], false);
    // The plain pointers to the page and layer bitmaps are kept to tell later whether the same
    // objects are still in use. They own nothing.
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
    // From here the bitmaps are fetched afresh. The pointers saved above name bitmaps that the new
    // size has replaced, and must not be read again.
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
    // The upright page was declared after the rig and so is destroyed before it; unbinding first
    // keeps the view from holding a page that is gone.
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
    // Each size that does get a page must leave the earlier page bound and its bitmap the same
    // object. A refused page must not cost the view the one it has.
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
    // Constructed on its own rather than appended to a note, which the view treats as a closed
    // page and does not bind.
    Orvi::PageDoc loose;
    ASSERT_TRUE(loose.Construct(100, 100));
    kavel_test::LogCapture log(2);
    rig.view.SetPageDoc(&loose, false);
    EXPECT_TRUE(log.Has("setPageDoc is closed"));
    // The page decides what counts as the same, not the other arguments: asking for a pan of 40
    // still ends in the same-page answer.
    rig.view.SetPageDoc(rig.note.page, false, 0, 40.0f);
    EXPECT_TRUE(log.Has("setPageDoc is same"));
    EXPECT_EQ(rig.body().pageDoc(), rig.note.page);
    EXPECT_EQ(rig.view.GetCanvasWidth(), 800);
    // Null unbinds.
    rig.view.SetPageDoc(nullptr, false);
    EXPECT_EQ(rig.body().pageDoc(), nullptr);
    EXPECT_EQ(rig.view.GetCanvasWidth(), 0);
}

TEST(OrviMultiViewTest, AnotherPageBoundWithAPanIsScrolledThere) {
    // The window is 300 high and the page 600, which leaves 300 pixels to scroll, so a pan of 40
    // is within range. In a window as high as the page there would be nothing to scroll.
    MultiViewRig rig(QRect(0, 0, 800, 300));
    rig.view.SetPageDoc(rig.note.pages[0], false);
    EXPECT_EQ(rig.view.GetPan().y, 0.0f);
    rig.view.SetPageDoc(rig.note.pages[1], false, 0, 40.0f);
    EXPECT_EQ(rig.body().pageDoc(), rig.note.pages[1]);
    EXPECT_EQ(rig.view.GetPan().y, 40.0f);
    // The pan is checked in the layout too, since drawing depends on that and not only on what the
    // getter reports.
    EXPECT_EQ(rig.body().layout().panY, 40.0f);
    rig.view.SetPageDoc(nullptr, false);
}

TEST(OrviMultiViewTest, ErasersAreAtLeastTwoAndPensBelowZeroTen) {
    MultiViewRig rig;
    rig.view.SetLocalUserId(1);
    ASSERT_TRUE(rig.view.AddUser(2));
    RecordingPen pen;
    RecordingEraser eraser;
    rig.view.SetPenChangeEventListener(&pen);
    rig.view.SetEraserChangeEventListener(&eraser);

    // The form without an id acts on the local user and tells the listener; the form with an id
    // acts on that user alone. An eraser size of 0.5 is raised to 2 before it is stored, and the
    // listener hears 2 as well.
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
    // A negative pen size is replaced by 10, not raised to the nearest allowed value. The colour
    // in the same record is kept as given.
    info.size = -1;
    info.color = int32_t(0xFFC00000);
    rig.view.SetPenSettingInfo(info);
    EXPECT_EQ(rig.view.GetPenSettingInfo().size, 10.0f);
    EXPECT_EQ(rig.view.GetPenSettingInfo().color, int32_t(0xFFC00000));
    EXPECT_EQ(pen.sizes, std::vector<float>{10.0f});
    info.size = 3;
    rig.view.SetPenSettingInfo(2, info);
    EXPECT_EQ(rig.view.GetPenSettingInfo(2).size, 3.0f);
    // User 1 is the local user, so this reads the same record as the form without an id and shows
    // that user 2's size of 3 did not spill over.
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
    // The canvas stores the style as the package prefix plus the name, while the getter hands out
    // the name alone. Setting a record that was read back must therefore end with one prefix, not
    // two, and still name the same pen.
    rig.view.SetPenSettingInfo(read);
    const Orvi::String* style = native_multi_getPenStyle(rig.body().canvas(), 1);
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(kavel_test::Utf8(*style), std::string(engine_test::kPackage) + "InkPen");
    EXPECT_EQ(PenName(rig.view.GetPenSettingInfo()), "InkPen");
}

TEST(OrviMultiViewTest, ALocalIdNamingNoUserReadsAnEraserOfZeroAndSaysSo) {
    MultiViewRig rig;
    kavel_test::LogCapture capture(2);
    // No local id was set, so it is 0 and no user has that id. The answer is 0, a size the setter
    // never stores because it raises small sizes to 2, and so it can be told from a real eraser.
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
    // Only command 5001 clears the page; its neighbour 5002 must leave the stroke alone. sendEvent
    // delivers before it returns, so the object count can be read on the next line.
    Orvi::OrviCommandEvent other(5002);
    QCoreApplication::sendEvent(&rig.view, &other);
    EXPECT_EQ(rig.note.page->GetObjectCount(true), 1);
    // A menu entry's choice of the same number is not the window's command.
    Orvi::OrviCommandEvent choice(5001, 0, true);
    QCoreApplication::sendEvent(&rig.view, &choice);
    EXPECT_EQ(rig.note.page->GetObjectCount(true), 1);
    Orvi::OrviCommandEvent clear(5001);
    QCoreApplication::sendEvent(&rig.view, &clear);
    EXPECT_EQ(rig.note.page->GetObjectCount(true), 0);
    rig.view.SetPageDoc(nullptr, false);
}

TEST(OrviMultiViewTest, TheBackgroundListenerIsToldAtOnceAndOnChange) {
    MultiViewRig rig;
    // The alpha byte decides what is told: 0x00 in front reports false, 0xFF reports true, while
    // the colour itself is white both times.
    ASSERT_TRUE(rig.note.page->SetBackgroundColor(0x00FFFFFFul));
    rig.view.SetPageDoc(rig.note.page, false);
    // Setting the listener brings one notice at once with the present state. After that Update
    // tells it only when the answer has changed, so the second Update below adds nothing to the
    // two entries.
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
    // The picture has the size of the view, so its pixel positions are window positions.
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(marker);
    // The flags leave out DrawWindowBackground, which render would otherwise include. Qt then
    // fills nothing by itself, and the marker survives wherever the view's own paint draws
    // nothing.
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

TEST(OrviMultiViewTest, APaintWithoutAPageDrawsNothing) {
    MultiViewRig rig(QRect(0, 0, 200, 150));
    const QImage before = Rendered(rig.view);
    // The paint did arrive but stopped before composing a frame. Without this check, a picture
    // still full of marker could also mean that no paint was sent.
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
    // A page of 800 by 600 in a window of 1000 by 700 leaves (1000 - 800) / 2 = 100 pixels left
    // and right, and (700 - 600) / 2 = 50 above and below.
    MultiViewRig rig(QRect(0, 0, 1000, 700));
    rig.view.SetBlankColor(int(0xFF204060));
    rig.view.SetPageDoc(rig.note.page, false);
    EXPECT_EQ(rig.view.GetFrameStartPosition().x, 100.0f);
    EXPECT_EQ(rig.view.GetFrameStartPosition().y, 50.0f);
    auto frame = Owned(rig.view.CaptureCurrentView(true));
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->GetWidth(), 1000);
    ASSERT_EQ(frame->GetHeight(), 700);
    // The points sit on both sides of each edge: column 99 is the last of the left margin and 900
    // the first of the right, row 49 the last above the page and 650 the first below.
    for (auto [x, y] : {std::pair{0, 0}, {99, 300}, {900, 300}, {500, 49}, {500, 650}, {999, 699}})
        EXPECT_EQ(MultiViewPixel(frame.get(), x, y), 0xFF204060u) << x << "," << y;
    // Page pixels are found by taking off the frame start, so window point (899, 649) is page
    // point (799, 599), the page's last pixel.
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
    // Each page pixel is counted once, as clear or as stroke, and the differing counts are parts
    // of those two.
    int clearDiffering = 0;
    int clearPixels = 0;
    int strokePixels = 0;
    int strokeDiffering = 0;
};

// Uses the same x and y in all three bitmaps. The page must therefore start at the frame's top
// left corner with no margins, at its own size, and the layer must be at least as large as the
// page.
FrameCheck CheckFrame(const Orvi::Bitmap* frame, const Orvi::Bitmap* page,
                      const Orvi::Bitmap* layer) {
    FrameCheck check;
    for (int y = 0; y < page->GetHeight(); ++y)
        for (int x = 0; x < page->GetWidth(); ++x) {
            const uint32_t got = MultiViewPixel(frame, x, y);
            const uint32_t want = MultiViewPixel(page, x, y);
            // A layer pixel of zero is fully transparent, so the frame must show the page there;
            // anything else belongs to the stroke in progress.
            if (MultiViewPixel(layer, x, y) == 0) {
                ++check.clearPixels;
                // Adds the comparison itself, which counts 1 when the pixels differ and 0 when
                // they match.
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
    // The last argument leaves the stroke without its up, so it stays on the layer. User 3 asked
    // second and holds layer 1, hence the index 1 below.
    rig.RemoteStroke(3, {{100, 100}, {250, 160}, {400, 120}, {600, 200}}, true);
    const Orvi::Bitmap* page = rig.body().pageBitmap();
    const Orvi::Bitmap* layer = rig.body().layerBitmaps()[1].get();
    ASSERT_EQ(rig.body().layerInUse()[1], 1);

    auto frame = Owned(rig.view.CaptureCurrentView(true));
    ASSERT_NE(frame, nullptr);
    const FrameCheck check = CheckFrame(frame.get(), page, layer);
    // Guards the checks that follow: with an empty layer both of them would pass without a stroke
    // having been seen.
    EXPECT_GT(check.strokePixels, 200);
    EXPECT_EQ(check.clearDiffering, 0) << "of " << check.clearPixels;
    EXPECT_EQ(check.strokeDiffering, check.strokePixels);
    // User 1's finished stroke is on the page and in the frame.
    EXPECT_NE(MultiViewPixel(page, 200, 420), MultiViewPixel(page, 700, 550));
    // (200, 420) is the second point of user 2's stroke, which by now must come from the page, not
    // from a layer.
    EXPECT_EQ(MultiViewPixel(frame.get(), 200, 420), MultiViewPixel(page, 200, 420));
    // The window paints the same frame.
    const QImage window = Rendered(rig.view);
    for (auto [x, y] : {std::pair{250, 160}, {700, 550}, {200, 420}})
        EXPECT_EQ(window.pixel(x, y), MultiViewPixel(frame.get(), x, y)) << x << "," << y;
    // The page capture is the page itself, not the stroke in progress.
    auto captured = Owned(rig.view.CapturePage(1.0f));
    // The alpha byte is forced to FF on both sides of the next check, so the capture and the page
    // are compared by colour only.
    ASSERT_NE(captured, nullptr);
    EXPECT_EQ(MultiViewPixel(captured.get(), 250, 160) | 0xFF000000u,
              MultiViewPixel(page, 250, 160) | 0xFF000000u);
    // Once the stroke ends it is on the page and the layer is clear again.
    EXPECT_TRUE(rig.Remote(3, 1, 600, 200));
    auto after = Owned(rig.view.CaptureCurrentView(true));
    ASSERT_NE(after, nullptr);
    // Uses the same page and layer pointers as before: ending a stroke changes the pixels of these
    // bitmaps but does not replace them.
    const FrameCheck ended = CheckFrame(after.get(), page, layer);
    EXPECT_EQ(ended.strokePixels, 0);
    EXPECT_EQ(ended.clearDiffering, 0);
    // The stroke moved from the layer to the page, yet this point must look exactly as it did
    // while the stroke was under way, or the user would see it change on lifting the pen.
    EXPECT_EQ(MultiViewPixel(after.get(), 250, 160), MultiViewPixel(frame.get(), 250, 160));
    rig.view.SetPageDoc(nullptr, false);
}

TEST(OrviMultiViewTest, CapturePageIsScaledAndRefusesWhatIsNoSize) {
    MultiViewRig rig;
    EXPECT_EQ(rig.view.CapturePage(1.0f), nullptr);  // no page bitmap yet
    rig.view.SetPageDoc(rig.note.page, false);
    // Half of 800 by 600 gives 400 by 300.
    auto half = Owned(rig.view.CapturePage(0.5f));
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->GetWidth(), 400);
    EXPECT_EQ(half->GetHeight(), 300);
    // NaN is listed apart from zero and the negative because it fails every ordered comparison, so
    // a plain test for scale <= 0 would let it through. A factor of 100 would ask for 80000 by
    // 60000 pixels.
    for (float scale : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), 100.0f})
        EXPECT_EQ(rig.view.CapturePage(scale), nullptr) << scale;
    rig.view.SetPageDoc(nullptr, false);
}

// ---- Local input

// What the touch listener heard: each event's kind, action, tool and position.
struct Heard {
    // In these tests kind 0 comes from touch and pen, 1 from the mouse, 2 from the right button's
    // release, and 5 and 6 from a swipe and its end. Actions are 0 for down, 1 for up and 2 for
    // move; tool 2 is the pen and 3 the mouse.
    int kind, action, tool;
    float x, y;
};
struct HearingTouch : Orvi::OrviTouchEventListener {
    std::vector<Heard> heard;
    bool consume = false;
    // Copies the values out of the event instead of keeping its pointer, and records before it
    // answers, so even a consumed event is counted.
    bool onTouch(QWidget*, Orvi::MotionEvent* e, int kind) override {
        heard.push_back({kind, e->GetAction(), e->GetToolType(0), e->GetX(), e->GetY()});
        return consume;
    }
    int Count(int kind, int action) const {
        int n = 0;
        for (const Heard& h : heard) n += h.kind == kind && h.action == action;
        return n;
    }
};
struct RecordingMousePos : OrviMultiView::MVCanvasMousePosChangedEventListener {
    std::vector<std::pair<int, int>> positions;
    void onMousePosChanged(int x, int y) override { positions.push_back({x, y}); }
};
struct RecordingMultiFlick : OrviMultiView::MVMultiFlickEventListener {
    std::vector<bool> flicks;
    bool onFlick(bool direction) override {
        flicks.push_back(direction);
        return true;
    }
};

// Mouse, tablet and touch input sent straight to the view, with the time stamps the test picks.
struct LocalInput {
    OrviMultiView& view;
    // The stamp in milliseconds given to each event. It does not advance by itself: all events
    // carry the same time until a test changes it, which matters wherever the view compares the
    // times of two events.
    ulong time = 100000;

    void Mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               const QPointingDevice* device = QPointingDevice::primaryPointingDevice()) {
        // The device tells a real mouse from Qt's mouse events made of a touch. Passing the touch
        // screen here imitates the latter.
        QMouseEvent event(type, at, view.mapToGlobal(at), button, buttons, modifiers, device);
        event.setTimestamp(time);
        // Delivered at once and straight to the view, so the event may live on the stack and its
        // effects can be checked as soon as the call returns.
        QCoreApplication::sendEvent(&view, &event);
    }
    void Press(QPointF at,
               const QPointingDevice* device = QPointingDevice::primaryPointingDevice()) {
        Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, device);
    }
    void Drag(QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
              const QPointingDevice* device = QPointingDevice::primaryPointingDevice()) {
        // As in Qt's own move events, no button caused the event, and the one being held is in the
        // button set. A release is the reverse: it names the button and the set is empty.
        Mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, modifiers, device);
    }
    void Release(QPointF at,
                 const QPointingDevice* device = QPointingDevice::primaryPointingDevice()) {
        Mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier, device);
    }
    // The first point presses, the last releases and those between drag. At least two points are
    // needed for a whole stroke; a single one only presses, because the first test wins.
    void Stroke(const std::vector<std::pair<float, float>>& points) {
        for (size_t i = 0; i < points.size(); ++i) {
            const QPointF at(points[i].first, points[i].second);
            if (i == 0)
                Press(at);
            else if (i + 1 == points.size())
                Release(at);
            else
                Drag(at);
        }
    }
    // The button set separates drawing from hovering: a TabletMove with no buttons is a pen above
    // the surface.
    void Pen(QEvent::Type type, QPointF at, Qt::MouseButtons buttons, qreal pressure = 0.5) {
        QTabletEvent event(type, QPointingDevice::primaryPointingDevice(), at, view.mapToGlobal(at),
                           pressure, 0, 0, 0, 0, 0, Qt::NoModifier, Qt::NoButton, buttons);
        event.setTimestamp(time);
        QCoreApplication::sendEvent(&view, &event);
    }
};

// One touch screen for the program: Qt keeps every device registered until it ends.
QPointingDevice* TouchScreen() {
    static QPointingDevice* device = QTest::createTouchDevice();
    return device;
}

// A rig whose window is shown (touch events reach shown windows only), with a local user 1
// whose finger and mouse draw, a page bound and the listeners set.
struct InputRig : MultiViewRig {
    HearingTouch touch;
    RecordingMousePos mousePos;
    RecordingMultiFlick multiFlick;
    // Refers to the base class's view, which is already built when the members are initialised.
    LocalInput input{view};
    QPointingDevice* touchScreen = TouchScreen();

    explicit InputRig(QRect rect = QRect(0, 0, 800, 600)) : MultiViewRig(rect) {
        parent.show();
        // Waits until the window is really on screen, since touch events sent earlier would not
        // arrive.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&parent));
        view.SetLocalUserId(1);
        view.SetToolTypeAction(1, 2);
        view.SetPageDoc(note.page, false);
        view.SetTouchEventListener(&touch);
        view.SetCanvasMousePosChangedListener(&mousePos);
        view.SetMultiFlickEventListener(&multiFlick);
    }
    // Runs before the members and the base are destroyed, so the page is unbound while the note,
    // the view and the listeners all still exist.
    ~InputRig() { view.SetPageDoc(nullptr, false); }
    // A sequence sends its event when it is destroyed. Used as a temporary, as in
    // rig.Touch().press(...), it therefore sends at the end of that statement; kept in a variable,
    // it can collect several contacts into one event.
    QTest::QTouchEventWidgetSequence Touch() { return QTest::touchEvent(&view, touchScreen); }
};

TEST(OrviMultiViewInputTest, ATouchFollowedByItsMouseMessagesDrawsOnce) {
    InputRig rig;
    rig.Touch().press(0, QPoint(100, 100));
    rig.Touch().move(0, QPoint(150, 120));
    rig.Touch().release(0, QPoint(200, 140));
    // The mark outlives the touch's own release on purpose: the mouse events Qt makes of a touch
    // come after it, and the mark is how they are recognised. Only their release takes it away.
    EXPECT_TRUE(rig.body().TouchInProgress());
    // Qt's mouse events made of that touch: down and moves ignored, the release only clears.
    rig.input.Press({100, 100}, rig.touchScreen);
    rig.input.Drag({150, 120}, Qt::NoModifier, rig.touchScreen);
    rig.input.Release({200, 140}, rig.touchScreen);
    EXPECT_FALSE(rig.body().TouchInProgress());
    EXPECT_EQ(rig.note.page->GetObjectCount(true), 1);
    // One down as touch and none as mouse: the echo is kept from the listener as well as from the
    // page.
    EXPECT_EQ(rig.touch.Count(0, 0), 1);
    EXPECT_EQ(rig.touch.Count(1, 0), 0);
    // A mouse stroke of its own afterwards draws.
    rig.input.Stroke({{300, 300}, {350, 320}, {400, 300}});
    EXPECT_EQ(rig.note.page->GetObjectCount(true), 2);
    EXPECT_EQ(rig.touch.Count(1, 0), 1);
}

TEST(OrviMultiViewInputTest, ARealMouseAfterATouchQtMadeNoMouseOfIsNotSwallowed) {
    InputRig rig;
    rig.Touch().press(0, QPoint(100, 100));
    rig.Touch().release(0, QPoint(120, 100));
    // No echo came to clear the mark the touch left, but these events carry the primary pointing
    // device instead of the touch screen. They must count as a stroke of their own, from down to
    // up.
    rig.input.Stroke({{300, 300}, {350, 320}, {400, 300}});
    EXPECT_EQ(rig.touch.Count(1, 0), 1);
    EXPECT_EQ(rig.touch.Count(1, 1), 1);
}

TEST(OrviMultiViewInputTest, OnlyTheLeftButtonAloneWithoutShiftOrCtrlMovesAStroke) {
    struct Case {
        const char* name;
        Qt::MouseButtons buttons;
        Qt::KeyboardModifiers modifiers;
        bool forwarded;
    } cases[] = {
        {"left", Qt::LeftButton, Qt::NoModifier, true},
        {"left with Alt", Qt::LeftButton, Qt::AltModifier, true},
        {"left with Shift", Qt::LeftButton, Qt::ShiftModifier, false},
        {"left with Ctrl", Qt::LeftButton, Qt::ControlModifier, false},
        {"left and right", Qt::LeftButton | Qt::RightButton, Qt::NoModifier, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh rig for each case, so a stroke held back in one cannot affect the counts of the
        // next.
        InputRig rig;
        rig.input.Press({100, 100});
        // Alt is let through, while Shift, Ctrl or a second button keeps the move from the touch
        // listener.
        rig.input.Mouse(QEvent::MouseMove, {120, 110}, Qt::NoButton, c.buttons, c.modifiers);
        EXPECT_EQ(rig.touch.Count(1, 2), c.forwarded ? 1 : 0);
        // The position is told either way.
        ASSERT_EQ(rig.mousePos.positions.size(), 2u);
        // Entry 0 is the press at (100, 100) and entry 1 this move, reported even when the stroke
        // does not get it.
        EXPECT_EQ(rig.mousePos.positions[1], (std::pair<int, int>{120, 110}));
        rig.input.Release({120, 110});
    }
}

// Two contacts, the primary moving sideways by dx per step for steps steps after a drift of
// dy.
void Swipe(InputRig& rig, int contacts, int dx, int steps, int dy = 0) {
    // Held in a variable so that all contacts go down in a single event. The explicit commit sends
    // it here; otherwise it would go out only when the variable dies at the end of the function,
    // after all the moves.
    auto press = rig.Touch();
    for (int i = 0; i < contacts; ++i) press.press(i, QPoint(200, 200 + 40 * i));
    press.commit();
    int x = 200, y = 200;
    // The first move starts the swipe's finger stroke where the contacts went down.
    auto start = rig.Touch();
    // Moves to the same place. The contacts that do not move are added as stationary, so that
    // every event still carries all the fingers.
    start.move(0, QPoint(x, y));
    for (int i = 1; i < contacts; ++i) start.stationary(i);
    start.commit();
    if (dy) {
        // The drift goes down the screen before any sideways step, and its event is sent when the
        // block ends.
        y += dy;
        auto drift = rig.Touch();
        drift.move(0, QPoint(x, y));
        for (int i = 1; i < contacts; ++i) drift.stationary(i);
    }
    for (int s = 0; s < steps; ++s) {
        // Only the primary contact travels, so the distance of the swipe is dx times steps,
        // measured from 200.
        x += dx;
        auto move = rig.Touch();
        move.move(0, QPoint(x, y));
        for (int i = 1; i < contacts; ++i) move.stationary(i);
    }
    auto lift = rig.Touch();
    // The primary contact leaves first while the others still rest; they go up together in the
    // last event, which is sent when the function returns.
    lift.release(0, QPoint(x, y));
    for (int i = 1; i < contacts; ++i) lift.stationary(i);
    lift.commit();
    auto rest = rig.Touch();
    for (int i = 1; i < contacts; ++i) rest.release(i, QPoint(200, 200 + 40 * i));
}

TEST(OrviMultiViewInputTest, ATwoFingerSwipePast150FlicksUnlessItFirstDrifted) {
    struct Case {
        const char* name;
        int contacts, dx, steps, dy;
        std::vector<bool> flicks;
    } cases[] = {
        {"right", 2, 20, 10, 0, {true}},
        {"left", 2, -20, 10, 0, {false}},
        {"short", 2, 20, 7, 0, {}},
        {"drifted first", 2, 20, 10, 210, {}},
        {"three fingers", 3, 20, 10, 0, {true}},
    };
    // Ten steps of 20 make 200, past the 150 needed, and seven make 140, just short. The direction
    // is true to the right and false to the left. A drift of 210 downwards first rules the flick
    // out although the 200 sideways follow, and a third finger changes nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InputRig rig;
        // Lets the pen draw, so there is an action to put aside for the swipe and to find restored
        // afterwards. A saved action of -1 means none is put aside.
        rig.view.SetToolTypeAction(2, 2);
        Swipe(rig, c.contacts, c.dx, c.steps, c.dy);
        EXPECT_EQ(rig.multiFlick.flicks, c.flicks);
        EXPECT_FALSE(rig.body().SwipeRunning());
        // The pen drew again after the swipe, and the swipe's end was told.
        EXPECT_EQ(rig.view.GetToolTypeAction(2), 2);
        EXPECT_EQ(rig.body().SavedPenAction(), -1);
        // Checked for every case, flick or not: the swipe is told as kind 5 while it runs and its
        // end exactly once as kind 6, so a listener can always pair the two.
        EXPECT_GE(rig.touch.Count(5, 0) + rig.touch.Count(5, 2), 1);
        EXPECT_EQ(std::count_if(rig.touch.heard.begin(), rig.touch.heard.end(),
                                [](const Heard& h) { return h.kind == 6; }),
                  1);
    }
}

TEST(OrviMultiViewInputTest, DoubleTapsFitThePageWidthThenZoomByHalfAgain) {
    InputRig rig(QRect(0, 0, 1000, 600));
    rig.view.SetToolTypeAction(1, 1);  // the finger pans and zooms
    EXPECT_FALSE(rig.view.IsDoubleTapEnabled());
    rig.view.SetDoubleTabEnabled(true);
    EXPECT_TRUE(rig.view.IsDoubleTapEnabled());
    // Each statement sends its own event, and both carry the same position, so a tap has no
    // movement in it.
    auto tap = [&](QPoint at) {
        rig.Touch().press(0, at);
        rig.Touch().release(0, at);
    };
    EXPECT_EQ(rig.view.GetZoomRatio(), 1.0f);
    tap({500, 300});
    tap({500, 300});
    // The first double tap fits the page's 800 pixels to the window's 1000, which gives 1.25. The
    // second finds that already done and multiplies by 1.5, giving 1.875.
    EXPECT_FLOAT_EQ(rig.view.GetZoomRatio(), 1.25f);
    QTest::qWait(450);  // past the double-tap time: the next two taps are a pair of their own
    tap({500, 300});
    tap({500, 300});
    EXPECT_FLOAT_EQ(rig.view.GetZoomRatio(), 1.875f);
}

TEST(OrviMultiViewInputTest, ADoubleTapWithoutAPageOrWhileDrawingDoesNothing) {
    MultiViewRig rig;
    rig.view.SetLocalUserId(1);
    // The handler is called directly with this down event, so neither a shown window nor the
    // double-tap timing plays a part.
    auto first = engine_test::MultiViewEvent(0, 1, 100, 100);
    // One condition at a time: first the finger may zoom but there is no page, then there is a
    // page but the finger draws. Either is enough to leave the ratio at 1.
    rig.view.SetToolTypeAction(1, 1);
    EXPECT_FALSE(rig.body().OnDoubleTap(first.get()));
    EXPECT_EQ(rig.view.GetZoomRatio(), 1.0f);
    rig.view.SetPageDoc(rig.note.page, false);
    rig.view.SetToolTypeAction(1, 2);
    EXPECT_FALSE(rig.body().OnDoubleTap(first.get()));
    EXPECT_EQ(rig.view.GetZoomRatio(), 1.0f);
    rig.view.SetPageDoc(nullptr, false);
}

TEST(OrviMultiViewInputTest, PenMovesAreThinnedAndTheHeldOnesStillReachTheStroke) {
    InputRig rig;
    // Replaces the view's clock. The cost of a move is the difference of two readings, so it comes
    // out as 30 ms on any machine, and the thinning depends on the event stamps alone.
    uint32_t clock = 0;
    // Every reading of the clock is 30 ms after the last: each passed move took 30 ms.
    rig.body().ticks = [&clock] { return clock += 30; };
    rig.input.time = 1000;
    rig.input.Pen(QEvent::TabletPress, {100, 100}, Qt::LeftButton);
    rig.input.time = 1100;
    // The first move has none before it to wait for and is passed; the next two are measured from
    // its stamp, 1100.
    rig.input.Pen(QEvent::TabletMove, {110, 100}, Qt::LeftButton);
    rig.input.time = 1120;  // 20 ms after a move that took 30: dropped
    rig.input.Pen(QEvent::TabletMove, {120, 100}, Qt::LeftButton);
    rig.input.time = 1140;  // 40 ms after it: passed
    rig.input.Pen(QEvent::TabletMove, {130, 100}, Qt::LeftButton);
    rig.input.time = 1170;
    rig.input.Pen(QEvent::TabletRelease, {130, 100}, Qt::NoButton);
    std::vector<float> moves;
    // The dropped move at 120 must be missing from what the listener heard, although the stroke
    // below still contains it.
    for (const Heard& h : rig.touch.heard)
        if (h.action == 2) moves.push_back(h.x);
    EXPECT_EQ(moves, (std::vector<float>{110, 130}));
    EXPECT_EQ(rig.touch.Count(0, 0), 1);
    EXPECT_EQ(rig.touch.Count(0, 1), 1);
    EXPECT_EQ(rig.touch.heard.front().tool, 2);
    ASSERT_EQ(rig.note.page->GetObjectCount(true), 1);
    // The held move still reached the stroke, in its place (the multi-user canvas keeps each
    // point of a live stroke twice).
    const auto* stroke = static_cast<const Orvi::ObjectStroke*>(rig.note.page->GetObject(0));
    std::vector<float> xs;
    for (int i = 0; i < stroke->GetPointCount(); ++i) {
        // Stroke points are stored relative to the page, so the frame start is added to compare
        // them with the window positions sent.
        const float x = stroke->GetPoint()[i].x + rig.view.GetFrameStartPosition().x;
        // Takes a value only when it differs from the last one taken, which folds the doubled
        // points into one while keeping their order.
        if (xs.empty() || xs.back() != x) xs.push_back(x);
    }
    EXPECT_EQ(xs, (std::vector<float>{100, 110, 120, 130}));
}

TEST(OrviMultiViewInputTest, MouseAndTouchAreDroppedFor50msAfterThePen) {
    InputRig rig;
    rig.input.time = 5000;
    // A hovering pen starts the waiting time too, not only one that draws.
    rig.input.Pen(QEvent::TabletMove, {50, 50}, Qt::NoButton);  // hovering
    rig.input.time = 5040;
    rig.input.Press({100, 100});
    // The press at 5040 is 40 ms after the pen and vanishes completely: not even the mouse
    // position is told, unlike the moves refused for a modifier key.
    EXPECT_TRUE(rig.touch.heard.empty());
    EXPECT_TRUE(rig.mousePos.positions.empty());
    rig.input.time = 5050;
    // Exactly 50 ms after the pen, which is already late enough.
    rig.input.Press({100, 100});
    EXPECT_EQ(rig.touch.Count(1, 0), 1);
    rig.input.Release({100, 100});
    // A pen clock that wrapped round counts as unsigned as well.
    rig.input.time = 0xFFFFFFF0ul;
    rig.input.Pen(QEvent::TabletMove, {50, 50}, Qt::NoButton);
    // In 32-bit unsigned arithmetic 0x10 - 0xFFFFFFF0 is 0x20, or 32 ms, so the press is still
    // inside the 50 and the count stays 1. A signed or wider difference would not give 32.
    rig.input.time = 0x10ul;
    rig.input.Press({100, 100});
    EXPECT_EQ(rig.touch.Count(1, 0), 1);
}

TEST(OrviMultiViewInputTest, LocalEventsReachTheCanvasRelativeToTheFrameStart) {
    InputRig rig(QRect(0, 0, 1000, 600));
    ASSERT_EQ(rig.view.GetFrameStartPosition().x, 100.0f);
    HearingTouch before;
    rig.view.SetPreTouchEventListener(&before);
    rig.input.Pen(QEvent::TabletPress, {10, 20}, Qt::LeftButton);
    ASSERT_EQ(before.heard.size(), 1u);
    // The 800-pixel page is centred in 1000, so it starts at x = 100 and window position 10
    // becomes 10 - 100 = -90. Positions left of the page are passed on as negative, not cut to 0.
    // The heights are equal, so y stays 20.
    EXPECT_EQ(before.heard[0].x, -90.0f);
    EXPECT_EQ(before.heard[0].y, 20.0f);
    EXPECT_EQ(before.heard[0].tool, 2);
    rig.input.Pen(QEvent::TabletRelease, {10, 20}, Qt::NoButton);
    // Moves past the 50 ms during which mouse input is dropped after the pen. Without this the
    // stroke below would vanish before the pre-touch listener could take it.
    rig.input.time += 100;
    // Read here instead of taken as 0, because the pen contact above went through to the canvas
    // and may have left an object.
    const int objects = rig.note.page->GetObjectCount(true);
    // A pre-touch listener that takes the event keeps it from the canvas and the touch listener.
    before.consume = true;
    const size_t heard = rig.touch.heard.size();
    rig.input.Stroke({{150, 30}, {160, 30}, {170, 30}});
    // The last event of the stroke, its release at 170, less the frame start of 100.
    EXPECT_EQ(before.heard.back().x, 70.0f);
    EXPECT_EQ(before.heard.back().kind, 1);
    EXPECT_EQ(rig.touch.heard.size(), heard);
    EXPECT_EQ(rig.note.page->GetObjectCount(true), objects);
}

TEST(OrviMultiViewInputTest, TheRightReleaseTellsTheTouchListenerADown) {
    InputRig rig(QRect(0, 0, 1000, 600));
    rig.input.Mouse(QEvent::MouseButtonPress, {300, 40}, Qt::RightButton, Qt::RightButton);
    EXPECT_TRUE(rig.touch.heard.empty());
    rig.input.Mouse(QEvent::MouseButtonRelease, {300, 40}, Qt::RightButton, Qt::NoButton);
    // The press told nothing; the release arrives as kind 2 with action 0, a down, and x = 300 -
    // 100 = 200. A listener gets no matching up for it.
    ASSERT_EQ(rig.touch.heard.size(), 1u);
    EXPECT_EQ(rig.touch.heard[0].kind, 2);
    EXPECT_EQ(rig.touch.heard[0].action, 0);
    EXPECT_EQ(rig.touch.heard[0].tool, 3);
    EXPECT_EQ(rig.touch.heard[0].x, 200.0f);
    EXPECT_EQ(rig.note.page->GetObjectCount(true), 0);
    // Not while the pen pans.
    rig.view.SetToolTypeAction(2, 1);
    rig.input.Mouse(QEvent::MouseButtonRelease, {300, 40}, Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(rig.touch.heard.size(), 1u);
}

TEST(OrviMultiViewInputTest, TheEraserCursorFollowsAnEraserAndGoesWithIt) {
    InputRig rig;
    // Tool 3 is the mouse, and action 3 makes it erase.
    rig.view.SetToolTypeAction(3, 3);
    Orvi::OrviSettingEraserInfo eraser;
    eraser.size = 40;
    rig.view.SetEraserSettingInfo(eraser);
    rig.input.Press({300, 200});
    // The cursor's size is half the eraser's: 40 gives 20. Its centre is in window coordinates and
    // follows the press and every drag.
    EXPECT_EQ(rig.body().eraserCursorSize(), 20.0f);
    EXPECT_EQ(rig.body().eraserCursorCentre(), QPoint(300, 200));
    rig.input.Drag({320, 210});
    EXPECT_EQ(rig.body().eraserCursorCentre(), QPoint(320, 210));
    auto frame = Owned(rig.view.CaptureCurrentView(true));
    ASSERT_NE(frame, nullptr);
    // The outline's leftmost point, in black.
    EXPECT_EQ(MultiViewPixel(frame.get(), 312, 210), 0xFF000000u);
    rig.input.Release({320, 210});
    // A size of zero or less and a centre outside the window both mean there is no cursor, so
    // nothing is left behind after the release.
    EXPECT_LE(rig.body().eraserCursorSize(), 0.0f);
    EXPECT_EQ(rig.body().eraserCursorCentre(), QPoint(-100, -100));
}

// Two users writing at once, the local one with the mouse and a remote one through the owner,
// leave the page as the same strokes drawn one after another.
TEST(OrviMultiViewInputTest, InterleavedLocalAndRemoteStrokesEqualStrokesDrawnInTurn) {
    // Both strokes have four points because the interleaved loop uses one index for the two lists;
    // a longer remote stroke would never get its up.
    const std::vector<std::pair<float, float>> local{{60, 60}, {200, 120}, {320, 90}, {400, 240}};
    const std::vector<std::pair<float, float>> remote{
        {100, 400}, {260, 480}, {420, 430}, {700, 560}};
    for (bool layers : {false, true}) {
        SCOPED_TRACE(layers ? "with layers" : "without layers");
        // Entry 0 holds the page drawn in turn, entry 1 the interleaved one, each from a rig of
        // its own.
        std::vector<uint8_t> pictures[2];
        for (int interleaved = 0; interleaved < 2; ++interleaved) {
            MultiViewRig rig;
            LocalInput input{rig.view};
            rig.view.SetLocalUserId(1);
            ASSERT_TRUE(rig.view.AddUser(2));
            if (layers) rig.view.SetLayerCount(2);
            rig.view.SetPageDoc(rig.note.page, false);
            if (layers) {
                ASSERT_TRUE(rig.view.RequestAllocateLayer(1));
                ASSERT_TRUE(rig.view.RequestAllocateLayer(2));
            }
            auto localStep = [&](size_t i) {
                const QPointF at(local[i].first, local[i].second);
                if (i == 0)
                    input.Press(at);
                else if (i + 1 == local.size())
                    input.Release(at);
                else
                    input.Drag(at);
            };
            auto remoteStep = [&](size_t i) {
                // First point down, last point up, moves between, the same pattern as the local
                // step.
                const int action = i == 0 ? 0 : i + 1 == remote.size() ? 1 : 2;
                EXPECT_TRUE(rig.Remote(2, action, remote[i].first, remote[i].second));
            };
            if (interleaved) {
                // The local step comes first in each round, so the local stroke also ends first.
                // The two objects therefore reach the page in the same order as when drawn in
                // turn, which matters where strokes overlap.
                for (size_t i = 0; i < local.size(); ++i) {
                    localStep(i);
                    remoteStep(i);
                }
            } else {
                for (size_t i = 0; i < local.size(); ++i) localStep(i);
                for (size_t i = 0; i < remote.size(); ++i) remoteStep(i);
            }
            EXPECT_EQ(rig.note.page->GetObjectCount(true), 2);
            const Orvi::Bitmap* page = rig.body().pageBitmap();
            // Copies the pixels, since the bitmap goes away with the rig at the end of this round.
            // The page is 600 rows high, and the row length is widened to size_t before the
            // multiplication.
            pictures[interleaved].assign(page->GetBuffer(),
                                         page->GetBuffer() + size_t(page->GetRowBytes()) * 600);
            // Once both strokes have ended they are on the page, and any layer must be wholly
            // transparent again; a leftover pixel would be drawn over the page a second time.
            for (const auto& layer : rig.body().layerBitmaps()) {
                const uint8_t* p = layer->GetBuffer();
                EXPECT_TRUE(std::all_of(p, p + size_t(layer->GetRowBytes()) * 600,
                                        [](uint8_t b) { return b == 0; }));
            }
            rig.view.SetPageDoc(nullptr, false);
        }
        EXPECT_EQ(pictures[0], pictures[1]);
    }
}

// Local input of every kind while remote events of every kind arrive and the layers change
// underneath: nothing is read or written out of bounds (the sanitizers watch), and the view's
// table of layers always agrees with the canvas's.
TEST(OrviMultiViewInputTest, BadInputFromEverySideKeepsTheLayerTablesInStep) {
    InputRig rig;
    // The seed is fixed, so a build repeats the same sequence on each run, and the step number in
    // a failure's trace leads back to the same input.
    std::mt19937 random(20261219);
    // Gives 0 to n - 1. The remainder is taken unsigned, so it cannot be negative; n must be above
    // zero.
    auto pick = [&](int n) { return int(random() % uint32_t(n)); };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float coords[] = {0, 10, 399.5f, -50, 1e30f, -1e30f, nan, 16384, 65537};
    // Two times in three an ordinary position from 0 to 799, otherwise one of the nine extremes:
    // off the page, enormous or not a number.
    auto coord = [&] { return pick(3) ? float(pick(800)) : coords[pick(9)]; };
    // Users 1 to 3 exist at the start. The other ids name nobody until a step below adds them, and
    // the known ones may be removed, the local user 1 included.
    const int users[] = {1, 2, 3, 0, -7, 99, INT_MAX};
    // Mixes counts that are accepted with -3, which reads as 0, and with 33 and INT_MAX, which
    // must leave the present layers as they are.
    const int counts[] = {-3, 0, 1, 2, 33, INT_MAX, 32};
    ASSERT_TRUE(rig.view.AddUser(2));
    ASSERT_TRUE(rig.view.AddUser(3));
    rig.view.SetLayerCount(2);
    const Qt::MouseButtons buttonSets[] = {Qt::LeftButton, Qt::RightButton,
                                           Qt::LeftButton | Qt::RightButton, Qt::NoButton};
    for (int step = 0; step < 3000; ++step) {
        SCOPED_TRACE(step);
        // Steps of 0 to 79 ms fall on both sides of the 50 ms wait after the pen, so mouse input
        // is sometimes dropped and sometimes let through.
        rig.input.time += ulong(pick(80));
        const QPointF at(coord(), coord());
        switch (pick(12)) {
            case 0:
                // The button set is drawn without regard to the event, so presses arrive with no
                // button held or with the right one, and nothing ensures that a press is ever
                // followed by its release.
                rig.input.Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, buttonSets[pick(4)]);
                break;
            case 1:
                rig.input.Mouse(QEvent::MouseMove, at, Qt::NoButton, buttonSets[pick(4)],
                                pick(2) ? Qt::NoModifier : Qt::ShiftModifier);
                break;
            case 2:
                rig.input.Mouse(QEvent::MouseButtonRelease, at,
                                pick(2) ? Qt::LeftButton : Qt::RightButton, Qt::NoButton);
                break;
            case 3: {
                const QEvent::Type types[] = {QEvent::TabletPress, QEvent::TabletMove,
                                              QEvent::TabletRelease};
                // Half of the pen events carry a pressure that is not a number, which must not
                // upset the stroke's width.
                rig.input.Pen(types[pick(3)], at, buttonSets[pick(4)], pick(2) ? 0.5 : nan);
                break;
            }
            case 4: {
                // Up to three contacts pressed, moved or lifted (Qt keeps the sequence sound).
                auto touch = rig.Touch();
                const int id = pick(3);
                // Touch positions are whole numbers inside the window, so the extreme coordinates
                // come only through mouse, pen and remote events.
                const QPoint p(pick(800), pick(600));
                switch (pick(3)) {
                    case 0:
                        touch.press(id, p);
                        break;
                    case 1:
                        touch.move(id, p);
                        break;
                    default:
                        touch.release(id, p);
                        break;
                }
                break;
            }
            case 5:
            case 6: {
                // Actions run from 0 to 255 and tools from 0 to 5, far beyond the down, move and
                // up the other tests send.
                auto event = engine_test::MultiViewEvent(pick(256), pick(6), coord(), coord());
                // A constructed view answers true even for an id that names no user; false is the
                // answer of a view without a body.
                EXPECT_TRUE(rig.view.OnTouchEventListener(users[pick(7)], event.get()));
                break;
            }
            case 7:
                // Drops or replaces the layers while strokes may be in progress on them, the
                // moment when the two tables could most easily part.
                rig.view.SetLayerCount(counts[pick(7)]);
                break;
            case 8:
                rig.view.RequestAllocateLayer(users[pick(7)]);
                break;
            case 9:
                if (pick(2))
                    rig.view.RequestReleaseLayer(users[pick(7)]);
                else
                    rig.view.CancelStroke(users[pick(7)]);
                break;
            case 10:
                if (pick(2))
                    rig.view.RemoveUser(users[pick(7)]);
                else
                    rig.view.AddUser(users[pick(7)]);
                break;
            default:
                if (pick(2)) {
                    rig.view.SetToolTypeAction(pick(6), pick(7));
                } else {
                    auto frame = Owned(rig.view.CaptureCurrentView(pick(2)));
                    // The page stays bound through the whole run, so a capture must give a frame
                    // whatever state the users and layers are in.
                    EXPECT_NE(frame, nullptr);
                }
                break;
        }
        // An ASSERT, so the run stops at the first step that leaves the tables unequal instead of
        // repeating the failure for all that follow.
        ASSERT_TRUE(rig.TablesAgree());
    }
    (void)Rendered(rig.view);
}

}  // namespace
