// The canvas view's setting records, its object controls and their commands, and the canvas
// events that go through a control.
#include <gtest/gtest.h>

#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTranslator>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "CommandEvent/OrviCommandEvent.h"
#include "Glue/OrviCanvasGlue.h"
#include "OrviView/OrviViewImpl.h"
#include "ViewControlFakes.h"
#include "ViewTestRig.h"
#include "kavel_test/LogCapture.h"
#include "kavel_test/Text.h"
#include "orvi/Canvas.h"
#include "orvi/HistoryUpdateInfo.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectStroke.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/OrviControlList.h"
#include "orvi/OrviControlStroke.h"
#include "orvi/OrviView.h"
#include "orvi/PageDoc.h"

namespace {

using engine_test::CountedTextBoxControl;
using engine_test::ViewControlRecorder;
using engine_test::ViewRig;
using engine_test::ViewTextRecorder;
using Orvi::Canvas;
using Orvi::ObjectList;
using Orvi::PageDoc;

// The view makes its text-box controls counted for as long as a test runs.
struct CountedTextBoxes {
    // The maker captures this object, so it has to outlive the view that calls it. The tests
    // declare it before their ViewRig for that reason: locals are destroyed in reverse, and the
    // rig is gone by the time the destructor takes the maker away.
    CountedTextBoxes() {
        Orvi::SetViewTextBoxControlMaker([this](PageDoc* page) -> Orvi::OrviControlTextBox* {
            last = new CountedTextBoxControl(page);
            return last;
        });
    }
    ~CountedTextBoxes() { Orvi::SetViewTextBoxControlMaker(nullptr); }
    // The control made most recently, not owned here. The view deletes the boxes it makes, so the
    // pointer is good only while that control is known to exist.
    CountedTextBoxControl* last = nullptr;
};

Orvi::ObjectStroke* ControlStroke(PageDoc* page, float x, float y) {
    return engine_test::AppendStroke(page, x, y, 6, 3);
}

Orvi::ObjectTextBox* ControlTextBox(PageDoc* page, Orvi::RectF rect) {
    return engine_test::AppendTextBox(page, rect);
}

// A list of the given objects, as the canvas hands a selection over.
struct Selection {
    // Expectations rather than assertions, because a fatal assertion contains a return that a
    // constructor does not allow. An empty brace list leaves a constructed list with no entries,
    // which the tests use as an empty selection.
    explicit Selection(std::initializer_list<Orvi::ObjectBase*> objects) {
        EXPECT_TRUE(list.Construct());
        for (Orvi::ObjectBase* o : objects) EXPECT_TRUE(list.Add(o));
    }
    ObjectList list;
};

// Answers the first font-size span on the object, not on its control. A box with no span list, or
// with no such span, gives -1, which no expected size can match.
float SpanSize(const Orvi::ObjectTextBox* box) {
    const Orvi::List* spans = box->GetSpans();
    for (int i = 0; spans && i < spans->GetCount(); ++i) {
        const auto* span = static_cast<const Orvi::ObjectTextBox::TextSpanInfo*>(spans->Get(i));
        if (span && span->type == Orvi::ObjectTextBox::SPAN_TYPE_FONT_SIZE) return span->value.size;
    }
    return -1;
}

// ---- Setting records

struct PenRecorder : Orvi::OrviPenChangeEventListener {
    std::vector<float> sizes;
    // Notes the size the view passes on, which is the corrected one: a record given with -1
    // arrives here as 10.
    void onChanged(Orvi::OrviSettingPenInfo info) override { sizes.push_back(info.size); }
};

struct EraserRecorder : Orvi::OrviEraserChangeEventListener {
    std::vector<float> sizes;
    void onChanged(Orvi::OrviSettingEraserInfo info) override { sizes.push_back(info.size); }
};

TEST(OrviViewSettingsTest, PenSizesBelowZeroBecomeTenAndReachTheCanvas) {
    PenRecorder recorder;
    // The recorder stands before the rig so that it is destroyed after the view that holds a
    // pointer to it. The other tests keep the same order for their listeners.
    ViewRig rig;
    rig.pens.PutInkPen();
    rig.view.SetPenChangeEventListener(&recorder);
    // Only sizes below zero are replaced. 0 is a valid size and stays 0, so the limit lies between
    // the first two rows.
    struct Case {
        float given, stored;
    } cases[] = {{-1, 10}, {0, 0}, {7.5f, 7.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        Orvi::OrviSettingPenInfo info;
        info.size = c.given;
        info.color = int(0xFF112233);
        rig.view.SetPenSettingInfo(info);
        EXPECT_FLOAT_EQ(rig.view.GetPenSettingInfo().size, c.stored);
        EXPECT_FLOAT_EQ(native_canvas_getPenSize(rig.body().canvas()), c.stored);
        EXPECT_EQ(native_canvas_getPenColor(rig.body().canvas()), int(0xFF112233));
        EXPECT_FLOAT_EQ(recorder.sizes.back(), c.stored);
    }
    const Orvi::String* style = native_canvas_getPenStyle(rig.body().canvas());
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->CompareTo("com.velmora.mobile.sdk.pen.pen.preload.InkPen"), 0);
}

TEST(OrviViewSettingsTest, EraserAndRemoverSizesBelowOneBecomeOne) {
    EraserRecorder recorder;
    ViewRig rig;
    ASSERT_TRUE(rig.view.SetPageDoc(rig.note.page, true));
    rig.view.SetEraserChangeEventListener(&recorder);
    for (float given : {0.5f, 1.0f, 30.0f}) {
        SCOPED_TRACE(given);
        // 0.5 is stored as 1 while 1 and 30 stay as they are. The canvas then holds 2, 2 and 30,
        // so for small sizes the view's record and the canvas differ and have to be compared with
        // different numbers.
        const float stored = std::max(1.0f, given);
        Orvi::OrviSettingEraserInfo eraser;
        eraser.size = given;
        rig.view.SetEraserSettingInfo(eraser);
        EXPECT_FLOAT_EQ(rig.view.GetEraserSettingInfo().size, stored);
        // The canvas keeps limits of its own below 2.
        EXPECT_FLOAT_EQ(native_canvas_getEraserSize(rig.body().canvas()), std::max(2.0f, stored));
        EXPECT_FLOAT_EQ(recorder.sizes.back(), stored);
        Orvi::OrviSettingRemoverInfo remover;
        remover.size = given;
        rig.view.SetRemoverSettingInfo(remover);
        EXPECT_FLOAT_EQ(rig.view.GetRemoverSettingInfo().size, stored);
    }
}

TEST(OrviViewSettingsTest, TextSizesBelowZeroOrNotFiniteComeFromThePageWidth) {
    ViewTextRecorder text;
    // The page is twice as wide as the 540 pixel window on purpose. The expected 54 is a twentieth
    // of 1080; the same share of the window would be 27, so a size taken from the wrong width
    // fails.
    ViewRig rig(QRect(0, 0, 540, 300));
    PageDoc* wide = rig.note.note.AppendPage(1080, 300);
    ASSERT_NE(wide, nullptr);
    ASSERT_TRUE(rig.view.SetPageDoc(wide, true));
    rig.view.SetTextChangeEventListener(&text);
    // Neither NaN nor plus infinity is below zero, so a test for negative sizes alone would let
    // them through. Each has to be caught as not finite.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (float given : {-1.0f, nan, inf, -inf}) {
        SCOPED_TRACE(given);
        Orvi::OrviSettingTextInfo info;
        info.size = given;
        info.style = -3;
        rig.view.SetTextSettingInfo(info);
        EXPECT_FLOAT_EQ(rig.view.GetTextSettingInfo().size, 54.0f);
        // The negative style is corrected to 0 in the same call as the size. The listener hears
        // state 1, the state for a record given while no text box is open.
        EXPECT_EQ(rig.view.GetTextSettingInfo().style, 0);
        EXPECT_EQ(text.states.back(), 1);
    }
    // Without a page: 0.
    ASSERT_TRUE(rig.view.SetPageDoc(nullptr, true));
    Orvi::OrviSettingTextInfo info;
    info.size = -1;
    rig.view.SetTextSettingInfo(info);
    EXPECT_FLOAT_EQ(rig.view.GetTextSettingInfo().size, 0.0f);
}

