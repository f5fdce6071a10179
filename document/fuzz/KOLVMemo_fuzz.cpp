// Whole memo files for the memo reader: the bytes are written to a scratch file and read as a
// memo (trailer, markers, header and every body section). Nothing may crash, leak or read
// outside the bytes; a memo that reads must read the same way again.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "_KOLVConverter/KOLVMemo.h"
#include "orvi/File.h"
#include "orvi/String.h"

namespace {

struct Scratch {
    std::string file;
    Scratch() {
        char pattern[] = "/tmp/orvi-kolv-fuzz-XXXXXX";
        const int fd = ::mkstemp(pattern);
        if (fd >= 0) ::close(fd);
        file = pattern;
    }
    ~Scratch() { ::unlink(file.c_str()); }
};

const Scratch& Work() {
    static Scratch scratch;
    return scratch;
}

bool Read(const Orvi::String& path, Orvi::Kolv::Memo* memo, std::vector<uint8_t>* body) {
    Orvi::File file;
    if (!file.Construct(&path, "rb", false)) return false;
    return Orvi::Kolv::ReadMemo(&file, memo, body);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    const std::string& file = Work().file;
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return 0;
    const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
    if (std::fclose(f) != 0 || !written) return 0;
    Orvi::String path;
    if (!path.Construct(file.c_str())) return 0;

    Orvi::Kolv::Memo memo;
    std::vector<uint8_t> body;
    if (!Read(path, &memo, &body)) return 0;
    Orvi::Kolv::Memo again;
    std::vector<uint8_t> againBody;
    if (!Read(path, &again, &againBody) || again.objects.size() != memo.objects.size() ||
        again.stickers.size() != memo.stickers.size() || again.title != memo.title)
        std::abort();
    return 0;
}
