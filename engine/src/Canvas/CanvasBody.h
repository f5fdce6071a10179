#pragma once

#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Canvas/CanvasLayer/CanvasLayer.h"
#include "Canvas/Cutter/CanvasCutObject.h"
#include "Canvas/Drawing/BandedRedraw.h"
#include "Canvas/Drawing/CanvasDrawing.h"
#include "Canvas/FloatingLayer/FloatingLayer.h"
#include "Canvas/PenManager/PenManager.h"
#include "Canvas/Replay/CanvasReplay.h"
#include "Canvas/Select/CanvasSelectObject.h"
#include "Canvas/Select/SelectPen.h"
#include "DeltaZoom/DeltaZoom.h"
#include "Text/TextView/TextView.h"
#include "Util/EngineLog.h"
#include "orvi/Canvas.h"
#include "orvi/CanvasBitmap.h"
#include "orvi/Geometry.h"
#include "orvi/List.h"
#include "orvi/String.h"

namespace Orvi {

class ObjectStroke;

// The failure site of every canvas operation.
inline constexpr FailSite kCanvasFail{"[OrviSDK-engine] Canvas: ", kEngineLogVerbosity};

#define CANVAS_ENTRY(name) ENGINE_LOG("Canvas %s", "Orvi::Canvas::" name)

// The canvas lock (CanvasBody::screenLock) for the rest of the enclosing block; the body must
// exist.
#define CANVAS_LOCK() std::lock_guard<std::recursive_mutex> canvasLock_(m_impl->screenLock)

// A rectangle given, with four finite edges.
inline bool IsFiniteRect(const RectF* r) {
    return r && std::isfinite(r->left) && std::isfinite(r->top) && std::isfinite(r->right) &&
           std::isfinite(r->bottom);
}

// The layers' cache folder of a page, relative to its internal directory: "/canvas/" + page id,
// into out (constructed here).
inline bool CanvasCachePathOf(PageDoc* page, String* out) {
    return out->Construct("/canvas/") && page->GetId() && out->Append(page->GetId());
}

// One registry hold on a page, taken on the calling thread (false when the page is gone), and
// given back (nothing for a page that is gone); both under the page lock.
bool HoldPage(PageDoc* page);
void GiveBackPage(PageDoc* page);
// Names the page's last edited picture, under the page lock: a save on the caller's thread, a
// load on the page worker and a bind on the view's thread may name it at once.
void NameLastEditedImage(PageDoc* page, const String& image);
// Holds the page's objects (LoadObjectEngine). A page whose objects cannot be read is given back
// at once and refused with the load's error: drawn, it would pass for an empty page (and be
// cached as one).
bool HoldPageObjects(PageDoc* page);

// The canvas's eraser size as the layers take it: a whole number, at most kMaxLayerEraserSize.
int LayerEraserSize(float size);

// One layer of the page as the canvas holds it, in page-layer order (the first is the bottom
// layer and carries the page background).
struct CanvasLayerEntry {
    int32_t layerId = 0;
    CanvasLayer layer;
    // Handed over for the next binding without its background painted (SetCanvasBitmap with
    // paint false): its pixels are not read until that binding decodes the cache into them or
    // paints them.
    bool unpainted = false;
};

// The canvas's state. Parts are built by Canvas::Construct in the order they are declared and
// destroyed in reverse.
struct CanvasBody {
    NativeEventListener* listener = nullptr;  // owned
    PenManager penManager;
    PenEntry* currentPen = nullptr;
    // Pens that were handed canvasBitmap and backgroundScreenBitmap: they let go of both before
    // either is freed.
    std::vector<PenEntry*> armedPens;
    CanvasBitmap* canvasBitmap = nullptr;  // over the view bitmap's pixels
    FloatingLayer floatingLayer;
    Bitmap* backgroundImage = nullptr;               // owned clone of the page's background image
    CanvasBitmap* backgroundScreenBitmap = nullptr;  // own pixels, canvasBitmap's size
    CanvasBitmap* screenFrameBuffer = nullptr;       // over the view's frame buffer pixels
    int32_t screenFrameBufferWidth = 0;
    int32_t screenFrameBufferHeight = 0;
    bool screenFrameBufferValid = false;
    std::vector<std::unique_ptr<CanvasLayerEntry>> layers;
    CanvasDrawing drawing;
    // Draws whole layers from the page's objects in bands on several threads.
    BandedRedraw bands;
    CanvasBitmap* layerWorkBitmap = nullptr;
    PageDoc* pageDoc = nullptr;
    // The canvas lock. Every public operation that reads or changes what the canvas draws holds
    // it, and each worker holds it for its drawing. Lock order, never the other way round:
    //   screenLock -> the page lock (PageDoc::Lock) -> frameLock;
    //   screenLock -> the note-cache lock (LockCache) -> a page's object lock (LockObjects)
    //   -> frameLock, and the page lock is never taken under the object lock;
    //   listenerLock -> screenLock (a worker's listener call may call back in);
    //   requestLock -> workerLock; workerLock is taken last of all and held only briefly.
    // No listener is called by a worker while it holds screenLock. Nothing waits for a worker
    // while holding screenLock: a public operation that needs the background job done runs it
    // itself (StopBackgroundThread), and a page request waits for the running load without it.
    std::recursive_mutex screenLock;
    // The workers' state: requests, cancel and quit, with one condition variable per worker.
    std::mutex workerLock;
    // Held while screen cache files are written (without the canvas lock), so that two stores
    // never write the same files at once. Taken after the canvas lock, never before it.
    std::mutex storeLock;
    std::condition_variable backgroundWake;
    std::condition_variable pageDocWake;
    std::thread backgroundThread;
    std::thread pageDocThread;
    // 0 idle, 1 requested or running, 2 quit.
    uint32_t backgroundThreadState = 0;
    uint32_t pageDocThreadState = 0;
    bool backgroundJobRequested = false;
    // A saved page whose screen caches the background worker is to write.
    PageDoc* flushRequestedPage = nullptr;
    CachePageFacts flushRequestedFacts;   // read of it on the thread that asked
    PageDoc* requestedPageDoc = nullptr;  // held in the page registry until the load ends
    bool pageDocRequested = false;        // a request waits for the worker
    bool requestedRedraw = false;
    bool pageDocCancelRequested = false;
    // The layers whose screen caches the page-doc worker is decoding (a cancel stops them).
    std::vector<CanvasLayer*> loadingLayers;
    // The page being released by the canvas (a save it causes writes the caches afterwards).
    PageDoc* releasingPage = nullptr;
    bool savedWhileReleasing = false;
    // The page worker holds the object lock of the page it binds or redraws (under screenLock):
    // the background jobs, which take the page lock, wait for the background worker meanwhile.
    bool pageObjectsHeld = false;
    // The canvas's registry hold on pageDoc: given back when the page is let go.
    bool pageDocHeld = false;
    // Serialises page requests from several threads.
    std::mutex requestLock;
    // Held by a worker while it calls the listener, and by SetCanvasEventListener.
    std::recursive_mutex listenerLock;
    // Tests only: called by the page-doc worker at each named step, outside every lock.
    std::function<void(const char* step)> workerStepHook;
    // Every write to the frame buffer and the layer bitmaps, and the view's reads of them.
    // Recursive: a merge holds it while it recomposes.
    mutable std::recursive_mutex frameLock;
    PointF lastTouchPoint{-1, -1};
    double pinchStartDistance = 1.0;
    bool pinchActive = false;
    bool zoomEnabled = true;
    DeltaZoom deltaZoom;
    bool inputBlocked = false;
    bool strokeLongClickSelect = false;
    bool longPressCancelStroke = true;
    bool multiTouchActive = false;
    bool multiTouchCancelStroke = true;
    bool temporaryStrokeMode = false;
    // Each held once in the object registry by the canvas: a caller that binds one of its own
    // keeps it past StopTemporaryStroke, and its runtime handle finds it until the last hold goes.
    std::vector<ObjectStroke*> temporaryStrokes;
    List temporaryStrokeList;  // the same strokes as GetTemporaryStroke hands them out
    int32_t toolTypeAction[Canvas::kToolTypeSlots] = {
        Canvas::ACTION_NONE,   Canvas::ACTION_GESTURE, Canvas::ACTION_STROKE,
        Canvas::ACTION_STROKE, Canvas::ACTION_ERASER,  Canvas::ACTION_GESTURE};
    int32_t selectionType = 0;
    int32_t eraserType = 0;
    float eraserSize = Canvas::kDefaultEraserSize;
    String eraserName;
    bool eraserCursorVisible = true;
    String selectPenName;
    SelectPen selectPen;
    // selectPenName and the select pen as one pen entry, for lasso strokes.
    PenEntry selectPenEntry;
    RectF penButtonRect{0, 0, 0, 0};
    CanvasSelectObject selectObject;
    CanvasCutObject cutObject;
    RectF removerDirtyRect{0, 0, 0, 0};
    bool forceStretchView = false;
    int32_t stretchWidth = 0;
    int32_t stretchHeight = 0;
    float stretchRatioX = 0;
    float stretchRatioY = 0;
    bool touchDown = false;
    bool penButtonSelectionEnabled = false;
    int32_t lastAction = -1;
    bool penButtonTap = false;
    bool strokeInView = false;
    // The pen the pen handler's last stroke went down with: a stroke in the floating layer drawn
    // with another (the replay's own pens, the lasso's) is none of the view's.
    const PenEntry* strokePen = nullptr;
    // Counts the pages bound: a gesture that began under another binding than the one it ends
    // under drew part of its ink over another page's layer.
    uint64_t pageBinding = 0;
    uint64_t gestureBinding = 0;
    // Counts the rewrites of the layer's pixels from the page (a redraw, whole or in part, a
    // cleared page, a cache decoded over it). A redraw during a stroke wipes the ink drawn so far
    // in the floating layer: a stroke that saw a rewrite is drawn whole from its object.
    uint64_t layerRewrites = 0;
    uint64_t gestureRewrites = 0;
    // The undo and redo pictures: the most bytes they may take, and a number that keeps the
    // names of two pictures stored in one microsecond apart.
    int64_t historyBudget = Canvas::kDefaultHistoryBudget;
    uint32_t historyCounter = 0;
    // Lays out a tapped text box to find the hypertext under the tap (made at the first tap).
    TextView textView;
    // The stroke replay and the canvas's handler of its callbacks. Last: the replay's thread
    // ends before anything it draws with goes.
    std::unique_ptr<CanvasReplay::ReplayListener> replayHandler;
    CanvasReplay replay;
};

// Gives back the canvas's registry hold on each collected temporary stroke (deleting those nobody
// else holds) and empties the list handed out.
void DropTemporaryStrokes(CanvasBody& m);

// The page now shown starts a fresh history step (no undo before it), counts as unchanged, reports
// its saves to the canvas, and becomes the selection and cutter tools' page.
void StartShowingPage(CanvasBody& m, PageDoc* page, const PageSavedEventListener* listener);

// While a worker (or the replay) draws under the canvas lock it tells the listener nothing: its
// events follow once the lock is released. Taken with the canvas lock held.
class MuteListener {
public:
    explicit MuteListener(CanvasBody& m) : m_body(m), m_listener(m.listener) {
        m.listener = nullptr;
    }
    ~MuteListener() { m_body.listener = m_listener; }
    MuteListener(const MuteListener&) = delete;
    MuteListener& operator=(const MuteListener&) = delete;

private:
    CanvasBody& m_body;
    NativeEventListener* m_listener;
};

// The canvas's side of its stroke replay (CanvasReplayControl.cpp): the replay's callbacks
// turned into merges, pans and listener events.
struct CanvasReplayHandler {
    // Constructs the replay with the canvas's floating layer, lock and handler.
    static bool Install(Canvas& canvas);
    static void OnSetPosition(Canvas& canvas, float x, float y);
    static void OnUpdateCanvas(Canvas& canvas, RectF* rect);
    static void OnChangeState(Canvas& canvas, int state);
    static void OnChangeProgress(Canvas& canvas, int progress, int value);
    static void OnMergeCanvasLayer(Canvas& canvas, const CanvasBitmap* bitmap, const RectF* src,
                                   const RectF* dst, bool replace, bool frameBufferOnly);
};

// The screen caches a store took from the layers under the canvas lock, to write after it.
struct CacheStoreBatch {
    PageDoc* page = nullptr;
    uint64_t binding = 0;  // the canvas's page binding when they were taken
    CachePageFacts facts;  // the page's names, key and stamp, read on a thread that may call it
    std::vector<std::pair<int, CanvasLayer::CacheStore>> stores;  // by layer id
    // The store lock, taken while the canvas lock is still held, so that whoever lets the page
    // go next waits for these writes.
    std::unique_lock<std::mutex> writing;
};

// What the engine's own modules and tests reach of a canvas beyond its public interface.
struct CanvasAccess {
    static CanvasBody* Body(Canvas& canvas) { return canvas.m_impl.get(); }
    static CanvasLayer* GetCurrentLayer(Canvas& c) { return c.GetCurrentLayer(); }
    static bool ChangeBackground(Canvas& c, PageDoc* page) { return c.ChangeBackground(page); }
    static void DrawObject(Canvas& c, ObjectBase* object) { c.DrawObject(object, true, false); }
    static bool RedrawAll(Canvas& c, bool notify) { return c.RedrawAll(notify); }
    static void MergeCanvasLayer(Canvas& c, const CanvasBitmap* bitmap, const RectF* src,
                                 const RectF* dst, bool replace) {
        c.MergeCanvasLayer(bitmap, src, dst, replace);
    }
    static void UpdateScreenFrameBuffer(Canvas& c, const CanvasBitmap* bitmap, const RectF* src,
                                        const RectF* dst, bool recompose) {
        c.UpdateScreenFrameBuffer(bitmap, src, dst, recompose);
    }
    static void UpdatePositionRatio(Canvas& c, bool notify, bool refresh, bool whole) {
        c.UpdatePositionRatio(notify, refresh, whole);
    }
    // Also waits for a cache store that is writing its files.
    static bool StopBackgroundThread(Canvas& c) {
        const bool stopped = c.StopBackgroundThread();
        std::lock_guard<std::mutex> writing(c.m_impl->storeLock);
        return stopped;
    }
    static bool RedrawRect(Canvas& c, const RectF* rect) { return c.RedrawRect(rect); }
    static bool RedrawAllLayer(Canvas& c, bool notify) { return c.RedrawAllLayer(notify); }
    static bool StopPageDocThread(Canvas& c) { return c.StopPageDocThread(); }
    static void CancelPageDocThread(Canvas& c) { c.CancelPageDocThread(); }
    static bool StoreUndo(Canvas& c, String* file, const RectF* rect, const CanvasBitmap* source) {
        return c.StoreUndo(file, rect, source);
    }
    static bool StoreRedo(Canvas& c, String* file, const RectF* rect) {
        return c.StoreRedo(file, rect);
    }
    static bool FindHyperText(Canvas& c, ObjectTextBox* box, PointF* point) {
        return c.FindHyperText(box, point);
    }
};

}  // namespace Orvi
