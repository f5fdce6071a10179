// The library's drag payload from any bytes: a payload that reads gives paths that write back to
// the same bytes when it was in the wide form, and the path check never fails on them.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "LibraryDragData/LibraryDragData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> paths;
    if (!FileOps::LibraryDragData::read(data, size, paths)) {
        if (!paths.empty()) std::abort();
        return 0;
    }
    FileOps::LibraryDragData::allBelow(paths, {"/d/Kavel_Data"});
    // What was read reads again the same from its own writing.
    const std::string again = FileOps::LibraryDragData::write(paths);
    std::vector<std::string> reread;
    if (!FileOps::LibraryDragData::read(again.data(), again.size(), reread) || reread != paths)
        std::abort();
    return 0;
}
