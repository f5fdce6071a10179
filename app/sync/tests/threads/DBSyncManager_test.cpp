/*
 * Tests the start-up refresh that brings the note database in line with the library folder, along
 * with its progress listener and its error dialog. RunRefresh reads the notes on a worker thread
 * while this thread shows a veil, and then shows the failures; some tests call its halves,
 * StartRefresh and FinishRefresh, themselves. Wrappers around the fixture's note reader hold the
 * worker back or record its thread, and the fixture's reader must be put back before a wrapper
 * goes out of scope. ModalWatch must exist before the call that may open a box, as that call
 * blocks until the box is closed.
 */
#include "sync/DBSyncManager.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Common/KavelDialog.h"
#include "Common/LoadingAniDlg.h"
#include "Common/ThreadName.h"
#include "DbManager/DbManager.h"
#include "LibraryOpsFixture.h"
#include "RefreshQt.h"
#include "orvi/String.h"
#include "sync/DatabaseError.h"

namespace {

using namespace library_ops;

// Answers for each modal window other than the veil that opens while it lives: the handler sees
// the window and closes it. Without a handler a box would wait for a click forever.
class ModalWatch {
public:
    explicit ModalWatch(std::function<void(QWidget*)> handler) : handler_(std::move(handler)) {
        // The timer is both the sender and a member, so the connection ends with the watch and the
        // lambda cannot run on a destroyed object.
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr || qobject_cast<CLoadingAniDlg*>(modal) != nullptr) return;
            // A closing window can remain the active one for a few more timeouts and must not be
            // counted twice. last_ is a QPointer, which becomes null when the window is destroyed,
            // so a later window at the same address still counts as new.
            if (modal == last_) return;  // still closing
            // Set before the handler runs, so that a timeout arriving during the handler finds
            // this window already taken.
            last_ = modal;
            ++seen;
            handler_(modal);
        });
        // With an interval of zero the timer fires whenever an event loop turns, including the
        // nested loop of a modal box that blocks the test.
        timer_.start(0);
    }
    int seen = 0;

private:
    std::function<void(QWidget*)> handler_;
    QTimer timer_;
    QPointer<QWidget> last_;
};

void PressEnter(QWidget* window) {
    // The key goes where a real one would go: to the widget with the focus, or to the window
    // itself when none has it.
    QWidget* target = window->focusWidget() ? window->focusWidget() : window;
    QTest::keyClick(target, Qt::Key_Return);
}

// Holds the note reads of the worker until the test lets them go.
class GatedReader : public NoteReader {
public:
    explicit GatedReader(NoteReader& inner) : inner_(inner) {}
    bool read(const std::string& path, const std::string* password, NoteContent& content) override {
        std::unique_lock<std::mutex> lock(mutex_);
        // Counted before the wait, so a read that is still held back is included.
        ++reads;
        // The condition is tested before sleeping, so a release that came before the read is not
        // lost and the read passes straight through.
        open_.wait(lock, [this] { return released_; });
        // The inner read runs without the lock; otherwise reads on several threads would wait for
        // one another.
        lock.unlock();
        return inner_.read(path, password, content);
    }
    void release() {
        std::lock_guard<std::mutex> lock(mutex_);
        // The gate stays open from here on: later reads do not wait.
        released_ = true;
        open_.notify_all();
    }
    int reads = 0;  // under mutex_; read after the worker has ended

private:
    NoteReader& inner_;
    std::mutex mutex_;
    std::condition_variable open_;
    bool released_ = false;
};

// Notes which kernel thread reads each note.
class ThreadNotingReader : public NoteReader {
public:
    explicit ThreadNotingReader(NoteReader& inner) : inner_(inner) {}
    bool read(const std::string& path, const std::string* password, NoteContent& content) override {
        {
            // The inner block frees the mutex before the note is read, so threads() has to wait
            // for no more than the push.
            std::lock_guard<std::mutex> lock(mutex_);
            threads_.push_back(::gettid());
        }
        return inner_.read(path, password, content);
    }
    // Returns a copy made under the lock, which the test can go through while the worker may still
    // be adding to the original.
    std::vector<pid_t> threads() {
        std::lock_guard<std::mutex> lock(mutex_);
        return threads_;
    }

private:
    NoteReader& inner_;
    std::mutex mutex_;
    std::vector<pid_t> threads_;
};