TEST(OrviViewSettingsTest, SettersBeforeTheWindowStoreNothing) {
    // The view is constructed but has no window, and so no canvas to pass a record to. The setters
    // then have to leave the view's own records alone as well.
    Orvi::OrviView view;
    ASSERT_TRUE(view.Construct());
    kavel_test::LogCapture log(2);
    Orvi::OrviSettingPenInfo pen;
    pen.size = 3;
    view.SetPenSettingInfo(pen);
    Orvi::OrviSettingTextInfo text;
    text.size = 20;
    view.SetTextSettingInfo(text);
    Orvi::OrviSettingSelectionInfo selection;
    selection.type = 1;
    view.SetSelectionSettingInfo(selection);
    // These are the defaults 10, 10 and 0, not the 3, 20 and 1 given above: a record the canvas
    // cannot take is dropped, not kept for later.
    EXPECT_FLOAT_EQ(view.GetPenSettingInfo().size, 10.0f);
    EXPECT_FLOAT_EQ(view.GetTextSettingInfo().size, 10.0f);
    EXPECT_EQ(view.GetSelectionSettingInfo().type, 0);
    EXPECT_TRUE(log.Has("Orvi::OrviViewImpl::setPenSettingInfo Fail : m_NativeCanvas = 0"));
    EXPECT_TRUE(log.Has("Orvi::OrviViewImpl::setTextSettingInfo Fail : m_NativeCanvas = 0"));
}

TEST(OrviViewSettingsTest, AnOpenTextBoxTakesTheTextRecordAndTheTextEraser) {
    CountedTextBoxes boxes;
    ViewTextRecorder text;
    ViewRig rig;
    ASSERT_TRUE(rig.view.SetPageDoc(rig.note.page, true));
    rig.view.SetTextChangeEventListener(&text);
    Orvi::OrviSettingTextInfo stored;
    stored.size = 12;
    rig.view.SetTextSettingInfo(stored);
    Orvi::ObjectTextBox* object = ControlTextBox(rig.note.page, {20, 20, 120, 60});
    auto* control = new CountedTextBoxControl(rig.note.page);
    control->SetControlObject(object);
    control->SetEditable(true);
    // With the custom mark off the control belongs to the view, which deletes it. The test
    // therefore never deletes it and reads it only while it is open.
    control->SetIsCustomControl(false);
    rig.view.SetControl(control);
    EXPECT_EQ(text.states.back(), 0);
    Orvi::OrviSettingTextInfo given;
    given.size = 20;
    rig.view.SetTextSettingInfo(given);
    EXPECT_FLOAT_EQ(control->GetTextSettingInfo().size, 20);
    // State 2 marks a record given while a box is open. The new 20 goes to the box, and the view
    // answers 20 from there, but the listener is told the view's own older record, 12. That record
    // is untouched, which is why 12 comes back once the box is closed.
    EXPECT_EQ(text.states.back(), 2);
    EXPECT_FLOAT_EQ(text.sizes.back(), 12);
    EXPECT_FLOAT_EQ(rig.view.GetTextSettingInfo().size, 20);
    // The text eraser reaches the box; the pen eraser turns it off.
    Orvi::OrviSettingEraserInfo eraser;
    eraser.type = Orvi::OrviSettingEraserInfo::ERASER_TYPE_TEXT;
    rig.view.SetEraserSettingInfo(eraser);
    EXPECT_TRUE(control->IsTextEraserEnabled());
    eraser.type = Orvi::OrviSettingEraserInfo::ERASER_TYPE_PEN;
    rig.view.SetEraserSettingInfo(eraser);
    EXPECT_FALSE(control->IsTextEraserEnabled());
    // Closed, the box tells state 1 and the older record answers again.
    rig.view.CloseControl();
    EXPECT_EQ(text.states.back(), 1);
    EXPECT_FLOAT_EQ(rig.view.GetTextSettingInfo().size, 12);
}

TEST(OrviViewSettingsTest, TheFirstTextBoxOpenedGetsSize36) {
    CountedTextBoxes boxes;
    ViewRig rig;
    ASSERT_TRUE(rig.view.SetPageDoc(rig.note.page, true));
    Orvi::ObjectTextBox* object = ControlTextBox(rig.note.page, {20, 20, 120, 60});
    Selection selection{object};
    // No text record has been given to this view yet, so the box it opens is not given the
    // record's default of 10. The 36 is written to the object itself as a span, which is where
    // SpanSize finds it.
    EXPECT_TRUE(rig.body().onSelectObject(&selection.list, 1, 1, 30, 30, false));
    ASSERT_NE(boxes.last, nullptr);
    EXPECT_EQ(rig.view.GetControl(), boxes.last);
    EXPECT_FLOAT_EQ(SpanSize(object), 36.0f);
    rig.view.CloseControl();
    EXPECT_FLOAT_EQ(rig.view.GetTextSettingInfo().size, 36.0f);
    // Opening and closing that first box counts as giving a text record, so the special first size
    // applies once. From here on new boxes take the stored size, 18 in the case below.
    EXPECT_TRUE(rig.body().TextSettingGiven());
    // A second box, once a size was given, takes the stored one.
    Orvi::OrviSettingTextInfo info;
    info.size = 18;
    rig.view.SetTextSettingInfo(info);
    Orvi::ObjectTextBox* second = ControlTextBox(rig.note.page, {20, 100, 120, 160});
    Selection again{second};
    EXPECT_TRUE(rig.body().onSelectObject(&again.list, 1, 1, 30, 110, false));
    EXPECT_FLOAT_EQ(SpanSize(second), 18.0f);
    // A box with spans of its own keeps them.
    EXPECT_FLOAT_EQ(SpanSize(object), 36.0f);
}

// ---- Controls

TEST(OrviViewControlsTest, TheSelectionToolCannotReplaceAnOpenControlButATapCan) {
    ViewRig rig;
    ASSERT_TRUE(rig.view.SetPageDoc(rig.note.page, true));
    Orvi::ObjectStroke* a = ControlStroke(rig.note.page, 20, 20);
    Orvi::ObjectStroke* b = ControlStroke(rig.note.page, 200, 200);
    // This control lives on the stack and carries the custom mark, so it stays the test's own. The
    // view may close it but must not delete it, and it can still be asked IsClosed() after it has
    // been replaced.
    Orvi::OrviControlStroke first(rig.note.page);
    first.SetControlObject(a);
    first.SetIsCustomControl(true);
    rig.view.SetControl(&first);
    Selection other{b};
    // A lasso (press type 0) while a control is open: refused, the control stays.
    EXPECT_FALSE(rig.body().onSelectObject(&other.list, 2, 0, 200, 200, false));
    EXPECT_EQ(rig.view.GetControl(), &first);
    EXPECT_FALSE(first.IsClosed());
    // A tap replaces it.
    EXPECT_TRUE(rig.body().onSelectObject(&other.list, 1, 1, 200, 200, false));
    EXPECT_TRUE(first.IsClosed());
    Orvi::OrviControlBase* now = rig.view.GetControl();
    ASSERT_NE(now, nullptr);
    // The replacement is made by the view, so it has no custom mark, holds just the tapped stroke
    // and has style 0.
    EXPECT_NE(now, &first);
    ASSERT_EQ(now->GetObjectList()->GetCount(), 1);
    EXPECT_EQ(now->GetObjectList()->Get(0), b);
    EXPECT_FALSE(now->IsCustomControl());
    EXPECT_EQ(now->GetStyle(), 0);
}

