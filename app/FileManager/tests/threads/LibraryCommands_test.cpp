// The note grid's context menus and commands over the real database, notes and file manager:
// which menu each selection gets, what is greyed, renamed or checked in it, where it opens, and
// what the commands do to the files and rows. Dialogs are answered as a user would.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>

#include "Common/CommonUtil.h"
#include "Common/FileExistDialog.h"
#include "Common/ImportExportUtils.h"
#include "Common/ImportProgress.h"
#include "Common/KavelDialog.h"
#include "DbManager/DbManager.h"
#include "FileInfo/FileInfo.h"
#include "FileManager/DropTarget.h"
#include "FileManager/EnterLock.h"
#include "FileManager/KVXFileListView.h"
#include "FileManager/KVXFileManager.h"
#include "FileManager/LibraryMenu.h"
#include "FileManager/RenameDlg.h"
#include "GridTestSupport.h"
#include "ModalDriver.h"
#include "PageCaptureHelper/PageCaptureHelper.h"
#include "RowRefresh/RowRefresh.h"
#include "kavel_test/Files.h"
#include "kavel_test/Text.h"
#include "orvi/NoteDoc.h"
#include "orvi/NoteFile.h"
#include "orvi/PageDoc.h"

namespace fs = std::filesystem;
using namespace LibraryMenu;
using filemanager_test::Q;

namespace {

using grid_test::ModalDriver;

class LibraryCommandsTest : public filemanager_test::NotesLibraryTest {
protected:
    void SetUp() override {
        NotesLibraryTest::SetUp();
        fs::create_directories(scriblet());
        frame = std::make_unique<grid_test::RecordingFrame>();
        frame->sortKey = 1;
        frame->sortOrder = 0;
        manager = std::make_unique<CKVXFileManager>();
        manager->SetMessagePrompt([this](int, const QString& text) { managerBoxes << text; });
        frame->keyed[15] = manager.get();
        frame->dropPathOf = [this](int row) {
            return row < 0 ? view->GetFolder() : view->GetItemPath(row);
        };
        view = std::make_unique<CKVXFileListView>();
        view->resize(700, 500);
        frame->fileListView = view.get();
        view->SetOpenNoteChecks([this](const QString& p) { return openNotes.contains(p); },
                                [this](const QString& f) {
                                    for (const QString& p : openNotes)
                                        if (p.startsWith(f + QLatin1Char('/'))) return true;
                                    return false;
                                });
        view->listCtrl()->SetOpenNoteCheck(
            [this](const QString& p) { return openNotes.contains(p); });
    }
    void TearDown() override {
        view.reset();
        manager.reset();
        frame.reset();
        NotesLibraryTest::TearDown();
    }
    // A note file of the pages written with the document library.
    bool WriteNote(const std::string& path, int pages, bool favourite = false,
                   const std::string& password = std::string()) {
        using kavel_test::Str;
        fs::create_directories(fs::path(path).parent_path());
        {
            Orvi::NoteDoc note;
            if (!note.Construct(Str(cache_).get(), 1080, 1920)) return false;
            for (int i = 0; i < pages; ++i)
                if (note.AppendPage() == nullptr) return false;
            if (!note.Save(Str(path).get())) return false;
            note.Close(true);
        }
        if (favourite && !Orvi::NoteFile::SetFavorite(Str(path).get(), true)) return false;
        if (!password.empty() &&
            !Orvi::NoteFile::Lock(Str(cache_).get(), Str(path).get(), Str(password).get()))
            return false;
        return true;
    }
    // A real note (with its row) and a real folder (with its row).
    std::string MakeNote(const std::string& path, bool favourite = false,
                         const std::string& password = std::string()) {
        EXPECT_TRUE(WriteNote(path, 1, favourite, password)) << path;
        EXPECT_GT(RowRefresh::refreshFileRecord(path), 0) << path;
        return path;
    }
    std::string MakeFolder(const std::string& path) {
        fs::create_directories(path);
        EXPECT_GT(RowRefresh::refreshFileRecord(path), 0);
        return path;
    }
    void List(const std::string& folder, int type = 0) { view->ReceiveFileInfo(Q(folder), type); }
    CKVXListCtrl& list() { return *view->listCtrl(); }
    int RowOf(const std::string& path) { return list().listModel()->findRow(Q(path)); }
    void Select(std::initializer_list<std::string> paths) {
        list().deselectAll();
        for (const std::string& path : paths) {
            const int row = RowOf(path);
            ASSERT_GE(row, 0) << path;
            list().selectionModel()->select(list().listModel()->index(row),
                                            QItemSelectionModel::Select);
        }
    }
    QStringList Names() {
        QStringList names;
        for (int row = 0; row < view->GetItemCount(); ++row) names << list().getItemName(row);
        return names;
    }
    std::unique_ptr<QMenu> Menu(QPoint at = QPoint(300, 300), QPoint* placed = nullptr) {
        QPoint where;
        auto menu = view->PrepareContextMenu(view->listCtrl()->mapToGlobal(at), &where);
        if (placed) *placed = where;
        return menu;
    }
    static QStringList Items(QMenu& menu) {
        QStringList items;
        for (QAction* action : menu.actions()) {
            if (action->isSeparator()) continue;
            if (action->menu() != nullptr) {
                items << action->text() + QLatin1Char('>');
                continue;
            }
            QString item = action->text();
            if (!action->isEnabled()) item += QStringLiteral(" (off)");
            items << item;
        }
        return items;
    }

