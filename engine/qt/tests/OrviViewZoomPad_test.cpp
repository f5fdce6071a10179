// The canvas view with its zoom pad: started through the view, fed through the view's touch
// routing, writing onto the view's page and dimming the view's picture.

#include <gtest/gtest.h>

#include <QImage>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <cmath>
#include <memory>

#include "CanvasTestSupport.h"
#include "OrviView/OrviViewImpl.h"
#include "PenTestSupport.h"
#include "SettingWindowsSupport.h"
#include "kavel_test/Golden.h"
#include "orvi/Canvas.h"
#include "orvi/MotionEvent.h"
#include "orvi/ObjectStroke.h"
#include "orvi/OrviNotePad.h"
#include "orvi/OrviNotePadDrawing.h"
#include "orvi/OrviNotePadDrawingWnd.h"
#include "orvi/OrviNotePadDrawingWndBtn.h"
#include "orvi/OrviView.h"
#include "orvi/PageDoc.h"
#include "orvi/PenEvent.h"

namespace {

using Orvi::MotionEvent;
using Orvi::PenEvent;
using Orvi::PointF;
using Orvi::RectF;

// Counts the touches a listener slot of the view hears. With consume left false the touch goes on
// its way; set to true, the return value claims it, which is how the pre-touch test keeps touches
// from the pad.
struct TouchCounter : Orvi::OrviTouchEventListener {
    bool onTouch(QWidget*, MotionEvent*, int) override {
        ++calls;
        return consume;
    }
    int calls = 0;
    bool consume = false;
};

// Counts how often the view reports its zoom pad stopped, so a test can tell one notice from none
// or from a repeated one.
struct StopCounter : Orvi::OrviZoomPadEventListener {
    void onStopped() override { ++stops; }
    int stops = 0;
};

// A 1920 x 1080 view showing a page of that size at ratio 1, drawing in black with the ink pen.
struct PadViewRig {
    // Declaration order matters here: members are destroyed in reverse, so the view goes before
    // the parent widget it was created in, and before the pages and pens it uses.
    engine_test::ScratchPens pens;
    engine_test::CanvasNotePages note{1, 1920, 1080};
    QWidget parent;
    Orvi::OrviView view;
    StopCounter stopped;
    // With bindPage false the view is complete but shows no page, while note.page still exists and
    // Objects() can still count what is on it.
    explicit PadViewRig(bool bindPage = true) {
        pens.PutInkPen();
        parent.resize(1920, 1080);
        // EXPECT and not ASSERT, because a failed ASSERT returns from the function, which gtest
        // does not allow in a constructor.
        EXPECT_TRUE(view.Construct());
        EXPECT_TRUE(view.Create(&parent, QRect(0, 0, 1920, 1080)));
        parent.show();
        if (bindPage) {
            EXPECT_TRUE(view.SetPageDoc(note.page, true));
        }
        // The setting is read, changed and written back, so that the fields not touched here keep
        // the values the view gave them.
        Orvi::OrviSettingPenInfo pen = view.GetPenSettingInfo();
        pen.size = 3;
        // Opaque black as alpha, red, green, blue. The value does not fit a positive int, hence
        // the unsigned literal and the cast. InkPixels relies on this colour being dark and
        // opaque.
        pen.color = static_cast<int>(0xFF000000u);
        view.SetPenSettingInfo(pen);
        view.SetZoomPadEventListener(&stopped);
    }
    // Closing here, in the destructor's body, runs while all members are still alive. A pad still
    // started is stopped by Close, which calls the listener, and stopped would be gone before view
    // if this were left to the members' own destruction.
    ~PadViewRig() { view.Close(); }
    Orvi::OrviViewImpl& body() { return *view.Body(); }
    // A pen event through the view's router, in window pixels.
    void Touch(int action, float x, float y, int tool = PenEvent::TOOLTYPE_ORVI) {
        // The event is obtained and released within the call, so nothing may keep the pointer
        // afterwards. It goes straight into the body's router with no Qt event, so a test needs no
        // event loop between touches.
        MotionEvent* e = MotionEvent::Obtain(action, x, y, tool);
        e->SetEvent(action, tool, x, y, 1.0f, MotionEvent::SOURCE_ORVI);
        body().onTouchEvent(e, 0);
        MotionEvent::Release(e);
    }
    // Sends twelve touches: a down, ten moves at tenths of the way, and an up. The tenth move
    // already lies on the end point, so the up adds no distance. From x 470 to 670 the moves fall
    // at 490, 510 and so on up to 670.
    void Drag(float x0, float y0, float x1, float y1, int tool = PenEvent::TOOLTYPE_ORVI) {
        Touch(PenEvent::ACTION_DOWN, x0, y0, tool);
        for (int i = 1; i <= 10; ++i)
            Touch(PenEvent::ACTION_MOVE, x0 + (x1 - x0) * i / 10, y0 + (y1 - y0) * i / 10, tool);
        Touch(PenEvent::ACTION_UP, x1, y1, tool);
    }
    // Reads the page itself and not the view, so it also works when the page was never bound.
    int Objects() { return note.page->GetObjectCount(true); }
};

TEST(OrviViewZoomPad, WithoutAPadEveryAccessorIsNeutral) {
    PadViewRig rig;
    EXPECT_EQ(rig.body().zoomPad(), nullptr);
    EXPECT_FALSE(rig.view.IsZoomPadEnabled());
    EXPECT_FALSE(rig.view.IsZoomPadStroking());
    EXPECT_EQ(rig.view.GetZoomPadBoxHeight(), 0.0f);
    // The rectangle and the point hold distinct values before the calls. Without a pad the getters
    // must leave their output alone, so finding 1, 4 and 5 again shows that nothing was written,
    // not even zeros.
    RectF r{1, 2, 3, 4};
    rig.view.GetZoomPadRect(&r);
    rig.view.GetZoomPadBoxRect(&r);
    PointF p{5, 6};
    rig.view.GetZoomPadPosition(&p);
    rig.view.GetZoomPadBoxPosition(&p);
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.bottom, 4);
    EXPECT_EQ(p.x, 5);
    // Stopping with no pad must be harmless and silent: the listener is not told of a stop that
    // never happened.
    rig.view.StopZoomPad();
    EXPECT_EQ(rig.stopped.stops, 0);
}

