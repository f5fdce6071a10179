// The canvas view's events from the canvas's own threads (replay, page loads): they reach the
// listeners on the window thread, in order, and none after Close. Run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QThread>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Canvas/CanvasBody.h"
#include "ViewTestRig.h"
#include "orvi/OrviView.h"
#include "orvi/PageDoc.h"

namespace {

using engine_test::ViewRig;
using Orvi::PageDoc;

// Keeps one QApplication alive for the whole test run: GoogleTest calls SetUp before the first
// test and TearDown after the last. The rigs need it because they create a QWidget, and the waits
// need its event loop.
class ViewThreadsApplication : public ::testing::Environment {
public:
    void SetUp() override {
        // The platform is chosen while QApplication is being constructed, so the variable has to
        // be set before that. A value already in the environment wins.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        // QApplication keeps references to argc and argv for its whole life, so they are static
        // rather than locals of SetUp.
        static int argc = 1;
        static char name[] = "libOrviengine_qt_threads_tests";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QApplication> m_app;
};

::testing::Environment* const g_viewThreadsApplication =
    ::testing::AddGlobalTestEnvironment(new ViewThreadsApplication);

// Records the outcome of page requests by name. onUiThread starts true and stays false after the
// first call that arrives on a thread other than the application's.
struct ViewPageRequestRecorder : Orvi::OrviRequestPageDocListener {
    std::vector<std::string> events;
    bool onUiThread = true;
    void onCanceled(PageDoc*) override { Note("canceled"); }
    void onCompleted(PageDoc*) override { Note("completed"); }
    void Note(const char* what) {
        events.push_back(what);
        onUiThread = onUiThread && QThread::currentThread() == qApp->thread();
    }
};

// Starts a replay and pauses it before its thread draws a step: the replay thread's steps take
// the canvas lock, held here, so a fast replay cannot end before the pause however the threads
// are scheduled.
void StartPaused(ViewRig& rig) {
    // The guard spans both calls below and is released on return, when the pause is already in
    // place. The mutex is recursive, so code run by these calls on this thread can take it again
    // without blocking itself.
    std::lock_guard<std::recursive_mutex> hold(
        Orvi::CanvasAccess::Body(*rig.body().canvas())->screenLock);
    rig.view.StartReplay();
    rig.view.PauseReplay();
}

TEST(OrviViewThreadsTest, ABackgroundRequestBindsItsPageOnTheWindowThreadWithBitmapsOfItsSize) {
    ViewRig rig;
    ASSERT_TRUE(rig.view.SetPageDoc(rig.note.pages[0], true));
    // The new page is 300 x 200 while the rig's pages are 400 x 300, so the size checks at the end
    // fail if the old bitmaps are kept.
    PageDoc* other = rig.note.note.AppendPage(300, 200);
    ASSERT_NE(other, nullptr);
    ViewPageRequestRecorder recorder;
    rig.view.SetRequestPageDocListener(&recorder);
    ASSERT_TRUE(rig.view.RequestPageDoc(other, true));
    // qWait runs the event loop, without which an event posted to this thread would not be
    // delivered. The loop gives up after 200 waits of 10 ms, about 2 seconds.
    for (int i = 0; i < 200 && recorder.events.empty(); ++i) QTest::qWait(10);
    ASSERT_EQ(recorder.events, std::vector<std::string>{"completed"});
    EXPECT_TRUE(recorder.onUiThread);
    EXPECT_EQ(rig.body().pageDoc(), other);
    EXPECT_EQ(rig.body().layerBitmaps()[0]->GetWidth(), 300);
    EXPECT_EQ(rig.body().canvasBitmap()->GetHeight(), 200);
}

// Records replay events. orderKept turns false only when progress arrives after a completion;
// whether the percentages rise is not checked.
struct ViewReplayRecorder : Orvi::OrviReplayEventListener {
    std::vector<int> progress;
    int completions = 0;
    bool orderKept = true;
    bool onUiThread = true;
    void onProgressChanged(int p, int) override {
        Check();
        if (completions) orderKept = false;
        progress.push_back(p);
    }
    void onCompleted() override {
        Check();
        ++completions;
    }
    void Check() { onUiThread = onUiThread && QThread::currentThread() == qApp->thread(); }
};

TEST(OrviViewThreadsTest, ReplayEventsReachTheListenerOnTheWindowThreadInOrder) {
    ViewRig rig;
    rig.pens.PutInkPen();
    PageDoc* page = rig.note.page;
    for (int s = 0; s < 3; ++s) engine_test::CanvasNotePages::AddStroke(page, 40.0f + 30 * s);
    ASSERT_TRUE(rig.view.SetPageDoc(page, true));
    ViewReplayRecorder recorder;
    rig.view.SetReplayEventListener(&recorder);
    rig.view.SetReplaySpeed(0);
    rig.view.StartReplay();
    for (int i = 0; i < 500 && !recorder.completions; ++i) QTest::qWait(10);
    ASSERT_EQ(recorder.completions, 1);
    EXPECT_TRUE(recorder.onUiThread);
    EXPECT_TRUE(recorder.orderKept);
    ASSERT_FALSE(recorder.progress.empty());
    EXPECT_EQ(recorder.progress.back(), 100);
    // Nothing keeps painting once the replay is over.
    QTest::qWait(50);
    // The counters are read after a 50 ms pause that lets already queued updates run. They must
    // then stand still for 200 ms, which a leftover timer or repaint loop would break.
    const int paints = rig.body().counters().paints;
    const int updates = rig.body().counters().screenUpdates;
    QTest::qWait(200);
    EXPECT_EQ(rig.body().counters().paints, paints);
    EXPECT_EQ(rig.body().counters().screenUpdates, updates);
}

TEST(OrviViewThreadsTest, EventsPostedBeforeCloseAreDropped) {
    ViewRig rig;
    ViewReplayRecorder recorder;
    rig.view.SetReplayEventListener(&recorder);
    // The callbacks run on a worker that is joined before Close, and this thread does not run its
    // event loop in between. Both events are therefore still queued when the view closes.
    std::thread worker([&] {
        rig.body().onProgressChanged(5, 0);
        rig.body().onCompleted();
    });
    worker.join();
    rig.view.Close();
    // The recorder is registered again so that a listener dropped by Close cannot be the reason
    // for the silence: an event that outlived Close would still find it during the wait.
    rig.view.SetReplayEventListener(&recorder);
    QTest::qWait(30);
    EXPECT_TRUE(recorder.progress.empty());
    EXPECT_EQ(recorder.completions, 0);
}

TEST(OrviViewThreadsTest, ScreenUpdatesAskedForDuringAReplayDoNothing) {
    ViewRig rig;
    rig.pens.PutInkPen();
    for (int s = 0; s < 40; ++s)
        engine_test::CanvasNotePages::AddStroke(rig.note.page, 10.0f + 7 * s);
    ASSERT_TRUE(rig.view.SetPageDoc(rig.note.page, true));
    rig.view.SetReplaySpeed(0);
    StartPaused(rig);
    // In these tests state 2 is a paused replay and 0 is no replay.
    ASSERT_EQ(rig.view.GetReplayState(), 2);
    const int updates = rig.body().counters().screenUpdates;
    rig.view.UpdateScreen();
    rig.view.UpdateScreenFrameBuffer();
    EXPECT_EQ(rig.body().counters().screenUpdates, updates);
    rig.view.StopReplay();
    EXPECT_EQ(rig.view.GetReplayState(), 0);
    // A fresh count is taken because stopping may itself have updated the screen. After it, one
    // UpdateScreen must add exactly one.
    const int stopped = rig.body().counters().screenUpdates;
    rig.view.UpdateScreen();
    EXPECT_EQ(rig.body().counters().screenUpdates, stopped + 1);
}

TEST(OrviViewThreadsTest, APausedReplayResumesAndPlaysToItsEnd) {
    ViewRig rig;
    rig.pens.PutInkPen();
    for (int s = 0; s < 40; ++s)
        engine_test::CanvasNotePages::AddStroke(rig.note.page, 10.0f + 7 * s);
    ASSERT_TRUE(rig.view.SetPageDoc(rig.note.page, true));
    ViewReplayRecorder recorder;
    rig.view.SetReplayEventListener(&recorder);
    rig.view.SetReplaySpeed(0);
    StartPaused(rig);
    ASSERT_EQ(rig.view.GetReplayState(), 2);
    rig.view.ResumeReplay();
    // Only "no longer paused" is checked, since at this speed the replay may already have moved on
    // by the time the state is read.
    EXPECT_NE(rig.view.GetReplayState(), 2);
    for (int i = 0; i < 500 && !recorder.completions; ++i) QTest::qWait(10);
    ASSERT_EQ(recorder.completions, 1);
    EXPECT_TRUE(recorder.onUiThread);
    EXPECT_TRUE(recorder.orderKept);
    ASSERT_FALSE(recorder.progress.empty());
    EXPECT_EQ(recorder.progress.back(), 100);
    EXPECT_EQ(rig.view.GetReplayState(), 0);
}

TEST(OrviViewThreadsTest, OnlyTheLatestRequestsPageIsBound) {
    ViewRig rig;
    ASSERT_TRUE(rig.view.SetPageDoc(rig.note.pages[0], true));
    ViewPageRequestRecorder recorder;
    rig.view.SetRequestPageDocListener(&recorder);
    // A completion for a page nobody asked for, sent from another thread: not bound.
    std::thread stale([&] { rig.body().onPageDocCompleted(rig.note.pages[1]); });
    stale.join();
    for (int i = 0; i < 100 && recorder.events.empty(); ++i) QTest::qWait(10);
    EXPECT_EQ(recorder.events, std::vector<std::string>{"canceled"});
    EXPECT_EQ(rig.body().pageDoc(), rig.note.pages[0]);
    // Without a listener a completion binds nothing either.
    rig.view.SetRequestPageDocListener(nullptr);
    ASSERT_TRUE(rig.view.RequestPageDoc(rig.note.pages[1], true));
    // With no listener there is no event to wait for, so the test waits a fixed time before
    // checking that the page is unchanged.
    QTest::qWait(300);
    EXPECT_EQ(rig.body().pageDoc(), rig.note.pages[0]);
}

// The layers of the view's page as the painter composes them (the first copied, the other laid
// over it), on this thread alone.
QImage PainterComposition(ViewRig& rig, QSize size) {
    QImage frame(size, QImage::Format_RGB32);
    QPainter painter(&frame);
    // Held while the layers are read, because the QImages below wrap the layer buffers without
    // copying them.
    Orvi::Canvas::FrameLock lock(*rig.body().canvas());
    bool first = true;
    for (const auto& layer : rig.body().layerBitmaps()) {
        const QImage picture(layer->GetBuffer(), layer->GetWidth(), layer->GetHeight(),
                             layer->GetRowBytes(), QImage::Format_ARGB32_Premultiplied);
        // The new frame's pixels are uninitialised. Source overwrites them with the first layer,
        // whereas SourceOver would blend its translucent parts with whatever was there.
        painter.setCompositionMode(first ? QPainter::CompositionMode_Source
                                         : QPainter::CompositionMode_SourceOver);
        first = false;
        painter.drawImage(QRect(QPoint(0, 0), size), picture, QRect(QPoint(0, 0), size));
    }
    return frame;
}

// A frame large enough to be composed in bands on the shared threads, straight into the
// device's pixels, gives the pixels of the painter's composition on one thread.
TEST(OrviViewThreadsTest, ALargeFrameComposedInBandsOnThreadsHasThePaintersPixels) {
    const QSize page(900, 700);
    ViewRig rig(QRect(QPoint(0, 0), page), true, page);
    ASSERT_TRUE(rig.view.SetPageDoc(rig.TwoLayerPage(0), true));
    rig.PaintScene();
    // Makes a corner of the bottom layer translucent, so the comparison also covers a first layer
    // that is not opaque.
    rig.Paint(0, 0, 0, 60, 40, 0x60203040);
    // One column for each alpha from 0 to 255, at x 40 to 295. The colour parts stay at or below
    // alpha, as premultiplied pixels require: a = 200 gives 0xC8640042 at x = 240.
    for (uint32_t a = 0; a < 256; ++a)
        rig.Paint(1, 40 + int(a), 250, 41 + int(a), 690, a << 24 | (a / 2) << 16 | (a / 3));
    rig.view.UpdateScreenFrameBuffer();
    rig.body().ScreenUpdate(nullptr, true);
    const QImage expected = PainterComposition(rig, page);
    QImage shown(page, QImage::Format_RGB32);
    // An unrelated colour, so that a pixel PaintEvent leaves unwritten shows up as a difference.
    shown.fill(0xFF5A6B7C);
    const int before = rig.body().counters().composedInto;
    {
        QPainter painter(&shown);
        rig.body().PaintEvent(&painter, QRect(QPoint(0, 0), page));
    }
    // Proves that the frame was composed straight into the device; equal pixels alone could also
    // come from another path.
    EXPECT_EQ(rig.body().counters().composedInto, before + 1);
    EXPECT_EQ(shown, expected);
}

}  // namespace
