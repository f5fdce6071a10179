#include "RecycleBin/RecycleBin.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "DiskSteps/DiskSteps.h"
#include "FaultPoint/FaultPoint.h"
#include "FileDbOperation/FileDbOperation.h"
#include "FileInfo/FileInfo.h"
#include "FolderEntries/FolderEntries.h"
#include "FolderFileList/FolderFileList.h"
#include "LibraryContext/ProgramPaths.h"
#include "OperationJournal/BinReplay.h"
#include "orvi/Log.h"

namespace FileOps {

namespace {

constexpr const char* kBinLogPrefix = "[APP] ";
constexpr int kMaxBinNumber = 10000;

using Kind = OperationJournal::Kind;

bool RowsOk(int result) {
    return result == FileDbOperation::kDone;
}

void Log(const char* what) {
    ORVI_LOG(1, kBinLogPrefix, "%s", what);
}

std::string Stem(const std::string& path) {
    const std::string name = nameOf(path);
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// The locked notes below the folder in the order the folder is walked.
void LockedNotes(const std::string& folder, std::vector<std::string>& out) {
    for (const FolderEntry& entry : listFolder(folder)) {
        if (entry.file && FileInfo::isKVXfile(entry.path) && FileInfo::isLocked(entry.path))
            out.push_back(entry.path);
        else if (entry.folder)
            LockedNotes(entry.path, out);
    }
}

// Removes the folders made in the bin that received nothing, deepest first.
void RemoveEmptyTree(const std::string& folder) {
    for (const FolderEntry& entry : listFolder(folder))
        if (entry.folder) RemoveEmptyTree(entry.path);
    removeEmptyFolder(folder);
}

bool IsProtected(const std::string& path, const ProgramPaths& paths) {
    return path == paths.dataRoot || path == paths.trashFolder || path == paths.scribletFolder;
}

bool ValidName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

}  // namespace

RecycleBin::RecycleBin(RecycleBinHost& host, OperationJournal& journal)
    : m_host(host), m_journal(journal) {}

std::string RecycleBin::numberedBinPath(const std::string& path, bool file, int n) {
    if (n <= 0) return path;
    const std::string suffix = "_" + std::to_string(n);
    if (!file) return path + suffix;
    const std::string folder = folderOf(path);
    const std::string name = nameOf(path);
    const size_t dot = name.find_last_of('.');
    const std::string numbered =
        dot == std::string::npos ? name + suffix : name.substr(0, dot) + suffix + name.substr(dot);
    return (folder.empty() ? std::string() : folder + "/") + numbered;
}

RecycleBin::Counts RecycleBin::count(const std::vector<std::string>& paths) {
    Counts counts;
    for (const std::string& path : paths) {
        struct stat st {};
        if (path.empty() || ::lstat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode))
            ++counts.folders;
        else if (FileInfo::isScribletMemo(path))
            ++counts.scriblets;
        else
            ++counts.notes;
    }
    return counts;
}

bool RecycleBin::askUnlocked(const std::string& path) {
    Log("Check m_Password()");
    for (;;) {
        switch (m_host.askPassword(path, Stem(path))) {
            case PasswordAnswer::Right:
                return true;
            case PasswordAnswer::Cancel:
                return false;
            case PasswordAnswer::Wrong:
                break;
        }
    }
}

// ---- Into the bin -------------------------------------------------------------------------------

RecycleBin::Result RecycleBin::deleteItems(const std::vector<std::string>& paths) {
    Log("OnDeleteEvent()");
    Result result;
    if (paths.empty()) return result;
    const ProgramPaths places = programPaths();
    if (IsProtected(paths.front(), places)) return result;
    if (paths.size() == 1) {
        const std::string& only = paths.front();
        if (m_host.isNoteOpen(only)) {
            Log("Check Opened Note()");
            m_host.showMessage(kMessageNoteOpen, messageText(kMessageNoteOpen));
            return result;
        }
        if (isRealFolder(only) && m_host.hasOpenNoteInFolder(only)) {
            m_host.showMessage(kMessageFolderNoteOpen, messageText(kMessageFolderNoteOpen));
            return result;
        }
        if (isRegularFile(only) && FileInfo::isKVXfile(only) && FileInfo::isLocked(only) &&
            !askUnlocked(only))
            return result;
    }
    m_host.setWaitCursor(true);
    Log("DeleteMessage()");
    const Counts counts = count(paths);
    const bool confirmed =
        m_host.confirm(kConfirmDelete, counts.notes, counts.folders, counts.scriblets);
    if (!confirmed) {
        m_host.setWaitCursor(false);
        return result;
    }
    result.ran = true;
    m_host.clearIgnoreList();
    for (const std::string& path : paths) {
        if (IsProtected(path, places) || !isInsideWithoutLinks(path, places.dataRoot)) continue;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            // Gone before the delete: only its stale rows go.
            if (FileInfo::isKVXfile(path))
                FileDbOperation::fileDeleteComplete(path);
            else
                FileDbOperation::folderDeleteComplete(path);
            ++result.changed;
            continue;
        }
        // An open note, or a folder holding one, stays under its editor.
        if ((S_ISREG(st.st_mode) && m_host.isNoteOpen(path)) ||
            (S_ISDIR(st.st_mode) && m_host.hasOpenNoteInFolder(path))) {
            result.kept.push_back(path);
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            deleteFolder(path, result);
        } else if (S_ISREG(st.st_mode)) {
            if (moveFileToBin(path, places.trashFolder))
                ++result.changed;
            else
                result.kept.push_back(path);
        }
    }
    m_host.clearIgnoreList();
    m_host.setWaitCursor(false);
    if (!result.kept.empty()) {
        std::string text = messageText(kMessageNoteOpen);
        for (const std::string& path : result.kept) text += "\n" + nameOf(path);
        m_host.showMessage(kMessageNoteOpen, text);
    }
    return result;
}

