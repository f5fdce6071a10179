// The library pane's search: its scope by page, the worker thread and the results page.
#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "Common/KavelMessage.h"
#include "DbManager/DbManager.h"
#include "FileManager/FileSearchedListView.h"
#include "FileManager/KVXListCtrl.h"
#include "FileManager/KVXListModel.h"
#include "FileManager/LibraryItemData.h"
#include "FileManager/LibraryMessages.h"
#include "FileManagerTestSupport.h"
#include "FileSearch/FileSearch.h"
#include "LibraryBar.h"
#include "LibraryViewFakes.h"

namespace {

using filemanager_test::Q;
using Node = CFolderTreeModel::Node;

class LibrarySearchTest : public filemanager_test::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        Folder(data(), "A");
        Note(data() + "/A", "needle.kvx", true);
        Note(data(), "plain.kvx");
        Trashed(trash(), "needle-gone.kvx", false);
        search.construct();
        bar = std::make_unique<CLibraryBar>();
        bar->CreateViews();
        bar->RebuildTree();
        bar->SetFileListView(&list);
        bar->SetSearchView(&results);
        bar->SetEmptyView(kViewSearch, &noResults);
        bar->SetFileSearch(&search);
    }
    void TearDown() override {
        Close();
        LibraryTest::TearDown();
    }
    // Destroys the pane (joining a running search) while the fake views, which it adopted,
    // stay the test's.
    void Close() {
        for (QWidget* view : {&list.widget, &results.widget, &noResults}) view->setParent(nullptr);
        bar.reset();
    }
    CLibraryTreeView& tree() { return *bar->GetTreeView(); }
    void Select(Node* node) {
        ASSERT_NE(node, nullptr);
        tree().tree()->setCurrentIndex(tree().tree()->treeModel()->indexOf(node));
    }
    intptr_t Send(int message, intptr_t w = 0, intptr_t l = 0) {
        return SendKavelMessage(bar.get(), message, w, l);
    }
    // Starts a search for the keyword and waits until its results are shown.
    void Search(const QString& keyword) {
        Send(UM_LIB_SEARCH_START, 0, reinterpret_cast<intptr_t>(&keyword));
        ASSERT_FALSE(bar->IsSearchIdle());
        ASSERT_TRUE(QTest::qWaitFor([this] { return bar->IsSearchIdle(); }));
    }
    std::string SearchFolder() const {
        std::string folder;
        bool favorites = false;
        search.getSearchFolder(folder, favorites);
        return folder;
    }
    bool FavoritesOnly() const {
        std::string folder;
        bool favorites = false;
        search.getSearchFolder(folder, favorites);
        return favorites;
    }

    ControlCore::FileSearch search;
    std::unique_ptr<CLibraryBar> bar;
    filemanager_test::FakeFileList list;
    filemanager_test::FakeSearchView results;
    QWidget noResults;
};

TEST_F(LibrarySearchTest, TheTreeSelectionChoosesTheScopeAndTheResultsPage) {
    struct Case {
        std::function<Node*()> node;
        std::string folder;
        bool favorites;
        int page;
    };
    const Case cases[] = {
        {[this] { return tree().libraryRoot(); }, data(), false, kViewSearch},
        {[this] { return tree().findItemByPath(tree().libraryRoot(), Q(data() + "/A")); },
         data() + "/A", false, kViewSearch},
        {[this] { return tree().favoritesRoot(); }, data(), true, kViewSearch},
        {[this] { return tree().deletedRoot(); }, trash(), false, kViewSearchTrash},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        bar->SwitchView(kViewTree, QString());
        Select(c.node());
        Search("needle");
        EXPECT_EQ(SearchFolder(), c.folder);
        EXPECT_EQ(FavoritesOnly(), c.favorites);
        EXPECT_EQ(bar->GetViewType(), c.page);
        EXPECT_EQ(bar->GetPreviousViewType(), kViewTree);
        EXPECT_FALSE(bar->GetNoResults());
        EXPECT_EQ(results.filledFrom, &search);
        EXPECT_FALSE(results.widget.isHidden());
        // The view took its copy; the search object holds no results any more.
        EXPECT_TRUE(search.results().empty());
    }
}

