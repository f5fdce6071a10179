#pragma once

// The capture rectangle of the map dialog's overlay and its eight handles: where each handle's
// zone lies, which cursor a point shows, and how a drag on a handle moves the rectangle's edges
// inside the capture area (the client area less its top 50 and bottom 61 pixels). The rectangle
// is never moved as a whole and never made smaller than 21 pixels either way. Also the size at
// which the capture's preview shows a picture. Qt-free; coordinates are overlay client pixels.

#include <cstdint>

struct MapRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const MapRect&) const = default;
};

class MapCaptureFrame {
public:
    enum Handle : uint8_t {
        kTopLeft = 1 << 0,
        kTopRight = 1 << 1,
        kBottomLeft = 1 << 2,
        kBottomRight = 1 << 3,
        kTop = 1 << 4,
        kRight = 1 << 5,
        kBottom = 1 << 6,
        kLeft = 1 << 7,
    };
    enum class Cursor { kArrow, kSizeNWSE, kSizeNESW, kSizeNS, kSizeWE };

    static constexpr int kAreaTop = 50;
    static constexpr int kAreaBottom = 61;
    static constexpr int kMinSide = 21;
    static constexpr int kInsideReach = 14;
    static constexpr int kOutsideReach = 6;

    // A client area of width × height: the centred half-size rectangle.
    void Init(int width, int height);
    const MapRect& Rect() const { return m_rect; }
    void SetRect(const MapRect& rect) { m_rect = rect; }
    const MapRect& Area() const { return m_area; }

    // The handles whose zones hold the point.
    uint8_t Zones(int x, int y) const;
    // The cursor over a point: the last zone hit, in the order of the handles above.
    Cursor CursorAt(int x, int y) const;

    // A left press: a drag on the hit handles when the point lies in the rectangle.
    void Press(int x, int y);
    // A move during a drag; true when the rectangle changed or the drag ended.
    bool Move(int x, int y);
    void Release();
    bool Dragging() const { return m_active; }
    uint8_t DragHandles() const { return m_flags; }

    // The client area resized: the rectangle moves by half the change and stays in the area.
    void Resize(int width, int height);

private:
    MapRect m_rect{};
    MapRect m_area{};
    int m_width = 0;
    int m_height = 0;
    bool m_active = false;
    uint8_t m_flags = 0;
    int m_lastX = 0;
    int m_lastY = 0;
};

namespace map_preview {

// A picture wider or taller than 679 is fitted into 680 (integer arithmetic).
struct Size {
    int width = 0;
    int height = 0;
};
Size Fit(int width, int height);

}  // namespace map_preview
