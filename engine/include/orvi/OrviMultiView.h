#pragma once

#include <QRect>
#include <QWidget>
#include <memory>

#include "orvi/Export.h"
#include "orvi/Geometry.h"
#include "orvi/OrviSettingViewInterface.h"
#include "orvi/OrviViewListener.h"

namespace Orvi {

class Bitmap;
class List;
class MotionEvent;
class OrviMultiViewImpl;
class PageDoc;

// The canvas window of a page that several users write on at once. Every user is known by an
// int id; the local user's input comes from this window (mouse, touch, tablet pen), the other
// users' events are handed in by the owner (OnTouchEventListener), in page coordinates. The view
// owns a multi-user canvas and the page-size bitmaps it draws into: the page bitmap and one
// bitmap per drawing layer, a layer holding its user's stroke in progress until the canvas
// merges it into the page.
//
// Life: constructor, Construct (makes the body and its canvas handle), Create (makes the window
// a child of its parent and builds the canvas for it), then layers, users, tools and a page;
// Close releases the canvas, then the window is deleted. Without body every operation does
// nothing and answers a neutral value (false, 0, null, (0, 0); -1 for GetLocalUserId). One
// thread: the window's; the canvas calls back synchronously from the view's own calls.
class ORVI_EXPORT OrviMultiView : public QWidget, public OrviSettingViewInterface {
public:
    // Told the window position of each local single touch, left-button down, stroke move, up
    // and left double click while the pen's local action is not a gesture.
    class ORVI_EXPORT MVCanvasMousePosChangedEventListener {
    public:
        MVCanvasMousePosChangedEventListener();
        MVCanvasMousePosChangedEventListener(const MVCanvasMousePosChangedEventListener&);
        MVCanvasMousePosChangedEventListener& operator=(
            const MVCanvasMousePosChangedEventListener&);
        virtual ~MVCanvasMousePosChangedEventListener();
        virtual void onMousePosChanged(int x, int y) = 0;
    };

    // Told at the end of a two-finger swipe of more than 150 pixels sideways: true to the
    // right, false to the left.
    class ORVI_EXPORT MVMultiFlickEventListener {
    public:
        MVMultiFlickEventListener();
        MVMultiFlickEventListener(const MVMultiFlickEventListener&);
        MVMultiFlickEventListener& operator=(const MVMultiFlickEventListener&);
        virtual ~MVMultiFlickEventListener();
        virtual bool onFlick(bool direction) = 0;
    };

    // The zoomed page size after a zoom change. The view has no setter for it: never told.
    class ORVI_EXPORT MVPostZoomEventListener {
    public:
        MVPostZoomEventListener();
        MVPostZoomEventListener(const MVPostZoomEventListener&);
        MVPostZoomEventListener& operator=(const MVPostZoomEventListener&);
        virtual ~MVPostZoomEventListener();
        virtual void onPostZoom(int width, int height) = 0;
    };

    OrviMultiView();
    ~OrviMultiView() override;
    OrviMultiView(const OrviMultiView&) = delete;
    OrviMultiView& operator=(const OrviMultiView&) = delete;

    // E_ALREADY_INIT on a constructed view (the first body stays), E_OUT_OF_MEMORY.
    bool Construct();
    // Makes the window a child of parent at rect and builds the canvas for it; false (creation
    // refused) without body.
    bool Create(QWidget* parent, QRect rect);
    void Close();
    // The view holds no object control: nothing.
    void CloseControl();

    // ---- Users and layers
    bool AddUser(int userId);
    bool RemoveUser(int userId);
    void SetLocalUserId(int userId);
    int GetLocalUserId();
    // 0 to 32 layers (a negative count makes none); a larger count is refused.
    void SetLayerCount(int count);
    int GetLayerCount();
    bool RequestAllocateLayer(int userId);
    void RequestReleaseLayer(int userId);
    void CancelStroke(int userId);
    // A remote user's event, in page coordinates, given to the canvas unchanged; true with a
    // body.
    bool OnTouchEventListener(int userId, MotionEvent* event);

