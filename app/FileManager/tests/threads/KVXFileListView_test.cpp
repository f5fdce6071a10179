/*
 * Drives the note list view against a library database that each test fills with its own folders,
 * notes and memos. Records go in first, then the recording frame gets a sort key and order, and
 * then ReceiveFileInfo with a folder and a list type builds the rows that are compared by name.
 * Later changes arrive through UpdateChangedItem, OnSortCommand or message 1153, and the tests
 * look at which rows and tiles they touch. Tiles are made after the listing, so checks on them
 * first wait for the event loop. The last two tests cover the switch to the empty-folder view and
 * the painted background.
 */
#include "FileManager/KVXFileListView.h"

#include <gtest/gtest.h>

#include <QImageReader>
#include <QPainter>
#include <QTest>
#include <filesystem>
#include <memory>

#include "Common/CommonUtil.h"
#include "FileManager/NoFileView.h"
#include "GridTestSupport.h"
#include "LibraryBar.h"

namespace {

using filemanager_test::Q;

class NoteListViewTest : public filemanager_test::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        // The frame comes before the view because a listing takes its sort key and order from it;
        // without a frame the view lists nothing.
        frame = std::make_unique<grid_test::RecordingFrame>();
        view = std::make_unique<CKVXFileListView>();
        view->resize(600, 400);
    }
    void TearDown() override {
        // Taken down in the reverse order of SetUp: the view goes while its frame and the library
        // still exist. A test that has already released or reset one of them leaves a null pointer
        // here, on which reset does nothing.
        view.reset();
        frame.reset();
        LibraryTest::TearDown();
    }
    // A note row with its time, size and flags.
    static void NoteRow(const std::string& folder, const std::string& name, int64_t time,
                        int64_t size, bool favourite = false, bool locked = false) {
        FileRecord r = Row(folder, name, false);
        r.ModifiedTime = time;
        r.FileSize = size;
        r.HasFavorites = favourite ? 1 : 0;
        r.IsLocked = locked ? 1 : 0;
        // A fixed count that RowsCarryTheirRecords reads back as the record's pageCount.
        r.InnerNoteCount = 3;
        Add(r);
    }
    // Gives the displayed names in row order, so one comparison checks the number of rows, their
    // names and their sequence. Names come without the .kvx ending.
    QStringList Names() const {
        QStringList names;
        for (int row = 0; row < view->GetItemCount(); ++row)
            names << view->listCtrl()->getItemName(row);
        return names;
    }
    // Shows the view and waits until no visible row waits for its tile.
    bool ShowAndWaitForTiles() {
        // May be called again after a change, as showing a visible widget does nothing. Ready and
        // Failed both end the wait, None and Pending prolong it, and a list without rows passes at
        // once. Each row of the model is looked at, so a row whose tile is never asked for would
        // run the wait into its timeout and return false.
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get())) return false;
        CKVXListModel* model = view->listCtrl()->listModel();
        return QTest::qWaitFor([model] {
            for (int row = 0; row < model->rowCount(); ++row) {
                const auto state = model->tileState(row);
                if (state == CKVXListModel::TileState::None ||
                    state == CKVXListModel::TileState::Pending)
                    return false;
            }
            return true;
        });
    }

    std::unique_ptr<grid_test::RecordingFrame> frame;
    std::unique_ptr<CKVXFileListView> view;
};

