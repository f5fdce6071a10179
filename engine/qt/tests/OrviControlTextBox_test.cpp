/*
 * Drives a text box control with scripted touches, keys and setter calls, then checks the text,
 * spans, selections and reports that come out. CtlScene puts one text box on a page, installs a
 * control over it and forwards touches. CtlHost is the parent widget and listener; it records what
 * it hears and can run one action from inside a report, which is how tests end a control while its
 * own code is running. The box outlives its controls, so a test may close, delete and reinstall
 * them over it. Editors go through Qt's deferred deletion, so CtlFlushDeletes has to run before
 * leftover ones are counted.
 */
#include "orvi/OrviControlTextBox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "QuietControlHost.h"
#include "TextTestFonts.h"
#include "kavel_test/HeldObject.h"
#include "kavel_test/MotionEvents.h"
#include "kavel_test/ScratchNote.h"
#include "kavel_test/Text.h"
#include "orvi/Error.h"
#include "orvi/HistoryUpdateInfo.h"
#include "orvi/List.h"
#include "orvi/MotionEvent.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/OrviContextMenu.h"
#include "orvi/OrviSettingInfo.h"
#include "orvi/OrviTextBox.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace {

using Orvi::ControlCoordinateInfo;
using Orvi::MotionEvent;
using Orvi::ObjectTextBox;
using Orvi::OrviControlBase;
using Orvi::OrviControlTextBox;
using Orvi::OrviSettingTextInfo;
using Orvi::OrviTextBox;
using Orvi::RectF;

using kavel_test::kDown;
using kavel_test::kMove;
using kavel_test::kUp;

// Stands in for the canvas view: the control's parent window and both of its listeners, with
// a record of what it heard.
class CtlHost : public QWidget,
                public engine_test::QuietControlHost,
                public OrviControlTextBox::TextBoxActionEventListener {
public:
    void OnMenuSelected(Orvi::ObjectList*, int itemId) override { menuChoices.push_back(itemId); }
    // Takes both counts during the callback, because tests need to know what the control had
    // already removed by the time the host was told, not what is left later.
    void OnClosed(Orvi::ObjectList* objects) override {
        ++closes;
        // -1 stands for a missing list, which differs from an empty one (0) and from the initial
        // -2, meaning no close was heard.
        objectsAtClose = objects ? objects->GetCount() : -1;
        Orvi::List* rects = control ? control->GetRectList() : nullptr;
        rectsAtClose = rects ? rects->GetCount() : -1;
        // Runs last: the action may delete the control, and the lines above still read its
        // rectangle list.
        Act(kClosed);
    }
    void OnObjectChanged(Orvi::ObjectList*) override {
        ++objectChanges;
        Act(kObjectChanged);
    }
    void OnVisibleUpdated(Orvi::ObjectList*, bool visible) override {
        visibility.push_back(visible);
    }
    // Answers with the same 800 by 600 area that the scene gives its page and its widget, so view
    // and page coordinates are the same numbers throughout the tests.
    void OnRequestCoordinateInfo(OrviControlBase::CoordinateInfo* info) override {
        info->frame = RectF{0, 0, 800, 600};
    }

    // Counts the report without looking at the record, so a report that carries a null record is
    // counted as well.
    void OnTextSettingChanged(OrviSettingTextInfo*) override {
        ++settings;
        Act(kSetting);
    }
    // Stores the pair before acting, so the selection is on record even when the action ends the
    // control.
    void OnTextSelectionChanged(int start, int end) override {
        selections.push_back({start, end});
        Act(kSelection);
    }
    void OnMoreButtonPressed(ObjectTextBox* object) override { moreButtons.push_back(object); }
    // One callback serves two triggers: gaining and losing the focus are armed separately, so a
    // test can end the control on one and let the other pass.
    void OnTextFocusChanged(bool focused) override {
        focus.push_back(focused);
        Act(focused ? kFocusGained : kFocusLost);
    }

    // What a test does once from inside a report (the program closing its panel, say).
    enum Report { kNone, kClosed, kObjectChanged, kSetting, kSelection, kFocusLost, kFocusGained };
    // Runs the armed action at most once, and only for the report it was armed for. Ending a
    // control causes further reports, such as the close, and these must not start the same action
    // again.
    void Act(Report report) {
        if (report != actOn || !act) return;
        // Moved to a local so that the running function stays alive even if it assigns a new
        // action to act, as the eraser case does to chain a second step.
        std::function<void()> once = std::move(act);
        // A moved-from std::function has no guaranteed state, so it is emptied explicitly. This
        // has to come before the call, or an action armed from inside once() would be wiped out.
        act = nullptr;
        once();
    }
    Report actOn = kNone;
    std::function<void()> act;
    // Not owned. The scene owns the control, and this pointer has to be set again for each new
    // one, because OnClosed reads the rectangle list through it.
    OrviControlTextBox* control = nullptr;  // the installed one
    int rectsAtClose = -2;

    std::vector<int> menuChoices;
    int closes = 0;
    int objectsAtClose = -2;
    int objectChanges = 0;
    std::vector<bool> visibility;
    int settings = 0;
    std::vector<std::pair<int, int>> selections;
    std::vector<bool> focus;
    std::vector<ObjectTextBox*> moreButtons;
};

// Records the choices of the program's selection menu.
struct CtlMenuListener : Orvi::OrviContextMenuEventListener {
    void OnSelected(int itemId) override { chosen.push_back(itemId); }
    std::vector<int> chosen;
};

// Builds a box with a known look: no margins, no auto fit, and one font at size 20 over the whole
// text. The checks are EXPECT and not ASSERT because gtest's ASSERT macros return without a value
// and so need a void function.
kavel_test::HeldObject<ObjectTextBox> CtlObject(const std::u16string& text, RectF rect) {
    text_test::RegisterPinnedFonts();
    auto* box = new ObjectTextBox();
    Orvi::String s;
    EXPECT_TRUE(s.Construct(kavel_test::U(text.c_str()), int(text.size())));
    EXPECT_TRUE(box->Construct(&s));
    EXPECT_TRUE(box->SetMargin(0, 0, 0, 0));
    EXPECT_TRUE(box->SetRect(rect, false));
    // The box keeps the size the test gives it.
    EXPECT_TRUE(box->SetAutoFitOption(ObjectTextBox::AUTO_FIT_NONE));
    ObjectTextBox::TextSpanInfo span;
    span.start = 0;
    // Span ends are 16 bits wide, so test texts have to stay below 65536 units. An empty text
    // gives the span 0 to 0.
    span.end = uint16_t(text.size());
    span.intervalType = 1;
    span.type = ObjectTextBox::SPAN_TYPE_FONT_SIZE;
    span.value.size = 20;
    EXPECT_TRUE(box->AppendSpan(&span));
    // The name only has to live until AppendSpan returns, since the box keeps its own copy; the
    // font case of the setting record test checks this.
    auto name = kavel_test::Str(text_test::kSans);
    span.type = ObjectTextBox::SPAN_TYPE_FONT_NAME;
    span.value.name = name.get();
    EXPECT_TRUE(box->AppendSpan(&span));
    return kavel_test::Hold(box);
}