    // ---- Tool actions and settings (the interface forms act for the local user)
    void SetToolTypeAction(int toolType, int action) override;
    int GetToolTypeAction(int toolType) override;
    virtual void SetToolTypeAction(int userId, int toolType, int action);
    virtual int GetToolTypeAction(int userId, int toolType);
    void SetPenSettingInfo(OrviSettingPenInfo info) override;
    OrviSettingPenInfo GetPenSettingInfo() override;
    virtual void SetPenSettingInfo(int userId, OrviSettingPenInfo info);
    virtual OrviSettingPenInfo GetPenSettingInfo(int userId);
    void SetEraserSettingInfo(OrviSettingEraserInfo info) override;
    OrviSettingEraserInfo GetEraserSettingInfo() override;
    virtual void SetEraserSettingInfo(int userId, OrviSettingEraserInfo info);
    virtual OrviSettingEraserInfo GetEraserSettingInfo(int userId);
    // The canvas has no text, remover or selection settings: sets do nothing, reads give fixed
    // records.
    void SetTextSettingInfo(OrviSettingTextInfo info) override;
    OrviSettingTextInfo GetTextSettingInfo() override;
    void SetRemoverSettingInfo(OrviSettingRemoverInfo info) override;
    OrviSettingRemoverInfo GetRemoverSettingInfo() override;
    void SetSelectionSettingInfo(OrviSettingSelectionInfo info) override;
    OrviSettingSelectionInfo GetSelectionSettingInfo() override;

    // ---- Page, drawing and capture
    void SetPageDoc(PageDoc* page, bool update);
    // Binds a page other than the bound one, scrolled to (0, verticalPan) first.
    void SetPageDoc(PageDoc* page, bool update, int effect, float verticalPan);
    void Update();
    void UpdateUndo(List* userData, int userId);
    void UpdateRedo(List* userData, int userId);
    void SetBlankColor(int argb);
    int GetBlankColor();
    // A new bitmap the caller ends with BitmapFactory::DestroyBitmap; null on failure.
    Bitmap* CaptureCurrentView(bool wholeWindow);
    // The page bitmap, scaled; null without a page bitmap.
    Bitmap* CapturePage(float scale);
    int GetCanvasWidth();
    int GetCanvasHeight();

    // ---- Zoom, pan and gestures
    void SetZoom(float x, float y, float ratio);
    float GetZoomRatio();
    bool SetMaxZoomRatio(float ratio);
    bool SetMinZoomRatio(float ratio);
    float GetMaxZoomRatio();
    float GetMinZoomRatio();
    void SetPan(float x, float y);
    PointF GetPan();
    PointF GetFrameStartPosition();
    void SetZoomable(bool zoomable);
    bool IsZoomable();
    void SetDoubleTabEnabled(bool enabled);
    bool IsDoubleTapEnabled();

    // ---- Listener setters (the view keeps the pointer; null forgets it)
    void SetTouchEventListener(OrviTouchEventListener* listener);
    void SetPreTouchEventListener(OrviTouchEventListener* listener);
    // Hover is not delivered: nothing is kept.
    void SetHoverEventListener(OrviHoverEventListener* listener);
    void SetColorPickerEventListener(OrviColorPickerEventListener* listener);
    void SetZoomEventListener(OrviZoomEventListener* listener);
    void SetPenChangeEventListener(OrviPenChangeEventListener* listener);
    void SetEraserChangeEventListener(OrviEraserChangeEventListener* listener);
    void SetFlickEventListener(OrviFlickEventListener* listener);
    void SetSpoidColorPickerChangedEventListener(
        SpoidColorPickerChangedEventListener* listener) override;
    void SetBackgroundColorChangeListener(OrviBackgroundColorChangeListener* listener) override;
    void SetCanvasMousePosChangedListener(MVCanvasMousePosChangedEventListener* listener);
    void SetMultiFlickEventListener(MVMultiFlickEventListener* listener);

    // The body, null before Construct (the engine's own windows and tests reach it).
    OrviMultiViewImpl* Body() const { return m_impl.get(); }

protected:
    bool SetLayerBitmap(int index, Bitmap* bitmap);

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void tabletEvent(QTabletEvent* event) override;

private:
    std::unique_ptr<OrviMultiViewImpl> m_impl;
};

}  // namespace Orvi
