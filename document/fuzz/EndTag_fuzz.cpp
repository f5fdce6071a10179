// Whole files for the end-tag reader: the bytes are parsed as a body, as an archive held in a
// stream, and as a file through the closed-note queries (which also try the legacy memo
// readers). Nothing may crash or leak, and a tag that parses must write back to bytes that parse
// to the same tag.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "_EndTag/EndTag.h"
#include "orvi/ByteArrayInputStream.h"
#include "orvi/NoteFile.h"
#include "orvi/String.h"

namespace {

struct Scratch {
    std::string file;
    Scratch() {
        char pattern[] = "/tmp/orvi-endtag-fuzz-XXXXXX";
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

// A parsed tag writes bytes that parse to a tag writing the same bytes.
void CheckRoundTrip(Orvi::EndTag& tag) {
    std::vector<uint8_t> first, second;
    if (!tag.GetBinary(&first)) std::abort();
    Orvi::EndTag again;
    if (!again.Parse1(first.data() + 2, static_cast<int>(first.size()) - 2)) std::abort();
    if (!again.GetBinary(&second) || second != first) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;

    Orvi::EndTag body;
    if (size > 0 && body.Parse1(data, static_cast<int>(size))) CheckRoundTrip(body);

    Orvi::ByteArrayInputStream stream;
    if (stream.Construct(const_cast<uint8_t*>(data), static_cast<int>(size))) {
        Orvi::EndTag tag;
        if (tag.Parse1(&stream)) CheckRoundTrip(tag);
        if (stream.Tell() != 0) std::abort();  // the position is always restored
    }

    const std::string& file = Work().file;
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return 0;
    const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
    if (std::fclose(f) != 0 || !written) return 0;
    Orvi::String path;
    if (!path.Construct(file.c_str())) return 0;
    Orvi::EndTag tag;
    if (tag.Parse2(&path)) CheckRoundTrip(tag);
    Orvi::NoteFile::IsValid(&path);
    int width = 0, height = 0, major = 0, minor = 0;
    Orvi::NoteFile::GetSize(&path, &width, &height);
    Orvi::NoteFile::GetOrientation(&path);
    Orvi::String name, patch;
    name.Construct();
    patch.Construct();
    Orvi::NoteFile::GetAppName(&path, &name);
    Orvi::NoteFile::GetAppVersion(&path, &major, &minor, &patch);
    Orvi::NoteFile::GetFormatVersion(&path);
    return 0;
}
