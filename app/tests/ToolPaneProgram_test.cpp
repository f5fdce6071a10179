// The Toolbox in the real program: a note opened at start shows it, docked, with the form of the
// note's mode.

#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "ProgramStarts.h"
#include "kavel_test/Program.h"

namespace {

TEST(ToolPaneProgram, ANoteOpenedAtStartShowsTheToolboxDockedWithItsMode) {
    program_starts::ScratchProgram copy;
    kavel_test::Program program(copy.executable());
    program_starts::MarkStartedBefore(program);
    program.setEnv("GLOG_v", "1");
    // A first start writes the program's templates beside it; the blank one becomes the note.
    std::string note;
    ASSERT_TRUE(program_starts::StartOnceThenCopyBlankNote(copy, program, "Trip.kvx", note));

    ASSERT_TRUE(program.start({note}));
    ASSERT_TRUE(program.waitForOutput("CNoteToolPane::OnShowWindow() - docked"))
        << program.output();
    ASSERT_TRUE(program.waitForOutput("CNoteToolDlg::ShowFormForMode()")) << program.output();
    EXPECT_TRUE(program.signal(SIGTERM));
    EXPECT_EQ(program.wait(), 0) << program.output();
}

}  // namespace
