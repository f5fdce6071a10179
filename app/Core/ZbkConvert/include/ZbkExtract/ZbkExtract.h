#pragma once

// Extraction of a notebook package into a private folder of its own, and its removal.

#include <string>

namespace ZbkConvert {

// Results of extractZbkArchive besides minizip's own negative codes.
constexpr int kZbkExtractOk = 0;
constexpr int kZbkNoBuffer = -104;      // the transfer buffer cannot be allocated
constexpr int kZbkWriteFailed = -1;     // writing an extracted file fails
constexpr int kZbkNotANotebook = -105;  // a mandatory part of a notebook is missing

// The most a package may unpack to: a notebook becomes one note, and the largest note file the
// program takes in is 4 GiB.
constexpr unsigned long long kZbkMaxPackageBytes = 4ull << 30;

// Makes a new folder, readable by its owner only, under cacheRoot (made when missing) and
// returns its path with a trailing '/'; empty on failure. Every package gets its own.
std::string makeZbkExtractionFolder(const std::string& cacheRoot);

// Writes every entry of zip (an archive opened with minizip's unzOpen; the caller closes it)
// below folder (ending in '/'), with password (or null) for every entry. Before anything is
// written the archive is refused (UNZ_BADZIPFILE) when an entry's name would leave the folder
// ("..", absolute names, drive letters, "\" taken as a separator), an entry is a link, entries
// share their data, a declared size is more than its data can give, an XML part declares more
// than the tag scanner reads (ZbkTagScanner::kMaxPartBytes), there are more than
// kZbkMaxEntries entries, or the sizes' sum is beyond kZbkMaxPackageBytes or the free space.
// Returns 0, kZbkNoBuffer,
// kZbkWriteFailed, or the code of the archive operation that failed.
constexpr unsigned long kZbkMaxEntries = 65536;
int extractZbkArchive(void* zip, const std::string& folder, const char* password);

// Opens the archive at zipPath and extracts it as above; UNZ_ERRNO when it cannot be opened.
int extractZbkFile(const std::string& zipPath, const std::string& folder, const char* password);

// A notebook package: refused with kZbkNotANotebook, before anything is written, when the
// archive's names lack one of a notebook's mandatory parts; otherwise extracted as
// extractZbkFile does.
int extractZbkNotebook(const std::string& zipPath, const std::string& folder, const char* password);

// Removes folder with everything below it; links are removed, never followed. Failures are
// ignored.
void removeFolderTree(const std::string& folder);

}  // namespace ZbkConvert