// Delivers pending deleteLater() requests at once. Qt otherwise holds them until control returns
// to an event loop, which most of these tests never do.
void CtlFlushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A text box on an attached page with its control installed as the views install one.
struct CtlScene {
    // Adds the box to the page before a control exists, then commits that step and clears the
    // history, so the page starts with the box on it and no record of its being added. The control
    // is then built in two steps, since one that was never constructed refuses its calls.
    explicit CtlScene(const std::u16string& text, RectF rect = {100, 50, 400, 150},
                      bool editable = false)
        : object(CtlObject(text, rect)) {
        host.resize(800, 600);
        host.show();
        EXPECT_NE(note.page, nullptr);
        EXPECT_TRUE(note.page->AppendObject(object.get()));
        Orvi::HistoryUpdateInfo added;
        note.page->CommitHistory(&added);
        note.page->ClearHistory();
        control = std::make_unique<OrviControlTextBox>(note.page);
        EXPECT_TRUE(control->Construct());
        control->SetControlObject(object.get());
        Install(editable);
    }
    // Can be called again on a control that is already installed; attaching then makes a new
    // editor in place of the old one. The listeners go in before SetEditable and
    // OnAttachedToWindow, because both can report to the host straight away.
    void Install(bool editable) {
        host.control = control.get();
        control->SetPageDoc(note.page);
        control->SetListener(&host);
        control->SetParentWnd(&host);
        control->SetMaxMinResizeRect(800, 600);
        control->UpdateRectList();
        control->SetActionListener(&host);
        // Comes before the attach, so the control is already in edit mode when the editor is set
        // up and the editor can take the focus by itself. A report from here may also move the
        // control out of the scene, hence the check on the next line.
        if (editable) control->SetEditable(true);
        if (control) control->OnAttachedToWindow();  // unless a report ended it
    }
    // Tears down in a fixed order: close, delete the control, then flush, all while the host
    // widget and the box still exist. Tests that already closed the control lose nothing, as a
    // second close reports nothing.
    ~CtlScene() {
        if (control) control->Close();
        control.reset();
        CtlFlushDeletes();
    }
    // One event through the control, as the view forwards it.
    bool Touch(int action, float x, float y, int source = MotionEvent::SOURCE_TOUCHSCREEN) {
        if (!control) {
            // Records a failure without leaving the test, and the return keeps the null control
            // from being used.
            ADD_FAILURE() << "a touch after the control ended";
            return false;
        }
        // The clock moves before the event is sent, so the first touch carries 10400 and a down
        // and up pair lies 400 apart.
        time += 400;  // never a double tap
        MotionEvent event;
        EXPECT_TRUE(event.Construct());
        // SOURCE_ORVI is the pen in these tests. It needs its own tool value, 2, where finger and
        // mouse share 1, so the source alone is not the only thing that tells a pen from a finger.
        event.SetEvent(action, source == MotionEvent::SOURCE_ORVI ? 2 : 1, x, y, 1, source);
        event.SetEventTime(time);
        event.SetHistoricalPoint(action, 1, x, y, 1);
        return control->OnTouchEvent(&event);
    }
    // A box without a string reads as "<null>" from the helper. It is turned into an empty text
    // here, so tests need not care whether an empty box holds no string or an empty one.
    std::u16string Text() const {
        const std::u16string units = kavel_test::Units(object->GetText());
        return units == u"<null>" ? u"" : units;
    }

    // The order of these members matters. They are destroyed from the bottom up, so the control
    // goes before the box, and the box before the host and the page.
    kavel_test::ScratchNote note{1, 800, 600};
    CtlHost host;
    kavel_test::HeldObject<ObjectTextBox> object;
    std::unique_ptr<OrviControlTextBox> control;
    int64_t time = 10000;
};

// Each case puts down at (250, 100), the middle of the default box, and lifts at an offset. The
// pen tolerance is lopsided: 24 right or down and 25 left or up still count as a tap, 25 right or
// down does not, which fits a range from -25 up to but not including 25. Finger and mouse have to
// lift on the very spot.
TEST(OrviControlTextBox, TapsStartEditingAsTheirSourceAllows) {
    const struct {
        const char* name;
        int source;
        float dx, dy;
        bool readOnly;
        bool edits;
    } cases[] = {
        {"pen on the spot", MotionEvent::SOURCE_ORVI, 0, 0, false, true},
        {"pen 24 right and down", MotionEvent::SOURCE_ORVI, 24, 24, false, true},
        {"pen 25 left and up", MotionEvent::SOURCE_ORVI, -25, -25, false, true},
        {"pen 25 right", MotionEvent::SOURCE_ORVI, 25, 0, false, false},
        {"pen 25 down", MotionEvent::SOURCE_ORVI, 0, 25, false, false},
        {"finger on the spot", MotionEvent::SOURCE_TOUCHSCREEN, 0, 0, false, true},
        {"finger 1 right", MotionEvent::SOURCE_TOUCHSCREEN, 1, 0, false, false},
        {"mouse on the spot", MotionEvent::SOURCE_MOUSE, 0, 0, false, true},
        {"mouse 1 down", MotionEvent::SOURCE_MOUSE, 0, 1, false, false},
        {"pen on a read-only box", MotionEvent::SOURCE_ORVI, 0, 0, true, false},
        {"finger on a read-only box", MotionEvent::SOURCE_TOUCHSCREEN, 0, 0, true, false},
    };
    for (const auto& c : cases) {
        CtlScene scene(u"abc def");
        if (c.readOnly) {
            // Set after the control is installed, so the read-only state has to be looked at when
            // the tap arrives and not only at the attach.
            ASSERT_TRUE(scene.object->SetReadOnlyEnabled(true));
        }
        ASSERT_NE(scene.control->GetTextBox(), nullptr) << c.name;
        ASSERT_FALSE(scene.control->IsEditable()) << c.name;
        scene.Touch(kDown, 250, 100, c.source);
        scene.Touch(kUp, 250 + c.dx, 100 + c.dy, c.source);
        EXPECT_EQ(scene.control->IsEditable(), c.edits) << c.name;
        // The style follows the edit state: 2 while editing, 0 otherwise.
        EXPECT_EQ(scene.control->GetStyle(), c.edits ? 2 : 0) << c.name;
        if (c.edits) {
            // Exactly one report, and it says hidden: starting to edit tells the host once that
            // the control's ordinary display is gone.
            EXPECT_EQ(scene.host.visibility, std::vector<bool>{false}) << c.name;
        }
        EXPECT_EQ(scene.Text(), u"abc def") << c.name;
    }
}

// Drags one edge until the box is smaller than the editor's default size. The left edge goes from
// 100 to 390, leaving a width of 10, and the top from 50 to 145, leaving a height of 5. On release
// the dragged dimension springs back to the default while the opposite edge stays put.
TEST(OrviControlTextBox, ReleasedEdgeHandlesGiveBackTheDefaultSizeAndTheirAutoFitBit) {
    const struct {
        const char* name;
        float downX, downY, upX, upY;
        int clearedBit;
        bool width;  // the width comes back (else the height)
    } cases[] = {
        {"left edge", 100, 100, 390, 100, 1, true},
        {"top edge", 250, 50, 250, 145, 2, false},
    };
    for (const auto& c : cases) {
        CtlScene scene(u"abc");
        ASSERT_TRUE(scene.object->SetAutoFitOption(ObjectTextBox::AUTO_FIT_BOTH));
        OrviTextBox* editor = scene.control->GetTextBox();
        ASSERT_NE(editor, nullptr);
        const int defaultWidth = editor->getDefaultWidth();
        const int defaultHeight = editor->getDefaultHeight();
        // These two guards keep the test meaningful: if the default were no larger than what the
        // drag leaves, nothing would have to spring back.
        ASSERT_GT(defaultWidth, 10) << c.name;
        ASSERT_GT(defaultHeight, 5) << c.name;
        scene.Touch(kDown, c.downX, c.downY);
        // The drag arrives in two steps, for the left edge at 245 and then at 390, so the control
        // sees a move that is still above the final size first.
        scene.Touch(kMove, (c.downX + c.upX) / 2, (c.downY + c.upY) / 2);
        scene.Touch(kMove, c.upX, c.upY);
        scene.Touch(kUp, c.upX, c.upY);
        const RectF r = scene.object->GetRect();
        if (c.width) {
            EXPECT_NEAR(r.right - r.left, defaultWidth, 1) << c.name;
            EXPECT_NEAR(r.right, 400, 1) << c.name;  // the right edge stays
        } else {
            EXPECT_NEAR(r.bottom - r.top, defaultHeight, 1) << c.name;
            EXPECT_NEAR(r.bottom, 150, 1) << c.name;
        }
        // Both auto fit bits are set at the start, which makes 3. Dragging the left edge clears
        // bit 1 and leaves 2; dragging the top edge clears bit 2 and leaves 1. A size set by hand
        // stops the fitting in that direction only.
        EXPECT_EQ(int(scene.object->GetAutoFitOption()), 3 & ~c.clearedBit) << c.name;
    }
}

