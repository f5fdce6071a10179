// The folder tree's editing, menus, clicks and keys over the real database, real folders and
// notes and the real file manager: what each gesture changes on disk and in the rows, which
// boxes it shows, and what it asks of the frame. Dialogs are answered as a user would.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Common/CommonUtil.h"
#include "Common/FileExistDialog.h"
#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "FileInfo/FileInfo.h"
#include "FileManager/DropTarget.h"
#include "FileManager/EnterLock.h"
#include "FileManager/FolderTreeCtrl.h"
#include "FileManager/KVXFileManager.h"
#include "FileManager/LibraryMenu.h"
#include "FileManager/LibraryTreeView.h"
#include "FileManagerTestSupport.h"
#include "LibraryCoreQt.h"
#include "RealNotes.h"
#include "RowRefresh/RowRefresh.h"

namespace fs = std::filesystem;
using filemanager_test::Q;
using Node = CFolderTreeModel::Node;
using namespace LibraryMenu;

namespace {

// Answers each modal dialog once with the next scripted step; unscripted boxes are closed and
// other dialogs cancelled. Records what it answered.
class TreeModalDriver {
public:
    using Step = std::function<void(QWidget* modal)>;
    // A zero-interval timer fires whenever an event loop has nothing else to do, the nested loop
    // of a modal dialog included. That is how a dialog that blocks the test inside a key press or
    // a command still gets its answer.
    TreeModalDriver() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start(0);
    }
    // Steps are used up from the front, one for each dialog met, whatever its class. Queue a step
    // before the gesture that opens its dialog: the gesture may not return until the dialog is
    // closed, so a step added afterwards comes too late.
    void Then(Step step) { m_steps.push_back(std::move(step)); }
    // One entry for each modal widget, scripted or not, in the order they came up. A dialog that
    // is offered twice as two separate widgets is listed twice, which the lock and unlock tests
    // count on.
    QStringList seen;   // class names of the dialogs answered
    // The text is taken before the box is answered, so a wait for boxes.size() == 1 can succeed
    // while the box is still closing. Tests that wait this way in a loop clear the list between
    // cases.
    QStringList boxes;  // the texts of the one-button boxes

private:
    void Poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) return;
        // The timer goes on firing while a dialog is open, so a widget that has already been met
        // is skipped. QPointer turns null when its dialog is destroyed, so a later dialog that
        // happens to get the same address is still taken as new.
        for (const QPointer<QWidget>& answered : m_answered)
            if (answered.data() == modal) return;
        // Marked before the step has run, otherwise the next tick would use up a second step on
        // the same dialog.
        m_answered.append(modal);
        seen << QString::fromLatin1(modal->metaObject()->className());
        if (auto* box = qobject_cast<COneButtonDialog*>(modal)) boxes << box->m_strMessage;
        Step step;
        if (!m_steps.empty()) {
            // The step is moved out before its slot is erased, so the deferred call below owns its
            // copy and later changes to m_steps do not touch it.
            step = std::move(m_steps.front());
            m_steps.erase(m_steps.begin());
        } else {
            // With no step left, a one-button box is closed through its button and another QDialog
            // is rejected. This is what ends a dialog that is offered again after a scripted
            // refusal, as in the lock test.
            step = [](QWidget* m) {
                if (auto* box = qobject_cast<COneButtonDialog*>(m))
                    box->GetButton()->click();
                else if (auto* dialog = qobject_cast<QDialog*>(m))
                    dialog->reject();
            };
        }
        // The dialog may be destroyed between this tick and the deferred call; the guarded pointer
        // then makes the call do nothing.
        QPointer<QWidget> target = modal;
        // The step runs from an event of its own after Poll has returned. If its click opens
        // another modal, Poll is not on the stack and the timer can go on to answer that one too.
        QTimer::singleShot(0, [step, target] {
            if (target) step(target.data());
        });
    }
    QTimer m_timer;
    std::vector<Step> m_steps;
    QList<QPointer<QWidget>> m_answered;
};

// One recorded message. The text and list are copies, because the pointers in a message's
// parameters are only good while the message is being handled. What wParam holds depends on the
// message: see Answer for the cases where it is not the message's own wParam.
struct TreeSent {
    int message = 0;
    intptr_t wParam = 0;
    QString text;
    QStringList list;
    bool pane = false;  // sent to the library pane
};

// The main frame as the tree sees it: relays to a file manager (recorded with the texts and
// lists they carried), the data-folder check, the drop folder and the status summaries.
class TreeFrame : public QObject {
public:
    // From here on, what is sent to the main frame arrives at this object's event(). The
    // destructor takes the registration back, so no pointer to a destroyed frame is left behind.
    TreeFrame() { SetMainFrameWindow(this); }
    ~TreeFrame() override { SetMainFrameWindow(nullptr); }

    // Guarded, as the fixture resets the manager in TearDown while this frame lives on.
    QPointer<QObject> fileManager;
    // The reply to UM_CHECK_DATA_FOLDER. Tests run with 1; the one about a missing data folder
    // sets 0 and expects a click to leave the selection alone.
    int dataFolderAnswer = 1;
    // The reply to pane message 1368. It stays 0 in these tests, which is why the menu test lists
    // the paste commands among the greyed ones.
    int pasteReady = 0;
    // Written by UM_SET_DROP_TARGET_PATH and read back by UM_GET_DROP_TARGET_PATH, so a drag move
    // can leave the folder here for the drop that follows. Empty means that no folder was
    // recorded.
    QString dropFolder;
    // The last path the tree reported as selected. Tests compare it with getSelectedPath, or clear
    // it first to see whether a click reports anything.
    QString libraryPath;
    // Grows from SetUp onwards in the order of arrival, so counts include earlier gestures of the
    // same test unless the test clears it. The selected-path, drop-target, view-type and
    // data-folder messages are answered without being recorded here.
    std::vector<TreeSent> sent;

    // The messages to the frame and its keyed windows, or to the library pane.
    std::vector<TreeSent> Of(int message, bool pane = false) const {
        // Returns copies, so a test may index the result directly and clear sent afterwards. The
        // same number sent to the pane and to the frame is kept apart by the pane flag.
        std::vector<TreeSent> found;
        for (const TreeSent& s : sent)
            if (s.message == message && s.pane == pane) found.push_back(s);
        return found;
    }
    std::vector<TreeSent> OfPane(int message) const { return Of(message, true); }

protected:
    bool event(QEvent* event) override {
        // The type check comes first because the cast below is unchecked; other events take
        // QObject's normal path.
        if (event->type() != CKavelMessageEvent::EventType()) return QObject::event(event);
        auto& m = static_cast<CKavelMessageEvent&>(*event);
        // The answer travels back inside the event object, so the sender reads it after the event
        // has been delivered.
        m.result = Answer(m);
        return true;
    }

private:
    intptr_t Answer(CKavelMessageEvent& m) {
        switch (m.message) {
            case UM_CHECK_DATA_FOLDER:
                return dataFolderAnswer;
            case UM_GET_LIBRARY_VIEW_TYPE:
                return 2;
            case UM_SET_SELECTED_NOTE_PATH:
                // lParam points at the sender's string; the assignment takes a copy that outlives
                // the call.
                libraryPath = *reinterpret_cast<const QString*>(m.lParam);
                return 1;
            case UM_GET_SELECTED_NOTE_PATH:
                *reinterpret_cast<QString*>(m.lParam) = libraryPath;
                return 1;
            case UM_GET_DROP_TARGET_PATH:
                *reinterpret_cast<QString*>(m.lParam) = dropFolder;
                return 1;
            case UM_SET_DROP_TARGET_PATH:
                dropFolder = *reinterpret_cast<const QString*>(m.lParam);
                return 1;
            case UM_STATUS_SUMMARY: {
                // The two counts are packed into one number to compare: one note gives 1 * 10 + 0
                // = 10, one folder gives 0 * 10 + 1 = 1. This stays unambiguous while countM is
                // below 10. The kind is kept as text.
                const auto* record = reinterpret_cast<const CStatusSummaryRecord*>(m.wParam);
                sent.push_back({UM_STATUS_SUMMARY,
                                record->countN * 10 + record->countM,
                                QString::number(record->kind),
                                {}});
                return 1;
            }
            case UM_LIBRARY_SEND: {
                const auto* record = reinterpret_cast<const CLibraryRecord*>(m.wParam);
                // Only the number and the raw wParam are kept for pane messages, with the pane
                // flag set so that Of() without its second argument leaves them out.
                sent.push_back({record->message, record->wParam, {}, {}, true});
                return record->message == 1368 ? pasteReady : 1;
            }
            case UM_RELAY_SEND: {
                // The parameters are decoded by message number, because the same two integers
                // carry a list, a string or a flag depending on the message. A number without a
                // case below keeps its raw wParam and an empty text and list.
                const auto* record = reinterpret_cast<const CRelayRecord*>(m.wParam);
                TreeSent s{record->message, record->wParam, {}, {}};
                switch (record->message) {
                    case 1155:
                    case 1156:
                    case 1158:
                    case 1159:
                    case 1160:
                        s.list = *reinterpret_cast<const QStringList*>(record->lParam);
                        break;
                    case 1157:
                        s.text = *reinterpret_cast<const QString*>(record->lParam);
                        break;
                    case 1162:
                        // This message has its parameters the other way round: the list is in
                        // wParam and the flag in lParam. The flag is stored as the record's
                        // wParam, so a test reads 0 there when the favourite is switched off.
                        s.list = *reinterpret_cast<const QStringList*>(record->wParam);
                        s.wParam = record->lParam;
                        break;
                    case 1285:
                        // Both parameters are pointers here, the destination folder and then the
                        // files. The wParam left in the record is the sender's pointer and must
                        // not be followed later; use text instead.
                        s.text = *reinterpret_cast<const QString*>(record->wParam);
                        s.list = *reinterpret_cast<const QStringList*>(record->lParam);
                        break;
                    default:
                        break;
                }
                // Recorded before it is passed on, so the entry is there even if the file manager
                // sends further messages while it works, and those come after it.
                sent.push_back(s);
                // Only messages for key 15 go on to the file manager and really change files and
                // rows. Those for other keys are just recorded and answered with 0.
                if (record->key != 15) return 0;
                return SendKavelMessage(fileManager.data(), record->message, record->wParam,
                                        record->lParam, {}, -1);
            }
            default:
                // Messages without a case of their own are recorded with their wParam alone; no
                // pointer in them is followed.
                sent.push_back({m.message, m.wParam, {}, {}});
                return 0;
        }
    }
};

