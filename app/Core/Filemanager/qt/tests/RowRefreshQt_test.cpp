#include "RowRefreshQt.h"

#include <gtest/gtest.h>

#include <string>

#include "DbManager/DbManager.h"
#include "RealNotes.h"
#include "kavel_test/Text.h"
#include "orvi/NoteFile.h"

namespace {

using RowRefreshQtTest = real_notes::RealNotesTest;

TEST_F(RowRefreshQtTest, FormsForwardWithUtf8Paths) {
    const std::string memo = paths_.scribletFolder + "/메모 ✓.kvx";
    real_notes::NoteSpec layout = real_notes::Pages(2);
    layout.appName = "Quick Note";
    RealNote(memo, layout);
    const std::string note = data() + "/Ünïcödé 폴더/노트.kvx";
    Folder(data() + "/Ünïcödé 폴더");
    const QString qNote = QString::fromStdString(note);

    ASSERT_TRUE(RowRefresh::convertScribletMemo(QString::fromStdString(memo), qNote, QString()));
    FileRecord row;
    ASSERT_TRUE(Live(note, row));
    EXPECT_EQ(row.InnerNoteCount, 2);
    EXPECT_EQ(RowRefresh::refreshFileRecord(qNote), RowRefresh::kUnchanged);
    EXPECT_EQ(RowRefresh::refreshFileRecord(QString::fromStdString(memo)), RowRefresh::kInserted);

    ASSERT_TRUE(RowRefresh::setFavorite(qNote, true));
    ASSERT_TRUE(Live(note, row));
    EXPECT_EQ(row.HasFavorites, 1);

    ASSERT_TRUE(RowRefresh::lockNote(qNote, QStringLiteral("비밀")));
    ASSERT_TRUE(Live(note, row));
    EXPECT_EQ(row.IsLocked, 1);
    EXPECT_TRUE(Pages(note).empty());
    EXPECT_FALSE(RowRefresh::unlockNote(qNote, QStringLiteral("other")));
    ASSERT_TRUE(RowRefresh::unlockNote(qNote, QStringLiteral("비밀")));
    ASSERT_TRUE(RowRefresh::updateLockState(qNote, false));
    ASSERT_TRUE(Live(note, row));
    EXPECT_EQ(row.IsLocked, 0);
    EXPECT_EQ(Pages(note).size(), 2u);

    row.ModifiedTime = 1;
    ASSERT_TRUE(DbManager::updateFile(row));
    ASSERT_TRUE(RowRefresh::updateModifiedTime(qNote));
    ASSERT_TRUE(Live(note, row));
    EXPECT_GT(row.ModifiedTime, 1);
    EXPECT_FALSE(RowRefresh::setCoverImage(qNote, QString(), QStringLiteral("/nowhere/1_x.png")));
}

}  // namespace