TEST(OrviViewZoomPad, StartingTwiceLaysOutOnceAndStoppingTellsTheListenerOnce) {
    PadViewRig rig;
    rig.view.StartZoomPad();
    ASSERT_TRUE(rig.view.IsZoomPadEnabled());
    Orvi::OrviNotePad* pad = rig.body().zoomPad();
    ASSERT_NE(pad, nullptr);
    RectF r;
    rig.view.GetZoomPadRect(&r);
    // The pad is 800 wide and 234 high, with its bottom on the view's bottom: 1080 - 234 = 846.
    // Other tests aim their drags by this placing, with the writing area beginning at y 895, 49
    // below the pad's top.
    EXPECT_EQ(r.left, 420);
    EXPECT_EQ(r.top, 846);
    EXPECT_EQ(r.right, 1220);
    EXPECT_EQ(r.bottom, 1080);
    EXPECT_FLOAT_EQ(rig.view.GetZoomPadBoxHeight(), 61);
    EXPECT_TRUE(pad->Frame()->isVisible());
    // Moved by the program, the pad stays there through further starts: no new layout.
    rig.view.SetZoomPadPosition(PointF{300, 500});
    rig.view.StartZoomPad();
    // Starts do not add up: after two starts a single stop ends the pad, and the second stop below
    // finds nothing to end and sends no notice.
    rig.view.StopZoomPad();
    EXPECT_EQ(rig.stopped.stops, 1);
    EXPECT_FALSE(rig.view.IsZoomPadEnabled());
    rig.view.StopZoomPad();
    EXPECT_EQ(rig.stopped.stops, 1);
    rig.view.StartZoomPad();
    // Stopping keeps the pad object. The next start reuses the same one, which is why the position
    // set by the program and the box height are still there.
    EXPECT_EQ(rig.body().zoomPad(), pad);
    PointF at;
    rig.view.GetZoomPadPosition(&at);
    EXPECT_EQ(at.x, 300);
    EXPECT_EQ(at.y, 500);
    EXPECT_FLOAT_EQ(rig.view.GetZoomPadBoxHeight(), 61);
    rig.view.StopZoomPad();
    EXPECT_EQ(rig.stopped.stops, 2);
}

