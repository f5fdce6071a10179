#include "orvi/Log.h"

#include <glog/logging.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "kavel_test/LogCapture.h"
#include "orvi/LogQuiet.h"

namespace {

using kavel_test::LogCapture;

// Sets glog's minimum level for the test's time.
class ScopedMinLevel {
public:
    explicit ScopedMinLevel(int level) : m_saved(FLAGS_minloglevel) { FLAGS_minloglevel = level; }
    ~ScopedMinLevel() { FLAGS_minloglevel = m_saved; }

private:
    int m_saved;
};

TEST(Log, VerboseLinesFollowTheVerbosity) {
    LogCapture log(2);
    EXPECT_TRUE(Orvi::Log::IsOn(0));
    EXPECT_TRUE(Orvi::Log::IsOn(2));
    EXPECT_FALSE(Orvi::Log::IsOn(3));
    ORVI_LOG(0, "[T] ", "zero %d", 0);
    ORVI_LOG(2, "[T] ", "two");
    ORVI_LOG(3, "[T] ", "three");
    ASSERT_EQ(LogCapture::lines.size(), 2u);
    EXPECT_EQ(LogCapture::lines[0], "[T] zero 0");
    EXPECT_EQ(LogCapture::lines[1], "[T] two");
}

// Above the information level (a start that shows warnings and errors only) no line of the
// library is written, whatever its verbosity.
TEST(Log, NothingIsWrittenAboveTheInformationLevel) {
    LogCapture log(5);
    {
        ScopedMinLevel warnings(google::GLOG_WARNING);
        EXPECT_FALSE(Orvi::Log::IsOn(0));
        EXPECT_FALSE(Orvi::Log::IsOn(1));
        ORVI_LOG(0, "[T] ", "hidden");
        ORVI_LOG(1, "[T] ", "hidden too");
    }
    EXPECT_TRUE(LogCapture::lines.empty());
    ORVI_LOG(0, "[T] ", "shown");
    EXPECT_EQ(LogCapture::lines.size(), 1u);
}

// A quiet scope drops its own thread's verbose lines only, nests, and ends with its scope.
TEST(Log, QuietScopeDropsItsThreadsVerboseLines) {
    LogCapture log(5);
    {
        Orvi::Log::Quiet quiet;
        EXPECT_TRUE(Orvi::Log::IsOn(0));
        EXPECT_FALSE(Orvi::Log::IsOn(1));
        ORVI_LOG(0, "[T] ", "failure");
        ORVI_LOG(1, "[T] ", "routine");
        {
            Orvi::Log::Quiet inner;
            ORVI_LOG(5, "[T] ", "inner");
        }
        ORVI_LOG(5, "[T] ", "after inner");
        std::thread other([] { ORVI_LOG(3, "[T] ", "other thread"); });
        other.join();
    }
    ORVI_LOG(1, "[T] ", "outside");
    ASSERT_EQ(LogCapture::lines.size(), 3u);
    EXPECT_EQ(LogCapture::lines[0], "[T] failure");
    EXPECT_EQ(LogCapture::lines[1], "[T] other thread");
    EXPECT_EQ(LogCapture::lines[2], "[T] outside");
}

}  // namespace
