// The text form of the Toolbox over a real note: the size box from the canvas's text setting,
// typed and chosen sizes, styles, alignment, the states that route changes to a selected text
// box (through the note's own panel connector) or to the canvas, the colour reports, the display
// messages and closing the pop-ups.

#include "Note/NoteToolFormText.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "AppFont/AppFont.h"
#include "CanvasHelper/CanvasHelper.h"
#include "Common/ColorButton.h"
#include "Common/ComboBoxEdit.h"
#include "Common/RegisteredWindow.h"
#include "Common/SelectButton.h"
#include "Note/NoteEditView.h"
#include "Note/NoteEditViewListeners.h"
#include "Note/NoteTextObjectConnector.h"
#include "NoteHelper/NoteHelper.h"
#include "Object/ObjectPanelConnector.h"
#include "ObjectConfigSpec/ObjectConfigSpec.h"
#include "ObjectManager/ObjectManager.h"
#include "ObjectPanelManager/ObjectPanelManager.h"
#include "SelectOnNote.h"
#include "StringConversions/StringConversions.h"
#include "ToolPaneTestRig.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/List.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/OrviControlBase.h"
#include "orvi/OrviControlTextBox.h"
#include "orvi/OrviFont.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace {

// The family fontconfig gives the generic name "sans-serif", as fc-match answers it.
QString SansSerifFamily() {
    // The family differs from machine to machine, so the expected name is asked for at run time
    // and not written into the tests. Only the first of the font's family names is requested.
    QProcess match;
    match.start(QStringLiteral("fc-match"),
                {QStringLiteral("--format=%{family[0]}"), QStringLiteral("sans-serif")});
    // A missing or hanging fc-match gives an empty name after at most ten seconds, and the
    // comparisons with the font box then fail.
    if (!match.waitForFinished(10000)) return {};
    return QString::fromUtf8(match.readAllStandardOutput()).trimmed();
}

using tool_pane_test::ToolPaneTest;

using Kind = Orvi::ObjectBase::Type;
using kavel_test::Str;

// The tests change something through the form and read the effect from the canvas or from a text
// box. The form's state decides which: 1 sends changes to the selected box through the connector,
// 0 and 2 send them to the canvas. No connector is installed until a test calls UseConnector.
class TextFormTest : public ToolPaneTest {
protected:
    void SetUp() override {
        ToolPaneTest::SetUp();
        // The program's application object installs the real connector's lookup; these tests
        // give the form a connector of their own, or none.
        CNoteTextObjectConnector::SetLookup({});
        view_ = Open("text.kvx", 1);
        ASSERT_NE(view_, nullptr);
        // The order matters: the note is opened, the dialog is switched to text mode, and then the
        // form and the active note's canvas are fetched. Each step asserts, because the helpers
        // below use the pointers unchecked.
        ASSERT_EQ(Dialog()->OnEditModeRequest(0, CNoteEditModeBar::kText), 1);
        form_ = qobject_cast<CNoteToolFormText*>(Dialog()->GetForm(CNoteEditModeBar::kText));
        ASSERT_NE(form_, nullptr);
        canvas_ = CNoteActiveNote::GetActiveCanvasHelper();
        ASSERT_NE(canvas_, nullptr);
    }
    void TearDown() override {
        // The lookup is shared by the whole program, so one installed by a test has to be removed
        // before the next test starts.
        CNoteTextObjectConnector::SetLookup({});
        ToolPaneTest::TearDown();
    }
    // Reads the setting afresh on each call. Setting a number in the result has no effect until it
    // is handed to setTextSettingInfo.
    Orvi::OrviSettingTextInfo Canvas() {
        Orvi::OrviSettingTextInfo info;
        canvas_->getTextSettingInfo(info);
        return info;
    }
    // Reads, changes and writes back, so fields the callback does not touch keep their values. The
    // parameter is a plain function pointer and takes only lambdas without captures; a value known
    // at run time needs SetCanvasSize or a write of its own. The form is not told and needs
    // RefreshControls to show the change.
    void SetCanvas(void (*change)(Orvi::OrviSettingTextInfo&)) {
        Orvi::OrviSettingTextInfo info = Canvas();
        change(info);
        canvas_->setTextSettingInfo(info);
    }
    void SetCanvasSize(float size) {
        Orvi::OrviSettingTextInfo info = Canvas();
        info.size = size;
        canvas_->setTextSettingInfo(info);
    }
    QString SizeText() const { return form_->GetSizeBox()->GetEditPart().GetEdit()->text(); }
    void Type(const QString& text) {
        // Setting the text stands for the typing, and the commit on the next line for leaving the
        // box.
        form_->GetSizeBox()->GetEditPart().GetEdit()->setText(text);
        form_->GetSizeBox()->CommitTypedText();
    }
    // Calls the command handler directly, so it also works for a button that is disabled, which
    // the line colour test relies on.
    void Press(int id) { form_->OnCommand(id); }
    int Checked(int id) const {
        // The cast is unchecked, so this is for the style and alignment buttons and not for the
        // colour buttons.
        return static_cast<CPictureButton*>(form_->GetControl(id))->m_bChecked;
    }
    // The program's lookup of the active note's connector.
    static void UseConnector() { CObjectPanelConnector::InstallTextConnector(); }
    Orvi::PageDoc* Page() const { return view_->GetNoteHelper()->getCurrentPageDoc(); }
    Orvi::ObjectBase* Add(Kind kind, int type, Orvi::RectF rect) {
        return note_test::AddToPage(Page(), kind, type, rect);
    }
    // A text box on the page, selected as an object on the view: its text panel is open.
    Orvi::ObjectTextBox* SelectBox() {
        auto* box =
            static_cast<Orvi::ObjectTextBox*>(Add(Kind::TYPE_TEXT_BOX, 17, {100, 100, 300, 160}));
        EXPECT_TRUE(box->SetText(Str("Kavel").get()));
        EXPECT_TRUE(note_test::SelectOnNote(view_->GetNoteHelper(), {box}));
        CObjectPanelConnector* connector = CObjectPanelConnector::ForView(view_);
        EXPECT_NE(connector, nullptr);
        // The connector reaches a selected box through its text panel, so a box selected without
        // one would spoil the checks that follow.
        EXPECT_NE(connector ? connector->getPanelManager()->getTextPanel() : nullptr, nullptr);
        return box;
    }
    // Closes the selected box's control: the canvas's text setting is its own again.
    void CloseBox() {
        // There may be no control, or one already closed, and both are left alone. The events are
        // run afterwards so that whatever the closing queued is done before a test reads the
        // canvas.
        Orvi::OrviControlBase* open = view_->GetNoteHelper()->getCanvasHelper()->getControl();
        if (open && !open->IsClosed()) open->Close();
        QCoreApplication::processEvents();
    }
    int OrderOf(const Orvi::ObjectBase* o) const {
        // A higher index is nearer the front, and the page may have no list, hence the null test
        // in the loop.
        const Orvi::ObjectList* order = Page()->GetObjectList(15);
        for (int i = 0; order && i < order->GetCount(); ++i)
            if (order->Get(i) == o) return i;
        return -1;
    }
    static std::string Utf8(const Orvi::String* s) {
        std::string out;
        if (s) Orvi::ToUtf8(s, out);
        return out;
    }