TEST(OrviViewZoomPad, AStrokeWrittenInThePadLandsInTheBoxOnThePageAndOneUndoRemovesIt) {
    PadViewRig rig;
    rig.view.StartZoomPad();
    rig.view.SetZoomPadBoxPosition(PointF{300, 200});
    // The box is read back instead of being built from the position just set, so the check uses
    // the rectangle the pad really works with.
    RectF box;
    rig.view.GetZoomPadBoxRect(&box);
    ASSERT_EQ(rig.Objects(), 0);
    // In the writing area, left of the move zone.
    rig.Drag(470, 950, 670, 980);
    ASSERT_EQ(rig.Objects(), 1);
    auto* stroke = static_cast<Orvi::ObjectStroke*>(rig.note.page->GetObject(0));
    ASSERT_NE(stroke, nullptr);
    ASSERT_GT(stroke->GetPointCount(), 5);
    // At ratio 1 with the page filling the view, page and view coordinates agree.
    for (int i = 0; i < stroke->GetPointCount(); ++i) {
        // The box is a half-open range here: left and top belong to it, right and bottom do not.
        // As an example, the drag's start at y 950 is 55 pad pixels below the writing area's top,
        // which is 55 x 61 / 185, or about 18, below the box's top: page y 218.
        EXPECT_GE(stroke->GetPoint()[i].x, box.left);
        EXPECT_LT(stroke->GetPoint()[i].x, box.right);
        EXPECT_GE(stroke->GetPoint()[i].y, box.top);
        EXPECT_LT(stroke->GetPoint()[i].y, box.bottom);
    }
    ASSERT_TRUE(rig.note.page->IsUndoable());
    // Undo changes the page at once; the view learns of it only through UpdateUndo, which is given
    // the steps that Undo returned.
    const Orvi::List* steps = rig.note.page->Undo();
    ASSERT_NE(steps, nullptr);
    Orvi::List copy;
    copy.Construct(steps);
    rig.view.UpdateUndo(&copy);
    EXPECT_EQ(rig.Objects(), 0);
    // Nothing is left to undo, so the stroke written in the pad was a single step and not one step
    // for each part of it.
    EXPECT_FALSE(rig.note.page->IsUndoable());
}

TEST(OrviViewZoomPad, WhileStartedTheViewsTouchesGoToThePadNotTheCanvas) {
    PadViewRig rig;
    rig.view.StartZoomPad();
    RectF box;
    rig.view.GetZoomPadBoxRect(&box);
    // Away from the box and the pad a pen drag draws nothing on the page.
    rig.Drag(1500, 300, 1700, 400);
    EXPECT_EQ(rig.Objects(), 0);
    // Dragging the box moves it.
    rig.Drag(box.left + 20, box.top + 20, box.left + 120, box.top + 70);
    RectF moved;
    rig.view.GetZoomPadBoxRect(&moved);
    // The grip 20 pixels inside the corner cancels out: the box moves by the drag's own length,
    // 100 across and 50 down, wherever it was taken hold of.
    EXPECT_EQ(moved.left, box.left + 100);
    EXPECT_EQ(moved.top, box.top + 50);
    EXPECT_EQ(rig.Objects(), 0);
    rig.view.StopZoomPad();
    // Stopped, the same drag draws a stroke.
    rig.Drag(1500, 300, 1700, 400);
    EXPECT_EQ(rig.Objects(), 1);
}

TEST(OrviViewZoomPad, TheViewsPictureIsDimmedAroundTheBoxWhileThePadIsStarted) {
    PadViewRig rig;
    // A deep copy is needed, as backBuffer() gives a reference to the picture that later updates
    // paint over.
    const QImage before = rig.body().backBuffer().copy();
    rig.view.StartZoomPad();
    rig.view.SetZoomPadBoxPosition(PointF{600, 300});
    rig.view.UpdateScreenFrameBuffer();
    rig.body().ScreenUpdate(nullptr, true);
    const QImage& frame = rig.body().backBuffer();
    ASSERT_EQ(frame.size(), before.size());
    // The point (100, 100) lies outside the box at (600, 300), so it is dimmed. The point (700,
    // 330) compared further down is 30 below the box's top, within its height of 61, and must keep
    // its colour.
    const QColor page = before.pixelColor(100, 100);
    const QColor dimmed = frame.pixelColor(100, 100);
    // Black at 20 %: every channel falls to four fifths.
    EXPECT_NEAR(dimmed.red(), page.red() * 0.8, 1.5);
    // The tolerance of 1.5 leaves room for rounding to whole channel values. A channel of 255
    // should come out near 204.
    EXPECT_NEAR(dimmed.green(), page.green() * 0.8, 1.5);
    EXPECT_EQ(frame.pixelColor(700, 330), before.pixelColor(700, 330));
    // A partial update dims its own part once, not again over what was dimmed.
    RectF part{90, 90, 120, 120};
    // The part covers (100, 100). Were the shade laid over the dimmed picture again, a channel at
    // 204 would fall to about 163, so exact equality with the first dimmed colour is asked for.
    rig.body().ScreenUpdate(&part, true);
    EXPECT_EQ(rig.body().backBuffer().pixelColor(100, 100), dimmed);
    rig.view.StopZoomPad();
    rig.body().ScreenUpdate(nullptr, true);
    EXPECT_EQ(rig.body().backBuffer().pixelColor(100, 100), page);
}

