#include "orvi/OrviNotePadDrawing.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <memory>
#include <vector>

#include "BitmapImage/BitmapImage.h"
#include "SettingWindowsSupport.h"
#include "orvi/Bitmap.h"
#include "orvi/List.h"
#include "orvi/MotionEvent.h"
#include "orvi/ObjectStroke.h"
#include "orvi/OrviNotePadDrawingWnd.h"
#include "orvi/OrviSettingInfo.h"
#include "orvi/PenEvent.h"

namespace {

using Orvi::MotionEvent;
using Orvi::OrviNotePadDrawing;
using Orvi::PenEvent;

// The surface's own painting over white (no window background under it).
QImage OverWhite(QWidget* w) {
    QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    w->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

int DarkPixels(const QImage& image, const QRect& area) {
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) dark += qGray(image.pixel(x, y)) < 100;
    return dark;
}

class PadSide : public OrviNotePadDrawing::ActionListener {
public:
    void OnStroke(Orvi::ObjectStroke* stroke, MotionEvent* event) override {
        if (event->GetAction() == PenEvent::ACTION_UP) owned.emplace_back(stroke);
        ++strokeEvents;
    }
    void OnMoveZoneChanged(float left, float, float, float, float) override {
        zoneLefts.push_back(left);
    }
    bool OnTouch(MotionEvent* event) override {
        touches.push_back(event->GetAction());
        return true;
    }
    std::vector<std::unique_ptr<Orvi::ObjectStroke>> owned;
    int strokeEvents = 0;
    std::vector<float> zoneLefts;
    std::vector<int> touches;
};

class FrameSide : public Orvi::OrviNotePadDrawingWnd::ActionListener {
public:
    void OnButtonClicked(int) override {}
    void OnMove(int, int) override {}
    void OnMoving(Orvi::Rect*) override {}
    void OnExitSizeMove() override { ++exits; }
    int exits = 0;
};

// A pad frame 800 x 234 at (100, 300) with its surface over the whole of it: the bar 49 high,
// the writing area 800 x 185 showing a box 61 high at zoom 1, the move zone the right fifth.
struct SurfaceRig {
    SurfaceRig() {
        EXPECT_TRUE(frame.Construct(&drawing));
        frame.Create(&owner, Orvi::Rect{100, 300, 900, 534});
        frame.SetActionListener(&frameSide);
        EXPECT_TRUE(drawing.Construct(1.0f));
        drawing.Create(&frame, Orvi::Rect{0, 0, 800, 234});
        drawing.SetActionListener(&pad);
        drawing.SetOrviViewWnd(&owner);
        drawing.SetRect({0, 0, 800, 49});
        drawing.UpdateRect({640, 49, 800, 234});
        drawing.SetHandleSize(22, 24);
        drawing.SetHeightAndRate(61, 800.0f / 185.0f);
        EXPECT_TRUE(drawing.CreateBitmap(800, 185));
    }
    QWidget owner;
    PadSide pad;
    FrameSide frameSide;
    Orvi::OrviNotePadDrawingWnd frame;
    OrviNotePadDrawing drawing;
};

TEST(OrviNotePadDrawing, WithoutBodyNothingHappens) {
    QWidget parent;
    OrviNotePadDrawing drawing;
    EXPECT_FALSE(drawing.Create(&parent, Orvi::Rect{0, 0, 10, 10}));
    EXPECT_FALSE(drawing.CreateBitmap(10, 10));
    EXPECT_EQ(drawing.GetBitmap(), nullptr);
    EXPECT_FALSE(drawing.IsDrawing());
    EXPECT_FALSE(drawing.OnTouchInput(nullptr));
    drawing.UpdateFrameBuffer(true, {0, 0, 10, 10});
    ASSERT_TRUE(drawing.Construct(1.0f));
    EXPECT_FALSE(drawing.Construct(1.0f));
}

TEST(OrviNotePadDrawing, ABarPressMovesTheFrameAndReachesNobody) {
    SurfaceRig rig;
    ASSERT_EQ(rig.drawing.parentWidget(), &rig.frame);
    // The surface lies under the frame's buttons.
    EXPECT_EQ(rig.frame.childAt(QPoint(50, 20)), rig.frame.Button(0));
    const QPoint start = rig.frame.pos();
    // Between the buttons, at y 49 at most: the frame follows the pointer.
    setting_test::LeftPress(&rig.drawing, QPoint(400, 30));
    setting_test::Mouse(&rig.drawing, QEvent::MouseMove, QPoint(430, 10), Qt::NoButton,
                        Qt::LeftButton);
    setting_test::LeftRelease(&rig.drawing, QPoint(430, 10));
    EXPECT_EQ(rig.frame.pos(), start + QPoint(30, -20));
    EXPECT_EQ(rig.frameSide.exits, 1);
    EXPECT_TRUE(rig.pad.touches.empty());
    EXPECT_FALSE(rig.drawing.IsDrawing());
}

TEST(OrviNotePadDrawing, WritingAreaPointerInputBecomesMouseEvents) {
    SurfaceRig rig;
    setting_test::LeftPress(&rig.drawing, QPoint(300, 150));
    EXPECT_TRUE(rig.drawing.IsDrawing());
    setting_test::Mouse(&rig.drawing, QEvent::MouseMove, QPoint(310, 150), Qt::NoButton,
                        Qt::LeftButton);
    // Moves with Shift or Control held, or other buttons, are ignored.
    setting_test::Mouse(&rig.drawing, QEvent::MouseMove, QPoint(320, 150), Qt::NoButton,
                        Qt::LeftButton, Qt::ShiftModifier);
    setting_test::Mouse(&rig.drawing, QEvent::MouseMove, QPoint(320, 150), Qt::NoButton,
                        Qt::LeftButton | Qt::RightButton);
    setting_test::LeftRelease(&rig.drawing, QPoint(320, 150));
    EXPECT_EQ(rig.pad.touches, (std::vector<int>{PenEvent::ACTION_DOWN, PenEvent::ACTION_MOVE,
                                                 PenEvent::ACTION_UP}));
    EXPECT_FALSE(rig.drawing.IsDrawing());
    // The handle: the pad hears the move zone on the release, its left edge held in place.
    setting_test::LeftPress(&rig.drawing, QPoint(640, 220));
    setting_test::Mouse(&rig.drawing, QEvent::MouseMove, QPoint(100, 220), Qt::NoButton,
                        Qt::LeftButton);
    setting_test::LeftRelease(&rig.drawing, QPoint(100, 220));
    EXPECT_EQ(rig.pad.zoneLefts, (std::vector<float>{400}));
    EXPECT_EQ(rig.pad.touches.size(), 3u);
}

// Two page-size layers: opaque red, then a blue square on transparent.
struct Layers {
    Layers() {
        EXPECT_TRUE(list.Construct());
        bottom = Orvi::MakeOwnedBitmap(400, 300);
        top = Orvi::MakeOwnedBitmap(400, 300);
        Fill(bottom.get(), QRect(0, 0, 400, 300), 0xFFFF0000u);
        Fill(top.get(), QRect(150, 100, 40, 40), 0xFF0000FFu);
        list.Add(bottom.get());
        list.Add(static_cast<void*>(nullptr));
        list.Add(top.get());
    }
    static void Fill(Orvi::Bitmap* bitmap, const QRect& r, uint32_t argb) {
        auto* pixels = reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(bitmap->GetBuffer()));
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) pixels[y * 400 + x] = argb;
    }
    std::unique_ptr<Orvi::Bitmap> bottom, top;
    Orvi::List list;
};

