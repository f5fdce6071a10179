// The status bar's tag strip in the real program: a note opened at start shows its page's tags.

#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "ProgramStarts.h"
#include "kavel_test/Program.h"
#include "kavel_test/ScratchCacheFolder.h"
#include "kavel_test/Text.h"
#include "orvi/NoteDoc.h"
#include "orvi/PageDoc.h"

namespace {

using kavel_test::Str;

TEST(TagBarProgram, ANoteOpenedAtStartShowsItsPageTagsInTheStatusBar) {
    program_starts::ScratchProgram copy;
    kavel_test::Program program(copy.executable());
    program_starts::MarkStartedBefore(program);
    program.setEnv("GLOG_v", "1");
    std::string note;
    ASSERT_TRUE(program_starts::StartOnceThenCopyBlankNote(copy, program, "Tagged.kvx", note));
    {
        kavel_test::ScratchCacheFolder cache;
        Orvi::NoteDoc doc;
        ASSERT_TRUE(doc.Construct(Str(cache.path()).get(), Str(note).get(), nullptr, 1080,
                                  Orvi::NoteDoc::MODE_WRITABLE, false));
        ASSERT_GT(doc.GetPageCount(), 0);
        ASSERT_TRUE(doc.GetPage(0)->AddTag(Str("project").get()));
        ASSERT_TRUE(doc.GetPage(0)->AddTag(Str("trip").get()));
        ASSERT_TRUE(doc.Save(Str(note).get()));
        ASSERT_TRUE(doc.Close(true));
    }

    ASSERT_TRUE(program.start({note}));
    ASSERT_TRUE(program.waitForOutput("CNoteTagInStatusBar::LoadNoteTag() - 2 tags"))
        << program.output();
    EXPECT_TRUE(program.signal(SIGTERM));
    EXPECT_EQ(program.wait(), 0) << program.output();
}

}  // namespace