// The pad's picture is the page under the box enlarged: compared with the page's layer cut to
// the box and scaled by Qt, and with its stored picture.
TEST(OrviViewZoomPad, ThePadShowsThePageUnderTheBoxEnlarged) {
    PadViewRig rig;
    {
        // The inner scope ends the frame lock, and the image wrapped around the layer's memory,
        // before the pad is started.
        Orvi::Canvas::FrameLock lock(*rig.body().canvas());
        Orvi::Bitmap* layer = rig.body().layerBitmaps().at(0).get();
        // This QImage copies nothing and owns nothing: its pixels are the layer's own, so writing
        // to it paints the layer. It must not be used once the layer is unlocked.
        QImage wrapped(layer->Lock(), layer->GetWidth(), layer->GetHeight(), layer->GetRowBytes(),
                       QImage::Format_ARGB32_Premultiplied);
        // Bands and a diagonal of blocks, so that a shifted or wrongly scaled region shows.
        for (int y = 0; y < wrapped.height(); ++y)
            for (int x = 0; x < wrapped.width(); ++x) {
                // Blocks of 16 pixels alternate like a chessboard, and within them one channel
                // changes with x or y. At (0, 0) the colour is (200, 0, 40), at (16, 0) it is (20,
                // 60, 0). The paint goes into the layer only, so the page has no object for it and
                // a redraw from the page would lose it.
                const bool block = ((x / 16) + (y / 16)) % 2 == 0;
                wrapped.setPixel(
                    x, y, block ? qRgb(200, (x * 3) % 256, 40) : qRgb(20, 60, (y * 5) % 256));
            }
        layer->Unlock();
    }
    rig.view.StartZoomPad();
    // Both numbers are multiples of 16 (19 x 16 and 13 x 16), so the box begins on a block's
    // corner and an offset of a few pixels moves the block edges in the enlarged picture.
    rig.view.SetZoomPadBoxPosition(PointF{304, 208});
    rig.body().zoomPad()->UpdatePad();
    RectF box;
    rig.view.GetZoomPadBoxRect(&box);
    Orvi::OrviNotePadDrawing* drawing = rig.body().zoomPad()->DrawingWindow();
    Orvi::Bitmap* padBitmap = drawing->GetBitmap();
    ASSERT_NE(padBitmap, nullptr);
    // The writing area is as wide as the pad, and its 185 rows are the pad's 234 less the 49 above
    // it.
    ASSERT_EQ(padBitmap->GetWidth(), 800);
    ASSERT_EQ(padBitmap->GetHeight(), 185);
    QImage expected;
    {
        Orvi::Canvas::FrameLock lock(*rig.body().canvas());
        const Orvi::Bitmap* layer = rig.body().layerBitmaps().at(0).get();
        // Lock and Unlock are called on a non-const bitmap, hence the casts; the pixels are only
        // read here. Both copy and scaled make images of their own, so expected stays valid after
        // the unlock.
        const QImage wrapped(const_cast<Orvi::Bitmap*>(layer)->Lock(), layer->GetWidth(),
                             layer->GetHeight(), layer->GetRowBytes(),
                             QImage::Format_ARGB32_Premultiplied);
        const QRect region(int(box.left), int(box.top), int(box.right - box.left),
                           int(box.bottom - box.top));
        expected =
            wrapped.copy(region).scaled(800, 185, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const_cast<Orvi::Bitmap*>(layer)->Unlock();
    }
    // The copy is taken while the bitmap is still locked, because the image around it only borrows
    // the bitmap's memory.
    const QImage actual = QImage(padBitmap->Lock(), 800, 185, padBitmap->GetRowBytes(),
                                 QImage::Format_ARGB32_Premultiplied)
                              .copy();
    padBitmap->Unlock();
    // The edges of a smooth scale differ by method; inside they agree closely.
    int far = 0;
    // Four pixels on each side are left out, which leaves 792 x 177 to compare.
    for (int y = 4; y < 181; ++y)
        for (int x = 4; x < 796; ++x) {
            const QColor a = actual.pixelColor(x, y), e = expected.pixelColor(x, y);
            // A pixel counts as far when one of its channels is off by more than 48, which allows
            // for different smoothing along the block edges.
            if (std::abs(a.red() - e.red()) > 48 || std::abs(a.green() - e.green()) > 48 ||
                std::abs(a.blue() - e.blue()) > 48)
                ++far;
        }
    // The limit is 148000 / 50 = 2960 pixels, two in a hundred of the whole picture. A region
    // shifted or scaled wrongly would miss along many block edges and pass it.
    EXPECT_LT(far, 800 * 185 / 50) << "pixels far from the scaled page region";
    kavel_test::ExpectGolden(
        kavel_test::kGoldenDir, "libOrviengine_qt", "ZoomPadPageRegion",
        kavel_test::PictureOf(actual.constBits(), 800, 185, int(actual.bytesPerLine())));
}

// The box's page rectangle as the view maps it: (view - frame start) / ratio + pan.
RectF PageRectOf(Orvi::OrviViewImpl& body, const RectF& r) {
    // With a frame start of 0, ratio 2 and pan (300, 200), a box at (300, 200) begins at page x
    // 300 / 2 + 300 = 450 and page y 200 / 2 + 200 = 300. The layout is read at the call, so a
    // rectangle taken before a pan is out of date after it.
    const Orvi::ViewLayout& l = body.layout();
    return RectF{(r.left - l.frameStartX) / l.ratio + l.panX,
                 (r.top - l.frameStartY) / l.ratio + l.panY,
                 (r.right - l.frameStartX) / l.ratio + l.panX,
                 (r.bottom - l.frameStartY) / l.ratio + l.panY};
}

TEST(OrviViewZoomPad, OnAZoomedAndPannedPageTheStrokeLandsInTheBoxsPageRectangle) {
    PadViewRig rig;
    rig.view.SetZoomable(true);
    rig.view.SetZoom(0, 0, 2);
    rig.view.SetPan(300, 200);
    // Zoom and pan are checked first, since the view might hold them to other values and the rest
    // of the test would then prove something else.
    ASSERT_FLOAT_EQ(rig.body().layout().ratio, 2);
    ASSERT_FLOAT_EQ(rig.view.GetPan().x, 300);
    rig.view.StartZoomPad();
    rig.view.SetZoomPadBoxPosition(PointF{300, 200});
    RectF box;
    rig.view.GetZoomPadBoxRect(&box);
    const RectF page = PageRectOf(rig.body(), box);
    // If page and view coordinates agreed, a stroke stored in view pixels would pass the checks
    // below. This makes sure they differ.
    ASSERT_NE(page.left, box.left);
    rig.Drag(470, 950, 670, 980);
    ASSERT_EQ(rig.Objects(), 1);
    auto* stroke = static_cast<Orvi::ObjectStroke*>(rig.note.page->GetObject(0));
    ASSERT_GT(stroke->GetPointCount(), 5);
    for (int i = 0; i < stroke->GetPointCount(); ++i) {
        EXPECT_GE(stroke->GetPoint()[i].x, page.left);
        EXPECT_LE(stroke->GetPoint()[i].x, page.right);
        EXPECT_GE(stroke->GetPoint()[i].y, page.top);
        EXPECT_LE(stroke->GetPoint()[i].y, page.bottom);
    }
    // Panned by the program while started, the pad follows: the next stroke lands in the box's
    // new page rectangle.
    rig.view.SetPan(500, 300);
    // The box is still the one read before the pan, as panning moves the page beneath it and not
    // the box in the view. Its page rectangle now begins 200 further right, so a stroke placed
    // with the old pan would land 200 too far left.
    const RectF moved = PageRectOf(rig.body(), box);
    rig.Drag(470, 950, 670, 980);
    ASSERT_EQ(rig.Objects(), 2);
    stroke = static_cast<Orvi::ObjectStroke*>(rig.note.page->GetObject(1));
    ASSERT_GT(stroke->GetPointCount(), 5);
    for (int i = 0; i < stroke->GetPointCount(); ++i) {
        EXPECT_GE(stroke->GetPoint()[i].x, moved.left);
        EXPECT_LE(stroke->GetPoint()[i].x, moved.right);
    }
}

TEST(OrviViewZoomPad, TheRemoverInThePadRemovesTheStrokeUnderTheBox) {
    PadViewRig rig;
    auto* stroke = new Orvi::ObjectStroke;
    ASSERT_TRUE(stroke->Construct());
    ASSERT_TRUE(
        stroke->SetPenName(kavel_test::Str(std::string(engine_test::kPackage) + "InkPen").get()));
    // Twelve points in a level row at page y 230, from x 320 to 540, which starts within the box
    // placed at (300, 200) below. After AppendObject the test never deletes the stroke: it is the
    // page's.
    for (int i = 0; i < 12; ++i) stroke->AddPoint({320.0f + 20 * i, 230}, 1, i);
    ASSERT_TRUE(rig.note.page->AppendObject(stroke));
    // The stroke was added to the page directly, so the view has to be told to take it up.
    rig.view.Update();
    ASSERT_EQ(rig.Objects(), 1);
    rig.view.SetToolTypeAction(PenEvent::TOOLTYPE_ERASER, Orvi::Canvas::ACTION_STROKE_REMOVER);
    rig.view.StartZoomPad();
    rig.view.SetZoomPadBoxPosition(PointF{300, 200});
    // Away from the stroke's row nothing is removed.
    rig.Drag(430, 910, 1000, 910, PenEvent::TOOLTYPE_ERASER);
    EXPECT_EQ(rig.Objects(), 1);
    // Page y 230 is 30 below the box's top: 30 x 185 / 61 pad pixels below the bar.
    const float y = 895 + 30.0f * 185 / 61;
    // The same sweep at y 895 + 91 = 986, which maps back to page y 230 and meets the stroke.
    rig.Drag(430, y, 1000, y, PenEvent::TOOLTYPE_ERASER);
    EXPECT_EQ(rig.Objects(), 0);
}

TEST(OrviViewZoomPad, TheRightButtonPastTheViewsEdgePansTheZoomedPage) {
    PadViewRig rig;
    rig.view.SetZoomable(true);
    rig.view.SetZoom(0, 0, 2);
    rig.view.StartZoomPad();
    ASSERT_EQ(rig.view.GetPan().x, 0);
    Orvi::OrviNotePadDrawingWndBtn* right = rig.body().zoomPad()->Frame()->Button(1);
    // The button is pressed repeatedly because the box has to reach the view's end before the page
    // pans. How far one press goes is not fixed here, only where the presses end: a pan above zero
    // and the box at the right edge.
    for (int i = 0; i < 20; ++i) {
        setting_test::LeftPress(right, QPoint(50, 20));
        setting_test::LeftRelease(right, QPoint(50, 20));
    }
    EXPECT_GT(rig.view.GetPan().x, 0);
    RectF box;
    rig.view.GetZoomPadBoxRect(&box);
    // The box is held at the view's right end (its covering rectangle rounds the right up).
    EXPECT_LE(box.right, 1921);
    EXPECT_GE(box.right, 1919);
    // The pad's geometry follows the canvas's pan: a stroke lands in the box's page rectangle.
    const RectF page = PageRectOf(rig.body(), box);
    rig.Drag(470, 950, 670, 980);
    ASSERT_EQ(rig.Objects(), 1);
    auto* stroke = static_cast<Orvi::ObjectStroke*>(rig.note.page->GetObject(0));
    for (int i = 0; i < stroke->GetPointCount(); ++i) {
        EXPECT_GE(stroke->GetPoint()[i].x, page.left);
        EXPECT_LE(stroke->GetPoint()[i].x, page.right);
    }
}

TEST(OrviViewZoomPad, ThePreTouchListenerCanTakeThePadsTouchesAndTheTouchListenerHearsThem) {
    PadViewRig rig;
    TouchCounter pre, post;
    rig.view.SetPreTouchEventListener(&pre);
    rig.view.SetTouchEventListener(&post);
    rig.view.StartZoomPad();
    RectF box;
    rig.view.GetZoomPadBoxRect(&box);
    rig.Drag(box.left + 20, box.top + 20, box.left + 120, box.top + 70);
    // One drag is a down, ten moves and an up, so both listeners hear 12 touches, and the box
    // still moves because neither consumes them.
    EXPECT_EQ(pre.calls, 12);
    EXPECT_EQ(post.calls, 12);
    RectF moved;
    rig.view.GetZoomPadBoxRect(&moved);
    EXPECT_EQ(moved.left, box.left + 100);
    // From here the first listener claims the touches: the pad does not get them, so the box
    // stays, and the second listener is not called, so its count stays at 12.
    pre.consume = true;
    rig.Drag(moved.left + 20, moved.top + 20, moved.left + 120, moved.top + 70);
    RectF kept;
    rig.view.GetZoomPadBoxRect(&kept);
    EXPECT_EQ(kept.left, moved.left);
    EXPECT_EQ(post.calls, 12);
}

// Opaque dark pixels (the black ink) of a picture.
int InkPixels(const QImage& image) {
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Alpha has to be tested as well, because a fully transparent pixel also reads as
            // black. The comparison gives 0 or 1, which is added to the count.
            const QColor c = image.pixelColor(x, y);
            ink += c.alpha() > 128 && c.red() < 128 && c.green() < 128 && c.blue() < 128;
        }
    return ink;
}

