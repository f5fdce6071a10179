// Event sequences decoded from bytes drive the floating layer with the recording pen: any action
// and tool, coordinates, pressures and tilts that are not numbers, infinite or huge, times that
// go back, zoom and pan changes, the marks, clearing and detaching. Every stroke handed over
// keeps one pressure, time, tilt and orientation per point, all of them finite.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

#include "../tests/modules/RecordingPen.h"
#include "Canvas/FloatingLayer/FloatingLayer.h"
#include "Canvas/PenManager/PenManager.h"
#include "orvi/CanvasBitmap.h"
#include "orvi/Log.h"
#include "orvi/ObjectStroke.h"
#include "orvi/PenEvent.h"

namespace {

// Reads the input front to back; past its end every read answers 0.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool More() const { return m_pos < m_size; }
    uint8_t U8() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    uint32_t U32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(U8()) << (8 * i);
        return v;
    }
    // A value picked by a selector byte: the awkward ones, a small coordinate, or raw bits.
    float Value() {
        static constexpr float kSpecial[] = {
            std::numeric_limits<float>::quiet_NaN(),
            std::numeric_limits<float>::infinity(),
            -std::numeric_limits<float>::infinity(),
            1e30f,
            -1e30f,
            0.0f,
            -1.0f,
            2.0f,
            Orvi::ObjectStroke::NO_TILT,
            std::numeric_limits<float>::max(),
            std::numeric_limits<float>::denorm_min(),
        };
        constexpr uint8_t kSpecialCount = sizeof(kSpecial) / sizeof(kSpecial[0]);
        const uint8_t selector = U8();
        if (selector < kSpecialCount) return kSpecial[selector];
        if (selector < 200) return static_cast<float>(U8()) - 32.0f + (selector & 3) * 0.25f;
        if (selector < 230) return static_cast<float>(U8()) * 0.01f;
        const uint32_t bits = U32();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    // The next event time: a small step either way, or a jump of any size (wrapping round).
    int64_t NextTime(int64_t time) {
        const int8_t step = static_cast<int8_t>(U8());
        const uint64_t by = step == -128 ? static_cast<uint64_t>(U32()) << 31
                                         : static_cast<uint64_t>(static_cast<int64_t>(step));
        return static_cast<int64_t>(static_cast<uint64_t>(time) + by);
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// Refusals are expected here by the thousand; their log lines would only slow the run.
void Quiet(const char*, int, const char*) {}

[[noreturn]] void Broken() {
    __builtin_trap();
}

// A stroke's arrays agree in length and hold only finite values.
void Check(const Orvi::ObjectStroke* stroke) {
    const int n = stroke->GetPointCount();
    if (n < 0 || n > Orvi::FloatingLayer::kMaxStrokePoints) Broken();
    if (n == 0) return;
    const Orvi::PointF* points = stroke->GetPoint();
    const float* pressures = stroke->GetPressure();
    const int32_t* times = stroke->GetTimeStamp();
    const float* tilts = stroke->GetTilt();
    const float* orientations = stroke->GetOrientation();
    if (!points || !pressures || !times || !tilts || !orientations) Broken();
    for (int i = 0; i < n; ++i) {
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y) ||
            !std::isfinite(pressures[i]) || !std::isfinite(tilts[i]) ||
            !std::isfinite(orientations[i]) || tilts[i] == Orvi::ObjectStroke::NO_TILT)
            Broken();
    }
}

void Detach(Orvi::FloatingLayer& layer) {
    Orvi::ObjectStroke* stroke = nullptr;
    Orvi::RectF rect{};
    if (!layer.DetachStroke(&stroke, &rect)) return;
    std::unique_ptr<Orvi::ObjectStroke> owned(stroke);
    Check(stroke);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (Orvi::Log::SetSink(Quiet), true);
    (void)quiet;
    constexpr int kSide = 64;
    Orvi::CanvasBitmap* bitmap = GetCanvasBitmap(kSide, kSide, nullptr);
    if (!bitmap) return 0;
    auto* pen = new engine_test::RecordingPen();
    pen->Construct();
    pen->SetBitmap(bitmap);
    Orvi::PenEntry entry;
    entry.name.Construct("com.velmora.mobile.sdk.pen.pen.preload.ObliquePen");
    entry.pen = pen;
    {
        Orvi::FloatingLayer layer;
        layer.Construct();
        layer.SetBitmap(bitmap);
        Bytes in(data, size);
        int64_t time = 0;
        while (in.More()) {
            const uint8_t op = in.U8();
            Orvi::RectF rect{};
            if (op < 200) {
                Orvi::PenEvent e;
                const float x = in.Value();
                const float y = in.Value();
                time = in.NextTime(time);
                e.Construct(0, 0, 0, time, x, y, x, y, in.Value(), in.Value(), in.Value());
                e.setAction(in.U8());  // any action, as given
                e.setToolType(in.U8() % 8);
                const int history = in.U8() % 8;
                for (int i = 0; i < history; ++i) {
                    const float hx = in.Value();
                    const float hy = in.Value();
                    time = in.NextTime(time);
                    e.addBatch(time, hx, hy, in.Value(), in.Value(), in.Value());
                }
                layer.Draw(&entry, &e, &rect);
                // The pen's record is not what is checked here; keep it from growing.
                pen->ClearLog();
            } else if (op < 210) {
                layer.SetZoomRatio(in.Value());
            } else if (op < 220) {
                layer.SetDeltaPosition(in.Value(), in.Value());
            } else if (op < 230) {
                Detach(layer);
            } else if (op < 236) {
                layer.Clear(&rect);
            } else if (op < 242) {
                const Orvi::RectF r{in.Value(), in.Value(), in.Value(), in.Value()};
                layer.DrawRectangle(&r, &rect);
            } else if (op < 248) {
                Orvi::PenEvent e;
                const float x = in.Value();
                const float y = in.Value();
                e.Construct(7, 1, 0, time, x, y, x, y, 0.5f, 0, 0);
                layer.SetEraserCircle(&e, in.Value(), &rect);
            } else if (op < 252) {
                const Orvi::RectF r{in.Value(), in.Value(), in.Value(), in.Value()};
                layer.ClearRect(&r);
            } else {
                layer.ClearRect(nullptr);
            }
        }
        Detach(layer);
    }
    pen->SetBitmap(nullptr);
    delete pen;
    DeleteCanvasBitmap(bitmap);
    return 0;
}
