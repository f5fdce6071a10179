#include "Note/NoteZoomInStatusBar.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "Common/KavelMessage.h"
#include "Common/SelectButton.h"
#include "Note/NoteZoomInStatusSlider.h"
#include "Note/ZoomScale.h"

namespace {

// The control over a canvas of the test's: its zoom ratio is what the test says, and every zoom
// the control sets is recorded and taken.
class FakeCanvasZoomBar : public CNoteZoomInStatusBar {
public:
    float ratio = 1.0f;
    bool open = true;
    std::vector<float> zooms;

protected:
    bool GetActiveZoomRatio(float* r) override {
        if (!open) return false;
        *r = ratio;
        return true;
    }
    bool SetActiveZoom(float r) override {
        if (!open) return false;
        zooms.push_back(r);
        ratio = r;
        return true;
    }
};

class ZoomBarTest : public testing::Test {
protected:
    void SetUp() override {
        host_.resize(400, 30);
        ASSERT_TRUE(bar_->Create(QRect(150, 0, 250, 22), &host_));
        host_.show();
    }
    void Show(float ratio) {
        bar_->ratio = ratio;
        SendKavelMessage(bar_, CNoteZoomInStatusBar::kShowZoomMessage, 0, 0);
    }
    QString Label() const { return bar_->GetLabel()->text(); }
    int Position() const { return bar_->GetSlider()->GetPosition(); }
    void Click(int id) { bar_->GetButton(id)->click(); }

    QWidget host_;
    FakeCanvasZoomBar* bar_ = new FakeCanvasZoomBar;
};

TEST_F(ZoomBarTest, ControlsSitAtTheirPlaces) {
    // The percentage ends where the layout puts it, with room for its widest value.
    const QRect label = bar_->GetLabel()->geometry();
    EXPECT_EQ(label.right(), 250 - 198 - 1);
    EXPECT_EQ(label.top(), 2);
    EXPECT_EQ(label.height(), 18);
    EXPECT_GE(label.left(), 0);
    EXPECT_GE(label.width(),
              bar_->GetLabel()->fontMetrics().horizontalAdvance(QStringLiteral("400%")));
    EXPECT_EQ(bar_->GetButton(CNoteZoomInStatusBar::kZoomOutId)->geometry(), QRect(55, 1, 19, 21));
    EXPECT_EQ(bar_->GetSlider()->geometry(), QRect(74, 1, 99, 20));
    EXPECT_EQ(bar_->GetButton(CNoteZoomInStatusBar::kZoomInId)->geometry(), QRect(173, 1, 19, 21));
    EXPECT_EQ(bar_->GetButton(CNoteZoomInStatusBar::kFitId)->geometry(), QRect(203, 0, 21, 22));
    EXPECT_EQ(bar_->GetButton(CNoteZoomInStatusBar::kSideBySideId)->geometry(),
              QRect(226, 0, 21, 22));
    EXPECT_EQ(bar_->GetButton(CNoteZoomInStatusBar::kZoomOutId)->toolTip(),
              QStringLiteral("Zoom out"));
    EXPECT_EQ(bar_->GetButton(CNoteZoomInStatusBar::kZoomInId)->toolTip(),
              QStringLiteral("Magnification"));
    EXPECT_EQ(bar_->GetButton(CNoteZoomInStatusBar::kFitId)->toolTip(),
              QStringLiteral("Fit to window"));
    EXPECT_EQ(bar_->GetButton(CNoteZoomInStatusBar::kSideBySideId)->toolTip(),
              QStringLiteral("View Side by Side"));
    EXPECT_TRUE(bar_->GetLabel()->font().bold());
    EXPECT_EQ(bar_->GetLabel()->font().pixelSize(), 15);
}

TEST_F(ZoomBarTest, ZoomsThatAreNoPercentageShowZeroAndButtonsChangeNothing) {
    const struct {
        float ratio;
        QString label;
        int position;
    } cases[] = {
        {std::numeric_limits<float>::quiet_NaN(), "0%", -20},
        {std::numeric_limits<float>::infinity(), "0%", -20},
        {0.0f, "0%", -20},
        {-1.0f, "0%", -20},
        {0.001f, "0%", -20},
        {1e9f, QString::number(INT_MAX) + "%", ZoomScale::PositionOfPercent(INT_MAX)},
        {1.37f, "137%", 198},
    };
    for (const auto& c : cases) {
        Show(c.ratio);
        EXPECT_EQ(Label(), c.label) << c.ratio;
        EXPECT_EQ(Position(), c.position) << c.ratio;
    }
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), 0.0f, -1.0f}) {
        Show(bad);
        Click(CNoteZoomInStatusBar::kZoomInId);
        Click(CNoteZoomInStatusBar::kZoomOutId);
        EXPECT_TRUE(bar_->zooms.empty()) << bad;
        EXPECT_EQ(Label(), QStringLiteral("0%"));
        EXPECT_EQ(Position(), -20);
    }
}

