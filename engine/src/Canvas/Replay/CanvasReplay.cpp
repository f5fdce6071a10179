#include "Canvas/Replay/CanvasReplay.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "Canvas/CanvasLayer/CanvasLayer.h"
#include "Canvas/Drawing/CanvasDrawing.h"
#include "Canvas/FloatingLayer/FloatingLayer.h"
#include "Canvas/PenManager/PenManager.h"
#include "Util/EngineLog.h"
#include "Util/EngineMath.h"
#include "Util/OrviEngineUtil.h"
#include "orvi/Bitmap.h"
#include "orvi/CanvasBitmap.h"
#include "orvi/EngineUtil.h"
#include "orvi/Handle.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectStroke.h"
#include "orvi/PageDoc.h"
#include "orvi/Pen.h"
#include "orvi/PenEvent.h"
#include "orvi/String.h"

namespace Orvi {

namespace {

constexpr FailSite kFail{"[OrviSDK-engine] Replay: ", 0};

#define REPLAY_ENTRY(name) ENGINE_LOG("Replay %s", "Orvi::CanvasReplay::" name)

constexpr int kSpeedPoints[] = {1, 3, 10, 2};  // points per repaint, by speed setting
constexpr int kDefaultSpeedPoints = 2;
// The layers' erasers are at most this large (twice the largest bitmap's side).
constexpr int kMaxReplayEraserSize = 32768;

// Page to view: ratio x (value - position); a ratio of 0 leaves the value.
RectF ToScreen(RectF r, float x, float y, float ratio) {
    RelativeRect(&r, x, y, ratio);
    return r;
}

// Why a recorded stroke cannot be played, or null when it can. Pressures are played clamped to
// 0..1, as the canvas takes them in, and times as they were stored: a clock that went back, or
// the low half of the event time passing 2^31, drew live too.
const char* StrokeDefect(const ObjectStroke* stroke) {
    const int count = stroke->GetPointCount();
    if (count < 1) return "no points";
    const PointF* points = stroke->GetPoint();
    if (!points || !stroke->GetPressure() || !stroke->GetTimeStamp()) return "no point arrays";
    if (!stroke->GetPenName()) return "no pen name";
    if (!Finite(stroke->GetPenSize()) || stroke->GetPenSize() < 0) return "pen size";
    const float* tilts = stroke->GetTilt();
    const float* orientations = stroke->GetOrientation();
    for (int i = 0; i < count; ++i) {
        const PointF p = points[i];
        if (!Finite(p.x) || !Finite(p.y) || std::fabs(p.x) > FloatingLayer::kMaxCoordinate ||
            std::fabs(p.y) > FloatingLayer::kMaxCoordinate)
            return "coordinates";
        if (tilts && orientations && (!Finite(tilts[i]) || !Finite(orientations[i]))) return "tilt";
    }
    return nullptr;
}

// The frames an object takes: a recorded stroke one per point, a container those of its
// children, anything else one.
int64_t FramesOf(ObjectBase* object) {
    auto strokeFrames = [](ObjectBase* o) -> int64_t {
        if (o && o->GetType() == ObjectBase::TYPE_STROKE && o->IsRecorded())
            return std::max(static_cast<ObjectStroke*>(o)->GetPointCount(), 0);
        return 1;
    };
    if (object->GetType() != ObjectBase::TYPE_CONTAINER) return strokeFrames(object);
    auto* container = static_cast<ObjectContainer*>(object);
    int64_t frames = 0;
    const int count = container->GetObjectCount(true);
    for (int i = 0; i < count; ++i) frames += strokeFrames(container->GetObject(i));
    return frames;
}

}  // namespace

void ReplayThresholds(int64_t total, int64_t thresholds[CanvasReplay::kProgressSteps]) {
    constexpr int n = CanvasReplay::kProgressSteps;
    if (total < n) {
        for (int k = 0; k < n; ++k) thresholds[k] = k < total ? k + 1 : std::max<int64_t>(total, 0);
        return;
    }
    const int64_t step = total / n;
    thresholds[0] = step;
    for (int k = 1; k < n - 1; ++k) thresholds[k] = thresholds[k - 1] + step;
    thresholds[n - 1] = total;
}

struct CanvasReplayBody {
    // What a step reads of the shared settings, taken under the mutex.
    struct View {
        CanvasReplay::ReplayListener* listener;
        float x, y, ratio;
        int width, height;
        int speed;
    };

    ~CanvasReplayBody() { Shutdown(); }

    // ---- Controller side
    void Shutdown();
    // Waits until the thread has finished its step (at once on the replay thread itself).
    void WaitIdle(std::unique_lock<std::mutex>& lock);
    // Clears the run's fields (the thread is idle or this is the thread) and hands back the
    // page whose registry hold the caller gives back, outside the mutex (ReleaseHold).
    [[nodiscard]] PageDoc* ResetRun();
    // The same, and the listener goes too (a stopped run).
    [[nodiscard]] PageDoc* ForgetRun() {
        listener = nullptr;
        return ResetRun();
    }
    static void ReleaseHold(PageDoc* page) {
        if (page) page->ReleaseInstance();
    }
    void DetachPens();

