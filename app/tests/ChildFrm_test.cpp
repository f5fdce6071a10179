// The note window on real notes in a scratch program: the thumbnail strip, the view modes, the
// save question at closing, the new note that is dropped, and the keys that belong to the
// library while it has the focus.

#include "ChildFrm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QPointer>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>

#include "ApplicationDoc.h"
#include "Common/CommonUtil.h"
#include "FileDbOperation/FileDbOperation.h"
#include "FileInfo/FileInfo.h"
#include "KavelMultiDocTemplate.h"
#include "MainFrameFakes.h"
#include "Note/NoteEditView.h"
#include "Note/NoteVoicePlayBar.h"
#include "NoteHelper/NoteHelper.h"
#include "NoteHelperTestRig.h"
#include "NoteWindowFakes.h"
#include "OpenNotes/OpenNotes.h"

namespace {

using kavel_frame_fakes::FakeParts;
using kavel_frame_fakes::Received;
using kavel_frame_fakes::Recorder;
using note_window_fakes::FakeEditor;
using note_window_fakes::FakeViews;

class ChildFrameTest : public note_test::NoteTest {
protected:
    // Not a first run: the tool pane docks instead of floating as a window of its own, which would
    // take the activation from the frame.
    kavel_frame_fakes::ScratchUserSettings settings_{true};

    void SetUp() override {
        NoteTest::SetUp();
        frame_ = kavel_frame_fakes::MakeFrame(parts_);
        frame_->resize(1200, 900);
        frame_->show();
        views_ = std::make_shared<FakeViews>();
        template_ = std::make_unique<CKavelMultiDocTemplate>(frame_.get(), openNotes_, views_);
        template_->SetProfileFile(QString::fromStdString(m_dir.path() + "/profile.conf"));
    }
    void TearDown() override {
        template_.reset();
        frame_.reset();
        ClearWatcherIgnoreList();
        NoteTest::TearDown();
    }
    CChildFrame* Open(const std::string& name, bool newNote = false) {
        const std::string path = WriteNote(name, 2);
        if (!FileInfo::isFileInDb(path)) FileDbOperation::fileCreated(path);
        NoteOpenInfo request;
        request.folder = QString::fromStdString(data());
        request.title = QString::fromStdString(name).chopped(4);
        request.newNote = newNote;
        template_->SetOpenRequest(request);
        CApplicationDoc* doc = template_->OpenDocumentFile(QString::fromStdString(path));
        EXPECT_NE(doc, nullptr);
        CChildFrame* child = template_->GetFrameOf(doc);
        EXPECT_NE(doc->GetNoteHelper(), nullptr);
        QCoreApplication::processEvents();
        return child;
    }
    static QList<int> Rows(CChildFrame* child) { return child->GetSplitter()->sizes(); }
    static intptr_t Send(QObject* to, int message, intptr_t w = 0, intptr_t l = 0) {
        return SendKavelMessage(to, message, w, l);
    }
    // Answers the save question with the button once it shows.
    static void AnswerQuestion(const char* button) {
        QTimer::singleShot(0, [button] {
            auto* box = qobject_cast<CYesNoCancelDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            auto* b = box->findChild<QPushButton*>(QLatin1String(button));
            ASSERT_NE(b, nullptr);
            b->click();
        });
    }
    // Closes the window; whether it went.
    static bool Close(CChildFrame* child) {
        QPointer<CChildFrame> alive(child);
        child->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return alive.isNull();
    }

