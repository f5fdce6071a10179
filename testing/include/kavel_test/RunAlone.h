#pragma once

// Runs the current test once more, alone, in a child process of its test program: for a check
// that needs a process the other tests of a whole-program run have not touched (a library not
// yet loaded, no session bus).

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "kavel_test/Shell.h"

namespace kavel_test {

// Set in the child that RunCurrentTestAlone starts.
constexpr const char* kRunAloneMark = "KAVEL_TEST_RUN_ALONE";

// Whether this process is such a child: a test that would start another one fails instead.
inline bool RunningAlone() {
    return std::getenv(kRunAloneMark) != nullptr;
}

// The child's exit status (0: the test passed there; -1: it could not start). `env`, shell
// assignments or empty, is set for the child.
inline int RunCurrentTestAlone(const std::string& env = "") {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (!info || n <= 0) return -1;
    self[n] = '\0';
    const std::string test = std::string(info->test_suite_name()) + "." + info->name();
    return Shell("env " + env + (env.empty() ? "" : " ") + kRunAloneMark + "=1 " + Q(self) +
                 " --gtest_brief=1 --gtest_filter=" + Q(test));
}

}  // namespace kavel_test
