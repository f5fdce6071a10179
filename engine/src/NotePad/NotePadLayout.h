#pragma once

#include "orvi/Geometry.h"

namespace Orvi {

// The zoom pad's geometry without a window: the box on the view where writing lands, the pad
// rectangle of the floating pad, its button bar and the move zone at its right end, and the
// touch states by which the user moves and resizes the box, moves the pad and drags the
// move-zone handle. Every value is in view pixels unless said otherwise; s is the scale of all
// pixel constants. The pad around it (windows, images, strokes, the view's listener) hears of
// every change through its Host.
//
// The box is (sx + bx, sy + by, sx + bx + bw, sy + by + bh) with bw = bh x br; the pad's
// writing area is H = height(pad) - height(bar) high and shows the box enlarged H / bh times;
// a view point v is the page point (v - screen start) / zoom + pan.
class NotePadLayout {
public:
    // Touch states (0 to 5 and 9) and button directions (6 to 8).
    static constexpr int STATE_NONE = 0;
    static constexpr int STATE_BOX_MOVE = 1;
    static constexpr int STATE_BOX_RESIZE = 2;
    static constexpr int STATE_PAD_MOVE = 3;
    static constexpr int STATE_BAR = 4;
    static constexpr int STATE_MOVE_ZONE = 5;
    static constexpr int STATE_BTN_LEFT = 6;
    static constexpr int STATE_BTN_RIGHT = 7;
    static constexpr int STATE_BTN_ENTER = 8;
    static constexpr int STATE_DRAWING = 9;

    // What the layout asks of the pad around it. Listening() is false while the pad has no
    // listener of the view: then pans are not asked for, the image is not rendered and the
    // buttons and the move after writing do nothing.
    class Host {
    public:
        virtual ~Host();
        virtual bool Listening() const = 0;
        // Pan the page there; the host pushes the new pan, zoom and screen start back
        // (SetPanAndZoom, SetScreenStart) before it returns.
        virtual void ChangePan(float panX, float panY) = 0;
        // Push the current pan, zoom and screen start (as above).
        virtual void RequestPanInfo() = 0;
        // The view redraws (its dimming and the box).
        virtual void NotifyUpdate() = 0;
        // The pad's image is rendered again by the view, after the pad was moved off the box.
        virtual void RenderPad() = 0;
        // The pad's image is recomposed from the page's layer bitmaps (while the box moves).
        virtual void RecomposePad() = 0;
        // The pad rectangle or the move zone changed: the pad window and its handle follow.
        virtual void PadPlaced() = 0;
        // The box height and ratio the writing area enlarges by.
        virtual void BoxSized(float height, float ratio) = 0;
        // The size of the move-zone handle image.
        virtual void HandleSized(int width, int height) = 0;
    };

    // What an eraser-type event in the writing area becomes (Route).
    struct EraserStep {
        bool send = false;         // hand it (with action) to the eraser and the page
        int action = 0;            // the action to send
        bool renderAfter = false;  // then render the pad's image, else recompose it
    };

    // A scale that is not finite or not above 0 is 1.
    explicit NotePadLayout(float scale = 1.0f, Host* host = nullptr);

    void SetHost(Host* host);

    // The view's side. Values that are not finite are refused (nothing changes, false).
    bool SetBoxHeight(float height);
    float GetBoxHeight() const { return m_boxHeight; }
    bool SetBoxPosition(float x, float y);
    // Moves the pad rectangle's top-left corner there, keeping its size.
    bool SetPadPosition(float x, float y);
    // Pans are kept rounded down; the zoom as it is.
    bool SetPanAndZoom(float panX, float panY, float maxPanX, float maxPanY, float zoom);
    void SetScreenSize(int width, int height);
    void SetScreenStart(int x, int y);
    // Tool types 1 to 4 only; others change nothing.
    void SetToolTypeAction(int toolType, int action);
    // The canvas action for a tool type; 0 (nothing) outside 1 to 4.
    int ToolTypeAction(int toolType) const;

    // The first layout, while the box height is 0 or the pad rectangle empty: the pad
    // (800 x 234 x s) at the bottom of the view's longer side, centred on its shorter one, the
    // bar 49 x s high, the move zone the right fifth of the writing area, the box a third of
    // the writing area high with the writing area's ratio. Then the pad is placed (held inside
    // the view only during this first layout). Returns true when it laid out.
    bool Initialize();
    // What a start does to the geometry: the first layout when due, the corner handle's size,
    // the page size, then the box kept on the page area and the pad moved off it.
    void Start(int pageWidth, int pageHeight);
    // A new view size (false when it is the same): the box keeps its place on the page, is kept
    // on the page area, and the pad is moved off it.
    bool Resize(int width, int height);

    // Keeps the box at least the smallest height and no wider than the pad, and on the page
    // area where the page cannot pan further; rounds its offset down.
    void ClampBox();
    // Keeps the box visible by asking to pan (by step, or half the box width when 0), moves the
    // pad off the box when movePad, and remembers the line start.
    void AdjustBoxAndPad(bool movePad, float step);
    // Places the bar and the move zone on the pad rectangle (holding it inside the view during
    // the first layout) and tells the host.
    void UpdatePadPosition();
    // Moves the pad just below the box (above it when below leaves the view) when they meet,
    // then has the pad's image rendered.
    void UpdatePad();

