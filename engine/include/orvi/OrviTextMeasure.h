#pragma once

#include <memory>

#include "orvi/Export.h"
#include "orvi/Geometry.h"

namespace Orvi {

class ObjectTextBox;
struct OrviTextMeasureBody;

// Lays out a text box's text without any window, through a text view of its own: how tall the
// text is against its box (the overflow cue), how many lines it has, where each line starts and
// where each character lies, in page units with the box's gravity applied. Needs no
// QApplication. Built in two phases; without body every query answers 0 or an empty point or
// rectangle with E_INVALID_STATE. Used by one thread at a time.
class ORVI_EXPORT OrviTextMeasure {
public:
    OrviTextMeasure();
    virtual ~OrviTextMeasure();
    OrviTextMeasure(const OrviTextMeasure&) = delete;
    OrviTextMeasure& operator=(const OrviTextMeasure&) = delete;

    // Makes the body with its text view. E_ALREADY_SET on a constructed helper (the first body
    // stays); a text view that cannot be made or constructed (memory, ICU missing) fails with the
    // view's own error and leaves the helper without body.
    bool Construct();

    // Lays the object's text out for the width of its rectangle and measures it against the
    // rectangle's height. The object stays the caller's and is only read during the call. A
    // failure (no object, a layout that fails) leaves every measurement at 0.
    bool SetObjectText(ObjectTextBox* object);

    // The box's height rounded toward zero.
    int GetHeight();
    // The text's laid-out height rounded up: above GetHeight when the text overflows its box.
    int GetMinimumHeight();
    int GetLineCount();
    // The line's top-left corner; (-1, -1) for a line outside the text.
    PointF GetLinePosition(int line);
    // The character's rectangle; all zeros for an index outside the text.
    RectF GetTextRect(int index);
    // The first and last character of the line; 0 without body or outside the text, without
    // touching the last error.
    int GetLineStartIndex(int line);
    int GetLineEndIndex(int line);

private:
    std::unique_ptr<OrviTextMeasureBody> m_impl;
};

}  // namespace Orvi
