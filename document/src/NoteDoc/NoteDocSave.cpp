// Saving a note: into an archive at a path (through a file beside it that replaces it by one
// rename), into a caller's stream, or appended to another file; and the emergency save that only
// keeps the cache folder under a reserved name.
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "NoteDoc/DeferredPages.h"
#include "NoteDoc/NoteCacheFiles.h"
#include "NoteDoc/NoteCacheFolder.h"
#include "NoteDoc/NoteDocImpl.h"
#include "NoteDoc/NoteDocParts.h"
#include "NoteDoc/NoteSaveSteps.h"
#include "_Common/Common.h"
#include "_Common/DocLog.h"
#include "_Common/LogText.h"
#include "_Common/ScratchFiles.h"
#include "_EndTag/EndTag.h"
#include "_EndTag/NoteLock.h"
#include "_EndTag/ReplaceFile.h"
#include "_Zip/Zip.h"
#include "_Zip/ZipSplice.h"
#include "orvi/Error.h"
#include "orvi/FileOutputStream.h"
#include "orvi/IOutputStream.h"
#include "orvi/Mutex.h"
#include "orvi/NoteFile.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace Orvi {

using Doc::kFail;
using Doc::LogPath;
using Doc::LogString;

namespace {

constexpr const char* kTempScheme = "orvi-temp://";
constexpr int kTempSchemeLength = 12;
constexpr const char* kEndTagFile = "end_tag.bin";
constexpr int kCacheStateSaved = 2;
// Up to this many files of a save are flushed one by one; more flush their file system at once.
constexpr size_t kFilesFlushedOneByOne = 64;

// The files a save left unflushed: whether there are any, and their paths when the list is whole.
struct UnsyncedFiles {
    bool any = false;
    bool listed = true;
    std::vector<std::string> files;
};

// ---- what the process knows of the archives its saves wrote ----

// The identity of a file: a rewrite in place changes its times, a replacement its inode.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec mtime {};
    struct timespec ctime {};

