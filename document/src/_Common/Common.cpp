/*
 * Copies, merges and deletes files and folder trees, and keeps the small records and names that
 * tie a cache folder to its note. The public functions turn their path form into UTF-8 and hand
 * over to one shared implementation. Tree copies and merges log each step in a TreeJournal, which
 * either undoes them all or drops the backups at the end. Cache folder names come from a hash of
 * the note path, and the owner record written into the folder tells two notes with the same name
 * apart. The debug flags and the counter for side names are shared by the whole process.
 */
#include "_Common/Common.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include "_Common/LogText.h"
#include "orvi/ByteReader.h"
#include "orvi/ByteWriter.h"
#include "orvi/Error.h"
#include "orvi/String.h"
#include "orvi/System.h"

namespace Orvi::Doc {

namespace {

constexpr int kCopyBufferSize = 8192;
// Both names begin with a slash because they are appended directly to a folder path.
constexpr const char* kStateFile = "/state.dat";
constexpr const char* kOwnerFile = "/.notepath";

// The mode is 1 until SetDebugMode stores another; the second flag lets that happen once.
std::atomic<char> g_debugMode{1};
std::atomic<char> g_debugModeSet{0};

// UTF-16 text (NUL-terminated) to UTF-8.
bool WideToUtf8(const unsigned short* wide, std::string* out) {
    // The null test has to come first, since the view is built by reading up to the terminating
    // NUL. ToUtf8 reports success with 0.
    return wide && ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(wide)), *out) == 0;
}

bool IsDirectory(const std::string& path) {
    // stat follows links, so a link to a folder counts as a folder here, while PathExists looks at
    // the link itself.
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The names in a folder other than "." and "..", read before anything in it changes.
bool ListFolder(const std::string& folder, std::vector<std::string>* names) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return false;
    while (struct dirent* e = ::readdir(dir)) {
        // Without this skip the recursive walks would enter the folder itself and its parent.
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        names->emplace_back(e->d_name);
    }
    ::closedir(dir);
    return true;
}

// A name beside path that nothing else uses: path + "." + tag + a process-wide counter.
std::string SideName(const std::string& path, const char* tag) {
    // The process id separates processes and the counter separates calls, as in
    // "a.bin.orvi-tmp-4211-0". The name stays in the same folder as path, so a rename between the
    // two never crosses a filesystem.
    static std::atomic<unsigned> counter{0};
    return path + "." + tag + "-" + std::to_string(::getpid()) + "-" +
           std::to_string(counter.fetch_add(1));
}

// What a folder copy or merge did, so that a failure can put everything back.
class TreeJournal {
public:
    // A step is recorded after its file operation has succeeded; recorded earlier, a roll-back
    // could remove something the operation never made.
    void MadeFolder(const std::string& path) { m_steps.push_back({Kind::kMadeFolder, path, {}}); }
    void NewFile(const std::string& path) { m_steps.push_back({Kind::kNewFile, path, {}}); }
    void Saved(const std::string& original, const std::string& backup) {
        m_steps.push_back({Kind::kSaved, original, backup});
    }
    void Moved(const std::string& from, const std::string& to) {
        m_steps.push_back({Kind::kMoved, from, to});
    }

    // Undoes every step, newest first.
    void RollBack() {
        // The order matters: rmdir removes only empty folders, so the files made in a folder must
        // go first, and a new file must be gone before the saved original gets its name back.
        for (auto it = m_steps.rbegin(); it != m_steps.rend(); ++it) {
            switch (it->kind) {
                case Kind::kMadeFolder:
                    ::rmdir(it->a.c_str());
                    break;
                case Kind::kNewFile:
                    ::unlink(it->a.c_str());
                    break;
                case Kind::kSaved:
                    ::rename(it->b.c_str(), it->a.c_str());
                    break;
                case Kind::kMoved:
                    ::rename(it->b.c_str(), it->a.c_str());
                    break;
            }
        }
        // Emptied so that a second call finds nothing to undo.
        m_steps.clear();
    }

