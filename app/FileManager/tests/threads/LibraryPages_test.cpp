// The library pane with the note grid, the action bar and the empty-folder view, driven as a
// user drives them: the toggle, double clicks and the path bar.
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <memory>

#include "FileManager/ActionBar.h"
#include "FileManager/KVXFileListView.h"
#include "FileManager/LibraryToolBarListCtrl.h"
#include "FileManager/NoFileView.h"
#include "GridTestSupport.h"
#include "LibraryBar.h"
#include "ToolBar/MyMenuButton.h"

namespace {

using filemanager_test::Q;

// Drives one shown library pane through a single session: tree to grid, into a folder, back by the
// path bar, a note opened, an empty folder, then the tree again. SetUp makes the notes and folders
// before the pane is built over them, then points the recording frame at the pane and grid. The
// steps of the test build on each other, since DoubleClick takes a row number that is only right
// for the listing the step before left on screen.
class LibraryPagesTest : public filemanager_test::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        Folder(data(), "Work");
        Folder(data(), "Empty");
        Note(data(), "top.kvx");
        Note(data() + "/Work", "w.kvx");
        // create_directories reports no error for a directory that already exists, so this holds
        // whether or not the folder is on disk by now.
        for (const char* folder : {"/Work", "/Empty"})
            std::filesystem::create_directories(data() + folder);
        frame = std::make_unique<grid_test::RecordingFrame>();
        frame->sortKey = 1;
        frame->sortOrder = 0;
        bar = std::make_unique<CLibraryBar>();
        bar->resize(500, 700);
        bar->CreateViews();
        bar->RebuildTree();
        actionBar = new CActionBar;
        actionBar->SetListMode(true);
        bar->SetActionBar(actionBar);
        list = new CKVXFileListView;
        bar->SetFileListView(list);
        empty = new CNoFileView;
        bar->SetEmptyView(6, empty);
        frame->libraryBar = bar.get();
        frame->fileListView = list;
        // Reads bar at the time of the call, so the frame gets the page shown then. It must not be
        // called once TearDown has reset bar.
        frame->viewTypeOf = [this] { return bar->GetViewType(); };
        frame->libraryPath = Q(data());
        bar->show();
        // Mouse events need a window on screen. A failure here ends SetUp, and gtest then skips
        // the test body but still runs TearDown.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(bar.get()));
    }
    void TearDown() override {
        frame->libraryBar = nullptr;
        // The pane lets go of the grid before the grid is deleted, so it is not left with a
        // dangling pointer when it is destroyed next.
        bar->SetFileListView(nullptr);
        delete list;
        bar.reset();
        frame.reset();
        LibraryTest::TearDown();
    }
    CKVXListCtrl& grid() { return *list->listCtrl(); }
    QPoint Centre(int row) { return grid().visualRect(grid().listModel()->index(row)).center(); }
    void DoubleClick(int row) {
        // Both events go to the viewport, not the list widget, because visualRect gives Centre its
        // point in viewport coordinates.
        QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, Centre(row));
        QTest::mouseDClick(grid().viewport(), Qt::LeftButton, {}, Centre(row));
    }
    QStringList Names() {
        QStringList names;
        for (int row = 0; row < list->GetItemCount(); ++row) names << grid().getItemName(row);
        return names;
    }

    std::unique_ptr<grid_test::RecordingFrame> frame;
    std::unique_ptr<CLibraryBar> bar;
    CActionBar* actionBar = nullptr;
    CKVXFileListView* list = nullptr;
    CNoFileView* empty = nullptr;
};

TEST_F(LibraryPagesTest, FromTheTreeToTheGridIntoAFolderAndBack) {
    EXPECT_EQ(bar->GetViewType(), kViewTree);
    EXPECT_EQ(actionBar->height(), 72);
    // The toggle shows the data folder as a grid, the Scriblet folder first.
    actionBar->OnCommand(CActionBar::ID_TOGGLE);
    EXPECT_EQ(bar->GetViewType(), kViewFolder);
    EXPECT_TRUE(list->isVisible());
    // Counted from 0, Empty is row 1, Work row 2 and top row 3, the numbers the double clicks
    // below rely on.
    EXPECT_EQ(Names(), (QStringList{"Scriblet", "Empty", "Work", "top"}));
    EXPECT_EQ(actionBar->PathBar()->Segments(), QStringList{"Library"});
    EXPECT_EQ(actionBar->height(), 98);
    EXPECT_FALSE(actionBar->Button(CActionBar::ID_NOTE_LIST)->isEnabled());

    // A double click on a folder enters it.
    DoubleClick(2);
    EXPECT_EQ(list->GetFolder(), Q(data() + "/Work"));
    EXPECT_EQ(Names(), QStringList{"w"});
    EXPECT_EQ(actionBar->PathBar()->Segments(), (QStringList{"Library", "Work"}));

    // "Library" goes back.
    QTest::mouseClick(actionBar->PathBar(), Qt::LeftButton, {}, QPoint(5, 10));
    EXPECT_EQ(list->GetFolder(), Q(data()));
    EXPECT_EQ(actionBar->PathBar()->Segments(), QStringList{"Library"});

    // A double click on a note opens it.
    DoubleClick(3);
    // Delivers what is posted to the frame now, so that the opened note is recorded before the
    // check.
    QCoreApplication::sendPostedEvents(frame.get());
    EXPECT_EQ(frame->opened, QStringList{Q(data() + "/top.kvx")});

    // An empty folder shows "No notes".
    DoubleClick(1);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(empty->TitleText(), "No notes");
    EXPECT_EQ(empty->FolderPath(), Q(data() + "/Empty"));

    // And the toggle goes back to the tree.
    actionBar->OnCommand(CActionBar::ID_TOGGLE);
    EXPECT_EQ(bar->GetViewType(), kViewTree);
    EXPECT_EQ(actionBar->height(), 72);
}

}  // namespace