    CNoteEditView* view_ = nullptr;
    // FontsComeFromTheRegistry points this at a form of its own for a while; the helpers follow
    // whichever form is set here.
    CNoteToolFormText* form_ = nullptr;
    ControlCore::CanvasHelper* canvas_ = nullptr;
};

TEST_F(TextFormTest, TheSizeBoxShowsTheCanvasSizeAtTheScale) {
    // The box shows the canvas size divided by this scale: 75 / 3 = 25. The ends of the box are 8
    // and 64, so 12 / 3 = 4 shows as 8 and 300 / 3 = 100 as 64.
    EXPECT_FLOAT_EQ(form_->GetSizeScale(), 3.0f);
    struct Row {
        float canvas;
        const char* shown;
    };
    // 25 is not a list entry but shown; beyond the box's range it is clamped.
    const Row rows[] = {{75, "25"}, {300, "64"}, {12, "8"}, {36, "12"}, {1e9f, "64"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.canvas);
        SetCanvasSize(row.canvas);
        form_->RefreshControls();
        EXPECT_EQ(SizeText(), QLatin1String(row.shown));
        // The clamping is for display only: the canvas keeps 300 while the box says 64.
        EXPECT_FLOAT_EQ(Canvas().size, row.canvas);
    }
    // Sizes the canvas itself refuses reach the form as the property panes' display message,
    // which shows them as the refresh does. A size that is 0 in display points leaves the box.
    const float before = Canvas().size;
    // Divided by 3 and cut to whole points, 2 and -1 come out as 0 just like 0 itself. The "64"
    // expected below is what the last row above left in the box.
    for (float zero : {0.0f, 2.0f, -1.0f}) {
        SCOPED_TRACE(zero);
        SendKavelMessage(form_, CNoteToolFormText::UM_SHOW_FONT_SIZE, 0, 0, QVariant(zero));
        EXPECT_EQ(SizeText(), QLatin1String("64"));
        EXPECT_FLOAT_EQ(Canvas().size, before);
    }
    // A negative display size is reset to 10 in the canvas.
    SendKavelMessage(form_, CNoteToolFormText::UM_SHOW_FONT_SIZE, 0, 0, QVariant(-3.0));
    // -3 / 3 = -1 is a whole negative size, unlike the -1 above. The 10 is stored as a canvas size
    // and is not multiplied by the scale.
    EXPECT_FLOAT_EQ(Canvas().size, 10.0f);
    EXPECT_FLOAT_EQ(form_->GetSetting().size, 10.0f);
}

TEST_F(TextFormTest, OnlyAWholeSizeTheBoxCanShowIsApplied) {
    // 30 canvas units at the scale of 3 are the 10 points that every refused entry below must fall
    // back to.
    SetCanvasSize(30);
    form_->RefreshControls();
    ASSERT_EQ(SizeText(), QLatin1String("10"));
    // Typed on the way to 12: nothing yet.
    for (const char* typed : {"1", "", "0", "007", "99999999999", "65"}) {
        SCOPED_TRACE(typed);
        // Each text fails in its own way: 1, 0 and 007 are below the smallest size of 8, the empty
        // text is no number, 99999999999 does not fit in 32 bits, and 65 is one above the largest
        // size.
        Type(QString::fromLatin1(typed));
        EXPECT_FLOAT_EQ(Canvas().size, 30.0f);
        // Leaving the box shows the size in force.
        EXPECT_EQ(SizeText(), QLatin1String("10"));
    }
    Type(QStringLiteral("12"));
    // 12 points at the scale of 3 are 36 canvas units.
    EXPECT_FLOAT_EQ(Canvas().size, 36.0f);
    EXPECT_EQ(SizeText(), QLatin1String("12"));
}

