#pragma once

// A scratch folder for one test.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace kavel_test {

// A fresh folder under the system's temporary folder, removed with everything in it when the
// object goes (its own permissions are restored first, so a test may have taken them away).
class TempDir {
public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kavel-test-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
        EXPECT_FALSE(path_.empty()) << "cannot make a folder like " << pattern;
    }
    ~TempDir() {
        if (path_.empty()) return;
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // The path of an entry of the folder.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A fresh folder on a file system other than the one `here` lies on, for moves across file
// systems: under the memory file system (/dev/shm), or, where the scratch folders themselves are
// there, under the build folder or /var/tmp. Removed with everything in it when the object goes;
// its path is empty when the machine offers no second file system.
class OtherFileSystemDir {
public:
    explicit OtherFileSystemDir(const std::string& here) {
        struct stat near {};
        if (::stat(here.c_str(), &near) != 0) return;
        std::vector<std::string> candidates{"/dev/shm"};
#ifdef KAVEL_BINARY_DIR
        candidates.push_back(KAVEL_BINARY_DIR);
#endif
        candidates.push_back("/var/tmp");
        for (const std::string& candidate : candidates) {
            struct stat far {};
            if (::stat(candidate.c_str(), &far) != 0 || far.st_dev == near.st_dev ||
                ::access(candidate.c_str(), W_OK) != 0)
                continue;
            std::string pattern = candidate + "/kavel-other-XXXXXX";
            if (::mkdtemp(pattern.data())) {
                path_ = pattern;
                return;
            }
        }
    }
    ~OtherFileSystemDir() {
        if (path_.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    OtherFileSystemDir(const OtherFileSystemDir&) = delete;
    OtherFileSystemDir& operator=(const OtherFileSystemDir&) = delete;

    const std::string& path() const {
        return path_;
    }

private:
    std::string path_;
};

}  // namespace kavel_test
