#pragma once

#include <QRect>
#include <QWidget>
#include <memory>

#include "orvi/Export.h"
#include "orvi/Geometry.h"
#include "orvi/OrviHighlightInfo.h"
#include "orvi/OrviSettingViewInterface.h"
#include "orvi/OrviViewListener.h"

namespace Orvi {

class Bitmap;
class List;
class OrviControlBase;
class OrviViewImpl;
class PageDoc;

// The canvas window in which the program shows one page of a note and the user writes on it.
// The view owns a canvas (the page engine) and the page-size bitmaps it draws into, composes
// each frame in a back buffer (the page's layers, or the canvas's frame buffer when zoomed, with
// the overlays and margins) and tells its owner's listeners what happens.
//
// Life: constructor, Construct (makes the body and its canvas), Create (makes the window a child
// of its parent and binds the canvas), then a page, tools and listeners in any order; Close
// releases the canvas, then the window is deleted. Without body every operation does nothing and
// answers a neutral value (false, 0, null, (0, 0); -1 for GetReplayState). Window thread only:
// every listener is called on it, also for what the canvas raises on its own threads.
class ORVI_EXPORT OrviView : public QWidget, public OrviSettingViewInterface {
    Q_OBJECT

public:
    OrviView();
    ~OrviView() override;
    OrviView(const OrviView&) = delete;
    OrviView& operator=(const OrviView&) = delete;

    // E_ALREADY_INIT on a constructed view (the first body stays), E_OUT_OF_MEMORY.
    bool Construct();
    // Makes the window a child of parent at rect and binds the canvas; false (creation refused)
    // without body or when the canvas cannot be constructed.
    bool Create(QWidget* parent, QRect rect);

    // ---- Life and window
    void Close();
    void Update();
    void UpdateUndo(List* userData);
    void UpdateRedo(List* userData);
    void ClearAll();
    // A new bitmap the caller ends with BitmapFactory::DestroyBitmap; null on failure.
    Bitmap* CaptureCurrentView(bool wholeWindow);
    Bitmap* CapturePage(float scale);
    void OnScrollEnter();

    // ---- Tools, zoom and pan
    void SetToolTypeAction(int toolType, int action) override;
    int GetToolTypeAction(int toolType) override;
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
    PointF GetFrameStartPosition();
    int GetCanvasWidth();
    int GetCanvasHeight();

    // ---- Display switches
    void SetDottedLineEnabled(bool enable, int spacing, int color, int width, float* intervals,
                              int count, float unused);
    bool IsDottedLineEnabled();
    void SetScrollBarEnabled(bool enable);
    bool IsScrollBarEnabled();
    void SetHyperTextViewEnabled(bool enable);
    bool IsHyperTextViewEnabled();
    void SetBlankColor(int argb);
    int GetBlankColor();
    void UpdateScreen();
    void UpdateScreenFrameBuffer();

    // ---- Smart scale and smart scroll
    void EnableSmartScale(bool enable, Rect region, int frameCount, int extra, float maximumRatio);
    void SetSmartScaleEnabled(bool enable, Rect region, int frameCount, int extra,
                              float maximumRatio);
    bool IsSmartScaleEnabled();
    void EnableHorizontalSmartScroll(bool enable, Rect left, Rect right, int responseTime,
                                     int velocity);
    void SetHorizontalSmartScrollEnabled(bool enable, Rect left, Rect right, int responseTime,
                                         int velocity);
    bool IsHorizontalSmartScrollEnabled();
    void EnableVerticalSmartScroll(bool enable, Rect top, Rect bottom, int responseTime,
                                   int velocity);
    void SetVerticalSmartScrollEnabled(bool enable, Rect top, Rect bottom, int responseTime,
                                       int velocity);
    bool IsVerticalSmartScrollEnabled();

    // ---- Zoom pad (made on the first StartZoomPad; before it these do nothing, answer 0)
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

