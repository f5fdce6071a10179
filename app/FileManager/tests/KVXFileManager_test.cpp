// The file manager's messages over real notes and the real database: what it tells the library
// pane and the status bar, and the dialogs' answers.

#include "FileManager/KVXFileManager.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "FileInfo/FileInfo.h"
#include "FileManagerTestSupport.h"
#include "RealNotes.h"
#include "RecordingFrame.h"
#include "RowRefresh/RowRefresh.h"

namespace fs = std::filesystem;

namespace {

class FileManagerTest : public filemanager_test::NotesLibraryTest {
protected:
    void SetUp() override {
        NotesLibraryTest::SetUp();
        fs::create_directories(data() + "/Work");
        RowRefresh::refreshFileRecord(data() + "/Work");
        note_ = data() + "/n.kvx";
        EXPECT_TRUE(real_notes::WriteNote(cache_, note_, real_notes::Pages(2)));
        RowRefresh::refreshFileRecord(note_);
        manager_ = std::make_unique<CKVXFileManager>();
        frame_.fileManager = manager_.get();
        manager_->SetMessagePrompt([this](int id, const QString&) { messages_.push_back(id); });
    }
    void TearDown() override {
        manager_.reset();
        NotesLibraryTest::TearDown();
    }
    intptr_t Send(int message, intptr_t w, intptr_t l) {
        return SendKavelMessage(manager_.get(), message, w, l);
    }
    template <class T>
    static intptr_t P(const T* pointer) {
        return reinterpret_cast<intptr_t>(pointer);
    }

    filemanager_test::RecordingFrame frame_;
    std::unique_ptr<CKVXFileManager> manager_;
    std::vector<int> messages_;
    std::string note_;
};

}  // namespace

// Copy makes paste available; the paste tells the pane it is no longer, refreshes it, selects
// the pasted item and shows the summary; a second paste does nothing.
TEST_F(FileManagerTest, CopyAndPasteTellThePaneAndTheStatusBar) {
    const QStringList items{QString::fromStdString(note_)};
    EXPECT_EQ(Send(UM_FM_COPY, UM_FM_COPY, P(&items)), 0);
    ASSERT_EQ(frame_.Of(1367).size(), 1u);
    EXPECT_EQ(frame_.Of(1367)[0].wParam, 1);
    const QString work = QString::fromStdString(data() + "/Work");
    EXPECT_EQ(Send(UM_FM_PASTE, 0, P(&work)), 0);
    ASSERT_EQ(frame_.Of(1367).size(), 2u);
    EXPECT_EQ(frame_.Of(1367)[1].wParam, 0);
    ASSERT_EQ(frame_.Of(1358).size(), 1u);
    EXPECT_EQ(frame_.Of(1358)[0].wParam, 0);
    ASSERT_EQ(frame_.Of(1371).size(), 1u);
    EXPECT_EQ(frame_.Of(1371)[0].text, work + "/n.kvx");
    const auto summary = frame_.Of(UM_STATUS_SUMMARY);
    ASSERT_EQ(summary.size(), 1u);
    EXPECT_EQ(summary[0].summaryKind, FileOps::kSummaryCopied);
    EXPECT_EQ(summary[0].countN, 1);
    EXPECT_EQ(summary[0].countM, 0);
    EXPECT_TRUE(FileInfo::isFileInDb(data() + "/Work/n.kvx"));
    Send(UM_FM_PASTE, 0, P(&work));
    EXPECT_EQ(frame_.Of(1358).size(), 1u);
    EXPECT_TRUE(messages_.empty());
}

// A cut into the note's own folder warns and reports the failure summary.
TEST_F(FileManagerTest, ACutIntoItsOwnFolderWarns) {
    const QStringList items{QString::fromStdString(note_)};
    Send(UM_FM_CUT, UM_FM_CUT, P(&items));
    const QString root = QString::fromStdString(data());
    Send(UM_FM_PASTE, 0, P(&root));
    EXPECT_EQ(messages_, std::vector<int>{FileOps::kMessageSamePath});
    EXPECT_EQ(frame_.Of(UM_STATUS_SUMMARY).at(0).summaryKind, FileOps::kSummaryMoveFailed);
    EXPECT_TRUE(fs::exists(note_));
}

// The file-exists question goes to the prompt; rename refuses a taken name and says why.
TEST_F(FileManagerTest, ConflictsAskAndRenamesRefuseTakenNames) {
    const std::string taken = data() + "/Work/n.kvx";
    fs::copy_file(note_, taken);
    RowRefresh::refreshFileRecord(taken);
    std::vector<QString> asked;
    manager_->SetReplacePrompt([&](bool folder, const QString& name, bool showApplyAll) {
        EXPECT_FALSE(folder);
        EXPECT_FALSE(showApplyAll);
        asked.push_back(name);
        return FileOps::FileOperationHost::Answer{false, false};
    });
    const QStringList items{QString::fromStdString(note_)};
    Send(UM_FM_CUT, UM_FM_CUT, P(&items));
    const QString work = QString::fromStdString(data() + "/Work");
    Send(UM_FM_PASTE, 0, P(&work));
    EXPECT_EQ(asked, std::vector<QString>{"/n.kvx"});
    EXPECT_TRUE(fs::exists(note_));

    const QString from = QString::fromStdString(note_);
    const QString to = QString::fromStdString(data() + "/m.kvx");
    Send(UM_FM_RENAME, P(&from), P(&to));
    EXPECT_TRUE(fs::exists(data() + "/m.kvx"));
    EXPECT_TRUE(FileInfo::isFileInDb(data() + "/m.kvx"));
    const QString back = QString::fromStdString(taken);
    const QString onto = to;
    Send(UM_FM_RENAME, P(&back), P(&onto));
    EXPECT_EQ(messages_.size(), 1u);
    EXPECT_TRUE(fs::exists(taken));
}

// Favourites change the note file and its row; a folder tree goes with its rows.
TEST_F(FileManagerTest, FavouritesAndFolderTrees) {
    const QStringList items{QString::fromStdString(note_)};
    Send(UM_FM_FAVORITE, P(&items), 1);
    EXPECT_TRUE(FileInfo::isFavorite(note_));
    EXPECT_EQ(frame_.Of(1358).size(), 1u);
    const QString work = QString::fromStdString(data() + "/Work");
    EXPECT_EQ(Send(UM_FM_DELETE_FOLDER_TREE, 0, 0), 0);
    EXPECT_EQ(Send(UM_FM_DELETE_FOLDER_TREE, P(&work), 0), 1);
    EXPECT_FALSE(fs::exists(data() + "/Work"));
    EXPECT_FALSE(FileInfo::isFileInDb(data() + "/Work"));
}