// The order of the rows for every sort key and both orders (the database's rules: key 0 folders
// last, then time; key 1 folders first, then name; key 2 folders first, then size; key 3
// favourites first, then folders, then name, whatever the order).
TEST_F(NoteListViewTest, MakeListFollowsTheFramesSortKeyAndOrder) {
    // Times, sizes and names are chosen so that each key gives its own sequence of notes: by time
    // c (100), a (200), b (300); by size b (10), c (20), a (30); by name a, b, c. Order 1 turns
    // the whole list round, folder included, so key 1 gives c, b, a, f. Key 3 puts the only
    // favourite, a, even before the folder. The keys -1 and 4 lie outside the range and list
    // nothing.
    const std::string work = data() + "/Work";
    Folder(data(), "Work");
    Folder(work, "f");
    NoteRow(work, "b.kvx", 300, 10);
    NoteRow(work, "a.kvx", 200, 30, true);
    NoteRow(work, "c.kvx", 100, 20);
    struct Case {
        int key;
        int order;
        QStringList names;
    } cases[] = {
        {0, 0, {"c", "a", "b", "f"}},
        {0, 1, {"f", "b", "a", "c"}},
        {1, 0, {"f", "a", "b", "c"}},
        {1, 1, {"c", "b", "a", "f"}},
        {2, 0, {"f", "b", "c", "a"}},
        {2, 1, {"a", "c", "b", "f"}},
        {3, 0, {"a", "f", "b", "c"}},
        {3, 1, {"a", "f", "b", "c"}},
        {-1, 1, {}},
        {4, 0, {}},
    };
    for (const Case& c : cases) {
        // The view picks these up at the next ReceiveFileInfo; setting them alone changes no row.
        frame->sortKey = c.key;
        frame->sortOrder = c.order;
        view->ReceiveFileInfo(Q(work), 0);
        EXPECT_EQ(Names(), c.names) << "key " << c.key << " order " << c.order;
    }
}

TEST_F(NoteListViewTest, TheDataFolderListsTheScribletFolderFirstOnlyForType0) {
    Folder(data(), "Work");
    Memo("m.kvx");
    view->ReceiveFileInfo(Q(data()), 0);
    // Two rows from one folder record: the Scriblet folder is put in front by type 0, and the memo
    // itself is not listed here.
    ASSERT_EQ(view->GetItemCount(), 2);
    CKVXListCtrl* list = view->listCtrl();
    EXPECT_EQ(list->getItemFullPath(0), Q(scriblet()));
    EXPECT_EQ(list->getItemName(0), "Scriblet");
    EXPECT_EQ(list->getItemFolderPath(0), Q(data()));
    EXPECT_TRUE(list->isItemFolder(0));
    EXPECT_EQ(list->getItemName(1), "Work");
    // A memo seen from the data folder makes the Scriblet folder's tile again.
    ASSERT_TRUE(ShowAndWaitForTiles());
    view->UpdateChangedItem(Q(scriblet()), 2);
    // Read straight after the call, before the next wait lets the tile come back. Row 1 must stay
    // Ready, which shows that only the one tile was dropped.
    EXPECT_NE(list->listModel()->tileState(0), CKVXListModel::TileState::Ready);
    EXPECT_EQ(list->listModel()->tileState(1), CKVXListModel::TileState::Ready);
    EXPECT_TRUE(ShowAndWaitForTiles());
    view->ReceiveFileInfo(Q(data()), 1);
    EXPECT_EQ(Names(), QStringList{"Work"});
    // An empty library still shows the Scriblet folder.
    view->ReceiveFileInfo(Q(data() + "/Work"), 0);
    // Work holds nothing, and type 0 adds the Scriblet row to the data folder's listing only, so
    // no row is left.
    EXPECT_EQ(view->GetItemCount(), 0);
}

TEST_F(NoteListViewTest, TheScribletFolderListsMemosAndIsTitledWithItsPath) {
    Memo("m1.kvx");
    NoteRow(data(), "n.kvx", 1, 1);
    // Type 1 is asked for, but the path decides: the Scriblet folder turns the list type into
    // kListScriblet. The note in the data folder stays out.
    view->ReceiveFileInfo(Q(scriblet()), 1);
    EXPECT_EQ(view->GetListType(), CKVXFileListView::kListScriblet);
    EXPECT_EQ(Names(), QStringList{"m1"});
    const auto* title = frame->Last(-1, 1359);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text, Q(scriblet()));
}

