// A pen stroke through the whole view: tablet events sent to a view showing a page, drawn by each
// real pen module as the plug-in framework loads it, end as one stroke of the page in page units,
// drawn on the layer under its path only, and the stored stroke drawn again gives the same
// picture.
#include <gtest/gtest.h>

#include <QFocusEvent>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "OrviView/OrviViewImpl.h"
#include "ViewTestRig.h"
#include "kavel_test/Golden.h"
#include "kavel_test/Text.h"
#include "orvi/Bitmap.h"
#include "orvi/Canvas.h"
#include "orvi/CanvasDrawingEntryPoints.h"
#include "orvi/ObjectStroke.h"
#include "orvi/OrviSettingInfo.h"
#include "orvi/OrviView.h"
#include "orvi/PageDoc.h"

// Named, so that the helpers stay apart from other test files' in a unity build.
namespace view_pen_stroke {

using engine_test::ViewRig;
using Orvi::PointF;

struct PenCase {
    const char* library;  // the module's library name
    const char* name;     // the pen's short name in the view's setting
};

const PenCase kPens[] = {
    {"OrviInkPen", "InkPen"},     {"OrviBrush", "Brush"},
    {"OrviPencil", "Pencil"},     {"OrviChineseBrush", "ChineseBrush"},
    {"OrviMagicPen", "MagicPen"},
};

constexpr float kPenSize = 6;
constexpr int kMoves = 20;

// A pen event sent to the view as Qt delivers it.
void SendPen(Orvi::OrviView& view, QEvent::Type type, QPointF at, double pressure,
             Qt::MouseButtons buttons, quint64 timestamp) {
    const Qt::MouseButton button = type == QEvent::TabletMove ? Qt::NoButton : Qt::LeftButton;
    QTabletEvent event(type, QPointingDevice::primaryPointingDevice(), at, view.mapToGlobal(at),
                       pressure, 0, 0, 0, 0, 0, Qt::NoModifier, button, buttons);
    event.setTimestamp(timestamp);
    QCoreApplication::sendEvent(&view, &event);
}

// The window points of the stroke: a press, the moves and the release, along a wave whose
// coordinates are not whole pixels.
std::vector<QPointF> StrokeWindowPoints() {
    std::vector<QPointF> points;
    for (int i = 0; i <= kMoves + 1; ++i) {
        const double u = double(i) / (kMoves + 1);
        points.emplace_back(160.25 + 280 * u, 150.5 + 70 * std::sin(u * 6.0));
    }
    return points;
}

// Distance from p to the segment a-b.
double SegmentDistance(PointF p, PointF a, PointF b) {
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    const double length = dx * dx + dy * dy;
    double t = length > 0 ? ((double(p.x) - a.x) * dx + (double(p.y) - a.y) * dy) / length : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(double(p.x) - (a.x + t * dx), double(p.y) - (a.y + t * dy));
}

double PathDistance(PointF p, const std::vector<PointF>& path) {
    double best = 1e30;
    for (size_t i = 0; i + 1 < path.size(); ++i)
        best = std::min(best, SegmentDistance(p, path[i], path[i + 1]));
    return best;
}

// The bytes of the view's current layer bitmap, read under the frame lock.
std::vector<uint8_t> LayerBytes(ViewRig& rig, int* width, int* height) {
    Orvi::Canvas::FrameLock lock(*rig.body().canvas());
    const Orvi::Bitmap* bitmap = rig.body().layerBitmaps().at(0).get();
    *width = bitmap->GetWidth();
    *height = bitmap->GetHeight();
    EXPECT_EQ(bitmap->GetRowBytes(), *width * 4);
    const uint8_t* pixels = bitmap->GetBuffer();
    return std::vector<uint8_t>(pixels, pixels + size_t(*width) * *height * 4);
}

uint32_t Word(const std::vector<uint8_t>& bytes, int width, int x, int y) {
    uint32_t v;
    std::memcpy(&v, bytes.data() + (size_t(y) * width + x) * 4, 4);
    return v;
}

class OrviViewPenStroke : public ::testing::TestWithParam<PenCase> {};

TEST_P(OrviViewPenStroke, ATabletStrokeIsOneStrokeInPageUnitsDrawnAlongItsPathAndDrawnAgainAlike) {
    const PenCase pen = GetParam();
    // A view wider than the page: the page starts 100 pixels in.
    ViewRig rig(QRect(0, 0, 600, 300));
    rig.pens.PutBuiltPen(pen.library);
    Orvi::PageDoc* page = rig.note.page;
    // An opaque page colour: the magic pen paints the page's background where it passes.
    ASSERT_TRUE(page->SetBackgroundColor(0xFFE0C040ul));
    ASSERT_TRUE(rig.view.SetPageDoc(page, true));
    rig.parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&rig.parent));
    rig.view.SetToolTypeAction(2, Orvi::Canvas::ACTION_STROKE);
    Orvi::OrviSettingPenInfo info = rig.view.GetPenSettingInfo();
    ASSERT_TRUE(info.name->Set(pen.name));
    info.size = kPenSize;
    info.color = int(0xFF203080u);
    rig.view.SetPenSettingInfo(info);
    ASSERT_EQ(kavel_test::Utf8(*native_canvas_getPenStyle(rig.body().canvas())),
              std::string(engine_test::kPackage) + pen.name);
    const auto& layout = rig.body().layout();
    ASSERT_FLOAT_EQ(layout.frameStartX, 100);
    ASSERT_FLOAT_EQ(layout.frameStartY, 0);
    ASSERT_FLOAT_EQ(layout.ratio, 1);
    ASSERT_EQ(page->GetObjectCount(true), 0);

    // The layer covered in grey, as if drawn over, so that the magic pen's page colour shows.
    rig.Paint(0, 0, 0, 400, 300, 0xFF808080u);
    int width = 0, height = 0;
    const std::vector<uint8_t> before = LayerBytes(rig, &width, &height);
    ASSERT_EQ(width, 400);
    ASSERT_EQ(height, 300);

    // Packets far enough apart in time that the view's move thinning drops none.
    const std::vector<QPointF> window = StrokeWindowPoints();
    quint64 time = 100000;
    SendPen(rig.view, QEvent::TabletPress, window[0], 0.5, Qt::LeftButton, time);
    for (int i = 1; i <= kMoves; ++i)
        SendPen(rig.view, QEvent::TabletMove, window[size_t(i)], 0.4 + 0.02 * i, Qt::LeftButton,
                time += 1000);
    SendPen(rig.view, QEvent::TabletRelease, window.back(), 0, Qt::NoButton, time += 1000);

    // One stroke of the pen, its points the events' points moved onto the page.
    ASSERT_EQ(page->GetObjectCount(true), 1);
    ASSERT_EQ(page->GetObject(0)->GetType(), Orvi::ObjectBase::TYPE_STROKE);
    auto* stroke = static_cast<Orvi::ObjectStroke*>(page->GetObject(0));
    EXPECT_EQ(kavel_test::Utf8(*stroke->GetPenName()),
              std::string(engine_test::kPackage) + pen.name);
    std::vector<PointF> path;
    for (const QPointF& p : window) path.push_back({float(p.x()) - 100, float(p.y())});
    ASSERT_EQ(stroke->GetPointCount(), int(path.size()));
    for (size_t i = 0; i < path.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(stroke->GetPoint()[i].x, path[i].x, 1e-3);
        EXPECT_NEAR(stroke->GetPoint()[i].y, path[i].y, 1e-3);
    }

    // The layer changed along the path and nowhere far from it.
    const std::vector<uint8_t> after = LayerBytes(rig, &width, &height);
    int changed = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (Word(after, width, x, y) == Word(before, width, x, y)) continue;
            ++changed;
            const double d = PathDistance({x + 0.5f, y + 0.5f}, path);
            EXPECT_LE(d, 3 * kPenSize) << "pixel " << x << ", " << y;
        }
    EXPECT_GT(changed, 0);
    int near = 0;
    for (const PointF& p : path) {
        bool hit = false;
        for (int dy = -2; dy <= 2 && !hit; ++dy)
            for (int dx = -2; dx <= 2 && !hit; ++dx) {
                const int x = int(p.x) + dx, y = int(p.y) + dy;
                hit = Word(after, width, x, y) != Word(before, width, x, y);
            }
        near += hit;
    }
    EXPECT_EQ(near, int(path.size()));

    // The stored stroke drawn again over the layer as it was gives the same picture.
    std::vector<uint8_t> again = before;
    Orvi::Bitmap target;
    ASSERT_TRUE(target.Construct(again.data(), width, height, width * 4,
                                 Orvi::Bitmap::FORMAT_ARGB32, true, false));
    Orvi::CanvasDrawing* drawing = native_CanvasDrawing_init();
    ASSERT_NE(drawing, nullptr);
    ASSERT_TRUE(native_CanvasDrawing_construct(drawing));
    std::vector<uint8_t> screen(size_t(width) * height * 4);
    Orvi::Bitmap background;
    ASSERT_TRUE(background.Construct(screen.data(), width, height, width * 4,
                                     Orvi::Bitmap::FORMAT_ARGB32, true, false));
    rig.body().canvas()->GetBackgroundBitmap(&background);
    ASSERT_TRUE(native_CanvasDrawing_setBackground(drawing, &background));
    const Orvi::RectF area{0, 0, float(width), float(height)};
    EXPECT_TRUE(native_CanvasDrawing_drawObject(drawing, &target, stroke, &area));
    native_CanvasDrawing_finalize(drawing);
    const auto live = kavel_test::PictureOf(after.data(), width, height, width * 4);
    const auto redrawn = kavel_test::PictureOf(again.data(), width, height, width * 4);
    const int mismatches = kavel_test::Mismatches(redrawn, live);
    EXPECT_TRUE(kavel_test::WithinGoldenLimits(mismatches, live)) << mismatches;
}

