/*
 * Checks how the stderr logging switch is read from the environment and which files log pruning
 * leaves in a folder. The switch test sets the variable through a scope guard, so one case cannot
 * leak into the next. The pruning tests fill scratch folders with files of chosen modification
 * times, prune, and compare the sorted names that remain.
 */
#include "Logging.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kavel_test/Files.h"
#include "kavel_test/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Sets an environment variable for a scope (unset with nullopt) and puts it back after.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : m_name(name) {
        // The old value is copied before the environment changes, since setenv or unsetenv may
        // invalidate the pointer that getenv returned.
        if (const char* old = ::getenv(name)) m_old = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; a string literal does.
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST(LoggingSwitch, ReadsTheNumberOfGlogLogtostderr) {
    // Unset and empty both give -1, leading digits are enough ("7x" gives 7), text without digits
    // gives 0, and a number too large is capped at 1000000.
    struct {
        std::optional<std::string> value;
        int expected;
    } cases[] = {
        {std::nullopt, -1}, {"", -1},   {"0", 0},
        {"1", 1},           {"00", 0},  {"7x", 7},
        {"abc", 0},         {"-2", -2}, {"99999999999999999999", 1000000},
    };
    for (const auto& c : cases) {
        ScopedEnv env("GLOG_logtostderr", c.value);
        EXPECT_EQ(ReadLogToStderrSwitch(), c.expected) << c.value.value_or("(unset)");
    }
}

void MakeLogFile(const std::string& path, time_t modified) {
    kavel_test::WriteFile(path, "log line\n");
    // Both times are set explicitly, so the age order does not depend on how fast the files are
    // written.
    struct timespec times[2] = {{modified, 0}, {modified, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(LogPruning, KeepsTheThreeNewestOfMoreThanNine) {
    struct {
        int files;
        int kept;
    } cases[] = {{10, 3}, {9, 9}, {12, 3}, {0, 0}};
    for (const auto& c : cases) {
        kavel_test::TempDir dir;
        // With 10 files the names end in 100 to 109 and the times run from 1000 to 1009, so 107,
        // 108 and 109 must remain.
        for (int i = 0; i < c.files; ++i)
            MakeLogFile(dir / ("Kavel3.0.host.log.INFO." + std::to_string(100 + i)), 1000 + i);
        PruneLogFiles(dir.path());
        const std::vector<std::string> names = Names(dir.path());
        ASSERT_EQ(static_cast<int>(names.size()), c.kept) << c.files;
        // The newest are the ones with the highest numbers.
        for (int i = 0; i < c.kept; ++i)
            EXPECT_EQ(names[i],
                      "Kavel3.0.host.log.INFO." + std::to_string(100 + c.files - c.kept + i));
    }
}

TEST(LogPruning, CountsRegularFilesNamedLikeLogsOnlyAndFollowsNoLink) {
    kavel_test::TempDir dir;
    kavel_test::TempDir outside;
    MakeLogFile(outside / "precious.log.txt", 10);
    // These ten and catalog.txt make eleven counted files, which is over the limit of nine, so
    // three remain.
    for (int i = 0; i < 10; ++i) MakeLogFile(dir / ("k.log." + std::to_string(i)), 1000 + i);
    // Not log names, a folder, and links: none is counted or deleted, nothing is followed.
    MakeLogFile(dir / "notes.txt", 1);
    MakeLogFile(dir / "logfile", 1);
    fs::create_directory(dir / "old.log.d");
    fs::create_symlink(outside / "precious.log.txt", dir / "Kavel3.0.log.INFO");
    fs::create_symlink(dir / "k.log.0", dir / "alias.log.0");
    // "catalog.txt" has "log" and a "." after it: it counts, as the oldest.
    MakeLogFile(dir / "catalog.txt", 5);
    PruneLogFiles(dir.path());
    EXPECT_EQ(Names(dir.path()),
              (std::vector<std::string>{"Kavel3.0.log.INFO", "alias.log.0", "k.log.7", "k.log.8",
                                        "k.log.9", "logfile", "notes.txt", "old.log.d"}));
    EXPECT_TRUE(fs::exists(outside / "precious.log.txt"));
    PruneLogFiles(dir / "missing");  // nothing to do, no failure
}

}  // namespace
