#include "FileInfo/FileInfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <vector>

#include "DbManager/DbManager.h"
#include "LibraryContext/ProgramPaths.h"
#include "NoteReader/NoteReader.h"
#include "SdkText/SdkText.h"
#include "orvi/Log.h"
#include "orvi/NoteFile.h"
#include "orvi/String.h"

namespace FileInfo {

namespace {

constexpr const char* kLogPrefix = "[CORE] ";

// The row of the path (exact, any state).
bool RowOf(const std::string& path, FileRecord& record) {
    if (path.empty()) return false;
    DbCondition condition;
    DbManager::makeFileListCondition(7, path, condition);
    return DbManager::get(condition, record);
}

}  // namespace

// ---- Note file ----------------------------------------------------------------------------------

bool isLocked(const std::string& path) {
    ORVI_LOG(1, kLogPrefix, "isLocked()");
    return isLockedNoteFile(path);
}

bool isLockedNoteFile(const std::string& path) {
    return Orvi::NoteFile::IsLocked(SdkText(path).get());
}

bool isValidNoteFile(const std::string& path) {
    return Orvi::NoteFile::IsValid(SdkText(path).get());
}

int getNoteOrientation(const std::string& path) {
    return Orvi::NoteFile::GetOrientation(SdkText(path).get());
}

int getNoteOpenWidth(const std::string& path) {
    constexpr int kPortraitPageWidth = 1080;
    constexpr int kLandscapePageWidth = 1920;
    return getNoteOrientation(path) == Orvi::ORIENTATION_LANDSCAPE ? kLandscapePageWidth
                                                                   : kPortraitPageWidth;
}

bool getNoteAppName(const std::string& path, std::string& name) {
    SdkText out("");
    if (!Orvi::NoteFile::GetAppName(SdkText(path).get(), out.get())) return false;
    name = utf8Of(&out.s);
    return true;
}

bool isFavorite(const std::string& path) {
    return Orvi::NoteFile::IsFavorite(SdkText(path).get());
}

bool getLockAndFavorite(const std::string& path, bool& locked, bool& favorite) {
    ORVI_LOG(1, kLogPrefix, "isLocked()");
    return Orvi::NoteFile::GetLockAndFavorite(SdkText(path).get(), &locked, &favorite);
}

int getCoverImage(std::string& coverPath, const std::string& path) {
    FileRecord row;
    return getCoverImageOfRow(coverPath, path, RowOf(path, row) ? &row : nullptr);
}

int getCoverImageOfRow(std::string& coverPath, const std::string& path, const FileRecord* row) {
    const int kind = row != nullptr ? row->CoverType : 0;
    if (kind == 4 || kind == 7 || (kind >= 10 && kind <= 18)) return kind;
    SdkText picture("");
    if (Orvi::NoteFile::GetCoverImage(SdkText(programPaths().cacheFolder).get(),
                                      SdkText(path).get(), picture.get()))
        coverPath = utf8Of(&picture.s);
    return kind;
}

bool checkNotePassword(const std::string& path, const std::string& password) {
    NoteReader* reader = noteReader();
    if (!reader) return false;
    NoteContent content;
    return reader->read(path, &password, content);
}

// ---- Library rows -------------------------------------------------------------------------------

int getTemplateType(const std::string& path) {
    FileRecord row;
    return RowOf(path, row) ? row.TemplateType : 0;
}

int getInnerNoteCount(const std::string& path) {
    FileRecord row;
    return getFileRecord(path, row) ? row.InnerNoteCount : 0;
}

int getLastModifiedPageIndex(const std::string& path) {
    if (path.empty()) return 0;
    const int index = DbManager::getRecentPageInfo(path);
    return index < 0 ? 0 : index;
}

bool hasVoiceRecord(const std::string& path) {
    FileRecord row;
    return RowOf(path, row) && row.HasVoiceRecord != 0;
}

bool isFileFromDB(const std::string& path) {
    ORVI_LOG(1, kLogPrefix, "isFileFromDB()");
    FileRecord row;
    return !(RowOf(path, row) && row.IsFolder != 0);
}

bool isScribletMemo(const std::string& path) {
    FileRecord row;
    return RowOf(path, row) && row.isScribletMemo == 1;
}

bool hasFixedCover(const std::string& path) {
    FileRecord row;
    return RowOf(path, row) && row.CoverType == 7;
}

bool isNimbraSynced(const std::string& path) {
    FileRecord row;
    return RowOf(path, row) && isSyncedRow(row);
}

bool getFolderPath(const std::string& path, std::string& folder) {
    FileRecord row;
    if (!RowOf(path, row)) return false;
    folder = row.FolderPath;
    if (!folder.empty()) folder.pop_back();
    return true;
}

int getPageIndexColor(const std::string& path, int32_t pageIndex) {
    if (path.empty()) return 0;
    PageInfoRecord page;
    return DbManager::getPageInfoListWhere(path, page, pageIndex) ? page.pageIndexColor : 0;
}

bool getFileRecord(const std::string& path, FileRecord& record) {
    if (path.empty()) return false;
    DbCondition condition;
    DbManager::makeFileListCondition(6, path, condition);
    return DbManager::get(condition, record);
}

bool getFileRowColumns(const std::string& path, std::span<const int> columns, FileRecord& record) {
    if (path.empty()) return false;
    DbCondition condition;
    DbManager::makeFileListCondition(7, path, condition);
    std::vector<FileRecord> rows;  // the path is the key: one row at most
    if (!DbManager::getFileListColumns(columns, &condition, nullptr, rows)) return false;
    record = std::move(rows.front());
    return true;
}

bool getFileRecordByEvernoteNoteId(const std::string& noteId, FileRecord& record) {
    if (noteId.empty()) return false;
    DbCondition condition;
    DbManager::makeFileListCondition(31, noteId, condition);
    return DbManager::get(condition, record);
}

bool isFileInDb(const std::string& path) {
    FileRecord row;
    return getFileRecord(path, row);
}

bool getDeletedFileRecord(const std::string& path, DeletedFileRecord& record) {
    if (path.empty()) return false;
    DbCondition condition;
    condition.where(DbColumn::DeletedPath, "=", path);
    return DbManager::getDeletedFile(condition, record);
}

bool isInTrash(const std::string& path) {
    if (path.empty()) return false;
    DbCondition condition;
    condition.where(DbColumn::DeletedPath, "=", path);
    return DbManager::getDeletedFileCount(&condition) > 0;
}

int64_t getLibraryPageCount() {
    return DbManager::getLibraryPageCount();
}

// ---- Disk ---------------------------------------------------------------------------------------

bool setNoteFileMode(const std::string& path) {
    // umask() cannot be read without being set, which would race other threads' files.
    mode_t mask = 022;
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, status) != nullptr) {
            unsigned int value = 0;
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = static_cast<mode_t>(value & 0777);
                break;
            }
        }
        std::fclose(status);
    }
    return ::chmod(path.c_str(), 0644 & ~mask) == 0;
}

