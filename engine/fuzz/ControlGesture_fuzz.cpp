// On-canvas controls over page objects driven by a touch script. The first byte's top bit picks
// the control.
//
// Clear: one control without a window. [u8 object count - 1 (mod 3)], per object
// [f32 left, top, right, bottom, rotation][u8 flags: bit 0 rotatable, 1 free to leave the page,
// 2 flippable, 3 fixed in place, 4-5 resize option][u16 record size][object record, the common
// block of a page file, framed as the object record target frames it], then the host's view
// [f32 pan x, pan y, ratio, frame left, top, right, bottom][u8 style], then steps of
// [u8 op][f32 x][f32 y] until the input ends. Ops 0, 1, 2 and 5 are touch actions at (x, y)
// (5: another finger went down); 3 sets the host's ratio to x; 4 refits the control; 6 writes
// back without checks; 7 calls the size-change hook; 8 closes.
//
// Set: a list control in a window, painted into a picture after every step. [u8 object count - 1
// (mod 4)], per object [u8 kind: even an image, odd a stroke][u8 points: 1, 2, 3, 101 or 65,535]
// [u8 pen][u8 size: 0, -1, NaN, 1e30 or the next float][f32 size][f32 x, y, step][f32 rotation]
// [u8 flags as above], the host's view as above, then up to 24 steps of [u8 op][f32 x][f32 y]:
// the ops above, 9 group on or off (x > 0), 10 zoom, 11 the group object's own SetRect to
// (x, y, x + 100, y + 50), 12 its SetRotation to x, 13 the highlight of a stroke of the step's
// size drawn on its own.
//
// Whatever the control writes into an object is finite, and angles stay within (-360, 360).
#include <cairo.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

#include "OrviControlBase/ControlHighlight.h"
#include "orvi/ByteReader.h"
#include "orvi/MotionEvent.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectStroke.h"
#include "orvi/OrviControlBase.h"
#include "orvi/OrviControlList.h"
#include "orvi/String.h"

