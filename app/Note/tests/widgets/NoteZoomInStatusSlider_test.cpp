#include "Note/NoteZoomInStatusSlider.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <climits>
#include <vector>

#include "Common/KavelMessage.h"
#include "Common/SelectButton.h"

namespace {

// The slider's owner: records the program messages it is sent.
class Owner : public QWidget {
public:
    struct Seen {
        int message;
        intptr_t wParam;
    };
    std::vector<Seen> seen;

protected:
    bool event(QEvent* e) override {
        if (e->type() == CKavelMessageEvent::EventType()) {
            const auto* m = static_cast<CKavelMessageEvent*>(e);
            seen.push_back({m->message, m->wParam});
            return true;
        }
        return QWidget::event(e);
    }
};

class SliderTest : public testing::Test {
protected:
    void SetUp() override {
        owner_.resize(200, 40);
        slider_ = new CNoteZoomInStatusSlider;
        slider_->m_nThumbNormal = 3545;
        slider_->m_nThumbHover = 3546;
        slider_->m_nThumbPressed = 3547;
        slider_->m_nBackRed = 240;
        slider_->m_nBackGreen = 240;
        slider_->m_nBackBlue = 240;
        ASSERT_TRUE(slider_->Create(QRect(10, 2, 99, 20), &owner_, 77));
        slider_->SetRange(0, 360, true);
        owner_.show();
    }
    CSelectButton* Thumb() const { return slider_->GetThumb(); }
    // A move of the pointer over the widget with the left button held.
    static void Drag(QWidget* w, int x, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const QPointF at(x, 8);
        QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                         modifiers);
        QApplication::sendEvent(w, &move);
    }

    Owner owner_;
    CNoteZoomInStatusSlider* slider_ = nullptr;
};

TEST_F(SliderTest, PositionsPlaceTheThumb) {
    const struct {
        int position;
        int x;
    } cases[] = {{0, 0}, {180, 44}, {360, 88}, {-20, 0}, {361, 88}};
    for (const auto& c : cases) {
        slider_->m_nPos = c.position;
        slider_->Refresh();
        EXPECT_EQ(Thumb()->geometry(), QRect(c.x, 2, 11, 16)) << c.position;
        // Within the track, clear of what lies after it.
        EXPECT_LE(Thumb()->geometry().right(), slider_->width() - 1) << c.position;
    }
}

TEST_F(SliderTest, ThumbCentresReadPositions) {
    const struct {
        int centre;
        int position;
    } cases[] = {{5, 0}, {49, 180}, {93, 360}, {94, 360}};
    for (const auto& c : cases)
        EXPECT_EQ(CNoteZoomInStatusSlider::PositionOf(0, 99, 11, 0, 360, c.centre), c.position)
            << c.centre;
}

TEST(SliderGeometry, DegenerateTracksAndRanges) {
    struct Case {
        int width, minimum, maximum, position;
        int left;
    };
    const Case cases[] = {
        {0, 0, 360, 180, 0},
        {5, 0, 360, 180, 0},
        {11, 0, 360, 360, 0},
        {12, 0, 360, 360, 1},
        {99, 0, 0, 0, 0},
        {99, 10, -10, 0, 0},
        {99, INT_MIN, INT_MAX, 0, 44},
        {99, INT_MIN, INT_MAX, INT_MAX, 88},
        {99, 0, 360, INT_MAX, 88},
        {99, 0, 360, INT_MIN, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            CNoteZoomInStatusSlider::ThumbLeftOf(0, c.width, 11, c.minimum, c.maximum, c.position),
            c.left)
            << c.width << " " << c.minimum << ".." << c.maximum << " at " << c.position;
    }
    // Without a usable track or range every centre reads the minimum.
    for (const Case& c : {cases[0], cases[1], cases[2], cases[4], cases[5]})
        for (int centre : {-100000, 0, 5, 6, 50, 100000})
            EXPECT_EQ(
                CNoteZoomInStatusSlider::PositionOf(0, c.width, 11, c.minimum, c.maximum, centre),
                c.minimum);
    // A track one pixel wider than the thumb has a span of one pixel.
    EXPECT_EQ(CNoteZoomInStatusSlider::PositionOf(0, 12, 11, 0, 360, 5), 0);
    EXPECT_EQ(CNoteZoomInStatusSlider::PositionOf(0, 12, 11, 0, 360, 6), 360);
    EXPECT_EQ(CNoteZoomInStatusSlider::PositionOf(0, 12, 11, 0, 360, 7), 360);
    EXPECT_EQ(CNoteZoomInStatusSlider::PositionOf(0, 99, 11, INT_MIN, INT_MAX, 5), INT_MIN);
    EXPECT_EQ(CNoteZoomInStatusSlider::PositionOf(0, 99, 11, INT_MIN, INT_MAX, 94), INT_MAX);
    EXPECT_EQ(CNoteZoomInStatusSlider::PositionOf(0, 99, 11, INT_MIN, INT_MAX, 1000000), INT_MAX);
    EXPECT_EQ(CNoteZoomInStatusSlider::PositionOf(0, 99, 11, 0, 360, -1000000), 0);
}

