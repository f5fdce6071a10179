/*
 * Gives out the program's folders, the default page size, a process-wide lock, names for page
 * thumbnails and the way from template addresses to files. The folders come from the shared
 * ProgramPaths record, which initAppPaths fills once and setDataFolder changes later; the getters
 * read it anew at each call and create nothing on disk. Page size and lock have state of their
 * own, guarded by their own mutexes. A template address is first turned into a local path and then
 * resolved below the template folder, where the file must open for reading.
 */
#include "AppPaths/AppPaths.h"

#include <sys/time.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <thread>

#include "DbManager/DbManager.h"
#include "LibraryContext/ProgramPaths.h"
#include "StoredPathFiles/StoredPathFiles.h"

// ---- Places -------------------------------------------------------------------------------------

namespace {

std::once_flag g_initOnce;

std::string Under(const std::string& folder, const char* name) {
    return folder + "/" + name;
}

}  // namespace

void initAppPaths(const std::string& dataFolder) {
    // Only the first call has an effect; a later one with another folder is ignored. A folder that
    // is not absolute is replaced by the empty string before the defaults are built.
    std::call_once(g_initOnce, [&] {
        const bool usable = !dataFolder.empty() && dataFolder.front() == '/';
        setProgramPaths(ProgramPaths::defaults(usable ? dataFolder : std::string()));
    });
}

void setDataFolder(const std::string& dataFolder) {
    if (dataFolder.empty() || dataFolder.front() != '/') return;
    // Starts from the current record so that the cache, trash, log and other folders keep their
    // values; only the two fields below change.
    ProgramPaths paths = programPaths();
    paths.dataRoot = dataFolder;
    while (paths.dataRoot.size() > 1 && paths.dataRoot.back() == '/') paths.dataRoot.pop_back();
    // Derived from the data folder, so it must be rebuilt after the slashes are trimmed: "/data//"
    // gives "/data" and "/data/Scriblet".
    paths.scribletFolder = Under(paths.dataRoot, "Scriblet");
    setProgramPaths(paths);
}

std::string getProgramFolder() {
    return programPaths().assetFolder;
}
std::string getDataFolder() {
    return programPaths().dataRoot;
}
std::string getScribletFolder() {
    return programPaths().scribletFolder;
}
std::string getCacheFolder() {
    return programPaths().cacheFolder;
}
std::string getThumbnailCacheFolder() {
    return programPaths().thumbnailCache;
}
std::string getThumbnailTempFolder() {
    return Under(programPaths().thumbnailCache, "Temp");
}
std::string getSetCoverFolder() {
    return Under(programPaths().thumbnailCache, "SetCover");
}
std::string getCloudUploadFolder() {
    return Under(programPaths().cacheFolder, "TempNBUpload");
}
std::string getDeleteItemFolder() {
    return programPaths().trashFolder;
}
std::string getInsertImageCacheFolder() {
    return Under(programPaths().cacheFolder, "InsertImage_Cache");
}
std::string getVideoThumbnailCacheFolder() {
    return Under(programPaths().cacheFolder, "ThumbnailYoutube_Cache");
}
std::string getCamcorderCacheFolder() {
    return Under(programPaths().cacheFolder, "Camcorder_Cache");
}
std::string getMapCacheFolder() {
    return Under(programPaths().cacheFolder, "GoogleMap_Cache");
}
std::string getClipArtCacheFolder() {
    return Under(programPaths().cacheFolder, "ClipArt_Cache");
}
std::string getDownloadFolder() {
    return programPaths().downloadFolder;
}
std::string getLogFolder() {
    return programPaths().logFolder;
}
std::string getDatabasePath() {
    return DbManager::databasePath();
}

// ---- Default page size --------------------------------------------------------------------------

namespace {

// Guards the two sides below, which stay 0 until setDefaultPageWidths is called.
std::mutex g_pageMutex;
int g_shortSide = 0;
int g_longSide = 0;

}  // namespace

void setDefaultPageWidths(int shortSide, int longSide) {
    std::lock_guard<std::mutex> lock(g_pageMutex);
    g_shortSide = shortSide;
    g_longSide = longSide;
}

int getDefaultPageShortSide() {
    std::lock_guard<std::mutex> lock(g_pageMutex);
    return g_shortSide;
}

int getDefaultPageLongSide() {
    std::lock_guard<std::mutex> lock(g_pageMutex);
    return g_longSide;
}

// ---- Engine lock --------------------------------------------------------------------------------

namespace {

// A recursive lock that knows its holder, so that a stray unlock is refused instead of
// releasing another thread's hold.
struct EngineLock {
    // Guards holder and depth for short moments only. The engine lock itself is held while depth
    // is above 0, not while this mutex is.
    std::mutex mutex;
    std::condition_variable free;
    std::thread::id holder;
    int depth = 0;
};

EngineLock& TheEngineLock() {
    // Built on first use, which the language makes happen once even when several threads arrive
    // together.
    static EngineLock lock;
    return lock;
}

}  // namespace

