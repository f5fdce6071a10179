// The Toolbox over real notes: the layout of each edit mode, mode changes and their refusals, the
// floating pane's heights, the pop-up close on hiding, the text-object state and the scroll bar.

#include "NoteToolPane.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <climits>

#include "CanvasHelper/CanvasHelper.h"
#include "Common/ColorButton.h"
#include "Common/ComboBoxEdit.h"
#include "Common/RegisteredWindow.h"
#include "Note/NoteToolDlg.h"
#include "Note/NoteToolFormSelection.h"
#include "Note/NoteToolFormText.h"
#include "NoteHelper/NoteHelper.h"
#include "ToolPaneTestRig.h"

namespace {

using tool_pane_test::MessageLog;
using tool_pane_test::ToolPaneTest;

struct LayoutRow {
    int mode;
    QRect form;
    int barTop;
    int floating;
    int canvasMode;
};
// In the order the test asks for them (pen last: it is the starting mode).
const LayoutRow kLayouts[] = {
    {1, QRect(10, 60, 182, 153), 193, 228, ControlCore::CanvasHelper::kModeText},
    {2, QRect(10, 69, 182, 154), 193, 228, ControlCore::CanvasHelper::kModeRemover},
    {3, QRect(10, 62, 182, 69), 131, 166, ControlCore::CanvasHelper::kModeSelection},
    {0, QRect(0, 64, 202, 316), 380, 415, ControlCore::CanvasHelper::kModePen},
};

int VisibleForms(const CNoteToolDlg* dlg) {
    int visible = 0;
    for (int mode = 0; mode < 4; ++mode) visible += dlg->GetForm(mode)->isVisibleTo(dlg) ? 1 : 0;
    return visible;
}

int CheckedButtons(const CNoteToolDlg* dlg) {
    int checked = 0;
    for (int mode = 0; mode < 4; ++mode) checked += dlg->GetModeBar()->GetButton(mode)->m_bChecked;
    return checked;
}

TEST_F(ToolPaneTest, EachModeHasItsFormBarAndFloatingHeight) {
    CNoteEditView* view = Open("layout.kvx", 1);
    ASSERT_NE(view, nullptr);
    ControlCore::NoteHelper* note = view->GetNoteHelper();
    Float();
    CNoteToolDlg* dlg = Dialog();
    for (const LayoutRow& row : kLayouts) {
        SCOPED_TRACE(row.mode);
        EXPECT_EQ(SendKavelMessage(dlg, CNoteToolDlg::UM_EDIT_MODE_REQUEST, 0, row.mode), 1);
        // The pane's height follows once the queue runs.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(note->getCanvasMode(), row.canvasMode);
        EXPECT_EQ(dlg->size(), QSize(202, 415));
        EXPECT_EQ(dlg->GetForm(row.mode)->geometry(), row.form);
        EXPECT_TRUE(dlg->GetForm(row.mode)->isVisibleTo(dlg));
        EXPECT_EQ(VisibleForms(dlg), 1);
        EXPECT_EQ(dlg->GetModeBar()->geometry(), QRect(17, 32, 168, 27));
        EXPECT_EQ(Bar()->geometry(), QRect(17, row.barTop, 168, 27));
        EXPECT_EQ(dlg->GetModeBar()->GetEditMode(), row.mode);
        EXPECT_EQ(dlg->GetModeBar()->GetButton(row.mode)->m_bChecked, 1);
        EXPECT_EQ(pane_->GetFloatingClientHeight(), row.floating);
        EXPECT_EQ(pane_->height(), row.floating + CNoteToolPane::kFloatingFrame);
        // The floating frame cannot resize the pane.
        EXPECT_EQ(pane_->minimumHeight(), pane_->maximumHeight());
        // The canvas read back gives the same mode.
        EXPECT_EQ(CNoteToolDlg::GetFormModeFromCanvas(), row.mode);
    }
    // The width is fixed whether docked or floating.
    EXPECT_EQ(pane_->minimumWidth(), CNoteToolPane::kWidth);
    EXPECT_EQ(pane_->maximumWidth(), CNoteToolPane::kWidth);
}

TEST_F(ToolPaneTest, PenToSelectionWhileFloatingShrinksThePaneAndBackRestoresIt) {
    ASSERT_NE(Open("float.kvx", 1), nullptr);
    Float();
    ASSERT_EQ(Dialog()->OnEditModeRequest(0, CNoteEditModeBar::kSelection), 1);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(pane_->GetFloatingClientHeight(), 166);
    EXPECT_EQ(pane_->height(), 191);
    ASSERT_EQ(Dialog()->OnEditModeRequest(0, CNoteEditModeBar::kPen), 1);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(pane_->GetFloatingClientHeight(), 415);
    EXPECT_EQ(pane_->height(), 440);
    // Docked again, the dock decides the height.
    pane_->setFloating(false);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(pane_->minimumHeight(), 0);
}

TEST_F(ToolPaneTest, TheCurrentModeAskedAgainIsRefusedAndSendsNothing) {
    ASSERT_NE(Open("again.kvx", 1), nullptr);
    ASSERT_NE(child_, nullptr);
    MessageLog log;
    EXPECT_EQ(SendKavelMessage(Dialog(), CNoteToolDlg::UM_EDIT_MODE_REQUEST, 0, 0), 0);
    EXPECT_TRUE(log.IdsTo(child_.data(), {1140, 1206}).empty());
    // A new mode: the editor pane is activated first, then the canvas mode changes.
    EXPECT_EQ(SendKavelMessage(Dialog(), CNoteToolDlg::UM_EDIT_MODE_REQUEST, 0, 2), 1);
    EXPECT_EQ(log.IdsTo(child_.data(), {1140, 1206}), (std::vector<int>{1140, 1206}));
    const auto modes = log.Of(1206);
    ASSERT_FALSE(modes.empty());
    EXPECT_EQ(modes.front().lParam, 2);
}

TEST_F(ToolPaneTest, ThePageGridRefusesEveryModeChange) {
    CNoteEditView* view = Open("grid.kvx", 1);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(child_, nullptr);
    SendKavelMessage(child_.data(), 1139, 2, 0);
    ASSERT_EQ(view->GetDocument().GetViewMode(), 2);
    MessageLog log;
    for (int mode : {1, 2, 3}) EXPECT_EQ(Dialog()->OnEditModeRequest(0, mode), 0) << mode;
    EXPECT_TRUE(log.IdsTo(child_.data(), {1140, 1206}).empty());
    EXPECT_EQ(Dialog()->GetModeBar()->GetEditMode(), 0);
    EXPECT_EQ(view->GetNoteHelper()->getCanvasMode(), ControlCore::CanvasHelper::kModePen);
}

TEST_F(ToolPaneTest, ModesOutsideTheFourAreRefused) {
    ASSERT_NE(Open("bad.kvx", 1), nullptr);
    ASSERT_EQ(Dialog()->OnEditModeRequest(0, CNoteEditModeBar::kText), 1);
    MessageLog log;
    for (intptr_t mode : {intptr_t{-1}, intptr_t{4}, intptr_t{INT_MAX}, intptr_t{INT64_MAX}}) {
        EXPECT_EQ(SendKavelMessage(Dialog(), CNoteToolDlg::UM_EDIT_MODE_REQUEST, 0, mode), 0)
            << mode;
    }
    EXPECT_TRUE(log.IdsTo(child_.data(), {1140, 1206}).empty());
    EXPECT_EQ(Dialog()->GetModeBar()->GetEditMode(), CNoteEditModeBar::kText);
    EXPECT_TRUE(Dialog()->GetForm(CNoteEditModeBar::kText)->isVisibleTo(Dialog()));
    EXPECT_EQ(VisibleForms(Dialog()), 1);
}

TEST_F(ToolPaneTest, WithoutANoteEveryFormHidesNoModeIsMarkedAndTheFloatingHeightStays) {
    ASSERT_NE(Open("gone.kvx", 1), nullptr);
    Float();
    ASSERT_EQ(Dialog()->OnEditModeRequest(0, CNoteEditModeBar::kSelection), 1);
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(pane_->height(), 191);
    ASSERT_TRUE(CloseNote());
    ASSERT_EQ(CNoteActiveNote::GetActiveNoteHelper(), nullptr);
    // The frame's activation message: the form of the mode, then the layout.
    EXPECT_EQ(SendKavelMessage(pane_, CNoteToolPane::UM_ENSURE_TOOL_PANE, 0, 0), 1);
    EXPECT_EQ(SendKavelMessage(pane_, CNoteToolPane::UM_REFRESH_PANE, 0, 0), 1);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(VisibleForms(Dialog()), 0);
    EXPECT_EQ(CheckedButtons(Dialog()), 0);
    EXPECT_EQ(Bar()->geometry(), QRect(17, 380, 168, 27));
    EXPECT_EQ(pane_->height(), 191);
    EXPECT_EQ(Dialog()->OnEditModeRequest(0, CNoteEditModeBar::kPen), 0);
}

TEST_F(ToolPaneTest, ActivatingANoteShowsTheFormOfItsCanvasMode) {
    CNoteEditView* view = Open("active.kvx", 1);
    ASSERT_NE(view, nullptr);
    view->GetNoteHelper()->setCanvasMode(ControlCore::CanvasHelper::kModeRemover);
    EXPECT_EQ(SendKavelMessage(pane_, CNoteToolPane::UM_ENSURE_TOOL_PANE, 0, 0), 1);
    EXPECT_TRUE(Dialog()->GetForm(CNoteEditModeBar::kEraser)->isVisibleTo(Dialog()));
    EXPECT_EQ(VisibleForms(Dialog()), 1);
    EXPECT_EQ(Dialog()->GetModeBar()->GetEditMode(), CNoteEditModeBar::kEraser);
    EXPECT_EQ(Bar()->geometry(), QRect(17, 193, 168, 27));
}

TEST_F(ToolPaneTest, HidingThePaneClosesThePopUpsOfEveryDescendant) {
    ASSERT_NE(Open("hide.kvx", 1), nullptr);
    Float();
    ASSERT_EQ(Dialog()->OnEditModeRequest(0, CNoteEditModeBar::kSelection), 1);
    QCoreApplication::sendPostedEvents();
    const QList<QWidget*> descendants = Dialog()->findChildren<QWidget*>();
    ASSERT_TRUE(descendants.contains(Dialog()->GetForm(CNoteEditModeBar::kPen)));
    MessageLog log;
    pane_->hide();
    for (QWidget* w : descendants) {
        int closes = 0;
        for (const auto& e : log.To(w)) closes += e.message == CNoteToolPane::UM_CLOSE_POPUPS;
        EXPECT_EQ(closes, 1) << w->objectName().toStdString();
    }
    // The hidden floating pane returns to the pen mode's height.
    EXPECT_EQ(pane_->GetFloatingClientHeight(), 415);
    EXPECT_EQ(pane_->height(), 440);
}

TEST_F(ToolPaneTest, AHiddenPaneMakesItsDialogOnlyForTheFirstMessageOfItsForms) {
    QPointer<CNoteToolPane> other = MakeNoteToolPane(*frame_, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    other->hide();
    QCoreApplication::sendPostedEvents();
    // Made with the frame and never shown: no dialog, and the undo state is the note window's.
    EXPECT_FALSE(other->HasToolDialog());
    EXPECT_EQ(other->findChildren<CNoteToolDlg*>().size(), 0);
    CCmdUI undo(ID_TB_UNDO);
    EXPECT_FALSE(other->OnUpdateCommand(undo));
    // Messages of the pane's own change no dialog.
    EXPECT_EQ(SendKavelMessage(other, CNoteToolPane::UM_REFRESH_PANE, 0, 0), 1);
    EXPECT_FALSE(other->HasToolDialog());
    // The editor's message for the selection form makes the dialog and reaches the form.
    SendToSubscribedWindows(CNoteToolFormSelection::UM_SELECTION_LINE_COLOR,
                            static_cast<intptr_t>(0x80FF0000u), 0);
    ASSERT_TRUE(other->HasToolDialog());
    CNoteToolDlg* dialog = other->GetToolDialog();
    EXPECT_EQ(other->findChildren<CNoteToolDlg*>().size(), 1);
    auto* selection =
        static_cast<CNoteToolFormSelection*>(dialog->GetForm(CNoteEditModeBar::kSelection));
    CColorButton* line = selection->GetColorButton(32947);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->m_nAlpha, 0x80);
    EXPECT_EQ(line->m_clrSwatch, 0xFF0000);
    // A property pane's text value reaches the text form.
    auto* text = static_cast<CNoteToolFormText*>(dialog->GetForm(CNoteEditModeBar::kText));
    SendToSubscribedWindows(CNoteToolFormText::UM_SHOW_FONT_SIZE, 0, 0, QVariant(75.0));
    EXPECT_EQ(text->GetSizeBox()->GetEditPart().GetEdit()->text(), QLatin1String("25"));
    // Made hidden inside the hidden pane, below its scroll bar; shown with the pane.
    EXPECT_FALSE(dialog->isVisibleTo(other));
    // Later messages reach the same dialog; none is made again.
    SendToSubscribedWindows(CNoteToolFormSelection::UM_SELECTION_LINE_COLOR,
                            static_cast<intptr_t>(0xFF00FF00u), 0);
    EXPECT_EQ(other->GetToolDialog(), dialog);
    EXPECT_EQ(line->m_clrSwatch, 0x00FF00);
    other->show();
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(dialog->isVisibleTo(other));
    delete other.data();
}

TEST_F(ToolPaneTest, ShowingAPaneMakesItsDialog) {
    QPointer<CNoteToolPane> other = MakeNoteToolPane(*frame_, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    other->hide();
    QCoreApplication::sendPostedEvents();
    ASSERT_FALSE(other->HasToolDialog());
    other->show();
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(other->HasToolDialog());
    EXPECT_TRUE(other->GetToolDialog()->isVisibleTo(other));
    delete other.data();
}

TEST_F(ToolPaneTest, TheTextObjectStateReachesTheTextFormOnly) {
    ASSERT_NE(Open("text.kvx", 1), nullptr);
    ASSERT_EQ(Dialog()->OnEditModeRequest(0, CNoteEditModeBar::kText), 1);
    // Through the subscription, as the note window relays the editor's state.
    SendToSubscribedWindows(CNoteToolPane::UM_TEXT_OBJECT_STATE, 2, 0);
    EXPECT_EQ(Dialog()->GetTextObjectState(), 2);
    // A flag from elsewhere, and states the form does not know, leave it.
    EXPECT_EQ(SendKavelMessage(pane_, CNoteToolPane::UM_TEXT_OBJECT_STATE, 1, 1), 1);
    EXPECT_EQ(SendKavelMessage(pane_, CNoteToolPane::UM_TEXT_OBJECT_STATE, 7, 0), 1);
    EXPECT_EQ(SendKavelMessage(pane_, CNoteToolPane::UM_TEXT_OBJECT_STATE, -1, 0), 1);
    EXPECT_EQ(Dialog()->GetTextObjectState(), 2);
    // Showing the text form again starts it from no text object.
    EXPECT_EQ(SendKavelMessage(pane_, CNoteToolPane::UM_ENSURE_TOOL_PANE, 0, 0), 1);
    EXPECT_EQ(Dialog()->GetTextObjectState(), 0);
    // In the selection mode the text form hears nothing.
    ASSERT_EQ(Dialog()->OnEditModeRequest(0, CNoteEditModeBar::kSelection), 1);
    EXPECT_EQ(SendKavelMessage(pane_, CNoteToolPane::UM_TEXT_OBJECT_STATE, 1, 0), 1);
    EXPECT_EQ(Dialog()->GetTextObjectState(), 0);
}

TEST_F(ToolPaneTest, ThePenChangeShowsOnThePenButton) {
    EXPECT_EQ(SendKavelMessage(Dialog(), CNoteToolDlg::UM_PEN_CHANGED, 0, 4), 1);
    EXPECT_EQ(Dialog()->GetModeBar()->GetPen(), 4);
    EXPECT_EQ(SendKavelMessage(Dialog(), CNoteToolDlg::UM_PEN_CHANGED, 0, -3), 1);
    EXPECT_EQ(SendKavelMessage(Dialog(), CNoteToolDlg::UM_PEN_CHANGED, 0, INT64_MAX), 1);
    EXPECT_EQ(Dialog()->GetModeBar()->GetPen(), 4);
}

struct ScrollRow {
    int code;
    int track;
    int position;
};
// From position 0, one after the other; the dialog moves up 4 pixels a step (415 / 100).
const ScrollRow kScrolls[] = {
    {CNoteToolPane::SB_LINEUP, 0, 0},
    {CNoteToolPane::SB_LINEDOWN, 0, 1},
    {CNoteToolPane::SB_PAGEDOWN, 0, 11},
    {CNoteToolPane::SB_PAGEUP, 0, 1},
    {CNoteToolPane::SB_THUMBTRACK, 60, 60},
    {CNoteToolPane::SB_THUMBTRACK, 500, 100},
    {CNoteToolPane::SB_PAGEDOWN, 0, 100},
    {4, 20, 100},
    {8, 0, 100},
    {CNoteToolPane::SB_THUMBTRACK, -9, 0},
    {-1, 0, 0},
};

TEST_F(ToolPaneTest, EveryScrollCodeOnAPaneOnePixelHigh) {
    ASSERT_NE(Open("scroll.kvx", 1), nullptr);
    Float();
    pane_->setFixedHeight(1);
    QCoreApplication::sendPostedEvents();
    for (const ScrollRow& row : kScrolls) {
        SCOPED_TRACE(row.code);
        pane_->OnVScroll(row.code, row.track);
        EXPECT_EQ(pane_->GetScrollBar()->value(), row.position);
        EXPECT_EQ(Dialog()->y(), -row.position * 4);
        EXPECT_EQ(Dialog()->size(), QSize(202, 415));
    }
}

}  // namespace
