// "media/mediaInfo.dat" from a hostile note: the table parser and the media store's load. A table
// that is taken names only files of the store's own form inside the media folder; one that is
// refused leaves the store unchanged.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "_MediaFileManager/MediaFileManager.h"
#include "orvi/Error.h"
#include "orvi/String.h"

namespace {

struct Scratch {
    std::string note;
    std::string media;
    Scratch() {
        char pattern[] = "/tmp/orvi-media-fuzz-XXXXXX";
        if (!::mkdtemp(pattern)) std::abort();
        note = pattern;
        media = note + "/media";
        ::mkdir(media.c_str(), 0700);
    }
    ~Scratch() {
        ::unlink((media + "/mediaInfo.dat").c_str());
        ::rmdir(media.c_str());
        ::rmdir(note.c_str());
    }
};

const Scratch& Work() {
    static Scratch scratch;
    return scratch;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    Orvi::Doc::MediaTable table;
    if (Orvi::Doc::ParseMediaTable(data, size, &table)) {
        for (auto& [id, record] : table)
            if (!record.name.empty() && !Orvi::Doc::IsMediaFileName(record.name, id)) std::abort();
    } else if (!table.empty()) {
        std::abort();
    }

    const Scratch& work = Work();
    const std::string file = work.media + "/mediaInfo.dat";
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return 0;
    const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
    if (std::fclose(f) != 0 || !written) return 0;

    Orvi::String folder;
    Orvi::MediaFileManager store;
    if (!folder.Construct(work.note.c_str()) || !store.Construct(&folder, 1080)) std::abort();
    const bool loaded = store.Load(false);
    for (auto& [id, record] : table) {
        Orvi::String path;
        path.Construct();
        const bool named = store.GetFilePathById(id, &path);
        if (loaded != named && !record.name.empty()) std::abort();
        if (!named) continue;
        std::string utf8(static_cast<size_t>(path.GetUTF8Size()), '\0');
        path.GetUTF8(utf8.data(), static_cast<int>(utf8.size()));
        utf8.resize(utf8.size() - 1);
        const std::string prefix = work.media + "/";
        if (utf8.compare(0, prefix.size(), prefix) != 0) std::abort();
        if (utf8.find('/', prefix.size()) != std::string::npos) std::abort();
        if (utf8.find("..", prefix.size()) != std::string::npos) std::abort();
    }
    if (!loaded) {
        Orvi::String path;
        path.Construct();
        for (auto& entry : table)
            if (store.GetFilePathById(entry.first, &path)) std::abort();
    }
    return 0;
}