bool lockPenSdkMutex() {
    EngineLock& lock = TheEngineLock();
    std::unique_lock<std::mutex> guard(lock.mutex);
    const std::thread::id self = std::this_thread::get_id();
    // The holder may lock again without waiting for itself. Two locks bring depth to 2, and the
    // second unlock sets the lock free.
    if (lock.depth > 0 && lock.holder == self) {
        ++lock.depth;
        return true;
    }
    // The wait gives up the mutex while it sleeps and has it again on return, so no other thread
    // can take the lock before holder and depth are set.
    lock.free.wait(guard, [&] { return lock.depth == 0; });
    lock.holder = self;
    lock.depth = 1;
    return true;
}

bool unlockPenSdkMutex() {
    EngineLock& lock = TheEngineLock();
    std::unique_lock<std::mutex> guard(lock.mutex);
    // Refuses an unlock when nobody holds the lock or another thread does, and leaves the state as
    // it is.
    if (lock.depth == 0 || lock.holder != std::this_thread::get_id()) return false;
    if (--lock.depth == 0) {
        lock.holder = std::thread::id();
        // Released before the notification so that the woken thread does not run straight into a
        // mutex still held. Waking one waiter is enough, as only one can take the lock.
        guard.unlock();
        lock.free.notify_one();
    }
    return true;
}

// ---- Page thumbnails ----------------------------------------------------------------------------

std::string makeThumbnailFileName(const std::string& noteFileName, int pageIndex) {
    // Without a slash rfind gives npos, and adding 1 wraps to 0, so the whole name is kept.
    std::string name = noteFileName.substr(noteFileName.rfind('/') + 1);
    for (size_t pos = name.find(".kvx"); pos != std::string::npos; pos = name.find(".kvx", pos))
        name.erase(pos, 4);
    struct timeval now;
    ::gettimeofday(&now, nullptr);
    struct tm local;
    ::localtime_r(&now.tv_sec, &local);
    char stamp[64];
    // Local time down to the millisecond, padded to fixed width: 42000 microseconds become "042".
    // Page 2 of "/n/a.kvx" gets a name starting with "a_2_".
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d_%02d%02d%02d%03ld", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<long>(now.tv_usec / 1000));
    return getThumbnailCacheFolder() + "/" + name + "_" + std::to_string(pageIndex) + "_" + stamp +
           ".png";
}

// ---- Template addresses -------------------------------------------------------------------------

namespace {

// A relative path of plain names: no empty, "." or ".." component, not absolute.
bool IsPlainRelativePath(const std::string& path) {
    if (path.empty() || path.front() == '/') return false;
    size_t start = 0;
    // The equal sign matters for a trailing slash: for "a/" the second round starts at 2, the
    // size, and finds an empty part, which is refused. For "a" the start moves past the size and
    // the loop ends.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

bool mobileTemplateUriToLocal(const std::string& uri, std::string& out) {
    if (uri.empty()) return false;
    const size_t prefix = std::char_traits<char>::length(kMobileTemplatePrefix);
    const std::string rest = uri.size() > prefix ? uri.substr(prefix) : std::string();
    // A NUL is refused because file calls end a path there and would open another name than the
    // one checked. out is written only after these checks.
    if (!IsPlainRelativePath(rest) || rest.find('\0') != std::string::npos) return false;
    out = kLocalTemplatePrefix + rest;
    return true;
}

bool localTemplatePathToUri(const std::string& path, std::string& out) {
    if (path.empty()) return false;
    const size_t cut = std::char_traits<char>::length(kLocalTemplatePrefix);
    const size_t found = path.find("Template");
    // Stays empty when the path ends before the prefix length is used up; the address is then the
    // mobile prefix alone.
    std::string rest;
    if (found == std::string::npos)
        rest = path;
    else if (found + cut <= path.size())
        rest = path.substr(found + cut);
    out = kMobileTemplatePrefix + rest;
    return true;
}

std::string getTemplateFolder() {
    std::string root = getProgramFolder();
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    // Callers take the empty string as "no template folder", so a relative program folder never
    // leads to a path that depends on the working directory.
    if (root.empty() || root.front() != '/') return std::string();
    // The root folder already ends in a slash: "/" gives "/Template", and "/opt/app" gives
    // "/opt/app/Template".
    if (root != "/") root += "/";
    return root + "Template";
}

bool resolveTemplatePath(const std::string& localPath, std::string& absolutePath) {
    const std::string root = getTemplateFolder();
    if (root.empty()) return false;
    const size_t prefix = std::char_traits<char>::length(kLocalTemplatePrefix);
    // The local prefix goes only when the path begins with it.
    const std::string rest = localPath.compare(0, prefix, kLocalTemplatePrefix) == 0
                                 ? localPath.substr(prefix)
                                 : localPath;
    if (!IsPlainRelativePath(rest) || rest.find('\0') != std::string::npos) return false;
    const std::string full = root + "/" + rest;
    if (!StoredPathFiles::isInside(root, full)) return false;
    // Opening shows that the file is there and readable now. The descriptor is closed again
    // because the caller gets only the path, and absolutePath keeps its old value on every
    // failure.
    const int fd = StoredPathFiles::openForReading(root, full);
    if (fd < 0) return false;
    ::close(fd);
    absolutePath = full;
    return true;
}

bool resolveTemplateUri(const std::string& uri, std::string& absolutePath) {
    std::string local;
    // The second step runs only when the first has filled local.
    return mobileTemplateUriToLocal(uri, local) && resolveTemplatePath(local, absolutePath);
}
