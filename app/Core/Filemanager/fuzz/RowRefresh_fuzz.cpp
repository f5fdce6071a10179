// Takes the input as a note file of a scratch library and refreshes its row twice (new, then
// changed), then locks, unlocks and marks it through the row operations: whatever the file holds,
// nothing crashes and the library stays usable. An input that begins with the byte 0xF0 is a page
// file instead: the rest replaces the page of a one-page note made by the document library.

#include <fcntl.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "DbManager/DbManager.h"
#include "LibraryContext/ProgramPaths.h"
#include "QuietRun.h"
#include "RowRefresh/RowRefresh.h"
#include "orvi/Log.h"
#include "orvi/NoteDoc.h"
#include "orvi/String.h"
#include "orvi/System.h"

namespace {

void SetTime(const std::string& path, time_t seconds) {
    struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

constexpr uint8_t kPageInput = 0xF0;

std::string ReadAll(const std::string& path) {
    std::string bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            bytes.append(buffer, n);
        std::fclose(file);
    }
    return bytes;
}

// The entries of a two-page note and the end tag that follows its zip, made once.
struct TemplateNote {
    std::vector<std::pair<std::string, std::string>> entries;
    std::string tail;
    bool ok = false;
};

const TemplateNote& Template(const std::string& cacheFolder, const std::string& scratch) {
    static TemplateNote note = [&] {
        TemplateNote t;
        const std::string path = scratch + "/template.kvx";
        {
            Orvi::String app, file;
            app.Construct(cacheFolder.c_str());
            file.Construct(path.c_str());
            Orvi::NoteDoc doc;
            if (!doc.Construct(&app, 1080, 1920) || !doc.AppendPage() || !doc.AppendPage() ||
                !doc.Save(&file))
                return t;
            doc.Close(true);
        }
        const std::string bytes = ReadAll(path);
        unzFile zip = unzOpen64(path.c_str());
        if (!zip) return t;
        for (int more = unzGoToFirstFile(zip); more == UNZ_OK; more = unzGoToNextFile(zip)) {
            char name[512];
            unz_file_info64 info{};
            if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) !=
                    UNZ_OK ||
                unzOpenCurrentFile(zip) != UNZ_OK)
                break;
            std::string data(static_cast<size_t>(info.uncompressed_size), '\0');
            const int read =
                unzReadCurrentFile(zip, data.data(), static_cast<unsigned>(data.size()));
            unzCloseCurrentFile(zip);
            if (read != static_cast<int>(data.size())) break;
            t.entries.emplace_back(name, std::move(data));
        }
        unzClose(zip);
        // The end tag follows the zip's end record (22 bytes, no comment).
        const size_t end = bytes.rfind(std::string("PK\x05\x06", 4));
        if (end != std::string::npos && end + 22 <= bytes.size()) {
            t.tail = bytes.substr(end + 22);
            t.ok = !t.entries.empty();
        }
        return t;
    }();
    return note;
}

// The template note with its first page file replaced by the bytes.
bool WritePageNote(const TemplateNote& t, const std::string& path, const uint8_t* page,
                   size_t size) {
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip) return false;
    bool ok = true;
    bool replaced = false;
    for (const auto& [name, data] : t.entries) {
        const bool isPage =
            !replaced && name.size() > 5 && name.compare(name.size() - 5, 5, ".page") == 0;
        replaced = replaced || isPage;
        const void* bytes = isPage ? static_cast<const void*>(page) : data.data();
        const unsigned length = static_cast<unsigned>(isPage ? size : data.size());
        ok = ok &&
             zipOpenNewFileInZip(zip, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, 0,
                                 0) == ZIP_OK &&
             zipWriteInFileInZip(zip, bytes, length) == ZIP_OK && zipCloseFileInZip(zip) == ZIP_OK;
    }
    ok = zipClose(zip, nullptr) == ZIP_OK && ok;
    if (FILE* file = std::fopen(path.c_str(), "ab")) {
        std::fwrite(t.tail.data(), 1, t.tail.size(), file);
        std::fclose(file);
    }
    return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Unreadable notes are expected here; their log lines would only slow the run.
    Orvi::Log::SetSink([](const char*, int, const char*) {});
    std::string folder = (std::filesystem::temp_directory_path() / "kavel-rowfuzz-XXXXXX").string();
    if (!::mkdtemp(folder.data())) return 0;
    ProgramPaths paths;
    paths.dataRoot = folder + "/Data";
    paths.trashFolder = folder + "/Trash";
    paths.scribletFolder = paths.dataRoot + "/Scriblet";
    paths.thumbnailCache = folder + "/thumbs";
    paths.cacheFolder = folder + "/cache";
    std::error_code ec;
    for (const std::string& f : {paths.dataRoot, paths.thumbnailCache, paths.cacheFolder})
        std::filesystem::create_directories(f, ec);
    setProgramPaths(paths);
    Orvi::System::SetSDKCacheDirectoryPath((paths.cacheFolder + "/OrviSDK30").c_str());
    Orvi::System::SetScreenSize(1080, 1920);
    DbManager::setDatabasePath(folder + "/Kavel.db");

    const std::string note = paths.dataRoot + "/note.kvx";
    if (size > 0 && data[0] == kPageInput) {
        const TemplateNote& t = Template(paths.cacheFolder, folder);
        if (!t.ok || !WritePageNote(t, note, data + 1, size - 1)) {
            std::filesystem::remove_all(folder, ec);
            return 0;
        }
    } else if (FILE* file = std::fopen(note.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    QuietRun([&] {
        SetTime(note, 1'400'000'000);
        RowRefresh::refreshFileRecord(note);
        SetTime(note, 1'400'000'100);
        RowRefresh::SyncValues values;
        values.nimbra.syncname = "key";
        RowRefresh::refreshFileRecord(note, RowRefresh::kNimbraSync, &values);
        RowRefresh::setFavorite(note, true);
        RowRefresh::updateLockState(note, true);
        RowRefresh::updateLockState(note, false);
        RowRefresh::updateModifiedTime(note);
    });

    DbManager::closeThreadConnection();
    DbManager::setDatabasePath("");
    setProgramPaths(ProgramPaths::defaults());
    std::filesystem::remove_all(folder, ec);
    return 0;
}