TEST_F(TextFormTest, AChosenSizeIsTheEntrysValue) {
    CSkinCombo* box = form_->GetSizeBox();
    // The 15th entry is 24.
    box->SelectIndex(14);
    // The index counts from 0, so 14 is the 15th entry, and its value 24 times 3 is 72. Taking the
    // index itself for the size would give 42.
    EXPECT_FLOAT_EQ(Canvas().size, 72.0f);
    EXPECT_EQ(box->GetText().trimmed(), QLatin1String("24"));
    // Switching modes and back shows it again.
    ASSERT_EQ(Dialog()->OnEditModeRequest(0, CNoteEditModeBar::kPen), 1);
    // Leaving text mode and coming back must not lose the size: it is kept in the canvas, and the
    // refresh reads it from there.
    ASSERT_EQ(Dialog()->OnEditModeRequest(0, CNoteEditModeBar::kText), 1);
    form_->RefreshControls();
    EXPECT_EQ(SizeText(), QLatin1String("24"));
}

TEST_F(TextFormTest, StylesToggleIntoTheCanvasAndFromTheEditorsKeys) {
    // The style is a set of bits: 1 bold, 2 italic, 4 underline. Starting from 0, bold gives 1,
    // underline makes it 5, bold again leaves 4, and the italic message brings it to 6.
    SetCanvas([](Orvi::OrviSettingTextInfo& t) { t.style = 0; });
    form_->RefreshControls();
    Press(CNoteToolFormText::IDC_BOLD);
    EXPECT_EQ(Canvas().style, 1);
    EXPECT_EQ(Checked(CNoteToolFormText::IDC_BOLD), 1);
    Press(CNoteToolFormText::IDC_UNDERLINE);
    EXPECT_EQ(Canvas().style, 5);
    Press(CNoteToolFormText::IDC_BOLD);
    EXPECT_EQ(Canvas().style, 4);
    EXPECT_EQ(Checked(CNoteToolFormText::IDC_BOLD), 0);
    // The editor's key through the subscription toggles italic; other values nothing.
    SendToSubscribedWindows(CNoteToolFormText::UM_TOGGLE_STYLE, 2, 1);
    EXPECT_EQ(Canvas().style, 6);
    // 8 is none of the three style bits, so the message has to leave the 6 as it is.
    SendToSubscribedWindows(CNoteToolFormText::UM_TOGGLE_STYLE, 8, 1);
    EXPECT_EQ(Canvas().style, 6);
}

TEST_F(TextFormTest, AnAlignmentAlreadyCheckedDoesNothing) {
    SetCanvas([](Orvi::OrviSettingTextInfo& t) { t.align = 0; });
    form_->RefreshControls();
    EXPECT_EQ(Checked(CNoteToolFormText::IDC_ALIGN_LEFT), 1);
    struct Row {
        int id;
        int align;
    };
    // The stored values do not follow the order of the buttons: centre is 2 and right is 1. Left
    // comes last because it is checked at the start, and pressing a checked button does nothing.
    const Row rows[] = {{CNoteToolFormText::IDC_ALIGN_CENTER, 2},
                        {CNoteToolFormText::IDC_ALIGN_RIGHT, 1},
                        {CNoteToolFormText::IDC_ALIGN_JUSTIFY, 3},
                        {CNoteToolFormText::IDC_ALIGN_LEFT, 0}};
    for (const Row& row : rows) {
        Press(row.id);
        EXPECT_EQ(Canvas().align, row.align);
        EXPECT_EQ(Checked(row.id), 1);
    }
    // The canvas changed behind the form: pressing the checked button writes nothing.
    SetCanvas([](Orvi::OrviSettingTextInfo& t) { t.align = 3; });
    // The form still has left checked, as it was not refreshed. Had the press written anything,
    // the canvas would now hold 0 and not 3.
    Press(CNoteToolFormText::IDC_ALIGN_LEFT);
    EXPECT_EQ(Canvas().align, 3);
}

TEST_F(TextFormTest, OnlyASelectedTextBoxEnablesFillLineAndOrder) {
    const int ids[] = {CNoteToolFormText::IDC_FILL_COLOR, CNoteToolFormText::IDC_LINE_COLOR,
                       CNoteToolFormText::IDC_BRING_FRONT, CNoteToolFormText::IDC_SEND_BACK};
    // State 1 comes at both ends, so the buttons are seen to go off and to come on again. State 2
    // turns them off just as 0 does.
    for (int state : {1, 0, 2, 1}) {
        SCOPED_TRACE(state);
        SendToSubscribedWindows(CNoteToolPane::UM_TEXT_OBJECT_STATE, state, 0);
        EXPECT_EQ(form_->GetTextObjectState(), state);
        for (int id : ids) EXPECT_EQ(form_->GetControl(id)->isEnabled(), state == 1);
    }
}

