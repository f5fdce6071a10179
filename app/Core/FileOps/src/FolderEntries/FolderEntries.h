#pragma once

#include <string>
#include <vector>

namespace FileOps {

struct FolderEntry {
    std::string path;
    bool folder = false;
    bool file = false;  // a regular file; links and other entries are neither
};

// The entries of a folder in name order, "." and ".." left out, links not followed. A folder that
// cannot be opened has no entries.
std::vector<FolderEntry> listFolder(const std::string& folder);

}  // namespace FileOps