    // Keeps the result: the saved copies of replaced files go.
    void Commit() {
        // Up to here a replaced file still exists under its backup name; after this loop a
        // roll-back is no longer possible.
        for (const Step& s : m_steps)
            if (s.kind == Kind::kSaved) ::unlink(s.b.c_str());
        m_steps.clear();
    }

private:
    enum class Kind { kMadeFolder, kNewFile, kSaved, kMoved };
    // For a saved file a is the original name and b the backup; for a moved one a is the old place
    // and b the new. Both are therefore undone by renaming b to a. The other two kinds leave b
    // empty.
    struct Step {
        Kind kind;
        std::string a, b;
    };
    std::vector<Step> m_steps;
};

// How a copy reports its open failures: which function, and whether the path may be shown
// masked (LogPath) or only while the debug-log flag is 1.
struct CopyNames {
    const char* source;       // format with the path and errno
    const char* destination;  // the same
    bool onlyInDebugMode;
};

constexpr CopyNames kCopy1{"OrviCopyFile1 - Source File not opened!!! [%s], errno[%d]",
                           "OrviCopyFile1 - Destination File not opened!!! [%s], errno[%d]", false};
constexpr CopyNames kCopy2{"OrviCopyFile2 - Source File not opened!!! [%s], errno[%d]",
                           "OrviCopyFile2 - Destination File not opened!!! [%s], errno[%d]", false};
constexpr CopyNames kCopy3{"OrviCopyFile3 - File not opened!!! [%s], errno[%d]",
                           "OrviCopyFile3 - File not opened!!! [%s], errno[%d]", true};

void LogOpenFailure(const CopyNames& names, const char* format, const std::string& path, int err) {
    // With the flag the plain path is logged, but only in debug mode; without it the path goes
    // through LogPath first. Every format must take the path and then the error number.
    if (names.onlyInDebugMode) {
        if (IsDebugMode()) ORVI_DOC_LOG(format, path.c_str(), err);
    } else {
        ORVI_DOC_LOG(format, LogPath(path.c_str()), err);
    }
}

// write may take only part of the data: if it accepts 4096 of 8192 bytes, the next round sends the
// rest. An interrupted call is repeated, and a result of 0 counts as failure, since looping on it
// might never end.
bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Copies source to a fresh file beside destination and renames it into place. With a journal
// an existing destination is kept aside (for a roll-back) instead of being replaced outright.
bool CopyFileImpl(const std::string& destination, const std::string& source, const CopyNames& names,
                  TreeJournal* journal) {
    // The paths are compared as text; equal ones succeed without touching the file.
    if (destination == source) return true;
    // A folder is never replaced by a file.
    if (IsDirectory(destination)) {
        LogOpenFailure(names, names.destination, destination, EISDIR);
        return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN);
    }

    FILE* in = std::fopen(source.c_str(), "rb");
    if (!in) {
        LogOpenFailure(names, names.source, source, errno);
        return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN);
    }
    // All data goes to this side file first, so a failure while copying leaves the destination's
    // old content in place.
    const std::string temp = SideName(destination, "orvi-tmp");
    // 0666: the user's umask decides; files are not executable.
    int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0) {
        LogOpenFailure(names, names.destination, destination, errno);
        std::fclose(in);
        return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN);
    }

    // Allocated without throwing, because the open file and descriptor are closed by hand on each
    // way out.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kCopyBufferSize]);
    if (!buffer) {
        std::fclose(in);
        ::close(out);
        ::unlink(temp.c_str());
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    }
    bool ok = true;
    for (;;) {
        size_t n = std::fread(buffer.get(), 1, kCopyBufferSize, in);
        if (n == 0) {
            // fread gives 0 both at the end of the file and on an error; ferror tells the two
            // apart.
            ok = !std::ferror(in);
            if (!ok) ORVI_DOC_LOG("CopyFile - read failure [%s]", LogPath(source.c_str()));
            break;
        }
        // A short write (a full disk) is a failure; the destination is left as it was.
        if (!WriteAll(out, buffer.get(), n)) {
            ORVI_DOC_LOG("CopyFile - write failure [%s], errno[%d]", LogPath(destination.c_str()),
                         errno);
            ok = false;
            break;
        }
    }
    std::fclose(in);
    // close can be the first call to report a write error, so it is checked before the side file
    // takes the destination's name.
    if (::close(out) != 0) ok = false;

    // Only a copy with a journal sets the old file aside. If the next rename then fails, the
    // journal already holds the backup and the caller's roll-back restores it.
    if (ok && journal && PathExists(destination)) {
        const std::string saved = SideName(destination, "orvi-bak");
        if (::rename(destination.c_str(), saved.c_str()) == 0)
            journal->Saved(destination, saved);
        else
            ok = false;
    }
    // rename replaces an existing file in one step, so a reader opens either the old content or
    // the complete new one.
    if (ok && ::rename(temp.c_str(), destination.c_str()) != 0) ok = false;
    if (!ok) {
        ::unlink(temp.c_str());
        return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN);
    }
    // Recorded after Saved, so a roll-back first unlinks the new file and then renames the backup
    // to its name.
    if (journal) journal->NewFile(destination);
    return true;
}

