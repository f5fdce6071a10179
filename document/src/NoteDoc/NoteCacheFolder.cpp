/*
 * Decides where an open note's cache folder comes from and does the work on whole folders:
 * copying, measuring, moving and locking them. PlanCacheFolder touches no file; it turns facts
 * gathered beforehand into a plan that its caller carries out. A copy leaves the lock file behind
 * and so starts without a holder, while a rename takes it along, which keeps a CacheFolderLock
 * valid across a move. Several functions pass the reason of a failure on in errno, so it is saved
 * before any cleanup that could change it.
 */
#include "NoteDoc/NoteCacheFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "NoteDoc/NoteCacheFiles.h"
#include "_Common/Common.h"
#include "_Common/DocLog.h"
#include "_Common/LogText.h"
#include "_Common/ScratchFiles.h"
#include "_EndTag/ReplaceFile.h"
#include "orvi/Error.h"
#include "orvi/String.h"

namespace Orvi::Doc {

namespace {

// Declared ahead because CopyTree and CopyEntries call each other, one level of folders per round.
bool CopyEntries(const std::string& destination, const std::string& source);

bool CopyTree(const std::string& destination, const std::string& source) {
    // mkdir fails on a name that exists, so a subfolder is never merged into one already there.
    if (::mkdir(destination.c_str(), 0700) != 0) return false;
    return CopyEntries(destination, source);
}

// Stops at the first failure and leaves what it copied so far; CopyNoteDirectory does the
// removing.
bool CopyEntries(const std::string& destination, const std::string& source) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(source.c_str()), ::closedir);
    if (!dir) return false;
    bool ok = true;
    while (ok) {
        // readdir returns null both at the end and on an error, and only errno tells them apart.
        // It is cleared before each call because the copying in between may have set it.
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry) {
            ok = errno == 0;
            break;
        }
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || name == "history" || name == kLockFile ||
            IsScratchName(name))
            continue;
        const std::string from = source + "/" + name;
        const std::string to = destination + "/" + name;
        struct stat st;
        // lstat shows a link as a link. Following it could copy files from outside the folder or
        // run in a circle.
        if (::lstat(from.c_str(), &st) != 0) {
            ok = false;
        } else if (S_ISDIR(st.st_mode)) {
            ok = CopyTree(to, from);
        } else if (S_ISREG(st.st_mode)) {
            ok = OrviCopyFile1(to.c_str(), from.c_str());
        }  // links and special files are left behind
    }
    return ok;
}

// Microseconds since 1970, or -1 with size left unset. For example, 1700000000 s and 123456789 ns
// give 1700000000123456.
int64_t ModificationTime(const std::string& path, off_t* size) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return -1;
    *size = st.st_size;
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000 + st.st_mtim.tv_nsec / 1000;
}

}  // namespace

CacheFolderPlan PlanCacheFolder(const CacheFolderFacts& facts) {
    CacheFolderPlan plan;
    // Only state 1 counts as unsaved changes; 0, 2 and -1 are treated alike in this function.
    const bool changed = facts.cacheState == 1;
    if (!facts.readOnly) {
        if (!facts.writableExists) {
            plan.action = CacheFolderAction::kCopyReadOnlyOrNew;
            // The folder will be made by this open, so removing it after a failed extraction loses
            // nothing that was there before.
            plan.removeOnFailedExtraction = true;
        } else if (!facts.writableMatches || (changed && facts.discardUnsavedData)) {
            plan.action = CacheFolderAction::kExtractOver;
            // A mismatched folder in state 0 may be removed after a failure; one in state 1 stays,
            // even when its changes are to be discarded.
            plan.removeOnFailedExtraction = !changed;
        } else if (changed) {
            plan.action = CacheFolderAction::kKeepChanges;
            plan.hasRecoveredData = true;
        }
        // A matching folder without changes met none of the branches and keeps the defaults:
        // kReuse, nothing recovered, nothing removed.
        return plan;
    }
    bool copyFromWritable = false;
    if (facts.writableExists && facts.writableMatches) {
        // False only when there are changes and they are to be discarded. A changed folder that is
        // not discarded is copied with its changes, and the next line then asks for the longer
        // name.
        copyFromWritable = !facts.discardUnsavedData || !changed;
        plan.nameWithLastEdited = !facts.discardUnsavedData && changed;
    }
    // An existing read-only folder goes before a fresh copy. nameWithLastEdited is already set by
    // now and holds whichever action is chosen.
    if (facts.readOnlyExists) {
        plan.action = CacheFolderAction::kReuse;
    } else if (copyFromWritable) {
        plan.action = CacheFolderAction::kCopyWritable;
    } else {
        plan.action = CacheFolderAction::kNewFolder;
        plan.removeOnFailedExtraction = true;
    }
    return plan;
}

