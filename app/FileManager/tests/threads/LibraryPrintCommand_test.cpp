// The note list's print items: offered once the program prints, they hand the command and the
// first selected note to the program's command handler.

#include <gtest/gtest.h>

#include <QMenu>
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "FileManager/KVXFileListView.h"
#include "FileManager/KVXListCtrl.h"
#include "FileManager/KVXListModel.h"
#include "FileManager/LibraryMenu.h"
#include "GridTestSupport.h"

namespace {

using filemanager_test::Q;

// Sends print commands to a note list and records what its command handler receives. SetUp lists
// two notes and keeps their rows; the test then selects rows, issues a command and compares the
// recorded id and path with the selection. The handler appends to commands, so the list has to be
// cleared before each command that is checked.
class LibraryPrintCommandTest : public filemanager_test::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        frame = std::make_unique<grid_test::RecordingFrame>();
        Note(data(), "a.kvx");
        Note(data(), "b.kvx");
        view = std::make_unique<CKVXFileListView>();
        view->resize(700, 500);
        frame->fileListView = view.get();
        view->SetCommandHandler(
            [this](int id, const QString& path) { commands.emplace_back(id, path); });
        view->ReceiveFileInfo(Q(data()), 0);
        // The rows are looked up by path, so the test does not depend on the sort order or on what
        // else is listed. The checks below stop the test if either note is missing.
        rowA = view->listCtrl()->listModel()->findRow(Q(data() + "/a.kvx"));
        rowB = view->listCtrl()->listModel()->findRow(Q(data() + "/b.kvx"));
        ASSERT_GE(rowA, 0);
        ASSERT_GE(rowB, 0);
    }
    void TearDown() override {
        view.reset();
        frame.reset();
        LibraryTest::TearDown();
    }
    void Select(const std::vector<int>& rows) {
        CKVXListCtrl& list = *view->listCtrl();
        // The Select flag adds to the selection, so rows of an earlier case would stay selected
        // without this.
        list.deselectAll();
        for (int row : rows)
            list.selectionModel()->select(list.listModel()->index(row),
                                          QItemSelectionModel::Select);
    }

    std::unique_ptr<grid_test::RecordingFrame> frame;
    std::unique_ptr<CKVXFileListView> view;
    std::vector<std::pair<int, QString>> commands;
    int rowA = -1, rowB = -1;
};

}  // namespace

TEST_F(LibraryPrintCommandTest, PrintItemsReachTheProgramWithTheSelection) {
    struct Case {
        std::vector<int> rows;
        int id;
    };
    // The second case selects two notes yet expects one command, not one for each note.
    const Case cases[] = {{{rowA}, LibraryMenu::ID_NOTE_PRINT},
                          {{rowA, rowB}, LibraryMenu::ID_NOTES_PRINT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        commands.clear();
        Select(c.rows);
        view->OnCommand(c.id);
        // Has to be fatal, since the lines below index commands[0].
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(commands[0].first, c.id);
        // The first selected row's note.
        const int first = *std::min_element(c.rows.begin(), c.rows.end());
        // With the notes at rows 1 and 2, for instance, the path expected is that of row 1.
        EXPECT_EQ(commands[0].second, view->listCtrl()->getItemFullPath(first));
        EXPECT_TRUE(commands[0].second.endsWith(".kvx"));
    }
    // Without the program's printing the command goes nowhere.
    commands.clear();
    view->SetCommandHandler(nullptr);
    // The rows of the last case are still selected, so an empty selection cannot be why nothing
    // arrives.
    view->OnCommand(LibraryMenu::ID_NOTE_PRINT);
    EXPECT_TRUE(commands.empty());
}
