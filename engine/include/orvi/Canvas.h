#pragma once

#include <cstdint>
#include <memory>

#include "orvi/Export.h"
#include "orvi/Geometry.h"
#include "orvi/PageDoc.h"

namespace Orvi {

class Bitmap;
class CanvasBitmap;
class CanvasLayer;
struct CacheStoreBatch;
class NativeEventListener;
class List;
class ObjectBase;
class ObjectTextBox;
class PenEvent;
class String;
struct HistoryUpdateInfo;
struct CanvasBody;
struct PenEntry;

// The single-user page engine behind one canvas view. It holds the page shown, one canvas layer
// per page layer (page-size bitmaps over pixels the view owns), the stroke in progress, the zoom
// and pan state, the pens with the current pen, the tool settings and the listener it reports to.
//
// What the user sees is composed from the layers. At a zoom ratio other than exactly 1, or when
// the view shows the page stretched to a forced size, the canvas also keeps the view's frame
// buffer (a view-size bitmap lent by the view) composed and scaled: view = (page - pan) x ratio
// per axis, times the stretch ratios in the stretched view. At ratio 1 without stretch the
// frame buffer is left alone and the view composes the layers itself.
//
// Built in two phases (Construct); before it, and after a failed Construct, operations do
// nothing and return false, null or 0. Public calls come from the view's thread; page loads and
// replay reach the drawing operations from the canvas's own workers. Every write to the frame
// buffer or a layer bitmap holds the canvas's frame lock, and a view holds it (FrameLock) while
// it reads them, never around a call into the canvas.
class ORVI_EXPORT Canvas : public PageSavedEventListener {
public:
    // The action a tool type (or a second pointer) triggers.
    enum ActionType : int32_t {
        ACTION_NONE = 0,
        ACTION_GESTURE = 1,
        ACTION_STROKE = 2,
        ACTION_ERASER = 3,
        ACTION_STROKE_REMOVER = 4,
        ACTION_COLOR_PICKER = 5,
        ACTION_SELECTION = 6,
        ACTION_TEXT = 7,
    };
    // Tool types 0..4 have an action each; this slot holds the action of a second pointer.
    static constexpr int kSecondPointerSlot = 5;
    static constexpr int kToolTypeSlots = 6;
    // The bounds SetMaxZoomRatio and SetMinZoomRatio accept.
    static constexpr float kHighestMaxZoomRatio = 4.0f;
    static constexpr float kLowestMinZoomRatio = 0.1f;
    static constexpr float kDefaultEraserSize = 40.0f;
    // The layers' erasers are at most this large: twice the largest bitmap's side covers any
    // bitmap from anywhere on it.
    static constexpr int kMaxLayerEraserSize = 32768;

    // Holds the frame lock of a canvas for its lifetime: while it lives, neither the frame buffer
    // nor the layer bitmaps change. Nothing is locked for a canvas without body.
    class ORVI_EXPORT FrameLock {
    public:
        explicit FrameLock(const Canvas& canvas);
        ~FrameLock();
        FrameLock(const FrameLock&) = delete;
        FrameLock& operator=(const FrameLock&) = delete;

    private:
        const Canvas& m_canvas;
        bool m_locked;
    };

    Canvas();
    ~Canvas() override;
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // context: the pen framework's context, handed to the process's pen manager.
    bool Construct(void* context);

    // Takes ownership of the listener (the canvas frees the one it holds when it is replaced or
    // at teardown).
    void SetCanvasEventListener(NativeEventListener* listener);

