#pragma once

// The recycle bin's steps as the journal replays them, and the row steps they share with the
// bin's operations. A bin step is only ever taken between the data folder and the bin folder:
// a record naming anything else is left alone.

#include <string>

#include "OperationJournal/OperationJournal.h"

namespace FileOps {

struct BinReplay {
    int rowSteps = 0;
    int failed = 0;
    int removedSources = 0;
    int removedTargets = 0;
};

// Brings the disk and the rows of one bin record to one state (the disk is the truth).
BinReplay replayBinRecord(const OperationJournal::Record& record);

// Whether the path lies strictly below the folder, without "." or ".." components, and no entry
// from the folder down to it (the path itself included) is a link.
bool isInsideWithoutLinks(const std::string& path, const std::string& folder);

// The rows of a folder that moved whole from `from` to `to` follow it entry by entry: into the
// bin (fileDeleted, folderDeleted) or back (fileRestored, folderRestored), the folder's own row
// first. pendingOnly: only entries whose rows have not followed yet (the replay). The number of
// row steps that failed.
int followFolderRows(const std::string& from, const std::string& to, bool toBin, bool pendingOnly,
                     BinReplay* counts = nullptr);

// Removes a bin entry's rows for good: a cloud-synchronised row is retired (sync still deletes
// it on the server), any other dropped; then its recycle-bin row.
bool dropBinRows(const std::string& path, bool folder);

// Drops the live rows of a note that is replaced (retired when synchronised).
bool dropLiveRows(const std::string& path);

}  // namespace FileOps