    std::unique_ptr<grid_test::RecordingFrame> frame;
    std::unique_ptr<CKVXFileManager> manager;
    std::unique_ptr<CKVXFileListView> view;
    QStringList openNotes;
    QStringList managerBoxes;
};

// ---- Menus

TEST_F(LibraryCommandsTest, EachSelectionKindGetsItsMenu) {
    const std::string work = MakeFolder(data() + "/Work");
    const std::string other = MakeFolder(data() + "/Other");
    const std::string a = MakeNote(data() + "/a.kvx");
    const std::string b = MakeNote(data() + "/b.kvx");
    FileRecord locked = Row(data(), "c.kvx", false);
    locked.IsLocked = 1;
    Add(locked);
    const std::string c = data() + "/c.kvx";
    Memo("m.kvx");
    Memo("n.kvx");
    const std::string m = scriblet() + "/m.kvx";
    const std::string n = scriblet() + "/n.kvx";
    frame->libraryAnswers[1368] = 1;
    struct Case {
        std::vector<std::string> selected;
        std::string listed;
        int type;
        int kind;
        const char* menu;  // "" for none
        QStringList items;
    };
    const Case cases[] = {
        {{},
         data(),
         0,
         0,
         "Menu315",
         {"New note", "New note with template", "New folder", "Import", "View by>", "Sort by>"}},
        {{}, scriblet(), 19, 0, "Menu3456", {"New Scriblet", "View by>", "Sort by>"}},
        {{}, data(), 3, 0, "", {}},
        {{work},
         data(),
         0,
         1,
         "Menu1599",
         {"New note", "New note with template", "Import", "Export (off)", "Cut", "Copy", "Paste",
          "Delete", "Rename"}},
        {{a},
         data(),
         0,
         2,
         "Menu313",
         {"Edit cover", "Cut", "Copy", "Delete", "Rename", "Add to favourites", "Lock",
          "Print (off)", "Export (off)", "Open in new tab"}},
        {{scriblet()}, data(), 0, 3, "Menu3767", {"New Scriblet"}},
        {{m},
         scriblet(),
         19,
         4,
         "Menu3750",
         {"Delete", "Save as Kavel", "Print (off)", "Export (off)"}},
        {{work, other}, data(), 0, 5, "Menu374", {"Cut", "Copy", "Delete"}},
        {{a, b},
         data(),
         0,
         6,
         "Menu375",
         {"Cut", "Copy", "Delete", "Add to favourites", "Lock", "Print (off)", "Export (off)"}},
        {{m, n}, scriblet(), 19, 7, "Menu3809", {"Delete", "Print (off)", "Export (off)"}},
        {{work, a}, data(), 0, 8, "Menu376", {"Cut", "Copy", "Delete"}},
        {{scriblet(), a}, data(), 0, 8, "Menu376", {"Cut", "Copy", "Delete"}},
        {{c},
         data(),
         0,
         10,
         "Menu313",
         {"Edit cover", "Cut", "Copy", "Delete", "Rename", "Add to favourites", "Unlock",
          "Print (off)", "Export (off)", "Open in new tab"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << k.kind << " menu " << k.menu);
        List(k.listed, k.type);
        list().deselectAll();
        for (const std::string& path : k.selected) {
            const int row = RowOf(path);
            ASSERT_GE(row, 0) << path;
            list().selectionModel()->select(list().listModel()->index(row),
                                            QItemSelectionModel::Select);
        }
        EXPECT_EQ(view->CheckSeletedItem(), k.kind);
        auto menu = Menu();
        if (*k.menu == 0) {
            EXPECT_EQ(menu, nullptr);
            continue;
        }
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->objectName(), k.menu);
        EXPECT_EQ(Items(*menu), k.items);
    }
    // A memo mixed with others gets no menu.
    List(data());
    const int memoRow = list().listModel()->rowCount();
    list().listModel()->insertRowAt(memoRow);
    list().setLibraryItem(memoRow, Q(m), "m", Q(scriblet() + "/"), 1, false, false, false);
    Select({a});
    list().selectionModel()->select(list().listModel()->index(memoRow),
                                    QItemSelectionModel::Select);
    EXPECT_EQ(view->CheckSeletedItem(), 9);
    EXPECT_EQ(Menu(), nullptr);
    // The menu told the frame what it is for, and the pane to refresh its commands first.
    EXPECT_GT(frame->Count(-1, 1408), 0);
}

// The folder menu's Export is offered for a folder holding notes, none of them locked (at any
// depth); an empty folder, one of memos only and one holding a locked note offer it greyed.
TEST_F(LibraryCommandsTest, AFolderOffersExportOnlyWithNotesAndNoneLocked) {
    const std::string empty = MakeFolder(data() + "/Empty");
    const std::string work = MakeFolder(data() + "/Work");
    MakeNote(work + "/in.kvx");
    const std::string deep = MakeFolder(data() + "/Deep");
    const std::string inner = MakeFolder(deep + "/Inner");
    MakeNote(inner + "/plan.kvx");
    const std::string locked = MakeFolder(data() + "/Locked");
    MakeNote(locked + "/open.kvx");
    MakeNote(locked + "/shut.kvx", false, "pw");
    const std::string lockedDeep = MakeFolder(data() + "/LockedDeep");
    MakeNote(lockedDeep + "/open.kvx");
    MakeFolder(lockedDeep + "/Inner");
    MakeNote(lockedDeep + "/Inner/shut.kvx", false, "pw");
    List(data());
    // The program's export is there (it is in the program).
    view->SetExportAvailable(true);
    const struct {
        std::string folder;
        bool enabled;
    } cases[] = {{empty, false}, {work, true}, {deep, true}, {locked, false}, {lockedDeep, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        Select({c.folder});
        auto menu = Menu();
        ASSERT_NE(menu, nullptr);
        ASSERT_NE(Find(*menu, ID_FOLDER_EXPORT), nullptr);
        EXPECT_EQ(Find(*menu, ID_FOLDER_EXPORT)->isEnabled(), c.enabled);
    }
}

TEST_F(LibraryCommandsTest, GreyedAndRenamedItems) {
    const std::string work = MakeFolder(data() + "/Work");
    const std::string inside = MakeNote(work + "/in.kvx");
    const std::string a = MakeNote(data() + "/a.kvx", true);
    const std::string b = MakeNote(data() + "/b.kvx", true);
    FileRecord lockedRow = Row(data(), "l1.kvx", false);
    lockedRow.IsLocked = 1;
    lockedRow.HasFavorites = 1;
    Add(lockedRow);
    lockedRow = Row(data(), "l2.kvx", false);
    lockedRow.IsLocked = 1;
    Add(lockedRow);
    const std::string l1 = data() + "/l1.kvx";
    const std::string l2 = data() + "/l2.kvx";
    List(data());
    // Nothing waits to be pasted: Paste is off; a folder holding an open note keeps its name.
    frame->libraryAnswers[1368] = 0;
    openNotes << Q(inside);
    Select({work});
    auto folder = Menu();
    EXPECT_FALSE(Find(*folder, ID_FOLDER_PASTE)->isEnabled());
    for (int id : {ID_FOLDER_CUT, ID_FOLDER_DELETE, ID_FOLDER_RENAME})
        EXPECT_FALSE(Find(*folder, id)->isEnabled()) << id;
    EXPECT_TRUE(Find(*folder, ID_FOLDER_COPY)->isEnabled());
    // An open favourite: cover, favourites and lock off, "Remove from favorites".
    openNotes = QStringList{Q(a)};
    Select({a});
    auto note = Menu();
    for (int id : {ID_NOTE_CUT, ID_NOTE_DELETE, ID_NOTE_RENAME, ID_OPEN_IN_NEW_TAB,
                   ID_NOTE_EDITCOVER, ID_NOTE_FAVORITES, ID_NOTE_LOCK})
        EXPECT_FALSE(Find(*note, id)->isEnabled()) << id;
    EXPECT_EQ(Find(*note, ID_NOTE_FAVORITES)->text(), "Remove from favorites");
    // Several notes: all favourites, the first a favourite -> "Remove"; all locked -> no Lock.
    openNotes.clear();
    Select({a, b});
    EXPECT_EQ(Find(*Menu(), ID_NOTES_FAVORITES)->text(), "Remove from favorites");
    Select({l2, a});
    EXPECT_EQ(Find(*Menu(), ID_NOTES_FAVORITES)->text(), "Add to favourites");
    Select({l1, l2});
    auto locked = Menu();
    EXPECT_EQ(Find(*locked, ID_NOTES_LOCK), nullptr);
    // Only "Lock" went: the favourites item stands (its text as the first row says).
    ASSERT_NE(Find(*locked, ID_NOTES_FAVORITES), nullptr);
    EXPECT_NE(Find(*locked, ID_NOTES_PRINT), nullptr);
    // A locked note's print and export come on only while it is open (once both are built).
    view->SetPrintExportAvailable(true);
    Select({l2});
    auto closed = Menu();
    EXPECT_EQ(Find(*closed, ID_NOTE_LOCK)->text(), "Unlock");
    EXPECT_FALSE(Find(*closed, ID_NOTE_PRINT)->isEnabled());
    EXPECT_FALSE(Find(*closed, ID_NOTE_EXPORT)->isEnabled());
    openNotes << Q(l2);
    auto open = Menu();
    EXPECT_TRUE(Find(*open, ID_NOTE_PRINT)->isEnabled());
    EXPECT_TRUE(Find(*open, ID_NOTE_EXPORT)->isEnabled());
    // The export reaches its window while printing from the library has none.
    view->SetPrintExportAvailable(false);
    view->SetExportAvailable(true);
    auto exportOnly = Menu();
    EXPECT_FALSE(Find(*exportOnly, ID_NOTE_PRINT)->isEnabled());
    EXPECT_TRUE(Find(*exportOnly, ID_NOTE_EXPORT)->isEnabled());
    // The Scriblet view greys "Tags".
    frame->viewType = 13;
    list().deselectAll();
    EXPECT_FALSE(Find(*Menu(), ID_VIEWBY_TAGS)->isEnabled());
    frame->viewType = 6;
    EXPECT_TRUE(Find(*Menu(), ID_VIEWBY_TAGS)->isEnabled());
    EXPECT_EQ(Find(*Menu(), ID_VIEWBY_LOCATION), nullptr);
}

TEST_F(LibraryCommandsTest, SortMarksAndSortCommands) {
    MakeNote(data() + "/b.kvx");
    MakeNote(data() + "/a.kvx", true);
    List(data());
    struct Case {
        int key, order;
        int checked;
        bool orderOn;
        int orderChecked;
    } cases[] = {
        {0, 0, ID_SORT_DATE, true, ID_SORT_ASCENDING},
        {1, 1, ID_SORT_NAME, true, ID_SORT_DESCENDING},
        {2, 0, ID_SORT_SIZE, true, ID_SORT_ASCENDING},
        {3, 1, ID_SORT_FAVORITES, false, 0},
    };
    for (const Case& c : cases) {
        frame->sortKey = c.key;
        frame->sortOrder = c.order;
        list().deselectAll();
        auto menu = Menu();
        for (int id : {ID_SORT_DATE, ID_SORT_NAME, ID_SORT_SIZE, ID_SORT_FAVORITES})
            EXPECT_EQ(Find(*menu, id)->isChecked(), id == c.checked) << c.key << " " << id;
        for (int id : {ID_SORT_ASCENDING, ID_SORT_DESCENDING}) {
            EXPECT_EQ(Find(*menu, id)->isEnabled(), c.orderOn) << c.key;
            EXPECT_EQ(Find(*menu, id)->isChecked(), id == c.orderChecked) << c.key;
        }
    }
    frame->sortKey = 0;
    view->OnCommand(ID_SORT_NAME);
    EXPECT_EQ(frame->sortKey, 1);
    view->OnCommand(ID_SORT_DESCENDING);
    EXPECT_EQ(frame->sortOrder, 1);
    EXPECT_EQ(Names(), (QStringList{"Scriblet", "b", "a"}));
}

TEST_F(LibraryCommandsTest, MenuPlacementForMouseAndKeyboard) {
    for (int i = 0; i < 3; ++i) MakeNote(data() + "/n" + std::to_string(i) + ".kvx");
    List(data());
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    const QRect listRect(list().mapToGlobal(QPoint(0, 0)), list().size());
    QPoint at;
    // A mouse request inside the list opens there; outside it, at the list's top-left corner.
    list().deselectAll();
    Menu(QPoint(50, 60), &at);
    EXPECT_EQ(at, list().mapToGlobal(QPoint(50, 60)));
    for (QPoint outside : {QPoint(-5, 10), QPoint(10, -5), QPoint(900, 10), QPoint(10, 900)}) {
        Menu(outside, &at);
        EXPECT_EQ(at, listRect.topLeft()) << outside.x() << "," << outside.y();
    }
    // The keyboard opens it by the first selected tile: its centre, 20 left and 10 up.
    Select({data() + "/n1.kvx"});
    view->PrepareContextMenu(QPoint(-1, -1), &at);
    const QRect cell = list().visualRect(list().listModel()->index(RowOf(data() + "/n1.kvx")));
    EXPECT_EQ(at, list().viewport()->mapToGlobal(cell.center()) - QPoint(20, 10));
}

// ---- New folder, favourites, delete and cut answers

TEST_F(LibraryCommandsTest, NewFoldersTakeTheNextSuffix) {
    List(data());
    for (const char* name : {"Folder", "Folder_1", "Folder_2"}) {
        view->OnCommand(ID_COMMON_NEWFOLDER);
        EXPECT_TRUE(fs::is_directory(data() + "/" + name)) << name;
        EXPECT_TRUE(FileInfo::isFileInDb(data() + "/" + name)) << name;
    }
    // A name taken by a file is skipped too.
    std::ofstream(data() + "/Folder_3") << "x";
    view->OnCommand(ID_COMMON_NEWFOLDER);
    EXPECT_TRUE(fs::is_directory(data() + "/Folder_4"));
    const auto* changed = frame->Last(-1, 1358);
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(changed->text, Q(data()));
    List(data());
    EXPECT_TRUE(Names().contains("Folder_4"));
}

TEST_F(LibraryCommandsTest, NewFolderPathsStayBelow248Characters) {
    ModalDriver driver;
    // "/Folder" (7) after a folder of 240 characters comes to 247: made; one more is refused.
    const std::string base = data() + "/";
    for (size_t length : {size_t(240), size_t(241)}) {
        const std::string folder = base + std::string(length - base.size(), 'd');
        ASSERT_EQ(folder.size(), length);
        MakeFolder(folder);
        view->SetCurrentFolder(Q(folder));
        view->OnCommonNewfolder();
        EXPECT_EQ(fs::is_directory(folder + "/Folder"), length == 240) << length;
    }
    EXPECT_EQ(driver.boxes.size(), 1);
    EXPECT_TRUE(driver.boxes.value(0).startsWith("The file name is too long"));
}

TEST_F(LibraryCommandsTest, FavouritesOfOneAndSeveralNotes) {
    const std::string a = MakeNote(data() + "/a.kvx");
    const std::string b = MakeNote(data() + "/b.kvx", true);
    const std::string work = MakeFolder(data() + "/Work");
    List(data());
    // One note: its star goes on.
    Select({a});
    view->OnCommand(ID_NOTE_FAVORITES);
    EXPECT_TRUE(FileInfo::isFavorite(a));
    FileRecord row;
    ASSERT_TRUE(FileInfo::getFileRecord(a, row));
    EXPECT_EQ(row.HasFavorites, 1);
    // Several, all favourites: the stars go off; one not a favourite: all on.
    Select({a, b});
    view->OnCommand(ID_NOTES_FAVORITES);
    EXPECT_FALSE(FileInfo::isFavorite(a));
    EXPECT_FALSE(FileInfo::isFavorite(b));
    RowRefresh::setFavorite(b, true);
    List(data());
    Select({a, b});
    view->OnCommand(ID_NOTES_FAVORITES);
    EXPECT_TRUE(FileInfo::isFavorite(a));
    EXPECT_TRUE(FileInfo::isFavorite(b));
    // A folder first does nothing.
    const size_t sent = frame->relayed.size();
    Select({work});
    view->OnAddFavorites();
    EXPECT_EQ(frame->relayed.size(), sent);
    List(data());
    EXPECT_TRUE(list().listModel()->record(RowOf(a))->isFavorite);
}

TEST_F(LibraryCommandsTest, DeleteAndCutAnswers) {
    const std::string work = MakeFolder(data() + "/Work");
    const std::string inside = MakeNote(work + "/in.kvx");
    const std::string a = MakeNote(data() + "/a.kvx");
    Memo("m.kvx");
    List(data());
    struct Case {
        std::vector<std::string> selected;
        QStringList open;
        bool canDelete;
        bool canCut;
    } cases[] = {
        {{}, {}, false, false},          {{a}, {}, true, true},
        {{a}, {Q(a)}, false, false},     {{work}, {Q(inside)}, false, false},
        {{work}, {}, true, true},        {{scriblet()}, {}, false, false},
        {{a, work}, {Q(a)}, true, true},
    };
    for (const Case& c : cases) {
        openNotes = c.open;
        list().deselectAll();
        for (const std::string& path : c.selected)
            list().selectionModel()->select(list().listModel()->index(RowOf(path)),
                                            QItemSelectionModel::Select);
        EXPECT_EQ(view->CanDeleteSelection(), c.canDelete) << c.selected.size();
        EXPECT_EQ(view->CanCutSelection(), c.canCut) << c.selected.size();
    }
}

// A folder is copied with its menu and pasted on another folder with the other's.
TEST_F(LibraryCommandsTest, CopyAFolderAndPasteItOnAnother) {
    const std::string work = MakeFolder(data() + "/Work");
    MakeNote(work + "/in.kvx");
    const std::string other = MakeFolder(data() + "/Other");
    List(data());
    Select({work});
    view->OnCommand(ID_FOLDER_COPY);
    frame->libraryAnswers[1368] = 1;
    Select({other});
    EXPECT_TRUE(Find(*Menu(), ID_FOLDER_PASTE)->isEnabled());
    view->OnCommand(ID_FOLDER_PASTE);
    EXPECT_TRUE(fs::exists(other + "/Work/in.kvx"));
    EXPECT_TRUE(FileInfo::isFileInDb(other + "/Work/in.kvx"));
    EXPECT_TRUE(fs::exists(work + "/in.kvx"));
    // Cut marks the tiles; a copy clears the marks.
    Select({work});
    view->OnCommand(ID_FOLDER_CUT);
    EXPECT_TRUE(list().listModel()->isCut(RowOf(work)));
    view->OnCommand(ID_FOLDER_COPY);
    EXPECT_FALSE(list().listModel()->isCut(RowOf(work)));
}

// The grid's keys with the file manager behind them: Ctrl+C in one folder and Ctrl+V in another
// copy the note; Delete moves it to the recycle bin after the manager's confirmation.
TEST_F(LibraryCommandsTest, KeysCopyPasteAndDeleteThroughTheFileManager) {
    ModalDriver driver;
    const std::string work = MakeFolder(data() + "/Work");
    const std::string note = MakeNote(work + "/in.kvx");
    const std::string other = MakeFolder(data() + "/Other");
    fs::create_directories(trash());
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    List(work, 1);
    Select({note});
    list().setFocus();
    QTest::keyClick(&list(), Qt::Key_C, Qt::ControlModifier);
    frame->libraryAnswers[1368] = 1;
    List(other, 1);
    list().deselectAll();
    QTest::keyClick(&list(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !list().PastePending(); }));
    EXPECT_TRUE(fs::exists(other + "/in.kvx"));
    EXPECT_TRUE(FileInfo::isFileInDb(other + "/in.kvx"));
    EXPECT_TRUE(fs::exists(note));
    // Delete: the manager asks, then the note lies in the recycle bin.
    driver.Then([](QWidget* modal) {
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->done(IDOK);
    });
    List(work, 1);
    Select({note});
    QTest::keyClick(&list(), Qt::Key_Delete);
    EXPECT_EQ(driver.seen, QStringList{"CDeleteMessage"});
    EXPECT_FALSE(fs::exists(note));
    EXPECT_TRUE(fs::exists(trash() + "/in.kvx"));
}

// ---- Rename

TEST_F(LibraryCommandsTest, RenameDialog) {
    struct Typed {
        const char* keys;
        bool okOn;
    } typed[] = {{"", false}, {"x", true}, {"   ", false}};
    for (const Typed& t : typed) {
        CRenameDlg dialog;
        dialog.m_strName = "name";
        dialog.m_nMaxLength = 21;
        dialog.show();
        EXPECT_FALSE(dialog.GetOkButton()->isEnabled());
        if (*t.keys == ' ') dialog.GetEdit()->clear();
        QTest::keyClicks(dialog.GetEdit(), t.keys);
        EXPECT_EQ(dialog.GetOkButton()->isEnabled(), t.okOn) << "'" << t.keys << "'";
        dialog.hide();
    }
    // Each refused character, typed or pasted, stays out and brings the box.
    for (const QChar c : QStringLiteral("\\/:*?\"<>|")) {
        CRenameDlg dialog;
        int refused = 0;
        dialog.SetRefusedPrompt([&refused] { ++refused; });
        dialog.m_strName = "ab";
        dialog.show();
        dialog.GetEdit()->end(false);
        QTest::keyClicks(dialog.GetEdit(), QString(c));
        QApplication::clipboard()->setText(QStringLiteral("x") + c + QStringLiteral("y"));
        dialog.GetEdit()->paste();
        QTRY_COMPARE(refused, 1);
        EXPECT_EQ(dialog.GetEdit()->text(), "ab") << QString(c).toStdString();
        // A line break pasted in is refused the same way.
        QApplication::clipboard()->setText(QStringLiteral("a\nb"));
        dialog.GetEdit()->paste();
        EXPECT_EQ(dialog.GetEdit()->text(), "ab");
        // Other keys bring no box.
        QTest::keyClick(dialog.GetEdit(), Qt::Key_PageDown);
        QCoreApplication::processEvents();
        EXPECT_EQ(refused, 2);
    }
    // The limit, and the blanks kept in the result.
    CRenameDlg dialog;
    dialog.m_nMaxLength = 21;
    dialog.show();
    QTest::keyClicks(dialog.GetEdit(), QString(25, QLatin1Char('k')));
    EXPECT_EQ(dialog.GetEdit()->text().size(), 21);
    dialog.GetEdit()->setText("  spaced  ");
    dialog.GetOkButton()->click();
    EXPECT_EQ(dialog.result(), IDOK);
    EXPECT_EQ(dialog.GetName(), "  spaced  ");
}

TEST_F(LibraryCommandsTest, RenameItemCleansChecksAndRenames) {
    const std::string work = MakeFolder(data() + "/Work");
    const std::string a = MakeNote(data() + "/a.kvx");
    const std::string b = MakeNote(data() + "/b.kvx");
    ModalDriver driver;
    List(data());
    // A folder loses spaces and dots at both ends; a note only its leading spaces (and, by the
    // final trim, trailing ones) and keeps its dots.
    list().renameItem(RowOf(work), " ..New. . ");
    EXPECT_TRUE(fs::is_directory(data() + "/New"));
    EXPECT_TRUE(FileInfo::isFileInDb(data() + "/New"));
    EXPECT_FALSE(FileInfo::isFileInDb(work));
    List(data());
    list().renameItem(RowOf(a), "  v.2  ");
    EXPECT_TRUE(fs::exists(data() + "/v.2.kvx"));
    EXPECT_TRUE(FileInfo::isFileInDb(data() + "/v.2.kvx"));
    List(data());
    EXPECT_EQ(Names(), (QStringList{"Scriblet", "New", "b", "v.2"}));
    // Nothing left of a folder name: the box; unchanged, empty and invalid names do nothing.
    list().renameItem(RowOf(data() + "/New"), " . .");
    EXPECT_EQ(driver.boxes, QStringList{"The folder name you specified is not valid."});
    const size_t renames = frame->Count(15, UM_FM_RENAME);
    for (const char* name : {"b", "", "x:y", "a\nb"}) list().renameItem(RowOf(b), name);
    list().renameItem(-1, "z");
    EXPECT_EQ(static_cast<size_t>(frame->Count(15, UM_FM_RENAME)), renames);
    EXPECT_TRUE(fs::exists(b));
    // Another letter case of a free name is renamed; of a taken one refused.
    list().renameItem(RowOf(b), "B");
    EXPECT_TRUE(fs::exists(data() + "/B.kvx"));
    EXPECT_FALSE(fs::exists(b));
    MakeNote(data() + "/c.kvx");
    MakeNote(data() + "/C.kvx");
    List(data());
    list().renameItem(RowOf(data() + "/c.kvx"), "C");
    EXPECT_TRUE(fs::exists(data() + "/c.kvx"));
    EXPECT_TRUE(fs::exists(data() + "/C.kvx"));
    EXPECT_EQ(driver.boxes.value(1), "File name already in use.");
}

TEST_F(LibraryCommandsTest, RenamingOntoAnExistingFolderMergesOrAsksAgain) {
    const std::string work = MakeFolder(data() + "/Work");
    MakeNote(work + "/w.kvx");
    MakeNote(work + "/same.kvx");
    const std::string old = MakeFolder(data() + "/Old");
    MakeNote(old + "/o.kvx");
    MakeNote(old + "/same.kvx");
    ModalDriver driver;
    int again = 0;
    List(data());
    list().SetRenameAgain([&again] { ++again; });
    // No: the rename starts again, nothing moved.
    driver.Then([](QWidget* m) { qobject_cast<FileExistDialog*>(m)->GetNoButton()->click(); });
    list().renameItem(RowOf(old), "Work");
    QTRY_COMPARE(again, 1);
    EXPECT_TRUE(fs::exists(old + "/o.kvx"));
    // Yes: the entries move; "same" is answered No and stays, so the old folder stays too.
    driver.Then([](QWidget* m) { qobject_cast<FileExistDialog*>(m)->GetYesButton()->click(); });
    manager->SetReplacePrompt([](bool, const QString&, bool) {
        return FileOps::FileOperationHost::Answer{false, false};
    });
    list().renameItem(RowOf(old), "Work");
    EXPECT_TRUE(fs::exists(work + "/o.kvx"));
    EXPECT_TRUE(FileInfo::isFileInDb(work + "/o.kvx"));
    EXPECT_TRUE(fs::exists(old + "/same.kvx"));
    EXPECT_TRUE(fs::is_directory(old));
    EXPECT_TRUE(FileInfo::isFileInDb(old));
    // Merging again with the conflict answered Yes empties it, and the old folder goes.
    driver.Then([](QWidget* m) { qobject_cast<FileExistDialog*>(m)->GetYesButton()->click(); });
    manager->SetReplacePrompt([](bool, const QString&, bool) {
        return FileOps::FileOperationHost::Answer{true, false};
    });
    List(data());
    list().renameItem(RowOf(old), "Work");
    EXPECT_FALSE(fs::exists(old));
    EXPECT_FALSE(FileInfo::isFileInDb(old));
    EXPECT_TRUE(fs::exists(work + "/same.kvx"));
}

// The user path: "Rename" from the menu of a tile, the dialog typed into, the note renamed.
TEST_F(LibraryCommandsTest, RenameFromTheMenu) {
    const std::string a = MakeNote(data() + "/a.kvx");
    MakeNote(data() + "/Long" + std::string(10, 'x') + ".kvx");
    List(data());
    ModalDriver driver;
    int limit = 0;
    driver.Then([&limit](QWidget* m) {
        auto* dialog = qobject_cast<CRenameDlg*>(m);
        ASSERT_NE(dialog, nullptr);
        limit = dialog->GetEdit()->maxLength();
        EXPECT_EQ(dialog->GetEdit()->text(), "a");
        dialog->GetEdit()->setText("renamed");
        dialog->GetOkButton()->click();
    });
    Select({a});
    view->OnCommand(ID_NOTE_RENAME);
    EXPECT_EQ(limit, 50);
    EXPECT_TRUE(fs::exists(data() + "/renamed.kvx"));
    EXPECT_FALSE(fs::exists(a));
    List(data());
    EXPECT_GE(RowOf(data() + "/renamed.kvx"), 0);
    // An open note, the Scriblet folder and memos are not renamed.
    openNotes << Q(data() + "/renamed.kvx");
    EXPECT_EQ(list().prepareRename(RowOf(data() + "/renamed.kvx")), -1);
    EXPECT_EQ(list().prepareRename(RowOf(scriblet())), -1);
}

// ---- Drops

TEST_F(LibraryCommandsTest, ANoteDroppedOnAFolderMovesAndCtrlCopies) {
    const std::string work = MakeFolder(data() + "/Work");
    const std::string a = MakeNote(data() + "/a.kvx");
    const std::string b = MakeNote(data() + "/b.kvx");
    List(data());
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    auto drop = [&](const std::string& note, Qt::KeyboardModifiers keys) {
        List(data());
        Select({note});
        QByteArray payload;
        ASSERT_TRUE(list().PrepareDrag(&payload, nullptr, nullptr));
        QMimeData data;
        data.setData(CDropTarget::kFormat, payload);
        const QPoint onFolder = list().visualRect(list().listModel()->index(RowOf(work))).center();
        EXPECT_NE(list().DragOver(&data, &list(), onFolder, keys), Qt::IgnoreAction);
        EXPECT_TRUE(list().Drop(&data, &list(), onFolder));
    };
    drop(a, Qt::NoModifier);
    EXPECT_TRUE(fs::exists(work + "/a.kvx"));
    EXPECT_FALSE(fs::exists(a));
    EXPECT_TRUE(FileInfo::isFileInDb(work + "/a.kvx"));
    EXPECT_FALSE(FileInfo::isFileInDb(a));
    drop(b, Qt::ControlModifier);
    EXPECT_TRUE(fs::exists(work + "/b.kvx"));
    EXPECT_TRUE(fs::exists(b));
    // Over a note's tile the drag is refused; a drag of another program is never taken.
    List(data());
    Select({b});
    QByteArray payload;
    ASSERT_TRUE(list().PrepareDrag(&payload, nullptr, nullptr));
    QMimeData data;
    data.setData(CDropTarget::kFormat, payload);
    const QPoint onNote = list().visualRect(list().listModel()->index(RowOf(b))).center();
    EXPECT_EQ(list().DragOver(&data, &list(), onNote, Qt::NoModifier), Qt::IgnoreAction);
    EXPECT_FALSE(list().Drop(&data, nullptr, onNote));
}

// A drag whose selection holds the Scriblet folder's row carries the other paths, whole.
TEST_F(LibraryCommandsTest, ADragWithTheScribletFolderRowIsReadWhole) {
    const std::string a = MakeNote(data() + "/a.kvx");
    List(data());
    Select({scriblet(), a});
    QByteArray payload;
    ASSERT_TRUE(list().PrepareDrag(&payload, nullptr, nullptr));
    QMimeData data;
    data.setData(CDropTarget::kFormat, payload);
    QStringList paths;
    ASSERT_TRUE(CDropTarget::ReadPaths(&data, &list(), paths));
    EXPECT_EQ(paths, QStringList{Q(a)});
}

// Desktop files dropped on the grid reach the import window, which imports them into the
// folder under the drop (the listed folder over a note's tile), and nothing is opened.
TEST_F(LibraryCommandsTest, DesktopFilesDroppedOnTheGridAreImported) {
    CImportExportUtils importer;
    frame->keyed[16] = &importer;
    const std::string work = MakeFolder(data() + "/Work");
    const std::string a = MakeNote(data() + "/a.kvx");
    const std::string outside = dir() / "desktop/d.kvx";
    ASSERT_TRUE(WriteNote(outside, 2));
    const std::string second = dir() / "desktop/e.kvx";
    ASSERT_TRUE(WriteNote(second, 2));
    List(data());
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    ModalDriver driver;
    struct Case {
        std::string file;
        std::string over;  // the tile under the drop, "" for none
        std::string into;
    } cases[] = {{outside, work, work + "/d.kvx"}, {second, a, data() + "/e.kvx"}};
    for (const Case& c : cases) {
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(Q(c.file))});
        const QPoint at = list().visualRect(list().listModel()->index(RowOf(c.over))).center();
        EXPECT_EQ(list().DragOver(&files, nullptr, at, Qt::NoModifier), Qt::CopyAction);
        EXPECT_TRUE(list().Drop(&files, nullptr, at));
        ASSERT_TRUE(QTest::qWaitFor([&importer] { return !importer.IsImportRunning(); }));
        EXPECT_TRUE(fs::exists(c.into)) << c.into;
        EXPECT_TRUE(FileInfo::isFileInDb(c.into)) << c.into;
    }
    EXPECT_TRUE(frame->opened.isEmpty());
}