    // ---- Tool settings
    void SetToolTypeAction(int toolType, ActionType action);
    ActionType GetToolTypeAction(int toolType);
    void SetSelectionType(int type);
    int GetSelectionType();
    void SetEraserType(int type);
    int GetEraserType();
    void SetRemoverType(int type);
    void SetRemoverSize(float size);
    void SetEraserSize(float size);
    float GetEraserSize();
    bool SetEraserCursorVisible(bool visible);
    void EnableMultiTouchCancelStroke(bool enable);
    bool IsMultiTouchCancelStroke();
    void EnableLongPressCancelStroke(bool enable);
    bool IsLongPressCancelStroke();
    void EnableStrokeLongClickSelectOption(bool enable);
    bool IsStrokeLongClickSelectOption();
    void CancelStroke();

    // ---- Settings of the current pen
    // An unknown pen name is refused (E_INVALID_DATA) and the current pen stays.
    bool SetPenStyle(const String* penClassName);
    const String* GetPenStyle();
    void SetPenColor(int argb);
    int GetPenColor();
    void SetPenSize(float size);
    float GetPenSize();
    void EnablePenCurve(bool enable);
    bool IsPenCurve();
    void SetAdvancedSetting(const String* setting);
    const String* GetAdvancedSetting();

    void SetHyperTextViewEnabled(bool enabled);
    bool IsHyperTextViewEnabled();

    // ---- Bitmaps and screen
    // The view's bitmap: the canvas draws the stroke in progress into its pixels, which must stay
    // alive until the next SetBitmap or the canvas's end. Rows must be width x 4 bytes apart.
    void SetBitmap(const Bitmap* bitmap);
    const Bitmap* GetBitmap();
    void SetScreenSize(int width, int height, int secondHeight);

    // ---- Zoom and pan (numbers that are not finite are refused with E_INVALID_ARG)
    void EnableZoom(bool enable);
    bool IsZoomable();
    // Zooms about the view point (x, y), the ratio clamped to the limits.
    void SetZoom(float x, float y, float ratio);
    float GetZoomRatio();
    bool SetMaxZoomRatio(float ratio);
    float GetMaxZoomRatio();
    bool SetMinZoomRatio(float ratio);
    float GetMinZoomRatio();
    void SetPan(float x, float y, bool redraw);
    // A new point the caller deletes; null without body.
    PointF* GetPan();

    // ---- Page binding
    // Binds the page (null unbinds): its object engine is held while bound, its layers get their
    // screen-cache folders, and it is shown from its cache or redrawn.
    bool SetPageDoc(PageDoc* page, bool redraw);
    PageDoc* GetPageDoc();
    // Loads the page (null: shows none) on the canvas's page worker and returns at once; a
    // running load is cancelled first. The page is held until its load ends. Every request for
    // a page ends with exactly one onPageDocCompleted or onPageDocCanceled to the listener, sent
    // from the worker (a cancelled or failed load names the page the canvas shows meanwhile or
    // the requested one); with redraw a completed load also sends onUpdateCanvas. A page that no
    // longer exists is refused (E_INVALID_STATE) and nothing is sent. The note's thread may go on
    // editing the page meanwhile (objects, layers, history): the worker binds and redraws the page
    // under the page's lock (PageDoc::LockObjects), which those edits hold.
    bool RequestPageDoc(PageDoc* page, bool redraw);
    // Applies the page's last change (objects added, changed or removed, a layer or the page
    // background changed) to the layers and the view as one history step with its undo and redo
    // pictures. True without a page; E_INVALID_STATE for a page that no longer exists.
    bool Update();
    // The text box with the run-time handle is hidden from the canvas while it is edited in its
    // own window (isVisible and removeEmpty false) and shown again afterwards (both true): one
    // history step for the whole edit. A box left empty is removed when it was edited, and
    // leaves no trace when it never was.
    bool InVisibleUpdate(int objectHandle, bool isVisible, bool removeEmpty);
    // The page was saved (called by PageDoc::Save on the saving thread): the background worker
    // writes the layers' screen caches of the page shown. Nothing is drawn or locked here.
    void OnPageSaved(PageDoc* page) override;

