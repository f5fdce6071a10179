/*
 * Drives the library pane through its messages and direct calls and checks which page it shows,
 * what it answers and what reaches the views. The fixture puts a few notes into a fresh library,
 * then creates the pane's views and builds its tree, in that order, so that tests can look up
 * nodes. Tests of the other pages first attach fake views, which hold the selection and row count
 * a test sets and record what the pane passes to them. Messages answer by return value or by
 * writing through a pointer in their arguments. The current page, the previous page and the tree
 * selection carry over from one step to the next, so the order of steps within a test matters.
 */
#include "LibraryBar.h"

#include <gtest/gtest.h>

#include <QMainWindow>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "Common/KavelMessage.h"
#include "FileManagerTestSupport.h"
#include "KavelCaptionButton.h"
#include "LibraryViewFakes.h"

namespace {

using filemanager_test::Q;
using Node = CFolderTreeModel::Node;

class LibraryBarTest : public filemanager_test::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        Folder(data(), "A");
        // Tests rely on these entries by path: n.kvx is looked up below both the library and the
        // favorites roots, and t.kvx below the deleted root.
        Note(data() + "/A", "n.kvx", true);
        Memo("m.kvx");
        Trashed(trash(), "t.kvx", false);
        bar.CreateViews();
        bar.RebuildTree();
    }
    // Both arguments carry either a number or an address made by P, so the default 0 also serves
    // as the null pointer. The results are read as soon as the call returns, which is why locals
    // can be passed.
    intptr_t Send(int message, intptr_t w = 0, intptr_t l = 0) {
        return SendKavelMessage(&bar, message, w, l);
    }
    template <class T>
    static intptr_t P(T* pointer) {
        return reinterpret_cast<intptr_t>(pointer);
    }
    // Called by the tests that leave the tree page. Pages 6 to 10 get an empty view; the Scriblet
    // and recycle bin pages get none.
    void WithViews() {
        bar.SetFileListView(&list);
        bar.SetRecycleBinView(&bin);
        bar.SetTagView(&tags);
        bar.SetTimeView(&time);
        bar.SetSearchView(&search);
        for (int type : {6, 7, 8, 9, 10}) bar.SetEmptyView(type, &empty[type]);
    }
    // Needs CreateViews to have run, since it dereferences the pane's tree view.
    CLibraryTreeView& tree() { return *bar.GetTreeView(); }
    void SelectNode(Node* node) {
        tree().tree()->setCurrentIndex(tree().tree()->treeModel()->indexOf(node));
    }

    CLibraryBar bar;
    filemanager_test::FakeFileList list;
    filemanager_test::FakeRecycleBin bin;
    filemanager_test::FakeTagView tags;
    filemanager_test::FakeTimeView time;
    filemanager_test::FakeSearchView search;
    // Indexed directly by view type, so the highest type used, 10, needs eleven entries; the first
    // six stay unused.
    QWidget empty[11];
};

TEST_F(LibraryBarTest, StartsOnTheTreePageWithTheDataFolderSelected) {
    EXPECT_EQ(bar.GetViewType(), kViewTree);
    EXPECT_EQ(bar.GetPreviousViewType(), kViewTree);
    EXPECT_TRUE(bar.IsTreeActive());
    EXPECT_EQ(tree().getSelectedPath(), Q(data()));
    EXPECT_EQ(tree().libraryRoot()->label, "Library (2)");
    EXPECT_EQ(bar.windowTitle(), "List");
    // Its caption's one button is the program's own pin, 19 x 19, showing the pane's pin state.
    auto* pin = qobject_cast<CKavelCaptionButton*>(bar.GetPinButton());
    // The cast gives null for any other button class, and the lines below dereference the result.
    ASSERT_NE(pin, nullptr);
    EXPECT_EQ(pin->sizeHint(), QSize(19, 19));
    EXPECT_EQ(pin->GetHit(), CKavelCaptionButton::kHitPin);
    EXPECT_TRUE(pin->isCheckable());
    EXPECT_EQ(pin->isChecked(), bar.IsAutoHideMode());
}