// The value of the last span of the kind.
const ObjectTextBox::TextSpanInfo* CtlLastSpan(const ObjectTextBox* object, int type) {
    const ObjectTextBox::TextSpanInfo* last = nullptr;
    const Orvi::List* spans = object->GetSpans();
    // A missing list ends the loop at once and gives null, the same answer as a list with no span
    // of the kind.
    for (int i = 0; spans && i < spans->GetCount(); ++i) {
        auto* span = static_cast<const ObjectTextBox::TextSpanInfo*>(spans->Get(i));
        // Goes on to the end instead of stopping at the first match, because the box already holds
        // size and font spans from its creation and the tests want the one added after them.
        if (span && span->type == type) last = span;
    }
    return last;
}

// Each case starts from bold and sets another style mask. The mask is the complete wanted state,
// so a flag that is missing from it has to be switched off: bold to italic removes one attribute
// and adds another in a single call.
TEST(OrviControlTextBox, SettingRecordsApplyOnlyWhatChanged) {
    constexpr int bold = OrviSettingTextInfo::STYLE_BOLD;
    constexpr int italic = OrviSettingTextInfo::STYLE_ITALIC;
    const struct {
        const char* name;
        int to;
    } cases[] = {
        {"bold to bold and italic", bold | italic},
        {"bold to italic", italic},
        {"bold to underline", OrviSettingTextInfo::STYLE_UNDERLINE},
        {"bold to nothing", 0},
    };
    for (const auto& c : cases) {
        CtlScene scene(u"abc");
        OrviTextBox* editor = scene.control->GetTextBox();
        ASSERT_NE(editor, nullptr);
        // This is a copy to edit; nothing changes in the control until it is handed back through
        // SetTextSettingInfo.
        OrviSettingTextInfo info = scene.control->GetTextSettingInfo();
        info.style = bold;
        ASSERT_TRUE(scene.control->SetTextSettingInfo(&info));
        // Reads the attributes back through the editor over all three units of the text, which
        // shows that the text itself changed. The control's own record is checked separately
        // further down.
        ASSERT_EQ(editor->getSettingInfo(0, 3).style, bold) << c.name;
        info.style = c.to;
        ASSERT_TRUE(scene.control->SetTextSettingInfo(&info));
        EXPECT_EQ(editor->getSettingInfo(0, 3).style, c.to) << c.name;
        EXPECT_EQ(scene.control->GetTextSettingInfo().style, c.to) << c.name;
    }

    // A colour without alpha is applied opaque; the record keeps what was given.
    CtlScene scene(u"abc");
    OrviSettingTextInfo info = scene.control->GetTextSettingInfo();
    info.color = 0x00112233;
    ASSERT_TRUE(scene.control->SetTextSettingInfo(&info));
    const auto* colour = CtlLastSpan(scene.object.get(), ObjectTextBox::SPAN_TYPE_FOREGROUND_COLOR);
    ASSERT_NE(colour, nullptr);
    // The alpha byte 00 becomes FF and the colour bytes stay: 0x00112233 turns into 0xFF112233.
    EXPECT_EQ(colour->value.color, 0xFF112233u);
    EXPECT_EQ(scene.control->GetTextSettingInfo().color, 0x00112233);
    // Unchanged fields add nothing.
    const int spans = scene.object->GetSpans()->GetCount();
    ASSERT_TRUE(scene.control->SetTextSettingInfo(&info));
    // Handing in the same record again must leave the span list as long as it was; otherwise each
    // repeated report of the settings would make the box's list grow.
    EXPECT_EQ(scene.object->GetSpans()->GetCount(), spans);
    // A null record is refused.
    Orvi::Error::SetError(0);
    EXPECT_FALSE(scene.control->SetTextSettingInfo(nullptr));
    EXPECT_EQ(Orvi::Error::GetError(), Orvi::Error::E_INVALID_ARG);
}

// The text has six units, so carets from 0 to 6 are valid. The tests take the first value outside
// on each side, -1 and 7, and then extreme ones that would show an overflow in the range check.
TEST(OrviControlTextBox, CursorAndSelectionOutsideTheTextDoNothing) {
    CtlScene scene(u"abcdef", {100, 50, 400, 150}, true);
    scene.control->SetTextCursorPosition(2);
    ASSERT_EQ(scene.control->GetTextCursorPosition(), 2);
    for (int position : {-1, 7, 1000, std::numeric_limits<int>::min()}) {
        scene.control->SetTextCursorPosition(position);
        EXPECT_EQ(scene.control->GetTextCursorPosition(), 2) << position;
    }
    scene.control->SetSelection(1, 4);
    ASSERT_EQ(scene.host.selections.back(), (std::pair{1, 4}));
    const size_t heard = scene.host.selections.size();
    // One pair for each way to be wrong: a negative start, a start behind its end, and an end past
    // the six units. The count below shows that the host is not told about refused selections
    // either.
    for (auto [a, b] : {std::pair{-1, 2}, {3, 2}, {0, 7}}) scene.control->SetSelection(a, b);
    EXPECT_EQ(scene.host.selections.size(), heard);
    // An empty selection is valid and acts as a caret move, so the caret ends up at 3.
    scene.control->SetSelection(3, 3);
    EXPECT_EQ(scene.control->GetTextCursorPosition(), 3);
    EXPECT_FALSE(scene.control->SetTextLimit(-2));
    // A limit below the present length cuts the text at once: "abcdef" becomes "abcd". The refused
    // -2 before it must leave the text whole.
    EXPECT_TRUE(scene.control->SetTextLimit(4));
    EXPECT_EQ(scene.control->GetTextLimit(), 4);
    EXPECT_EQ(scene.Text(), u"abcd");
}

// Follows one editing session from focus and typing to menu choices. The selection menu and the
// control's own menu are both installed, and the edit state alone decides which of their listeners
// hears a choice.
TEST(OrviControlTextBox, AnInstalledEditableBoxTakesKeysAndReportsToItsHost) {
    CtlScene scene(u"abc", {100, 50, 400, 150}, true);
    scene.host.activateWindow();
    QApplication::setActiveWindow(&scene.host);
    // Qt gives keyboard focus only within the active window, and activation is asynchronous on
    // some platforms, so the test waits here before it asks for the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&scene.host));
    OrviTextBox* editor = scene.control->GetTextBox();
    ASSERT_NE(editor, nullptr);
    scene.control->SetFocus();
    EXPECT_EQ(scene.control->GetStyle(), 2);
    EXPECT_TRUE(editor->HasFocus());
    EXPECT_GE(scene.host.settings, 1);
    ASSERT_FALSE(scene.host.focus.empty());
    EXPECT_TRUE(scene.host.focus.back());
    // The keys go to the window and not to the editor, so they arrive only if Qt's focus really
    // points at the editor.
    QTest::keyClick(scene.host.windowHandle(), Qt::Key_X);
    QTest::keyClick(scene.host.windowHandle(), Qt::Key_Y);
    EXPECT_EQ(scene.Text(), u"xyabc");  // the caret stood at the object's cursor, 0
    scene.control->SelectAllText();
    ASSERT_FALSE(scene.host.selections.empty());
    EXPECT_EQ(scene.host.selections.back(), (std::pair{0, 5}));

    // Menu choices: the selection menu's while editing, the control's own otherwise.
    CtlMenuListener selectionListener;
    std::vector<std::unique_ptr<Orvi::String>> names;
    // Makes a list with a single item of id 6. The test owns the list, its item and the label;
    // names holds the labels until the end of the test, longer than the items that were given
    // pointers to them.
    auto records = [&names] {
        auto* list = new Orvi::List();
        EXPECT_TRUE(list->Construct());
        names.push_back(kavel_test::Str("Copy"));
        list->Add(new Orvi::OrviContextMenuItemInfo(6, names.back().get(), true));
        return list;
    };
    Orvi::List* selectionItems = records();
    Orvi::OrviContextMenu selectionMenu(&scene.host, selectionItems, &selectionListener);
    ASSERT_TRUE(scene.control->SetTextSelectionContextMenu(&selectionMenu));
    Orvi::List* controlItems = records();
    scene.control->SetContextMenu(controlItems);
    // The argument is not the id that gets reported: 7 comes out as 6, the id of the only item.
    // The choice goes to the selection menu's listener because the box is being edited, and the
    // host hears nothing.
    scene.control->handleSelectMenuItem(7);
    EXPECT_EQ(selectionListener.chosen, std::vector<int>{6});
    EXPECT_TRUE(scene.host.menuChoices.empty());
    EXPECT_TRUE(scene.control->IsSameContextMenu(&selectionMenu));
    scene.control->SetEditable(false);
    EXPECT_EQ(scene.control->GetStyle(), 0);
    EXPECT_FALSE(scene.control->IsSameContextMenu(&selectionMenu));
    // The same call with editing off now reaches the host, while the selection menu's listener
    // keeps its single earlier entry.
    scene.control->handleSelectMenuItem(7);
    EXPECT_EQ(selectionListener.chosen, std::vector<int>{6});
    EXPECT_EQ(scene.host.menuChoices, std::vector<int>{6});
    // Detached before its items are freed. selectionMenu was also declared after the scene, so it
    // is destroyed first, and the control must not hold it by then.
    scene.control->SetTextSelectionContextMenu(nullptr);
    for (Orvi::List* list : {selectionItems, controlItems}) {
        for (int i = 0; i < list->GetCount(); ++i)
            delete static_cast<Orvi::OrviContextMenuItemInfo*>(list->Get(i));
        delete list;
    }
}