// A tablet stream faster than the view's move thinning lets through: every sample reaches the
// stroke in the order it came, with its position and pressure, and the stroke drawn again gives
// the live picture.
struct StreamCase {
    const char* name;
    quint64 interval;  // ms between packets
};

class OrviViewPenStream : public ::testing::TestWithParam<StreamCase> {};

TEST_P(OrviViewPenStream, EverySampleOfAFastStreamIsStoredInOrder) {
    constexpr int kSamples = 200;
    ViewRig rig(QRect(0, 0, 600, 300));
    rig.pens.PutBuiltPen("OrviInkPen");
    Orvi::PageDoc* page = rig.note.page;
    ASSERT_TRUE(rig.view.SetPageDoc(page, true));
    rig.parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&rig.parent));
    rig.view.SetToolTypeAction(2, Orvi::Canvas::ACTION_STROKE);
    Orvi::OrviSettingPenInfo info = rig.view.GetPenSettingInfo();
    ASSERT_TRUE(info.name->Set("InkPen"));
    info.size = kPenSize;
    info.color = int(0xFF203080u);
    rig.view.SetPenSettingInfo(info);
    int width = 0, height = 0;
    const std::vector<uint8_t> before = LayerBytes(rig, &width, &height);

    std::vector<QPointF> window;
    std::vector<float> pressures;
    for (int i = 0; i < kSamples; ++i) {
        const double u = double(i) / (kSamples - 1);
        window.emplace_back(130.25 + 340 * u, 150.5 + 90 * std::sin(u * 9.0));
        pressures.push_back(0.3f + 0.5f * float(i % 17) / 16);
    }
    quint64 time = 100000;
    SendPen(rig.view, QEvent::TabletPress, window[0], pressures[0], Qt::LeftButton, time);
    for (int i = 1; i + 1 < kSamples; ++i)
        SendPen(rig.view, QEvent::TabletMove, window[size_t(i)], pressures[size_t(i)],
                Qt::LeftButton, time += GetParam().interval);
    SendPen(rig.view, QEvent::TabletRelease, window.back(), pressures.back(), Qt::NoButton,
            time += GetParam().interval);

    ASSERT_EQ(page->GetObjectCount(true), 1);
    auto* stroke = static_cast<Orvi::ObjectStroke*>(page->GetObject(0));
    ASSERT_EQ(stroke->GetPointCount(), kSamples);
    // The release comes with pressure 0 from Qt's release; the moves keep theirs.
    for (int i = 0; i < kSamples; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(stroke->GetPoint()[i].x, window[size_t(i)].x() - 100, 1e-3);
        EXPECT_NEAR(stroke->GetPoint()[i].y, window[size_t(i)].y(), 1e-3);
        if (i + 1 < kSamples) {
            EXPECT_NEAR(stroke->GetPressure()[i], pressures[size_t(i)], 1e-5);
        }
        if (i > 0) {
            EXPECT_GE(stroke->GetTimeStamp()[i], stroke->GetTimeStamp()[i - 1]);
        }
    }

    const std::vector<uint8_t> after = LayerBytes(rig, &width, &height);
    ASSERT_NE(after, before);
    std::vector<uint8_t> again = before;
    Orvi::Bitmap target;
    ASSERT_TRUE(target.Construct(again.data(), width, height, width * 4,
                                 Orvi::Bitmap::FORMAT_ARGB32, true, false));
    Orvi::CanvasDrawing* drawing = native_CanvasDrawing_init();
    ASSERT_NE(drawing, nullptr);
    ASSERT_TRUE(native_CanvasDrawing_construct(drawing));
    std::vector<uint8_t> screen(size_t(width) * height * 4);
    Orvi::Bitmap background;
    ASSERT_TRUE(background.Construct(screen.data(), width, height, width * 4,
                                     Orvi::Bitmap::FORMAT_ARGB32, true, false));
    rig.body().canvas()->GetBackgroundBitmap(&background);
    ASSERT_TRUE(native_CanvasDrawing_setBackground(drawing, &background));
    const Orvi::RectF area{0, 0, float(width), float(height)};
    EXPECT_TRUE(native_CanvasDrawing_drawObject(drawing, &target, stroke, &area));
    native_CanvasDrawing_finalize(drawing);
    const auto live = kavel_test::PictureOf(after.data(), width, height, width * 4);
    const auto redrawn = kavel_test::PictureOf(again.data(), width, height, width * 4);
    const int mismatches = kavel_test::Mismatches(redrawn, live);
    EXPECT_TRUE(kavel_test::WithinGoldenLimits(mismatches, live)) << mismatches;
}

