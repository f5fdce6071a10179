#pragma once

// The in-memory rows of the library tables Files, DeletedFiles and TagInfo. Text is UTF-8, the
// database's own form; times, sizes and the Evernote change marker are 64-bit (server times in
// tenths of seconds no longer fit 32 bits).

#include <cstdint>
#include <string>

// Account type of rows synced with the Nimbra cloud.
inline constexpr const char* kNimbraAccountType = "nimbrasync";
// Application name that quick memos (Scriblet notes) carry.
inline constexpr const char* kQuickNoteAppName = "Quick Note";

// One row of Files, field for column in the order of the table's columns.
struct FileRecord {
    std::string tableName = "Files";  // kept for callers; statements always name Files
    std::string path;                 // full path of the note or folder; the key
    std::string name;                 // last path component (a note keeps ".kvx")
    std::string GoogleId;
    std::string EvernoteId;
    int64_t ModifiedTime = 0;  // seconds since 1970
    int64_t FileSize = 0;      // bytes; 0 for folders
    uint8_t IsLocked = 0;
    uint8_t HasFavorites = 0;
    uint8_t HasVoiceRecord = 0;
    uint8_t HasTag = 0;
    int32_t TemplateType = 0;  // the note's page orientation
    int32_t CoverType = 0;
    std::string FolderPath;  // containing folder, ending in "/"
    uint8_t IsFolder = 0;
    int32_t ChildFolderCount = 0;
    int32_t InnerNoteCount = 0;  // the note's page count
    int32_t LastEditedPageIndex = 0;
    std::string account_name;
    std::string account_type = "local";  // "local" or "nimbrasync"
    int32_t dirty = 0;
    int32_t deleted = 0;  // 1 for items in the trash and retired rows
    std::string sync1;
    std::string sync2;
    std::string sync3;
    std::string sync4;
    int32_t ChangeOrder = 0;
    std::string syncpath;
    std::string syncname;
    std::string nimbraPathChecksum;
    std::string EvernoteNoteId;
    std::string EvernoteResourceId;
    int64_t EvernoteSyncTime = 0;  // server update time / 100
    int32_t isScribletMemo = 0;
};

// The fields of a Files row that a listing of a folder's notes and folders shows, without the
// rest of the record.
struct FileListEntry {
    std::string path;
    std::string name;
    std::string FolderPath;
    int32_t InnerNoteCount = 0;
    uint8_t IsFolder = 0;
    uint8_t IsLocked = 0;
    uint8_t HasFavorites = 0;
};

// One row of DeletedFiles: where a trashed item lies now and where it came from.
struct DeletedFileRecord {
    std::string deletedPath;
    std::string deletedFolder;
    std::string originPath;
    std::string originName;
    std::string originFolder;
};

// One row of TagInfo. A tag created on no page has the path "CreatedTag".
struct TagInfoRecord {
    std::string tag;
    std::string path;
    int32_t pageIndex = 0;
    int64_t ModifiedTime = 0;  // the tagged page's last-edited time, seconds
    uint8_t IsLocked = 0;
};

// The value EvernoteSyncTime takes when a local change touches the row: 0 stays 0 (the row is
// not linked to Evernote), any other value becomes ModifiedTime / 10.
inline int64_t LocalChangeEvernoteSyncTime(const FileRecord& record) {
    return record.EvernoteSyncTime == 0 ? 0 : record.ModifiedTime / 10;
}

// One row of PageInfo or TempPageInfo.
struct PageInfoRecord {
    std::string path;           // the note file
    std::string thumbnailPath;  // the page's thumbnail image (data only: never opened here)
    int32_t pageIndex = 0;      // position of the page, from 0
    std::string pageId;
    int64_t ModifiedTime = 0;      // seconds
    std::string ModifiedTimeMMYY;  // month key, UTF-8
    double Latitude = 0.0;         // 0.0 when the page has no position
    double Longitude = 0.0;
    int32_t pageIndexColor = 0;  // colour of the page's bookmark
};

// One row of TextInfo: a text found on a page.
// A row one of the cloud syncs knows: a Nimbra account's or an Evernote note's.
inline bool isSyncedRow(const FileRecord& row) {
    return row.account_type == kNimbraAccountType || !row.EvernoteId.empty();
}

struct TextInfoRecord {
    std::string TextInfoID;  // time-based UUID text, the key
    std::string text;
    std::string path;
    int32_t pageIndex = 0;
};

// One row of FileDetail: a component file of a note synced with the cloud.
struct FileDetailRecord {
    std::string synckey;
    std::string fileDetailPath;
    int32_t dirty = 0;
    int32_t deleted = 0;
    std::string checksum;  // stored in upper case
};