TEST_F(TextFormTest, ASelectedTextBoxGetsEveryChangeThroughTheConnector) {
    UseConnector();
    SetCanvas([](Orvi::OrviSettingTextInfo& t) {
        t.style = 0;
        t.align = 0;
        t.size = 30;
    });
    form_->RefreshControls();
    // Taken before the box is selected, since while the box's control is open the canvas's text
    // setting is not its own. For the same reason the comparison at the end waits for CloseBox.
    const Orvi::OrviSettingTextInfo before = Canvas();
    Orvi::ObjectTextBox* box = SelectBox();
    // Added after the box and so above it in the page's order, which gives the two order buttons
    // something to change.
    Orvi::ObjectBase* later = Add(Kind::TYPE_IMAGE, 1, {400, 400, 460, 460});
    SendToSubscribedWindows(CNoteToolPane::UM_TEXT_OBJECT_STATE, 1, 0);
    Press(CNoteToolFormText::IDC_BOLD);
    // Only the bold bit is tested, so other style bits the box may have do not matter.
    EXPECT_EQ(box->GetTextStyle() & 1, 1);
    Press(CNoteToolFormText::IDC_ALIGN_CENTER);
    EXPECT_EQ(static_cast<int>(box->GetTextAlignment()), 2);
    // The fifth entry is 12 points, 36 page units at the note's scale of 3.
    form_->GetSizeBox()->SelectIndex(4);
    EXPECT_FLOAT_EQ(box->GetFontSize(), 36.0f);
    Type(QStringLiteral("20"));
    // 20 points times the scale of 3 are 60 page units, the same conversion for a typed size as
    // for a chosen one.
    EXPECT_FLOAT_EQ(box->GetFontSize(), 60.0f);
    Press(CNoteToolFormText::IDC_BRING_FRONT);
    EXPECT_GT(OrderOf(box), OrderOf(later));
    Press(CNoteToolFormText::IDC_SEND_BACK);
    EXPECT_LT(OrderOf(box), OrderOf(later));
    // The press sets which colour the next palette report is for, so press and report have to stay
    // in pairs. The report's red sits in the low byte: 0xFF0000FF reaches the box as 0xFFFF0000.
    Press(CNoteToolFormText::IDC_TEXT_COLOR);
    form_->OnPaletteColorChanged(0xFF0000FFu);
    EXPECT_EQ(box->GetTextColor(), 0xFFFF0000u);
    Press(CNoteToolFormText::IDC_FILL_COLOR);
    form_->OnPaletteColorChanged(0xFF00FF00u);
    EXPECT_EQ(box->GetBackgroundColor(), 0xFF00FF00u);
    Press(CNoteToolFormText::IDC_LINE_COLOR);
    form_->OnPaletteColorChanged(0xFFFF0000u);
    EXPECT_EQ(box->GetLineBorderColor(), 0xFF0000FFu);
    // The line colour is still the target from the press above. The size goes to the connector
    // unscaled, and the colour set just before must survive it.
    form_->OnPaletteSizeChanged(20);
    INoteTextObjectConnector* connector = CNoteTextObjectConnector::Get();
    ASSERT_NE(connector, nullptr);
    EXPECT_EQ(connector->getLineSize(), 20);
    EXPECT_EQ(static_cast<uint32_t>(connector->getLineColor()), 0xFF0000FFu);
    // The canvas's own text setting is left alone.
    CloseBox();
    const Orvi::OrviSettingTextInfo after = Canvas();
    EXPECT_EQ(after.style, before.style);
    EXPECT_EQ(after.align, before.align);
    EXPECT_FLOAT_EQ(after.size, before.size);
    EXPECT_EQ(after.color, before.color);
}

TEST_F(TextFormTest, WithoutASelectedBoxTheCanvasTakesTheColours) {
    UseConnector();
    // A box on the page, not selected.
    Orvi::ObjectTextBox* box = SelectBox();
    // Selecting and then closing leaves a box on the page that is no longer selected, the one a
    // wrongly routed change would hit.
    CloseBox();
    const unsigned long color = box->GetTextColor();
    const unsigned long background = box->GetBackgroundColor();
    const int style = box->GetTextStyle();
    // States 0 and 2 must behave alike here: in both the canvas takes the change.
    for (int state : {0, 2}) {
        SCOPED_TRACE(state);
        SendToSubscribedWindows(CNoteToolPane::UM_TEXT_OBJECT_STATE, state, 0);
        Press(CNoteToolFormText::IDC_TEXT_COLOR);
        EXPECT_EQ(form_->GetColorTarget(), 1);
        // Palette words hold red in the low byte.
        form_->OnPaletteColorChanged(0xFF0000FFu | (static_cast<unsigned>(state) << 16));
        // The state is mixed into the blue byte so that the two rounds write different colours. In
        // state 2 the word 0xFF0200FF becomes 0xFFFF0002, and a value left over from state 0 would
        // not pass.
        EXPECT_EQ(Canvas().color, static_cast<int>(0xFFFF0000u | static_cast<unsigned>(state)));
        Press(CNoteToolFormText::IDC_FILL_COLOR);
        form_->OnPaletteColorChanged(0x80FF0000u);
        // The high colour byte of a palette word is blue, so 0x80FF0000 is stored as 0x800000FF
        // with its alpha kept.
        EXPECT_EQ(Canvas().backgroundColor, static_cast<int>(0x800000FFu));
        Press(CNoteToolFormText::IDC_BOLD);
        // The selected box kept its own.
        EXPECT_EQ(box->GetTextColor(), color);
        EXPECT_EQ(box->GetBackgroundColor(), background);
        EXPECT_EQ(box->GetTextStyle(), style);
    }
}

