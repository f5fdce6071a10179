// The whole reader over a package made from the input's bytes. An input that begins with "PK" is
// a zip archive: it is extracted into a fresh folder and read. Any other input is split at 0x01
// bytes into the ten parts, in the order main part, its relations, master, master relations,
// fonts, fields, settings, settings relations, styles, numbering, written as the extracted tree
// would hold them. Nothing may be written outside the extraction folder, and what is read stays
// within its fields.

#include <dirent.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "ZbkExtract/ZbkExtract.h"
#include "ZbkPackageReader/ZbkPackageReader.h"

namespace {

using namespace ZbkConvert;
namespace fs = std::filesystem;

void Check(bool ok) {
    if (!ok) std::abort();
}

const std::string& Root() {
    static const std::string root = [] {
        std::string dir = "/tmp/zbk-package-fuzz-XXXXXX";
        Check(mkdtemp(dir.data()) != nullptr);
        return dir + "/";
    }();
    return root;
}

void Write(const std::string& path, std::string_view bytes) {
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    Check(f != nullptr);
    // An empty part may be a view without a buffer: nothing to write then.
    Check(bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
    std::fclose(f);
}

// The entries at the top of the root: only the archive and the cache folder.
void CheckNothingOutside() {
    DIR* dir = opendir(Root().c_str());
    Check(dir != nullptr);
    while (const dirent* e = readdir(dir)) {
        const std::string_view name = e->d_name;
        Check(name == "." || name == ".." || name == "input.zbk" || name == "cache");
    }
    closedir(dir);
}

void CheckModel(const ZbkPackage& p) {
    Check(p.document.pageCount == static_cast<int>(p.document.pages.size()));
    for (const ZbkPage& page : p.document.pages) {
        Check(page.video.size() < 1024 && page.recordRelationId.size() < 16);
        for (const ZbkObject& o : page.objects)
            Check(o.shapeId.size() < 64 && o.strokeColor.size() < 32 && o.fillColor.size() < 16 &&
                  o.filled.size() < 4 && o.textboxStyle.size() < 16);
        for (const ZbkLine& line : page.lines)
            for (const ZbkRun& run : line.runs) Check(run.bulletText.size() < 8);
    }
    for (const std::string_view t : p.documentRelations.targets) Check(t.size() < 128);
    for (const std::string& n : p.fonts.names) Check(n.size() < 32);
    Check(p.settings.password.size() < 128 && p.settings.revision.size() < 1536);
    Check(p.master.pageCount == static_cast<int>(p.master.pages.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string cache = Root() + "cache";
    const std::string folder = makeZbkExtractionFolder(cache);
    Check(!folder.empty());
    if (input.starts_with("PK")) {
        const std::string zip = Root() + "input.zbk";
        Write(zip, input);
        (void)extractZbkFile(zip, folder, input.size() % 2 ? "pw" : nullptr);
        std::error_code ec;
        fs::remove(zip, ec);
    } else {
        static const char* const kNames[] = {"kavel/kavel.xml",    "kavel/_rels/kavel.xml.rels",
                                             "kavel/master.xml",   "kavel/_rels/master.xml.rels",
                                             "kavel/font.xml",     "kavel/field.xml",
                                             "kavel/settings.xml", "kavel/_rels/settings.xml.rels",
                                             "kavel/styles.xml",   "kavel/numbering.xml"};
        size_t start = 0;
        for (const char* name : kNames) {
            if (start > input.size()) break;
            size_t end = input.find('\x01', start);
            if (end == std::string_view::npos) end = input.size();
            Write(folder + name, input.substr(start, end - start));
            start = end + 1;
        }
    }
    CheckNothingOutside();
    ZbkPackageReader reader;
    (void)openZbkPackage(reader, folder);
    Check(reader.package != nullptr);
    CheckModel(*reader.package);
    closeZbkPackage(reader);
    removeFolderTree(folder);
    std::error_code ec;
    Check(!fs::exists(folder, ec));
    return 0;
}
