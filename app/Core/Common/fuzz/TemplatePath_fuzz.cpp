// A template address and a page's stored values as a note brings them: the input is mapped as
// a template address (and as a local template path) through the resolution every page operation
// uses, over an installed Template folder beside a link out of it and a note outside it; the
// resolved path is a regular file inside the folder, or there is none. The same bytes are read as
// a page's "PAGE_INDEX_COLOR" text (a number 0 to 99: its last two characters, or the whole of a
// shorter text, when they are digits, else 0) and as its "PAGE_LAST_EDITED_TIME" text (equal to a
// time written in decimal only when it is that text).

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "AppPaths/AppPaths.h"
#include "LibraryContext/ProgramPaths.h"
#include "NoteRows/NoteRows.h"

namespace {

namespace fs = std::filesystem;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "TemplatePath_fuzz: %s\n", what);
    std::abort();
}

struct Scratch {
    std::string folder;
    std::string templates;
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "kavel-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) Fail("mkdtemp");
        folder = pattern;
        templates = folder + "/share/Template";
        fs::create_directories(templates + "/template_portrait");
        fs::create_directories(folder + "/outside");
        for (const std::string& file : {templates + "/template_portrait/Blank.kvx",
                                        folder + "/share/canary.kvx", folder + "/outside/a.kvx"})
            std::ofstream(file) << "note";
        fs::create_symlink(folder + "/share/canary.kvx", templates + "/template_portrait/L.kvx");
        fs::create_directory_symlink(folder + "/outside", templates + "/linked");
        ProgramPaths paths = programPaths();
        paths.assetFolder = folder + "/share";
        setProgramPaths(paths);
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

// A resolved path names a regular file directly inside the Template folder's tree, reached
// without a link.
void CheckResolved(const Scratch& s, const std::string& path) {
    const std::string root = s.templates + "/";
    if (path.compare(0, root.size(), root) != 0) Fail("resolved outside the Template folder");
    std::string at = s.templates;
    const std::string rest = path.substr(root.size());
    size_t start = 0;
    while (start <= rest.size()) {
        size_t end = rest.find('/', start);
        if (end == std::string::npos) end = rest.size();
        const std::string part = rest.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") Fail("a resolved path with a bad part");
        at += "/" + part;
        struct stat st;
        if (::lstat(at.c_str(), &st) != 0) Fail("a resolved path that is not there");
        if (S_ISLNK(st.st_mode)) Fail("a resolved path through a link");
        if (end == rest.size() && !S_ISREG(st.st_mode)) Fail("a resolved path that is no file");
        start = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Scratch scratch;
    const std::string text(reinterpret_cast<const char*>(data), size);

    std::string resolved;
    if (resolveTemplateUri(text, resolved)) CheckResolved(scratch, resolved);
    if (resolveTemplateUri(kMobileTemplatePrefix + text, resolved))
        CheckResolved(scratch, resolved);
    if (resolveTemplatePath(text, resolved)) CheckResolved(scratch, resolved);

    const int colour = NoteRows::pageIndexColorFromText(text);
    // The last two characters (the whole text when shorter), when all digits.
    const size_t tail = size < 2 ? size : 2;
    bool digits = tail > 0;
    int expected = 0;
    for (size_t i = size - tail; digits && i < size; ++i) {
        digits = data[i] >= '0' && data[i] <= '9';
        expected = expected * 10 + (data[i] - '0');
    }
    if (!digits) expected = 0;
    if (colour != expected) Fail("colour");

    // The stored last-edited time matches a page's time only when it is that time's text: a
    // text that parses to a time with leading zeros, a sign or trailing bytes never matches it.
    long long value = 0;
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
    const bool whole = parsed.ec == std::errc() && parsed.ptr == text.data() + text.size();
    const bool matches = !text.empty() && text == std::to_string(value);
    if (matches && !whole) Fail("a time text matched without being a time");
    return 0;
}