    bool operator==(const FileStamp& o) const {
        return device == o.device && inode == o.inode && size == o.size &&
               mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec &&
               ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

// The identity of the file at path, relative to the folder open at folder (AT_FDCWD: the
// working directory); a link or anything but a regular file has none.
bool StampAt(int folder, const char* path, FileStamp* out) {
    struct stat st;
    if (::fstatat(folder, path, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
        return false;
    out->device = st.st_dev;
    out->inode = st.st_ino;
    out->size = st.st_size;
    out->mtime = st.st_mtim;
    out->ctime = st.st_ctim;
    return true;
}

bool StampOf(const std::string& path, FileStamp* out) {
    return StampAt(AT_FDCWD, path.c_str(), out);
}

// An archive a save wrote: its own identity, the password it was packed with, and the identity
// each packed file had then. A file whose identity is still the same has the bytes that archive
// holds for it.
struct SavedArchive {
    FileStamp archive;
    std::u16string password;
    std::map<std::string, FileStamp> files;
    // Page files an open left in the archive: while the note has no file for one, its stored
    // entry is carried as it is.
    std::set<std::string> stored;
};

std::mutex g_savedMutex;
std::map<std::string, SavedArchive>& SavedArchives() {
    static std::map<std::string, SavedArchive> archives;
    return archives;
}
// A few notes are open at once; older records are dropped.
constexpr size_t kMaxSavedArchives = 32;

// A file changed within this margin of being recorded might change again within the same
// timestamp tick without its times moving: it is not recorded, and the next save packs it.
std::atomic<int64_t> g_settledMarginNs{2'000'000'000};

int64_t Nanoseconds(const struct timespec& t) {
    return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

std::u16string PasswordOf(const NoteDocImpl& body) {
    if (!body.password) return {};
    return Doc::UnitsOf(body.password.get());
}

// The identities of files found unchanged since the archive a save copies from was written.
using CarriedStamps = std::map<std::string, FileStamp>;

// The page files the note still has only in its archive (none when it has no such record).
std::set<std::string> DeferredNames(const NoteDocImpl& body) {
    if (!body.deferredPages) return {};
    const std::vector<std::string> names = body.deferredPages->Names();
    return std::set<std::string>(names.begin(), names.end());
}

// Marks the entries that can be copied from the archive at source and tells the entry list
// where it is; *carried (when given) gets the identity each such file was found with, and
// *stored (when given) the page files still only in the archive, carried as they are stored.
// Everything is packed when the archive is not the one recorded or the password differs.
void MarkCarriedEntries(const NoteDocImpl& body, const std::string& cacheDir,
                        const std::string& source, Zip& zip, CarriedStamps* carried = nullptr,
                        std::set<std::string>* stored = nullptr) {
    // Taken before the record's lock: a page load takes the two the other way round.
    const std::set<std::string> deferred = stored ? DeferredNames(body) : std::set<std::string>();
    std::lock_guard<std::mutex> lock(g_savedMutex);
    auto it = SavedArchives().find(source);
    FileStamp now;
    if (it == SavedArchives().end() || !StampOf(source, &now) || !(now == it->second.archive) ||
        it->second.password != PasswordOf(body))
        return;
    const SavedArchive& saved = it->second;
    String path;
    if (!path.Construct(source.c_str()) || !zip.SetSourceArchive(&path)) return;
    // The files are looked up in the folder, not each along the whole path.
    const int folder = ::open(cacheDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{folder};
    zip.MarkUnchanged([&](const std::string& name) {
        auto file = saved.files.find(name);
        FileStamp stamp;
        // Still only in the archive (a file in the folder, whatever wrote it, is newer).
        struct stat st;
        if (deferred.count(name) != 0 && saved.stored.count(name) != 0 &&
            ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) {
            try {
                stored->insert(name);
            } catch (const std::bad_alloc&) {
                return false;  // the caller takes it from the archive and packs it
            }
            return true;
        }
        if (file == saved.files.end() || !StampAt(folder, name.c_str(), &stamp) ||
            !(stamp == file->second))
            return false;
        if (carried) {
            try {
                carried->emplace(name, stamp);
            } catch (const std::bad_alloc&) {
                // Looked up again when the archive is recorded.
            }
        }
        return true;
    });
}

// The page files whose entries are damaged in the archive the note was opened from go into the
// new archive as they are stored there: the page costs nothing more than it did.
bool KeepDamagedPagesStored(const NoteDocImpl& body, Zip& zip) {
    if (!body.deferredPages) return true;
    const int archive = body.deferredPages->ArchiveDescriptor();
    for (const std::string& name : body.deferredPages->Damaged())
        if (!zip.KeepStored(name, archive)) return false;
    return true;
}

// Starts copying the archive at path into a new replacement of it (out) when it is the archive
// this process last saved there with this password: a save after a few edits carries most of
// it, and the copy runs while the save still writes its cache files. Nothing starts otherwise.
void StartHeadCopy(const NoteDocImpl& body, const std::string& path, Doc::ReplacementFile& out,
                   Doc::HeadCopy& head) {
    // A changed first page starts the new archive differently (its file is the first entry):
    // nothing would be carried at the start.
    if (!body.pages.empty() && body.pages[0].page && body.pages[0].page->IsChanged()) return;
    FileStamp recorded;
    {
        std::lock_guard<std::mutex> lock(g_savedMutex);
        auto it = SavedArchives().find(path);
        if (it == SavedArchives().end() || it->second.password != PasswordOf(body)) return;
        recorded = it->second.archive;
    }
    const int source = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0) return;
    struct stat st;
    if (::fstat(source, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != recorded.device ||
        st.st_ino != recorded.inode || st.st_size != recorded.size || !out.Create(path)) {
        ::close(source);
        return;
    }
    head.Start(source, ::open(out.Path().c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC),
               static_cast<uint64_t>(st.st_size));
}

// Records the archive just written at target from the files of cacheDir. An entry copied from
// the previous archive holds the bytes of the file as carried found it: that identity is kept
// without looking at the file again.
void RecordArchive(const NoteDocImpl& body, const std::string& cacheDir, const std::string& target,
                   const Zip& zip, const CarriedStamps& carried = CarriedStamps(),
                   const std::set<std::string>& stored = std::set<std::string>()) try {
    SavedArchive saved;
    if (!StampOf(target, &saved.archive)) return;
    saved.password = PasswordOf(body);
    std::vector<std::string> names, packedNames;
    if (!zip.GetEntryNames(&names)) return;
    if ((!carried.empty() || !stored.empty()) && !zip.GetPackedEntryNames(&packedNames)) return;
    const std::set<std::string> packed(packedNames.begin(), packedNames.end());
    struct timespec clock;
    ::clock_gettime(CLOCK_REALTIME, &clock);
    const int64_t limit = Nanoseconds(clock) - g_settledMarginNs.load();
    for (const std::string& name : names) {
        if (auto it = carried.find(name); it != carried.end() && packed.count(name) == 0) {
            saved.files.emplace(name, it->second);
            continue;
        }
        if (stored.count(name) != 0 && packed.count(name) == 0) {
            saved.stored.insert(name);
            continue;
        }
        FileStamp stamp;
        if (!StampOf(cacheDir + "/" + name, &stamp)) continue;
        if (Nanoseconds(stamp.mtime) >= limit || Nanoseconds(stamp.ctime) >= limit) continue;
        saved.files.emplace(name, stamp);
    }
    std::lock_guard<std::mutex> lock(g_savedMutex);
    auto& archives = SavedArchives();
    if (archives.size() >= kMaxSavedArchives && archives.find(target) == archives.end())
        archives.erase(archives.begin());
    archives[target] = std::move(saved);
} catch (const std::bad_alloc&) {
    // Without a record the next save packs everything.
}

void ForgetArchive(const std::string& target) {
    std::lock_guard<std::mutex> lock(g_savedMutex);
    SavedArchives().erase(target);
}

// ---- the save sequence ----

// Runs the save steps over cacheDir and fills the end tag; the entry list then holds the
// archive's entries in order with "end_tag.bin" last.
bool RunSequenceSteps(NoteDoc* note, NoteDocImpl& body, const std::string& cacheDir,
                      const std::string& newCacheFolder, Zip& zip, std::vector<uint8_t>* tagBytes,
                      Doc::SaveBackups& backups);

// Marks the cache folder changed (state 1) and flushes the mark and its folder.
bool MarkChangedDurably(const String* root, const std::string& cacheDir) {
    if (!Doc::SetCacheState(root, 1)) return false;
    for (const std::string& path : {cacheDir + "/state.dat", cacheDir}) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        const bool synced = ::fsync(fd) == 0;
        ::close(fd);
        if (!synced) return false;
    }
    return true;
}

// The cache folder's files of one save are written without a flush each. Before the first of
// them the folder is marked changed, durably, so an open after a crash takes its files as unsaved
// work with their backups to fall back on, never as the saved note; *unsynced tells which files
// the save left to flush (MarkSaved) before the folder may be marked saved.
bool RunSaveSequence(NoteDoc* note, NoteDocImpl& body, const std::string& cacheDir,
                     const std::string& newCacheFolder, Zip& zip, std::vector<uint8_t>* tagBytes,
                     UnsyncedFiles* unsynced) {
    *unsynced = UnsyncedFiles();
    String root;
    if (!root.Construct(cacheDir.c_str())) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    if (!zip.Construct(&root)) return false;
    if (Doc::GetCacheState(&root) != 1 && !MarkChangedDurably(&root, cacheDir))
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN, "Save - Fail to mark the note directory");
    Doc::DeferredSyncScope deferred;
    struct Report {
        const Doc::DeferredSyncScope& scope;
        UnsyncedFiles* out;
        ~Report() {
            out->any = scope.WroteAny();
            out->listed = scope.Listed();
            try {
                if (out->any && out->listed) out->files = scope.Written();
            } catch (const std::bad_alloc&) {
                out->listed = false;
            }
        }
    } report{deferred, unsynced};
    Doc::SaveBackups backups;
    try {
        if (RunSequenceSteps(note, body, cacheDir, newCacheFolder, zip, tagBytes, backups))
            return true;
        backups.RestoreAll();  // the failed step's backups, and those of the steps before it
        return false;
    } catch (const std::bad_alloc&) {
        // A step cut short by an allocation failure: its backups go back like a failed step's.
        ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
        backups.RestoreAll();
        return false;
    }
}

bool RunSequenceSteps(NoteDoc* note, NoteDocImpl& body, const std::string& cacheDir,
                      const std::string& newCacheFolder, Zip& zip, std::vector<uint8_t>* tagBytes,
                      Doc::SaveBackups& backups) {
    if (!Doc::SavePages(body, zip, newCacheFolder, backups)) return false;
    if (!Doc::SaveTemplatePages(body, zip, newCacheFolder, backups)) return false;

    // The last edited page.
    if (body.lastEditedPageImageId != -1) {
        if (body.mediaFileManager) body.mediaFileManager->Release(body.lastEditedPageImageId);
        body.lastEditedPageImageId = -1;
        body.lastEditedPageTime = 0;
    }
    body.lastEditedPageIndex = note->GetLastEditedPageIndex();
    if (static_cast<size_t>(body.lastEditedPageIndex) < body.pages.size()) {
        if (PageDoc* page = body.pages[static_cast<size_t>(body.lastEditedPageIndex)].page)
            body.lastEditedPageTime = page->GetLastEditedPageImageTime();
    }

    if (!Doc::SaveMedia(body, zip, backups)) return false;
    if (!Doc::SaveNote(body, zip, backups)) return false;

    EndTag tag;
    tag.version = Doc::kNoteFormatVersion;
    if (body.id && !tag.noteId.Set(body.id.get())) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    tag.modifiedTime = body.modifiedTime;
    tag.flags = (body.isFavorite ? EndTag::FLAG_FAVORITE : 0u) |
                (body.orientation == 1 ? EndTag::FLAG_LANDSCAPE : 0u);
    bool hasCover = false;
    if (!Doc::CoverPresent(body, cacheDir, &hasCover)) return false;
    if (hasCover && !tag.coverImage.Set(body.coverImageName.c_str()))
        return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    tag.width = note->GetWidth();
    tag.height = body.height;
    if ((body.appName && !tag.appName.Set(body.appName.get())) ||
        (body.appPatchName && !tag.appPatchName.Set(body.appPatchName.get())))
        return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    tag.appMajorVersion = body.appMajorVersion;
    tag.appMinorVersion = body.appMinorVersion;
    tag.minFormatVersion = body.minFormatVersion;
    tag.createdTime = body.creationTime;
    if (!tag.GetBinary(tagBytes)) return false;
    if (!Doc::WriteEndTagFile(body, cacheDir, tagBytes->data(), tagBytes->size())) return false;
    String endTag;
    if (!endTag.Construct(kEndTagFile) || !zip.Add(&endTag, true))
        return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    return true;
}

// The cover entry, stored without password: *exempt tells whether there is one. False when that
// could not be found out or named.
bool ExemptOf(const NoteDocImpl& body, const std::string& cacheDir, String* out, bool* exempt) {
    if (!Doc::CoverPresent(body, cacheDir, exempt)) return false;
    if (*exempt && !out->Construct(body.coverImageName.c_str()))
        return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    return true;
}

// Makes the files of a save durable before their folder may read as saved: every file its commits
// left unflushed and every file the archive took from the folder (written since the last save,
// by whatever wrote it), then the folders naming them. Many files, a list that is not whole or
// no archive (zip null) flush the folder's whole file system at once instead. early (when given)
// has been flushing the files the commits wrote: those it flushed are not flushed again.
bool FlushSavedFiles(const std::string& cacheDir, const UnsyncedFiles& unsynced, const Zip* zip,
                     Doc::BackgroundFileSync* early) try {
    const bool flushed = early && early->Wait();
    std::vector<std::string> packed;
    if (!unsynced.listed || !zip || !zip->GetPackedEntryNames(&packed) ||
        unsynced.files.size() + packed.size() > kFilesFlushedOneByOne)
        return Doc::SyncFileSystemOf(cacheDir);
    std::vector<std::string> paths = flushed ? std::vector<std::string>() : unsynced.files;
    for (const std::string& name : packed) paths.push_back(cacheDir + "/" + name);
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    if (flushed) {
        std::vector<std::string> done = unsynced.files;
        std::sort(done.begin(), done.end());
        std::vector<std::string> rest;
        std::set_difference(paths.begin(), paths.end(), done.begin(), done.end(),
                            std::back_inserter(rest));
        paths.swap(rest);
        if (paths.empty()) return true;
    }
    return Doc::SyncFiles(paths) || Doc::SyncFileSystemOf(cacheDir);
} catch (const std::bad_alloc&) {
    return Doc::SyncFileSystemOf(cacheDir);
}

// After a save: the note's own changes are in the archive. It runs once the archive is in place,
// so nothing here may fail the save: a folder whose state cannot be marked keeps the state
// "changed", which only makes the next open treat its files as unsaved edits. The folder's
// unflushed files are made durable first: only then may it read as saved.
void MarkSaved(NoteDocImpl& body, const std::string& cacheDir, const UnsyncedFiles& unsynced,
               const Zip* zip, Doc::BackgroundFileSync* early = nullptr) {
    body.isChanged = false;
    body.hasRecoveredData = false;
    if (unsynced.any && !FlushSavedFiles(cacheDir, unsynced, zip, early)) return;
    try {
        String folder;
        if (folder.Construct(cacheDir.c_str())) Doc::SetCacheState(&folder, kCacheStateSaved);
    } catch (const std::bad_alloc&) {
    }
}

// The name of an emergency save's folder: "temp@@" + rest. The rest becomes part of a folder
// name under the cache root, so it may not name another place.
bool EmergencyFolderName(const std::string& rest, std::string* out) {
    if (rest.find('/') != std::string::npos || rest.find('\\') != std::string::npos ||
        rest.find("..") != std::string::npos || rest.find('\0') != std::string::npos)
        return ORVI_FAIL(kFail, E_INVALID_ARG, "Emergency Save - invalid name [%s]",
                         LogPath(rest.c_str()));
    *out = "temp@@" + rest;
    return true;
}

// Moves the note to the cache folder of path (a save or attach under another path). copy keeps
// the old folder.
bool Relocate(NoteDocImpl& body, const String* filePath, bool copy, const char* name,
              std::string* newDir) {
    std::string oldDir;
    if (!body.GetInternalDirectory(&oldDir)) return ORVI_FAIL(kFail, E_INVALID_STATE);
    String rootText, folder;
    if (!rootText.Construct(body.CacheRoot().c_str()) || !folder.Construct())
        return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    if (!Doc::MakeUniqueCacheDirectoryName(&rootText, filePath, &folder))
        return ORVI_FAIL(kFail, E_INVALID_STATE);
    std::string folderName;
    if (ToUtf8(&folder, folderName) != 0) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    std::string target = body.CacheRoot() + "/" + folderName;
    bool ownFolder = false;
    if (target != oldDir && Doc::IsCacheFolderHeld(target)) {
        // Another holder writes through the folder of that path: this note moves to a folder of
        // its own beside it.
        std::string own;
        if (!Doc::CreateOwnFolder(target, 0755, &own))
            return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                             "%s - Fail to move cache directory to [%s].", name,
                             LogPath(target.c_str()));
        const bool ok = copy ? Doc::CopyNoteDirectory(own, oldDir, true)
                             : ::rename(oldDir.c_str(), own.c_str()) == 0;
        if (!ok) {
            ::rmdir(own.c_str());
            return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                             "%s - Fail to move cache directory to [%s].", name,
                             LogPath(own.c_str()));
        }
        target = own;
        folderName = target.substr(target.find_last_of('/') + 1);
        if (!folder.Set(folderName.c_str())) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
        ownFolder = true;
    } else if (target != oldDir) {
        const bool ok = copy ? Doc::CopyNoteDirectory(target, oldDir)
                             : Doc::MoveToAnotherCacheFolder(target, oldDir);
        if (!ok)
            return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                             "%s - Fail to move cache directory to [%s].", name,
                             LogPath(target.c_str()));
    }
    // A moved folder keeps its lock; a copy is held anew and the old folder let go.
    if (copy && target != oldDir && !body.folderLock.Take(target))
        ORVI_DOC_LOG("%s - the note directory [%s] could not be locked. errno = %d", name,
                     LogPath(target.c_str()), errno);
    for (const char* sub : {"", "/media", "/attach"}) Doc::SweepAbandonedReplacements(target + sub);
    String targetText;
    if (!targetText.Construct(target.c_str())) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    Doc::WriteCacheDirectoryOwner(&targetText, filePath);
    auto newPath = std::make_unique<String>();
    if (!newPath->Construct(filePath)) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    body.cacheFolderName = folderName;
    body.ownFolder = ownFolder;
    body.filePath = std::move(newPath);
    body.attachedPaths.clear();  // they named the old folder
    if (body.mediaFileManager) body.mediaFileManager->ChangeInternalDirectory(&targetText, &folder);
    *newDir = target;
    return true;
}

bool OpeningChecks(NoteDoc* note, NoteDocImpl* body, const char* name) {
    if (!body) return ORVI_FAIL(kFail, E_INVALID_STATE);
    body->CheckThread(__LINE__);
    if (body->isReadOnly)
        return ORVI_FAIL(kFail, E_INVALID_STATE,
                         "%s - @%p : This Note can not be saved. It is opend with ReadOnly mode",
                         name, static_cast<void*>(note));
    return true;
}

// Copies the file at from into the file at to (created or truncated); every byte is checked.
bool CopyFileBytes(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    const int out = ::open(to.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (out < 0) {
        ::close(in);
        return false;
    }
    std::vector<char> buffer(1 << 16);
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t put = 0; put < n;) {
            const ssize_t w = ::write(out, buffer.data() + put, static_cast<size_t>(n - put));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            put += w;
        }
        if (!ok) break;
    }
    ::close(in);
    if (::close(out) != 0) ok = false;
    return ok;
}

// Appends the whole file at path to out.
bool AppendFileTo(Doc::ReplacementFile& out, const std::string& path) {
    struct stat st;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fstat(fd, &st) == 0 && out.AppendFrom(fd, static_cast<long long>(st.st_size));
    ::close(fd);
    return ok;
}

}  // namespace

