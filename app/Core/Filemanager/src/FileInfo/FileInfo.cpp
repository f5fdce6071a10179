#include "FileInfo/FileInfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

#include "DbManager/DbManager.h"
#include "FileInfo/ProgramPaths.h"
#include "FileInfo/SdkText.h"
#include "NoteReader/NoteReader.h"
#include "orvi/Log.h"
#include "orvi/NoteFile.h"
#include "orvi/String.h"

// ---- Program places -----------------------------------------------------------------------------

namespace {

std::mutex g_pathsMutex;
ProgramPaths g_paths;
bool g_pathsSet = false;

std::string XdgFolder(const char* variable, const char* fallback) {
    if (const char* value = std::getenv(variable); value && value[0] == '/') return value;
    const char* home = std::getenv("HOME");
    return std::string(home && home[0] ? home : "") + fallback;
}

// "<executable's folder>/../share/kavel"; empty when the executable cannot be found.
std::string InstalledAssetFolder() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return {};
    return (exe.parent_path().parent_path() / "share" / "kavel").lexically_normal().string();
}

}  // namespace

ProgramPaths ProgramPaths::defaults(const std::string& localFolderPath) {
    const std::string data = XdgFolder("XDG_DATA_HOME", "/.local/share") + "/Kavel";
    const std::string cache = XdgFolder("XDG_CACHE_HOME", "/.cache") + "/Kavel";
    ProgramPaths paths;
    paths.dataRoot = localFolderPath.empty() ? data + "/Kavel_Data" : localFolderPath;
    paths.trashFolder = data + "/Kavel_DeleteItem";
    paths.scribletFolder = paths.dataRoot + "/Scriblet";
    paths.thumbnailCache = cache + "/Thumbnail_Cache";
    paths.cacheFolder = cache;
    paths.assetFolder = InstalledAssetFolder();
    return paths;
}

void setProgramPaths(const ProgramPaths& paths) {
    {
        std::lock_guard<std::mutex> lock(g_pathsMutex);
        g_paths = paths;
        g_pathsSet = true;
    }
    DbManager::setScribletFolderPath(paths.scribletFolder);
}

ProgramPaths programPaths() {
    std::lock_guard<std::mutex> lock(g_pathsMutex);
    if (!g_pathsSet) {
        g_paths = ProgramPaths::defaults();
        g_pathsSet = true;
    }
    return g_paths;
}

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

int getCoverImage(std::string& coverPath, const std::string& path) {
    FileRecord row;
    if (!RowOf(path, row)) row.CoverType = 0;
    const int kind = row.CoverType;
    if (kind == 4 || kind == 7 || (kind >= 10 && kind <= 18)) return kind;
    SdkText picture("");
    if (Orvi::NoteFile::GetCoverImage(SdkText(programPaths().cacheFolder).get(),
                                      SdkText(path).get(), picture.get()))
        coverPath = utf8Of(&picture.s);
    return kind;
}

bool checkNotePassword(const std::string& path, const std::string& password) {
    NoteReader* reader = DbManager::noteReader();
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

}  // namespace FileInfo
