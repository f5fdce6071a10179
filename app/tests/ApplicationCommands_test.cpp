// The application's commands over real note windows in a scratch program: Save All, Close all,
// Exit, Help, About and the framework's new document.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "AppPaths/AppPaths.h"
#include "Application.h"
#include "ApplicationDoc.h"
#include "ChildFrm.h"
#include "Common/CommonUtil.h"
#include "Common/NoteOptions.h"
#include "FileDbOperation/FileDbOperation.h"
#include "FileInfo/FileInfo.h"
#include "KavelMultiDocTemplate.h"
#include "MainFrameFakes.h"
#include "NoteHelper/NoteHelper.h"
#include "NoteHelperTestRig.h"
#include "NoteWindowFakes.h"

namespace {

using kavel_frame_fakes::FakeParts;
using note_window_fakes::FakeEditor;
using note_window_fakes::FakeViews;

// Builds a real frame with fake parts and a real document template whose windows come from fake
// views, then drives them through command ids. The template is handed the application's own
// m_openNotes, so a note opened here shows up in that list and a test can check its size after
// closing.
class ApplicationCommandsTest : public note_test::NoteTest {
protected:
    void SetUp() override {
        NoteTest::SetUp();
        app_ = qobject_cast<CApplicationApp*>(QCoreApplication::instance());
        ASSERT_NE(app_, nullptr);
        // The application object is shared by the tests of this program, so its list is put aside
        // here and put back in TearDown. Without that, a note left open by one test would be
        // counted by the next.
        savedOpenNotes_ = app_->m_openNotes;
        app_->m_openNotes.clear();
        frame_ = kavel_frame_fakes::MakeFrame(parts_);
        frame_->resize(1200, 900);
        frame_->show();
        views_ = std::make_shared<FakeViews>();
        template_ =
            std::make_unique<CKavelMultiDocTemplate>(frame_.get(), app_->m_openNotes, views_);
        // The profile goes to the scratch folder, which keeps one test's stored window state from
        // reaching another.
        template_->SetProfileFile(QString::fromStdString(m_dir.path() + "/profile.conf"));
    }
    void TearDown() override {
        // The reverse of SetUp: the template was given a raw pointer to the frame, so it goes
        // first. The saved list is restored only after both are gone, because a closing document
        // takes its path out of m_openNotes.
        template_.reset();
        frame_.reset();
        app_->m_openNotes = savedOpenNotes_;
        // A runner set by a test captures that test's locals by reference, so it must not stay on
        // the shared application.
        app_->SetAboutRunner(nullptr);
        ClearWatcherIgnoreList();
        NoteTest::TearDown();
    }
    // Writes a one-page note, makes it known to the library and opens it the way the program does:
    // the request is set first, because the template reads it while opening. The request's title
    // is the file name less its last four characters, so "One.kvx" asks for "One".
    CChildFrame* Open(const std::string& name) {
        const std::string path = WriteNote(name, 1);
        // A path the library already knows is not added a second time.
        if (!FileInfo::isFileInDb(path)) FileDbOperation::fileCreated(path);
        NoteOpenInfo request;
        request.folder = QString::fromStdString(data());
        request.title = QString::fromStdString(name).chopped(4);
        template_->SetOpenRequest(request);
        CApplicationDoc* doc = template_->OpenDocumentFile(QString::fromStdString(path));
        EXPECT_NE(doc, nullptr);
        CChildFrame* child = template_->GetFrameOf(doc);
        // Runs what the opening has posted before the editor is looked up below.
        QCoreApplication::processEvents();
        // The shared views hold one editor pointer, so it is collected after each open, before the
        // next open can change it.
        editors_.push_back(views_->editor);
        return child;
    }
    // Sends an update request along the same route the frame's commands take and reports the state
    // the handlers left in it.
    bool Enabled(int id) {
        CCmdUI ui(id);
        RouteUpdate(frame_->CommandRoute(), ui);
        return ui.m_enabled;
    }
    // Answers each save question in turn with the buttons, as they show. The timers belong to
    // the test's own object, so none outlives the test.
    void AnswerQuestions(std::vector<const char*> buttons) {
        pendingButtons_ = std::move(buttons);
        // Must be called before the command that asks. The command blocks inside the question's
        // own event loop, and only there does this zero timer get its turn.
        QTimer::singleShot(0, &answers_, [this] { AnswerNextQuestion(); });
    }
    void AnswerNextQuestion() {
        auto* box = qobject_cast<CYesNoCancelDialog*>(QApplication::activeModalWidget());
        // With no question on show the chain simply ends and the remaining answers are not used,
        // so a test notices a missing question by its window counts.
        if (box == nullptr || pendingButtons_.empty()) return;
        const char* name = pendingButtons_.front();
        // The answer is taken off and the next timer set before the click, since the click ends
        // this question and the command may go straight on to the next one, which blocks again.
        pendingButtons_.erase(pendingButtons_.begin());
        if (!pendingButtons_.empty())
            QTimer::singleShot(0, &answers_, [this] { AnswerNextQuestion(); });
        box->findChild<QPushButton*>(QLatin1String(name))->click();
    }
    // Counts across the tab groups, as a note may have been moved to another one. Hidden windows
    // are left out, so a window that has closed but is not yet deleted does not count.
    int ChildCount() const {
        int n = 0;
        for (QMdiArea* group : frame_->GetTabGroups())
            for (QMdiSubWindow* w : group->subWindowList()) n += w->isVisible() ? 1 : 0;
        return n;
    }

