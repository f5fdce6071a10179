/*
 * Pins the default values of the record types and the rule that computes the Evernote sync time
 * after a local change.
 */
#include "FileRecord/FileRecord.h"

#include <gtest/gtest.h>

namespace {

TEST(FileRecordTest, NewRecordsHoldTheirDefaults) {
    const FileRecord r;
    EXPECT_EQ(r.tableName, "Files");
    EXPECT_EQ(r.account_type, "local");
    // Pointers avoid copying the strings; the table name and account type are checked apart
    // because they start out non-empty.
    for (const std::string* text :
         {&r.path, &r.name, &r.GoogleId, &r.EvernoteId, &r.FolderPath, &r.account_name, &r.sync1,
          &r.sync2, &r.sync3, &r.sync4, &r.syncpath, &r.syncname, &r.nimbraPathChecksum,
          &r.EvernoteNoteId, &r.EvernoteResourceId})
        EXPECT_TRUE(text->empty());
    EXPECT_EQ(r.ModifiedTime + r.FileSize + r.EvernoteSyncTime, 0);
    EXPECT_EQ(r.IsLocked + r.HasFavorites + r.HasVoiceRecord + r.HasTag + r.IsFolder, 0);
    EXPECT_EQ(r.TemplateType + r.CoverType + r.ChildFolderCount + r.InnerNoteCount +
                  r.LastEditedPageIndex + r.dirty + r.deleted + r.ChangeOrder + r.isScribletMemo,
              0);
    const DeletedFileRecord d;
    EXPECT_TRUE(d.deletedPath.empty() && d.deletedFolder.empty() && d.originPath.empty() &&
                d.originName.empty() && d.originFolder.empty());
    const TagInfoRecord t;
    EXPECT_TRUE(t.tag.empty() && t.path.empty());
    EXPECT_EQ(t.pageIndex + t.ModifiedTime + t.IsLocked, 0);
}

TEST(FileRecordTest, LocalChangesKeepTheEvernoteMarkerOnlyForLinkedRows) {
    FileRecord r;
    r.ModifiedTime = 1'700'000'123;
    // A sync time of 0 means unlinked and stays 0, even with a modification time set.
    EXPECT_EQ(LocalChangeEvernoteSyncTime(r), 0);
    r.EvernoteSyncTime = 17'000'000'000;
    // Taken from ModifiedTime, not from the old marker: 1,700,000,123 divided by 10 gives
    // 170,000,012, with the remainder dropped.
    EXPECT_EQ(LocalChangeEvernoteSyncTime(r), 170'000'012);
}

}  // namespace
