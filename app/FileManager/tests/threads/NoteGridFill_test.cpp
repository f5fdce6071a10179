// The note grid lists a large folder in two steps: the rows of its first screens before the first
// paint, the rest at the event loop's next turn or as soon as anything asks for them. These tests
// hold the two-step listing to the one-step listing of the same folder, row by row.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QStringList>
#include <QTest>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "FileManager/KVXFileListView.h"
#include "FileManager/LibraryMenu.h"
#include "FileRecord/FileRecord.h"
#include "FolderFileListQt.h"
#include "GridTestSupport.h"

namespace {

using filemanager_test::Q;

// One row as the grid shows it.
struct Shown {
    QString path, name, folder;
    int pages = 0;
    bool isFolder = false, locked = false, favourite = false;
    bool operator==(const Shown&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Shown& r) {
    return out << r.path.toStdString() << " (" << r.name.toStdString() << ", "
               << r.folder.toStdString() << ", " << r.pages << ", " << r.isFolder << r.locked
               << r.favourite << ")";
}

class NoteGridFillTest : public filemanager_test::LibraryTest {
protected:
    // More rows than the first screens of the view hold.
    static constexpr int kNotes = 150;
    static constexpr int kFolders = 12;

    void SetUp() override {
        LibraryTest::SetUp();
        frame = std::make_unique<grid_test::RecordingFrame>();
        view = std::make_unique<CKVXFileListView>();
        view->resize(600, 400);
        big = data() + "/Big";
        Folder(data(), "Big");
        Fill(data());
        Fill(big);
    }
    void TearDown() override {
        view.reset();
        frame.reset();
        LibraryTest::TearDown();
    }
    // Folders and notes with repeated times and sizes (ties in every order), names equal but for
    // case, a note without "." (not shown), a deleted note and a memo row (not listed).
    static void Fill(const std::string& folder) {
        for (int j = 0; j < kFolders; ++j) {
            FileRecord r = Row(folder, "F" + std::to_string(100 + j), true);
            r.ModifiedTime = 1000 + j % 3;
            Add(r);
        }
        for (int j = 0; j < kNotes; ++j) {
            FileRecord r =
                Row(folder, "n" + std::to_string(1000 + (j * 37) % kNotes) + ".kvx", false);
            r.ModifiedTime = (j * 7) % 50;
            r.FileSize = (j * 13) % 40;
            r.HasFavorites = j % 5 == 0 ? 1 : 0;
            r.IsLocked = j % 7 == 0 ? 1 : 0;
            r.InnerNoteCount = j % 9;
            Add(r);
        }
        Note(folder, "Upper.kvx");
        Note(folder, "upper.kvx");
        Note(folder, "nodot");
        FileRecord gone = Row(folder, "gone.kvx", false);
        gone.deleted = 1;
        Add(gone);
        FileRecord memo = Row(folder, "memo.kvx", false);
        memo.isScribletMemo = 1;
        Add(memo);
    }

    // The folder's rows as one listing of the whole folder gives them.
    std::vector<Shown> Eager(const std::string& folder, int type) const {
        std::vector<Shown> rows;
        if (type == 0 && folder == data())
            rows.push_back({Q(scriblet()), "Scriblet", Q(data()), 0, true, false, false});
        FolderFileListQt list;
        list.construct(Q(folder));
        std::vector<FileListEntry> entries;
        list.listNoteEntries(entries, frame->sortKey, frame->sortOrder == 1);
        for (const FileListEntry& e : entries) {
            const QString name = QString::fromStdString(e.name);
            if (e.IsFolder == 1) {
                rows.push_back({Q(e.path), name, Q(e.FolderPath), 0, true, false, false});
                continue;
            }
            const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
            if (dot < 0) continue;
            rows.push_back({Q(e.path), name.left(dot), Q(e.FolderPath), e.InnerNoteCount, false,
                            e.IsLocked != 0, e.HasFavorites != 0});
        }
        return rows;
    }
    Shown At(int row) const {
        const LibraryItemData* r = view->listCtrl()->listModel()->record(row);
        if (r == nullptr) return {};
        return {r->fullPath,      r->name,          r->folderPath,     r->pageCount,
                r->isFolder != 0, r->isLocked != 0, r->isFavorite != 0};
    }
    std::vector<Shown> Rows() const {
        std::vector<Shown> rows;
        for (int row = 0; row < model()->rowCount(); ++row) rows.push_back(At(row));
        return rows;
    }
    CKVXListModel* model() const { return view->listCtrl()->listModel(); }
    bool WaitForFill() const {
        CKVXListModel* m = model();
        return QTest::qWaitFor([m] { return !m->filling(); });
    }

