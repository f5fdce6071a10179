#include "FileDbOperationQt.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "FileDbOperation/FileDbOperation.h"
#include "LibraryCoreQt.h"
#include "LibraryOpsFixture.h"
#include "NoteRows/NoteRows.h"
#include "SyncRows/SyncRows.h"

namespace {

using namespace library_ops;

using FileDbOperationQtTest = LibraryOpsTest;

TEST_F(FileDbOperationQtTest, FormsForwardWithUtf8Paths) {
    const std::string folder = data() + "/Ünïcödé 폴더";
    const std::string note = folder + "/노트 ✓.kvx";
    Folder(folder);
    Note(note, MakeContent(2));
    const QString qFolder = QString::fromStdString(folder);
    const QString qNote = QString::fromStdString(note);
    ASSERT_EQ(FileDbOperation::folderCreated(qFolder), 1);
    ASSERT_EQ(FileDbOperation::fileCreated(qNote), 1);
    FileRecord row;
    ASSERT_TRUE(Live(note, row));
    EXPECT_EQ(row.FolderPath, folder + "/");
    ASSERT_EQ(NoteRows::buildPageRows(note, nullptr, nullptr, nullptr), 1);
    const auto pages = Pages(note);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(NoteRows::makePageThumbnail(qNote, 1, true),
              QString::fromStdString(pages[1].thumbnailPath));
    EXPECT_EQ(NoteRows::makePageThumbnail(qNote, 5, true), QString());

    const std::string renamed = folder + "/새 이름.kvx";
    std::filesystem::rename(note, renamed);
    ASSERT_EQ(FileDbOperation::fileRenamed(qNote, QString::fromStdString(renamed)), 1);
    EXPECT_TRUE(Live(renamed, row));
    EXPECT_EQ(Pages(renamed).size(), 2u);

    const std::string binned = trash() + "/새 이름.kvx";
    std::filesystem::rename(renamed, binned);
    ASSERT_EQ(FileDbOperation::fileDeleted(QString::fromStdString(renamed),
                                           QString::fromStdString(binned)),
              1);
    EXPECT_EQ(FileDbOperation::deleteTrashRecord(QString::fromStdString(binned)), 1);
    EXPECT_EQ(FileDbOperation::deleteTrashRecord(QString::fromStdString(binned)), 0);
    EXPECT_FALSE(SyncRows::hasSyncedFiles(SyncRows::kNimbra, QStringLiteral("계정")));
    row.account_type = "nimbrasync";
    row.account_name = "계정";
    row.path = binned;
    ASSERT_TRUE(DbManager::updateFile(row));
    EXPECT_TRUE(SyncRows::hasSyncedFiles(SyncRows::kNimbra, QStringLiteral("계정")));
}

}  // namespace
