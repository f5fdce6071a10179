#pragma once

// The child side and the parent side of the kill tests: the parent hands the run ("root|scenario|
// kill points") to a fresh copy of this test program serving a switched-off test (KilledRuns.h);
// the copy sets up the scratch library's paths under the root and is killed at the given step.

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FaultPoint/FaultPoint.h"
#include "FileOpsFixture.h"
#include "kavel_test/KillAtPoint.h"
#include "kavel_test/KilledRuns.h"

namespace file_ops_test {

// Kills at every step; a rename besides reports another file system, so the operation copies.
inline bool CrossDeviceKill(const char* step) {
    if (std::strcmp(step, "same-device") == 0) {
        kavel_test::KillAtPoint(step);
        return false;
    }
    return kavel_test::KillAtPoint(step);
}

// The run's parts between the bars.
inline std::vector<std::string> SplitRun(const std::string& text) {
    std::vector<std::string> parts;
    std::string rest = text;
    for (size_t bar; (bar = rest.find('|')) != std::string::npos; rest = rest.substr(bar + 1))
        parts.push_back(rest.substr(0, bar));
    parts.push_back(rest);
    return parts;
}

// Runs `run` in a fresh copy of this program serving the switched-off test `filter` names (its
// DISABLED_Run hands the run on with kavel_test::ServeKilledRuns(env, ...)); the copy's status,
// or minus the signal that ended it.
inline int RunKilledChild(const char* env, const std::string& run, const std::string& filter) {
    return kavel_test::RunKilledChild(env, run, filter);
}

// In the child: the library's paths and database under the root, the thumbnailer, and the fault
// hook that kills at the given step (across file systems when `crossing`). The paths set.
inline ProgramPaths StartKilledRun(const std::string& root, int killPoints, bool crossing,
                                   library_ops::PngThumbnailer& thumbnailer) {
    ProgramPaths paths;
    paths.dataRoot = root + "/Data";
    paths.trashFolder = root + "/Trash";
    paths.scribletFolder = paths.dataRoot + "/Scriblet";
    paths.thumbnailCache = root + "/thumbs";
    paths.cacheFolder = root + "/cache";
    setProgramPaths(paths);
    DbManager::setDatabasePath(root + "/Kavel/Kavel.db");
    DbManager::setScribletFolderPath(paths.scribletFolder);
    Orvi::System::SetSDKCacheDirectoryPath((paths.cacheFolder + "/OrviSDK30").c_str());
    Orvi::System::SetScreenSize(1080, 1920);
    setPageThumbnailer(&thumbnailer);
    kavel_test::g_killPointsLeft = killPoints;
    FileOps::SetFaultHook(crossing ? CrossDeviceKill : kavel_test::KillAtPoint);
    return paths;
}

// The journal beside the database StartKilledRun set up under the root.
inline std::string KilledRunJournal(const std::string& root) {
    return FileOps::OperationJournal::pathBeside(root + "/Kavel/Kavel.db");
}

}  // namespace file_ops_test
