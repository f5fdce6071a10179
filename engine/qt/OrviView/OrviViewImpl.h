#pragma once

#include <QColor>
#include <QImage>
#include <QPen>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "BitmapImage/BitmapImage.h"
#include "OrviView/ViewTextBoxControl.h"
#include "ViewInput/ViewInput.h"
#include "ViewLayout/ViewLayout.h"
#include "orvi/Bitmap.h"
#include "orvi/Canvas.h"
#include "orvi/CanvasGlueEventListener.h"
#include "orvi/List.h"
#include "orvi/Log.h"
#include "orvi/MotionEvent.h"
#include "orvi/OrviControlBase.h"
#include "orvi/OrviControlTextBox.h"
#include "orvi/OrviGestureDetector.h"
#include "orvi/OrviNotePad.h"
#include "orvi/OrviPageEffectHandler.h"
#include "orvi/OrviSettingInfo.h"
#include "orvi/OrviSmartScaleGestureDetector.h"
#include "orvi/OrviView.h"

class QMenu;
class QPainter;
class QTabletEvent;
class QTouchEvent;

namespace Orvi {

class OrviCanvasViewScroll;
class OrviCommandEvent;

// The view's lines: verbosity 2, prefix "[OrviSdkMFC] ".
#define VIEW_LOG(...) ORVI_LOG(2, "[OrviSdkMFC] ", __VA_ARGS__)
#define VIEW_NO_CANVAS(name) VIEW_LOG("%s Fail : m_NativeCanvas = 0", "Orvi::OrviViewImpl::" name)

// The canvas's frame lock while the view reads the bitmaps the canvas writes (nothing to lock
// without a canvas). Never held around a call into the canvas.
class ViewFrameLock {
public:
    explicit ViewFrameLock(const Canvas* canvas) {
        if (canvas) m_lock.emplace(*canvas);
    }

private:
    std::optional<Canvas::FrameLock> m_lock;
};

// The listeners of a view, none owned.
struct OrviViewListeners {
    OrviTouchEventListener* preTouch = nullptr;
    OrviTouchEventListener* touch = nullptr;
    OrviDrawEventListener* preDraw = nullptr;
    OrviDrawEventListener* postDraw = nullptr;
    OrviMousePosChangedEventListener* mousePos = nullptr;
    OrviMultiFlickEventListener* multiFlick = nullptr;
    OrviControlEventListener* control = nullptr;
    OrviPenChangeEventListener* pen = nullptr;
    OrviEraserChangeEventListener* eraser = nullptr;
    OrviRemoverChangeEventListener* remover = nullptr;
    OrviSelectionChangeEventListener* selection = nullptr;
    OrviTextChangeEventListener* text = nullptr;
    OrviReplayEventListener* replay = nullptr;
    OrviZoomEventListener* zoom = nullptr;
    OrviPostZoomEventListener* postZoom = nullptr;
    OrviColorPickerEventListener* colorPicker = nullptr;
    OrviSettingViewInterface::SpoidColorPickerChangedEventListener* spoid = nullptr;
    OrviSettingViewInterface::OrviBackgroundColorChangeListener* background = nullptr;
    OrviHyperTextEventListener* hyperText = nullptr;
    OrviFlickEventListener* flick = nullptr;
    OrviLongPressEventListener* longPress = nullptr;
    OrviZoomPadEventListener* zoomPad = nullptr;
    OrviRequestPageDocListener* requestPageDoc = nullptr;
    OrviPageEffectEventListener* pageEffect = nullptr;
    OrviPenDetachmentEventListener* penDetachment = nullptr;
    OrviScrollEventListener* scroll = nullptr;
};

// How often the view composed its back buffer, for the tests and the benchmark.
struct OrviViewCounters {
    int screenUpdates = 0;       // compositions of a screen update (partial or full)
    int fullScreenUpdates = 0;   // of them, those of the whole visible area
    int paints = 0;              // paint events of the window
    int recompositions = 0;      // paint events that recomposed a stale back buffer
    int directPaints = 0;        // paint events that drew the layers straight into the window
    int frameBufferPaints = 0;   // paint events that drew the zoomed frame buffer straight there
    int composedInto = 0;        // compositions written in one pass into their device's pixels
    int frameBufferUpdates = 0;  // whole frame buffers the view had the canvas compose
};

// The body of OrviView: the canvas, the page bitmaps it draws into, the layout of the page in
// the window, the back buffer each frame is composed in, and the listeners. Everything runs on
// the window's thread; what the canvas raises on its replay and page threads is posted there
// (copied, in order) and dropped once the view is closed.
class OrviViewImpl final
    : public OrviControlBase::ActionEventListener,
      public OrviControlTextBox::TextBoxActionEventListener,
      public OrviSmartScaleGestureDetector::OrviSmartScaleGestureDetectorListener,
      public OrviPageEffectHandler::OrviPageEffectHandlerListener,
      public CanvasGlueEventListener,
      public OrviGestureDetector::OnGestureListener,
      public OrviGestureDetector::OnDoubleTapListener,
      public OrviNotePad::ActionListener {
public:
    explicit OrviViewImpl(OrviView* view);
    ~OrviViewImpl() override;
    OrviViewImpl(const OrviViewImpl&) = delete;
    OrviViewImpl& operator=(const OrviViewImpl&) = delete;

    // ---- Window and life
    // Binds the canvas to the window once it exists; false when the canvas refuses (the view
    // then keeps no canvas).
    bool OnCreate();
    void Close();
    void Update();
    void UpdateUndo(List* userData);
    void UpdateRedo(List* userData);
    // Every object of the bound page goes; nothing else.
    void ClearAll();
    // The clear-all command: the open control goes (its objects are about to), the page is
    // cleared and the view updates.
    void OnClearAll();
    Bitmap* CaptureCurrentView(bool wholeWindow);
    Bitmap* CapturePage(float scale);
    // New page bitmaps for the page when its size or layers changed; false (old bitmaps kept)
    // for no page, no canvas, an empty or oversized page or no memory. With boundNext, the
    // canvas binds the page right after: the layers' backgrounds are painted by that binding,
    // and only where it decodes no cache.
    bool createBitmap(PageDoc* page, bool boundNext = false);

    // ---- Painting
    void onUpdateCanvas(RectF* rect, bool screenFrameBufferValid) override;
    // Composes the update into the back buffer and asks the window to show its rectangle.
    void ScreenUpdate(const RectF* rect, bool fullUpdateFlag);
    void PaintEvent(QPainter* windowPainter, const QRect& exposed);
    // The page's layers (or the frame buffer) into the painter; the update rectangle follows.
    // True when the whole visible area was drawn.
    bool updateCanvasLayer(QPainter* painter, const RectF* rect, bool flag);
    void OnStrokeTimer();

    // ---- Tools, zoom and pan
    void SetToolTypeAction(int toolType, int action);
    int GetToolTypeAction(int toolType);
    void SetZoomable(bool zoomable);
    bool IsZoomable();
    void SetZoom(float x, float y, float ratio);
    float GetZoomRatio();
    bool SetMaxZoomRatio(float ratio);
    float GetMaxZoomRatio();
    bool SetMinZoomRatio(float ratio);
    float GetMinZoomRatio();
    void SetPan(float x, float y);
    PointF GetPan();
    PointF GetFrameStartPosition() const { return {mLayout.frameStartX, mLayout.frameStartY}; }
    int GetCanvasWidth() const;
    int GetCanvasHeight() const;
    void SetSmartScaleEnabled(bool enable, Rect region, int frameCount, int extra, float maximum,
                              bool needCanvas);
    void SetHorizontalSmartScrollEnabled(bool enable, Rect a, Rect b, int time, int velocity,
                                         bool needCanvas);
    void SetVerticalSmartScrollEnabled(bool enable, Rect a, Rect b, int time, int velocity,
                                       bool needCanvas);
    void SetDottedLineEnabled(bool enable, int spacing, int color, int width,
                              const float* intervals, int count);
    bool IsDottedLineEnabled();
    void SetScrollBarEnabled(bool enable);
    bool IsScrollBarEnabled();
    void SetHyperTextViewEnabled(bool enable);
    void SetBlankColor(int argb);
    int GetBlankColor() const { return static_cast<int>(mBlankColor.rgba()); }
    void UpdateScreen();
    void UpdateScreenFrameBuffer();
    // Composes a whole frame buffer left for the first paint, for what reads it before then.
    void ComposePendingFrameBuffer();
    // Whether the view's window is shown and the view's first paint still to come: what the view
    // composes before then nobody sees.
    bool FirstPaintAhead() const;

    // ---- Page, replay and overlays
    bool SetPageDoc(PageDoc* page, bool update);
    void SetPageDoc(PageDoc* page, bool update, float verticalPan);
    bool RequestPageDoc(PageDoc* page, bool redraw);
    void StartReplay();
    void StopReplay();
    void PauseReplay();
    void ResumeReplay();
    int GetReplayState();
    void SetReplaySpeed(int speed);
    void SetReplayPosition(int position);
    void SetHighlight(List* highlights);
    void ClearHighlight();
    void StartTemporaryStroke();
    void StopTemporaryStroke();
    void GetTemporaryStroke(List* out);
    void CancelStroke();
    Bitmap* DrawObjectList(List* objects);
    void SendBackgroundNotice();
    // The open control's gesture as the page shows it: each move of a working rectangle is drawn
    // at once, and while the objects are dragged by their body a picture of them goes with it.
    void FollowControlGesture(OrviControlBase* control, int action);
    void DrawDragPicture(QPainter* painter);

    // ---- Setting records
    void SetTextSettingInfo(const OrviSettingTextInfo& info);
    OrviSettingTextInfo GetTextSettingInfo();
    void SetPenSettingInfo(const OrviSettingPenInfo& info);
    void SetEraserSettingInfo(const OrviSettingEraserInfo& info);
    void SetRemoverSettingInfo(const OrviSettingRemoverInfo& info);
    void SetSelectionSettingInfo(const OrviSettingSelectionInfo& info);
    // The look a text box object gets when a control opens on it: spans and paragraphs it lacks.
    void ApplyTextDefaults(ObjectBase* textBox);
    bool TextSettingGiven() const { return mTextSettingGiven; }

    // ---- Input (the window's events; positions in window pixels)
    void OnLButtonDown(QPointF point);
    void OnLButtonUp(QPointF point);
    // flags: 1 left, 2 right, 4 shift, 8 control, 16 middle button.
    void OnMouseMove(unsigned flags, QPointF point);
    void OnRButtonDown(QPointF point);
    void OnRButtonUp(QPointF point);
    void OnLButtonDblClk(QPointF point);
    int OnMouseLeave();
    // Qt's key code; the arrows nudge the open control's objects.
    void OnKeyDown(int key);
    // True when the event was taken (always, except what the view leaves to Qt).
    bool OnTouch(const QTouchEvent& event);
    void OnTablet(const QTabletEvent& event, bool hasFocus);
    bool OnCommand(const OrviCommandEvent& command);
    void OnSetFocus();
    void OnKillFocus(QPointF cursor);
    // Ends the pen stroke and the mouse stroke whose release may never come (the view hid, its
    // window was deactivated, or a new press came first): each is kept, ended at its last point
    // with its held moves.
    void EndOpenStrokes();
    void EndOpenPenStroke();
    void SetDoubleTapZoomable(bool zoomable);
    // The router: every input event goes through it to the control, the detectors, the
    // listeners and the canvas. Always true.
    bool onTouchEvent(MotionEvent* event, int kind);
    bool IsMouseDown() const { return mIsMouseDown; }
    QPointF mouseDownPoint() const { return mMouseDownPoint; }
    bool IsRightDrag() const { return mIsRightDrag; }
    bool IsTouchDown() const { return mIsTouchDown; }
    const ViewInput::TwoFingerSwipe& swipe() const { return mSwipe; }
    int savedToolTypeAction() const { return mSavedToolTypeAction; }
    bool IsCircleShown() const { return mIsCircleShown; }
    float eraserRadius() const { return mEraserRadius; }
    float removerRadius() const { return mRemoverRadius; }
    bool IsControlTouch() const { return mIsControlTouch; }
    // Forgets the last pen input, so that mouse and touch count at once (tests).
    void ForgetPenTime() { mPenSeen = false; }

    // ---- Controls
    void SetControl(OrviControlBase* control);
    OrviControlBase* GetControl() const { return mControl; }
    // Closes the open control and forgets it (deleting it unless the owner made it).
    void CloseControl();
    bool HasOpenControl();

    // ---- What a control asks of its host
    void OnMenuSelected(ObjectList* objects, int itemId) override;
    void OnClosed(ObjectList* objects) override;
    void OnObjectChanged(ObjectList* objects) override;
    void OnVisibleUpdated(ObjectList* objects, bool visible) override;
    void OnRectChanged(const RectF* viewRect, const ObjectBase* object) override;
    void OnRotationChanged(float degrees, const ObjectBase* object) override;
    void OnRequestCoordinateInfo(OrviControlBase::CoordinateInfo* info) override;
    Bitmap* OnRequestViewCapture() override;
    void OnRequestScroll(float dx, float dy) override;
    void OnTextSettingChanged(OrviSettingTextInfo* info) override;
    void OnTextSelectionChanged(int start, int end) override;
    void OnMoreButtonPressed(ObjectTextBox* object) override;
    void OnTextFocusChanged(bool focused) override;
    // The window area a text box's repaint asks for: the control's rectangle grown by 10 and
    // turned with its object, in visible-area pixels; false without control or object.
    bool TextBoxRepaintArea(RectF* out);

    // ---- Gestures
    bool OnSingleTapUp(MotionEvent* up) override;
    bool OnScroll(MotionEvent* down, MotionEvent* now, float dx, float dy) override;
    void OnLongPress(MotionEvent* down) override;
    bool OnDoubleTap(MotionEvent* firstDown) override;

    // ---- Canvas events, size and the detectors' listeners
    bool onSelectObject(ObjectList* selected, int toolType, int kind, float x, float y,
                        bool textEraser) override;
    void onHyperText(String* text, int kind, int objectHandle) override;
    void onReserved(int32_t, int32_t) override {}
    void onFlexibleLimit(bool enable, int top, int bottom) override;
    void onZoom(float panX, float panY, float ratio) override;
    void onColorPickerChanged(int x, int y, int color) override;
    void onProgressChanged(int progress, int value) override;
    void onCompleted() override;
    void onShowRemoverMessage() override;
    void onPageDocCompleted(PageDoc* page) override;
    void onPageDocCanceled(PageDoc* page) override;
    void onChangeZoom(float centerX, float centerY, float ratio) override;
    void onChangePan(float panX, float panY) override;
    bool onFlick(int direction) override;
    void onRedraw() override;
    void onRefreshFrameBuffer() override;
    void onSlideOutEnd() override;
    void onUpdateScreen(int area) override;
    void OnSize(int width, int height);
    // Re-reads the zoom state from the canvas and redoes the layout.
    void deltaZoomSizeChanged();
    void SetBackgroundColorChangeListener(
        OrviSettingViewInterface::OrviBackgroundColorChangeListener* listener);

    // ---- Zoom pad (made on the first start, kept to the end)
    void StartZoomPad();
    void StopZoomPad();
    bool IsZoomPadEnabled();
    bool IsZoomPadStroking();
    void GetZoomPadRect(RectF* out);
    void GetZoomPadBoxRect(RectF* out);
    void SetZoomPadBoxHeight(float height);
    float GetZoomPadBoxHeight();
    void SetZoomPadBoxPosition(PointF position);
    void GetZoomPadBoxPosition(PointF* out);
    void SetZoomPadPosition(PointF position);
    void GetZoomPadPosition(PointF* out);
    OrviNotePad* zoomPad() const { return mZoomPad.get(); }
    void onNotePadChangePan(float panX, float panY) override;
    void onNotePadStrokeCompleted(ObjectStroke* stroke) override;
    void onNotePadStopped() override;
    void onNotePadEraserTouch(MotionEvent* event, float boxLeft, float boxTop, float scaleX,
                              float scaleY) override;
    void onNotePadRequestPanInfo() override;
    void onNotePadUpdateBitmap(Bitmap* bitmap, RectF* box, float scaleX, float scaleY) override;
    bool onNotePadPreTouch(MotionEvent* event, int kind) override;
    bool onNotePadPostTouch(MotionEvent* event, int kind) override;
    void onNotePadUpdate() override;

    // ---- Input state other parts of the view set (stroke in progress, eraser circle)
    void SetStroking(bool stroking) { mIsStroking = stroking; }
    bool IsStroking() const { return mIsStroking; }
    // A circle of size around the window point; a size not above 0 hides it.
    void SetEraserCircle(int x, int y, float size);
    void SetRemoverCircle(int x, int y, float size);

    // ---- State the view's operations and its tests read
    Canvas* canvas() const { return m_NativeCanvas; }
    // The canvas made with the body, until the window binds it.
    Canvas* unboundCanvas() const { return mUnboundCanvas; }
    PageDoc* pageDoc() const { return mPageDoc; }
    const ViewLayout& layout() const { return mLayout; }
    const Bitmap* canvasBitmap() const { return mCanvasBitmap.get(); }
    const std::vector<std::unique_ptr<Bitmap>>& layerBitmaps() const { return mLayerBitmaps; }
    const Bitmap* screenFrameBuffer() const { return mScreenFB.get(); }
    // The frame as composed, brought up to date first when the window shows the layers
    // themselves.
    const QImage& backBuffer();
    // The back buffer as it is, and whether it lags the layers (the window shows them).
    const QImage& backBufferAsIs() const { return mBackBuffer; }
    bool frameInLayers() const { return mFrameInLayers; }
    Rect updateRect() const { return mUpdateRect; }
    const OrviViewCounters& counters() const { return mCounters; }
    QWidget* removerMessage() const { return mRemoverMessage.data(); }
    // Calls of a control into the view under way, and controls waiting for them to end.
    int controlCallDepth() const { return mControlCallDepth; }
    size_t deferredControls() const { return mDeferredControls.size(); }
    bool strokeTimerActive() const { return mStrokeTimer.isActive(); }
    int displaySize() const { return mDisplaySize; }

    OrviViewListeners listeners;
    bool DoubleTapZoomable() const { return mDoubleTapZoomable; }
    OrviSettingPenInfo mPenSettingInfo;
    OrviSettingEraserInfo mEraserSettingInfo;
    OrviSettingRemoverInfo mRemoverSettingInfo;
    OrviSettingSelectionInfo mSelectionSettingInfo;
    OrviSettingTextInfo mTextSettingInfo;
    bool mIsZoomable = false;
    bool mIsHyperTextViewEnabled = false;
    bool mIsSmartScaleEnabled = false;
    bool mIsHorizontalSmartScrollEnabled = false;
    bool mIsVerticalSmartScrollEnabled = false;

private:
    bool OnUiThread() const;
    // Runs fn on the window's thread later, unless the view is closed by then.
    void Post(std::function<void()> fn);
    // The layer bitmaps (or the frame buffer), the canvas bitmap, highlights, ruled lines,
    // circles and margins of one frame; the listeners and control around them.
    void ComposeOverlays(QPainter* painter, bool drawCircles);
    // The canvas bitmap inside the window rectangle.
    void DrawCanvasBitmap(QPainter* painter, const Rect& within);
    // The page's place on screen as whole pixels when it is drawn unscaled.
    bool UnscaledPage(const RectF& page, QRect* out) const;
    // A full update, or one with a control open, refreshes the margins beside the page too.
    void RefreshMarginsOfUpdate(const RectF* area);
    void DrawHighlights(QPainter* painter);
    void DrawRuledLines(QPainter* painter);
    void DrawCircles(QPainter* painter);
    void DrawMargins(QPainter* painter);
    void ShowUpdateRect();
    // Pushes pan, zoom and screen start into a started pad and refreshes it.
    void ZoomPadSync();
    void ZoomPadPushPanInfo();
    // The page's layer bitmaps as the pad reads them, after they were replaced.
    void ZoomPadSetLayers();
    // True when a started pad took the event.
    bool ZoomPadRoute(MotionEvent* event, int kind);
    // The dim overlay, box and handle of a started pad.
    void ZoomPadDraw(QPainter* painter);
    // A started pad moving its box or itself recomposes its picture from the layers: the canvas
    // need not render the frame buffer meanwhile.
    bool ZoomPadDragging();
    void ZoomPadClose();
    void Recompose();
    bool EnsureBackBuffer();
    // True when the page's layers alone make the whole frame: the unscaled page covers the
    // screen, or zoomed the canvas's frame buffer (valid as frameBufferValid tells) covers it,
    // and nothing is drawn over it or beside it (no pen tail, overlay, margin, zoom pad,
    // listener drawing, control or scroll bar).
    bool LayersMakeScreen(bool frameBufferValid);
    // Zoomed, the canvas's frame buffer, valid, makes the visible page and covers the screen.
    bool FrameBufferMakesScreen(bool frameBufferValid) const;
    // Composes the whole frame into the back buffer when the last whole update left it to the
    // layers.
    void CatchUpBackBuffer();
    // Draws the layers' part under the rectangle into the painter's device, as a composition
    // of them would show it.
    void PaintLayers(QPainter* painter, const QRect& within);
    // PaintLayers straight into the pixels of the painter's device (ComposeInto).
    bool ComposeLayersInto(QPainter* painter, const QRect& part, const QRect& pageRect);
    // The pictures (premultiplied, `origin` their top-left in the painter's coordinates) composed
    // into the painter's device within part, bottom first, when the device is a 32-bit raster
    // image painted unscaled at whole pixels with no clip but its own: in one pass written
    // straight into its pixels (in bands on threads kept for the process, for a large part), with
    // the pixels the painter's copy of the first picture and its source-over of the others would
    // give. False, and nothing drawn, when the painter or the pictures are not of that kind or do
    // not cover the part.
    bool ComposeInto(QPainter* painter, const QRect& part, const std::vector<QImage>& images,
                     const QPoint& origin);
    void ReplaceFrameBuffer(int width, int height);
    void BindRequestedPage(PageDoc* page, int handle);
    void CheckControlAfterHistory();
    // Input.
    bool WithinPenTime() const;
    void Route(const ViewInput::Sample& sample, int kind);
    // Routes a pen sample with the moves held back before it as its earlier points; with a
    // time, the sample carries that tick instead of the current one.
    void RoutePen(const ViewInput::Sample& sample, const uint32_t* time = nullptr);
    // Passes the pen moves still held, the newest as the event's own sample.
    void PassHeldPenMoves();
    // The pen tail: begun at a pen stroke's down, grown by each sample the canvas takes, ended
    // with the stroke; each change shows the area it covered and covers.
    void StartPenTail();
    void GrowPenTail(const std::vector<QPointF>& samples, float pressure);
    void EndPenTail();
    void ShowPenTail(const QRect& before);
    void DrawPenTail(QPainter* painter) const;
    void SwipeMove(QPointF point);
    void SwipeEnd(bool sendUp, QPointF point);
    void RestoreSavedToolAction();
    void HideCircle();
    void UpdateCircle(int toolAction);
    // The window pixels the eraser or remover circle covers (empty when none is shown).
    Rect CircleArea() const;
    // Repaints the circle's old area and its new one when they differ.
    void RepaintCircleArea(const Rect& before);
    bool HitsEditableTextBox(float x, float y);
    bool ControlMenuAt(float x, float y);
    // Deletes a control the view owns, now or, while one of the control's own calls runs, when
    // that call ends.
    void DisposeControl(OrviControlBase* control);
    void DisposeDeferred();
    // After a call the control made into the view: what was dropped during it goes later.
    void ScheduleDisposal();
    // Closes the open control, deletes it unless the owner made it, and forgets it.
    void DropControl();
    // Controls waiting to be deleted give back the objects they hold.
    void ReleaseDeferredObjects();
    bool TextBoxOpen(bool needEditable);
    void SendTextChange(const OrviSettingTextInfo& info, int state);
    // Where a page rectangle lies in window pixels, rounded; held within int's range.
    Rect WindowRectOf(const RectF& page) const;

    OrviView* mView;
    // Null until the window is made and the canvas constructed for it, and after Close.
    Canvas* m_NativeCanvas = nullptr;
    Canvas* mUnboundCanvas = nullptr;
    PageDoc* mPageDoc = nullptr;
    ViewLayout mLayout;
    std::unique_ptr<Bitmap> mCanvasBitmap;
    std::vector<std::unique_ptr<Bitmap>> mLayerBitmaps;
    // A layer bitmap of the page size, kept from a page of more layers than the one shown.
    std::unique_ptr<Bitmap> mSpareLayerBitmap;
    std::unique_ptr<Bitmap> mScreenFB;
    int mScreenFBWidth = 0;
    int mScreenFBHeight = 0;
    List* mHighlightList = nullptr;
    int mDisplaySize = 0;

    QImage mBackBuffer;
    bool mBufferStale = true;
    // A whole frame buffer asked for before the window's first paint, left to that paint.
    bool mFrameBufferPending = false;
    // The last whole update left the frame to the layers (zoomed, to the canvas's frame
    // buffer): the window paints them itself, and the back buffer lags until CatchUpBackBuffer.
    bool mFrameInLayers = false;
    bool mInPaint = false;
    Rect mUpdateRect;
    bool mUseScreenFB = false;
    bool mIsStroking = false;
    bool mIsBackgroundOpaque = true;
    QColor mBlankColor;
    QColor mEraserCircleColor;
    int mCircleX = -100;
    int mCircleY = -100;
    float mEraserRadius = 0;
    float mRemoverRadius = 0;
    float mCirclePenWidth = 0;
    bool mIsDottedLineEnabled = false;
    int mDottedLineInterval = 0;
    float mDottedLineHalfWidth = 0;
    QPen mDottedLinePen;

    OrviControlBase* mControl = nullptr;
    bool mClosingControl = false;
    // Calls of the open control into the view under way, and controls to delete at their end.
    int mControlCallDepth = 0;
    std::vector<OrviControlBase*> mDeferredControls;
    // Counts installed controls: a menu that closes late touches only the control that showed it.
    unsigned mControlGeneration = 0;
    // The popup whose hiding clears the marks of the control that showed it last.
    QPointer<QMenu> mMenuPopup;
    unsigned mMenuGeneration = 0;
    bool mTextSettingGiven = false;
    bool mDoubleTapZoomable = false;

    // Input state.
    std::unique_ptr<MotionEvent> mEvent;
    std::unique_ptr<MotionEvent> mRightDownEvent;
    QPointF mMouseDownPoint;
    bool mPenSeen = false;
    uint32_t mLastPenTime = 0;
    int mPenButtons = 0;
    bool mPenStrokeOpen = false;
    // The last point of the pen stroke and of the mouse stroke in progress.
    QPointF mLastPenPoint;
    QPointF mLastMousePoint;
    // Pen moves the throttle held back since the last one passed, oldest first.
    std::vector<ViewInput::HeldPenMove> mHeldPenMoves;
    bool mPassHeldPosted = false;
    // The newest stretch of the pen stroke in progress, in visible-area pixels, drawn over the
    // canvas's drawing until the pen's own ink reaches it.
    ViewInput::PenTail mPenTail;
    QColor mPenTailColor;
    double mPenTailSize = 0;  // the pen's size on the window
    float mPenTailPressure = 1;
    bool mIsMouseDown = false;
    bool mIsRightDrag = false;
    bool mIsTouchDown = false;
    ViewInput::TouchTracker mTouchTracker;
    ViewInput::TwoFingerSwipe mSwipe;
    int mSavedToolTypeAction = -1;
    bool mIsControlTouch = false;
    bool mIsControlConsumed = false;
    // The dragged objects' picture (their drawn box, page units, at mDragPictureRect) and the
    // control's working box when the gesture began (view pixels).
    QImage mDragPicture;
    RectF mDragPictureRect;
    RectF mDragStart;
    bool mDragPictureTried = false;
    bool mIsCircleShown = false;
    float mLastRawX = 0;
    float mLastRawY = 0;
    std::unique_ptr<OrviGestureDetector> mGestureDetector;
    std::unique_ptr<OrviSmartScaleGestureDetector> mSmartScaleDetector;
    std::unique_ptr<OrviCanvasViewScroll> mViewScroll;
    OrviPageEffectHandler mPageEffectHandler;
    QTimer mStrokeTimer;
    QPointer<QWidget> mRemoverMessage;
    // False once the view closed: what was posted meanwhile is dropped.
    std::shared_ptr<std::atomic<bool>> mOpen;
    // Where Post delivers: a child of the window, on its thread.
    QObject* mCallReceiver = nullptr;
    // The page of the latest background request and its run-time handle.
    PageDoc* mRequestedPage = nullptr;
    int mRequestedHandle = 0;
    OrviViewCounters mCounters;
    // The zoom pad and the list of layer bitmaps it reads.
    List mZoomPadLayers;
    std::unique_ptr<OrviNotePad> mZoomPad;
};

}  // namespace Orvi
