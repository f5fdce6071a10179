// The search results' context menus and commands over a real search of the library database:
// which menu each selection gets and what is greyed or renamed in it, where it opens, the
// recycle bin's menu for a search of the bin, and where each command goes.

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Common/KavelMessage.h"
#include "DbManager/DbManager.h"
#include "FileInfo/FileInfo.h"
#include "FileManager/DrawCover.h"
#include "FileManager/EnterLock.h"
#include "FileManager/FileSearchedListView.h"
#include "FileManager/KVXFileManager.h"
#include "FileManager/KVXListCtrl.h"
#include "FileManager/KVXListModel.h"
#include "FileManager/LibraryMenu.h"
#include "FileManager/RenameDlg.h"
#include "FileSearch/FileSearch.h"
#include "GridTestSupport.h"
#include "ModalDriver.h"
#include "RowRefresh/RowRefresh.h"
#include "kavel_test/Text.h"
#include "orvi/NoteDoc.h"

// Lists of texts print as their texts.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace fs = std::filesystem;
using namespace LibraryMenu;
using filemanager_test::Q;
using grid_test::ModalDriver;

namespace {

// Stands in for the file manager: the requests and the paths each carried.
class FileOperations : public QObject {
public:
    // Holds copies of the list and the string a message points to, so a test can still read them
    // after the call that sent it has returned.
    struct Request {
        int message;
        intptr_t wParam;
        intptr_t lParam;
        QStringList paths;
        QString target;
    };
    std::vector<Request> requests;
    // Null until the first request arrives. It points into the vector, so the next request or a
    // clear makes an earlier result stale.
    const Request* Last() const { return requests.empty() ? nullptr : &requests.back(); }

protected:
    // Records file manager messages and hands all other events to QObject. The pointers in the
    // message are read here, while the sender is still in its call.
    bool event(QEvent* e) override {
        if (e->type() != CKavelMessageEvent::EventType()) return QObject::event(e);
        auto& m = static_cast<CKavelMessageEvent&>(*e);
        Request r{m.message, m.wParam, m.lParam, {}, {}};
        // A favourite request has its path list in wParam, because its lParam carries the flag: 1
        // adds, 0 removes. The other requests have their list in lParam.
        const intptr_t list = m.message == UM_FM_FAVORITE ? m.wParam : m.lParam;
        // A paste carries a single QString, the destination folder, where the others carry a
        // QStringList. The message must be checked before the cast, since both arrive as plain
        // integers and the wrong cast would read the wrong type.
        if (m.message == UM_FM_PASTE && m.lParam != 0)
            r.target = *reinterpret_cast<const QString*>(m.lParam);
        else if (list != 0)
            r.paths = *reinterpret_cast<const QStringList*>(list);
        requests.push_back(r);
        // The sender gets 1 as its answer, and returning true tells Qt the event was handled.
        m.result = 1;
        return true;
    }
};

// Ties a real search and a real results view to a recording frame and file manager. A test adds
// rows to the library, calls Find, then Select, and then prepares a menu or sends a command. What
// the command did shows up in operations, in handled or in the frame.
class SearchResultsTest : public filemanager_test::NotesLibraryTest {
protected:
    // The base class goes first, because the rows added here need its library. The frame and the
    // search are ready before the view is made.
    void SetUp() override {
        NotesLibraryTest::SetUp();
        // The Scriblet folder gets both a directory on disk and a row in the database, so a search
        // for its name can find it.
        fs::create_directories(scriblet());
        Add(Row(data(), "Scriblet", true));
        frame = std::make_unique<grid_test::RecordingFrame>();
        // Messages for the frame's key 15 reach the recorder. The locking test puts a real file
        // manager under the same key.
        frame->keyed[15] = &operations;
        ASSERT_TRUE(search.construct());
        view = std::make_unique<CFileSearchedListView>();
        view->resize(700, 500);
        // The first check is for a note and compares whole paths; the second is for a folder and
        // asks whether any open note lies below it. Both read openNotes when called, so a test can
        // change the list between two menus.
        view->SetOpenNoteChecks([this](const QString& p) { return openNotes.contains(p); },
                                [this](const QString& f) {
                                    // The added slash keeps folders with a common beginning apart:
                                    // an open "/hit Work2/x.kvx" does not count for "/hit Work",
                                    // while "/hit Work/hit b.kvx" does.
                                    for (const QString& p : openNotes)
                                        if (p.startsWith(f + QLatin1Char('/'))) return true;
                                    return false;
                                });
        // The list control takes a check of its own, and it has to give the same answers as the
        // view's.
        view->listCtrl()->SetOpenNoteCheck(
            [this](const QString& p) { return openNotes.contains(p); });
        // Commands the view passes on, such as a new note or editing a cover, land here with the
        // path they apply to. Those meant for the file manager go to operations.
        view->SetCommandHandler(
            [this](int id, const QString& path) { handled.emplace_back(id, path); });
    }
    // Undoes SetUp in reverse: the view goes while its frame still exists, and the library goes
    // last.
    void TearDown() override {
        view.reset();
        frame.reset();
        NotesLibraryTest::TearDown();
    }
    // Searches the scope for the keyword as the pane does and fills the view from it.
    void Find(const std::string& keyword, const std::string& scope) {
        search.setSearchFolder(scope, false);
        search.setKeyword(keyword);
        search.setSortOrder(1, false);  // by name
        search.search();
        view->ReceiveFileInfo(&search, 1);
        // The view has taken its rows by now; the tests go on reading them from the view after the
        // search's results are cleared.
        search.clearResults();
    }
    CKVXListCtrl& list() { return *view->listCtrl(); }
    int RowOf(const std::string& path) { return list().listModel()->findRow(Q(path)); }
    // Replaces the selection with the rows of these paths. The order of the paths doesn't matter
    // to the selection: "first selected" in the tests means first in the list's rows.
    void Select(const std::vector<std::string>& paths) {
        list().deselectAll();
        for (const std::string& path : paths) {
            const int row = RowOf(path);
            // A failed assertion leaves this helper only. The calling test runs on with the rows
            // selected so far.
            ASSERT_GE(row, 0) << path;
            // The Select flag adds to what is selected already, which is why the old selection is
            // dropped before the loop.
            list().selectionModel()->select(list().listModel()->index(row),
                                            QItemSelectionModel::Select);
        }
    }
    // The default point lies inside the 700 by 500 view and below its top strip, so a null result
    // comes from the selection and not from the place. The caller owns the menu.
    std::unique_ptr<QMenu> Menu(QPoint at = QPoint(300, 300), QPoint* placed = nullptr) {
        QPoint where;
        auto menu = view->PrepareContextMenu(at, &where);
        if (placed) *placed = where;
        return menu;
    }
    // Works on its own copy, for comparing path lists where the order of the selected rows is not
    // under test.
    static QStringList Sorted(QStringList list) {
        list.sort();
        return list;
    }
    // Turns a menu into comparable texts: separators are left out and a greyed entry is marked, so
    // a disabled "Paste" reads "Paste (off)".
    static QStringList Items(QMenu& menu) {
        QStringList items;
        for (QAction* action : menu.actions()) {
            if (action->isSeparator()) continue;
            QString item = action->text();
            if (!action->isEnabled()) item += QStringLiteral(" (off)");
            items << item;
        }
        return items;
    }
    // A note file written with the document library, and its row.
    std::string MakeNote(const std::string& path) {
        using kavel_test::Str;
        // The note's folder may exist only as a database row so far, and saving needs it on disk.
        fs::create_directories(fs::path(path).parent_path());
        Orvi::NoteDoc note;
        EXPECT_TRUE(note.Construct(Str(cache_).get(), 1080, 1920));
        EXPECT_NE(note.AppendPage(), nullptr);
        EXPECT_TRUE(note.Save(Str(path).get()));
        note.Close(true);
        // Comes after saving and closing, because the row is made from the finished file. A result
        // of 0 or less counts as a failure.
        EXPECT_GT(RowRefresh::refreshFileRecord(path), 0) << path;
        return path;
    }

