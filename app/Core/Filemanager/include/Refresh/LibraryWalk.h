#pragma once

// The walk of a library folder that feeds a refresh: in each folder every sub-folder, each
// followed at once by the walk of its contents, then the regular files whose names contain
// ".kvx", in byte order of their names. Symbolic links are never followed (neither as folders
// nor as files), only regular files and folders are listed, a folder already being walked is not
// entered again (bind mounts) and nothing outside the root is reached. Paths are UTF-8 with "/"
// separators, given as the root followed by the names.

#include <functional>
#include <string>

namespace LibraryWalk {

// Folders deeper than this below the root are listed but not entered (logged once); so are
// folders whose path reaches the system's path limit. The walk holds no descriptor per level.
constexpr int kMaxDepth = 1000;

// Calls found for every entry; false (with the thread's last error) when the root is not a
// folder that can be read. Sub-folders that cannot be read are listed and left unwalked.
bool walk(const std::string& root, const std::function<void(const std::string&)>& found);

}  // namespace LibraryWalk