// The pad's picture as it stands.
QImage PadPicture(PadViewRig& rig) {
    Orvi::Bitmap* bitmap = rig.body().zoomPad()->DrawingWindow()->GetBitmap();
    // A pad without a bitmap gives a null image of size 0 x 0, in which InkPixels counts 0.
    if (!bitmap) return QImage();
    const QImage picture = QImage(bitmap->Lock(), bitmap->GetWidth(), bitmap->GetHeight(),
                                  bitmap->GetRowBytes(), QImage::Format_ARGB32_Premultiplied)
                               .copy();
    bitmap->Unlock();
    return picture;
}

// What the canvas drew of the page under the pad's box.
QImage PageUnderTheBox(PadViewRig& rig) {
    RectF box;
    rig.view.GetZoomPadBoxRect(&box);
    // The frame lock is held from fetching the layer until its pixels are copied, so that the
    // canvas does not change them in between. The image returned owns its pixels.
    Orvi::Canvas::FrameLock lock(*rig.body().canvas());
    Orvi::Bitmap* layer = rig.body().layerBitmaps().at(0).get();
    const QImage region = QImage(layer->Lock(), layer->GetWidth(), layer->GetHeight(),
                                 layer->GetRowBytes(), QImage::Format_ARGB32_Premultiplied)
                              .copy(int(box.left), int(box.top), int(box.right - box.left),
                                    int(box.bottom - box.top));
    layer->Unlock();
    return region;
}

