#pragma once

// The program's places, set once at start-up (tests use scratch folders). Paths are UTF-8,
// without a trailing "/".

#include <string>

struct ProgramPaths {
    std::string dataRoot;        // the library: setting LocalFolderPath, else Kavel_Data
    std::string trashFolder;     // Kavel_DeleteItem
    std::string scribletFolder;  // the quick-memo folder in the data root
    std::string thumbnailCache;  // page thumbnails
    std::string cacheFolder;     // the document library's cache (NoteDoc, NoteFile)
    std::string assetFolder;     // read-only assets installed beside the program (share/kavel)
    std::string downloadFolder;  // downloaded background packages (Download_BK_Image)
    std::string logFolder;       // the program's log files

    // "$XDG_DATA_HOME/Kavel/Kavel_Data" (or the given data root), "$XDG_DATA_HOME/Kavel/
    // Kavel_DeleteItem", "<data root>/Scriblet", "$XDG_CACHE_HOME/Kavel/Thumbnail_Cache" and
    // "$XDG_CACHE_HOME/Kavel"; the assets in "share/kavel" beside the executable's "bin" folder;
    // "$XDG_DATA_HOME/Kavel/Download_BK_Image" and "$XDG_STATE_HOME/Kavel/logs".
    static ProgramPaths defaults(const std::string& localFolderPath = "");
};

// The places of the context in use (LibraryContext::current()).
void setProgramPaths(const ProgramPaths& paths);
ProgramPaths programPaths();