// Finds the veil even when it is hidden, which lets a test read its last text after the refresh
// has ended.
CLoadingAniDlg* TheVeil() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* veil = qobject_cast<CLoadingAniDlg*>(widget)) return veil;
    return nullptr;
}

bool AnyVeilVisible() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<CLoadingAniDlg*>(widget) != nullptr && widget->isVisible()) return true;
    return false;
}

class DBSyncManagerTest : public LibraryOpsTest {};

// RefreshQt is given a listener at init; this one drops the progress, which the collecting tests
// do not look at.
class NoProgress : public ControlCore::ProgressUpdateListener {
public:
    void onProgressUpdate(const std::string&, int32_t, int32_t) override {}
};

TEST_F(DBSyncManagerTest, CollectsFoldersAndNamesContainingKvx) {
    struct Case {
        std::string name;
        std::vector<std::string> files;      // written
        std::vector<std::string> folders;    // made empty
        std::vector<std::string> collected;  // in order
    };
    // A name is taken when it contains .kvx in lower case, wherever that stands: old.kvx.bak is
    // collected and b.KVX is not. The last case fixes the order: a folder, its subfolders, its own
    // files, and after that the files of the folder above.
    const std::vector<Case> cases = {
        {"only lower-case .kvx", {"a.kvx", "b.KVX"}, {}, {"a.kvx"}},
        {"contains .kvx anywhere", {"old.kvx.bak", "notes.txt"}, {}, {"old.kvx.bak"}},
        {"an empty folder", {}, {"Empty"}, {"Empty"}},
        {"a folder before its notes, folders before files",
         {"z.kvx", "Work/plan.kvx"},
         {"Work/Sub"},
         {"Work", "Work/Sub", "Work/plan.kvx", "z.kvx"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The data folder is emptied for each case, otherwise the notes of the case before would
        // be collected too.
        std::filesystem::remove_all(data());
        Folder(data());
        for (const std::string& file : c.files) Note(data() + "/" + file, MakeContent(1));
        for (const std::string& folder : c.folders) Folder(data() + "/" + folder);
        NoProgress listener;
        ControlCore::RefreshQt refresh;
        ASSERT_TRUE(refresh.init(&listener));
        ASSERT_TRUE(CDBSyncManager::CollectLocalFiles(QString::fromStdString(data()), refresh));
        std::vector<std::string> expected;
        for (const std::string& item : c.collected) expected.push_back(data() + "/" + item);
        EXPECT_EQ(refresh.localFileList(), expected);
    }
    // A folder that is not there adds nothing.
    NoProgress listener;
    ControlCore::RefreshQt refresh;
    ASSERT_TRUE(refresh.init(&listener));
    EXPECT_FALSE(
        CDBSyncManager::CollectLocalFiles(QString::fromStdString(data() + "/gone"), refresh));
    EXPECT_TRUE(refresh.localFileList().empty());
}

TEST_F(DBSyncManagerTest, OnlyLowerCaseNotesGetRows) {
    Note(data() + "/a.kvx", MakeContent(1));
    Note(data() + "/b.KVX", MakeContent(1));
    CDBSyncManager manager;
    // No box is expected. Should one open, the watch closes and counts it, and the test fails on
    // the count instead of hanging.
    ModalWatch watch([](QWidget* w) { PressEnter(w); });
    manager.RunRefresh();
    EXPECT_EQ(watch.seen, 0);
    EXPECT_EQ(manager.GetOutcome(), CDBSyncManager::Outcome::Done);
    FileRecord row;
    EXPECT_TRUE(Live(data() + "/a.kvx", row));
    EXPECT_FALSE(AnyRow(data() + "/b.KVX", row));
}

TEST(DBSyncManagerNames, JoinedWithAnEmptyLineAndControlsReplaced) {
    // U+FFFD takes the place of a control character. An empty line separates the names, so a line
    // break inside a name would look like the start of another; 0x85 shows that the controls above
    // ASCII are replaced as well.
    const QString bad = QString(QChar(0xFFFD));
    struct Case {
        QStringList names;
        QString shown;
    };
    const std::vector<Case> cases = {
        {{"x.kvx", "y.kvx"}, "x.kvx\n\ny.kvx"},
        {{"x.kvx"}, "x.kvx"},
        {{}, ""},
        {{"line\nbreak.kvx", "tab\there.kvx"},
         "line" + bad + "break.kvx\n\ntab" + bad + "here.kvx"},
        {{QString("c1") + QChar(0x85) + ".kvx"}, "c1" + bad + ".kvx"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CDBSyncManager::JoinFailedNames(c.names), c.shown)
            << c.names.join('|').toStdString();
}

TEST_F(DBSyncManagerTest, UnreadableNotesAreListedInTheErrorDialog) {
    Note(data() + "/good.kvx", MakeContent(1));
    for (const char* name : {"x.kvx", "y.kvx"})
        kavel_test::WriteFile(data() + "/" + name, "damaged");
    CDBSyncManager manager;
    QString text, line, title;
    // The dialog's texts are copied here, while it is open, and compared after RunRefresh has
    // returned.
    ModalWatch watch([&](QWidget* w) {
        auto* dialog = qobject_cast<CDatabaseError*>(w);
        ASSERT_NE(dialog, nullptr);
        text = dialog->GetMessageBox()->toPlainText();
        line = dialog->GetTextLine()->text();
        title = dialog->windowTitle();
        // Escape does nothing; Enter closes.
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Escape);
        EXPECT_TRUE(dialog->isVisible());
        PressEnter(dialog);
    });
    manager.RunRefresh();
    EXPECT_EQ(watch.seen, 1);
    EXPECT_EQ(text, "x.kvx\n\ny.kvx");
    EXPECT_EQ(line, "Failed to create the configuration database.");
    EXPECT_EQ(title, "Database Configuration");
    FileRecord row;
    // The damaged notes do not stop the refresh: the readable one beside them still gets its row.
    EXPECT_TRUE(Live(data() + "/good.kvx", row));
    EXPECT_FALSE(AnyRow(data() + "/x.kvx", row));
}

TEST_F(DBSyncManagerTest, MissingDataFolderKeepsEveryRow) {
    const std::string note = Note(data() + "/Work/plan.kvx", MakeContent(2));
    {
        CDBSyncManager manager;
        // This first refresh fills the rows that the second one, without the folder, must leave
        // alone.
        manager.RunRefresh();
    }
    FileRecord row;
    ASSERT_TRUE(Live(note, row));
    const auto rowsBefore = Rows();
    // The drive is gone: the folder has moved away before the start.
    std::filesystem::rename(data(), data() + ".away");
    CDBSyncManager manager;
    QString message;
    ModalWatch watch([&](QWidget* w) {
        auto* box = qobject_cast<COneButtonDialog*>(w);
        ASSERT_NE(box, nullptr);
        message = box->GetMessageLabel()->text();
        PressEnter(box);
    });
    manager.RunRefresh();
    EXPECT_EQ(watch.seen, 1);
    EXPECT_TRUE(message.contains("The library folder cannot be read")) << message.toStdString();
    EXPECT_EQ(manager.GetOutcome(), CDBSyncManager::Outcome::FolderUnreadable);
    // Without its folder every note looks deleted. The rows have to be the same as before, since
    // dropping them would lose what the database knows about notes that are merely out of reach.
    EXPECT_EQ(Rows(), rowsBefore);
}

TEST_F(DBSyncManagerTest, UnreadableRowsShowTheErrorDialogWithTheReason) {
    Note(data() + "/a.kvx", MakeContent(1));
    // The database is a folder: no row can be read.
    const std::string notADatabase = dir() / "folder.db";
    std::filesystem::create_directories(notADatabase);
    DbManager::setDatabasePath(notADatabase);
    CDBSyncManager manager;
    QString text, line;
    ModalWatch watch([&](QWidget* w) {
        auto* dialog = qobject_cast<CDatabaseError*>(w);
        ASSERT_NE(dialog, nullptr);
        text = dialog->GetMessageBox()->toPlainText();
        line = dialog->GetTextLine()->text();
        PressEnter(dialog);
    });
    manager.RunRefresh();
    DbManager::closeThreadConnection();
    EXPECT_EQ(watch.seen, 1);
    EXPECT_EQ(manager.GetOutcome(), CDBSyncManager::Outcome::RefreshFailed);
    EXPECT_EQ(line, "Failed to create the configuration database.");
    // The reason comes from the failing database, so its wording is left open; it must just not be
    // empty.
    EXPECT_FALSE(text.isEmpty());
}

TEST_F(DBSyncManagerTest, SecondRunDuringARefreshDoesNothing) {
    Note(data() + "/a.kvx", MakeContent(1));
    GatedReader gated(reader_);
    setNoteReader(&gated);
    CDBSyncManager manager;
    bool checked = false;
    // Queued before RunRefresh and run by its event loop. The worker is held in its read until the
    // release below, so the refresh is certainly still going when the second call is made.
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(manager.IsRunning());
        manager.RunRefresh();  // returns at once
        EXPECT_TRUE(manager.IsRunning());
        checked = true;
        gated.release();
    });
    manager.RunRefresh();
    // gated is about to go out of scope, so the fixture's reader takes its place first.
    setNoteReader(&reader_);
    EXPECT_TRUE(checked);
    EXPECT_FALSE(manager.IsRunning());
    // One note, one read: the second call started no refresh of its own. The count is read without
    // the lock because the worker has ended.
    EXPECT_EQ(gated.reads, 1);
    EXPECT_EQ(manager.GetOutcome(), CDBSyncManager::Outcome::Done);
}

