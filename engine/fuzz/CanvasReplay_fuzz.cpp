// A page of stroke and container records from page-file bytes replayed to its end. The first
// byte holds switches (bit 0: every stroke recorded, bit 1: the view at zoom 2, bit 2: a view of
// 64 x 64 that has to scroll, bits 3..7: the index the run starts at); then come the records,
// each a 16-bit little-endian length and that many bytes framed as the object-record target
// frames them: the format version (and, here, the pen: the record's own, the eraser or one of
// the pen modules the build made), the page turn and the kind (bit 3 of the second byte: a
// stroke, bit 6: a container). The replay runs at speed 2 with a listener that merges into the
// layer and records progress; then it is stopped. Whatever the records hold, the run ends, its
// progress stays within 0..100 without going back, and no object of the page changes.
//
// The same records then go onto a page shown in a canvas, which replays it to its end at speed 2
// (at zoom 2 when the view is): the canvas's layer afterwards equals the page drawn afresh, byte
// for byte (the layer keeps no screen cache here, so the end of the run redraws it), and again no
// object of the page changes.

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Canvas/CanvasBody.h"
#include "Canvas/CanvasLayer/CanvasLayer.h"
#include "Canvas/FloatingLayer/FloatingLayer.h"
#include "Canvas/Replay/CanvasReplay.h"
#include "FuzzPens.h"
#include "kavel_test/IdleCanvasListener.h"
#include "kavel_test/RunNote.h"
#include "orvi/Canvas.h"
#include "orvi/CanvasBitmap.h"
#include "orvi/Log.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectStroke.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace {

constexpr int kSide = 256;
constexpr size_t kMaxInput = 32 * 1024;
constexpr int kMaxRecords = 32;

class Listener : public Orvi::CanvasReplay::ReplayListener {
public:
    explicit Listener(Orvi::CanvasLayer* layer) : m_layer(layer) {}
    void onSetPosition(float, float) override {}
    void onUpdateCanvas(Orvi::RectF*) override {}
    void onChangeState(int) override {}
    void onChangeProgress(int progress, int) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (progress < 0 || progress > 100 || progress < m_last) std::abort();
        m_last = progress;
        if (progress == 100) m_changed.notify_all();
    }
    void onMergeCanvasLayer(const Orvi::CanvasBitmap* bitmap, const Orvi::RectF* source,
                            const Orvi::RectF* target, bool replace,
                            bool frameBufferOnly) override {
        if (frameBufferOnly || !bitmap || !source || !target) return;
        cairo_surface_mark_dirty(bitmap->surface);
        m_layer->MergeCanvasLayer(bitmap, source, target, replace);
    }
    bool WaitEnd() {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(60), [this] { return m_last == 100; });
    }

private:
    Orvi::CanvasLayer* m_layer;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_last = 0;
};

std::vector<uint8_t> BytesOf(const Orvi::ObjectBase& o) {
    const int size = o.GetBinarySize();
    std::vector<uint8_t> out(static_cast<size_t>(std::max(size, 0)));
    if (!out.empty()) o.GetBinary(out.data());
    return out;
}

struct Bitmaps {
    Bitmaps() {
        layer = GetCanvasBitmap(kSide, kSide, nullptr);
        pen = GetCanvasBitmap(kSide, kSide, nullptr);
        spare = GetCanvasBitmap(kSide, kSide, nullptr);
        if (!layer || !pen || !spare) std::abort();
    }
    ~Bitmaps() {
        DeleteCanvasBitmap(spare);
        DeleteCanvasBitmap(pen);
        DeleteCanvasBitmap(layer);
    }
    Orvi::CanvasBitmap* layer;
    Orvi::CanvasBitmap* pen;
    Orvi::CanvasBitmap* spare;
};

void QuietReplay(const char*, int, const char*) {}