TEST(OrviViewControlsTest, AControlThatTakesNoTouchesBlocksEverySelection) {
    ViewRig rig;
    ASSERT_TRUE(rig.view.SetPageDoc(rig.note.page, true));
    Orvi::ObjectStroke* a = ControlStroke(rig.note.page, 20, 20);
    // Declared after the rig, so it is destroyed before the view. The SetControl(nullptr) at the
    // end makes the view let go of it in time; otherwise the view would be left holding a dead
    // pointer.
    Orvi::OrviControlStroke first(rig.note.page);
    first.SetControlObject(a);
    rig.view.SetControl(&first);
    first.SetTouchEnabled(false);
    Selection same{a};
    // A lasso, a tap and a long press, on the very object the control already holds. The tap is
    // the one that could replace an ordinary open control, so its refusal shows that the touch
    // setting is looked at as well.
    for (int press : {0, 1, 2})
        EXPECT_FALSE(rig.body().onSelectObject(&same.list, 1, press, 0, 0, false));
    EXPECT_EQ(rig.view.GetControl(), &first);
    // The owner's control is forgotten, not closed.
    rig.view.SetControl(nullptr);
    EXPECT_FALSE(first.IsClosed());
    EXPECT_EQ(rig.view.GetControl(), nullptr);
}

TEST(OrviViewControlsTest, TextBoxesOpenEditableByTapAndReadOnlyByLongPressOrSelection) {
    // proposedStyle is the style the control listener is asked about, and -1 stands for a box that
    // opens without the question. style is what the box ends up with. A plain tap proposes 2 and
    // keeps it, while the text eraser's box skips the question and gets 1.
    struct Case {
        const char* name;
        int pressType;
        int selectionTool;  // a tool type set to the selection action, 0 none
        bool textEraser;
        bool editable;
        int proposedStyle;
        int style;
    } cases[] = {{"tap", 1, 0, false, true, 2, 2},
                 {"long press", 2, 0, false, false, 0, 0},
                 {"tap with the mouse selecting", 1, 3, false, false, 0, 0},
                 {"text eraser", 1, 0, true, true, -1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountedTextBoxes boxes;
        ViewControlRecorder controls;
        ViewRig rig;
        ASSERT_TRUE(rig.view.SetPageDoc(rig.note.page, true));
        rig.view.SetControlEventListener(&controls);
        if (c.selectionTool) rig.view.SetToolTypeAction(c.selectionTool, Canvas::ACTION_SELECTION);
        Orvi::ObjectTextBox* object = ControlTextBox(rig.note.page, {20, 20, 120, 60});
        Selection selection{object};
        EXPECT_TRUE(
            rig.body().onSelectObject(&selection.list, 1, c.pressType, 30, 30, c.textEraser));
        ASSERT_NE(boxes.last, nullptr);
        EXPECT_EQ(rig.view.GetControl(), boxes.last);
        EXPECT_EQ(boxes.last->IsEditable(), c.editable);
        EXPECT_EQ(boxes.last->GetStyle(), c.style);
        EXPECT_EQ(boxes.last->IsTextEraserEnabled(), c.textEraser);
        if (c.proposedStyle >= 0) {
            ASSERT_EQ(controls.proposedStyles.size(), 1u);
            EXPECT_EQ(controls.proposedStyles[0], c.proposedStyle);
        } else {
            // The text eraser's box opens without asking the owner.
            EXPECT_TRUE(controls.proposedStyles.empty());
        }
    }
}

TEST(OrviViewControlsTest, SeveralObjectsGetAListControlWithStyleTwoUnlessTheOwnerChangesIt) {
    // An owner style of -1 tells the recorder to leave the proposal alone, so the control keeps 2.
    // With 1 the owner is still offered 2, but the control ends with 1.
    for (int ownerStyle : {-1, 1}) {
        SCOPED_TRACE(ownerStyle);
        ViewControlRecorder controls;
        ViewRig rig;
        ASSERT_TRUE(rig.view.SetPageDoc(rig.note.page, true));
        controls.styleToSet = ownerStyle;
        rig.view.SetControlEventListener(&controls);
        Orvi::ObjectStroke* a = ControlStroke(rig.note.page, 20, 20);
        Orvi::ObjectStroke* b = ControlStroke(rig.note.page, 200, 100);
        Selection both{a, b};
        EXPECT_TRUE(rig.body().onSelectObject(&both.list, 1, 0, 0, 0, false));
        auto* list = dynamic_cast<Orvi::OrviControlList*>(rig.view.GetControl());
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(controls.proposedStyles, std::vector<int>{2});
        EXPECT_EQ(list->GetStyle(), ownerStyle < 0 ? 2 : ownerStyle);
        // The owner is told each object's rectangle in window pixels.
        ASSERT_EQ(controls.rects.size(), 2u);
        // In this fresh view page units and window pixels coincide, so the page coordinate only
        // has to be rounded. Adding a half and cutting off rounds to the nearest pixel for
        // positive values such as these; negative ones would need different handling.
        EXPECT_EQ(controls.rects[0].left, int(a->GetRect().left + 0.5f));
        EXPECT_EQ(controls.rects[1].top, int(b->GetRect().top + 0.5f));
    }
}

TEST(OrviViewControlsTest, AnOwnerRefusingTheControlLeavesNoneAndTheCanvasIsAnswered) {
    ViewControlRecorder controls;
    ViewRig rig;
    ASSERT_TRUE(rig.view.SetPageDoc(rig.note.page, true));
    controls.answer = false;
    rig.view.SetControlEventListener(&controls);
    Orvi::ObjectStroke* a = ControlStroke(rig.note.page, 20, 20);
    Selection one{a};
    // True says that the selection was dealt with, not that a control is open. The canvas gets the
    // same answer whether the owner accepts or refuses, and false is left for selections that
    // cannot be used at all.
    EXPECT_TRUE(rig.body().onSelectObject(&one.list, 1, 1, 0, 0, false));
    EXPECT_EQ(rig.view.GetControl(), nullptr);
    Orvi::ObjectStroke* b = ControlStroke(rig.note.page, 100, 20);
    Selection two{a, b};
    EXPECT_TRUE(rig.body().onSelectObject(&two.list, 1, 0, 0, 0, false));
    EXPECT_EQ(rig.view.GetControl(), nullptr);
    // Null and empty selections, and a null entry, are refused.
    EXPECT_FALSE(rig.body().onSelectObject(nullptr, 1, 1, 0, 0, false));
    Selection none{};
    EXPECT_FALSE(rig.body().onSelectObject(&none.list, 1, 1, 0, 0, false));
}

TEST(OrviViewControlsTest, WindowRectanglesOfObjectsFarAwayStayInRange) {
    ViewControlRecorder controls;
    ViewRig rig;
    ASSERT_TRUE(rig.view.SetPageDoc(rig.note.page, true));
    rig.view.SetControlEventListener(&controls);
    // Converting a float such as 1e30 to int is undefined in C++, so the view has to limit the
    // rectangle before the conversion. An ordinary stroke is selected along with it, and both must
    // be reported.
    Orvi::ObjectTextBox* far = ControlTextBox(rig.note.page, {1e30f, -1e30f, 3e30f, 1e30f});
    Orvi::ObjectStroke* near = ControlStroke(rig.note.page, 20, 20);
    Selection both{far, near};
    EXPECT_TRUE(rig.body().onSelectObject(&both.list, 1, 0, 0, 0, false));
    ASSERT_EQ(controls.rects.size(), 2u);
    for (const Orvi::Rect& r : controls.rects) {
        // The bound is 2 to the power of 30, with one to spare, about half of what an int holds.
        // That leaves room to add or subtract two such coordinates without overflow.
        EXPECT_LE(std::abs(r.left), (1 << 30) + 1);
        EXPECT_LE(std::abs(r.bottom), (1 << 30) + 1);
    }
}

TEST(OrviViewControlsTest, ATextBoxRepaintCoversItsTurnedGrownRectangle) {
    ViewRig rig;
    ASSERT_TRUE(rig.view.SetPageDoc(rig.note.page, true));
    Orvi::ObjectTextBox* object = ControlTextBox(rig.note.page, {100, 100, 180, 140});
    ASSERT_TRUE(object->SetRotation(45));
    auto* control = new CountedTextBoxControl(rig.note.page);
    control->SetControlObject(object);
    rig.view.SetControl(control);
    const Orvi::RectF r = control->GetRect();
    Orvi::RectF area;
    // The area comes back through the pointer, and the result says whether there is one. It is
    // asserted because the numbers below would otherwise be compared with a rectangle that was
    // never filled in.
    ASSERT_TRUE(rig.body().TextBoxRepaintArea(&area));
    // The grown rectangle W x H turned by 45 degrees spans (W + H) / sqrt(2) each way.
    const float w = r.right - r.left + 20, h = r.bottom - r.top + 20;
    // The 20 is a margin of 10 on each side. If the control's rectangle is the box's own 80 x 40,
    // it grows to 100 x 60, spans 160 / 1.414 = 113.1 each way and reaches 56.6 from the centre
    // (140, 120), so the left edge lies near 83.4.
    const float half = (w + h) / std::sqrt(2.0f) / 2;
    const float cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    EXPECT_NEAR(area.left, cx - half, 1.5);
    EXPECT_NEAR(area.right, cx + half, 1.5);
    EXPECT_NEAR(area.top, cy - half, 1.5);
    EXPECT_NEAR(area.bottom, cy + half, 1.5);
    // The command repaints that area.
    const int updates = rig.body().counters().screenUpdates;
    Orvi::OrviCommandEvent repaint(9998);
    EXPECT_TRUE(rig.body().OnCommand(repaint));
    EXPECT_EQ(rig.body().counters().screenUpdates, updates + 1);
}

TEST(OrviViewControlsTest, AMenuRequestWithANullEntryAnswersNoOnlyWhileAControlIsOpen) {
    ViewRig rig;
    ASSERT_TRUE(rig.view.SetPageDoc(rig.note.page, true));
    // Both pointer arguments are null. The same command is sent twice, first with no control and
    // then with one open, so the difference in the answers comes from the control alone.
    Orvi::OrviCommandEvent broken(Orvi::OrviContextMenu::CONTEXTMENU_MESSAGE_ID, 10, 10, nullptr,
                                  nullptr);
    EXPECT_TRUE(rig.body().OnCommand(broken));
    Orvi::ObjectStroke* a = ControlStroke(rig.note.page, 20, 20);
    auto* control = new Orvi::OrviControlStroke(rig.note.page);
    control->SetIsCustomControl(false);
    control->SetControlObject(a);
    rig.view.SetControl(control);
    // Refusing the request must also leave the control's mark unset. A control that believed its
    // menu was up would wait for a hide that never comes.
    EXPECT_FALSE(rig.body().OnCommand(broken));
    EXPECT_FALSE(control->IsContextmenuShown());
}

// A menu of one entry for a control.
void GiveMenu(Orvi::OrviControlBase* control, int id) {
    // The list, the entry and its text all end with this function, so the control cannot go on
    // using these pointers once SetContextMenu has returned. A failed assertion leaves only this
    // function, and the calling test carries on.
    Orvi::List items;
    ASSERT_TRUE(items.Construct());
    auto name = kavel_test::Str("Delete");
    Orvi::OrviContextMenuItemInfo item(id, name.get(), true);
    ASSERT_TRUE(items.Add(&item));
    control->SetContextMenu(&items);
}

TEST(OrviViewControlsTest, TheControlsMenuPopsUpAndItsMarksClearWhenItHides) {
    ViewRig rig;
    ASSERT_TRUE(rig.view.SetPageDoc(rig.note.page, true));
    rig.parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&rig.parent));
    Orvi::ObjectStroke* a = ControlStroke(rig.note.page, 20, 20);
    auto* control = new Orvi::OrviControlStroke(rig.note.page);
    control->SetIsCustomControl(false);
    control->SetControlObject(a);
    rig.view.SetControl(control);
    GiveMenu(control, 7);
    control->ShowContextMenu(30, 30);
    // The request to show the menu travels as an event, so the popup appears only once events are
    // processed. The hide below needs the same step before the control's marks are clear.
    QCoreApplication::processEvents();
    EXPECT_TRUE(control->IsContextmenuShown());
    QMenu* popup = nullptr;
    // The view's popup is not held by the test, so it is looked up as a visible QMenu among the
    // top-level windows. The assertion after the loop guards the hide() call when none was found.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible()) popup = m;
    ASSERT_NE(popup, nullptr);
    popup->hide();
    QCoreApplication::processEvents();
    EXPECT_FALSE(control->IsContextmenuShown());
    EXPECT_FALSE(control->IsContextMenuVisible());
}

