#pragma once

#include <QColor>
#include <QRect>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "BitmapImage/BitmapImage.h"
#include "ViewInput/ViewInput.h"
#include "ViewLayout/ViewLayout.h"
#include "orvi/Bitmap.h"
#include "orvi/CanvasGlueEventListener.h"
#include "orvi/Log.h"
#include "orvi/MotionEvent.h"
#include "orvi/OrviGestureDetector.h"
#include "orvi/OrviMultiView.h"
#include "orvi/OrviPageEffectHandler.h"
#include "orvi/OrviSettingInfo.h"
#include "orvi/OrviSmartScaleGestureDetector.h"

class QMouseEvent;
class QPainter;
class QTabletEvent;
class QTouchEvent;

namespace Orvi {

class Multi;

// The multi-user view's lines: verbosity 2, prefix "[OrviSdkMFC] ".
#define MULTI_VIEW_LOG(...) ORVI_LOG(2, "[OrviSdkMFC] ", __VA_ARGS__)

// The listeners of a multi-user view, none owned.
struct OrviMultiViewListeners {
    OrviTouchEventListener* preTouch = nullptr;
    OrviTouchEventListener* touch = nullptr;
    OrviColorPickerEventListener* colorPicker = nullptr;
    OrviZoomEventListener* zoom = nullptr;
    OrviPenChangeEventListener* pen = nullptr;
    OrviEraserChangeEventListener* eraser = nullptr;
    OrviFlickEventListener* flick = nullptr;
    OrviSettingViewInterface::SpoidColorPickerChangedEventListener* spoid = nullptr;
    OrviSettingViewInterface::OrviBackgroundColorChangeListener* background = nullptr;
    OrviMultiView::MVCanvasMousePosChangedEventListener* mousePos = nullptr;
    OrviMultiView::MVMultiFlickEventListener* multiFlick = nullptr;
    // No setter: never told.
    OrviMultiView::MVPostZoomEventListener* postZoom = nullptr;
};

// How often the view painted, for the tests.
struct OrviMultiViewCounters {
    int paints = 0;        // paint events of the window
    int compositions = 0;  // of them, those that composed the page
};

// The body of OrviMultiView: the multi-user canvas, the page bitmap and the layer bitmaps it
// draws into, the view's table of which layer each user holds, the layout of the page in the
// window, and the listeners. Everything runs on the window's thread: the canvas calls back from
// the view's own calls.
class OrviMultiViewImpl final
    : public OrviSmartScaleGestureDetector::OrviSmartScaleGestureDetectorListener,
      public OrviPageEffectHandler::OrviPageEffectHandlerListener,
      public CanvasGlueEventListener,
      public OrviGestureDetector::OnGestureListener,
      public OrviGestureDetector::OnDoubleTapListener {
public:
    // The most layers a view makes: each one is a page-size bitmap.
    static constexpr int kMaxLayerCount = 32;

    explicit OrviMultiViewImpl(OrviMultiView* view);
    ~OrviMultiViewImpl() override;
    OrviMultiViewImpl(const OrviMultiViewImpl&) = delete;
    OrviMultiViewImpl& operator=(const OrviMultiViewImpl&) = delete;

    // ---- Window and life
    // Builds the canvas for the window once it exists (a refusal is logged; the view goes on).
    void OnCreate();
    void OnSize(int width, int height);
    void Close();

    // ---- Users and layers
    bool AddUser(int userId);
    bool RemoveUser(int userId);
    void SetLocalUserId(int userId);
    int GetLocalUserId();
    void SetLayerCount(int count);
    int GetLayerCount() const { return mLayerCount; }
    bool SetLayerBitmap(int index, Bitmap* bitmap);
    bool RequestAllocateLayer(int userId);
    void RequestReleaseLayer(int userId);
    void CancelStroke(int userId);
    bool OnTouchEventListener(int userId, MotionEvent* event);

    // ---- Tool actions and settings
    void SetToolTypeAction(int toolType, int action);
    void SetToolTypeAction(int userId, int toolType, int action);
    int GetToolTypeAction(int toolType);
    int GetToolTypeAction(int userId, int toolType);
    void SetPenSettingInfo(const OrviSettingPenInfo& info);
    void SetPenSettingInfo(int userId, OrviSettingPenInfo info);
    OrviSettingPenInfo GetPenSettingInfo(int userId);
    void SetEraserSettingInfo(const OrviSettingEraserInfo& info);
    void SetEraserSettingInfo(int userId, OrviSettingEraserInfo info);
    OrviSettingEraserInfo GetEraserSettingInfo();
    OrviSettingEraserInfo GetEraserSettingInfo(int userId);

    // ---- Page, drawing and capture
    void SetPageDoc(PageDoc* page, bool update);
    void SetPageDoc(PageDoc* page, bool update, float verticalPan);
    void Update();
    void UpdateHistory();
    void ClearAll();
    void SetBlankColor(int argb);
    int GetBlankColor() const { return static_cast<int>(mBlankColor.rgba()); }
    Bitmap* CaptureCurrentView(bool wholeWindow);
    Bitmap* CapturePage(float scale);
    int GetCanvasWidth() const;
    int GetCanvasHeight() const;
    // The page, the layers in use, the eraser cursor and the margins into the painter.
    void Compose(QPainter* painter);
    void PaintEvent(QPainter* painter);

    // ---- Zoom and pan
    void SetZoom(float x, float y, float ratio);
    float GetZoomRatio();
    bool SetMaxZoomRatio(float ratio);
    bool SetMinZoomRatio(float ratio);
    float GetMaxZoomRatio();
    float GetMinZoomRatio();
    void SetPan(float x, float y);
    PointF GetPan();
    PointF GetFrameStartPosition() const { return {mLayout.frameStartX, mLayout.frameStartY}; }
    void SetZoomable(bool zoomable);
    bool IsZoomable();
    void SetDoubleTabEnabled(bool enabled);
    bool IsDoubleTapEnabled() const;
    void OnTimer(unsigned id);
    void SetBackgroundColorChangeListener(
        OrviSettingViewInterface::OrviBackgroundColorChangeListener* listener);

    // ---- Canvas events
    void onUpdateCanvas(RectF* rect, bool screenFrameBufferValid) override;
    bool onSelectObject(ObjectList*, int, int, float, float, bool) override { return false; }
    void onHyperText(String*, int, int) override {}
    void onReserved(int32_t, int32_t) override {}
    void onFlexibleLimit(bool enable, int top, int bottom) override;
    void onZoom(float panX, float panY, float ratio) override;
    void onColorPickerChanged(int x, int y, int color) override;
    void onProgressChanged(int, int) override {}
    void onCompleted() override {}
    void onShowRemoverMessage() override;
    void onPageDocCompleted(PageDoc*) override {}
    void onPageDocCanceled(PageDoc*) override {}

    // ---- The detectors' and the page effect's listeners
    void onChangeZoom(float centerX, float centerY, float ratio) override;
    void onChangePan(float panX, float panY) override;
    bool onFlick(int direction) override;
    void onRedraw() override;
    void onRefreshFrameBuffer() override {}
    void onSlideOutEnd() override;
    void onUpdateScreen(int area) override;
    bool OnSingleTapUp(MotionEvent*) override { return false; }
    bool OnScroll(MotionEvent*, MotionEvent*, float, float) override { return false; }
    void OnLongPress(MotionEvent*) override {}
    bool OnDoubleTap(MotionEvent* firstDown) override;

    // ---- State the facade and the tests read
    Multi* canvas() const { return mNativeMultiCanvas; }
    PageDoc* pageDoc() const { return mPageDoc; }
    const ViewLayout& layout() const { return mLayout; }
    const Bitmap* pageBitmap() const { return mPageBitmap.get(); }
    const std::vector<std::unique_ptr<Bitmap>>& layerBitmaps() const { return mLayerBitmaps; }
    const std::vector<uint8_t>& layerInUse() const { return mLayerInUse; }
    const std::vector<int32_t>& layerOwner() const { return mLayerOwner; }
    const OrviMultiViewCounters& counters() const { return mCounters; }
    int cachedLocalUserId() const { return mLocalUserId; }
    // The eraser cursor: centre in window pixels and size (not above 0: none).
    QPoint eraserCursorCentre() const { return {mEraserCursorX, mEraserCursorY}; }
    float eraserCursorSize() const { return mEraserCursorSize; }
    // Shows the eraser cursor at the window point (a size not above 0 hides it).
    void SetEraserCursor(int x, int y, float size);

    // ---- Local input: every event goes to the canvas in the local user's name
    // The dispatch of one local event (kind: 0 touch, pen and swipe, 1 mouse); always true.
    bool Dispatch(MotionEvent* event, int kind);
    // True when the touch was taken.
    bool OnTouch(const QTouchEvent& event);
    void OnMousePress(const QMouseEvent& event);
    void OnMouseMove(const QMouseEvent& event);
    void OnMouseRelease(const QMouseEvent& event);
    void OnMouseDoubleClick(const QMouseEvent& event);
    void OnTablet(const QTabletEvent& event);
    bool TouchInProgress() const { return mTouchInProgress; }
    bool SwipeRunning() const { return mSwipe.IsRunning(); }
    int SavedPenAction() const { return mSavedPenAction; }
    // The millisecond clock that times how long a pen move took to handle (tests set their
    // own).
    std::function<uint32_t()> ticks;

    OrviMultiViewListeners listeners;

private:
    // The window position to the mouse position listener.
    void TellMousePosition(QPointF position);
    // Less than 50 ms since the last pen event: mouse and touch input is dropped.
    bool PenIsNear(uint32_t time) const;
    // The local input event made from the sample, dispatched.
    bool Send(const ViewInput::Sample& sample, int kind);
    // Sends a pen sample with the moves held before it as its earlier points.
    bool SendPen(const ViewInput::Sample& sample);
    bool SwipeMove(QPointF position);
    bool SwipeEnd();
    // The flick notice of a swipe's end (false without listener or direction).
    bool EndSwipe();
    void RestorePenAction();
    void UpdateEraserCursor(const MotionEvent* event);

    // New page and layer bitmaps when the page's size changed; false when none were made.
    bool createBitmap(PageDoc* page);
    // Binds the page (scrolled to (0, *verticalPan) first when given).
    void BindPage(PageDoc* page, bool update, const float* verticalPan);
    // The layer bitmaps for the current count at the page size, each handed to the canvas.
    void MakeLayerBitmaps();
    void deltaZoomSizeChanged();
    void SendBackgroundNotice();
    // Forgets the view's marks of the layers the user held.
    void ClearLayerMarks(int userId);
    void DrawMargins(QPainter* painter);

    OrviMultiView* mView;
    Multi* mNativeMultiCanvas = nullptr;
    PageDoc* mPageDoc = nullptr;
    ViewLayout mLayout;
    int mLocalUserId = 0;
    int mLayerCount = 0;
    std::vector<uint8_t> mLayerInUse;
    std::vector<int32_t> mLayerOwner;
    std::unique_ptr<Bitmap> mPageBitmap;
    std::vector<std::unique_ptr<Bitmap>> mLayerBitmaps;
    bool mIsBackgroundOpaque = true;
    QColor mBlankColor;
    QColor mEraserCursorColor;
    float mEraserCursorPenWidth = 0;
    float mEraserCursorSize = 0;
    int mEraserCursorX = -100;
    int mEraserCursorY = -100;
    std::unique_ptr<MotionEvent> mInputEvent;
    std::unique_ptr<MotionEvent> mDownEvent;
    OrviPageEffectHandler mPageEffectHandler;
    std::unique_ptr<OrviSmartScaleGestureDetector> mSmartScaleDetector;
    std::unique_ptr<OrviGestureDetector> mGestureDetector;
    OrviMultiViewCounters mCounters;

    bool mTouchInProgress = false;
    // A touch sequence runs (from its first contact to its end).
    bool mTouchActive = false;
    ViewInput::TouchTracker mTouchTracker;
    ViewInput::TwoFingerSwipe mSwipe;
    int mSavedPenAction = -1;
    // The pen's last event time, its buttons then and the thinning of its moves: this view's
    // own, not shared with other views.
    bool mPenSeen = false;
    uint32_t mLastPenPacketTime = 0;
    int mLastPenButtons = 0;
    ViewInput::PenMoveThrottle mPenThrottle;
    // Pen moves the throttle held back since the last one passed, oldest first: they go with
    // the next pen sample sent.
    std::vector<ViewInput::HeldPenMove> mHeldPenMoves;
};

}  // namespace Orvi
