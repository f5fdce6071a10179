/*
 * Checks the native_multi_* functions, which drive a canvas shared by several users and layers,
 * and the listener that passes a few of its events to a view. The fixture builds a multi with a
 * recording view, a window, a 64 x 64 bitmap and local user 1, then clears the error code so that
 * tests can compare it with 0. Many operations can be reached both by their own function and by
 * native_multi_command, which takes its input from a list and a value and appends results to an
 * out list. Several tests set through one way and read through the other or from the body.
 */
#include "Glue/OrviMultiGlue.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CanvasTestSupport.h"
#include "GlueTestSupport.h"
#include "Multi/MultiBody.h"
#include "kavel_test/LogCapture.h"
#include "kavel_test/Text.h"
#include "orvi/Error.h"
#include "orvi/List.h"
#include "orvi/MotionEvent.h"
#include "orvi/Multi.h"
#include "orvi/MultiEntryPoints.h"
#include "orvi/ObjectList.h"

namespace {

using kavel_test::LogCapture;
using Orvi::Error;
using Orvi::List;
using Orvi::Multi;
using Orvi::MultiGlue::Command;

int g_window;  // stands for the view's window

// The bitmap, the view and the pens are members, so they are destroyed after TearDown has
// finalized the multi that uses them.
class MultiGlueTest : public ::testing::Test {
protected:
    void SetUp() override {
        pens.PutRecording("InkPen");
        multi = native_multi_init();
        ASSERT_NE(multi, nullptr);
        ASSERT_TRUE(native_multi_construct(multi, &engine_test::Table(), &view, &g_window));
        ASSERT_TRUE(native_multi_setBitmap(multi, &canvas.bitmap));
        native_multi_setScreenSize(multi, 64, 64);
        ASSERT_TRUE(native_multi_setLocalUserId(multi, 1));
        Error::SetError(0);
    }
    void TearDown() override { native_multi_finalizer(multi); }
    Orvi::MultiBody& body() { return *Orvi::MultiAccess::Body(*multi); }
    // Runs the command; the ints it appended (freed here).
    std::vector<int> Command(int type, List* in, int value, bool withOut = true) {
        // The out list exists even when withOut is false; the command then gets null instead and
        // the returned vector is empty.
        List out;
        EXPECT_TRUE(out.Construct());
        native_multi_command(multi, type, in, withOut ? &out : nullptr, value);
        std::vector<int> values;
        for (int i = 0; i < out.GetCount(); ++i) {
            // The command allocates each int and leaves it to the caller, so the pointer is owned
            // here and freed once its value is copied.
            std::unique_ptr<int> item(static_cast<int*>(out.Get(i)));
            values.push_back(*item);
        }
        return values;
    }