    FakeParts parts_;
    std::unique_ptr<CMainFrame> frame_;
    std::shared_ptr<FakeViews> views_;
    QStringList openNotes_;
    std::unique_ptr<CKavelMultiDocTemplate> template_;
};

TEST_F(ChildFrameTest, TheStripResizesOnlyBetween70And200) {
    CChildFrame* child = Open("Strip.kvx");
    ASSERT_NE(child, nullptr);
    const int h = child->GetSplitter()->height();
    ASSERT_GT(h, 300);
    EXPECT_EQ(Rows(child), (QList<int>{h, 0}));
    struct {
        intptr_t delta;
        int strip;
    } cases[] = {{68, 199}, {69, 131},      {-60, 71},      {-61, 131},
                 {0, 131},  {INT_MAX, 131}, {INT_MIN, 131}, {intptr_t(1) << 40, 131}};
    for (const auto& c : cases) {
        Send(child, 1139, 1, 1);
        ASSERT_EQ(Rows(child), (QList<int>{h - 131, 131}));
        EXPECT_EQ(Send(child, 1115, c.delta), 1);
        EXPECT_EQ(Rows(child), (QList<int>{h - c.strip, c.strip})) << c.delta;
    }
}

TEST_F(ChildFrameTest, PageListModeAndBack) {
    CChildFrame* child = Open("Modes.kvx");
    ASSERT_NE(child, nullptr);
    const int h = child->GetSplitter()->height();
    // The find bar is up, so it hears the search mode change.
    EXPECT_EQ(Send(child, 1271, 1), 1);
    ASSERT_TRUE(views_->findBar && views_->findBar->isVisible());
    ASSERT_TRUE(views_->navigation->isVisible());

    EXPECT_EQ(Send(child, 1139, 2, 1), 1);
    EXPECT_FALSE(views_->navigation->isVisible());
    EXPECT_EQ(Rows(child), (QList<int>{0, h}));
    EXPECT_EQ(child->GetDocument()->Record().viewMode, 2);
    EXPECT_EQ(child->GetActivePane(), views_->thumbnails.data());

    EXPECT_EQ(Send(child, 1139, 0, 1), 1);
    EXPECT_TRUE(views_->navigation->isVisible());
    EXPECT_EQ(Rows(child), (QList<int>{h, 0}));
    EXPECT_EQ(child->GetActivePane(), views_->editor.data());

    std::vector<intptr_t> modes;
    for (const Received& r : views_->findBar->received)
        if (r.message == 1272) modes.push_back(r.wParam);
    EXPECT_EQ(modes, (std::vector<intptr_t>{2, 1}));
    std::vector<intptr_t> told;
    for (const Received& r : views_->thumbnails->received)
        if (r.message == 1139) told.push_back(r.wParam);
    EXPECT_EQ(told, (std::vector<intptr_t>{2, 0}));
    // The find bar took 2 into page-list mode and its own find request first.
    EXPECT_EQ(views_->findBar->Count(1271), 1);
}

TEST_F(ChildFrameTest, TheSaveQuestionAtClosing) {
    struct {
        const char* button;
        bool saves;  // the editor's save clears the changed flag
        bool closes;
    } cases[] = {
        {"CancelButton", false, false},
        {"YesButton", false, false},  // the save failed: the window keeps the changes
        {"YesButton", true, true},
        {"NoButton", false, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = "Changed" + std::to_string(n++) + ".kvx";
        CChildFrame* child = Open(name);
        ASSERT_NE(child, nullptr);
        ControlCore::NoteHelper* note = child->GetDocument()->GetNoteHelper();
        note->setNoteChanged(true);
        if (c.saves) views_->editor->onSave = [note] { note->setNoteChanged(false); };
        QPointer<FakeEditor> editor = views_->editor;
        AnswerQuestion(c.button);
        EXPECT_EQ(Close(child), c.closes) << c.button << c.saves;
        const bool askedToSave = std::string(c.button) == "YesButton";
        if (!c.closes) {
            EXPECT_TRUE(note->isNoteChanged());
            EXPECT_EQ(editor->Commands(),
                      askedToSave ? std::vector<int>{ID_FILE_SAVE_NOTE} : std::vector<int>{});
            child->GetDocument()->GetNoteHelper()->setNoteChanged(false);
            EXPECT_TRUE(Close(child));
        }
        // A note that existed before is never deleted.
        EXPECT_TRUE(std::filesystem::exists(data() + "/" + name));
        EXPECT_EQ(ControlCore::Note::openNoteCount(), 0);
    }
    EXPECT_TRUE(openNotes_.isEmpty());
}

// The folder text of the library's 1358 messages, read while each is sent.
class FolderCapture : public QObject {
public:
    explicit FolderCapture(QObject* library) { library->installEventFilter(this); }
    QStringList folders;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != CKavelMessageEvent::EventType()) return false;
        const auto& m = static_cast<CKavelMessageEvent&>(*event);
        if (m.message == UM_LIBRARY_FILES_CHANGED && m.lParam != 0)
            folders << *reinterpret_cast<const QString*>(m.lParam);
        return false;
    }
};

