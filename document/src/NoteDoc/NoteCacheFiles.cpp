/*
 * Reads and writes the single files of a note's cache folder, each call standing alone with no
 * state kept between them. The page-id lists and the attach table share one route: a loader pulls
 * a size-limited file into a byte vector and hands it to a parser, and a saver serializes into a
 * vector first, so a failure there touches nothing on disk. A file that is replaced goes through
 * fixed steps: new bytes into a ReplacementFile, the current file linked to its ".bak" name, then
 * the commit. LoadPageIdList can fall back to that backup.
 */
#include "NoteDoc/NoteCacheFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "_Common/Common.h"
#include "_Common/DocLog.h"
#include "_Common/LogText.h"
#include "_Common/NoteNames.h"
#include "_EndTag/ReplaceFile.h"
#include "orvi/Error.h"
#include "orvi/File.h"
#include "orvi/String.h"

namespace Orvi::Doc {

namespace {

// A second name for the current file becomes its backup; the file itself stays in place until
// its replacement is renamed over it. A file system without links gets a copy.
bool LinkBackup(const std::string& path) {
    const std::string backup = path + kBackupSuffix;
    // link() refuses a name that exists, so an older backup has to go first; ENOENT only means
    // there was none.
    if (RemoveName(backup.c_str()) != 0 && errno != ENOENT) return false;
    // Both names now share one inode. The later rename over path takes away one of them, and the
    // old contents live on under the other.
    if (::link(path.c_str(), backup.c_str()) == 0) return true;
    return OrviCopyFile1(backup.c_str(), path.c_str());
}

}  // namespace

// Moves the file away instead of linking it: after success nothing is left at path until something
// writes it again.
bool MakeBackupFile(const std::string& path) {
    if (!Doc::PathExists(path)) return true;
    const std::string backup = path + kBackupSuffix;
    if ((RemoveName(backup.c_str()) != 0 && errno != ENOENT) ||
        ::rename(path.c_str(), backup.c_str()) != 0)
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN, "Fail to make backup file. errno[%d]", errno);
    return true;
}

bool RestoreBackupFile(const std::string& path) {
    const std::string backup = path + kBackupSuffix;
    if (!Doc::PathExists(backup)) return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN);
    // rename() replaces whatever is at path in one step. When both names are still links to one
    // inode (a write that ended between LinkBackup and Commit), POSIX has it do nothing and report
    // success, and both names stay.
    if (::rename(backup.c_str(), path.c_str()) != 0)
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN, "Fail to restore backup file. errno[%d]",
                         errno);
    return true;
}

// The bytes are complete in the replacement before the old backup is touched, so a disk that fills
// up during Append leaves path and its ".bak" as they were. Until Commit, path keeps its old
// contents.
bool WriteNoteCacheFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    ReplacementFile replacement;
    if (!replacement.Create(path) || !replacement.Append(bytes.data(), bytes.size()))
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN, "Save - File not opened!!! [%s] errno = %d",
                         LogPath(path.c_str()), errno);
    // A first write has no current file to link, and a ".bak" that lies there is then left alone.
    if (Doc::PathExists(path) && !LinkBackup(path))
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                         "SaveNote - Fail to make backup file. errno = %d", errno);
    if (!replacement.Commit())
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN, "Save - Failed to write [%s]. errno = %d",
                         LogPath(path.c_str()), errno);
    return true;
}

bool ReadNoteCacheFile(const std::string& path, size_t limit, std::vector<uint8_t>* out) try {
    // O_NOFOLLOW makes the open fail when the last part of path is a symbolic link; links in the
    // folders before it are still followed.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN, "File not opened!!! [%s] errno = %d",
                         LogPath(path.c_str()), errno);
    struct stat st;
    // Checked on the open descriptor, so the answer is about the very file being read. A directory
    // also opens with O_RDONLY; it fails here, skips the loop and ends as "File not read".
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok && static_cast<unsigned long long>(st.st_size) > limit) {
        ::close(fd);
        return ORVI_FAIL(kFail, E_INVALID_DATA, "File too large [%s] %lld bytes",
                         LogPath(path.c_str()), static_cast<long long>(st.st_size));
    }
    // The size is a hint only: the file is read to its end, never past the limit.
    out->clear();
    uint8_t block[65536];
    while (ok) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Zero is the end of the file; a negative count is a read error.
            ok = n == 0;
            break;
        }
        // Tested before the insert, so out never grows past limit, and a file of exactly limit
        // bytes passes. With a limit of 100000, a first block of 65536 fits and a second full one
        // would make 131072 and is refused.
        if (out->size() + static_cast<size_t>(n) > limit) {
            ::close(fd);
            return ORVI_FAIL(kFail, E_INVALID_DATA, "File too large [%s]", LogPath(path.c_str()));
        }
        out->insert(out->end(), block, block + n);
    }
    ::close(fd);
    if (!ok)
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN, "File not read [%s] errno = %d",
                         LogPath(path.c_str()), errno);
    return true;
} catch (const std::bad_alloc&) {
    return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
}