// A move held back while the pen pauses reaches the canvas once the view's queued events are
// handled, without waiting for the pen's next move, and keeps its place in the stroke.
TEST(OrviViewPenHeld, AHeldMoveIsPassedOnceTheQueuedEventsAreHandled) {
    ViewRig rig(QRect(0, 0, 600, 300));
    rig.pens.PutBuiltPen("OrviInkPen");
    Orvi::PageDoc* page = rig.note.page;
    ASSERT_TRUE(rig.view.SetPageDoc(page, true));
    rig.parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&rig.parent));
    rig.view.SetToolTypeAction(2, Orvi::Canvas::ACTION_STROKE);
    Orvi::OrviSettingPenInfo info = rig.view.GetPenSettingInfo();
    ASSERT_TRUE(info.name->Set("InkPen"));
    info.size = kPenSize;
    rig.view.SetPenSettingInfo(info);
    const QPointF points[] = {{150, 100}, {190, 120}, {230, 150}, {270, 170}};
    quint64 time = 50000;
    SendPen(rig.view, QEvent::TabletPress, points[0], 0.5, Qt::LeftButton, time);
    SendPen(rig.view, QEvent::TabletMove, points[1], 0.5, Qt::LeftButton, time += 1000);
    const int updates = rig.body().counters().screenUpdates;
    // One millisecond later: the throttle holds it.
    SendPen(rig.view, QEvent::TabletMove, points[2], 0.7f, Qt::LeftButton, time += 1);
    EXPECT_EQ(rig.body().counters().screenUpdates, updates);
    QCoreApplication::sendPostedEvents();
    EXPECT_GT(rig.body().counters().screenUpdates, updates);
    SendPen(rig.view, QEvent::TabletRelease, points[3], 0, Qt::NoButton, time += 1000);

    ASSERT_EQ(page->GetObjectCount(true), 1);
    auto* stroke = static_cast<Orvi::ObjectStroke*>(page->GetObject(0));
    ASSERT_EQ(stroke->GetPointCount(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(stroke->GetPoint()[i].x, points[i].x() - 100, 1e-3);
        EXPECT_NEAR(stroke->GetPoint()[i].y, points[i].y(), 1e-3);
    }
    EXPECT_NEAR(stroke->GetPressure()[2], 0.7f, 1e-5);
}

