// The note editor while the canvas replays strokes on its worker: a paste is refused and changes
// nothing until the replay has stopped.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QPointF>

#include "EditorTestRig.h"
#include "Note/NoteEditView.h"
#include "Note/NoteEditViewListeners.h"
#include "NoteHelper/NoteHelper.h"
#include "orvi/OrviView.h"
#include "orvi/PageDoc.h"

namespace {

using editor_test::EditorTest;

// The editor's environment, once for the whole program.
::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new editor_test::EditorEnvironment);

class ReplayTest : public EditorTest {
protected:
    void TearDown() override {
        QGuiApplication::clipboard()->clear();
        EditorTest::TearDown();
    }
};

TEST_F(ReplayTest, APasteDuringAReplayChangesNothing) {
    CNoteEditView* view = Open("r.kvx", 1);
    ASSERT_NE(view, nullptr);
    ControlCore::NoteHelper* note = view->GetNoteHelper();
    const auto objects = [note] { return note->getCurrentPageDoc()->GetObjectCount(true); };
    QWidget* canvas = note->getView();
    ASSERT_NE(canvas, nullptr);
    // Long strokes: the replay runs as fast as it can, and must still be on its way when the
    // pause comes, however slowly this thread runs (ThreadSanitizer).
    PenStroke(canvas, QPointF(200, 200), QPointF(400, 300), 1500);
    PenStroke(canvas, QPointF(200, 300), QPointF(400, 400), 1500);
    ASSERT_EQ(objects(), 2);
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    // Paused on its way, so that it is still running when the paste comes.
    editor_test::StartPausedReplay(note);
    ASSERT_NE(note->getReplayState(), 0);
    EXPECT_EQ(SendKavelMessage(view, UM_NOTE_PASTE_OBJECT, 0, 0), 0);
    EXPECT_EQ(objects(), 2);
    EXPECT_EQ(SendKavelMessage(view, UM_NOTE_PASTE_OBJECT, 0, 0), 0);
    EXPECT_EQ(objects(), 2);
    note->stopReplay();
    ASSERT_EQ(note->getReplayState(), 0);
    EXPECT_EQ(SendKavelMessage(view, UM_NOTE_PASTE_OBJECT, 0, 0), 1);
    EXPECT_EQ(objects(), 3);
}

}  // namespace