// Wires the tree view to a file manager through TreeFrame and to lists that record the host's
// callbacks. The usual path of a test is: change disk and rows with MakeFolder or MakeNote,
// Rebuild, Select, make a gesture, then compare disk, rows, nodes, boxes and recorded messages.
class LibraryTreeEditTest : public filemanager_test::NotesLibraryTest {
protected:
    void SetUp() override {
        // The base goes first: data(), scriblet() and trash() are used right below, and the notes
        // need its cache and database.
        NotesLibraryTest::SetUp();
        fs::create_directories(scriblet());
        fs::create_directories(trash());
        // Every test starts with the folder Work and the note n.kvx in it; many of them use no
        // other content.
        MakeFolder(data() + "/Work");
        MakeNote(data() + "/Work/n.kvx");
        manager = std::make_unique<CKVXFileManager>();
        // The file manager's own messages and questions end in these lambdas, apart from the
        // dialogs the driver answers. Questions get yes by default; the recycle bin tests switch
        // to no, so that a request is recorded but its entries stay.
        manager->SetMessagePrompt([this](int, const QString& text) { managerBoxes << text; });
        manager->SetConfirmPrompt([](int, int, int, int) { return true; });
        frame.fileManager = manager.get();
        view = std::make_unique<CLibraryTreeView>();
        CLibraryTreeView::Host host;
        // The lambdas capture the fixture and look at its members when they are called, so a test
        // can change openNotes or clear a list at any time after SetUp.
        host.libraryFocused = [this] { return view->tree()->hasFocus(); };
        host.setStatusText = [this](const QString& text) { statusTexts << text; };
        host.setSearchFolder = [this](const QString& folder, bool favourites) {
            // A favourites search is marked by a trailing " *", so one list of strings can check
            // both the folder and the scope.
            searches << folder + (favourites ? QStringLiteral(" *") : QString());
        };
        host.command = [this](int id, const QString& path) {
            // The id and path are joined by a space even when the path is empty; a command without
            // a path is therefore recorded as "3455 ", with the space at its end.
            commands << QStringLiteral("%1 %2").arg(id).arg(path);
        };
        view->SetHost(host);
        view->SetOpenNoteCheck([this](const QString& p) { return openNotes.contains(p); });
        // A folder counts as open when at least one open note lies at or below it, at any depth.
        // With Work/n.kvx open, Work is open too.
        view->SetOpenFolderCheck([this](const QString& f) {
            for (const QString& p : openNotes)
                if (PathIsAtOrBelow(p, f)) return true;
            return false;
        });
        // The rows written above are only seen by the tree when it is filled, so this comes after
        // them and after the host is set.
        Rebuild();
        view->resize(360, 600);
        view->show();
        // Clicks and drags are aimed with the rows' visual rectangles, and key tests need focus,
        // so the window has to be on screen before a test begins.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }
    void TearDown() override {
        // The view goes first, while the file manager and the database of the base class still
        // exist; the base is torn down last.
        view.reset();
        manager.reset();
        NotesLibraryTest::TearDown();
    }

    // A folder needs both its directory and its row. The tree does not show it before the next
    // Rebuild.
    static void MakeFolder(const std::string& path) {
        fs::create_directories(path);
        RowRefresh::refreshFileRecord(path);
    }
    void MakeNote(const std::string& path,
                  const real_notes::NoteSpec& spec = real_notes::Pages(1)) {
        // An ASSERT in a helper leaves only the helper: the test is marked as failed but goes on
        // with the next line. The same holds for Select and Finish.
        ASSERT_TRUE(real_notes::WriteNote(cache_, path, spec));
        RowRefresh::refreshFileRecord(path);
    }
    void Rebuild() {
        // Expanding everything gives each row a place in the view, which TextPoint relies on, and
        // makes "expanded" the state the toggle tests start from.
        view->insertFolderTree();
        view->tree()->expandAll();
    }
    Node* Find(const std::string& path) {
        // Looks below the library root only and gives null when nothing matches. A favourite has a
        // second node in its own branch; tests reach that one with favoritesRoot() or
        // selectFavoriteItem.
        return view->findItemByPath(view->libraryRoot(), Q(path));
    }
    void Select(const std::string& path) { ASSERT_TRUE(view->selectTreeItem(Q(path))); }
    // Null while no label is being edited. A restarted edit can bring a different editor, so call
    // this again after a wait rather than keeping the pointer.
    QLineEdit* Editor() { return view->tree()->labelEditor(); }
    bool WaitEditorGone() {
        return QTest::qWaitFor([this] { return Editor() == nullptr; });
    }
    // Types the text into the open editor and ends it with the key.
    void Finish(const QString& text, Qt::Key key = Qt::Key_Return) {
        QLineEdit* editor = Editor();
        ASSERT_NE(editor, nullptr);
        // setText replaces the whole text without key events, so what the editor does with single
        // keys is not exercised here. QLineEdit cuts the text to its maximum length. With Escape
        // the text does not matter.
        editor->setText(text);
        // If ending the edit opens a dialog, this call may only return once the driver has
        // answered it. Queue the step before calling Finish.
        QTest::keyClick(editor, key);
        ASSERT_TRUE(WaitEditorGone());
    }
    // Runs until the frame has recorded the message (the keys' waits are timers).
    bool WaitFor(int message, size_t count = 1) {
        // Counts the messages since sent was last cleared, not since this call. It processes
        // events between checks, so when it returns true the handler that recorded the message has
        // finished, including what it passed on to the file manager.
        return QTest::qWaitFor([&] { return frame.Of(message).size() >= count; });
    }
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // The key goes straight to the tree, not to whichever widget has the focus. It is an int
        // so that case tables can hold it beside message numbers.
        QTest::keyClick(view->tree(), static_cast<Qt::Key>(key), mods);
    }
    QPoint TextPoint(const std::string& path) {
        // The centre of the row in viewport coordinates, as QTest and the drag events want it. The
        // node must exist and be visible, so call it after Rebuild.
        const QRect rect = view->tree()->visualRect(view->tree()->treeModel()->indexOf(Find(path)));
        return rect.center();
    }

    // Members are destroyed in reverse order, so the frame outlives the manager and the view, and
    // the driver is the first to go.
    TreeFrame frame;
    std::unique_ptr<CKVXFileManager> manager;
    std::unique_ptr<CLibraryTreeView> view;
    TreeModalDriver driver;
    QStringList managerBoxes, statusTexts, searches, commands, openNotes;
};

const char* const kNotValidFolder = "The folder name you specified is not valid.";
const char* const kTooLong =
    "The file name is too long for the destination folder. You can shorten the file name and try "
    "again, or save to a location that has a shorter path.";

}  // namespace

// ---- New folders --------------------------------------------------------------------------------