    std::unique_ptr<grid_test::RecordingFrame> frame;
    FileOperations operations;
    ControlCore::FileSearch search;
    std::unique_ptr<CFileSearchedListView> view;
    // Paths the tests declare open. No note window is involved.
    QStringList openNotes;
    std::vector<std::pair<int, QString>> handled;
};

TEST_F(SearchResultsTest, EachSelectionKindGetsItsMenu) {
    const std::string work = data() + "/hit Work";
    const std::string other = data() + "/hit Other";
    Folder(data(), "hit Work");
    Folder(data(), "hit Other");
    Note(data(), "hit a.kvx");
    Note(work, "hit b.kvx");
    // Row only builds the record, so the lock flag can be set before Add stores it.
    FileRecord locked = Row(data(), "hit c.kvx", false);
    locked.IsLocked = 1;
    Add(locked);
    Memo("hit m.kvx");
    Memo("hit n.kvx");
    const std::string a = data() + "/hit a.kvx", b = work + "/hit b.kvx", c = data() + "/hit c.kvx";
    const std::string m = scriblet() + "/hit m.kvx", n = scriblet() + "/hit n.kvx";
    frame->libraryAnswers[1368] = 1;
    Find("hit", data());
    // Two folders, the notes a, b and c, and the memos m and n. The search reaches below its
    // scope, since b lies in "hit Work" and the memos in the Scriblet folder. The Scriblet
    // folder's own name has no "hit" in it.
    ASSERT_EQ(view->GetItemCount(), 7);
    EXPECT_FALSE(view->IsBinSearch());
    // One selection with the kind the view should report, the object name of its menu and the
    // texts in it. A locked note alone is kind 10 but shares Menu313 with an unlocked one,
    // differing only in "Unlock".
    struct Case {
        std::vector<std::string> selected;
        int kind;
        const char* menu;  // "" for none
        QStringList items;
    };
    const Case cases[] = {
        {{}, 0, "", {}},
        {{work},
         1,
         "Menu1599",
         {"New note", "New note with template", "Import", "Export (off)", "Cut", "Copy", "Paste",
          "Delete", "Rename"}},
        {{a},
         2,
         "Menu313",
         {"Edit cover", "Cut", "Copy", "Delete", "Rename", "Add to favourites", "Lock",
          "Print (off)", "Export (off)", "Open in new tab"}},
        {{m}, 4, "Menu3750", {"Delete", "Save as Kavel", "Print (off)", "Export (off)"}},
        {{work, other}, 5, "Menu374", {"Cut", "Copy", "Delete"}},
        // Rows of different folders side by side.
        {{a, b},
         6,
         "Menu375",
         {"Cut", "Copy", "Delete", "Add to favourites", "Lock", "Print (off)", "Export (off)"}},
        {{m, n}, 7, "Menu3809", {"Delete", "Print (off)", "Export (off)"}},
        {{work, a}, 8, "Menu376", {"Cut", "Copy", "Delete"}},
        {{a, m}, 9, "", {}},
        {{c},
         10,
         "Menu313",
         {"Edit cover", "Cut", "Copy", "Delete", "Rename", "Add to favourites", "Unlock",
          "Print (off)", "Export (off)", "Open in new tab"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << k.kind);
        Select(k.selected);
        EXPECT_EQ(view->CheckSeletedItem(), k.kind);
        auto menu = Menu();
        // No menu is expected for an empty selection and for a note together with a memo. The loop
        // moves on here, as there is nothing to read the items from.
        if (*k.menu == 0) {
            EXPECT_EQ(menu, nullptr);
            continue;
        }
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->objectName(), k.menu);
        EXPECT_EQ(Items(*menu), k.items);
    }
    // Nothing to paste greys Paste; an open note greys its folder's cut, delete and rename.
    frame->libraryAnswers[1368] = 0;
    // The note b is open and lies in "hit Work", so this one entry greys items both for the folder
    // and for the note itself. Copy stays available in both menus.
    openNotes << Q(b);
    Select({work});
    EXPECT_EQ(Items(*Menu()),
              (QStringList{"New note", "New note with template", "Import", "Export (off)",
                           "Cut (off)", "Copy", "Paste (off)", "Delete (off)", "Rename (off)"}));
    EXPECT_EQ(frame->selected.back(), Q(work));
    Select({b});
    EXPECT_EQ(Items(*Menu()),
              (QStringList{"Edit cover (off)", "Cut (off)", "Copy", "Delete (off)", "Rename (off)",
                           "Add to favourites (off)", "Lock (off)", "Print (off)", "Export (off)",
                           "Open in new tab (off)"}));
    EXPECT_GT(frame->Count(-1, 1408), 0);
    // The export reaches its window while printing from the library has none.
    openNotes.clear();
    view->SetExportAvailable(true);
    Select({a});
    EXPECT_EQ(Items(*Menu()),
              (QStringList{"Edit cover", "Cut", "Copy", "Delete", "Rename", "Add to favourites",
                           "Lock", "Print (off)", "Export", "Open in new tab"}));
}

TEST_F(SearchResultsTest, TheScribletFolderHitOffersANewMemoAndIsNeverCopied) {
    Find("Scriblet", data());
    const int row = RowOf(scriblet());
    ASSERT_GE(row, 0);
    // The Scriblet folder is still an ordinary folder to the list; what sets it apart is its
    // selection kind, 3, where "hit Work" gives 1.
    EXPECT_TRUE(list().isItemFolder(row));
    Select({scriblet()});
    EXPECT_EQ(view->CheckSeletedItem(), 3);
    auto menu = Menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Items(*menu), QStringList{"New Scriblet"});
    // Both copy lists leave the folder out even though it is the selected row.
    EXPECT_TRUE(list().GetCopyList().isEmpty());
    EXPECT_TRUE(list().GetAllCopyList().isEmpty());
    EXPECT_FALSE(view->CanDeleteSelection());
    // The command is taken from the menu entry itself, so this also checks that the entry carries
    // the right command.
    view->OnCommand(CommandOf(menu->actions().front()));
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled[0].first, ID_NEW_SCRIBLET);
    // Its tile is the Scriblet folder's picture.
    list().EnsureTile(row);
    // The tile must be ready before its picture can be compared, so EnsureTile is called first.
    ASSERT_EQ(list().listModel()->tileState(row), CKVXListModel::TileState::Ready);
    EXPECT_EQ(list().listModel()->tile(row),
              DrawCover::getScribletFolderImage(Q(scriblet()), QStringLiteral("Scriblet")));
}

