// Takes the input as a note file of a scratch library and refreshes its row twice (new, then
// changed), then locks, unlocks and marks it through the row operations: whatever the file holds,
// nothing crashes and the library stays usable.

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "DbManager/DbManager.h"
#include "FileInfo/ProgramPaths.h"
#include "RowRefresh/RowRefresh.h"
#include "orvi/Log.h"
#include "orvi/System.h"

namespace {

// Standard output stays quiet: the inserts echo their statements.
template <class Body>
void QuietRun(Body&& body) {
    std::fflush(stdout);
    const int saved = ::dup(1);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, 1);
    body();
    std::fflush(stdout);
    if (saved >= 0) {
        ::dup2(saved, 1);
        ::close(saved);
    }
    if (null >= 0) ::close(null);
}

void SetTime(const std::string& path, time_t seconds) {
    struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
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
    if (FILE* file = std::fopen(note.c_str(), "wb")) {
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