TEST_F(NoteListViewTest, FavouritesAreTitledFavoritesAndComeFromTheWholeLibrary) {
    Folder(data(), "A");
    NoteRow(data() + "/A", "deep.kvx", 1, 1, true);
    NoteRow(data(), "top.kvx", 2, 1, true);
    NoteRow(data(), "plain.kvx", 3, 1);
    frame->sortKey = 1;
    frame->sortOrder = 0;
    // Folder A is passed, yet top.kvx from its parent is listed too: type 3 does not filter by
    // folder. The result still follows the frame's sort, here by name.
    view->ReceiveFileInfo(Q(data() + "/A"), 3);
    EXPECT_EQ(Names(), (QStringList{"deep", "top"}));
    EXPECT_EQ(view->LastTitle(), "Favorites");
    EXPECT_EQ(frame->Last(-1, 1359)->text, "Favorites");
}

TEST_F(NoteListViewTest, RowsCarryTheirRecordsAndNamesWithoutADotAreLeftOut) {
    NoteRow(data(), "x.y.kvx", 1, 1, true, true);
    // A name without a dot yields no row, so the count below is one although two records lie in
    // the folder.
    NoteRow(data(), "nodot", 2, 1);
    frame->sortKey = 1;
    frame->sortOrder = 0;
    view->ReceiveFileInfo(Q(data()), 1);
    ASSERT_EQ(view->GetItemCount(), 1);
    const LibraryItemData* r = view->listCtrl()->listModel()->record(0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->fullPath, Q(data() + "/x.y.kvx"));
    // Only the part after the last dot is cut off, so "x.y.kvx" keeps its inner dot.
    EXPECT_EQ(r->name, "x.y");
    EXPECT_EQ(r->folderPath, Q(data() + "/"));
    EXPECT_EQ(r->pageCount, 3);
    EXPECT_EQ(r->isFolder, 0);
    EXPECT_EQ(r->isLocked, 1);
    EXPECT_EQ(r->isFavorite, 1);
    EXPECT_TRUE(r->spare.isEmpty());
}

// "A.kvx" and "a.kvx" are two notes: each keeps its record, and each is selected by its own path.
TEST_F(NoteListViewTest, PathsThatDifferOnlyInCaseAreTwoRows) {
    NoteRow(data(), "A.kvx", 1, 1);
    NoteRow(data(), "a.kvx", 2, 1);
    frame->sortKey = 1;
    frame->sortOrder = 0;
    view->ReceiveFileInfo(Q(data()), 1);
    ASSERT_EQ(view->GetItemCount(), 2);
    CKVXListCtrl* list = view->listCtrl();
    EXPECT_FALSE(list->getItemFullPath(0).isEmpty());
    EXPECT_FALSE(list->getItemFullPath(1).isEmpty());
    // Rewrites row 1 with its own path. If both paths shared one case-blind entry, this would
    // disturb row 0, which is checked next.
    list->setLibraryItem(1, list->getItemFullPath(1), "a", Q(data() + "/"), 0, false, false, false);
    EXPECT_FALSE(list->getItemFullPath(0).isEmpty());
    // The test does not rely on which of the two names sorts first, but finds the lower-case row
    // by its path.
    const int lower = list->getItemFullPath(0).endsWith("/a.kvx") ? 0 : 1;
    EXPECT_TRUE(view->selectItemByPath(Q(data() + "/a.kvx")));
    EXPECT_EQ(list->SelectedRows(), std::vector<int>{lower});
    EXPECT_FALSE(view->selectItemByPath(Q(data() + "/none.kvx")));
    // A path that is not found also clears the earlier selection.
    EXPECT_TRUE(list->SelectedRows().empty());
}

TEST_F(NoteListViewTest, WithoutAFrameTheListingIsEmpty) {
    NoteRow(data(), "n.kvx", 1, 1);
    frame.reset();
    view->ReceiveFileInfo(Q(data()), 1);
    EXPECT_EQ(view->GetItemCount(), 0);
}

