// An archive made of the input bytes is extracted into a scratch folder: whatever the bytes, the
// extraction ends, writes nothing beside its destination (the scratch folder holds only the
// archive and the destination afterwards) and leaves no link in the destination.

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ExtractZip/ExtractZip.h"

namespace {

namespace fs = std::filesystem;

[[noreturn]] void Fail(const char* what, const std::string& path = {}) {
    std::fprintf(stderr, "ExtractZip_fuzz: %s %s\n", what, path.c_str());
    std::abort();
}

struct Scratch {
    std::string folder;
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "kavel-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) Fail("mkdtemp");
        folder = pattern;
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Scratch scratch;
    const std::string archive = scratch.folder + "/in.zip";
    const std::string dest = scratch.folder + "/out";
    {
        std::ofstream out(archive, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out) Fail("cannot write", archive);
    }
    extractZipFile(archive.c_str(), dest.c_str(), nullptr);

    std::error_code ec;
    for (const auto& e : fs::directory_iterator(scratch.folder, ec)) {
        const std::string name = e.path().filename().string();
        if (name != "in.zip" && name != "out") Fail("written beside the destination:", name);
    }
    uintmax_t written = 0;
    for (auto it = fs::recursive_directory_iterator(dest, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_symlink()) Fail("a link in the destination:", it->path().string());
        if (it->is_regular_file()) written += it->file_size();
    }
    // Every entry's data lies at its own place in the archive, so a stored copy is its size at
    // most and a deflated one 1,032 times it.
    if (written > uintmax_t(size) * 1032 + 1) Fail("more written than the archive can hold");
    fs::remove_all(dest, ec);
    return 0;
}
