/*
 * Checks when the trace writes, how its records look and which files it will open. The switch and
 * the path are static in VTrace and outlive a test, so the fixture sets the path and TearDown puts
 * both back. Tests that expect records turn the switch on themselves, then read the file back as
 * one string.
 */
#include "draw/VTrace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "kavel_test/TempDir.h"

namespace {

using namespace Vectorix;

// A file that cannot be opened reads as an empty string, so a missing trace shows up as a failed
// comparison.
std::string ReadTrace(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Points the trace at a scratch file and restores the switch and path afterwards.
class VTraceTest : public testing::Test {
protected:
    void SetUp() override { VTrace::setPath(file_); }
    void TearDown() override {
        VTrace::setEnabled(false);
        VTrace::setPath("");
    }

    // dir_ must stay declared before file_: members are initialized in order of declaration, and
    // file_ is built from dir_.
    kavel_test::TempDir dir_;
    std::string file_ = dir_ / "vectorix.txt";
};

TEST_F(VTraceTest, OffWritesNothing) {
    VTrace::writePlain("m", 1, "op");
    VTrace::write8("m", 1, "op", "msg", 1, 2, 3, 4, 5, 6, 7, 8);
    // With the switch off not even an empty file may appear, and SetUp leaves the switch alone.
    EXPECT_FALSE(std::filesystem::exists(file_));
}

TEST_F(VTraceTest, SevenFormats) {
    VTrace::setEnabled(true);
    VTrace::writePlain("draw/VShape", 12, "createPath");
    VTrace::writeMessage("draw/VShape", 13, "createPath", "MoveTo");
    VTrace::write2("p", 1, "MoveTo", "POINT", 12, 40);
    VTrace::write4("p", 2, "createPath", ":RectF", 1, 2, 3, 4);
    VTrace::write5("p", 3, "AngleEllipse", "POINT", 1, 2, 3, 4, -5);
    VTrace::write6("p", 4, "CurveTo", "POINT", 1, 2, 3, 4, 5, 6);
    VTrace::write8("p", 5, "Arc", "POINT", 1, 2, 3, 4, 5, 6, 7, 8);
    VTrace::setEnabled(false);
    // This record must be missing from the text below, which shows that switching off takes effect
    // at once.
    VTrace::writePlain("after", 1, "off");
    EXPECT_EQ(ReadTrace(file_),
              "[draw/VShape:12] [createPath]\n"
              "[draw/VShape:13] [createPath] [MoveTo]\n"
              "[p:1] [MoveTo] [POINT] [12] [40]\n"
              "[p:2] [createPath] [:RectF] [1] [2] [3] [4]\n"
              "[p:3] [AngleEllipse] [POINT] [1] [2] [3] [4] [-5]\n"
              "[p:4] [CurveTo] [POINT] [1] [2] [3] [4] [5] [6]\n"
              "[p:5] [Arc] [POINT] [1] [2] [3] [4] [5] [6] [7] [8]\n");
}

TEST_F(VTraceTest, AppendsToWhatIsThere) {
    { std::ofstream(file_) << "earlier\n"; }
    VTrace::setEnabled(true);
    VTrace::writePlain("m", 7, "op");
    EXPECT_EQ(ReadTrace(file_), "earlier\n[m:7] [op]\n");
}

TEST_F(VTraceTest, SymbolicLinkIsNotFollowed) {
    const std::string target = dir_ / "target.txt";
    { std::ofstream(target) << "keep\n"; }
    // The link sits exactly where the trace file would be, so a write that followed it would
    // change target.
    ASSERT_EQ(::symlink(target.c_str(), file_.c_str()), 0);
    VTrace::setEnabled(true);
    VTrace::writePlain("m", 1, "op");
    EXPECT_EQ(ReadTrace(target), "keep\n");
}

TEST_F(VTraceTest, UnwritablePathDropsRecords) {
    VTrace::setPath(dir_ / "missing/folder/vectorix.txt");
    VTrace::setEnabled(true);
    VTrace::writeMessage("m", 1, "op", "msg");  // returns normally
    // Parent folders of a path given to setPath are not created.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "missing"));
}

TEST(VTrace, DefaultPathUnderStateHome) {
    const char* old = std::getenv("XDG_STATE_HOME");
    // Copied because setenv may invalidate the pointer from getenv; old is later compared with
    // null only, to tell unset from empty.
    const std::string saved = old ? old : "";
    ::setenv("XDG_STATE_HOME", "/tmp/state", 1);
    EXPECT_EQ(VTrace::defaultPath(), "/tmp/state/Kavel/logs/vectorix.txt");
    if (old)
        ::setenv("XDG_STATE_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_STATE_HOME");
}

// Casting NaN or an out-of-range float to int is undefined in C++, so these inputs need results of
// their own: 0 for NaN, otherwise the nearest int limit.
TEST(VTrace, ToIntTruncatesAndClamps) {
    EXPECT_EQ(VTrace::toInt(12.9f), 12);
    EXPECT_EQ(VTrace::toInt(-12.9f), -12);
    EXPECT_EQ(VTrace::toInt(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(VTrace::toInt(std::numeric_limits<float>::infinity()), 2147483647);
    EXPECT_EQ(VTrace::toInt(-1e20f), -2147483647 - 1);
}

}  // namespace