    engine_test::ScratchPens pens;
    engine_test::HeldBitmap canvas{64, 64};
    engine_test::RecordingGlueListener view;
    Multi* multi = nullptr;
};

TEST_F(MultiGlueTest, TheListenerForwardsRepaintsZoomsAndPicksOnly) {
    ASSERT_NE(body().listener, nullptr);
    // Drops whatever the calls in SetUp made the view record, so the list below holds only the
    // events sent here.
    view.calls.clear();
    const std::vector<bool> answers = engine_test::SendEveryGlueEvent(body().listener, false);
    EXPECT_EQ(view.calls,
              (std::vector<std::string>{"onUpdateCanvas", "onZoom", "onColorPickerChanged"}));
    EXPECT_EQ(answers, std::vector<bool>{false});
}

TEST_F(MultiGlueTest, AProgressEventNeverReachesTheView) {
    LogCapture capture(3);
    view.calls.clear();
    body().listener->onProgressChanged(100, 1);
    body().listener->onCompleted();
    EXPECT_TRUE(view.calls.empty());
    // No such line means the listener ignores these two events on purpose. A listener that had
    // lost its view would also leave calls empty, but it would log.
    EXPECT_FALSE(LogCapture::Has("mCanvasListener == NULL"));
}

// Either missing argument is enough to silence the listener. In the first case a working view is
// given and still hears nothing, because the window is null. The event lines blame mCanvasListener
// in both cases; only the construction line tells which argument was missing.
TEST(MultiGlueListener, WithoutAViewListenerOrAWindowEveryEventIsDropped) {
    engine_test::RecordingGlueListener view;
    struct Case {
        Orvi::CanvasGlueEventListener* listener;
        void* window;
        const char* constructionLine;
    } cases[] = {
        {&view, nullptr, "Error. Orvi::MultiEventListener::MultiEventListener pCWnd == NULL"},
        {nullptr, &g_window,
         "Error. Orvi::MultiEventListener::MultiEventListener pCanvasListener == NULL"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.constructionLine);
        // One capture per case, so that lines logged by the first listener cannot satisfy the
        // checks on the second.
        LogCapture capture(3);
        Orvi::MultiEventListener listener(c.listener, c.window);
        EXPECT_TRUE(LogCapture::Has(c.constructionLine));
        engine_test::SendEveryGlueEvent(&listener, false);
        EXPECT_TRUE(view.calls.empty());
        EXPECT_TRUE(LogCapture::Has(
            "Error. Orvi::MultiEventListener::onUpdateCanvas mCanvasListener == NULL"));
        EXPECT_TRUE(
            LogCapture::Has("Error. Orvi::MultiEventListener::onZoom mCanvasListener == NULL"));
    }
}

TEST_F(MultiGlueTest, HoverIsNeverHandled) {
    Orvi::MotionEvent* event = Orvi::MotionEvent::Obtain(0, 10, 10, 2);
    ASSERT_NE(event, nullptr);
    // False comes back for a good event as well as for a null one; only the error code tells them
    // apart, 0 here and E_INVALID_DATA for null.
    EXPECT_FALSE(native_multi_onHover(multi, 1, event, 0));
    EXPECT_EQ(Error::GetError(), 0u);
    Orvi::MotionEvent::Release(event);
    EXPECT_FALSE(native_multi_onHover(multi, 1, nullptr, 0));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA);
    // Cleared so that the code checked next comes from onTouch and not from the hover call before
    // it.
    Error::SetError(0);
    EXPECT_FALSE(native_multi_onTouch(multi, 1, nullptr, 0));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA);
}

TEST_F(MultiGlueTest, CommandsWorkOnLayersAndZoom) {
    engine_test::HeldBitmap layer(64, 64);
    List in;
    ASSERT_TRUE(in.Construct());
    ASSERT_TRUE(in.Add(&layer.bitmap));
    EXPECT_TRUE(Command(Orvi::MultiGlue::COMMAND_SET_LAYER_COUNT, nullptr, 2).empty());
    EXPECT_EQ(Command(Orvi::MultiGlue::COMMAND_GET_LAYER_COUNT, nullptr, 0), std::vector<int>{2});
    // What value means depends on the command: here it is the layer index, with the bitmap as the
    // first list item, while the allocate and release commands below take a user id.
    EXPECT_TRUE(Command(Orvi::MultiGlue::COMMAND_SET_LAYER_BITMAP, &in, 1).empty());
    EXPECT_NE(body().layers[1].bitmap, nullptr);
    // The first request for user 1 gets layer 0. The second gets -1, the answer for no layer,
    // although the multi has two.
    EXPECT_EQ(Command(Orvi::MultiGlue::COMMAND_REQUEST_ALLOCATE_LAYER, nullptr, 1),
              std::vector<int>{0});
    EXPECT_EQ(Command(Orvi::MultiGlue::COMMAND_REQUEST_ALLOCATE_LAYER, nullptr, 1),
              std::vector<int>{-1});
    // Releasing goes by user id, not by layer: user 1 held layer 0, whose userId returns to -1.
    EXPECT_TRUE(Command(Orvi::MultiGlue::COMMAND_REQUEST_RELEASE_LAYER, nullptr, 1).empty());
    EXPECT_EQ(body().layers[0].userId, -1);
    EXPECT_TRUE(Command(Orvi::MultiGlue::COMMAND_CANCEL_STROKE, nullptr, 1).empty());
    EXPECT_EQ(Command(Orvi::MultiGlue::COMMAND_IS_ZOOMABLE, nullptr, 0), std::vector<int>{1});
    // The value is not read as zero or non-zero: 2 turns zooming off and 1 turns it on.
    EXPECT_TRUE(Command(Orvi::MultiGlue::COMMAND_ENABLE_ZOOM, nullptr, 2).empty());
    EXPECT_FALSE(native_multi_isZoomable(multi));
    EXPECT_EQ(Command(Orvi::MultiGlue::COMMAND_IS_ZOOMABLE, nullptr, 0), std::vector<int>{0});
    EXPECT_TRUE(Command(Orvi::MultiGlue::COMMAND_ENABLE_ZOOM, nullptr, 1).empty());
    EXPECT_TRUE(native_multi_isZoomable(multi));
    // With value 1, a type wrongly taken for the set-count command would leave one layer, which
    // the count of 2 below rules out.
    for (int type : {0, 9, -1, 100}) EXPECT_TRUE(Command(type, &in, 1).empty());
    EXPECT_EQ(native_multi_getLayerCount(multi), 2);
    // The layer bitmap is a local and goes away before TearDown runs, so the layers are dropped
    // while it still exists.
    native_multi_setLayerCount(multi, 0);
}