// The middle of character index in view pixels, from the caret rectangles the editor gives
// the input method.
QPointF CtlCell(OrviTextBox* editor, int index) {
    // Asking for a caret rectangle moves the real caret, so after CtlCell it stands at index + 1.
    // Callers that need a certain selection have to set it afterwards. The rectangle is relative
    // to the editor, so the editor's position is added to get the parent's coordinates.
    auto caret = [&](int i) {
        editor->setSelection(i, false);
        return editor->inputMethodQuery(Qt::ImCursorRectangle)
            .toRectF()
            .translated(editor->geometry().topLeft());
    };
    const QRectF before = caret(index);
    const QRectF after = caret(index + 1);
    // The middle lies halfway between the caret before the character and the one after it. The
    // height is taken from the first caret alone, so the character must not be the last one on its
    // line.
    return {(before.center().x() + after.center().x()) / 2, before.center().y()};
}

TEST(OrviControlTextBox, TheEditorsTouchHandlingWorksThroughTheControl) {
    CtlScene scene(u"one two three", {100, 50, 600, 150}, true);
    OrviTextBox* editor = scene.control->GetTextBox();
    ASSERT_NE(editor, nullptr);
    // Index 5 is the w of "two". Touching 1.5 pixels left of its middle makes the caret in front
    // of it the nearest one, so the tap gives 5 and not 6.
    const QPointF two = CtlCell(editor, 5);
    // A tap places the caret; the box stays where it is.
    scene.Touch(kDown, float(two.x()) - 1.5f, float(two.y()));
    scene.Touch(kUp, float(two.x()) - 1.5f, float(two.y()));
    EXPECT_EQ(scene.control->GetTextCursorPosition(), 5);
    // A dragged word moves with its space.
    scene.control->SetSelection(4, 7);
    // The selection covers 4 to 7 and this down lands inside it, which picks the word up instead
    // of placing the caret.
    scene.Touch(kDown, float(two.x()), float(two.y()));
    EXPECT_TRUE(scene.control->IsMoveText());
    // A first move on the same spot, then one far right of the text, so the drop falls behind the
    // last letter.
    scene.Touch(kMove, float(two.x()), float(two.y()));
    scene.Touch(kMove, 550, 120);
    scene.Touch(kUp, 550, 120);
    EXPECT_FALSE(scene.control->IsMoveText());
    // Taking "two " out of "one two three" leaves "one three", and the drop at the end makes "one
    // threetwo ". The space travels with the word, so no double space stays behind.
    EXPECT_EQ(scene.Text(), u"one threetwo ");
    const RectF r = scene.object->GetRect();
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 50);
    // A double tap on a word's last letter selects the word (through the editor's detector).
    const QPointF e = CtlCell(editor, 2) + QPointF(1.5, 0);
    // Finding the cell left the caret in the word; this puts it at 0 and the next line forgets
    // earlier reports, so a selection seen below can only come from the double tap.
    scene.control->SetSelection(0, 0);
    scene.host.selections.clear();
    scene.time -= 400;
    MotionEvent event;
    ASSERT_TRUE(event.Construct());
    for (int action : {kDown, kUp, kDown, kUp}) {
        // Built by hand because Touch spaces events 400 apart, which can never make a double tap.
        // Here they are 40 apart.
        scene.time += 40;
        event.SetEvent(action, 1, float(e.x()), float(e.y()), 1, MotionEvent::SOURCE_TOUCHSCREEN);
        event.SetEventTime(scene.time);
        event.SetHistoricalPoint(action, 1, float(e.x()), float(e.y()), 1);
        scene.control->OnTouchEvent(&event);
    }
    ASSERT_FALSE(scene.host.selections.empty());
    // The point was 1.5 pixels right of the middle of the e, where the nearest caret is 3, the end
    // of the word. The word 0 to 3 has to be chosen all the same, and not the space after it.
    EXPECT_EQ(scene.host.selections.back(), (std::pair{0, 3}));
}

// A box that is still empty when editing ends is removed from the page. The order is the point:
// object and rectangle have to be out of their lists before OnClosed runs, which is why the host
// counts them inside the callback.
TEST(OrviControlTextBox, ClosingAnEmptyEditedBoxTakesItOutBeforeTheHostHears) {
    CtlScene scene(u"", {100, 50, 400, 150}, true);
    ASSERT_TRUE(scene.control->IsEditable());
    // Forgets the report from the start of editing, so the single entry expected below belongs to
    // the close.
    scene.host.visibility.clear();
    scene.control->Close();
    EXPECT_EQ(scene.host.closes, 1);
    EXPECT_EQ(scene.host.objectsAtClose, 0);
    EXPECT_EQ(scene.host.rectsAtClose, 0);  // the parallel rectangle list too
    EXPECT_EQ(scene.host.visibility, std::vector<bool>{true});
    EXPECT_EQ(scene.control->GetTextBox(), nullptr);
    // Closed twice: nothing more; the last record stays readable.
    scene.control->Close();
    EXPECT_EQ(scene.host.closes, 1);
    const OrviSettingTextInfo info = scene.control->GetTextSettingInfo();
    EXPECT_EQ(info.size, 20);

    // A box with text stays listed and scrolls back to its top.
    CtlScene full(u"one\ntwo\nthree\nfour\nfive\nsix", {100, 50, 400, 100}, true);
    // Scrolled down by 30 first, so that the zero after the close shows a reset and not merely the
    // starting value.
    ASSERT_TRUE(full.object->SetVerticalPan(30));
    full.control->Close();
    EXPECT_EQ(full.host.objectsAtClose, 1);
    EXPECT_EQ(full.host.rectsAtClose, 1);
    EXPECT_EQ(full.object->GetVerticalPan(), 0);
}