namespace Doc {
int64_t SetSettledFileMargin(int64_t nanoseconds) {
    return g_settledMarginNs.exchange(nanoseconds);
}

void ForgetPassword(const NoteDocImpl& body) {
    // Compared in place: nothing here allocates (a note's destruction calls it).
    const unsigned short* units = body.password ? body.password->GetPointer() : nullptr;
    const int length = body.password ? body.password->GetLength() : 0;
    if (!units || length <= 0) return;
    std::lock_guard<std::mutex> lock(g_savedMutex);
    auto& archives = SavedArchives();
    for (auto it = archives.begin(); it != archives.end();) {
        std::u16string& kept = it->second.password;
        if (kept.size() != static_cast<size_t>(length) ||
            std::memcmp(kept.data(), units, kept.size() * sizeof(char16_t)) != 0) {
            ++it;
            continue;
        }
        ::explicit_bzero(kept.data(), kept.size() * sizeof(char16_t));
        it = archives.erase(it);
    }
}

bool StampArchive(const std::string& path, ArchiveStamp* out) {
    FileStamp stamp;
    if (!StampOf(path, &stamp)) return false;
    out->device = stamp.device;
    out->inode = stamp.inode;
    out->size = stamp.size;
    out->mtime = stamp.mtime;
    out->ctime = stamp.ctime;
    return true;
}

void RecordExtractedArchive(const NoteDocImpl& body, const std::string& cacheDir,
                            const std::string& archivePath, const ArchiveStamp& opened,
                            const std::vector<std::string>& written,
                            const std::vector<std::string>* stored) try {
    FileStamp now;
    if (!StampOf(archivePath, &now)) return;
    const FileStamp before{opened.device, opened.inode, opened.size, opened.mtime, opened.ctime};
    if (!(now == before)) return;  // the archive changed while it was read
    const std::u16string password = PasswordOf(body);
    struct timespec clock;
    ::clock_gettime(CLOCK_REALTIME, &clock);
    const int64_t limit = Nanoseconds(clock) - g_settledMarginNs.load();
    std::lock_guard<std::mutex> lock(g_savedMutex);
    auto& archives = SavedArchives();
    auto it = archives.find(archivePath);
    // A record of this very archive (the process saved it) keeps what it knows of other files.
    if (it == archives.end() || !(it->second.archive == now) || it->second.password != password) {
        if (archives.size() >= kMaxSavedArchives && it == archives.end())
            archives.erase(archives.begin());
        SavedArchive fresh;
        fresh.archive = now;
        fresh.password = password;
        it = archives.insert_or_assign(archivePath, std::move(fresh)).first;
    }
    for (const std::string& name : written) {
        FileStamp stamp;
        if (!StampOf(cacheDir + "/" + name, &stamp)) continue;
        // An extracted file carries its entry's time; any later write in place moves it to the
        // clock. A time within the margin of now could not tell the two apart.
        if (Nanoseconds(stamp.mtime) >= limit) continue;
        it->second.files.insert_or_assign(name, stamp);
    }
    if (stored) it->second.stored.insert(stored->begin(), stored->end());
} catch (const std::bad_alloc&) {
    // Without a record the first save packs everything.
}
}  // namespace Doc