// Copies one folder level and calls itself for subfolders. On failure it returns with the work
// half done and leaves the undoing to CopyDirectoryImpl, which owns the journal.
bool CopyTree(const std::string& destination, const std::string& source, int allowExisting,
              const CopyNames& names, TreeJournal& journal) {
    // The result of mkdir tells whether the folder is new. Only a new one enters the journal, so a
    // roll-back does not try to remove a folder that was there before; an existing one is accepted
    // only with allowExisting.
    if (::mkdir(destination.c_str(), 0777) == 0) {
        journal.MadeFolder(destination);
    } else if (allowExisting == 0 || !IsDirectory(destination)) {
        return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN);
    }
    std::vector<std::string> entries;
    if (!ListFolder(source, &entries)) return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN);
    for (const std::string& name : entries) {
        const std::string from = source + "/" + name;
        const std::string to = destination + "/" + name;
        struct stat st;
        // lstat describes a link itself, which keeps the recursion from following links into other
        // folders.
        if (::lstat(from.c_str(), &st) != 0) return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN);
        if (S_ISDIR(st.st_mode)) {
            if (!CopyTree(to, from, allowExisting, names, journal)) return false;
            continue;
        }
        if (S_ISLNK(st.st_mode)) {
            // A link is copied as the file it names; links to folders are not followed.
            if (::stat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        } else if (!S_ISREG(st.st_mode)) {
            // Pipes, sockets and devices are skipped without failing the copy; opening a pipe to
            // read it could block.
            continue;
        }
        if (!CopyFileImpl(to, from, names, &journal)) return false;
    }
    return true;
}

bool CopyDirectoryImpl(const std::string& destination, const std::string& source, int allowExisting,
                       const CopyNames& names) {
    if (destination == source) return true;
    TreeJournal journal;
    if (!CopyTree(destination, source, allowExisting, names, journal)) {
        // Has to be alive before RollBack runs, so that the error code of the failed step is the
        // one the caller sees.
        LastErrorKeeper keep;  // the roll-back's own failures do not replace the code
        journal.RollBack();
        return false;
    }
    journal.Commit();
    return true;
}

// Moves files instead of copying them, so merged files leave the source while its folders stay
// behind. As rename cannot cross filesystems, both trees have to be on the same one.
bool MergeTree(const std::string& destination, const std::string& source, int overwrite,
               TreeJournal& journal) {
    if (!IsDirectory(destination)) {
        if (::mkdir(destination.c_str(), 0777) != 0) return false;
        journal.MadeFolder(destination);
    }
    std::vector<std::string> entries;
    if (!ListFolder(source, &entries)) return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN);
    for (const std::string& name : entries) {
        const std::string from = source + "/" + name;
        const std::string to = destination + "/" + name;
        struct stat st;
        if (::lstat(from.c_str(), &st) != 0) return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN);
        if (S_ISDIR(st.st_mode)) {
            if (!MergeTree(to, from, overwrite, journal)) return false;
            continue;
        }
        if (PathExists(to)) {
            // With any value other than 1 the destination's file wins, and the source's file stays
            // where it is.
            if (overwrite != 1) continue;
            // A folder is never replaced by a file.
            if (IsDirectory(to)) {
                return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN,
                                 "OrviMergeDirectory - Fail to delete file [%s]",
                                 LogPath(to.c_str()));
            }
            // The replaced file is kept aside until the whole merge has succeeded.
            const std::string saved = SideName(to, "orvi-bak");
            if (::rename(to.c_str(), saved.c_str()) != 0) {
                return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN,
                                 "OrviMergeDirectory - Fail to delete file [%s]",
                                 LogPath(to.c_str()));
            }
            journal.Saved(to, saved);
        }
        if (::rename(from.c_str(), to.c_str()) != 0)
            return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN);
        // For a replaced file the journal now holds Saved and then Moved. Undone in reverse, the
        // new file first goes back to the source, which frees the name for the old one.
        journal.Moved(from, to);
    }
    return true;
}