TEST_F(LibraryTreeEditTest, NewFolderGoesIntoTheTargetOfTheSelectedKind) {
    MakeNote(data() + "/fav.kvx", [] {
        real_notes::NoteSpec spec = real_notes::Pages(1);
        spec.favorite = true;
        return spec;
    }());
    Rebuild();
    struct Case {
        const char* name;
        std::function<void()> select;
        std::string parent;
    };
    // The select lambdas run later, inside the loop. A selected folder takes the new folder
    // itself; a note gives its own folder; the Scriblet folder, and no selection at all, fall back
    // to the library root.
    const std::vector<Case> cases = {
        {"library root", [&] { Select(data()); }, data()},
        {"folder", [&] { Select(data() + "/Work"); }, data() + "/Work"},
        {"note", [&] { Select(data() + "/Work/n.kvx"); }, data() + "/Work"},
        {"favourite note", [&] { ASSERT_TRUE(view->selectFavoriteItem(Q(data() + "/fav.kvx"))); },
         data()},
        {"Scriblet folder", [&] { Select(scriblet()); }, data()},
        {"nothing", [&] { view->tree()->setCurrentIndex(QModelIndex()); }, data()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.select();
        ASSERT_EQ(view->OnNewFolder(), 0);
        // The edit modes as these tests see them: 0 none, 1 naming a new folder, 2 renaming a
        // folder, 3 renaming a note.
        EXPECT_EQ(view->GetEditMode(), 1);
        const std::string made = LibraryCoreQt::toUtf8(view->getSelectedPath());
        EXPECT_EQ(fs::path(made).parent_path().string(), c.parent);
        EXPECT_TRUE(fs::is_directory(made));
        // The folder exists on disk and in the rows while its name is still being edited;
        // finishing the edit is a rename of something already there.
        EXPECT_TRUE(FileInfo::isFileInDb(made));
        ASSERT_NE(Editor(), nullptr);
        // Only the start is compared: several cases share a parent, and a folder left by an
        // earlier one turns the proposal into "Folder_1", "Folder_2" and so on.
        EXPECT_TRUE(Editor()->text().startsWith("Folder"));
        Finish(QString(), Qt::Key_Escape);
        EXPECT_EQ(view->GetEditMode(), 0);
    }
    EXPECT_TRUE(driver.boxes.isEmpty());
}

TEST_F(LibraryTreeEditTest, NewFolderProposesTheFirstFreeNameFilesIncluded) {
    // Written straight to disk with no row made for it, so the name can only be found taken by
    // looking at the disk. With Folder and Folder_1 both in use, the first free name is Folder_2.
    std::ofstream(data() + "/Folder") << "a file takes the name";
    MakeFolder(data() + "/Folder_1");
    Rebuild();
    EXPECT_EQ(view->makeNewFolderName(view->libraryRoot()), "Folder_2");
    Select(data());
    ASSERT_EQ(view->OnNewFolder(), 0);
    EXPECT_TRUE(fs::is_directory(data() + "/Folder_2"));
    // The file that holds the name is still a file: the new folder went beside it, not over it.
    EXPECT_TRUE(fs::is_regular_file(data() + "/Folder"));
}

// The typed name as it ends the edit: what is on disk after, the box shown and the mode left.
TEST_F(LibraryTreeEditTest, NamingTheNewFolder) {
    struct Case {
        const char* typed;
        std::string onDisk;  // the folder's name after
        const char* box;     // "" for none
        int mode;
    };
    // Dots and spaces are stripped from both ends, so " . My notes . " becomes "My notes". From
    // "...." nothing is left: the box appears and the proposal stays. Typing the proposal itself
    // changes nothing and shows no box.
    const std::vector<Case> cases = {
        {" . My notes . ", "My notes", "", 0},
        {"....", "Folder", kNotValidFolder, 0},
        {"Folder", "Folder", "", 0},
        {"trips", "trips", "", 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case gets a parent of its own, case0 to case3, so the proposal is plain "Folder"
        // every time.
        const std::string parent = data() + "/case" + std::to_string(n++);
        MakeFolder(parent);
        Rebuild();
        driver.boxes.clear();
        Select(parent);
        ASSERT_EQ(view->OnNewFolder(), 0);
        Finish(QString::fromUtf8(c.typed));
        EXPECT_EQ(view->GetEditMode(), c.mode);
        EXPECT_TRUE(fs::is_directory(parent + "/" + c.onDisk));
        EXPECT_TRUE(FileInfo::isFileInDb(parent + "/" + c.onDisk));
        // After a real rename the proposal must be gone from the disk and from the rows alike; a
        // row left behind would bring the old name back at the next fill.
        if (c.onDisk != "Folder") {
            EXPECT_FALSE(fs::exists(parent + "/Folder"));
            EXPECT_FALSE(FileInfo::isFileInDb(parent + "/Folder"));
        }
        ASSERT_NE(Find(parent + "/" + c.onDisk), nullptr);
        EXPECT_EQ(view->getSelectedPath(), Q(parent + "/" + c.onDisk));
        // The first character decides: an empty string stands for no box at all, not for a box
        // without text.
        EXPECT_EQ(driver.boxes, *c.box ? QStringList{c.box} : QStringList{});
    }
}

// A slash that reaches the end of the edit (the editor never lets one in) keeps the proposal,
// without a box; the edit may go on.
TEST_F(LibraryTreeEditTest, AnInvalidFinishedNameKeepsTheProposalSilently) {
    Select(data());
    ASSERT_EQ(view->OnNewFolder(), 0);
    // Closes the editor and then restores mode 1 by hand, which puts the view in the state of a
    // new-folder edit that is about to end. OnEndLabelEdit can then be given a text directly, past
    // the editor's own filter.
    view->EndLabelEdit(false);
    view->SetEditMode(1);
    Node* node = view->getSelectedItem();
    ASSERT_NE(node, nullptr);
    view->OnEndLabelEdit(node, QStringLiteral("a/b"));
    // Still 1, unlike the name of nothing but dots, which ends the edit with a box.
    EXPECT_EQ(view->GetEditMode(), 1);
    EXPECT_TRUE(fs::is_directory(data() + "/Folder"));
    EXPECT_TRUE(driver.boxes.isEmpty());
}

// Both answers to the merge prompt, in order: Cancel on a new folder, then OK on the folder that
// Cancel left behind. The second half depends on the first.
TEST_F(LibraryTreeEditTest, NamingTheNewFolderAfterASiblingAsksToMerge) {
    MakeFolder(data() + "/Taken");
    MakeNote(data() + "/Taken/kept.kvx");
    Rebuild();
    // Cancel: the folder keeps its proposal and the rename starts again.
    Select(data());
    ASSERT_EQ(view->OnNewFolder(), 0);
    driver.Then([](QWidget* m) { qobject_cast<FileExistDialog*>(m)->GetNoButton()->click(); });
    Finish(QStringLiteral("Taken"));
    EXPECT_EQ(driver.seen, QStringList{"FileExistDialog"});
    EXPECT_TRUE(fs::is_directory(data() + "/Folder"));
    // The editor comes back through the event loop after the dialog has closed, so it has to be
    // waited for. Escape then ends the restarted edit and leaves "Folder" for the second half.
    ASSERT_TRUE(QTest::qWaitFor([this] { return Editor() != nullptr; }));
    Finish(QString(), Qt::Key_Escape);
    // OK: the empty new folder goes into the sibling, which keeps its note.
    driver.Then([](QWidget* m) { qobject_cast<FileExistDialog*>(m)->GetYesButton()->click(); });
    Select(data() + "/Folder");
    // This time the way in is the ordinary rename, which leads to the same prompt as naming a new
    // folder.
    view->OnFolderRename();
    Finish(QStringLiteral("Taken"));
    EXPECT_FALSE(fs::exists(data() + "/Folder"));
    EXPECT_TRUE(fs::exists(data() + "/Taken/kept.kvx"));
}

TEST_F(LibraryTreeEditTest, NewFolderLimitsFollowTheParentPath) {
    // A parent path of 200 characters leaves 45 for the name.
    const std::string base = data() + "/";
    // Padded to exactly 200 characters however long the test directory is. The subtraction is
    // unsigned, so the data path has to be shorter than 200.
    const std::string parent = base + std::string(200 - base.size(), 'p');
    ASSERT_EQ(parent.size(), 200u);
    MakeFolder(parent);
    Rebuild();
    Select(parent);
    ASSERT_EQ(view->OnNewFolder(), 0);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->maxLength(), 45);
    // A name that makes the path 248 long: the box, and the node goes while the folder keeps
    // its proposed name.
    view->EndLabelEdit(false);
    view->SetEditMode(1);
    // Given directly, because an editor limited to 45 characters would cut these 47. The path
    // comes to 200 + 1 + 47 = 248.
    view->OnEndLabelEdit(view->getSelectedItem(), QString(47, QLatin1Char('n')));
    EXPECT_EQ(driver.boxes, QStringList{kTooLong});
    EXPECT_EQ(Find(parent + "/Folder"), nullptr);
    EXPECT_TRUE(fs::is_directory(parent + "/Folder"));
    EXPECT_EQ(view->GetEditMode(), 0);
}

// The refusal comes before anything is made: OnNewFolder returns 1, no edit starts and nothing
// appears on disk. By the reckoning of the test above, which leaves 45 characters under a parent
// of 200, a parent of 245 leaves none.
TEST_F(LibraryTreeEditTest, ANewFolderUnderAParentTooLongIsRefusedWithTheBox) {
    const std::string base = data() + "/";
    const std::string parent = base + std::string(245 - base.size(), 'p');
    MakeFolder(parent);
    Rebuild();
    Select(parent);
    EXPECT_EQ(view->OnNewFolder(), 1);
    EXPECT_EQ(view->GetEditMode(), 0);
    EXPECT_EQ(driver.boxes, QStringList{kTooLong});
    EXPECT_FALSE(fs::exists(parent + "/Folder"));
}

TEST_F(LibraryTreeEditTest, AFolderThatCannotBeCreatedIsReported) {
    // The selected folder is gone from disk: nothing can be made in it.
    Select(data() + "/Work");
    // The tree is not rebuilt, so the node of the vanished folder is still selected when the new
    // folder is asked for.
    fs::remove_all(data() + "/Work");
    EXPECT_EQ(view->OnNewFolder(), 1);
    EXPECT_EQ(view->GetEditMode(), 0);
    EXPECT_EQ(driver.boxes, QStringList{"Failed to create a folder."});
    EXPECT_EQ(Find(data() + "/Work/Folder"), nullptr);
}

TEST_F(LibraryTreeEditTest, AFailedRenameOfTheNewFolderKeepsItsProposalAndRows) {
    Select(data());
    ASSERT_EQ(view->OnNewFolder(), 0);
    // The new folder went from disk meanwhile: the rename fails.
    fs::remove(data() + "/Folder");
    Finish(QStringLiteral("Trips"));
    EXPECT_EQ(view->GetEditMode(), 0);
    EXPECT_FALSE(fs::exists(data() + "/Trips"));
    // The row and the node keep the proposed name although the directory is gone: a failed rename
    // must not record a name that never reached the disk.
    EXPECT_TRUE(FileInfo::isFileInDb(data() + "/Folder"));
    EXPECT_FALSE(FileInfo::isFileInDb(data() + "/Trips"));
    EXPECT_NE(Find(data() + "/Folder"), nullptr);
    ASSERT_EQ(driver.boxes.size(), 1);
    EXPECT_TRUE(driver.boxes.front().contains("could not be renamed"));
}

// ---- Renames ------------------------------------------------------------------------------------

TEST_F(LibraryTreeEditTest, EscapeRestoresAndReturnCommits) {
    Select(data() + "/Work");
    view->OnFolderRename();
    EXPECT_EQ(view->GetEditMode(), 2);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->text(), "Work");
    Finish(QStringLiteral("Changed"), Qt::Key_Escape);
    EXPECT_EQ(view->GetEditMode(), 0);
    EXPECT_TRUE(fs::is_directory(data() + "/Work"));
    // Escape sends no 1161 to the frame; the case-only test sees exactly one for a rename that
    // went through.
    EXPECT_EQ(frame.Of(1161).size(), 0u);
    view->OnFolderRename();
    Finish(QStringLiteral("Changed"));
    EXPECT_EQ(view->GetEditMode(), 0);
    EXPECT_TRUE(fs::is_directory(data() + "/Changed"));
    EXPECT_TRUE(fs::exists(data() + "/Changed/n.kvx"));
    EXPECT_EQ(view->getSelectedPath(), Q(data() + "/Changed"));
    // The library pane hears of the change once, from the rename that was committed; the edit
    // ended by Escape adds nothing.
    EXPECT_EQ(frame.OfPane(1358).size(), 1u);
    // The note below has its new path at once.
    EXPECT_EQ(Find(data() + "/Work/n.kvx"), nullptr);
    // There is no Rebuild in between: the nodes below the renamed folder got their new paths in
    // place.
    ASSERT_NE(Find(data() + "/Changed/n.kvx"), nullptr);
}