TEST(OrviViewControlsTest, AListenerThatChangesThePageFromTheControlsOwnCallsDeletesItAfterwards) {
    ViewControlRecorder controls;
    ViewRig rig;
    ASSERT_TRUE(rig.view.SetPageDoc(rig.note.page, true));
    rig.view.SetControlEventListener(&controls);
    Orvi::ObjectTextBox* object = ControlTextBox(rig.note.page, {20, 20, 120, 60});
    // Taken before the control is created, so this is the count to return to once the view has
    // deleted it. While the control exists the count is one higher.
    const int alive = CountedTextBoxControl::alive;
    auto* control = new CountedTextBoxControl(rig.note.page);
    control->SetControlObject(object);
    control->SetIsCustomControl(false);
    rig.view.SetControl(control);
    GiveMenu(control, 4);
    bool stillThere = false;
    // This runs inside a call made through the control. Binding another page drops that control,
    // but deleting it at once would destroy an object whose method has yet to return. The count is
    // therefore read here: still one above the start means that the deletion was put off.
    controls.onMenuHook = [&] {
        ASSERT_TRUE(rig.view.SetPageDoc(rig.note.pages[1], true));
        stillThere = CountedTextBoxControl::alive == alive + 1;
    };
    // The menu's choice of entry 4 comes as command 5.
    EXPECT_TRUE(rig.body().OnCommand(Orvi::OrviCommandEvent(5, 0, true)));
    EXPECT_EQ(controls.menuChoices, std::vector<int>{4});
    EXPECT_TRUE(stillThere);
    EXPECT_EQ(rig.view.GetControl(), nullptr);
    // The control is already out of the view at this point, but the object itself goes only when
    // events are processed. Both halves are checked, the empty view before this call and the count
    // after it.
    QCoreApplication::processEvents();
    EXPECT_EQ(CountedTextBoxControl::alive, alive);

    // The same from the close notice.
    auto* second = new CountedTextBoxControl(rig.note.pages[1]);
    Orvi::ObjectTextBox* other = ControlTextBox(rig.note.pages[1], {20, 20, 120, 60});
    second->SetControlObject(other);
    second->SetIsCustomControl(false);
    rig.view.SetControl(second);
    // The close notice is the second place where the owner can act from inside a control call.
    // CloseControl is already under way when the page changes, so the control must be neither
    // closed again nor deleted twice.
    controls.onClosedHook = [&] { rig.view.SetPageDoc(rig.note.pages[0], true); };
    rig.view.CloseControl();
    EXPECT_EQ(rig.body().pageDoc(), rig.note.pages[0]);
    QCoreApplication::processEvents();
    EXPECT_EQ(CountedTextBoxControl::alive, alive);
}