TEST_F(ZoomBarTest, WithoutANoteTheThumbSitsAtTheTracksStart) {
    bar_->open = false;
    SendKavelMessage(bar_, CNoteZoomInStatusBar::kShowZoomMessage, 0, 0);
    EXPECT_EQ(Label(), QStringLiteral("0%"));
    EXPECT_EQ(Position(), -20);
    // A position before the range stands at the track's start, never off it.
    EXPECT_EQ(bar_->GetSlider()->GetThumb()->geometry().left(), 0);
    // A drag of the thumb finds no canvas to zoom: the buttons still change nothing.
    CSelectButton* thumb = bar_->GetSlider()->GetThumb();
    QTest::mousePress(thumb, Qt::LeftButton, Qt::NoModifier, QPoint(5, 8));
    const QPointF at(60, 8);
    QMouseEvent move(QEvent::MouseMove, at, thumb->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(thumb, &move);
    QTest::mouseRelease(thumb, Qt::LeftButton, Qt::NoModifier, QPoint(5, 8));
    const QString dragged = Label();
    Click(CNoteZoomInStatusBar::kZoomInId);
    EXPECT_EQ(Label(), dragged);
    Click(CNoteZoomInStatusBar::kZoomOutId);
    EXPECT_EQ(Label(), dragged);
    EXPECT_TRUE(bar_->zooms.empty());
}

TEST_F(ZoomBarTest, StepsGoAroundTheScale) {
    const struct {
        float from;
        int button;
        QString label;
        int zooms;
    } cases[] = {
        {1.37f, CNoteZoomInStatusBar::kZoomInId, "140%", 1},
        {1.37f, CNoteZoomInStatusBar::kZoomOutId, "120%", 1},
        {1.0f, CNoteZoomInStatusBar::kZoomInId, "110%", 1},
        {1.0f, CNoteZoomInStatusBar::kZoomOutId, "90%", 1},
        {0.1f, CNoteZoomInStatusBar::kZoomOutId, "10%", 0},
        {4.0f, CNoteZoomInStatusBar::kZoomInId, "400%", 0},
        {4.0f, CNoteZoomInStatusBar::kZoomOutId, "390%", 1},
    };
    for (const auto& c : cases) {
        bar_->zooms.clear();
        Show(c.from);
        Click(c.button);
        EXPECT_EQ(Label(), c.label) << c.from;
        ASSERT_EQ(bar_->zooms.size(), static_cast<size_t>(c.zooms)) << c.from;
        if (c.zooms == 1) {
            EXPECT_FLOAT_EQ(bar_->zooms[0], c.label.chopped(1).toInt() * 0.01f);
        }
    }
}

TEST_F(ZoomBarTest, TheSliderZoomsOnlyWhenItsThumbIsDragged) {
    Show(1.0f);
    CNoteZoomInStatusSlider* slider = bar_->GetSlider();
    // A press on the track moves the thumb, and the zoom stays.
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, QPoint(94, 10));
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, QPoint(94, 10));
    EXPECT_EQ(slider->GetPosition(), 360);
    EXPECT_TRUE(bar_->zooms.empty());
    EXPECT_EQ(Label(), QStringLiteral("100%"));
    // A drag of the thumb zooms to the position's percentage.
    slider->m_nPos = 0;
    slider->Refresh();
    CSelectButton* thumb = slider->GetThumb();
    EXPECT_EQ(thumb->geometry().left(), 0);
    QTest::mousePress(thumb, Qt::LeftButton, Qt::NoModifier, QPoint(5, 8));
    EXPECT_EQ(thumb->geometry().left(), 0);
    const QPointF at(49, 8);
    QMouseEvent move(QEvent::MouseMove, at, thumb->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(thumb, &move);
    EXPECT_EQ(thumb->geometry().left(), 44);
    EXPECT_EQ(slider->GetPosition(), 180);
    EXPECT_EQ(Label(), QStringLiteral("100%"));
    ASSERT_EQ(bar_->zooms.size(), 1u);
    EXPECT_FLOAT_EQ(bar_->zooms[0], 1.0f);
    QTest::mouseRelease(thumb, Qt::LeftButton, Qt::NoModifier, QPoint(5, 8));
}

TEST_F(ZoomBarTest, EnablingCoversTheFiveControls) {
    QWidget* controls[] = {bar_->GetButton(CNoteZoomInStatusBar::kZoomOutId), bar_->GetSlider(),
                           bar_->GetButton(CNoteZoomInStatusBar::kZoomInId),
                           bar_->GetButton(CNoteZoomInStatusBar::kFitId),
                           bar_->GetButton(CNoteZoomInStatusBar::kSideBySideId)};
    bar_->EnableControls(false);
    for (QWidget* c : controls) EXPECT_FALSE(c->isEnabled()) << c->metaObject()->className();
    EXPECT_TRUE(bar_->GetLabel()->isEnabled());
    bar_->EnableControls(true);
    for (QWidget* c : controls) EXPECT_TRUE(c->isEnabled()) << c->metaObject()->className();
}

TEST_F(ZoomBarTest, SideBySideRunsItsAction) {
    int runs = 0;
    bar_->SetSideBySideAction([&runs] { ++runs; });
    Click(CNoteZoomInStatusBar::kSideBySideId);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(bar_->zooms.empty());
}

}  // namespace
