// The library pane's print and export rules over real notes (plain, Scriblet, locked, open,
// vanished), select-all and delete on every page, and the quick bar's buttons in the order the
// pane hands them over.

#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "CommandRoute.h"
#include "FileManagerTestSupport.h"
#include "LibraryBar.h"
#include "LibraryViewFakes.h"
#include "RealNotes.h"
#include "RecordingFrame.h"
#include "RowRefresh/RowRefresh.h"

namespace fs = std::filesystem;

namespace {

using filemanager_test::Q;
using Node = CFolderTreeModel::Node;

// The search results and the recycle bin, counting their select-alls and cut marks.
class CountingSearchView : public filemanager_test::FakeSearchView {
public:
    // rows is the row count the pane will see, and selectAlls counts the calls it makes, so a test
    // can tell an enabled command from one that really reached this view.
    int selectAlls = 0, rows = 0;
    std::vector<bool> cutMarks;
    int GetItemCount() const override { return rows; }
    void SelectAll() override { ++selectAlls; }
    void MarkSelectionCut(bool cut) override { cutMarks.push_back(cut); }
};
// copyList is set by hand and need not name files on disk, since the fake hands it back unchanged.
class CountingRecycleBin : public filemanager_test::FakeRecycleBin {
public:
    int selectAlls = 0, rows = 0;
    QStringList copyList;
    QStringList GetCopyList() const override { return copyList; }
    int GetItemCount() const override { return rows; }
    void SelectAll() override { ++selectAlls; }
};

// Fixture with a real tree and fake list, search and bin views. The notes are real files with
// database records, so the rules can look at locks and at whether a path exists, while the
// selection on the other pages is whatever a test puts into the fakes.
class LibraryBarRulesTest : public filemanager_test::NotesLibraryTest {
protected:
    // The base SetUp runs first, then folders and notes are made, and only then is the tree built,
    // because Lib() can find a node only for what was there at RebuildTree.
    void SetUp() override {
        NotesLibraryTest::SetUp();
        fs::create_directories(trash());
        fs::create_directories(scriblet());
        fs::create_directories(data() + "/F");
        plain1 = NoteAt(data() + "/p1.kvx");
        plain2 = NoteAt(data() + "/p2.kvx");
        locked = NoteAt(data() + "/locked.kvx", "Kavel", "secret");
        NoteAt(data() + "/F/f.kvx");
        folder = Q(data() + "/F");
        RowRefresh::refreshFileRecord(data() + "/F");
        memo1 = NoteAt(scriblet() + "/m1.kvx", "Quick Note");
        memo2 = NoteAt(scriblet() + "/m2.kvx", "Quick Note");
        lockedMemo = NoteAt(scriblet() + "/lm.kvx", "Quick Note", "secret");
        // This path is never written or recorded, unlike vanished below, which gets a file, a
        // record and a tree node and loses just its file later on.
        gone = Q(data() + "/gone.kvx");
        fs::create_directories(data() + "/FL");
        fs::create_directories(data() + "/E");
        RowRefresh::refreshFileRecord(data() + "/FL");
        RowRefresh::refreshFileRecord(data() + "/E");
        // The lock sits one level down: lockedInside names the folder FL, which has no password
        // itself, so a rule notices the lock only if it looks below the folder.
        NoteAt(data() + "/FL/shut.kvx", "Kavel", "secret");
        lockedInside = Q(data() + "/FL");
        empty = Q(data() + "/E");
        vanished = NoteAt(data() + "/vanished.kvx");
        bar.CreateViews();
        bar.RebuildTree();
        bar.SetFileListView(&list);
        bar.SetSearchView(&search);
        bar.SetRecycleBinView(&bin);
        // The first check reads the member open at the time of the call, so a test changes which
        // notes count as open by assigning to it, without registering the check again. The second
        // check answers false for every path.
        bar.SetOpenNoteChecks([this](const QString& path) { return open.contains(path); },
                              [](const QString&) { return false; });
        bar.show();
        // The pane has to be showing before the rules are asked, because CanPrint gives 0 for a
        // hidden pane whatever is selected.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    }
    // Writes a note with one page spec and refreshes its record after the write, so that the
    // record describes the finished file. An empty password leaves the note unlocked; the app name
    // "Quick Note" is what sets the memos apart from the "Kavel" notes.
    QString NoteAt(const std::string& path, const std::string& app = "Kavel",
                   const std::string& password = {}) {
        real_notes::NoteSpec spec = real_notes::Pages(1);
        spec.appName = app;
        spec.password = password;
        EXPECT_TRUE(real_notes::WriteNote(cache_, path, spec));
        RowRefresh::refreshFileRecord(path);
        return Q(path);
    }
    // Not part of SetUp, since a registered handler is itself a condition: without one the print
    // commands stay disabled even when CanPrint gives 1.
    void Printer() {
        bar.SetPrintHandler(
            [this](int type, const QStringList& paths) { printed.emplace_back(type, paths); });
    }
    // A failed assertion here leaves this helper but not the calling test, so the callers check
    // the node for null themselves before they select it.
    void Select(Node* node) {
        ASSERT_NE(node, nullptr);
        auto* tree = bar.GetTreeView();
        tree->tree()->setCurrentIndex(tree->tree()->treeModel()->indexOf(node));
    }
    // Searches below the library root. Memos are looked up from scribletNode() instead.
    Node* Lib(const QString& path) {
        auto* tree = bar.GetTreeView();
        return tree->findItemByPath(tree->libraryRoot(), path);
    }
    // Picks the messages with this number that were sent by UM_RELAY_SEND, in sending order. The
    // frame keeps everything until a test clears it, so counts grow over a test.
    std::vector<filemanager_test::SentMessage> Relayed(int message) {
        std::vector<filemanager_test::SentMessage> found;
        for (const auto& m : frame.Of(message))
            if (m.via == UM_RELAY_SEND) found.push_back(m);
        return found;
    }

    // Declared ahead of bar, so it is constructed before the pane and destroyed after it.
    filemanager_test::RecordingFrame frame;
    CLibraryBar bar;
    filemanager_test::FakeFileList list;
    CountingSearchView search;
    CountingRecycleBin bin;
    QStringList open;
    // One entry for each call of the print handler: the page type and the paths it was given.
    std::vector<std::pair<int, QStringList>> printed;
    QString plain1, plain2, locked, folder, memo1, memo2, lockedMemo, gone;
    QString lockedInside, empty, vanished;
};

// The same paths go to the list and to the search view, so one table serves all four pages
// whichever of the two a page reads. An expected 1 means the selection can be printed.
TEST_F(LibraryBarRulesTest, ListPagesPrintOneKindOfNotesAndNoLockedNoteThatIsShut) {
    Printer();
    struct Case {
        QStringList paths;
        QStringList open;
        int expected;
    };
    const Case cases[] = {
        {{}, {}, 0},
        {{plain1}, {}, 1},
        {{locked}, {}, 0},
        {{locked}, {locked}, 1},
        {{memo1}, {}, 1},
        {{lockedMemo}, {lockedMemo}, 0},  // a Scriblet note prints only unlocked
        {{folder}, {}, 0},
        {{gone}, {}, 0},
        {{plain1, plain2}, {}, 1},
        {{plain1, gone, plain2}, {}, 1},  // a vanished path is passed over
        {{plain1, folder}, {}, 0},
        {{folder, plain1}, {}, 0},
        {{plain1, memo1}, {}, 0},
        {{memo1, plain1}, {}, 0},
        {{memo1, memo2}, {}, 1},
        {{plain1, locked}, {}, 0},  // a locked note would print blank sheets
        {{plain1, locked}, {locked}, 1},
        {{gone, gone}, {}, 1},
    };
    for (int type : {int(kViewFolder), int(kViewFavorites), int(kViewScriblet), int(kViewSearch)}) {
        bar.SwitchView(type, Q(data()));
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << type << " " << c.paths.join(' ').toStdString());
            list.copyList = c.paths;
            search.copyList = c.paths;
            // Must be set before the checks below, which look up the open notes through the
            // callback.
            open = c.open;
            EXPECT_EQ(bar.CanPrint(), c.expected);
            EXPECT_EQ(bar.IsCommandEnabled(ID_FILE_PRINT), c.expected == 1);
            EXPECT_EQ(bar.IsCommandEnabled(ID_TB_PRINT), c.expected == 1);
            printed.clear();
            // The command runs in the refused cases too, which shows that it withholds the print
            // itself and does not rely on a disabled button.
            bar.RunCommand(ID_TB_PRINT);
            if (c.expected == 1) {
                ASSERT_EQ(printed.size(), 1u);
                EXPECT_EQ(printed[0].first, type);
                // The list arrives whole. For {plain1, gone, plain2} the handler gets all three
                // paths: the vanished one does not stop the print, but it is not taken out either.
                EXPECT_EQ(printed[0].second, c.paths);
            } else {
                EXPECT_TRUE(printed.empty());
            }
        }
    }
    // Other pages print nothing; without a printer nothing is enabled.
    list.copyList = search.copyList = {plain1};
    for (int type : {int(kViewTags), int(kViewTime), int(kViewSearchTrash), int(kViewRecycleBin)}) {
        bar.SwitchView(type, Q(data()));
        EXPECT_EQ(bar.CanPrint(), 0) << type;
    }
    // CanPrint judges the page and the selection, here plain1, and still gives 1 without a
    // handler; the command state needs the handler as well.
    bar.SwitchView(kViewFolder, Q(data()));
    bar.SetPrintHandler(nullptr);
    EXPECT_EQ(bar.CanPrint(), 1);
    EXPECT_FALSE(bar.IsCommandEnabled(ID_FILE_PRINT));
    bar.hide();
    EXPECT_EQ(bar.CanPrint(), 0);
}