    // ---- Setting records
    void SetTextSettingInfo(OrviSettingTextInfo info) override;
    OrviSettingTextInfo GetTextSettingInfo() override;
    void SetPenSettingInfo(OrviSettingPenInfo info) override;
    OrviSettingPenInfo GetPenSettingInfo() override;
    void SetEraserSettingInfo(OrviSettingEraserInfo info) override;
    OrviSettingEraserInfo GetEraserSettingInfo() override;
    void SetRemoverSettingInfo(OrviSettingRemoverInfo info) override;
    OrviSettingRemoverInfo GetRemoverSettingInfo() override;
    void SetSelectionSettingInfo(OrviSettingSelectionInfo info) override;
    OrviSettingSelectionInfo GetSelectionSettingInfo() override;

    // ---- Page, replay and strokes
    bool SetPageDoc(PageDoc* page, bool update);
    void SetPageDoc(PageDoc* page, bool update, int transitionEffect, float verticalPan);
    bool RequestPageDoc(PageDoc* page, bool redraw);
    void StartReplay();
    void StopReplay();
    void PauseReplay();
    void ResumeReplay();
    int GetReplayState();
    void SetReplaySpeed(int speed);
    void SetReplayPosition(int position);
    // The list (of OrviHighlightInfo*) stays the caller's and must live until ClearHighlight or
    // the next SetHighlight.
    void SetHighlight(List* highlights);
    void ClearHighlight();
    void StartTemporaryStroke();
    void StopTemporaryStroke();
    // Appends the strokes collected since StartTemporaryStroke (ObjectStroke*), each with a hold
    // in the object registry that the caller gives back with ObjectBase::ReleaseInstance.
    void GetTemporaryStroke(List* out);
    void CancelStroke();
    // The visible objects of the list drawn into a new bitmap of their common drawn rectangle;
    // the caller ends it with BitmapFactory::DestroyBitmap. Null for no visible object.
    Bitmap* DrawObjectList(List* objects);

    // ---- Object controls
    void SetControl(OrviControlBase* control);
    OrviControlBase* GetControl();
    void CloseControl();

    // ---- Input
    void SetDoubleTapZoomable(bool zoomable);

    // ---- Listener setters (the view keeps the pointer; null forgets it)
    void SetPreTouchEventListener(OrviTouchEventListener* listener);
    void SetTouchEventListener(OrviTouchEventListener* listener);
    void SetPreDrawEventListener(OrviDrawEventListener* listener);
    void SetPostDrawEventListener(OrviDrawEventListener* listener);
    void SetMousePosChangedListener(OrviMousePosChangedEventListener* listener);
    void SetMultiFlickEventListener(OrviMultiFlickEventListener* listener);
    void SetControlEventListener(OrviControlEventListener* listener);
    void SetPenChangeEventListener(OrviPenChangeEventListener* listener);
    void SetEraserChangeEventListener(OrviEraserChangeEventListener* listener);
    void SetRemoverChangeEventListener(OrviRemoverChangeEventListener* listener);
    void SetSelectionChangeEventListener(OrviSelectionChangeEventListener* listener);
    void SetTextChangeEventListener(OrviTextChangeEventListener* listener);
    void SetReplayEventListener(OrviReplayEventListener* listener);
    void SetZoomEventListener(OrviZoomEventListener* listener);
    void SetPostZoomEventListener(OrviPostZoomEventListener* listener);
    void SetColorPickerEventListener(OrviColorPickerEventListener* listener);
    void SetSpoidColorPickerChangedEventListener(
        SpoidColorPickerChangedEventListener* listener) override;
    void SetBackgroundColorChangeListener(OrviBackgroundColorChangeListener* listener) override;
    void SetHyperTextEventListener(OrviHyperTextEventListener* listener);
    void SetFlickEventListener(OrviFlickEventListener* listener);
    void SetLongPressEventListener(OrviLongPressEventListener* listener);
    void SetZoomPadEventListener(OrviZoomPadEventListener* listener);
    void SetRequestPageDocListener(OrviRequestPageDocListener* listener);
    void SetHoverEventListener(OrviHoverEventListener* listener);
    void SetPageEffectListener(OrviPageEffectEventListener* listener);
    void SetPenDetachmentEventListener(OrviPenDetachmentEventListener* listener);
    void SetScrollEventListener(OrviScrollEventListener* listener);

    // The body, null before Construct (the engine's own windows and tests reach it).
    OrviViewImpl* Body() const { return m_impl.get(); }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void tabletEvent(QTabletEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    std::unique_ptr<OrviViewImpl> m_impl;
};

}  // namespace Orvi
