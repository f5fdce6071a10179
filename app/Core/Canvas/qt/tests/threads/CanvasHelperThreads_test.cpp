#include <gtest/gtest.h>

#include <QApplication>

#include "CanvasHelper/CanvasHelper.h"
#include "CanvasTestRig.h"
#include "OrviView/OrviViewImpl.h"
#include "orvi/OrviView.h"

namespace {

using canvas_test::CanvasRig;

TEST(CanvasHelperThreadsTest, TurningAPageDuringAReplayStopsItAndKeepsThePansY) {
    // Pages taller than the view: the pan's y moves without zooming, so the frames are drawn
    // unscaled.
    CanvasRig rig(400, 900);
    for (int s = 0; s < 40; ++s) canvas_test::AddStroke(rig.note.page, 10.0f + 7 * s);
    ASSERT_TRUE(rig.Construct());
    rig.helper.setPageDoc(0, 0);
    // Paused on its way, before it has moved the page: a replay begins by scrolling to its
    // first strokes and follows them, so one that ended before its pause, or scrolled before it,
    // is started again from the same pan. Setting the paused replay's position waits for its
    // thread to stop between steps, after which nothing moves the page.
    rig.view()->SetReplaySpeed(0);
    Orvi::PointF pan{};
    float set = 0;
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (rig.helper.getReplayState() != 0) rig.helper.stopReplay();
        rig.helper.setPan({120, 90});
        set = rig.helper.getPan().y;
        rig.helper.startReplay();
        rig.view()->PauseReplay();
        rig.view()->SetReplayPosition(0);
        pan = rig.helper.getPan();
        if (rig.helper.getReplayState() != 0 && pan.y == set) break;
    }
    ASSERT_GT(set, 0);
    ASSERT_EQ(pan.y, set);
    ASSERT_NE(rig.helper.getReplayState(), 0);
    rig.helper.setCurrentPageDoc(rig.note.pages[1]);
    rig.helper.setPageDoc(2, 1);
    EXPECT_EQ(rig.helper.getReplayState(), 0);
    EXPECT_EQ(rig.helper.getCurrentPageDoc(), rig.note.pages[1]);
    EXPECT_EQ(rig.view()->Body()->pageDoc(), rig.note.pages[1]);
    EXPECT_FLOAT_EQ(rig.helper.getPan().y, pan.y);
}

}  // namespace

int main(int argc, char** argv) {
    // The tests make canvas views: no window system is needed, also when the test list is read.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