// ---- Lock and unlock

class LockTest : public LibraryCommandsTest {
protected:
    void SetUp() override {
        LibraryCommandsTest::SetUp();
        manager->SetLockWaits(0, 0);
    }
    // Types the password into the lock dialog's two fields (or the unlock dialog's one) and OK.
    static ModalDriver::Step Type(const QString& first, const QString& second) {
        return [first, second](QWidget* m) {
            if (auto* lock = qobject_cast<CEnterLock*>(m)) {
                QTest::keyClicks(lock->GetPasswordEdit(), first);
                QTest::keyClicks(lock->GetConfirmEdit(), second);
                lock->GetOkButton()->click();
            } else if (auto* unlock = qobject_cast<CEnterUnlock*>(m)) {
                QTest::keyClicks(unlock->GetPasswordEdit(), first);
                unlock->GetOkButton()->click();
            } else {
                ADD_FAILURE() << "unexpected " << m->metaObject()->className();
            }
        };
    }
    static ModalDriver::Step CloseBox() {
        return [](QWidget* m) {
            auto* box = qobject_cast<COneButtonDialog*>(m);
            ASSERT_NE(box, nullptr) << m->metaObject()->className();
            box->GetButton()->click();
        };
    }
    std::vector<int> Kinds() {
        QCoreApplication::processEvents();
        std::vector<int> kinds;
        for (const auto& [kind, percent] : frame->notices) kinds.push_back(kind);
        return kinds;
    }
    std::vector<int> Positions(int kind) {
        QCoreApplication::processEvents();
        std::vector<int> out;
        for (const auto& [k, percent] : frame->notices)
            if (k == kind) out.push_back(percent);
        return out;
    }
    static bool Contains(const std::vector<int>& v, int x) {
        return std::find(v.begin(), v.end(), x) != v.end();
    }
    bool LockedRow(const std::string& path) {
        FileRecord row;
        return FileInfo::getFileRecord(path, row) && row.IsLocked != 0;
    }
};