bool MergeDirectoryImpl(const std::string& destination, const std::string& source, int overwrite) {
    if (destination == source) return true;
    TreeJournal journal;
    if (!MergeTree(destination, source, overwrite, journal)) {
        LastErrorKeeper keep;  // the roll-back's own failures do not replace the code
        journal.RollBack();
        return false;
    }
    journal.Commit();
    return true;
}

// Deletes the contents before the folder, since rmdir takes only an empty one. There is no journal
// here: what was deleted before a failure stays deleted.
bool DeleteTree(const std::string& folder) {
    std::vector<std::string> entries;
    if (ListFolder(folder, &entries)) {
        for (const std::string& name : entries) {
            const std::string path = folder + "/" + name;
            struct stat st;
            // lstat makes a link to a folder an ordinary entry, so the link is unlinked and the
            // folder behind it is not entered.
            bool ok = ::lstat(path.c_str(), &st) == 0 &&
                      (S_ISDIR(st.st_mode) ? DeleteTree(path) : ::unlink(path.c_str()) == 0);
            // Stopping early needs no error of its own: the folder is not empty, so the rmdir
            // below fails and reports it.
            if (!ok) break;
        }
    }
    if (::rmdir(folder.c_str()) == 0) return true;
    return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN);
}

// The text of a String as UTF-16 units.
bool Units(const String* text, const unsigned short** units, int* length) {
    // The pointer given out is the String's own buffer, not a copy, so it must not be used after
    // the String changes or goes. On a null text the outputs stay unset, and callers have to check
    // the result before reading them.
    if (!text) return false;
    *units = text->GetPointer();
    *length = text->GetLength();
    return *units && *length >= 0;
}

// Each unit is added after a shift by 4 bits. Once the top 4 bits fill up, they are folded into
// bits 4 to 7 and cleared, so the result is never negative as an int. For "ab" the steps are 97
// and then 97 * 16 + 98 = 1650.
uint32_t ElfHash(const unsigned short* units, int length) {
    uint32_t h = 0;
    for (int i = 0; i < length; ++i) {
        h = (h << 4) + units[i];
        const uint32_t g = h & 0xF0000000u;
        if (g) {
            h ^= g >> 24;
            h &= ~g;
        }
    }
    return h & 0x7FFFFFFFu;
}

bool ReadWholeFile(const std::string& path, std::string* out, size_t limit) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    out->clear();
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        out->append(buffer, n);
        // Stops within one buffer of passing the limit, so a huge file is not read into memory.
        // The result is then false, and out holds only a part.
        if (out->size() > limit) break;
    }
    const bool ok = !std::ferror(f) && out->size() <= limit;
    std::fclose(f);
    return ok;
}

}  // namespace

// lstat also finds a link whose target is gone, so such a name counts as taken.
bool PathExists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// "/a/b.txt" gives "b.txt", a path without a slash is returned whole, and one ending in a slash
// gives an empty name.
std::string FileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::u16string UnitsOf(const String* text) {
    if (!text || !text->GetPointer()) return {};
    return std::u16string(reinterpret_cast<const char16_t*>(text->GetPointer()),
                          static_cast<size_t>(text->GetLength()));
}