// The window shows ink up to the newest sample while the pen's own drawing lags behind it; the
// tail is the window's only: once the stroke ends, the window is what the page composes.
TEST(OrviViewPenTail, TheWindowShowsInkAtTheNewestSampleAndNothingOnceTheStrokeEnds) {
    ViewRig rig(QRect(0, 0, 600, 300));
    rig.pens.PutBuiltPen("OrviInkPen");
    Orvi::PageDoc* page = rig.note.page;
    ASSERT_TRUE(rig.view.SetPageDoc(page, true));
    rig.parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&rig.parent));
    rig.view.SetToolTypeAction(2, Orvi::Canvas::ACTION_STROKE);
    Orvi::OrviSettingPenInfo info = rig.view.GetPenSettingInfo();
    ASSERT_TRUE(info.name->Set("InkPen"));
    info.size = kPenSize;
    info.color = int(0xFF203080u);
    rig.view.SetPenSettingInfo(info);
    rig.body().ScreenUpdate(nullptr, true);
    const QImage before = rig.body().backBuffer().copy();
    auto drawnAt = [&](QPointF window) {
        Orvi::Canvas::FrameLock lock(*rig.body().canvas());
        const Orvi::Bitmap* drawing = rig.body().canvasBitmap();
        const int x = int(window.x()) - 100, y = int(window.y());
        uint32_t word;
        std::memcpy(&word, drawing->GetBuffer() + size_t(y) * drawing->GetRowBytes() + x * 4, 4);
        return word != 0;
    };

    quint64 time = 70000;
    SendPen(rig.view, QEvent::TabletPress, {150.5, 120.5}, 0.5, Qt::LeftButton, time);
    int ahead = 0;
    for (int i = 1; i <= 30; ++i) {
        // A slow hand: a pixel a sample.
        const QPointF at(150.5 + i, 120.5 + 0.2 * i);
        SendPen(rig.view, QEvent::TabletMove, at, 0.5, Qt::LeftButton, time += 1000);
        const QImage& now = rig.body().backBuffer();
        EXPECT_NE(now.pixel(int(at.x()), int(at.y())), before.pixel(int(at.x()), int(at.y())))
            << "sample " << i;
        if (!drawnAt(at)) ++ahead;
    }
    // The pen itself had not reached most samples when they came.
    EXPECT_GT(ahead, 15);
    SendPen(rig.view, QEvent::TabletRelease, {181.5, 126.5}, 0, Qt::NoButton, time += 1000);
    ASSERT_EQ(page->GetObjectCount(true), 1);
    const QImage ended = rig.body().backBuffer().copy();
    rig.body().ScreenUpdate(nullptr, true);
    EXPECT_EQ(ended, rig.body().backBuffer());
}

