#pragma once

// The library's drag payload, clipboard format "My": a 32-bit count and that many paths, each
// in the archive string form (a length prefix of 1, 3, 7 or 15 bytes; the wide form is marked
// with 0xFF 0xFFFE and holds UTF-16 units, the narrow form UTF-8 bytes). Read with a bounds-checked
// cursor: a payload that is cut, counts more paths than it holds or holds a bad text is refused
// whole.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace FileOps {

class LibraryDragData {
public:
    static constexpr uint32_t kMaxPaths = 100000;
    static constexpr uint64_t kMaxPathUnits = 4096;

    // The payload of the paths (the wide form).
    static std::string write(const std::vector<std::string>& paths);
    // The paths of a payload, UTF-8; false (and no paths) for a payload that is not whole.
    static bool read(const void* data, size_t size, std::vector<std::string>& paths);

    // Whether every path lies strictly below one of the folders, by whole components, is
    // absolute and has no empty, "." or ".." component; false for no paths.
    static bool allBelow(const std::vector<std::string>& paths,
                         const std::vector<std::string>& folders);
};

}  // namespace FileOps