TEST_F(MultiGlueTest, ACommandWithoutItsListsDoesNothing) {
    native_multi_setLayerCount(multi, 1);
    // No out list: nothing is allocated for a result nobody receives.
    EXPECT_TRUE(
        Command(Orvi::MultiGlue::COMMAND_REQUEST_ALLOCATE_LAYER, nullptr, 1, false).empty());
    // An allocation would have put user 1 on layer 0. The caller could not have learned which
    // layer it was.
    EXPECT_EQ(body().layers[0].user, nullptr);
    native_multi_command(multi, Orvi::MultiGlue::COMMAND_GET_LAYER_COUNT, nullptr, nullptr, 0);
    native_multi_command(multi, Orvi::MultiGlue::COMMAND_IS_ZOOMABLE, nullptr, nullptr, 0);
    // No bitmap item: the layer stays as it is.
    List empty;
    ASSERT_TRUE(empty.Construct());
    engine_test::HeldBitmap layer(64, 64);
    ASSERT_TRUE(native_multi_setLayerBitmap(multi, 0, &layer.bitmap));
    // Comparing the pointer also catches a layer whose bitmap was replaced by a new one for the
    // same pixels. Three inputs are tried against it: no list, an empty list and a list whose only
    // item is null.
    Orvi::CanvasBitmap* before = body().layers[0].bitmap;
    native_multi_command(multi, Orvi::MultiGlue::COMMAND_SET_LAYER_BITMAP, nullptr, nullptr, 0);
    native_multi_command(multi, Orvi::MultiGlue::COMMAND_SET_LAYER_BITMAP, &empty, nullptr, 0);
    ASSERT_TRUE(empty.Add(static_cast<void*>(nullptr)));
    native_multi_command(multi, Orvi::MultiGlue::COMMAND_SET_LAYER_BITMAP, &empty, nullptr, 0);
    EXPECT_EQ(body().layers[0].bitmap, before);
    native_multi_setLayerCount(multi, 0);
}

TEST_F(MultiGlueTest, ANullAdvancedSettingChangesNothing) {
    auto setting = kavel_test::Str("width=3");
    native_multi_setAdvancedSetting(multi, 1, setting.get());
    // The getter returns a pointer to the string pointer, which is dereferenced below, so null has
    // to stop the test here.
    ASSERT_NE(native_multi_getAdvancedSetting(multi, 1), nullptr);
    EXPECT_EQ(kavel_test::Utf8(*native_multi_getAdvancedSetting(multi, 1)), "width=3");
    LogCapture capture(3);
    native_multi_setAdvancedSetting(multi, 1, nullptr);
    EXPECT_TRUE(LogCapture::Has("String creation failed"));
    EXPECT_EQ(kavel_test::Utf8(*native_multi_getAdvancedSetting(multi, 1)), "width=3");
}