TEST_F(SliderTest, APressOnTheTrackMovesTheThumbAndReportsThePosition) {
    QTest::mousePress(slider_, Qt::LeftButton, Qt::NoModifier, QPoint(49, 10));
    EXPECT_EQ(Thumb()->geometry().left(), 44);
    ASSERT_EQ(owner_.seen.size(), 1u);
    EXPECT_EQ(owner_.seen[0].message, CNoteZoomInStatusSlider::kPositionMessage);
    EXPECT_EQ(owner_.seen[0].wParam, 180);
    // Far outside the track the thumb stops at its end, within it.
    Drag(slider_, 5000);
    EXPECT_EQ(Thumb()->geometry().left(), 88);
    QTest::mouseRelease(slider_, Qt::LeftButton, Qt::NoModifier, QPoint(5000, 10));
    ASSERT_EQ(owner_.seen.size(), 3u);
    EXPECT_EQ(owner_.seen[1].wParam, 360);
    EXPECT_EQ(owner_.seen[2].message, CNoteZoomInStatusSlider::kPositionMessage);
    EXPECT_EQ(owner_.seen[2].wParam, 360);
    EXPECT_EQ(slider_->GetPosition(), 360);
}

TEST_F(SliderTest, DraggingTheThumbReportsItsId) {
    QTest::mousePress(Thumb(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 8));
    Drag(Thumb(), 30);  // the thumb's left moves to 30 - 5
    EXPECT_EQ(Thumb()->geometry().left(), 25);
    ASSERT_EQ(owner_.seen.size(), 1u);
    EXPECT_EQ(owner_.seen[0].message, CNoteZoomInStatusSlider::kThumbMovedMessage);
    EXPECT_EQ(owner_.seen[0].wParam, 77);
    EXPECT_EQ(slider_->GetPosition(), CNoteZoomInStatusSlider::PositionOf(0, 99, 11, 0, 360, 30));
    // A report far outside keeps the thumb on the track.
    Drag(Thumb(), -70000);
    EXPECT_EQ(Thumb()->geometry().left(), 0);
    EXPECT_EQ(slider_->GetPosition(), 0);
    QTest::mouseRelease(Thumb(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 8));
}

TEST_F(SliderTest, NothingMovesWhileMetaIsHeld) {
    QTest::mousePress(Thumb(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 8));
    Drag(Thumb(), 30, Qt::MetaModifier);
    Drag(slider_, 60, Qt::MetaModifier);
    EXPECT_EQ(Thumb()->geometry().left(), 0);
    EXPECT_TRUE(owner_.seen.empty());
    // Nor without the left button.
    const QPointF at(40, 8);
    QMouseEvent hover(QEvent::MouseMove, at, slider_->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(slider_, &hover);
    EXPECT_TRUE(owner_.seen.empty());
    QTest::mouseRelease(Thumb(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 8));
}

TEST_F(SliderTest, TheTrackIsBuiltOnceAndDrawnAcross) {
    slider_->repaint();
    slider_->repaint();
    const QImage shot = slider_->grab().toImage();
    EXPECT_EQ(slider_->GetTrackBuildCount(), 1);
    // The track picture as a line across at half the height less one, over the background.
    const int y = 20 / 2 - 1;
    EXPECT_EQ(QColor(shot.pixel(60, y)), QColor(150, 150, 150));
    EXPECT_EQ(QColor(shot.pixel(60, 0)), QColor(240, 240, 240));
    slider_->SetRange(0, 100, true);
    EXPECT_EQ(slider_->GetTrackBuildCount(), 1);
}

TEST_F(SliderTest, SetRangeWithoutRedrawOnlyPlacesTheThumb) {
    slider_->m_nPos = 50;
    slider_->SetRange(0, 100, false);
    EXPECT_EQ(Thumb()->geometry().left(), 44);
    EXPECT_EQ(slider_->GetMinimum(), 0);
    EXPECT_EQ(slider_->GetMaximum(), 100);
}

}  // namespace