TEST(OrviControlTextBox, AThousandAttachEditAndCloseCyclesLeaveNoEditor) {
    CtlScene scene(u"abc");
    // Removes the scene's first control and its editor, so each cycle starts from the same state
    // and any editor found at the end comes from the loop.
    scene.control->Close();
    scene.control.reset();
    CtlFlushDeletes();
    auto more = kavel_test::Str("d");
    for (int cycle = 0; cycle < 1000; ++cycle) {
        scene.control = std::make_unique<OrviControlTextBox>(scene.note.page);
        ASSERT_TRUE(scene.control->Construct());
        scene.control->SetControlObject(scene.object.get());
        // Even cycles are installed as editable, odd ones are not and switch to editing
        // afterwards, so both ways into edit mode are repeated 500 times.
        scene.Install(cycle % 2 == 0);
        ASSERT_NE(scene.control->GetTextBox(), nullptr);
        scene.control->SetEditable(true);
        // Append and remove have to cancel out within each cycle; any remainder would build up
        // over the thousand rounds and show in the final text.
        scene.control->AppendText(more.get());
        scene.control->RemoveText();
        scene.control->Close();
        scene.control.reset();
        // Flushes only on every hundredth cycle (99, 199 and so on), so discarded editors pile up
        // in between while new ones are made beside them.
        if (cycle % 100 == 99) CtlFlushDeletes();
    }
    CtlFlushDeletes();
    EXPECT_TRUE(scene.host.findChildren<OrviTextBox*>().isEmpty());
    EXPECT_EQ(scene.Text(), u"abc");
}

// Sends a pseudo-random mix of touches and calls through the control in editing, eraser and closed
// states. One rule is checked after every step: no touch or setter may add, lose or change a unit
// of the text.
TEST(OrviControlTextBox, SeededTouchesInEveryStateKeepEveryUnit) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // For the box from (100, 50) to (400, 150) these are its middle, left edge, bottom right
    // corner, top edge, a point one pixel from the middle and one outside. The rest are NaN, huge
    // and infinite coordinates, which must neither crash the hit tests nor damage the text.
    const float points[][2] = {{250, 100},
                               {100, 100},
                               {400, 150},
                               {250, 50},
                               {251, 101},
                               {700, 500},
                               {nan, 100},
                               {250, nan},
                               {1e30f, 5},
                               {-1e30f, -1e30f},
                               {std::numeric_limits<float>::infinity(), 90}};
    const int sources[] = {MotionEvent::SOURCE_TOUCHSCREEN, MotionEvent::SOURCE_MOUSE,
                           MotionEvent::SOURCE_ORVI};
    // Holds a surrogate pair, a letter with a combining accent and a line break, 14 units in all.
    // A position inside one of the pairs could split it, which the unit check would notice if a
    // half got lost.
    const std::u16string text = u"ab \U0001F600 e\u0301 cd\nef";
    int closes = 0, editing = 0, erasing = 0;
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        CtlScene scene(text);
        // Multiplying by a large odd constant spreads the small seeds 1 to 8 far apart, so the
        // streams do not begin alike.
        uint32_t state = seed * 2654435761u;
        auto next = [&](uint32_t n) {
            state = state * 1103515245u + 12345u;
            // The lowest bits of such a generator repeat after very few steps, so they are shifted
            // away before the remainder is taken.
            return (state >> 8) % n;
        };
        // A closed control still hears calls and touches for a while, then the view installs a
        // new one over the same box.
        int closedSteps = 0;
        for (int step = 0; step < 400; ++step) {
            const auto& at = points[next(std::size(points))];
            // Half of the steps, 6 to 11, are touches; each of the six calls gets one step in
            // twelve.
            switch (next(12)) {
                case 0:
                    scene.control->SetEditable(next(2) == 0);
                    break;
                case 1: {
                    OrviSettingTextInfo info = scene.control->GetTextSettingInfo();
                    info.style = int(next(8));
                    info.size = float(10 + next(20));
                    scene.control->SetTextSettingInfo(&info);
                    break;
                }
                case 2: {
                    const int p = int(next(40)) - 10;
                    // Positions run from -10 to 29 against a text of 14 units, so many are
                    // invalid. About half of the calls use one position twice, a plain caret, and
                    // the others may have start and end reversed.
                    scene.control->SetSelection(p, next(2) ? p : int(next(40)) - 10);
                    break;
                }
                case 3:
                    scene.control->SetTextCursorPosition(int(next(40)) - 10);
                    break;
                case 4:
                    scene.control->SetTextEraserEnabled(next(4) == 0);
                    break;
                case 5:
                    // One step in 120 on average, rare enough that long stretches of editing lie
                    // between closes. Touches can close the control as well, through two fingers
                    // or an up in eraser mode.
                    if (next(10) == 0) scene.control->Close();
                    break;
                default: {
                    // Down, up, move, cancel, and now and then a second finger down or up.
                    static const int actions[] = {kDown, kUp, kMove, 3, kDown, kUp, kMove, 5, 6};
                    scene.Touch(actions[next(std::size(actions))], at[0], at[1], sources[next(3)]);
                    break;
                }
            }
            // The count rises only while the control is closed, so a closed control takes 16 steps
            // of calls and touches before it is replaced.
            if (scene.control->IsClosed() && ++closedSteps > 15) {
                scene.control.reset();
                CtlFlushDeletes();
                ASSERT_TRUE(scene.host.findChildren<OrviTextBox*>().isEmpty())
                    << seed << ":" << step;
                scene.control = std::make_unique<OrviControlTextBox>(scene.note.page);
                ASSERT_TRUE(scene.control->Construct());
                scene.control->SetControlObject(scene.object.get());
                scene.Install(next(2) == 0);
                closedSteps = 0;
            }
            // No key is sent: the units stay (a drag may move some, never lose or add one).
            std::u16string now = scene.Text(), before = text;
            // Sorting both sides compares which units there are and how many of each, whatever
            // their order, so a dragged word passes and a lost unit does not.
            std::sort(now.begin(), now.end());
            std::sort(before.begin(), before.end());
            ASSERT_EQ(now, before) << seed << ":" << step;
            editing += scene.control->IsEditable();
            erasing += scene.control->IsTextEraserEnabled();
        }
        // Read before the scene goes out of scope, so the close in its destructor is not counted.
        closes += scene.host.closes;
    }
    // The streams went through every state.
    EXPECT_GT(closes, 8);
    // Out of 8 times 400, or 3200, steps. Without these lower bounds the loop could pass while
    // hardly ever reaching the states it is meant to cover.
    EXPECT_GT(editing, 100);
    EXPECT_GT(erasing, 100);
}