TEST(OrviViewZoomPad, AfterAnUndoOrARedoThePadShowsWhatThePageNowHasUnderTheBox) {
    PadViewRig rig;
    rig.view.StartZoomPad();
    rig.view.SetZoomPadBoxPosition(PointF{300, 200});
    rig.Drag(470, 950, 670, 980);
    ASSERT_EQ(rig.Objects(), 1);
    // The layer must really show ink under the box first, or the checks for its absence after the
    // undo would prove nothing.
    ASSERT_GT(InkPixels(PageUnderTheBox(rig)), 0);
    // The order is fixed: the redo pass has something to redo only because the undo pass came
    // before it.
    for (bool redo : {false, true}) {
        SCOPED_TRACE(redo ? "redo" : "undo");
        // The pad is up to date before the step.
        rig.body().zoomPad()->UpdatePad();
        // Before the undo the pad shows ink, before the redo it shows none, so in both passes the
        // picture has to change for the last check to hold.
        ASSERT_EQ(InkPixels(PadPicture(rig)) > 0, !redo);
        const Orvi::List* steps = redo ? rig.note.page->Redo() : rig.note.page->Undo();
        ASSERT_NE(steps, nullptr);
        Orvi::List copy;
        ASSERT_TRUE(copy.Construct(steps));
        if (redo)
            rig.view.UpdateRedo(&copy);
        else
            rig.view.UpdateUndo(&copy);
        EXPECT_EQ(rig.Objects(), redo ? 1 : 0);
        EXPECT_EQ(InkPixels(PageUnderTheBox(rig)) > 0, redo);
        // UpdatePad is not called between the step and this check: passing the steps to UpdateUndo
        // or UpdateRedo must itself bring the pad up to date.
        EXPECT_EQ(InkPixels(PadPicture(rig)) > 0, redo);
    }
}

