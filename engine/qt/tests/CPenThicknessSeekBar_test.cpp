#include "Setting/CPenThicknessSeekBar.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>
#include <cmath>
#include <limits>

#include "CommandEvent/OrviCommandEvent.h"
#include "kavel_test/Golden.h"

namespace {

using Orvi::CPenThicknessSeekBar;

// The pen setting view's part: counts final values and drag commands.
class SeekBarTestOwner : public QWidget, public Orvi::SeekBarOwner {
public:
    void OnPenSizeChanged() override { ++sizeChanged; }
    void OnPenAlphaChanged() override { ++alphaChanged; }
    bool event(QEvent* e) override {
        // Drag steps arrive as a custom event. The type check makes the cast valid, and returning
        // true ends the handling here.
        if (e->type() == Orvi::OrviCommandEvent::EventType()) {
            auto* c = static_cast<Orvi::OrviCommandEvent*>(e);
            if (c->command == CPenThicknessSeekBar::kDragCommand && c->code == 0) ++drags;
            return true;
        }
        return QWidget::event(e);
    }
    int sizeChanged = 0;
    int alphaChanged = 0;
    int drags = 0;
};

void SeekBarMouse(QWidget* w, QEvent::Type type, int x, int y, Qt::MouseButtons buttons) {
    // Qt gives a move no button of its own. What is held down goes in the separate button set,
    // which on a release no longer includes the released one.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(x, y), QPointF(x, y), button, buttons, Qt::NoModifier);
    // sendEvent delivers before it returns, so the event can live on the stack.
    QCoreApplication::sendEvent(w, &e);
}

void Press(QWidget* w, int x, int y) {
    SeekBarMouse(w, QEvent::MouseButtonPress, x, y, Qt::LeftButton);
}
void Release(QWidget* w, int x, int y) {
    SeekBarMouse(w, QEvent::MouseButtonRelease, x, y, Qt::NoButton);
}

// A bar of 480 x 90 (track 102..378) under its owner, with a clock the test moves.
struct SeekBarRig {
    explicit SeekBarRig(bool percent) {
        bar = new CPenThicknessSeekBar();
        bar->Create(0, 0, 480, 90, &owner, percent);
        // The clock captures this rig's address, so the rig must stay where it was built.
        bar->SetSecondsClock([this] { return seconds; });
    }
    SeekBarTestOwner owner;
    CPenThicknessSeekBar* bar = nullptr;
    int64_t seconds = 1000;
};

TEST(CPenThicknessSeekBar, HeldPlusStepsAtOnceThenEveryTickFromTheNextSecond) {
    SeekBarRig rig(false);
    rig.bar->setMinValue(20);
    rig.bar->setMaxValue(40);
    rig.bar->SetProgress(20);
    ASSERT_EQ(rig.bar->GetEraserRange(), 20);

    Press(rig.bar, 440, 60);  // the plus button: 411..455 x 38..82
    EXPECT_EQ(rig.bar->HeldButton(), CPenThicknessSeekBar::BTN_PLUS);
    EXPECT_EQ(rig.bar->GetEraserRange(), 21);
    EXPECT_TRUE(rig.bar->IsRepeating());
    rig.bar->RepeatTick();  // the press's own second: no repeat yet
    EXPECT_EQ(rig.bar->GetEraserRange(), 21);
    rig.seconds = 1001;
    // Once the clock has passed the press's second, every tick steps, not one per second: two
    // ticks at 1001 take 21 to 23.
    rig.bar->RepeatTick();
    rig.bar->RepeatTick();
    EXPECT_EQ(rig.bar->GetEraserRange(), 23);

    Release(rig.bar, 440, 60);
    EXPECT_FALSE(rig.bar->IsRepeating());
    EXPECT_EQ(rig.bar->HeldButton(), CPenThicknessSeekBar::BTN_NONE);
    // The whole hold, with its three steps, reports one final value, at the release.
    EXPECT_EQ(rig.owner.sizeChanged, 1);
    EXPECT_EQ(rig.owner.alphaChanged, 0);

    // Minus at min and plus at max step nothing.
    rig.bar->SetProgress(40);
    // The maximum puts the thumb on the track's right end.
    EXPECT_EQ(rig.bar->GetEraserPos(), 378.0f);
    Press(rig.bar, 440, 60);
    EXPECT_EQ(rig.bar->GetEraserRange(), 40);
    Release(rig.bar, 440, 60);
    rig.bar->SetProgress(20);
    Press(rig.bar, 40, 60);  // the minus button: 24..68
    EXPECT_EQ(rig.bar->HeldButton(), CPenThicknessSeekBar::BTN_MINUS);
    EXPECT_EQ(rig.bar->GetEraserRange(), 20);
    Release(rig.bar, 40, 60);
}

TEST(CPenThicknessSeekBar, DragsWithinTheTrackAndAlwaysReportsTheEnd) {
    SeekBarRig rig(false);
    Press(rig.bar, 200, 55);
    SeekBarMouse(rig.bar, QEvent::MouseMove, 250, 55, Qt::LeftButton);
    EXPECT_EQ(rig.bar->GetEraserPos(), 250.0f);
    EXPECT_EQ(rig.owner.drags, 1);
    // Outside the track's x range the thumb stays.
    SeekBarMouse(rig.bar, QEvent::MouseMove, 20, 55, Qt::LeftButton);
    SeekBarMouse(rig.bar, QEvent::MouseMove, 470, 55, Qt::LeftButton);
    EXPECT_EQ(rig.bar->GetEraserPos(), 250.0f);
    EXPECT_EQ(rig.owner.drags, 1);
    // The release lies right of the track and is still reported, so the owner learns where the
    // drag ended.
    Release(rig.bar, 470, 55);
    EXPECT_EQ(rig.owner.sizeChanged, 1);
    // Moves without the button never drag; leaving reports too and ends a repeat.
    SeekBarMouse(rig.bar, QEvent::MouseMove, 300, 55, Qt::NoButton);
    EXPECT_EQ(rig.bar->GetEraserPos(), 250.0f);
    // Pressing plus starts a repeat, which gives the leave below something to stop.
    Press(rig.bar, 440, 60);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(rig.bar, &leave);
    EXPECT_FALSE(rig.bar->IsRepeating());
    EXPECT_EQ(rig.owner.sizeChanged, 2);
}

TEST(CPenThicknessSeekBar, PercentModeReadsWholePercents) {
    SeekBarRig rig(true);
    EXPECT_TRUE(rig.bar->IsPercentMode());
    EXPECT_EQ(rig.bar->Scale().Max(), 100.0f);
    rig.bar->SetProgress(99);
    EXPECT_EQ(rig.bar->GetEraserRange(), 99);
    // No press came before, and the point is on neither the track nor a button, yet the value is
    // reported. Percent mode picks the opacity callback.
    Release(rig.bar, 10, 10);
    EXPECT_EQ(rig.owner.alphaChanged, 1);
    // A maximum that is not a number is ignored and the old one stays.
    rig.bar->setMaxValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(rig.bar->Scale().Max(), 100.0f);
}

TEST(CPenThicknessSeekBar, NarrowAndFlatBarsHoldStill) {
    // The 480 wide bar keeps 102 pixels free on each side of its track. At 204 the same margins
    // leave a track of length zero and below that a negative one, so no value can be worked out
    // from the thumb's place.
    for (int width : {0, 100, 204}) {
        SeekBarTestOwner owner;
        auto* bar = new CPenThicknessSeekBar();
        bar->Create(0, 0, width, 90, &owner, false);
        bar->SetProgress(25);
        EXPECT_EQ(bar->GetEraserRange(), 0);
        Press(bar, 30, 60);
        Release(bar, 30, 60);
        // A QImage of width 0 is null and cannot be painted on.
        QImage target(std::max(width, 1), 90, QImage::Format_ARGB32_Premultiplied);
        bar->render(&target);
    }
    SeekBarRig rig(false);
    rig.bar->setMinValue(30);
    rig.bar->setMaxValue(10);
    rig.bar->SetProgress(20);
    // With the minimum above the maximum, the value rests at the minimum and the thumb at the
    // track's left end.
    EXPECT_EQ(rig.bar->GetEraserRange(), 30);
    EXPECT_EQ(rig.bar->GetEraserPos(), 102.0f);
}

TEST(CPenThicknessSeekBar, PercentBarAtTwentyMatchesItsPicture) {
    SeekBarRig rig(true);
    rig.bar->SetProgress(20);
    QImage image(480, 90, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it is cleared before the comparison with the stored
    // picture.
    image.fill(Qt::transparent);
    rig.bar->render(&image);
    kavel_test::ExpectGolden(
        kavel_test::kGoldenDir, "libOrviengine_qt", "SeekBarPercent20",
        kavel_test::PictureOf(image.constBits(), 480, 90, int(image.bytesPerLine())));
}

}  // namespace