TEST_F(TextFormTest, AChangeWhileEditingGivesTheFocusBackToTheTextBox) {
    frame_->activateWindow();
    // Qt reports keyboard focus only in the active window, so without this wait the hasFocus
    // checks could fail for reasons unrelated to the form.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame_.get()));
    view_->Listeners().objectManager->openMainTextBox();
    Orvi::OrviControlTextBox* box = view_->GetCurrentTextBox();
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->GetTextBox(), nullptr);
    QLineEdit* sizeEdit = form_->GetSizeBox()->GetEditPart().GetEdit();
    // Editing: a change from the form returns the focus to the box.
    form_->SetTextObjectState(2);
    sizeEdit->setFocus();
    ASSERT_TRUE(sizeEdit->hasFocus());
    // The focus was put in the size box just before, so finding it in the text box now can only
    // come from this press.
    Press(CNoteToolFormText::IDC_BOLD);
    EXPECT_TRUE(box->GetTextBox()->hasFocus());
    // A colour change (focus 0) and any change in state 0 leave the focus where it is.
    sizeEdit->setFocus();
    Press(CNoteToolFormText::IDC_TEXT_COLOR);
    form_->OnPaletteColorChanged(0xFF0000FFu);
    EXPECT_TRUE(sizeEdit->hasFocus());
    // The text box is still open; it is the state that decides whether the form hands the focus
    // back.
    form_->SetTextObjectState(0);
    Press(CNoteToolFormText::IDC_ITALIC);
    EXPECT_TRUE(sizeEdit->hasFocus());
}

TEST_F(TextFormTest, OnceAControlOfTheFormHasDoneItsWorkTheKeysGoBackToTheEditedBox) {
    frame_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame_.get()));
    view_->Listeners().objectManager->openMainTextBox();
    Orvi::OrviControlTextBox* box = view_->GetCurrentTextBox();
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->GetTextBox(), nullptr);
    QLineEdit* sizeEdit = form_->GetSizeBox()->GetEditPart().GetEdit();
    // The palette chooses a colour while it runs, then closes.
    CNoteToolFormText::SetPaletteRunner(
        [](CNoteToolFormText& form, int, QPoint, int) { form.OnPaletteColorChanged(0xFF0000FFu); });
    // Each entry is one way to use the form, with a name for the trace. The lambdas capture by
    // reference and are run within this test only.
    const std::pair<const char*, std::function<void()>> uses[] = {
        {"text colour", [&] { Press(CNoteToolFormText::IDC_TEXT_COLOR); }},
        {"size from the list", [&] { form_->GetSizeBox()->SelectIndex(6); }},
        {"font from the list", [&] { form_->GetFontBox()->SelectIndex(0); }},
        {"line spacing", [&] { form_->OnLineSpaceChanged(1, 0.7f); }},
        {"alignment", [&] { Press(CNoteToolFormText::IDC_ALIGN_RIGHT); }},
        {"underline", [&] { Press(CNoteToolFormText::IDC_UNDERLINE); }},
    };
    for (const auto& [what, use] : uses) {
        SCOPED_TRACE(what);
        // State and focus are set anew for each entry, so that no entry can pass on the focus its
        // predecessor returned.
        form_->SetTextObjectState(2);
        sizeEdit->setFocus();
        ASSERT_TRUE(sizeEdit->hasFocus());
        use();
        // Events are run before the check, so a focus change that a control only queued counts as
        // well.
        QCoreApplication::processEvents();
        EXPECT_TRUE(box->GetTextBox()->hasFocus());
    }
    // Without a box being edited the focus stays where the user put it.
    form_->SetTextObjectState(0);
    // The box is still open from above, and state 0 alone must keep the form from taking the focus
    // away from the size box.
    sizeEdit->setFocus();
    Press(CNoteToolFormText::IDC_TEXT_COLOR);
    QCoreApplication::processEvents();
    EXPECT_TRUE(sizeEdit->hasFocus());
    // While the line-spacing pop-up shows, the focus is left to it.
    form_->SetTextObjectState(2);
    sizeEdit->setFocus();
    Press(CNoteToolFormText::IDC_LINE_SPACE);
    // The same call returned the focus in the table above. The difference is that the pop-up is
    // visible now.
    form_->OnLineSpaceChanged(1, 1.5f);
    QCoreApplication::processEvents();
    EXPECT_FALSE(box->GetTextBox()->hasFocus());
    form_->ClosePopups();
    // The runner is set for the class and would stay in force for later tests.
    CNoteToolFormText::SetPaletteRunner({});
}