TEST_F(DBSyncManagerTest, WorkerEndingBeforeTheVeilShowsLeavesNoVeil) {
    Note(data() + "/a.kvx", MakeContent(1));
    CDBSyncManager manager;
    ASSERT_TRUE(manager.StartRefresh());
    // Refused even if the worker has ended by now, because the refresh stays open until
    // FinishRefresh.
    EXPECT_FALSE(manager.StartRefresh());
    while (manager.IsRunning()) std::this_thread::yield();
    // The wait above turned no event loop, so nothing the worker queued has been handled yet.
    // FinishRefresh must not bring up the veil, and neither may the events processed after it.
    manager.FinishRefresh();
    EXPECT_FALSE(AnyVeilVisible());
    QCoreApplication::processEvents();
    EXPECT_FALSE(AnyVeilVisible());
    FileRecord row;
    EXPECT_TRUE(Live(data() + "/a.kvx", row));
}

TEST_F(DBSyncManagerTest, EachRefreshRunsOnTheOneWorkerAndSeesWhatChanged) {
    Note(data() + "/a.kvx", MakeContent(1));
    kavel_test::WriteFile(data() + "/x.kvx", "damaged");
    ThreadNotingReader noting(reader_);
    setNoteReader(&noting);
    CDBSyncManager manager;
    int dialogs = 0;
    QString text;
    ModalWatch watch([&](QWidget* w) {
        auto* dialog = qobject_cast<CDatabaseError*>(w);
        ASSERT_NE(dialog, nullptr);
        ++dialogs;
        text = dialog->GetMessageBox()->toPlainText();
        PressEnter(dialog);
    });
    manager.RunRefresh();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(text, "x.kvx");
    // Between the two: the damaged note is mended, another one comes.
    std::filesystem::remove(data() + "/x.kvx");
    Note(data() + "/x.kvx", MakeContent(2));
    Note(data() + "/Work/b.kvx", MakeContent(1));
    manager.RunRefresh();
    setNoteReader(&reader_);
    EXPECT_EQ(dialogs, 1);  // nothing failed this time
    // The list of failed names belongs to the latest refresh; x.kvx from the first must be gone
    // from it.
    EXPECT_TRUE(manager.GetFailedNames().isEmpty());
    EXPECT_EQ(manager.GetOutcome(), CDBSyncManager::Outcome::Done);
    FileRecord row;
    for (const char* note : {"/a.kvx", "/x.kvx", "/Work/b.kvx"})
        EXPECT_TRUE(Live(data() + note, row)) << note;
    // Both refreshes read on one thread, not on this one.
    const std::vector<pid_t> threads = noting.threads();
    // Stops the test here if too few reads were recorded, as front() below needs a list that is
    // not empty.
    ASSERT_GE(threads.size(), 3u);
    for (pid_t thread : threads) {
        // Equal ids over both refreshes mean that the manager keeps one worker instead of starting
        // a thread for each.
        EXPECT_EQ(thread, threads.front());
        EXPECT_NE(thread, ::gettid());
    }
}

