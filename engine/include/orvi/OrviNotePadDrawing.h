#pragma once

#include <QPoint>
#include <QWidget>
#include <memory>

#include "orvi/Export.h"
#include "orvi/Geometry.h"

class QImage;

namespace Orvi {

class Bitmap;
class List;
class MotionEvent;
class NotePadDrawingCore;
class ObjectStroke;
class OrviSettingEraserInfo;
class OrviSettingPenInfo;
class OrviSettingRemoverInfo;
struct OrviNotePadDrawingBody;

// The zoom pad's drawing surface: the child of the pad's frame that shows, below the bar, the
// page region under the box enlarged (the frame bitmap) with the stroke being written over it
// (the pad's own pen drawing at page scale into the pen bitmap, shown enlarged), the eraser or
// remover circle, the move zone and its handle. Pointer input becomes mouse events for the pad;
// a press on the bar's top moves the pad's frame. Built in two phases; without body every
// operation does nothing and answers null, false or an empty rectangle.
class ORVI_EXPORT OrviNotePadDrawing : public QWidget {
public:
    // The pad's side. OnStroke lends the stroke, except with the event that ends it, which hands
    // it over.
    class ORVI_EXPORT ActionListener {
    public:
        virtual void OnStroke(ObjectStroke* stroke, MotionEvent* event) = 0;
        virtual void OnMoveZoneChanged(float left, float top, float right, float bottom,
                                       float x) = 0;
        virtual bool OnTouch(MotionEvent* event) = 0;

    protected:
        ~ActionListener() = default;
    };

    OrviNotePadDrawing();
    ~OrviNotePadDrawing() override;

    // E_OUT_OF_MEMORY when the body cannot be made; false also when it exists.
    bool Construct(float scale);
    // Makes the surface a child of parent (the pad's frame) at rect, under the frame's buttons.
    bool Create(QWidget* parent, const Rect& rect);
    void Close();
    bool CreateBitmap(int width, int height);
    // The pad's four pictures (the second, the move-zone handle, is drawn here); not owned.
    void SetBitmap(const QImage* const* images);
    void SetLayer(List* layerBitmaps);
    void SetPanAndZoom(float panX, float panY, float zoom);
    void SetScreenStart(int x, int y);
    void SetHandleSize(int width, int height);
    void SetRect(RectF bar);
    void UpdateRect(RectF moveZone);
    void SetHeightAndRate(float boxHeight, float rate);
    void SetPenSettingInfo(OrviSettingPenInfo* info);
    void SetEraserSettingInfo(OrviSettingEraserInfo* info);
    void SetRemoverSettingInfo(OrviSettingRemoverInfo* info);
    Bitmap* GetBitmap();
    Bitmap* GetPenBitmap();
    void Update();
    // Composes the page under box (view coordinates) from the layer bitmaps into a new frame
    // bitmap: the first layer copied, the others blended over it, smoothly scaled.
    void UpdateFrameBuffer(bool redrawNow, RectF box);
    void SetActionListener(ActionListener* listener);
    // The view's window: the pad's pen manager is made over it.
    void SetOrviViewWnd(QWidget* view);
    void SetToolTypeAction(int toolType, int action);
    bool OnTouchInput(MotionEvent* event);
    bool OnTouchEraser(MotionEvent* event);
    bool OnTouchRemover(MotionEvent* event);
    bool IsDrawing();
    // The surface this window shows (for the pad's controller); null without body.
    NotePadDrawingCore* Core() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::unique_ptr<OrviNotePadDrawingBody> m_impl;
};

}  // namespace Orvi
