#pragma once

// The child side and the parent side of the kill tests: the parent starts this test program
// again with a switched-off test as its only test and the run ("root|scenario|kill points") in
// an environment variable; the child sets up the scratch library's paths under the root and is
// killed at the given step.

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FaultPoint/FaultPoint.h"
#include "FileOpsFixture.h"
#include "kavel_test/KillAtPoint.h"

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

// Starts this program again to run only the test `filter` names (a switched-off one) with the run
// in the environment variable `env`, its output thrown away; the child's status.
inline int RunKilledChild(const char* env, const std::string& run, const std::string& filter) {
    return kavel_test::RunInChild([&] {
        ::setenv(env, run.c_str(), 1);
        std::string filterArg = "--gtest_filter=" + filter;
        char disabled[] = "--gtest_also_run_disabled_tests";
        char self[] = "/proc/self/exe";
        char* argv[] = {self, filterArg.data(), disabled, nullptr};
        const int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(devNull, 1);
        ::dup2(devNull, 2);
        ::execv(self, argv);
        ::_exit(127);
    });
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