TEST_F(SearchResultsTest, LockAndFavouriteWording) {
    // Adds a database row with the two flags and returns its path. No file is written, since the
    // menus here depend on the row alone.
    auto note = [this](const std::string& name, bool lockedNote, bool favourite) {
        FileRecord r = Row(data(), name, false);
        r.IsLocked = lockedNote ? 1 : 0;
        r.HasFavorites = favourite ? 1 : 0;
        Add(r);
        return data() + "/" + name;
    };
    const std::string l1 = note("w l1.kvx", true, true), l2 = note("w l2.kvx", true, true);
    const std::string u = note("w u.kvx", false, false), f = note("w f.kvx", false, true);
    Find("w ", data());
    // The rows in the search's order; the first selected row is the first of these.
    ASSERT_LT(RowOf(f), RowOf(l1));
    ASSERT_LT(RowOf(l1), RowOf(l2));
    ASSERT_LT(RowOf(l2), RowOf(u));
    // The favourite wording looks at every selected row, the lock wording at the first one unless
    // all are locked. With f and l1 both are favourites, so the menu says "Remove from favorites";
    // f comes first and is unlocked, so it says "Lock" although l1 is locked.
    struct Case {
        std::vector<std::string> selected;
        QStringList items;
    } cases[] = {
        // Every note locked (and favourite): only "Lock" goes.
        {{l1, l2},
         {"Cut", "Copy", "Delete", "Remove from favorites", "Print (off)", "Export (off)"}},
        // The first locked, not all: "Unlock", and not every one a favourite.
        {{l1, u},
         {"Cut", "Copy", "Delete", "Add to favourites", "Unlock", "Print (off)", "Export (off)"}},
        {{f, l1},
         {"Cut", "Copy", "Delete", "Remove from favorites", "Lock", "Print (off)", "Export (off)"}},
    };
    for (const Case& c : cases) {
        Select(c.selected);
        auto menu = Menu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(Items(*menu), c.items);
    }
    // A favourite: the command removes it; otherwise it adds.
    Select({f});
    view->OnCommand(ID_NOTE_FAVORITES);
    ASSERT_NE(operations.Last(), nullptr);
    EXPECT_EQ(operations.Last()->message, UM_FM_FAVORITE);
    EXPECT_EQ(operations.Last()->lParam, 0);
    EXPECT_EQ(operations.Last()->paths, QStringList{Q(f)});
    // One of the two is not a favourite yet, so the request adds, and it carries both paths,
    // including l1, which is a favourite already.
    Select({u, l1});
    view->OnCommand(ID_NOTES_FAVORITES);
    EXPECT_EQ(operations.Last()->lParam, 1);
    EXPECT_EQ(Sorted(operations.Last()->paths), (QStringList{Q(l1), Q(u)}));
    // A folder first: nothing.
    operations.requests.clear();
    // The folder is new to the library, so the search has to run again before its row can be
    // selected. By name "w dir" comes before "w u", which makes the folder the first selected row.
    Folder(data(), "w dir");
    Find("w ", data());
    Select({data() + "/w dir", u});
    view->OnAddFavorites();
    EXPECT_TRUE(operations.requests.empty());
}