// Leaving the results returns to the page under them with the folder the search looked in,
// whatever the note list listed meanwhile.
TEST_F(LibrarySearchTest, LeavingTheResultsReturnsToTheSearchsFolder) {
    ASSERT_TRUE(QDir().mkpath(Q(data() + "/A")));
    bar->SwitchView(kViewFolder, Q(data() + "/A"));
    ASSERT_EQ(list.folder, Q(data() + "/A"));
    Search("needle");
    ASSERT_EQ(SearchFolder(), data() + "/A");
    ASSERT_EQ(bar->GetViewType(), kViewSearch);
    ASSERT_EQ(bar->GetPreviousViewType(), kViewFolder);
    // The note list was asked for another folder while the results showed.
    list.ReceiveFileInfo(Q(data()), 0);
    Send(LibraryMsg::kLeaveView, kViewSearch, 0);
    EXPECT_EQ(bar->GetViewType(), kViewFolder);
    EXPECT_EQ(list.folder, Q(data() + "/A"));
    EXPECT_TRUE(results.widget.isHidden());
}

// A search from the favourites page lists the favourites of the search's folder again when
// the results are left (not the favourites of no folder).
TEST_F(LibrarySearchTest, LeavingTheResultsOfFavouritesListsTheFavouritesAgain) {
    bar->SwitchView(kViewFavorites, Q(data()));
    ASSERT_EQ(list.folder, Q(data()));
    Search("needle");
    ASSERT_EQ(bar->GetViewType(), kViewSearch);
    ASSERT_EQ(bar->GetPreviousViewType(), kViewFavorites);
    ASSERT_FALSE(SearchFolder().empty());
    list.folder.clear();
    Send(LibraryMsg::kLeaveView, kViewSearch, 0);
    EXPECT_EQ(bar->GetViewType(), kViewFavorites);
    EXPECT_EQ(list.folder, Q(SearchFolder()));
    ASSERT_FALSE(list.received.empty());
    EXPECT_EQ(list.received.back().second, 3);
}

TEST_F(LibrarySearchTest, NoHitShowsTheNoResultsViewAndASecondSearchKeepsTheScope) {
    Select(tree().findItemByPath(tree().libraryRoot(), Q(data() + "/A")));
    Search("nothing-like-this");
    EXPECT_TRUE(bar->GetNoResults());
    EXPECT_EQ(bar->GetViewType(), kViewSearch);
    EXPECT_FALSE(noResults.isHidden());
    EXPECT_TRUE(results.widget.isHidden());
    // Typed again on the results page: the page under the results decides the scope.
    Search("needle");
    EXPECT_EQ(SearchFolder(), data() + "/A");
    EXPECT_FALSE(bar->GetNoResults());
    EXPECT_EQ(bar->GetPreviousViewType(), kViewTree);
}

TEST_F(LibrarySearchTest, ACancelRefusesStartsUntilAPlainStop) {
    Send(UM_LIB_SEARCH_STOP, 0, 1);
    EXPECT_TRUE(bar->IsSearchIdle());
    const QString keyword = "needle";
    Send(UM_LIB_SEARCH_START, 0, reinterpret_cast<intptr_t>(&keyword));
    EXPECT_FALSE(bar->IsSearchRunning());
    EXPECT_EQ(bar->GetViewType(), kViewTree);
    Send(UM_LIB_SEARCH_STOP, 0, 0);
    Search(keyword);
    EXPECT_EQ(bar->GetViewType(), kViewSearch);
}

TEST_F(LibrarySearchTest, AFileChangeOnTheResultsPageSearchesAgain) {
    Search("needle");
    const int fills = results.fills;
    Send(UM_LIB_FILE_CHANGED, 1, 0);
    EXPECT_FALSE(bar->IsSearchIdle());
    ASSERT_TRUE(QTest::qWaitFor([this] { return bar->IsSearchIdle(); }));
    EXPECT_GT(results.fills, fills);
    EXPECT_EQ(bar->GetViewType(), kViewSearch);
}

TEST_F(LibrarySearchTest, TargetsAreSetAndReadAsABlockOfFour) {
    int block[4] = {1, 0, 1, 0};
    EXPECT_EQ(Send(UM_LIB_SEARCH_TARGETS, 1, reinterpret_cast<intptr_t>(block)), 0);
    int read[4] = {-1, -1, -1, -1};
    Send(UM_LIB_SEARCH_TARGETS, 0, reinterpret_cast<intptr_t>(read));
    EXPECT_EQ(std::vector<int>(read, read + 4), (std::vector<int>{1, 0, 1, 0}));
    EXPECT_EQ(Send(UM_LIB_SEARCH_TARGETS, 1, 0), 0);
    // The menu toggles one target; "(All)" changes none.
    bar->OnSearchTargetCommand(32875);
    EXPECT_TRUE(bar->GetSearchTarget(1));
    bar->OnSearchTargetCommand(32878);
    EXPECT_TRUE(bar->GetSearchTarget(1));
    EXPECT_FALSE(bar->GetSearchTarget(3));
}

