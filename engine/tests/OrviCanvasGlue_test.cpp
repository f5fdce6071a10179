/*
 * Checks the native_canvas_* functions, through which a view creates, drives and frees a canvas,
 * and the listener that carries canvas events back to that view. Most tests use a fixture that
 * constructs a canvas with a recording view, call an entry point and then read the result, the
 * error code, the log or the canvas body behind it. Calls share one error code, so a test that
 * checks it first puts a known value there. The remaining tests need no fixture: they pass null or
 * a bare canvas, or load the built library and look up its symbols.
 */
#include "Glue/OrviCanvasGlue.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Canvas/CanvasBody.h"
#include "GlueTestSupport.h"
#include "PenTestSupport.h"
#include "kavel_test/LogCapture.h"
#include "kavel_test/Text.h"
#include "orvi/Canvas.h"
#include "orvi/Error.h"
#include "orvi/List.h"
#include "orvi/MotionEvent.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectStroke.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/String.h"

namespace {

using Orvi::Canvas;
using Orvi::CanvasAccess;
using Orvi::Error;
using Orvi::List;

// TearDown runs before the members are destroyed, so the view and the pens outlive the canvas. It
// also runs when SetUp stopped at a failed assertion; canvas may then still be null, which the
// finalizer accepts.
class CanvasGlueTest : public ::testing::Test {
protected:
    void SetUp() override {
        pens.PutRecording("InkPen");
        canvas = native_canvas_init();
        ASSERT_NE(canvas, nullptr);
        ASSERT_TRUE(native_canvas_construct(canvas, &engine_test::Table(), &view));
    }
    void TearDown() override { native_canvas_finalizer(canvas); }
    Orvi::CanvasBody& body() { return *CanvasAccess::Body(*canvas); }

    engine_test::ScratchPens pens;
    engine_test::RecordingGlueListener view;
    Canvas* canvas = nullptr;
};

// Events reach the view's operation of the same name: slots 3 to 9 of the canvas listener are
// the view's 5 to 11 (onZoom is the view's sixth operation, not its fourth).
TEST_F(CanvasGlueTest, EventsReachTheViewsOperationOfTheSameName) {
    const std::vector<bool> answers = engine_test::SendEveryGlueEvent(body().listener, true);
    EXPECT_EQ(view.calls, (std::vector<std::string>{
                              "onUpdateCanvas", "onSelectObject", "onHyperText", "onZoom",
                              "onColorPickerChanged", "onProgressChanged", "onCompleted",
                              "onShowRemoverMessage", "onPageDocCompleted", "onPageDocCanceled"}));
    // Ten events give a single answer. It is true here, with a view attached, and false in the
    // next test, where there is none.
    EXPECT_EQ(answers, std::vector<bool>{true});
    // A selection without a list and a link without a text are nothing to tell.
    view.calls.clear();
    EXPECT_FALSE(body().listener->onSelectObject(nullptr, 0, 0, 0, 0, false));
    body().listener->onHyperText(nullptr, 0, 0);
    EXPECT_TRUE(view.calls.empty());
}

TEST(CanvasGlue, WithoutAViewListenerEveryEventIsDroppedWithALogLine) {
    // The capture must be open before the listener is built, because the constructor logs a line
    // of its own. That line says pCanvasListener and the event lines say mCanvasListener, so it
    // does not disturb the count of exactly one line per event below.
    kavel_test::LogCapture capture(3);
    Orvi::CanvasEventListener listener(nullptr);
    EXPECT_TRUE(kavel_test::LogCapture::Has(
        "Error. Orvi::CanvasEventListener::CanvasEventListener pCanvasListener == NULL"));
    const std::vector<bool> answers = engine_test::SendEveryGlueEvent(&listener, true);
    EXPECT_EQ(answers, std::vector<bool>{false});
    for (const char* event : {"onUpdateCanvas", "onSelectObject", "onHyperText", "onZoom",
                              "onColorPickerChanged", "onProgressChanged", "onCompleted",
                              "onShowRemoverMessage", "onPageDocCompleted", "onPageDocCanceled"})
        EXPECT_EQ(kavel_test::LogCapture::Count(std::string("Error. Orvi::CanvasEventListener::") +
                                                event + " mCanvasListener == NULL"),
                  1u)
            << event;
}

TEST_F(CanvasGlueTest, UndoAndRedoNeedTheirRecords) {
    List empty;
    ASSERT_TRUE(empty.Construct());
    // The cast gives both entries the type List*; a bare nullptr beside &empty would leave the
    // braced list without a common type. A null list and an empty one must be refused alike.
    for (List* records : {static_cast<List*>(nullptr), &empty}) {
        Error::SetError(0);
        EXPECT_FALSE(native_canvas_updateUndo(canvas, records));
        EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA);
        // Reset again, or the code left by the undo call would satisfy the check after redo.
        Error::SetError(0);
        EXPECT_FALSE(native_canvas_updateRedo(canvas, records));
        EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA);
    }
}