    std::unique_ptr<grid_test::RecordingFrame> frame;
    std::unique_ptr<CKVXFileListView> view;
    std::string big;
};

// Every sort key and order, the data folder with and without its Scriblet row and a folder
// below it: the count and the first rows before the fill, every row after it, as the one-step
// listing gives them.
TEST_F(NoteGridFillTest, TheFilledGridEqualsTheWholeListingForEveryOrderAndFolder) {
    struct Folder {
        std::string path;
        int type;
    };
    const Folder folders[] = {{data(), 0}, {data(), 1}, {big, 0}};
    for (const Folder& f : folders)
        for (int key = 0; key <= 3; ++key)
            for (int order = 0; order <= 1; ++order) {
                SCOPED_TRACE(f.path + " type " + std::to_string(f.type) + " key " +
                             std::to_string(key) + " order " + std::to_string(order));
                frame->sortKey = key;
                frame->sortOrder = order;
                const std::vector<Shown> eager = Eager(f.path, f.type);
                ASSERT_GT(eager.size(), 100u);
                view->ReceiveFileInfo(Q(f.path), f.type);
                ASSERT_TRUE(model()->filling());
                ASSERT_EQ(view->GetItemCount(), static_cast<int>(eager.size()));
                for (int row = 0; row < CKVXFileListView::kMinFirstRows; ++row)
                    EXPECT_EQ(At(row), eager[static_cast<size_t>(row)]) << "row " << row;
                EXPECT_TRUE(model()->filling());
                ASSERT_TRUE(WaitForFill());
                EXPECT_EQ(Rows(), eager);
            }
}

// A shown view reads the rest of its rows after its first paint, without being asked.
TEST_F(NoteGridFillTest, AShownViewFillsAfterItsFirstPaint) {
    frame->sortKey = 1;
    frame->sortOrder = 0;
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    view->ReceiveFileInfo(Q(big), 0);
    ASSERT_TRUE(model()->filling());
    ASSERT_TRUE(WaitForFill());
    EXPECT_EQ(Rows(), Eager(big, 0));
}

// Commands given before the fill act on the notes the whole listing has at their rows.
TEST_F(NoteGridFillTest, CommandsBeforeTheFillActOnTheRightNotes) {
    frame->sortKey = 1;
    frame->sortOrder = 1;
    const std::vector<Shown> eager = Eager(big, 0);
    const int last = static_cast<int>(eager.size()) - 1;
    CKVXListCtrl* list = view->listCtrl();

    // A path's row, far below the first screens.
    view->ReceiveFileInfo(Q(big), 0);
    ASSERT_TRUE(model()->filling());
    EXPECT_EQ(model()->findRow(eager[140].path), 140);
    EXPECT_FALSE(model()->filling());

    // Select by path.
    view->ReceiveFileInfo(Q(big), 0);
    ASSERT_TRUE(view->selectItemByPath(eager[120].path));
    EXPECT_EQ(list->SelectedRows(), std::vector<int>{120});
    EXPECT_EQ(view->GetFirstSelectedPath(), eager[120].path);

    // The copy list of rows selected on the first screen and below it, last selected first.
    view->ReceiveFileInfo(Q(big), 0);
    for (const int row : {10, 100, last})
        list->selectionModel()->select(model()->index(row), QItemSelectionModel::Select);
    EXPECT_EQ(list->GetCopyList(), (QStringList{eager[static_cast<size_t>(last)].path,
                                                eager[100].path, eager[10].path}));

    // Select all, then the turn that would have read the rest changes nothing.
    view->ReceiveFileInfo(Q(big), 0);
    view->SelectAll();
    const std::vector<int> all = list->SelectedRows();
    std::vector<int> unlocked;
    for (size_t row = 0; row < eager.size(); ++row)
        if (!eager[row].locked) unlocked.push_back(static_cast<int>(row));
    ASSERT_LT(unlocked.size(), eager.size());
    EXPECT_EQ(all, unlocked);
    QCoreApplication::processEvents();
    EXPECT_EQ(list->SelectedRows(), all);
    EXPECT_EQ(Rows(), eager);

    // Shift+End from the first row: the rows to the last, as the whole listing has them.
    view->ReceiveFileInfo(Q(big), 0);
    list->SelectRow(0);
    list->onShiftHomeEnd(false);
    const std::vector<int> toEnd = list->SelectedRows();
    ASSERT_FALSE(toEnd.empty());
    EXPECT_EQ(toEnd.back(), last);
    EXPECT_EQ(list->getItemFullPath(toEnd.back()), eager.back().path);

    // A row read first by its name.
    view->ReceiveFileInfo(Q(big), 0);
    EXPECT_EQ(list->getItemName(100), eager[100].name);
    EXPECT_EQ(list->isItemLocked(100), eager[100].locked);
}

// A new listing while the rows of the one before are still to come: the old rows never arrive.
TEST_F(NoteGridFillTest, AnotherFolderOrOrderDropsTheRowsStillToCome) {
    frame->sortKey = 1;
    frame->sortOrder = 0;
    view->ReceiveFileInfo(Q(big), 0);
    ASSERT_TRUE(model()->filling());
    view->ReceiveFileInfo(Q(data()), 1);
    ASSERT_TRUE(model()->filling());
    // A small folder is read at once.
    const std::string small = big + "/F100";
    Note(small, "x.kvx");
    view->ReceiveFileInfo(Q(small), 0);
    EXPECT_FALSE(model()->filling());
    ASSERT_TRUE(WaitForFill());
    for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
    EXPECT_EQ(Rows(), Eager(small, 0));

    // The order changed while the rest is to come: the new order's rows, all of them.
    view->ReceiveFileInfo(Q(big), 0);
    ASSERT_TRUE(model()->filling());
    view->OnSortCommand(LibraryMenu::ID_SORT_DESCENDING);
    ASSERT_TRUE(WaitForFill());
    for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
    EXPECT_EQ(frame->sortOrder, 1);
    EXPECT_EQ(Rows(), Eager(big, 0));
}

// The folder changes between the first rows and the rest: the grid ends as the folder is then,
// whether the rest comes at its turn or is asked for from a row first.
TEST_F(NoteGridFillTest, AFolderChangedBeforeTheFillIsListedAsItIsThen) {
    frame->sortKey = 1;
    frame->sortOrder = 0;
    for (const bool askFirst : {false, true}) {
        SCOPED_TRACE(askFirst ? "asked from a row" : "at its turn");
        view->ReceiveFileInfo(Q(big), 0);
        ASSERT_TRUE(model()->filling());
        // A note sorting first; at the turn, also one row fewer further down (as many rows as
        // before, other ones).
        Note(big, askFirst ? "0b.kvx" : "0a.kvx");
        if (!askFirst) {
            ASSERT_TRUE(DbManager::deleteFile(Eager(big, 0)[90].path.toStdString()));
        }
        const std::vector<Shown> eager = Eager(big, 0);
        if (askFirst) {
            // Read from a row below the first screens: the rows in place at once, and the
            // listing whole at the next turn.
            EXPECT_EQ(At(120), eager[120]);
        }
        for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
        EXPECT_FALSE(model()->filling());
        EXPECT_EQ(Rows(), eager);
    }
}

}  // namespace
