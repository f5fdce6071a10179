#pragma once

// The library database: one free function per question or change. Every operation returns its
// failure result (false, 0 or -1) with the thread's last error set and one log line, and never
// raises. Text is UTF-8.
//
// Each thread keeps one connection to the database file, opened on its first call and reopened
// when the file at the configured path was removed or replaced; statements are prepared once
// per connection. SQLite's busy time-out (60,000 ms) arbitrates between threads and processes.

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "DbManager/DbCondition.h"
#include "FileRecord/FileRecord.h"
#include "orvi/Export.h"

class SecretStore;

namespace Orvi {
class String;
}

// Indexes of the column-name table.
namespace DbColumn {
constexpr int DatabaseFile = 0;  // "Kavel.db"
constexpr int FilesTable = 1;
// Files columns, in table order.
constexpr int Path = 2;
constexpr int Name = 3;
constexpr int GoogleId = 4;
constexpr int EvernoteId = 5;
constexpr int ModifiedTime = 6;
constexpr int FileSize = 7;
constexpr int IsLocked = 8;
constexpr int HasFavorites = 9;
constexpr int HasVoiceRecord = 10;
constexpr int HasTag = 11;
constexpr int TemplateType = 12;
constexpr int CoverType = 13;
constexpr int FolderPath = 14;
constexpr int IsFolder = 15;
constexpr int ChildFolderCount = 16;
constexpr int InnerNoteCount = 17;
constexpr int LastEditedPageIndex = 18;
constexpr int AccountName = 19;
constexpr int AccountType = 20;
constexpr int Dirty = 21;
constexpr int Deleted = 22;
constexpr int Sync1 = 23;
constexpr int Sync2 = 24;
constexpr int Sync3 = 25;
constexpr int Sync4 = 26;
constexpr int ChangeOrder = 27;
constexpr int SyncPath = 28;
constexpr int SyncName = 29;
constexpr int NimbraPathChecksum = 30;
constexpr int EvernoteNoteId = 31;
constexpr int EvernoteResourceId = 32;
constexpr int EvernoteSyncTime = 33;
constexpr int IsScribletMemo = 34;
constexpr int Tag = 35;
// DeletedFiles
constexpr int DeletedPath = 36;
constexpr int DeletedFolder = 37;
constexpr int OriginPath = 38;
constexpr int OriginName = 39;
constexpr int OriginFolder = 40;
// FileDetail
constexpr int SyncKey = 42;
constexpr int FileDetailPath = 43;
constexpr int DetailDirty = 44;
constexpr int DetailDeleted = 45;
constexpr int Checksum = 46;
// AppInfo keys
constexpr int NimbraAccessTokenKey = 48;
constexpr int NimbraUserIdKey = 49;
// TagInfo
constexpr int TagTag = 50;
constexpr int TagPath = 51;
constexpr int TagPageIndex = 52;
constexpr int TagModifiedTime = 53;
constexpr int TagIsLocked = 54;
// PageInfo and TempPageInfo
constexpr int PagePath = 55;
constexpr int PageThumbnailPath = 56;
constexpr int PagePageIndex = 57;
constexpr int PagePageId = 58;
constexpr int PageLatitude = 59;
constexpr int PageLongitude = 60;
constexpr int PageModifiedTime = 61;
constexpr int PageModifiedTimeMMYY = 62;
constexpr int PagePageIndexColor = 63;
// RecentPageInfo
constexpr int RecentPath = 64;
constexpr int RecentPageIndex = 65;
constexpr int RecentModifiedTime = 66;
// TextInfo
constexpr int TextInfoId = 69;
constexpr int TextText = 70;
constexpr int TextPath = 71;
constexpr int TextPageIndex = 72;
}  // namespace DbColumn

// Reads the tag rows of a note file (one row per tag of each page, in page order) for
// syncTagsOfNote and deleteTagsWhere; the library core installs its note rows' reader in the
// library context. False, with no rows, when the note cannot be read.
class TagRowSource {
public:
    virtual ~TagRowSource() = default;
    virtual bool readTagRows(const std::string& path, const std::string* password,
                             std::vector<TagInfoRecord>& rows) = 0;
};