// The returned text is valid until the next call on the same thread, so two results cannot be used
// in one statement. Longer text is cut to 1023 characters.
const char* FormatLogText(const char* format, ...) {
    // Per thread: lines built on different threads never share a buffer.
    thread_local char text[1024];
    text[0] = '\0';
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

bool OrviCopyFile1(const char* destination, const char* source) {
    if (!destination || !source) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    return CopyFileImpl(destination, source, kCopy1, nullptr);
}

// Text that cannot be turned into UTF-8 is refused as an invalid argument before any file is
// touched.
bool OrviCopyFile2(const String* destination, const String* source) {
    std::string to, from;
    if (ToUtf8(destination, to) != 0 || ToUtf8(source, from) != 0)
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    return CopyFileImpl(to, from, kCopy2, nullptr);
}

bool OrviCopyFile3(const unsigned short* destination, const unsigned short* source) {
    std::string to, from;
    if (!WideToUtf8(destination, &to) || !WideToUtf8(source, &from))
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    return CopyFileImpl(to, from, kCopy3, nullptr);
}

bool OrviCopyDirectory(const char* destination, const char* source, int allowExisting) {
    if (!destination || !source) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    return CopyDirectoryImpl(destination, source, allowExisting, kCopy1);
}

bool OrviCopyDirectory(const unsigned short* destination, const unsigned short* source,
                       int allowExisting) {
    std::string to, from;
    if (!WideToUtf8(destination, &to) || !WideToUtf8(source, &from))
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    return CopyDirectoryImpl(to, from, allowExisting, kCopy3);
}

bool OrviCopyDirectory(const String* destination, const String* source, int allowExisting) {
    if (!destination || !source) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    // The null tests above protect these GetPointer calls; a null buffer inside a String is
    // refused later by WideToUtf8.
    return OrviCopyDirectory(destination->GetPointer(), source->GetPointer(), allowExisting);
}

bool OrviMergeDirectory(const char* destination, const char* source, int overwrite) {
    if (!destination || !source) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    return MergeDirectoryImpl(destination, source, overwrite);
}

bool OrviMergeDirectory(const unsigned short* destination, const unsigned short* source,
                        int overwrite) {
    std::string to, from;
    if (!WideToUtf8(destination, &to) || !WideToUtf8(source, &from))
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    return MergeDirectoryImpl(to, from, overwrite);
}

bool OrviMergeDirectory(const String* destination, const String* source, int overwrite) {
    if (!destination || !source) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    return OrviMergeDirectory(destination->GetPointer(), source->GetPointer(), overwrite);
}

bool OrviDeleteDirectory(const char* folder) {
    if (!folder) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    return DeleteTree(folder);
}

bool OrviDeleteDirectory(const unsigned short* folder) {
    std::string path;
    if (!WideToUtf8(folder, &path)) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    return DeleteTree(path);
}

// Returns nothing, so a caller learns of a failed delete only through the log.
void OrviDeleteFile(const String* path) {
    std::string p;
    if (ToUtf8(path, p) != 0) return;
    if (::unlink(p.c_str()) < 0) {
        // Kept before LogString and the logging run, as either could change errno.
        const int err = errno;
        ORVI_DOC_LOG("OrviDeleteFile - Fail to delete file[%s]. errno = %d", LogString(path), err);
    } else {
        ORVI_DOC_LOG("OrviDeleteFile - Delete file[%s].", LogString(path));
    }
}

bool SetCacheState(const String* folder, int state) {
    std::string path;
    if (!folder || folder->IsEmpty() || ToUtf8(folder, path) != 0)
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    path += kStateFile;
    // Written over in place: a file cut to nothing first would free its block, and on a disk told
    // of every freed block that waits for the disk; a longer file is cut to its four bytes.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN,
                         "SetCacheState - Fail to open file(%s). errno = %d", LogPath(path.c_str()),
                         errno);
    }
    std::vector<uint8_t> bytes;
    ByteWriter(bytes).i32(state);
    struct stat st;
    // The four bytes go to offset 0, and a short write counts as failure. The file is cut only if
    // it is longer than that, so the usual rewrite leaves its length alone.
    const bool written =
        ::pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()) &&
        ::fstat(fd, &st) == 0 &&
        (st.st_size <= static_cast<off_t>(bytes.size()) ||
         ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0);
    // Evaluated whether or not the write succeeded, so the descriptor is released on both ways
    // out.
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN,
                         "SetCacheState - Fail to write file(%s). errno = %d",
                         LogPath(path.c_str()), errno);
    }
    return true;
}

