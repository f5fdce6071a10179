/*
 * Maps between page coordinates and the visible area of the screen, and rounds results to whole
 * pixels. SetZoom stores pan and ratio and has Recompute derive the sizes and the frame start,
 * which the conversions and RuledLineRows read; after a change of page or screen size Recompute
 * must run again.
 */
#include "ViewLayout/ViewLayout.h"

#include <algorithm>
#include <cmath>

#include "Util/EngineMath.h"

namespace Orvi {
namespace {

// Coordinates beyond this are no pixel any window has; keeping within it keeps int sums safe.
constexpr double kPixelLimit = 16777216.0;

// NaN is caught first because clamp would pass it on, and converting it to int is undefined.
int ClampPixel(double v) {
    if (std::isnan(v)) return 0;
    return static_cast<int>(std::clamp(v, -kPixelLimit, kPixelLimit));
}

}  // namespace

// For a page 1000 wide on a screen 800 wide, ratio 2 gives maxPanX 600 and frameStartX 0; ratio
// 0.5 gives maxPanX 0, visibleWidth 500 and frameStartX 150, which centres the page.
void ViewLayout::Recompute() {
    maxPanX = std::max(0.0f, pageWidth - screenWidth / ratio);
    maxPanY = std::max(0.0f, pageHeight - screenHeight / ratio);
    zoomedPageWidth = pageWidth * ratio;
    zoomedPageHeight = pageHeight * ratio;
    visibleWidth = std::min(screenWidth, zoomedPageWidth);
    visibleHeight = std::min(screenHeight, zoomedPageHeight);
    frameStartX = (screenWidth - visibleWidth) / 2;
    frameStartY = (screenHeight - visibleHeight) / 2;
}

// A refused value leaves the whole layout as it was. The pan is stored unclamped, even beyond
// maxPanX.
bool ViewLayout::SetZoom(float x, float y, float r) {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(r) || r <= 0) return false;
    panX = x;
    panY = y;
    ratio = r;
    Recompute();
    return true;
}

RectF ViewLayout::PageToVisible(const RectF& page) const {
    return {(page.left - panX) * ratio, (page.top - panY) * ratio, (page.right - panX) * ratio,
            (page.bottom - panY) * ratio};
}

RectF ViewLayout::VisibleToPage(const RectF& visible) const {
    return {visible.left / ratio + panX, visible.top / ratio + panY, visible.right / ratio + panX,
            visible.bottom / ratio + panY};
}

RectF ViewLayout::PageOnScreen() const {
    RectF r = PageToVisible({0, 0, float(pageWidth), float(pageHeight)});
    return {r.left + frameStartX, r.top + frameStartY, r.right + frameStartX,
            r.bottom + frameStartY};
}

RectF ViewLayout::VisibleOnScreen() const {
    return {frameStartX, frameStartY, frameStartX + visibleWidth, frameStartY + visibleHeight};
}

Rect WholePixels(const RectF& r) {
    if (!Finite(r)) return {};
    return {ClampPixel(std::floor(r.left)), ClampPixel(std::floor(r.top)),
            ClampPixel(std::ceil(r.right)), ClampPixel(std::ceil(r.bottom))};
}

RectF ToRectF(const Rect& r) {
    return {float(r.left), float(r.top), float(r.right), float(r.bottom)};
}

bool Overlaps(const Rect& a, const Rect& b) {
    return !IsEmpty(Intersect(a, b));
}

// Without overlap the result has left >= right or top >= bottom, which IsEmpty detects.
Rect Intersect(const Rect& a, const Rect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

Rect Unite(const Rect& a, const Rect& b) {
    if (IsEmpty(a)) return b;
    if (IsEmpty(b)) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

std::vector<int> RuledLineRows(const ViewLayout& layout, int spacing, float halfWidth) {
    std::vector<int> rows;
    if (spacing < 1 || !std::isfinite(halfWidth)) return rows;
    const RectF band = layout.VisibleToPage({0, 0, layout.visibleWidth, layout.visibleHeight});
    if (!Finite(band) || !std::isfinite(layout.frameStartY)) return rows;
    // The first row whose band can reach the visible page; rows before it are skipped unseen.
    const double first = std::max(1.0, std::floor(double(band.top - halfWidth) / spacing));
    // With spacing 50, halfWidth 1 and a band from 120 to 300, first is 2: y = 100 is skipped,
    // then 150, 200, 250 and 300 are kept.
    for (double y = first * spacing; y - halfWidth <= band.bottom; y += spacing) {
        if (y + halfWidth < band.top) continue;
        rows.push_back(ClampPixel((y - layout.panY) * layout.ratio + layout.frameStartY));
    }
    return rows;
}

// Low edges round up and high edges are cut toward zero, so on-screen boxes shrink inward: cx 10,
// size 7 and penWidth 1 give left 8 and right 12.
Rect CircleBox(int cx, int cy, float size, float penWidth) {
    const double half = size / 2.0;
    return {ClampPixel(std::ceil(cx - half + penWidth)),
            ClampPixel(std::ceil(cy - half + penWidth)), ClampPixel(cx + half - penWidth),
            ClampPixel(cy + half - penWidth)};
}

}  // namespace Orvi
