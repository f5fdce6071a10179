#pragma once

// The process's SDK cache folder (where notes, pages and pictures keep their files) pointed at a
// scratch folder while the object lives, and put back when it goes.

#include <gtest/gtest.h>

#include <string>

#include "kavel_test/TempDir.h"
#include "orvi/System.h"

namespace kavel_test {

class ScratchCacheFolder {
public:
    ScratchCacheFolder() : before_(Orvi::System::GetSDKCacheDirectoryPath()) {
        EXPECT_TRUE(Orvi::System::SetSDKCacheDirectoryPath(dir_.path().c_str()));
    }
    ~ScratchCacheFolder() { Orvi::System::SetSDKCacheDirectoryPath(before_.c_str()); }
    ScratchCacheFolder(const ScratchCacheFolder&) = delete;
    ScratchCacheFolder& operator=(const ScratchCacheFolder&) = delete;

    const TempDir& dir() const { return dir_; }
    const std::string& path() const { return dir_.path(); }

private:
    std::string before_;
    TempDir dir_;
};

}  // namespace kavel_test
