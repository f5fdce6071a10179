// The library as the program puts it together (the frame and the panes its factory makes, the
// real file manager, search and database): a word typed in the search box shows its hits, and
// the note grid's menu commands rename, favour, lock and unlock a note and copy a folder onto
// another. Dialogs are answered as a user would.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Application.h"
#include "FileInfo/FileInfo.h"
#include "FileManager/EnterLock.h"
#include "FileManager/FileSearchToolbar.h"
#include "FileManager/FileSearchedListView.h"
#include "FileManager/KVXFileListView.h"
#include "FileManager/KVXListCtrl.h"
#include "FileManager/KVXListModel.h"
#include "FileManager/LibraryMenu.h"
#include "FileManager/LibraryTreeView.h"
#include "FileManager/RenameDlg.h"
#include "LibraryBar.h"
#include "MainFrm.h"
#include "ProgramFrameFactory.h"
#include "ProgramPathTest.h"
#include "RowRefresh/RowRefresh.h"
#include "kavel_test/Text.h"

namespace {

namespace fs = std::filesystem;
using namespace LibraryMenu;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Answers the modal dialogs in turn, each once, with the next step.
class Answers : public QObject {
public:
    using Step = std::function<void(QWidget*)>;
    Answers() {
        connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
        m_timer.start(0);
    }
    void Then(Step step) { m_steps.push_back(std::move(step)); }
    QStringList seen;

private:
    void Poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || m_steps.empty()) return;
        for (const QPointer<QWidget>& done : m_done)
            if (done.data() == modal) return;
        m_done.append(modal);
        seen << QString::fromLatin1(modal->metaObject()->className());
        Step step = std::move(m_steps.front());
        m_steps.erase(m_steps.begin());
        QPointer<QWidget> target = modal;
        QTimer::singleShot(0, this, [step, target] {
            if (target) step(target.data());
        });
    }
    QTimer m_timer;
    std::vector<Step> m_steps;
    QList<QPointer<QWidget>> m_done;
};

class LibraryProgramPathTest : public ProgramPathTest {
protected:
    std::string Folder(const std::string& path) {
        fs::create_directories(path);
        EXPECT_GT(RowRefresh::refreshFileRecord(path), 0) << path;
        return path;
    }
    // The program's frame with its panes, over the library as it is now.
    void Start() {
        frame = std::make_unique<CMainFrame>(std::make_unique<CProgramFrameFactory>(*app));
        frame->resize(1200, 900);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        bar = frame->findChild<CLibraryBar*>();
        ASSERT_NE(bar, nullptr);
    }
    CKVXFileListView* List() { return frame->findChild<CKVXFileListView*>(); }
    void Select(const std::vector<std::string>& paths) {
        CKVXListCtrl& list = *List()->listCtrl();
        list.deselectAll();
        for (const std::string& path : paths) {
            const int row = list.listModel()->findRow(Q(path));
            ASSERT_GE(row, 0) << path;
            list.selectionModel()->select(list.listModel()->index(row),
                                          QItemSelectionModel::Select);
        }
    }

    CLibraryBar* bar = nullptr;
};

TEST_F(LibraryProgramPathTest, AWordTypedInTheSearchBoxShowsItsHits) {
    Note(library + "/trip one.kvx");
    Note(library + "/Trip two.kvx");
    Note(Folder(library + "/Sub") + "/trip three.kvx");
    Note(library + "/other.kvx");
    ASSERT_NO_FATAL_FAILURE(Start());
    CLibraryTreeView& tree = *bar->GetTreeView();
    tree.tree()->setCurrentIndex(tree.tree()->treeModel()->indexOf(tree.libraryRoot()));
    auto* box = qobject_cast<CFileSearchToolbar*>(bar->GetSearchBox());
    ASSERT_NE(box, nullptr);
    auto* edit = box->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    // The status as the delay's search has just started (read right after the box's own
    // handler of the delay), and the delay itself.
    QString started;
    QTimer* delay = box->DelayTimer();
    ASSERT_NE(delay, nullptr);
    QObject::connect(delay, &QTimer::timeout, frame.get(),
                     [&] { started = frame->GetStatusPaneText(0); });
    const int pageBefore = bar->GetViewType();
    QTest::keyClicks(edit, "trip");
    EXPECT_TRUE(delay->isActive());
    EXPECT_EQ(delay->interval(), 400);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return frame->GetStatusPaneText(0) == QStringLiteral("3 items searched."); }, 20000))
        << frame->GetStatusPaneText(0).toStdString();
    EXPECT_EQ(started, QStringLiteral("Searching..."));
    auto* results = frame->findChild<CFileSearchedListView*>();
    ASSERT_NE(results, nullptr);
    EXPECT_TRUE(results->isVisible());
    QStringList names;
    for (int row = 0; row < results->GetItemCount(); ++row)
        names << results->listCtrl()->getItemName(row);
    names.sort(Qt::CaseInsensitive);
    EXPECT_EQ(names, (QStringList{"trip one", "trip three", "Trip two"}));
    // One hit, then none: the count says so, and no hit shows the no-results page instead.
    struct Case {
        const char* word;
        const char* status;
        bool results;
    } cases[] = {{"other", "1 item searched.", true}, {"nothing", "0 items searched.", false}};
    for (const Case& c : cases) {
        edit->selectAll();
        QTest::keyClicks(edit, c.word);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return frame->GetStatusPaneText(0) == QString::fromLatin1(c.status); }, 20000))
            << c.word << ": " << frame->GetStatusPaneText(0).toStdString();
        EXPECT_EQ(results->isVisible(), c.results) << c.word;
        EXPECT_EQ(bar->GetNoResults(), !c.results) << c.word;
    }
    // Emptying the box goes back to the page shown before.
    edit->clear();
    EXPECT_EQ(bar->GetViewType(), pageBefore);
    EXPECT_FALSE(results->isVisible());
}

