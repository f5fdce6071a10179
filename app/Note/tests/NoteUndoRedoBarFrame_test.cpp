// The undo, redo and insert bar in the main frame: Insert > Image reaches the note's editor,
// which puts the picture on its page, and the toolbar's undo and redo ask the bar on the frame's
// command route.

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <string>
#include <vector>

#include "CommandRoute.h"
#include "Common/SelectButton.h"
#include "Note/NoteColorPaletteRunners.h"
#include "Note/NoteUndoRedoBar.h"
#include "NoteHelper/NoteHelper.h"
#include "NoteToolPane.h"
#include "ObjectConfigSpec/ObjectConfigSpec.h"
#include "ToolPaneTestRig.h"
#include "kavel_test/TempDir.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectList.h"
#include "orvi/OrviView.h"
#include "orvi/PageDoc.h"

namespace {

using tool_pane_test::MessageLog;
using tool_pane_test::ToolPaneTest;

// The pictures inserted from files on the current page.
int PicturesOn(ControlCore::NoteHelper* note) {
    Orvi::PageDoc* page = note->getCurrentPageDoc();
    if (page == nullptr) return -1;
    const Orvi::ObjectList* list = page->GetObjectList();
    int pictures = 0;
    for (int i = 0; list != nullptr && i < list->GetCount(); ++i) {
        if (getObjectType(list->Get(i)) == OBJECT_TYPE_PLAIN_IMAGE) ++pictures;
    }
    return pictures;
}

using InsertImageTest = ToolPaneTest;

TEST_F(InsertImageTest, TheInsertMenusImageEntryPutsTheChosenPictureOnThePage) {
    kavel_test::TempDir folder;
    const QString png = QString::fromStdString(folder.path() + "/red.png");
    QImage picture(40, 30, QImage::Format_ARGB32);
    picture.fill(QColor(220, 30, 30));
    ASSERT_TRUE(picture.save(png));
    CNoteEditView* view = Open("insert.kvx", 1);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
    ControlCore::NoteHelper* note = view->GetNoteHelper();
    ASSERT_EQ(PicturesOn(note), 0);

    dialogs_->menuAnswer = CNoteUndoRedoBar::ID_INSERT_IMAGE;
    dialogs_->files.push_back(QStringList{png});
    MessageLog log;
    Bar()->GetButton(CNoteUndoRedoBar::kInsertId)->click();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(log.IdsTo(view, {CNoteUndoRedoBar::UM_INSERT_IMAGES}),
              std::vector<int>{CNoteUndoRedoBar::UM_INSERT_IMAGES});
    EXPECT_EQ(PicturesOn(note), 1);
    EXPECT_TRUE(note->isUndoable());

    // A file that is no picture inserts nothing.
    const QString text = QString::fromStdString(folder.path() + "/notes.png");
    {
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
    }
    dialogs_->files.push_back(QStringList{text});
    Bar()->GetButton(CNoteUndoRedoBar::kInsertId)->click();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(PicturesOn(note), 1);
}

// The frame's own Toolbox, as the program makes it.
class ToolbarUndoRouteTest : public editor_test::EditorTest {
protected:
    void SetUp() override {
        dialogs_ = std::make_shared<tool_pane_test::ScriptedDialogs>();
        choosers_ = std::make_shared<tool_pane_test::RecordingChoosers>();
        parts_.makeToolPane = [this](CMainFrame& frame) -> QDockWidget* {
            pane_ = MakeNoteToolPane(frame, dialogs_, choosers_);
            return pane_.data();
        };
        EditorTest::SetUp();
        RemoveNoteColorPaletteRunners();
        ASSERT_NE(pane_, nullptr);
        ASSERT_EQ(frame_->GetToolPane(), pane_.data());
    }
    void TearDown() override {
        EditorTest::TearDown();
        RemoveNoteColorPaletteRunners();
        CNoteActiveNote::SetActiveChildLookup({});
    }
    CNoteUndoRedoBar* Bar() const { return pane_->GetToolDialog()->GetUndoRedoBar(); }
    void Show(int buttonId, bool on) { Bar()->GetButton(buttonId)->setEnabled(on); }
    // The toolbar command's state as the frame's route gives it.
    bool Routed(int id) {
        CCmdUI ui(id);
        RouteUpdate(frame_->CommandRoute(), ui);
        return ui.m_enabled;
    }

