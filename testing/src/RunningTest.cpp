// What a test program tells of its tests beyond GoogleTest's own output (kavel_tests adds this
// source to every program). In a brief run (--gtest_brief, the whole-program runs): the name of
// each test that skipped, after its reason, so that the skip check of scripts/test.sh can tell
// which test skipped, and at the end every failed test with its failures, where the summary of
// a failed run shows them (GoogleTest's brief output names a failure only where it happens).
// Under AddressSanitizer, as its last line, the test that was running when the sanitizer
// stopped the program (a memory error, undefined behaviour, a crash).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

char g_runningTest[512];

// What the failures of one test may keep for the end of the run.
constexpr size_t kFailureTextLimit = 4096;

class RunningTestListener : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo& info) override {
        std::snprintf(g_runningTest, sizeof g_runningTest, "%s.%s", info.test_suite_name(),
                      info.name());
        m_failures.clear();
    }
    void OnTestPartResult(const testing::TestPartResult& result) override {
        if (!result.failed() || m_failures.size() >= kFailureTextLimit) return;
        m_failures += std::string(result.file_name() ? result.file_name() : "?") + ":" +
                      std::to_string(result.line_number()) + ": " + result.message() + "\n";
        if (m_failures.size() > kFailureTextLimit) m_failures.resize(kFailureTextLimit);
    }
    void OnTestEnd(const testing::TestInfo& info) override {
        if (GTEST_FLAG_GET(brief) && info.result() && info.result()->Skipped()) {
            std::printf("[ SKIP     ] %s\n", g_runningTest);
            std::fflush(stdout);
        }
        if (info.result() && info.result()->Failed())
            m_failed.emplace_back(g_runningTest, std::move(m_failures));
        m_failures.clear();
        g_runningTest[0] = '\0';
    }
    void OnTestProgramEnd(const testing::UnitTest&) override {
        if (!GTEST_FLAG_GET(brief) || m_failed.empty()) return;
        std::printf("Failed in this run:\n");
        for (const auto& [name, failures] : m_failed)
            std::printf("[  FAILED  ] %s\n%s", name.c_str(), failures.c_str());
        std::fflush(stdout);
    }

    std::string m_failures;
    std::vector<std::pair<std::string, std::string>> m_failed;
};

#if defined(__SANITIZE_ADDRESS__)
void NameRunningTest() {
    if (g_runningTest[0] != '\0') {
        std::fprintf(stderr, "[ STOPPED  ] %s (the sanitizer stopped the program in this test)\n",
                     g_runningTest);
    }
}
#endif

const bool g_registered = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new RunningTestListener);
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_set_death_callback(NameRunningTest);
#endif
    return true;
}();

}  // namespace