bool NoteDoc::Save(const String* filePath) try {
    ORVI_DOC_LOG(">>> Save2 Start : %p", static_cast<void*>(this));
    NoteDocImpl* body = m_impl.get();
    if (!OpeningChecks(this, body, "Save2")) return false;
    if (!filePath || filePath->IsEmpty()) {
        if (!Doc::FillDeferredPages(*body)) return false;
        return ORVI_FAIL(kFail, E_INVALID_ARG,
                         "Save2 - @%p : ((filePath == NULL) || (filePath->IsEmpty() == true))",
                         static_cast<void*>(this));
    }
    std::string path;
    if (ToUtf8(filePath, path) != 0) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    const bool emergency = path.compare(0, kTempSchemeLength, kTempScheme) == 0;
    // Saved over its own file, a note keeps the page files it still has only in the archive
    // there: their stored entries are carried (taken out first when they cannot be).
    const bool keepDeferred = !emergency && body->deferredPages && body->filePath &&
                              body->filePath->CompareTo(filePath) == 0;
    if (!keepDeferred && !Doc::FillDeferredPages(*body)) return false;
    std::string emergencyName;
    if (emergency && !EmergencyFolderName(path.substr(kTempSchemeLength), &emergencyName))
        return false;
    ORVI_DOC_LOG(emergency ? "Emergency Save - @%p : filePath[%s]" : "Save2 - @%p : filePath[%s]",
                 static_cast<void*>(this), LogString(filePath));

    // A note already at the path is replaced only when the closed-note rewrites would rewrite
    // it too: a read-only note (or anything but a regular file) stays as it is.
    struct stat target;
    if (!emergency && ::stat(path.c_str(), &target) == 0 && !Doc::MayRewriteNote(path, target))
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN, "Save2 - the note is read-only [%s]",
                         LogPath(path.c_str()));

    MutexLock lock(GetNoteMutex());
    // The files the save replaces are freed once it is done, off its thread.
    Doc::LateReleaseScope late;
    std::string cacheDir, newCacheFolder;
    const bool samePath = body->filePath && body->filePath->CompareTo(filePath) == 0;
    if (samePath) {
        if (!body->GetInternalDirectory(&cacheDir)) return false;
    } else if (!emergency) {
        if (!Relocate(*body, filePath, false, "Save2", &newCacheFolder)) return false;
        cacheDir = newCacheFolder;
    } else {
        std::string current;
        if (!body->GetInternalDirectory(&current)) return ORVI_FAIL(kFail, E_INVALID_STATE);
        const std::string target = body->CacheRoot() + "/" + emergencyName;
        if (target != current) {
            Doc::OrviDeleteDirectory(target.c_str());
            if (::rename(current.c_str(), target.c_str()) != 0)
                return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                                 "Emergency Save - @%p : Fail to change cache directory to [%s]. "
                                 "errno = [%d]",
                                 static_cast<void*>(this), LogPath(target.c_str()), errno);
        }
        String targetText, folder;
        auto newPath = std::make_unique<String>();
        if (!targetText.Construct(target.c_str()) || !folder.Construct(emergencyName.c_str()) ||
            !newPath->Construct(filePath))
            return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
        body->cacheFolderName = emergencyName;
        body->filePath = std::move(newPath);
        body->attachedPaths.clear();
        if (body->mediaFileManager)
            body->mediaFileManager->ChangeInternalDirectory(&targetText, &folder);
        newCacheFolder = target;
        cacheDir = target;
    }
    ORVI_DOC_LOG(emergency ? "=== Start to Ermergency Save ==="
                           : "=== Start to Save NoteDoc by File ===");
    body->minFormatVersion = 0;

    // The archive goes to a file beside the target and takes its place by one rename once it is
    // complete and on disk: until then the previous note stays whole. Its start may be copied
    // from the previous note while the cache files are written.
    Doc::ReplacementFile out;
    Doc::HeadCopy head;
    if (!emergency) StartHeadCopy(*body, path, out, head);
    Zip zip;
    std::vector<uint8_t> tagBytes;
    UnsyncedFiles unsynced;
    if (!RunSaveSequence(this, *body, cacheDir, newCacheFolder, zip, &tagBytes, &unsynced))
        return false;
    if (emergency) {
        MarkSaved(*body, cacheDir, unsynced, nullptr);
        ORVI_DOC_LOG("<<< Emergency Save End : %p", static_cast<void*>(this));
        return true;
    }

    // The cache files the save wrote are flushed while the archive is written; the folder reads
    // as saved only once they are.
    Doc::BackgroundFileSync early;
    if (unsynced.any && unsynced.listed && !unsynced.files.empty() &&
        unsynced.files.size() <= kFilesFlushedOneByOne)
        early.Start(unsynced.files);

    CarriedStamps carried;
    std::set<std::string> stored;
    MarkCarriedEntries(*body, cacheDir, path, zip, &carried, keepDeferred ? &stored : nullptr);
    if (keepDeferred && stored != DeferredNames(*body) && !Doc::FillDeferredPages(*body))
        return false;
    if (!KeepDamagedPagesStored(*body, zip)) return false;
    String exempt;
    bool haveExempt = false;
    if (!ExemptOf(*body, cacheDir, &exempt, &haveExempt)) return false;
    if (out.Path().empty() && !out.Create(path))
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN, "Save2 - Fail to create output filestream");
    String tempPath;
    if (!tempPath.Construct(out.Path().c_str())) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    zip.SetHeadCopy(&head);
    bool zipped = zip.Zip1(&tempPath, body->password.get(), haveExempt ? &exempt : nullptr);
    head.Close();  // the copy lets go of the previous note before the rename replaces it
    if (!zipped && !stored.empty()) {
        // An entry left in the archive that could not be copied as stored: with every page file
        // in the folder, the packing takes it from there.
        ORVI_DOC_LOG("Save2 - the page files left in the archive are taken out and packed");
        stored.clear();
        zipped = Doc::FillDeferredPages(*body) && KeepDamagedPagesStored(*body, zip) &&
                 zip.Zip1(&tempPath, body->password.get(), haveExempt ? &exempt : nullptr);
    }
    if (!zipped) {
        ORVI_DOC_LOG("Save2 - Fail to compress note files");
        return false;
    }
    if (!Doc::PassFaultPoint("packed") || !out.Append(tagBytes.data(), tagBytes.size()))
        return ORVI_FAIL(kFail, E_UNKNOWN, "Save2 - Fail to write the end tag. errno = %d", errno);
    if (!ReadsAsNote(out.Path())) {
        return ORVI_FAIL(kFail, E_INVALID_DATA, "Save2 - Fail to compress note files");
    }
    ForgetArchive(path);
    const bool committed = out.Commit();  // the previous note is freed off this thread
    const int commitError = errno;
    if (!committed)
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                         "Save2 - Fail to rename [%s] -> [%s]. errno = [%d]",
                         LogPath(out.Path().c_str()), LogPath(path.c_str()), commitError);
    MarkSaved(*body, cacheDir, unsynced, &zip, &early);
    RecordArchive(*body, cacheDir, path, zip, carried, stored);
    if (body->deferredPages) {
        Doc::ArchiveStamp now;
        if (!Doc::StampArchive(path, &now)) now = Doc::ArchiveStamp();
        body->deferredPages->ArchiveReplaced(path, now, stored);
    }
    ORVI_DOC_LOG("=== End to Save NoteDoc by File ===");
    ORVI_DOC_LOG("<<< Save2 End : %p", static_cast<void*>(this));
    return true;
} catch (const std::bad_alloc&) {
    return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
}