TEST_F(DBSyncManagerTest, TheVeilShowsTheNoteBeingConfigured) {
    Note(data() + "/Work/plan.kvx", MakeContent(1));
    GatedReader gated(reader_);
    setNoteReader(&gated);
    CDBSyncManager manager;
    bool shown = false;
    // The worker waits in the note's read until the veil is up.
    QTimer::singleShot(0, [&] {
        shown = AnyVeilVisible();
        gated.release();
    });
    manager.RunRefresh();
    setNoteReader(&reader_);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(AnyVeilVisible());
    // The veil is hidden by now but still exists, with the last text it was given.
    CLoadingAniDlg* veil = TheVeil();
    ASSERT_NE(veil, nullptr);
    // The note is the last item collected (after its folder): its position is the total.
    const std::string text = veil->m_strText.toStdString();
    const std::string lead = "plan.kvx is configuring database... (";
    // rfind with position 0 can match at the start alone, so this checks that the text begins with
    // lead.
    ASSERT_EQ(text.rfind(lead, 0), 0u) << text;
    int done = 0, total = 0;
    ASSERT_EQ(std::sscanf(text.c_str() + lead.size(), "%d/%d)", &done, &total), 2) << text;
    // The folder Work is collected before its note and takes a position too, which makes the note
    // at least the second item.
    EXPECT_GE(done, 2);
    EXPECT_EQ(done, total);
}