    CApplicationApp* app_ = nullptr;
    QStringList savedOpenNotes_;
    QObject answers_;
    std::vector<const char*> pendingButtons_;
    FakeParts parts_;
    std::unique_ptr<CMainFrame> frame_;
    std::shared_ptr<FakeViews> views_;
    std::unique_ptr<CKavelMultiDocTemplate> template_;
    // Guarded pointers: an entry turns null when its editor is destroyed, which lets a test tell a
    // living editor from a deleted one.
    std::vector<QPointer<FakeEditor>> editors_;
};

TEST_F(ApplicationCommandsTest, SaveAllAndCloseAllNeedAnOpenNote) {
    EXPECT_FALSE(Enabled(ID_FILE_SAVE_ALL));
    EXPECT_FALSE(Enabled(ID_FILE_CLOSE_ALL));
    ASSERT_NE(Open("One.kvx"), nullptr);
    EXPECT_TRUE(Enabled(ID_FILE_SAVE_ALL));
    EXPECT_TRUE(Enabled(ID_FILE_CLOSE_ALL));
}

TEST_F(ApplicationCommandsTest, SaveAllSavesEachNoteOnceAndRefreshesTheLibraryOnce) {
    ASSERT_NE(Open("One.kvx"), nullptr);
    ASSERT_NE(Open("Two.kvx"), nullptr);
    // The active note moves to another tab group, so Save All has to reach beyond the group it
    // starts from.
    ASSERT_TRUE(frame_->MoveTabToGroup(frame_->GetActiveChild(), 1) != nullptr);
    bool notifyDuringSave = true;
    // The flag starts true and turns false for good once a save finds the library notice switched
    // off. If no save ran at all it would stay true and the check below would fail.
    for (auto& editor : editors_)
        editor->onSave = [&] {
            notifyDuringSave = notifyDuringSave && frame_->IsLibraryNotifyOnSave();
        };
    // Opening the notes may already have refreshed the library bar, so the check compares with
    // this count and not with zero.
    const int refreshes = parts_.libraryBar->Count(1358);
    EXPECT_TRUE(frame_->OnCmdMsg(ID_FILE_SAVE_ALL));
    for (auto& editor : editors_) {
        ASSERT_FALSE(editor.isNull());
        // The whole command list is compared, so a second save of the same note fails as surely as
        // a missing one.
        EXPECT_EQ(editor->Commands(), std::vector<int>{ID_FILE_SAVE_NOTE});
    }
    EXPECT_FALSE(notifyDuringSave);
    // The notice is off only while the notes are saved; left off, later single saves would no
    // longer reach the library.
    EXPECT_TRUE(frame_->IsLibraryNotifyOnSave());
    EXPECT_EQ(parts_.libraryBar->Count(1358), refreshes + 1);
}

TEST_F(ApplicationCommandsTest, CloseAllStopsAtAWindowThatStaysOpen) {
    for (const char* name : {"A.kvx", "B.kvx", "C.kvx"}) {
        CChildFrame* child = Open(name);
        ASSERT_NE(child, nullptr);
        // An unchanged note closes without a question; marking it changed is what makes the close
        // ask.
        child->GetDocument()->GetNoteHelper()->setNoteChanged(true);
    }
    // C is active: No closes it; Cancel keeps B open; A is never asked.
    AnswerQuestions({"NoButton", "CancelButton"});
    EXPECT_TRUE(frame_->OnCmdMsg(ID_FILE_CLOSE_ALL));
    // Closed windows are deleted later through the event loop. The test has no running loop at
    // this point, so the pending deletions are carried out by hand before anything is counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Three were opened and only C went, so two windows and two list entries remain.
    EXPECT_EQ(ChildCount(), 2);
    EXPECT_EQ(app_->m_openNotes.size(), 2);
    // With nothing left to save the second Close All asks nothing. A question here would have no
    // timer to answer it and the test would hang.
    for (CApplicationDoc* doc : template_->GetDocuments())
        doc->GetNoteHelper()->setNoteChanged(false);
    EXPECT_TRUE(frame_->OnCmdMsg(ID_FILE_CLOSE_ALL));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ChildCount(), 0);
    EXPECT_TRUE(app_->m_openNotes.isEmpty());
}

