// The recycle bin's page over real notes, the real database and the file manager behind relay
// key 15: its rows and tiles, the context menu and the rebuild after Empty and Restore.

#include "FileManager/DeletedFileListView.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <filesystem>

#include "FileDbOperation/FileDbOperation.h"
#include "FileInfo/FileInfo.h"
#include "FileManager/DrawCover.h"
#include "FileManager/KVXFileManager.h"
#include "FileManager/KVXListCtrl.h"
#include "FileManager/KVXListModel.h"
#include "FileManagerTestSupport.h"
#include "RealNotes.h"
#include "RecordingFrame.h"
#include "RowRefresh/RowRefresh.h"

namespace fs = std::filesystem;

namespace {

QString BinQs(const std::string& text) {
    return QString::fromStdString(text);
}

class DeletedFileListViewTest : public filemanager_test::NotesLibraryTest {
protected:
    void SetUp() override {
        NotesLibraryTest::SetUp();
        InitDialogGlobals();
        fs::create_directories(trash());
        fs::create_directories(data() + "/Work");
        RowRefresh::refreshFileRecord(data());
        RowRefresh::refreshFileRecord(data() + "/Work");
        for (const char* name : {"/a.kvx", "/b.kvx"}) {
            const std::string note = data() + "/Work" + name;
            EXPECT_TRUE(real_notes::WriteNote(cache_, note, real_notes::Pages(1)));
            RowRefresh::refreshFileRecord(note);
        }
        manager_ = std::make_unique<CKVXFileManager>();
        frame_.fileManager = manager_.get();
        manager_->SetConfirmPrompt([this](int kind, int, int, int) {
            kinds_.push_back(kind);
            return true;
        });
        // Into the bin: the folder and one note beside it.
        fs::create_directories(data() + "/Other");
        RowRefresh::refreshFileRecord(data() + "/Other");
        EXPECT_TRUE(real_notes::WriteNote(cache_, data() + "/Other/c.kvx", real_notes::Pages(1)));
        RowRefresh::refreshFileRecord(data() + "/Other/c.kvx");
        const QStringList items{BinQs(data() + "/Work/a.kvx"), BinQs(data() + "/Other")};
        SendKavelMessage(manager_.get(), UM_FM_DELETE, 0, reinterpret_cast<intptr_t>(&items));
        view_ = std::make_unique<CDeletedFileListView>();
        view_->resize(800, 600);
        view_->SetMenuRunner([this](QMenu& menu, const QPoint& at) -> QAction* {
            menuPoints_.push_back(at);
            for (QAction* action : menu.actions())
                if (action->data().toInt() == chosen_) return action;
            return nullptr;
        });
    }
    void TearDown() override {
        view_.reset();
        manager_.reset();
        NotesLibraryTest::TearDown();
    }
    QStringList RowPaths() const {
        QStringList paths;
        for (int row = 0; row < view_->ListCtrl()->listModel()->rowCount(); ++row)
            paths << view_->ListCtrl()->getItemFullPath(row);
        paths.sort();
        return paths;
    }

    filemanager_test::RecordingFrame frame_;
    std::unique_ptr<CKVXFileManager> manager_;
    std::unique_ptr<CDeletedFileListView> view_;
    std::vector<int> kinds_;
    std::vector<QPoint> menuPoints_;
    int chosen_ = 0;
};

}  // namespace

TEST_F(DeletedFileListViewTest, RowsAreTheBinsEntriesWithTheFolderDrawnAsDeleted) {
    view_->RedrawList();
    EXPECT_EQ(RowPaths(), (QStringList{BinQs(trash() + "/Other"), BinQs(trash() + "/a.kvx")}));
    CKVXListModel* model = view_->ListCtrl()->listModel();
    const int folder = model->findRow(BinQs(trash() + "/Other"));
    ASSERT_GE(folder, 0);
    EXPECT_TRUE(view_->ListCtrl()->isItemFolder(folder));
    EXPECT_EQ(model->tileState(folder), CKVXListModel::TileState::Ready);
    const QImage deleted = DrawCover::getFolderImage(BinQs(trash() + "/Other"), "Other", true);
    const QImage live = DrawCover::getFolderImage(BinQs(trash() + "/Other"), "Other", false);
    EXPECT_EQ(model->tile(folder), deleted);
    EXPECT_NE(deleted, live);  // the deleted folder counts the note the bin holds in it
    const int note = model->findRow(BinQs(trash() + "/a.kvx"));
    EXPECT_EQ(view_->ListCtrl()->getItemName(note), QStringLiteral("a"));
}