TEST_F(NoteListViewTest, FavouritesSortWithoutAFavouriteKeepsTheGridButStoresTheKey) {
    NoteRow(data(), "b.kvx", 1, 1);
    NoteRow(data(), "a.kvx", 2, 1);
    frame->sortKey = 0;
    frame->sortOrder = 0;
    view->ReceiveFileInfo(Q(data()), 1);
    // Key 0 lists by time: b, a. A rebuild under key 1, or under key 3 with no favourite, would
    // give a, b, so an unwanted rebuild shows.
    const QStringList before = Names();
    frame->sortKey = 1;  // a rebuild now would list by name
    view->OnSortCommand(32863);
    EXPECT_EQ(frame->sortKey, 3);
    EXPECT_EQ(Names(), before);
    view->OnSortCommand(32861);
    EXPECT_EQ(Names(), (QStringList{"a", "b"}));
    view->OnSortCommand(32866);
    EXPECT_EQ(frame->sortOrder, 1);
    EXPECT_EQ(Names(), (QStringList{"b", "a"}));
}

TEST_F(NoteListViewTest, ChangesAddRowsAndADeepChangeRefreshesTheSubFoldersTile) {
    const std::string work = data() + "/Work";
    Folder(data(), "Work");
    Folder(work, "Sub");
    Folder(work + "/Sub", "Deep");
    NoteRow(work, "n.kvx", 1, 1);
    frame->sortKey = 1;
    frame->sortOrder = 0;
    view->ReceiveFileInfo(Q(work), 0);
    ASSERT_EQ(Names(), (QStringList{"Sub", "n"}));
    ASSERT_TRUE(ShowAndWaitForTiles());
    CKVXListModel* model = view->listCtrl()->listModel();

    NoteRow(work + "/Sub/Deep", "d.kvx", 5, 1);
    // The second argument tells the kind of change: 1 for an added note, 2 for a changed one. The
    // note lies two levels below Work, so the change is credited to Sub, the listed folder above
    // it.
    view->UpdateChangedItem(Q(work + "/Sub/Deep/d.kvx"), 1);
    EXPECT_EQ(Names(), (QStringList{"Sub", "n"}));  // no row for the deep note
    EXPECT_NE(model->tileState(0), CKVXListModel::TileState::Ready);
    EXPECT_EQ(model->tileState(1), CKVXListModel::TileState::Ready);
    ASSERT_TRUE(ShowAndWaitForTiles());

    NoteRow(work, "new.kvx", 6, 1);
    view->UpdateChangedItem(Q(work + "/new.kvx"), 1);
    EXPECT_EQ(Names(), (QStringList{"Sub", "n", "new"}));
    // A change of a note outside the listed folder leaves the list as it is.
    NoteRow(data(), "out.kvx", 7, 1);
    view->UpdateChangedItem(Q(data() + "/out.kvx"), 1);
    EXPECT_EQ(view->GetItemCount(), 3);
    // A note that changed gets its tile again.
    ASSERT_TRUE(ShowAndWaitForTiles());
    view->UpdateChangedItem(Q(work + "/n.kvx"), 2);
    EXPECT_NE(model->tileState(1), CKVXListModel::TileState::Ready);
    EXPECT_TRUE(ShowAndWaitForTiles());
}

TEST_F(NoteListViewTest, ATileThatCannotBeMadeLeavesItsRowWithoutAPicture) {
    NoteRow(data(), "a.kvx", 1, 1);
    NoteRow(data(), "b.kvx", 2, 1);
    NoteRow(data(), "c.kvx", 3, 1);
    const QString broken = Q(data() + "/b.kvx");
    // Set before the listing so that no tile is made by the default maker. A null image marks the
    // tile as Failed, which must not hold up its neighbours.
    view->listCtrl()->tileLoader()->SetMaker([broken](const CTileLoader::Request& r) {
        return r.path == broken ? QImage() : CTileLoader::MakeLibraryTile(r);
    });
    frame->sortKey = 1;
    frame->sortOrder = 0;
    view->ReceiveFileInfo(Q(data()), 1);
    ASSERT_TRUE(ShowAndWaitForTiles());
    CKVXListModel* model = view->listCtrl()->listModel();
    EXPECT_EQ(model->tileState(0), CKVXListModel::TileState::Ready);
    EXPECT_EQ(model->tileState(1), CKVXListModel::TileState::Failed);
    EXPECT_TRUE(model->tile(1).isNull());
    EXPECT_EQ(model->tileState(2), CKVXListModel::TileState::Ready);
    EXPECT_EQ(model->tile(2).size(), QSize(124, 165));
}