// There is no SwitchView here because the pane starts on the tree page. The node pointers in the
// table stay usable as long as nothing rebuilds the tree, and the loop only moves the selection.
TEST_F(LibraryBarRulesTest, TheTreePrintsANoteNodeALockedOneOnlyWhileOpen) {
    Printer();
    auto* tree = bar.GetTreeView();
    struct Case {
        Node* node;
        QStringList open;
        int expected;
    };
    const Case cases[] = {
        {Lib(plain1), {}, 1},           {Lib(locked), {}, 0},
        {Lib(locked), {locked}, 1},     {tree->findItemByPath(tree->scribletNode(), memo1), {}, 1},
        {Lib(folder), {}, 0},           {tree->libraryRoot(), {}, 0},
        {tree->favoritesRoot(), {}, 0}, {tree->deletedRoot(), {}, 0},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.node, nullptr);
        SCOPED_TRACE(c.node->label.toStdString());
        open = c.open;
        Select(c.node);
        EXPECT_EQ(bar.CanPrint(), c.expected);
        printed.clear();
        bar.RunCommand(ID_FILE_PRINT);
        // A fatal check, because the entry is read by index right after it.
        ASSERT_EQ(printed.size(), c.expected == 1 ? 1u : 0u);
        if (c.expected == 1) {
            EXPECT_EQ(printed[0].first, int(kViewTree));
            EXPECT_EQ(printed[0].second, QStringList{tree->getSelectedPath()});
        }
    }
}

