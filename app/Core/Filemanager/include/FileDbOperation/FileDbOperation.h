#pragma once

// The library's file operations mirrored in its rows: after a note or folder was created,
// copied, moved, renamed, trashed, purged or restored on disk, these bring the rows of Files,
// DeletedFiles, PageInfo, TextInfo and TagInfo in line. Paths are the ones the disk operation
// used (UTF-8, "/" separators), compared exactly.
//
// Each operation is one transaction: readers and a crash see the rows before it or after it.
// Thumbnail copies made for new rows are removed when it fails; thumbnails of dropped rows are
// removed (inside the thumbnail folder only) once it has committed. A database failure gives 0
// and the thread's last error.

#include <string>

namespace FileDbOperation {

// Results.
constexpr int kDone = 1;
constexpr int kFailed = 0;
constexpr int kFolderNotFound = 3;

int fileCreated(const std::string& target);
int fileCopy(const std::string& source, const std::string& target);
int fileMove(const std::string& source, const std::string& target);
int fileRenamed(const std::string& source, const std::string& target);
int fileDeleted(const std::string& source, const std::string& trashPath);
int fileDeleteComplete(const std::string& path);
int fileRestored(const std::string& trashPath, const std::string& target);

int folderCreated(const std::string& target);
int folderCopy(const std::string& source, const std::string& target);
int folderMove(const std::string& source, const std::string& target);
int folderRenamed(const std::string& source, const std::string& target);
// The whole library moved from the data folder source to target: the rows of the folder itself
// and of everything below it, in one transaction.
int libraryMoved(const std::string& source, const std::string& target);
int folderDeleted(const std::string& source, const std::string& trashPath);
int folderDeleteComplete(const std::string& path);
int folderRestored(const std::string& trashPath, const std::string& target);

// Moves the row of a cloud-synchronised item to the first free placeholder path ("deleteItem",
// "deleteItem1", ...) as deleted, so that the sync can still report it, and drops its page, text
// and tag rows. 1, or 0 on failure.
int retireFileRecord(const std::string& path);
// Deletes the DeletedFiles rows of the trash path: 1 when there were some, else 0.
int deleteTrashRecord(const std::string& path);

}  // namespace FileDbOperation