int64_t getFileModificationTime(const std::string& path) {
    ORVI_LOG(1, kLogPrefix, "getFileModificationTime()");
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return 0;
    struct stat st {};
    const bool ok = ::fstat(fd, &st) == 0;
    ::close(fd);
    return ok ? static_cast<int64_t>(st.st_mtim.tv_sec) : 0;
}

// The folder at exactly this path (no enumeration of its parent): names that differ only in
// case are other folders.
int64_t getFolderModificationTime(const std::string& path) {
    ORVI_LOG(1, kLogPrefix, "getFolderModificationTime()");
    struct stat st {};
    if (path.empty() || ::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 0;
    return static_cast<int64_t>(st.st_mtim.tv_sec);
}

bool isKVXfile(const std::string& path) {
    ORVI_LOG(1, kLogPrefix, "isKVXfile()");
    if (path.size() < 4) return false;
    const char* tail = path.c_str() + path.size() - 4;
    const char expected[] = ".kvx";
    for (int i = 0; i < 4; ++i) {
        char c = tail[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != expected[i]) return false;
    }
    return true;
}

bool isFile(const std::string& path) {
    ORVI_LOG(1, kLogPrefix, "isFile()");
    struct stat st {};
    const bool result = !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    ORVI_LOG(1, kLogPrefix, "isFile() %d", result ? 1 : 0);
    return result;
}

bool isBelowFolder(const std::string& path, const std::string& folder) {
    return !folder.empty() && path.size() > folder.size() + 1 &&
           path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

}  // namespace FileInfo
