// Objects built from page-file bytes drawn into a 256 x 256 target at two offsets. The first two
// bytes are framed as the object-record target frames them: the format version, the page turn
// and the kind (bit 3 of the second byte: a stroke, bit 4: a text box, bit 5: an image, bit 6: a
// container). A stroke is drawn under its own pen name (a pen that is not there falls back to the
// ink pen), with each pen module the build made, and as an eraser stroke over a background.
// Whatever the object holds (NaN or huge coordinates, sizes, rotations, rectangles), drawing
// stays inside the target and allocates within the rendering bounds.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "Canvas/Drawing/CanvasDrawing.h"
#include "FuzzPens.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/Error.h"
#include "orvi/List.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectStroke.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/OrviPluginInfo.h"
#include "orvi/PluginManager.h"
#include "orvi/String.h"

namespace {

constexpr int kSide = 256;

const std::vector<std::unique_ptr<Orvi::String>>& AvailablePens() {
    return fuzz_pens::AvailablePens("ObjectDrawing");
}

Orvi::CanvasDrawing& Drawing() {
    static Orvi::CanvasDrawing* drawing = [] {
        AvailablePens();
        auto* d = new Orvi::CanvasDrawing();
        if (!d->Construct()) std::abort();
        std::vector<uint32_t> paper(kSide * kSide, 0xFF808080u);
        Orvi::Bitmap* background =
            Orvi::BitmapFactory::CreateBitmap(reinterpret_cast<const uint8_t*>(paper.data()), kSide,
                                              kSide, kSide * 4, Orvi::Bitmap::FORMAT_ARGB32, false);
        if (!background || !d->SetBackground(background)) std::abort();
        Orvi::BitmapFactory::DestroyBitmap(background);
        return d;
    }();
    return *drawing;
}

void DrawEverywhere(Orvi::ObjectBase* object) {
    static const Orvi::RectF kAreas[] = {{0, 0, kSide, kSide}, {-100.5f, 37.25f, 155.5f, 293.25f}};
    std::vector<uint32_t> pixels(kSide * kSide, 0xFFFFFFFFu);
    Orvi::Bitmap* target =
        Orvi::BitmapFactory::CreateBitmap(reinterpret_cast<const uint8_t*>(pixels.data()), kSide,
                                          kSide, kSide * 4, Orvi::Bitmap::FORMAT_ARGB32, true);
    if (!target) std::abort();
    for (const Orvi::RectF& area : kAreas) Drawing().DrawObject(target, object, &area, false);
    Orvi::BitmapFactory::DestroyBitmap(target);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6 || size > (1u << 20)) return 0;
    static const int kTurns[] = {0, 90, 180, 270, -90, -180, -270, 45};
    const int turn = kTurns[data[1] % 8];
    const uint8_t kind = data[1];
    const unsigned version = data[0] % 26;
    data += 2;
    size -= 2;
    const int n = static_cast<int>(size);
    if (kind & 0x08) {
        Orvi::ObjectStroke stroke;
        if (!stroke.Construct()) std::abort();
        if (!stroke.ApplyBinary(data, version, n, 1.0f, turn, 800, 600)) return 0;
        DrawEverywhere(&stroke);
        for (const auto& pen : AvailablePens()) {
            stroke.SetPenName(pen.get());
            DrawEverywhere(&stroke);
        }
        Orvi::String eraser;
        if (!eraser.Construct("Eraser")) std::abort();
        stroke.SetPenName(&eraser);
        DrawEverywhere(&stroke);
        return 0;
    }
    if (kind & 0x10) {
        Orvi::ObjectTextBox box;
        if (!box.Construct()) std::abort();
        if (!box.ApplyBinary(data, version, n, 1.0f, turn, 800, 600)) return 0;
        DrawEverywhere(&box);
        return 0;
    }
    const int type =
        (kind & 0x20) ? Orvi::ObjectBase::TYPE_IMAGE : Orvi::ObjectBase::TYPE_CONTAINER;
    std::unique_ptr<Orvi::ObjectBase> object(Orvi::ObjectFactory(type));
    if (!object) std::abort();
    if (!object->ApplyBinary(data, data[-2] % 20, n, 1.0f, turn, 800, 600)) return 0;
    DrawEverywhere(object.get());
    return 0;
}