bool MakeNoMediaFile(const std::string& cacheDir) {
    const std::string path = cacheDir + "/" + kNoMediaFile;
    // Neither O_EXCL nor O_TRUNC is given, so a file already there is kept as it is and the call
    // succeeds.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 || ::close(fd) != 0)
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                         "MakeNoMediaFile - @%p Fail to open file(%s). errno = %d",
                         static_cast<const void*>(&cacheDir), LogPath(path.c_str()), errno);
    return true;
}

bool MakeAttachDirectory(const std::string& cacheDir, bool readOnly) {
    if (readOnly) return true;
    const std::string path = cacheDir + "/" + kAttachFolder;
    struct stat st;
    // lstat does not follow links: a symbolic link named like the folder is not accepted, and
    // mkdir then fails because the name is taken.
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
    if (::mkdir(path.c_str(), 0700) != 0)
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                         "MakeAttachDirectory - Fail to make the attach directory %s",
                         LogPath(path.c_str()));
    return true;
}

bool GetCoverImagePath(const std::string& cacheDir, const std::string& coverName,
                       std::string* out) {
    if (coverName.empty()) return false;
    // Checked in UTF-8 as it is: a conversion that ran out of memory would read as a refused
    // name, and the save would drop the cover.
    if (!IsCoverEntryName(coverName))
        return ORVI_FAIL(kFail, E_INVALID_DATA, "GetCoverImagePath - cover name is refused [%s]",
                         LogPath(coverName.c_str()));
    const std::string path = cacheDir + "/" + coverName;
    // The open only tests that the cover is there, is readable and is no symbolic link. The out
    // path is set after that, so a failure leaves it untouched.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                         "GetCoverImagePath - Fail to open cover image.");
    ::close(fd);
    *out = path;
    return true;
}

bool GetModifiedTime(const std::string& cacheDir, int64_t* out) {
    std::vector<uint8_t> bytes;
    if (!ReadNoteCacheFile(cacheDir + "/" + kNoteHeaderFile, kMaxNoteHeaderBytes, &bytes))
        return false;
    return ReadNoteModifiedTime(bytes.data(), bytes.size(), out);
}

bool LoadPageIdList(const std::string& cacheDir, const char* fileName, bool tryBackup,
                    std::vector<std::u16string>* ids) {
    const std::string path = cacheDir + "/" + fileName;
    const char* prefix =
        std::string(fileName) == kPageIdFile ? "LoadPageIdInfo - " : "LoadTemplatePageIdInfo - ";
    // ids may hold entries already, and the parser adds to them. With 3 on entry and a parse that
    // fails after adding 5, resize(before) drops just those 5.
    const size_t before = ids->size();
    std::vector<uint8_t> bytes;
    if (ReadNoteCacheFile(path, kMaxPageIdListBytes, &bytes) &&
        ReadPageIdList(bytes.data(), bytes.size(), ids))
        return true;
    if (IsDebugMode()) ORVI_DOC_LOG("%sFail to load PageIdInfo.", prefix);
    // On this way out ids is not cut back: it keeps what the failed read added.
    if (!tryBackup) return false;
    // The backup replaces what the failed read took, so no page is listed twice.
    ids->resize(before);
    if (IsDebugMode()) ORVI_DOC_LOG("%sTry to load backup file.", prefix);
    if (ReadNoteCacheFile(path + kBackupSuffix, kMaxPageIdListBytes, &bytes) &&
        ReadPageIdList(bytes.data(), bytes.size(), ids))
        return true;
    ids->resize(before);
    ORVI_DOC_LOG("%sFail to load PageIdInfo.", prefix);
    return false;
}

bool SavePageIdList(const std::string& cacheDir, const char* fileName,
                    const std::vector<NoteString>& ids) {
    ORVI_DOC_LOG(std::string(fileName) == kPageIdFile
                     ? "=== Start to Save Page Id Info ==="
                     : "=== Start to Save Template Page Id Info ===");
    std::vector<uint8_t> bytes;
    // The file is written only when every id was serialized; otherwise the list on disk and its
    // backup stay untouched.
    return WritePageIdList(ids, &bytes) && WriteNoteCacheFile(cacheDir + "/" + fileName, bytes);
}

bool LoadAttachTable(const std::string& cacheDir, AttachTable* table) {
    std::vector<uint8_t> bytes;
    const std::string path = cacheDir + "/" + kAttachTableFile;
    if (!ReadNoteCacheFile(path, kMaxAttachTableBytes, &bytes)) {
        ORVI_DOC_LOG("LoadNote_AttachFile - File not opened!!! [%s] errno = %d",
                     LogPath(path.c_str()), errno);
        return false;
    }
    return ReadAttachTable(bytes.data(), bytes.size(), table);
}

bool SaveAttachTable(const std::string& cacheDir, const AttachTable& table) {
    if (table.empty()) return true;
    std::vector<uint8_t> bytes;
    // The table's file lies inside the attach folder, so MakeAttachDirectory has to have run for
    // this cache folder first.
    return WriteAttachTable(table, &bytes) &&
           WriteNoteCacheFile(cacheDir + "/" + kAttachTableFile, bytes);
}

}  // namespace Orvi::Doc