TEST(OrviViewControlsTest, VisibilityNoticesWithoutObjectsAreLogged) {
    ViewRig rig;
    ASSERT_TRUE(rig.view.SetPageDoc(rig.note.page, true));
    kavel_test::LogCapture log(2);
    rig.body().OnVisibleUpdated(nullptr, true);
    EXPECT_TRUE(log.Has("objectList is null. Orvi::OrviViewImpl::OnVisibleUpdated"));
    ObjectList empty;
    ASSERT_TRUE(empty.Construct());
    rig.body().OnVisibleUpdated(&empty, false);
    EXPECT_TRUE(log.Has("the size of list is zero. Orvi::OrviViewImpl::OnVisibleUpdated"));
}

// ---- Canvas events through a control

struct ColourRecorder : Orvi::OrviColorPickerEventListener {
    std::vector<int> colours;
    void onChanged(int colour, int, int) override { colours.push_back(colour); }
};

TEST(OrviViewControlsTest, APickedColourOverAnOpenTextBoxIsItsPixelLaidOverTheCanvas) {
    ColourRecorder colours;
    ViewRig rig;
    ASSERT_TRUE(rig.view.SetPageDoc(rig.note.page, true));
    rig.parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&rig.parent));
    rig.view.SetColorPickerEventListener(&colours);
    Orvi::ObjectTextBox* object = ControlTextBox(rig.note.page, {20, 20, 300, 120});
    auto* control = new CountedTextBoxControl(rig.note.page);
    control->SetControlObject(object);
    control->SetEditable(true);
    rig.view.SetControl(control);
    QCoreApplication::processEvents();
    // A point where the box draws opaquely, one where it draws translucently, one where it
    // draws nothing.
    QPoint opaque(-1, -1), translucent(-1, -1), clear(-1, -1);
    // Finds the first point of each kind by scanning the control's pixels, with the alpha value in
    // the top eight bits. The clear point is looked for beyond x = 350, well to the right of the
    // box's edge at 300.
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) {
            const uint32_t p = uint32_t(control->GetPixel(x, y));
            if (p >> 24 == 0xFF && opaque.x() < 0) opaque = {x, y};
            if (p != 0 && p >> 24 != 0xFF && translucent.x() < 0) translucent = {x, y};
            if (p == 0 && clear.x() < 0 && x > 350) clear = {x, y};
        }
    // The opaque and the clear point are required. A translucent one depends on how the box
    // happens to be drawn, so that part of the test runs only if one was found.
    ASSERT_GE(opaque.x(), 0) << "the box draws nothing opaque";
    ASSERT_GE(clear.x(), 0);
    const uint32_t canvas = 0xFF0000FFu;
    rig.body().onColorPickerChanged(opaque.x(), opaque.y(), int(canvas));
    rig.body().onColorPickerChanged(clear.x(), clear.y(), int(canvas));
    ASSERT_EQ(colours.colours.size(), 2u);
    // Over an opaque pixel the box's colour; where it draws nothing the canvas's.
    EXPECT_EQ(uint32_t(colours.colours[0]), uint32_t(control->GetPixel(opaque.x(), opaque.y())));
    EXPECT_EQ(uint32_t(colours.colours[1]), canvas);
    if (translucent.x() >= 0) {
        const uint32_t p = uint32_t(control->GetPixel(translucent.x(), translucent.y()));
        const float a = float(p >> 24) / 255.0f;
        // Ordinary blending with the fraction cut off. A box value of 200 at alpha 128 over a
        // canvas value of 255 gives 200 x 0.502 + 255 x 0.498 = 227.4, so 227. The picked colour
        // is itself opaque, because the canvas below is.
        auto channel = [&](int shift) {
            return uint32_t(
                int(float((p >> shift) & 0xFF) * a + float((canvas >> shift) & 0xFF) * (1 - a)));
        };
        rig.body().onColorPickerChanged(translucent.x(), translucent.y(), int(canvas));
        ASSERT_EQ(colours.colours.size(), 3u);
        EXPECT_EQ(uint32_t(colours.colours[2]),
                  0xFF000000u | channel(16) << 16 | channel(8) << 8 | channel(0));
    }
}

TEST(OrviViewControlsTest, ALongPressOnTheTextBoxBeingEditedIsNotTheCanvas) {
    ViewControlRecorder controls;
    ViewRig rig;
    ASSERT_TRUE(rig.view.SetPageDoc(rig.note.page, true));
    rig.view.SetControlEventListener(&controls);
    Orvi::ObjectTextBox* object = ControlTextBox(rig.note.page, {20, 20, 300, 120});
    auto* control = new CountedTextBoxControl(rig.note.page);
    control->SetControlObject(object);
    control->SetEditable(true);
    rig.view.SetControl(control);
    // Events from Obtain are given back through Release, which the pointer does on every way out,
    // including a failed assertion. The press at (50, 50) lies inside the box, so it is the box's
    // to claim.
    std::unique_ptr<Orvi::MotionEvent, void (*)(Orvi::MotionEvent*)> press(
        Orvi::MotionEvent::Obtain(0, 50, 50, 2), Orvi::MotionEvent::Release);
    rig.body().OnLongPress(press.get());
    // The canvas would have selected the box again: the owner would have been asked.
    EXPECT_TRUE(controls.pressTypes.empty());
    EXPECT_EQ(rig.view.GetControl(), control);
    // Read-only, the same press is the canvas's.
    control->SetEditable(false);
    // The press is unchanged and only the editable mark differs. The canvas now selects the box,
    // and the owner is asked with press type 2, the long press.
    rig.body().OnLongPress(press.get());
    EXPECT_EQ(controls.pressTypes, std::vector<int>{2});
    rig.view.SetControlEventListener(nullptr);
}

TEST(OrviViewControlsTest, PointerEventsTheTextEditorLeavesReachTheViewInItsCoordinates) {
    ViewRig rig;
    ASSERT_TRUE(rig.view.SetPageDoc(rig.note.page, true));
    rig.parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&rig.parent));
    Orvi::ObjectTextBox* object = ControlTextBox(rig.note.page, {60, 40, 300, 140});
    auto* control = new CountedTextBoxControl(rig.note.page);
    control->SetControlObject(object);
    control->SetEditable(true);
    rig.view.SetControl(control);
    QWidget* editor = control->GetTextBox();
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->parentWidget(), &rig.view);
    const QPoint inEditor(12, 9);
    QTest::mousePress(editor, Qt::LeftButton, {}, inEditor);
    EXPECT_TRUE(rig.body().IsMouseDown());
    // The view has to see the point moved by the editor's offset. With an editor at (60, 40) the
    // press at (12, 9) would arrive as (72, 49); an unconverted (12, 9) fails here.
    EXPECT_EQ(rig.body().mouseDownPoint(), QPointF(editor->mapTo(&rig.view, inEditor)));
    QTest::mouseRelease(editor, Qt::LeftButton, {}, inEditor);
    EXPECT_FALSE(rig.body().IsMouseDown());
}