TEST_F(DBSyncManagerTest, TheResultIsShownOnceAndAnUnfinishedRefreshEndsWithItsManager) {
    kavel_test::WriteFile(data() + "/x.kvx", "damaged");
    {
        CDBSyncManager manager;
        ModalWatch watch([](QWidget* w) { PressEnter(w); });
        ASSERT_TRUE(manager.StartRefresh());
        // Shows the error dialog for x.kvx, which the watch closes; the call further down has no
        // result left to show.
        manager.FinishRefresh();
        EXPECT_EQ(watch.seen, 1);
        manager.FinishRefresh();  // nothing left to finish
        QCoreApplication::processEvents();
        EXPECT_EQ(watch.seen, 1);
    }
    // Started, never finished: the manager waits for its worker as it goes.
    Note(data() + "/a.kvx", MakeContent(1));
    GatedReader gated(reader_);
    setNoteReader(&gated);
    {
        CDBSyncManager manager;
        ASSERT_TRUE(manager.StartRefresh());
        // Released before the block ends, because the manager's destructor waits for the worker,
        // and a read still held back would keep it there for good.
        gated.release();
    }
    setNoteReader(&reader_);
    FileRecord row;
    // The row exists although FinishRefresh was not called: the work on the database is done by
    // the worker.
    EXPECT_TRUE(Live(data() + "/a.kvx", row));
}

