// The open operation's Scriblet route with the real quick-memo window: a memo of the Scriblet
// folder opens in the modal window, which draws, saves with Ctrl+S and closes; the frame takes
// input again afterwards.

#include "ScribletWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QThread>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "AppPaths/AppPaths.h"
#include "Common/KavelDialog.h"
#include "MainFrameFakes.h"
#include "Note/ScribletDlg.h"
#include "Note/ScribletView.h"
#include "Note/ToastPopup.h"
#include "NoteHelper/NoteHelper.h"
#include "NoteHelperTestRig.h"
#include "NoteOpener.h"
#include "NoteWindowFakes.h"
#include "OpenNotes/OpenNotes.h"
#include "orvi/NoteDoc.h"
#include "orvi/OrviView.h"
#include "orvi/PageDoc.h"

namespace {

namespace fs = std::filesystem;

// Collects the notices in a list instead of showing them, so that a notice cannot hold up the test
// waiting for an answer.
class QuietOpener : public CNoteOpener {
public:
    using CNoteOpener::CNoteOpener;
    QStringList notices;

protected:
    void ShowNotice(const QString&, const QString& message) override { notices << message; }
};

// Draws one pen stroke of 22 events: a press at (40, 60), twenty moves of (5, 7) each up to (140,
// 200), and a release at (150, 220). The times run from 1008 to 1176 in steps of 8, so they
// strictly rise.
void Stroke(QWidget* canvas) {
    quint64 time = 1000;
    const auto send = [&](QEvent::Type type, QPointF at) {
        // As Qt has it for real input, a move names no changed button but still reports the held
        // one, and a release names the button while none is held any more.
        QTabletEvent event(type, QPointingDevice::primaryPointingDevice(), at,
                           canvas->mapToGlobal(at), 0.6, 0, 0, 0, 0, 0, Qt::NoModifier,
                           type == QEvent::TabletMove ? Qt::NoButton : Qt::LeftButton,
                           type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton);
        event.setTimestamp(time += 8);
        QCoreApplication::sendEvent(canvas, &event);
    };
    send(QEvent::TabletPress, QPointF(40, 60));
    for (int i = 1; i <= 20; ++i) send(QEvent::TabletMove, QPointF(40 + 5 * i, 60 + 7 * i));
    send(QEvent::TabletRelease, QPointF(150, 220));
}

// Sets a real main frame with fake parts and the opener under test on top of the note fixture, so
// the opener's route to the memo window runs as in the program.
class ScribletRouteTest : public note_test::NoteTest {
protected:
    void SetUp() override {
        NoteTest::SetUp();
        frame_ = kavel_frame_fakes::MakeFrame(parts_);
        frame_->show();
        opener_ = std::make_unique<QuietOpener>(frame_.get(), openNotes_,
                                                std::make_shared<note_window_fakes::FakeViews>());
    }
    void TearDown() override {
        // The opener was given the frame's bare pointer, so it goes first.
        opener_.reset();
        frame_.reset();
        NoteTest::TearDown();
    }
    // Makes a one-page memo in the Scriblet folder and returns its path. The note is written
    // elsewhere, moved in, then reopened as writable to get the Scriblet application name, saved
    // and closed, so no document object holds it when the test opens it.
    std::string Memo(const std::string& name) {
        const std::string path = WriteNote(name, 1);
        const std::string target = getScribletFolder() + "/" + name;
        fs::create_directories(getScribletFolder());
        fs::rename(path, target);
        Orvi::NoteDoc note;
        EXPECT_TRUE(note.Construct(note_test::Str(cache()).get(), note_test::Str(target).get(),
                                   nullptr, 1080, Orvi::NoteDoc::MODE_WRITABLE, false));
        EXPECT_TRUE(note.SetAppName(note_test::Str(kScribletAppName).get()));
        EXPECT_TRUE(note.Save(note_test::Str(target).get()));
        EXPECT_TRUE(note.Close(true));
        return target;
    }

    kavel_frame_fakes::FakeParts parts_;
    std::unique_ptr<CMainFrame> frame_;
    QStringList openNotes_;
    std::unique_ptr<QuietOpener> opener_;
};

TEST_F(ScribletRouteTest, AMemoOpensInTheWindowDrawsSavesAndCloses) {
    const std::string path = Memo("memo.kvx");
    QString shown, toast;
    bool windowEnabled = false;
    // The start values are the opposite of what is expected, and -1 is no object count, so a
    // callback that never reaches the window fails the checks.
    bool frameEnabled = true;
    int objects = -1;
    // Runs once the window's own event loop turns (events may be processed while it opens).
    std::function<void()> whileUp = [&] {
        if (QThread::currentThread()->loopLevel() < 1) {
            // No event loop runs yet, so the look is put off to a later turn. Once a loop runs,
            // the body is done a single time.
            QTimer::singleShot(0, whileUp);
            return;
        }
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<CScribletDlg*>(w);
            if (window == nullptr || !window->isVisible()) continue;
            shown = window->GetNotePath();
            frameEnabled = frame_->isEnabled();
            windowEnabled = window->isEnabled();
            ControlCore::NoteHelper* note = window->View()->GetNoteHelper();
            if (note != nullptr) {
                Stroke(note->getView());
                objects = note->getCurrentPageDoc()->GetObjectCount(true);
                QKeyEvent save(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier);
                QCoreApplication::sendEvent(window, &save);
                if (window->View()->GetToast()) toast = window->View()->GetToast()->GetText();
            }
            // Sent even when the window has no note, because OpenNote() below returns only after
            // the modal window has closed.
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(window, &escape);
        }
    };
    QTimer::singleShot(0, whileUp);
    // Blocks in the window's own loop; the values checked next were filled in by the callback
    // meanwhile.
    EXPECT_EQ(opener_->OpenNote(QString::fromStdString(path), 0, 0, 0), 1);
    EXPECT_EQ(shown, QString::fromStdString(path));
    EXPECT_FALSE(frameEnabled);
    EXPECT_TRUE(windowEnabled);
    EXPECT_EQ(objects, 1);
    EXPECT_EQ(toast, "Saved");
    EXPECT_TRUE(frame_->isEnabled());
    EXPECT_EQ(opener_->GetScribletNotePath(), "");
    EXPECT_EQ(ControlCore::Note::openNoteCount(), 0);
    EXPECT_EQ(DialogShownFlag(), 0);
    Orvi::NoteDoc note;
    // Read again from the file, so the stroke must have reached the disk and not just the window's
    // page.
    ASSERT_TRUE(note.Construct(note_test::Str(cache()).get(), note_test::Str(path).get(), nullptr,
                               1080, Orvi::NoteDoc::MODE_READ_ONLY, false));
    EXPECT_EQ(note.GetPage(0)->GetObjectCount(true), 1);
    note.Close(false);
}

}  // namespace