// The engine's text-box control noting the double clicks and touches the view hands it.
class NotingTextBoxControl : public CountedTextBoxControl {
public:
    using CountedTextBoxControl::CountedTextBoxControl;
    std::vector<Orvi::PointF> doubleClicks;
    std::vector<Orvi::PointF> touches;
    // Noted first and then handed to the base class, so the control behaves as it would without
    // the recording. The coordinates are copied out because the event is only lent for the call.
    void OnDbClick(Orvi::MotionEvent* event) override {
        doubleClicks.push_back({event->GetX(), event->GetY()});
        CountedTextBoxControl::OnDbClick(event);
    }
    bool OnTouchEvent(Orvi::MotionEvent* event) override {
        touches.push_back({event->GetX(), event->GetY()});
        return CountedTextBoxControl::OnTouchEvent(event);
    }
};

TEST(OrviViewControlsTest, DoubleClicksAndTheMouseLeavingGoToTheOpenTextBox) {
    ViewRig rig;
    ASSERT_TRUE(rig.view.SetPageDoc(rig.note.page, true));
    rig.parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&rig.parent));
    Orvi::ObjectTextBox* object = ControlTextBox(rig.note.page, {60, 40, 300, 140});
    auto* control = new NotingTextBoxControl(rig.note.page);
    control->SetControlObject(object);
    control->SetEditable(true);
    rig.view.SetControl(control);
    QTest::mouseDClick(&rig.view, Qt::LeftButton, {}, QPoint(100, 80));
    ASSERT_EQ(control->doubleClicks.size(), 1u);
    EXPECT_FLOAT_EQ(control->doubleClicks[0].x, 100);
    EXPECT_FLOAT_EQ(control->doubleClicks[0].y, 80);
    // The mouse leaving the view tells an editable box with a move to (-1, -1).
    control->touches.clear();
    // Sent by hand and delivered at once, so the touches can be read without waiting. They were
    // cleared just before, since the double click may have left touches of its own, and an exact
    // count of one is expected.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&rig.view, &leave);
    ASSERT_EQ(control->touches.size(), 1u);
    EXPECT_FLOAT_EQ(control->touches[0].x, -1);
    EXPECT_FLOAT_EQ(control->touches[0].y, -1);
    // Read-only, it is not told.
    control->SetEditable(false);
    QCoreApplication::sendEvent(&rig.view, &leave);
    EXPECT_EQ(control->touches.size(), 1u);
}

TEST(OrviViewControlsTest, TheRemoversMessageIsNotModalAndShownOnceAtATime) {
    ViewRig rig;
    rig.body().onShowRemoverMessage();
    QWidget* first = rig.body().removerMessage();
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->isModal());
    EXPECT_TRUE(first->isVisible());
    auto* box = qobject_cast<QMessageBox*>(first);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Unable to erase overlapping or numerous lines while "
                                          "erase by stroke is off"));
    // A second call while the message is up must return the same box. It can be made at all only
    // because the first call came back at once instead of waiting for an answer.
    rig.body().onShowRemoverMessage();
    EXPECT_EQ(rig.body().removerMessage(), first);
    // Closed, the next one is a new message.
    box->close();
    // The closed box is removed by a deferred delete. Naming that event type makes Qt carry it out
    // now, and the view's pointer must have been cleared along with it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(rig.body().removerMessage(), nullptr);
    rig.body().onShowRemoverMessage();
    // Compared with null and not with the first box, since a new box may be given the address of
    // the deleted one. The null check above is what shows that this is another message.
    EXPECT_NE(rig.body().removerMessage(), nullptr);
}

// A program's translation of the engine's strings: only the remover's message, by its number.
class RemoverMessageTranslator : public QTranslator {
public:
    // A translator with no file loaded counts as empty, and installTranslator answers false for an
    // empty one. Without this override the assertion on installing it would fail.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* disambiguation,
                      int) const override {
        // The other strings have to pass through untouched: a null result tells Qt that there is
        // no translation here, and it falls back on the source text. qstrcmp also accepts a null
        // pointer, which matters because a string may come without a disambiguation.
        if (qstrcmp(context, "Orvi::OrviView") != 0 || qstrcmp(disambiguation, "5200") != 0)
            return QString();
        seen = QString::fromUtf8(source);
        return QStringLiteral("Effacement impossible");
    }
    // Mutable because translate() is const. It keeps the English source text, to show that the
    // engine still offers it together with the number.
    mutable QString seen;
};

TEST(OrviViewControlsTest, TheRemoversMessageIsTranslatedByItsStringNumber) {
    RemoverMessageTranslator translator;
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    {
        // The rig lives in its own block so that the view is gone before the translator is
        // removed. Deferred deletes are flushed last, so the closed message box does not linger
        // into the next test.
        ViewRig rig;
        rig.body().onShowRemoverMessage();
        auto* box = qobject_cast<QMessageBox*>(rig.body().removerMessage());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QStringLiteral("Effacement impossible"));
        EXPECT_EQ(translator.seen, QStringLiteral("Unable to erase overlapping or numerous lines "
                                                  "while erase by stroke is off"));
        box->close();
    }
    QCoreApplication::removeTranslator(&translator);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// ---- Clearing the page, undo and redo with an open control

// The show requests of a control's context menu (in screen pixels) as the view would get them,
// kept from it so that no menu opens and each request is one the control made.
struct MenuRequests : QObject {
    // The filter sees the view's events before the view does. The view has to outlive this object,
    // because the destructor uses it to take the filter off again.
    explicit MenuRequests(QWidget* view) : view(view) { view->installEventFilter(this); }
    ~MenuRequests() override { view->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        // Comparing the event type first is what makes the cast below valid. False lets the event
        // go on to the view as usual.
        if (event->type() != Orvi::OrviCommandEvent::EventType()) return false;
        const auto* command = static_cast<Orvi::OrviCommandEvent*>(event);
        // Choices made in a menu use the same event class and might even carry the same number, so
        // they are let through by their mark. Only a request to show a menu is held back.
        if (command->menuChoice ||
            command->command != Orvi::OrviContextMenu::CONTEXTMENU_MESSAGE_ID)
            return false;
        at.push_back(QPoint(command->x, command->y));
        return true;
    }
    // The requests posted so far, forgotten afterwards.
    std::vector<QPoint> Take() {
        // Delivers what is waiting for the view right away, which runs it through the filter. The
        // swap then leaves the list empty, so each call answers only for the requests made since
        // the one before.
        QCoreApplication::sendPostedEvents(view);
        std::vector<QPoint> taken;
        taken.swap(at);
        return taken;
    }
    QWidget* view;
    std::vector<QPoint> at;
};