TEST_F(SearchResultsTest, ABinSearchDrawsDeletedFoldersAndOffersEmptyAndRestore) {
    Trashed(trash(), "hit gone", true);
    Trashed(trash(), "hit note.kvx", false);
    fs::create_directories(trash() + "/hit gone");
    const std::string gone = trash() + "/hit gone", note = trash() + "/hit note.kvx";
    Find("hit", trash());
    // The searched folder decides this: the same keyword searched in the data folder gives an
    // ordinary search.
    ASSERT_TRUE(view->IsBinSearch());
    ASSERT_EQ(view->GetItemCount(), 2);
    const int folderRow = RowOf(gone);
    // The deleted folder's tile is ready as soon as the view is filled, without a call to
    // EnsureTile.
    ASSERT_EQ(list().listModel()->tileState(folderRow), CKVXListModel::TileState::Ready);
    EXPECT_EQ(list().listModel()->tile(folderRow),
              DrawCover::getFolderImage(Q(gone), QStringLiteral("hit gone"), true));
    // Nothing selected: no menu.
    list().deselectAll();
    EXPECT_EQ(Menu(), nullptr);
    Select({gone, note});
    // The top 36 pixels of the view show none; below them the bin's menu.
    for (int y : {0, 20, 36}) EXPECT_EQ(Menu(QPoint(300, y)), nullptr) << y;
    QPoint at;
    // One pixel further down than the last refused point: 36 still belongs to the strip, 37 does
    // not.
    auto menu = Menu(QPoint(300, 37), &at);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->objectName(), "Menu607");
    EXPECT_EQ(Items(*menu), (QStringList{"Empty", "Restore"}));
    EXPECT_EQ(at, view->mapToGlobal(QPoint(300, 37)));
    // In a bin search the ordinary delete command sends the same message as Empty, not
    // UM_FM_DELETE.
    struct Case {
        int command;
        int message;
    } cases[] = {{ID_BIN_EMPTY, UM_FM_EMPTY},
                 {ID_BIN_RESTORE, UM_FM_RESTORE},
                 {ID_MIXED_DELETE, UM_FM_EMPTY}};
    for (const Case& c : cases) {
        // Starting from an empty list shows that each command sends exactly one request.
        operations.requests.clear();
        view->OnCommand(c.command);
        ASSERT_EQ(operations.requests.size(), 1u) << c.command;
        EXPECT_EQ(operations.Last()->message, c.message);
        EXPECT_EQ(operations.Last()->wParam, 0);
        EXPECT_EQ(Sorted(operations.Last()->paths), (QStringList{Q(gone), Q(note)}));
    }
    // A bin row is never renamed.
    ModalDriver driver;
    Select({note});
    // The driver has no step prepared and would list any dialog in seen, so an empty list means
    // the rename dialog never came up.
    view->SetNoteRename();
    EXPECT_TRUE(driver.seen.isEmpty());
}

