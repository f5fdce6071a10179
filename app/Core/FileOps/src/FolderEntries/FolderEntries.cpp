/*
 * Reads a folder into a finished list, typing each entry with lstat and sorting by path, so
 * callers can move or delete entries while walking the result.
 */
#include "FolderEntries/FolderEntries.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <utility>

namespace FileOps {

std::vector<FolderEntry> listFolder(const std::string& folder) {
    std::vector<FolderEntry> entries;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return entries;
    while (const dirent* item = ::readdir(dir)) {
        const std::string name = item->d_name;
        if (name == "." || name == "..") continue;
        FolderEntry entry;
        entry.path = folder + "/" + name;
        struct stat st {};
        // An entry that vanishes before lstat stays listed, as neither folder nor file.
        if (::lstat(entry.path.c_str(), &st) == 0) {
            entry.folder = S_ISDIR(st.st_mode);
            entry.file = S_ISREG(st.st_mode);
        }
        entries.push_back(std::move(entry));
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.path < b.path; });
    return entries;
}

}  // namespace FileOps