// The low half is not padded with zeros: a high half of 0x5 and a low half of 0x1a give "51a". The
// text serves as a name part and cannot be split back into its halves.
std::string HexTime(int64_t time) {
    const uint64_t bits = static_cast<uint64_t>(time);
    char text[32];
    std::snprintf(text, sizeof text, "%" PRIx32 "%" PRIx32, static_cast<uint32_t>(bits >> 32),
                  static_cast<uint32_t>(bits));
    return text;
}

int64_t GetLastEditedTime(const std::string& cacheDir) {
    const std::string path = cacheDir + "/" + kPageIdFile;
    off_t size = 0;
    int64_t time = ModificationTime(path, &size);
    if (time < 0) {
        ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                  "__GetLastEditedTime - Fail to get last edited time from file(%s). errno = %d",
                  LogPath(path.c_str()), errno);
        return 0;
    }
    // Only an empty list sends the search to the backup; a missing one has already returned 0
    // above.
    if (size < 1) {
        const std::string backup = path + kBackupSuffix;
        time = ModificationTime(backup, &size);
        if (time < 0) {
            ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                      "__GetLastEditedTime - Fail to get last edited time from backup file(%s). "
                      "errno = %d",
                      LogPath(backup.c_str()), errno);
            return 0;
        }
    }
    return time;
}

bool CopyNoteDirectory(const std::string& destination, const std::string& source,
                       bool intoExisting) {
    // Comes before the check for an existing destination, which would refuse a folder copied onto
    // itself.
    if (destination == source) return true;
    struct stat st;
    if (!intoExisting && ::lstat(destination.c_str(), &st) == 0)
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN, "CopyNoteDirectory - (%s) exists already",
                         LogPath(destination.c_str()));
    if (intoExisting ? CopyEntries(destination, source) : CopyTree(destination, source))
        return true;
    // Kept for the message, since the deletion below can change errno.
    const int error = errno;
    // Removes the whole destination, also with intoExisting. That is why such a folder has to be
    // empty: anything else in it would go too.
    OrviDeleteDirectory(destination.c_str());
    return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                     "CopyNoteDirectory - Fail to copy (%s). errno = %d", LogPath(source.c_str()),
                     error);
}

int32_t GetDirectorySize(const std::string& folder) {
    // Closed on every way out, an allocation failure's exception included.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) return 0;
    // Summed in 64 bits so that a step past the 32-bit limit is seen and clamped: 2147483000 plus
    // a file of 1000 bytes becomes 2147483647.
    int64_t total = 0;
    for (;;) {
        const dirent* entry = ::readdir(dir.get());
        if (!entry) break;
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = folder + "/" + name;
        struct stat st;
        // An entry that cannot be examined, such as one deleted since it was listed, is left out
        // of the sum.
        if (::lstat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            const int32_t sub = GetDirectorySize(path);
            if (sub < 0) {
                ORVI_DOC_LOG("__GetDirectorySizeImpl - Fail to get directory size[%s].",
                             LogPath(path.c_str()));
                total = -1;
                break;
            }
            total += sub;
        } else if (S_ISREG(st.st_mode)) {
            total += st.st_size;
        }
        // The stored size is 32 bits: a larger folder reads as the largest value.
        if (total >= INT32_MAX) {
            total = INT32_MAX;
            break;
        }
    }
    return static_cast<int32_t>(total);
}

