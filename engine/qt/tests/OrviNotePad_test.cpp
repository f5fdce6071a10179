#include "orvi/OrviNotePad.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <algorithm>
#include <memory>
#include <vector>

#include "NotePadViewSide.h"
#include "SettingWindowsSupport.h"
#include "kavel_test/Golden.h"
#include "kavel_test/LogCapture.h"
#include "orvi/MotionEvent.h"
#include "orvi/ObjectStroke.h"
#include "orvi/OrviNotePadDrawing.h"
#include "orvi/OrviNotePadDrawingWnd.h"
#include "orvi/OrviNotePadDrawingWndBtn.h"
#include "orvi/OrviSettingInfo.h"
#include "orvi/PenEvent.h"

namespace {

using Orvi::MotionEvent;
using Orvi::OrviNotePad;
using Orvi::PenEvent;
using Orvi::RectF;

using ViewSide = notepad_test::ViewSide<OrviNotePad::ActionListener, OrviNotePad>;

// A 1920 x 1080 view showing a page as large at zoom 1, with its pad drawing in the ink pen.
struct PadRig {
    PadRig() : pad(&view, 1.0f), side(&pad) {
        view.setGeometry(0, 0, 1920, 1080);
        view.show();
        pad.SetActionListener(&side);
        pad.SetScreenSize(1920, 1080);
        side.Push();
        Orvi::OrviSettingPenInfo pen;
        pen.size = 3;
        pen.color = static_cast<int>(0xFF000000u);
        pad.SetPenSettingInfo(&pen);
    }
    bool Touch(int action, float x, float y) {
        MotionEvent* e = MotionEvent::Obtain(action, x, y, PenEvent::TOOLTYPE_ORVI);
        e->SetEvent(action, PenEvent::TOOLTYPE_ORVI, x, y, 1.0f, MotionEvent::SOURCE_ORVI);
        const bool consumed = pad.OnTouchEvent(e, 0);
        MotionEvent::Release(e);
        return consumed;
    }
    QWidget view;
    OrviNotePad pad;
    ViewSide side;
};

TEST(OrviNotePad, WithoutBodyEveryQueryIsNeutral) {
    OrviNotePad pad;
    pad.Start(100, 100);
    EXPECT_FALSE(pad.IsEnabled());
    EXPECT_EQ(pad.GetBoxHeight(), 0.0f);
    RectF r{1, 2, 3, 4};
    pad.GetPadRectF(&r);
    pad.GetStrokeBoxRectF(&r);
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.bottom, 4);
    EXPECT_FALSE(pad.OnTouchEvent(nullptr, 0));
    EXPECT_FALSE(pad.IsStroking() || pad.IsMovingBox() || pad.IsResizingBox() || pad.IsMovingPad());
    EXPECT_EQ(pad.Frame(), nullptr);
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    pad.OnDraw(&painter);
}

TEST(OrviNotePad, StartingTwiceLaysOutOnceAndPlacesThePadOnTheView) {
    PadRig rig;
    rig.pad.Start(1920, 1080);
    rig.pad.Start(1920, 1080);
    EXPECT_TRUE(rig.pad.IsEnabled());
    RectF pad;
    rig.pad.GetPadRectF(&pad);
    EXPECT_FLOAT_EQ(pad.left, 420);
    EXPECT_FLOAT_EQ(pad.top, 846);
    EXPECT_EQ(rig.pad.GetBoxHeight(), 61.0f);
    Orvi::OrviNotePadDrawingWnd* frame = rig.pad.Frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->geometry(), QRect(rig.view.mapToGlobal(QPoint(420, 846)), QSize(800, 234)));
    ASSERT_NE(rig.pad.DrawingWindow(), nullptr);
    EXPECT_EQ(rig.pad.DrawingWindow()->parentWidget(), frame);
    EXPECT_EQ(rig.pad.DrawingWindow()->geometry(), QRect(0, 0, 800, 234));
    EXPECT_GE(rig.side.renders, 1);
}

TEST(OrviNotePad, AStrokeWrittenInThePadLandsInsideTheBox) {
    PadRig rig;
    rig.pad.Start(1920, 1080);
    rig.pad.SetBoxPosition(300, 200);
    RectF box;
    rig.pad.GetStrokeBoxRectF(&box);
    ASSERT_TRUE(rig.Touch(PenEvent::ACTION_DOWN, 470, 950));
    EXPECT_TRUE(rig.pad.IsStroking());
    for (int i = 1; i <= 10; ++i) rig.Touch(PenEvent::ACTION_MOVE, 470 + 20 * i, 950 + 3 * i);
    rig.Touch(PenEvent::ACTION_UP, 670, 980);
    ASSERT_EQ(rig.side.strokes.size(), 1u);
    const Orvi::ObjectStroke& stroke = *rig.side.strokes[0];
    ASSERT_GT(stroke.GetPointCount(), 5);
    for (int i = 0; i < stroke.GetPointCount(); ++i) {
        EXPECT_GE(stroke.GetPoint()[i].x, box.left);
        EXPECT_LT(stroke.GetPoint()[i].x, box.right);
        EXPECT_GE(stroke.GetPoint()[i].y, box.top);
        EXPECT_LT(stroke.GetPoint()[i].y, box.bottom);
    }
}