    // ---- Replay thread
    void Run();
    void Complete(std::unique_lock<std::mutex>& lock);
    void DrawObject(ObjectBase* object);
    void PlayStroke(ObjectStroke* stroke);
    bool DrawPoint(ObjectStroke* stroke, int index, PenEntry* pen, const View& view, RectF* rect,
                   bool* merged, RectF* mergeRect);
    // Draws the object whole into a bitmap of its area and hands it to the listener for merging;
    // the area drawn goes into rect (empty when nothing was drawn).
    void DrawWhole(ObjectBase* object, CanvasReplay::ReplayListener* listener, RectF* rect);
    void KeepInView(const RectF& drawn, const View& view);
    void ReportProgress(int handle, CanvasReplay::ReplayListener* listener);
    void SkipFrames(int64_t frames, int handle, CanvasReplay::ReplayListener* listener);
    View Snapshot();
    // The drawing takes the hypertext switch last set.
    void ApplyHyperText() {
        bool enabled;
        {
            std::lock_guard<std::mutex> lock(mutex);
            enabled = hyperText;
        }
        drawing.SetHyperTextViewEnabled(enabled);
    }
    // Steps the object index back when the run is no longer playing; true when it plays on.
    bool StillPlaying(const char* what);
    PenEntry* PenOf(ObjectStroke* stroke);
    bool IsEraser(const ObjectStroke* stroke) const {
        const String* name = stroke->GetPenName();
        return name && name->CompareTo(&eraserName) == 0;
    }

    // Set up by Construct and the setters of the owner.
    FloatingLayer* floatingLayer = nullptr;
    CanvasDrawing drawing;
    PenManager pens;
    std::vector<PenEntry*> armedPens;  // given this run's bitmaps
    String eraserName;
    std::recursive_mutex* drawLock = nullptr;
    std::recursive_mutex* frameLock = nullptr;

    // Guarded by mutex.
    std::mutex mutex;
    std::condition_variable changed;
    CanvasReplay::ReplayListener* listener = nullptr;
    int screenWidth = 0;
    int screenHeight = 0;
    float positionX = 0;
    float positionY = 0;
    float ratio = 1.0f;
    int speed = kDefaultSpeedPoints;
    bool hyperText = false;  // taken by the drawing before each whole object
    int state = CanvasReplay::STATE_STOPPED;
    bool busy = false;
    bool announcing = false;  // ResumeReplay is telling the listener
    bool forgetPending = false;
    std::thread thread;
    std::thread::id threadId;