namespace {

class FuzzObject : public Orvi::ObjectBase {
public:
    bool Construct() { return ObjectBase::Construct(TYPE_IMAGE); }
};

class FuzzHost : public Orvi::OrviControlBase::ActionEventListener {
public:
    void OnMenuSelected(Orvi::ObjectList*, int) override {}
    void OnClosed(Orvi::ObjectList*) override {}
    void OnObjectChanged(Orvi::ObjectList*) override {}
    void OnVisibleUpdated(Orvi::ObjectList*, bool) override {}
    void OnRectChanged(const Orvi::RectF*, const Orvi::ObjectBase*) override {}
    void OnRotationChanged(float degrees, const Orvi::ObjectBase*) override {
        if (!(degrees > -360 && degrees < 360)) std::abort();
    }
    void OnRequestCoordinateInfo(Orvi::OrviControlBase::CoordinateInfo* info) override {
        *info = answer;
    }
    Orvi::Bitmap* OnRequestViewCapture() override { return nullptr; }
    void OnRequestScroll(float dx, float dy) override {
        if (!std::isfinite(dx) || !std::isfinite(dy)) std::abort();
    }
    Orvi::OrviControlBase::CoordinateInfo answer;
};

// Opens the protected write-back to the script.
class FuzzControl : public Orvi::OrviControlBase {
public:
    FuzzControl() : OrviControlBase(nullptr) {}
    using OrviControlBase::applyChange;
    using OrviControlBase::Fit;
};

// The script's hold on its objects, given back through the registry like the control's: the
// last holder deletes the object.
struct GiveBack {
    void operator()(Orvi::ObjectBase* o) const {
        if (o && !o->ReleaseInstance()) delete o;
    }
};

struct Seen {
    Orvi::RectF rect;
    float rotation;
};

bool SameBits(float a, float b) {
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

// A value the control wrote (it differs from what the object held) must be a sound one.
void CheckObject(const Orvi::ObjectBase& o, const Seen& before) {
    const Orvi::RectF r = o.GetRect();
    const bool rectChanged =
        !SameBits(r.left, before.rect.left) || !SameBits(r.top, before.rect.top) ||
        !SameBits(r.right, before.rect.right) || !SameBits(r.bottom, before.rect.bottom);
    if (rectChanged && !(std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.right) &&
                         std::isfinite(r.bottom)))
        std::abort();
    const float a = o.GetRotation();
    if (!SameBits(a, before.rotation) && !(a > -360 && a < 360)) std::abort();
}

void RunSingleControl(Orvi::ByteReader& in, uint8_t count) {
    std::vector<std::unique_ptr<FuzzObject, GiveBack>> objects;
    for (int i = 0; i <= count % 3; ++i) {
        std::unique_ptr<FuzzObject, GiveBack> o(new FuzzObject());
        if (!o->Construct() || !o->BindInstance()) std::abort();
        float l = 0, t = 0, r = 0, b = 0, rotation = 0;
        uint8_t flags = 0;
        uint16_t recordSize = 0;
        in.f32(l), in.f32(t), in.f32(r), in.f32(b), in.f32(rotation), in.u8(flags);
        in.u16(recordSize);
        const uint8_t* record = nullptr;
        if (recordSize > 0 && in.view(record, recordSize))
            o->ApplyBinary(record, Orvi::ObjectBase::FORMAT_VERSION, recordSize, 1.0f, 0, 800, 600);
        if ((flags & 0x80) == 0) {
            o->SetRect({l, t, r, b}, false);
            o->SetRotation(rotation);
        }
        o->SetRotable(flags & 1);
        o->SetOutOfCanvasEnabled(flags & 2);
        o->SetFlipEnabled(flags & 4);
        o->SetMovable(!(flags & 8));
        o->SetResizeOption(static_cast<Orvi::ObjectBase::ResizeOption>((flags >> 4) & 3));
        objects.push_back(std::move(o));
    }

    FuzzHost host;
    in.f32(host.answer.panX), in.f32(host.answer.panY), in.f32(host.answer.ratio);
    in.f32(host.answer.frame.left), in.f32(host.answer.frame.top);
    in.f32(host.answer.frame.right), in.f32(host.answer.frame.bottom);
    uint8_t style = 0;
    in.u8(style);

    std::vector<Seen> before;
    for (const auto& o : objects) before.push_back({o->GetRect(), o->GetRotation()});

    auto control = std::make_unique<FuzzControl>();
    if (!control->Construct()) std::abort();
    control->SetListener(&host);
    control->SetStyle(style % 3);
    Orvi::ObjectList list;
    if (!list.Construct()) std::abort();
    for (const auto& o : objects) list.Add(o.get());
    control->SetObjectList(&list);
    control->SetMaxMinResizeRect(800, 600);
    control->UpdateRectList();

    for (int step = 0; step < 256 && in.remaining() > 0; ++step) {
        uint8_t op = 0;
        float x = 0, y = 0;
        if (!in.u8(op)) break;
        in.f32(x), in.f32(y);
        switch (op % 9) {
            case 3:
                host.answer.ratio = x;
                break;
            case 4:
                control->Fit();
                break;
            case 6:
                control->applyChange();
                break;
            case 7:
                control->OnSizeChanged(1, 2, 3, 4);
                break;
            case 8:
                control->Close();
                break;
            default: {
                Orvi::MotionEvent* event = Orvi::MotionEvent::Obtain(op % 9, x, y, 1);
                if (!event) std::abort();
                control->OnTouchEvent(event);
                Orvi::MotionEvent::Release(event);
                break;
            }
        }
        for (size_t i = 0; i < objects.size(); ++i) CheckObject(*objects[i], before[i]);
        const Orvi::RectF r = control->GetRect();
        (void)r;
    }
}

// The window the list control draws for; made once (widgets need the application).
QWidget* FuzzWindow() {
    static QWidget* window = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "ControlGesture_fuzz";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
        auto* w = new QWidget();
        w->resize(400, 300);
        return w;
    }();
    return window;
}

