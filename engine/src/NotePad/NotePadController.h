#pragma once

#include <memory>

#include "NotePad/NotePadDrawingCore.h"
#include "NotePad/NotePadLayout.h"
#include "orvi/Geometry.h"

namespace Orvi {

class Bitmap;
class List;
class MotionEvent;
class ObjectStroke;
class OrviSettingEraserInfo;
class OrviSettingPenInfo;
class OrviSettingRemoverInfo;

// The zoom pad's controller without its windows: it lays out the pad and the box (NotePadLayout),
// holds the drawing surface's pen, bitmaps and strokes (NotePadDrawingCore), routes the view's
// touches (box, pad and handle drags, writing, erasing, removing and colour picking in the pad),
// turns the points of strokes written in the pad into page points inside the box, and tells the
// view through its Listener. The windows (the pad's frame and drawing surface) are reached only
// through Windows.
class NotePadController : private NotePadLayout::Host, public NotePadDrawingCore::Listener {
public:
    // The view's side of the pad.
    class Listener {
    public:
        virtual ~Listener();
        // Pan the page there; push the new pan, zoom and screen start back before returning.
        virtual void onNotePadChangePan(float panX, float panY) = 0;
        // A stroke written in the pad is finished: the listener owns it from here on.
        virtual void onNotePadStrokeCompleted(ObjectStroke* stroke) = 0;
        virtual void onNotePadStopped() = 0;
        // Eraser, remover or colour-picker input of the pad in its writing area's bitmap
        // coordinates, with the box's view offset and the scale to page units.
        virtual void onNotePadEraserTouch(MotionEvent* event, float boxLeft, float boxTop,
                                          float scaleX, float scaleY) = 0;
        virtual void onNotePadRequestPanInfo() = 0;
        // Render the page region of box (view coordinates less the screen start) into bitmap.
        virtual void onNotePadUpdateBitmap(Bitmap* bitmap, RectF* box, float scaleX,
                                           float scaleY) = 0;
        // True consumes the touch.
        virtual bool onNotePadPreTouch(MotionEvent* event, int kind) = 0;
        virtual bool onNotePadPostTouch(MotionEvent* event, int kind) = 0;
        // Redraw the view.
        virtual void onNotePadUpdate() = 0;
    };

    // The pad's windows.
    class Windows {
    public:
        virtual ~Windows();
        // Make the pad's frame and drawing windows at the pad rectangle (view coordinates).
        virtual void CreatePadWindows(const RectF& pad) = 0;
        // The pad rectangle changed: the frame follows.
        virtual void PlacePad(const RectF& pad) = 0;
        virtual void ClosePadWindows() = 0;
        // Repaint the drawing surface.
        virtual void RepaintDrawing() = 0;
        // Compose the page under the box (view coordinates) from the layer bitmaps into the
        // surface's frame bitmap and repaint.
        virtual void RecomposeFrame(const RectF& box) = 0;
    };

    // With a drawing surface of its own, which reports to the controller.
    explicit NotePadController(float scale = 1.0f);
    // Over the surface a drawing window holds (not owned); the window passes the surface's
    // reports on to the controller's OnStroke, OnMoveZoneChanged and OnTouch.
    NotePadController(float scale, NotePadDrawingCore* drawing);
    ~NotePadController();
    NotePadController(const NotePadController&) = delete;
    NotePadController& operator=(const NotePadController&) = delete;

    void SetListener(Listener* listener) { m_listener = listener; }
    void SetWindows(Windows* windows) { m_windows = windows; }
    void SetViewWindow(void* window) { m_drawing->SetOrviViewWnd(window); }
    NotePadLayout& Layout() { return m_layout; }
    NotePadDrawingCore& Drawing() { return *m_drawing; }

    // Lays out on the first start, makes the windows, the surface's bitmaps and image; once
    // until Stop.
    void Start(int pageWidth, int pageHeight);
    void Stop();
    // Ends the surface's pen, bitmaps and stroke and the windows; forgets the listener.
    void Close();
    bool IsEnabled() const { return m_started; }

    void SetBoxHeight(float height) { m_layout.SetBoxHeight(height); }
    void SetBoxPosition(float x, float y) { m_layout.SetBoxPosition(x, y); }
    void SetPadPosition(float x, float y) { m_layout.SetPadPosition(x, y); }
    void SetPanAndZoom(float panX, float panY, float maxPanX, float maxPanY, float zoom);
    void SetScreenSize(int width, int height) { m_layout.SetScreenSize(width, height); }
    void SetScreenStart(int x, int y);
    void SetToolTypeAction(int toolType, int action);
    void SetLayer(List* layers) { m_drawing->SetLayer(layers); }
    void SetPenSettingInfo(const OrviSettingPenInfo* info) { m_drawing->SetPenSettingInfo(info); }
    void SetEraserSettingInfo(const OrviSettingEraserInfo* info);
    void SetRemoverSettingInfo(const OrviSettingRemoverInfo* info);
    // A new view size while started.
    void OnSize(int width, int height);

    // Every touch of the view while started (view coordinates); true when consumed. False
    // without a listener.
    bool OnTouchEvent(MotionEvent* event, int kind);
    // Bar buttons 0 left, 1 right, 2 next line, 3 close.
    void OnButtonClicked(int index);
    // The frame is being moved to (x, y) of the view; the pad rectangle to move it to.
    RectF OnMoving(float x, float y) { return m_layout.OnMoving(x, y); }
    void OnExitSizeMove() { m_layout.EndDrag(); }
    void UpdatePad() { m_layout.UpdatePad(); }
    void UpdateFrameBuffer() { RecomposePad(); }

    // The drawing surface's side.
    void OnStroke(ObjectStroke* stroke, MotionEvent* event) override;
    void OnMoveZoneChanged(float left, float top, float right, float bottom, float x) override;
    bool OnTouch(MotionEvent* event) override;

private:
    bool Listening() const override { return m_listener != nullptr; }
    void ChangePan(float panX, float panY) override;
    void RequestPanInfo() override;
    void NotifyUpdate() override;
    void RenderPad() override;
    void RecomposePad() override;
    void PadPlaced() override;
    void BoxSized(float height, float ratio) override;
    void HandleSized(int width, int height) override;
    void SetUpSurface();
    void AddStrokePoint(ObjectStroke* stroke, float x, float y, float pressure, int32_t time);

    NotePadLayout m_layout;
    std::unique_ptr<NotePadDrawingCore> m_ownDrawing;
    NotePadDrawingCore* m_drawing;
    Listener* m_listener = nullptr;
    Windows* m_windows = nullptr;
    bool m_started = false;
};

}  // namespace Orvi
