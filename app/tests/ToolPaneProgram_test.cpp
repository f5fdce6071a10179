// The Toolbox in the real program: a note opened at start shows it, docked, with the form of the
// note's mode.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>

#include "ProgramStarts.h"
#include "kavel_test/Program.h"

namespace {

namespace fs = std::filesystem;

TEST(ToolPaneProgram, ANoteOpenedAtStartShowsTheToolboxDockedWithItsMode) {
    program_starts::ScratchProgram copy;
    kavel_test::Program program(copy.executable());
    program_starts::MarkStartedBefore(program);
    program.setEnv("GLOG_v", "1");
    // A first start writes the program's templates beside it; the blank one becomes the note.
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitForOutput(program_starts::kStarted)) << program.output();
    ASSERT_TRUE(program.signal(SIGTERM));
    ASSERT_EQ(program.wait(), 0) << program.output();
    const std::string note = program.home() + "/Trip.kvx";
    std::error_code ec;
    fs::copy_file(copy.share() + "/Template/hidden/carvell/template_portrait/Blank note.kvx", note,
                  ec);
    ASSERT_FALSE(ec) << ec.message();

    ASSERT_TRUE(program.start({note}));
    ASSERT_TRUE(program.waitForOutput("CNoteToolPane::OnShowWindow() - docked"))
        << program.output();
    ASSERT_TRUE(program.waitForOutput("CNoteToolDlg::ShowFormForMode()")) << program.output();
    EXPECT_TRUE(program.signal(SIGTERM));
    EXPECT_EQ(program.wait(), 0) << program.output();
}

}  // namespace