TEST_F(LibraryBarTest, MessageTable) {
    QString text;
    QStringList list;
    // Starts at a value that is not the expected kind, so the check further down proves that the
    // message wrote to it.
    int kind = -5;
    // The answer to a null output pointer differs by message: 0 for the tree selection and the
    // selected folder, 1 for the selected paths and the tree kind.
    EXPECT_EQ(Send(UM_LIB_GET_TREE_SELECTION, 0, 0), 0);
    EXPECT_EQ(Send(UM_LIB_GET_TREE_SELECTION, 0, P(&text)), 1);
    EXPECT_EQ(text, Q(data()));
    EXPECT_EQ(Send(UM_LIB_GET_SELECTED_FOLDER, 0, 0), 0);
    // For a note the selected folder is the one that holds it: with A/n.kvx selected the message
    // gives A. This selection also decides the kind read below.
    tree().selectTreeItem(Q(data() + "/A/n.kvx"));
    EXPECT_EQ(Send(UM_LIB_GET_SELECTED_FOLDER, 0, P(&text)), 1);
    EXPECT_EQ(text, Q(data() + "/A"));
    // The tree page has no selected paths.
    EXPECT_EQ(Send(UM_LIB_GET_SELECTED_PATHS, 0, P(&list)), 0);
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(Send(UM_LIB_GET_SELECTED_PATHS, 0, 0), 1);
    EXPECT_EQ(Send(UM_LIB_GET_TREE_KIND, 0, 0), 1);
    EXPECT_EQ(Send(UM_LIB_GET_TREE_KIND, 0, P(&kind)), 1);
    EXPECT_EQ(kind, kKindNote);
    EXPECT_EQ(Send(UM_LIB_GET_PASTE_READY), 0);
    // The setter returns 0 for either value, so the state has to be read back to see that it
    // changed.
    EXPECT_EQ(Send(UM_LIB_SET_PASTE_READY, 1), 0);
    EXPECT_EQ(Send(UM_LIB_GET_PASTE_READY), 1);
    EXPECT_EQ(Send(UM_LIB_SET_PASTE_READY, 0), 0);
    EXPECT_EQ(Send(UM_LIB_GET_PASTE_READY), 0);
    EXPECT_EQ(Send(UM_LIB_SET_EDIT_MODE, 2), 0);
    EXPECT_EQ(Send(UM_LIB_GET_EDIT_MODE), 2);
    EXPECT_EQ(Send(UM_LIB_FOCUS_LEFT), 1);
    EXPECT_TRUE(bar.GetFocusLeft());
    EXPECT_EQ(Send(UM_LIB_FOCUS_AFTER_SWITCH, 1), 1);
    EXPECT_EQ(Send(UM_LIB_LIST_FOLDER_SHOWN, P(&text)), 0);  // not on a list page
    // Changed first, so that the reset has something to undo.
    bar.setWindowTitle("other");
    EXPECT_EQ(Send(UM_LIB_RESET_TITLE), 0);
    EXPECT_EQ(bar.windowTitle(), "List");
    // Null pointers do nothing.
    EXPECT_EQ(Send(UM_LIB_GET_DROP_PATH, 0, 0), 1);
    EXPECT_EQ(Send(UM_LIB_GET_TREE_ITEM_FOLDER, 0, 0), 1);
    EXPECT_EQ(Send(UM_LIB_SHOW_FOLDER, 0, 0), 1);
    EXPECT_EQ(Send(UM_LIB_VIEW_BY_TAGS, 0, 0), 0);
    EXPECT_EQ(Send(UM_LIB_OPEN_NEW_NOTE, 0, 0), 1);
    EXPECT_EQ(Send(UM_LIB_OPEN_NEW_SCRIBLET, 0, 0), 1);
    EXPECT_EQ(Send(UM_LIB_FILE_CHANGED, 3, 0), 0);
    EXPECT_EQ(Send(UM_LIB_FOLDER_LIST_CHANGED, 0, 0), 0);
    EXPECT_EQ(Send(UM_LIB_SELECT_PATH, 0, 0), 1);
    // None of the null calls above may have moved the pane off the tree page.
    EXPECT_EQ(bar.GetViewType(), kViewTree);
}

TEST_F(LibraryBarTest, TreeItemFolderByNodeKind) {
    // The message takes the address of a record that begins with the node pointer, not the node
    // itself, so the pointer must stay the first member.
    struct Record {
        Node* item;
        int spare;
    };
    const std::pair<Node*, bool> cases[] = {
        {tree().libraryRoot(), true},
        {tree().findItemByPath(tree().libraryRoot(), Q(data() + "/A")), true},
        {tree().scribletNode(), true},
        {tree().findItemByPath(tree().libraryRoot(), Q(data() + "/A/n.kvx")), false},
        {tree().favoritesRoot(), false},
        {tree().deletedRoot(), false},
    };
    for (const auto& [node, taken] : cases) {
        ASSERT_NE(node, nullptr);
        Record record{node, 0};
        // The message returns 1 whether or not it takes the node, so only this marker shows that
        // nothing was written for a note and for the favorites and deleted roots.
        QString out = "unchanged";
        EXPECT_EQ(Send(UM_LIB_GET_TREE_ITEM_FOLDER, P(&record), P(&out)), 1);
        EXPECT_EQ(out, taken ? node->data.fullPath : QString("unchanged"))
            << node->label.toStdString();
    }
}