bool NoteDoc::Save(IOutputStream* stream) try {
    ORVI_DOC_LOG(">>> Save1 Start : %p", static_cast<void*>(this));
    NoteDocImpl* body = m_impl.get();
    if (!OpeningChecks(this, body, "Save1")) return false;
    if (!Doc::FillDeferredPages(*body)) return false;
    std::string cacheDir;
    if (!body->GetInternalDirectory(&cacheDir)) return false;
    ORVI_DOC_LOG("=== Start to Save NoteDoc by Stream ===");
    MutexLock lock(GetNoteMutex());
    Zip zip;
    std::vector<uint8_t> tagBytes;
    UnsyncedFiles unsynced;
    if (!RunSaveSequence(this, *body, cacheDir, std::string(), zip, &tagBytes, &unsynced))
        return false;
    if (!stream)
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN, "Save1 - Fail to compress note files");
    if (body->filePath) {
        std::string source;
        if (ToUtf8(body->filePath.get(), source) == 0)
            MarkCarriedEntries(*body, cacheDir, source, zip);
    }
    if (!KeepDamagedPagesStored(*body, zip)) return false;
    String exempt;
    bool haveExempt = false;
    if (!ExemptOf(*body, cacheDir, &exempt, &haveExempt)) return false;
    if (!zip.ZipStream(stream, body->password.get(), haveExempt ? &exempt : nullptr)) {
        ORVI_DOC_LOG("Save1 - Fail to compress note files");
        return false;
    }
    if (stream->Write(tagBytes.data(), static_cast<int>(tagBytes.size())) !=
        static_cast<int>(tagBytes.size()))
        return ORVI_FAIL(kFail, E_UNKNOWN, "Save1 - @%p : Fail to write buf to stream.",
                         static_cast<void*>(this));
    MarkSaved(*body, cacheDir, unsynced, &zip);
    ORVI_DOC_LOG("=== End to Save NoteDoc by Stream ===");
    ORVI_DOC_LOG("<<< Save1 End : %p", static_cast<void*>(this));
    return true;
} catch (const std::bad_alloc&) {
    return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
}

