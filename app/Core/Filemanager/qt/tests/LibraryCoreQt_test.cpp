#include "LibraryCoreQt.h"

#include <gtest/gtest.h>

#include "DbManager/DbManager.h"
#include "LibraryDbFixture.h"

namespace {

using QtFormsTest = LibraryDbTest;

TEST_F(QtFormsTest, TextCrossesTheBoundaryAsUtf8) {
    testing::internal::CaptureStdout();
    FileRecord note = MakeRow("/L/Bücher/", "Café ☕.kvx");
    note.ModifiedTime = 5;
    ASSERT_TRUE(DbManager::insertFile(note));
    testing::internal::GetCapturedStdout();
    const QString path = QStringLiteral("/L/Bücher/Café ☕.kvx");
    EXPECT_TRUE(FileInfo::isFileInDb(path));
    EXPECT_FALSE(FileInfo::isFileInDb(QStringLiteral("/L/BÜCHER/Café ☕.kvx")));
    EXPECT_EQ(FileInfo::getFolderPath(path), QStringLiteral("/L/Bücher"));
    EXPECT_EQ(FileInfo::getFolderPath(QString()), QString());
    EXPECT_EQ(getNoteCount(QStringLiteral("/L/Bücher")), 1);
    QString newest;
    ASSERT_TRUE(getNewestNote(QStringLiteral("/L/Bücher"), newest, false));
    EXPECT_EQ(newest, path);
    EXPECT_TRUE(FileInfo::isKVXfile(QStringLiteral("x.KVX")));
}

}  // namespace