bool RecycleBin::moveFileToBin(const std::string& source, const std::string& binFolder) {
    const bool rows = FileInfo::isFileInDb(source);
    const std::string first = binFolder + "/" + nameOf(source);
    for (int n = 0; n <= kMaxBinNumber; ++n) {
        const std::string target = numberedBinPath(first, true, n);
        const uint64_t id = m_journal.append(Kind::BinStep, source, target);
        if (id == 0) return false;
        m_host.addIgnorePath(source);
        const MoveResult moved = moveEntry(source, target, false);
        if (moved == MoveResult::TargetExists) {
            m_journal.drop(id);
            continue;
        }
        if (moved == MoveResult::Failed) {
            m_journal.drop(id);
            return false;
        }
        if (moved == MoveResult::CrossDevice) {
            // The bin's copy is placed and its rows committed before the original goes.
            if (!copyFile(source, target, false)) {
                const bool taken = errno == EEXIST;
                m_journal.drop(id);
                if (taken) continue;
                return false;
            }
            if (rows && !RowsOk(FileDbOperation::fileDeleted(source, target))) return true;
            passFaultPoint("rows-committed");
            removeFile(source);
            passFaultPoint("source-removed");
            m_journal.drop(id);
            return true;
        }
        // A row step that fails leaves the record for the next start to answer.
        if (rows && !RowsOk(FileDbOperation::fileDeleted(source, target))) return true;
        passFaultPoint("rows-committed");
        m_journal.drop(id);
        return true;
    }
    return false;
}

void RecycleBin::deleteFolder(const std::string& source, Result& result) {
    const std::string first = programPaths().trashFolder + "/" + nameOf(source);
    // The locked notes are asked first; a cancelled one stays with the folders above it.
    std::vector<std::string> locked;
    LockedNotes(source, locked);
    m_cancelled.clear();
    for (const std::string& note : locked)
        if (!askUnlocked(note)) m_cancelled.push_back(note);
    bool crossDevice = false;
    if (m_cancelled.empty()) {
        for (int n = 0; n <= kMaxBinNumber; ++n) {
            const std::string target = numberedBinPath(first, false, n);
            const uint64_t id = m_journal.append(Kind::BinStep, source, target);
            if (id == 0) break;
            m_host.addIgnorePath(source);
            const MoveResult moved = moveEntry(source, target, false);
            if (moved == MoveResult::TargetExists) {
                m_journal.drop(id);
                continue;
            }
            if (moved == MoveResult::Moved) {
                // The rows follow item by item; one that fails leaves the record.
                if (followFolderRows(source, target, true, false) != 0) {
                    ++result.changed;
                    return;
                }
                passFaultPoint("rows-committed");
                m_journal.drop(id);
                ++result.changed;
                return;
            }
            m_journal.drop(id);
            crossDevice = moved == MoveResult::CrossDevice;
            break;
        }
        if (!crossDevice) {
            result.kept.push_back(source);
            return;
        }
    }
    // Item by item: what is kept stays in its folder, everything else goes to the bin folder.
    std::string binFolder;
    uint64_t id = 0;
    for (int n = 0; n <= kMaxBinNumber && binFolder.empty(); ++n) {
        const std::string target = numberedBinPath(first, false, n);
        id = m_journal.append(Kind::BinStep, source, target);
        if (id == 0) break;
        if (makeFolder(target)) {
            binFolder = target;
            break;
        }
        const bool taken = errno == EEXIST;
        m_journal.drop(id);
        id = 0;
        if (!taken) break;
    }
    if (binFolder.empty()) {
        result.kept.push_back(source);
        return;
    }
    m_host.addIgnorePath(source);
    int moved = 0;
    const bool left = moveFolderContents(source, binFolder, moved);
    result.changed += moved;
    if (!left || moved > 0) {
        FileDbOperation::folderDeleted(source, binFolder);
        ++result.changed;
        if (left || !removeEmptyFolder(source)) FileDbOperation::folderCreated(source);
    } else {
        RemoveEmptyTree(binFolder);
    }
    passFaultPoint("rows-committed");
    m_journal.drop(id);
}