    // The run: changed by the controller only while the thread is idle, by the thread only while
    // busy.
    PageDoc* page = nullptr;
    const ObjectList* list = nullptr;
    CanvasLayer* layer = nullptr;
    CanvasBitmap* penBitmap = nullptr;
    Bitmap* spareBitmap = nullptr;
    int objectIndex = 0;
    int pointIndex = 0;
    int objectCount = 0;
    int64_t frameCounter = 0;
    int progress = 0;
    int lastHandle = 0;
    int64_t totalFrames = 0;
    int64_t thresholds[CanvasReplay::kProgressSteps] = {};
    std::vector<int64_t> startFrames;
    RectF pending{0, 0, 0, 0};
};

// What a step holds while it reads the page's objects or draws: the owner's draw lock, then,
// for a run of a page, the process's page lock, then the owner's frame lock (the order the
// canvas takes them in). The pens, the eraser and the floating layer write the bitmaps a view
// reads holding the frame lock.
class StepLock {
public:
    explicit StepLock(CanvasReplayBody& b) : m_page(b.page != nullptr) {
        if (b.drawLock) m_draw = std::unique_lock<std::recursive_mutex>(*b.drawLock);
        if (m_page) PageDoc::Lock();
        if (b.frameLock) m_frame = std::unique_lock<std::recursive_mutex>(*b.frameLock);
    }
    ~StepLock() {
        if (m_frame.owns_lock()) m_frame.unlock();
        if (m_page) PageDoc::Unlock();
    }
    StepLock(const StepLock&) = delete;
    StepLock& operator=(const StepLock&) = delete;

private:
    std::unique_lock<std::recursive_mutex> m_draw;
    std::unique_lock<std::recursive_mutex> m_frame;
    bool m_page;
};

// ---- Controller side -------------------------------------------------------------------------

void CanvasReplayBody::Shutdown() {
    std::unique_lock<std::mutex> lock(mutex);
    state = CanvasReplay::STATE_ENDING;
    listener = nullptr;
    changed.notify_all();
    if (thread.joinable()) {
        lock.unlock();
        if (std::this_thread::get_id() == thread.get_id()) {
            // Ending from inside a callback: the thread cannot wait for itself.
            ENGINE_LOG("Replay ended from its own thread");
            thread.detach();
        } else {
            thread.join();
        }
        lock.lock();
    }
    PageDoc* held = ForgetRun();
    lock.unlock();
    ReleaseHold(held);
    DetachPens();
}

void CanvasReplayBody::WaitIdle(std::unique_lock<std::mutex>& lock) {
    if (std::this_thread::get_id() == threadId) return;
    changed.wait(lock, [this] { return !busy; });
}

PageDoc* CanvasReplayBody::ResetRun() {
    PageDoc* held = page;
    page = nullptr;
    list = nullptr;
    layer = nullptr;
    penBitmap = nullptr;
    spareBitmap = nullptr;
    objectIndex = pointIndex = objectCount = 0;
    frameCounter = 0;
    progress = 0;
    lastHandle = 0;
    pending = RectF{0, 0, 0, 0};
    forgetPending = false;
    return held;
}

void CanvasReplayBody::DetachPens() {
    for (PenEntry* entry : armedPens) {
        if (!entry || !entry->pen) continue;
        LastErrorKeeper keep;
        entry->pen->SetBitmap(nullptr);
        entry->pen->SetBackgroundBitmap(nullptr);
    }
    armedPens.clear();
}

// ---- Replay thread ---------------------------------------------------------------------------

CanvasReplayBody::View CanvasReplayBody::Snapshot() {
    std::lock_guard<std::mutex> lock(mutex);
    return View{listener, positionX, positionY, ratio, screenWidth, screenHeight, speed};
}

bool CanvasReplayBody::StillPlaying(const char* what) {
    std::lock_guard<std::mutex> lock(mutex);
    if (state == CanvasReplay::STATE_PLAYING) return true;
    ENGINE_LOG("Replay %s=[%d, %d]", what, objectIndex, pointIndex);
    --objectIndex;
    return false;
}

void CanvasReplayBody::Run() {
    ENGINE_LOG("CanvasReplay %s", "Orvi::CanvasReplay::ReplayThread");
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        if (forgetPending) {
            if (PageDoc* held = ForgetRun()) {
                lock.unlock();
                ReleaseHold(held);
                lock.lock();
            }
        }
        busy = false;
        changed.notify_all();
        changed.wait(lock, [this] {
            return (state == CanvasReplay::STATE_PLAYING && !announcing) ||
                   state == CanvasReplay::STATE_ENDING;
        });
        if (state == CanvasReplay::STATE_ENDING) {
            ENGINE_LOG("%s: The End ###########", "Orvi::CanvasReplay::ReplayThread");
            return;
        }
        busy = true;
        if (!list || objectIndex >= objectCount) {
            Complete(lock);
            continue;
        }
        const int index = objectIndex++;
        lock.unlock();
        if (page && !PageDoc::IsExist(page)) {
            // The page went away under the run: nothing of it may be read any more.
            ENGINE_LOG("Replay page is gone");
            lock.lock();
            state = CanvasReplay::STATE_STOPPED;
            forgetPending = true;
            continue;
        }
        if (ObjectBase* object = list->Get(index)) DrawObject(object);
        lock.lock();
        if (objectIndex >= objectCount && state == CanvasReplay::STATE_PLAYING) Complete(lock);
    }
}

// The run reached its end: the remaining progress steps, then state 0 and progress 100.
void CanvasReplayBody::Complete(std::unique_lock<std::mutex>& lock) {
    state = CanvasReplay::STATE_STOPPED;
    CanvasReplay::ReplayListener* target = listener;
    // Nothing of the page is read any more: its hold goes, and a resume has nothing to play.
    PageDoc* held = page;
    page = nullptr;
    list = nullptr;
    lock.unlock();
    if (target) {
        while (progress < CanvasReplay::kProgressSteps)
            target->onChangeProgress(progress++, lastHandle);
        target->onChangeState(CanvasReplay::STATE_STOPPED);
        target->onChangeProgress(CanvasReplay::kProgressSteps, lastHandle);
    }
    progress = CanvasReplay::kProgressSteps;
    ReleaseHold(held);
    lock.lock();
}

void CanvasReplayBody::ReportProgress(int handle, CanvasReplay::ReplayListener* target) {
    const int64_t old = frameCounter++;
    if (progress >= 0 && progress < CanvasReplay::kProgressSteps && old >= thresholds[progress]) {
        lastHandle = handle;
        if (target) target->onChangeProgress(progress, handle);
        ++progress;
    } else if (handle != lastHandle) {
        lastHandle = handle;
        if (target)
            target->onChangeProgress(std::min(progress, CanvasReplay::kProgressSteps - 1), handle);
    }
}

