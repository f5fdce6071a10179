#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "orvi/Geometry.h"

namespace Orvi {

class Bitmap;
class CanvasBitmap;
class CanvasLayer;
class FloatingLayer;
class ObjectList;
class PageDoc;
class String;
struct CanvasReplayBody;
struct PenEntry;

// Plays the objects of a page back as they were written, on a thread of its own: every recorded
// stroke point by point through its pen and the floating layer (eraser strokes through the
// layer's eraser), every other object whole. It scrolls the view to keep the writing in sight,
// reports progress from 0 to 100 and its state, and hands each finished piece of drawing to its
// listener, which merges it into the layer and repaints.
//
// The replay draws with pens of its own (loaded by name the first time a stroke needs one), so
// the settings of the view's pens are never touched. Replay data comes from page files: a
// recorded stroke without points, with coordinates that are not finite or beyond the floating
// layer's reach or a pen that cannot be loaded is skipped with a log line and the run goes on.
// Pressures are played clamped to 0..1 (as the canvas takes them in) and times as stored, going
// back or not.
//
// Threads: the replay thread sleeps on a condition variable while stopped or paused. Each step
// (one point, or one whole object) draws while holding the draw lock (the owner's lock around
// its layers and bitmaps, SetDrawLock), then the page lock, then the frame lock (the lock a view
// holds while it reads the bitmaps, SetFrameLock), and sends its remaining callbacks after
// releasing them; the merges it asks for come within the step. StopReplay, StartReplay,
// SetReplayPosition, SetEraserName, SetDrawLock, SetFrameLock and the destructor wait for the
// step under way to end: they must not be called while holding the draw lock, nor from a
// listener callback. The other operations may be called from anywhere, callbacks included.
class CanvasReplay {
public:
    enum State : int32_t {
        STATE_ENDING = -1,
        STATE_STOPPED = 0,
        STATE_PLAYING = 1,
        STATE_PAUSED = 2,
    };
    static constexpr int kProgressSteps = 100;

    // Callbacks, all on the replay thread except where the controlling call sends them
    // (StopReplay's and ResumeReplay's state changes, SetReplayPosition's repaint).
    class ReplayListener {
    public:
        // The view should show the page from (x, y) (page coordinates of its top-left corner).
        virtual void onSetPosition(float x, float y) = 0;
        // A page area to repaint; null: everything.
        virtual void onUpdateCanvas(RectF* rect) = 0;
        virtual void onChangeState(int state) = 0;
        // Progress 0..100 and the run-time handle of the object being played.
        virtual void onChangeProgress(int progress, int handle) = 0;
        // Merge the source area of bitmap into the layer at target (replace: the bitmap holds
        // the layer under a stroke or container drawn whole). frameBufferOnly: an eraser point
        // already in the layer; bitmap and source are null and target is the changed area.
        virtual void onMergeCanvasLayer(const CanvasBitmap* bitmap, const RectF* source,
                                        const RectF* target, bool replace,
                                        bool frameBufferOnly) = 0;
        virtual ~ReplayListener() = default;
    };

    CanvasReplay();
    virtual ~CanvasReplay();
    CanvasReplay(const CanvasReplay&) = delete;
    CanvasReplay& operator=(const CanvasReplay&) = delete;

    // The floating layer plays pen points (not owned; the owner keeps it alive).
    bool Construct(FloatingLayer* floatingLayer);

    void SetScreenSize(int width, int height);
    // The view position (page coordinates of its top-left corner) and zoom ratio; values that
    // are not finite are refused.
    void SetPosition(float x, float y);
    void SetRatio(float ratio);
    // A later run needs its listener again: StopReplay forgets it.
    void SetListener(ReplayListener* listener);
    // The pen name of eraser strokes (copied).
    bool SetEraserName(const String* name);
    // The owner's lock around its layers and bitmaps (not owned; null: none).
    void SetDrawLock(std::recursive_mutex* lock);
    // The owner's lock around every write to the bitmaps a view reads (not owned; null: none).
    void SetFrameLock(std::recursive_mutex* lock);
    void SetHyperTextViewEnabled(bool enabled);

    // Plays the list from startIndex: layer is where objects are replayed into, penBitmap where
    // the pens draw (the floating layer's bitmap), spareBitmap what each pen gets as its spare
    // bitmap. None is owned. With a page, the replay holds the page in its registry until the run
    // ends, so that the list stays. While playing: nothing changes, true. An empty list reports
    // progress 0 to 100 and leaves the state as it was.
    bool StartReplay(PageDoc* page, const ObjectList* list, int startIndex, CanvasLayer* layer,
                     CanvasBitmap* penBitmap, Bitmap* spareBitmap);
    bool StopReplay();
    bool ResumeReplay();
    bool PauseReplay();
    // 0: 1 point per repaint, 1: 3, 2: 10, 3: 2 (the default); anything else is refused.
    bool SetReplaySpeed(int speed);
    int GetReplaySpeed();
    int GetState();
    // While paused: the objects before index are drawn whole and the run continues at index
    // (0..the list's count).
    bool SetReplayPosition(int index);

    // The replay's own pen of that name, loaded on first use (null when it cannot be loaded).
    // The replay's pens are used by its thread during a run.
    PenEntry* GetReplayPen(const String* fullClassName);

private:
    friend struct CanvasReplayBody;
    std::unique_ptr<CanvasReplayBody> m_impl;
};

// The frame after which each progress step is reached, for a run of `total` frames.
void ReplayThresholds(int64_t total, int64_t thresholds[CanvasReplay::kProgressSteps]);

}  // namespace Orvi