TEST_F(TextFormTest, EachColourButtonOpensThePaletteForItsTarget) {
    struct Run {
        int target;
        QPoint at;
        int lineSize;
    };
    std::vector<Run> runs;
    // The runner writes into a local vector, so it is taken off again below before the vector goes
    // out of scope.
    CNoteToolFormText::SetPaletteRunner(
        [&runs](CNoteToolFormText&, int target, QPoint at, int lineSize) {
            runs.push_back({target, at, lineSize});
        });
    UseConnector();
    SelectBox();
    // The box's outline is 4 tenths wide.
    CNoteTextObjectConnector::Get()->setLineSize(4);
    Press(CNoteToolFormText::IDC_TEXT_COLOR);
    Press(CNoteToolFormText::IDC_FILL_COLOR);
    Press(CNoteToolFormText::IDC_LINE_COLOR);
    // With the lookup gone the box's outline is still 4 tenths wide, but the form cannot ask for
    // it, so the fourth run starts its slider at 0.
    CNoteTextObjectConnector::SetLookup({});
    Press(CNoteToolFormText::IDC_LINE_COLOR);
    CNoteToolFormText::SetPaletteRunner({});
    // This has to stop the test when it fails, because the loop reads two arrays of exactly four
    // entries by the same index.
    ASSERT_EQ(runs.size(), 4u);
    const int targets[] = {1, 2, 3, 3};
    // Only the line palette starts its slider at the connector's line size (0 without one).
    const int sizes[] = {0, 0, 4, 0};
    for (size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].target, targets[i]);
        EXPECT_EQ(runs[i].lineSize, sizes[i]);
    }
    QWidget* text = form_->GetControl(CNoteToolFormText::IDC_TEXT_COLOR);
    // Docked: at the button's left edge, three pixels above its bottom edge.
    EXPECT_EQ(runs[0].at, text->mapToGlobal(QPoint(0, text->height() - 3)));
}

TEST_F(TextFormTest, ALineColourWithoutAConnectorOnlyEnablesItsButton) {
    // State 0 disables the line button, which is the starting point for seeing the report enable
    // it.
    SendToSubscribedWindows(CNoteToolPane::UM_TEXT_OBJECT_STATE, 0, 0);
    QWidget* line = form_->GetControl(CNoteToolFormText::IDC_LINE_COLOR);
    ASSERT_FALSE(line->isEnabled());
    const auto* button = static_cast<CColorButton*>(line);
    const int swatch = button->m_clrSwatch;
    const Orvi::OrviSettingTextInfo before = Canvas();
    // Pressed through the command handler in spite of being disabled. The press only makes the
    // line colour the target, number 3.
    Press(CNoteToolFormText::IDC_LINE_COLOR);
    EXPECT_EQ(form_->GetColorTarget(), 3);
    form_->OnPaletteColorChanged(0xFF00FF00u);
    // The report turns the button on although nothing took the colour; the swatch and both canvas
    // colours stay as they were.
    EXPECT_TRUE(line->isEnabled());
    EXPECT_EQ(button->m_clrSwatch, swatch);
    EXPECT_EQ(Canvas().color, before.color);
    EXPECT_EQ(Canvas().backgroundColor, before.backgroundColor);
}

TEST_F(TextFormTest, TheDisplayMessagesChangeNoSetting) {
    // Known values are set first and compared at the end, so a display message that wrote to the
    // canvas would be found out whichever field it touched.
    SetCanvas([](Orvi::OrviSettingTextInfo& t) {
        t.style = 0;
        t.align = 0;
        t.size = 30;
        t.color = static_cast<int>(0xFF000000u);
    });
    form_->RefreshControls();
    const Orvi::OrviSettingTextInfo before = Canvas();
    // Here the second value says on or off, unlike the toggle message, so showing the same style
    // twice would not flip the button.
    SendToSubscribedWindows(CNoteToolFormText::UM_SHOW_STYLE, 1, 1);
    EXPECT_EQ(Checked(CNoteToolFormText::IDC_BOLD), 1);
    SendToSubscribedWindows(CNoteToolFormText::UM_SHOW_STYLE, 1, 0);
    EXPECT_EQ(Checked(CNoteToolFormText::IDC_BOLD), 0);
    SendToSubscribedWindows(CNoteToolFormText::UM_SHOW_STYLE, 8, 1);
    SendToSubscribedWindows(CNoteToolFormText::UM_SHOW_ALIGN, 2, 0);
    EXPECT_EQ(Checked(CNoteToolFormText::IDC_ALIGN_CENTER), 1);
    // There is no alignment 7, so the button checked before stays checked.
    SendToSubscribedWindows(CNoteToolFormText::UM_SHOW_ALIGN, 7, 0);
    EXPECT_EQ(Checked(CNoteToolFormText::IDC_ALIGN_CENTER), 1);
    for (QObject* target : {static_cast<QObject*>(form_)}) {
        SendKavelMessage(target, CNoteToolFormText::UM_SHOW_FONT_SIZE, 0, 0, QVariant(75.0));
        EXPECT_EQ(SizeText(), QLatin1String("25"));
        SendKavelMessage(target, CNoteToolFormText::UM_SHOW_FONT_SIZE, 0, 0,
                         QVariant(std::nan("")));
        // NaN is no size to show, so the box keeps the 25 of the message before.
        EXPECT_EQ(SizeText(), QLatin1String("25"));
        // A font not installed is drawn with the system's sans-serif family: the box names it
        // (as fontconfig answers for the generic name); no name shows none.
        for (const QString& missing :
             {QStringLiteral("no such font"), QString(10240, QLatin1Char('x'))}) {
            SendKavelMessage(target, CNoteToolFormText::UM_SHOW_FONT_NAME, 0, 0, QVariant(missing));
            EXPECT_EQ(form_->GetFontBox()->GetText(), SansSerifFamily());
        }
        SendKavelMessage(target, CNoteToolFormText::UM_SHOW_FONT_NAME, 0, 0, QVariant(QString()));
        EXPECT_TRUE(form_->GetFontBox()->GetText().isEmpty());
    }
    // These messages carry the colour as 0xAARRGGBB and not as a palette word, so red arrives in
    // the third byte and the swatch is the value without its alpha.
    SendToSubscribedWindows(CNoteToolFormText::UM_SHOW_TEXT_COLOR, 0xFFFF0000, 0);
    EXPECT_EQ(static_cast<CColorButton*>(form_->GetControl(CNoteToolFormText::IDC_TEXT_COLOR))
                  ->m_clrSwatch,
              0xFF0000);
    SendToSubscribedWindows(CNoteToolFormText::UM_SHOW_FILL_COLOR, 0xFF00FF00, 0);
    SendToSubscribedWindows(CNoteToolFormText::UM_SHOW_LINE_COLOR, 0xFF0000FF, 0);
    const Orvi::OrviSettingTextInfo after = Canvas();
    EXPECT_EQ(after.style, before.style);
    EXPECT_EQ(after.align, before.align);
    EXPECT_FLOAT_EQ(after.size, before.size);
    EXPECT_EQ(after.color, before.color);
    EXPECT_EQ(after.backgroundColor, before.backgroundColor);
}

