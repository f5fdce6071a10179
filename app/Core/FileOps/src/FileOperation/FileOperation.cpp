/*
 * Moves, copies, renames and deletes library entries while keeping the database rows in step with
 * the disk. A paste starts with setCopyList, which stores the paths and the mode; paste then warns
 * about problems, handles each item through pasteFile or pasteFolder, and sums up. Pastes and
 * renames append a journal record before touching the disk, then change the disk, then the rows,
 * and drop the record last; if the rows fail, the record stays. Deleting a tree uses no journal.
 * Paths are put on the host's ignore list before they are changed, and the "replace all" and "skip
 * all" answers last for one paste.
 */
#include "FileOperation/FileOperation.h"

#include <cerrno>

#include "DiskSteps/DiskSteps.h"
#include "FaultPoint/FaultPoint.h"
#include "FileDbOperation/FileDbOperation.h"
#include "FolderEntries/FolderEntries.h"
#include "LibraryContext/ProgramPaths.h"
#include "RowRefresh/RowRefresh.h"
#include "orvi/Log.h"

namespace FileOps {

namespace {

constexpr const char* kLogPrefix = "[APP] ";
constexpr int kMaxCopyNumber = 10000;

bool RowsDone(int result) {
    return result == FileDbOperation::kDone;
}

}  // namespace

// An id without a case gives an empty text.
std::string messageText(int id) {
    switch (id) {
        case kMessageNameTooLong:
            return "The file name is too long for the destination folder. You can shorten the "
                   "file name and try again, or save to a location that has a shorter path.";
        case kMessageSameFolder:
            return "The destination folder is the same as the source folder.";
        case kMessageSubfolder:
            return "The destination folder is a subfolder of the source folder.";
        case kMessageNoteOpen:
            return "Unable to move this note. This note is currently open.";
        case kMessageFolderNoteOpen:
            return "Unable to move this folder. A note in this folder is currently open.";
        case kMessageNoFile:
            return "file does not exist.";
        case kMessageSamePath:
            return "The destination is the same as the source path.";
        case kMessageNotWritten:
            return "These items could not be written and were left where they were:";
        default:
            return std::string();
    }
}

FileOperation::FileOperation(FileOperationHost& host, OperationJournal& journal)
    : m_host(host), m_journal(journal) {}

// Compares text only. "/a/b/c" is below "/a/b", but "/a/bc" is not: the prefix matches, yet the
// next character is 'c' rather than a slash.
bool FileOperation::isSameOrBelow(const std::string& path, const std::string& folder) {
    if (folder.empty()) return false;
    if (path == folder) return true;
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           (folder.back() == '/' || path[folder.size()] == '/');
}

// Returns the first free name, or an empty string when all 10000 numbers are taken. For a file
// only the last dot counts: "/n/a.tar.gz" becomes "/n/a.tar - Copy (1).gz". A folder's dots belong
// to its name, so "v1.2" becomes "v1.2 - Copy (1)".
std::string FileOperation::numberedCopyPath(const std::string& path, bool file) {
    const std::string folder = folderOf(path);
    const std::string name = nameOf(path);
    std::string stem = name;
    std::string extension;
    if (file) {
        const size_t dot = name.find_last_of('.');
        if (dot != std::string::npos) {
            stem = name.substr(0, dot);
            extension = name.substr(dot);
        }
    }
    for (int n = 1; n <= kMaxCopyNumber; ++n) {
        const std::string candidate =
            folder + "/" + stem + " - Copy (" + std::to_string(n) + ")" + extension;
        if (!entryExists(candidate)) return candidate;
    }
    return std::string();
}

bool FileOperation::setCopyList(const std::vector<std::string>& paths, bool copy) {
    m_copyList = paths;
    if (m_copyList.empty()) return false;
    const ProgramPaths places = programPaths();
    const std::string& first = m_copyList.front();
    if (first == places.dataRoot || first == places.trashFolder) return false;
    m_copyMode = copy;
    return true;
}

// Logs errno as it stands at the call and queues the path for the one message that paste shows at
// its end.
void FileOperation::notWritten(const std::string& path) {
    ORVI_LOG(0, kLogPrefix, "FileOperation: %s was not written (%d)", path.c_str(), errno);
    m_notWritten.push_back(path);
}

// Only informs the user and stops nothing. pasteFolder repeats these tests and refuses without a
// message, so a condition added to one belongs in the other too.
void FileOperation::checkFolder(const std::string& source, const std::string& destination) {
    if (isSameOrBelow(destination, source)) {
        m_host.showMessage(kMessageSubfolder, messageText(kMessageSubfolder));
        return;
    }
    const std::string target = destination + "/" + nameOf(source);
    if (!m_copyMode && target == source)
        m_host.showMessage(kMessageSameFolder, messageText(kMessageSameFolder));
    if (!m_copyMode && m_host.hasOpenNoteInFolder(source))
        m_host.showMessage(kMessageFolderNoteOpen, messageText(kMessageFolderNoteOpen));
    if (textLength(target) > kMaxFolderPath)
        m_host.showMessage(kMessageNameTooLong, messageText(kMessageNameTooLong));
}

// Here the user learns why a move onto itself does nothing; pasteFile turns it down silently.
void FileOperation::checkFile(const std::string& source, const std::string& destination) {
    if (!m_copyMode && destination + "/" + nameOf(source) == source)
        m_host.showMessage(kMessageSamePath, messageText(kMessageSamePath));
}

FileOperation::PasteResult FileOperation::paste(const std::string& destination) {
    ORVI_LOG(0, kLogPrefix, "OnPasteEvent()");
    PasteResult result;
    m_host.clearIgnoreList();
    if (m_copyList.empty()) return result;
    result.ran = true;
    m_host.addIgnorePath(destination);
    m_notWritten.clear();
    m_lastPasted.clear();

    int folderTotal = 0;
    int fileTotal = 0;
    // A first pass gives the warnings and counts the items before anything changes, since the
    // totals decide how replace questions are asked and what a failed paste reports.
    for (const std::string& path : m_copyList) {
        if (!entryExists(path)) continue;
        if (isRealFolder(path)) {
            checkFolder(path, destination);
            ++folderTotal;
        } else {
            checkFile(path, destination);
            ++fileTotal;
        }
    }
    int foldersWritten = 0;
    int filesWritten = 0;
    for (const std::string& path : m_copyList) {
        m_host.addIgnorePath(path);
        // Tested again because an earlier item may have taken this one along, as when the list
        // holds a folder and a file inside it.
        if (!entryExists(path)) {
            m_host.showMessage(kMessageNoFile, nameOf(path) + " " + messageText(kMessageNoFile));
            continue;
        }
        if (isRealFolder(path)) {
            if (pasteFolder(path, destination, folderTotal)) ++foldersWritten;
        } else if (pasteFile(path, destination, fileTotal)) {
            ++filesWritten;
        }
    }
    // The answers must not outlive this paste, or the next one would overwrite or skip without
    // asking.
    m_overwriteAll = false;
    m_skipAll = false;
    result.lastPasted = m_lastPasted;
    m_lastPasted.clear();
    // Counts cover the listed items, not the contents of folders. Moving three files with two
    // written reports 2 as moved; with none written it reports the failure kind and all 3.
    const bool any = filesWritten + foldersWritten > 0;
    result.summaryKind = m_copyMode ? (any ? kSummaryCopied : kSummaryCopyFailed)
                                    : (any ? kSummaryMoved : kSummaryMoveFailed);
    result.files = any ? filesWritten : fileTotal;
    result.folders = any ? foldersWritten : folderTotal;
    // The list is used up, so a second paste returns early until setCopyList is called again.
    m_copyList.clear();
    RowRefresh::updateModifiedTime(destination);
    m_host.clearIgnoreList();
    result.notWritten = m_notWritten;
    if (!m_notWritten.empty()) {
        std::string text = messageText(kMessageNotWritten);
        for (const std::string& path : m_notWritten) text += "\n" + nameOf(path);
        m_host.showMessage(kMessageNotWritten, text);
    }
    m_notWritten.clear();
    return result;
}

// True means the file is at its target, even if its rows could not be updated; in that case the
// journal record is kept. False means the target was not written, and the source is queued as not
// written.
bool FileOperation::writeFile(const std::string& source, const std::string& target, bool replace) {
    const auto kind =
        m_copyMode ? OperationJournal::Kind::FileCopy : OperationJournal::Kind::FileMove;
    // An id of 0 means nothing was recorded, so the disk is left untouched.
    const uint64_t id = m_journal.append(kind, source, target);
    if (id == 0) {
        notWritten(source);
        return false;
    }
    m_host.addIgnorePath(target);
    if (m_copyMode) {
        if (!copyFile(source, target, replace)) {
            // Nothing was placed at the target, so the record has nothing left to settle.
            m_journal.drop(id);
            notWritten(source);
            return false;
        }
        // A row step that fails leaves the record for the next start to answer.
        if (!RowsDone(FileDbOperation::fileCopy(source, target))) return true;
        passFaultPoint("rows-committed");
        m_journal.drop(id);
        return true;
    }
    m_host.addIgnorePath(source);
    switch (moveEntry(source, target, replace)) {
        case MoveResult::Moved:
            // The file has already moved, so failing rows do not make this a failure; returning
            // before the drop keeps the record.
            if (!RowsDone(FileDbOperation::fileMove(source, target))) return true;
            passFaultPoint("rows-committed");
            m_journal.drop(id);
            return true;
        case MoveResult::CrossDevice:
            // Leaves the switch for the copy-and-remove path below, under the same journal record.
            break;
        case MoveResult::TargetExists:
        case MoveResult::Failed:
            m_journal.drop(id);
            notWritten(source);
            return false;
    }
    // Another file system: the copy is placed and its rows committed before the source goes.
    if (!copyFile(source, target, replace)) {
        m_journal.drop(id);
        notWritten(source);
        return false;
    }
    // If the rows fail, both the source and the record remain, so no data depends on an unfinished
    // change.
    if (!RowsDone(FileDbOperation::fileMove(source, target))) return true;
    passFaultPoint("rows-committed");
    if (!removeFile(source)) {
        // The rows are the target's; the copy is whole. The source stays for the user to see.
        notWritten(source);
    }
    passFaultPoint("source-removed");
    m_journal.drop(id);
    return true;
}

// The total is the number of files in the list, or -1 when called from copyFolderContents. With -1
// existing files are replaced without a question, because merging the folder was already settled.
bool FileOperation::pasteFile(const std::string& source, const std::string& destination,
                              int total) {
    std::string folder = destination;
    // Pasting onto a file means pasting into the folder that holds it.
    if (isRegularFile(destination)) folder = folderOf(destination);
    if (!isRealFolder(folder)) {
        m_host.showMessage(kMessageNoFile, nameOf(folder) + " " + messageText(kMessageNoFile));
        return false;
    }
    std::string target = folder + "/" + nameOf(source);
    if (target == source) {
        // A copy into its own folder gets a numbered name; a move there has nothing to do.
        if (!m_copyMode) return false;
        target = numberedCopyPath(source, true);
        if (target.empty()) return false;
    }
    // Only a move takes the source away, so an open note can still be copied.
    if (!m_copyMode && m_host.isNoteOpen(source)) {
        m_host.showMessage(kMessageNoteOpen, messageText(kMessageNoteOpen));
        return false;
    }
    if (textLength(target) > kMaxNotePath) {
        m_host.showMessage(kMessageNameTooLong, messageText(kMessageNameTooLong));
        return false;
    }
    if (!isRegularFile(source)) {
        // A link or a device is not a note of the library: it is never copied in.
        notWritten(source);
        return false;
    }
    bool replace = false;
    if (entryExists(target)) {
        if (isRealFolder(target)) {
            // A file never replaces a folder.
            notWritten(source);
            return false;
        }
        // An open target is refused before the replace question, so not even "replace all"
        // overwrites it.
        if (m_host.isNoteOpen(target)) {
            m_host.showMessage(kMessageNoteOpen, messageText(kMessageNoteOpen));
            return false;
        }
        if (m_overwriteAll || total == -1) {
            replace = true;
        } else if (m_skipAll) {
            return false;
        } else {
            const FileOperationHost::Answer answer =
                m_host.askReplace(false, "/" + nameOf(target), total != 1);
            // One answer applied to all serves later files and folders alike, since both kinds
            // read the same two flags.
            if (answer.applyAll) (answer.replace ? m_overwriteAll : m_skipAll) = true;
            if (!answer.replace) return false;
            replace = true;
        }
    }
    if (!writeFile(source, target, replace)) return false;
    m_lastPasted = target;
    return true;
}

// When this returns false, crossDevice tells the caller which case it is: true means copy the
// folder piece by piece, false means a failure that has already been queued as not written.
bool FileOperation::moveFolderWhole(const std::string& source, const std::string& target,
                                    bool& crossDevice) {
    crossDevice = false;
    const uint64_t id = m_journal.append(OperationJournal::Kind::FolderMove, source, target);
    if (id == 0) {
        notWritten(source);
        return false;
    }
    m_host.addIgnorePath(source);
    m_host.addIgnorePath(target);
    switch (moveEntry(source, target, false)) {
        case MoveResult::Moved:
            if (!RowsDone(FileDbOperation::folderRenamed(source, target))) return true;
            passFaultPoint("rows-committed");
            m_journal.drop(id);
            return true;
        case MoveResult::CrossDevice:
            crossDevice = true;
            // This record describes a whole move that did not happen; the piecewise path writes
            // its own records.
            m_journal.drop(id);
            return false;
        case MoveResult::TargetExists:
        case MoveResult::Failed:
            break;
    }
    m_journal.drop(id);
    notWritten(source);
    return false;
}

bool FileOperation::copyFolderContents(const std::string& source, const std::string& target) {
    ORVI_LOG(0, kLogPrefix, "CopyFolder()");
    bool all = true;
    // The list is complete before the first entry is handled, so moving entries out does not
    // disturb the loop.
    for (const FolderEntry& entry : listFolder(source)) {
        if (entry.folder)
            all = pasteFolder(entry.path, target, -1) && all;
        else if (entry.file)
            all = pasteFile(entry.path, target, -1) && all;
        else
            all = false;  // links and other entries are left where they are
    }
    return all;
}

// True means that the folder was moved whole or its contents were gone through, even if some
// entries stayed behind; those are reported through notWritten or earlier messages. Nested folders
// come back here through copyFolderContents with a total of -1.
bool FileOperation::pasteFolder(const std::string& source, const std::string& destination,
                                int total) {
    // Without this test, a folder pasted into itself would keep finding its own copy among its
    // contents.
    if (isSameOrBelow(destination, source)) return false;
    if (!m_copyMode && m_host.hasOpenNoteInFolder(source)) return false;
    std::string target = destination + "/" + nameOf(source);
    if (target == source) {
        if (!m_copyMode) return false;
        target = numberedCopyPath(source, false);
        if (target.empty()) return false;
    }
    if (textLength(target) > kMaxFolderPath) return false;
    const bool exists = entryExists(target);
    if (exists) {
        if (!isRealFolder(target)) {
            notWritten(source);
            return false;
        }
        if (m_host.hasOpenNoteInFolder(target)) {
            m_host.showMessage(kMessageFolderNoteOpen, messageText(kMessageFolderNoteOpen));
            return false;
        }
        // An existing folder is merged into, not replaced: agreeing here lets the contents go in,
        // and entries found only in the target stay.
        if (!(m_overwriteAll || total == -1)) {
            if (m_skipAll) return false;
            const FileOperationHost::Answer answer =
                m_host.askReplace(true, nameOf(target), total != 1);
            if (answer.applyAll) (answer.replace ? m_overwriteAll : m_skipAll) = true;
            if (!answer.replace) return false;
        }
    } else if (!m_copyMode) {
        // Within one file system the folder moves whole, with its rows in one transaction.
        bool crossDevice = false;
        if (moveFolderWhole(source, target, crossDevice)) {
            m_lastPasted = target;
            return true;
        }
        // A failure within one file system ends here; only a cross-device refusal goes on to
        // copying.
        if (!crossDevice) return false;
    }
    if (!exists) {
        const uint64_t id = m_journal.append(OperationJournal::Kind::FolderCreate, source, target);
        if (id == 0) {
            notWritten(source);
            return false;
        }
        m_host.addIgnorePath(target);
        if (!makeFolder(target)) {
            m_journal.drop(id);
            notWritten(source);
            return false;
        }
        // If the rows fail, the record stays, but the contents are still pasted, each file under
        // its own record.
        if (RowsDone(FileDbOperation::folderCopy(source, target))) m_journal.drop(id);
    }
    const bool all = copyFolderContents(source, target);
    if (!m_copyMode) {
        // Only an emptied source goes: what could not be moved stays there with its rows.
        m_host.addIgnorePath(source);
        // Both tests matter. A nested folder returns true even when it kept a file, so "all" may
        // be true here while the source is not empty; rmdir then refuses, and the source keeps its
        // row.
        if (all && removeEmptyFolder(source))
            FileDbOperation::folderDeleteComplete(source);
        else
            notWritten(source);
    }
    // Set after the contents, whose own calls also wrote m_lastPasted, so that the outermost
    // folder is the one reported.
    m_lastPasted = target;
    return true;
}

// Does not replace an existing entry and does not copy across file systems: those cases return
// false with errno EEXIST or EXDEV.
bool FileOperation::rename(const std::string& oldPath, const std::string& newPath) {
    m_host.clearIgnoreList();
    if (!entryExists(oldPath) || newPath.empty()) {
        errno = ENOENT;
        return false;
    }
    const bool folder = isRealFolder(oldPath);
    m_host.addIgnorePath(folderOf(oldPath));
    m_host.addIgnorePath(oldPath);
    m_host.addIgnorePath(newPath);
    const uint64_t id = m_journal.append(
        folder ? OperationJournal::Kind::FolderMove : OperationJournal::Kind::FileRename, oldPath,
        newPath);
    if (id == 0) {
        m_host.clearIgnoreList();
        return false;
    }
    const MoveResult moved = moveEntry(oldPath, newPath, false);
    if (moved != MoveResult::Moved) {
        // The reason is saved first, because dropping the record and clearing the list may change
        // errno.
        const int error = moved == MoveResult::TargetExists ? EEXIST : errno;
        m_journal.drop(id);
        m_host.clearIgnoreList();
        errno = error;
        return false;
    }
    const int rows = folder ? FileDbOperation::folderRenamed(oldPath, newPath)
                            : FileDbOperation::fileRenamed(oldPath, newPath);
    // With failed rows the rename still counts as done, and the record is kept.
    if (RowsDone(rows)) {
        passFaultPoint("rows-committed");
        m_journal.drop(id);
    }
    m_host.clearIgnoreList();
    return true;
}

// Works from the bottom up, as a folder can go only once it is empty. Rows are deleted only for
// entries that really left the disk, so a file that cannot be removed keeps its row, and so do the
// folders above it.
void FileOperation::removeTree(const std::string& folder) {
    for (const FolderEntry& entry : listFolder(folder)) {
        if (entry.folder) {
            removeTree(entry.path);
            continue;
        }
        m_host.addIgnorePath(entry.path);
        // Links arrive here too, since listFolder does not report them as folders; the link itself
        // is removed and what it points to is left alone.
        if (removeFile(entry.path)) FileDbOperation::fileDeleteComplete(entry.path);
    }
    m_host.addIgnorePath(folder);
    if (removeEmptyFolder(folder)) FileDbOperation::folderDeleteComplete(folder);
    m_host.libraryChanged();
}

// Refuses links and the program's own root folders. True means that the removal was carried out,
// not that every entry could be removed.
bool FileOperation::deleteFolderTree(const std::string& folder) {
    const ProgramPaths places = programPaths();
    if (!isRealFolder(folder) || folder == places.dataRoot || folder == places.trashFolder ||
        folder == places.scribletFolder)
        return false;
    removeTree(folder);
    return true;
}

}  // namespace FileOps