    std::shared_ptr<tool_pane_test::ScriptedDialogs> dialogs_;
    std::shared_ptr<tool_pane_test::RecordingChoosers> choosers_;
    QPointer<CNoteToolPane> pane_;
};

TEST_F(ToolbarUndoRouteTest, TheToolbarsUndoAndRedoFollowTheNoteAndRunInIt) {
    CNoteEditView* view = Open("route.kvx", 1);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
    ControlCore::NoteHelper* note = view->GetNoteHelper();

    // The Toolbox stands after the note's view and before the note window.
    const std::vector<CCommandTarget*> route = frame_->CommandRoute();
    ASSERT_GE(route.size(), 3u);
    EXPECT_EQ(route[1], static_cast<CCommandTarget*>(pane_.data()));

    struct Row {
        const char* step;
        bool undo;
        bool redo;
    };
    const Row rows[] = {
        {"fresh note", false, false},
        {"after a stroke", true, false},
        {"the bar not yet told of an undo", false, true},
        {"the bar told", false, true},
        {"during a replay after a redo", true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.step);
        const std::string step = row.step;
        if (step == "after a stroke") {
            PenStroke(note->getView(), QPointF(60.5, 90.5), QPointF(300.5, 130.5));
            QCoreApplication::sendPostedEvents();
            Bar()->UpdateUndoRedoButtons();
        }
        if (step == "the bar not yet told of an undo") {
            note->undo();
            // Still showing undo on and redo off.
            ASSERT_TRUE(Bar()->GetButton(CNoteUndoRedoBar::kUndoId)->isEnabled());
        }
        if (step == "the bar told") Bar()->UpdateUndoRedoButtons();
        if (step == "during a replay after a redo") {
            note->redo();
            editor_test::StartPausedReplay(note);
            ASSERT_NE(note->getReplayState(), 0);
            Bar()->UpdateUndoRedoButtons();
            // The bar disables both; the toolbar's undo follows what the note allows.
            ASSERT_FALSE(Bar()->GetButton(CNoteUndoRedoBar::kUndoId)->isEnabled());
        }
        EXPECT_EQ(Routed(ID_TB_UNDO), row.undo);
        EXPECT_EQ(Routed(ID_TB_REDO), row.redo);
        // The frame's own actions take the same states.
        frame_->GetCommandAction(ID_TB_UNDO);
        frame_->GetCommandAction(ID_TB_REDO);
        frame_->UpdateCommandStates();
        EXPECT_EQ(frame_->GetCommandAction(ID_TB_UNDO)->isEnabled(), row.undo);
        EXPECT_EQ(frame_->GetCommandAction(ID_TB_REDO)->isEnabled(), row.redo);
    }
    note->stopReplay();

    // The toolbar's commands run through the note window: the stroke goes and comes back.
    ASSERT_EQ(note->getCurrentPageDoc()->GetObjectCount(true), 1);
    EXPECT_TRUE(frame_->OnCmdMsg(ID_TB_UNDO));
    EXPECT_EQ(note->getCurrentPageDoc()->GetObjectCount(true), 0);
    EXPECT_TRUE(frame_->OnCmdMsg(ID_TB_REDO));
    EXPECT_EQ(note->getCurrentPageDoc()->GetObjectCount(true), 1);
}

TEST_F(ToolbarUndoRouteTest, WithoutANoteTheToolboxLeavesTheCommandsToTheRoute) {
    CCmdUI ui(ID_TB_UNDO);
    EXPECT_FALSE(pane_->OnUpdateCommand(ui));
    EXPECT_FALSE(ui.m_enableChanged);
    CCmdUI other(ID_TB_CUT);
    EXPECT_FALSE(pane_->OnUpdateCommand(other));
}

}  // namespace