bool RecycleBin::moveFolderContents(const std::string& source, const std::string& binFolder,
                                    int& moved) {
    Log("DeleteFolder()");
    bool left = false;
    for (const FolderEntry& entry : listFolder(source)) {
        if (entry.file) {
            if (std::find(m_cancelled.begin(), m_cancelled.end(), entry.path) !=
                m_cancelled.end()) {
                left = true;
                continue;
            }
            const bool note = FileInfo::isKVXfile(entry.path);
            if (!moveFileToBin(entry.path, binFolder)) {
                left = true;  // the disk refused: the note stays whole where it was
                continue;
            }
            if (note) ++moved;
        } else if (entry.folder) {
            const std::string sub = binFolder + "/" + nameOf(entry.path);
            const uint64_t id = m_journal.append(Kind::BinStep, entry.path, sub);
            if (id == 0 || !makeFolder(sub)) {
                if (id != 0) m_journal.drop(id);
                left = true;
                continue;
            }
            m_host.addIgnorePath(entry.path);
            int subMoved = 0;
            const bool subLeft = moveFolderContents(entry.path, sub, subMoved);
            left = left || subLeft;
            FileDbOperation::folderDeleted(entry.path, sub);
            if (subLeft || !removeEmptyFolder(entry.path)) {
                FileDbOperation::folderCreated(entry.path);
                left = true;
            }
            passFaultPoint("rows-committed");
            m_journal.drop(id);
            ++moved;
        } else {
            left = true;  // a link or another entry stays, and with it its folder
        }
    }
    return left;
}

// ---- Empty --------------------------------------------------------------------------------------

std::vector<std::string> RecycleBin::binEntries(const std::string& folder) const {
    std::vector<std::string> paths;
    FolderFileList list;
    std::vector<const FileRecord*> rows;
    if (!list.construct(folder) || !list.listTrash(rows, FolderFileList::kSortByName, false))
        return paths;
    const std::string bin = programPaths().trashFolder;
    for (const FileRecord* row : rows)
        if (row && folderOf(row->path) == folder && isInsideWithoutLinks(row->path, bin))
            paths.push_back(row->path);
    return paths;
}

RecycleBin::Result RecycleBin::emptyItems(const std::vector<std::string>& binPaths,
                                          bool everything) {
    Log("OnDeleteEmpty()");
    Result result;
    const std::string bin = programPaths().trashFolder;
    const std::vector<std::string> list = everything ? binEntries(bin) : binPaths;
    bool confirmed = false;
    if (everything) {
        confirmed = m_host.confirm(kConfirmEmptyAll, 0, 0, 0);
    } else {
        const Counts counts = count(list);
        if (counts.none()) return result;
        confirmed = m_host.confirm(kConfirmEmpty, counts.notes, counts.folders, counts.scriblets);
    }
    if (!confirmed) return result;
    result.ran = true;
    m_host.setWaitCursor(true);
    for (const std::string& path : list) {
        if (!isInsideWithoutLinks(path, bin)) {
            result.kept.push_back(path);
            continue;
        }
        if (isRealFolder(path)) {
            emptyFolder(path);
            ++result.changed;
        } else if (isRegularFile(path)) {
            emptyFile(path);
            ++result.changed;
        }
    }
    m_host.setWaitCursor(false);
    return result;
}