TEST_F(LibraryProgramPathTest, TheGridsMenuCommandsRenameFavourLockAndCopy) {
    const std::string note = Note(library + "/Old name.kvx");
    const std::string work = Folder(library + "/Work");
    Note(work + "/inside.kvx");
    const std::string other = Folder(library + "/Other");
    ASSERT_NO_FATAL_FAILURE(Start());
    CKVXFileListView* list = List();
    ASSERT_NE(list, nullptr);
    list->ReceiveFileInfo(Q(library), 0);
    // Rename.
    {
        Answers answers;
        answers.Then([](QWidget* m) {
            auto* dialog = qobject_cast<CRenameDlg*>(m);
            ASSERT_NE(dialog, nullptr) << m->metaObject()->className();
            dialog->GetEdit()->selectAll();
            QTest::keyClicks(dialog->GetEdit(), "New name");
            dialog->GetOkButton()->click();
        });
        Select({note});
        list->OnCommand(ID_NOTE_RENAME);
    }
    const std::string renamed = library + "/New name.kvx";
    ASSERT_TRUE(fs::exists(renamed));
    EXPECT_FALSE(fs::exists(note));
    EXPECT_TRUE(FileInfo::isFileInDb(renamed));
    // Add to favourites.
    list->ReceiveFileInfo(Q(library), 0);
    Select({renamed});
    list->OnCommand(ID_NOTE_FAVORITES);
    EXPECT_TRUE(FileInfo::isFavorite(renamed));
    // Lock with a password, then Unlock asks for it.
    {
        Answers answers;
        answers.Then([](QWidget* m) {
            auto* lock = qobject_cast<CEnterLock*>(m);
            ASSERT_NE(lock, nullptr) << m->metaObject()->className();
            QTest::keyClicks(lock->GetPasswordEdit(), "pw");
            QTest::keyClicks(lock->GetConfirmEdit(), "pw");
            lock->GetOkButton()->click();
        });
        list->ReceiveFileInfo(Q(library), 0);
        Select({renamed});
        list->OnCommand(ID_NOTE_LOCK);
    }
    EXPECT_TRUE(FileInfo::isLocked(renamed));
    {
        Answers answers;
        answers.Then([](QWidget* m) {
            auto* unlock = qobject_cast<CEnterUnlock*>(m);
            ASSERT_NE(unlock, nullptr) << m->metaObject()->className();
            QTest::keyClicks(unlock->GetPasswordEdit(), "pw");
            unlock->GetOkButton()->click();
        });
        list->ReceiveFileInfo(Q(library), 0);
        Select({renamed});
        list->OnCommand(ID_NOTE_LOCK);
        EXPECT_EQ(answers.seen, QStringList{"CEnterUnlock"});
    }
    EXPECT_FALSE(FileInfo::isLocked(renamed));
    // Copy a folder, then Paste on another folder copies it there.
    list->ReceiveFileInfo(Q(library), 0);
    Select({work});
    list->OnCommand(ID_FOLDER_COPY);
    Select({other});
    list->OnCommand(ID_FOLDER_PASTE);
    EXPECT_TRUE(fs::exists(other + "/Work/inside.kvx"));
    EXPECT_TRUE(fs::exists(work + "/inside.kvx"));
    EXPECT_TRUE(FileInfo::isFileInDb(other + "/Work/inside.kvx"));
}

}  // namespace