    // A touch in view pixels. Returns true for the states 0, 1, 2, 3 and 5 it leaves, false
    // for STATE_BAR and STATE_DRAWING. Points that are not finite change nothing.
    bool OnTouchSelection(int action, float x, float y);
    // The end of a box, handle, pad or move-zone drag (a touch's up, or the end of a window
    // move).
    void EndDrag();
    // The pad window is being moved to (x, y) of the view: the pad follows; its new rectangle.
    RectF OnMoving(float x, float y);
    // A bar button: STATE_BTN_LEFT, STATE_BTN_RIGHT or STATE_BTN_ENTER.
    void SetButtonState(int direction);
    // The move zone the handle was dragged to, in pad-window coordinates.
    void OnMoveZoneChanged(const RectF& moveZone);

    // A point of a stroke written in the pad, as page-unit offsets from the box's top-left, in
    // page coordinates; false when it falls outside the box on the page or nothing can be
    // converted (box height, writing area or zoom not above 0 or not finite).
    bool StrokePointToPage(float x, float y, PointF* page) const;
    // The stroke's current point (page-unit offset x) for the move after writing: a down
    // forgets the last stroke's reach, a point past the move zone's left edge raises it, and an
    // up that reached it moves the box on. True when the box was moved on.
    bool TrackStroke(int action, float x);
    // Moves the box on after writing into the move zone, or to the next line at the right end.
    void MoveHandler();
    bool MovePending() const { return m_movePending; }
    float MoveMaxX() const { return m_moveMaxX; }

    // An eraser-type event at (x, y) of the pad window: inside the writing area a move without
    // an earlier event of the drag becomes a down; leaving after a move sends one up; an up or
    // cancel ends the drag.
    EraserStep RouteEraser(int action, float x, float y);
    void ForgetEraser() { m_lastEraserAction = -1; }

    // Derived geometry.
    float WritingHeight() const;
    float BoxWidth() const { return m_boxHeight * m_boxRatio; }
    float BoxRatio() const { return m_boxRatio; }
    RectF BoxRect() const;
    // The box rectangle with left and top rounded down and right and bottom up.
    RectF StrokeBoxRectF() const;
    Rect StrokeBoxRect() const;
    RectF PadRect() const { return m_padRect; }
    RectF BarRect() const { return m_barRect; }
    RectF MoveZoneRect() const { return m_moveZoneRect; }
    // The move zone in pad-window coordinates.
    RectF MoveZoneInPad() const;
    // (pad left, bar bottom, pad right, pad bottom).
    RectF DrawingRect() const;
    // The page's rectangle in view coordinates.
    RectF RelativeCoordinate() const;
    // A view rectangle in page coordinates, edge by edge.
    RectF ScreenToPage(const RectF& r) const;
    // The four dimmed bands around the box's whole-pixel rectangle: above, left, right, below.
    void DimBands(Rect bands[4]) const;
    // Where the corner handle's picture is drawn.
    RectF HandleRect() const;
    float MoveZoneOffset() const { return m_moveZoneOffset; }
    int MinBoxHeight() const { return m_minBoxHeight; }
    int HandleHalfSize() const { return m_handleHalfSize; }
    int BottomHandleWidth() const { return m_bottomHandleWidth; }
    int BottomHandleHeight() const { return m_bottomHandleHeight; }
    float BarHeight() const { return m_barHeight * m_scale; }
    float Scale() const { return m_scale; }
    int State() const { return m_state; }
    float BoxX() const { return m_boxX; }
    float BoxY() const { return m_boxY; }
    float PanX() const { return m_panX; }
    float PanY() const { return m_panY; }
    float Zoom() const { return m_zoom; }
    int ScreenStartX() const { return m_screenStartX; }
    int ScreenStartY() const { return m_screenStartY; }
    int ScreenWidth() const { return m_screenWidth; }
    int ScreenHeight() const { return m_screenHeight; }
    bool LayoutPending() const { return m_layoutPending; }

private:
    void SetMovePending(bool pending, float x);
    void MovePadOffBox();
    void AskPan(float x, float y);
    void Notify();
    bool Listening() const;

    Host* m_host = nullptr;
    int m_handleHalfSize = 17;
    int m_handleInset = 7;
    int m_minBoxHeight = 30;
    int m_bottomHandleWidth = 31;
    int m_bottomHandleHeight = 34;
    int m_buttonWidth = 113;
    int m_barHeight = 49;
    bool m_movePending = false;
    bool m_layoutPending = true;
    int m_state = STATE_NONE;
    int m_screenWidth = 0;
    int m_screenHeight = 0;
    int m_pageWidth = 0;
    int m_pageHeight = 0;
    int m_toolTypeAction[4] = {1, 2, 2, 3};
    float m_scale = 1.0f;
    float m_moveMaxX = 0;
    float m_boxX = 0;
    float m_boxY = 0;
    float m_boxHeight = 0;
    float m_boxRatio = 0;
    float m_lineStartX = 0;
    float m_lineStartY = 0;
    float m_lineStartPanX = 0;
    int m_screenStartX = 0;
    int m_screenStartY = 0;
    float m_panX = 0;
    float m_panY = 0;
    float m_zoom = 1.0f;
    float m_maxPanX = 0;
    float m_maxPanY = 0;
    RectF m_padRect;
    RectF m_barRect;
    RectF m_moveZoneRect;
    float m_moveZoneOffset = 0;
    PointF m_lastPoint;
    int m_lastEraserAction = -1;
};

}  // namespace Orvi
