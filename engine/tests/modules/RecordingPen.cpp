// A pen module for the engine's tests: it records every Draw it receives (action, tool, history
// and current sample) and reports the square around its samples as drawn, painting it into its
// bitmap when it has one. Loaded through the plug-in framework like any pen.

#include "RecordingPen.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "orvi/Bitmap.h"
#include "orvi/Pen.h"
#include "orvi/PenModuleEntryPoints.h"
#include "orvi/PluginInterfaceVersion.h"
#include "orvi/String.h"

using Orvi::PenEvent;
using Orvi::PenModule::Handle;

namespace {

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
        m_control = *static_cast<engine_test::RecordingPenControl*>(property);
        return true;
    }
    bool getProperty(void* property) override {
        if (!property) return false;
        static_cast<engine_test::RecordingPenLog*>(property)->draws = m_log.draws;
        return true;
    }

    bool Draw(PenEvent* e, Orvi::RectF* dirtyRect) override {
        if (!e || !dirtyRect) return false;
        engine_test::RecordedDraw draw{e->getAction(), e->getToolType(), {}, {}};
        const int n = e->getHistorySize();
        if (m_control.rewritePressure) {
            for (int i = 0; i < n; ++i) e->setHistoricalPressure(i, m_control.pressure);
            e->setPressure(m_control.pressure);
        }
        Orvi::RectF area{0, 0, 0, 0};
        bool any = false;
        auto cover = [&](float x, float y) {
            if (!std::isfinite(x) || !std::isfinite(y)) return;
            const Orvi::RectF r{
                x - engine_test::kRecordingPenReach, y - engine_test::kRecordingPenReach,
                x + engine_test::kRecordingPenReach, y + engine_test::kRecordingPenReach};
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
    bool RedrawPen(PenEvent* e, Orvi::RectF* dirtyRect) override { return Draw(e, dirtyRect); }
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
        const int left = std::max(0, static_cast<int>(std::floor(area.left)));
        const int top = std::max(0, static_cast<int>(std::floor(area.top)));
        const int right = std::min(w, static_cast<int>(std::ceil(area.right)));
        const int bottom = std::min(h, static_cast<int>(std::ceil(area.bottom)));
        for (int y = top; y < bottom; ++y) {
            uint8_t* pixels = const_cast<uint8_t*>(m_bitmap->GetBuffer());
            auto* row = reinterpret_cast<uint32_t*>(
                pixels + static_cast<size_t>(y) * static_cast<size_t>(m_bitmap->GetRowBytes()));
            for (int x = left; x < right; ++x) row[x] = engine_test::kRecordingPenInk;
        }
    }

    engine_test::RecordingPenControl m_control;
    engine_test::RecordingPenLog m_log;
    Orvi::Bitmap* m_bitmap = nullptr;
    float m_size = engine_test::kRecordingPenSize;
    int m_color = engine_test::kRecordingPenColor;
    bool m_curve = true;
    Orvi::String m_advanced;
};

RecordingPen* PenOf(Handle h) {
    return static_cast<RecordingPen*>(reinterpret_cast<Orvi::Pen*>(h));
}

}  // namespace

ORVI_DEFINE_PLUGIN_INTERFACE_VERSION();

extern "C" {

ORVI_EXPORT Handle native_init() {
    return reinterpret_cast<Handle>(static_cast<Orvi::Pen*>(new (std::nothrow) RecordingPen()));
}
ORVI_EXPORT void native_finalize(Handle h) {
    delete PenOf(h);
}
ORVI_EXPORT bool native_construct(Handle h) {
    return PenOf(h)->Construct();
}
ORVI_EXPORT void native_onLoad(Handle h) {
    PenOf(h)->onLoad(nullptr);
}
ORVI_EXPORT void native_onUnload(Handle h) {
    PenOf(h)->onUnload();
}
ORVI_EXPORT bool native_setProperty(Handle h, void* p) {
    return PenOf(h)->setProperty(p);
}
ORVI_EXPORT bool native_getProperty(Handle h, void* p) {
    return PenOf(h)->getProperty(p);
}
ORVI_EXPORT bool native_draw(Handle, Orvi::MotionEvent*, Orvi::RectF*) {
    return false;
}
ORVI_EXPORT bool native_redraw(Handle, Orvi::MotionEvent*, Orvi::RectF*, int32_t) {
    return false;
}
ORVI_EXPORT bool native_setBitmap(Handle h, Orvi::Bitmap* b) {
    return PenOf(h)->SetBitmap(b);
}
ORVI_EXPORT bool native_setSize(Handle h, float size) {
    return PenOf(h)->SetSize(size);
}
ORVI_EXPORT float native_getSize(Handle h) {
    return PenOf(h)->GetSize();
}
ORVI_EXPORT float native_getMinSettingValue(Handle h) {
    return PenOf(h)->GetMinSettingValue();
}
ORVI_EXPORT float native_getMaxSettingValue(Handle h) {
    return PenOf(h)->GetMaxSettingValue();
}
ORVI_EXPORT bool native_setColor(Handle h, int32_t argb) {
    return PenOf(h)->SetColor(argb);
}
ORVI_EXPORT int32_t native_getColor(Handle h) {
    return PenOf(h)->GetColor();
}
ORVI_EXPORT bool native_setCurveEnabled(Handle h, bool enabled) {
    return PenOf(h)->SetCurveEnabled(enabled);
}
ORVI_EXPORT bool native_isCurveEnabled(Handle h) {
    return PenOf(h)->IsCurveEnabled();
}
ORVI_PEN_RECTF_ENTRY_BEGIN
ORVI_EXPORT Orvi::RectF native_getStrokeRect(Handle, Orvi::PointF*, float*, int32_t*, int32_t,
                                             float, bool, Orvi::String*) {
    return Orvi::RectF{0, 0, 0, 0};
}
ORVI_PEN_RECTF_ENTRY_END
ORVI_EXPORT bool native_setAdvancedSetting(Handle h, Orvi::String* setting) {
    return setting && PenOf(h)->SetAdvancedSetting(*setting);
}
ORVI_EXPORT const Orvi::String* native_getAdvancedSetting(Handle h) {
    return PenOf(h)->GetAdvancedSetting();
}
ORVI_EXPORT bool native_getPenAttribute(Handle h, int32_t attribute) {
    return PenOf(h)->GetPenAttribute(attribute);
}

}  // extern "C"