TEST_F(DBSyncManagerTest, BadFoldersEndWithoutHangOrLoss) {
    Note(data() + "/keep.kvx", MakeContent(1));
    // A folder may carry a note's name. It is entered as a folder and gets its row, as checked at
    // the end.
    Folder(data() + "/x.kvx");
    // Opening a pipe for reading blocks until something writes to it, so a refresh that tried to
    // read this as a note would hang.
    ASSERT_EQ(::mkfifo((data() + "/pipe.kvx").c_str(), 0600), 0);
    // The link leads back to the data folder itself; following it would go round without end.
    std::filesystem::create_directory_symlink(data(), data() + "/loop");
    std::string deep = data() + "/deep";
    // Seventy levels below deep, to show that a long chain of folders neither stops the refresh
    // nor costs keep.kvx its row.
    for (int i = 0; i < 70; ++i) deep += "/d";
    Folder(deep);
    // A damaged note with a line break in its name, and one whose name is no UTF-8 text: the
    // first is named as damaged, the second as a name that cannot be handled.
    kavel_test::WriteFile(data() + "/bad\nname.kvx", "damaged");
    // The byte 0xff cannot occur in UTF-8, so this name has no exact form as text.
    kavel_test::WriteFile(data() + "/odd\xff\nname.kvx", "damaged");
    CDBSyncManager manager;
    QString text, names, button;
    ModalWatch watch([&](QWidget* w) {
        // Two boxes come up in one refresh: a one-button notice for the name that cannot be
        // handled, and the error dialog for the damaged note.
        if (auto* box = qobject_cast<COneButtonDialog*>(w)) {
            names = box->GetMessageLabel()->text();
            button = box->GetButton()->text();
            box->GetButton()->click();
            return;
        }
        auto* dialog = qobject_cast<CDatabaseError*>(w);
        ASSERT_NE(dialog, nullptr);
        text = dialog->GetMessageBox()->toPlainText();
        PressEnter(dialog);
    });
    manager.RunRefresh();
    EXPECT_EQ(watch.seen, 2);
    // One name is listed and the line break inside it has been replaced, so the text holds none at
    // all.
    EXPECT_FALSE(text.contains('\n')) << text.toStdString();
    EXPECT_TRUE(text.startsWith("bad")) << text.toStdString();
    // The stored name keeps its line break and has U+FFFD for the bad byte. The box replaces the
    // break too, which is why two such characters follow one another in the text checked next.
    EXPECT_EQ(manager.GetBadNames(), QStringList{QStringLiteral("odd\uFFFD\nname.kvx")});
    EXPECT_TRUE(names.endsWith(QStringLiteral("\nodd\uFFFD\uFFFDname.kvx"))) << names.toStdString();
    // A notice, acknowledged: not a question to cancel.
    EXPECT_EQ(button, QStringLiteral("OK"));
    FileRecord row;
    EXPECT_TRUE(Live(data() + "/keep.kvx", row));
    EXPECT_TRUE(Live(data() + "/x.kvx", row));
    EXPECT_FALSE(AnyRow(data() + "/pipe.kvx", row));
    EXPECT_FALSE(AnyRow(data() + "/loop", row));
}

TEST(SyncProgressListener, ShowsTheNameWithItsPositionOnTheUiThread) {
    CLoadingAniDlg veil;
    SyncProgressListener listener;
    listener.m_pLoadingDlg = &veil;
    std::thread worker([&] { listener.onProgressUpdate("/home/me/Kavel/Work/plan.kvx", 3, 12); });
    worker.join();
    // The worker's call leaves the veil alone, since widgets belong to the UI thread. The text
    // appears when Deliver runs on this one.
    EXPECT_NE(veil.m_strText, "plan.kvx is configuring database... (3/12)");
    // False means that the refresh has not ended, not that there was nothing to show: the text is
    // set by this very call.
    EXPECT_FALSE(listener.Deliver());
    EXPECT_EQ(veil.m_strText, "plan.kvx is configuring database... (3/12)");
    // Nothing new: the text stays.
    veil.m_strText = "kept";
    EXPECT_FALSE(listener.Deliver());
    EXPECT_EQ(veil.m_strText, "kept");
    std::thread ender([&] { listener.NotifyEnd(); });
    ender.join();
    // The end, too, is just noted on the other thread and reported by the next Deliver.
    EXPECT_TRUE(listener.Deliver());
}