TEST_F(CanvasGlueTest, AnEmptyPenNameIsRefusedWithoutAnErrorCode) {
    const std::string before = kavel_test::Utf8(native_canvas_getPenStyle(canvas));
    Orvi::String empty;
    ASSERT_TRUE(empty.Construct());
    // A marker code: finding it unchanged after both calls shows that a refusal neither sets a
    // code of its own nor clears the one already there.
    Error::SetError(Error::E_OUT_OF_RANGE);
    kavel_test::LogCapture capture(3);
    EXPECT_FALSE(native_canvas_setPenStyle(canvas, &empty));
    EXPECT_FALSE(native_canvas_setPenStyle(canvas, nullptr));
    EXPECT_EQ(Error::GetError(), Error::E_OUT_OF_RANGE);
    EXPECT_TRUE(kavel_test::LogCapture::Has("Canvas Pen Style NULL"));
    EXPECT_EQ(kavel_test::Utf8(native_canvas_getPenStyle(canvas)), before);
}

TEST(CanvasGlue, GetPanLeavesThePointWhenTheCanvasHasNone) {
    Canvas* bare = native_canvas_init();  // never constructed: no pan
    // 7 and 9 are markers that differ from the pan 0, 0 of a constructed canvas, so a write of any
    // default would show.
    Orvi::PointF out{7, 9};
    native_canvas_getPan(bare, &out);
    EXPECT_EQ(out.x, 7);
    EXPECT_EQ(out.y, 9);
    native_canvas_getPan(nullptr, &out);
    EXPECT_EQ(out.x, 7);
    native_canvas_finalizer(bare);
    native_canvas_finalizer(nullptr);
}

TEST_F(CanvasGlueTest, ScreenSizeFillsTheSecondHeightAndPanIsCopied) {
    native_canvas_setScreenSize(canvas, 800, 600);
    EXPECT_EQ(body().deltaZoom.GetScreenWidth(), 800);
    EXPECT_EQ(body().deltaZoom.GetScreenHeight(), 600);
    EXPECT_EQ(body().deltaZoom.GetVisibleHeight(), 600);
    // Starts at -1, -1 so that the 0, 0 read below must have been written by the call.
    Orvi::PointF out{-1, -1};
    native_canvas_getPan(canvas, &out);
    EXPECT_EQ(out.x, 0);
    EXPECT_EQ(out.y, 0);
}