void RecycleBin::emptyFile(const std::string& path) {
    Log("EmptyFile()");
    const uint64_t id = m_journal.append(Kind::BinEmpty, path, std::string());
    if (id == 0) return;
    dropBinRows(path, false);
    passFaultPoint("rows-committed");
    removeFile(path);
    passFaultPoint("source-removed");
    m_journal.drop(id);
}

void RecycleBin::emptyFolder(const std::string& folder) {
    Log("EmptyFolder()");
    for (const std::string& entry : binEntries(folder)) {
        if (isRealFolder(entry))
            emptyFolder(entry);
        else if (isRegularFile(entry))
            emptyFile(entry);
    }
    const uint64_t id = m_journal.append(Kind::BinEmpty, folder, std::string());
    if (id == 0) return;
    dropBinRows(folder, true);
    passFaultPoint("rows-committed");
    // Files without rows are not touched: such a folder stays on disk.
    removeEmptyFolder(folder);
    m_journal.drop(id);
}

// ---- Restore ------------------------------------------------------------------------------------

RecycleBin::Result RecycleBin::restoreItems(const std::vector<std::string>& binPaths,
                                            bool everything) {
    Log("OnDeleteRestore()");
    Result result;
    const std::string bin = programPaths().trashFolder;
    const std::vector<std::string> list = everything ? binEntries(bin) : binPaths;
    bool confirmed = false;
    if (everything) {
        confirmed = m_host.confirm(kConfirmRestoreAll, 0, 0, 0);
    } else {
        const Counts counts = count(list);
        confirmed = m_host.confirm(kConfirmRestore, counts.notes, counts.folders, counts.scriblets);
    }
    if (!confirmed) return result;
    result.ran = true;
    m_host.setWaitCursor(true);
    m_host.clearIgnoreList();
    m_restoreItemCount = static_cast<int>(list.size());
    for (const std::string& path : list) {
        int left = 1;
        if (isInsideWithoutLinks(path, bin)) {
            if (isRealFolder(path))
                left = restoreFolder(path, std::string());
            else if (isRegularFile(path))
                left = restoreFile(path, std::string(), false);
        }
        if (left == 0)
            ++result.changed;
        else
            result.kept.push_back(path);
    }
    m_overwriteAll = false;
    m_skipAll = false;
    m_restoreItemCount = 0;
    m_host.clearIgnoreList();
    m_host.setWaitCursor(false);
    return result;
}

std::string RecycleBin::originOf(const DeletedFileRecord& record, const std::string& binPath,
                                 const std::string& targetFolder) const {
    const std::string data = programPaths().dataRoot;
    std::string name = ValidName(record.originName) ? record.originName : nameOf(record.originPath);
    if (!ValidName(name)) name = nameOf(binPath);
    if (!targetFolder.empty()) return targetFolder + "/" + name;
    // An origin outside the data folder (or through a link) restores into the data folder.
    if (isInsideWithoutLinks(record.originPath, data) && nameOf(record.originPath) == name)
        return record.originPath;
    return data + "/" + name;
}

bool RecycleBin::makeFolders(const std::string& folder) {
    const std::string data = programPaths().dataRoot;
    if (folder == data) return isRealFolder(data);
    if (!isInsideWithoutLinks(folder, data)) return false;
    size_t at = data.size() + 1;
    while (at <= folder.size()) {
        size_t slash = folder.find('/', at);
        if (slash == std::string::npos) slash = folder.size();
        const std::string prefix = folder.substr(0, slash);
        if (!entryExists(prefix)) {
            const uint64_t id = m_journal.append(Kind::FolderCreate, std::string(), prefix);
            if (id == 0) return false;
            m_host.addIgnorePath(prefix);
            if (!makeFolder(prefix)) {
                m_journal.drop(id);
                return false;
            }
            if (RowsOk(FileDbOperation::folderCreated(prefix))) m_journal.drop(id);
        } else if (!isRealFolder(prefix)) {
            return false;  // a file stands where the folder was
        }
        at = slash + 1;
    }
    return true;
}