TEST(SyncProgressListener, TextsStreamWhileTheVeilReadsThem) {
    CLoadingAniDlg veil;
    SyncProgressListener listener;
    listener.m_pLoadingDlg = &veil;
    constexpr int kTotal = 500;
    std::thread worker([&] {
        // The worker does not wait for the veil, so texts may be overwritten before a Deliver
        // picks them up. The last one is what must arrive.
        for (int i = 1; i <= kTotal; ++i)
            listener.onProgressUpdate("/d/n" + std::to_string(i) + ".kvx", i, kTotal);
        listener.NotifyEnd();
    });
    // arg replaces each %1, so with 500 this reads n500.kvx and (500/500).
    const QString last = QString("n%1.kvx is configuring database... (%1/%1)").arg(kTotal);
    bool ended = false;
    while (!ended) {
        ended = listener.Deliver();
        veil.LoadAnimationImage();  // paints the current text
    }
    worker.join();
    // The worker has ended, so nothing can change any more; after this call the last text has to
    // be on the veil.
    listener.Deliver();
    EXPECT_EQ(veil.m_strText, last);
}

TEST(SetDebuggerThreadName, CutToFifteenBytes) {
    char name[32] = {};
    std::thread worker([&] {
        // The name has 16 characters. Linux allows 16 bytes with the closing zero and refuses a
        // longer name outright, so it must be cut to 15 before it is set.
        SetDebuggerThreadName("SyncDBThreadProc");
        pthread_getname_np(pthread_self(), name, sizeof name);
    });
    worker.join();
    EXPECT_STREQ(name, "SyncDBThreadPro");
}

// ---- The error dialog ---------------------------------------------------------------------------

TEST(DatabaseError, LayoutTextsAndFocus) {
    CDatabaseError dialog;
    // Set before Prepare, which carries the message into the text box.
    dialog.m_strMessage = "x.kvx\n\ny.kvx";
    dialog.Prepare();
    dialog.show();
    // The offscreen platform may give the window no activation of its own, and the focus check at
    // the end depends on it.
    QApplication::setActiveWindow(&dialog);
    struct {
        QWidget* widget;
        QRect rect;
    } const layout[] = {
        {dialog.GetMessageBox(), {38, 58, 375, 145}},
        {dialog.GetSeparator(), {0, 230, 458, 1}},
        {dialog.GetCloseButton(), {358, 239, 86, 26}},
    };
    for (const auto& item : layout) EXPECT_EQ(item.widget->geometry(), item.rect);
    // The text line's place (38, 23) 299 x 17 gives way to its whole text, on one line about the
    // same middle.
    const QRect line = dialog.GetTextLine()->geometry();
    EXPECT_EQ(line.x(), 38);
    EXPECT_GE(line.width(), 299);
    EXPECT_LE(std::abs(line.center().y() - QRect(38, 23, 299, 17).center().y()), 1);
    EXPECT_TRUE(TextFitsControl(dialog.GetTextLine()));
    EXPECT_LT(line.bottom(), 58);
    EXPECT_EQ(dialog.size(), QSize(458, 275 + CaptionHeight));
    EXPECT_EQ(dialog.GetTemplateId(), 1474);
    EXPECT_TRUE(dialog.GetMessageBox()->isReadOnly());
    EXPECT_EQ(dialog.GetMessageBox()->toPlainText(), "x.kvx\n\ny.kvx");
    EXPECT_EQ(dialog.GetCloseButton()->text(), "Close");
    EXPECT_EQ(dialog.GetTextLine()->palette().color(QPalette::WindowText), QColor(0x333333));
    EXPECT_EQ(dialog.GetMessageBox()->palette().color(QPalette::Text), QColor(0x333333));
    EXPECT_EQ(dialog.GetSeparator()->palette().color(QPalette::Window), QColor(0x9A9A9A));
    EXPECT_EQ(dialog.GetTextLine()->font().pixelSize(), 16);
    EXPECT_EQ(dialog.GetTextLine()->font().weight(), 500);
    // The text never keeps the focus.
    dialog.GetMessageBox()->setFocus();
    EXPECT_NE(dialog.focusWidget(), dialog.GetMessageBox());
}