TEST_F(SearchResultsTest, FileCommandsGoToTheFileManager) {
    Folder(data(), "hit Work");
    Note(data(), "hit a.kvx");
    Note(data(), "hit b.kvx");
    const std::string work = data() + "/hit Work";
    const std::string a = data() + "/hit a.kvx", b = data() + "/hit b.kvx";
    fs::create_directories(work);
    Find("hit", data());
    Select({a, b});
    view->OnCommand(ID_NOTES_DELETE);
    EXPECT_EQ(operations.Last()->message, UM_FM_DELETE);
    EXPECT_EQ(Sorted(operations.Last()->paths), (QStringList{Q(a), Q(b)}));
    view->OnCommand(ID_NOTES_CUT);
    EXPECT_EQ(operations.Last()->message, UM_FM_CUT);
    // The cut repeats its own message number in wParam.
    EXPECT_EQ(operations.Last()->wParam, UM_FM_CUT);
    // A cut marks just the selected rows, and the copy that follows takes the marks away again.
    EXPECT_TRUE(list().listModel()->isCut(RowOf(a)));
    EXPECT_FALSE(list().listModel()->isCut(RowOf(work)));
    view->OnCommand(ID_NOTES_COPY);
    EXPECT_EQ(operations.Last()->message, UM_FM_COPY);
    EXPECT_FALSE(list().listModel()->isCut(RowOf(a)));
    // Paste on the folder row goes into that folder.
    Select({work});
    view->OnCommand(ID_FOLDER_PASTE);
    EXPECT_EQ(operations.Last()->message, UM_FM_PASTE);
    EXPECT_EQ(operations.Last()->target, Q(work));
    // New notes in the folder row, or in a note row's folder.
    view->OnCommand(ID_FOLDER_NEWNOTE);
    Select({a});
    view->OnCommand(ID_COMMON_NEWNOTE);
    view->OnCommand(ID_NOTE_EDITCOVER);
    // The folder's new note command arrives as the common one, so the handler tells the two cases
    // apart by path alone. For a folder row that is the folder without a final slash; for a note
    // row it is the note's folder with one.
    ASSERT_EQ(handled.size(), 3u);
    EXPECT_EQ(handled[0], std::make_pair(int(ID_COMMON_NEWNOTE), Q(work)));
    EXPECT_EQ(handled[1], std::make_pair(int(ID_COMMON_NEWNOTE), Q(data() + "/")));
    EXPECT_EQ(handled[2], std::make_pair(int(ID_NOTE_EDITCOVER), Q(a)));
    view->OnCommand(ID_OPEN_IN_NEW_TAB);
    // Lets an opening that was queued by the command be delivered before the frame is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->opened, QStringList{Q(a)});
    // Delete and cut answers: an open note alone can't go; two rows can.
    openNotes << Q(a);
    EXPECT_FALSE(view->CanDeleteSelection());
    EXPECT_FALSE(view->CanCutSelection());
    // The note a is still open here, yet with b beside it the answers turn to yes.
    Select({a, b});
    EXPECT_TRUE(view->CanDeleteSelection());
    EXPECT_TRUE(view->CanCutSelection());
    list().deselectAll();
    EXPECT_FALSE(view->CanDeleteSelection());
}

