/*
 * Drives a colour spectrum view with synthetic mouse events and checks which of them report a
 * colour and which move its marker. Each test builds a rig that creates the view in a host widget
 * and registers a recorder as its listener, so reported picks collect in a vector the test can
 * count. A left release inside the spectrum reports and places the marker, while a left drag moves
 * the marker without reporting.
 */
#include "Setting/OrviColorGradationView.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cstdint>
#include <vector>

#include "SettingWindowsSupport.h"

namespace {

using Orvi::OrviColorGradationView;
using setting_test::Mouse;

struct GradationPick {
    uint32_t color;
    int x;
    int y;
};

class GradationRecorder : public OrviColorGradationView::onColorChangedListener {
public:
    void onColorChanged(int color, int x, int y) override {
        // The colour arrives as a signed int. Stored unsigned, its top byte can be shifted down
        // without sign extension.
        picks.push_back({static_cast<uint32_t>(color), x, y});
    }
    std::vector<GradationPick> picks;
};

struct GradationRig {
    explicit GradationRig(int width = 480) {
        view = new OrviColorGradationView();
        view->Create(0, 0, width, 182, &host, 0);
        view->setColorPickerColorChangeListener(&recorder);
    }
    QWidget host;
    OrviColorGradationView* view = nullptr;
    GradationRecorder recorder;
};

TEST(OrviColorGradationView, AReleaseOnTheSpectrumReportsItsColourWithAlphaZero) {
    GradationRig rig;
    ASSERT_EQ(rig.view->Spectrum().width(), 368);
    ASSERT_EQ(rig.view->Spectrum().height(), OrviColorGradationView::kSpectrumHeight);
    EXPECT_EQ(rig.view->Marker(), QPoint(-1, -1));
    Mouse(rig.view, QEvent::MouseButtonRelease, QPoint(100, 50), Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(rig.recorder.picks.size(), 1u);
    const GradationPick& pick = rig.recorder.picks[0];
    EXPECT_EQ(pick.color >> 24, 0u);
    // The spectrum starts at (56, 10) in the view, so a release at (100, 50) falls on image pixel
    // (100 - 56, 50 - 10) = (44, 40). The mask drops the image's alpha because the reported colour
    // carries zero there.
    EXPECT_EQ(pick.color, rig.view->Spectrum().pixel(44, 40) & 0xFFFFFFu);
    EXPECT_EQ(pick.x, 100);
    EXPECT_EQ(pick.y, 50);
    EXPECT_EQ(rig.view->Marker(), QPoint(100, 50));
}

TEST(OrviColorGradationView, PicksOnlyInsideTheSpectrum) {
    GradationRig rig;
    // Edges are outside (56 < x < 424, 10 < y < 113); a right-button release picks nothing.
    for (QPoint p : {QPoint(56, 50), QPoint(424, 50), QPoint(100, 10), QPoint(100, 113)})
        Mouse(rig.view, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    Mouse(rig.view, QEvent::MouseButtonRelease, QPoint(100, 50), Qt::RightButton, Qt::NoButton);
    EXPECT_TRUE(rig.recorder.picks.empty());
    // The last point inside both bounds, one short of the excluded x = 424 and y = 113.
    Mouse(rig.view, QEvent::MouseButtonRelease, QPoint(423, 112), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(rig.recorder.picks.size(), 1u);
}

TEST(OrviColorGradationView, OnlyALeftDragWithoutKeysMovesTheMarker) {
    GradationRig rig;
    // A move has no button of its own; the last button argument holds the buttons kept down during
    // it.
    Mouse(rig.view, QEvent::MouseMove, QPoint(200, 40), Qt::NoButton, Qt::RightButton);
    Mouse(rig.view, QEvent::MouseMove, QPoint(200, 40), Qt::NoButton, Qt::LeftButton,
          Qt::ShiftModifier);
    Mouse(rig.view, QEvent::MouseMove, QPoint(200, 40), Qt::NoButton,
          Qt::LeftButton | Qt::RightButton);
    EXPECT_EQ(rig.view->Marker(), QPoint(-1, -1));
    Mouse(rig.view, QEvent::MouseMove, QPoint(200, 40), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(rig.view->Marker(), QPoint(200, 40));
    // y = 113 is just outside, so the marker keeps its last valid place instead of being clamped
    // to the edge.
    Mouse(rig.view, QEvent::MouseMove, QPoint(200, 113), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(rig.view->Marker(), QPoint(200, 40));
    EXPECT_TRUE(rig.recorder.picks.empty());
}

TEST(OrviColorGradationView, ANarrowViewReadsNoColourPastItsEdge) {
    GradationRig rig(300);
    // x = 350 would be a valid pick at the default width of 480 but lies past this view's 300.
    Mouse(rig.view, QEvent::MouseButtonRelease, QPoint(350, 50), Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(rig.recorder.picks.empty());
    Mouse(rig.view, QEvent::MouseButtonRelease, QPoint(250, 50), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(rig.recorder.picks.size(), 1u);
    (void)setting_test::Rendered(rig.view);
}

}  // namespace