TEST_F(ChildFrameTest, ANewNoteDroppedAtClosingGoesWithItsRows) {
    FolderCapture capture(parts_.libraryBar);
    for (const char* button : {"", "NoButton"}) {
        const std::string path = data() + "/New.kvx";
        CChildFrame* child = Open("New.kvx", true);
        ASSERT_NE(child, nullptr);
        ASSERT_TRUE(FileInfo::isFileInDb(path));
        ControlCore::NoteHelper* note = child->GetDocument()->GetNoteHelper();
        ASSERT_TRUE(note->isNoteNewlyCreated());
        if (*button != 0) {
            note->setNoteChanged(true);
            AnswerQuestion(button);
        }
        const int before = parts_.libraryBar->Count(UM_LIBRARY_FILES_CHANGED);
        EXPECT_TRUE(Close(child)) << button;
        EXPECT_FALSE(std::filesystem::exists(path)) << button;
        EXPECT_FALSE(FileInfo::isFileInDb(path)) << button;
        EXPECT_EQ(parts_.libraryBar->Count(UM_LIBRARY_FILES_CHANGED), before + 1);
        EXPECT_EQ(parts_.libraryBar->received.back().message, UM_LIBRARY_FILES_CHANGED);
        EXPECT_EQ(parts_.libraryBar->received.back().wParam, 3);
        EXPECT_TRUE(WatcherIgnoreList().Text().isEmpty());
        EXPECT_EQ(ControlCore::Note::openNoteCount(), 0);
    }
    // The library refreshes the folder the note was in.
    EXPECT_EQ(capture.folders, QStringList(2, QString::fromStdString(data())));
}

// Counts the key presses of one key that reach a widget.
class KeyCounter : public QObject {
public:
    KeyCounter(QWidget* widget, int key) : m_key(key) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == m_key)
            ++count;
        return false;
    }

private:
    int m_key;
};

TEST_F(ChildFrameTest, EditingKeysReachTheFocusedLibrary) {
    CChildFrame* child = Open("Keys.kvx");
    ASSERT_NE(child, nullptr);
    frame_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame_.get()));
    QTreeWidget* tree = parts_.libraryBar->tree;
    tree->setFocus();
    ASSERT_TRUE(frame_->IsLibraryFocused(0));
    KeyCounter keys(tree, Qt::Key_C);
    QTest::keyClick(tree, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(keys.count, 1);
    EXPECT_TRUE(parts_.libraryBar->ran.empty());
    EXPECT_TRUE(views_->editor->Commands().empty());

    // Copy from the menu copies in the library; Undo still undoes in the note.
    frame_->OnCmdMsg(ID_EDIT_COPY);
    EXPECT_EQ(parts_.libraryBar->ran, std::vector<int>{ID_EDIT_COPY});
    frame_->OnCmdMsg(ID_EDIT_UNDO);
    EXPECT_EQ(views_->editor->Commands(), std::vector<int>{ID_EDIT_UNDO});
    EXPECT_EQ(views_->editor->Count(1217), 0);

    // With the note focused the frame's Copy goes to the editor.
    views_->editor->setFocus();
    QTest::keyClick(views_->editor, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(views_->editor->Count(1217), 1);
}

TEST_F(ChildFrameTest, CtrlZWithTheLeftButtonDownIsNoUndo) {
    CChildFrame* child = Open("Held.kvx");
    ASSERT_NE(child, nullptr);
    frame_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame_.get()));
    FakeEditor* editor = views_->editor;
    editor->setFocus();
    QTest::mousePress(editor, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    ASSERT_TRUE(QGuiApplication::mouseButtons() & Qt::LeftButton);
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(editor->Commands().empty());
    QTest::mouseRelease(editor, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor->Commands(), std::vector<int>{ID_EDIT_UNDO});
}

}  // namespace

namespace {

TEST_F(ChildFrameTest, SwitchingNotesTellsTheLeftOneAndTheLibrary) {
    CChildFrame* a = Open("A.kvx");
    QPointer<QWidget> navigationA = views_->navigation;
    CChildFrame* b = Open("B.kvx");
    QPointer<QWidget> navigationB = views_->navigation;
    ASSERT_TRUE(a && b && navigationA && navigationB);
    EXPECT_FALSE(navigationA->isVisible());
    EXPECT_TRUE(navigationB->isVisible());

    const int told = parts_.libraryBar->Count(UM_LIBRARY_NOTIFY_ITEM);
    frame_->GetMdiClient()->setActiveSubWindow(a);
    EXPECT_TRUE(navigationA->isVisible());
    EXPECT_FALSE(navigationB->isVisible());
    // The library learns the note now active.
    EXPECT_EQ(parts_.libraryBar->Count(UM_LIBRARY_NOTIFY_ITEM), told + 1);
    EXPECT_EQ(frame_->GetActiveChild(), a);
}

}  // namespace