TEST(DatabaseError, EnterClosesAndOtherKeysAreSwallowed) {
    // A new dialog for each key, so that one key's effect cannot hide another's. Space would
    // normally click the focused button and Tab move the focus; each key is tried on the button,
    // the text and the dialog itself.
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_A, Qt::Key_Space, Qt::Key_Tab}) {
        CDatabaseError dialog;
        dialog.Prepare();
        dialog.show();
        QTest::keyClick(dialog.GetCloseButton(), key);
        QTest::keyClick(dialog.GetMessageBox(), key);
        QTest::keyClick(&dialog, key);
        EXPECT_TRUE(dialog.isVisible()) << key;
    }
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        CDatabaseError dialog;
        dialog.Prepare();
        dialog.show();
        QTest::keyClick(dialog.GetCloseButton(), key);
        EXPECT_FALSE(dialog.isVisible()) << key;
        // Closing with Enter still counts as IDCANCEL; callers get no IDOK from this dialog's
        // Close button.
        EXPECT_EQ(dialog.result(), IDCANCEL);
    }
}

TEST(DatabaseError, WheelScrollsOneLineOnlyOverTheText) {
    CDatabaseError dialog;
    QStringList names;
    // Sixty names with empty lines between them make 119 lines, far more than the box shows, which
    // gives the bar room for the steps below.
    for (int i = 0; i < 60; ++i) names << QString("note%1.kvx").arg(i);
    dialog.m_strMessage = CDBSyncManager::JoinFailedNames(names);
    dialog.Prepare();
    dialog.show();
    QWidget* viewport = dialog.GetMessageBox()->viewport();
    QScrollBar* bar = dialog.GetMessageBox()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 3);
    // The event is sent straight to the viewport, wherever the real cursor is. What decides is
    // whether the dialog has seen an enter event over the text.
    auto wheel = [&](int delta) {
        QWheelEvent event(QPointF(10, 10), viewport->mapToGlobal(QPointF(10, 10)), QPoint(),
                          QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &event);
    };
    wheel(-120);
    EXPECT_EQ(bar->value(), 0);  // the cursor has not been over the text
    // Enter events are made by hand too, since no mouse moves in the test.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), viewport->mapToGlobal(QPointF(10, 10)));
    QApplication::sendEvent(viewport, &enter);
    EXPECT_TRUE(dialog.IsMouseOverEdit());
    wheel(-120);
    EXPECT_EQ(bar->value(), 1);
    // Three notches in one event still move a single line, from 1 to 2: the direction counts, not
    // the distance.
    wheel(-360);
    EXPECT_EQ(bar->value(), 2);
    wheel(120);
    EXPECT_EQ(bar->value(), 1);
    // Entering the Close button ends the hover over the text, so the next wheel event leaves the
    // bar at 1 although it goes to the same viewport.
    QEnterEvent onClose(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(dialog.GetCloseButton(), &onClose);
    EXPECT_FALSE(dialog.IsMouseOverEdit());
    wheel(-120);
    EXPECT_EQ(bar->value(), 1);
}

}  // namespace

int main(int argc, char** argv) {
    // Has to come before QApplication, which picks its platform when it is constructed. A platform
    // set from outside is kept; otherwise the tests run without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // After QApplication, which fonts and other GUI objects need, and before the first test builds
    // a dialog.
    InitDialogGlobals();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