TEST_F(NoteListViewTest, RefreshRequestsByKind) {
    Folder(data(), "Work");
    NoteRow(data(), "fav.kvx", 1, 1, true);
    NoteRow(data() + "/Work", "w.kvx", 1, 1);
    // The start is a folder other than the data folder, so kind 0 leaves it alone. Kind 3 switches
    // to favourites, kind 2 goes to the data folder with type 0, and the unknown kind 9 changes
    // nothing.
    view->ReceiveFileInfo(Q(data() + "/Work"), 1);
    SendKavelMessage(view.get(), 1153, 0, 0);  // not the data folder: nothing
    EXPECT_EQ(view->GetFolder(), Q(data() + "/Work"));
    EXPECT_EQ(view->GetListType(), 1);
    SendKavelMessage(view.get(), 1153, 3, 0);
    EXPECT_EQ(view->GetListType(), 3);
    EXPECT_EQ(view->GetItemCount(), 1);
    SendKavelMessage(view.get(), 1153, 2, 0);
    EXPECT_EQ(view->GetFolder(), Q(data()));
    EXPECT_EQ(view->GetListType(), 0);
    EXPECT_EQ(view->GetItemCount(), 3);  // Scriblet, Work, fav
    SendKavelMessage(view.get(), 1153, 9, 0);
    EXPECT_EQ(view->GetItemCount(), 3);
}

// The pane shows the empty-folder view, with the folder, for a listing of no rows; a note added
// from outside brings the grid back.
TEST_F(NoteListViewTest, AnEmptyFolderShowsTheEmptyFolderView) {
    Folder(data(), "Empty");
    ASSERT_TRUE(std::filesystem::create_directories(data() + "/Empty"));
    CLibraryBar bar;
    bar.CreateViews();
    // The test owns the list from here on, and TearDown finds a null pointer. At the end the list
    // is taken out of the bar before it is deleted, so the bar, destroyed later, keeps no dangling
    // pointer.
    CKVXFileListView* list = view.release();
    auto* empty = new CNoFileView;
    bar.SetFileListView(list);
    bar.SetEmptyView(6, empty);
    bar.show();
    bar.SwitchView(kViewFolder, Q(data() + "/Empty"));
    EXPECT_EQ(list->GetItemCount(), 0);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(empty->FolderPath(), Q(data() + "/Empty"));
    EXPECT_EQ(empty->TitleText(), "No notes");
    // The record must be in the database before the change is reported.
    NoteRow(data() + "/Empty", "n.kvx", 1, 1);
    bar.ApplyFileChange(1, Q(data() + "/Empty/n.kvx"));
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->GetItemCount(), 1);
    bar.SetFileListView(nullptr);
    delete list;
}

}  // namespace

// The view paints its background picture stretched over itself, premultiplied as the image
// library's own conversion makes it, whatever view paints it first.
TEST_F(NoteListViewTest, TheBackgroundIsTheStoredPictureStretchedOverTheView) {
    QImage painted(view->size(), QImage::Format_ARGB32_Premultiplied);
    painted.fill(Qt::transparent);
    // Only the window background is drawn; without the children flag the grid cannot cover the
    // picture.
    view->render(&painted, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    LoadKavelPictures();
    QImageReader reader(
        QStringLiteral(":/kavel/PNG/%1.png").arg(CKVXFileListView::kBackgroundPicture));
    QImage stored;
    ASSERT_TRUE(reader.read(&stored));
    QImage expected(view->size(), QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::transparent);
    {
        // The block ends the painter before the pixels of its image are read.
        QPainter scale(&expected);
        scale.drawImage(expected.rect(),
                        stored.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    // Differences are counted, so a mismatch gives one failure instead of up to 240,000 (600 by
    // 400).
    int differing = 0;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            differing += painted.pixel(x, y) != expected.pixel(x, y) ? 1 : 0;
    EXPECT_EQ(differing, 0);
    // The picture is no flat colour: a stretched picture of nothing would also match.
    EXPECT_NE(expected.pixel(0, 0), expected.pixel(300, 200));
}