TEST(OrviViewZoomPad, AStrokeThePageDoesNotTakeIsFreed) {
    // No page bound: the finished stroke goes nowhere and is freed (the leak check sees it).
    PadViewRig loose(false);
    auto* stroke = new Orvi::ObjectStroke;
    ASSERT_TRUE(stroke->Construct());
    // The call takes the stroke over whatever becomes of it, so the test must not delete it or use
    // it afterwards.
    loose.body().onNotePadStrokeCompleted(stroke);
    EXPECT_EQ(loose.Objects(), 0);
    // An object the page refuses (never constructed) is freed too.
    PadViewRig rig;
    rig.body().onNotePadStrokeCompleted(new Orvi::ObjectStroke);
    EXPECT_EQ(rig.Objects(), 0);
    // A null stroke is accepted and does nothing; the check is that the call returns.
    rig.body().onNotePadStrokeCompleted(nullptr);
}

TEST(OrviViewZoomPad, TheViewsCloseStopsThePad) {
    PadViewRig rig;
    rig.view.StartZoomPad();
    // QPointer turns null when the widget is destroyed, so it can tell a frame that was only
    // hidden from one that was deleted.
    QPointer<Orvi::OrviNotePadDrawingWnd> frame(rig.body().zoomPad()->Frame());
    rig.view.Close();
    EXPECT_EQ(rig.stopped.stops, 1);
    EXPECT_FALSE(rig.view.IsZoomPadEnabled());
    // Running the event loop for a moment lets posted events and deferred deletions take effect.
    // The frame must still exist after that, only hidden.
    QTest::qWait(10);
    ASSERT_TRUE(frame);
    EXPECT_FALSE(frame->isVisible());
}