// The objects the records after the switch byte describe.
std::vector<std::unique_ptr<Orvi::ObjectBase>> DecodeObjects(
    const uint8_t* data, size_t size, const std::vector<std::unique_ptr<Orvi::String>>& pens,
    Orvi::String* eraser) {
    static const int kTurns[] = {0, 90, 180, 270, -90, -180, -270, 45};
    const uint8_t flags = data[0];
    size_t at = 1;
    std::vector<std::unique_ptr<Orvi::ObjectBase>> objects;
    while (at + 2 <= size && objects.size() < kMaxRecords) {
        const size_t length = data[at] | size_t(data[at + 1]) << 8;
        at += 2;
        if (length < 3 || length > size - at) break;
        const uint8_t* record = data + at;
        at += length;
        const unsigned version = record[0] % 26;
        const unsigned penChoice = record[0] / 26;
        const int turn = kTurns[record[1] % 8];
        const int n = static_cast<int>(length - 2);
        if (record[1] & 0x08) {
            auto stroke = std::make_unique<Orvi::ObjectStroke>();
            if (!stroke->Construct()) std::abort();
            if (!stroke->ApplyBinary(record + 2, version, n, 1.0f, turn, 800, 600)) continue;
            if (penChoice == 1)
                stroke->SetPenName(eraser);
            else if (penChoice >= 2)
                stroke->SetPenName(pens[(penChoice - 2) % pens.size()].get());
            if (flags & 0x01) stroke->SetRecorded(true);
            objects.push_back(std::move(stroke));
        } else if (record[1] & 0x40) {
            std::unique_ptr<Orvi::ObjectBase> container(
                Orvi::ObjectFactory(Orvi::ObjectBase::TYPE_CONTAINER));
            if (!container) std::abort();
            if (!container->ApplyBinary(record + 2, version, n, 1.0f, turn, 800, 600)) continue;
            objects.push_back(std::move(container));
        }
    }
    return objects;
}

Orvi::PageDoc* ReplayFuzzPage() {
    static Orvi::PageDoc* page =
        kavel_test::RunScratchPage("/tmp/canvas-replay-fuzz-XXXXXX", kSide, kSide);
    if (!page) std::abort();
    return page;
}

// What the canvas tells its view of the run: its end (progress 100, then onCompleted), on the
// replay's thread.
struct RunEnd {
    std::mutex mutex;
    std::condition_variable changed;
    bool completed = false;
    int last = 0;
    bool Wait() {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(60), [this] { return completed; });
    }
};

class EndListener : public kavel_test::IdleCanvasListener {
public:
    explicit EndListener(RunEnd* end) : m_end(end) {}
    void onProgressChanged(int progress, int) override {
        std::lock_guard<std::mutex> lock(m_end->mutex);
        if (progress < 0 || progress > 100 || progress < m_end->last) std::abort();
        m_end->last = progress;
    }
    void onCompleted() override {
        std::lock_guard<std::mutex> lock(m_end->mutex);
        m_end->completed = true;
        m_end->changed.notify_all();
    }

private:
    RunEnd* m_end;
};

std::vector<uint8_t> PixelsOf(const Orvi::CanvasBitmap* b) {
    return {b->GetBuffer(), b->GetBuffer() + size_t(b->GetRowBytes()) * b->GetHeight()};
}

std::vector<std::vector<uint8_t>> PageBytes(Orvi::PageDoc* page) {
    std::vector<std::vector<uint8_t>> out;
    for (int i = 0, n = page->GetObjectCount(true); i < n; ++i)
        if (const Orvi::ObjectBase* o = page->GetObject(i)) out.push_back(BytesOf(*o));
    return out;
}

// Whether the page draws alike every time. The pencil's and the Chinese brush's straight
// (uncurved) strokes take their stamp images on from where the pen's previous stroke left off,
// so no two drawings of a page holding one need agree.
bool DrawsAlike(Orvi::PageDoc* page) {
    static const std::string kStampPens[] = {".Pencil", ".ChineseBrush"};
    for (int i = 0, n = page->GetObjectCount(true); i < n; ++i) {
        const Orvi::ObjectBase* o = page->GetObject(i);
        if (!o || o->GetType() != Orvi::ObjectBase::TYPE_STROKE) continue;
        const auto* stroke = static_cast<const Orvi::ObjectStroke*>(o);
        if (stroke->IsCurveEnabled()) continue;
        std::string name;
        Orvi::ToUtf8(stroke->GetPenName(), name);
        for (const std::string& pen : kStampPens)
            if (name.size() >= pen.size() &&
                name.compare(name.size() - pen.size(), pen.size(), pen) == 0)
                return false;
    }
    return true;
}

