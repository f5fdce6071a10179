/*
 * Replaces a note on disk and in the library rows as one step that can be undone. create()
 * reserves a private name, the caller writes the note there, and commit() links the old note
 * aside, renames the new one into place and refreshes the rows, or goes back. m_private and m_kept
 * name the files the target still has to remove, so each is cleared as soon as its file is gone or
 * must stay. recoverInterruptedImports finds the same files by their names alone, so create() and
 * DestinationNameOf must agree on the pattern.
 */
#include "DocumentImport/ImportTarget.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <vector>

#include "ControlCore/ControlCoreListeners.h"
#include "FileDbOperation/FileDbOperation.h"
#include "FileInfo/FileInfo.h"
#include "FileRecord/FileRecord.h"
#include "RowRefresh/RowRefresh.h"
#include "orvi/Log.h"

namespace DocumentImport {

namespace {

constexpr const char* kLogPrefix = "[DocumentImport] ";
constexpr const char* kPrivateSuffix = ".import";
constexpr const char* kKeptSuffix = ".old";
// Must equal the number of X in the pattern create() builds, or leftovers are no longer
// recognised.
constexpr size_t kRandomLength = 6;  // mkstemps' "XXXXXX"

bool EndsWith(const std::string& text, const std::string& end) {
    // The size test comes first: the unsigned subtraction would wrap for a text shorter than the
    // ending.
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    // For "/a.kvx" this is empty, and create() adds the slash again, so the private file lands in
    // the root folder.
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    // A path ending in a slash gives an empty name, which create() refuses.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The destination's file name a private file stands for; empty when the name is none of them.
std::string DestinationNameOf(const std::string& name) {
    std::string rest = name;
    // ".old" is taken off only behind ".import", so an ordinary file ending in ".old" is not
    // matched.
    if (EndsWith(rest, std::string(kPrivateSuffix) + kKeptSuffix))
        rest.resize(rest.size() - std::strlen(kKeptSuffix));
    if (!EndsWith(rest, kPrivateSuffix)) return std::string();
    rest.resize(rest.size() - std::strlen(kPrivateSuffix));
    // ".<name>.<random>"
    if (rest.size() < 1 + 1 + 1 + kRandomLength || rest[0] != '.') return std::string();
    if (rest[rest.size() - kRandomLength - 1] != '.') return std::string();
    // ".note.kvx.a1B2c3.import.old" is cut to ".note.kvx.a1B2c3", 16 characters; 16 - 1 - 6 - 1
    // leaves 8 from index 1: "note.kvx".
    return rest.substr(1, rest.size() - 1 - kRandomLength - 1);
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    // lstat does not follow a link, so a link to a regular file is not one here.
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsLink(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

bool isImportPrivateFile(const std::string& name) {
    return !DestinationNameOf(name).empty();
}

ImportTarget::~ImportTarget() {
    // After a successful commit both names are empty and nothing is removed. After a failed
    // rename, m_kept is a second name of the old note, so unlinking it leaves the destination
    // whole.
    RemovePrivateFiles();
}

void ImportTarget::Ignore(const std::string& path) const {
    if (m_watcher) m_watcher->addIgnorePath(path);
}

void ImportTarget::RemovePrivateFiles() {
    if (!m_private.empty()) ::unlink(m_private.c_str());
    if (!m_kept.empty()) ::unlink(m_kept.c_str());
    m_private.clear();
    m_kept.clear();
}

bool ImportTarget::create(const std::string& destination,
                          ControlCore::AddIgnoreWatcherListListener* watcher) {
    // A target used again first drops the files of its earlier import.
    RemovePrivateFiles();
    m_destination = destination;
    m_watcher = watcher;
    const std::string name = NameOf(destination);
    if (name.empty() || name == "." || name == "..") return false;
    std::string pattern = FolderOf(destination) + "/." + name + ".XXXXXX" + kPrivateSuffix;
    // mkstemps writes the chosen characters over the X's, so it needs a writable, null-terminated
    // buffer.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = ::mkstemps(buffer.data(), static_cast<int>(std::strlen(kPrivateSuffix)));
    if (fd < 0) {
        ORVI_LOG(0, kLogPrefix, "cannot write beside %s: %s", destination.c_str(), strerror(errno));
        return false;
    }
    ::close(fd);
    m_private = buffer.data();
    Ignore(m_private);
    return true;
}

ImportTarget::CommitResult ImportTarget::commit(const std::atomic<bool>* running,
                                                ControlCore::updatePageProgressListener* listener) {
    // Without a flag the commit cannot be cancelled; with one, each call reads it afresh.
    const auto stopped = [running] { return running && !running->load(); };
    if (m_private.empty() || !IsRegularFile(m_private)) return kCommitFailed;
    if (stopped()) return kCommitCancelled;

    // The row of the note replaced decides by its time whether the refresh reads the file: a
    // new file of the same second is given the next one, so its rows are always read.
    FileRecord row;
    if (FileInfo::getFileRecord(m_destination, row)) {
        const int64_t written = FileInfo::getFileModificationTime(m_private);
        // With a row time of 500 and a private file also of 500, the file is set to 501. The
        // access time is left alone, and 0 counts as no time known.
        if (written != 0 && written == row.ModifiedTime) {
            struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(written + 1), 0}};
            ::utimensat(AT_FDCWD, m_private.c_str(), times, 0);
        }
    }

    struct stat old {};
    // With nothing under the name m_kept stays empty, which later tells the way back that there is
    // no old note to restore.
    if (::lstat(m_destination.c_str(), &old) == 0) {
        // A file or a link is replaced as an entry (the rename takes the link's place and never
        // writes where it points); a folder or a device under the name stays.
        if (!S_ISREG(old.st_mode) && !S_ISLNK(old.st_mode)) return kCommitFailed;
        m_kept = m_private + kKeptSuffix;
        Ignore(m_kept);
        ::unlink(m_kept.c_str());
        // Kept under a second name until the new file's rows are written; a link is kept as
        // the link itself.
        if (::linkat(AT_FDCWD, m_destination.c_str(), AT_FDCWD, m_kept.c_str(), 0) != 0) {
            ORVI_LOG(0, kLogPrefix, "cannot keep %s: %s", m_destination.c_str(), strerror(errno));
            m_kept.clear();
            return kCommitFailed;
        }
    }
    Ignore(m_destination);
    FileInfo::setNoteFileMode(m_private);
    // The old note was linked, not moved, so the destination name holds a whole file before and
    // after this rename.
    if (::rename(m_private.c_str(), m_destination.c_str()) != 0) {
        ORVI_LOG(0, kLogPrefix, "cannot replace %s: %s", m_destination.c_str(), strerror(errno));
        return kCommitFailed;  // the private files go with the target
    }
    // The private name is gone; from here the undo below works on the destination itself.
    m_private.clear();

    const int rows = RowRefresh::refreshFileRecord(m_destination, RowRefresh::kNoSync, nullptr,
                                                   running, listener);
    const bool rowsWritten = rows == RowRefresh::kInserted || rows == RowRefresh::kUpdated;
    // The flag is read again after the refresh: a cancel during it undoes the replacement even
    // when the rows are already written.
    if (rows != RowRefresh::kSkipped && !stopped()) {
        if (!m_kept.empty()) ::unlink(m_kept.c_str());
        m_kept.clear();
        return kCommitted;
    }

    // Back to the destination as it was.
    Ignore(m_destination);
    if (!m_kept.empty()) {
        if (::rename(m_kept.c_str(), m_destination.c_str()) != 0)
            ORVI_LOG(0, kLogPrefix, "cannot put back %s: %s", m_destination.c_str(),
                     strerror(errno));
        // Cleared even when the rename failed, so that the destructor does not delete the old note
        // under its kept name.
        m_kept.clear();
        // If no rows were written they still describe the old note and need no second reading.
        if (rowsWritten) RowRefresh::refreshFileRecord(m_destination);
    } else {
        ::unlink(m_destination.c_str());
        // The lookup also catches a row for this name that the refresh did not report as written.
        if (rowsWritten || FileInfo::isFileInDb(m_destination))
            FileDbOperation::fileDeleteComplete(m_destination);
    }
    return stopped() ? kCommitCancelled : kCommitFailed;
}

int recoverInterruptedImports(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    // A set, because a private file and its ".old" link name the same destination, which needs
    // only one refresh.
    std::set<std::string> destinations;
    // Collected first and removed after the folder is closed, so the walk does not run over a
    // folder being changed.
    std::vector<std::string> leftovers;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        const std::string destination = DestinationNameOf(name);
        if (destination.empty()) continue;
        leftovers.push_back(folder + "/" + name);
        destinations.insert(destination);
    }
    ::closedir(dir);
    int removed = 0;
    for (const std::string& path : leftovers) {
        // A kept entry may be a link: unlink removes the link, never what it names.
        if ((IsRegularFile(path) || IsLink(path)) && ::unlink(path.c_str()) == 0) ++removed;
    }
    for (const std::string& name : destinations) {
        const std::string destination = folder + "/" + name;
        // Checked after the removal: a note on disk has its rows read again, while a row whose
        // note never arrived is deleted.
        if (IsRegularFile(destination)) {
            RowRefresh::refreshFileRecord(destination);
        } else if (FileInfo::isFileInDb(destination)) {
            FileDbOperation::fileDeleteComplete(destination);
        }
    }
    if (removed)
        ORVI_LOG(0, kLogPrefix, "removed %d files of interrupted imports in %s", removed,
                 folder.c_str());
    return removed;
}

}  // namespace DocumentImport