// Has to be void for the ASSERT inside. A failure there leaves only this helper; the calling test
// goes on.
void CtlActivate(QWidget* window) {
    window->activateWindow();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

TEST(OrviControlTextBox, AnEditableBoxInstalledInAnActiveWindowHasTheFocus) {
    CtlScene scene(u"abc");
    CtlActivate(&scene.host);
    OrviTextBox* first = scene.control->GetTextBox();
    ASSERT_NE(first, nullptr);
    // Attached without editing: no focus, typing changes nothing.
    EXPECT_FALSE(first->HasFocus());
    EXPECT_FALSE(first->isTextInputable());
    EXPECT_EQ(scene.control->GetStyle(), 0);
    // The window is active but no editor has the focus, so the key has no effect on the text.
    QTest::keyClick(scene.host.windowHandle(), Qt::Key_Q);
    EXPECT_EQ(scene.Text(), u"abc");

    // Installed again as editable, as the view does for a tapped box: a new editor with the
    // focus, without the host asking for it.
    scene.host.focus.clear();
    // Runs on the control that is already attached, so the old editor is discarded and a new one
    // made; the pointer in first must not be used after this.
    scene.Install(true);
    OrviTextBox* editor = scene.control->GetTextBox();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(scene.control->GetStyle(), 2);
    EXPECT_TRUE(editor->HasFocus());
    EXPECT_TRUE(editor->isTextInputable());
    ASSERT_FALSE(scene.host.focus.empty());
    EXPECT_TRUE(scene.host.focus.back());
    QTest::keyClick(scene.host.windowHandle(), Qt::Key_Q);
    EXPECT_EQ(scene.Text(), u"qabc");
    CtlFlushDeletes();
    // The replaced editor was only scheduled for deletion, so the count is right after the flush:
    // one editor, the new one.
    EXPECT_EQ(scene.host.findChildren<OrviTextBox*>().size(), 1);
}

// Takes away one precondition at a time and checks that attaching then makes no editor. Only the
// missing object sets an error; the other cases stay silent.
TEST(OrviControlTextBox, TheEditorNeedsAParentAnObjectAnAttachedPageAndASize) {
    // Without a parent, an object or a size no editor is made; without an object the error says
    // the data is missing.
    const struct {
        const char* name;
        bool parent, object;
        RectF rect;
        int error;
    } cases[] = {
        {"no parent", false, true, {100, 50, 400, 150}, 0},
        {"no object", true, false, {100, 50, 400, 150}, Orvi::Error::E_INVALID_DATA},
        {"no width", true, true, {100, 50, 100, 150}, 0},
        {"no height", true, true, {100, 50, 400, 50}, 0},
    };
    for (const auto& c : cases) {
        CtlScene scene(u"abc", c.rect);
        // The scene has already installed a complete control. It is closed and replaced by one set
        // up by hand, because Install offers no way to leave a step out.
        scene.control->Close();
        scene.control = std::make_unique<OrviControlTextBox>(scene.note.page);
        // Has to follow the new control, since the host reads the rectangle list through this
        // pointer when the scene's destructor closes it.
        scene.host.control = scene.control.get();
        ASSERT_TRUE(scene.control->Construct());
        if (c.object) scene.control->SetControlObject(scene.object.get());
        scene.control->SetPageDoc(scene.note.page);
        scene.control->SetListener(&scene.host);
        if (c.parent) scene.control->SetParentWnd(&scene.host);
        scene.control->UpdateRectList();
        // Cleared directly before the attach, so the error read below comes from the attach and
        // not from one of the setters.
        Orvi::Error::SetError(0);
        scene.control->OnAttachedToWindow();
        EXPECT_EQ(scene.control->GetTextBox(), nullptr) << c.name;
        EXPECT_EQ(Orvi::Error::GetError(), c.error) << c.name;
    }

    // A page that belongs to no note: no editor, and a close tells nobody.
    CtlScene scene(u"abc");
    Orvi::PageDoc loose;
    ASSERT_TRUE(loose.Construct(800, 600));
    // A handle of 0 is the mark of a page without a note. The rest of the setup is complete, so
    // the missing note is the only reason left for the missing editor.
    ASSERT_EQ(loose.GetAttachedHandle(), 0);
    auto control = std::make_unique<OrviControlTextBox>(&loose);
    ASSERT_TRUE(control->Construct());
    control->SetControlObject(scene.object.get());
    control->SetPageDoc(&loose);
    control->SetListener(&scene.host);
    control->SetParentWnd(&scene.host);
    control->UpdateRectList();
    control->SetEditable(true);
    control->OnAttachedToWindow();
    EXPECT_EQ(control->GetTextBox(), nullptr);
    // The scene's own control shares this host, so the test compares with the present count
    // instead of expecting zero.
    const int closes = scene.host.closes;
    control->Close();
    EXPECT_TRUE(control->IsClosed());
    EXPECT_EQ(scene.host.closes, closes);

    // An unconstructed control answers neutrally.
    OrviControlTextBox bare(scene.note.page);
    Orvi::Error::SetError(0);
    EXPECT_FALSE(bare.IsEditable());
    EXPECT_EQ(Orvi::Error::GetError(), Orvi::Error::E_INVALID_STATE);
    EXPECT_EQ(bare.GetTextLimit(), -1);
    EXPECT_EQ(bare.GetText(false), nullptr);
    // Everything an attach needs except Construct is supplied here, which shows that the setters
    // alone do not bring the control to life.
    bare.SetControlObject(scene.object.get());
    bare.SetParentWnd(&scene.host);
    bare.SetPageDoc(scene.note.page);
    bare.OnAttachedToWindow();
    EXPECT_EQ(bare.GetTextBox(), nullptr);
}

// A host that ends the control (closes and deletes it, as a program closing its text panel
// does) from inside one of its reports, while the control's or the editor's code is on the
// stack: nothing of the control is touched afterwards and the editor goes with the event loop.
TEST(OrviControlTextBox, AHostEndingTheControlFromInsideAReportLeavesNothingBehind) {
    enum Trigger { kDrag, kFocusOut, kTyping, kAttach, kUndo, kTwoFingers, kEraserUp, kTap };
    const struct {
        const char* name;
        Trigger trigger;
        bool editable;
        CtlHost::Report report;
    } cases[] = {
        {"a selection report while a finger drags", kDrag, true, CtlHost::kSelection},
        {"the focus leaving the box", kFocusOut, true, CtlHost::kFocusLost},
        {"the attributes reported at the end of typing", kTyping, true, CtlHost::kSetting},
        {"the attributes reported while the view installs it", kAttach, true, CtlHost::kSetting},
        {"the attributes reported while installed without editing", kAttach, false,
         CtlHost::kSetting},
        {"an undo the editor reports", kUndo, true, CtlHost::kObjectChanged},
        {"the focus a tap gives the box to start editing", kTap, false, CtlHost::kFocusGained},
        {"the focus given while the program starts editing", kAttach, true, CtlHost::kFocusGained},
        {"the close of two fingers on the frame", kTwoFingers, false, CtlHost::kClosed},
        {"the close of an up in eraser mode", kEraserUp, true, CtlHost::kClosed},
    };
    for (const auto& c : cases) {
        // The attach cases start without editing even when they are listed as editable, because
        // the armed report has to come from the second Install below and not from the scene's own.
        CtlScene scene(u"one two three", {100, 50, 600, 150}, c.editable && c.trigger != kAttach);
        CtlActivate(&scene.host);
        ASSERT_NE(scene.control->GetTextBox(), nullptr) << c.name;
        // Moves the control out before closing it, so scene.control is null from the first moment
        // and Install can see that the control has ended. The control is deleted when doomed
        // leaves the lambda, with its own calling code still on the stack.
        auto end = [&scene] {
            std::unique_ptr<OrviControlTextBox> doomed = std::move(scene.control);
            doomed->Close();
        };
        // Used for close reports. The control is already closing when they arrive, so this one
        // only deletes it and does not call Close a second time.
        auto gone = [&scene] { scene.control.reset(); };
        scene.host.actOn = c.report;
        scene.host.act = c.report == CtlHost::kClosed ? std::function<void()>(gone) : end;
        switch (c.trigger) {
            case kDrag: {
                // Both points are worked out before the first touch, while the editor is certain
                // to exist; the move may end it.
                const QPointF one = CtlCell(scene.control->GetTextBox(), 1);
                const QPointF six = CtlCell(scene.control->GetTextBox(), 6);
                scene.Touch(kDown, float(one.x()), float(one.y()));
                scene.Touch(kMove, float(six.x()), float(six.y()));
                break;
            }
            case kFocusOut: {
                scene.control->SetFocus();
                ASSERT_TRUE(scene.control->GetTextBox()->HasFocus()) << c.name;
                // A second child of the host takes the focus away. It lives only in this block,
                // which is long enough because Qt delivers the focus change during setFocus.
                QWidget other(&scene.host);
                other.setFocusPolicy(Qt::StrongFocus);
                other.show();
                other.setFocus();
                break;
            }
            case kTyping:
                // Taking the focus reports the attributes too, which would end the control before
                // any key was sent, so the action is put aside until that is over.
                scene.host.act = nullptr;
                scene.control->SetFocus();
                QTest::qWait(10);  // what the focus started has run
                // Armed again just before the key. The awaited report comes only after the
                // editor's input delay, so the wait below runs 150 milliseconds past it.
                scene.host.act = end;
                QTest::keyClick(scene.host.windowHandle(), Qt::Key_X);
                // The end of typing reports the attributes at the caret.
                QTest::qWait(OrviTextBox::INPUT_DELAY + 150);
                break;
            case kAttach:
                scene.Install(c.editable);
                break;
            case kTap:
                scene.Touch(kDown, 250, 100);
                scene.Touch(kUp, 250, 100);
                break;
            case kUndo:
                scene.control->OnUndo();
                break;
            case kTwoFingers:
                scene.Touch(kDown, 250, 100);
                // Action 5 is a second finger going down, with its index, 1, packed above the low
                // eight bits: 5 + 256 = 261.
                scene.Touch(5 | (1 << 8), 300, 100);
                break;
            case kEraserUp: {
                // A dragged word dropped at the end; the program turns the eraser on when the
                // drop selects the moved word.
                scene.host.actOn = CtlHost::kNone;
                const QPointF two = CtlCell(scene.control->GetTextBox(), 5);
                scene.control->SetSelection(4, 7);
                scene.Touch(kDown, float(two.x()), float(two.y()));
                ASSERT_TRUE(scene.control->IsMoveText()) << c.name;
                scene.Touch(kMove, float(two.x()), float(two.y()));
                scene.Touch(kMove, 550, 120);
                // Armed only now, because the SetSelection above reports a selection as well and
                // would have turned the eraser on before the drop.
                scene.host.actOn = CtlHost::kSelection;
                scene.host.act = [&scene, gone] {
                    // Two steps are chained here. The drop's selection report switches the eraser
                    // on and arms the next action; the same up is then handled in eraser mode,
                    // closes the control, and that report deletes it. This works because Act has
                    // emptied act before it runs the first step.
                    scene.control->SetTextEraserEnabled(true);
                    scene.host.actOn = CtlHost::kClosed;
                    scene.host.act = gone;
                };
                scene.Touch(kUp, 550, 120);
                break;
            }
        }
        EXPECT_EQ(scene.control, nullptr) << c.name;
        // Exactly one close, however the control ended: none may be lost, and deleting it during a
        // report must not cause another.
        EXPECT_EQ(scene.host.closes, 1) << c.name;
        CtlFlushDeletes();
        EXPECT_TRUE(scene.host.findChildren<OrviTextBox*>().isEmpty()) << c.name;
        // Ending the control must not undo what came before it: the typed x stays at the front,
        // and the dropped word stays where it fell.
        const std::u16string text = c.trigger == kTyping     ? u"xone two three"
                                    : c.trigger == kEraserUp ? u"one threetwo "
                                                             : u"one two three";
        EXPECT_EQ(scene.Text(), text) << c.name;
    }
}

// Checks the right and bottom margins through limits that only they can move, so a mix-up in the
// order of the four values would show as a wrong width or bottom edge.
TEST(OrviControlTextBox, MarginsReachTheEditorAsLeftTopRightBottom) {
    // A line wider than the page: the box may grow to the page's right edge less the right
    // margin (and 4 pixels), given before the editor is made or to the editor there is.
    const std::u16string wide(120, u'M');
    auto widest = [&](bool beforeAttach, int right) {
        CtlScene scene(wide);
        scene.control->SetMargin(0, 0, right, 0);
        // Installing again makes a new editor that has to pick up the stored margin. Without it,
        // the margin has to reach the editor that the scene has already attached.
        if (beforeAttach) scene.Install(false);
        return scene.control->GetTextBox()->getMaximumWidth();
    };
    EXPECT_FLOAT_EQ(widest(true, 0), 800 - 100 - 4);
    // The box starts at 100 on a page 800 wide: 800 - 100 - 4 = 696 without a margin, and 396 with
    // a right margin of 300.
    EXPECT_FLOAT_EQ(widest(true, 300), 800 - 100 - 300 - 4);
    EXPECT_FLOAT_EQ(widest(false, 300), 800 - 100 - 300 - 4);

    // Forty lines in a box that grows downwards stop at the page's bottom less the bottom margin.
    std::u16string lines;
    for (int i = 0; i < 40; ++i) lines += u"line\n";
    for (int bottom : {0, 300}) {
        CtlScene scene(lines);
        // Only the vertical fit lets the box grow from its height of 100; with auto fit off it
        // would keep its size and never reach the limit.
        ASSERT_TRUE(scene.object->SetAutoFitOption(ObjectTextBox::AUTO_FIT_VERTICAL));
        scene.control->SetMargin(0, 0, 0, bottom);
        scene.Install(true);
        // Forty lines need more room than there is, so the bottom edge lands exactly on the limit:
        // 600 without a margin, 300 with one of 300.
        EXPECT_FLOAT_EQ(scene.object->GetRect().bottom, float(600 - bottom)) << bottom;
    }
}

// The last paragraph record of the kind.
const ObjectTextBox::TextParagraphInfo* CtlLastParagraph(const ObjectTextBox* object, int type) {
    const ObjectTextBox::TextParagraphInfo* last = nullptr;
    const Orvi::List* paragraphs = object->GetParagraphs();
    // Null for a missing list as well as for a list without the kind, in the same way as the span
    // lookup.
    for (int i = 0; paragraphs && i < paragraphs->GetCount(); ++i) {
        auto* p = static_cast<const ObjectTextBox::TextParagraphInfo*>(paragraphs->Get(i));
        if (p && p->type == type) last = p;
    }
    return last;
}

int CtlCount(const Orvi::List* list) {
    // A box without such a list counts as having no entries, so the comparisons need no null
    // checks.
    return list ? list->GetCount() : 0;
}

// Each case changes a single field and states what it may leave on the box: a span, a paragraph
// record or nothing. Handing the same record in again must then change nothing, which shows that
// the control compares with its stored record.
TEST(OrviControlTextBox, EachChangedFieldOfASettingRecordIsAppliedOnce) {
    auto dejavuSerif = kavel_test::Str("DejaVu Serif");
    const struct {
        const char* name;
        std::function<void(OrviSettingTextInfo*)> change;
        int spanType;       // the span it adds (0: none)
        int paragraphType;  // the paragraph it adds (0: none)
        std::function<bool(const ObjectTextBox*)> applied;
    } cases[] = {
        {"size", [](OrviSettingTextInfo* i) { i->size = 31; }, ObjectTextBox::SPAN_TYPE_FONT_SIZE,
         0,
         [](const ObjectTextBox* o) {
             return CtlLastSpan(o, ObjectTextBox::SPAN_TYPE_FONT_SIZE)->value.size == 31;
         }},
        {"font", [&](OrviSettingTextInfo* i) { i->font->Set(dejavuSerif.get()); },
         ObjectTextBox::SPAN_TYPE_FONT_NAME, 0,
         [&](const ObjectTextBox* o) {
             const auto* span = CtlLastSpan(o, ObjectTextBox::SPAN_TYPE_FONT_NAME);
             // The object keeps a copy of its own.
             return span->value.name != nullptr && span->value.name != dejavuSerif.get() &&
                    kavel_test::Units(span->value.name) == u"DejaVu Serif";
         }},
        {"direction", [](OrviSettingTextInfo* i) { i->direction = 1; },
         ObjectTextBox::SPAN_TYPE_TEXT_DIRECTION, 0,
         [](const ObjectTextBox* o) {
             return CtlLastSpan(o, ObjectTextBox::SPAN_TYPE_TEXT_DIRECTION)->value.number == 1;
         }},
        {"alignment", [](OrviSettingTextInfo* i) { i->align = 2; }, 0,
         ObjectTextBox::PARAGRAPH_TYPE_ALIGN,
         [](const ObjectTextBox* o) {
             return CtlLastParagraph(o, ObjectTextBox::PARAGRAPH_TYPE_ALIGN)->value.flag == 2;
         }},
        {"line spacing", [](OrviSettingTextInfo* i) { i->lineSpacing = 2.5f; }, 0,
         ObjectTextBox::PARAGRAPH_TYPE_LINE_SPACING,
         [](const ObjectTextBox* o) {
             const auto* p = CtlLastParagraph(o, ObjectTextBox::PARAGRAPH_TYPE_LINE_SPACING);
             // Spacing and its type share one paragraph record, so changing the spacing alone
             // still writes the type, here the unchanged 1.
             return p->spacing == 2.5f && p->value.flag == 1;
         }},
        {"line spacing type", [](OrviSettingTextInfo* i) { i->lineSpacingType = 0; }, 0,
         ObjectTextBox::PARAGRAPH_TYPE_LINE_SPACING,
         [](const ObjectTextBox* o) {
             const auto* p = CtlLastParagraph(o, ObjectTextBox::PARAGRAPH_TYPE_LINE_SPACING);
             // The reverse case: only the type changes, and the record has to carry the unchanged
             // default spacing of 1.3 along with the new 0.
             return p->value.flag == 0 && std::fabs(p->spacing - 1.3f) < 1e-6f;
         }},
        {"indent", [](OrviSettingTextInfo* i) { i->indent = 2; }, 0,
         ObjectTextBox::PARAGRAPH_TYPE_INDENT,
         [](const ObjectTextBox* o) {
             return CtlLastParagraph(o, ObjectTextBox::PARAGRAPH_TYPE_INDENT)->value.number == 2;
         }},
        {"background colour (kept, never applied)",
         [](OrviSettingTextInfo* i) { i->backgroundColor = int32_t(0xFF00FF00u); }, 0, 0,
         [](const ObjectTextBox*) { return true; }},
    };
    for (const auto& c : cases) {
        CtlScene scene(u"abc\ndef");
        // The record the control starts from is the default one, whatever the box holds.
        OrviSettingTextInfo info = scene.control->GetTextSettingInfo();
        ASSERT_TRUE(scene.control->SetTextSettingInfo(&info)) << c.name;
        // Counted after the unchanged record was written once, so the growth measured below comes
        // from the single changed field.
        const int spans = CtlCount(scene.object->GetSpans());
        const int paragraphs = CtlCount(scene.object->GetParagraphs());
        const int changes = scene.host.objectChanges;
        c.change(&info);
        ASSERT_TRUE(scene.control->SetTextSettingInfo(&info)) << c.name;
        // One record of the field's kind at most (one over the same range replaces its like).
        const int spansNow = CtlCount(scene.object->GetSpans());
        const int paragraphsNow = CtlCount(scene.object->GetParagraphs());
        // An upper bound and not an exact number: the box already has size and font spans over the
        // whole text, and a new one over the same range takes the old one's place.
        EXPECT_LE(spansNow, spans + (c.spanType ? 1 : 0)) << c.name;
        EXPECT_EQ(paragraphsNow, paragraphs + (c.paragraphType ? 1 : 0)) << c.name;
        // For fields that add no span the count must be exactly the same, which the upper bound
        // alone would not show, as it would let a lost span pass.
        if (!c.spanType) {
            EXPECT_EQ(spansNow, spans) << c.name;
        }
        EXPECT_TRUE(c.applied(scene.object.get())) << c.name;
        // Not editing, the change is written through the base and the host hears it.
        EXPECT_GT(scene.host.objectChanges, changes) << c.name;
        const OrviSettingTextInfo kept = scene.control->GetTextSettingInfo();
        EXPECT_EQ(kept.size, info.size) << c.name;
        EXPECT_EQ(kept.backgroundColor, info.backgroundColor) << c.name;
        EXPECT_EQ(kept.indent, info.indent) << c.name;
        EXPECT_EQ(kavel_test::Units(kept.font), kavel_test::Units(info.font)) << c.name;
        // The same record again adds nothing.
        ASSERT_TRUE(scene.control->SetTextSettingInfo(&info)) << c.name;
        EXPECT_EQ(CtlCount(scene.object->GetSpans()), spansNow) << c.name;
        EXPECT_EQ(CtlCount(scene.object->GetParagraphs()), paragraphsNow) << c.name;
    }
}

TEST(OrviControlTextBox, TheEditorsReportsReachTheRecordAndTheHost) {
    CtlScene scene(u"abc def", {100, 50, 400, 150}, true);
    // The attributes the editor reports become the control's record: a bold word, the caret in
    // it.
    ObjectTextBox::TextSpanInfo bold;
    bold.type = ObjectTextBox::SPAN_TYPE_BOLD;
    bold.start = 4;
    bold.end = 7;
    bold.intervalType = 1;
    bold.value.number = 0;
    bold.value.flag = true;
    // Goes straight to the object, past the control and the editor, so the editor has to measure
    // again below before its caret reports can reflect the bold word.
    ASSERT_TRUE(scene.object->AppendSpan(&bold));
    scene.control->GetTextBox()->measureText();
    // Caret 5 lies inside the bold range 4 to 7 and caret 1 outside it. Moving the caret alone,
    // with no setter call, has to turn the bold flag in the control's record on and then off
    // again.
    scene.control->SetTextCursorPosition(5);
    EXPECT_EQ(scene.control->GetTextSettingInfo().style & OrviSettingTextInfo::STYLE_BOLD,
              OrviSettingTextInfo::STYLE_BOLD);
    scene.control->SetTextCursorPosition(1);
    EXPECT_EQ(scene.control->GetTextSettingInfo().style & OrviSettingTextInfo::STYLE_BOLD, 0);
    // A report without a record changes nothing of it and still reaches the host.
    const int settings = scene.host.settings;
    scene.control->OnSettingTextInfoChanged(nullptr);
    EXPECT_EQ(scene.host.settings, settings + 1);
    EXPECT_EQ(scene.control->GetTextSettingInfo().size, 20);

    // An undo writes the object through the base and editing goes on.
    const int changes = scene.host.objectChanges;
    scene.control->OnUndo();
    EXPECT_GT(scene.host.objectChanges, changes);
    EXPECT_TRUE(scene.control->IsEditable());
    // The overflow cues name the object to the host.
    scene.control->OnMoreButtonDown(scene.object.get());
    // The host gets the very object that was passed in, not a copy, so it can tell which box the
    // cue belongs to.
    EXPECT_EQ(scene.host.moreButtons, std::vector<ObjectTextBox*>{scene.object.get()});
    // With touch off nothing is taken and the editor hears nothing.
    ASSERT_TRUE(scene.control->SetTouchEnabled(false));
    EXPECT_FALSE(scene.control->GetTextBox()->isTouchEnabled());
    // The return value tells the view that the touch was not taken. The caret has to stay at 1,
    // although the point lies inside the box and would move it with touch on.
    EXPECT_FALSE(scene.Touch(kDown, 250, 100));
    EXPECT_EQ(scene.control->GetTextCursorPosition(), 1);
    ASSERT_TRUE(scene.control->SetTouchEnabled(true));
    EXPECT_TRUE(scene.control->GetTextBox()->isTouchEnabled());
}

TEST(OrviControlTextBox, ASizeChangeRefitsAtTheNextPaintAndADoubleClickSelectsAWord) {
    CtlScene scene(u"abc def", {100, 50, 700, 400}, true);
    ASSERT_TRUE(scene.object->SetAutoFitOption(ObjectTextBox::AUTO_FIT_VERTICAL));
    QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
    // Draws into an image, so the test decides exactly when a paint happens. The painter ends with
    // each call, which lets the next one open the same image again.
    auto paint = [&] {
        image.fill(Qt::white);
        QPainter painter(&image);
        scene.control->OnDraw(&painter);
    };
    // A paint alone keeps the box; after a size change the paint fits its height to the text.
    paint();
    const RectF before = scene.object->GetRect();
    EXPECT_EQ(before.right, 700);
    EXPECT_EQ(before.bottom, 400);
    // 600 by 350 is the size the box already has (700 - 100 and 400 - 50), so the smaller height
    // after the paint comes from the refit and not from the numbers passed here.
    scene.control->OnSizeChanged(600, 350, 500, 300);
    paint();
    const RectF after = scene.object->GetRect();
    // One line at size 20 needs far less than the 350 the box had; the loose bound keeps the test
    // independent of exact font metrics.
    EXPECT_LT(after.bottom - after.top, 100);
    // The double click the view reports selects the word under it.
    scene.host.selections.clear();
    // Index 5 is the e of "def", so the word to be selected runs from 4 to 7.
    const QPointF e = CtlCell(scene.control->GetTextBox(), 5);
    MotionEvent event;
    ASSERT_TRUE(event.Construct());
    // A single down is enough here: the view has already recognised the double click, so no pair
    // of taps has to come before it.
    event.SetEvent(kDown, 1, float(e.x()), float(e.y()), 1, MotionEvent::SOURCE_MOUSE);
    scene.control->OnDbClick(&event);
    ASSERT_FALSE(scene.host.selections.empty());
    EXPECT_EQ(scene.host.selections.back(), (std::pair{4, 7}));
}

}  // namespace
