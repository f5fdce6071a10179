#include "OperationJournal/LibraryMove.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "AppPaths/AppPaths.h"
#include "DiskSteps/DiskSteps.h"
#include "FaultPoint/FaultPoint.h"
#include "FileDbOperation/FileDbOperation.h"
#include "FolderEntries/FolderEntries.h"
#include "orvi/Log.h"

namespace FileOps {

namespace {

constexpr const char* kLogPrefix = "[CORE] ";
// Deeper folders than this are not walked (a library is never that deep; a loop of bind
// mounts could be).
constexpr int kMaxDepth = 256;

std::string Child(const std::string& folder, const std::string& name) {
    return folder + "/" + name;
}

// The path with its links resolved; for a path that does not exist yet, its deepest existing
// folder resolved and the rest kept. The path itself when nothing resolves.
std::string Resolved(const std::string& path) {
    std::string rest;
    std::string head = path;
    for (int i = 0; i < kMaxDepth && !head.empty(); ++i) {
        char buffer[PATH_MAX];
        if (::realpath(head.c_str(), buffer) != nullptr) {
            std::string out(buffer);
            if (out == "/") out.clear();
            return out + rest;
        }
        const size_t slash = head.find_last_of('/');
        if (slash == std::string::npos) break;
        rest = head.substr(slash) + rest;
        head = head.substr(0, slash);
    }
    return path;
}

// Removes the entry and everything below it, links not followed. True when it is gone.
bool RemoveTree(const std::string& path, int depth = 0) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return removeFile(path);
    if (depth > kMaxDepth) return false;
    bool removed = true;
    for (const FolderEntry& entry : listFolder(path))
        removed = RemoveTree(entry.path, depth + 1) && removed;
    return removed && removeEmptyFolder(path);
}

// Writes a copy of the entry at the target (which must not exist): a file through copyFile, a
// folder made and filled, a link as a link, a FIFO as a FIFO. Anything else refuses.
bool CopyPlain(const std::string& source, const std::string& target, int depth) {
    struct stat st {};
    if (::lstat(source.c_str(), &st) != 0) return false;
    if (S_ISREG(st.st_mode)) return copyFile(source, target, false);
    if (S_ISDIR(st.st_mode)) {
        if (depth > kMaxDepth || !makeFolder(target)) return false;
        for (const FolderEntry& entry : listFolder(source))
            if (!CopyPlain(entry.path, Child(target, nameOf(entry.path)), depth + 1)) return false;
        return syncFolder(target);
    }
    if (S_ISLNK(st.st_mode)) {
        std::vector<char> text(static_cast<size_t>(PATH_MAX) + 1);
        const ssize_t got = ::readlink(source.c_str(), text.data(), text.size() - 1);
        if (got < 0 || static_cast<size_t>(got) >= text.size() - 1) return false;
        text[static_cast<size_t>(got)] = '\0';
        return ::symlink(text.data(), target.c_str()) == 0;
    }
    if (S_ISFIFO(st.st_mode)) return ::mkfifo(target.c_str(), st.st_mode & 07777) == 0;
    errno = EINVAL;
    return false;
}

// A copy across file systems that appears at the target only whole: a folder is built under
// the target's temporary name and renamed into place once filled.
bool CopyIntoPlace(const std::string& source, const std::string& target) {
    if (!isRealFolder(source)) return CopyPlain(source, target, 0);
    const std::string part = temporaryNameFor(target);
    if (!RemoveTree(part)) return false;
    if (!CopyPlain(source, part, 0) || !passFaultPoint("folder-copied")) {
        RemoveTree(part);
        return false;
    }
    // The part lies beside the target: one rename on one file system puts it in place.
    if (::renameat2(AT_FDCWD, part.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
        RemoveTree(part);
        return false;
    }
    syncFolder(folderOf(target));
    return true;
}

// Moves one entry: one rename, or across file systems a copy put in place and then the source
// removed. A source that cannot be removed after its copy is in place is left behind (logged):
// the entry is whole at the target.
bool MoveOne(const std::string& source, const std::string& target) {
    if (!passFaultPoint("entry-move")) {
        errno = EIO;
        return false;
    }
    switch (moveEntry(source, target, false)) {
        case MoveResult::Moved:
            return true;
        case MoveResult::CrossDevice:
            if (!CopyIntoPlace(source, target)) return false;
            passFaultPoint("entry-copied");
            if (!RemoveTree(source))
                ORVI_LOG(0, kLogPrefix, "moveLibrary() - left behind: %s", source.c_str());
            return true;
        case MoveResult::TargetExists:
        case MoveResult::Failed:
            return false;
    }
    return false;
}

// Whether a moved path would pass the limits: every entry below the folder, placed below the
// target.
bool PathsFit(const std::string& folder, const std::string& target, int depth) {
    if (depth > kMaxDepth) return false;
    for (const FolderEntry& entry : listFolder(folder)) {
        const std::string name = nameOf(entry.path);
        const std::string moved = Child(target, name);
        if (name.size() > kMaxNameBytes || moved.size() > kMaxPathBytes) return false;
        if (entry.folder && !PathsFit(entry.path, moved, depth + 1)) return false;
    }
    return true;
}

// Moves back, newest first, the entries that had moved.
void MoveBack(const std::vector<std::pair<std::string, std::string>>& moved) {
    for (auto it = moved.rbegin(); it != moved.rend(); ++it)
        if (!MoveOne(it->second, it->first))
            ORVI_LOG(0, kLogPrefix, "moveLibrary() - FAIL cannot move back %s", it->second.c_str());
}

}  // namespace

bool isSameOrBelow(const std::string& path, const std::string& folder) {
    if (folder.empty()) return !path.empty() && path.front() == '/';
    if (path.size() < folder.size() || path.compare(0, folder.size(), folder) != 0) return false;
    return path.size() == folder.size() || path[folder.size()] == '/' || folder.back() == '/';
}

std::vector<std::string> programOwnFolders() {
    const std::string database = getDatabasePath();
    std::vector<std::string> own = {getDeleteItemFolder(),
                                    getDownloadFolder(),
                                    getCacheFolder(),
                                    getThumbnailCacheFolder(),
                                    getLogFolder(),
                                    getProgramFolder(),
                                    database.substr(0, database.find_last_of('/'))};
    char executable[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", executable, sizeof executable - 1);
    if (n > 0) {
        const std::string program(executable, static_cast<size_t>(n));
        own.push_back(program.substr(0, program.find_last_of('/')));
    }
    return own;
}

bool takesInOwnFolder(const std::string& folder, const std::vector<std::string>& ownFolders) {
    const std::string realFolder = Resolved(folder);
    for (const std::string& own : ownFolders)
        if (!own.empty() &&
            (isSameOrBelow(own, folder) || isSameOrBelow(Resolved(own), realFolder)))
            return true;
    return false;
}

bool liesInOwnFolder(const std::string& folder, const std::vector<std::string>& ownFolders) {
    const std::string realFolder = Resolved(folder);
    for (const std::string& own : ownFolders)
        if (!own.empty() &&
            (isSameOrBelow(folder, own) || isSameOrBelow(realFolder, Resolved(own))))
            return true;
    return false;
}

LibraryMoveResult checkLibraryMove(const std::string& from, const std::string& to,
                                   const std::vector<std::string>& ownFolders) {
    if (from.empty() || to.empty() || to.front() != '/') return LibraryMoveResult::NotAFolder;
    if (from == to) return LibraryMoveResult::SameFolder;
    const std::string realFrom = Resolved(from);
    const std::string realTo = Resolved(to);
    if (realFrom == realTo) return LibraryMoveResult::SameFolder;
    if (isSameOrBelow(to, from) || isSameOrBelow(from, to) || isSameOrBelow(realTo, realFrom) ||
        isSameOrBelow(realFrom, realTo))
        return LibraryMoveResult::Nested;
    if (takesInOwnFolder(to, ownFolders) || liesInOwnFolder(to, ownFolders))
        return LibraryMoveResult::OwnFolder;
    if (!isRealFolder(from)) return LibraryMoveResult::NotAFolder;
    if (entryExists(to) && !isRealFolder(to)) return LibraryMoveResult::NotAFolder;
    if (nameOf(to).size() > kMaxNameBytes || to.size() > kMaxPathBytes || !PathsFit(from, to, 0))
        return LibraryMoveResult::NameTooLong;
    for (const FolderEntry& entry : listFolder(from))
        if (entryExists(Child(to, nameOf(entry.path)))) return LibraryMoveResult::Clash;
    return LibraryMoveResult::Moved;
}

LibraryMoveResult moveLibrary(const std::string& from, const std::string& to,
                              const std::vector<std::string>& ownFolders, OperationJournal& journal,
                              const std::function<bool()>& settle) {
    ORVI_LOG(0, kLogPrefix, "moveLibrary()");
    const LibraryMoveResult check = checkLibraryMove(from, to, ownFolders);
    if (check != LibraryMoveResult::Moved) return check;
    const uint64_t id = journal.append(OperationJournal::Kind::LibraryMove, from, to);
    if (id == 0) return LibraryMoveResult::Failed;
    auto fail = [&] {
        journal.drop(id);
        return LibraryMoveResult::Failed;
    };

    // An empty or missing target takes the whole folder in one rename when it can.
    bool whole = false;
    const bool targetWasThere = isRealFolder(to);
    if (!targetWasThere || listFolder(to).empty()) {
        if (targetWasThere && !removeEmptyFolder(to)) return fail();
        switch (moveEntry(from, to, false)) {
            case MoveResult::Moved:
                whole = true;
                break;
            case MoveResult::CrossDevice:
                break;
            case MoveResult::TargetExists:
            case MoveResult::Failed:
                if (targetWasThere) makeFolder(to);
                return fail();
        }
    }
    std::vector<std::pair<std::string, std::string>> moved;
    bool madeTarget = false;
    // Puts the disk back as it was before the move.
    auto diskBack = [&] {
        if (whole) {
            moveEntry(to, from, false);
            if (targetWasThere) makeFolder(to);
        } else {
            if (!isRealFolder(from)) makeFolder(from);
            MoveBack(moved);
            if (madeTarget) removeEmptyFolder(to);
        }
    };
    auto undo = [&] {
        diskBack();
        return fail();
    };
    if (!whole) {
        if (!isRealFolder(to)) {
            if (!makeFolder(to)) return fail();
            madeTarget = true;
        }
        for (const FolderEntry& entry : listFolder(from)) {
            const std::string target = Child(to, nameOf(entry.path));
            if (!MoveOne(entry.path, target)) {
                ORVI_LOG(0, kLogPrefix, "moveLibrary() - FAIL %s (errno %d)", entry.path.c_str(),
                         errno);
                return undo();
            }
            moved.emplace_back(entry.path, target);
        }
        if (!removeEmptyFolder(from))
            ORVI_LOG(0, kLogPrefix, "moveLibrary() - the old folder stays: %s", from.c_str());
    }
    passFaultPoint("library-moved");
    if (FileDbOperation::libraryMoved(from, to) != FileDbOperation::kDone) return undo();
    passFaultPoint("rows-committed");
    if (settle && !settle()) {
        // The rows follow the disk back.
        diskBack();
        FileDbOperation::libraryMoved(to, from);
        return fail();
    }
    passFaultPoint("settled");
    journal.drop(id);
    return LibraryMoveResult::Moved;
}

bool finishLibraryMove(const std::string& from, const std::string& to) {
    ORVI_LOG(0, kLogPrefix, "finishLibraryMove()");
    if (isRealFolder(from)) {
        if (!isRealFolder(to) && !makeFolder(to)) return false;
        for (const FolderEntry& entry : listFolder(from)) {
            const std::string target = Child(to, nameOf(entry.path));
            // A copy in place is whole: what is left of its source goes.
            if (entryExists(target)) {
                RemoveTree(entry.path);
                continue;
            }
            RemoveTree(temporaryNameFor(target));
            if (!MoveOne(entry.path, target)) {
                ORVI_LOG(0, kLogPrefix, "finishLibraryMove() - FAIL %s", entry.path.c_str());
                return false;
            }
        }
        removeEmptyFolder(from);
    } else if (!isRealFolder(to)) {
        return false;
    }
    return FileDbOperation::libraryMoved(from, to) == FileDbOperation::kDone;
}

}  // namespace FileOps