TEST_F(LibraryBarTest, ViewWindowsByType) {
    WithViews();
    EXPECT_EQ(bar.GetViewWindow(2), bar.GetTreeView());
    EXPECT_EQ(bar.GetViewWindow(6), &list.widget);
    EXPECT_EQ(bar.GetViewWindow(8), &tags.widget);
    EXPECT_EQ(bar.GetViewWindow(9), &time.widget);
    EXPECT_EQ(bar.GetViewWindow(10), &search.widget);
    EXPECT_EQ(bar.GetViewWindow(12), &bin.widget);
    // Types 7 and 13 use the file list and 11 the search view when shown, but a view's window is
    // returned just for its own type, here 6 and 10.
    for (int type : {-1, 0, 7, 11, 13, 99}) EXPECT_EQ(bar.GetViewWindow(type), nullptr) << type;
    // Removed views leave their slots empty.
    bar.SetFileListView(nullptr);
    bar.SetRecycleBinView(nullptr);
    bar.SetTagView(nullptr);
    bar.SetTimeView(nullptr);
    bar.SetSearchView(nullptr);
    for (int type : {6, 8, 9, 10, 12}) EXPECT_EQ(bar.GetViewWindow(type), nullptr) << type;
}

TEST_F(LibraryBarTest, DockedPaneIsAtMost500WideAndAFloatingOneAtLeast310) {
    QMainWindow frame;
    frame.setCentralWidget(new QWidget);
    frame.resize(1200, 700);
    bar.setParent(&frame);
    ASSERT_TRUE(bar.Create("List", &frame, QSize(310, 400), Qt::LeftDockWidgetArea));
    frame.show();
    // Asks for 900 of the 1200 pixels, well over the limit, so the docked width is held by the
    // maximum and not by a lack of room.
    frame.resizeDocks({&bar}, {900}, Qt::Horizontal);
    // Docks are laid out as events are processed, so the width is polled until the pane has one.
    QTRY_VERIFY(bar.width() > 0);
    EXPECT_LE(bar.width(), CLibraryBar::kMaxDockedWidth);
    EXPECT_EQ(bar.maximumWidth(), CLibraryBar::kMaxDockedWidth);
    bar.setFloating(true);
    EXPECT_GE(bar.minimumWidth(), CLibraryBar::kMinFloatingWidth);
    // Asking for 100 shows the minimum at work: Qt raises a smaller size to the widget's minimum
    // width.
    bar.resize(100, 400);
    EXPECT_GE(bar.width(), CLibraryBar::kMinFloatingWidth);
    bar.setFloating(false);
    EXPECT_EQ(bar.maximumWidth(), CLibraryBar::kMaxDockedWidth);
    // The frame is a local that dies before the fixture and deletes its children. The pane is a
    // fixture member, so it must be taken out of the frame or it would be destroyed twice.
    bar.setParent(nullptr);
}