namespace {

TEST_F(ChildFrameTest, TheRecordingBarFollowsTheEditorAndKeepsClearOfTheStrip) {
    CChildFrame* child = Open("Record.kvx");
    ASSERT_NE(child, nullptr);
    note_window_fakes::FakeRecordBar* bar = views_->recordBar;
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isVisible());
    struct {
        intptr_t w, l;
        int mode;
        bool recording;
        bool shownBefore;
        bool shown;
        bool buttons;
    } cases[] = {
        {1, 0, 0, false, false, true, true},   {0, 1, 0, false, true, true, false},
        {0, 1, 0, false, false, false, false}, {0, 0, 0, false, true, false, false},
        {1, 0, 2, false, false, false, true},  {1, 0, 0, true, false, false, false},
    };
    for (const auto& c : cases) {
        child->GetDocument()->Record().viewMode = c.mode;
        bar->setVisible(c.shownBefore);
        bar->recording = c.recording;
        bar->buttons = false;
        EXPECT_EQ(SendKavelMessage(child, 1389, c.w, c.l), 1);
        EXPECT_EQ(bar->isVisible(), c.shown) << c.w << c.l << c.mode << c.recording;
        EXPECT_EQ(bar->buttons, c.buttons) << c.w << c.l << c.mode << c.recording;
    }
    child->GetDocument()->Record().viewMode = 0;
    bar->recording = false;

    // 1205 stops a recording and shows or hides the bar.
    bar->hide();
    bar->recording = true;
    SendKavelMessage(child, 1205, 0, 0);
    EXPECT_FALSE(bar->recording);
    EXPECT_TRUE(bar->isVisible());
    SendKavelMessage(child, 1205, 0, 0);
    EXPECT_FALSE(bar->isVisible());

    // A rectangle reaching over the bar moves it up to end 10 pixels above it; one below it
    // leaves it where it is.
    bar->show();
    bar->move(40, 300);
    const QPoint at = bar->mapToGlobal(QPoint(0, 0));
    QRect below(at.x(), at.y() + bar->height() + 5, 100, 50);
    SendKavelMessage(child, 1399, reinterpret_cast<intptr_t>(&below), 0);
    EXPECT_EQ(bar->mapToGlobal(QPoint(0, 0)), at);
    QRect over(at.x(), at.y() + 10, 100, 50);
    SendKavelMessage(child, 1399, reinterpret_cast<intptr_t>(&over), 0);
    EXPECT_EQ(bar->mapToGlobal(QPoint(0, 0)), QPoint(at.x(), over.top() - 10 - bar->height()));
    SendKavelMessage(child, 1399, 0, 0);

    // 1393 gives the editor's screen rectangle.
    QRect editor;
    SendKavelMessage(child, 1393, reinterpret_cast<intptr_t>(&editor), 0);
    EXPECT_EQ(editor, QRect(views_->editor->mapToGlobal(QPoint(0, 0)), views_->editor->size()));
}

}  // namespace

namespace {

TEST_F(ChildFrameTest, ASelectionChangeSetsTheToolbarsEditingButtons) {
    CChildFrame* child = Open("Select.kvx");
    ASSERT_NE(child, nullptr);
    QPushButton* cut = parts_.toolBar->buttons.at(ID_TB_CUT);
    for (intptr_t answer : {1, 0, 1}) {
        views_->editor->answers[1232] = answer;
        EXPECT_EQ(SendKavelMessage(child, 1297, 0, 0), 1);
        EXPECT_EQ(cut->isEnabled(), answer != 0);
    }
    // The editor was asked for each of the four buttons.
    std::vector<intptr_t> asked;
    for (const Received& r : views_->editor->received)
        if (r.message == 1232) asked.push_back(r.lParam);
    EXPECT_EQ(asked.size(), 12u);
    EXPECT_EQ(std::vector<intptr_t>(asked.begin(), asked.begin() + 4),
              (std::vector<intptr_t>{ID_TB_CUT, ID_TB_COPY, ID_TB_PASTE, ID_TB_DELETE}));
    // The View menu's panel commands are the main frame's.
    const bool shown = frame_->GetStatusBar()->isVisible();
    EXPECT_TRUE(child->OnCommand(ID_VIEW_STATUS_BAR));
    EXPECT_NE(frame_->GetStatusBar()->isVisible(), shown);
}

}  // namespace

