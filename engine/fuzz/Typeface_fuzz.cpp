// Feeds arbitrary bytes to the font manager's typeface as a font file: the input's first byte
// gives the face index (low two bits), the rest is the file. A typeface is made only from a
// whole face; whatever it makes must map characters and hand out exactly the file's bytes.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "Text/FontManager/FontManager.h"

namespace {

// One scratch file for the process, rewritten for every input.
const std::string& ScratchFile() {
    static const std::string path = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kavel-typeface-fuzz-XXXXXX").string();
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0) std::abort();
        ::close(fd);
        std::atexit([] { ::unlink(ScratchFile().c_str()); });
        return pattern;
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int index = size ? data[0] & 3 : 0;
    const uint8_t* file = size ? data + 1 : data;
    const size_t length = size ? size - 1 : 0;
    const std::string& path = ScratchFile();
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) std::abort();
    if (length && std::fwrite(file, 1, length, out) != length) std::abort();
    std::fclose(out);

    std::string why;
    const Orvi::TypefaceRef face = Orvi::Typeface::Open(path, index, &why);
    if (!face) return 0;
    size_t mapped = 0;
    const uint8_t* bytes = face->GetData(&mapped);
    if (mapped != length || std::memcmp(bytes, file, length) != 0) std::abort();
    for (char32_t c : {U'A', U'\u0627', U'\u4E2D', U'\U0001F600'}) (void)face->HasCharacter(c);
    return 0;
}