constexpr const char* kFuzzPens[] = {
    "com.velmora.mobile.sdk.pen.pen.preload.Pencil",
    "com.velmora.mobile.sdk.pen.pen.preload.Marker",
    "com.velmora.mobile.sdk.pen.pen.preload.ChineseBrush",
    "com.velmora.mobile.sdk.pen.pen.preload.Brush",
    "com.velmora.mobile.sdk.pen.pen.preload.InkPen",
    "com.velmora.mobile.sdk.pen.pen.preload.Beautify",
};
constexpr int kFuzzPointCounts[] = {1, 2, 3, 101, 65535};

float PenSize(uint8_t choice, float given) {
    switch (choice % 5) {
        case 0:
            return 0;
        case 1:
            return -1;
        case 2:
            return std::numeric_limits<float>::quiet_NaN();
        case 3:
            return 1e30f;
        default:
            return given;
    }
}

std::vector<Orvi::PointF> FuzzPoints(int count, float x, float y, float step) {
    std::vector<Orvi::PointF> points(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        points[static_cast<size_t>(i)] = {x + step * static_cast<float>(i % 97),
                                          y + step * static_cast<float>((i * 7) % 13)};
    return points;
}

class FuzzList : public Orvi::OrviControlList {
public:
    FuzzList() : OrviControlList(nullptr) {}
};

void RunListControl(Orvi::ByteReader& in, uint8_t count) {
    QWidget* window = FuzzWindow();
    std::vector<std::unique_ptr<Orvi::ObjectBase, GiveBack>> objects;
    std::vector<float> sizes;
    for (int i = 0; i <= count % 4; ++i) {
        uint8_t kind = 0, pointChoice = 0, pen = 0, sizeChoice = 0, flags = 0;
        float given = 0, x = 0, y = 0, step = 0, rotation = 0;
        in.u8(kind), in.u8(pointChoice), in.u8(pen), in.u8(sizeChoice), in.f32(given);
        in.f32(x), in.f32(y), in.f32(step), in.f32(rotation), in.u8(flags);
        const float size = PenSize(sizeChoice, given);
        sizes.push_back(size);
        std::unique_ptr<Orvi::ObjectBase, GiveBack> o;
        if (kind % 2) {
            const int n = kFuzzPointCounts[pointChoice % 5];
            const std::vector<Orvi::PointF> points = FuzzPoints(n, x, y, step);
            std::vector<float> pressures(points.size(), 1.0f);
            std::vector<int32_t> times(points.size(), 0);
            Orvi::String name;
            if (!name.Construct(kFuzzPens[pen % 6])) std::abort();
            auto* stroke = new Orvi::ObjectStroke();
            if (!stroke->Construct(&name, points.data(), pressures.data(), times.data(), n))
                std::abort();
            stroke->SetCurveEnabled(flags & 0x40);
            stroke->SetPenSize(size);  // refuses what no stroke may have
            o.reset(stroke);
        } else {
            auto* image = new Orvi::ObjectImage();
            if (!image->Construct()) std::abort();
            image->SetRect({x, y, x + step, y + step}, false);
            o.reset(image);
        }
        if (!o->BindInstance()) std::abort();
        o->SetRotation(rotation);
        o->SetRotable(flags & 1);
        o->SetOutOfCanvasEnabled(flags & 2);
        o->SetFlipEnabled(flags & 4);
        o->SetMovable(!(flags & 8));
        o->SetResizeOption(static_cast<Orvi::ObjectBase::ResizeOption>((flags >> 4) & 3));
        objects.push_back(std::move(o));
    }

    FuzzHost host;
    in.f32(host.answer.panX), in.f32(host.answer.panY), in.f32(host.answer.ratio);
    in.f32(host.answer.frame.left), in.f32(host.answer.frame.top);
    in.f32(host.answer.frame.right), in.f32(host.answer.frame.bottom);
    uint8_t style = 0;
    in.u8(style);

    std::vector<Seen> before;
    for (const auto& o : objects) before.push_back({o->GetRect(), o->GetRotation()});

    auto control = std::make_unique<FuzzList>();
    if (!control->Construct()) std::abort();
    control->SetListener(&host);
    control->SetParentWnd(window);
    control->SetStyle(style % 3);
    control->SetDimEnabled(style & 4);
    Orvi::ObjectList list;
    if (!list.Construct()) std::abort();
    for (const auto& o : objects) list.Add(o.get());
    control->SetControlObject(&list);
    control->SetMaxMinResizeRect(800, 600);
    control->UpdateRectList();

    QImage picture(400, 300, QImage::Format_ARGB32_Premultiplied);
    for (int step = 0; step < 24 && in.remaining() > 0; ++step) {
        uint8_t op = 0;
        float x = 0, y = 0;
        if (!in.u8(op)) break;
        in.f32(x), in.f32(y);
        Orvi::ObjectList* listed = control->GetControlObject();
        Orvi::ObjectBase* first = listed && listed->GetCount() > 0 ? listed->Get(0) : nullptr;
        // Ops 11 and 12 reach the group object only, never a selected object itself.
        for (const auto& o : objects)
            if (o.get() == first) first = nullptr;
        switch (op % 14) {
            case 3:
                host.answer.ratio = x;
                break;
            case 4:
                control->UpdateRectList();
                break;
            case 6:
            case 7:
                control->OnSizeChanged(1, 2, 3, 4);
                break;
            case 8:
                control->Close();
                break;
            case 9:
                control->SetGroup(x > 0);
                break;
            case 10:
                control->OnZoom();
                break;
            case 11:
                if (first) first->SetRect({x, y, x + 100, y + 50}, false);
                break;
            case 12:
                if (first) first->SetRotation(x);
                break;
            case 13: {
                // The highlight of a stroke of any size, as a page file could give it; the
                // size is picked by y's whole part (the first for NaN or a y too large for an int).
                const int pick = std::fabs(y) < 1e9f ? static_cast<int>(y) & 3 : 0;
                const std::vector<Orvi::PointF> points =
                    FuzzPoints(kFuzzPointCounts[pick], 10, 10, 3);
                Orvi::String name;
                if (!name.Construct(kFuzzPens[op % 6])) std::abort();
                Orvi::ControlHighlight::Outline outline;
                Orvi::ControlCoordinateInfo info;
                if (Orvi::ControlHighlight::BuildOutline(&name, points.data(),
                                                         static_cast<int>(points.size()),
                                                         PenSize(op, x), true, info, &outline)) {
                    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 64);
                    cairo_t* cr = cairo_create(s);
                    Orvi::ControlHighlight::StrokeOutline(cr, outline);
                    cairo_destroy(cr);
                    cairo_surface_destroy(s);
                }
                break;
            }
            default: {
                Orvi::MotionEvent* event = Orvi::MotionEvent::Obtain(op % 6, x, y, 1);
                if (!event) std::abort();
                control->OnTouchEvent(event);
                Orvi::MotionEvent::Release(event);
                break;
            }
        }
        for (size_t i = 0; i < objects.size(); ++i) CheckObject(*objects[i], before[i]);
        for (size_t i = 0; i < objects.size(); ++i)
            before[i] = {objects[i]->GetRect(), objects[i]->GetRotation()};
        picture.fill(Qt::white);
        QPainter painter(&picture);
        control->OnDraw(&painter);
        painter.end();
        const Orvi::RectF r = control->GetRect();
        (void)r;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Orvi::ByteReader in(data, size);
    uint8_t count = 0;
    in.u8(count);
    if (count & 0x80)
        RunListControl(in, count);
    else
        RunSingleControl(in, count);
    return 0;
}
