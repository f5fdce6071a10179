#pragma once

#include <cstdint>
#include <memory>

#include "orvi/Export.h"

class QPainter;

namespace Orvi {

class FontFamily;
struct OrviTextPreViewBody;

// Paints the sample text "ABC abc αβγδ" over the setting panel's background with the text
// setting's colour, size, style, skew and typeface into its owner's painter. Not a window.
// Built in two phases; without body every call does nothing and answers 0 or false.
class ORVI_EXPORT OrviTextPreView {
public:
    OrviTextPreView();
    virtual ~OrviTextPreView();
    OrviTextPreView(const OrviTextPreView&) = delete;
    OrviTextPreView& operator=(const OrviTextPreView&) = delete;

    // False on a constructed preview or when memory runs out.
    bool Construct();

    void SetPosition(int x, int y, int width, int height);
    void OnDraw(QPainter* painter);

    void SetPreviewTextColor(int argb);
    int GetPreviewTextColor();
    // The font size in pixels; a size that is not finite is refused.
    void SetPreviewTextSize(float size);
    float GetPreviewTextSize();
    void SetPreviewBold(bool bold);
    bool GetPreviewBold();
    void SetPreviewItalic(bool italic);
    bool GetPreviewItalic();
    void SetPreviewUnderLine(bool underline);
    bool GetPreviewUnderLine();
    // On: the text leans right (a shear of -0.3); off: upright.
    void SetPreviewTextSkewX(bool skew);
    bool GetPreviewTextSkewX();
    // Kept for the caller; drawing does not use it.
    void SetPreviewDrection(int direction);
    int GetPreviewDrection();
    // The family's font file is taken by value, so the family may end afterwards; null draws
    // with the default family.
    void SetPreviewTypeface(FontFamily* typeface);
    // 1 bold, + 2 skewed, + 4 underlined.
    uint8_t GetTextStyle();

private:
    std::unique_ptr<OrviTextPreViewBody> m_impl;
};

}  // namespace Orvi
