#pragma once

#include <vector>

#include "Util/EngineMath.h"
#include "orvi/Geometry.h"

namespace Orvi {

// Where a canvas view shows its page: the zoom ratio and pan it mirrors from the canvas, the page
// and screen sizes, and what follows from them. The visible area is the part of the window the
// page covers, centred: visible size = min(screen size, page size x ratio), frame start =
// (screen size - visible size) / 2 on each axis. Page and visible-area points convert as
// visible = (page - pan) x ratio; window pixels = visible + frame start.
struct ViewLayout {
    int pageWidth = 0;
    int pageHeight = 0;
    float screenWidth = 0;
    float screenHeight = 0;
    float panX = 0;
    float panY = 0;
    float ratio = 1.0f;
    float maxPanX = 0;
    float maxPanY = 0;
    float zoomedPageWidth = 0;
    float zoomedPageHeight = 0;
    float visibleWidth = 0;
    float visibleHeight = 0;
    float frameStartX = 0;
    float frameStartY = 0;

    // Derives the largest pan, the zoomed page size, the visible size and the frame start from
    // the page and screen sizes, the pan and the ratio.
    void Recompute();
    // Takes the canvas's pan and ratio and recomputes; values that are not finite, or a ratio
    // not above 0, change nothing (false).
    bool SetZoom(float x, float y, float r);

    // A page rectangle in visible-area pixels, and back.
    RectF PageToVisible(const RectF& page) const;
    RectF VisibleToPage(const RectF& visible) const;
    // The whole page in window pixels.
    RectF PageOnScreen() const;
    // The visible area in window pixels.
    RectF VisibleOnScreen() const;
};

// The smallest whole-pixel rectangle holding r: floor of left and top, ceiling of right and
// bottom, each kept within +-2^24 (values that are not finite give an empty rectangle).
Rect WholePixels(const RectF& r);
RectF ToRectF(const Rect& r);
// True when the whole-pixel forms of a and b share a pixel.
bool Overlaps(const Rect& a, const Rect& b);
Rect Intersect(const Rect& a, const Rect& b);
Rect Unite(const Rect& a, const Rect& b);

// The window rows of the ruled lines of the visible page: page rows spacing, 2 x spacing, ...
// whose band of halfWidth either side meets the visible page. None for a spacing below 1 or
// values that are not finite.
std::vector<int> RuledLineRows(const ViewLayout& layout, int spacing, float halfWidth);

// The box of the eraser or remover circle of size s around (cx, cy), drawn with a pen of width
// w: left = ceil(cx - s/2 + w), top likewise, right = (int)(cx + s/2 - w), bottom likewise.
Rect CircleBox(int cx, int cy, float size, float penWidth);

}  // namespace Orvi