int RecycleBin::restoreFile(const std::string& binPath, const std::string& targetFolder,
                            bool inFolder) {
    Log("RestoreFile()");
    DeletedFileRecord record;
    if (!FileInfo::getDeletedFileRecord(binPath, record)) return 1;
    std::string origin = originOf(record, binPath, targetFolder);
    if (!entryExists(origin) && !makeFolders(folderOf(origin))) {
        // The origin's folder cannot be made (a file stands there): into the data folder.
        if (!targetFolder.empty()) return 1;
        origin = programPaths().dataRoot + "/" + nameOf(origin);
    }
    bool replace = false;
    if (entryExists(origin)) {
        if (!isRegularFile(origin) || m_host.isNoteOpen(origin)) return 1;
        if (m_overwriteAll) {
            replace = true;
        } else if (m_skipAll) {
            return 1;
        } else {
            const bool showApplyAll = !(m_restoreItemCount == 1 && !inFolder);
            const FileOperationHost::Answer answer =
                m_host.askReplace(false, "/" + nameOf(origin), showApplyAll);
            if (answer.applyAll) (answer.replace ? m_overwriteAll : m_skipAll) = true;
            if (!answer.replace) return 1;
            replace = true;
        }
    }
    const uint64_t id = m_journal.append(Kind::BinRestore, binPath, origin);
    if (id == 0) return 1;
    m_host.addIgnorePath(origin);
    const MoveResult moved = moveEntry(binPath, origin, replace);
    if (moved == MoveResult::TargetExists || moved == MoveResult::Failed) {
        m_journal.drop(id);
        return 1;
    }
    const bool crossDevice = moved == MoveResult::CrossDevice;
    if (crossDevice && !copyFile(binPath, origin, replace)) {
        m_journal.drop(id);
        return 1;
    }
    // The replaced note's rows go with it; then the bin's rows come back.
    if (replace && FileInfo::isFileInDb(origin) && !dropLiveRows(origin)) return 0;
    if (!RowsOk(FileDbOperation::fileRestored(binPath, origin))) return 0;
    passFaultPoint("rows-committed");
    if (crossDevice) {
        removeFile(binPath);
        passFaultPoint("source-removed");
    }
    m_journal.drop(id);
    return 0;
}

int RecycleBin::restoreFolder(const std::string& binFolder, const std::string& targetFolder) {
    Log("RestoreFolder()");
    DeletedFileRecord record;
    if (!FileInfo::getDeletedFileRecord(binFolder, record)) return 1;
    std::string origin = originOf(record, binFolder, targetFolder);
    if (!entryExists(origin) && !makeFolders(folderOf(origin))) {
        if (!targetFolder.empty()) return 1;
        origin = programPaths().dataRoot + "/" + nameOf(origin);
    }
    bool created = false;
    uint64_t id = 0;
    if (!entryExists(origin)) {
        id = m_journal.append(Kind::BinRestore, binFolder, origin);
        if (id == 0) return 1;
        m_host.addIgnorePath(origin);
        const MoveResult moved = moveEntry(binFolder, origin, false);
        if (moved == MoveResult::Moved) {
            // Moved back whole: the rows follow item by item.
            if (followFolderRows(binFolder, origin, false, false) == 0) {
                passFaultPoint("rows-committed");
                m_journal.drop(id);
            }
            return 0;
        }
        if (moved != MoveResult::CrossDevice || !makeFolder(origin)) {
            m_journal.drop(id);
            return 1;
        }
        created = true;
    } else if (!isRealFolder(origin)) {
        return 1;
    } else {
        id = m_journal.append(Kind::BinRestore, binFolder, origin);
        if (id == 0) return 1;
    }
    // Into an existing folder (or across file systems): entry by entry.
    int left = 0;
    const std::vector<std::string> entries = binEntries(binFolder);
    for (const std::string& entry : entries) {
        if (isRealFolder(entry)) {
            left += restoreFolder(entry, origin);
        } else if (isRegularFile(entry)) {
            m_host.addIgnorePath(origin);
            left += restoreFile(entry, origin, true);
        }
    }
    if (!entries.empty() && left > 0) {
        if (created) FileDbOperation::folderCreated(origin);
    } else {
        if (created)
            FileDbOperation::folderRestored(binFolder, origin);
        else
            dropBinRows(binFolder, true);
        removeEmptyFolder(binFolder);
    }
    passFaultPoint("rows-committed");
    m_journal.drop(id);
    return left;
}

}  // namespace FileOps