// Relies on a file system that tells upper and lower case apart. There "work" and "WORK" are two
// folders, so only a change of case of the folder itself may skip the merge prompt.
TEST_F(LibraryTreeEditTest, ACaseOnlyRenameRenamesAndNeverReplacesAnotherFolder) {
    Select(data() + "/Work");
    view->OnFolderRename();
    Finish(QStringLiteral("work"));
    EXPECT_TRUE(driver.seen.isEmpty());
    EXPECT_TRUE(fs::is_directory(data() + "/work"));
    EXPECT_FALSE(fs::exists(data() + "/Work"));
    // A folder differing only in case is another folder here: the prompt, and Cancel keeps both.
    MakeFolder(data() + "/WORK");
    // A file that exists in one folder only, so the checks below can tell the two folders apart
    // and would notice a merge.
    std::ofstream(data() + "/WORK/own.txt") << "x";
    Rebuild();
    Select(data() + "/work");
    view->OnFolderRename();
    driver.Then([](QWidget* m) { qobject_cast<FileExistDialog*>(m)->GetNoButton()->click(); });
    Finish(QStringLiteral("WORK"));
    EXPECT_EQ(driver.seen, QStringList{"FileExistDialog"});
    // Cancel leaves the view in folder-rename mode, since the rename is offered again; it does not
    // fall back to 0.
    EXPECT_EQ(view->GetEditMode(), 2);
    EXPECT_TRUE(fs::exists(data() + "/work/n.kvx"));
    EXPECT_TRUE(fs::exists(data() + "/WORK/own.txt"));
    // The one message is from the first rename. The cancelled one never sent its own.
    EXPECT_EQ(frame.Of(1161).size(), 1u);
}

// The merge keeps what the sibling had and adds the source's note. As no name clashes, nothing
// stays behind in Work, and both its directory and its row go.
TEST_F(LibraryTreeEditTest, RenamingOntoASiblingMergesAndTheEmptiedSourceGoes) {
    MakeFolder(data() + "/Other");
    MakeNote(data() + "/Other/o.kvx");
    Rebuild();
    Select(data() + "/Work");
    view->OnFolderRename();
    driver.Then([](QWidget* m) { qobject_cast<FileExistDialog*>(m)->GetYesButton()->click(); });
    Finish(QStringLiteral("Other"));
    EXPECT_EQ(driver.seen, QStringList{"FileExistDialog"});
    EXPECT_EQ(view->GetEditMode(), 0);
    EXPECT_TRUE(fs::exists(data() + "/Other/n.kvx"));
    EXPECT_TRUE(fs::exists(data() + "/Other/o.kvx"));
    EXPECT_FALSE(fs::exists(data() + "/Work"));
    EXPECT_FALSE(FileInfo::isFileInDb(data() + "/Work"));
}

TEST_F(LibraryTreeEditTest, AFolderRenameIsRefusedWhenANoteBelowWouldBeTooLong) {
    // Counted without separators and the extension, the note's path has 252 characters: a
    // name 4 longer than "Work" makes it 257, over the limit of 256.
    const std::string folder = data() + "/Work";
    const std::string name = std::string(253 - folder.size(), 'x');
    MakeNote(folder + "/" + name + ".kvx");
    Rebuild();
    Select(folder);
    view->OnFolderRename();
    Finish(QStringLiteral("Work1234"));
    // The whole rename is refused for the sake of one note below. No 1161 is sent, so the length
    // is checked before the rename is asked for.
    EXPECT_EQ(driver.boxes, QStringList{kTooLong});
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(view->GetEditMode(), 0);
    EXPECT_EQ(frame.Of(1161).size(), 0u);
}

// For a note a taken name is refused with a box, where a folder is offered a merge. The name is
// typed without the extension, so "taken" meets taken.kvx.
TEST_F(LibraryTreeEditTest, NoteRenameAndATakenName) {
    MakeNote(data() + "/Work/taken.kvx");
    Rebuild();
    Select(data() + "/Work/n.kvx");
    Key(Qt::Key_F2);
    EXPECT_EQ(view->GetEditMode(), 3);
    Finish(QStringLiteral("taken"));
    EXPECT_EQ(driver.boxes, QStringList{"File name already in use."});
    // The rename starts again.
    ASSERT_TRUE(QTest::qWaitFor([this] { return Editor() != nullptr; }));
    EXPECT_EQ(view->GetEditMode(), 3);
    // The leading spaces are dropped before the file is named, so the result is fresh.kvx.
    Finish(QStringLiteral("  fresh"));
    EXPECT_EQ(view->GetEditMode(), 0);
    EXPECT_TRUE(fs::exists(data() + "/Work/fresh.kvx"));
    EXPECT_FALSE(fs::exists(data() + "/Work/n.kvx"));
    EXPECT_EQ(view->getSelectedPath(), Q(data() + "/Work/fresh.kvx"));
}

// The editor's limit by the node's path: a rename, and the editor restarted after a refused
// character.
TEST_F(LibraryTreeEditTest, LabelLimitsByPath) {
    const std::string base = data() + "/";
    // A parent of exactly 210 characters, so the limits below can be worked out whatever the test
    // directory is.
    const std::string parent = base + std::string(210 - base.size(), 'q');
    MakeFolder(parent);
    MakeFolder(parent + "/f");
    MakeNote(parent + "/n.kvx");
    Rebuild();
    struct Case {
        std::string path;
        bool folder;
        int rename;   // 247 or 256 less the path without the name
        int restart;  // 247 or 252 less the same
    };
    // The path without the name is 210 + 1 = 211 for the folder, leaving 247 - 211 = 36. For the
    // note the extension counts too: 210 + 1 + 4 = 215, leaving 41 for the rename and 37 after a
    // restart. Under short paths the limit is a flat 50.
    const std::vector<Case> cases = {
        {parent + "/f", true, 247 - 211, 247 - 211},
        {parent + "/n.kvx", false, 256 - 215, 252 - 215},
        {data() + "/Work", true, 50, 50},
        {data() + "/Work/n.kvx", false, 50, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Select(c.path);
        if (c.folder)
            view->OnFolderRename();
        else
            view->OnNoteRename();
        ASSERT_NE(Editor(), nullptr);
        EXPECT_EQ(Editor()->maxLength(), c.rename);
        // A refused character: the box, and a new editor with the text less the character.
        Editor()->setText(QStringLiteral("ab"));
        // A key press, not setText, because it is the single refused character that has to be
        // caught. The box comes first and the new editor after it, hence the two waits.
        QTest::keyClick(Editor(), Qt::Key_Colon);
        ASSERT_TRUE(QTest::qWaitFor([&] { return driver.boxes.size() == 1; }));
        ASSERT_TRUE(QTest::qWaitFor([this] { return Editor() != nullptr; }));
        EXPECT_EQ(Editor()->text(), "ab");
        // For a note under the long parent this differs from the limit of the first editor, 37
        // against 41; for the other cases both are the same.
        EXPECT_EQ(Editor()->maxLength(), c.restart);
        EXPECT_EQ(view->GetEditMode(), c.folder ? 2 : 3);
        EXPECT_TRUE(driver.boxes.front().startsWith("File names cannot contain"));
        Finish(QString(), Qt::Key_Escape);
        // The wait above is for exactly one box, so each case must start from an empty list.
        driver.boxes.clear();
    }
}

TEST_F(LibraryTreeEditTest, PastedRefusedCharactersAreRemoved) {
    Select(data() + "/Work/n.kvx");
    view->OnNoteRename();
    ASSERT_NE(Editor(), nullptr);
    Editor()->clear();
    // insert puts the whole string in at once, as a paste does. The three refused characters <, >
    // and | are taken out together and lead to one box, not three.
    Editor()->insert(QStringLiteral("a<b>c|d"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return driver.boxes.size() == 1; }));
    ASSERT_TRUE(QTest::qWaitFor([this] { return Editor() != nullptr; }));
    EXPECT_EQ(Editor()->text(), "abcd");
    // The cleaned text is an ordinary name from here on and is committed as abcd.kvx.
    Finish(Editor()->text());
    EXPECT_TRUE(fs::exists(data() + "/Work/abcd.kvx"));
}

// ---- Menus --------------------------------------------------------------------------------------

