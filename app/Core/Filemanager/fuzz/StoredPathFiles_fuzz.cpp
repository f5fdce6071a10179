// Stored texts from a library database: a thumbnail or note path checked against its root, a
// cover picture's file name and a bookmark colour. The path is walked in a scratch root that
// holds one file and a canary beside it that must survive.

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "NoteRows/NoteRows.h"
#include "StoredPathFiles/StoredPathFiles.h"

namespace {

struct Scratch {
    std::string folder, root, canary;
    Scratch() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kavel-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        folder = pattern;
        root = folder + "/root";
        canary = folder + "/canary";
        std::filesystem::create_directories(root + "/sub");
        std::FILE* f = std::fopen(canary.c_str(), "wb");
        if (!f) std::abort();
        std::fputs("canary", f);
        std::fclose(f);
        std::filesystem::create_directory_symlink(folder, root + "/up");
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Scratch scratch;
    const std::string text(reinterpret_cast<const char*>(data), size);

    const int kind = NoteRows::getTemplateTypeFromName(text);
    if (!(kind == 0 || kind == 1 || kind == 2 || kind == 4 || kind == 7 ||
          (kind >= 10 && kind <= 18)))
        std::abort();
    const int32_t color = NoteRows::pageIndexColorFromText(text);
    if (color < 0 || color > 99) std::abort();

    // The input both as given and placed under the root.
    for (const std::string& path : {text, scratch.root + "/" + text}) {
        const bool inside = StoredPathFiles::isInside(scratch.root, path);
        if (inside &&
            (path.compare(0, scratch.root.size() + 1, scratch.root + "/") != 0 ||
             path.find("/../") != std::string::npos || path.find('\0') != std::string::npos))
            std::abort();
        StoredPathFiles::hasContent(scratch.root, path);
        StoredPathFiles::removeFile(scratch.root, path);
        StoredPathFiles::removeEmptyFolder(scratch.root, path);
    }
    if (!std::filesystem::exists(scratch.canary) ||
        !std::filesystem::is_symlink(scratch.root + "/up"))
        std::abort();
    std::filesystem::create_directories(scratch.root + "/sub");
    return 0;
}