// Gives the stored state, or 0 when there is no state file. A file that cannot be opened also
// gives 0 but reports an error; a bad argument or a file shorter than four bytes gives -1 with an
// error.
int GetCacheState(const String* folder) {
    std::string path;
    if (!folder || ToUtf8(folder, path) != 0) return ORVI_FAIL_AS(-1, kFail, E_INVALID_ARG);
    path += kStateFile;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        const int err = errno;
        // A missing file is the ordinary case of a folder whose state was never written, so it is
        // logged but not reported as an error.
        if (err == ENOENT) {
            ORVI_DOC_LOG("GetCacheState - normal.(%s)", LogString(folder));
            return 0;
        }
        return ORVI_FAIL_AS(0, kFail, E_FILE_CAN_NOT_OPEN,
                            "GetCacheState - Fail to open cache state file(%s). errno = %d",
                            LogString(folder), err);
    }
    uint8_t bytes[4];
    const size_t n = std::fread(bytes, 1, 4, f);
    const int err = errno;
    std::fclose(f);
    if (n != 4) {
        return ORVI_FAIL_AS(-1, kFail, E_FILE_CAN_NOT_OPEN,
                            "GetCacheState - Fail to read cache state file(%s). errno = %d",
                            LogString(folder), err);
    }
    int32_t state = 0;
    ByteReader(bytes, n).i32(state);
    return state;
}

namespace {

// A double as int: truncated toward zero, held to the int range (NaN gives 0), since the sizes
// may come from a note file and a value out of range has no int form.
int ToIntClamped(double value) {
    // NaN is the only value that differs from itself. It has to be caught first, because it would
    // pass both range checks and reach the cast.
    if (!(value == value)) return 0;
    if (value >= 2147483647.0) return INT_MAX;
    if (value <= -2147483648.0) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace

// Shrinks a size whose area exceeds the cap and keeps its proportions. With a cap of 4096000, a
// note of 4000 x 4096 gets the factor sqrt(0.25) = 0.5 and becomes 2000 x 2048; 2000 is 16 over a
// multiple of 32, so the width drops to 1984 and the height follows to 2032.
void GetMaxWidthHeight(double width, double height, int* outWidth, int* outHeight) {
    constexpr double kMaxArea = 4096000.0;
    // Widened to 64 bits before multiplying, so that the product cannot overflow an int.
    double cap = static_cast<double>(int64_t(System::GetScreenWidth()) * System::GetScreenHeight());
    // Before the screen size is known there is no screen cap, only the fixed one: a cap of 0
    // would shrink every note to nothing.
    if (cap <= 0 || cap > kMaxArea) cap = kMaxArea;
    const double area = width * height;
    int w, h;
    if (cap < area) {
        // The root is taken because the factor applies to both sides, so the area shrinks by its
        // square.
        const double f = std::sqrt(cap / area);
        w = ToIntClamped(std::floor(width * f + 0.5));
        h = ToIntClamped(std::floor(height * f + 0.5));
        // Only widths over 1000 are brought down to a multiple of 32; the height is then scaled by
        // the same ratio to keep the shape.
        if (w > 1000) {
            const int r = w % 32;
            if (r != 0) {
                const int old = w;
                w -= r;
                const float ratio = static_cast<float>(w) / static_cast<float>(old);
                h = ToIntClamped(std::floor(h * ratio + 0.5));
            }
        }
        ORVI_DOC_LOG(
            "GetMaxWidthHeight - Screen size is (%d, %d). Resize the note (%.1f, %.1f) => "
            "(%d, %d)",
            System::GetScreenWidth(), System::GetScreenHeight(), width, height, w, h);
    } else {
        w = ToIntClamped(width);
        h = ToIntClamped(height);
    }
    if (outWidth) *outWidth = w;
    if (outHeight) *outHeight = h;
}

// Hashes at most length units, or the whole text if it is shorter. A real hash is never negative,
// so -1 stands only for a missing text; a length of 0 or less gives 0.
int GetStringHash(const String* text, int length) {
    const unsigned short* units;
    int count;
    if (!Units(text, &units, &count)) return -1;
    if (length <= 0) return 0;
    return static_cast<int>(ElfHash(units, length < count ? length : count));
}

// Builds the upper-cased extension, an underscore and the hash of the whole path in ten digits, so
// files of the same name in different folders normally get different names. With a null or empty
// path out is left as it was.
void MakeCacheDirectoryName(const String* notePath, String* out) {
    const unsigned short* units;
    int length;
    if (!out || !Units(notePath, &units, &length) || length == 0) return;
    const int hash = GetStringHash(notePath, length);

    // The extension is taken from the file name only: a "." in a folder name does not count.
    int nameStart = 0;
    for (int i = 0; i < length; ++i)
        if (units[i] == '/' || units[i] == '\\') nameStart = i + 1;
    int dot = -1;
    for (int i = nameStart; i < length; ++i)
        if (units[i] == '.') dot = i;

    std::string ext = "ORVI";
    if (dot >= 0) {
        String e;
        std::string utf8;
        if (e.Construct(units + dot + 1, length - dot - 1) && ToUtf8(&e, utf8) == 0) {
            ext.clear();
            // Only ASCII letters are changed, byte by byte, so the locale plays no part and the
            // bytes of longer UTF-8 characters stay intact.
            for (char c : utf8) ext += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
            // At most 8 bytes, cut at a character boundary.
            if (ext.size() > 8) {
                // Moves back over continuation bytes. If a two-byte character occupies bytes 7 and
                // 8, byte 8 is a continuation, so the cut goes to 7 and the whole character is
                // dropped.
                size_t cut = 8;
                while (cut > 0 && (static_cast<unsigned char>(ext[cut]) & 0xC0) == 0x80) --cut;
                ext.resize(cut);
            }
        } else {
            ext.clear();
        }
    }
    // The longest name needs 8 + 1 + 10 bytes and the NUL, 20 in all.
    char name[32];
    std::snprintf(name, sizeof name, "%s_%010d", ext.c_str(), hash);
    out->Set(name);
}

bool WriteCacheDirectoryOwner(const String* folder, const String* notePath) {
    std::string dir, path;
    if (ToUtf8(folder, dir) != 0 || ToUtf8(notePath, path) != 0 || dir.empty())
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    // The folder must already exist, as fopen does not create it. An older record is replaced.
    FILE* f = std::fopen((dir + kOwnerFile).c_str(), "wb");
    if (!f) return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN);
    const bool written = std::fwrite(path.data(), 1, path.size(), f) == path.size();
    // Buffered bytes may reach the file only in fclose, so its result counts as part of the write.
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN);
    return true;
}