TEST_F(LockTest, TheLockDialogsFieldsAndButtons) {
    ModalDriver driver;
    CEnterLock lock;
    lock.show();
    EXPECT_FALSE(lock.GetOkButton()->isEnabled());
    QTest::keyClicks(lock.GetPasswordEdit(), "abcdefghijk");
    EXPECT_EQ(lock.GetPasswordEdit()->text(), "abcdefghij");
    EXPECT_EQ(lock.GetPasswordEdit()->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(lock.GetOkButton()->isEnabled());
    QTest::keyClicks(lock.GetConfirmEdit(), "a");
    EXPECT_TRUE(lock.GetOkButton()->isEnabled());
    // One field cleared: OK stays on, says the passwords do not match, and keeps the dialog.
    lock.GetConfirmEdit()->clear();
    EXPECT_TRUE(lock.GetOkButton()->isEnabled());
    lock.GetOkButton()->click();
    EXPECT_EQ(driver.boxes, QStringList{"Passwords do not match."});
    EXPECT_TRUE(lock.isVisible());
    EXPECT_FALSE(lock.m_bResult);
    // Different passwords: the box, and the dialog ends with IDOK, nothing started.
    QTest::keyClicks(lock.GetConfirmEdit(), "b");
    lock.GetOkButton()->click();
    EXPECT_EQ(driver.boxes.size(), 2);
    EXPECT_FALSE(lock.isVisible());
    EXPECT_EQ(lock.result(), IDOK);
    EXPECT_FALSE(lock.m_bResult);
    EXPECT_EQ(frame->Count(15, UM_FM_LOCK), 0);
    CEnterUnlock unlock;
    unlock.show();
    EXPECT_FALSE(unlock.GetOkButton()->isEnabled());
    // Emoji, as an input method would give them: two units each, within the 10.
    unlock.GetPasswordEdit()->insert(
        QStringLiteral("\U0001F600\U0001F600\U0001F600"
                       "\U0001F600\U0001F600\U0001F600"));
    EXPECT_LE(unlock.GetPasswordEdit()->text().size(), 10);
    EXPECT_TRUE(unlock.GetOkButton()->isEnabled());
}

// The user path: "Lock" with a password, then "Unlock" asks for it (a wrong one first).
TEST_F(LockTest, LockThenUnlockFromTheMenu) {
    struct Case {
        QString password;
    } cases[] = {{"k"}, {"0123456789"}};
    for (const Case& c : cases) {
        const std::string note =
            MakeNote(data() + "/n" + std::to_string(c.password.size()) + ".kvx");
        List(data());
        ModalDriver driver;
        driver.Then(Type(c.password, c.password));
        Select({note});
        view->OnCommand(ID_NOTE_LOCK);
        EXPECT_TRUE(FileInfo::isLocked(note));
        EXPECT_TRUE(LockedRow(note));
        EXPECT_FALSE(manager->HoldsPassword());
        std::vector<int> kinds = Kinds();
        EXPECT_TRUE(Contains(kinds, 13));
        EXPECT_TRUE(Contains(kinds, 14));
        EXPECT_FALSE(Contains(kinds, 15));
        // The menu now offers "Unlock"; a wrong password brings the box and a new dialog.
        List(data());
        Select({note});
        EXPECT_EQ(Find(*Menu(), ID_NOTE_LOCK)->text(), "Unlock");
        frame->notices.clear();
        driver.Then(Type("wrong", QString()));
        driver.Then(CloseBox());
        driver.Then(Type(c.password, QString()));
        view->OnCommand(ID_NOTE_LOCK);
        EXPECT_EQ(driver.seen,
                  (QStringList{"CEnterLock", "CEnterUnlock", "COneButtonDialog", "CEnterUnlock"}));
        EXPECT_EQ(driver.boxes, QStringList{"Incorrect password. Enter valid password."});
        EXPECT_FALSE(FileInfo::isLocked(note));
        EXPECT_FALSE(LockedRow(note));
        EXPECT_FALSE(manager->HoldsPassword());
        kinds = Kinds();
        EXPECT_TRUE(Contains(kinds, 10));
        EXPECT_TRUE(Contains(kinds, 11));
        EXPECT_FALSE(Contains(kinds, 12));
        EXPECT_EQ(frame->selected.back(), Q(note));  // the lock target the unlock read back
    }
}

// The entries of a zip archive as its central directory lists them, read here apart from the
// program's own zip code: each name with whether it is encrypted (general-purpose flag bit 0).
std::vector<std::pair<std::string, bool>> ZipEntries(const std::string& path) {
    std::vector<std::pair<std::string, bool>> entries;
    const std::string bytes = kavel_test::ReadFile(path);
    auto u16 = [&](size_t at) {
        return at + 2 <= bytes.size()
                   ? static_cast<uint32_t>(static_cast<uint8_t>(bytes[at]) |
                                           static_cast<uint8_t>(bytes[at + 1]) << 8)
                   : 0u;
    };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    const size_t end = bytes.rfind(std::string("PK\x05\x06", 4));
    if (end == std::string::npos) return entries;
    size_t at = u32(end + 16);
    for (uint32_t i = 0; i < u16(end + 10) && at + 46 <= bytes.size(); ++i) {
        if (u32(at) != 0x02014b50u) break;
        const size_t nameLength = u16(at + 28);
        entries.emplace_back(bytes.substr(at + 46, nameLength), (u16(at + 8) & 1u) != 0);
        at += 46 + nameLength + u16(at + 30) + u16(at + 32);
    }
    return entries;
}

// Locking encrypts every entry but the cover, and a cover drawn from the note's first page is
// replaced by a plain page first: nothing of the pages stays in the clear, in the file or in the
// library's rows and thumbnails. Unlocking draws the cover from the first page again.
TEST_F(LockTest, ALockedNoteKeepsNothingOfItsPagesInTheClear) {
    ProgramPaths places = programPaths();
    places.thumbnailCache = dir() / "thumbnails";
    setProgramPaths(places);
    NoteThumbnailer thumbnailer;
    setPageThumbnailer(&thumbnailer);
    struct Restore {
        ~Restore() { setPageThumbnailer(nullptr); }
    } restore;
    // A note whose first page is red, with the cover a new note gets (drawn from that page).
    const std::string note = data() + "/Red.kvx";
    {
        using kavel_test::Str;
        Orvi::NoteDoc doc;
        ASSERT_TRUE(doc.Construct(Str(cache_).get(), 1080, 1920));
        Orvi::PageDoc* page = doc.AppendPage();
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(page->SetBackgroundColor(0xffff0000));
        ASSERT_TRUE(doc.Save(Str(note).get()));
        doc.Close(true);
    }
    ASSERT_GT(RowRefresh::refreshFileRecord(note), 0);
    const QString made = QString::fromStdString(dir() / "4_transparentCover.png");
    ASSERT_TRUE(MakeNoteCoverImage(made, Q(note)));
    ASSERT_TRUE(RowRefresh::setCoverImage(note, "", made.toStdString()));
    // The cover as the archive holds it, and whether its middle shows the red page.
    auto coverIsRed = [&] {
        Orvi::String picture;
        EXPECT_TRUE(picture.Construct(""));
        EXPECT_TRUE(Orvi::NoteFile::GetCoverImage(kavel_test::Str(cache_).get(),
                                                  kavel_test::Str(note).get(), &picture));
        std::string path;
        Orvi::ToUtf8(&picture, path);
        const QImage cover(QString::fromStdString(path));
        EXPECT_EQ(cover.size(), QSize(450, 800)) << path;
        const QColor middle = cover.pixelColor(cover.width() / 2, cover.height() / 2);
        return middle.red() > 200 && middle.green() < 60 && middle.blue() < 60;
    };
    ASSERT_TRUE(coverIsRed());

    ModalDriver driver;
    driver.Then(Type(QStringLiteral("pw"), QStringLiteral("pw")));
    List(data());
    Select({note});
    view->OnCommand(ID_NOTE_LOCK);
    ASSERT_TRUE(FileInfo::isLocked(note));
    const auto entries = ZipEntries(note);
    ASSERT_GT(entries.size(), 2u);
    for (const auto& [name, encrypted] : entries)
        EXPECT_EQ(encrypted, name != "4_transparentCover.png") << name;
    EXPECT_FALSE(coverIsRed());
    // Nor do the library's rows keep anything of the pages.
    EXPECT_EQ(DbManager::getPagesCount(note), 0);

    List(data());
    Select({note});
    driver.Then(Type(QStringLiteral("pw"), QString()));
    view->OnCommand(ID_NOTE_LOCK);
    ASSERT_FALSE(FileInfo::isLocked(note));
    for (const auto& [name, encrypted] : ZipEntries(note)) EXPECT_FALSE(encrypted) << name;
    EXPECT_TRUE(coverIsRed());
}

TEST_F(LockTest, ThreeNotesShowTheirCountAndMoveTheBar) {
    const std::string a = MakeNote(data() + "/a.kvx");
    const std::string b = MakeNote(data() + "/b.kvx");
    const std::string c = MakeNote(data() + "/c.kvx");
    const std::string open = MakeNote(data() + "/open.kvx");
    const std::string work = MakeFolder(data() + "/Work");
    openNotes << Q(open);
    List(data());
    // The worker waits after the first note until the dialog's line has been read.
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false, released = false;
    QString shown;
    manager->SetWorkerStepHook([&](int step) {
        std::unique_lock<std::mutex> lock(mutex);
        if (step != 0) return;
        held = true;
        changed.wait_for(lock, std::chrono::seconds(30), [&] { return released; });
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        std::lock_guard<std::mutex> lock(mutex);
        CImportProgress* progress = manager->GetProgressDialog();
        if (!held || released || progress == nullptr || !progress->isVisible()) return;
        shown = progress->m_strTitle + ": " + progress->GetText();
        released = true;
        changed.notify_all();
    });
    poll.start(0);
    ModalDriver driver;
    driver.Then(CloseBox());  // the open note is named and left out
    driver.Then(Type("pw", "pw"));
    Select({a, b, c, open, work});
    view->OnNoteLock();
    ASSERT_EQ(driver.boxes.size(), 1);
    EXPECT_TRUE(driver.boxes[0].contains("open"));
    EXPECT_EQ(shown, "Lock: a.kvx (1/3)");
    EXPECT_EQ(Positions(13), (std::vector<int>{50, 50, 66, 83, 100}));
    for (const std::string& note : {a, b, c}) EXPECT_TRUE(FileInfo::isLocked(note)) << note;
    EXPECT_FALSE(FileInfo::isLocked(open));
    EXPECT_TRUE(Contains(Kinds(), 14));
}

TEST_F(LockTest, CancelInTheFirstSecondLocksNothing) {
    const std::string note = MakeNote(data() + "/a.kvx");
    manager->SetLockWaits(60000, 0);  // a cancel ends the wait at once
    List(data());
    ModalDriver driver;
    driver.onProgress = [](CImportProgress& progress) { progress.GetCancelButton()->click(); };
    driver.Then(Type("pw", "pw"));
    Select({note});
    view->OnCommand(ID_NOTE_LOCK);
    EXPECT_FALSE(FileInfo::isLocked(note));
    EXPECT_FALSE(LockedRow(note));
    const std::vector<int> kinds = Kinds();
    EXPECT_TRUE(Contains(kinds, 15));
    EXPECT_FALSE(Contains(kinds, 14));
    EXPECT_FALSE(manager->HoldsPassword());
}

TEST_F(LockTest, CancelDuringTheUnlocksRebuildLocksItAgain) {
    const std::string note = MakeNote(data() + "/a.kvx", false, "pw");
    ASSERT_TRUE(FileInfo::isLocked(note));
    List(data());
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false, released = false;
    manager->SetWorkerStepHook([&](int) {
        std::unique_lock<std::mutex> lock(mutex);
        if (released) return;
        held = true;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::seconds(30), [&] { return released; });
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        std::lock_guard<std::mutex> lock(mutex);
        if (!held || released || manager->GetProgressDialog() == nullptr) return;
        manager->GetProgressDialog()->GetCancelButton()->click();
        released = true;
        changed.notify_all();
    });
    poll.start(0);
    ModalDriver driver;
    driver.Then(Type("pw", QString()));
    Select({note});
    view->OnCommand(ID_NOTE_LOCK);
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_TRUE(held);
        released = true;
    }
    EXPECT_TRUE(FileInfo::isLocked(note));
    EXPECT_TRUE(LockedRow(note));
    EXPECT_TRUE(FileInfo::checkNotePassword(note, "pw"));
    const std::vector<int> kinds = Kinds();
    EXPECT_TRUE(Contains(kinds, 12));
    EXPECT_FALSE(Contains(kinds, 11));
    EXPECT_TRUE(managerBoxes.isEmpty());
}

// A note the lock cannot write is named in a box, and no "Locked" notice comes.
TEST_F(LockTest, AFailingLockIsNamedAndNotReportedLocked) {
    const std::string good = MakeNote(data() + "/good.kvx");
    const std::string bad = MakeNote(data() + "/bad.kvx");
    List(data());
    // The file is no longer a note by the time the lock runs.
    std::ofstream(bad, std::ios::trunc) << "not a note";
    ModalDriver driver;
    driver.Then(Type("pw", "pw"));
    Select({good, bad});
    view->OnNoteLock();
    EXPECT_TRUE(FileInfo::isLocked(good));
    EXPECT_FALSE(LockedRow(bad));
    ASSERT_EQ(managerBoxes.size(), 1);
    EXPECT_TRUE(managerBoxes[0].contains("bad"));
    const std::vector<int> kinds = Kinds();
    EXPECT_FALSE(Contains(kinds, 14));
    EXPECT_TRUE(Contains(kinds, 15));
}

}  // namespace