// The view over its first page, shown, the tool type drawing strokes with the ink pen, the page
// at the window's top left at ratio 1.
void ShowForStrokes(ViewRig& rig, int toolType) {
    rig.pens.PutBuiltPen("OrviInkPen");
    ASSERT_TRUE(rig.view.SetPageDoc(rig.note.page, true));
    rig.parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&rig.parent));
    rig.view.SetToolTypeAction(toolType, Orvi::Canvas::ACTION_STROKE);
    Orvi::OrviSettingPenInfo info = rig.view.GetPenSettingInfo();
    ASSERT_TRUE(info.name->Set("InkPen"));
    info.size = kPenSize;
    rig.view.SetPenSettingInfo(info);
    ASSERT_FLOAT_EQ(rig.body().layout().frameStartX, 0);
    ASSERT_FLOAT_EQ(rig.body().layout().ratio, 1);
}

// A stroke still being drawn when the window lost the focus and hid: it stays on the page as one
// undo step ended at its last point, between the strokes before and after; with the pen and with
// the mouse.
TEST(OrviViewStrokeOpen, AStrokeOpenWhenTheWindowHidesIsKeptAsOneUndoStep) {
    for (const bool pen : {true, false}) {
        SCOPED_TRACE(pen ? "pen" : "mouse");
        ViewRig rig(QRect(0, 0, 400, 400), true, QSize(400, 400));
        ASSERT_NO_FATAL_FAILURE(ShowForStrokes(rig, pen ? 2 : 3));
        Orvi::PageDoc* page = rig.note.page;

        quint64 time = 100000;
        auto mouse = [&](QEvent::Type type, QPointF at, Qt::MouseButtons held) {
            const Qt::MouseButton button =
                type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
            QMouseEvent e(type, at, rig.view.mapToGlobal(at), button, held, Qt::NoModifier);
            QCoreApplication::sendEvent(&rig.view, &e);
        };
        // A press at (20, y) and ten moves to (320, y), far enough apart that none is thinned.
        auto strokeAt = [&](double y, bool release) {
            for (int i = 0; i <= 10; ++i) {
                const QPointF at(20.0 + 30 * i, y);
                if (pen)
                    SendPen(rig.view, i == 0 ? QEvent::TabletPress : QEvent::TabletMove, at, 0.5,
                            Qt::LeftButton, time += 1000);
                else
                    mouse(i == 0 ? QEvent::MouseButtonPress : QEvent::MouseMove, at,
                          Qt::LeftButton);
            }
            if (!release) return;
            if (pen)
                SendPen(rig.view, QEvent::TabletRelease, {320, y}, 0, Qt::NoButton, time += 1000);
            else
                mouse(QEvent::MouseButtonRelease, {320, y}, Qt::NoButton);
        };
        strokeAt(260, true);
        ASSERT_EQ(page->GetObjectCount(true), 1);

        strokeAt(300, false);
        QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QCoreApplication::sendEvent(&rig.view, &out);
        rig.parent.hide();
        QCoreApplication::processEvents();
        // The hidden window's stroke ended there.
        EXPECT_EQ(page->GetObjectCount(true), 2);
        rig.parent.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&rig.parent));
        strokeAt(340, true);

        ASSERT_EQ(page->GetObjectCount(true), 3);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            ASSERT_EQ(page->GetObject(i)->GetType(), Orvi::ObjectBase::TYPE_STROKE);
            const auto* stroke = static_cast<Orvi::ObjectStroke*>(page->GetObject(i));
            ASSERT_GE(stroke->GetPointCount(), 2);
            const float y = 260.0f + 40 * i;
            EXPECT_NEAR(stroke->GetPoint()[0].x, 20, 1e-3);
            EXPECT_NEAR(stroke->GetPoint()[0].y, y, 1e-3);
            const PointF last = stroke->GetPoint()[stroke->GetPointCount() - 1];
            EXPECT_NEAR(last.x, 320, 1e-3);
            EXPECT_NEAR(last.y, y, 1e-3);
        }
        // Each stroke is one undo step.
        for (int left : {2, 1, 0}) {
            ASSERT_TRUE(page->IsUndoable());
            page->Undo();
            EXPECT_EQ(page->GetObjectCount(true), left);
        }
    }
}