void CanvasReplayBody::SkipFrames(int64_t frames, int handle,
                                  CanvasReplay::ReplayListener* target) {
    // Progress moves on as if the frames were played; at most one report a frame.
    for (int64_t i = 0; i < frames; ++i) ReportProgress(handle, target);
}

void CanvasReplayBody::DrawObject(ObjectBase* object) {
    ENGINE_LOG("Replay %s", "Orvi::CanvasReplay::DrawObject");
    bool isStroke, played, recorded;
    RectF drawn;
    int handle;
    {
        StepLock step(*this);
        isStroke = object->GetType() == ObjectBase::TYPE_STROKE;
        played = object->IsVisible() ||
                 (isStroke && static_cast<ObjectStroke*>(object)->IsReplayOnlyEnabled());
        recorded = object->IsRecorded();
        drawn = object->GetDrawnRect();
        handle = object->GetRuntimeHandle();
    }
    if (!played) return;
    if (isStroke && recorded) {
        PlayStroke(static_cast<ObjectStroke*>(object));
        return;
    }
    const View view = Snapshot();
    if (Finite(drawn)) KeepInView(drawn, view);
    RectF area{0, 0, 0, 0};
    {
        StepLock step(*this);
        ApplyHyperText();
        DrawWhole(object, view.listener, &area);
    }
    // A whole object is played once drawn, even when the run was paused meanwhile.
    if (view.listener && !IsEmptyRectF(&area)) view.listener->onUpdateCanvas(&area);
    ReportProgress(handle, Snapshot().listener);
}

void CanvasReplayBody::KeepInView(const RectF& drawn, const View& view) {
    if (view.width <= 0 || view.height <= 0) return;
    const float scale = view.ratio > 0 ? view.ratio : 1.0f;
    const float seenW = view.width / scale, seenH = view.height / scale;
    const RectF seen{view.x, view.y, view.x + seenW, view.y + seenH};
    if (ContainsRectF(&seen, &drawn)) return;
    printRectF(&seen, "Replay DrawObject fullRect");
    printRectF(&drawn, "Replay DrawObject rect");
    float x = view.x, y = view.y;
    if (drawn.left < seen.left)
        x = drawn.left;
    else if (drawn.right > seen.right)
        x = std::min(drawn.left, drawn.right - seenW);
    if (drawn.top < seen.top)
        y = drawn.top;
    else if (drawn.bottom > seen.bottom)
        y = std::min(drawn.top, drawn.bottom - seenH);
    x = std::max(x, 0.0f);
    y = std::max(y, 0.0f);
    if (x == view.x && y == view.y) return;
    {
        std::lock_guard<std::mutex> lock(mutex);
        positionX = x;
        positionY = y;
    }
    ENGINE_LOG("Replay onSetPosition [%f, %f]", x, y);
    if (view.listener) view.listener->onSetPosition(x, y);
}

void CanvasReplayBody::DrawWhole(ObjectBase* object, CanvasReplay::ReplayListener* target,
                                 RectF* rect) {
    *rect = RectF{0, 0, 0, 0};
    if (!layer) return;
    RectF area = object->GetDrawnRect();
    const CanvasBitmap* pixels = layer->GetBitmap();
    if (!pixels || !Finite(area)) return;
    // Only the part on the layer is drawn: an object larger than any bitmap still shows there.
    const RectF full{0, 0, static_cast<float>(pixels->GetWidth()),
                     static_cast<float>(pixels->GetHeight())};
    if (!IntersectRectF(&area, &area, &full)) return;
    // Whole pixels, as the owner's own redraw takes them: the replayed object lands where a
    // redraw puts it.
    ExtendRectF(&area);
    const int w = static_cast<int>(area.right - area.left);
    const int h = static_cast<int>(area.bottom - area.top);
    if (w < 1 || h < 1) return;
    CanvasBitmap* bitmap = GetCanvasBitmap(w, h, nullptr);
    if (!bitmap) {
        ENGINE_LOG("Replay no bitmap of %d x %d", w, h);
        return;
    }
    const int type = object->GetType();
    bool replace = false;
    if (type == ObjectBase::TYPE_STROKE || type == ObjectBase::TYPE_CONTAINER) {
        layer->GetBackgroundScreen(bitmap, static_cast<int>(area.left), static_cast<int>(area.top));
        drawing.SetBackground(bitmap);
        layer->CropBitmap(bitmap, &area, 0, 0, 1.0f, true);
        // The bitmap holds the background and the layer under the object: it replaces them.
        replace = true;
    }
    {
        LastErrorKeeper keep;
        drawing.DrawObject(bitmap, object, &area, false);
    }
    const RectF source{0, 0, static_cast<float>(w), static_cast<float>(h)};
    if (target) target->onMergeCanvasLayer(bitmap, &source, &area, replace, false);
    DeleteCanvasBitmap(bitmap);
    *rect = area;
}