TEST_F(LibraryTreeEditTest, MenusByKindWithTheirGreyedItems) {
    MakeNote(data() + "/locked.kvx", [] {
        real_notes::NoteSpec spec = real_notes::Pages(1);
        spec.password = "pw";
        return spec;
    }());
    MakeNote(data() + "/fav.kvx", [] {
        real_notes::NoteSpec spec = real_notes::Pages(1);
        spec.favorite = true;
        return spec;
    }());
    MakeFolder(data() + "/Empty");
    MakeNote(data() + "/open.kvx");
    // The second open note is there for its folder: with n.kvx open, Work loses cut, delete and
    // rename, although the folder itself is not a note.
    openNotes << Q(data() + "/open.kvx") << Q(data() + "/Work/n.kvx");
    Rebuild();
    struct Case {
        const char* name;
        std::function<void()> select;
        int menu;                  // 0: none
        std::vector<int> greyed;   // every item not listed is enabled
        std::vector<int> renamed;  // items whose text changed
    };
    const std::vector<Case> cases = {
        {"library", [&] { Select(data()); }, kMenuTreeLibrary, {ID_LIBRARY_PASTE}, {}},
        {"folder with an open note",
         [&] { Select(data() + "/Work"); },
         kMenuTreeFolder,
         {ID_FOLDER_PASTE, ID_FOLDER_CUT, ID_FOLDER_DELETE, ID_FOLDER_RENAME},
         {}},
        {"folder without notes",
         [&] { Select(data() + "/Empty"); },
         kMenuTreeFolder,
         {ID_FOLDER_PASTE, ID_FOLDER_EXPORT},
         {}},
        {"locked note",
         [&] { Select(data() + "/locked.kvx"); },
         kMenuNote,
         {ID_NOTE_PRINT, ID_NOTE_EXPORT},
         {ID_NOTE_LOCK}},
        {"favourite note",
         [&] { Select(data() + "/fav.kvx"); },
         kMenuNote,
         {},
         {ID_NOTE_FAVORITES}},
        {"open note",
         [&] { Select(data() + "/open.kvx"); },
         kMenuNote,
         {ID_NOTE_EDITCOVER, ID_NOTE_CUT, ID_NOTE_DELETE, ID_NOTE_RENAME, ID_NOTE_LOCK,
          ID_NOTE_FAVORITES, ID_OPEN_IN_NEW_TAB},
         {}},
        {"empty recycle bin",
         [&] { ASSERT_TRUE(view->selectDeletedItem(Q(trash()))); },
         kMenuTreeDeleted,
         {ID_DELETE_EMPTY, ID_DELETE_RESTORE},
         {}},
        {"Scriblet folder", [&] { Select(scriblet()); }, kMenuScribletFolder, {}, {}},
        {"favourites root",
         [&] {
             // The favourites root is selected through its index instead of by a path. It has no
             // context menu, and PrepareContextMenu returns null for it.
             view->tree()->setCurrentIndex(
                 view->tree()->treeModel()->indexOf(view->favoritesRoot()));
         },
         0,
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.select();
        std::unique_ptr<QMenu> menu = view->PrepareContextMenu(QPoint(0, 0));
        if (c.menu == 0) {
            EXPECT_EQ(menu, nullptr);
            continue;
        }
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->objectName(), QStringLiteral("Menu%1").arg(c.menu));
        // An untouched build of the same menu serves as the reference for the item texts.
        std::unique_ptr<QMenu> plain = Build(c.menu);
        // findChildren also goes down into submenus, so their items are checked as well.
        for (QAction* action : menu->findChildren<QAction*>()) {
            const int id = CommandOf(action);
            // Actions with no command id are skipped, as the lists name items by their id.
            if (id == 0) continue;
            const bool greyed = std::find(c.greyed.begin(), c.greyed.end(), id) != c.greyed.end();
            EXPECT_EQ(action->isEnabled(), !greyed) << id;
            const bool renamed =
                std::find(c.renamed.begin(), c.renamed.end(), id) != c.renamed.end();
            EXPECT_EQ(action->text() != LibraryMenu::Find(*plain, id)->text(), renamed) << id;
        }
        // The frame has the node's path, and the pane updated its buttons.
        EXPECT_EQ(frame.libraryPath, view->getSelectedPath());
    }
    // The node took the lock state of the note, which is what the menu case for the locked note
    // depends on.
    EXPECT_EQ(Find(data() + "/locked.kvx")->data.isLocked, 1);
}

TEST_F(LibraryTreeEditTest, RightClickLibraryNewFolderNamesItInPlace) {
    std::unique_ptr<QMenu> menu;
    Select(data());
    // The menu is asked for at a point on the screen, while TextPoint is in viewport coordinates.
    menu = view->PrepareContextMenu(view->tree()->viewport()->mapToGlobal(TextPoint(data())));
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(LibraryMenu::Find(*menu, ID_LIBRARY_NEWFOLDER), nullptr);
    EXPECT_EQ(LibraryMenu::Find(*menu, ID_LIBRARY_NEWFOLDER)->text(), "New folder");
    // The menu is destroyed before the command runs, so the command must not depend on it.
    menu.reset();
    view->OnCommand(ID_LIBRARY_NEWFOLDER);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->text(), "Folder");
    // The proposal is selected, so the first typed key replaces it. Without that the keys below
    // would be added to "Folder".
    EXPECT_TRUE(Editor()->hasSelectedText());
    // Single key events this time, unlike Finish, so the editor's own handling of keys is part of
    // the test.
    QTest::keyClicks(Editor(), QStringLiteral("Trips"));
    QTest::keyClick(Editor(), Qt::Key_Return);
    ASSERT_TRUE(WaitEditorGone());
    EXPECT_TRUE(fs::is_directory(data() + "/Trips"));
    ASSERT_NE(Find(data() + "/Trips"), nullptr);
    // A folder's label carries its number of notes after the name, 0 for a new folder.
    EXPECT_EQ(Find(data() + "/Trips")->label, "Trips (0)");
}

TEST_F(LibraryTreeEditTest, CommandsGoToTheirReceivers) {
    Memo("memo.kvx");
    MakeNote(data() + "/open.kvx");
    openNotes << Q(data() + "/open.kvx");
    Rebuild();
    struct Case {
        int id;
        std::string selected;
        int message;          // the relayed message, or 0
        const char* command;  // the application command, or ""
    };
    const QString work = Q(data() + "/Work");
    // Each command either leaves as an application command or as a relayed message, never both. A
    // new-note command with a note selected gets that note's folder. DATA stands for the data
    // path, which is only known at run time.
    const std::vector<Case> cases = {
        {ID_LIBRARY_NEWNOTE, data(), 0, "32848 DATA"},
        {ID_LIBRARY_NEWNOTE_TEMPLATE, data(), 0, "32849 DATA"},
        {ID_FOLDER_NEWNOTE, data() + "/Work/n.kvx", 0, "32848 DATA/Work"},
        {ID_FOLDER_NEWNOTE_TEMPLATE, data() + "/Work", 0, "32849 DATA/Work"},
        {ID_LIBRARY_NEW_SCRIBLET, data(), 0, "3455 "},
        {ID_NOTE_EDITCOVER, data() + "/Work/n.kvx", 0, "32808 DATA/Work/n.kvx"},
        {ID_LIBRARY_IMPORT, data(), 1284, ""},
        {ID_NOTE_EXPORT, data() + "/Work/n.kvx", 1287, ""},
        {ID_NOTE_COPY, data() + "/Work/n.kvx", 1156, ""},
        {ID_FOLDER_CUT, data() + "/Work", 1158, ""},
        {ID_NOTE_FAVORITES, data() + "/Work/n.kvx", 1162, ""},
        {ID_MEMO_SAVE_AS_NOTE, scriblet() + "/memo.kvx", 0, "3458 DATA/Scriblet/memo.kvx"},
        // Printing is the application's, for an open note and a closed one alike.
        {ID_NOTE_PRINT, data() + "/open.kvx", 0, "32815 DATA/open.kvx"},
        {ID_NOTE_PRINT, data() + "/Work/n.kvx", 0, "32815 DATA/Work/n.kvx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Both records are emptied for each case, so that the counts below belong to this command
        // alone.
        commands.clear();
        frame.sent.clear();
        Select(c.selected);
        view->OnCommand(c.id);
        QString expected = QString::fromUtf8(c.command);
        expected.replace(QStringLiteral("DATA"), Q(data()));
        // A case with a message expects no application command at all, so the list must be empty.
        EXPECT_EQ(commands, expected.isEmpty() ? QStringList{} : QStringList{expected});
        if (c.message != 0) {
            ASSERT_EQ(frame.Of(c.message).size(), 1u);
            // These three carry the selected path in a list. The import and export messages are
            // only checked for having been sent once.
            if (c.message == 1156 || c.message == 1158 || c.message == 1162) {
                EXPECT_EQ(frame.Of(c.message)[0].list, QStringList{Q(c.selected)});
            }
        }
    }
    // The favourite goes on, then off.
    EXPECT_TRUE(FileInfo::isFavorite(data() + "/Work/n.kvx"));
    frame.sent.clear();
    view->OnCommand(ID_NOTE_FAVORITES);
    ASSERT_EQ(frame.Of(1162).size(), 1u);
    // The flag, taken from the message's lParam: 0 asks for the favourite to be removed.
    EXPECT_EQ(frame.Of(1162)[0].wParam, 0);
}

TEST_F(LibraryTreeEditTest, LockOffersTheDialogAgainUntilCancelled) {
    Select(data() + "/Work/n.kvx");
    // Two passwords that differ: refused, and the dialog again; then Cancel.
    driver.Then([](QWidget* m) {
        auto* lock = qobject_cast<CEnterLock*>(m);
        lock->GetPasswordEdit()->setText(QStringLiteral("one"));
        lock->GetConfirmEdit()->setText(QStringLiteral("two"));
        lock->GetOkButton()->click();
    });
    view->OnCommand(ID_NOTE_LOCK);
    // Counted by class, so that a box shown for the refused passwords does not matter here.
    EXPECT_EQ(driver.seen.count("CEnterLock"), 2);
    EXPECT_FALSE(FileInfo::isLocked(data() + "/Work/n.kvx"));
    EXPECT_EQ(Find(data() + "/Work/n.kvx")->data.isLocked, 0);
    EXPECT_EQ(frame.libraryPath, Q(data() + "/Work/n.kvx"));
}

// The mirror of the lock test: a wrong password shows a box and offers the dialog again. The
// driver closes the box and cancels the second dialog, after which the note must still be locked
// in its row and its node.
TEST_F(LibraryTreeEditTest, UnlockOffersTheDialogAgainAfterAWrongPassword) {
    MakeNote(data() + "/locked.kvx", [] {
        real_notes::NoteSpec spec = real_notes::Pages(1);
        spec.password = "pw";
        return spec;
    }());
    Rebuild();
    Select(data() + "/locked.kvx");
    ASSERT_EQ(Find(data() + "/locked.kvx")->data.isLocked, 1);
    driver.Then([](QWidget* m) {
        auto* unlock = qobject_cast<CEnterUnlock*>(m);
        unlock->GetPasswordEdit()->setText(QStringLiteral("wrong"));
        unlock->GetOkButton()->click();
    });
    view->OnCommand(ID_NOTE_LOCK);
    EXPECT_EQ(driver.seen, (QStringList{"CEnterUnlock", "COneButtonDialog", "CEnterUnlock"}));
    EXPECT_TRUE(FileInfo::isLocked(data() + "/locked.kvx"));
    EXPECT_EQ(Find(data() + "/locked.kvx")->data.isLocked, 1);
}

TEST_F(LibraryTreeEditTest, EmptyAndRestoreOnTheBinAndOnAnEntry) {
    Trashed(trash(), "a.kvx", false);
    Trashed(trash(), "b.kvx", false);
    // With the answer no, the entries survive the emptying, so that b.kvx is still there to be
    // restored.
    manager->SetConfirmPrompt([](int, int, int, int) { return false; });
    Rebuild();
    ASSERT_TRUE(view->selectDeletedItem(Q(trash())));
    view->OnCommand(ID_DELETE_EMPTY);
    ASSERT_EQ(frame.Of(1159).size(), 1u);
    // The flag is 1 when the whole bin is meant; it is 0 below for a single entry, and also when
    // one entry is deleted with the key.
    EXPECT_EQ(frame.Of(1159)[0].wParam, 1);
    QStringList all = frame.Of(1159)[0].list;
    // The order of the entries is not part of what is checked.
    all.sort();
    EXPECT_EQ(all, (QStringList{Q(trash() + "/a.kvx"), Q(trash() + "/b.kvx")}));
    ASSERT_TRUE(view->selectDeletedItem(Q(trash() + "/b.kvx")));
    view->OnCommand(ID_DELETE_RESTORE);
    ASSERT_EQ(frame.Of(1160).size(), 1u);
    EXPECT_EQ(frame.Of(1160)[0].wParam, 0);
    EXPECT_EQ(frame.Of(1160)[0].list, QStringList{Q(trash() + "/b.kvx")});
}

// ---- Clicks and keys ----------------------------------------------------------------------------

TEST_F(LibraryTreeEditTest, ActivatingAFolderTogglesItAndScopesTheSearch) {
    Select(data() + "/Work");
    CFolderTreeCtrl* tree = view->tree();
    const QModelIndex work = tree->currentIndex();
    // Rebuild expanded the tree, but the state is read rather than assumed, since only the change
    // counts.
    const bool before = tree->isExpanded(work);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                       TextPoint(data() + "/Work"));
    EXPECT_NE(tree->isExpanded(work), before);
    // A double click has two presses, yet the search is scoped once.
    EXPECT_EQ(searches, QStringList{Q(data() + "/Work")});
    Key(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree->isExpanded(work) == before; }));
    // Return toggles the folder but leaves the search where it was, so the count has not moved.
    // The toggle may come later through the event loop, hence the wait before it.
    EXPECT_EQ(searches.size(), 1);
    // The favourites: the whole library's favourite notes.
    tree->setCurrentIndex(tree->treeModel()->indexOf(view->favoritesRoot()));
    tree->clickFolderBar();
    // The favourites search covers the whole data folder, with the favourites flag set.
    EXPECT_EQ(searches.last(), Q(data()) + " *");
    // A note opens.
    Select(data() + "/Work/n.kvx");
    tree->clickFolderBar();
    EXPECT_EQ(frame.libraryPath, Q(data() + "/Work/n.kvx"));
}

