#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "FrameRecorder.h"
#include "OrviControlBase/ControlBaseImpl.h"
#include "kavel_test/Golden.h"
#include "kavel_test/HeldObject.h"
#include "orvi/List.h"
#include "orvi/MotionEvent.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectStroke.h"
#include "orvi/OrviControlBase.h"
#include "orvi/OrviControlStroke.h"
#include "orvi/String.h"

namespace {

using kavel_test::HeldObject;
using Orvi::ObjectBase;
using Orvi::ObjectImage;
using Orvi::ObjectList;
using Orvi::ObjectStroke;
using Orvi::OrviControlBase;
using Orvi::PointF;
using Orvi::RectF;

constexpr int kSceneWidth = 400;
constexpr int kSceneHeight = 300;

// A control whose gesture state the drawing tests set directly.
class DrawProbe : public OrviControlBase {
public:
    DrawProbe() : OrviControlBase(nullptr) {}
    using OrviControlBase::Draw4Points;
    using OrviControlBase::Draw8Points;
    using OrviControlBase::IsContained;
    using OrviControlBase::Rotate;
    void HoldZone(int zone, float angle) {
        mTouchState->index = 0;
        mTouchState->zone = zone;
        mRotateAngle = angle;
    }
    void Outlines(bool on) { SetObjectOutlineEnabled(on); }
    Orvi::ControlBaseImpl* Body() { return M; }
};

// A host with the page shown 1:1 over the whole scene.
class DrawHost : public OrviControlBase::ActionEventListener {
public:
    DrawHost() { answer.frame = {0, 0, kSceneWidth, kSceneHeight}; }
    void OnMenuSelected(ObjectList*, int) override {}
    void OnClosed(ObjectList*) override {}
    void OnObjectChanged(ObjectList*) override {}
    void OnVisibleUpdated(ObjectList*, bool) override {}
    void OnRectChanged(const RectF*, const ObjectBase*) override {}
    void OnRotationChanged(float, const ObjectBase*) override {}
    void OnRequestCoordinateInfo(OrviControlBase::CoordinateInfo* info) override { *info = answer; }
    Orvi::Bitmap* OnRequestViewCapture() override { return nullptr; }
    void OnRequestScroll(float, float) override {}
    OrviControlBase::CoordinateInfo answer;
};

// The canvas window the controls are drawn for, and the pictures they draw.
struct DrawScene {
    DrawScene() { parent.resize(kSceneWidth, kSceneHeight); }

    void Attach(OrviControlBase* control, const std::vector<ObjectBase*>& objects) {
        if (!control->GetObjectList() && control->GetStyle() == -1) {
            ASSERT_TRUE(control->Construct());
        }
        control->SetListener(&host);
        control->SetParentWnd(&parent);
        ObjectList list;
        ASSERT_TRUE(list.Construct());
        for (ObjectBase* o : objects) list.Add(o);
        control->SetObjectList(&list);
        control->UpdateRectList();
    }

