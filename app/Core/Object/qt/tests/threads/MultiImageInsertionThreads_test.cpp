#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QEventLoop>
#include <atomic>
#include <random>
#include <string>

#include "InsertionTestRig.h"
#include "MultiImageInsertion/MultiImageInsertion.h"
#include "PageDoc/PageDocCommon.h"

namespace {

using namespace insertion_test;
using ControlCore::MultiImageInsertion;

std::atomic<int> g_violations{0};

void FailOnViolation(uint32_t owner, uint32_t caller) {
    ++g_violations;
    ADD_FAILURE() << "a page call from thread " << caller << ", the page is thread " << owner
                  << "'s";
}

struct EndRecorder : MultiImageInsertion::EndListener {
    int calls = 0;
    int message = 0;
    bool stopped = false;
    void onMultiImageInsertionEnd(int m, bool s) override {
        ++calls;
        message = m;
        stopped = s;
    }
};

class MultiImageInsertionThreadsTest : public InsertionTest {
protected:
    void SetUp() override {
        InsertionTest::SetUp();
        g_violations = 0;
        Orvi::Doc::SetPageThreadViolationHook(&FailOnViolation);
    }
    void TearDown() override {
        Orvi::Doc::SetPageThreadViolationHook(nullptr);
        InsertionTest::TearDown();
    }
    QStringList Pictures(int n) {
        QStringList paths;
        for (int i = 0; i < n; ++i)
            paths << QString::fromStdString(Picture("p" + std::to_string(i) + ".png", 24, 16));
        return paths;
    }
    // Runs the event loop until the insertion ends, drawing a stroke on the page each time round.
    int EditUntilEnd(const EndRecorder& end, const std::function<void()>& eachRound = {}) {
        int strokes = 0;
        while (end.calls == 0) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            Fill(Orvi::ObjectBase::TYPE_STROKE, -1, 1);
            ++strokes;
            if (eachRound) eachRound();
        }
        return strokes;
    }
};

// The UI thread edits the page while the worker decodes; every append runs on the UI thread
// (the hook fails the test otherwise) and nothing lands after the stop.
TEST_F(MultiImageInsertionThreadsTest, TwoHundredPicturesWithAStopAtARandomEntry) {
    const QStringList paths = Pictures(200);
    std::random_device seed;
    const int stopAt = std::uniform_int_distribution<int>(1, 199)(seed);
    SCOPED_TRACE(testing::Message() << "stop after entry " << stopAt);
    MultiImageInsertion insertion(&manager_);
    EndRecorder end;
    ASSERT_TRUE(insertion.start(paths, kClient, 1, &end));
    EXPECT_TRUE(insertion.isRunning());
    EXPECT_FALSE(insertion.start(paths, kClient, 1, &end)) << "one at a time";
    // The stop comes from the UI thread between two entries, as the editor's cancel would.
    int imagesAtStop = -1;
    progress_.then = [&](int) {
        if (static_cast<int>(progress_.percents.size()) == stopAt) {
            insertion.stop();
            imagesAtStop = Count(4);
        }
    };
    const int strokes = EditUntilEnd(end);
    ASSERT_GE(imagesAtStop, 0);
    EXPECT_EQ(Count(4), imagesAtStop) << "no picture after the stop";
    EXPECT_LE(imagesAtStop, 100);
    EXPECT_EQ(Count(1), strokes);
    EXPECT_EQ(end.calls, 1);
    EXPECT_EQ(end.message, 1216);
    EXPECT_TRUE(end.stopped);
    EXPECT_FALSE(insertion.isRunning());
    EXPECT_FALSE(manager_.getMultiInsertStatus());
    EXPECT_EQ(g_violations.load(), 0);
}

TEST_F(MultiImageInsertionThreadsTest, AListRunsToItsEndAtThePageLimit) {
    QStringList paths = Pictures(120);
    const std::string fifo = data() + "/fifo.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    paths.insert(5, QString::fromStdString(fifo));
    paths.insert(9, QString::fromStdString(data() + "/missing.png"));
    MultiImageInsertion insertion(&manager_);
    EndRecorder end;
    ASSERT_TRUE(insertion.start(paths, kClient, 1, &end));
    EditUntilEnd(end);
    EXPECT_EQ(Count(4), 100);
    EXPECT_EQ(events_.limits.size(), 20u);
    EXPECT_EQ(progress_.percents.size(), 120u);
    EXPECT_EQ(progress_.percents.back(), 100);
    EXPECT_FALSE(end.stopped);
    EXPECT_EQ(g_violations.load(), 0);
}

// An insertion that goes away with entries queued drops them, their bitmaps with them.
TEST_F(MultiImageInsertionThreadsTest, GoingAwayDropsWhatIsQueued) {
    const QStringList paths = Pictures(30);
    EndRecorder end;
    {
        MultiImageInsertion insertion(&manager_);
        ASSERT_TRUE(insertion.start(paths, kClient, 1, &end));
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(Count(4), 0);
    EXPECT_FALSE(manager_.getMultiInsertStatus());
    EXPECT_EQ(end.calls, 0);
    EXPECT_EQ(g_violations.load(), 0);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