TEST_F(LibrarySearchTest, StoppingOrClosingWhileASearchRunsEndsIt) {
    const QString keyword = "needle";
    Send(UM_LIB_SEARCH_START, 0, reinterpret_cast<intptr_t>(&keyword));
    Send(UM_LIB_SEARCH_STOP, 0, 0);
    EXPECT_FALSE(bar->IsSearchRunning());
    // A late end notice after the stop shows nothing.
    Send(UM_LIB_SEARCH_DONE);
    EXPECT_EQ(bar->GetViewType(), kViewTree);
    Send(UM_LIB_SEARCH_START, 0, reinterpret_cast<intptr_t>(&keyword));
    Close();  // joins the thread
}

TEST_F(LibrarySearchTest, WithoutASearchObjectNothingRuns) {
    bar->SetFileSearch(nullptr);
    const QString keyword = "needle";
    EXPECT_EQ(Send(UM_LIB_SEARCH_START, 0, reinterpret_cast<intptr_t>(&keyword)), 0);
    EXPECT_EQ(Send(UM_LIB_SEARCH_START, 0, 0), 0);
    EXPECT_EQ(Send(UM_LIB_SEARCH_DONE), 0);
    EXPECT_FALSE(bar->IsSearchRunning());
    EXPECT_EQ(bar->GetViewType(), kViewTree);
}

TEST_F(LibrarySearchTest, ClearingTheBoxEmptiesItsEditAndStopsTheSearch) {
    QWidget actionBar;
    auto* edit = new QLineEdit(QStringLiteral("needle"), &actionBar);
    bar->SetActionBar(&actionBar);
    const QString keyword = "needle";
    Send(UM_LIB_SEARCH_START, 0, reinterpret_cast<intptr_t>(&keyword));
    Send(UM_LIB_CLEAR_SEARCH);
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_FALSE(bar->IsSearchRunning());
    // A plain stop, not a cancel: the next start searches.
    Search(keyword);
    EXPECT_EQ(bar->GetViewType(), kViewSearch);
    actionBar.setParent(nullptr);
    bar->SetActionBar(nullptr);
}

TEST_F(LibrarySearchTest, ACancelWhileSearchingLeavesThePaneIdle) {
    const QString keyword = "needle";
    Send(UM_LIB_SEARCH_START, 0, reinterpret_cast<intptr_t>(&keyword));
    Send(UM_LIB_SEARCH_STOP, 0, 1);
    EXPECT_TRUE(bar->IsSearchIdle());
    EXPECT_FALSE(bar->IsSearchRunning());
    // No end notice of the stopped search shows results later.
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->GetViewType(), kViewTree);
}

TEST_F(LibrarySearchTest, ManyQuickStopsAndStartsLeaveOneSearchThatEnds) {
    const QString keyword = "needle";
    for (int i = 0; i < 300; ++i) {
        Send(UM_LIB_SEARCH_STOP, 0, 0);
        Send(UM_LIB_SEARCH_START, 0, reinterpret_cast<intptr_t>(&keyword));
        if (i % 7 == 0) QCoreApplication::processEvents();
    }
    ASSERT_TRUE(QTest::qWaitFor([this] { return bar->IsSearchIdle(); }));
    EXPECT_FALSE(bar->IsSearchRunning());
    EXPECT_EQ(bar->GetViewType(), kViewSearch);
    EXPECT_EQ(results.filledFrom, &search);
}

TEST_F(LibrarySearchTest, TheResultsViewListsTheHitsAndKeepsThemWhenNothingIsFound) {
    // The pane owns the view from here on.
    auto* view = new CFileSearchedListView;
    bar->SetSearchView(view);
    Select(tree().libraryRoot());
    Search("needle");
    ASSERT_EQ(view->GetItemCount(), 1);
    EXPECT_EQ(view->GetItemPath(0), Q(data() + "/A/needle.kvx"));
    EXPECT_EQ(view->listCtrl()->getItemName(0), "needle");
    EXPECT_FALSE(view->listCtrl()->isItemFolder(0));
    EXPECT_EQ(view->GetItemPath(-1), QString());
    EXPECT_TRUE(view->selectItemByPath(Q(data() + "/A/needle.kvx")));
    EXPECT_FALSE(view->selectItemByPath(Q(data() + "/A/NEEDLE.kvx")));
    EXPECT_FALSE(view->isHidden());
    // A search without hits shows the no-results view; the rows stay for the next time.
    Search("nothing-like-this");
    EXPECT_TRUE(view->isHidden());
    EXPECT_EQ(view->GetItemCount(), 1);
    // A null search or the flag -1 changes nothing.
    view->ReceiveFileInfo(nullptr, 1);
    view->ReceiveFileInfo(&search, -1);
    EXPECT_EQ(view->GetItemCount(), 1);
}

