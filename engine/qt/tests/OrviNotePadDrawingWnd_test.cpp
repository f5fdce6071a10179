#include "orvi/OrviNotePadDrawingWnd.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <vector>

#include "CommandEvent/OrviCommandEvent.h"
#include "SettingWindowsSupport.h"
#include "orvi/OrviNotePadDrawingWndBtn.h"

namespace {

using Orvi::OrviNotePadDrawingWnd;
using Orvi::OrviNotePadDrawingWndBtn;

// Counts the commands a parent receives.
class CommandCounter : public QWidget {
public:
    std::vector<int> commands;

protected:
    bool event(QEvent* e) override {
        if (e->type() == Orvi::OrviCommandEvent::EventType()) {
            commands.push_back(static_cast<Orvi::OrviCommandEvent*>(e)->command);
            return true;
        }
        return QWidget::event(e);
    }
};

struct ButtonRig {
    ButtonRig() {
        button.Create(QString(), 0, Orvi::Rect{5, 0, 118, 49}, &parent, 3);
        button.LoadBitmaps(5205, 5205, 5205, 5207, 0, 0);
    }
    CommandCounter parent;
    OrviNotePadDrawingWndBtn button;
};

TEST(OrviNotePadDrawingWndBtn, APressSendsItsCommandAndTheReleaseOnlyChangesThePicture) {
    ButtonRig rig;
    EXPECT_EQ(rig.button.geometry(), QRect(5, 0, 113, 49));
    EXPECT_EQ(rig.button.State(), OrviNotePadDrawingWndBtn::ON_UP);
    setting_test::LeftPress(&rig.button, QPoint(10, 10));
    EXPECT_EQ(rig.parent.commands, (std::vector<int>{3}));
    EXPECT_EQ(rig.button.State(), OrviNotePadDrawingWndBtn::ON_DOWN);
    // A second press while down sends the command again; the picture stays.
    setting_test::LeftPress(&rig.button, QPoint(10, 10));
    EXPECT_EQ(rig.parent.commands, (std::vector<int>{3, 3}));
    EXPECT_EQ(rig.button.State(), OrviNotePadDrawingWndBtn::ON_DOWN);
    setting_test::LeftRelease(&rig.button, QPoint(10, 10));
    EXPECT_EQ(rig.parent.commands.size(), 2u);
    EXPECT_EQ(rig.button.State(), OrviNotePadDrawingWndBtn::ON_UP);
    EXPECT_FALSE(rig.button.Pressed());
    // Hovering shows the hover look; leaving the up look.
    setting_test::Mouse(&rig.button, QEvent::MouseMove, QPoint(20, 20), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(rig.button.State(), OrviNotePadDrawingWndBtn::ON_HOVER);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&rig.button, &leave);
    EXPECT_EQ(rig.button.State(), OrviNotePadDrawingWndBtn::ON_UP);
    // A press that left and comes back with the button held shows as down again.
    setting_test::LeftPress(&rig.button, QPoint(10, 10));
    QCoreApplication::sendEvent(&rig.button, &leave);
    EXPECT_EQ(rig.button.State(), OrviNotePadDrawingWndBtn::ON_UP);
    EXPECT_TRUE(rig.button.Pressed());
    setting_test::Mouse(&rig.button, QEvent::MouseMove, QPoint(20, 20), Qt::NoButton,
                        Qt::LeftButton);
    EXPECT_EQ(rig.button.State(), OrviNotePadDrawingWndBtn::ON_DOWN);
    // Loading pictures again puts the up look back; it always answers 1.
    EXPECT_EQ(rig.button.LoadBitmaps(5208, 5208, 5208, 0, 0, 0), 1);
    EXPECT_EQ(rig.button.State(), OrviNotePadDrawingWndBtn::ON_UP);
    EXPECT_EQ(rig.button.LoadBitmaps(1, 2, 3, 4, 5, 6), 1);
}

TEST(OrviNotePadDrawingWndBtn, AHeldButtonKeepsItsLook) {
    ButtonRig rig;
    rig.button.SetHold(true);
    setting_test::LeftPress(&rig.button, QPoint(10, 10));
    setting_test::LeftRelease(&rig.button, QPoint(10, 10));
    EXPECT_EQ(rig.button.State(), OrviNotePadDrawingWndBtn::ON_DOWN);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&rig.button, &leave);
    EXPECT_EQ(rig.button.State(), OrviNotePadDrawingWndBtn::ON_DOWN);
    // Hovering changes only a held button that is up.
    setting_test::Mouse(&rig.button, QEvent::MouseMove, QPoint(20, 20), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(rig.button.State(), OrviNotePadDrawingWndBtn::ON_DOWN);
    rig.button.LoadBitmaps(5205, 5205, 5205, 0, 0, 0);
    setting_test::Mouse(&rig.button, QEvent::MouseMove, QPoint(20, 20), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(rig.button.State(), OrviNotePadDrawingWndBtn::ON_HOVER);
}

TEST(OrviNotePadDrawingWndBtn, PaintsTheBarUnderItsStatePicture) {
    ButtonRig rig;
    const QImage up = setting_test::Rendered(&rig.button);
    setting_test::LeftPress(&rig.button, QPoint(10, 10));
    const QImage down = setting_test::Rendered(&rig.button);
    ASSERT_EQ(up.size(), QSize(113, 49));
    // The down look lays its background picture under the arrow: the pictures differ.
    EXPECT_NE(up, down);
    // Nothing transparent is left: the bar's background covers the button.
    QImage own(rig.button.size(), QImage::Format_ARGB32_Premultiplied);
    own.fill(Qt::transparent);
    rig.button.render(&own, QPoint(), QRegion(), QWidget::RenderFlags());
    EXPECT_EQ(qAlpha(own.pixel(2, 2)), 255);
    // In the multi modes no state picture is drawn, only the bar and the title.
    CommandCounter parent;
    OrviNotePadDrawingWndBtn plain;
    plain.Create(QString(), 0, Orvi::Rect{0, 0, 113, 49}, &parent, 1);
    plain.LoadBitmaps(5205, 5205, 5205, 0, 0, 0);
    plain.SetMode(OrviNotePadDrawingWndBtn::BUTTON_MODE_MULTI_HORIZONTAL);
    const QImage bare = setting_test::Rendered(&plain);
    plain.SetMode(OrviNotePadDrawingWndBtn::BUTTON_MODE_SINGLE);
    EXPECT_NE(setting_test::Rendered(&plain), bare);
    plain.SetTitle(new QString("A"));
    plain.SetImageAlpha(0.0f);
    EXPECT_NE(setting_test::Rendered(&plain), bare);
}

class FrameListener : public OrviNotePadDrawingWnd::ActionListener {
public:
    void OnButtonClicked(int index) override { clicks.push_back(index); }
    void OnMove(int x, int y) override { moves.push_back(QPoint(x, y)); }
    void OnMoving(Orvi::Rect* proposed) override {
        ++movings;
        // Holds the frame at y 100 or below.
        if (proposed->top < 100) {
            proposed->bottom += 100 - proposed->top;
            proposed->top = 100;
        }
    }
    void OnExitSizeMove() override { ++exits; }
    std::vector<int> clicks;
    std::vector<QPoint> moves;
    int movings = 0;
    int exits = 0;
};

TEST(OrviNotePadDrawingWnd, TheBarsButtonsTellTheirIndexOnPress) {
    QWidget owner;
    OrviNotePadDrawingWnd frame;
    FrameListener listener;
    EXPECT_FALSE(frame.Create(&owner, Orvi::Rect{420, 846, 1220, 1080}));
    ASSERT_TRUE(frame.Construct(nullptr));
    EXPECT_FALSE(frame.Construct(nullptr));
    frame.SetActionListener(&listener);
    ASSERT_TRUE(frame.Create(&owner, Orvi::Rect{420, 846, 1220, 1080}));
    EXPECT_TRUE(frame.isWindow());
    EXPECT_TRUE(frame.isVisible());
    EXPECT_TRUE(frame.windowFlags() & Qt::WindowStaysOnTopHint);
    const int lefts[4] = {5, 118, 800 - 231, 800 - 118};
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(frame.Button(i), nullptr);
        EXPECT_EQ(frame.Button(i)->geometry(), QRect(lefts[i], 0, 113, 49)) << i;
        setting_test::LeftPress(frame.Button(i), QPoint(50, 20));
        setting_test::LeftRelease(frame.Button(i), QPoint(50, 20));
    }
    EXPECT_EQ(listener.clicks, (std::vector<int>{0, 1, 2, 3}));
    // Other ids reach nobody; the low word is the id.
    for (int id : {0, 5, -1, 65535}) {
        Orvi::OrviCommandEvent command(id, 0);
        QCoreApplication::sendEvent(&frame, &command);
    }
    Orvi::OrviCommandEvent high(65536 + 2, 0);
    QCoreApplication::sendEvent(&frame, &high);
    EXPECT_EQ(listener.clicks, (std::vector<int>{0, 1, 2, 3, 1}));
    EXPECT_EQ(frame.Button(4), nullptr);
    // A frame narrower than 236 puts the right-hand buttons over the left-hand ones.
    frame.UpdatePosition(420, 846, 200, 234);
    EXPECT_EQ(frame.Button(2)->x(), -31);
    EXPECT_EQ(frame.Button(3)->x(), 82);
}

TEST(OrviNotePadDrawingWnd, MovesAskTheListenerWhichMayHoldTheFrame) {
    QWidget owner;
    OrviNotePadDrawingWnd frame;
    FrameListener listener;
    ASSERT_TRUE(frame.Construct(nullptr));
    ASSERT_TRUE(frame.Create(&owner, Orvi::Rect{100, 300, 900, 534}));
    frame.SetActionListener(&listener);
    frame.UpdatePosition(150, 350, 800, 234);
    EXPECT_GE(listener.movings, 1);
    EXPECT_EQ(frame.pos(), QPoint(150, 350));
    frame.move(150, 20);
    EXPECT_EQ(frame.pos(), QPoint(150, 100));
    ASSERT_FALSE(listener.moves.empty());
    EXPECT_EQ(listener.moves.back(), QPoint(150, 100));
    frame.EndMove();
    EXPECT_EQ(listener.exits, 1);
    // The bar's picture is painted over the frame's width, 49 high.
    QImage image(frame.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    frame.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    EXPECT_EQ(qAlpha(image.pixel(400, 10)), 255);
    EXPECT_EQ(qAlpha(image.pixel(400, 100)), 0);
}

}  // namespace