// Answers whether the note may use this folder: yes if nothing exists under the name, if the
// record holds exactly this note path, or if the folder is empty.
bool IsCacheDirectoryOf(const String* folder, const String* notePath) {
    std::string dir, path;
    if (ToUtf8(folder, dir) != 0 || ToUtf8(notePath, path) != 0 || dir.empty())
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    if (!PathExists(dir)) return true;
    std::string recorded;
    // A record over 64 KB counts as unreadable; the folder is then not empty, as the record itself
    // is in it, and is refused.
    if (ReadWholeFile(dir + kOwnerFile, &recorded, 64 * 1024)) return recorded == path;
    // No record: only an empty folder can be taken over.
    std::vector<std::string> entries;
    return ListFolder(dir, &entries) && entries.empty();
}

bool MakeUniqueCacheDirectoryName(const String* parent, const String* notePath, String* out) {
    std::string dir;
    if (ToUtf8(parent, dir) != 0 || !notePath || notePath->IsEmpty() || !out)
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    String base;
    if (!base.Construct()) return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    MakeCacheDirectoryName(notePath, &base);
    std::string baseName;
    if (ToUtf8(&base, baseName) != 0) return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    // Tries the plain name, then name_1 up to name_999, and takes the first folder that is free or
    // already belongs to this note. The same note thus gets its earlier folder again as long as
    // the names before it are still taken. Only the name is returned; no folder is made here.
    for (int i = 0; i < 1000; ++i) {
        const std::string name = i == 0 ? baseName : baseName + "_" + std::to_string(i);
        String folder;
        if (!folder.Construct((dir + "/" + name).c_str()))
            return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
        if (IsCacheDirectoryOf(&folder, notePath)) return out->Set(name.c_str());
    }
    return ORVI_FAIL(Doc::kFail, E_INVALID_STATE);
}