TEST(OrviNotePadDrawing, TheFrameIsThePageUnderTheBoxScaled) {
    SurfaceRig rig;
    Layers layers;
    rig.drawing.SetLayer(&layers.list);
    // A box of 264 x 61 view pixels at (100, 90) of a page shown at zoom 1 with no pan.
    rig.drawing.UpdateFrameBuffer(false, {100, 90, 364, 151});
    const QImage frame = Orvi::WrapBitmap(rig.drawing.GetBitmap());
    ASSERT_EQ(frame.size(), QSize(800, 185));
    // The expected picture: the same region of the layers laid over each other, scaled.
    QImage page(400, 300, QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::transparent);
    QPainter painter(&page);
    painter.drawImage(0, 0, Orvi::WrapBitmap(layers.bottom.get()));
    painter.drawImage(0, 0, Orvi::WrapBitmap(layers.top.get()));
    painter.end();
    const QImage expected = page.copy(QRect(100, 90, 264, 61))
                                .scaled(800, 185, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    int off = 0;
    for (int y = 0; y < 185; ++y)
        for (int x = 0; x < 800; ++x) {
            const QRgb a = frame.pixel(x, y);
            const QRgb b = expected.pixel(x, y);
            off += std::abs(qRed(a) - qRed(b)) > 24 || std::abs(qBlue(a) - qBlue(b)) > 24 ||
                   std::abs(qAlpha(a) - qAlpha(b)) > 24;
        }
    EXPECT_LT(off, 800 * 185 / 50);
    // The blue square is at (150..190, 100..140) of the page: scaled about 3 times from the box.
    EXPECT_EQ(frame.pixel(10, 10), qRgb(255, 0, 0));
    EXPECT_EQ(frame.pixel(int((170 - 100) * 800 / 264.0), int((120 - 90) * 185 / 61.0)),
              qRgb(0, 0, 255));
    // Without layers nothing is composed.
    rig.drawing.SetLayer(nullptr);
    const Orvi::Bitmap* before = rig.drawing.GetBitmap();
    rig.drawing.UpdateFrameBuffer(false, {0, 0, 10, 10});
    EXPECT_EQ(rig.drawing.GetBitmap(), before);
}

TEST(OrviNotePadDrawing, ThePenStrokeIsShownEnlargedOverTheFrame) {
    SurfaceRig rig;
    Orvi::OrviSettingPenInfo pen;
    pen.size = 3;
    pen.color = static_cast<int>(0xFF000000u);
    rig.drawing.SetPenSettingInfo(&pen);
    const auto write = [&](int action, float x, float y) {
        MotionEvent* e = MotionEvent::Obtain(action, x, y, PenEvent::TOOLTYPE_ORVI);
        e->SetEvent(action, PenEvent::TOOLTYPE_ORVI, x, y, 1.0f, MotionEvent::SOURCE_ORVI);
        const bool taken = rig.drawing.OnTouchInput(e);
        MotionEvent::Release(e);
        return taken;
    };
    ASSERT_TRUE(write(PenEvent::ACTION_DOWN, 100, 120));
    for (int i = 1; i <= 10; ++i) write(PenEvent::ACTION_MOVE, 100 + 30 * i, 120);
    const QImage image = OverWhite(&rig.drawing);
    // Ink along y 120 between x 100 and 400 of the window, shown at the pad's scale.
    const QRect ink(110, 112, 280, 16);
    EXPECT_GT(DarkPixels(image, ink), 200);
    EXPECT_EQ(DarkPixels(image, QRect(110, 160, 280, 16)), 0);
    // The move zone is tinted; the bar is left to the frame.
    EXPECT_NE(image.pixel(700, 150), image.pixel(300, 200));
    EXPECT_EQ(image.pixel(300, 20), qRgb(255, 255, 255));
    // The stroke ends with the up and is the pad's; the pen bitmap starts afresh.
    write(PenEvent::ACTION_UP, 400, 120);
    ASSERT_EQ(rig.pad.owned.size(), 1u);
    ASSERT_NE(rig.pad.owned[0], nullptr);
    EXPECT_EQ(DarkPixels(OverWhite(&rig.drawing), ink), 0);
}

}  // namespace
