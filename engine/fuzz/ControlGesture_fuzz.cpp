// An on-canvas control over page objects driven by a touch script, without a window. The input:
// [u8 object count - 1 (mod 3)], per object [f32 left, top, right, bottom, rotation][u8 flags:
// bit 0 rotatable, 1 free to leave the page, 2 flippable, 3 fixed in place, 4-5 resize option]
// [u16 record size][object record, the common block of a page file, framed as the object record
// target frames it], then the host's view [f32 pan x, pan y, ratio, frame left, top, right,
// bottom][u8 style], then steps of [u8 op][f32 x][f32 y] until the input ends. Ops 0, 1, 2 and 5
// are touch actions at (x, y) (5: another finger went down); 3 sets the host's ratio to x; 4
// refits the control; 6 writes back without checks; 7 calls the size-change hook; 8 closes.
// Whatever the control writes into an object is finite, and angles stay within (-360, 360).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "orvi/ByteReader.h"
#include "orvi/MotionEvent.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectList.h"
#include "orvi/OrviControlBase.h"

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
    void operator()(FuzzObject* o) const {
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Orvi::ByteReader in(data, size);
    uint8_t count = 0;
    in.u8(count);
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
    return 0;
}
