#pragma once

// FileRowSteps: the steps of the file operations, run inside a change of the caller (the
// refreshes and the sync maintenance compose them). Each raises RowFailure when a database step
// fails.

#include <cstddef>
#include <functional>
#include <string>

#include "FileRecord/FileRecord.h"
#include "RowTransaction/RowTransaction.h"

namespace FileRowSteps {

// Rows of a path: live (deleted 0) or in any state; false when there is none.
bool liveRow(const std::string& path, FileRecord& record);
bool rowOf(const std::string& path, FileRecord& record);

// Purges the rows of a path (the Files row, then for a note its page, text and tag rows, its
// thumbnails after the commit).
void deleteComplete(RowTransaction& change, const std::string& path);
void retire(RowTransaction& change, const std::string& path);
// Drops the page rows of a path, their thumbnails (inside the thumbnail folder) after the
// commit; onPage hears the index and count of each page before its thumbnail is listed.
void dropPageRows(RowTransaction& change, const std::string& path,
                  const std::function<void(size_t, size_t)>& onPage = nullptr);
// Deletes the DeletedFiles rows of the trash path; true when there were some.
bool deleteTrashRecord(const std::string& path);

// The change order of a new folder: -1 when a live item of the folder has change order 0, else
// the number of its live items.
int folderChangeOrder(const std::string& folderPath);

// The change order of a new note: the number of live items directly in the folder.
int noteChangeOrder(const std::string& folderPath);

// Empties the cloud columns of a record.
void clearNimbraColumns(FileRecord& record);
void clearEvernoteColumns(FileRecord& record);

}  // namespace FileRowSteps