// The key is the hash of the whole path in hex, "@" and the file name, so equal names from
// different folders usually differ.
bool MakeShortFileKey(const String* path, String* out) {
    const unsigned short* units;
    int length;
    if (!out || !Units(path, &units, &length) || length == 0) return false;
    int nameStart = 0;
    for (int i = 0; i < length; ++i)
        if (units[i] == '/' || units[i] == '\\') nameStart = i + 1;
    const unsigned short* name = units + nameStart;
    const int nameLength = length - nameStart;

    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "%x@", static_cast<unsigned>(ElfHash(units, length)));
    if (!out->Set(prefix)) return false;
    // A long name is replaced by its own hash, "..." and its last 128 units, which keeps the
    // extension readable. For a name of 200 units the tail starts at unit 72.
    if (nameLength > 128) {
        std::snprintf(prefix, sizeof prefix, "%x...",
                      static_cast<unsigned>(ElfHash(name, nameLength)));
        return out->Append(prefix) && out->Append(name + nameLength - 128, 128);
    }
    return out->Append(name, nameLength);
}

int64_t GetCurrentTimeMicroseconds() {
    struct timespec ts;
    ::clock_gettime(CLOCK_REALTIME, &ts);
    // Widened before multiplying, so a 32-bit time_t cannot overflow. This is wall-clock time and
    // can jump when the clock is set, so differences are no reliable durations.
    return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

namespace {
// The calling thread's kernel id, asked once per thread (every page and note call checks it); a
// forked child's thread has an id of its own and asks again.
thread_local uint32_t t_threadId = 0;
// Runs in the child after a fork, on the one thread that exists there, so clearing that thread's
// own value is enough.
void ForgetThreadId() {
    t_threadId = 0;
}
}  // namespace

uint32_t GetCallingThreadId() {
    if (t_threadId == 0) {
        // The static makes the first call in the process register the handler, and later calls on
        // any thread skip it. 0 can mark an unasked id, because gettid does not return it.
        static const bool forkHandled = ::pthread_atfork(nullptr, nullptr, &ForgetThreadId) == 0;
        (void)forkHandled;
        t_threadId = static_cast<uint32_t>(::syscall(SYS_gettid));
    }
    return t_threadId;
}

char IsDebugMode() {
    return g_debugMode.load();
}

// Only the first call takes effect and returns 0. After SetDebugMode(0), a call SetDebugMode(1)
// returns 1 and the mode stays 0: the failed exchange puts the flag's current value into expected.
char SetDebugMode(char mode) {
    char expected = 0;
    if (g_debugModeSet.compare_exchange_strong(expected, 1)) {
        g_debugMode.store(mode);
        return 0;
    }
    return expected;
}

char IsDebugModeSet() {
    return g_debugModeSet.load();
}

// The old text is replaced only after the new copy is complete, so every failure leaves it in
// place. With allowEmpty, text that cannot be converted is accepted as well, not just empty text.
bool Utf8Text::Set(const String* text, bool allowEmpty) {
    std::string utf8;
    const bool have = ToUtf8(text, utf8) == 0;
    if ((!have || utf8.empty()) && !allowEmpty) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    std::unique_ptr<char[]> copy(new (std::nothrow) char[utf8.size() + 1]);
    if (!copy) return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    std::memcpy(copy.get(), utf8.c_str(), utf8.size() + 1);
    m_text = std::move(copy);
    return true;
}

// Accepts a single path component only, so root + "/" + name stays directly below root. The
// explicit length of 3 puts the NUL into the searched set; without it the set would end at the
// backslash.
bool IsCacheFolderName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

bool RemoveCacheFolder(const std::string& root, const std::string& name) {
    // An empty root would turn the path into "/name", directly under the filesystem root, so it is
    // refused before anything is looked up.
    if (root.empty() || !IsCacheFolderName(name)) return ORVI_FAIL(kFail, E_INVALID_ARG);
    const std::string path = root + "/" + name;
    struct stat st;
    // A folder that is already gone counts as removed.
    if (::lstat(path.c_str(), &st) != 0) return true;
    // As lstat does not follow links, a link to a folder is refused here too, and nothing behind
    // it is deleted.
    if (!S_ISDIR(st.st_mode)) return ORVI_FAIL(kFail, E_INVALID_ARG);
    if (!OrviDeleteDirectory(path.c_str())) return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN);
    return true;
}

}  // namespace Orvi::Doc