namespace DbManager {

// ---- Database file and connections --------------------------------------------------------

// Where the program keeps its database: "$XDG_DATA_HOME/Kavel/Kavel.db", XDG_DATA_HOME
// defaulting to "~/.local/share".
std::string defaultDatabasePath();
// Sets the database path (at start-up; tests point it at scratch folders). Each thread's
// connection follows on its next call.
void setDatabasePath(const std::string& path);
std::string databasePath();
// The Scriblet quick-memo folder that condition kind 20 leaves out.
void setScribletFolderPath(const std::string& path);
std::string scribletFolderPath();

// Closes the calling thread's connection (a thread's connection also closes when it ends).
void closeThreadConnection();
// For a worker thread that is about to end: hands its connection, when open and outside any
// transaction, to the next thread without one that opens the same database, so that a worker
// started after it begins with a warm page cache instead of reading every page again. At most
// four connections wait; beyond that, and in every other case, the connection is closed. A
// connection taken this way is checked as the thread's own is: a database file replaced under
// it is opened afresh.
void releaseThreadConnection();

// How many database operations have failed so far because the disk (or the database) was full
// (SQLite's SQLITE_FULL), in the whole process: a caller compares the count before and after its
// work to tell that cause to the user.
uint64_t fullDiskFailures();

// Always true: kept for callers that ask before and after database calls.
bool isAvailable();

// How long a statement of the calling thread waits for another connection's lock before it
// fails as busy: each connection the thread uses from now on (its current one too). A thread
// that must never freeze (the UI thread) sets a moment; the default is the connection's own.
void setThreadBusyTimeout(int milliseconds);
// Whether another connection holds the database so that a write could not begin within the
// time (a held write or exclusive lock); false for a missing or unreadable file, which the
// usual open reports.
bool isDatabaseHeld(const std::string& path, int waitMs);

// ---- Column names and typed readers ---------------------------------------------------------

// The table's name for the index, or null when the table has none.
const char* columnName(int index);
// Sets the string to the table's entry; an index the table lacks leaves it as it was.
void getColumnName(Orvi::String& target, int index);
void getColumnName(std::string& target, int index);

// ---- Files table ------------------------------------------------------------------------------

bool insertFile(const FileRecord& record);
bool insertFileRecord(const FileRecord& record);
// Rewrites every column but path of the row whose path equals the record's (true also when no
// row has it).
bool updateFile(const FileRecord& record);
// Sets one column (indexes 3 to 34) of the row of the path. Text columns take a string, the
// others an integer (flags store 1 for any non-zero value).
bool updateFileIntColumn(const std::string& path, int columnIndex, const DbValue& value);
bool deleteFile(const std::string& path);
// Deletes the rows whose path is empty or missing.
bool deleteFilesWithoutPath();
// One column of the row of the path (exact path, any state); false, target untouched, when
// there is no such row.
bool getFileBoolColumn(const std::string& path, int columnIndex, uint8_t& target);
bool getFileFlagColumn(const std::string& path, int columnIndex, int32_t& target);
bool getFileIntColumn(const std::string& path, int columnIndex, int64_t& target);
bool getFileStringColumn(const std::string& path, int columnIndex, std::string& target);
// The first row meeting the condition.
bool get(const DbCondition& condition, FileRecord& record);
// The rows meeting the condition (all rows without one), in the order given, appended to the
// list; true when at least one row was read.
bool getFileList(const DbCondition* condition, const DbOrder* order, std::vector<FileRecord>& list);
// As getFileList, reading only the given Files columns (indexes Path to IsScribletMemo, in the
// order given) of each row; the record's other fields keep their defaults. Fails, reading
// nothing, for an empty list or a column outside the table.
bool getFileListColumns(std::span<const int> columns, const DbCondition* condition,
                        const DbOrder* order, std::vector<FileRecord>& list);
// The FileListEntry fields of the rows, appended (true when there was at least one).
bool getFileListEntries(const DbCondition* condition, const DbOrder* order,
                        std::vector<FileListEntry>& list);
int getFileCount(const DbCondition* condition);
// The rows of the folder (FolderPath, with its "/") that a grid shows: not deleted, no Scriblet
// memo, folders and the notes whose name has a "."; the row of `except` is not counted.
int getShownFileCount(const std::string& folderPath, const std::string& except);
// What a refresh compares of each row meeting the condition, in no particular order (appended;
// true when at least one row was read).
struct FileStamp {
    std::string path;
    int64_t ModifiedTime = 0;
    int32_t InnerNoteCount = 0;
    uint8_t IsFolder = 0;
};
bool getFileStamps(const DbCondition* condition, std::vector<FileStamp>& list);
// Sum of the page counts of the live, unlocked notes.
int64_t getLibraryPageCount();
bool getPathBySyncName(const std::string& syncName, std::string& path);
bool getPathByEvernoteNoteId(const std::string& noteId, std::string& path);
// ---- File-list conditions and orders ----------------------------------------------------------

// Appends the kind's condition (1 to 32) to the target; kinds without a condition append
// nothing. Kind 14 takes the caller's condition (the other form).
bool makeFileListCondition(int kind, const std::string& value, DbCondition& target);
bool makeFileListCondition(int kind, const DbCondition& value, DbCondition& target);
// Sets the order clause of the kind (1 to 10; others give none) and the limit part.
bool makeFileListOrder(int kind, int limit, int offset, DbOrder& target);
// The rows by FolderPath, and each folder's rows in the order of kind (as makeFileListOrder,
// without a limit): the listing of many folders in one query, each folder's part in order.
bool makeFolderGroupedOrder(int kind, DbOrder& target);

// ---- Services set at start-up -------------------------------------------------------------

// Keeps the cloud access token; not owned. Without one the account cannot be written.
void setSecretStore(SecretStore* store);

// Whether the row writes that echo their statement (placeholders, never values) print it to
// standard output; on until turned off. A program turns it on only while diagnosing.
void setStatementEcho(bool on);
bool statementEcho();

// ---- Account (AppInfo) ----------------------------------------------------------------------

// The keychain entry that holds the access token, and the marker its row holds instead.
extern const char* const kAccessTokenEntry;
extern const char* const kAccessTokenMarker;

// Replaces the account rows in one transaction; the token goes to the secret store, its row
// holds the marker. Fails, writing nothing, without a store that takes the token.
// (Exported: the program's web-page plug-in uses it from the program.)
ORVI_EXPORT bool setNimbraAccount(const std::string& accessToken, const std::string& userId,
                                  const std::string& accountId, bool staySignedIn);
// The token (from the store; a clear value written by an earlier version is returned and moved
// to the store) and the user id; false as soon as one is missing.
bool getNimbraAuth(std::string& accessToken, std::string& userId);
bool getNimbraAccountId(std::string& accountId);
bool getNimbraProxy(std::string& address, std::string& port);
// Removes the four account rows in one transaction and the token from the store.
bool clearNimbraAccount();

// ---- Recycle bin (DeletedFiles) -------------------------------------------------------------

bool insertDeletedFile(const DeletedFileRecord& record);
bool deleteDeletedFile(const std::string& deletedPath);
bool getDeletedFile(const DbCondition& condition, DeletedFileRecord& record);
bool getDeletedFileList(const DbCondition* condition, std::vector<DeletedFileRecord>& list);
int getDeletedFileCount(const DbCondition* condition);

// ---- Sync details (FileDetail) --------------------------------------------------------------

bool insertDetailItem(const FileDetailRecord& record);  // checksum stored in upper case
bool deleteSyncKeyItem(const std::string& syncKey);
bool deleteDetailItem(const std::string& syncKey, const std::string& fileDetailPath);
bool getDetailItemList(const DbCondition* condition, std::vector<FileDetailRecord>& list);
int getDetailItemCount(const DbCondition* condition);

// ---- Page rows (PageInfo, TempPageInfo) -----------------------------------------------------
// "Under a folder" means a live note whose FolderPath is the folder or lies below it.

// All rows in one transaction: all inserted or none.
bool insertPageInfoList(const std::vector<PageInfoRecord>& records);
bool insertPageInfo(const PageInfoRecord& record);
// Rewrites the row of the record's path and page index (all but those two columns).
bool updatePageInfo(const PageInfoRecord& record);
bool deletePageInfo(const std::string& path);
bool deletePageInfoAt(const std::string& path, int32_t pageIndex);
bool renamePageInfoPath(const std::string& oldPath, const std::string& newPath);
// Moves the note's pages from the first index on one place up (true) or down.
bool shiftPageIndex(const std::string& path, int32_t firstIndex, bool up);
bool getPageInfoList(const std::string& path, std::vector<PageInfoRecord>& list);
int getPagesCount(const std::string& path);  // -1 on failure
bool getPageInfoListWhere(const std::string& path, PageInfoRecord& record, int32_t pageIndex);
// Page index of the most recently changed page; 0 without pages, -1 on failure.
int getRecentPageInfo(const std::string& path);
bool getPageInfoGroups(std::vector<std::string>& paths);
int getPageInfoGroupCount();
// The number of page rows of every path that has some, in one query (appended; true when there
// was at least one).
bool getPageCountsByPath(std::vector<std::pair<std::string, int32_t>>& counts);
// The distinct paths of page rows that have no Files row in any state.
bool getOrphanPagePaths(std::vector<std::string>& paths);
int getMonthCount(const std::string& folder);
bool getMonthList(std::vector<std::string>& months, const std::string& folder);
// The month of the newest page under the folder: the first of getMonthList, read from the newest
// page rows alone (false when the folder has no pages).
bool getNewestMonth(std::string& month, const std::string& folder);
int getPageCountInMonth(const std::string& month, const std::string& folder);
bool getPageListInMonth(std::vector<PageInfoRecord>& list, const std::string& month,
                        const std::string& folder);
// The rows of getPageListInMonth, in its order, with only path, thumbnailPath and pageIndex read
// (what a page's tile needs); the other fields keep their defaults.
bool getPageTilesInMonth(std::vector<PageInfoRecord>& list, const std::string& month,
                         const std::string& folder);
int getLocationCount(const std::string& folder);
bool copyPageInfoToTemp(const std::string& path);
bool copyTempToPageInfo(const std::string& path);
bool deleteTempPageInfo(const std::string& path);
bool findTempPageByThumbnail(const std::string& thumbnailPath);
bool getTempPageInfoList(const std::string& path, std::vector<PageInfoRecord>& list);
int getTempPageCount(const std::string& path);
// fromPageInfo: thumbnails of PageInfo rows missing from TempPageInfo (pages removed since the
// copy); otherwise the reverse (pages added since).
bool getStaleThumbnails(const std::string& path, std::vector<std::string>& thumbnails,
                        bool fromPageInfo);
int getStaleThumbnailCount(const std::string& path, bool fromPageInfo);

// ---- Tag rows (TagInfo) ---------------------------------------------------------------------

// The path of a tag created on no page.
extern const char* const kCreatedTagPath;

bool insertTag(const TagInfoRecord& record);
// Adds the tag rows of every page of the note, read through the context's tag row source, in
// one transaction. A note that cannot be read adds nothing and still succeeds.
bool syncTagsOfNote(const std::string& path, const std::string* password);
// Replaces the note's tag rows with the rows given, in one transaction (part of the caller's
// when one runs).
bool replaceTagRows(const std::string& path, const std::vector<TagInfoRecord>& rows);
// Rebuilds the tag rows of the notes: removes theirs and adds them again from the files, all in
// one transaction.
bool deleteTagsWhere(const std::vector<std::string>& paths);
bool deleteTagsOfPath(const std::string& path);
bool deleteTag(const std::string& tag, const std::string& path);
bool deleteTagEverywhere(const std::string& tag);
bool renameTagPath(const std::string& oldPath, const std::string& newPath);
bool renameTag(const std::string& oldTag, const std::string& newTag);
bool getTagList(std::vector<TagInfoRecord>& list, const std::string& path);
bool getSortedTagList(std::vector<std::string>& tags, const std::string& path);
int getTagCount(const std::string& path);
bool getLiveTagList(std::vector<std::string>& paths, const std::string& tag);
int getLiveTagCount(const std::string& tag);
bool getTagInfoList(std::vector<int32_t>& pageIndexes, const std::string& path,
                    const std::string& tag);
int getTagInfoCount(const std::string& path, const std::string& tag);
int getFolderTagCount(const std::string& folder, bool withCreated);
bool getFolderTagList(std::vector<std::string>& tags, const std::string& folder, bool withCreated);
bool getFolderTagNames(std::vector<std::string>& tags, const std::string& folder, bool withCreated);
int getTaggedNoteCount(const std::string& tag, const std::string& folder);
bool getTaggedNoteList(std::vector<TagInfoRecord>& list, const std::string& tag,
                       const std::string& folder);
bool isTagUsed(const std::string& tag);
bool hasTag(const std::string& tag, const std::string& path);

// ---- Text rows (TextInfo) -------------------------------------------------------------------

bool makeTextInfoId(std::string& id);
bool insertTextInfo(const TextInfoRecord& record);
bool deleteTextInfoAt(const std::string& path, int32_t pageIndex);
bool deleteTextInfo(const std::string& path);
bool renameTextInfoPath(const std::string& oldPath, const std::string& newPath);
// The note's text rows; with a keyword those holding it (literally, ASCII case folded); in
// page order when asked.
bool searchTextInfo(const std::string& path, const std::string* keyword, bool byPageIndex,
                    std::vector<TextInfoRecord>& list);
int searchTextInfoCount(const std::string& path, const std::string* keyword, bool byPageIndex);

}  // namespace DbManager