TEST(OrviViewZoomPad, AViewEndedWithItsPadStartedMidStrokeTakesThePadAlong) {
    engine_test::ScratchPens pens;
    pens.PutInkPen();
    engine_test::CanvasNotePages note{1, 1920, 1080};
    QWidget parent;
    parent.resize(1920, 1080);
    // Built by hand because PadViewRig closes its view when it ends. Here the view has to be
    // destroyed without Close, at a moment the test picks, while parent, page and listener are
    // still alive.
    auto view = std::make_unique<Orvi::OrviView>();
    ASSERT_TRUE(view->Construct());
    ASSERT_TRUE(view->Create(&parent, QRect(0, 0, 1920, 1080)));
    ASSERT_TRUE(view->SetPageDoc(note.page, true));
    StopCounter stopped;
    view->SetZoomPadEventListener(&stopped);
    view->StartZoomPad();
    QPointer<Orvi::OrviNotePadDrawingWnd> frame(view->Body()->zoomPad()->Frame());
    // A down and a move but no up, so the stroke in the pad is still open when the view ends.
    for (int action : {PenEvent::ACTION_DOWN, PenEvent::ACTION_MOVE}) {
        MotionEvent* e = MotionEvent::Obtain(action, 470, 950, PenEvent::TOOLTYPE_ORVI);
        e->SetEvent(action, PenEvent::TOOLTYPE_ORVI, 470, 950 + 5 * action, 1.0f,
                    MotionEvent::SOURCE_ORVI);
        view->Body()->onTouchEvent(e, 0);
        MotionEvent::Release(e);
    }
    ASSERT_TRUE(view->IsZoomPadStroking());
    // Ended without Close: the pad and its windows go with the view, telling nobody.
    view.reset();
    // No event loop runs between the reset and this line, so the frame must be deleted together
    // with the view and not some time later.
    EXPECT_FALSE(frame);
    EXPECT_EQ(stopped.stops, 0);
    QTest::qWait(10);
    // The open stroke is dropped with the pad and never reaches the page. The wait before gives
    // anything still queued its chance to run first.
    EXPECT_EQ(note.page->GetObjectCount(true), 0);
}

}  // namespace
