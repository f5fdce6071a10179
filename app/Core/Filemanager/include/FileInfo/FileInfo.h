#pragma once

// Small questions about one path: of the note file (through the document library's closed-note
// queries), of the disk, or of one library row. None changes anything. Paths are UTF-8 and
// compared exactly.

#include <cstdint>
#include <span>
#include <string>

#include "FileRecord/FileRecord.h"

namespace FileInfo {

// ---- Note file ----
bool isLocked(const std::string& path);  // logs "[CORE] isLocked()"
bool isLockedNoteFile(const std::string& path);
bool isValidNoteFile(const std::string& path);
int getNoteOrientation(const std::string& path);  // 1 landscape
// The page width a note is opened with for editing: 1920 landscape, 1080 portrait.
int getNoteOpenWidth(const std::string& path);
bool getNoteAppName(const std::string& path, std::string& name);
bool isFavorite(const std::string& path);
// isLocked and isFavorite together, from one open of the note file (a tile asks both). False,
// with both false, when the file does not open; logs what isLocked logs.
bool getLockAndFavorite(const std::string& path, bool& locked, bool& favorite);
// The stored cover kind; for kinds other than 4, 7 and 10 to 18 the cover picture is also
// extracted into the cache folder and its path given.
int getCoverImage(std::string& coverPath, const std::string& path);
// The same with the note's row already read (getFileRow): the kind is the row's CoverType, 0
// without a row (null).
int getCoverImageOfRow(std::string& coverPath, const std::string& path, const FileRecord* row);
// Whether the note opens with the password (through the note reader).
bool checkNotePassword(const std::string& path, const std::string& password);

// ---- Library rows ("the row of the path": exact path, any state; "live": deleted 0) ----
int getTemplateType(const std::string& path);
int getInnerNoteCount(const std::string& path);  // of the live row; 0 without one
int getLastModifiedPageIndex(const std::string& path);
bool hasVoiceRecord(const std::string& path);
bool isFileFromDB(const std::string& path);  // true unless the row is a folder
bool isScribletMemo(const std::string& path);
bool hasFixedCover(const std::string& path);  // cover kind 7
bool isNimbraSynced(const std::string& path);
bool getFolderPath(const std::string& path, std::string& folder);  // without the trailing "/"
int getPageIndexColor(const std::string& path, int32_t pageIndex);
bool getFileRecord(const std::string& path, FileRecord& record);  // the live row
// The row of the path, in any state (what getCoverImage, hasVoiceRecord and isNimbraSynced
// read), with only the given Files columns read; the record's other fields keep their
// defaults. For a caller that asks several of those questions about one note.
bool getFileRowColumns(const std::string& path, std::span<const int> columns, FileRecord& record);
bool getFileRecordByEvernoteNoteId(const std::string& noteId, FileRecord& record);
bool isFileInDb(const std::string& path);
bool getDeletedFileRecord(const std::string& path, DeletedFileRecord& record);
bool isInTrash(const std::string& path);
int64_t getLibraryPageCount();

// ---- Disk ----
// Seconds since 1970; 0 when the file cannot be opened for reading.
int64_t getFileModificationTime(const std::string& path);
// Gives a note written in a private temporary file (mkstemp makes it 0600) the permissions a
// copied note gets: 0644 under the process's umask. False when the file cannot be changed.
bool setNoteFileMode(const std::string& path);
// Seconds since 1970 of the folder at exactly this path; 0 when there is no folder there.
int64_t getFolderModificationTime(const std::string& path);
bool isKVXfile(const std::string& path);  // ends in ".kvx", any case
bool isFile(const std::string& path);     // a regular file

// ---- Paths ----
// Whether the path lies strictly below the folder (given without its trailing "/"), by whole
// components: "/a/Work2/n.kvx" is not below "/a/Work". An empty folder has nothing below it.
bool isBelowFolder(const std::string& path, const std::string& folder);

}  // namespace FileInfo
