// Feeds arbitrary bytes to the font family loader as a font file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "orvi/OrviFont.h"
#include "orvi/String.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One in-memory file, rewritten for every input and read back through its /proc path.
    static const int fd = memfd_create("font", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (fd < 0 || ftruncate(fd, 0) != 0) return 0;
    if (size && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
    auto family = Orvi::FontFamily::Load(path.c_str());
    if (family) {
        // Every name the loader keeps is readable text.
        volatile int sink = family->GetFamilyName()->GetLength() +
                            family->GetStyleName()->GetLength() + family->GetPath()->GetLength();
        (void)sink;
    }
    return 0;
}