TEST_F(CanvasGlueTest, TemporaryStrokesHandedOutStopAtFiveHundredTwelveAndAtANonStroke) {
    // Collected as the canvas collects them: each held once in the object registry.
    auto& strokes = body().temporaryStrokes;
    // Handles outlive the strokes: once the last hold is gone a pointer may not be followed, but
    // its handle can still be looked up in the registry.
    std::vector<int> handles;
    // 600 is 88 more than one call hands out, so strokes 512 to 599 only ever have the canvas's
    // hold.
    for (int i = 0; i < 600; ++i) {
        auto* stroke = new Orvi::ObjectStroke;
        ASSERT_TRUE(stroke->Construct());
        ASSERT_TRUE(stroke->BindInstance());
        strokes.push_back(stroke);
        handles.push_back(stroke->GetRuntimeHandle());
    }
    List out;
    ASSERT_TRUE(out.Construct());
    native_canvas_getTemporaryStroke(canvas, &out);
    ASSERT_EQ(out.GetCount(), 512);
    for (int i = 0; i < 512; ++i) ASSERT_EQ(out.Get(i), strokes[size_t(i)]) << i;

    // A text box third: the first two only, each with one more hold.
    Orvi::ObjectTextBox box;
    ASSERT_TRUE(box.Construct());
    Orvi::ObjectStroke* third = strokes[2];
    // The type must be read from the object itself, since the element type of the array says
    // stroke. The pointer goes through ObjectBase, the part that carries GetType.
    strokes[2] = reinterpret_cast<Orvi::ObjectStroke*>(static_cast<Orvi::ObjectBase*>(&box));
    List two;
    ASSERT_TRUE(two.Construct());
    native_canvas_getTemporaryStroke(canvas, &two);
    EXPECT_EQ(two.GetCount(), 2);
    // The stroke has to be back before stopTemporaryStroke below: that call lets go of whatever
    // the array holds, and the box is a local that was never bound, while the real third stroke
    // would keep its hold.
    strokes[2] = third;
    native_canvas_getTemporaryStroke(canvas, nullptr);  // nowhere to put them: nothing

    // The canvas lets go of its strokes; the handed-out ones stay until the caller gives back
    // its holds (the first two were handed out twice).
    native_canvas_stopTemporaryStroke(canvas);
    EXPECT_TRUE(strokes.empty());
    // Holds left after the canvas gave up its own: strokes 0 and 1 had three and keep two, 2 to
    // 511 had two and keep one, 512 to 599 had one and are gone.
    for (int i = 0; i < 600; ++i) {
        Orvi::ObjectBase* found = Orvi::ObjectBase::FindObjectBase(handles[size_t(i)]);
        if (i < 512) {
            ASSERT_NE(found, nullptr) << i;
            EXPECT_EQ(found->GetType(), Orvi::ObjectBase::TYPE_STROKE);
        } else {
            EXPECT_EQ(found, nullptr) << i;
        }
    }
    // Gives back one hold each: strokes 2 to 511 reach zero and leave the registry, while 0 and 1
    // still have the hold from the second list, which the last loop returns.
    for (int i = 0; i < 512; ++i)
        EXPECT_TRUE(static_cast<Orvi::ObjectBase*>(out.Get(i))->ReleaseInstance()) << i;
    EXPECT_NE(Orvi::ObjectBase::FindObjectBase(handles[1]), nullptr);
    EXPECT_EQ(Orvi::ObjectBase::FindObjectBase(handles[2]), nullptr);
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(static_cast<Orvi::ObjectBase*>(two.Get(i))->ReleaseInstance()) << i;
    for (int handle : handles) EXPECT_EQ(Orvi::ObjectBase::FindObjectBase(handle), nullptr);
}

