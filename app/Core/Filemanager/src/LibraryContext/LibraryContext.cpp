/*
 * Keeps a library's paths, database path and database generation in a context, and finds the
 * context in use: the installed one, or else the process's own. The free path functions go through
 * current(). A mutex guards the paths and the database path, and getters return copies.
 */
#include "LibraryContext/LibraryContext.h"

#include <cstdlib>
#include <filesystem>

namespace {

// Database generations are unique across contexts: a thread's connection opened for one context
// never passes for another's.
std::atomic<uint64_t> g_nextGeneration{1};

uint64_t NewGeneration() {
    // Relaxed order is enough for unique numbers, since fetch_add hands no two callers the same
    // one.
    return g_nextGeneration.fetch_add(1, std::memory_order_relaxed);
}

std::atomic<LibraryContext*> g_installed{nullptr};

std::string XdgFolder(const char* variable, const char* fallback) {
    // A value that is not an absolute path is ignored. With HOME as "/home/u", the data folder
    // falls back to "/home/u/.local/share".
    if (const char* value = std::getenv(variable); value && value[0] == '/') return value;
    const char* home = std::getenv("HOME");
    return std::string(home && home[0] ? home : "") + fallback;
}

// "<executable's folder>/../share/kavel"; empty when the executable cannot be found.
std::string InstalledAssetFolder() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return {};
    // "/usr/bin/app" gives "/usr/share/kavel".
    return (exe.parent_path().parent_path() / "share" / "kavel").lexically_normal().string();
}

}  // namespace

ProgramPaths ProgramPaths::defaults(const std::string& localFolderPath) {
    const std::string data = XdgFolder("XDG_DATA_HOME", "/.local/share") + "/Kavel";
    const std::string cache = XdgFolder("XDG_CACHE_HOME", "/.cache") + "/Kavel";
    ProgramPaths paths;
    // A given folder moves the data root and the Scriblet folder in it; the trash and the rest
    // stay put.
    paths.dataRoot = localFolderPath.empty() ? data + "/Kavel_Data" : localFolderPath;
    paths.trashFolder = data + "/Kavel_DeleteItem";
    paths.scribletFolder = paths.dataRoot + "/Scriblet";
    paths.thumbnailCache = cache + "/Thumbnail_Cache";
    paths.cacheFolder = cache;
    paths.assetFolder = InstalledAssetFolder();
    paths.downloadFolder = data + "/Download_BK_Image";
    paths.logFolder = XdgFolder("XDG_STATE_HOME", "/.local/state") + "/Kavel/logs";
    return paths;
}

void setProgramPaths(const ProgramPaths& paths) {
    LibraryContext::current().setPaths(paths);
}

ProgramPaths programPaths() {
    return LibraryContext::current().paths();
}

LibraryContext::LibraryContext() : m_databaseGeneration(NewGeneration()) {}

LibraryContext& LibraryContext::current() {
    LibraryContext* installed = g_installed.load(std::memory_order_acquire);
    return installed ? *installed : process();
}

LibraryContext* LibraryContext::install(LibraryContext* context) {
    // Returns the previous context so the caller can put it back; null returns to the process's
    // own.
    return g_installed.exchange(context, std::memory_order_acq_rel);
}

const ProgramPaths& LibraryContext::pathsLocked() const {
    // The caller must hold m_mutex. The defaults leave m_scribletSet alone.
    if (!m_pathsSet) {
        m_paths = ProgramPaths::defaults();
        m_pathsSet = true;
    }
    return m_paths;
}

void LibraryContext::setPaths(const ProgramPaths& paths) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_paths = paths;
    m_pathsSet = true;
    m_scribletSet = true;
}

ProgramPaths LibraryContext::paths() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return pathsLocked();
}

void LibraryContext::setScribletFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Fills in the defaults first; otherwise the first later read would overwrite the folder set
    // here.
    pathsLocked();
    m_paths.scribletFolder = folder;
    m_scribletSet = true;
}

std::string LibraryContext::scribletFolder() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Empty until a folder is set, even if paths() already shows the default one.
    return m_scribletSet ? m_paths.scribletFolder : std::string();
}

void LibraryContext::setDatabasePath(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_databasePath = path;
    // Setting the same path again also gives a new generation.
    m_databaseGeneration.store(NewGeneration(), std::memory_order_release);
}

std::string LibraryContext::databasePath() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_databasePath;
}
