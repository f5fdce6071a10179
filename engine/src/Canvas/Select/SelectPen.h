#pragma once

#include <memory>

#include "orvi/Pen.h"

namespace Orvi {

struct SelectPenBody;

// The pen of the visible lasso line: a dashed blue line (2.5 wide, alpha 100) that replaces the
// pixels under it, drawn segment by segment as the lasso grows (a quadratic curve through each
// point that lies at least 20 from the previous one, a straight line to the up point). It has no
// settings: its size, colour and curve setting cannot be changed.
class SelectPen : public Pen {
public:
    static constexpr float kLineWidth = 2.5f;
    static constexpr float kMinMove = 20.0f;

    SelectPen();
    ~SelectPen() override;
    SelectPen(const SelectPen&) = delete;
    SelectPen& operator=(const SelectPen&) = delete;

    bool Construct() override;
    void onLoad(void* context) override;
    void onUnload() override;
    bool setProperty(void* property) override;
    bool getProperty(void* property) override;
    bool Draw(PenEvent* event, RectF* dirtyRect) override;
    bool RedrawPen(PenEvent* event, RectF* dirtyRect) override;
    bool SetBitmap(Bitmap* bitmap) override;
    Bitmap* GetBitmap() override;
    bool SetBackgroundBitmap(Bitmap* bitmap) override;
    bool SetSize(float size) override;
    float GetSize() override;
    float GetMinSettingValue() override;
    float GetMaxSettingValue() override;
    bool SetColor(int argb) override;
    int GetColor() override;
    bool SetCurveEnabled(bool enabled) override;
    bool IsCurveEnabled() override;
    RectF GetStrokeRect(PointF* points, float* pressures, int* timeStamps, int count, float size,
                        bool curveEnabled, String& advancedSetting) override;
    bool SetAdvancedSetting(String& setting) override;
    const String* GetAdvancedSetting() override;
    bool GetPenAttribute(int attribute) override;

private:
    std::unique_ptr<SelectPenBody> m_impl;
};

}  // namespace Orvi
