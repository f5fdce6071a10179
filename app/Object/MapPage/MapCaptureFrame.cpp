/*
 * Keeps a capture rectangle inside a larger area and turns mouse positions into moves of its
 * edges. Init sets both, along with the client size that Resize later compares with. Zones maps a
 * point to a mask of handles: CursorAt picks the pointer's shape from it, and Press stores it in
 * m_flags, where Move reads it until Release clears it. Fit stands apart and works on sizes alone.
 */
#include "Object/MapPage/MapCaptureFrame.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

// A client of 800 x 600 gives the rectangle (200, 150)-(600, 450) and the area (0, 50)-(800, 539).
// A drag still running is dropped.
void MapCaptureFrame::Init(int width, int height) {
    m_width = width;
    m_height = height;
    m_rect = {width / 4, height / 4, width / 2 + width / 4, height / 4 + height / 2};
    m_area = {0, kAreaTop, width, height - kAreaBottom};
    Release();
}

uint8_t MapCaptureFrame::Zones(int x, int y) const {
    const MapRect& r = m_rect;
    const int cx = (r.left + r.right) / 2;
    const int cy = (r.top + r.bottom) / 2;
    // A corner (cornerX, cornerY) whose inside lies towards (dirX, dirY).
    const auto corner = [&](int cornerX, int cornerY, int dirX, int dirY) {
        // The direction factors make a positive distance point into the rectangle at every corner.
        // With the corner at (200, 150), the point (205, 155) hits from inside and (196, 147) from
        // outside, while (196, 155) misses because its distances differ in sign.
        const int dx = (x - cornerX) * dirX;
        const int dy = (y - cornerY) * dirY;
        const bool inside = dx >= 0 && dy >= 0 && dx < kInsideReach && dy < kInsideReach;
        const bool outside = dx < 0 && dy < 0 && -dx < kOutsideReach && -dy < kOutsideReach;
        return inside || outside;
    };
    uint8_t zones = 0;
    if (corner(r.left, r.top, 1, 1)) zones |= kTopLeft;
    if (corner(r.right, r.top, -1, 1)) zones |= kTopRight;
    if (corner(r.left, r.bottom, 1, -1)) zones |= kBottomLeft;
    if (corner(r.right, r.bottom, -1, -1)) zones |= kBottomRight;
    // Edge handles sit at the middle of a side and reach 13 pixels either way along it. On a small
    // rectangle they overlap the corners, so several bits can be set at once.
    const bool betweenX = r.left < x && x < r.right && std::abs(cx - x) < kInsideReach;
    const bool betweenY = r.top < y && y < r.bottom && std::abs(cy - y) < kInsideReach;
    if (betweenX && std::abs(r.top - y) < kOutsideReach) zones |= kTop;
    if (betweenY && std::abs(r.right - x) < kOutsideReach) zones |= kRight;
    if (betweenX && std::abs(r.bottom - y) < kOutsideReach) zones |= kBottom;
    if (betweenY && std::abs(r.left - x) < kOutsideReach) zones |= kLeft;
    return zones;
}

MapCaptureFrame::Cursor MapCaptureFrame::CursorAt(int x, int y) const {
    const uint8_t zones = Zones(x, y);
    Cursor cursor = Cursor::kArrow;
    if (zones & kTopLeft) cursor = Cursor::kSizeNWSE;
    if (zones & kTopRight) cursor = Cursor::kSizeNESW;
    if (zones & kBottomLeft) cursor = Cursor::kSizeNESW;
    if (zones & kBottomRight) cursor = Cursor::kSizeNWSE;
    if (zones & kTop) cursor = Cursor::kSizeNS;
    if (zones & kRight) cursor = Cursor::kSizeWE;
    if (zones & kBottom) cursor = Cursor::kSizeNS;
    if (zones & kLeft) cursor = Cursor::kSizeWE;
    return cursor;
}