    // ---- Frame buffer and layers
    // Lends the view's frame buffer (rows width x 4 bytes apart; the pixels stay the view's).
    bool SetScreenFrameBuffer(const Bitmap* frameBuffer);
    // Recomposes the whole frame buffer from the layers; true when it did.
    bool UpdateAllScreenFrameBuffer();
    void UpdateScreen(bool wholeScreen);
    bool SetForceStretchView(bool isStretch, int width, int height);
    // Gives the layer with the id its bitmap (the caller's pixels), adding the layer when new.
    void SetCanvasBitmap(int layerId, const Bitmap* bitmap);
    // The same, with paint false for a page bound next (SetPageDoc): the background is painted
    // over the pixels only when that binding does not decode the layer's cache into them.
    void SetCanvasBitmap(int layerId, const Bitmap* bitmap, bool paint);
    void RemoveCanvasBitmap();

    // ---- Input (view coordinates; events with positions that are not finite are refused)
    // One touch, pen, mouse or tablet event, handled by the action of its tool type: pan and
    // pinch zoom, or a stroke of the current pen. False without body, for a page that no longer
    // exists (E_INVALID_STATE) or for a refused event (E_INVALID_ARG).
    bool OnTouch(PenEvent* event);
    // Hovering changes nothing.
    bool OnHover(PenEvent* event);
    // A completed single tap and a long press: they select the object under the point (by the
    // tool's action) and report it to the listener.
    bool OnSingleTapUp(PenEvent* event);
    bool OnLongPress(PenEvent* event);
    // The pen's side button drags a selection rectangle (off until switched on).
    void SetPenButtonSelectionEnabled(bool enabled);
    // False without body.
    bool IsPenButtonSelectionEnabled();

    // ---- Replay and temporary strokes
    // Replays the current layer as it was written, on the replay's own thread with pens of its
    // own: the objects before the first recorded one are shown at once, the rest follow point by
    // point. While the replay is not stopped the canvas refuses touch input, zoom and pan, and
    // an operation that changes the page, the layers or the bitmaps stops it first. When it ends
    // the layer is restored from its screen cache (or redrawn). Progress reaches the listener as
    // onProgressChanged, and onCompleted after 100. None of these may be called from a listener
    // callback.
    bool StartReplay();
    bool StopReplay();
    bool ResumeReplay();
    bool PauseReplay();
    // 0: a repaint every point, 1: every 3, 2: every 10, 3: every 2 (the default).
    bool SetReplaySpeed(int speed);
    int GetReplaySpeed();
    // 0 stopped, 1 playing, 2 paused.
    int GetReplayState();
    // While paused: the objects before the position are shown whole and the replay goes on there.
    bool SetReplayPosition(int position);
    // Strokes written meanwhile stay in the canvas bitmap only: they are collected, never added
    // to the page or its history.
    void StartTemporaryStroke();
    // Leaves the mode, clears the canvas bitmap and drops the collected strokes.
    void StopTemporaryStroke();
    // The collected strokes (ObjectStroke*), owned by the canvas and valid until
    // StopTemporaryStroke or the canvas's end; null without body.
    List* GetTemporaryStroke();

    // ---- Undo and redo pictures
    // Puts back the pictures of history steps (their HistoryUpdateInfo records, in list order):
    // the area each step changed is shown as before (undo) or after (redo) it. A step whose
    // picture is missing or damaged is redrawn from the page's objects instead.
    bool UpdateUndoAll(List* infos);
    bool UpdateRedoAll(List* infos);
    // The most bytes the undo and redo pictures of the page shown may take on disk; a store
    // that would pass it deletes the oldest pictures first (their steps are then redrawn).
    static constexpr int64_t kDefaultHistoryBudget = 64ll * 1024 * 1024;
    void SetHistoryBudget(int64_t bytes);

