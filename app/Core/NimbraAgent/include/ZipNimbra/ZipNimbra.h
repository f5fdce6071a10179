#pragma once

// Packs a folder of meta files (the unpacked content of one note) into a note archive: a zip
// archive of every regular file under the folder, entries named by their path below it with "/"
// separators, followed by the bytes of the folder's "end_tag.bin". Links and special files are
// left out, and so are files whose name has fewer than three characters; names and paths past
// the system's limits are reported and skipped. Messages go to standard output.

#include <string>

namespace ControlCore {
class AddIgnoreWatcherListListener;
}

namespace ZipNimbra {

constexpr int kOk = 0;
constexpr int kNoMemory = -104;
constexpr int kBadFolder = -102;
constexpr int kCannotCreate = -101;

// The limits of a name (bytes of one component) and of a whole path.
constexpr size_t kMaxNameBytes = 255;
constexpr size_t kMaxPathBytes = 4095;

// Writes the archive (an existing file at the path is replaced). The listener, when given, hears
// the archive path before it is written. 0 also when single files could not be added.
int Zip(const std::string& archivePath, const std::string& folder,
        ControlCore::AddIgnoreWatcherListListener* listener = nullptr);

}  // namespace ZipNimbra