TEST_F(CanvasGlueTest, CommandsTakeTheirExactArguments) {
    bool stretch = true;
    int width = 100, height = 80, display = 1080;
    float ratio = 1;
    Orvi::RectF rect{0, 0, 10, 10};
    // The list stores the addresses of the locals above, so those must live as long as the list is
    // used. The checks inside are EXPECT because ASSERT returns without a value, which a lambda
    // returning a list does not allow.
    auto listOf = [](std::vector<void*> items) {
        auto list = std::make_unique<List>();
        EXPECT_TRUE(list->Construct());
        for (void* item : items) EXPECT_TRUE(list->Add(item));
        return list;
    };
    const auto twoItems = listOf({&stretch, &width});
    const auto withNull = listOf({&stretch, nullptr, &height});
    const auto oneInt = listOf({&display});
    const auto cropNullFloat = listOf({nullptr, &rect, &ratio, nullptr});
    struct Case {
        const char* name;
        int id;
        List* args;
        bool result;
    };
    const Case cases[] = {
        {"1 with two items", 1, twoItems.get(), false},
        {"1 with a null item", 1, withNull.get(), false},
        {"1 without a list", 1, nullptr, false},
        {"2 with null floats", 2, cropNullFloat.get(), false},
        {"5", 5, oneInt.get(), false},
        {"0", 0, oneInt.get(), false},
        {"3 with its int", 3, oneInt.get(), true},
    };
    // Ids 0 and 5 get the same one-int list that id 3 accepts, so their refusal is due to the id.
    // The rows for 1 and 2 fail on the contents of their lists.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(native_canvas_command(canvas, c.id, c.args, 0, 0), c.result);
    }
    // Command 1 with two items never reached the canvas: it has no stretch view.
    EXPECT_FALSE(body().forceStretchView);
}

TEST_F(CanvasGlueTest, AMotionEventThatCannotBeConvertedIsInvalidData) {
    Error::SetError(0);
    EXPECT_FALSE(native_canvas_onTouch(canvas, nullptr, 0));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA);
    // The test owns the event it obtains and must release it; neither call below takes it over.
    Orvi::MotionEvent* event = Orvi::MotionEvent::Obtain(0, 10, 10, 2);
    ASSERT_NE(event, nullptr);
    EXPECT_TRUE(native_canvas_onTouch(canvas, event, 0));  // no page yet: nothing to draw on
    EXPECT_TRUE(native_canvas_onHover(canvas, event, 0));
    Orvi::MotionEvent::Release(event);
}

// Neutral means false, 0 or null, according to the return type. For the calls that return nothing,
// coming back at all is the check.
TEST(CanvasGlue, ANullCanvasGivesTheNeutralAnswer) {
    Error::SetError(0);
    EXPECT_FALSE(native_canvas_construct(nullptr, nullptr, nullptr));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_FALSE(native_canvas_startReplay(nullptr));
    EXPECT_EQ(native_canvas_getReplayState(nullptr), 0);
    EXPECT_EQ(native_canvas_getZoomRatio(nullptr), 0.0f);
    EXPECT_EQ(native_canvas_getPenStyle(nullptr), nullptr);
    EXPECT_FALSE(native_canvas_command(nullptr, 3, nullptr, 0, 0));
    EXPECT_FALSE(native_canvas_update(nullptr));
    EXPECT_FALSE(native_canvas_inVisibleUpdate(nullptr, 1, true, false));
    native_canvas_setScreenSize(nullptr, 1, 1);
    native_canvas_cancelStroke(nullptr);
}

// The views link the canvas's entry points inside the engine: the shipped library exports none
// of them.
TEST(CanvasGlue, TheShippedLibraryExportsNoCanvasEntryPoint) {
    // The lookups below go through this handle, so they search the library and its dependencies
    // and not the test program, which links the entry points itself.
    void* engine = dlopen(KAVEL_BINARY_DIR "/lib/libOrviengine.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(engine, nullptr) << dlerror();
    for (const char* name :
         {"native_canvas_init", "native_canvas_construct", "native_canvas_onTouch",
          "native_canvas_command", "native_canvas_getTemporaryStroke", "native_canvas_finalizer"})
        EXPECT_EQ(dlsym(engine, name), nullptr) << name;
    // The counterpart that must be found: it shows that lookups in this library work, so the nulls
    // above mean the names are not exported.
    EXPECT_NE(dlsym(engine, "native_textboxview_init"), nullptr);
    dlclose(engine);
}

}  // namespace
