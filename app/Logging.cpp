#include "Logging.h"

#include <dirent.h>
#include <fcntl.h>
#include <glog/logging.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLoggingCategory>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

constexpr const char* kProgramName = "Kavel3.0";
constexpr int kVerbosity = 5;
// More than this many log files starts the pruning, which keeps the newest few.
constexpr size_t kMostLogFiles = 9;
constexpr size_t kLogFilesKept = 3;

// "*log*.*": "log" with a "." somewhere after it.
bool IsLogName(const std::string& name) {
    const size_t log = name.find("log");
    return log != std::string::npos && name.find('.', log + 3) != std::string::npos;
}

}  // namespace

int ReadLogToStderrSwitch() {
    const char* value = std::getenv("GLOG_logtostderr");
    if (!value || !value[0]) return -1;
    char* end = nullptr;
    const long n = std::strtol(value, &end, 10);
    if (end == value) return 0;
    return static_cast<int>(std::clamp<long>(n, -1000000, 1000000));
}

bool InitLogging(const std::string& logFolder) {
    std::error_code ec;
    std::filesystem::create_directories(logFolder, ec);
    const bool made = !ec && std::filesystem::is_directory(logFolder, ec);
    FLAGS_log_dir = logFolder;
    google::InitGoogleLogging(kProgramName);
    FLAGS_stderrthreshold = 0;
    FLAGS_v = kVerbosity;
    return made;
}

void PruneLogFiles(const std::string& logFolder) {
    const int dirfd = ::open(logFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirfd < 0) return;
    DIR* dir = ::fdopendir(::dup(dirfd));
    struct LogFile {
        std::string name;
        struct timespec modified;
    };
    std::vector<LogFile> files;
    if (dir) {
        while (const dirent* d = ::readdir(dir)) {
            const std::string name = d->d_name;
            if (!IsLogName(name)) continue;
            struct stat st;
            // A file whose time cannot be read is left alone.
            if (::fstatat(dirfd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (!S_ISREG(st.st_mode)) continue;
            files.push_back({name, st.st_mtim});
        }
        ::closedir(dir);
    }
    if (files.size() > kMostLogFiles) {
        std::sort(files.begin(), files.end(), [](const LogFile& a, const LogFile& b) {
            if (a.modified.tv_sec != b.modified.tv_sec)
                return a.modified.tv_sec > b.modified.tv_sec;
            if (a.modified.tv_nsec != b.modified.tv_nsec)
                return a.modified.tv_nsec > b.modified.tv_nsec;
            return a.name > b.name;
        });
        for (size_t i = kLogFilesKept; i < files.size(); ++i)
            ::unlinkat(dirfd, files[i].name.c_str(), 0);
    }
    ::close(dirfd);
}

void ShutdownLogging() {
    google::ShutdownGoogleLogging();
}

void StartTerminalLogging(int verbosity) {
    FLAGS_logtostderr = true;
    FLAGS_minloglevel = verbosity < 0 ? google::GLOG_WARNING : google::GLOG_INFO;
    // glog's own GLOG_v may ask for more.
    FLAGS_v = std::max(verbosity, static_cast<int>(FLAGS_v));
    google::InitGoogleLogging(kProgramName);
    if (verbosity < 0)
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
}