TEST_F(TextFormTest, ClosingWithTheLineSpacingPopupHiddenClosesOnlyTheLists) {
    CSkinCombo* box = form_->GetFontBox();
    box->ToggleList();
    ASSERT_TRUE(box->GetPopup().isVisible());
    ASSERT_FALSE(form_->GetLineSpaceDlg()->isVisible());
    // A mark set on the hidden pop-up. Closing the pop-up resets it to 0, as the next test shows,
    // so a 1 at the end proves that it was not touched.
    form_->GetLineSpaceDlg()->SetListOpen(1);
    SendKavelMessage(form_, CNoteToolFormText::UM_CLOSE_POPUPS, 0, 0);
    EXPECT_FALSE(box->GetPopup().isVisible());
    EXPECT_EQ(box->m_nOpen, 0);
    EXPECT_FALSE(form_->GetLineSpaceDlg()->isVisible());
    // The hidden pop-up was left alone.
    EXPECT_EQ(form_->GetLineSpaceDlg()->GetListOpen(), 1);
}

TEST_F(TextFormTest, ClosingWithTheLineSpacingPopupShownClosesItAndItsLists) {
    Press(CNoteToolFormText::IDC_LINE_SPACE);
    CNoteLineSpaceDlg* dlg = form_->GetLineSpaceDlg();
    ASSERT_TRUE(dlg->isVisible());
    // Opens a list inside the pop-up, so that closing has two levels to take down.
    dlg->OnClickedLineSpaceFixedBtn();
    ASSERT_TRUE(dlg->GetFixedList().isVisible());
    SendKavelMessage(form_, CNoteToolFormText::UM_CLOSE_POPUPS, 0, 0);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_FALSE(dlg->GetFixedList().isVisible());
    EXPECT_FALSE(dlg->GetMagnificationList().isVisible());
    // The mark must be cleared along with the lists, or the pop-up would count a list as open the
    // next time it is shown.
    EXPECT_EQ(dlg->GetListOpen(), 0);
}

TEST_F(TextFormTest, TheLineSpacingPopupTakesAndGivesDisplayValues) {
    SetCanvas([](Orvi::OrviSettingTextInfo& t) {
        t.size = 36;
        t.lineSpacingType = 0;
        t.lineSpacing = 72;
    });
    form_->RefreshControls();
    Press(CNoteToolFormText::IDC_LINE_SPACE);
    CNoteLineSpaceDlg* dlg = form_->GetLineSpaceDlg();
    ASSERT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->GetType(), 0);
    // Fixed spacing is a length and is shown divided by the scale, 72 / 3 = 24, just as the font
    // size is 36 / 3 = 12.
    EXPECT_FLOAT_EQ(dlg->GetValue(), 24.0f);
    EXPECT_FLOAT_EQ(dlg->GetFontSize(), 12.0f);
    QWidget* button = form_->GetControl(CNoteToolFormText::IDC_LINE_SPACE);
    const QPoint corner = button->mapToGlobal(QPoint(0, button->height() + 1));
    EXPECT_EQ(dlg->geometry().size(), QSize(149, 54));
    // The pop-up starts one pixel below the button; only its top edge is compared.
    EXPECT_EQ(dlg->geometry().top(), corner.y());
    // Switching to magnification reports 2.0, which the canvas takes unscaled.
    dlg->OnClickedLineSpaceMagnificationBtn();
    // The fixed 24 over the font size of 12 gives the factor 2.0. A factor is no length, so it
    // goes to the canvas without the scale of 3.
    EXPECT_EQ(Canvas().lineSpacingType, 1);
    EXPECT_FLOAT_EQ(Canvas().lineSpacing, 2.0f);
    // A fixed choice is scaled.
    form_->OnLineSpaceChanged(0, 6);
    EXPECT_EQ(Canvas().lineSpacingType, 0);
    // 6 points of fixed spacing times the scale of 3 are 18 canvas units.
    EXPECT_FLOAT_EQ(Canvas().lineSpacing, 18.0f);
    // Pressed again it hides.
    Press(CNoteToolFormText::IDC_LINE_SPACE);
    EXPECT_FALSE(dlg->isVisible());
}

