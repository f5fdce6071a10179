#pragma once

// Extraction of a notebook package into a private folder of its own, and its removal.

#include <string>

namespace ZbkConvert {

// Results of extractZbkArchive besides minizip's own negative codes.
constexpr int kZbkExtractOk = 0;
constexpr int kZbkNoBuffer = -104;   // the transfer buffer cannot be allocated
constexpr int kZbkWriteFailed = -1;  // writing an extracted file fails

// Makes a new folder, readable by its owner only, under cacheRoot (made when missing) and
// returns its path with a trailing '/'; empty on failure. Every package gets its own.
std::string makeZbkExtractionFolder(const std::string& cacheRoot);

// Writes every entry of zip (an archive opened with minizip's unzOpen; the caller closes it)
// below folder (ending in '/'), with password (or null) for every entry. Before anything is
// written the archive is refused (UNZ_BADZIPFILE) when an entry's name would leave the folder
// ("..", absolute names, drive letters, "\" taken as a separator), an entry is a link, entries
// share their data, a declared size is more than its data can give, there are more than
// kZbkMaxEntries entries, or the sizes' sum is beyond the free space. Returns 0, kZbkNoBuffer,
// kZbkWriteFailed, or the code of the archive operation that failed.
constexpr unsigned long kZbkMaxEntries = 65536;
int extractZbkArchive(void* zip, const std::string& folder, const char* password);

// Opens the archive at zipPath and extracts it as above; UNZ_ERRNO when it cannot be opened.
int extractZbkFile(const std::string& zipPath, const std::string& folder, const char* password);

// Removes folder with everything below it; links are removed, never followed. Failures are
// ignored.
void removeFolderTree(const std::string& folder);

}  // namespace ZbkConvert