bool WriteCacheSize(const std::string& cacheDir) {
    // Measured before the new size.data is begun, so that file is not counted; one from an earlier
    // close is.
    const uint32_t size = static_cast<uint32_t>(GetDirectorySize(cacheDir));
    // Shifting fixes the byte order whatever the processor: a size of 74565 (0x12345) is stored as
    // 45 23 01 00.
    const std::vector<uint8_t> bytes = {static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8),
                                        static_cast<uint8_t>(size >> 16),
                                        static_cast<uint8_t>(size >> 24)};
    ReplacementFile file;
    if (!file.Create(cacheDir + "/size.data") || !file.Append(bytes.data(), bytes.size()) ||
        !file.Commit())
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN, "Close - Fail to write size.data. errno = %d",
                         errno);
    return true;
}

bool MoveToAnotherCacheFolder(const std::string& destination, const std::string& source) {
    if (destination.empty() || source.empty()) return ORVI_FAIL(kFail, E_INVALID_ARG);
    struct stat st;
    if (::lstat(destination.c_str(), &st) == 0) {
        String folder;
        if (!folder.Construct(destination.c_str())) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
        const int state = GetCacheState(&folder);
        if (state == 1 || state == 2) {
            const std::string old = destination + "_old";
            // rename cannot put a folder over one that still has entries, so an older "_old" has
            // to be gone before the next step.
            if (::lstat(old.c_str(), &st) == 0 && !OrviDeleteDirectory(old.c_str()))
                return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                                 "__MoveToAnotherCacheFolder - Failed to delete old backup folder "
                                 "[%s]",
                                 LogPath(old.c_str()));
            // The order matters: this frees the destination's name, the next rename puts the
            // source there, and the merge then fills in from the old folder. By the time the merge
            // can fail, the source has already moved.
            if (::rename(destination.c_str(), old.c_str()) != 0)
                return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                                 "__MoveToAnotherCacheFolder - Fail to make backup folder. "
                                 "errno[%d]",
                                 errno);
            if (::rename(source.c_str(), destination.c_str()) != 0)
                return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                                 "__MoveToAnotherCacheFolder - Fail to move src to dest folder. "
                                 "errno[%d]",
                                 errno);
            if (!OrviMergeDirectory(destination.c_str(), old.c_str(), 0))
                return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                                 "__MoveToAnotherCacheFolder : Failed to merge the backup folder "
                                 "with cache folder).");
            return true;
        }
        // States 0 and -1 end here: the destination is deleted with everything in it, and no
        // "_old" folder is made.
        if (!OrviDeleteDirectory(destination.c_str()))
            return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                             "__MoveToAnotherCacheFolder - Failed to delete dest file [%s]",
                             LogPath(destination.c_str()));
    }
    // rename works only within one file system; a destination on another one fails here, as there
    // is no fallback to copying.
    if (::rename(source.c_str(), destination.c_str()) != 0)
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                         "__MoveToAnotherCacheFolder - Fail to move src to dest folder. errno[%d]",
                         errno);
    return true;
}

bool CacheFolderLock::Take(const std::string& folder) {
    // Done first, so a failed Take leaves this object holding nothing, not even its former folder.
    Release();
    const std::string path = folder + "/" + kLockFile;
    // The folder may be removed or replaced between the open and the lock by the holder that
    // just let it go: the lock counts only on the file that still has the name.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        // LOCK_NB returns at once with EWOULDBLOCK instead of waiting for the other holder. The
        // errno is saved because close may overwrite it, and callers tell "held" from "cannot be
        // locked" by it.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return false;
        }
        struct stat held, named;
        // Same device and inode means the locked file still has the name. If the former holder
        // deleted the folder after our open, the descriptor points to a file without a name, which
        // would keep nobody else out, so it is closed and the open repeated.
        if (::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            m_fd = fd;
            return true;
        }
        ::close(fd);
    }
    // After three lost races the folder is reported as held by another, since it is evidently in
    // use.
    errno = EWOULDBLOCK;
    return false;
}

// Closing the descriptor ends the flock. The lock file itself stays: deleting it would let two
// holders lock different files under one name. A call with nothing held is harmless.
void CacheFolderLock::Release() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

bool IsCacheFolderHeld(const std::string& folder) {
    const std::string path = folder + "/" + kLockFile;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    // A shared lock is enough to probe with, and two probes do not take each other for a holder. A
    // holder in this same process counts too, because flock belongs to the open file and not to
    // the process. The answer may be outdated as soon as it returns, so a writer relies on Take.
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

}  // namespace Orvi::Doc