TEST_F(DeletedFileListViewTest, AnEntryRemovedByOtherMeansIsHidden) {
    fs::remove(trash() + "/a.kvx");
    view_->RedrawList();
    EXPECT_EQ(RowPaths(), QStringList{BinQs(trash() + "/Other")});
    // An empty bin: no rows and a summary of nothing.
    fs::remove_all(trash() + "/Other");
    view_->RedrawList();
    EXPECT_TRUE(RowPaths().isEmpty());
    const auto summary = frame_.Of(UM_STATUS_SUMMARY);
    ASSERT_EQ(summary.size(), 1u);
    EXPECT_EQ(summary[0].summaryKind, 4);
}

TEST_F(DeletedFileListViewTest, TheScribletFolderHasItsPictureAndIsNeverRequested) {
    fs::create_directories(scriblet());
    RowRefresh::refreshFileRecord(scriblet());
    fs::rename(scriblet(), trash() + "/Scriblet");
    ASSERT_EQ(FileDbOperation::folderDeleted(scriblet(), trash() + "/Scriblet"),
              FileDbOperation::kDone);
    view_->RedrawList();
    CKVXListModel* model = view_->ListCtrl()->listModel();
    const int row = model->findRow(BinQs(trash() + "/Scriblet"));
    ASSERT_GE(row, 0);
    // The Scriblet folder's own picture (its pixels follow the memo count the library holds at
    // the time, which other tests of a shuffled run may change): made, and of that picture's size.
    const QImage scriblet =
        DrawCover::getScribletFolderImage(BinQs(trash() + "/Scriblet"), "Scriblet");
    ASSERT_FALSE(model->tile(row).isNull());
    EXPECT_EQ(model->tile(row).size(), scriblet.size());
    for (int r = 0; r < model->rowCount(); ++r) view_->ListCtrl()->SelectRow(r);
    view_->ListCtrl()->selectAll();
    const QStringList request = view_->RequestList();
    EXPECT_EQ(request.size(), 2);
    EXPECT_FALSE(request.contains(BinQs(trash() + "/Scriblet")));
}

TEST_F(DeletedFileListViewTest, TheMenuNeedsASelectionAndTheKeyboardOpensItBelowTheFirstRow) {
    view_->RedrawList();
    QContextMenuEvent mouse(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
    QCoreApplication::sendEvent(view_.get(), &mouse);
    EXPECT_TRUE(menuPoints_.empty());
    CKVXListCtrl* list = view_->ListCtrl();
    list->doItemsLayout();
    list->SelectRow(1);
    QContextMenuEvent keyboard(QContextMenuEvent::Keyboard, QPoint(0, 0), QPoint(0, 0));
    QCoreApplication::sendEvent(view_.get(), &keyboard);
    ASSERT_EQ(menuPoints_.size(), 1u);
    const QRect first = list->visualRect(list->listModel()->index(1, 0));
    EXPECT_EQ(menuPoints_[0],
              view_->mapToGlobal(list->mapTo(view_.get(), first.topLeft()) + QPoint(25, 80)));
    EXPECT_EQ(frame_.Of(1408).size(), 1u);
}

TEST_F(DeletedFileListViewTest, RestoreAndEmptyRebuildTheRows) {
    view_->RedrawList();
    view_->selectItemByPath(BinQs(trash() + "/a.kvx"));
    chosen_ = CDeletedFileListView::ID_DELETE_RESTORE;
    QContextMenuEvent restore(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
    QCoreApplication::sendEvent(view_.get(), &restore);
    EXPECT_EQ(kinds_.back(), 3);
    EXPECT_TRUE(fs::exists(data() + "/Work/a.kvx"));
    EXPECT_EQ(RowPaths(), QStringList{BinQs(trash() + "/Other")});
    view_->selectItemByPath(BinQs(trash() + "/Other"));
    chosen_ = CDeletedFileListView::ID_DELETE_EMPTY;
    QContextMenuEvent empty(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
    QCoreApplication::sendEvent(view_.get(), &empty);
    EXPECT_EQ(kinds_.back(), 2);
    EXPECT_FALSE(fs::exists(trash() + "/Other"));
    EXPECT_TRUE(RowPaths().isEmpty());
}
