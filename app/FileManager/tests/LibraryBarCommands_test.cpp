/*
 * Checks which library commands are enabled and what they send when run. The fixture writes rows
 * to the scratch database, builds the real tree from them, and then connects fake list and
 * recycle-bin views and a frame that records messages. A test picks a state by selecting a tree
 * node or switching to a list page, then asks IsCommandEnabled or calls RunCommand. The open-note
 * and New-button checks read fixture members when they are called, so a test can change those
 * members midway. The paste-ready flag is set by a message and stays set for the rest of the test.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "CommandRoute.h"
#include "FileManagerTestSupport.h"
#include "LibraryBar.h"
#include "LibraryViewFakes.h"
#include "RecordingFrame.h"

namespace {

using filemanager_test::Q;
using Node = CFolderTreeModel::Node;

class LibraryBarCommandsTest : public filemanager_test::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        // The rows must exist before RebuildTree, which fills the tree from them. The note is a
        // favourite, so it appears both under the Library and under the favourites.
        Folder(data(), "A");
        Note(data() + "/A", "n.kvx", true);
        Memo("m.kvx");
        Trashed(trash(), "t.kvx", false);
        Trashed(trash(), "Old", true);
        bar.CreateViews();
        bar.RebuildTree();
        bar.SetFileListView(&list);
        bar.SetRecycleBinView(&bin);
        // Answers for a note: is this very path open?
        bar.SetOpenNoteChecks([this](const QString& path) { return open.contains(path); },
                              [this](const QString& folder) {
                                  // Answers for a folder: does an open note lie below it? The path
                                  // itself does not count. With "/A/n.kvx" open, "/A" gives true.
                                  for (const QString& note : open)
                                      if (note != folder && PathIsAtOrBelow(note, folder))
                                          return true;
                                  return false;
                              });
        bar.SetNewButtonScribletCheck([this] { return newIsScriblet; });
        bar.show();
    }
    CLibraryTreeView& tree() { return *bar.GetTreeView(); }
    // Goes through the tree's current index, as a click would, so the bar sees the new selection.
    // A null node fails here but leaves only this helper.
    void Select(Node* node) {
        ASSERT_NE(node, nullptr);
        tree().tree()->setCurrentIndex(tree().tree()->treeModel()->indexOf(node));
    }
    // Searches below the Library root only, which matters for a favourite note that has a second
    // node elsewhere.
    Node* Lib(const std::string& path) {
        return tree().findItemByPath(tree().libraryRoot(), Q(path));
    }
    // The enable state of a command, checked to be the same for its menu and quick-bar ids.
    int Enabled(int menuId, int barId) {
        const bool menu = bar.IsCommandEnabled(menuId);
        // A barId of 0 stands for a command that has no second id to compare.
        if (barId != 0) {
            EXPECT_EQ(bar.IsCommandEnabled(barId), menu) << menuId << " " << barId;
        }
        // Returned as 0 or 1 to compare directly with the columns of the case tables.
        return menu ? 1 : 0;
    }
    // Keeps only messages that came through the relay, so a direct message with the same number is
    // not counted.
    std::vector<filemanager_test::SentMessage> Relayed(int message) {
        std::vector<filemanager_test::SentMessage> found;
        for (const auto& m : frame.Of(message))
            if (m.via == UM_RELAY_SEND) found.push_back(m);
        return found;
    }

    // Declared before bar, so the frame is there to record for as long as the bar exists.
    filemanager_test::RecordingFrame frame;
    CLibraryBar bar;
    filemanager_test::FakeFileList list;
    filemanager_test::FakeRecycleBin bin;
    QStringList open;
    bool newIsScriblet = false;
};

// The tree page answers by the selected node's kind.
TEST_F(LibraryBarCommandsTest, TreePageEnablingByNodeKind) {
    struct Case {
        Node* node;
        int newNote, newScriblet, newFolder, copy, cut, paste, del, import;
    };
    // Paste is 0 in every row because the paste-ready flag is not set yet. A note in the Library
    // allows the same new items as its folder, while a favourite allows none. A memo can be
    // deleted but not copied or cut, and so can a trashed entry. Import is off only in the recycle
    // bin.
    const Case cases[] = {
        {tree().libraryRoot(), 1, 1, 1, 0, 0, 0, 0, 1},
        {Lib(data() + "/A"), 1, 1, 1, 1, 1, 0, 1, 1},
        {Lib(data() + "/A/n.kvx"), 1, 1, 1, 1, 1, 0, 1, 1},
        {tree().scribletNode(), 0, 1, 0, 0, 0, 0, 0, 1},
        {tree().scribletNode()->children.at(0).get(), 0, 1, 0, 0, 0, 0, 1, 1},
        {tree().favoritesRoot(), 0, 0, 0, 0, 0, 0, 0, 1},
        {tree().findItemByPath(tree().favoritesRoot(), Q(data() + "/A/n.kvx")), 0, 0, 0, 1, 1, 0, 1,
         1},
        {tree().deletedRoot(), 0, 0, 0, 0, 0, 0, 0, 0},
        {tree().findItemByPath(tree().deletedRoot(), Q(trash() + "/t.kvx")), 0, 0, 0, 0, 0, 0, 1,
         0},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.node, nullptr);
        SCOPED_TRACE(c.node->label.toStdString());
        Select(c.node);
        EXPECT_EQ(Enabled(ID_FILE_NEW_NOTE, ID_TB_NEW_TEMPLATE), c.newNote);
        EXPECT_EQ(Enabled(ID_FILE_NEW_SCRIBLET, ID_TB_NEW_KIND_SCRIBLET), c.newScriblet);
        EXPECT_EQ(Enabled(ID_FILE_NEW_FOLDER, ID_TB_NEW_FOLDER), c.newFolder);
        EXPECT_EQ(Enabled(ID_EDIT_COPY, ID_TB_COPY), c.copy);
        EXPECT_EQ(Enabled(ID_EDIT_CUT, ID_TB_CUT), c.cut);
        EXPECT_EQ(Enabled(ID_EDIT_PASTE, ID_TB_PASTE), c.paste);
        EXPECT_EQ(Enabled(ID_EDIT_DELETE, ID_TB_DELETE), c.del);
        EXPECT_EQ(Enabled(ID_FILE_IMPORT_KAVEL, ID_TB_IMPORT), c.import);
        // Select all and find do not depend on the node, so they have no column in the table.
        EXPECT_EQ(Enabled(ID_EDIT_SELECT_ALL, 0), 0);
        EXPECT_EQ(Enabled(ID_EDIT_FIND, 0), 1);
    }
    // Paste onto the Library root or a folder follows the paste-ready flag alone.
    SendKavelMessage(&bar, UM_LIB_SET_PASTE_READY, 1, 0);
    for (Node* node : {tree().libraryRoot(), Lib(data() + "/A")}) {
        Select(node);
        EXPECT_EQ(Enabled(ID_EDIT_PASTE, ID_TB_PASTE), 1);
    }
    // The flag is still set here, so the 0 comes from the note, which cannot take a paste.
    Select(Lib(data() + "/A/n.kvx"));
    EXPECT_EQ(Enabled(ID_EDIT_PASTE, ID_TB_PASTE), 0);
    // The New button makes memos on a Scriblet node only when its kind is the memo.
    Select(tree().scribletNode());
    EXPECT_EQ(Enabled(ID_TB_NEW, 0), 0);
    newIsScriblet = true;
    EXPECT_EQ(Enabled(ID_TB_NEW, 0), 1);
    // An open note keeps its folder from being cut or deleted.
    open << Q(data() + "/A/n.kvx");
    Select(Lib(data() + "/A"));
    EXPECT_EQ(Enabled(ID_EDIT_CUT, ID_TB_CUT), 0);
    EXPECT_EQ(Enabled(ID_EDIT_DELETE, ID_TB_DELETE), 0);
    EXPECT_EQ(Enabled(ID_EDIT_COPY, ID_TB_COPY), 1);
    // Unknown ids, and printing without its handler, are disabled.
    EXPECT_FALSE(bar.IsCommandEnabled(12345));
    EXPECT_FALSE(bar.IsCommandEnabled(ID_FILE_PRINT));
}

TEST_F(LibraryBarCommandsTest, AHiddenPaneEnablesNoSelectionCommand) {
    // With the pane visible, this selection and the flag would enable copy, cut, paste, delete and
    // new folder. The answers below therefore come from hiding the pane alone.
    Select(Lib(data() + "/A"));
    SendKavelMessage(&bar, UM_LIB_SET_PASTE_READY, 1, 0);
    bar.hide();
    for (int id : {int(ID_EDIT_COPY), int(ID_EDIT_CUT), int(ID_EDIT_PASTE), int(ID_EDIT_DELETE),
                   int(ID_FILE_NEW_FOLDER), int(ID_FILE_EXPORT_IMAGES)})
        EXPECT_FALSE(bar.IsCommandEnabled(id)) << id;
    // A new note needs no selection, so hiding the pane does not disable it.
    EXPECT_TRUE(bar.IsCommandEnabled(ID_FILE_NEW_NOTE));
}

TEST_F(LibraryBarCommandsTest, ListPagesEnableByTypeAndSelection) {
    struct Case {
        int type;
        int newNote, newScriblet, newItem, import;
    };
    // The Scriblet page allows a new memo, yet its New button is off, because newIsScriblet stays
    // false throughout this test.
    const Case cases[] = {
        {kViewFolder, 1, 1, 1, 1},   {kViewFavorites, 0, 0, 0, 1},   {kViewRecycleBin, 0, 0, 0, 0},
        {kViewScriblet, 0, 1, 0, 1}, {kViewSearchTrash, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        bar.SwitchView(c.type, Q(data()));
        EXPECT_EQ(Enabled(ID_FILE_NEW_NOTE, ID_TB_NEW_TEMPLATE), c.newNote);
        EXPECT_EQ(Enabled(ID_FILE_NEW_SCRIBLET, ID_TB_NEW_KIND_SCRIBLET), c.newScriblet);
        EXPECT_EQ(Enabled(ID_TB_NEW, 0), c.newItem);
        EXPECT_EQ(Enabled(ID_FILE_IMPORT_KAVEL, ID_TB_IMPORT), c.import);
    }
    bar.SwitchView(kViewFolder, Q(data()));
    // Nothing selected: no copy, cut or delete; paste into the shown folder when ready.
    EXPECT_EQ(Enabled(ID_EDIT_COPY, ID_TB_COPY), 0);
    EXPECT_EQ(Enabled(ID_EDIT_DELETE, ID_TB_DELETE), 0);
    EXPECT_EQ(Enabled(ID_EDIT_PASTE, ID_TB_PASTE), 0);
    SendKavelMessage(&bar, UM_LIB_SET_PASTE_READY, 1, 0);
    EXPECT_EQ(Enabled(ID_EDIT_PASTE, ID_TB_PASTE), 1);
    EXPECT_EQ(Enabled(ID_EDIT_SELECT_ALL, 0), 1);
    // The Scriblet folder's row first: no copy, cut, delete or paste.
    list.firstSelected = Q(scriblet());
    list.copyList = {Q(scriblet())};
    EXPECT_EQ(Enabled(ID_EDIT_COPY, ID_TB_COPY), 0);
    EXPECT_EQ(Enabled(ID_EDIT_CUT, ID_TB_CUT), 0);
    EXPECT_EQ(Enabled(ID_EDIT_DELETE, ID_TB_DELETE), 0);
    // Paste was enabled just before with the same flag, so the selected Scriblet row alone turns
    // it off.
    EXPECT_EQ(Enabled(ID_EDIT_PASTE, ID_TB_PASTE), 0);
    // One open note selected: copied, not cut or deleted; with another row, both again.
    list.firstSelected = Q(data() + "/A/n.kvx");
    list.copyList = {list.firstSelected};
    open << list.firstSelected;
    EXPECT_EQ(Enabled(ID_EDIT_COPY, ID_TB_COPY), 1);
    EXPECT_EQ(Enabled(ID_EDIT_CUT, ID_TB_CUT), 0);
    EXPECT_EQ(Enabled(ID_EDIT_DELETE, ID_TB_DELETE), 0);
    list.copyList << Q(data() + "/other.kvx");
    // The open note is still first in the selection; going from one row to two is what turns cut
    // on again.
    EXPECT_EQ(Enabled(ID_EDIT_CUT, ID_TB_CUT), 1);
    // The recycle bin deletes its selected row.
    bar.SwitchView(kViewRecycleBin, QString());
    // The fake list still has two rows selected, so the 0 shows that this page asks the bin view
    // instead.
    EXPECT_EQ(Enabled(ID_EDIT_DELETE, ID_TB_DELETE), 0);
    bin.selectedPath = Q(trash() + "/t.kvx");
    EXPECT_EQ(Enabled(ID_EDIT_DELETE, ID_TB_DELETE), 1);
}

// The commands hand the selection to the file operations window (relay key 15).
TEST_F(LibraryBarCommandsTest, CommandsSendTheSelectionToTheFileOperations) {
    Select(Lib(data() + "/A"));
    bar.RunCommand(ID_EDIT_COPY);
    bar.RunCommand(ID_TB_CUT);
    // The paste-ready flag is not set in this test, and the paste is still sent: running a command
    // does not depend on it. Menu and quick-bar ids are mixed on purpose, as both must lead to the
    // same message.
    bar.RunCommand(ID_EDIT_PASTE);
    bar.RunCommand(ID_EDIT_DELETE);
    Select(tree().findItemByPath(tree().deletedRoot(), Q(trash() + "/Old")));
    bar.RunCommand(ID_TB_DELETE);
    ASSERT_EQ(Relayed(1156).size(), 1u);
    // Copy and cut carry their own message number in wParam and the selected paths as a list.
    EXPECT_EQ(Relayed(1156)[0].wParam, 1156);
    EXPECT_EQ(Relayed(1156)[0].list, QStringList{Q(data() + "/A")});
    ASSERT_EQ(Relayed(1158).size(), 1u);
    EXPECT_EQ(Relayed(1158)[0].wParam, 1158);
    EXPECT_EQ(Relayed(1158)[0].list, QStringList{Q(data() + "/A")});
    ASSERT_EQ(Relayed(1157).size(), 1u);
    // Paste carries a single text, the folder to paste into, instead of a list.
    EXPECT_EQ(Relayed(1157)[0].text, Q(data() + "/A"));
    // Two deletes ran but only one has this number, because the trashed entry went out as 1159.
    ASSERT_EQ(Relayed(1155).size(), 1u);
    EXPECT_EQ(Relayed(1155)[0].list, QStringList{Q(data() + "/A")});
    ASSERT_EQ(Relayed(1159).size(), 1u);  // a trashed entry goes for good
    EXPECT_EQ(Relayed(1159)[0].list, QStringList{Q(trash() + "/Old")});

    // On a folder list: the list's selection; copy clears the cut marks, cut sets them.
    bar.SwitchView(kViewFolder, Q(data() + "/A"));
    list.copyList = {Q(data() + "/A/n.kvx")};
    bar.RunCommand(ID_TB_COPY);
    bar.RunCommand(ID_EDIT_CUT);
    EXPECT_EQ(list.cutMarks, (std::vector<bool>{false, true}));
    // The messages of the tree part are still on record, so the newest one is read from here on.
    EXPECT_EQ(Relayed(1156).back().list, list.copyList);
    EXPECT_EQ(Relayed(1158).back().list, list.copyList);
    // Paste with no row selected goes into the list's folder.
    bar.RunCommand(ID_TB_PASTE);
    // The list's selection still holds n.kvx from the cut, yet the target is the folder, so that
    // selection does not decide where a paste goes.
    EXPECT_EQ(Relayed(1157).back().text, list.folder);
    bar.RunCommand(ID_EDIT_SELECT_ALL);
    EXPECT_EQ(list.selectAlls, 1);
    bar.SwitchView(kViewRecycleBin, QString());
    bin.selectedPath = Q(trash() + "/t.kvx");
    bar.RunCommand(ID_EDIT_DELETE);
    EXPECT_EQ(Relayed(1159).back().list, QStringList{bin.selectedPath});
    // Unknown commands send nothing.
    const size_t before = frame.sent.size();
    bar.RunCommand(12345);
    // Compares the whole record, so a message sent outside the relay would show as well.
    EXPECT_EQ(frame.sent.size(), before);
}

}  // namespace
