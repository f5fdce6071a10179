// Whole memo files for the memo reader and the converter: the bytes are written to a scratch
// file, read as a memo (trailer, markers, header and every body section) and converted into a
// new note. Nothing may crash, leak or read outside the bytes; a memo that reads must read the
// same way again, and a conversion leaves no folder of its own behind.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "_KOLVConverter/KOLVConverter.h"
#include "_KOLVFile/KOLVMemo.h"
#include "orvi/File.h"
#include "orvi/NoteDoc.h"
#include "orvi/String.h"
#include "orvi/System.h"

namespace {

// A memo file and an SDK cache of this process.
struct Scratch {
    std::string file;
    std::string cache;
    Scratch() {
        char pattern[] = "/tmp/orvi-kolv-fuzz-XXXXXX";
        if (::mkdtemp(pattern)) cache = pattern;
        file = cache + "/memo";
        std::filesystem::create_directories(cache + "/cache");
        std::filesystem::create_directories(cache + "/app");
        Orvi::System::SetSDKCacheDirectoryPath((cache + "/cache").c_str());
        Orvi::System::SetScreenSize(1080, 1920);
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(cache, ec);
    }
};

bool ConversionFolderLeft(const std::string& cache) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(cache, ec))
        if (entry.path().filename().string().rfind("KOLVConvert-", 0) == 0) return true;
    return false;
}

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

    Orvi::String app;
    if (!app.Construct((Work().cache + "/app").c_str())) return 0;
    {
        Orvi::NoteDoc note;
        Orvi::KOLVConverter converter;
        if (converter.LoadKOLVToKVX(&note, &path, &app, 540)) note.Close(true);
    }
    if (ConversionFolderLeft(Work().cache + "/cache")) std::abort();
    return 0;
}
