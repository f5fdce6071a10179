// The whole conversion of a package made from the input's bytes into a note. An input that
// begins with "PK" is a zip archive converted as the import converts it. Any other input is split
// at 0x01 bytes into the ten parts of the package (main part, its relations, master, master
// relations, fonts, fields, settings, settings relations, styles, numbering) and three media
// files (media/a.png, media/b.zdib, media/h.xml) that relations may name, and built into a note
// with the shape resources of a scratch program folder; odd-sized inputs have no engine library.
// The result is a saved note or a clean failure, and nothing is written outside the folders.

#include <dirent.h>
#include <dlfcn.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "ZbkConvert/ZBKConvert.h"
#include "ZbkExtract/ZbkExtract.h"
#include "ZbkNoteBuilder/ZbkNoteBuilder.h"
#include "ZbkPackageReader/ZbkPackageReader.h"
#include "orvi/NoteDoc.h"
#include "orvi/String.h"
#include "orvi/System.h"

namespace {

using namespace ZbkConvert;
namespace fs = std::filesystem;

void Check(bool ok) {
    if (!ok) std::abort();
}

const char* kShape =
    "<v:shape coordsize=\"21600,21600\" path=\"m0,0l21600,0,21600,21600,0,21600xe\"></v:shape>";

void Write(const std::string& path, std::string_view bytes) {
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    Check(f != nullptr);
    Check(bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
    std::fclose(f);
}

std::string EngineLibrary() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return (exe.parent_path().parent_path() / "lib" / "libOrviengine.so").string();
}

const std::string& Root() {
    static const std::string root = [] {
        std::string dir = "/tmp/zbk-convert-fuzz-XXXXXX";
        Check(mkdtemp(dir.data()) != nullptr);
        const std::string r = dir + "/";
        for (int i = 0; i < kZbkShapeCount; ++i)
            Write(r + "program/Asset/res/shape/" + zbkShapeResourceName(i), kShape);
        fs::create_directories(r + "sdk");
        Orvi::System::SetSDKCacheDirectoryPath((r + "sdk").c_str());
        // The engine library stays mapped for the whole run: the fuzzer keeps reading the
        // coverage counters of every instrumented library it has seen loaded.
        (void)dlopen(EngineLibrary().c_str(), RTLD_NOW | RTLD_NODELETE);
        return r;
    }();
    return root;
}

// The entries at the top of the root: only the scratch folders, the archive and the note.
void CheckNothingOutside() {
    DIR* dir = opendir(Root().c_str());
    Check(dir != nullptr);
    while (const dirent* e = readdir(dir)) {
        const std::string_view name = e->d_name;
        Check(name == "." || name == ".." || name == "input.zbk" || name == "cache" ||
              name == "program" || name == "sdk" || name == "out.kvx");
    }
    closedir(dir);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string cache = Root() + "cache";
    const std::string out = Root() + "out.kvx";
    ZbkConvertEnvironment env;
    env.programFolder = Root() + "program";
    env.engineLibraryPath = size % 2 ? Root() + "missing/libOrviengine.so" : EngineLibrary();
    std::error_code ec;
    if (input.starts_with("PK")) {
        const std::string zip = Root() + "input.zbk";
        Write(zip, input);
        (void)zbkConvertCore(zip, out, cache, nullptr, nullptr, 1080, 1920, env);
        fs::remove(zip, ec);
        CheckNothingOutside();
        // Only the document library's folder stays in the cache root.
        for (const auto& e : fs::directory_iterator(cache, ec))
            Check(e.path().filename() == "OrviSDK30");
    } else {
        const std::string folder = makeZbkExtractionFolder(cache);
        Check(!folder.empty());
        static const char* const kNames[] = {"kavel/kavel.xml",    "kavel/_rels/kavel.xml.rels",
                                             "kavel/master.xml",   "kavel/_rels/master.xml.rels",
                                             "kavel/font.xml",     "kavel/field.xml",
                                             "kavel/settings.xml", "kavel/_rels/settings.xml.rels",
                                             "kavel/styles.xml",   "kavel/numbering.xml",
                                             "kavel/media/a.png",  "kavel/media/b.zdib",
                                             "kavel/media/h.xml"};
        size_t start = 0;
        for (const char* name : kNames) {
            if (start > input.size()) break;
            size_t end = input.find('\x01', start);
            if (end == std::string_view::npos) end = input.size();
            Write(folder + name, input.substr(start, end - start));
            start = end + 1;
        }
        ZbkPackageReader reader;
        if (openZbkPackage(reader, folder)) {
            ZbkNoteBuilder builder;
            builder.noteWidth = 1080;
            builder.noteHeight = 1920;
            builder.shapeFolder = env.programFolder + "/Asset/res/shape/";
            builder.engineLibraryPath = env.engineLibraryPath;
            const bool built = buildNoteDocFromZbk(*reader.package, builder, cache);
            Check(builder.noteDoc != nullptr);
            if (built) {
                Check(builder.noteDoc->GetPageCount() <= kZbkMaxPages);
                Orvi::String path;
                path.Construct(out.c_str());
                (void)builder.noteDoc->Save(&path);
            }
            builder.noteDoc->Close(true);
        }
        closeZbkPackage(reader);
        CheckNothingOutside();
        removeFolderTree(folder);
        Check(!fs::exists(folder, ec));
    }
    fs::remove(out, ec);
    return 0;
}