PenEntry* CanvasReplayBody::PenOf(ObjectStroke* stroke) {
    LastErrorKeeper keep;
    PenEntry* entry = pens.GetPenOrStandIn(stroke->GetPenName());
    if (!entry || !entry->pen) return nullptr;
    if (std::find(armedPens.begin(), armedPens.end(), entry) == armedPens.end())
        armedPens.push_back(entry);
    Pen* pen = entry->pen;
    pen->SetBitmap(penBitmap);
    pen->SetBackgroundBitmap(spareBitmap);
    // The stroke's own settings, on the replay's own pen: nothing of the view's pens changes.
    pen->SetCurveEnabled(stroke->IsCurveEnabled());
    pen->SetSize(stroke->GetPenSize());
    pen->SetColor(static_cast<int>(stroke->GetColor()));
    if (const String* setting = stroke->GetAdvancedPenSetting()) {
        String copy;
        if (copy.Construct(setting)) pen->SetAdvancedSetting(copy);
    }
    return entry;
}

void CanvasReplayBody::PlayStroke(ObjectStroke* stroke) {
    int handle, count;
    bool eraser;
    const char* defect;
    PenEntry* pen = nullptr;
    {
        StepLock step(*this);
        handle = stroke->GetRuntimeHandle();
        count = stroke->GetPointCount();
        eraser = IsEraser(stroke);
        defect = StrokeDefect(stroke);
        if (!defect && !eraser) pen = PenOf(stroke);
    }
    if (defect) {
        ENGINE_LOG("Replay skips stroke %d (%s)", handle, defect);
        SkipFrames(static_cast<int64_t>(std::max(count, 0)) + 1, handle, Snapshot().listener);
        pointIndex = 0;
        return;
    }
    if (!eraser) {
        if (!pen) {
            ENGINE_LOG("Replay skips stroke %d (no pen)", handle);
            SkipFrames(static_cast<int64_t>(count) + 1, handle, Snapshot().listener);
            pointIndex = 0;
            return;
        }
    }
    while (pointIndex < count) {
        View view;
        RectF rect{0, 0, 0, 0};
        bool merged = false;
        RectF mergeRect{0, 0, 0, 0};
        {
            StepLock step(*this);
            if (!StillPlaying("pause or stoped")) return;
            view = Snapshot();
            DrawPoint(stroke, pointIndex, pen, view, &rect, &merged, &mergeRect);
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (state == CanvasReplay::STATE_STOPPED) {
                ENGINE_LOG("Replay stoped=[%d, %d]", objectIndex, pointIndex);
                --objectIndex;
                return;
            }
        }
        const bool last = pointIndex == count - 1;
        const RectF seen = ToScreen(rect, view.x, view.y, view.ratio);
        const RectF screen{0, 0, static_cast<float>(view.width), static_cast<float>(view.height)};
        bool join = true;
        if (!last && !IsEmptyRectF(&seen) && view.width > 0 && view.height > 0 &&
            !ContainsRectF(&screen, &seen)) {
            // The pen leaves the view: scroll by the overflow.
            const float scale = view.ratio > 0 ? view.ratio : 1.0f;
            float x = view.x, y = view.y;
            if (seen.top < 0)
                y += seen.top / scale;
            else if (seen.bottom > screen.bottom)
                y += (seen.bottom - screen.bottom) / scale;
            if (seen.left < 0)
                x += seen.left / scale;
            else if (seen.right > screen.right)
                x += (seen.right - screen.right) / scale;
            x = std::max(x, 0.0f);
            y = std::max(y, 0.0f);
            if (x != view.x || y != view.y) {
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    positionX = x;
                    positionY = y;
                }
                ENGINE_LOG("Replay onSetPosition [%f, %f]", x, y);
                if (view.listener) view.listener->onSetPosition(x, y);
                pending = RectF{0, 0, 0, 0};
                join = false;
            }
        }
        if (join && Finite(rect)) {
            JoinRect(&pending, &rect);
            if (view.listener && pointIndex % std::max(view.speed, 1) == 0 &&
                !IsEmptyRectF(&pending)) {
                RectF update = pending;
                view.listener->onUpdateCanvas(&update);
                pending = RectF{0, 0, 0, 0};
            }
        }
        if (merged && view.listener) view.listener->onUpdateCanvas(&mergeRect);
        ReportProgress(handle, view.listener);
        ++pointIndex;
    }
    pointIndex = 0;
    // The stroke's end is one more frame.
    const View view = Snapshot();
    ReportProgress(handle, view.listener);
    RectF drawn;
    {
        StepLock step(*this);
        drawn = stroke->GetDrawnRect();
    }
    if (view.listener && Finite(drawn)) {
        ExtendRectF(&drawn);
        view.listener->onUpdateCanvas(&drawn);
    }
    pending = RectF{0, 0, 0, 0};
}