TEST_F(SearchResultsTest, MenusOpenOnlyOnTheListAndAtTheKeyboardsRow) {
    Note(data(), "hit a.kvx");
    const std::string a = data() + "/hit a.kvx";
    Find("hit", data());
    view->show();
    // The keyboard case below needs the row's real place on screen, so the view has to be laid out
    // and visible.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    Select({a});
    QPoint at;
    ASSERT_NE(Menu(QPoint(300, 300), &at), nullptr);
    EXPECT_EQ(at, view->mapToGlobal(QPoint(300, 300)));
    // Below the view, which is 500 high; the next point is to the right of its 700 width.
    EXPECT_EQ(Menu(QPoint(300, 900)), nullptr);
    EXPECT_EQ(Menu(QPoint(800, 20)), nullptr);
    // From the keyboard: the row's centre, 20 left and 10 up.
    ASSERT_NE(Menu(QPoint(-1, -1), &at), nullptr);
    const QRect cell = list().visualRect(list().listModel()->index(RowOf(a)));
    EXPECT_EQ(at, list().viewport()->mapToGlobal(cell.center()) - QPoint(20, 10));
}

TEST_F(SearchResultsTest, RenameLimitsFollowThePathLength) {
    // A folder path of 230 characters.
    std::string deep = data() + "/";
    // Fills the folder's name with as many letters as are missing, so the path has the same length
    // however long the test's data folder is. That folder's path must itself be shorter than 229
    // characters.
    deep += std::string(230 - deep.size(), 'd');
    ASSERT_EQ(deep.size(), 230u);
    Folder(data(), fs::path(deep).filename().string());
    Note(deep, "hit deep.kvx");
    Note(data(), "hit near.kvx");
    Folder(data(), "hit dir");
    Find("hit", data());
    // The deep folder leaves 21 characters for the name: 230, a slash, 21 and ".kvx" come to 256.
    // The two short paths get the full 50, note and folder alike.
    EXPECT_EQ(view->RenameLimit(RowOf(deep + "/hit deep.kvx")), 21);
    EXPECT_EQ(view->RenameLimit(RowOf(data() + "/hit near.kvx")), 50);
    EXPECT_EQ(view->RenameLimit(RowOf(data() + "/hit dir")), 50);
    // The dialog gets the limit.
    for (const auto& [path, limit] :
         {std::pair{deep + "/hit deep.kvx", 21}, std::pair{data() + "/hit near.kvx", 50}}) {
        ModalDriver driver;
        // Stays -1 if no rename dialog appears, which then fails the comparison with the limit.
        int shown = -1;
        // The step is set before the command is sent, because the dialog is modal and OnCommand
        // returns only after it has closed.
        driver.Then([&shown](QWidget* m) {
            auto* dialog = qobject_cast<CRenameDlg*>(m);
            ASSERT_NE(dialog, nullptr);
            shown = dialog->GetEdit()->maxLength();
            // Cancelling ends the dialog and leaves the note's name as it was.
            dialog->GetCancelButton()->click();
        });
        Select({path});
        view->OnCommand(ID_NOTE_RENAME);
        EXPECT_EQ(shown, limit) << path;
    }
}