    // ---- Captures (none of them changes the page, its history or the view)
    // Copies the page rectangle of the current layer 1:1 to the top-left corner of bitmap (a
    // 32-bit bitmap, written in its own rows). A rectangle whose truncated size is empty or
    // larger than the bitmap is refused (E_INVALID_ARG); false without a current layer or when
    // the rectangle misses the layer.
    bool CaptureRect(Bitmap* bitmap, RectF* rect);
    // Copies the view rectangle rect (turned into page coordinates in place) of the current layer
    // into bitmap, scaled by zoom ratio / ratioX and zoom ratio / ratioY. True without a layer.
    bool CropBitmap(Bitmap* bitmap, RectF* rect, float ratioX, float ratioY);
    // Clears bitmap and draws the visible objects of the list (ObjectBase pointers) into it, their
    // common drawn rectangle at the bitmap's origin.
    bool DrawObjectList(Bitmap* bitmap, List* objects);
    // The current layer's background into bitmap, from the page's top-left corner.
    void GetBackgroundBitmap(Bitmap* bitmap);
    // Passes the display value on to the text drawing; false without one.
    bool SetDisplayInfo(int value);

    // The time of day: seconds and microseconds since 1970-01-01 UTC, and, when asked, the time
    // zone's offset in minutes west of UTC and the daylight-saving flag.
    static void GetTimeOfDay(int64_t* seconds, int64_t* microseconds, int* minutesWest,
                             int* daylightSaving);

private:
    friend struct CanvasAccess;
    friend struct CanvasReplayHandler;

