#pragma once

#include <memory>

#include "orvi/Pen.h"
#include "orvi/PenLog.h"

namespace Orvi {

// What every pen class of a pen library shares: it owns the library's stroke renderer (skia) and
// routes the pen operations to it. Setters go to the renderer, getters and drawing to the
// current pen (curPen), which Construct and every SetBitmap with a bitmap make the renderer.
// Before Construct each operation answers its neutral value (false, 0, null) and sets no error.
// The pen class implements Construct, making its renderer and handing it to InstallRenderer.
class IPenSelecter : public Pen {
public:
    IPenSelecter() = default;
    ~IPenSelecter() override = default;

    void onLoad(void*) override {}
    void onUnload() override {}
    bool setProperty(void*) override { return true; }
    bool getProperty(void*) override { return true; }

    bool Draw(PenEvent* event, RectF* dirtyRect) override {
        ORVI_PEN_LOG("%s", "Orvi::IPenSelecter::Draw");
        return curPen ? curPen->Draw(event, dirtyRect) : false;
    }
    bool RedrawPen(PenEvent* event, RectF* dirtyRect) override {
        return curPen ? curPen->RedrawPen(event, dirtyRect) : false;
    }
    bool SetBitmap(Bitmap* bitmap) override {
        if (bitmap && skia) {
            curPen = skia.get();
            ORVI_PEN_LOG("%s curPen is skia", "Orvi::IPenSelecter::SetBitmap");
        }
        return curPen ? curPen->SetBitmap(bitmap) : false;
    }
    Bitmap* GetBitmap() override { return curPen ? curPen->GetBitmap() : nullptr; }
    bool SetBackgroundBitmap(Bitmap* bitmap) override {
        return skia ? skia->SetBackgroundBitmap(bitmap) : false;
    }
    bool SetSize(float size) override { return skia ? skia->SetSize(size) : false; }
    float GetSize() override { return curPen ? curPen->GetSize() : 0.0f; }
    float GetMinSettingValue() override { return curPen ? curPen->GetMinSettingValue() : 0.0f; }
    float GetMaxSettingValue() override { return curPen ? curPen->GetMaxSettingValue() : 0.0f; }
    bool SetColor(int argb) override { return skia ? skia->SetColor(argb) : false; }
    int GetColor() override { return curPen ? curPen->GetColor() : 0; }
    bool SetCurveEnabled(bool enabled) override {
        return skia ? skia->SetCurveEnabled(enabled) : false;
    }
    bool IsCurveEnabled() override { return curPen ? curPen->IsCurveEnabled() : false; }
    RectF GetStrokeRect(PointF* points, float* pressures, int* timeStamps, int count, float size,
                        bool curveEnabled, String& advancedSetting) override {
        if (!curPen) return RectF{};
        return curPen->GetStrokeRect(points, pressures, timeStamps, count, size, curveEnabled,
                                     advancedSetting);
    }
    bool SetAdvancedSetting(String& setting) override {
        return skia ? skia->SetAdvancedSetting(setting) : false;
    }
    const String* GetAdvancedSetting() override {
        return curPen ? curPen->GetAdvancedSetting() : nullptr;
    }
    bool GetPenAttribute(int attribute) override {
        return curPen ? curPen->GetPenAttribute(attribute) : false;
    }

    // The renderer, null before Construct (for tests and the engine's direct calls).
    Pen* Renderer() const { return skia.get(); }

protected:
    // Takes the renderer (a pen constructed again drops its previous one) and makes it current.
    void InstallRenderer(std::unique_ptr<Pen> renderer) {
        skia = std::move(renderer);
        curPen = skia.get();
    }

private:
    std::unique_ptr<Pen> skia;
    Pen* curPen = nullptr;
};

}  // namespace Orvi
