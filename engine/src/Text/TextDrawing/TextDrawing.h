#pragma once

#include <memory>

#include "Text/TextLayout/TextLayout.h"
#include "orvi/CanvasBitmap.h"
#include "orvi/Geometry.h"

namespace Orvi {

class Bitmap;
class ObjectTextBox;
struct TextDrawingBody;

// Lays out the text of one text box for a target bitmap: styles per unit from the box's spans,
// paragraphs at line breaks, bidi levels and scripts from ICU, runs shaped by HarfBuzz, lines
// broken at ICU's break opportunities and placed by the box's alignment and line spacing. The
// line tables and the per-unit geometry answer the text box's caret, selection and scrolling
// and the drawing of the text.
//
// Measure copies what it reads of the box, so the tables stay valid (and safe to read) however
// the box changes until the next Measure; it never changes the box: a width auto-fit needs is
// reported by GetAutoFitRect for the box's owner to apply.
class TextDrawing {
public:
    TextDrawing();
    ~TextDrawing();
    TextDrawing(const TextDrawing&) = delete;
    TextDrawing& operator=(const TextDrawing&) = delete;

    // Fails with E_ALREADY_INIT the second time, and without ICU ("Engine Failed to create
    // bidiHandle").
    bool Construct();

    // The box to lay out (may be null); the layout is not redone.
    bool SetObjectText(ObjectTextBox* object);
    // Draws into the bitmap's own pixels from now on (null: no target). False for a bitmap
    // without size, E_OUT_OF_MEMORY when no canvas can be made over it.
    bool SetBitmap(Bitmap* bitmap);
    // Draws into the bitmap as the part, with its top-left pixel at (left, top), of a target of
    // width x height: the text is laid and drawn as for the whole target, only that part is
    // painted. False for a part that does not lie within the whole.
    bool SetBitmapPart(Bitmap* bitmap, int width, int height, int left, int top);

    // Lays the box's text out again for a box `width` pixels wide, in the default family only
    // with useDefaultFamily. A box without text, or an empty one, lays out nothing and succeeds.
    // On failure the tables are empty.
    bool Measure(int width, bool useDefaultFamily);

    // The tables of the last Measure.
    int GetLineCount() const;
    int GetHeight() const;                   // rounded up
    PointF GetLinePosition(int line) const;  // (-1, -1) for no such line
    int GetLineStartIndex(int line) const;   // 0 for no such line
    int GetLineEndIndex(int line) const;
    RectF GetTextRect(int index) const;  // the unit's cell; empty for no such unit

    // The number of units laid out, and everything the layout made of them (null without
    // state).
    int GetTextLength() const;
    const TextLayoutResult* GetLayout() const;
    // True when auto-fit needs the box wider: *rect is the box's rectangle as the layout used it.
    bool GetAutoFitRect(RectF* rect) const;

    // Paints the last layout into the target: cleared to transparent first, then the text, or
    // the box's hint text when nothing is laid out. Text taller than the target ends in "..."
    // (ellipsis type dots), shows corner markers where more text lies above or below (type
    // cut), or is cut at the bottom. False without state or target, or when drawing fails (the
    // target then holds the clear only). The box's settings the drawing follows (gravity,
    // ellipsis, hint text) are those copied by the last SetObjectText or Measure.
    bool Update(bool useDefaultFamily);
    // The width of the hint text as Update draws it; 0 when it is off or missing.
    float GetHintTextWidth();

    // The vertical scroll offset subtracted from every y of the text (not the hint's).
    // E_INVALID_STATE without state, E_INVALID_ARG for a value that is not finite.
    bool SetPan(float pan);
    float GetPan() const;
    // The shorter side of the screen in pixels (0..65,535; else E_INVALID_ARG), which sizes
    // the corner markers: 54 x info / 1280 pixels.
    bool SetDisplayInfo(int info);
    int GetDisplayInfo() const;
    // Hypertext drawn in 0xFF0054FF and underlined while on.
    bool SetHyperTextViewEnabled(bool enabled);
    bool IsHyperTextViewEnabled() const;

    // The target (null without one) and the size of the whole it draws.
    CanvasBitmap* GetCanvasBitmap() const;
    int GetBitmapWidth() const;
    int GetBitmapHeight() const;

private:
    std::unique_ptr<TextDrawingBody> m_impl;
};

}  // namespace Orvi