    void ClearData();
    // Page binding and drawing into the layers.
    bool ChangeBackground(PageDoc* page);
    CanvasLayer* GetCurrentLayer();
    void DrawObject(ObjectBase* object, bool merge, bool textFlag);
    bool RedrawAll(bool notify);
    bool RedrawAllLayer(bool notify);
    // The translucent veil over the canvas bitmap while a whole layer is redrawn.
    void DrawVeil();
    void ReleasePageDoc();
    // Writes the dirty layers' screen caches of the page shown (on a page of several layers,
    // all of them once one is dirty): taken under the canvas lock, written after it.
    void StoreCaches(PageDoc* page);
    void TakeCacheStores(PageDoc* page, CacheStoreBatch* batch);
    void WriteCacheStores(CacheStoreBatch* batch);
    // Asks the background worker to write them, so that the thread that opened the page does
    // not encode.
    void RequestCacheStore(PageDoc* page);
    // Decodes the screen caches of the current layer, or with everyLayer of all the layers.
    // Cancellable (the page worker's load): beside them, laid in only when each was read and
    // the load was not cancelled meanwhile; false leaves every layer's pixels alone. Otherwise
    // straight into each layer, all decoding at once, for a caller that draws the page whole on
    // false (a layer whose picture failed keeps its pixels, the others may hold their pictures).
    bool LoadLayerPictures(bool everyLayer, bool cancellable);
    void UnbindPage();
    // The background worker: the page's background image into the first layer and the
    // background-screen bitmap, and the screen caches of a saved page. StopBackgroundThread
    // returns with no job pending or running (it runs a pending one itself).
    static void BackgroundThread(void* canvas);
    bool StartBackgroundThread();
    bool StopBackgroundThread();
    bool RunBackgroundJobs();
    void RunBackgroundJob();
    // The page worker (RequestPageDoc).
    static void PageDocThread(void* canvas);
    bool StartPageDocThread();
    bool StopPageDocThread();
    void CancelPageDocThread();
    void RunPageLoad(PageDoc* page, bool redraw);
    void QuitWorkers();
    void WorkerStep(const char* step);
    // Gives back the canvas's registry hold on pageDoc.
    void ReleasePageHold();
    // Merging and composition.
    void UpdateScreenFrameBuffer(const CanvasBitmap* bitmap, const RectF* src, const RectF* dst,
                                 bool recompose);
    void MergeCanvasLayer(const CanvasBitmap* bitmap, const RectF* src, const RectF* dst,
                          bool replace);
    void UpdatePositionRatio(bool notify, bool refresh, bool wholeScreenRect);
    // Input handlers (the action type picks one).
    void OnTouch(int32_t action, PenEvent* event, RectF* area);
    void OnTouchView(PenEvent* event, RectF* area);
    void OnTouchInputPen(PenEvent* event, RectF* area);
    void OnTouchInputEraser(PenEvent* event, RectF* area);
    void OnTouchRemover(PenEvent* event, RectF* area);
    void OnTouchColorPicker(PenEvent* event, RectF* area);
    void OnTouchSelect(PenEvent* event, RectF* area);
    void OnPenButtonSelection(PenEvent* event, RectF* area);
    // A bound page that still exists; a bound page freed elsewhere fails with E_INVALID_STATE.
    bool HasLivePage();
    // Clears the floating layer and reports the cleared area.
    void ClearFloatingLayer();
    // A pen stroke whose up never came (the view lost the input, the up could not be read, a
    // replay starts) ends at its last point and is kept, as its up would have kept it.
    void KeepStrokeInProgress();
    // Takes the floating layer's finished stroke into the page as one history step (area: what
    // the gesture's last event changed, page coordinates).
    void KeepFinishedStroke(RectF* area);
    // While a second finger holds the canvas in gesture mode the event pans and zooms the view.
    void ForwardMultiTouchGesture(PenEvent* event, RectF* area, bool log);
    // Selects the selectable, visible objects wholly inside the view rectangle.
    void SelectInRect(const RectF& viewRect, int toolType, const char* label);
    bool OnTapUp(PenEvent* event, int32_t action);
    // True when the page point lies on a character of a hypertext span of the box; the span's
    // text, kind and the box's handle go to the listener.
    bool FindHyperText(ObjectTextBox* box, PointF* point);
    // Steps of the eraser and the remover, committed to the page's history with their pictures.
    void CommitEraseStep(ObjectBase* stroke);
    void CommitRemoveStep();
    // With the eraser cursor shown: records the remover's cursor square around the event (radius
    // by the remover's type), or with clear takes it away; the square's area joins area.
    void MarkRemoverCursor(PenEvent* event, bool clear, RectF* area);
    // layerWorkBitmap becomes a copy of the whole current layer (null without one).
    void CopyCurrentLayer();
    // The gesture began under another page binding or before a rewrite of the layer.
    bool GestureCut() const;
    // Sends a page-coordinate area to the listener in view coordinates.
    void ReportArea(const RectF* area);
    // Undo and redo pictures of the current layer's area rect (whole pixels, page coordinates):
    // from source (a page-size bitmap) or from the current layer. On success the name relative
    // to the page's internal directory goes into file.
    bool StoreUndo(String* file, const RectF* rect, const CanvasBitmap* source);
    bool StoreRedo(String* file, const RectF* rect);
    bool StorePicture(String* file, const RectF* rect, const CanvasBitmap* source, bool undo);
    bool UpdateUndo(HistoryUpdateInfo* info, bool notify);
    bool UpdateRedo(HistoryUpdateInfo* info, bool notify);
    bool UpdatePicture(HistoryUpdateInfo* info, bool notify, bool undo);
    bool UpdatePictureAll(List* infos, bool undo);
    // Draws the area again from the page's objects.
    bool RedrawRect(const RectF* rect);
    // A running replay is stopped (and the layer restored) before the page, the layers or the
    // bitmaps change. Never called under the canvas lock: the replay's step may be waiting for it.
    void StopReplayForChange();
    // The replay is playing or paused: input, zoom and pan are refused (logged).
    bool RefusedWhileReplaying();
    // Pens that were given the bitmaps let go of them before the bitmaps are freed.
    void DetachPens();
    void ArmPen(PenEntry* entry);

    std::unique_ptr<CanvasBody> m_impl;
};

}  // namespace Orvi