// Selecting a node with open acts on it as a click: a folder toggles and scopes the search, a
// note opens; without open the node is only selected.
TEST_F(LibraryTreeEditTest, SelectingWithOpenActsOnTheNodeAsAClick) {
    CFolderTreeCtrl* tree = view->tree();
    // selectTreeItem returns 1 for a path it found and 0 for one it did not, as the last line of
    // this test shows.
    ASSERT_EQ(view->selectTreeItem(Q(data() + "/Work")), 1);
    const QModelIndex work = tree->currentIndex();
    const bool before = tree->isExpanded(work);
    EXPECT_TRUE(searches.isEmpty());
    ASSERT_EQ(view->selectTreeItem(Q(data() + "/Work"), true), 1);
    EXPECT_NE(tree->isExpanded(work), before);
    EXPECT_EQ(searches, QStringList{Q(data() + "/Work")});
    // Again: it toggles back, as a second click does.
    ASSERT_EQ(view->selectTreeItem(Q(data() + "/Work"), true), 1);
    EXPECT_EQ(tree->isExpanded(work), before);
    // A note: selected only, nothing is opened; with open, its opening is asked for.
    ASSERT_EQ(view->selectTreeItem(Q(data() + "/Work/n.kvx")), 1);
    // Delivers what is already posted, so that a request still in the queue cannot pass for no
    // request. The same call after the opening select brings the request in.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(frame.Of(UM_OPEN_NOTE_REQUEST).empty());
    ASSERT_EQ(view->selectTreeItem(Q(data() + "/Work/n.kvx"), true), 1);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(frame.Of(UM_OPEN_NOTE_REQUEST).size(), 1u);
    EXPECT_EQ(frame.libraryPath, Q(data() + "/Work/n.kvx"));
    EXPECT_EQ(view->selectTreeItem(Q(data() + "/nothing.kvx"), true), 0);
}

TEST_F(LibraryTreeEditTest, AFolderGoneFromDiskIsReportedAndItsRowsGo) {
    MakeFolder(data() + "/Gone");
    Rebuild();
    Select(data() + "/Gone");
    // Removed without a Rebuild, so that the click meets a node whose folder no longer exists. The
    // click then cleans up: the row and the node go, the pane is told, and no search is scoped.
    fs::remove(data() + "/Gone");
    view->tree()->clickFolderBar();
    EXPECT_EQ(driver.boxes, QStringList{"Folder not found."});
    EXPECT_FALSE(FileInfo::isFileInDb(data() + "/Gone"));
    EXPECT_EQ(Find(data() + "/Gone"), nullptr);
    EXPECT_GE(frame.OfPane(1358).size(), 1u);
    EXPECT_TRUE(searches.isEmpty());
}

// Covers which selections accept each paste key. The refusals come in the middle, after a paste
// that was accepted, so the record is cleared before them.
TEST_F(LibraryTreeEditTest, PasteKeysByTarget) {
    Select(data() + "/Work/n.kvx");
    // Shift+Insert pastes into any existing path; Ctrl+V only into a folder.
    Key(Qt::Key_Insert, Qt::ShiftModifier);
    ASSERT_TRUE(WaitFor(1157));
    EXPECT_EQ(frame.Of(1157)[0].text, Q(data() + "/Work/n.kvx"));
    frame.sent.clear();
    CFolderTreeCtrl* tree = view->tree();
    Key(Qt::Key_V, Qt::ControlModifier);
    // A refused paste sends nothing that could be waited for. The tree's pending state tells when
    // the key has been dealt with; checking earlier would pass even if the message were still to
    // come.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tree->IsPastePending(); }));
    Select(scriblet());
    Key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tree->IsPastePending(); }));
    EXPECT_EQ(frame.Of(1157).size(), 0u);
    Select(data() + "/Work");
    Key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(WaitFor(1157));
    EXPECT_EQ(frame.Of(1157).size(), 1u);
    EXPECT_EQ(frame.Of(1157)[0].text, Q(data() + "/Work"));
}

TEST_F(LibraryTreeEditTest, CutAndCopyKeys) {
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        std::string selected;
        int message;  // 0: refused
    };
    // Ctrl+Insert copies and Ctrl+Delete cuts, next to the usual letters. The Scriblet folder can
    // be neither copied nor cut.
    const std::vector<Case> cases = {
        {Qt::Key_C, Qt::ControlModifier, data() + "/Work/n.kvx", 1156},
        {Qt::Key_Insert, Qt::ControlModifier, data() + "/Work", 1156},
        {Qt::Key_X, Qt::ControlModifier, data() + "/Work/n.kvx", 1158},
        {Qt::Key_Delete, Qt::ControlModifier, data() + "/Work/n.kvx", 1158},
        {Qt::Key_C, Qt::ControlModifier, scriblet(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        frame.sent.clear();
        Select(c.selected);
        Key(c.key, c.mods);
        // The opposite message must be absent as well. For the refused case this picks 1156, and
        // the branch above has already ruled out both.
        const int other = c.message == 1156 ? 1158 : 1156;
        if (c.message != 0) {
            ASSERT_EQ(frame.Of(c.message).size(), 1u);
            EXPECT_EQ(frame.Of(c.message)[0].list, QStringList{Q(c.selected)});
            // The tree's own clipboard list holds the same path as the message.
            EXPECT_EQ(view->tree()->clipboardList(), QStringList{Q(c.selected)});
        } else {
            EXPECT_EQ(frame.Of(1156).size() + frame.Of(1158).size(), 0u);
        }
        EXPECT_EQ(frame.Of(other).size(), 0u);
    }
    // Ctrl+Delete cut; nothing went to the recycle bin.
    QTest::qWait(0);
    EXPECT_TRUE(fs::exists(data() + "/Work/n.kvx"));
}

// Cut alone changes nothing on disk; the move happens at the paste, once the frame has passed 1157
// on to the file manager.
TEST_F(LibraryTreeEditTest, CutOnANoteAndPasteOnAFolderMovesIt) {
    MakeFolder(data() + "/Dest");
    Rebuild();
    Select(data() + "/Work/n.kvx");
    Key(Qt::Key_X, Qt::ControlModifier);
    Select(data() + "/Dest");
    Key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(WaitFor(1157));
    EXPECT_TRUE(fs::exists(data() + "/Dest/n.kvx"));
    EXPECT_FALSE(fs::exists(data() + "/Work/n.kvx"));
}

TEST_F(LibraryTreeEditTest, DeleteMovesANoteToTheBinAndDeletesABinEntryForGood) {
    Select(data() + "/Work/n.kvx");
    Key(Qt::Key_Delete);
    ASSERT_TRUE(WaitFor(1155));
    EXPECT_EQ(frame.Of(1155)[0].list, QStringList{Q(data() + "/Work/n.kvx")});
    EXPECT_FALSE(fs::exists(data() + "/Work/n.kvx"));
    // Only that something arrived is checked, not under which name the bin keeps it.
    EXPECT_FALSE(fs::is_empty(trash()));
    Trashed(trash(), "t.kvx", false);
    manager->SetConfirmPrompt([](int, int, int, int) { return false; });
    // The entry was added without the tree's knowledge, so the bin's branch has to be refreshed
    // before it can be selected.
    view->refreshDeletede();
    ASSERT_TRUE(view->selectDeletedItem(Q(trash() + "/t.kvx")));
    Key(Qt::Key_Delete);
    ASSERT_TRUE(WaitFor(1159));
    EXPECT_EQ(frame.Of(1159)[0].wParam, 0);
    EXPECT_EQ(frame.Of(1159)[0].list, QStringList{Q(trash() + "/t.kvx")});
    // Still the one message from the first half: a bin entry is deleted for good through 1159 and
    // does not go to the bin a second time.
    EXPECT_EQ(frame.Of(1155).size(), 1u);
}

// Renames and deletes of open notes and their folders are refused with their boxes.
TEST_F(LibraryTreeEditTest, OpenNotesRefuseRenameAndDelete) {
    // No Rebuild is needed, as the open checks look at this list when the key is pressed.
    openNotes << Q(data() + "/Work/n.kvx");
    struct Case {
        std::string selected;
        int key;
        const char* box;
    };
    const std::vector<Case> cases = {
        {data() + "/Work/n.kvx", Qt::Key_F2,
         "Unable to rename this note. This note is currently open."},
        {data() + "/Work", Qt::Key_F2,
         "Unable to rename this folder. A note in this folder is currently open."},
        {data() + "/Work/n.kvx", Qt::Key_Delete,
         "Unable to delete this note. This note is currently open."},
        {data() + "/Work", Qt::Key_Delete,
         "Unable to delete this folder. A note in this folder is currently open."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        driver.boxes.clear();
        Select(c.selected);
        Key(c.key);
        // The box may come from a timer after the key, so it is waited for. Mode 0 then shows that
        // no edit was started behind it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return driver.boxes.size() == 1; }));
        EXPECT_EQ(driver.boxes.front(), c.box);
        EXPECT_EQ(view->GetEditMode(), 0);
    }
    // Gives a late delete the chance to run before its absence is checked.
    QTest::qWait(0);
    EXPECT_EQ(frame.Of(1155).size(), 0u);
    EXPECT_TRUE(fs::exists(data() + "/Work/n.kvx"));
}

TEST_F(LibraryTreeEditTest, ClicksWhileDeleteIsHeldDoNothing) {
    MakeFolder(data() + "/Other");
    Rebuild();
    Select(data() + "/Work");
    CFolderTreeCtrl* tree = view->tree();
    // Held: pressed, not released. The delete itself is refused for the open note's folder.
    openNotes << Q(data() + "/Work/n.kvx");
    // A press without its release keeps the tree in the held state across the click below.
    QTest::keyPress(tree, Qt::Key_Delete);
    EXPECT_TRUE(tree->IsDeleteHeld());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                      TextPoint(data() + "/Other"));
    // The click on Other was swallowed; the same click after the release goes through.
    EXPECT_EQ(view->getSelectedPath(), Q(data() + "/Work"));
    QTest::keyRelease(tree, Qt::Key_Delete);
    // The refusal box must be out of the way before the second click, since a modal box keeps
    // input from the tree.
    ASSERT_TRUE(QTest::qWaitFor([&] { return driver.boxes.size() == 1; }));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                      TextPoint(data() + "/Other"));
    EXPECT_EQ(view->getSelectedPath(), Q(data() + "/Other"));
}