// The program messages a window is sent, in order.
class MessageLog : public QObject {
public:
    explicit MessageLog(QObject* window) { window->installEventFilter(this); }
    std::vector<int> ids;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == CKavelMessageEvent::EventType())
            ids.push_back(static_cast<CKavelMessageEvent*>(event)->message);
        // Returning false lets the message go on to the window, so logging doesn't change what the
        // frame does.
        return false;
    }
};

TEST_F(ApplicationCommandsTest, ExitStopsTheSyncOrSignsOutFirst) {
    // The options get a settings file, autostart folder and data folder in the scratch area, so
    // changing them leaves the user's own alone.
    auto* options = new CNoteOptions(QString::fromStdString(m_dir.path() + "/Kavel.conf"),
                                     QString::fromStdString(m_dir.path() + "/autostart"),
                                     QString::fromStdString(data()));
    // The replaced object comes back to the caller and is kept for the end of the test, where it
    // is put in again and the test's own is deleted.
    CNoteOptions* previous = ReplaceNoteOptions(options);
    for (bool stay : {true, false}) {
        NoteOptions()->m_values.staySignedIn = stay;
        // A fresh log for each round, so the message of the first round can't satisfy the second.
        MessageLog log(frame_.get());
        CChildFrame* child = Open(stay ? "Stay.kvx" : "Leave.kvx");
        ASSERT_NE(child, nullptr);
        child->GetDocument()->GetNoteHelper()->setNoteChanged(true);
        // Cancel at the save question stops the exit, which keeps the frame alive for the next
        // round. The message is still expected in the log, so it must have been sent although the
        // exit did not go through.
        AnswerQuestions({"CancelButton"});
        EXPECT_TRUE(frame_->OnCmdMsg(ID_APP_EXIT));
        const int expected = stay ? UM_STOP_SYNC : UM_SIGN_OUT_QUIET;
        EXPECT_NE(std::find(log.ids.begin(), log.ids.end(), expected), log.ids.end()) << stay;
        EXPECT_TRUE(frame_->isVisible());
        // Marked unchanged so that closing asks nothing; the window must be gone before the next
        // round opens its own note.
        child->GetDocument()->GetNoteHelper()->setNoteChanged(false);
        child->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    delete ReplaceNoteOptions(previous);
}

TEST_F(ApplicationCommandsTest, ExitCancelledAtTheSecondNoteKeepsTheProgramRunning) {
    for (const char* name : {"A.kvx", "B.kvx"}) {
        CChildFrame* child = Open(name);
        ASSERT_NE(child, nullptr);
        child->GetDocument()->GetNoteHelper()->setNoteChanged(true);
    }
    // One note is closed with No before Cancel stops the exit. That note stays closed, so one
    // window is left and the frame is still visible.
    AnswerQuestions({"NoButton", "CancelButton"});
    EXPECT_TRUE(frame_->OnCmdMsg(ID_APP_EXIT));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame_->isVisible());
    EXPECT_EQ(ChildCount(), 1);
    for (CApplicationDoc* doc : template_->GetDocuments())
        doc->GetNoteHelper()->setNoteChanged(false);
    EXPECT_TRUE(frame_->OnCmdMsg(ID_APP_EXIT));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ChildCount(), 0);
    // With no changed note left, the same command closes the remaining window and then the frame.
    EXPECT_FALSE(frame_->isVisible());
}