bool CanvasReplayBody::DrawPoint(ObjectStroke* stroke, int index, PenEntry* pen, const View& view,
                                 RectF* rect, bool* merged, RectF* mergeRect) {
    const int count = stroke->GetPointCount();
    const PointF* points = stroke->GetPoint();
    const float* pressures = stroke->GetPressure();
    const int32_t* times = stroke->GetTimeStamp();
    const float* tilts = stroke->GetTilt();
    const float* orientations = stroke->GetOrientation();
    const bool angles = tilts && orientations;
    const int action = index == 0
                           ? PenEvent::ACTION_DOWN
                           : (index == count - 1 ? PenEvent::ACTION_UP : PenEvent::ACTION_MOVE);
    PointF at = points[index];
    RelativePoint(&at, view.x, view.y, view.ratio);
    const int64_t time = times[index];
    // The gesture went down at the stroke's first point, as the live events said.
    const int64_t downTime = times[0];
    const float pressure = ClampedPressure(pressures[index]);
    LastErrorKeeper keep;
    PenEvent event;
    if (!event.Construct(action, static_cast<int>(stroke->GetToolType()), downTime, time, at.x,
                         at.y, 0, 0, pressure, angles ? tilts[index] : 0.0f,
                         angles ? orientations[index] : 0.0f))
        return false;

    if (!pen) {
        // An eraser point erases the layer itself; only the frame buffer has to follow.
        if (!layer) return false;
        const int saved = layer->GetEraserSize();
        layer->SetEraserSize(
            static_cast<int>(std::min(stroke->GetPenSize(), float(kMaxReplayEraserSize))));
        layer->OnTouchEraser(&event, rect);
        layer->SetEraserSize(saved);
        if (view.listener && Finite(*rect))
            view.listener->onMergeCanvasLayer(nullptr, nullptr, rect, true, true);
        return true;
    }

    if (!floatingLayer || !penBitmap) return false;
    floatingLayer->Draw(pen, &event, rect);
    // A stroke of one point ends where it began.
    const bool up = action == PenEvent::ACTION_UP || count == 1;
    if (count == 1) {
        PenEvent end;
        RectF more{0, 0, 0, 0};
        if (end.Construct(PenEvent::ACTION_UP, static_cast<int>(stroke->GetToolType()), downTime,
                          time, at.x, at.y, 0, 0, pressure, angles ? tilts[index] : 0.0f,
                          angles ? orientations[index] : 0.0f)) {
            floatingLayer->Draw(pen, &end, &more);
            JoinRect(rect, &more);
        }
    }
    if (!up) return true;
    ObjectStroke* drawnStroke = nullptr;
    RectF drawn{0, 0, 0, 0};
    if (!floatingLayer->DetachStroke(&drawnStroke, &drawn)) return true;
    // The replayed stroke itself is not kept: the page has it already.
    delete drawnStroke;
    if (!Finite(drawn)) return true;
    ExtendRectF(&drawn);
    const RectF full{0, 0, static_cast<float>(penBitmap->GetWidth()),
                     static_cast<float>(penBitmap->GetHeight())};
    RectF area{0, 0, 0, 0};
    if (IntersectRectF(&area, &drawn, &full)) {
        if (view.listener) view.listener->onMergeCanvasLayer(penBitmap, &area, &area, false, false);
        *merged = true;
        *mergeRect = area;
    }
    floatingLayer->ClearRect(&drawn);
    return true;
}

// ---- Handle --------------------------------------------------------------------------------

CanvasReplay::CanvasReplay() = default;

CanvasReplay::~CanvasReplay() = default;

bool CanvasReplay::Construct(FloatingLayer* floatingLayer) {
    REPLAY_ENTRY("Construct");
    if (m_impl) return ORVI_FAIL(kFail, E_ALREADY_INIT);
    std::unique_ptr<CanvasReplayBody> body(new (std::nothrow) CanvasReplayBody);
    if (!body) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY, "Replay Failed to create m");
    if (!body->drawing.Construct() || !body->pens.Construct() ||
        !body->eraserName.Construct("Eraser"))
        return false;
    body->floatingLayer = floatingLayer;
    m_impl = std::move(body);
    return true;
}

void CanvasReplay::SetScreenSize(int width, int height) {
    if (!m_impl) return;
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->screenWidth = width;
    m_impl->screenHeight = height;
}

void CanvasReplay::SetPosition(float x, float y) {
    ENGINE_LOG("Replay %s [%f, %f]", "Orvi::CanvasReplay::SetPosition", x, y);
    if (!m_impl) return;
    if (!Finite(x) || !Finite(y)) {
        ORVI_FAIL(kFail, E_INVALID_ARG, "position %f, %f", x, y);
        return;
    }
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->positionX = x;
    m_impl->positionY = y;
}

void CanvasReplay::SetRatio(float ratio) {
    ENGINE_LOG("Replay %s %f", "Orvi::CanvasReplay::SetRatio", ratio);
    if (!m_impl) return;
    if (!Finite(ratio)) {
        ORVI_FAIL(kFail, E_INVALID_ARG, "ratio %f", ratio);
        return;
    }
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->ratio = ratio;
}

