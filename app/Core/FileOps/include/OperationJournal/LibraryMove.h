#pragma once

// Moving the whole library (the data folder) to another folder, whole or not at all. Every entry
// of the old folder goes, listed in the database or not; name clashes in the target are found
// before anything moves; a step that fails moves back what had moved; the rows follow only after
// the last disk step. The move is announced in the operation journal first, so a process killed
// half-way is finished by the next start's replay.
//
// Paths are UTF-8 with "/" separators and no trailing "/", compared exactly.

#include <functional>
#include <string>
#include <vector>

#include "OperationJournal/OperationJournal.h"

namespace FileOps {

enum class LibraryMoveResult {
    Moved,
    SameFolder,   // the target is the library itself: nothing to do
    Nested,       // one folder lies inside the other
    OwnFolder,    // the target lies inside or holds one of the program's own folders
    NameTooLong,  // a moved entry's path would pass the system's limits
    Clash,        // an entry of the library's name is already in the target
    NotAFolder,   // the target is something other than a folder, or the library is gone
    Failed,       // a disk or row step failed; everything is where it was
};

// The system's limits on the moved entries' paths.
constexpr size_t kMaxNameBytes = 255;
constexpr size_t kMaxPathBytes = 4095;

// Whether the one path lies inside the other, by whole components (or is it).
bool isSameOrBelow(const std::string& path, const std::string& folder);

// The program's own folders: its trash, downloads, caches, logs, installed files, the database's
// folder and the executable's folder.
std::vector<std::string> programOwnFolders();

// Whether the folder is or holds one of the own folders, by the paths as given and as their links
// resolve.
bool takesInOwnFolder(const std::string& folder, const std::vector<std::string>& ownFolders);
// Whether the folder is or lies inside one of the own folders, likewise.
bool liesInOwnFolder(const std::string& folder, const std::vector<std::string>& ownFolders);

// The checks made before anything moves. ownFolders: the program's folders (its trash,
// downloads, caches, the database's folder, its installed files), which the library must neither
// enter nor take in.
LibraryMoveResult checkLibraryMove(const std::string& from, const std::string& to,
                                   const std::vector<std::string>& ownFolders);

// Moves the library from `from` to `to` (made when missing). settle runs once the disk steps and
// the rows are done (the caller stores the new data folder there); a false answer from it moves
// everything back. The journal's record is dropped only after settle.
LibraryMoveResult moveLibrary(const std::string& from, const std::string& to,
                              const std::vector<std::string>& ownFolders, OperationJournal& journal,
                              const std::function<bool()>& settle);

// The replay of a move a killed process left: every entry still in `from` goes on to `to`
// (a copy that was not in place yet starts again; a source whose copy is in place is removed),
// then the rows. True when the library now lies in `to` whole.
bool finishLibraryMove(const std::string& from, const std::string& to);

}  // namespace FileOps