// A stroke still being drawn when its window is minimised, or when the program loses the focus:
// it ends there, as one stroke of the page ended at its last point.
TEST(OrviViewStrokeOpen, AStrokeOpenWhenTheWindowIsMinimisedEndsThere) {
    for (const bool pen : {true, false}) {
        SCOPED_TRACE(pen ? "pen" : "mouse");
        ViewRig rig(QRect(0, 0, 400, 400), true, QSize(400, 400));
        ASSERT_NO_FATAL_FAILURE(ShowForStrokes(rig, pen ? 2 : 3));
        Orvi::PageDoc* page = rig.note.page;
        quint64 time = 100000;
        for (int i = 0; i <= 10; ++i) {
            const QPointF at(20.0 + 30 * i, 200);
            if (pen) {
                SendPen(rig.view, i == 0 ? QEvent::TabletPress : QEvent::TabletMove, at, 0.5,
                        Qt::LeftButton, time += 1000);
            } else {
                QMouseEvent e(i == 0 ? QEvent::MouseButtonPress : QEvent::MouseMove, at,
                              rig.view.mapToGlobal(at), i == 0 ? Qt::LeftButton : Qt::NoButton,
                              Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(&rig.view, &e);
            }
        }
        ASSERT_EQ(page->GetObjectCount(true), 0);
        rig.parent.setWindowState(Qt::WindowMinimized);
        QCoreApplication::processEvents();
        ASSERT_EQ(page->GetObjectCount(true), 1);
        const auto* stroke = static_cast<Orvi::ObjectStroke*>(page->GetObject(0));
        const PointF last = stroke->GetPoint()[stroke->GetPointCount() - 1];
        EXPECT_NEAR(last.x, 320, 1e-3);
        EXPECT_NEAR(last.y, 200, 1e-3);
        // A release that comes later is no stroke of its own.
        if (pen)
            SendPen(rig.view, QEvent::TabletRelease, {320, 200}, 0, Qt::NoButton, time += 1000);
        EXPECT_EQ(page->GetObjectCount(true), 1);
    }
}

// A press that comes while a stroke is open (its release was lost on the way): the open stroke
// ends at its last point and the press begins a stroke of its own.
TEST(OrviViewStrokeOpen, APressWhileAStrokeIsOpenEndsThatStrokeFirst) {
    ViewRig rig(QRect(0, 0, 400, 400), true, QSize(400, 400));
    ASSERT_NO_FATAL_FAILURE(ShowForStrokes(rig, 2));
    Orvi::PageDoc* page = rig.note.page;
    quint64 time = 100000;
    SendPen(rig.view, QEvent::TabletPress, {20, 100}, 0.5, Qt::LeftButton, time += 1000);
    SendPen(rig.view, QEvent::TabletMove, {200, 100}, 0.5, Qt::LeftButton, time += 1000);
    SendPen(rig.view, QEvent::TabletPress, {20, 200}, 0.5, Qt::LeftButton, time += 1000);
    SendPen(rig.view, QEvent::TabletMove, {200, 200}, 0.5, Qt::LeftButton, time += 1000);
    SendPen(rig.view, QEvent::TabletRelease, {200, 200}, 0, Qt::NoButton, time += 1000);
    ASSERT_EQ(page->GetObjectCount(true), 2);
    for (int i = 0; i < 2; ++i) {
        const auto* stroke = static_cast<Orvi::ObjectStroke*>(page->GetObject(i));
        const PointF last = stroke->GetPoint()[stroke->GetPointCount() - 1];
        EXPECT_NEAR(last.x, 200, 1e-3) << i;
        EXPECT_NEAR(last.y, 100 + 100 * i, 1e-3) << i;
    }
}

const StreamCase kStreams[] = {{"Hz240", 4}, {"Hz480", 2}, {"Hz120", 8}};

INSTANTIATE_TEST_SUITE_P(Streams, OrviViewPenStream, ::testing::ValuesIn(kStreams),
                         [](const ::testing::TestParamInfo<StreamCase>& info) {
                             return std::string(info.param.name);
                         });

INSTANTIATE_TEST_SUITE_P(Pens, OrviViewPenStroke, ::testing::ValuesIn(kPens),
                         [](const ::testing::TestParamInfo<PenCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace view_pen_stroke