TEST_F(LibraryTreeEditTest, AMissingDataFolderStopsClicks) {
    MakeFolder(data() + "/Other");
    Rebuild();
    Select(data() + "/Work");
    // Changed only after the first selection, so that the starting point is the same as in the
    // other click tests.
    frame.dataFolderAnswer = 0;
    QTest::mouseClick(view->tree()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      TextPoint(data() + "/Other"));
    EXPECT_EQ(view->getSelectedPath(), Q(data() + "/Work"));
}

TEST_F(LibraryTreeEditTest, TOnTimeGoesToTheFirstRoot) {
    MakeNote(data() + "/Time.kvx");
    // A second name with T gives the tree's ordinary search somewhere to go, so reaching the root
    // cannot be the result of that search.
    MakeNote(data() + "/Tea.kvx");
    Rebuild();
    Select(data() + "/Time.kvx");
    QTest::keyClicks(view->tree(), QStringLiteral("t"));
    EXPECT_EQ(view->getSelectedPath(), Q(data()));
    // Elsewhere a "t" is the tree's own search.
    Select(data() + "/Work");
    QTest::keyClicks(view->tree(), QStringLiteral("t"));
    // Only that the root is not chosen is fixed here; where the ordinary search ends up is left
    // open.
    EXPECT_NE(view->getSelectedPath(), Q(data()));
}

TEST_F(LibraryTreeEditTest, SelectionStatusTexts) {
    struct Case {
        std::function<void()> select;
        QString text;     // set as the status text, or
        // A folder gives 0 * 10 + 1 = 1 and a note 1 * 10 + 0 = 10, packed as TreeFrame::Answer
        // does it.
        int summary = 0;  // the summary's items * 10 + folders
    };
    auto root = [this](Node* node) {
        view->tree()->setCurrentIndex(view->tree()->treeModel()->indexOf(node));
    };
    const std::vector<Case> cases = {
        {[&] { root(view->libraryRoot()); }, "Library selected"},
        {[&] { root(view->favoritesRoot()); }, "Favorites selected"},
        {[&] { root(view->deletedRoot()); }, "Deleted items selected"},
        {[&] { Select(data() + "/Work"); }, QString(), 1},
        {[&] { Select(data() + "/Work/n.kvx"); }, QString(), 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + std::to_string(c.summary));
        // Clearing the current row first makes each selection a real change, so that the status is
        // sent again.
        view->tree()->setCurrentIndex(QModelIndex());
        statusTexts.clear();
        frame.sent.clear();
        c.select();
        // Shown once on the change, and again when the focus comes with it.
        if (!c.text.isEmpty()) {
            ASSERT_FALSE(statusTexts.isEmpty());
            // The number of texts is not fixed, but every one must be the same. A root sends a
            // plain text; the folder and the note send a summary instead.
            for (const QString& text : statusTexts) EXPECT_EQ(text, c.text);
        } else {
            ASSERT_FALSE(frame.Of(UM_STATUS_SUMMARY).empty());
            for (const TreeSent& s : frame.Of(UM_STATUS_SUMMARY)) {
                EXPECT_EQ(s.wParam, c.summary);
                EXPECT_EQ(s.text, "4");
            }
        }
        EXPECT_EQ(frame.libraryPath, view->getSelectedPath());
    }
}

TEST_F(LibraryTreeEditTest, DroppedFilesGoToTheRecordedFolderAndFoldersAreLeftOut) {
    const std::string outside = dir() / "outside";
    fs::create_directories(outside + "/folder");
    std::ofstream(outside + "/a.kvx") << "x";
    // This local hides the fixture's data(), which is why the data folder is written this->data()
    // from here on.
    QMimeData data;
    // One file, one folder and one path that does not exist: only the file may reach the import.
    data.setUrls({QUrl::fromLocalFile(Q(outside + "/a.kvx")),
                  QUrl::fromLocalFile(Q(outside + "/folder")),
                  QUrl::fromLocalFile(Q(outside + "/missing.kvx"))});
    CFolderTreeCtrl* tree = view->tree();
    const QPoint at = TextPoint(this->data() + "/Work");
    // A drag from outside enters, moves over the folder (or not) and drops.
    auto drop = [&](bool move) {
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &enter);
        // An ASSERT inside a lambda leaves only the lambda, so a refused drag would still let the
        // test go on to its checks.
        ASSERT_TRUE(enter.isAccepted());
        if (move) {
            // This is the step that makes the tree report the folder under the pointer; the frame
            // keeps it in dropFolder, and the drop asks for it again.
            QDragMoveEvent over(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(tree->viewport(), &over);
        }
        QDropEvent event(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &event);
    };
    // Nothing recorded: nothing imported.
    frame.dropFolder.clear();
    drop(false);
    EXPECT_EQ(frame.Of(1285).size(), 0u);
    // Over a folder: the drop target records it, and the files go there.
    drop(true);
    ASSERT_EQ(frame.Of(1285).size(), 1u);
    EXPECT_EQ(frame.Of(1285)[0].text, Q(this->data() + "/Work"));
    EXPECT_EQ(frame.Of(1285)[0].list, QStringList{Q(outside + "/a.kvx")});
}

// A note dropped on a folder whose name is no UTF-8 text comes through its address as a name with
// a replacement character: it goes to the import with the others, which names it.
TEST_F(LibraryTreeEditTest, ADroppedNameThatIsNoUtf8TextGoesToTheImportToBeNamed) {
    const std::string outside = dir() / "outside";
    fs::create_directories(outside);
    // The byte E9 alone is not valid UTF-8. Creating the file needs a file system that takes names
    // as plain bytes, as Linux does.
    std::ofstream(outside + "/caf\xE9.kvx") << "x";
    std::ofstream(outside + "/a.kvx") << "x";
    // The raw bytes are percent-encoded with the slashes left alone, as a file manager would hand
    // the address over. Turning it back into a path decodes it as UTF-8, and the bad byte becomes
    // the replacement character.
    const QUrl latin1 = QUrl::fromEncoded(
        "file://" +
        QUrl::toPercentEncoding(QByteArray::fromStdString(outside + "/caf\xE9.kvx"), "/"));
    const QString given = latin1.toLocalFile();
    ASSERT_TRUE(given.contains(QChar(QChar::ReplacementCharacter)));
    QMimeData data;
    data.setUrls({latin1, QUrl::fromLocalFile(Q(outside + "/a.kvx")),
                  QUrl::fromLocalFile(Q(outside + "/missing.kvx"))});
    CFolderTreeCtrl* tree = view->tree();
    const QPoint at = TextPoint(this->data() + "/Work");
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDragMoveEvent over(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &over);
    QDropEvent event(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &event);
    ASSERT_EQ(frame.Of(1285).size(), 1u);
    EXPECT_EQ(frame.Of(1285)[0].text, Q(this->data() + "/Work"));
    // The altered name matches no file on disk, yet it stays in the list, while missing.kvx is
    // dropped. The replacement character is what tells the two apart.
    EXPECT_EQ(frame.Of(1285)[0].list, (QStringList{given, Q(outside + "/a.kvx")}));
}

