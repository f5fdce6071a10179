#pragma once

// What the pens' tests share: a bitmap over a buffer of the test's own, pen events built from
// points, a stroke drawn event by event or replayed, and a module loaded by file name.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kavel_test/Golden.h"
#include "orvi/Bitmap.h"
#include "orvi/MotionEvent.h"
#include "orvi/Pen.h"
#include "orvi/PenEvent.h"

namespace pen_test {

using Orvi::PenEvent;

// A transparent ARGB bitmap of its own pixels.
struct Target {
    Target(int w, int h, uint32_t fill = 0) : width(w), height(h), pixels(size_t(w) * h, fill) {
        bitmap.Construct(reinterpret_cast<uint8_t*>(pixels.data()), w, h, w * 4,
                         Orvi::Bitmap::FORMAT_ARGB32, true, false);
    }
    uint32_t At(int x, int y) const { return pixels[size_t(y) * width + x]; }
    uint32_t Alpha(int x, int y) const { return At(x, y) >> 24; }
    bool Blank() const {
        for (uint32_t p : pixels)
            if (p) return false;
        return true;
    }
    kavel_test::Picture Picture() const {
        return kavel_test::PictureOf(reinterpret_cast<const uint8_t*>(pixels.data()), width, height,
                                     width * 4);
    }
    int width, height;
    std::vector<uint32_t> pixels;
    Orvi::Bitmap bitmap;
};

struct Sample {
    float x;
    float y;
    float pressure;
};

// An event with its own sample last and the history before it (oldest first).
inline std::unique_ptr<PenEvent> Event(int action, const std::vector<Sample>& samples,
                                       int tool = PenEvent::TOOLTYPE_ORVI,
                                       int source = PenEvent::SOURCE_ORVI) {
    auto e = std::make_unique<PenEvent>();
    const Sample& own = samples.back();
    e->Construct(action, tool, 0, 0, own.x, own.y, own.x, own.y, own.pressure, 0, 0);
    e->setSource(source);
    for (size_t i = 0; i + 1 < samples.size(); ++i)
        e->addBatch(0, samples[i].x, samples[i].y, samples[i].pressure, 0, 0);
    return e;
}

inline std::unique_ptr<PenEvent> Event(int action, Sample s, int tool = PenEvent::TOOLTYPE_ORVI,
                                       int source = PenEvent::SOURCE_ORVI) {
    return Event(action, std::vector<Sample>{s}, tool, source);
}

// A pen renderer, constructed, with its settings and bound to the target.
template <class Renderer>
std::unique_ptr<Renderer> MakePen(Target& t, float size, int color, bool curve = true) {
    auto pen = std::make_unique<Renderer>();
    EXPECT_TRUE(pen->Construct());
    EXPECT_TRUE(pen->SetBitmap(&t.bitmap));
    pen->SetSize(size);
    pen->SetColor(color);
    pen->SetCurveEnabled(curve);
    return pen;
}

// Draws the samples live: a down at the first, moves of `perEvent` samples each, an up at the
// last. The samples are left with the pressures the pen wrote into the events, and storedTool
// with the tool type it left in them (what the canvas stores with the stroke).
inline void DrawLive(Orvi::Pen& pen, std::vector<Sample>& samples, int tool, int source,
                     size_t perEvent = 3, int* storedTool = nullptr) {
    Orvi::RectF dirty{};
    auto down = Event(PenEvent::ACTION_DOWN, samples.front(), tool, source);
    ASSERT_TRUE(pen.Draw(down.get(), &dirty));
    samples.front().pressure = down->getPressure();
    size_t i = 1;
    while (i + 1 < samples.size()) {
        const size_t n = std::min(perEvent, samples.size() - 1 - i);
        std::vector<Sample> part(samples.begin() + i, samples.begin() + i + n);
        auto move = Event(PenEvent::ACTION_MOVE, part, tool, source);
        ASSERT_TRUE(pen.Draw(move.get(), &dirty));
        for (size_t k = 0; k + 1 < n; ++k) samples[i + k].pressure = move->getHistoricalPressure(k);
        samples[i + n - 1].pressure = move->getPressure();
        i += n;
    }
    auto up = Event(PenEvent::ACTION_UP, samples.back(), tool, source);
    ASSERT_TRUE(pen.Draw(up.get(), &dirty));
    samples.back().pressure = up->getPressure();
    if (storedTool) *storedTool = up->getToolType();
}

// Replays the samples as the canvas replays a stored stroke.
inline bool Redraw(Orvi::Pen& pen, const std::vector<Sample>& samples, int tool,
                   Orvi::RectF* rect = nullptr) {
    auto e = Event(PenEvent::ACTION_UP, samples, tool, 0);
    Orvi::RectF scratch{};
    return pen.RedrawPen(e.get(), rect ? rect : &scratch);
}

// A handwriting-like loop across a 256 x 256 bitmap: points about 3 pixels apart where it is
// slow, up to 12 where it is fast, pressure rising and falling.
inline std::vector<Sample> Loop() {
    std::vector<Sample> s;
    double t = 0;
    while (t < 2 * M_PI) {
        const double x = 128 + 90 * std::sin(t) + 20 * std::sin(3 * t);
        const double y = 128 + 70 * std::sin(2 * t);
        const double p = 0.55 + 0.4 * std::sin(1.5 * t);
        s.push_back({float(x), float(y), float(p)});
        t += 0.015 + 0.03 * (1 + std::sin(t)) / 2;  // faster on one side
    }
    return s;
}

// A horizontal line of samples `step` apart at one pressure.
inline std::vector<Sample> Line(float x0, float x1, float y, float step, float pressure) {
    std::vector<Sample> s;
    for (float x = x0; x <= x1 + 1e-3f; x += step) s.push_back({x, y, pressure});
    return s;
}

// A motion event as the view makes one.
struct Motion {
    Motion(int action, float x, float y, float pressure, int tool = PenEvent::TOOLTYPE_ORVI) {
        e = Orvi::MotionEvent::Obtain(action, x, y, tool);
        e->SetEvent(action, tool, x, y, pressure, PenEvent::SOURCE_ORVI);
    }
    ~Motion() { Orvi::MotionEvent::Release(e); }
    Motion(const Motion&) = delete;
    Motion& operator=(const Motion&) = delete;
    Orvi::MotionEvent* e;
};

}  // namespace pen_test