// From the tree page the toggle (1356 with lParam 1) opens the page the tree selection implies.
TEST_F(LibraryBarTest, ShowViewFollowsTheNodeKind) {
    WithViews();
    // Nodes by root and path: the tree page builds its branches again on every switch.
    enum Root { kLibrary, kFavorites, kDeleted };
    struct Case {
        Root root;
        std::string path;
        int type;
    };
    const Case cases[] = {
        {kLibrary, data(), kViewFolder},
        {kLibrary, data() + "/A", kViewFolder},
        {kLibrary, data() + "/A/n.kvx", kViewFolder},
        {kFavorites, data(), kViewFavorites},
        {kFavorites, data() + "/A/n.kvx", kViewFavorites},
        {kDeleted, trash(), kViewRecycleBin},
        {kDeleted, trash() + "/t.kvx", kViewRecycleBin},
        {kLibrary, scriblet(), kViewScriblet},
        {kLibrary, scriblet() + "/m.kvx", kViewScriblet},
    };
    // Looks the node up anew at each use, because a pointer kept from before a switch may belong
    // to a branch that has been rebuilt.
    auto node = [this](const Case& c) {
        Node* root = c.root == kLibrary     ? tree().libraryRoot()
                     : c.root == kFavorites ? tree().favoritesRoot()
                                            : tree().deletedRoot();
        return tree().findItemByPath(root, Q(c.path));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const int type = c.type;
        // Going to the tree page first builds the branches that the lookup needs.
        bar.SwitchView(kViewTree, {});
        ASSERT_NE(node(c), nullptr);
        // On the tree page the toggle stays on the tree.
        SelectNode(node(c));
        Send(UM_LIB_SHOW_VIEW, 0, 1);
        EXPECT_EQ(bar.GetViewType(), kViewTree);
        // From a list page it opens what the tree's selection implies.
        SelectNode(node(c));
        Send(UM_LIB_SHOW_VIEW, kViewFolder, 0);
        ASSERT_FALSE(bar.IsActionBarOnTreePage());
        EXPECT_EQ(Send(UM_LIB_SHOW_VIEW, 0, 1), 0);
        EXPECT_EQ(bar.GetViewType(), type);
        // The page left by the toggle becomes the previous one even if the same type is opened
        // again, as happens for the rows that expect kViewFolder.
        EXPECT_EQ(bar.GetPreviousViewType(), kViewFolder);
    }
}

TEST_F(LibraryBarTest, SwitchingToAListFillsTheViewAndEmptyFoldersShowTheEmptyView) {
    WithViews();
    Send(UM_LIB_SHOW_VIEW, kViewFolder, 0);
    EXPECT_EQ(bar.GetViewType(), kViewFolder);
    EXPECT_EQ(bar.GetPreviousViewType(), kViewTree);
    // A fatal check, since back() on an empty vector is undefined.
    ASSERT_FALSE(list.received.empty());
    EXPECT_EQ(list.received.back().second, 0);
    EXPECT_FALSE(list.widget.isHidden());
    EXPECT_TRUE(bar.GetTreeView()->isHidden());
    // The fake now reports no rows, so the pane puts the empty view of type 6 in the list's place.
    // The count stays 0 for the rest of the test.
    list.items = 0;
    bar.SwitchView(kViewFolder, Q(data() + "/A"));
    EXPECT_FALSE(empty[6].isHidden());
    EXPECT_TRUE(list.widget.isHidden());
    // A note added to it from outside shows the list again.
    list.folder = Q(data() + "/A");
    // No such file is written and the row count is still 0, so it is the message that brings the
    // list back, because the path lies in the listed folder.
    const QString added = Q(data() + "/A/x.kvx");
    EXPECT_EQ(Send(UM_LIB_FILE_CHANGED, 1, P(&added)), 0);
    EXPECT_FALSE(list.widget.isHidden());
    EXPECT_TRUE(empty[6].isHidden());
    bar.SwitchView(kViewScriblet, {});
    // The switch was given no path: the Scriblet page supplies its own folder. The number beside
    // the folder differs by page, 0 for folders, 3 for favorites and 19 here.
    EXPECT_EQ(list.received.back(), std::make_pair(Q(scriblet()), 19));
    bar.SwitchView(kViewFavorites, Q(data()));
    EXPECT_EQ(list.received.back().second, 3);
    EXPECT_FALSE(empty[7].isHidden());
    bar.SwitchView(kViewRecycleBin, {});
    EXPECT_EQ(bin.redraws, 1);
    EXPECT_FALSE(bin.widget.isHidden());
    // Types outside the table run only the tail.
    for (int type : {-1, 0, 99}) {
        bar.SwitchView(type, {});
        // An unknown type is still recorded as the current page, although no view belongs to it.
        EXPECT_EQ(bar.GetViewType(), type);
    }
}

TEST_F(LibraryBarTest, ViewByTagsAndTimeLeaveThePreviousType) {
    WithViews();
    Send(UM_LIB_SHOW_VIEW, kViewFolder, 0);
    ASSERT_EQ(bar.GetPreviousViewType(), kViewTree);
    const QString folder = Q(data() + "/A");
    EXPECT_EQ(Send(UM_LIB_VIEW_BY_TAGS, P(&folder)), 0);
    EXPECT_EQ(bar.GetViewType(), kViewTags);
    EXPECT_EQ(tags.redraws.back().type, 7);
    EXPECT_FALSE(empty[8].isHidden());  // no tagged notes
    // The tags were opened from the folder page, yet the previous type is still the tree: these
    // two messages change the current page alone.
    EXPECT_EQ(bar.GetPreviousViewType(), kViewTree);
    EXPECT_EQ(Send(UM_LIB_VIEW_BY_TIME, P(&folder)), 0);
    EXPECT_EQ(bar.GetViewType(), kViewTime);
    EXPECT_EQ(time.redraws.back().type, 11);
    EXPECT_EQ(bar.GetPreviousViewType(), kViewTree);
    // Leaving returns to the page before.
    EXPECT_EQ(Send(UM_LIB_LEAVE_VIEW, kViewTime, 0), 0);
    EXPECT_EQ(bar.GetViewType(), kViewTree);
}