void CanvasReplay::SetListener(ReplayListener* listener) {
    if (!m_impl) return;
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->listener = listener;
}

bool CanvasReplay::SetEraserName(const String* name) {
    ORVI_BODY_OR(false, kFail);
    if (!name) return ORVI_FAIL(kFail, E_INVALID_ARG);
    std::unique_lock<std::mutex> lock(m_impl->mutex);
    m_impl->WaitIdle(lock);
    return m_impl->eraserName.Set(name);
}

void CanvasReplay::SetDrawLock(std::recursive_mutex* lock) {
    if (!m_impl) return;
    std::unique_lock<std::mutex> guard(m_impl->mutex);
    m_impl->WaitIdle(guard);
    m_impl->drawLock = lock;
}

void CanvasReplay::SetFrameLock(std::recursive_mutex* lock) {
    if (!m_impl) return;
    std::unique_lock<std::mutex> guard(m_impl->mutex);
    m_impl->WaitIdle(guard);
    m_impl->frameLock = lock;
}

void CanvasReplay::SetHyperTextViewEnabled(bool enabled) {
    if (!m_impl) return;
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->hyperText = enabled;
}

bool CanvasReplay::StartReplay(PageDoc* page, const ObjectList* list, int startIndex,
                               CanvasLayer* layer, CanvasBitmap* penBitmap, Bitmap* spareBitmap) {
    REPLAY_ENTRY("StartReplay");
    ORVI_BODY_OR(false, kFail);
    CanvasReplayBody& b = *m_impl;
    std::unique_lock<std::mutex> lock(b.mutex);
    if (b.state == STATE_PLAYING) {
        ENGINE_LOG("Replay playing now");
        return true;
    }
    if (!list) return ORVI_FAIL(kFail, E_INVALID_ARG, "no object list");
    b.WaitIdle(lock);
    if (!b.thread.joinable()) {
        try {
            b.thread = std::thread([&b] { b.Run(); });
        } catch (const std::system_error&) {
            return ORVI_FAIL(kFail, E_OUT_OF_MEMORY, "Replay Failed to create thread");
        }
        b.threadId = b.thread.get_id();
        b.state = STATE_STOPPED;
    }
    PageDoc* previous = b.ResetRun();
    lock.unlock();
    CanvasReplayBody::ReleaseHold(previous);
    b.DetachPens();
    // The page stays while the run may read its objects.
    if (page && !page->BindInstance()) return false;

    const int count = list->GetCount();
    ENGINE_LOG("Replay object count is %d", count);
    std::vector<int64_t> starts;
    int64_t total = 0;
    if (count > 0) {
        try {
            starts.reserve(static_cast<size_t>(count));
        } catch (const std::bad_alloc&) {
            CanvasReplayBody::ReleaseHold(page);
            return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
        }
        for (int i = 0; i < count; ++i) {
            ObjectBase* object = list->Get(i);
            if (!object) {
                CanvasReplayBody::ReleaseHold(page);
                return ORVI_FAIL(kFail, E_INVALID_DATA, "object %d is missing", i);
            }
            starts.push_back(total);
            total += FramesOf(object);
        }
        ENGINE_LOG("Replay :totalFrame = %lld", static_cast<long long>(total));
    }

    lock.lock();
    ReplayListener* target = b.listener;
    b.page = page;
    b.list = list;
    b.layer = layer;
    b.penBitmap = penBitmap;
    b.spareBitmap = spareBitmap;
    b.objectCount = count;
    b.objectIndex = std::clamp(startIndex, 0, std::max(count, 0));
    b.startFrames = std::move(starts);
    b.totalFrames = total;
    ReplayThresholds(total, b.thresholds);
    if (count <= 0) {
        PageDoc* held = b.page;
        b.page = nullptr;
        lock.unlock();
        CanvasReplayBody::ReleaseHold(held);
        if (target)
            for (int p = 0; p <= kProgressSteps; ++p) target->onChangeProgress(p, 0);
        return true;
    }
    lock.unlock();
    return ResumeReplay();
}

bool CanvasReplay::StopReplay() {
    REPLAY_ENTRY("StopReplay");
    ORVI_BODY_OR(false, kFail);
    CanvasReplayBody& b = *m_impl;
    std::unique_lock<std::mutex> lock(b.mutex);
    if (b.state == STATE_STOPPED || b.state == STATE_ENDING) {
        ENGINE_LOG("Replay has been stoped");
        // A run that ended by itself may still be finishing (its last callbacks, giving back
        // its page): once this returns it has.
        b.WaitIdle(lock);
        return true;
    }
    b.state = STATE_STOPPED;
    b.changed.notify_all();
    ReplayListener* target = b.listener;
    if (std::this_thread::get_id() == b.threadId) {
        // From a callback of the step under way: the thread forgets the run when it is done.
        b.forgetPending = true;
        lock.unlock();
        if (target) target->onChangeState(STATE_STOPPED);
        return true;
    }
    b.WaitIdle(lock);
    lock.unlock();
    if (target) target->onChangeState(STATE_STOPPED);
    lock.lock();
    PageDoc* held = b.ForgetRun();
    lock.unlock();
    CanvasReplayBody::ReleaseHold(held);
    b.DetachPens();
    return true;
}

