#pragma once

#include "orvi/Geometry.h"

namespace Orvi {

// The zoom pad's drawing surface without a window: what a pointer press, move or release on it
// means (the move-zone handle, the bar that moves the pad window, the writing area), what a pen
// event in the writing area does to the stroke being written, the eraser and remover circle, and
// the scale between the writing area and the page. Surface coordinates have the bar at the top:
// the writing area is (0, bar height, W, bar height + H), W x H the size of the pad's bitmaps;
// bitmap coordinates are surface coordinates moved up by the bar height.
class NotePadSurface {
public:
    // A pointer press, move or release on the surface.
    struct PointerStep {
        enum Kind {
            kNothing,          // on the bar off its window-moving part, or not the left button
            kMoveWindow,       // on the bar's top: the pad window follows the pointer
            kHandleDrag,       // the move-zone handle is dragged (its left edge is the pointer's)
            kMoveZoneChanged,  // the handle was let go: tell the pad the move zone
            kPass,             // hand the pointer on to the pad as a mouse event of this action
        };
        Kind kind = kNothing;
        int action = 0;
        bool capture = false;  // hold the pointer until the release
    };

    // What a pen event in the writing area does (bitmap coordinates).
    struct PenStep {
        bool newStroke = false;  // make the stroke first (a down, or a move that entered)
        bool handOver = false;   // give the stroke and the event (of action) to the pad
        int action = 0;
        bool draw = false;       // the pad's pen draws the event
        bool endStroke = false;  // the stroke is the pad's now; the pen bitmap starts afresh
        bool update = false;     // repaint
    };

    // The eraser or remover circle, in surface coordinates.
    struct Circle {
        bool shown = false;
        PointF centre{-100, -100};
        float eraserDiameter = 0;
        float removerDiameter = 0;
        float penWidth = 0;
    };

    // A scale that is not finite or not above 0 is 1.
    explicit NotePadSurface(float scale = 1.0f);

    void SetHandleSize(int width, int height);
    void SetBarRect(const RectF& bar);
    RectF BarRect() const { return m_bar; }
    void SetMoveZone(const RectF& moveZone);
    RectF MoveZone() const { return m_moveZone; }
    // The box height on the view (the rate is not used).
    void SetHeightAndRate(float boxHeight, float rate);
    void SetZoom(float zoom);
    // The size of the writing area's bitmaps.
    void SetSize(int width, int height);
    void SetEraserSize(float size);
    void SetRemoverType(int type);

    // Where the move-zone handle can be taken.
    RectF HandleRect() const;
    // Pointer input on a surface windowWidth wide; Move only with the left button alone held.
    PointerStep Press(float x, float y, int windowWidth);
    PointerStep Move(float x, float y, int windowWidth);
    PointerStep Release(float x, float y, int windowWidth);
    bool IsDrawing() const { return m_drawing; }
    bool HandleDragging() const { return m_handleDrag; }

    // A pen event at (x, y) of the bitmap: inside it a down starts a stroke, a move without an
    // earlier event starts one there, an up or cancel ends it (ignored without a start); leaving
    // after a move ends it with an up the pen does not draw.
    PenStep PenInput(int action, float x, float y);
    void ForgetPen() { m_lastPenAction = -1; }

    // An eraser or remover event at (x, y) of the surface: a down shows the circle, a move
    // while shown moves it, anything else hides it.
    void EraserInput(int action, float x, float y);
    void RemoverInput(int action, float x, float y);
    const Circle& CircleState() const { return m_circle; }

    // A bitmap point as page units from the box's top-left (x boxHeight / H / zoom); false while
    // the box height, H or the zoom is not above 0 or not finite.
    bool PageOffset(float x, float y, PointF* offset) const;
    // How many times the writing area enlarges the page (H / boxHeight x zoom); 0 when it
    // cannot be said.
    float Enlargement() const;

private:
    float MoveZoneLeftFor(float x, int windowWidth) const;
    void CircleInput(int action, float x, float y, bool eraser);

    float m_scale = 1.0f;
    int m_handleWidth = 31;
    int m_handleHeight = 34;
    RectF m_bar;
    RectF m_moveZone;
    float m_boxHeight = 0;
    float m_zoom = 1.0f;
    int m_width = 0;
    int m_height = 0;
    float m_eraserSize = 10.0f;
    int m_removerType = 1;
    bool m_handleDrag = false;
    bool m_drawing = false;
    int m_lastPenAction = -1;
    Circle m_circle;
};

}  // namespace Orvi