namespace {

TEST_F(ChildFrameTest, ANarrowNoteWindowGathersTheTabGroups) {
    CChildFrame* a = Open("Left.kvx");
    CChildFrame* b = Open("Right.kvx");
    ASSERT_TRUE(a && b);
    ASSERT_NE(frame_->MoveTabToGroup(b, 1), nullptr);
    ASSERT_EQ(frame_->GetTabGroups().size(), 2u);
    // With no docked pane the frame calls its work area not narrow (1377 answers 0).
    frame_->GetLibraryBar()->hide();
    frame_->GetToolPane()->hide();
    ASSERT_EQ(SendKavelMessage(frame_.get(), UM_IS_WORK_AREA_NARROW, 0, 0), 0);
    b->resize(400, 600);
    QCoreApplication::processEvents();
    ASSERT_EQ(b->mdiArea(), frame_->GetTabGroups()[1]);
    b->resize(259, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(a->mdiArea(), b->mdiArea());
}

}  // namespace

namespace {

// The voice play bar floats on the editor's top right and hears the tapped tags (1250).
TEST_F(ChildFrameTest, TheVoicePlayBarSitsOnTheEditorAndHearsTappedTags) {
    CChildFrame* child = Open("Voice.kvx");
    ASSERT_NE(child, nullptr);
    auto* bar = qobject_cast<CNoteVoicePlayBar*>(child->GetVoicePlayBar());
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isHidden());
    EXPECT_EQ(bar->parentWidget(), child->widget());
    bar->show();
    QWidget* view = child->GetEditorView();
    const QPoint at = view->mapTo(child->widget(), QPoint(0, 0));
    EXPECT_EQ(bar->geometry(), QRect(at.x() + view->width() - 60, at.y() + 30, 35, 35));
    // The note has no memo: the tag is reported as one whose memo is gone.
    QStringList seen;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<COneButtonDialog*>(QApplication::activeModalWidget())) {
            seen << box->m_strMessage;
            box->done(IDOK);
        }
    });
    answer.start(0);
    SendKavelMessage(child, 1250, 0, 0, QVariant(QStringLiteral("folder/memo.m4a")));
    EXPECT_EQ(seen, QStringList{KavelString(59543)});
}

}  // namespace

namespace {

// The note window with the program's own editor and thumbnail view.
class ChildFrameEditorTest : public ChildFrameTest {
protected:
    void SetUp() override {
        ChildFrameTest::SetUp();
        template_ = std::make_unique<CKavelMultiDocTemplate>(frame_.get(), openNotes_,
                                                             std::make_shared<CChildFrameViews>());
        template_->SetProfileFile(QString::fromStdString(m_dir.path() + "/profile.conf"));
    }
    static CNoteEditView* Editor(CChildFrame* child) {
        return qobject_cast<CNoteEditView*>(child->GetEditorView());
    }
    // Answers every save question with the button while it lives.
    class Answerer {
    public:
        explicit Answerer(const char* button) {
            QObject::connect(&m_timer, &QTimer::timeout, [this, button] {
                auto* box = qobject_cast<CYesNoCancelDialog*>(QApplication::activeModalWidget());
                if (box == nullptr) return;
                if (auto* b = box->findChild<QPushButton*>(QLatin1String(button))) {
                    ++asked;
                    b->click();
                }
            });
            m_timer.start(0);
        }
        int asked = 0;