// The member open stays empty here, so locked is a shut note throughout. F exports because it
// holds f.kvx, while E holds no note and gives 0.
TEST_F(LibraryBarRulesTest, ExportTakesUnlockedNotesOfOneKindOrOneFolder) {
    struct Case {
        QStringList paths;
        int folderPage;     // page 6 and the search results also look below folders for locks
        int favoritesPage;  // pages 7 and 13 do not
    };
    const Case cases[] = {
        {{}, 0, 0},
        {{plain1}, 1, 1},
        {{locked}, 0, 0},
        {{folder}, 1, 1},
        {{empty}, 0, 0},
        {{gone}, 0, 0},
        {{lockedInside}, 0, 1},
        {{plain1, plain2}, 1, 1},
        {{plain1, gone, plain2}, 1, 1},
        {{plain1, folder}, 0, 0},
        {{folder, plain1}, 0, 0},
        {{plain1, lockedInside}, 0, 0},
        {{memo1, memo2}, 1, 1},
        {{plain1, memo1}, 0, 0},
        {{memo1, plain1}, 0, 0},
        {{plain1, locked}, 0, 0},
    };
    for (int type : {int(kViewFolder), int(kViewSearch), int(kViewFavorites), int(kViewScriblet)}) {
        bar.SwitchView(type, Q(data()));
        // Picks the column. FL holds just the locked shut.kvx, so {lockedInside} gives 0 on the
        // folder and search pages, which find the lock, and 1 on favorites and Scriblet, which do
        // not look.
        const bool looksBelow = type == kViewFolder || type == kViewSearch;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << type << " " << c.paths.join(' ').toStdString());
            list.copyList = search.copyList = c.paths;
            const int expected = looksBelow ? c.folderPage : c.favoritesPage;
            EXPECT_EQ(bar.CanExport(), expected);
            for (int id :
                 {int(ID_FILE_EXPORT_IMAGES), int(ID_FILE_EXPORT_GOOGLE), int(ID_TB_EXPORT)})
                EXPECT_EQ(bar.IsCommandEnabled(id), expected == 1) << id;
        }
    }
    // The tree: a note node whose file vanished still exports; a locked note, or a folder with
    // one below it, does not; roots and the Scriblet folder never do.
    fs::remove(vanished.toStdString());
    // The switch comes before the lookups below, since the tree page builds its branches again and
    // older node pointers would not survive that.
    bar.SwitchView(kViewTree, QString());
    auto* tree = bar.GetTreeView();
    struct TreeCase {
        Node* node;
        int expected;
    };
    const TreeCase nodes[] = {
        {Lib(plain1), 1},
        {Lib(vanished), 1},
        {Lib(locked), 0},
        {Lib(folder), 1},
        {Lib(lockedInside), 0},
        {Lib(empty), 0},
        {tree->findItemByPath(tree->scribletNode(), memo1), 1},
        {tree->scribletNode(), 0},
        {tree->libraryRoot(), 0},
        {tree->favoritesRoot(), 0},
        {tree->deletedRoot(), 0},
    };
    for (const TreeCase& n : nodes) {
        ASSERT_NE(n.node, nullptr);
        SCOPED_TRACE(n.node->label.toStdString());
        Select(n.node);
        EXPECT_EQ(bar.CanExport(), n.expected);
    }
}