// Two notes of one name in two folders: each result tells its folder, under its tile and in its
// tool tip, so that the user can tell them apart.
TEST_F(LibrarySearchTest, ResultsOfOneNameInTwoFoldersShowTheirFolders) {
    Folder(data(), "B");
    Folder(data() + "/B", "Deep");
    Note(data() + "/A", "twin.kvx");
    Note(data() + "/B/Deep", "twin.kvx");
    auto* view = new CFileSearchedListView;
    bar->SetSearchView(view);
    Select(tree().libraryRoot());
    Search("twin");
    ASSERT_EQ(view->GetItemCount(), 2);
    CKVXListCtrl* list = view->listCtrl();
    QStringList where;
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(list->getItemName(row), "twin");
        where << list->model()->index(row, 0).data(Qt::ToolTipRole).toString();
    }
    where.sort();
    EXPECT_EQ(where, QStringList({"Library/A", "Library/B/Deep"}));
    // The folder is drawn under each tile: the two strips show text, and not the same.
    bar->resize(3 * CKVXListCtrl::kGridWidth, 2 * CKVXListCtrl::kGridHeight + 100);
    bar->show();
    ASSERT_TRUE(QTest::qWaitFor([list] {
        return !list->visualRect(list->model()->index(1, 0)).isEmpty() &&
               list->viewport()->width() > CKVXListCtrl::kGridWidth;
    }));
    // The strips as drawn, and as drawn without the folders.
    const auto Strips = [list] {
        const QImage shot = list->viewport()->grab().toImage();
        std::vector<QImage> strips;
        for (int row = 0; row < 2; ++row) {
            const QRect cell = list->visualRect(list->model()->index(row, 0));
            strips.push_back(shot.copy(CKVXListCtrl::LocationRect(cell)));
        }
        return strips;
    };
    const std::vector<QImage> strips = Strips();
    list->ShowLocations(false);
    EXPECT_EQ(list->model()->index(0, 0).data(Qt::ToolTipRole).toString(), QString());
    const std::vector<QImage> bare = Strips();
    list->ShowLocations(true);
    for (int row = 0; row < 2; ++row) {
        ASSERT_FALSE(strips[row].isNull());
        ASSERT_EQ(strips[row].size(), bare[row].size());
        int ink = 0;
        for (int y = 0; y < strips[row].height(); ++y)
            for (int x = 0; x < strips[row].width(); ++x)
                if (strips[row].pixel(x, y) != bare[row].pixel(x, y)) ++ink;
        EXPECT_GT(ink, 20) << "no folder drawn under tile " << row;
    }
    EXPECT_NE(strips[0], strips[1]);
}