void MapCaptureFrame::Press(int x, int y) {
    m_lastX = x;
    m_lastY = y;
    const bool inside =
        x >= m_rect.left && x <= m_rect.right && y >= m_rect.top && y <= m_rect.bottom;
    // A press inside but on no handle still starts a drag; with no flags set, Move then shifts no
    // edge.
    m_active = inside;
    m_flags = inside ? Zones(x, y) : 0;
}

void MapCaptureFrame::Release() {
    m_active = false;
    m_flags = 0;
}

bool MapCaptureFrame::Move(int x, int y) {
    if (!m_active) return false;
    // Leaving the area ends the drag: coming back moves nothing until the next Press.
    if (x < m_area.left || x > m_area.right || y < m_area.top || y > m_area.bottom) {
        Release();
        return true;
    }
    // The handle served first, and the edges it moves.
    static constexpr uint8_t kOrder[] = {kTopLeft, kBottomLeft, kTopRight, kBottomRight,
                                         kTop,     kLeft,       kRight,    kBottom};
    uint8_t handle = 0;
    for (const uint8_t h : kOrder)
        if (m_flags & h) {
            handle = h;
            break;
        }
    if (handle == 0) return false;
    const bool left = handle & (kTopLeft | kBottomLeft | kLeft);
    const bool right = handle & (kTopRight | kBottomRight | kRight);
    const bool top = handle & (kTopLeft | kTopRight | kTop);
    const bool bottom = handle & (kBottomLeft | kBottomRight | kBottom);
    // Motion that would leave less than the smallest side is ignored, not clamped.
    if (left && x > m_rect.right - kMinSide) return false;
    // The pointer is tested, not the edge: with the left edge at 200, a right drag is ignored
    // below x = 221. A refused move leaves m_lastX and m_lastY alone, so the next accepted one
    // covers the whole distance. On a corner, either axis can refuse the move for both.
    if (right && x < m_rect.left + kMinSide) return false;
    if (top && y > m_rect.bottom - kMinSide) return false;
    if (bottom && y < m_rect.top + kMinSide) return false;
    const int dx = x - m_lastX;
    const int dy = y - m_lastY;
    if (left) m_rect.left = std::max(m_rect.left + dx, 0);
    if (right) m_rect.right = std::min(m_rect.right + dx, m_area.right);
    if (top) m_rect.top = std::max(m_rect.top + dy, m_area.top);
    if (bottom) m_rect.bottom = std::min(m_rect.bottom + dy, m_area.bottom);
    m_lastX = x;
    m_lastY = y;
    return true;
}

void MapCaptureFrame::Resize(int width, int height) {
    m_area = {0, kAreaTop, width, height - kAreaBottom};
    // The old size is still in m_width and m_height here, which is why they are overwritten last.
    // Growing from 800 to 1000 wide shifts edges 200 and 600 to 300 and 700.
    const int dw = width - m_width;
    const int dh = height - m_height;
    m_rect.left += dw / 2;
    m_rect.right += dw / 2;
    // Shifting keeps the size, so a rectangle too wide for the new area takes its full span.
    // Shrinking from 800 to 300 turns 200..600 into -50..350, then into 0..300.
    if (m_area.Width() < m_rect.Width()) {
        m_rect.left = m_area.left;
        m_rect.right = m_area.right;
    }
    m_rect.top += dh / 2;
    m_rect.bottom += dh / 2;
    if (m_area.Height() < m_rect.Height()) {
        m_rect.top = m_area.top;
        m_rect.bottom = m_area.bottom;
    }
    m_width = width;
    m_height = height;
}

namespace map_preview {

Size Fit(int width, int height) {
    constexpr int kFit = 680;
    if (width <= 0 || height <= 0) return {0, 0};
    if (width <= kFit - 1 && height <= kFit - 1) return {width, height};
    // The longer side becomes 680 and the other is rounded down: 1360 x 1000 gives 680 x 500. The
    // long long product cannot overflow where an int could.
    if (width >= height)
        return {kFit, static_cast<int>(static_cast<long long>(height) * kFit / width)};
    return {static_cast<int>(static_cast<long long>(width) * kFit / height), kFit};
}

}  // namespace map_preview