TEST(OrviNotePad, TheCloseButtonStopsThePadOnceAndItsWindowsClose) {
    PadRig rig;
    rig.pad.Start(1920, 1080);
    Orvi::OrviNotePadDrawingWnd* frame = rig.pad.Frame();
    setting_test::LeftPress(frame->Button(3), QPoint(50, 20));
    setting_test::LeftRelease(frame->Button(3), QPoint(50, 20));
    EXPECT_FALSE(rig.pad.IsEnabled());
    EXPECT_EQ(rig.side.stopped, 1);
    // The frame closes once the press is over.
    EXPECT_TRUE(frame->isVisible());
    QTest::qWait(20);
    EXPECT_FALSE(frame->isVisible());
    rig.pad.Stop();
    EXPECT_EQ(rig.side.stopped, 1);
    // A new start shows it again where it was.
    rig.pad.Start(1920, 1080);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->pos(), rig.view.mapToGlobal(QPoint(420, 846)));
}

TEST(OrviNotePad, DraggingTheBarMovesThePad) {
    PadRig rig;
    rig.pad.Start(1920, 1080);
    Orvi::OrviNotePadDrawing* drawing = rig.pad.DrawingWindow();
    setting_test::LeftPress(drawing, QPoint(400, 30));
    setting_test::Mouse(drawing, QEvent::MouseMove, QPoint(350, -170), Qt::NoButton,
                        Qt::LeftButton);
    setting_test::LeftRelease(drawing, QPoint(350, -170));
    RectF pad;
    rig.pad.GetPadRectF(&pad);
    EXPECT_FLOAT_EQ(pad.left, 370);
    EXPECT_FLOAT_EQ(pad.top, 646);
    EXPECT_EQ(rig.pad.Frame()->pos(), rig.view.mapToGlobal(QPoint(370, 646)));
    EXPECT_FALSE(rig.pad.IsMovingPad());
}

TEST(OrviNotePad, TheDimmedViewWithTheBoxAndItsHandleMatchesItsPicture) {
    PadRig rig;
    rig.pad.Start(1920, 1080);
    rig.pad.SetBoxPosition(600, 300);
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    rig.pad.OnDraw(&painter);
    painter.end();
    // Dimmed around the box, white inside it.
    EXPECT_EQ(image.pixel(100, 100), qRgb(204, 204, 204));
    EXPECT_EQ(image.pixel(700, 330), qRgb(255, 255, 255));
    // Up to the view's last column beside the box.
    EXPECT_EQ(image.pixel(1919, 330), qRgb(204, 204, 204));
    kavel_test::ExpectGolden(
        kavel_test::kGoldenDir, "libOrviengine_qt", "ZoomPadDimmedView",
        kavel_test::PictureOf(image.constBits(), 1920, 1080, int(image.bytesPerLine())));
    // Stopped, nothing is drawn.
    rig.pad.Stop();
    QImage after(40, 40, QImage::Format_ARGB32_Premultiplied);
    after.fill(Qt::white);
    QPainter again(&after);
    rig.pad.OnDraw(&again);
    again.end();
    EXPECT_EQ(after.pixel(10, 10), qRgb(255, 255, 255));
}

}  // namespace

namespace {

TEST(OrviNotePad, LogsItsCallsAndWhatItCannotDo) {
    kavel_test::LogCapture log(2);
    {
        PadRig rig;
        rig.pad.Start(1920, 1080);
        rig.pad.GetPadRectF(nullptr);
        rig.pad.GetStrokeBoxRectF(nullptr);
        rig.pad.Stop();
    }
    EXPECT_TRUE(log.Has("[OrviSdkMFC] Orvi::OrviNotePad::Start"));
    EXPECT_TRUE(log.Has("[OrviSdkMFC] Orvi::OrviNotePad::Stop"));
    EXPECT_TRUE(log.Has("[OrviSdkMFC] Orvi::OrviNotePad::SetPanAndZoom"));
    EXPECT_TRUE(log.Has("Orvi::Orvi_NotePadImpl::GetPadRectF :: rect is null"));
    EXPECT_TRUE(log.Has("Orvi::Orvi_NotePadImpl::GetStrokeBoxRectF :: rect is null"));
    // A pad without a view window makes no windows.
    OrviNotePad lonely(nullptr, 1.0f);
    lonely.SetScreenSize(800, 600);
    lonely.Start(800, 600);
    EXPECT_TRUE(log.Has("Orvi::Orvi_NotePadImpl::Initialize : m_pParentWnd is NULL!!"));
    EXPECT_FALSE(lonely.Frame()->isVisible());
}

}  // namespace