// The folder of an item as the user knows it.
TEST_F(LibrarySearchTest, ALocationIsTheFolderAsTheLibraryNamesIt) {
    const struct {
        std::string folder;
        const char* shown;
    } cases[] = {
        {data(), "Library"},
        {data() + "/", "Library"},
        {data() + "/A/", "Library/A"},
        {data() + "/A/B", "Library/A/B"},
        {data() + "x/C", nullptr},  // a folder beside the library, whose name begins alike
        {trash(), "Deleted Items"},
        {trash() + "/Old/", "Deleted Items/Old"},
        {"/elsewhere/D/", "/elsewhere/D"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const QString folder = Q(c.folder);
        const QString expected = c.shown ? QString::fromUtf8(c.shown) : folder;
        EXPECT_EQ(CKVXListCtrl::LocationOf(folder), expected);
    }
}

// A note found by two searches whose results were kept is listed at its later place only; two
// notes found are listed each at its own.
TEST_F(LibrarySearchTest, TheResultsViewListsANoteFoundTwiceAtItsLaterPlace) {
    struct Case {
        const char* first;
        const char* second;
        size_t distinct;
        QStringList paths;  // the rows' paths, empty for a row that gave its note up
        QStringList names;
    } cases[] = {
        {"needle", "need", 1, {QString(), Q(data() + "/A/needle.kvx")}, {QString(), "needle"}},
        {"plain",
         "needle",
         2,
         {Q(data() + "/plain.kvx"), Q(data() + "/A/needle.kvx")},
         {"plain", "needle"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        ControlCore::FileSearch twice;
        ASSERT_TRUE(twice.construct());
        twice.setSearchFolder(data(), false);
        twice.setSearchTargets(false, true, false, false);
        for (const char* keyword : {c.first, c.second}) {
            twice.setKeyword(keyword);
            twice.search();
        }
        ASSERT_EQ(twice.results().size(), 2u);
        EXPECT_EQ(twice.distinctPathCount(), c.distinct);
        CFileSearchedListView view;
        view.ReceiveFileInfo(&twice, 1);
        ASSERT_EQ(view.GetItemCount(), 2);
        QStringList paths, names;
        for (int row = 0; row < 2; ++row) {
            paths << view.GetItemPath(row);
            names << view.listCtrl()->getItemName(row);
        }
        EXPECT_EQ(paths, c.paths);
        EXPECT_EQ(names, c.names);
    }
}

// Hits beyond the first screens are listed after the first paint, from the results the view was
// given even when the search has cleared its own meanwhile; a row asked for before is made then.
TEST_F(LibrarySearchTest, ManyHitsAreListedWholeFromTheResultsTheViewWasGiven) {
    constexpr int kHits = CFileSearchedListView::kMinFirstRows + 30;
    for (int i = 0; i < kHits; ++i) Note(data(), "hit " + std::to_string(100 + i) + ".kvx");
    for (const bool askFirst : {true, false}) {
        SCOPED_TRACE(askFirst ? "a far row asked for first" : "filled after the paint");
        ControlCore::FileSearch many;
        ASSERT_TRUE(many.construct());
        many.setSearchFolder(data(), false);
        many.setSearchTargets(false, true, false, false);
        many.setKeyword("hit");
        many.search();
        ASSERT_EQ(many.results().size(), size_t(kHits));
        QStringList paths, names;
        for (const auto& hit : many.results()) {
            paths << Q(hit->record.path);
            names << Q(hit->record.name).chopped(4);
        }
        CFileSearchedListView view;
        view.resize(300, 200);
        view.ReceiveFileInfo(&many, 1);
        many.clearResults();
        ASSERT_EQ(view.GetItemCount(), kHits);
        CKVXListModel* model = view.listCtrl()->listModel();
        if (askFirst) {
            EXPECT_EQ(view.GetItemPath(kHits - 1), paths.back());
        } else {
            EXPECT_TRUE(model->filling());
            view.show();
            view.grab();
            ASSERT_TRUE(QTest::qWaitFor([model] { return !model->filling(); }));
        }
        EXPECT_FALSE(model->filling());
        ASSERT_EQ(view.GetItemCount(), kHits);
        QStringList gotPaths, gotNames;
        for (int row = 0; row < kHits; ++row) {
            gotPaths << view.GetItemPath(row);
            gotNames << view.listCtrl()->getItemName(row);
        }
        EXPECT_EQ(gotPaths, paths);
        EXPECT_EQ(gotNames, names);
    }
}

// Keywords are plain text: the characters of a database pattern match only themselves, other
// scripts and the Turkish i forms are found as typed, and a pasted NUL finds nothing.
TEST_F(LibrarySearchTest, KeywordsMatchAsPlainText) {
    for (const char* name : {"50% off.kvx", "a_b.kvx", "it's.kvx", "back\\slash.kvx", "abc.kvx",
                             "\u05e9\u05dc\u05d5\u05dd.kvx", "\u0130zmir.kvx", "\u0131s\u0131.kvx"})
        Note(data(), name);
    auto* view = new CFileSearchedListView;
    bar->SetSearchView(view);
    Select(tree().libraryRoot());
    struct Case {
        QString keyword;
        QStringList names;
    } cases[] = {
        {"%", {"50% off"}},
        {"_", {"a_b"}},
        {"'", {"it's"}},
        {"\\", {"back\\slash"}},
        {QString::fromUtf8("\u05e9\u05dc\u05d5\u05dd"),
         {QString::fromUtf8("\u05e9\u05dc\u05d5\u05dd")}},
        {QString::fromUtf8("\u0130ZM\u0130R"), {QString::fromUtf8("\u0130zmir")}},
        {QString::fromUtf8("\u0131"), {QString::fromUtf8("\u0131s\u0131")}},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword.toStdString());
        Search(c.keyword);
        EXPECT_EQ(bar->GetNoResults(), c.names.isEmpty());
        if (c.names.isEmpty()) continue;
        QStringList names;
        for (int row = 0; row < view->GetItemCount(); ++row)
            names << view->listCtrl()->getItemName(row);
        EXPECT_EQ(names, c.names);
    }
}

// All four targets off still runs a search (what it finds is the search object's matter); a
// scope folder whose rows
// went meanwhile is searched without them; no search is left running after either.
TEST_F(LibrarySearchTest, NoTargetsAndAScopeFolderThatWentStillEndTheSearch) {
    int none[4] = {0, 0, 0, 0};
    Send(UM_LIB_SEARCH_TARGETS, 1, reinterpret_cast<intptr_t>(none));
    Select(tree().libraryRoot());
    Search("needle");
    EXPECT_EQ(bar->GetViewType(), kViewSearch);
    EXPECT_FALSE(bar->IsSearchRunning());
    int all[4] = {1, 1, 1, 1};
    Send(UM_LIB_SEARCH_TARGETS, 1, reinterpret_cast<intptr_t>(all));
    Select(tree().findItemByPath(tree().libraryRoot(), Q(data() + "/A")));
    ASSERT_TRUE(DbManager::deleteFile(data() + "/A/needle.kvx"));
    ASSERT_TRUE(DbManager::deleteFile(data() + "/A"));
    Search("needle");
    EXPECT_EQ(SearchFolder(), data() + "/A");
    EXPECT_TRUE(bar->GetNoResults());
    EXPECT_FALSE(bar->IsSearchRunning());
    EXPECT_TRUE(bar->IsSearchIdle());
}

// Focusing the search box (1395) brings a pinned pane out first, so that the box can be seen.
TEST_F(LibrarySearchTest, FocusingTheSearchBoxSlidesAPinnedPaneIn) {
    QMainWindow frame;
    frame.setCentralWidget(new QWidget);
    frame.resize(900, 600);
    ASSERT_TRUE(
        bar->Create(QStringLiteral("List"), &frame, QSize(310, 400), Qt::LeftDockWidgetArea));
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    // Docked: nothing slides.
    Send(UM_LIB_FOCUS_SEARCH);
    EXPECT_FALSE(bar->IsSlidIn());
    bar->SetAutoHideMode(true);
    ASSERT_TRUE(bar->IsAutoHideMode());
    ASSERT_FALSE(bar->IsSlidIn());
    Send(UM_LIB_FOCUS_SEARCH);
    EXPECT_TRUE(bar->IsSlidIn());
    EXPECT_TRUE(bar->isVisible());
    // Out already: it stays out.
    Send(UM_LIB_FOCUS_SEARCH);
    EXPECT_TRUE(bar->IsSlidIn());
    // The pane goes with the frame that holds it.
    Close();
}

}  // namespace

namespace {

std::vector<std::unique_ptr<LibraryItemData>> NamedRows(int count, const QString& stem) {
    std::vector<std::unique_ptr<LibraryItemData>> rows;
    for (int i = 0; i < count; ++i) {
        auto row = std::make_unique<LibraryItemData>();
        row->name = stem + QString::number(i);
        row->fullPath = "/notes/" + row->name + ".kvx";
        rows.push_back(std::move(row));
    }
    return rows;
}

// A listing of many rows gives way whole to the next (its rows are freed after the next turn of
// the event loop), however many listings follow before that turn.
TEST(KVXListModelRows, ListingsOfManyRowsGiveWayWhole) {
    CKVXListModel model;
    struct Step {
        int count;
        const char* stem;
        bool turn;  // the event loop turns after it
    } steps[] = {{600, "a", false}, {3, "b", true},   {700, "c", false},
                 {800, "d", false}, {513, "e", true}, {2, "f", true}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.stem);
        model.setRows(NamedRows(s.count, s.stem), true);
        if (s.turn) QCoreApplication::processEvents();
        ASSERT_EQ(model.rowCount(), s.count);
        for (const int row : {0, s.count / 2, s.count - 1}) {
            const LibraryItemData* r = model.record(row);
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->fullPath, "/notes/" + QString(s.stem) + QString::number(row) + ".kvx");
        }
    }
}

}  // namespace