TEST_F(LibraryBarTest, TheListSelectionIsSelectedInTheTreeOnTheWayBack) {
    WithViews();
    Send(UM_LIB_SHOW_VIEW, kViewFolder, 0);
    const std::string note = data() + "/A/n.kvx";
    std::filesystem::create_directories(data() + "/A");
    std::ofstream(note) << "x";
    // The list's first selected row is what the pane carries over to the tree when it leaves the
    // page.
    list.firstSelected = Q(note);
    Send(UM_LIB_SHOW_VIEW, kViewTree, 0);
    EXPECT_EQ(bar.GetViewType(), kViewTree);
    EXPECT_EQ(tree().getSelectedPath(), Q(note));
    EXPECT_EQ(tree().getSelectedKind(), kKindNote);
    // The remembered path is used up by the switch, so it cannot be selected again later.
    EXPECT_TRUE(bar.GetRememberedSelection().isEmpty());
    // And back to the list: the tree's selection is selected in the list.
    Send(UM_LIB_SHOW_VIEW, kViewFolder, 0);
    ASSERT_FALSE(list.selected.isEmpty());
    EXPECT_EQ(list.selected.back(), Q(note));
}

TEST_F(LibraryBarTest, SelectedPathsOfAListPageAreTheSelectedRowsOnDisk) {
    WithViews();
    std::filesystem::create_directories(data() + "/A");
    const std::string there = data() + "/A/there.kvx";
    std::ofstream(there) << "x";
    list.copyList = {Q(there), Q(data() + "/A/gone.kvx")};
    list.firstSelected = Q(scriblet());
    for (int type : {kViewFolder, kViewFavorites, kViewScriblet}) {
        bar.SwitchView(type, Q(data() + "/A"));
        QStringList paths;
        EXPECT_EQ(Send(UM_LIB_GET_SELECTED_PATHS, 0, P(&paths)), 1);
        // The first selected path comes first, then the rows of the copy list. gone.kvx drops out
        // because it is not on disk, which turns three candidates into two.
        EXPECT_EQ(paths, (QStringList{Q(scriblet()), Q(there)})) << type;
    }
    search.copyList = {Q(there), Q(data() + "/nowhere.kvx")};
    bar.SwitchView(kViewSearch, {});
    QStringList found;
    EXPECT_EQ(Send(UM_LIB_GET_SELECTED_PATHS, 0, P(&found)), 1);
    // The search page takes the search view's copy list alone: the list's first selected path,
    // still set, does not appear.
    EXPECT_EQ(found, QStringList{Q(there)});
    // The braces make all three values int, because a braced list in a range for needs a single
    // type.
    for (int type : {int{kViewTags}, int{kViewRecycleBin}, 99}) {
        bar.SwitchView(type, {});
        QStringList none;
        EXPECT_EQ(Send(UM_LIB_GET_SELECTED_PATHS, 0, P(&none)), 0) << type;
        EXPECT_TRUE(none.isEmpty());
    }
    // Drop paths: the list's folder for no row, else the row's path.
    bar.SwitchView(kViewFolder, Q(data() + "/A"));
    // The message takes the address of the row number, not the number itself, and -1 stands for no
    // row.
    const int noRow = -1, row = 3;
    QString drop = "unchanged";
    EXPECT_EQ(Send(UM_LIB_GET_DROP_PATH, P(&noRow), P(&drop)), 1);
    EXPECT_EQ(drop, Q(data() + "/A"));
    EXPECT_EQ(Send(UM_LIB_GET_DROP_PATH, P(&row), P(&drop)), 1);
    EXPECT_EQ(drop, "row3");
    bar.SwitchView(kViewRecycleBin, {});
    drop = "unchanged";
    EXPECT_EQ(Send(UM_LIB_GET_DROP_PATH, P(&row), P(&drop)), 1);
    // The recycle bin page offers no drop path: the call still returns 1 but leaves the string
    // alone.
    EXPECT_EQ(drop, "unchanged");
}

