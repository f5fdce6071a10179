#pragma once

// What the engine's tests and their recording pen module share. The test hands the pen a
// RecordingPenControl through setProperty and reads what it received through getProperty with
// a RecordingPenLog. Both sides are built by the same compiler with the same options.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

#include "orvi/Bitmap.h"
#include "orvi/Pen.h"
#include "orvi/String.h"

namespace engine_test {

// One sample as the pen received it (after the event's scale and delta).
struct RecordedSample {
    int64_t time;
    float x;
    float y;
    float pressure;
    float tilt;
    float orientation;
};

// One Draw call: the event's action and tool, its history in order, its current sample, then
// its down time.
struct RecordedDraw {
    int action;
    int toolType;
    std::vector<RecordedSample> history;
    RecordedSample sample;
    int64_t downTime = 0;
};

struct RecordingPenLog {
    std::vector<RecordedDraw> draws;
};

struct RecordingPenControl {
    // Counted when a pen object of the module is destroyed (may be null).
    std::atomic<int>* destroyed = nullptr;
    // When set, Draw writes this pressure into every sample of the event it receives (history
    // and current), as pens do that make up pressures for finger input.
    bool rewritePressure = false;
    float pressure = 0;
};

// The recording pen's settings at load.
inline constexpr float kRecordingPenSize = 7.5f;
inline constexpr int32_t kRecordingPenColor = static_cast<int32_t>(0xFF123456u);
// Half the side of the square the pen reports around each sample it draws, and the colour it
// paints the reported area with when it has a bitmap.
inline constexpr float kRecordingPenReach = 2.25f;
inline constexpr uint32_t kRecordingPenInk = 0xFFFF0000u;

// How many times the recording pens of one module (or of the program it is compiled into) were
// asked to redraw a stored stroke. The module hands it out through
// engine_test_recording_pen_redraws, so that a test can count redraws of pens it never sees.
inline std::atomic<int>& RecordingPenRedraws() {
    static std::atomic<int> count{0};
    return count;
}

// The pen itself, also compiled straight into the fuzz target.
class RecordingPen final : public Orvi::Pen {
public:
    ~RecordingPen() override {
        if (m_control.destroyed) m_control.destroyed->fetch_add(1);
    }
    bool Construct() override { return m_advanced.Construct("recording"); }
    void onLoad(void*) override {}
    void onUnload() override {}
    bool setProperty(void* property) override {
        if (!property) return false;
        m_control = *static_cast<RecordingPenControl*>(property);
        return true;
    }
    bool getProperty(void* property) override {
        if (!property) return false;
        static_cast<RecordingPenLog*>(property)->draws = m_log.draws;
        return true;
    }

    bool Draw(Orvi::PenEvent* e, Orvi::RectF* dirtyRect) override {
        if (!e || !dirtyRect) return false;
        RecordedDraw draw{e->getAction(), e->getToolType(), {}, {}, e->getDownTime()};
        const int n = e->getHistorySize();
        if (m_control.rewritePressure) {
            for (int i = 0; i < n; ++i) e->setHistoricalPressure(i, m_control.pressure);
            e->setPressure(m_control.pressure);
        }
        Orvi::RectF area{0, 0, 0, 0};
        bool any = false;
        auto cover = [&](float x, float y) {
            if (!std::isfinite(x) || !std::isfinite(y)) return;
            const Orvi::RectF r{x - kRecordingPenReach, y - kRecordingPenReach,
                                x + kRecordingPenReach, y + kRecordingPenReach};
            if (!any) {
                area = r;
                any = true;
            } else {
                area = {std::min(area.left, r.left), std::min(area.top, r.top),
                        std::max(area.right, r.right), std::max(area.bottom, r.bottom)};
            }
        };
        for (int i = 0; i < n; ++i) {
            draw.history.push_back({e->getHistoricalEventTime(i), e->getHistoricalX(i),
                                    e->getHistoricalY(i), e->getHistoricalPressure(i),
                                    e->getHistoricalTilt(i), e->getHistoricalOrientation(i)});
            cover(e->getHistoricalX(i), e->getHistoricalY(i));
        }
        draw.sample = {e->getEventTime(), e->getX(),    e->getY(),
                       e->getPressure(),  e->getTilt(), e->getOrientation()};
        cover(e->getX(), e->getY());
        m_log.draws.push_back(std::move(draw));
        *dirtyRect = area;
        if (any) Paint(area);
        return true;
    }
    void ClearLog() { m_log.draws.clear(); }
    bool RedrawPen(Orvi::PenEvent* e, Orvi::RectF* dirtyRect) override {
        RecordingPenRedraws().fetch_add(1);
        return Draw(e, dirtyRect);
    }
    bool SetBitmap(Orvi::Bitmap* bitmap) override {
        m_bitmap = bitmap;
        return true;
    }
    Orvi::Bitmap* GetBitmap() override { return m_bitmap; }
    bool SetBackgroundBitmap(Orvi::Bitmap*) override { return true; }
    bool SetSize(float size) override {
        m_size = size;
        return true;
    }
    float GetSize() override { return m_size; }
    float GetMinSettingValue() override { return 1; }
    float GetMaxSettingValue() override { return 100; }
    bool SetColor(int argb) override {
        m_color = argb;
        return true;
    }
    int GetColor() override { return m_color; }
    bool SetCurveEnabled(bool enabled) override {
        m_curve = enabled;
        return true;
    }
    bool IsCurveEnabled() override { return m_curve; }
    Orvi::RectF GetStrokeRect(Orvi::PointF*, float*, int*, int, float, bool,
                              Orvi::String&) override {
        return Orvi::RectF{0, 0, 0, 0};
    }
    bool SetAdvancedSetting(Orvi::String& setting) override { return m_advanced.Set(&setting); }
    const Orvi::String* GetAdvancedSetting() override { return &m_advanced; }
    bool GetPenAttribute(int) override { return true; }

private:
    // Fills the area, clipped to the bitmap, with the pen's ink.
    void Paint(const Orvi::RectF& area) {
        if (!m_bitmap || !m_bitmap->GetBuffer()) return;
        const int w = m_bitmap->GetWidth();
        const int h = m_bitmap->GetHeight();
        auto edge = [](float v, int limit) {
            return static_cast<int>(std::clamp(v, 0.0f, static_cast<float>(limit)));
        };
        const int left = edge(std::floor(area.left), w);
        const int top = edge(std::floor(area.top), h);
        const int right = edge(std::ceil(area.right), w);
        const int bottom = edge(std::ceil(area.bottom), h);
        for (int y = top; y < bottom; ++y) {
            uint8_t* pixels = const_cast<uint8_t*>(m_bitmap->GetBuffer());
            auto* row = reinterpret_cast<uint32_t*>(
                pixels + static_cast<size_t>(y) * static_cast<size_t>(m_bitmap->GetRowBytes()));
            for (int x = left; x < right; ++x) row[x] = kRecordingPenInk;
        }
    }

    RecordingPenControl m_control;
    RecordingPenLog m_log;
    Orvi::Bitmap* m_bitmap = nullptr;
    float m_size = kRecordingPenSize;
    int m_color = kRecordingPenColor;
    bool m_curve = true;
    Orvi::String m_advanced;
};

}  // namespace engine_test
