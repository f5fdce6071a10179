// What a test program tells of its tests beyond GoogleTest's own output (kavel_tests adds this
// source to every program): in a brief run (--gtest_brief, the whole-program runs) the name of
// each test that skipped, after its reason, so that the skip check of scripts/test.sh can tell
// which test skipped; under AddressSanitizer, as its last line, the test that was running when
// the sanitizer stopped the program (a memory error, undefined behaviour, a crash), which a
// brief run would not name otherwise.
#include <gtest/gtest.h>

#include <cstdio>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

char g_runningTest[512];

class RunningTestListener : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo& info) override {
        std::snprintf(g_runningTest, sizeof g_runningTest, "%s.%s", info.test_suite_name(),
                      info.name());
    }
    void OnTestEnd(const testing::TestInfo& info) override {
        if (GTEST_FLAG_GET(brief) && info.result() && info.result()->Skipped()) {
            std::printf("[ SKIP     ] %s\n", g_runningTest);
            std::fflush(stdout);
        }
        g_runningTest[0] = '\0';
    }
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
