#pragma once

#include <memory>

#include "orvi/Export.h"
#include "orvi/Geometry.h"

class QPainter;
class QWidget;

namespace Orvi {

class Bitmap;
class List;
class MotionEvent;
class ObjectStroke;
class OrviNotePadDrawing;
class OrviNotePadDrawingWnd;
class OrviSettingEraserInfo;
class OrviSettingPenInfo;
class OrviSettingRemoverInfo;
class Orvi_NotePadImpl;

// The zoom pad a canvas view drives: the box on the view and the floating pad (its frame with
// the button bar and its drawing surface) that shows the page under the box enlarged, where what
// is written lands inside the box on the page. Made for the view's window; the view registers
// its listener before Start and routes every touch to OnTouchEvent while the pad is started.
// Without body (the default constructor) every operation does nothing and answers false, 0 or
// leaves a rectangle as it is.
class OrviNotePad {
public:
    // The view's side of the pad; the pad never deletes it.
    class ORVI_EXPORT ActionListener {
    public:
        ActionListener();
        ActionListener(const ActionListener& other);
        ActionListener& operator=(const ActionListener& other);
        virtual ~ActionListener();
        // Pan the page there; push the new pan, zoom and screen start back before returning.
        virtual void onNotePadChangePan(float panX, float panY) = 0;
        // A stroke written in the pad is finished: the listener owns it from here on.
        virtual void onNotePadStrokeCompleted(ObjectStroke* stroke) = 0;
        virtual void onNotePadStopped() = 0;
        // Eraser, remover or colour-picker input of the pad in its writing area's bitmap
        // coordinates, with the box's view offset and the scale to page units.
        virtual void onNotePadEraserTouch(MotionEvent* event, float boxLeft, float boxTop,
                                          float scaleX, float scaleY) = 0;
        // Push the current pan, zoom and screen start into the pad.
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

    OrviNotePad();
    OrviNotePad(QWidget* view, float scale);
    virtual ~OrviNotePad();
    OrviNotePad(const OrviNotePad&) = delete;
    OrviNotePad& operator=(const OrviNotePad&) = delete;

    void SetActionListener(ActionListener* listener);
    void Close();
    void Start(int pageWidth, int pageHeight);
    void Stop();
    bool IsEnabled();
    void SetBoxHeight(float height);
    float GetBoxHeight();
    void SetBoxPosition(float x, float y);
    void SetPadPosition(float x, float y);
    void SetPanAndZoom(float panX, float panY, float maxPanX, float maxPanY, float zoom);
    void SetScreenSize(int width, int height);
    void SetScreenStart(int x, int y);
    void SetLayer(List* layerBitmaps);
    void SetToolTypeAction(int toolType, int action);
    void SetPenSettingInfo(OrviSettingPenInfo* info);
    void SetEraserSettingInfo(OrviSettingEraserInfo* info);
    void SetRemoverSettingInfo(OrviSettingRemoverInfo* info);
    // The view's new client size.
    void OnSize(unsigned type, int width, int height);
    // Dims the view around the box and draws the box and its corner handle, while started.
    void OnDraw(QPainter* painter);
    bool OnTouchEvent(MotionEvent* event, int kind);
    void ClampBox();
    void UpdatePad();
    void UpdateFrameBuffer();
    void GetStrokeBoxRectF(RectF* out);
    void GetPadRectF(RectF* out);
    bool IsStroking();
    bool IsMovingBox();
    bool IsResizingBox();
    bool IsMovingPad();

    // The pad's windows, for the view and its tests; null without body.
    OrviNotePadDrawingWnd* Frame() const;
    OrviNotePadDrawing* DrawingWindow() const;

private:
    std::unique_ptr<Orvi_NotePadImpl> m_impl;
};

}  // namespace Orvi
