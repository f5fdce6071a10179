#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "FileDbOperation/FileDbOperation.h"
#include "LibraryContext/ProgramPaths.h"
#include "SyncRows/SyncRows.h"
#include "orvi/Log.h"

namespace SyncRows {

namespace recycle_bin_move {

constexpr int kMaxBinNumber = 10000;

bool IsRealFolder(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The bin's name for the n-th note of that name: "Plan.kvx", "Plan_1.kvx", ...
std::string NumberedPath(const std::string& bin, const std::string& name, int n) {
    if (n == 0) return bin + "/" + name;
    const size_t dot = name.find_last_of('.');
    const std::string suffix = "_" + std::to_string(n);
    return bin + "/" +
           (dot == std::string::npos || dot == 0 ? name + suffix
                                                 : name.substr(0, dot) + suffix + name.substr(dot));
}

// Renames the entry to the target unless something is there already (errno EEXIST then).
bool RenameNoReplace(const std::string& source, const std::string& target) {
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: a second link is made (never over an entry) and the
    // first removed.
    if (::link(source.c_str(), target.c_str()) != 0) return false;
    return ::unlink(source.c_str()) == 0;
}

}  // namespace recycle_bin_move

std::string moveToRecycleBin(const std::string& path) {
    namespace m = recycle_bin_move;
    const std::string bin = programPaths().trashFolder;
    if (bin.empty() || path.empty()) return {};
    ::mkdir(bin.c_str(), 0755);
    if (!m::IsRealFolder(bin)) return {};
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    for (int n = 0; n <= m::kMaxBinNumber; ++n) {
        const std::string target = m::NumberedPath(bin, name, n);
        if (m::RenameNoReplace(path, target)) {
            // The rows follow; a failure leaves them for the next refresh to mend.
            if (FileDbOperation::fileDeleted(path, target) != FileDbOperation::kDone)
                ORVI_LOG(0, "[SyncRows] ", "the rows of %s did not follow it into the bin",
                         path.c_str());
            return target;
        }
        if (errno != EEXIST) {
            ORVI_LOG(0, "[SyncRows] ", "cannot move %s to the recycle bin: %s", path.c_str(),
                     strerror(errno));
            return {};
        }
    }
    return {};
}

}  // namespace SyncRows