    QImage Paint(OrviControlBase* control) {
        QImage image(kSceneWidth, kSceneHeight, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        control->OnDraw(&painter);
        painter.end();
        return image;
    }

    QWidget parent;
    DrawHost host;
};

kavel_test::Picture PictureOfImage(const QImage& image) {
    return kavel_test::PictureOf(image.constBits(), image.width(), image.height(),
                                 static_cast<int>(image.bytesPerLine()));
}

void ExpectControlGolden(const std::string& name, const QImage& image) {
    kavel_test::ExpectGolden(kavel_test::kGoldenDir, "libOrviengine_qt", "Control" + name,
                             PictureOfImage(image));
}

int DifferingPixels(const QImage& a, const QImage& b) {
    return kavel_test::Mismatches(PictureOfImage(a), PictureOfImage(b), nullptr, 0);
}

HeldObject<ObjectImage> DrawnImage(RectF rect, float rotation = 0) {
    auto* image = new ObjectImage();
    EXPECT_TRUE(image->Construct());
    EXPECT_TRUE(image->SetRect(rect, false));
    if (rotation != 0) {
        EXPECT_TRUE(image->SetRotation(rotation));
    }
    return kavel_test::Hold(image);
}

std::unique_ptr<Orvi::String> DrawName(const char* text) {
    auto s = std::make_unique<Orvi::String>();
    EXPECT_TRUE(s->Construct(text));
    return s;
}

HeldObject<ObjectStroke> DrawnStroke(const char* pen, const std::vector<PointF>& points,
                                     float size = 6) {
    auto name = DrawName(pen);
    std::vector<float> pressures(points.size(), 1.0f);
    std::vector<int32_t> times(points.size(), 0);
    auto* stroke = new ObjectStroke();
    EXPECT_TRUE(stroke->Construct(name.get(), points.data(), pressures.data(), times.data(),
                                  static_cast<int>(points.size())));
    stroke->SetCurveEnabled(true);
    stroke->SetPenSize(size);
    return kavel_test::Hold(stroke);
}

// A zigzag of count points from (x, y), 18 pixels apart.
std::vector<PointF> Zigzag(float x, float y, int count) {
    std::vector<PointF> points;
    for (int i = 0; i < count; ++i)
        points.push_back({x + 18.0f * i, y + (i % 2 ? 30.0f : 0.0f) + 2.0f * i});
    return points;
}

TEST(ControlDrawing, FrameAndHandlesUprightAndTurned) {
    for (float degrees : {0.0f, 30.0f}) {
        DrawScene scene;
        auto image = DrawnImage({120, 110, 280, 210}, degrees);
        DrawProbe control;
        scene.Attach(&control, {image.get()});
        ExpectControlGolden("Frame" + std::to_string(static_cast<int>(degrees)),
                            scene.Paint(&control));
    }
}

TEST(ControlDrawing, NarrowBordersShowSixHandlesWideOnesEight) {
    for (int width : {40, 41}) {
        DrawScene scene;
        auto image = DrawnImage({150, 100, 150.0f + width, 200});
        image->SetRotable(false);
        DrawProbe control;
        scene.Attach(&control, {image.get()});
        ExpectControlGolden("Border" + std::to_string(width), scene.Paint(&control));
    }
}

TEST(ControlDrawing, TheRotationLabelShowsTheAngleInRange) {
    DrawScene scene;
    auto image = DrawnImage({120, 110, 280, 210});
    DrawProbe control;
    scene.Attach(&control, {image.get()});
    control.HoldZone(0, -30);
    ExpectControlGolden("RotateLabel330", scene.Paint(&control));
}

TEST(ControlDrawing, AHandleDiscOutsideTheWindowIsLeftOutTheFrameKept) {
    DrawScene scene;
    auto near = DrawnImage({120, 10, 280, 110});
    DrawProbe control;
    scene.Attach(&control, {near.get()});
    const QImage top = scene.Paint(&control);
    ExpectControlGolden("HandleOutside", top);
    // The same object lower down shows its disc: the top picture lacks those pixels only.
    auto lower = DrawnImage({120, 110, 280, 210});
    DrawProbe other;
    scene.Attach(&other, {lower.get()});
    const QImage shown = scene.Paint(&other);
    EXPECT_NE(shown.pixel(200, 110 - 57), 0xFFFFFFFFu);  // the disc's middle
    EXPECT_EQ(top.pixel(200, 1), 0xFFFFFFFFu);
    EXPECT_NE(top.pixel(120, 10), 0xFFFFFFFFu);  // the frame's corner
}

TEST(ControlDrawing, FixedObjectsAndStyleTwoGetAThickFrameOutside) {
    DrawScene scene;
    auto fixed = DrawnImage({120, 110, 280, 210});
    fixed->SetResizeOption(ObjectBase::RESIZE_OPTION_DISABLE);
    fixed->SetRotable(false);
    DrawProbe control;
    scene.Attach(&control, {fixed.get()});
    const QImage option2 = scene.Paint(&control);
    ExpectControlGolden("Option2", option2);
    // 4 pixels wide, centred 3 outside the border: (117..123) horizontally at the left edge.
    EXPECT_EQ(option2.pixel(114, 160), 0xFFFFFFFFu);
    EXPECT_EQ(option2.pixel(115, 160), 0xFF048CFFu);
    EXPECT_EQ(option2.pixel(118, 160), 0xFF048CFFu);
    EXPECT_EQ(option2.pixel(119, 160), 0xFFFFFFFFu);

    auto free = DrawnImage({120, 110, 280, 210});
    DrawProbe styled;
    scene.Attach(&styled, {free.get()});
    styled.SetStyle(2);
    EXPECT_EQ(DifferingPixels(scene.Paint(&styled), option2), 0);
}

TEST(ControlDrawing, DraggingShowsTheNewPlaceAndDims) {
    DrawScene scene;
    auto image = DrawnImage({120, 110, 280, 210});
    DrawProbe control;
    scene.Attach(&control, {image.get()});
    control.SetDimEnabled(true);
    for (auto [action, x] : {std::pair{0, 200.0f}, {2, 230.0f}, {2, 240.0f}}) {
        Orvi::MotionEvent* e = Orvi::MotionEvent::Obtain(action, x, 160, 1);
        control.OnTouchEvent(e);
        Orvi::MotionEvent::Release(e);
    }
    ExpectControlGolden("Dragging", scene.Paint(&control));
}

TEST(ControlDrawing, StrokesAreHighlightedAlongTheirPaths) {
    struct {
        const char* name;
        const char* pen;
    } pens[] = {
        {"Pencil", "com.velmora.mobile.sdk.pen.pen.preload.Pencil"},
        {"Marker", "com.velmora.mobile.sdk.pen.pen.preload.Marker"},
        {"ChineseBrush", "com.velmora.mobile.sdk.pen.pen.preload.ChineseBrush"},
        {"InkPen", "com.velmora.mobile.sdk.pen.pen.preload.InkPen"},
    };
    for (const auto& p : pens) {
        SCOPED_TRACE(p.name);
        DrawScene scene;
        auto odd = DrawnStroke(p.pen, Zigzag(60, 60, 9));
        auto even = DrawnStroke(p.pen, Zigzag(60, 170, 10));
        DrawProbe control;
        scene.Attach(&control, {odd.get(), even.get()});
        control.SetStyle(1);  // no frames over the highlights
        ExpectControlGolden(std::string("Highlight") + p.name, scene.Paint(&control));
    }
    DrawScene scene;
    auto dot =
        DrawnStroke("com.velmora.mobile.sdk.pen.pen.preload.InkPen", {{100, 100}, {100, 100}}, 10);
    std::vector<PointF> many;
    for (int i = 0; i < 101; ++i)
        many.push_back({200.0f + i * 1.5f, 150.0f + 40 * std::sin(i / 8.0f)});
    auto polyline = DrawnStroke("com.velmora.mobile.sdk.pen.pen.preload.InkPen", many);
    DrawProbe control;
    scene.Attach(&control, {dot.get(), polyline.get()});
    control.SetStyle(1);
    ExpectControlGolden("HighlightRingAndPolyline", scene.Paint(&control));
}

// A control over obj draws exactly what a control over a plain image with the same rectangle,
// flags and angle draws: nothing but the frame.
void ExpectFrameOnly(const char* what, ObjectBase* object, bool outlines) {
    SCOPED_TRACE(what);
    DrawScene scene;
    DrawProbe control;
    scene.Attach(&control, {object});
    control.Outlines(outlines);
    auto twin = DrawnImage(object->GetRect(), object->GetRotation());
    twin->SetRotable(object->IsRotatable());
    twin->SetResizeOption(object->GetResizeOption());
    DrawProbe plain;
    scene.Attach(&plain, {twin.get()});
    EXPECT_EQ(DifferingPixels(scene.Paint(&control), scene.Paint(&plain)), 0);
}

TEST(ControlDrawing, NoHighlightForBeautifyOutlinesOffOrContainers) {
    auto beautify =
        DrawnStroke("com.velmora.mobile.sdk.pen.pen.preload.Beautify", Zigzag(60, 60, 9));
    ExpectFrameOnly("beautify", beautify.get(), true);
    auto ink = DrawnStroke("com.velmora.mobile.sdk.pen.pen.preload.InkPen", Zigzag(60, 60, 9));
    ExpectFrameOnly("outlines off", ink.get(), false);
    auto* container = new Orvi::ObjectContainer();
    ASSERT_TRUE(container->Construct());
    ASSERT_TRUE(container->SetRect({100, 100, 200, 180}, false));
    auto held = kavel_test::Hold(container);
    ExpectFrameOnly("container", held.get(), true);
    // A stroke of no width draws no highlight either.
    auto thin = DrawnStroke("com.velmora.mobile.sdk.pen.pen.preload.InkPen", Zigzag(60, 60, 9), 0);
    ExpectFrameOnly("pen size 0", thin.get(), true);
}

TEST(ControlDrawing, EachHandleIsThePicturesTopLeft34Pixels17UpAndLeft) {
    QImage picture(35, 35, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 35; ++y)
        for (int x = 0; x < 35; ++x) picture.setPixel(x, y, qRgba(x * 7, y * 7, 100, 255));
    DrawProbe control;
    ASSERT_TRUE(control.Construct());
    for (float width : {40.0f, 41.0f}) {
        QImage target(200, 200, QImage::Format_ARGB32_Premultiplied);
        target.fill(Qt::transparent);
        QPainter painter(&target);
        const RectF border{50, 60, 50 + width, 160};
        control.Draw8Points(&picture, &painter, &border);
        painter.end();
        const bool wide = width > 40;
        if (!wide) {
            // The top-left handle: picture pixel (i, j) at (50 - 17 + i, 60 - 17 + j), i, j < 34.
            for (int j = 0; j < 34; j += 11)
                for (int i = 0; i < 34; i += 11)
                    EXPECT_EQ(target.pixel(33 + i, 43 + j), picture.pixel(i, j)) << i << "," << j;
            EXPECT_EQ(qAlpha(target.pixel(32, 60)), 0);  // column -18 is left alone
            EXPECT_EQ(qAlpha(target.pixel(40, 42)), 0);  // so is row -18
            EXPECT_EQ(qAlpha(target.pixel(67, 60)), 0);  // and column +17
        }
        // The top centre handle only for borders wider than 40; the side centres (100 high).
        EXPECT_EQ(qAlpha(target.pixel(static_cast<int>(50 + width / 2 + 0.5f), 50)) != 0, wide)
            << width;
        EXPECT_NE(qAlpha(target.pixel(45, 110)), 0);
    }
    QImage target(200, 200, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    QPainter painter(&target);
    const RectF border{50, 60, 150, 160};
    control.Draw4Points(&picture, &painter, &border);
    painter.end();
    EXPECT_EQ(target.pixel(150 - 17, 160 - 17), picture.pixel(0, 0));
    EXPECT_EQ(qAlpha(target.pixel(100, 50)), 0);  // no centres
    EXPECT_EQ(qAlpha(target.pixel(45, 110)), 0);
}

TEST(ControlDrawing, ASecondRotateReplacesTheFirstOnTopOfThePaintsTransform) {
    DrawProbe control;
    ASSERT_TRUE(control.Construct());
    control.Body()->mBaseTransform = QTransform::fromTranslate(10, 20);
    QImage target(50, 50, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&target);
    PointF pivot{100, 100};
    control.Rotate(&painter, 30, &pivot);
    control.Rotate(&painter, 90, &pivot);
    const QTransform t = painter.worldTransform();
    // 90 degrees clockwise on screen about the pivot, then the paint's own shift.
    const QPointF right = t.map(QPointF(110, 100));
    EXPECT_NEAR(right.x(), 100 + 10, 1e-3);
    EXPECT_NEAR(right.y(), 110 + 20, 1e-3);
    const QPointF centre = t.map(QPointF(100, 100));
    EXPECT_NEAR(centre.x(), 110, 1e-3);
    EXPECT_NEAR(centre.y(), 120, 1e-3);
    // About a rectangle's centre.
    RectF rect{0, 0, 20, 40};
    control.Rotate(&painter, 180, &rect);
    const QPointF corner = painter.worldTransform().map(QPointF(0, 0));
    EXPECT_NEAR(corner.x(), 20 + 10, 1e-3);
    EXPECT_NEAR(corner.y(), 40 + 20, 1e-3);
    painter.end();
}

TEST(ControlDrawing, ContainedSkipsNullEntries) {
    DrawProbe control;
    Orvi::List points;
    ASSERT_TRUE(points.Construct());
    PointF a{1, 1};
    points.Add(static_cast<void*>(nullptr));
    points.Add(&a);
    EXPECT_TRUE(control.IsContained(&points, {1.00005f, 1}));
    EXPECT_FALSE(control.IsContained(&points, {1.001f, 1}));
    EXPECT_FALSE(control.IsContained(nullptr, {1, 1}));
}

TEST(ControlDrawing, NothingIsDrawnWithoutAParentWindow) {
    DrawScene scene;
    auto image = DrawnImage({120, 110, 280, 210});
    DrawProbe control;
    scene.Attach(&control, {image.get()});
    control.SetParentWnd(nullptr);
    QImage blank(kSceneWidth, kSceneHeight, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::white);
    EXPECT_EQ(DifferingPixels(scene.Paint(&control), blank), 0);
}

// The two kinds of frame an object far beyond the window gets.
const struct FrameCase {
    const char* what;
    bool fixed;
} kFarFrames[] = {{"thick frame of a fixed object", true}, {"frame with handles", false}};

void Fix(ObjectImage* o) {
    o->SetResizeOption(ObjectBase::RESIZE_OPTION_DISABLE);
    o->SetRotable(false);
}

// Paints control on a recording device and expects every rectangle and polygon painted to lie
// near the window; gives how many there were.
int ExpectShapesPaintedNearTheWindow(OrviControlBase* control) {
    engine_test::FrameRecorder device(kSceneWidth, kSceneHeight);
    {
        QPainter painter(&device);
        control->OnDraw(&painter);
    }
    const QRectF room(-20, -20, kSceneWidth + 40, kSceneHeight + 40);
    int shapes = 0;
    for (const auto& d : device.drawn) {
        if (d.picture) continue;
        ++shapes;
        const QRectF& r = d.onDevice;
        EXPECT_TRUE(room.contains(r.normalized()))
            << r.left() << ", " << r.top() << ", " << r.right() << ", " << r.bottom();
    }
    return shapes;
}

// The frame of an object whose edges lie far beyond the window (a page file may give any) is
// drawn only a little past the window's edges: Qt's raster fill took seconds over the whole
// frame at every paint. On the window it shows what a frame just past its edges shows.
TEST(ControlDrawing, AFrameFarBeyondTheWindowIsDrawnOnlyNearIt) {
    for (const FrameCase& c : kFarFrames) {
        SCOPED_TRACE(c.what);
        DrawScene scene;
        // Both centred left of the window, so that no handle falls on it.
        auto far = DrawnImage({-3.5e25f, 110, 2.5e25f, 210});
        auto near = DrawnImage({-1000, 110, kSceneWidth + 100, 210});
        if (c.fixed) {
            Fix(far.get());
            Fix(near.get());
        }
        ASSERT_EQ(far->GetRect().left, -3.5e25f);
        DrawProbe control;
        scene.Attach(&control, {far.get()});
        EXPECT_GT(ExpectShapesPaintedNearTheWindow(&control), 0);

        const QImage drawn = scene.Paint(&control);
        DrawProbe nearControl;
        scene.Attach(&nearControl, {near.get()});
        const QImage expected = scene.Paint(&nearControl);
        EXPECT_EQ(DifferingPixels(drawn, expected), 0);
        int inked = 0;  // the frame's top edge crosses the window's middle
        for (int y = 100; y < 116; ++y) inked += drawn.pixel(200, y) != 0xFFFFFFFFu;
        EXPECT_GT(inked, 0);
    }
}

// An object far from the origin turned about its own centre puts the window far out in the
// frame's turned coordinates, where they are too coarse to place an edge just past the window:
// its frame is cut on the window instead, so that what is painted stays near the window (Qt's
// raster fill took about a tenth of a second over each such frame at every paint, and inked much
// of the window). The frame encloses the window with its edges far beyond it: none of it shows.
TEST(ControlDrawing, ATurnedFrameFarFromTheOriginIsDrawnOnlyNearTheWindow) {
    for (const FrameCase& c : kFarFrames) {
        SCOPED_TRACE(c.what);
        DrawScene scene;
        auto far = DrawnImage({-1e25f, -1e25f, 3e25f, 3e25f}, 30);
        if (c.fixed) Fix(far.get());
        ASSERT_EQ(far->GetRotation(), 30);
        DrawProbe control;
        scene.Attach(&control, {far.get()});
        EXPECT_GT(ExpectShapesPaintedNearTheWindow(&control), 0);

        QImage blank(kSceneWidth, kSceneHeight, QImage::Format_ARGB32_Premultiplied);
        blank.fill(Qt::white);
        EXPECT_EQ(DifferingPixels(scene.Paint(&control), blank), 0);
    }
}

}  // namespace