TEST_F(MultiGlueTest, AnEmptyPenNameIsRefusedWithoutACode) {
    auto empty = kavel_test::Str("");
    LogCapture capture(3);
    EXPECT_FALSE(native_multi_setPenStyle(multi, 1, empty.get()));
    EXPECT_FALSE(native_multi_setPenStyle(multi, 1, nullptr));
    EXPECT_TRUE(LogCapture::Has("Canvas Pen Style NULL"));
    // Relies on the reset at the end of SetUp: the refusals are reported by the log line and the
    // result, and the code stays 0.
    EXPECT_EQ(Error::GetError(), 0u);
    // The name is reported in full, package prefix included, although the pen was put in place by
    // its short name.
    EXPECT_EQ(kavel_test::Utf8(*native_multi_getPenStyle(multi, 1)),
              std::string(engine_test::kPackage) + "InkPen");
}

TEST_F(MultiGlueTest, SettingsReachTheUserAndThePan) {
    ASSERT_TRUE(native_multi_addUser(multi, 2));
    // The same id a second time is refused, and the user added first stays usable for the settings
    // below.
    EXPECT_FALSE(native_multi_addUser(multi, 2));
    EXPECT_TRUE(native_multi_setPenColor(multi, 2, 0x12345678));
    EXPECT_EQ(native_multi_getPenColor(multi, 2), 0x12345678);
    EXPECT_TRUE(native_multi_setPenSize(multi, 2, 9));
    EXPECT_EQ(native_multi_getPenSize(multi, 2), 9.0f);
    EXPECT_TRUE(native_multi_enablePenCurve(multi, 2, false));
    EXPECT_FALSE(native_multi_isPenCurve(multi, 2));
    // The size read back need not be the size set: 1 is accepted and reads as 2.
    EXPECT_TRUE(native_multi_setEraserSize(multi, 2, 1));
    EXPECT_EQ(native_multi_getEraserSize(multi, 2), 2.0f);
    // The first 2 is the user, the second the tool type.
    EXPECT_TRUE(native_multi_setToolTypeAction(multi, 2, 2, Multi::ACTION_ERASER));
    EXPECT_EQ(native_multi_getToolTypeAction(multi, 2, 2), Multi::ACTION_ERASER);
    EXPECT_EQ(native_multi_getLocalUserId(multi), 1);
    EXPECT_TRUE(native_multi_removeUser(multi, 2));
    // A removed user reads as colour 0 instead of the 0x12345678 set above, and the call needs no
    // check that the user exists.
    EXPECT_EQ(native_multi_getPenColor(multi, 2), 0);

    // -5 marks a point not yet written: a constructed multi replaces it with its pan of 0, while a
    // null multi leaves it as it was.
    Orvi::PointF pan{-5, -5};
    native_multi_getPan(multi, &pan);
    EXPECT_EQ(pan.x, 0.0f);
    native_multi_getPan(multi, nullptr);
    Orvi::PointF untouched{-5, -5};
    native_multi_getPan(nullptr, &untouched);
    EXPECT_EQ(untouched.x, -5.0f);
}

TEST(MultiGlue, ANullCanvasGivesTheNeutralAnswer) {
    Error::SetError(0);
    EXPECT_FALSE(native_multi_construct(nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_EQ(native_multi_getLayerCount(nullptr), 0);
    // -1 and not 0, because 0 is a valid layer index.
    EXPECT_EQ(native_multi_requestAllocateLayer(nullptr, 1), -1);
    EXPECT_EQ(native_multi_getPenStyle(nullptr, 1), nullptr);
    EXPECT_FALSE(native_multi_update(nullptr));
    native_multi_command(nullptr, 2, nullptr, nullptr, 0);
    native_multi_setScreenSize(nullptr, 1, 1);
    native_multi_finalizer(nullptr);
}

TEST(MultiGlue, TheShippedLibraryExportsTheMultiEntryPoints) {
    // As the test program links these functions itself, calling them would prove nothing about the
    // library. Looking them up through its own handle does, and here, unlike for the canvas
    // functions, they must be found.
    void* engine = dlopen(KAVEL_BINARY_DIR "/lib/libOrviengine.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(engine, nullptr) << dlerror();
    for (const char* name :
         {"native_multi_init", "native_multi_construct", "native_multi_onTouch",
          "native_multi_command", "native_multi_setLayerBitmap", "native_multi_finalizer"})
        EXPECT_NE(dlsym(engine, name), nullptr) << name;
    dlclose(engine);
}

}  // namespace
