// The canvas's replay control and temporary strokes: starting, pausing, positioning and
// stopping the stroke replay, the replay's callbacks turned into merges, pans and listener
// events, and the strokes collected in temporary stroke mode.

#include <memory>
#include <mutex>

#include "Canvas/CanvasBody.h"
#include "Util/OrviEngineUtil.h"
#include "orvi/NativeEventListener.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectStroke.h"
#include "orvi/PageDoc.h"

namespace Orvi {

namespace {

constexpr const char* kNowPlaying = "Replay Can not use SetPan, because now playing";

// The replay's callbacks, each handed to the canvas.
class ReplayCallbacks : public CanvasReplay::ReplayListener {
public:
    explicit ReplayCallbacks(Canvas* canvas) : m_canvas(canvas) {}
    void onSetPosition(float x, float y) override {
        CanvasReplayHandler::OnSetPosition(*m_canvas, x, y);
    }
    void onUpdateCanvas(RectF* rect) override {
        CanvasReplayHandler::OnUpdateCanvas(*m_canvas, rect);
    }
    void onChangeState(int state) override { CanvasReplayHandler::OnChangeState(*m_canvas, state); }
    void onChangeProgress(int progress, int value) override {
        CanvasReplayHandler::OnChangeProgress(*m_canvas, progress, value);
    }
    void onMergeCanvasLayer(const CanvasBitmap* bitmap, const RectF* src, const RectF* dst,
                            bool replace, bool frameBufferOnly) override {
        CanvasReplayHandler::OnMergeCanvasLayer(*m_canvas, bitmap, src, dst, replace,
                                                frameBufferOnly);
    }

private:
    Canvas* m_canvas;
};

}  // namespace

// ---- The canvas's side of the replay -----------------------------------------------------------

bool CanvasReplayHandler::Install(Canvas& canvas) {
    CanvasBody& m = *canvas.m_impl;
    m.replayHandler = std::make_unique<ReplayCallbacks>(&canvas);
    if (!m.replay.Construct(&m.floatingLayer)) return false;
    // Each replay step draws under the canvas lock, as the canvas's own operations do, and
    // writes the bitmaps a view reads under the frame lock.
    m.replay.SetDrawLock(&m.screenLock);
    m.replay.SetFrameLock(&m.frameLock);
    return m.replay.SetEraserName(&m.eraserName);
}

void CanvasReplayHandler::OnSetPosition(Canvas& canvas, float x, float y) {
    ENGINE_LOG("Canvas %s", "Orvi::Canvas::onSetPosition");
    if (!canvas.m_impl) return;
    CanvasBody& m = *canvas.m_impl;
    std::lock_guard<std::recursive_mutex> listenerLock(m.listenerLock);
    float dx, dy, ratio;
    RectF whole;
    bool valid;
    {
        std::lock_guard<std::recursive_mutex> screen(m.screenLock);
        DeltaZoom& z = m.deltaZoom;
        z.SetPan(x, y);
        // Layers, floating layer and frame buffer follow; the listener hears of it below,
        // outside the canvas lock.
        {
            MuteListener mute(m);
            canvas.UpdatePositionRatio(false, true, true);
        }
        dx = z.GetDeltaX();
        dy = z.GetDeltaY();
        ratio = z.GetZoomRatio();
        whole = RectF{0, 0, static_cast<float>(z.GetScreenWidth()),
                      static_cast<float>(z.GetScreenHeight())};
        valid = m.screenFrameBufferValid;
        m.replay.SetPosition(dx, dy);
    }
    if (!m.listener) return;
    m.listener->onZoom(dx, dy, ratio);
    m.listener->onUpdateCanvas(&whole, valid);
}

void CanvasReplayHandler::OnUpdateCanvas(Canvas& canvas, RectF* rect) {
    if (!canvas.m_impl) return;
    CanvasBody& m = *canvas.m_impl;
    std::lock_guard<std::recursive_mutex> listenerLock(m.listenerLock);
    if (!m.listener) return;
    RectF area{0, 0, 0, 0};
    bool valid;
    {
        std::lock_guard<std::recursive_mutex> screen(m.screenLock);
        if (rect) {
            area = *rect;
            RelativeRect(&area, m.deltaZoom.GetDeltaX(), m.deltaZoom.GetDeltaY(),
                         m.deltaZoom.GetZoomRatio());
            if (m.forceStretchView)
                area = {area.left * m.stretchRatioX, area.top * m.stretchRatioY,
                        area.right * m.stretchRatioX, area.bottom * m.stretchRatioY};
        }
        valid = m.screenFrameBufferValid;
    }
    m.listener->onUpdateCanvas(rect ? &area : nullptr, valid);
}

void CanvasReplayHandler::OnChangeState(Canvas& canvas, int state) {
    ENGINE_LOG("Canvas %s %d", "Orvi::Canvas::onChangeState", state);
    if (!canvas.m_impl) return;
    CanvasBody& m = *canvas.m_impl;
    // Only the end of a replay changes the canvas: the page as it is comes back.
    if (state != CanvasReplay::STATE_STOPPED) return;
    std::lock_guard<std::recursive_mutex> listenerLock(m.listenerLock);
    bool valid;
    {
        std::lock_guard<std::recursive_mutex> screen(m.screenLock);
        if (!m.pageDoc) return;
        if (!PageDoc::IsExist(m.pageDoc)) {
            ORVI_FAIL(kCanvasFail, E_INVALID_STATE, "onChangeState: the page is gone");
            return;
        }
        RectF cleared{0, 0, 0, 0};
        {
            Canvas::FrameLock lock(canvas);
            m.floatingLayer.Clear(&cleared);
        }
        CanvasLayer* layer = canvas.GetCurrentLayer();
        bool restored = false;
        if (layer) {
            Canvas::FrameLock lock(canvas);
            restored = layer->LoadCache(m.pageDoc, true);
        }
        if (!restored) {
            MuteListener mute(m);
            canvas.RedrawAll(false);
        }
        m.screenFrameBufferValid = false;
        canvas.UpdateAllScreenFrameBuffer();
        valid = m.screenFrameBufferValid;
    }
    if (m.listener) m.listener->onUpdateCanvas(nullptr, valid);
}

void CanvasReplayHandler::OnChangeProgress(Canvas& canvas, int progress, int value) {
    if (!canvas.m_impl) return;
    CanvasBody& m = *canvas.m_impl;
    std::lock_guard<std::recursive_mutex> listenerLock(m.listenerLock);
    if (!m.listener) return;
    m.listener->onProgressChanged(progress, value);
    if (progress == CanvasReplay::kProgressSteps) m.listener->onCompleted();
}

void CanvasReplayHandler::OnMergeCanvasLayer(Canvas& canvas, const CanvasBitmap* bitmap,
                                             const RectF* src, const RectF* dst, bool replace,
                                             bool frameBufferOnly) {
    if (!canvas.m_impl) return;
    // Called within the replay's step, under the canvas lock.
    if (frameBufferOnly)
        canvas.UpdateScreenFrameBuffer(bitmap, src, dst, replace);
    else
        canvas.MergeCanvasLayer(bitmap, src, dst, replace);
}

// ---- Replay control -------------------------------------------------------------------------

bool Canvas::RefusedWhileReplaying() {
    if (m_impl->replay.GetState() == CanvasReplay::STATE_STOPPED) return false;
    ENGINE_LOG("%s", kNowPlaying);
    return true;
}

void Canvas::StopReplayForChange() {
    // Also a run that has just ended by itself: its last callbacks (the layer restored, the
    // listener told) may still be under way, and StopReplay returns once they are done.
    m_impl->replay.StopReplay();
}

bool Canvas::StartReplay() {
    CANVAS_ENTRY("StartReplay");
    if (!m_impl) return false;
    CanvasBody& m = *m_impl;
    if (m.replay.GetState() == CanvasReplay::STATE_PLAYING) {
        ENGINE_LOG("Replay playing now");
        return true;
    }
    PageDoc* page;
    const ObjectList* list;
    CanvasLayer* layer;
    int first = 0;
    {
        CANVAS_LOCK();
        page = m.pageDoc;
        if (!page) return false;
        if (!PageDoc::IsExist(page)) return ORVI_FAIL(kCanvasFail, E_INVALID_STATE);
        StopBackgroundThread();
        // A stroke still being drawn ends here and joins the page the replay plays: its up is
        // refused while the replay runs, and the replay draws through the same floating layer.
        KeepStrokeInProgress();
        layer = GetCurrentLayer();
        if (!layer) return false;
        // The finished page goes to the screen cache first: the end of the replay restores it
        // from there.
        layer->FlushUnstoredBitmap();
        {
            FrameLock lock(*this);
            layer->ClearAll();
            m.floatingLayer.ClearRect(nullptr);
        }
        list = page->GetObjectList();
        if (!list) return false;
        // What was placed without recording (an inserted picture, say) is shown at once.
        const int count = list->GetCount();
        for (; first < count; ++first) {
            ObjectBase* object = list->Get(first);
            if (!object || object->IsRecorded()) break;
            DrawObject(object, true, false);
        }
        UpdatePositionRatio(true, true, false);
        const DeltaZoom& z = m.deltaZoom;
        m.replay.SetScreenSize(z.GetScreenWidth(), z.GetScreenHeight());
        m.replay.SetListener(m.replayHandler.get());
        m.replay.SetPosition(z.GetDeltaX(), z.GetDeltaY());
        m.replay.SetRatio(z.GetZoomRatio());
    }
    // Outside the canvas lock: the replay waits for its thread, whose step may need the lock.
    return m.replay.StartReplay(page, list, first, layer, m.canvasBitmap, m.backgroundScreenBitmap);
}

bool Canvas::StopReplay() {
    CANVAS_ENTRY("StopReplay");
    return m_impl && m_impl->replay.StopReplay();
}

bool Canvas::ResumeReplay() {
    CANVAS_ENTRY("ResumeReplay");
    return m_impl && m_impl->replay.ResumeReplay();
}

bool Canvas::PauseReplay() {
    CANVAS_ENTRY("PauseReplay");
    return m_impl && m_impl->replay.PauseReplay();
}

bool Canvas::SetReplaySpeed(int speed) {
    CANVAS_ENTRY("SetReplaySpeed");
    return m_impl && m_impl->replay.SetReplaySpeed(speed);
}

int Canvas::GetReplaySpeed() {
    CANVAS_ENTRY("GetReplaySpeed");
    return m_impl ? m_impl->replay.GetReplaySpeed() : 0;
}

int Canvas::GetReplayState() {
    CANVAS_ENTRY("GetReplayState");
    return m_impl ? m_impl->replay.GetState() : 0;
}

bool Canvas::SetReplayPosition(int position) {
    CANVAS_ENTRY("SetReplayPosition");
    return m_impl && m_impl->replay.SetReplayPosition(position);
}

// ---- Temporary strokes ----------------------------------------------------------------------

void DropTemporaryStrokes(CanvasBody& m) {
    m.temporaryStrokeList.RemoveAll();
    for (ObjectStroke* stroke : m.temporaryStrokes) stroke->ReleaseInstance();
    m.temporaryStrokes.clear();
}

void Canvas::StartTemporaryStroke() {
    CANVAS_ENTRY("StartTemporaryStroke");
    if (!m_impl) return;
    CANVAS_LOCK();
    m_impl->inputBlocked = false;
    m_impl->temporaryStrokeMode = true;
}

void Canvas::StopTemporaryStroke() {
    CANVAS_ENTRY("StopTemporaryStroke");
    if (!m_impl) return;
    CANVAS_LOCK();
    CanvasBody& m = *m_impl;
    if (m.temporaryStrokeMode) {
        FrameLock lock(*this);
        m.floatingLayer.ClearRect(nullptr);
        m.temporaryStrokeMode = false;
    }
    DropTemporaryStrokes(m);
    if (m.listener) m.listener->onUpdateCanvas(nullptr, m.screenFrameBufferValid);
}

List* Canvas::GetTemporaryStroke() {
    if (!m_impl) return nullptr;
    CANVAS_LOCK();
    CanvasBody& m = *m_impl;
    m.temporaryStrokeList.RemoveAll();
    for (ObjectStroke* stroke : m.temporaryStrokes) m.temporaryStrokeList.Add(stroke);
    return &m.temporaryStrokeList;
}

}  // namespace Orvi