// The records on a page shown in a canvas, replayed to their end: the layer is then the page
// drawn afresh.
void ReplayThroughCanvas(const uint8_t* data, size_t size,
                         const std::vector<std::unique_ptr<Orvi::String>>& pens,
                         Orvi::String* eraser) {
    Orvi::PageDoc* page = ReplayFuzzPage();
    if (!page->LoadObjectEngine()) std::abort();
    for (auto& object : DecodeObjects(data, size, pens, eraser))
        if (page->AppendObject(object.get())) object.release();
    // The view's pixels, the layer's and the frame buffer's (the same sizes as the replay's).
    Bitmaps pixels;
    RunEnd end;
    {
        Orvi::Canvas canvas;
        if (!canvas.Construct(&kavel_test::PluginTable())) std::abort();
        canvas.SetCanvasEventListener(new EndListener(&end));
        canvas.SetBitmap(pixels.pen);
        canvas.SetCanvasBitmap(0, pixels.layer);
        canvas.SetScreenSize(kSide, kSide, kSide);
        if (!canvas.SetScreenFrameBuffer(pixels.spare) || !canvas.SetPageDoc(page, false))
            std::abort();
        // The caches the binding asked for are written by the background worker: they are in
        // place before the target removes them (else a late store would show the run's end from
        // a cache).
        if (!Orvi::CanvasAccess::StopBackgroundThread(canvas)) std::abort();
        if (data[0] & 0x02) canvas.SetZoom(0, 0, 2.0f);
        if (!canvas.SetReplaySpeed(2)) std::abort();
        const auto before = PageBytes(page);
        Orvi::CanvasLayer* layer = Orvi::CanvasAccess::GetCurrentLayer(canvas);
        if (!layer) std::abort();
        // No screen cache: the end of the run draws the page again.
        layer->RemoveAllCache();
        layer->SetDirty(false);
        if (canvas.StartReplay()) {
            if (!end.Wait()) {
                std::fprintf(stderr, "CanvasReplay: the canvas's run did not end\n");
                std::abort();
            }
        }
        if (!canvas.StopReplay() || canvas.GetReplayState() != 0) std::abort();
        const auto replayed = PixelsOf(pixels.layer);
        {
            std::lock_guard<std::recursive_mutex> hold(
                Orvi::CanvasAccess::Body(canvas)->screenLock);
            Orvi::CanvasAccess::RedrawAll(canvas, false);
        }
        if (DrawsAlike(page) && PixelsOf(pixels.layer) != replayed) {
            std::fprintf(stderr, "CanvasReplay: the layer after the run is not the page\n");
            std::abort();
        }
        if (PageBytes(page) != before) std::abort();
        canvas.SetPageDoc(nullptr, false);
    }
    page->LoadObjectEngine();
    page->RemoveAllObject();
    page->ClearHistory();
    page->UnloadObjectEngine();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (Orvi::Log::SetSink(QuietReplay), true);
    (void)quiet;
    if (size < 1 || size > kMaxInput) return 0;
    const auto& pens = fuzz_pens::AvailablePens("CanvasReplay");
    const uint8_t flags = data[0];
    Orvi::String eraser;
    if (!eraser.Construct("Eraser")) std::abort();
    std::vector<std::unique_ptr<Orvi::ObjectBase>> objects =
        DecodeObjects(data, size, pens, &eraser);

    Orvi::ObjectList list;
    if (!list.Construct()) std::abort();
    std::vector<std::vector<uint8_t>> before;
    for (const auto& o : objects) {
        if (!list.Add(o.get())) std::abort();
        before.push_back(BytesOf(*o));
    }

    Bitmaps bitmaps;
    Orvi::CanvasLayer layer;
    Orvi::FloatingLayer floating;
    if (!layer.Construct() || !floating.Construct() || !floating.SetBitmap(bitmaps.pen))
        std::abort();
    layer.SetEraserName(&eraser);
    layer.SetBackgroundColor(static_cast<int>(0xFFF0F0E0u));
    if (!layer.SetBitmap(bitmaps.layer)) std::abort();
    const float zoom = (flags & 0x02) ? 2.0f : 1.0f;
    floating.SetZoomRatio(zoom);
    layer.SetZoomRatio(zoom);

    Listener listener(&layer);
    Orvi::CanvasReplay replay;
    if (!replay.Construct(&floating) || !replay.SetReplaySpeed(2)) std::abort();
    const int screen = (flags & 0x04) ? 64 : kSide;
    replay.SetScreenSize(screen, screen);
    replay.SetRatio(zoom);
    replay.SetListener(&listener);
    const int start = (flags >> 3) % (static_cast<int>(objects.size()) + 1);
    if (!replay.StartReplay(nullptr, &list, start, &layer, bitmaps.pen, bitmaps.spare))
        std::abort();
    if (!listener.WaitEnd()) {
        std::fprintf(stderr, "CanvasReplay: the run did not end\n");
        std::abort();
    }
    if (!replay.StopReplay() || replay.GetState() != Orvi::CanvasReplay::STATE_STOPPED)
        std::abort();
    for (size_t i = 0; i < objects.size(); ++i)
        if (BytesOf(*objects[i]) != before[i]) std::abort();
    ReplayThroughCanvas(data, size, pens, &eraser);
    return 0;
}