TEST_F(SearchResultsTest, ANoteIsLockedFromTheResults) {
    CKVXFileManager manager;
    // Without waits the lock runs at once, and the empty prompt keeps a message box from stopping
    // the test.
    manager.SetLockWaits(0, 0);
    manager.SetMessagePrompt([](int, const QString&) {});
    // The real file manager takes the recorder's place, so the lock command is carried out and not
    // just noted.
    frame->keyed[15] = &manager;
    // Locking works on the note itself, so a saved note is needed here where other tests make do
    // with a row.
    const std::string note = MakeNote(data() + "/hit lock.kvx");
    Find("hit", data());
    ModalDriver driver;
    driver.Then([](QWidget* m) {
        auto* lock = qobject_cast<CEnterLock*>(m);
        ASSERT_NE(lock, nullptr) << m->metaObject()->className();
        // The password goes into both fields, which have to agree before OK is accepted.
        QTest::keyClicks(lock->GetPasswordEdit(), "pw");
        QTest::keyClicks(lock->GetConfirmEdit(), "pw");
        lock->GetOkButton()->click();
    });
    Select({note});
    view->OnCommand(ID_NOTE_LOCK);
    EXPECT_TRUE(FileInfo::isLocked(note));
    EXPECT_TRUE(FileInfo::checkNotePassword(note, "pw"));
}

// A hit in a page's text is a plain tile like a name hit, and a double click opens its note as
// the note list does.
TEST_F(SearchResultsTest, ATextHitShowsAndOpensAsANameHit) {
    const std::string note = MakeNote(data() + "/plain.kvx");
    TextInfoRecord text;
    DbManager::makeTextInfoId(text.TextInfoID);
    // The text record is tied to its note by path. The word "needle" is in this text and not in
    // the name "plain", so the single hit can come only from the text.
    text.path = note;
    text.pageIndex = 0;
    text.text = "the needle in the text";
    ASSERT_TRUE(DbManager::insertTextInfo(text));
    Find("needle", data());
    ASSERT_EQ(view->GetItemCount(), 1);
    // The tile shows the name without its extension and nothing of the matching text.
    EXPECT_EQ(list().getItemName(0), "plain");
    EXPECT_FALSE(list().isItemFolder(0));
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    const QRect cell = list().visualRect(list().listModel()->index(0));
    // A single click comes before the double click, as it does with a real mouse.
    QTest::mouseClick(list().viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseDClick(list().viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->opened, QStringList{Q(note)});
}

}  // namespace