TEST(OrviViewControlsTest, TheClearAllCommandEmptiesThePageClosesTheControlAndRedraws) {
    // The four ways a control can be open when the page is cleared. They differ in who deletes the
    // control, the view or the test, and in whether a text listener has anything to hear.
    enum class Open { kNone, kViewsStroke, kOwnersStroke, kTextBox };
    struct Case {
        const char* name;
        Open open;
        std::vector<int> textStates;  // what the text listener hears from the command on
    } cases[] = {{"no control", Open::kNone, {}},
                 {"the view's stroke control", Open::kViewsStroke, {}},
                 {"the owner's stroke control", Open::kOwnersStroke, {}},
                 {"a text box control", Open::kTextBox, {1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewControlRecorder controls;
        ViewTextRecorder texts;
        ViewRig rig;
        rig.pens.PutInkPen();
        PageDoc* page = rig.note.page;
        engine_test::CanvasNotePages::AddStroke(page, 40);
        engine_test::CanvasNotePages::AddStroke(page, 80);
        Orvi::ObjectTextBox* box = ControlTextBox(page, {200, 150, 300, 190});
        ASSERT_TRUE(rig.view.SetPageDoc(page, true));
        rig.view.SetControlEventListener(&controls);
        rig.view.SetTextChangeEventListener(&texts);
        ASSERT_GT(rig.InkedPixels(QRect(0, 30, 60, 60)), 0);
        auto* stroke = static_cast<Orvi::ObjectStroke*>(page->GetObject(0));
        const int alive = CountedTextBoxControl::alive;
        // Made in every round but used only in the owner's case. It is declared after the rig and
        // so destroyed first, which is sound because the view holds no control by the end of the
        // round.
        Orvi::OrviControlStroke owners(page);
        Orvi::OrviControlBase* control = nullptr;
        switch (c.open) {
            case Open::kNone:
                break;
            case Open::kViewsStroke: {
                auto* own = new Orvi::OrviControlStroke(page);
                own->SetIsCustomControl(false);
                own->SetControlObject(stroke);
                control = own;
                break;
            }
            case Open::kOwnersStroke:
                owners.SetIsCustomControl(true);
                owners.SetControlObject(stroke);
                control = &owners;
                break;
            case Open::kTextBox: {
                auto* text = new CountedTextBoxControl(page);
                text->SetControlObject(box);
                control = text;
                break;
            }
        }
        if (control) {
            rig.view.SetControl(control);
            ASSERT_EQ(rig.view.GetControl(), control);
        }
        // Installing a text box already tells the listener a state. Forgetting it here leaves just
        // what the command causes: a single 1 for the box being closed, and nothing in the other
        // cases.
        texts.states.clear();

        // With no third argument this is not a menu choice, so 5001 means clearing the page. It is
        // sent as an event, which also covers the way from the view's event handling to the
        // command.
        Orvi::OrviCommandEvent clear(5001);
        QCoreApplication::sendEvent(&rig.view, &clear);
        EXPECT_EQ(page->GetObjectCount(true), 0);
        EXPECT_EQ(rig.view.GetControl(), nullptr);
        // One close notice for any open control, whoever owns it, and none when nothing was open.
        // A second notice for the same control would fail as well.
        EXPECT_EQ(controls.closed, control ? 1 : 0);
        EXPECT_EQ(texts.states, c.textStates);
        if (c.open == Open::kOwnersStroke) {
            // The owner's control is closed like the others but not deleted, so it can still be
            // asked. The view's own controls are not touched again after the command.
            EXPECT_TRUE(owners.IsClosed());
        }
        // The canvas drew the page again: the strokes are gone from its picture too.
        EXPECT_EQ(rig.InkedPixels(QRect(0, 30, 60, 60)), 0);
        QCoreApplication::processEvents();
        EXPECT_EQ(CountedTextBoxControl::alive, alive);
    }
}

TEST(OrviViewControlsTest, AMenuChoiceNumbered5001IsTheControlsNotAClearAll) {
    ViewControlRecorder controls;
    ViewRig rig;
    ASSERT_TRUE(rig.view.SetPageDoc(rig.note.page, true));
    rig.view.SetControlEventListener(&controls);
    Orvi::ObjectStroke* a = ControlStroke(rig.note.page, 20, 20);
    auto* control = new Orvi::OrviControlStroke(rig.note.page);
    control->SetIsCustomControl(false);
    control->SetControlObject(a);
    rig.view.SetControl(control);
    GiveMenu(control, 5000);
    // The third argument marks a menu choice. That puts the number one above the entry, so 5001 is
    // entry 5000 and goes to the control's listener. The stroke still on the page shows that the
    // clear command of the same number did not run.
    EXPECT_TRUE(rig.body().OnCommand(Orvi::OrviCommandEvent(5001, 0, true)));
    EXPECT_EQ(controls.menuChoices, std::vector<int>{5000});
    EXPECT_EQ(rig.note.page->GetObjectCount(true), 1);
    EXPECT_EQ(rig.view.GetControl(), control);
}

// A stroke control with a menu on a stroke of the page, its menu shown once (request taken).
struct MenuControlScene {
    // The rig reference is initialised before the filter that uses its view, following the order
    // of the members below. A scene must be declared after its rig, so that the filter comes off
    // while the view still exists.
    explicit MenuControlScene(ViewRig& rig) : rig(rig), requests(&rig.view) {
        EXPECT_TRUE(rig.view.SetPageDoc(rig.note.page, true));
        stroke = ControlStroke(rig.note.page, 40, 40);
        // Makes the stroke's append an undo step of its own. A later move is then undone without
        // removing the stroke, and with no move the first undo takes the stroke off the page.
        Commit();
        control = new Orvi::OrviControlStroke(rig.note.page);
        control->SetIsCustomControl(false);
        control->SetControlObject(stroke);
        rig.view.SetControl(control);
        GiveMenu(control, 7);
        // Throws away what installing the control and giving it a menu may have asked for. The
        // single request expected next can then only come from making the menu visible.
        requests.Take();
        control->SetContextMenuVisible(true);
        const std::vector<QPoint> shown = requests.Take();
        EXPECT_EQ(shown.size(), 1u);
        if (!shown.empty()) first = shown[0];
    }
    // The stroke moved right by dx on the page, recorded for undo or not.
    void MoveStroke(float dx, bool undoable) {
        // The object is moved on the page without telling the view, so the open control still has
        // the old rectangle afterwards. The tests need that gap to see whether the view closes it.
        const Orvi::RectF r = stroke->GetRect();
        ASSERT_TRUE(stroke->SetRect({r.left + dx, r.top, r.right + dx, r.bottom}, false));
        if (undoable) {
            Commit();
        } else {
            // Dropping the history leaves no undo step for the move, so the control can be
            // refitted only by some other route than undo.
            rig.note.page->ClearHistory();
        }
    }
    // What the page recorded since the last commit becomes one undo step.
    void Commit() {
        Orvi::HistoryUpdateInfo info;
        EXPECT_TRUE(rig.note.page->CommitHistory(&info));
    }
    ViewRig& rig;
    MenuRequests requests;
    Orvi::ObjectStroke* stroke = nullptr;
    Orvi::OrviControlStroke* control = nullptr;
    QPoint first;
};

// The page's last undo (or redo) step handed to the view.
void ViewUndo(ViewRig& rig, bool redo) {
    PageDoc* page = rig.note.page;
    // The page is changed first, and the view hears of it afterwards with the list of steps. By
    // then the objects already have their new state, which is what the control is fitted to.
    const Orvi::List* steps = redo ? page->Redo() : page->Undo();
    ASSERT_NE(steps, nullptr);
    Orvi::List copy;
    ASSERT_TRUE(copy.Construct(steps));
    if (redo)
        rig.view.UpdateRedo(&copy);
    else
        rig.view.UpdateUndo(&copy);
}

TEST(OrviViewControlsTest, UndoAndRedoFitTheOpenControlAndShowItsMenuWhereItsObjectIsNow) {
    ViewRig rig;
    MenuControlScene scene(rig);
    // Read before the move, because the control still matches its object here. The first undo
    // brings the object back to this place, so it is the redo, to left + 100, that makes the
    // control really move.
    const float left = scene.control->GetRect().left;
    scene.MoveStroke(100, true);
    ASSERT_TRUE(rig.note.page->IsUndoable());
    // The program moved the stroke; undoing and redoing the move take the control and its menu
    // along.
    struct Step {
        bool redo;
        float left;
        QPoint menu;
    } steps[] = {{false, left, scene.first},
                 {true, left + 100, scene.first + QPoint(100, 0)},
                 {false, left, scene.first}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.redo ? "redo" : "undo");
        ViewUndo(rig, step.redo);
        EXPECT_FLOAT_EQ(scene.control->GetRect().left, step.left);
        const std::vector<QPoint> shown = scene.requests.Take();
        ASSERT_FALSE(shown.empty());
        // A step may ask for the menu more than once, and the last request decides where it ends
        // up. Page units and pixels coincide here, so a move of 100 on the page shifts the menu by
        // 100 pixels.
        EXPECT_EQ(shown.back(), step.menu);
    }
    EXPECT_EQ(rig.view.GetControl(), scene.control);
    EXPECT_FALSE(scene.control->IsClosed());
}

TEST(OrviViewControlsTest, AnUndoThatTakesTheControlsObjectOffThePageClosesIt) {
    ViewControlRecorder controls;
    ViewRig rig;
    rig.view.SetControlEventListener(&controls);
    MenuControlScene scene(rig);
    // The stroke's own append is the last step.
    ViewUndo(rig, false);
    EXPECT_LT(rig.note.page->GetObjectIndex(scene.stroke), 0);
    // Read before any events are processed, because this control is the view's to delete once it
    // has been closed.
    EXPECT_TRUE(scene.control->IsClosed());
    EXPECT_EQ(controls.closed, 1);
}

TEST(OrviViewControlsTest, InstallingTheOpenControlAgainFitsItToItsObjectAndItsMenu) {
    ViewRig rig;
    MenuControlScene scene(rig);
    scene.MoveStroke(60, false);
    // The control is already installed, so this must not be taken for a replacement, which would
    // close the very control being put in. It is fitted to the moved stroke instead and asks for
    // its menu once, 60 to the right.
    rig.view.SetControl(scene.control);
    EXPECT_EQ(rig.view.GetControl(), scene.control);
    const std::vector<QPoint> shown = scene.requests.Take();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], scene.first + QPoint(60, 0));
}

