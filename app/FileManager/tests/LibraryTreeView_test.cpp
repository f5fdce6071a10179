/*
 * Checks how database rows become the nodes of the library tree, and how the tree keeps up when
 * the rows change. The view tests share a fixture holding one view: helpers write rows,
 * insertFolderTree turns them into nodes, and the nodes are looked up by path from one of the
 * roots and compared by label, kind and count. Rows written after that do not show by themselves;
 * a test brings them in with addItemForPath, a refresh, or the prune and merge pair. The last two
 * tests check the sort order and the path comparison on plain data, without a view.
 */
#include "FileManager/LibraryTreeView.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSet>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "FileManagerTestSupport.h"
#include "Refresh/LibraryWalk.h"

namespace {

using filemanager_test::Q;
using Node = CFolderTreeModel::Node;

// Labels of a node's children, in order.
QStringList Labels(const Node* node) {
    QStringList labels;
    // A null node gives an empty list, so a lookup that found nothing fails as a label mismatch
    // instead of crashing the test.
    if (node == nullptr) return labels;
    for (const auto& child : node->children) labels << child->label;
    return labels;
}

// Counts the node itself plus everything below it, so a leaf gives 1. The node must not be null.
int NodeCount(const Node* node) {
    int n = 1;
    for (const auto& child : node->children) n += NodeCount(child.get());
    return n;
}

// GoogleTest builds a new fixture object for each test, so the view starts without nodes and no
// selection or expansion carries over from one test to the next.
class LibraryTreeViewTest : public filemanager_test::LibraryTest {
protected:
    // Searches below the Library root only. Nodes under Favorites or Deleted Items need
    // findItemByPath with their own root, because one path can have a node in more than one
    // branch.
    Node* Find(const std::string& path) { return view.findItemByPath(view.libraryRoot(), Q(path)); }
    // Expansion is held by the tree widget and not by the node, so the node is first turned into a
    // model index.
    bool Expanded(Node* node) {
        return view.tree()->isExpanded(view.tree()->treeModel()->indexOf(node));
    }
    CLibraryTreeView view;
};

TEST_F(LibraryTreeViewTest, EmptyLibraryShowsTheThreeRootsWithZeroCounts) {
    view.insertFolderTree();
    EXPECT_EQ(Labels(view.tree()->treeModel()->root()),
              (QStringList{"Library (0)", "Favorites (0)", "Deleted Items (0)"}));
    EXPECT_EQ(Labels(view.libraryRoot()), QStringList{"Scriblet (0)"});
    EXPECT_EQ(view.libraryRoot()->data.fullPath, Q(data()));
    EXPECT_EQ(view.deletedRoot()->data.fullPath, Q(trash()));
    EXPECT_EQ(view.scribletNode()->kind, kKindScriblet);
}

TEST_F(LibraryTreeViewTest, FoldersComeFirstThenNotesByNameIgnoringCase) {
    // The rows go in out of order on purpose, so the expected order below can only come from
    // sorting. Comparing exact characters would put "Alpha" before "beta" as well, but "A" and "b"
    // against "Scriblet" show the memo folder standing first regardless of its name.
    Folder(data(), "b");
    Folder(data(), "A");
    Folder(data(), "Scriblet");  // the memo folder's own row is not listed again
    Note(data(), "zeta.kvx");
    Note(data(), "Alpha.kvx");
    Note(data(), "beta.kvx");
    // A folder elsewhere named like the memo folder has no special place.
    Folder(data() + "/b", "x");
    Folder(data() + "/b", "Scriblet");
    view.insertFolderTree();
    EXPECT_EQ(Labels(view.libraryRoot()),
              (QStringList{"Scriblet (0)", "A (0)", "b (0)", "Alpha", "beta", "zeta"}));
    EXPECT_EQ(Labels(Find(data() + "/b")), (QStringList{"Scriblet (0)", "x (0)"}));
    // By name "Scriblet" comes before "x" anyway, so the label order proves little here; the kind
    // is what shows that this one is an ordinary folder.
    EXPECT_EQ(Find(data() + "/b/Scriblet")->kind, kKindFolder);
}

TEST_F(LibraryTreeViewTest, CountsTakeMemosAndNotesBelowAndTrashOnlyUnderDeletedItems) {
    Folder(data(), "A");
    Folder(data() + "/A", "B");
    Note(data() + "/A/B", "deep.kvx");
    // The last argument marks the note as a favourite. It gains a second node under Favorites but
    // still adds just one to the Library count.
    Note(data() + "/A", "one.kvx", true);
    Note(data(), "top.kvx");
    Note(data(), "noextension");  // shown nowhere, counted nowhere
    Memo("m1.kvx");
    Memo("m2.kvx");
    // The last argument says whether the entry is a folder. "Old" is one, so "inside.kvx" can lie
    // in it.
    Trashed(trash(), "gone.kvx", false);
    Trashed(trash(), "Old", true);
    Trashed(trash() + "/Old", "inside.kvx", false);
    view.insertFolderTree();
    // The five are deep, one, top, m1 and m2. Folders do not count themselves, and nothing from
    // the trash is added.
    EXPECT_EQ(view.libraryRoot()->label, "Library (5)");
    EXPECT_EQ(view.scribletNode()->label, "Scriblet (2)");
    EXPECT_EQ(Find(data() + "/A")->label, "A (2)");
    EXPECT_EQ(Find(data() + "/A/B")->label, "B (1)");
    EXPECT_EQ(Labels(view.libraryRoot()), (QStringList{"Scriblet (2)", "A (2)", "top"}));
    EXPECT_EQ(Labels(view.scribletNode()), (QStringList{"m1", "m2"}));
    EXPECT_EQ(view.favoritesRoot()->label, "Favorites (1)");
    // The two are "gone" and "inside"; the folder "Old" is not counted, just as in the library.
    EXPECT_EQ(view.deletedRoot()->label, "Deleted Items (2)");
    EXPECT_EQ(Labels(view.deletedRoot()), (QStringList{"Old (1)", "gone"}));
    Node* trashedFolder = view.findItemByPath(view.deletedRoot(), Q(trash() + "/Old"));
    ASSERT_NE(trashedFolder, nullptr);
    EXPECT_EQ(trashedFolder->kind, kKindDeletedFolder);
    EXPECT_EQ(trashedFolder->children.at(0)->kind, kKindDeletedNote);
}

TEST_F(LibraryTreeViewTest, OneNoteUnderLibraryAndFavoritesIsFoundFromEachRoot) {
    Note(data(), "fav.kvx", true);
    view.insertFolderTree();
    const QString path = Q(data() + "/fav.kvx");
    // Both lookups use the same path, so the starting root alone decides which of the two nodes
    // comes back. The kinds checked below tell them apart.
    Node* inLibrary = view.findItemByPath(view.libraryRoot(), path);
    Node* inFavorites = view.findItemByPath(view.favoritesRoot(), path);
    ASSERT_NE(inLibrary, nullptr);
    ASSERT_NE(inFavorites, nullptr);
    EXPECT_EQ(inLibrary->kind, kKindNote);
    EXPECT_EQ(inFavorites->kind, kKindFavoriteNote);
    EXPECT_EQ(inFavorites->data.hasFavorites, 1);
    EXPECT_EQ(view.selectFavoriteItem(path), 1);
    EXPECT_EQ(view.getSelectedKind(), kKindFavoriteNote);
    EXPECT_EQ(view.selectTreeItem(path), 1);
    EXPECT_EQ(view.getSelectedKind(), kKindNote);
    // A select call that finds no node returns 0 and leaves the selection where it was, which the
    // next check confirms.
    EXPECT_EQ(view.selectDeletedItem(path), 0);
    EXPECT_EQ(view.getSelectedKind(), kKindNote);
}

// Paths compare exactly: "A" and "a" are two folders.
TEST_F(LibraryTreeViewTest, FoldersThatDifferOnlyInCaseAreTwoNodes) {
    Folder(data(), "A");
    Folder(data(), "a");
    // Only "a" gets a note, so the counts 0 and 1 show which node each lookup reached and that the
    // note was not credited to the wrong folder.
    Note(data() + "/a", "n.kvx");
    view.insertFolderTree();
    Node* upper = Find(data() + "/A");
    Node* lower = Find(data() + "/a");
    ASSERT_NE(upper, nullptr);
    ASSERT_NE(lower, nullptr);
    EXPECT_NE(upper, lower);
    EXPECT_EQ(upper->label, "A (0)");
    EXPECT_EQ(lower->label, "a (1)");
    EXPECT_EQ(view.selectTreeItem(Q(data() + "/a")), 1);
    EXPECT_EQ(view.getSelectedPath(), Q(data() + "/a"));
}

TEST_F(LibraryTreeViewTest, RefreshExpandsTheFoldersThatWereExpanded) {
    Folder(data(), "A");
    Folder(data(), "a");
    Folder(data() + "/A", "B");
    Note(data() + "/A/B", "n.kvx");
    Note(data() + "/a", "m.kvx");
    Trashed(trash(), "Old", true);
    Trashed(trash() + "/Old", "t.kvx", false);
    view.insertFolderTree();
    CFolderTreeCtrl* tree = view.tree();
    // Library, "A", "B" and the trashed "Old" are opened while "a" stays closed. A restore that
    // ignored case would open "a" along with "A", which the EXPECT_FALSE below would catch.
    tree->expand(tree->treeModel()->indexOf(view.libraryRoot()));
    tree->expand(tree->treeModel()->indexOf(Find(data() + "/A")));
    tree->expand(tree->treeModel()->indexOf(Find(data() + "/A/B")));
    Node* trashed = view.findItemByPath(view.deletedRoot(), Q(trash() + "/Old"));
    tree->expand(tree->treeModel()->indexOf(trashed));
    view.selectTreeItem(Q(data() + "/A/B"));
    // Written after the tree was built, so the new counts prove that the refresh read the rows
    // again: "A" goes from 1 to 2 and Library from 2 to 3.
    Note(data() + "/A", "new.kvx");
    view.refreshLibary();
    EXPECT_TRUE(Expanded(view.libraryRoot()));
    // The nodes are looked up again after the refresh instead of reusing earlier pointers, since a
    // refresh may replace them.
    EXPECT_TRUE(Expanded(Find(data() + "/A")));
    EXPECT_TRUE(Expanded(Find(data() + "/A/B")));
    EXPECT_FALSE(Expanded(Find(data() + "/a")));
    EXPECT_EQ(Find(data() + "/A")->label, "A (2)");
    EXPECT_EQ(view.libraryRoot()->label, "Library (3)");
    EXPECT_EQ(view.getSelectedPath(), Q(data() + "/A/B"));
    EXPECT_EQ(Labels(view.libraryRoot()).first(), "Scriblet (0)");
    // Refreshing the Deleted Items branch has to restore its own open folders and leave the
    // expansion in the library branch alone.
    view.refreshDeletede();
    EXPECT_TRUE(Expanded(view.findItemByPath(view.deletedRoot(), Q(trash() + "/Old"))));
    EXPECT_TRUE(Expanded(Find(data() + "/A/B")));
}

TEST_F(LibraryTreeViewTest, AddItemForPathCountsTheFolderAndItsAncestors) {
    Folder(data(), "A");
    Folder(data() + "/A", "B");
    Note(data() + "/A/B", "old.kvx");
    view.insertFolderTree();
    // The row is written before the call, because addItemForPath is given just a path and the row
    // supplies the rest.
    Note(data() + "/A/B", "new.kvx");
    view.addItemForPath(Q(data() + "/A/B/new.kvx"));
    // One new note raises the count of each folder on the way up: B, A and Library all go from 1
    // to 2.
    EXPECT_EQ(Find(data() + "/A/B")->label, "B (2)");
    EXPECT_EQ(Find(data() + "/A")->label, "A (2)");
    EXPECT_EQ(view.libraryRoot()->label, "Library (2)");
    EXPECT_EQ(Labels(Find(data() + "/A/B")), (QStringList{"new", "old"}));
    // A path that already has a node changes nothing.
    view.addItemForPath(Q(data() + "/A/B/new.kvx"));
    EXPECT_EQ(Find(data() + "/A/B")->children.size(), 2u);
    EXPECT_EQ(Find(data() + "/A")->label, "A (2)");
    // A new folder comes with its count, before the notes.
    Folder(data() + "/A", "C");
    view.addItemForPath(Q(data() + "/A/C"));
    EXPECT_EQ(Labels(Find(data() + "/A")), (QStringList{"B (2)", "C (0)"}));
    // The row of another case is not this path's row.
    view.addItemForPath(Q(data() + "/A/b"));
    EXPECT_EQ(Find(data() + "/A")->children.size(), 2u);
    // A favourite also shows under Favorites.
    Note(data(), "fav.kvx", true);
    view.addItemForPath(Q(data() + "/fav.kvx"));
    EXPECT_NE(view.findItemByPath(view.favoritesRoot(), Q(data() + "/fav.kvx")), nullptr);
    EXPECT_EQ(view.favoritesRoot()->label, "Favorites (1)");
}

// Names are shown as they are: place markers and percent signs in a folder's or a note's name
// take nothing from the count beside it.
TEST_F(LibraryTreeViewTest, PercentSignsInNamesAreShownAsTheyAre) {
    // QString::arg replaces the lowest-numbered marker left in the text. If a label were built as
    // "%1 (%2)" with one arg call after another, the name "Trip%1" would give "Trip%1 (%2)" and
    // the count 2 would then land in the name, as "Trip2 (%2)".
    Folder(data(), "Trip%1");
    Note(data() + "/Trip%1", "a%2.kvx");
    Note(data() + "/Trip%1", "b.kvx");
    Folder(data(), "50%%");
    Note(data() + "/50%%", "%1%2%%.kvx");
    Folder(data(), "%2 %1");
    view.insertFolderTree();
    // The order follows character codes: "%" comes before "5", and "5" before "T".
    EXPECT_EQ(Labels(view.libraryRoot()),
              (QStringList{"Scriblet (0)", "%2 %1 (0)", "50%% (1)", "Trip%1 (2)"}));
    EXPECT_EQ(Labels(Find(data() + "/Trip%1")), (QStringList{"a%2", "b"}));
    EXPECT_EQ(Labels(Find(data() + "/50%%")), QStringList{"%1%2%%"});
    // A count that changes relabels the folder the same way.
    Note(data() + "/Trip%1", "c.kvx");
    view.addItemForPath(Q(data() + "/Trip%1/c.kvx"));
    EXPECT_EQ(Find(data() + "/Trip%1")->label, "Trip%1 (3)");
}

TEST_F(LibraryTreeViewTest, AddItemForPathSkipsANoteNameWithoutADot) {
    view.insertFolderTree();
    Note(data(), "bare");
    // The row exists, yet a note name without a dot gets no node and adds nothing to the count,
    // the same rule the full build follows.
    view.addItemForPath(Q(data() + "/bare"));
    EXPECT_EQ(Labels(view.libraryRoot()), QStringList{"Scriblet (0)"});
    EXPECT_EQ(view.libraryRoot()->label, "Library (0)");
}

TEST_F(LibraryTreeViewTest, SelectedFolderPathIsTheNearestFolderAtOrAbove) {
    Folder(data(), "A");
    Note(data() + "/A", "n.kvx");
    view.insertFolderTree();
    // Nothing has been selected by the test yet, and the answer is already the data folder.
    // Afterwards a note answers with the folder holding it, and a folder with itself.
    EXPECT_EQ(view.getSelectedFolderPath(), Q(data()));
    view.selectTreeItem(Q(data() + "/A/n.kvx"));
    EXPECT_EQ(view.getSelectedFolderPath(), Q(data() + "/A"));
    view.selectTreeItem(Q(data() + "/A"));
    EXPECT_EQ(view.getSelectedFolderPath(), Q(data() + "/A"));
    EXPECT_EQ(view.getParentPathOf(Q(data() + "/A/n.kvx")), Q(data() + "/A"));
    // A path that has no node gives an empty string, although its parent folder does exist in the
    // tree.
    EXPECT_EQ(view.getParentPathOf(Q(data() + "/none")), QString());
}

TEST_F(LibraryTreeViewTest, PasteCutAndDeleteByKind) {
    Folder(data(), "A");
    Note(data(), "n.kvx", true);
    Memo("m.kvx");
    Trashed(trash(), "t.kvx", false);
    Trashed(trash(), "Old", true);
    view.insertFolderTree();
    // The three numbers are the expected answers, 1 or 0, for pasting into the node, cutting it
    // and deleting it.
    struct Case {
        Node* node;
        int paste, cut, del;
    };
    // The note is a favourite and so has two nodes; this is the one under Favorites, which allows
    // the same actions as the one under Library.
    auto fav = view.findItemByPath(view.favoritesRoot(), Q(data() + "/n.kvx"));
    // Pasting works into the library root and ordinary folders. The fixed rows (the roots and the
    // memo folder) can be neither cut nor deleted. A memo and the entries in the trash can be
    // deleted but not cut.
    const Case cases[] = {
        {view.libraryRoot(), 1, 0, 0},
        {Find(data() + "/A"), 1, 1, 1},
        {Find(data() + "/n.kvx"), 0, 1, 1},
        {view.scribletNode(), 0, 0, 0},
        {view.scribletNode()->children.at(0).get(), 0, 0, 1},
        {view.favoritesRoot(), 0, 0, 0},
        {fav, 0, 1, 1},
        {view.deletedRoot(), 0, 0, 0},
        {view.findItemByPath(view.deletedRoot(), Q(trash() + "/t.kvx")), 0, 0, 1},
        {view.findItemByPath(view.deletedRoot(), Q(trash() + "/Old")), 0, 0, 1},
    };
    for (const Case& c : cases) {
        // A failed lookup must stop the test here, because the next line reads the node's label.
        ASSERT_NE(c.node, nullptr);
        SCOPED_TRACE(c.node->label.toStdString());
        view.tree()->setCurrentIndex(view.tree()->treeModel()->indexOf(c.node));
        EXPECT_EQ(view.canPasteIntoSelected(), c.paste);
        EXPECT_EQ(view.canCutSelected(), c.cut);
        EXPECT_EQ(view.canDeleteSelected(), c.del);
    }
}

// An open note keeps its own node and every folder above it from being cut or deleted, by
// whole path components and exact case.
TEST_F(LibraryTreeViewTest, OpenNotesKeepTheirFoldersFromBeingCutOrDeleted) {
    // "Work2" begins with the same letters as "Work", and "work" differs only in case. A plain
    // prefix test or one that ignores case would lock them too.
    for (const char* name : {"Work", "Work2", "work"}) Folder(data(), name);
    Folder(data() + "/Work", "sub");
    Note(data() + "/Work/sub", "open.kvx");
    Note(data() + "/Work2", "other.kvx");
    Note(data() + "/work", "lower.kvx");
    view.insertFolderTree();
    QStringList open;
    // The list is captured by reference, so the path added further down is seen by the checks
    // although they were installed while the list was empty.
    view.SetOpenNoteCheck([&open](const QString& path) { return open.contains(path); });
    view.SetOpenFolderCheck([&open](const QString& folder) {
        // PathIsAtOrBelow is also true when both paths are equal, so the inequality test limits
        // this check to notes strictly below the folder. An open note's own path is left to the
        // note check.
        for (const QString& note : open)
            if (note != folder && PathIsAtOrBelow(note, folder)) return true;
        return false;
    });
    open << Q(data() + "/Work/sub/open.kvx");
    const struct {
        std::string path;
        int allowed;
    } cases[] = {
        {data() + "/Work", 0},
        {data() + "/Work/sub", 0},
        {data() + "/Work/sub/open.kvx", 0},
        {data() + "/Work2", 1},
        {data() + "/Work2/other.kvx", 1},
        {data() + "/work", 1},
        {data() + "/work/lower.kvx", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The selection must succeed, or the answers below would describe the node selected in the
        // previous round.
        ASSERT_EQ(view.selectTreeItem(Q(c.path)), 1);
        EXPECT_EQ(view.canCutSelected(), c.allowed);
        EXPECT_EQ(view.canDeleteSelected(), c.allowed);
    }
}

// The incremental update after a folder was named: nodes whose rows are gone leave, rows
// without a node arrive, counts follow, and "A" and "a" stay two folders.
TEST_F(LibraryTreeViewTest, PruneAndMergeFollowTheRows) {
    Folder(data(), "A");
    Folder(data(), "Old");
    Note(data() + "/A", "keep.kvx");
    Note(data() + "/Old", "gone.kvx");
    Note(data(), "top.kvx");
    Memo("m.kvx");
    view.insertFolderTree();
    // The four are keep, gone, top and the memo.
    ASSERT_EQ(view.libraryRoot()->label, "Library (4)");
    // The rows change behind the tree: Old and its note go, "a" (another folder) and notes come.
    ASSERT_TRUE(DbManager::deleteFile(data() + "/Old/gone.kvx"));
    ASSERT_TRUE(DbManager::deleteFile(data() + "/Old"));
    Folder(data(), "a");
    Note(data() + "/a", "x.kvx");
    Note(data() + "/A", "new.kvx");
    Note(data(), "noextension");
    Memo("m2.kvx");

    QSet<QString> known;
    // Returns the notes still in the tree after pruning. Rows added meanwhile are not counted,
    // because pruning removes nodes and adds none.
    EXPECT_EQ(view.pruneLibraryItems(known), 3);  // top, keep and the memo
    EXPECT_EQ(Find(data() + "/Old"), nullptr);
    EXPECT_EQ(Labels(view.libraryRoot()), (QStringList{"Scriblet (1)", "A (1)", "top"}));
    // The set also holds the path of a folder that pruning has just removed, so a path in it does
    // not prove that a node is still there.
    EXPECT_TRUE(known.contains(Q(data() + "/Old")));

    // The six are top, keep, new, x and the two memos; "noextension" gets no node and no count.
    // The same set from the pruning step is passed on, so the two calls belong together in this
    // order.
    EXPECT_EQ(view.mergeLibraryItems(known), 6);
    EXPECT_EQ(Labels(view.libraryRoot()), (QStringList{"Scriblet (2)", "A (2)", "a (1)", "top"}));
    EXPECT_EQ(Labels(Find(data() + "/A")), (QStringList{"keep", "new"}));
    EXPECT_EQ(Labels(Find(data() + "/a")), QStringList{"x"});
    EXPECT_EQ(view.libraryRoot()->label, "Library (6)");
    // A memo the merge adds is a plain note until the next refresh.
    EXPECT_EQ(view.findItemByPath(view.scribletNode(), Q(scriblet() + "/m2.kvx"))->kind, kKindNote);

    // Running both again with a fresh set changes nothing.
    view.updateLibraryItems();
    EXPECT_EQ(Labels(view.libraryRoot()), (QStringList{"Scriblet (2)", "A (2)", "a (1)", "top"}));
    EXPECT_EQ(view.libraryRoot()->label, "Library (6)");
}

TEST_F(LibraryTreeViewTest, PruneKeepsAFolderWhoseRowDiffersOnlyInCaseApart) {
    Folder(data(), "A");
    Folder(data(), "a");
    view.insertFolderTree();
    // With the row of "a" gone, "A" still has one. Matching rows without regard to case would let
    // that row keep the node of "a" alive.
    ASSERT_TRUE(DbManager::deleteFile(data() + "/a"));
    QSet<QString> known;
    view.pruneLibraryItems(known);
    EXPECT_NE(Find(data() + "/A"), nullptr);
    EXPECT_EQ(Find(data() + "/a"), nullptr);
}

// insertFolderTree is deliberately not called. Queries answer 0, and neither the refreshes nor
// addItemForPath may start building a tree, so the model still has no rows at the end.
TEST_F(LibraryTreeViewTest, QueriesBeforeTheTreeIsBuiltAnswerNothing) {
    EXPECT_EQ(view.canPasteIntoSelected(), 0);
    EXPECT_EQ(view.canCutSelected(), 0);
    EXPECT_EQ(view.selectTreeItem(Q(data())), 0);
    view.refreshLibary();
    view.refreshFavorite();
    view.refreshDeletede();
    view.addItemForPath(Q(data() + "/x.kvx"));
    EXPECT_EQ(view.tree()->treeModel()->rowCount({}), 0);
}

// Rows are outside input: a folder row naming itself as its own child, rows with empty paths,
// more nesting levels than the walk enters and odd names build a bounded tree.
TEST_F(LibraryTreeViewTest, CraftedRowsBuildABoundedTree) {
    FileRecord self = Row(data(), "Loop", true);
    Add(self);
    FileRecord again = self;
    // The folder is now listed as lying in its own path, so a walk that follows folder rows
    // without a bound would enter "Loop" again and again.
    again.FolderPath = self.path + "/";
    again.name = "Loop";
    again.path = self.path;  // the same path listed under itself
    DbManager::insertFile(again);
    FileRecord child = Row(self.path, "Back", true);
    child.path = self.path;  // a child whose path is its parent's
    DbManager::insertFile(child);
    // A recycle-bin entry that lies in itself, and a favourite folder (the favourites listing
    // is library-wide, so each of its folders would list it again).
    Trashed(trash(), "Self", true);
    DeletedFileRecord inItself;
    // The entry's path and its containing folder are the same place, the recycle-bin form of the
    // loop above.
    inItself.deletedPath = trash() + "/Self";
    inItself.deletedFolder = trash() + "/Self/";
    DbManager::insertDeletedFile(inItself);
    FileRecord favouriteFolder = Row(data(), "FavFolder", true);
    favouriteFolder.HasFavorites = 1;
    Add(favouriteFolder);
    FileRecord empty = Row(data(), "", false);
    empty.path = "";
    DbManager::insertFile(empty);
    // Nesting levels past the walk's limit: the notes the walk lists are shown, none below.
    std::string deep = data();
    std::string hundred;
    for (int i = 0; i < LibraryWalk::kMaxDepth + 2; ++i) {
        Folder(deep, "d");
        deep += "/d";
        // Counting from 0, this is the path after 100 nested folders. The walk's limit must be at
        // least 98 for the loop to reach it; otherwise the path would stay empty and the lookup of
        // "middle.kvx" would test nothing useful.
        if (i == 99) hundred = deep;
    }
    Note(hundred, "middle.kvx");
    Note(deep, "bottom.kvx");
    std::string odd(251, 'x');
    // Three characters replace three, so the length stays 251 and the name with ".kvx" has 255.
    // The percent sign, the angle bracket and the line break must come through to the label
    // unchanged.
    odd.replace(0, 3, "%>\n");
    Note(data(), odd + ".kvx");
    view.insertFolderTree();
    Node* loop = Find(data() + "/Loop");
    ASSERT_NE(loop, nullptr);
    EXPECT_LE(loop->children.size(), 1u);
    int depth = 0;
    // Follows the first child from the outermost "d" and stops at a node without children, so the
    // depth is the number of steps down the chain.
    for (Node* node = Find(data() + "/d"); node != nullptr && !node->children.empty();
         node = node->children.front().get())
        ++depth;
    EXPECT_LE(depth, LibraryWalk::kMaxDepth + 2);
    // The two notes bracket the limit: the one in the deepest folder must be missing, while the
    // one 100 folders down must be present.
    EXPECT_EQ(Find(deep + "/bottom.kvx"), nullptr);
    EXPECT_NE(Find(hundred + "/middle.kvx"), nullptr);
    Node* inBin = view.findItemByPath(view.deletedRoot(), Q(trash() + "/Self"));
    ASSERT_NE(inBin, nullptr);
    // Listed under itself once at most, and never entered again.
    EXPECT_LE(inBin->children.size(), 1u);
    for (const auto& child : inBin->children) EXPECT_TRUE(child->children.empty());
    Node* oddNode = Find(data() + "/" + odd + ".kvx");
    ASSERT_NE(oddNode, nullptr);
    EXPECT_EQ(oddNode->label, Q(odd));
    // The incremental update walks the same rows within the same bounds.
    const int before = NodeCount(view.libraryRoot());
    view.updateLibraryItems();
    EXPECT_EQ(NodeCount(view.libraryRoot()), before);
    EXPECT_NE(Find(data() + "/" + odd + ".kvx"), nullptr);
}

TEST_F(LibraryTreeViewTest, AFolderRowNamingAPlaceOutsideTheDataFolderListsItsOwnRows) {
    // The branch is listed in one query below the data folder; a folder row whose path lies
    // elsewhere still lists the rows of that place, and its subfolders theirs.
    const std::string elsewhere = trash() + "-elsewhere";
    FileRecord away = Row(data(), "Away", true);
    // Only the path changes; the row is still listed in the data folder. The node therefore
    // appears under Library, is found by the outside path, and takes its children from there.
    away.path = elsewhere;
    Add(away);
    Note(elsewhere, "far.kvx");
    Folder(elsewhere, "inner");
    Note(elsewhere + "/inner", "deeper.kvx");
    Folder(data(), "Home");
    Note(data() + "/Home", "near.kvx");
    view.insertFolderTree();
    Node* node = view.findItemByPath(view.libraryRoot(), Q(elsewhere));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(Labels(node), (QStringList{"inner (1)", "far"}));
    // The two are "far" and "deeper", so counts also climb through folders outside the data
    // folder. "near" makes it three for Library.
    EXPECT_EQ(node->label, "Away (2)");
    EXPECT_EQ(Labels(Find(data() + "/Home")), QStringList{"near"});
    EXPECT_EQ(view.libraryRoot()->label, "Library (3)");
}

TEST_F(LibraryTreeViewTest, TenThousandNotesInOneFolder) {
    Folder(data(), "Big");
    // Ends with a slash because it serves both as the folder value of the rows and as the prefix
    // of each note's path.
    const std::string big = data() + "/Big/";
    // The recursive query yields 0 to 9999, so a single statement writes 10000 rows instead of one
    // insert per note.
    Sql("INSERT INTO Files(path, name, FolderPath, IsFolder, deleted, isScribletMemo) "
        "WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM c WHERE i < 9999) "
        "SELECT '" +
        big + "n' || i || '.kvx', 'n' || i || '.kvx', '" + big + "', 0, 0, 0 FROM c");
    view.insertFolderTree();
    EXPECT_EQ(Find(data() + "/Big")->label, "Big (10000)");
    EXPECT_EQ(view.libraryRoot()->label, "Library (10000)");
}

// Children in any order come out in the one order: folders first, the memo folder first among
// them, then by name ignoring case, then exact name, then path; input already in that order
// stays as it is.
TEST(FolderTreeOrderTest, EveryInputOrderSortsToTheSameChildren) {
    struct Item {
        const char* path;
        const char* name;
        bool folder;
    } const items[] = {
        {"/d/Scriblet", "Scriblet", true},
        {"/d/a", "a", true},
        {"/d/B", "B", true},
        {"/d/x/Note.kvx", "Note", false},
        {"/d/Note.kvx", "Note", false},
        {"/d/note.kvx", "note", false},
        {"/d/\u00e9t\u00e9.kvx", "\u00e9t\u00e9", false},
        {"/d/zed.kvx", "zed", false},
    };
    const QStringList expected = {
        "/d/Scriblet",   "/d/a",        "/d/B",       "/d/Note.kvx",
        "/d/x/Note.kvx", "/d/note.kvx", "/d/zed.kvx", "/d/\u00e9t\u00e9.kvx"};
    std::vector<int> order(std::size(items));
    // The indexes must start in ascending order, because next_permutation stops once it wraps
    // round to the sorted order. Starting elsewhere would skip some of the orders.
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    int permutations = 0;
    do {
        Node parent;
        for (const int i : order) {
            FolderTreeItemData data;
            data.fullPath = QString::fromUtf8(items[i].path);
            data.name = QString::fromUtf8(items[i].name);
            data.isFolder = items[i].folder ? 1 : 0;
            parent.append(items[i].folder ? kKindFolder : kKindNote, data);
        }
        // The second argument is the path of the memo folder. It lifts "Scriblet" above "a" and
        // "B", where its name alone would put it last of the three.
        CFolderTreeModel::sortChildren(&parent, QStringLiteral("/d/Scriblet"));
        QStringList paths;
        for (const auto& child : parent.children) paths << child->data.fullPath;
        ASSERT_EQ(paths, expected) << permutations;
        ++permutations;
    } while (std::next_permutation(order.begin(), order.end()));
    // Eight items have 8! = 40320 orders, so the count confirms that the loop did not end early.
    EXPECT_EQ(permutations, 40320);  // every order of the eight
}

// A folder contains itself and whatever follows it after a slash: "/d/Work2" starts with
// "/d/Work", but the next character is "2", so it lies outside. A slash at the end of the folder
// changes nothing. An empty path or folder gives false; as a bare prefix, an empty folder would
// match everything.
TEST(PathIsAtOrBelowTest, ComparesWholeComponents) {
    struct Case {
        const char* path;
        const char* folder;
        bool below;
    } const cases[] = {
        {"/d/Work", "/d/Work", true},
        {"/d/Work/n.kvx", "/d/Work", true},
        {"/d/Work2/n.kvx", "/d/Work", false},
        {"/d/Work2", "/d/Work", false},
        {"/d/work/n.kvx", "/d/Work", false},
        {"/d/Work/n.kvx", "/d/Work/", true},
        {"", "/d", false},
        {"/d", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PathIsAtOrBelow(c.path, c.folder), c.below) << c.path << " in " << c.folder;
}

}  // namespace