// All three views have rows at first, so a 0 in the table comes from the page and not from an
// empty view.
TEST_F(LibraryBarRulesTest, SelectAllReachesTheViewOfEachPage) {
    list.items = 3;
    search.rows = 2;
    bin.rows = 2;
    struct Case {
        int type;
        int enabled;
        // Expected calls on the list, the search view and the bin. At most one of them is 1, so a
        // select-all that reaches a second view fails.
        int listAlls, searchAlls, binAlls;
    };
    const Case cases[] = {
        {kViewTree, 0, 0, 0, 0},     {kViewFolder, 1, 1, 0, 0},      {kViewFavorites, 1, 1, 0, 0},
        {kViewScriblet, 1, 1, 0, 0}, {kViewTags, 0, 0, 0, 0},        {kViewTime, 0, 0, 0, 0},
        {kViewSearch, 1, 0, 1, 0},   {kViewSearchTrash, 1, 0, 1, 0}, {kViewRecycleBin, 1, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        list.selectAlls = search.selectAlls = bin.selectAlls = 0;
        bar.SwitchView(c.type, Q(data()));
        // The switch does not stand in for this: the test shows the fake's widget itself, so that
        // the command runs with the search view on screen.
        if (c.type == kViewSearch || c.type == kViewSearchTrash) search.widget.show();
        EXPECT_EQ(bar.IsCommandEnabled(ID_EDIT_SELECT_ALL), c.enabled == 1);
        bar.RunCommand(ID_EDIT_SELECT_ALL);
        EXPECT_EQ(list.selectAlls, c.listAlls);
        EXPECT_EQ(search.selectAlls, c.searchAlls);
        EXPECT_EQ(bin.selectAlls, c.binAlls);
    }
    // No rows: nothing to select on the list pages and in the bin.
    list.items = 0;
    bin.rows = 0;
    for (int type : {int(kViewFolder), int(kViewRecycleBin)}) {
        bar.SwitchView(type, Q(data()));
        EXPECT_FALSE(bar.IsCommandEnabled(ID_EDIT_SELECT_ALL)) << type;
    }
}

TEST_F(LibraryBarRulesTest, DeleteAndCutOnTheSearchAndBinPagesSendTheirLists) {
    const QStringList two{plain1, plain2};
    // The bin removes every selected entry for good.
    bar.SwitchView(kViewRecycleBin, QString());
    // The fixture creates neither path, so the bin's list is passed on as it stands, with no look
    // at the disk.
    bin.copyList = {Q(trash() + "/a.kvx"), Q(trash() + "/B")};
    bin.selectedPath = bin.copyList.front();
    bar.RunCommand(ID_TB_DELETE);
    ASSERT_EQ(Relayed(1159).size(), 1u);
    EXPECT_EQ(Relayed(1159)[0].list, bin.copyList);
    // Search results: into the bin on page 10, for good on page 11.
    search.copyList = two;
    for (int type : {int(kViewSearch), int(kViewSearchTrash)}) {
        bar.SwitchView(type, Q(data()));
        search.widget.show();
        bar.RunCommand(ID_EDIT_DELETE);
    }
    ASSERT_EQ(Relayed(1155).size(), 1u);
    EXPECT_EQ(Relayed(1155)[0].list, two);
    // The counts add up over the test: the bin page sent the first 1159, page 10 sent the 1155,
    // and page 11 sent the second 1159, hence index 1.
    ASSERT_EQ(Relayed(1159).size(), 2u);
    EXPECT_EQ(Relayed(1159)[1].list, two);
    // Several rows with an open note among them still reach the file manager.
    open << plain1;
    bar.SwitchView(kViewSearch, Q(data()));
    search.widget.show();
    EXPECT_TRUE(bar.IsCommandEnabled(ID_EDIT_CUT));
    bar.RunCommand(ID_EDIT_CUT);
    bar.RunCommand(ID_EDIT_COPY);
    ASSERT_EQ(Relayed(1158).size(), 1u);
    EXPECT_EQ(Relayed(1158)[0].list, two);
    EXPECT_EQ(Relayed(1156).size(), 1u);
    // The order of the two commands matters: the cut marks the rows with true, and the copy after
    // it takes the mark off with false.
    EXPECT_EQ(search.cutMarks, (std::vector<bool>{true, false}));
}

TEST_F(LibraryBarRulesTest, TheQuickBarGetsItsButtonsInOrder) {
    Printer();
    bar.SwitchView(kViewFolder, Q(data()));
    // Both the full list and the first selected path are set, as the fake keeps them apart and the
    // commands may be judged by either.
    list.copyList = {plain1};
    list.firstSelected = plain1;
    const std::vector<std::pair<int, bool>> states = bar.QuickBarStates();
    std::vector<int> ids;
    for (const auto& [id, enabled] : states) {
        ids.push_back(id);
        // The bar has no rules of its own: a button's state must equal what the command query says
        // for the same id.
        EXPECT_EQ(enabled, bar.IsCommandEnabled(id)) << id;
    }
    EXPECT_EQ(ids, (std::vector<int>{32991, 32992, 32993, 33004, 33003, 33005, 33006, 33000, 32997,
                                     32998}));
    // A note selected on a folder page: copy, cut, delete, print and export are on.
    auto state = [&states](int id) {
        for (const auto& [i, enabled] : states)
            if (i == id) return enabled;
        // An id that is not on the bar reads as off, so the checks for true also prove that the
        // button is there.
        return false;
    };
    for (int id : {33004, 33003, 33006, 33000, 32998}) EXPECT_TRUE(state(id)) << id;
    EXPECT_FALSE(state(33005));  // a note is no paste target
}

// Every command id on every page, with nothing selected, with a selected path that vanished and
// with the pane hidden: nothing is enabled that has nothing to act on, and the commands send no
// empty path.
TEST_F(LibraryBarRulesTest, EveryCommandOnEveryPageWithoutASelection) {
    Printer();
    // The ids 0, -1 and 99999 belong to no command. They are run with the others to show that an
    // unknown id does no harm.
    const int ids[] = {32991, 32992, 32993, 32799, 32827, 3454,  33017, 33018, 32800, 32851,
                       32852, 32997, 32854, 32855, 32998, 57607, 33000, 57635, 33003, 57634,
                       33004, 57637, 33005, 32801, 33006, 57636, 57642, 0,     -1,    99999};
    // Those of the ids above that need something to act on, and so must be off with no selection
    // or a hidden pane.
    const int selectionIds[] = {57635, 33003, 57634, 33004, 57637, 33005, 32801,
                                33006, 57607, 33000, 32854, 32855, 32998, 57642};
    const int types[] = {kViewTree,   kViewFolder,      kViewFavorites,  kViewTags,    kViewTime,
                         kViewSearch, kViewSearchTrash, kViewRecycleBin, kViewScriblet};
    // The row counts of the search view and the bin keep their initial 0, so no page has rows.
    list.items = 0;
    enum State { kNothing, kVanished, kHidden };
    for (State state : {kNothing, kVanished, kHidden}) {
        for (int type : types) {
            SCOPED_TRACE(testing::Message() << "state " << state << " page " << type);
            // The hidden state hides the pane at the end of its setup, so the next round has to
            // show it again before switching pages.
            bar.show();
            bar.SwitchView(type, Q(data()));
            // The tree has a selection of its own that the fakes do not control, so it is cleared
            // by hand.
            if (type == kViewTree) bar.GetTreeView()->tree()->setCurrentIndex(QModelIndex());
            const QStringList selected = state == kVanished ? QStringList{gone} : QStringList{};
            list.copyList = search.copyList = bin.copyList = selected;
            // value(0) gives an empty string for an empty list, where indexing would be out of
            // range.
            list.firstSelected = selected.value(0);
            bin.selectedPath = selected.value(0);
            if (state == kHidden) bar.hide();
            for (int id : selectionIds) {
                // A vanished path is still a selection, so the state of these commands is left
                // open for it.
                if (state != kVanished) {
                    EXPECT_FALSE(bar.IsCommandEnabled(id)) << id;
                }
            }
            EXPECT_TRUE(bar.IsCommandEnabled(57636));
            for (int id : {0, -1, 99999}) EXPECT_FALSE(bar.IsCommandEnabled(id));
            // Cleared for each page, so that a message found below comes from this page and state.
            frame.sent.clear();
            printed.clear();
            for (int id : ids)
                if (id != 57636) bar.RunCommand(id);
            for (const auto& m : frame.sent) {
                if (m.via != UM_RELAY_SEND) continue;
                // A paste goes into the listed folder or the selected result, never nowhere.
                if (m.message == 1157) {
                    EXPECT_FALSE(m.text.isEmpty());
                    EXPECT_TRUE(m.text == list.folder || m.text == gone) << m.text.toStdString();
                }
                EXPECT_FALSE(m.list.contains(QString())) << m.message;
                // With nothing selected a message may carry an empty list, which passes this loop;
                // any path other than the vanished one fails.
                for (const QString& path : m.list) EXPECT_EQ(path, gone) << m.message;
            }
            // A vanished note alone prints nothing.
            EXPECT_TRUE(printed.empty());
        }
    }
}

}  // namespace