// ---- Random sessions

TEST(OrviViewControlsTest, ThousandRandomControlSessions) {
    const int aliveBefore = CountedTextBoxControl::alive;
    CountedTextBoxes boxes;
    ViewControlRecorder controls;
    ViewTextRecorder text;
    ViewRig rig;
    ASSERT_TRUE(rig.view.SetPageDoc(rig.note.page, true));
    rig.view.SetControlEventListener(&controls);
    rig.view.SetTextChangeEventListener(&text);
    for (int p = 0; p < 2; ++p) {
        PageDoc* page = rig.note.pages[p];
        ControlStroke(page, 20, 20);
        ControlStroke(page, 200, 150);
        ControlTextBox(page, {50, 200, 150, 260});
        ControlTextBox(page, {250, 30, 380, 90});
    }
    ASSERT_TRUE(rig.view.SetPageDoc(rig.note.pages[0], true));
    // The fixed seed gives the same sequence of numbers in every run. The order in which several
    // picks within one argument list are drawn is left to the compiler, so sessions may differ
    // between compilers.
    std::mt19937 random(20261219);
    // Gives 0 to n - 1. n must be above zero, as a remainder by zero is undefined, which is why an
    // empty page is ruled out before an object is picked from it.
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    int current = 0;
    // Entry 3 is the one chosen by operation 3 below, which sends command 4, one above the entry's
    // number.
    controls.menuItemId = 3;
    for (int session = 0; session < 1000; ++session) {
        // What the owner does from inside the control's calls this time.
        const int hook = pick(4);
        // Runs from inside a control's call: 1 switches pages, 2 closes the control, 3 drops it,
        // and 0 does nothing. These are the cases in which the view could lose a control that is
        // still in use.
        auto act = [&] {
            if (hook == 1) {
                // Has to change together with the bound page, because the next step takes its
                // objects from the page that current names.
                current = 1 - current;
                rig.view.SetPageDoc(rig.note.pages[current], true);
            } else if (hook == 2) {
                rig.view.CloseControl();
            } else if (hook == 3) {
                rig.view.SetControl(nullptr);
            }
        };
        // The close hook is set in only about half the sessions, so closing is also tried without
        // interference. The owner refuses about one control in eight, and a style of -1 leaves the
        // proposed one alone.
        controls.onClosedHook = pick(2) ? act : std::function<void()>();
        controls.onMenuHook = act;
        controls.answer = pick(8) != 0;
        controls.styleToSet = pick(3) - 1;
        for (int step = 0; step < 6; ++step) {
            const int op = pick(9);
            // The bound page's objects as they are now: a page let go and bound again has loaded
            // them anew.
            const ObjectList* pool = rig.note.pages[current]->GetObjectList();
            if (op <= 2 && pool && pool->GetCount() > 0) {
                Selection selection{};
                const int count = 1 + pick(3);
                // The same object may be picked more than once, so selections with duplicates are
                // part of the test, and a list of several entries may really hold one object.
                for (int i = 0; i < count; ++i)
                    selection.list.Add(pool->Get(pick(pool->GetCount())));
                rig.body().onSelectObject(&selection.list, 1 + pick(4), pick(3), float(pick(400)),
                                          float(pick(300)), pick(5) == 0);
            } else if (op == 3) {
                rig.body().OnCommand(Orvi::OrviCommandEvent(4, 0, true));
            } else if (op == 4) {
                rig.view.CloseControl();
            } else if (op == 5) {
                // The zoom is 0.5, 1, 1.5 or 2, about a random point of the window, so later
                // presses and selections meet the page at different scales.
                rig.view.SetZoom(float(pick(400)), float(pick(300)), 0.5f + float(pick(4)) / 2);
            } else if (op == 6) {
                QTest::keyClick(&rig.view, pick(2) ? Qt::Key_Left : Qt::Key_Down);
            } else if (op == 7) {
                Orvi::OrviCommandEvent repaint(9998);
                rig.body().OnCommand(repaint);
                rig.body().onColorPickerChanged(pick(400), pick(300), int(0xFF102030));
            } else {
                const QPoint at(pick(400), pick(300));
                rig.body().ForgetPenTime();
                QTest::mousePress(&rig.view, Qt::LeftButton, {}, at);
                QTest::mouseMove(&rig.view, at + QPoint(pick(40) - 20, pick(40) - 20));
                QTest::mouseRelease(&rig.view, Qt::LeftButton, {}, at + QPoint(5, 5));
            }
            // Holds after every step, whatever the hooks did: a control that the view reports as
            // open is attached to this view.
            if (Orvi::OrviControlBase* open = rig.view.GetControl()) {
                ASSERT_EQ(open->GetParentWnd(), &rig.view);
            }
        }
        // Events run only now and then, so deletions that wait for them can pile up over many
        // sessions and overlap with controls opened later.
        if (session % 50 == 0) QCoreApplication::processEvents();
    }
    // The hooks refer to a variable of the last session, which no longer exists. They are dropped
    // before the final SetControl and the event processing, either of which could still cause a
    // notice.
    controls.onClosedHook = nullptr;
    controls.onMenuHook = nullptr;
    rig.view.SetControl(nullptr);
    QCoreApplication::processEvents();
    // The sessions opened controls, chose menu entries and changed pages from inside them.
    EXPECT_GT(controls.pressTypes.size(), 500u);
    EXPECT_GT(controls.menuChoices.size(), 20u);
    EXPECT_GT(controls.closed, 200);
    // Each nested control call has to be matched by its return, and nothing may be left waiting
    // for deletion. A depth stuck above zero would put off deletions for good.
    EXPECT_EQ(rig.body().controlCallDepth(), 0);
    EXPECT_EQ(rig.body().deferredControls(), 0u);
    // Every text box the view made was deleted by it.
    EXPECT_EQ(CountedTextBoxControl::alive, aliveBefore);
}

}  // namespace