bool CanvasReplay::ResumeReplay() {
    REPLAY_ENTRY("ResumeReplay");
    ORVI_BODY_OR(false, kFail);
    CanvasReplayBody& b = *m_impl;
    std::unique_lock<std::mutex> lock(b.mutex);
    ReplayListener* target = b.listener;
    // Nothing to play without a run or without anyone to merge what it draws.
    if (!target || !b.list || !b.thread.joinable() || b.state == STATE_ENDING) return true;
    // The thread waits until the listener has heard of the start: its own state changes (the
    // end of the run) always come after this one.
    b.state = STATE_PLAYING;
    b.announcing = true;
    lock.unlock();
    target->onChangeState(STATE_PLAYING);
    lock.lock();
    b.announcing = false;
    b.changed.notify_all();
    return true;
}

bool CanvasReplay::PauseReplay() {
    REPLAY_ENTRY("PauseReplay");
    ORVI_BODY_OR(false, kFail);
    CanvasReplayBody& b = *m_impl;
    std::unique_lock<std::mutex> lock(b.mutex);
    ReplayListener* target = b.listener;
    if (b.state != STATE_PLAYING || !target) return true;
    b.state = STATE_PAUSED;
    b.changed.notify_all();
    lock.unlock();
    target->onChangeState(STATE_PAUSED);
    return true;
}

bool CanvasReplay::SetReplaySpeed(int speed) {
    REPLAY_ENTRY("SetReplaySpeed");
    ORVI_BODY_OR(false, kFail);
    if (speed < 0 || speed > 3) return ORVI_FAIL(kFail, E_INVALID_ARG, "speed %d", speed);
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->speed = kSpeedPoints[speed];
    return true;
}

int CanvasReplay::GetReplaySpeed() {
    if (!m_impl) return 0;
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    switch (m_impl->speed) {
        case 1:
            return 0;
        case 3:
            return 1;
        case 10:
            return 2;
        default:
            return 3;
    }
}

int CanvasReplay::GetState() {
    if (!m_impl) return STATE_STOPPED;
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->state;
}

bool CanvasReplay::SetReplayPosition(int index) {
    REPLAY_ENTRY("SetReplayPosition");
    ORVI_BODY_OR(false, kFail);
    CanvasReplayBody& b = *m_impl;
    std::unique_lock<std::mutex> lock(b.mutex);
    if (b.state != STATE_PAUSED || !b.layer || !b.list)
        return ORVI_FAIL(kFail, E_INVALID_STATE, "not paused");
    if (index < 0 || index > b.objectCount) {
        ENGINE_LOG("Replay %s index=%d", "Orvi::CanvasReplay::SetReplayPosition", index);
        return ORVI_FAIL(kFail, E_INVALID_STATE, "index %d of %d", index, b.objectCount);
    }
    b.WaitIdle(lock);
    ReplayListener* target = b.listener;
    lock.unlock();
    {
        StepLock step(b);
        int from = b.objectIndex;
        if (from >= index) {
            b.layer->ClearAll();
            from = 0;
        }
        // A stroke broken off by the pause is dropped with what it showed.
        RectF cleared{0, 0, 0, 0};
        if (b.floatingLayer) b.floatingLayer->Clear(&cleared);
        b.ApplyHyperText();
        for (int i = std::max(from, 0); i < index; ++i) {
            ObjectBase* object = b.list->Get(i);
            RectF area;
            if (object) b.DrawWhole(object, target, &area);
        }
    }
    // Progress goes on from the frames before the object: the step before the first threshold
    // past them (0 at the start, 99 at the end of the list).
    const int64_t start =
        index < static_cast<int>(b.startFrames.size()) ? b.startFrames[index] : b.totalFrames;
    int reached = 0;
    while (reached < kProgressSteps && b.thresholds[reached] <= start) ++reached;
    b.objectIndex = index;
    b.pointIndex = 0;
    b.frameCounter = start;
    b.progress = std::max(reached - 1, 0);
    b.pending = RectF{0, 0, 0, 0};
    if (target) target->onUpdateCanvas(nullptr);
    return true;
}

PenEntry* CanvasReplay::GetReplayPen(const String* fullClassName) {
    ORVI_BODY_OR(nullptr, kFail);
    return m_impl->pens.GetPenExact(fullClassName);
}

}  // namespace Orvi