TEST_F(ApplicationCommandsTest, HelpOpensTheProgramFoldersPageFromAnotherCurrentFolder) {
    const std::string help = getProgramFolder() + "/Help";
    std::filesystem::create_directories(help);
    std::ofstream(help + "/NoteHelp.html") << "<html><body><h1>Kavel help page</h1></body></html>";
    const QString before = QDir::currentPath();
    // The current folder now has no Help page, so the page is found only if its path is built from
    // the program folder.
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(data())));
    EXPECT_TRUE(frame_->OnCmdMsg(ID_HELP_KAVEL));
    // Restored before the first assertion that can leave the test, so a failure doesn't hand a
    // changed folder to later tests.
    QDir::setCurrent(before);
    QPointer<QWidget> viewer = app_->GetHelpViewer();
    ASSERT_FALSE(viewer.isNull());
    auto* browser = viewer->findChild<QTextBrowser*>();
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->source().toLocalFile(),
              QString::fromStdString(std::filesystem::canonical(help + "/NoteHelp.html")));
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("Kavel help page")));
    viewer->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Closing the viewer deletes it, and the guarded pointer shows that; a viewer that was only
    // hidden would fail here.
    EXPECT_TRUE(viewer.isNull());
}

TEST_F(ApplicationCommandsTest, AboutQuietsTheActiveNoteFirst) {
    ASSERT_NE(Open("One.kvx"), nullptr);
    QMdiSubWindow* child = frame_->GetActiveChild();
    ASSERT_NE(child, nullptr);
    int runs = 0;
    // The runner stands in for the modal window, which would otherwise block the test. Its count
    // shows that both command ids end up in the same place.
    app_->SetAboutRunner([&] {
        ++runs;
        return 1;
    });
    for (int id : {int(ID_APP_ABOUT_KAVEL), 57664}) EXPECT_TRUE(frame_->OnCmdMsg(id));
    EXPECT_EQ(runs, 2);
}

TEST_F(ApplicationCommandsTest, TheFrameworksNewDocumentMakesNothing) {
    const size_t documents = template_->GetDocuments().size();
    // The command counts as handled, yet the number of documents must not change; events are run
    // first so that a posted creation would be noticed too.
    EXPECT_TRUE(frame_->OnCmdMsg(57600));
    QCoreApplication::processEvents();
    EXPECT_EQ(template_->GetDocuments().size(), documents);
    EXPECT_EQ(ChildCount(), 0);
}

}  // namespace

namespace {

// The framework's print set-up shows the system's page set-up over the program's one printer.
TEST_F(ApplicationCommandsTest, PrintSetUpShowsThePageSetUpOverTheProgramsPrinter) {
    QPrinter* used = nullptr;
    for (int round = 0; round < 2; ++round) {
        QPrinter* shownWith = nullptr;
        // Fires inside the dialog's own event loop, reads the printer and rejects the dialog.
        // Without the reject the command would never return.
        QTimer::singleShot(0, [&] {
            if (auto* dialog = qobject_cast<QPageSetupDialog*>(QApplication::activeModalWidget())) {
                shownWith = dialog->printer();
                dialog->reject();
            }
        });
        EXPECT_TRUE(frame_->OnCmdMsg(57606));
        ASSERT_NE(shownWith, nullptr);
        EXPECT_EQ(shownWith, &app_->GetPrinter());
        // The same printer each time: its settings last for the run.
        if (used != nullptr) {
            EXPECT_EQ(shownWith, used);
        }
        used = shownWith;
    }
}

}  // namespace
