/*
 * Works out where the plug-in libraries and their list file lie: a text stored by a setter wins,
 * and otherwise each call derives the path afresh from the running executable's link in /proc.
 */
#include "Descriptor/PluginPaths.h"

#include <filesystem>
#include <mutex>
#include <system_error>

namespace Orvi::PluginPaths {

namespace {

// Guards both texts below; the getters copy under it and release it before they touch the file
// system.
std::mutex g_mutex;
std::string g_pluginFolder;
std::string g_listFile;

// For a link to /opt/app/bin/tool this gives /opt/app/bin; an unreadable link gives an empty path,
// which the getters turn into an empty text.
std::filesystem::path ExecutableFolder() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return exe.parent_path();
}

}  // namespace

std::string PluginFolder() {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_pluginFolder.empty()) return g_pluginFolder;
    }
    const std::filesystem::path exe = ExecutableFolder();
    if (exe.empty()) return {};
    return (exe.parent_path() / "lib").string();
}

std::string ListFile() {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_listFile.empty()) return g_listFile;
    }
    const std::filesystem::path exe = ExecutableFolder();
    if (exe.empty()) return {};
    return (exe.parent_path() / "share" / "kavel" / "SDK_res" / "plugin.ini").string();
}

void SetPluginFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_pluginFolder = folder;
}

void SetListFile(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_listFile = path;
}

}  // namespace Orvi::PluginPaths