    private:
        QTimer m_timer;
    };
};

// The ways a user closes note windows.
enum class CloseBy { TabButton, NoAtTheQuestion, CloseAll };

// New notes never saved, two and ten of them open, closed one by one with the tab's button,
// with "No" at the save question after a change, and all at once as Close all does: each
// window goes with its editor, the note's file and rows go, the registry is empty.
TEST_F(ChildFrameEditorTest, NewNotesNeverSavedCloseOnEveryPath) {
    int n = 0;
    for (CloseBy how : {CloseBy::TabButton, CloseBy::NoAtTheQuestion, CloseBy::CloseAll}) {
        for (int count : {2, 10}) {
            SCOPED_TRACE(testing::Message() << "way " << static_cast<int>(how) << ", " << count);
            std::vector<std::string> paths;
            std::vector<QPointer<CChildFrame>> windows;
            std::vector<QPointer<QWidget>> editors;
            for (int i = 0; i < count; ++i) {
                const std::string name = "New" + std::to_string(n++) + ".kvx";
                CChildFrame* child = Open(name, true);
                ASSERT_NE(child, nullptr);
                CNoteEditView* editor = Editor(child);
                ASSERT_NE(editor, nullptr);
                ASSERT_TRUE(editor->IsNoteOpen()) << name;
                ASSERT_TRUE(child->GetDocument()->GetNoteHelper()->isNoteNewlyCreated());
                if (how == CloseBy::NoAtTheQuestion)
                    child->GetDocument()->GetNoteHelper()->setNoteChanged(true);
                paths.push_back(data() + "/" + name);
                windows.emplace_back(child);
                editors.emplace_back(editor);
            }
            ASSERT_EQ(ControlCore::Note::openNoteCount(), count);
            Answerer no("NoButton");
            if (how == CloseBy::CloseAll) {
                // Every window closes before any of them is deleted.
                int budget = count;
                while (QMdiSubWindow* child = frame_->GetActiveChild()) {
                    ASSERT_TRUE(child->close());
                    ASSERT_GE(--budget, 0);
                }
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            } else {
                for (auto& window : windows) EXPECT_TRUE(Close(window));
            }
            EXPECT_EQ(no.asked, how == CloseBy::NoAtTheQuestion ? count : 0);
            for (size_t i = 0; i < paths.size(); ++i) {
                EXPECT_TRUE(windows[i].isNull());
                EXPECT_TRUE(editors[i].isNull());
                EXPECT_FALSE(std::filesystem::exists(paths[i])) << paths[i];
                EXPECT_FALSE(FileInfo::isFileInDb(paths[i])) << paths[i];
            }
            EXPECT_EQ(ControlCore::Note::openNoteCount(), 0);
            EXPECT_TRUE(openNotes_.isEmpty());
            EXPECT_TRUE(WatcherIgnoreList().Text().isEmpty());
        }
    }
}

// The notes that existed before: closed unchanged, saved at the question, kept by Cancel and
// closed afterwards, dropped by "No"; each keeps its file and rows and its editor shows it
// until its window goes.
TEST_F(ChildFrameEditorTest, SavedNotesCloseOnEveryAnswer) {
    struct {
        const char* button;  // "" for an unchanged note
        bool closes;
    } cases[] = {{"", true}, {"YesButton", true}, {"NoButton", true}, {"CancelButton", false}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        const std::string name = "Kept" + std::to_string(n++) + ".kvx";
        CChildFrame* child = Open(name);
        ASSERT_NE(child, nullptr);
        QPointer<CNoteEditView> editor = Editor(child);
        ASSERT_TRUE(editor && editor->IsNoteOpen());
        ControlCore::NoteHelper* note = child->GetDocument()->GetNoteHelper();
        if (*c.button != 0) note->setNoteChanged(true);
        std::unique_ptr<Answerer> answer;
        if (*c.button != 0) answer = std::make_unique<Answerer>(c.button);
        EXPECT_EQ(Close(child), c.closes);
        if (!c.closes) {
            // The window stays with its note open and changed in its editor.
            ASSERT_TRUE(editor && editor->IsNoteOpen());
            EXPECT_EQ(editor->GetNoteHelper(), note);
            EXPECT_TRUE(note->isNoteChanged());
            note->setNoteChanged(false);
            EXPECT_TRUE(Close(child));
        }
        EXPECT_TRUE(editor.isNull());
        EXPECT_TRUE(std::filesystem::exists(data() + "/" + name));
        EXPECT_TRUE(FileInfo::isFileInDb(data() + "/" + name));
        EXPECT_EQ(ControlCore::Note::openNoteCount(), 0);
    }
    EXPECT_TRUE(openNotes_.isEmpty());
}

// The note closed under its editor (by the document, as a new note is dropped): the editor lets
// go of it first and shows no note afterwards, and its window still closes cleanly.
TEST_F(ChildFrameEditorTest, TheEditorLetsGoOfANoteClosedUnderIt) {
    CChildFrame* child = Open("Under.kvx");
    ASSERT_NE(child, nullptr);
    QPointer<CNoteEditView> editor = Editor(child);
    ASSERT_TRUE(editor && editor->IsNoteOpen());
    child->GetDocument()->CloseNote();
    EXPECT_EQ(ControlCore::Note::openNoteCount(), 0);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->GetNoteHelper(), nullptr);
    EXPECT_FALSE(editor->IsNoteOpen());
    QCoreApplication::processEvents();
    EXPECT_TRUE(Close(child));
    EXPECT_TRUE(editor.isNull());
}

}  // namespace
