#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "NotePad/NotePadSurface.h"
#include "orvi/Geometry.h"

namespace Orvi {

class Bitmap;
class List;
class MotionEvent;
class ObjectStroke;
class OrviPen;
class OrviPenManager;
class String;
class OrviSettingEraserInfo;
class OrviSettingPenInfo;
class OrviSettingRemoverInfo;

// What the zoom pad's drawing surface holds and does without a window: the pad's own pen (from
// a pen manager of the plug-in framework over the view's window) drawing into a pen bitmap at
// page scale, the frame bitmap the enlarged page is composed into, the stroke being written,
// and the eraser and remover circle. Pointer input becomes mouse motion events for the pad; pen
// input in the writing area draws with the pad's pen and hands the stroke and each event, in
// page units from the box's top-left, to the pad. Coordinates are the surface's (the bar on
// top) unless said otherwise.
class NotePadDrawingCore {
public:
    // The pad's side. OnStroke lends the stroke, except with the event that ends it (an up, a
    // cancel, or the pen leaving the writing area), which hands it over: the listener then owns
    // it. Events are lent for the call.
    class Listener {
    public:
        virtual void OnStroke(ObjectStroke* stroke, MotionEvent* event) = 0;
        virtual void OnMoveZoneChanged(float left, float top, float right, float bottom,
                                       float x) = 0;
        virtual bool OnTouch(MotionEvent* event) = 0;

    protected:
        ~Listener() = default;
    };

    // A scale that is not finite or not above 0 is 1.
    explicit NotePadDrawingCore(float scale = 1.0f);
    ~NotePadDrawingCore();
    NotePadDrawingCore(const NotePadDrawingCore&) = delete;
    NotePadDrawingCore& operator=(const NotePadDrawingCore&) = delete;

    // Ends the pen, its manager, both bitmaps and a stroke in progress; forgets layers, images
    // and the listener.
    void Close();
    // New zeroed pen and frame bitmaps of width x height (1 to 16,384 a side, else nothing
    // changes and false); the pen gets its new bitmap before the old one ends.
    bool CreateBitmap(int width, int height);
    void SetLayer(List* layers) { m_layers = layers; }
    List* Layers() const { return m_layers; }
    // The view's window, opaque: the pen manager is made over it.
    void SetOrviViewWnd(void* window) { m_viewWindow = window; }
    void SetListener(Listener* listener) { m_listener = listener; }
    void SetPanAndZoom(float panX, float panY, float zoom);
    void SetScreenStart(int x, int y);
    void SetHandleSize(int width, int height);
    void SetHeightAndRate(float boxHeight, float rate);
    void SetRect(const RectF& bar);
    void UpdateRect(const RectF& moveZone);
    void SetToolTypeAction(int toolType, int action);
    int ToolAction() const { return m_toolAction; }
    // The pad's pen: the record's pen (by its short name) with the record's colour and size.
    void SetPenSettingInfo(const OrviSettingPenInfo* info);
    void SetEraserSettingInfo(const OrviSettingEraserInfo* info);
    void SetRemoverSettingInfo(const OrviSettingRemoverInfo* info);

    // Pen input of the pad (the event is moved up by the bar's height, into bitmap
    // coordinates). False without a pen.
    bool OnTouchInput(MotionEvent* event);
    // Eraser and remover input (moved up likewise): the circle follows. True.
    bool OnTouchEraser(MotionEvent* event);
    bool OnTouchRemover(MotionEvent* event);

    // Pointer input on a surface windowWidth wide: what the window does next (hold the pointer,
    // move the pad window, repaint); events for the pad go to the listener's OnTouch.
    NotePadSurface::PointerStep Press(float x, float y, int windowWidth);
    NotePadSurface::PointerStep Move(float x, float y, int windowWidth);
    NotePadSurface::PointerStep Release(float x, float y, int windowWidth);

    // The page rectangle (whole pixels, each edge rounded down) under a box given in view
    // coordinates; empty while the zoom is not above 0.
    Rect FrameSource(const RectF& box) const;
    // A new zeroed frame bitmap of the current size (to compose the page into); false without
    // one.
    bool RenewFrameBitmap();

    Bitmap* GetBitmap() const;  // the frame bitmap
    // The frame bitmap's pixels (premultiplied ARGB words, rows Width() x 4 bytes apart), to
    // compose into; null without one.
    uint8_t* FramePixels() const;
    Bitmap* PenBitmap() const;
    OrviPen* Pen() const { return m_pen; }
    // The pen's full class name ("com.velmora.mobile.sdk.pen.pen.preload." + its name).
    String* PenClassName() const { return m_penClassName.get(); }
    ObjectStroke* Stroke() const { return m_stroke.get(); }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    bool IsDrawing() const { return m_surface.IsDrawing(); }
    const NotePadSurface& Surface() const { return m_surface; }

private:
    // Zeroed ARGB pixels and the bitmap over them.
    struct OwnedBitmap {
        std::vector<uint8_t> pixels;
        std::unique_ptr<Bitmap> bitmap;
    };
    static std::unique_ptr<OwnedBitmap> MakeBitmap(int width, int height);
    bool RenewPenBitmap();
    void DestroyPen();
    void NewStroke();
    void SendPointer(int action, float x, float y);
    float BarHeight() const;

    NotePadSurface m_surface;
    void* m_viewWindow = nullptr;
    std::unique_ptr<OwnedBitmap> m_penBitmap;
    std::unique_ptr<OwnedBitmap> m_frameBitmap;
    List* m_layers = nullptr;
    int m_width = 0;
    int m_height = 0;
    std::unique_ptr<OrviPenManager> m_penManager;
    OrviPen* m_pen = nullptr;
    std::unique_ptr<String> m_penClassName;
    std::unique_ptr<ObjectStroke> m_stroke;
    RectF m_bar;
    int m_screenStartX = 0;
    int m_screenStartY = 0;
    float m_panX = 0;
    float m_panY = 0;
    float m_zoom = 1.0f;
    int m_toolAction = 2;
    Listener* m_listener = nullptr;
};

}  // namespace Orvi