TEST_F(LibraryTreeEditTest, FiveThousandNotesNameAndRename) {
    MakeFolder(data() + "/Many");
    const std::string many = data() + "/Many/";
    // The recursion counts from 0 to 4999 and writes 5000 rows in one statement. There are no
    // files behind them, so the tree's children come from the rows alone.
    Sql("INSERT INTO Files(path, name, FolderPath, IsFolder, deleted, isScribletMemo) "
        "WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM c WHERE i < 4999) "
        "SELECT '" +
        many + "m' || i || '.kvx', 'm' || i || '.kvx', '" + many + "', 0, 0, 0 FROM c");
    Rebuild();
    ASSERT_NE(Find(data() + "/Many"), nullptr);
    EXPECT_EQ(Find(data() + "/Many")->children.size(), 5000u);
    Select(data() + "/Many");
    ASSERT_EQ(view->OnNewFolder(), 0);
    Finish(QStringLiteral("Sub"));
    EXPECT_TRUE(fs::is_directory(data() + "/Many/Sub"));
    ASSERT_NE(Find(data() + "/Many/Sub"), nullptr);
    // The 5000 notes and the new folder. Sub was added and renamed in place, without filling the
    // tree again.
    EXPECT_EQ(Find(data() + "/Many")->children.size(), 5001u);
}

TEST_F(LibraryTreeEditTest, TheExpanderZoneTogglesTheSelectedFocusedNode) {
    MakeFolder(data() + "/Work/Sub");
    Rebuild();
    Select(data() + "/Work");
    CFolderTreeCtrl* tree = view->tree();
    // The zone works on the node that is both selected and focused, so the focus has to arrive
    // before the first click.
    tree->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree->hasFocus(); }));
    const QModelIndex work = tree->currentIndex();
    ASSERT_TRUE(tree->isExpanded(work));
    const QRect text = tree->LabelTextRect(work);
    const int y = text.center().y();
    struct Case {
        int x;
        bool toggles;
    };
    // From 43 to 24 pixels left of the text, both ends included.
    const std::vector<Case> cases = {{text.left() - 43, true},
                                     {text.left() - 24, true},
                                     {text.left() - 33, true},
                                     {text.left() - 23, false},
                                     {text.left() + 5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x - text.left());
        const bool before = tree->isExpanded(work);
        // Emptied so that the check below sees a report from this click and not from an earlier
        // one.
        frame.libraryPath.clear();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(c.x, y));
        EXPECT_EQ(tree->isExpanded(work) != before, c.toggles);
        EXPECT_EQ(tree->currentIndex(), work);
        // A click on the text itself tells the frame the path.
        if (c.x > text.left()) {
            EXPECT_EQ(frame.libraryPath, Q(data() + "/Work"));
        }
        // Puts the folder back to expanded, so each click starts from the same state.
        if (!tree->isExpanded(work)) tree->expand(work);
    }
}

// Notes and folders of the library can be dragged; roots, existing favourites and the Scriblet
// folder cannot. The data is read back through CDropTarget::ReadPaths, so both sides of the format
// are tested together.
TEST_F(LibraryTreeEditTest, DragDataByKind) {
    MakeNote(data() + "/fav.kvx", [] {
        real_notes::NoteSpec spec = real_notes::Pages(1);
        spec.favorite = true;
        return spec;
    }());
    Rebuild();
    CFolderTreeCtrl* tree = view->tree();
    struct Case {
        const char* name;
        Node* node;
        bool drags;
        bool listed;  // the frame is told of the dragged note
    };
    Node* favourite = view->findItemByPath(view->favoritesRoot(), Q(data() + "/fav.kvx"));
    ASSERT_NE(favourite, nullptr);
    const std::vector<Case> cases = {
        {"note", Find(data() + "/Work/n.kvx"), true, true},
        {"folder", Find(data() + "/Work"), true, false},
        {"library root", view->libraryRoot(), false, false},
        {"favourite note", favourite, false, false},
        {"Scriblet folder", Find(scriblet()), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.node, nullptr);
        // Filled beforehand to show that MakeDragData resets the list: for a folder it must come
        // back empty and not with the old entry.
        QStringList dragged{QStringLiteral("stale")};
        // The caller owns the returned data; null means that the node cannot be dragged.
        std::unique_ptr<QMimeData> made(tree->MakeDragData(c.node, &dragged));
        EXPECT_EQ(made != nullptr, c.drags);
        if (!made) continue;
        QStringList paths;
        ASSERT_TRUE(CDropTarget::ReadPaths(made.get(), tree, paths));
        EXPECT_EQ(paths, QStringList{c.node->data.fullPath});
        EXPECT_EQ(dragged, c.listed ? QStringList{c.node->data.fullPath} : QStringList{});
    }
    // A favourite whose file is gone still drags.
    fs::remove(data() + "/fav.kvx");
    // The list argument may be null when the caller does not want the dragged note. Compare the
    // case above, where the same favourite gave no data while its file existed.
    std::unique_ptr<QMimeData> gone(tree->MakeDragData(favourite, nullptr));
    EXPECT_NE(gone, nullptr);
}

// Fifty characters go in, the fifty-first does not; the name is taken whole.
TEST_F(LibraryTreeEditTest, FiftyCharactersAndTheFiftyFirst) {
    Select(data() + "/Work");
    view->OnFolderRename();
    ASSERT_NE(Editor(), nullptr);
    Editor()->clear();
    // Typed key by key, so the limit is met as a user meets it: the fifty-first key adds nothing
    // and does not end the edit.
    QTest::keyClicks(Editor(), QString(51, QLatin1Char('w')));
    EXPECT_EQ(Editor()->text().size(), 50);
    QTest::keyClick(Editor(), Qt::Key_Return);
    ASSERT_TRUE(WaitEditorGone());
    EXPECT_TRUE(fs::is_directory(data() + "/" + std::string(50, 'w')));
    EXPECT_FALSE(fs::exists(data() + "/Work"));
}

// Return and Escape pressed together: the edit ends once, renamed or not, never by halves.
TEST_F(LibraryTreeEditTest, ReturnAndEscapeAtOnce) {
    Select(data() + "/Work/n.kvx");
    view->OnNoteRename();
    ASSERT_NE(Editor(), nullptr);
    Editor()->setText(QStringLiteral("both"));
    QTest::keyClick(Editor(), Qt::Key_Return);
    // Return may already have removed the editor, in which case there is nothing left to send
    // Escape to.
    if (Editor() != nullptr) QTest::keyClick(Editor(), Qt::Key_Escape);
    ASSERT_TRUE(WaitEditorGone());
    QTest::qWait(0);
    EXPECT_EQ(view->GetEditMode(), 0);
    const bool renamed = fs::exists(data() + "/Work/both.kvx");
    // Exactly one of the two names exists, whichever key won. The row and the selection below must
    // agree with the disk.
    EXPECT_NE(renamed, fs::exists(data() + "/Work/n.kvx"));
    EXPECT_EQ(FileInfo::isFileInDb(data() + "/Work/both.kvx"), renamed);
    EXPECT_EQ(view->getSelectedPath(), Q(data() + (renamed ? "/Work/both.kvx" : "/Work/n.kvx")));
}

// This system lets a name hold a colon; the editor starts without it and without a box, once.
TEST_F(LibraryTreeEditTest, ANameOnDiskWithARefusedCharacterStartsCleaned) {
    MakeFolder(data() + "/a:b");
    MakeNote(data() + "/c|d.kvx");
    Rebuild();
    // One folder and one note. The cleaned text has two characters in both cases: "a:b" starts as
    // "ab" and "c|d" as "cd".
    for (const std::string& path : {data() + "/a:b", data() + "/c|d.kvx"}) {
        SCOPED_TRACE(path);
        Select(path);
        Key(Qt::Key_F2);
        ASSERT_NE(Editor(), nullptr);
        // A box opened through the event loop would show up now, before the list is checked at the
        // end.
        QTest::qWait(0);
        EXPECT_EQ(Editor()->text().size(), 2);
        EXPECT_FALSE(CFolderTreeCtrl::containsInvalidFileNameChar(Editor()->text()));
        Finish(QString(), Qt::Key_Escape);
    }
    EXPECT_TRUE(driver.boxes.isEmpty());
    // Cleaning the text in the editor is no rename: after Escape the folder still has its colon.
    EXPECT_TRUE(fs::is_directory(data() + "/a:b"));
}

// A window shortcut of the same keys does not take them from the tree.
TEST_F(LibraryTreeEditTest, TheTreesKeysComeBeforeWindowShortcuts) {
    int triggered = 0;
    // The action lives on the stack, after the view in order of creation; its destruction at the
    // end of the test takes it off the view again.
    QAction cut(view.get());
    cut.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    // Qt first offers such a key to the focused widget as a shortcut override and triggers the
    // action only if the widget does not accept it. The tree therefore needs the focus before the
    // key is sent.
    cut.setShortcutContext(Qt::WindowShortcut);
    view->addAction(&cut);
    QObject::connect(&cut, &QAction::triggered, [&] { ++triggered; });
    Select(data() + "/Work/n.kvx");
    view->tree()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([this] { return view->tree()->hasFocus(); }));
    Key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(triggered, 0);
    // Zero triggers alone would also fit a lost key; the cut message shows that the tree did
    // handle it.
    ASSERT_EQ(frame.Of(1158).size(), 1u);
    EXPECT_EQ(frame.Of(1158)[0].list, QStringList{Q(data() + "/Work/n.kvx")});
}

// A favourite renamed under Library is renamed under Favorites too, and the other way round.
TEST_F(LibraryTreeEditTest, AFavouriteRenamedInOneBranchIsRenamedInTheOther) {
    MakeNote(data() + "/fav.kvx", [] {
        real_notes::NoteSpec spec = real_notes::Pages(1);
        spec.favorite = true;
        return spec;
    }());
    Rebuild();
    Select(data() + "/fav.kvx");
    view->OnNoteRename();
    Finish(QStringLiteral("loved"));
    const QString loved = Q(data() + "/loved.kvx");
    // Looked up without a Rebuild, so the node in the other branch must have been renamed in
    // place.
    Node* other = view->findItemByPath(view->favoritesRoot(), loved);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->label, "loved");
    // Now the rename starts from the favourites branch, and the library's node has to follow.
    ASSERT_TRUE(view->selectFavoriteItem(loved));
    view->OnNoteRename();
    Finish(QStringLiteral("adored"));
    EXPECT_TRUE(fs::exists(data() + "/adored.kvx"));
    ASSERT_NE(Find(data() + "/adored.kvx"), nullptr);
    EXPECT_EQ(Find(data() + "/adored.kvx")->label, "adored");
    EXPECT_EQ(view->getSelectedPath(), Q(data() + "/adored.kvx"));
}
