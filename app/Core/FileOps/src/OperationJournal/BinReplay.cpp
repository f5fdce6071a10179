/*
 * Settles one recycle bin record against the disk and the database rows. replayBinRecord first
 * checks that the record's paths lie in the data folder and the bin folder as its kind requires,
 * then hands it to the replay routine for that kind. Each routine looks at what is on disk at
 * source and target, asks FileInfo which side the rows are on, and then moves rows or removes a
 * leftover. Results are gathered in one BinReplay passed along by reference.
 */
#include "BinReplay.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "DiskSteps/DiskSteps.h"
#include "FileDbOperation/FileDbOperation.h"
#include "FileInfo/FileInfo.h"
#include "LibraryContext/ProgramPaths.h"
#include "orvi/Log.h"

namespace FileOps {

namespace {

constexpr const char* kReplayLogPrefix = "[CORE] ";

bool BinRowsOk(int result) {
    return result == FileDbOperation::kDone;
}

// The names in a folder in name order, "." and ".." left out.
std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    // A folder that cannot be opened gives the same empty list as a folder with nothing in it.
    if (dir == nullptr) return names;
    while (const dirent* item = ::readdir(dir)) {
        const std::string name = item->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    // readdir promises no order, so sorting keeps the order of the row steps the same from run to
    // run.
    std::sort(names.begin(), names.end());
    return names;
}

bool IsEmptyFolder(const std::string& path) {
    return isRealFolder(path) && FolderNames(path).empty();
}

// A failed step counts in both fields, so failed stays at or below rowSteps.
void Tally(BinReplay& counts, bool ok) {
    ++counts.rowSteps;
    if (!ok) ++counts.failed;
}

// The rows of one entry of a folder moved whole.
bool FollowEntry(const std::string& from, const std::string& to, bool folder, bool toBin,
                 bool pendingOnly) {
    if (toBin) {
        // A live row still at the old path means this entry has not followed yet. An entry without
        // one is skipped with true, so the caller tallies it as a step that went well.
        if (pendingOnly && !FileInfo::isFileInDb(from)) return true;
        return BinRowsOk(folder ? FileDbOperation::folderDeleted(from, to)
                                : FileDbOperation::fileDeleted(from, to));
    }
    // On the way back the old path is the bin's, so the question is put to the recycle-bin rows
    // instead of the live ones.
    if (pendingOnly && !FileInfo::isInTrash(from)) return true;
    return BinRowsOk(folder ? FileDbOperation::folderRestored(from, to)
                            : FileDbOperation::fileRestored(from, to));
}

// The target decides first. If it is neither a real folder nor a regular file, the item did not
// reach the bin, and source and rows are left as they are.
void ReplayToBin(const OperationJournal::Record& record, BinReplay& counts) {
    const std::string& source = record.source;
    const std::string& target = record.target;
    if (isRealFolder(target)) {
        if (!entryExists(source)) {
            // Moved whole: the rows that had not followed yet follow now.
            followFolderRows(source, target, true, true, &counts);
            return;
        }
        if (!isRealFolder(source)) return;
        // Moved item by item: a bin folder that received nothing goes again.
        if (IsEmptyFolder(target) && !FileInfo::isInTrash(target)) {
            if (removeEmptyFolder(target)) ++counts.removedTargets;
            return;
        }
        // Both folders exist, so the items were moved one by one. The folder's row follows only if
        // it is still at the source and the bin has none.
        if (FileInfo::isFileInDb(source) && !FileInfo::isInTrash(target))
            Tally(counts, BinRowsOk(FileDbOperation::folderDeleted(source, target)));
        // Asked again because the step above may just have changed the answer. Without a live row,
        // a source that still holds entries would be a folder on disk that the database does not
        // know.
        if (!FileInfo::isFileInDb(source)) {
            // What stayed behind keeps its folder with a fresh row; an emptied one goes.
            if (IsEmptyFolder(source)) {
                if (removeEmptyFolder(source)) ++counts.removedSources;
            } else {
                Tally(counts, BinRowsOk(FileDbOperation::folderCreated(source)));
            }
        }
        return;
    }
    if (!isRegularFile(target)) return;
    if (!entryExists(source)) {
        // The file has already moved and only its row is behind. Without a live row at the source
        // there is nothing left to do.
        if (FileInfo::isFileInDb(source))
            Tally(counts, BinRowsOk(FileDbOperation::fileDeleted(source, target)));
        return;
    }
    // A copy across file systems: the rows say whether the move had committed.
    if (isRegularFile(source) && sameBytes(source, target)) {
        // A bin row and no live row mean the move had committed, so the source is the leftover. No
        // bin row means it had not, so the copy in the bin goes. With both rows present, neither
        // file is touched.
        if (FileInfo::isInTrash(target) && !FileInfo::isFileInDb(source)) {
            if (removeFile(source)) ++counts.removedSources;
        } else if (!FileInfo::isInTrash(target)) {
            if (removeFile(target)) ++counts.removedTargets;
        }
    }
}

// The mirror of ReplayToBin: here the record's source is the bin path and its target the place the
// item came from.
void ReplayRestore(const OperationJournal::Record& record, BinReplay& counts) {
    const std::string& bin = record.source;
    const std::string& origin = record.target;
    if (isRealFolder(origin)) {
        if (!entryExists(bin)) {
            followFolderRows(bin, origin, false, true, &counts);
            return;
        }
        if (!isRealFolder(bin)) return;
        // An empty bin folder has given back its items, so its row is settled before the folder
        // goes. If the origin already has a live row, the bin's rows are dropped instead of being
        // restored onto it.
        if (IsEmptyFolder(bin)) {
            if (FileInfo::isInTrash(bin)) {
                if (!FileInfo::isFileInDb(origin))
                    Tally(counts, BinRowsOk(FileDbOperation::folderRestored(bin, origin)));
                else
                    Tally(counts, dropBinRows(bin, true));
            }
            if (removeEmptyFolder(bin)) ++counts.removedSources;
        } else if (!FileInfo::isFileInDb(origin)) {
            // Items remain in the bin, so the bin folder keeps its rows and the origin gets a row
            // of its own.
            Tally(counts, BinRowsOk(FileDbOperation::folderCreated(origin)));
        }
        return;
    }
    if (!isRegularFile(origin)) return;
    const bool binThere = entryExists(bin);
    // With different bytes the origin is some other note, not a copy of this one, so both files
    // and their rows stay.
    if (binThere && !(isRegularFile(bin) && sameBytes(bin, origin))) return;
    // The origin holds the bin's note: the restore is carried to its end.
    if (FileInfo::isInTrash(bin)) {
        // The rows of the note being replaced must go before the bin's rows take over the same
        // path.
        if (FileInfo::isFileInDb(origin)) Tally(counts, dropLiveRows(origin));
        Tally(counts, BinRowsOk(FileDbOperation::fileRestored(bin, origin)));
    }
    // Asked again on purpose: if fileRestored left the recycle-bin row in place, the file it names
    // must stay too.
    if (binThere && !FileInfo::isInTrash(bin) && removeFile(bin)) ++counts.removedSources;
}

void ReplayEmpty(const OperationJournal::Record& record, BinReplay& counts) {
    const std::string& path = record.source;
    const bool folder = isRealFolder(path);
    if (isRegularFile(path) && removeFile(path)) ++counts.removedTargets;
    Tally(counts, dropBinRows(path, folder));
    if (folder && IsEmptyFolder(path) && removeEmptyFolder(path)) ++counts.removedTargets;
}

}  // namespace

bool isInsideWithoutLinks(const std::string& path, const std::string& folder) {
    // The path needs a slash and at least one more character after the folder. The slash test
    // keeps "/data2/x" from passing as inside "/data".
    if (folder.empty() || path.size() <= folder.size() + 1 ||
        path.compare(0, folder.size(), folder) != 0 || path[folder.size()] != '/')
        return false;
    std::string walked = folder;
    size_t at = folder.size() + 1;
    // The "<=" gives a trailing slash one more round. For "/d/a/" below "/d", at goes from 3 to 5,
    // the path's size, the part is empty and the path is refused.
    while (at <= path.size()) {
        size_t slash = path.find('/', at);
        if (slash == std::string::npos) slash = path.size();
        const std::string part = path.substr(at, slash - at);
        if (part.empty() || part == "." || part == "..") return false;
        walked += "/" + part;
        struct stat st {};
        // lstat looks at the link itself, where stat would follow it. A component that does not
        // exist passes, since a replayed record often names a side that is already gone.
        if (::lstat(walked.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return false;
        at = slash + 1;
    }
    return true;
}

int followFolderRows(const std::string& from, const std::string& to, bool toBin, bool pendingOnly,
                     BinReplay* counts) {
    int failed = 0;
    // Counts each entry twice over: in the caller's tally, if there is one, and in the number
    // returned.
    auto step = [&](const std::string& a, const std::string& b, bool folder) {
        const bool ok = FollowEntry(a, b, folder, toBin, pendingOnly);
        if (counts) Tally(*counts, ok);
        if (!ok) ++failed;
    };
    step(from, to, true);
    // Depth first below the folder, in name order; links and other entries have no rows.
    std::vector<std::string> stack{std::string()};
    // The walk reads the folder at `to`, where the entries now lie; paths under `from` are only
    // built as names for the rows. The first relative path is empty, so it stands for the folder
    // itself.
    while (!stack.empty()) {
        const std::string relative = stack.back();
        stack.pop_back();
        const std::vector<std::string> names = FolderNames(to + relative);
        // Going backwards puts the first name on top of the stack: with subfolders a and b, b is
        // pushed first and a is entered first. A subfolder's row step comes before its push, so a
        // parent's row precedes those below it.
        for (auto it = names.rbegin(); it != names.rend(); ++it) {
            const std::string sub = relative + "/" + *it;
            if (isRealFolder(to + sub)) {
                step(from + sub, to + sub, true);
                stack.push_back(sub);
            } else if (isRegularFile(to + sub) && FileInfo::isKVXfile(sub)) {
                step(from + sub, to + sub, false);
            }
        }
    }
    return failed;
}

bool dropBinRows(const std::string& path, bool folder) {
    bool ok = true;
    if (FileInfo::isNimbraSynced(path))
        ok = BinRowsOk(FileDbOperation::retireFileRecord(path));
    else
        ok = BinRowsOk(folder ? FileDbOperation::folderDeleteComplete(path)
                              : FileDbOperation::fileDeleteComplete(path));
    // Done whichever branch ran; the answer returned speaks only for the step before it.
    FileDbOperation::deleteTrashRecord(path);
    return ok;
}

bool dropLiveRows(const std::string& path) {
    if (FileInfo::isNimbraSynced(path)) return BinRowsOk(FileDbOperation::retireFileRecord(path));
    return BinRowsOk(FileDbOperation::fileDeleteComplete(path));
}

BinReplay replayBinRecord(const OperationJournal::Record& record) {
    BinReplay counts;
    // Kept in a local because data and bin refer into it.
    const ProgramPaths paths = programPaths();
    const std::string& data = paths.dataRoot;
    const std::string& bin = paths.trashFolder;
    bool inside = false;
    switch (record.kind) {
        case OperationJournal::Kind::BinStep:
            inside = isInsideWithoutLinks(record.source, data) &&
                     isInsideWithoutLinks(record.target, bin);
            if (inside) ReplayToBin(record, counts);
            break;
        case OperationJournal::Kind::BinRestore:
            inside = isInsideWithoutLinks(record.source, bin) &&
                     isInsideWithoutLinks(record.target, data);
            if (inside) ReplayRestore(record, counts);
            break;
        case OperationJournal::Kind::BinEmpty:
            // Emptying has one path only, so the target is not checked.
            inside = isInsideWithoutLinks(record.source, bin);
            if (inside) ReplayEmpty(record, counts);
            break;
        // Any other kind leaves inside false and ends in the log line below, with all counts at
        // zero.
        default:
            break;
    }
    if (!inside)
        ORVI_LOG(0, kReplayLogPrefix, "replayBinRecord() - FAIL outside the library: %s -> %s",
                 record.source.c_str(), record.target.c_str());
    return counts;
}

}  // namespace FileOps
