// The status bar's zoom control in the real program: a note opened at start shows its zoom there.

#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "ProgramStarts.h"
#include "kavel_test/Program.h"

namespace {

TEST(ZoomBarProgram, ANoteOpenedAtStartShowsItsZoomInTheStatusBar) {
    program_starts::ScratchProgram copy;
    kavel_test::Program program(copy.executable());
    program_starts::MarkStartedBefore(program);
    program.setEnv("GLOG_v", "1");
    std::string note;
    ASSERT_TRUE(program_starts::StartOnceThenCopyBlankNote(copy, program, "Zoom.kvx", note));

    ASSERT_TRUE(program.start({note}));
    ASSERT_TRUE(program.waitForOutput("CNoteZoomInStatusBar::ShowZoom() - ")) << program.output();
    // The shown zoom is a percentage on the scale, never the "0%" of a missing note.
    const std::string out = program.output();
    const size_t at = out.find("CNoteZoomInStatusBar::ShowZoom() - ");
    const int percent = std::stoi(out.substr(at + 35));
    EXPECT_GE(percent, 10) << out;
    EXPECT_LE(percent, 400) << out;
    EXPECT_TRUE(program.signal(SIGTERM));
    EXPECT_EQ(program.wait(), 0) << program.output();
}

}  // namespace