bool NoteDoc::AttachToFile(const String* filePath) try {
    ORVI_DOC_LOG(">>> AttachToFile Start : %p", static_cast<void*>(this));
    NoteDocImpl* body = m_impl.get();
    if (!OpeningChecks(this, body, "AttachToFile")) return false;
    if (!Doc::FillDeferredPages(*body)) return false;
    if (!filePath || filePath->IsEmpty())
        return ORVI_FAIL(kFail, E_INVALID_ARG,
                         "AttachToFile - ((filePath == NULL) || (filePath->IsEmpty() == true))");
    std::string host;
    if (ToUtf8(filePath, host) != 0) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    ORVI_DOC_LOG("AttachToFile - filePath[%s]", LogString(filePath));

    // The host's own bytes, without a note it already carries, go to a scratch file first: the
    // host itself is replaced only once the new file is complete.
    Doc::ReplacementFile prefix;
    if (!prefix.Create(host + ".host"))
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                         "AttachToFile - Fail to create output filestream");
    struct stat st;
    if (::stat(host.c_str(), &st) == 0) {
        if (!CopyFileBytes(host, prefix.Path()))
            return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN, "AttachToFile - Fail to read [%s]",
                             LogPath(host.c_str()));
        String prefixPath;
        if (!prefixPath.Construct(prefix.Path().c_str())) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
        bool carriesNote;
        {
            LastErrorKeeper keep;  // a host without a note is no failure
            carriesNote = NoteFile::IsValid(&prefixPath);
        }
        if (carriesNote && !NoteFile::RemoveNote(&prefixPath)) return false;
    }

    MutexLock lock(GetNoteMutex());
    std::string previousArchive;
    if (body->filePath) ToUtf8(body->filePath.get(), previousArchive);
    std::string cacheDir, newCacheFolder;
    if (body->filePath && body->filePath->CompareTo(filePath) == 0) {
        if (!body->GetInternalDirectory(&cacheDir)) return false;
    } else {
        // A note that has a path keeps its folder for that path and works on a copy.
        if (!Relocate(*body, filePath, body->filePath != nullptr, "AttachToFile", &newCacheFolder))
            return false;
        cacheDir = newCacheFolder;
    }
    ORVI_DOC_LOG("AttachToFile - >> Internal Directory : %s", LogPath(cacheDir.c_str()));

    Zip zip;
    std::vector<uint8_t> tagBytes;
    UnsyncedFiles unsynced;
    if (!RunSaveSequence(this, *body, cacheDir, newCacheFolder, zip, &tagBytes, &unsynced))
        return false;
    CarriedStamps carried;
    if (!previousArchive.empty())
        MarkCarriedEntries(*body, cacheDir, previousArchive, zip, &carried);
    if (!KeepDamagedPagesStored(*body, zip)) return false;
    String exempt;
    bool haveExempt = false;
    if (!ExemptOf(*body, cacheDir, &exempt, &haveExempt)) return false;
    // The archive is written where it will stand, after the host's bytes, so its offsets count
    // from the start of the file as readers of notes in other files expect.
    Doc::ReplacementFile out;
    String outPath;
    if (!out.Create(host) || !outPath.Construct(out.Path().c_str()))
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                         "AttachToFile - Fail to create output filestream");
    if (!AppendFileTo(out, prefix.Path()))
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                         "AttachToFile - Fail to write [%s]. errno = %d", LogPath(host.c_str()),
                         errno);
    {
        FileOutputStream stream;
        if (!stream.Construct(&outPath, false))
            return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                             "AttachToFile - Fail to create output filestream");
        if (!stream.Seek(0, SEEK_END))
            return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                             "AttachToFile - Fail to move file descriptor");
        if (!zip.ZipStream(&stream, body->password.get(), haveExempt ? &exempt : nullptr)) {
            ORVI_DOC_LOG("AttachToFile - Fail to compress note files");
            return false;
        }
        if (!Doc::PassFaultPoint("packed") ||
            stream.Write(tagBytes.data(), static_cast<int>(tagBytes.size())) !=
                static_cast<int>(tagBytes.size()))
            return ORVI_FAIL(kFail, E_UNKNOWN, "AttachToFile - Fail to write the end tag");
        stream.Close();
    }
    if (!ReadsAsNote(out.Path())) {
        return ORVI_FAIL(kFail, E_INVALID_DATA, "AttachToFile - Fail to compress note files");
    }
    ForgetArchive(host);
    if (!out.Commit())
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                         "AttachToFile - Fail to replace [%s]. errno = %d", LogPath(host.c_str()),
                         errno);
    MarkSaved(*body, cacheDir, unsynced, &zip);
    // The next attach to the same file copies what is still unchanged from this archive.
    RecordArchive(*body, cacheDir, host, zip, carried);
    ORVI_DOC_LOG("<<< AttachToFile End : %p", static_cast<void*>(this));
    return true;
} catch (const std::bad_alloc&) {
    return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
}

}  // namespace Orvi
