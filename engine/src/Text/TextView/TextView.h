#pragma once

#include <memory>

#include "orvi/Geometry.h"

namespace Orvi {

class Bitmap;
class ObjectTextBox;
class TextDrawing;

// The handle through which the canvas engine and the text box reach the text layout: owns one
// TextDrawing once Construct succeeds and forwards to it. Every operation is valid before
// that (or after a failed Construct): queries answer 0, false or empty.
// Used by one thread at a time.
class TextView {
public:
    TextView();
    ~TextView();
    TextView(const TextView&) = delete;
    TextView& operator=(const TextView&) = delete;

    // E_ALREADY_INIT when the view has its layout already; a failed layout is not kept.
    bool Construct();

    bool SetObjectText(ObjectTextBox* object);
    bool SetBitmap(Bitmap* bitmap);
    // E_INVALID_STATE without layout.
    void SetHyperTextViewEnabled(bool enabled);
    bool IsHyperTextViewEnabled() const;
    bool Measure(int width, bool useDefaultFamily);
    int GetLineCount() const;
    int GetHeight() const;
    PointF GetLinePosition(int line) const;
    int GetLineStartIndex(int line) const;
    int GetLineEndIndex(int line) const;
    RectF GetTextRect(int index) const;
    bool Update(bool useDefaultFamily);
    float GetHintTextWidth();
    void SetPan(float pan);
    float GetPan() const;
    bool SetDisplayInfo(int info);

    // The layout (null before Construct).
    TextDrawing* GetTextDrawing() const { return m_drawing.get(); }

private:
    std::unique_ptr<TextDrawing> m_drawing;
};

}  // namespace Orvi
