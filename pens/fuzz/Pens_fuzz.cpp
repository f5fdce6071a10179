// Strokes from untrusted bytes for every pen on a 256 x 256 bitmap: the bytes give the pen (the
// flag byte's top three bits: 0 ink pen, 1 pencil, 2 Chinese brush, 3 brush, 4 magic pen, larger
// numbers wrapping round), its size, colour, curve flag,
// tool type and source, for the magic pen one more byte for its spare bitmap (even: the
// bitmap's size, odd: another size), and a run of points (exact quarter pixels or
// raw floats: huge, non-finite, negative pressures). The points are drawn as a sequence of
// down, move, up and other events, then replayed as one stored stroke with curves on and off.
// Nothing may crash, the bitmap's memory is all the pen may touch, and each input stays cheap
// whatever the sizes and distances.
#include <cstdint>
#include <memory>
#include <vector>

#include "OrviBrushSkia.h"
#include "OrviChineseBrushSkia.h"
#include "OrviInkPenSkia.h"
#include "OrviMagicPenSkia.h"
#include "OrviPencilSkia.h"
#include "orvi/Bitmap.h"
#include "orvi/ByteReader.h"
#include "orvi/PenEvent.h"
#include "orvi/String.h"

namespace {

constexpr int kSide = 256;
constexpr size_t kMaxPoints = 1024;

struct Point {
    float x, y, pressure;
    uint8_t action;   // 0 down, 1 up, 2 move, 3 other
    uint8_t history;  // samples of the event before its own
};

std::unique_ptr<Orvi::PenEvent> MakeEvent(int action, const Point* points, size_t count, int tool,
                                          int source) {
    auto e = std::make_unique<Orvi::PenEvent>();
    const Point& own = points[count - 1];
    e->Construct(action, tool, 0, 0, own.x, own.y, own.x, own.y, own.pressure, 0, 0);
    e->setSource(source);
    for (size_t i = 0; i + 1 < count; ++i)
        e->addBatch(0, points[i].x, points[i].y, points[i].pressure, 0, 0);
    return e;
}

// The pens in the order the flag byte numbers them.
using MakePen = std::unique_ptr<Orvi::Pen> (*)();
template <class Renderer>
std::unique_ptr<Orvi::Pen> Make() {
    return std::make_unique<Renderer>();
}
constexpr size_t kMagicPen = 4;
const MakePen kPens[] = {
    Make<Orvi::InkPenSkia>, Make<Orvi::PencilSkia>,   Make<Orvi::ChineseBrushSkia>,
    Make<Orvi::BrushSkia>,  Make<Orvi::MagicPenSkia>,
};

}  // namespace

// The pens' rasteriser allocates and frees megabytes per input. Under AddressSanitizer's default
// 256 MB quarantine each allocation then lands on memory not touched for many inputs, which
// doubles the time per input; 16 MB still holds every freed block through more than one input.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=16";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A read past the end leaves its value 0 and ends the input.
    Orvi::ByteReader in(data, size);
    uint8_t flags = 0;
    float penSize = 0;
    uint32_t color = 0;
    in.u8(flags);
    in.f32(penSize);
    in.u32(color);
    const bool curve = flags & 1;
    const int tool = (flags >> 1) % 5;
    const int source =
        flags & 0x10 ? Orvi::PenEvent::SOURCE_TOUCHSCREEN : Orvi::PenEvent::SOURCE_ORVI;
    constexpr size_t kPenCount = sizeof kPens / sizeof kPens[0];
    const size_t which = (flags >> 5) % kPenCount;
    // The magic pen's spare bitmap: the target's size, or another one.
    int spareWidth = 0, spareHeight = 0;
    if (which == kMagicPen) {
        uint8_t spare = 0;
        in.u8(spare);
        spareWidth = spare & 1 ? 1 + ((spare >> 1) & 7) * 70 : kSide;
        spareHeight = spare & 1 ? 1 + ((spare >> 4) & 7) * 70 : kSide;
    }

    std::vector<Point> points;
    while (in.remaining() > 0 && points.size() < kMaxPoints) {
        uint8_t kind = 0;
        in.u8(kind);
        Point p{};
        if (kind & 0x80) {
            in.f32(p.x);
            in.f32(p.y);
            in.f32(p.pressure);
        } else {
            int16_t x = 0, y = 0;
            uint8_t pressure = 0;
            in.i16(x);
            in.i16(y);
            in.u8(pressure);
            p.x = x / 4.0f;
            p.y = y / 4.0f;
            p.pressure = static_cast<int8_t>(pressure) / 100.0f;
        }
        p.action = kind & 3;
        p.history = (kind >> 2) & 3;
        points.push_back(p);
    }

    std::vector<uint32_t> pixels(size_t(kSide) * kSide, 0);
    Orvi::Bitmap bitmap;
    bitmap.Construct(reinterpret_cast<uint8_t*>(pixels.data()), kSide, kSide, kSide * 4,
                     Orvi::Bitmap::FORMAT_ARGB32, true, false);
    // The spare outlives the pen that borrows it.
    std::vector<uint32_t> sparePixels;
    std::unique_ptr<Orvi::Bitmap> spare;
    const std::unique_ptr<Orvi::Pen> made = kPens[which]();
    Orvi::Pen& pen = *made;
    pen.Construct();
    pen.SetBitmap(&bitmap);
    if (spareWidth > 0) {
        sparePixels.resize(size_t(spareWidth) * spareHeight);
        for (size_t k = 0; k < sparePixels.size(); ++k)
            sparePixels[k] = 0xFF000000u | uint32_t(k * 2654435761u >> 8);
        spare = std::make_unique<Orvi::Bitmap>();
        spare->Construct(reinterpret_cast<uint8_t*>(sparePixels.data()), spareWidth, spareHeight,
                         spareWidth * 4, Orvi::Bitmap::FORMAT_ARGB32, true, false);
        pen.SetBackgroundBitmap(spare.get());
    }
    pen.SetSize(penSize);
    pen.SetColor(int(color));
    pen.SetCurveEnabled(curve);

    // The live sequence: each point ends an event that carries the points before it as history.
    static const int kActions[4] = {Orvi::PenEvent::ACTION_DOWN, Orvi::PenEvent::ACTION_UP,
                                    Orvi::PenEvent::ACTION_MOVE, Orvi::PenEvent::ACTION_CANCEL};
    size_t i = 0;
    while (i < points.size()) {
        const size_t n = std::min<size_t>(points[i].history + 1, points.size() - i);
        auto e = MakeEvent(kActions[points[i + n - 1].action], &points[i], n, tool, source);
        Orvi::RectF dirty{};
        pen.Draw(e.get(), &dirty);
        i += n;
    }
    // The stored stroke, replayed both ways.
    if (!points.empty()) {
        for (bool c : {curve, !curve}) {
            pen.SetCurveEnabled(c);
            auto e = MakeEvent(Orvi::PenEvent::ACTION_UP, points.data(), points.size(), tool, 0);
            Orvi::RectF dirty{};
            pen.RedrawPen(e.get(), &dirty);
        }
        std::vector<Orvi::PointF> where;
        for (const Point& p : points) where.push_back({p.x, p.y});
        Orvi::String none;
        pen.GetStrokeRect(where.data(), nullptr, nullptr, int(where.size()), penSize, curve, none);
    }
    return 0;
}