// The tree follows the database: with the data folder gone from disk the pages still show
// the rows, and no row changes.
TEST_F(LibraryBarTest, TheDataFolderRemovedWhileThePaneShows) {
    WithViews();
    std::filesystem::remove_all(data());
    // Sorted by path, so that the comparison at the end does not depend on the order in which the
    // database returns rows.
    const auto rowsBefore = Sql("SELECT path, FolderPath, deleted FROM Files ORDER BY path");
    Send(UM_LIB_SHOW_VIEW, kViewFolder, 0);
    Send(UM_LIB_SHOW_VIEW, kViewTree, 0);
    const QString gone = Q(data() + "/A/n.kvx");
    Send(UM_LIB_FILE_CHANGED, 0, P(&gone));
    Send(UM_LIB_FOLDER_LIST_CHANGED, 0, P(&gone));
    EXPECT_EQ(bar.GetViewType(), kViewTree);
    // The same label as with the files in place, after two page switches and two change messages.
    EXPECT_EQ(tree().libraryRoot()->label, "Library (2)");
    EXPECT_EQ(Sql("SELECT path, FolderPath, deleted FROM Files ORDER BY path"), rowsBefore);
}

// ApplyFileChange by page and change kind: what it does and whether the page is shown again.
TEST_F(LibraryBarTest, ApplyFileChangeTable) {
    WithViews();
    const QString inFolder = Q(data() + "/A/new.kvx");
    // A2 begins with the same letters as A, so a plain prefix comparison of the paths would take
    // this file for one in A.
    const QString outside = Q(data() + "/A2/new.kvx");
    struct Case {
        int type, kind;
        QString path;
        // The expected return value: true asks the caller to show the page again, false means the
        // change is already dealt with or does not concern the page.
        bool again;
        size_t updates;  // rows the list updates
    };
    // On the folder page showing A, kind 1 for A/new.kvx updates one row in place and gives false;
    // the same kind for A2/new.kvx updates none. Kinds 0, 3 and 4 update no row and give true.
    const Case cases[] = {
        {kViewTree, 0, {}, true, 0},
        {kViewTree, 2, {}, false, 0},
        {kViewTree, 3, inFolder, true, 0},
        {kViewTree, 4, inFolder, true, 0},
        {kViewFolder, 1, inFolder, false, 1},
        {kViewFolder, 1, outside, false, 0},
        {kViewFolder, 2, inFolder, false, 1},
        {kViewFolder, 3, inFolder, true, 0},
        {kViewFolder, 0, {}, true, 0},
        {kViewFolder, 4, inFolder, true, 0},
        {kViewFavorites, 1, outside, false, 0},
        {kViewScriblet, 1, inFolder, false, 0},
        {kViewTags, 0, {}, false, 0},
        {kViewTime, 3, {}, false, 0},
        {kViewSearch, 1, inFolder, false, 0},
        {kViewRecycleBin, 1, inFolder, true, 0},
        {99, 1, inFolder, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " kind " + std::to_string(c.kind) + " " +
                     c.path.toStdString());
        // The page is set anew for each row, since a change can itself move the pane to another
        // page, as the last check shows.
        bar.SwitchView(c.type, Q(data() + "/A"));
        list.folder = Q(data() + "/A");
        // Cleared after the switch, so that only updates made by ApplyFileChange are counted.
        list.updated.clear();
        EXPECT_EQ(bar.ApplyFileChange(c.kind, c.path), c.again);
        EXPECT_EQ(list.updated.size(), c.updates);
    }
    // On the tree page an added path gets its node.
    bar.SwitchView(kViewTree, {});
    // The note joins the library before the change is reported, so there is something to build its
    // node from.
    Note(data() + "/A", "added.kvx");
    // False with the node present means that the tree was extended in place, with no need to show
    // the page again.
    EXPECT_FALSE(bar.ApplyFileChange(1, Q(data() + "/A/added.kvx")));
    EXPECT_NE(tree().findItemByPath(tree().libraryRoot(), Q(data() + "/A/added.kvx")), nullptr);
    // A kind 4 on the Scriblet page for another path turns it into the folder page.
    bar.SwitchView(kViewScriblet, {});
    EXPECT_TRUE(bar.ApplyFileChange(4, Q(data() + "/A")));
    EXPECT_EQ(bar.GetViewType(), kViewFolder);
}

}  // namespace