TEST_F(TextFormTest, FontsComeFromTheRegistry) {
    // A registry of one font (a DejaVu face standing in for it), read by a form made now.
    const std::filesystem::path sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    // The font has to be installed at this path; without it the test stops here, before any font
    // folder is changed.
    ASSERT_TRUE(std::filesystem::exists(sans));
    kavel_test::TempDir fonts;
    const std::string sdk = fonts.path() + "/OrviFonts";
    std::filesystem::create_directories(sdk);
    std::filesystem::create_directories(fonts.path() + "/fonts");
    std::filesystem::copy_file(sans, sdk + "/Arial.ttf");
    // Both folders are settings of the whole program. They must be in place before the form below
    // is created, as it fills its list from the registry then.
    Orvi::OrviFont::SetSdkFontFolder(sdk.c_str());
    Orvi::OrviFont::SetApplicationFontFolder((fonts.path() + "/fonts").c_str());
    // Puts the folders back and rebuilds the registry however the test ends, also when an ASSERT
    // leaves it early. Being declared after the temporary folder and before the form, it runs once
    // the form is gone and while the folder still exists.
    struct Restore {
        ~Restore() {
            Orvi::OrviFont::SetSdkFontFolder(nullptr);
            Orvi::OrviFont::SetApplicationFontFolder(nullptr);
            AppFont::construct();
        }
    } restore;
    // The fixture's form was made before the folders changed, so a new one is needed. The helpers
    // work through form_, which is pointed at it.
    CNoteToolFormText own;
    form_ = &own;
    UseConnector();
    CSkinCombo* box = form_->GetFontBox();
    Orvi::List* registry = AppFont::getFontList();
    ASSERT_NE(registry, nullptr);
    ASSERT_EQ(box->GetList().count(), registry->GetCount());
    ASSERT_GT(box->GetList().count(), 0);
    // A font has two names here, the registry's key and the name shown in the list. What the form
    // writes depends on where the change goes, so both are kept.
    const QString key = stringToCString(AppFont::getFontName(0));
    const QString display = box->GetList().item(0)->text();
    // States 0 and 2 write the canvas font name; state 1 gives the connector the display name.
    SetCanvas([](Orvi::OrviSettingTextInfo& t) { t.font->Set("no such font"); });
    box->SelectIndex(0);
    // The canvas was given another name just before, so finding the key there shows that the
    // choice was written even though the list has a single font.
    EXPECT_EQ(stringToCString(Canvas().font), key);
    SetCanvas([](Orvi::OrviSettingTextInfo& t) { t.font->Set("no such font"); });
    Orvi::ObjectTextBox* selected = SelectBox();
    form_->SetTextObjectState(1);
    box->SelectIndex(0);
    EXPECT_EQ(QString::fromStdString(Utf8(selected->GetFont())), display);
    CloseBox();
    // The choice made in state 1 went to the box alone; the name planted in the canvas is still
    // there.
    EXPECT_EQ(stringToCString(Canvas().font), QLatin1String("no such font"));
    // The box shows the display name of a known font, and for any other the family the canvas
    // draws it with: the system's sans-serif.
    SetCanvas([](Orvi::OrviSettingTextInfo& t) { t.font->Set(""); });
    form_->RefreshControls();
    EXPECT_EQ(box->GetText(), SansSerifFamily());
    // SetCanvas takes no lambda with captures, so the setting is built in place here to get the
    // key into it.
    canvas_->setTextSettingInfo([&] {
        Orvi::OrviSettingTextInfo info = Canvas();
        info.font->Set(key.toUtf8().constData());
        return info;
    }());
    form_->RefreshControls();
    EXPECT_EQ(box->GetText(), display);
    // A very long unknown name must take the same path as a short one and end at the sans-serif
    // family.
    const std::string longName(10240, 'x');
    Orvi::OrviSettingTextInfo info = Canvas();
    info.font->Set(longName.c_str());
    canvas_->setTextSettingInfo(info);
    form_->RefreshControls();
    EXPECT_EQ(box->GetText(), SansSerifFamily());
    // The local form is destroyed on leaving the test, before TearDown runs, so the fixture must
    // not go on pointing at it.
    form_ = nullptr;
}

TEST(TextFormScale, ADensityThatWouldDivideByNothingCountsAsTheDefault) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Zero, NaN, infinity, a negative value and a fraction below 1 all fall back to 3, because the
    // form divides canvas sizes by the result. From 1 upwards the density is used as it is, with
    // its fraction: 2.5 stays 2.5.
    const std::pair<float, float> rows[] = {{0, 3},  {0.5f, 3}, {nan, 3},     {inf, 3},
                                            {-2, 3}, {1, 1},    {2.5f, 2.5f}, {3, 3}};
    for (const auto& [density, scale] : rows)
        EXPECT_FLOAT_EQ(CNoteToolFormText::SizeScaleOf(density), scale) << density;
}

TEST(TextFormColours, PaletteWordsAndArgbConvertBothWays) {
    // The conversion swaps the red and blue bytes and leaves alpha and green in place: 80 33 22 11
    // becomes 80 11 22 33. Swapping twice gives the start again, which is why the same pair of
    // numbers serves both directions.
    EXPECT_EQ(CNoteToolFormText::WordToArgb(0x80332211u), static_cast<int>(0x80112233u));
    EXPECT_EQ(CNoteToolFormText::ArgbToWord(static_cast<int>(0x80112233u)), 0x80332211u);
    // 0 stands for no colour and must stay 0, with no alpha added on the way.
    EXPECT_EQ(CNoteToolFormText::WordToArgb(0), 0);
}

}  // namespace
