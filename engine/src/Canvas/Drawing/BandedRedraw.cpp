#include "Canvas/Drawing/BandedRedraw.h"

#include <cairo.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "Canvas/Drawing/CanvasDrawing.h"
#include "Util/EngineLog.h"
#include "Util/EngineMath.h"
#include "Util/OrviEngineUtil.h"
#include "orvi/BitmapFactory.h"
#include "orvi/CanvasBitmap.h"
#include "orvi/EngineUtil.h"
#include "orvi/Error.h"
#include "orvi/Fail.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectStroke.h"
#include "orvi/String.h"

namespace Orvi {

namespace {

constexpr int kMaxThreads = 8;

// The pens whose strokes are drawn in bands; the eraser is one of them.
constexpr const char* kBandedPens[] = {
    "com.velmora.mobile.sdk.pen.pen.preload.InkPen",
    "com.velmora.mobile.sdk.pen.pen.preload.Brush",
    "com.velmora.mobile.sdk.pen.pen.preload.MagicPen",
    "Eraser",
};
// A band has at least this many rows of its own, so that the strokes crossing its edges, drawn
// in each band they reach, stay a small part of its work.
constexpr int kMinBandRows = 64;
// Bands are drawn when they take at most this share of the time drawing one by one takes, by the
// estimate.
constexpr double kMaxBandedShare = 0.8;
// The rows the bands of one draw take memory for, the runs of all its layers together: at most
// this many of its largest page.
constexpr double kMaxScratchPages = 3;
// Pages larger than this are drawn one object after the other: the bands' scratch rows would
// double a huge page's memory.
constexpr double kMaxBandedPixels = 32.0 * 1024 * 1024;
// Objects drawn in one go before the bands give back their rows (and the caller shows
// progress).
constexpr size_t kMaxRunObjects = 256;
// A stroke drawn in bands: pen size and distance between neighbouring points within these. A
// stroke of a huge pen, or one leaping across the page, would be drawn whole in most bands: it
// is drawn once instead.
constexpr float kMaxBandedPenSize = 128;
constexpr double kMaxBandedStep = 4096;

// v in whole pixels within [0, limit].
int RowWithin(double v, int limit) {
    if (!(v > 0)) return 0;
    return v >= limit ? limit : static_cast<int>(v);
}

// Zeroed memory of that many bytes, given by the system page by page as it is first written;
// null when there is none.
uint8_t* PageMemory(size_t bytes) {
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return memory == MAP_FAILED ? nullptr : static_cast<uint8_t*>(memory);
}

// Copies the w x h pixels at (x, y) of `from` to (tx, ty) of `to`.
void CopyPixels(const Bitmap* from, int x, int y, Bitmap* to, int tx, int ty, int w, int h) {
    const uint8_t* source = from->GetBuffer();
    uint8_t* target = const_cast<uint8_t*>(to->GetBuffer());
    const size_t fromRow = static_cast<size_t>(from->GetRowBytes());
    const size_t toRow = static_cast<size_t>(to->GetRowBytes());
    for (int j = 0; j < h; ++j)
        std::memcpy(target + (ty + j) * toRow + size_t(tx) * 4,
                    source + (y + j) * fromRow + size_t(x) * 4, size_t(w) * 4);
}

// The pixels a band thread keeps for the pieces it draws strokes in; a larger piece is made for
// its stroke.
constexpr size_t kKeptPieceBytes = size_t(4) << 20;

// Draws a stroke into the layer as the canvas draws one object: in a bitmap of its drawn
// rectangle on the layer (rounded outward) holding the layer's pixels there, with the
// background's pixels there as the drawing's background, put back in place. The piece's pixels
// are `kept` when it has room (else made for it), and the background's are one immutable copy
// the drawing shares. False when it could have been drawn and was not.
bool DrawInRect(CanvasDrawing& drawing, CanvasBitmap* layer, const Bitmap* background,
                ObjectBase* object, std::unique_ptr<uint8_t[]>& kept) {
    RectF r = object->GetDrawnRect();
    const RectF page{0, 0, static_cast<float>(layer->GetWidth()),
                     static_cast<float>(layer->GetHeight())};
    if (!Finite(r) || !IsIntersectRectF(&r, &page)) return true;
    IntersectRectF(&r, &r, &page);
    ExtendRectF(&r);
    const int x = static_cast<int>(r.left), y = static_cast<int>(r.top);
    const int w = static_cast<int>(r.right - r.left), h = static_cast<int>(r.bottom - r.top);
    const size_t bytes = size_t(w) * 4 * size_t(std::max(h, 0));
    if (bytes <= kKeptPieceBytes && !kept) kept.reset(new (std::nothrow) uint8_t[kKeptPieceBytes]);
    CanvasBitmap* piece = GetCanvasBitmap(w, h, bytes <= kKeptPieceBytes ? kept.get() : nullptr);
    if (!piece) return true;  // the canvas draws nothing then either, and keeps the layer whole
    cairo_surface_flush(piece->surface);
    CopyPixels(background, x, y, piece, 0, 0, w, h);
    cairo_surface_mark_dirty(piece->surface);
    Bitmap* under = nullptr;
    {
        LastErrorKeeper keep;
        under = BitmapFactory::CreateBitmap(piece->GetBuffer(), w, h, w * 4, Bitmap::FORMAT_ARGB32,
                                            false);
        if (!under || !drawing.ShareBackground(under)) drawing.SetBackground(piece);
    }
    // The drawing keeps a reference of its own.
    if (under) BitmapFactory::DestroyBitmap(under);
    CopyPixels(layer, x, y, piece, 0, 0, w, h);
    cairo_surface_mark_dirty(piece->surface);
    const bool drawn = DrawPageObject(drawing, piece, object, &r);
    cairo_surface_flush(piece->surface);
    CopyPixels(piece, 0, 0, layer, x, y, w, h);
    DeleteCanvasBitmap(piece);
    return drawn;
}

}  // namespace

struct BandedRedraw::Worker {
    CanvasDrawing drawing;
    // The background the drawing has in this draw (drawn on the whole page); null for none yet.
    const Bitmap* given = nullptr;
    // The pixels of the pieces it draws strokes in (drawn piece by piece), made when first
    // needed.
    std::unique_ptr<uint8_t[]> piece;
};

struct BandedRedraw::Band {
    int top = 0, bottom = 0;    // the band's own rows
    double cost = 0;            // the estimated cost of its strokes
    uint8_t* memory = nullptr;  // the scratch bitmap's pixels
    CanvasBitmap* scratch = nullptr;
    bool whole = true;
    long failIndex = -1;
    unsigned long failCode = 0;
};

// A run of one layer's bandable objects [from, to) and the bands it is drawn in.
struct BandedRedraw::Run {
    // The rows an object reaches (its drawn rectangle and the margin, within the page) and what
    // drawing it costs, about: its area there.
    struct Reach {
        int top, bottom;
        double cost;
    };
    size_t layer = 0;
    size_t from = 0, to = 0;
    const uint8_t* pixels = nullptr;  // the target's, read by the bands
    std::vector<Reach> reach;
    double plainCost = 0;  // drawn one by one, about
    std::vector<Band> bands;
    bool drawn = false;  // false when its bands' memory could not be had
};

// How far the drawing of one layer has come.
struct BandedRedraw::LayerState {
    bool banded = false;
    bool whole = true;
    size_t next = 0;  // the first object not drawn yet
    // The latest object whose drawing set the thread's error, and the error.
    long failIndex = -1;
    unsigned long failCode = 0;
    // The bands' background (drawn on the whole page), made by the first run that needs it.
    Bitmap* sharedBackground = nullptr;
};

// Helper threads started once and woken together for each piece of work.
class BandedRedraw::Pool {
public:
    Pool() = default;
    ~Pool() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        for (std::thread& thread : m_threads) thread.join();
    }
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    // Runs work(0) on the calling thread and work(t) on helper t for 0 < t < count (fewer
    // helpers when threads could not be started); returns when every call has returned.
    void Run(int count, const std::function<void(int)>& work) {
        // Called again from within work (a job that runs jobs side by side, on any of the
        // threads): the helpers are taken, and work(0) takes every piece itself.
        if (m_running) {
            work(0);
            return;
        }
        struct Running {
            bool& flag;
            explicit Running(bool& f) : flag(f) { flag = true; }
            ~Running() { flag = false; }
        } running(m_running);
        count = std::max(count, 1);
        StartThreads(count - 1);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_work = &work;
            m_active = std::min(count, static_cast<int>(m_threads.size()) + 1);
            m_busy = m_active - 1;
            ++m_generation;
        }
        m_wake.notify_all();
        try {
            work(0);
        } catch (...) {
            // The helpers still call work: it must outlive them.
            WaitForHelpers();
            throw;
        }
        WaitForHelpers();
    }

private:
    void WaitForHelpers() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_done.wait(lock, [this] { return m_busy == 0; });
        m_work = nullptr;
    }

    void StartThreads(int helpers) {
        if (static_cast<int>(m_threads.size()) >= helpers) return;
        try {
            // Room first: a list that failed to grow would leave a started thread unjoined.
            m_threads.reserve(static_cast<size_t>(helpers));
        } catch (const std::bad_alloc&) {
            return;  // the threads there are do the work
        }
        while (static_cast<int>(m_threads.size()) < helpers) {
            try {
                const int index = static_cast<int>(m_threads.size()) + 1;
                uint64_t seen;
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    seen = m_generation;
                }
                m_threads.emplace_back(&Pool::Loop, this, index, seen);
            } catch (const std::system_error&) {
                return;
            }
        }
    }

    void Loop(int index, uint64_t seen) {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [&] { return m_stop || m_generation != seen; });
            if (m_stop) return;
            seen = m_generation;
            if (index >= m_active) continue;
            const std::function<void(int)>* work = m_work;
            lock.unlock();
            (*work)(index);
            lock.lock();
            if (--m_busy == 0) m_done.notify_one();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake, m_done;
    std::vector<std::thread> m_threads;
    const std::function<void(int)>* m_work = nullptr;
    uint64_t m_generation = 0;
    int m_active = 0;  // the calling thread and the helpers with a lower index
    int m_busy = 0;    // helpers still working
    bool m_stop = false;
    // Within Run: set by the calling thread before it wakes the helpers and cleared after they
    // are done, so that a job of either calling Run again sees it.
    bool m_running = false;
};

BandedRedraw::BandedRedraw() = default;
BandedRedraw::~BandedRedraw() {
    // The threads go before the drawings they use.
    m_pool.reset();
    ReleaseScratch();
    ReleaseBackgrounds();
    for (const Kept& kept : m_backgrounds) munmap(kept.memory, kept.bytes);
}

CanvasBitmap* BandedRedraw::TakeBackground(int width, int height) {
    if (width < 1 || height < 1 || double(width) * height > kMaxBandedPixels) return nullptr;
    // The backgrounds of one draw take at most the pixels of the largest page drawn in bands, so
    // that a page of many layers does not hold a page of memory for each.
    double takenPixels = double(width) * height;
    for (const CanvasBitmap* taken : m_taken)
        takenPixels += double(taken->GetWidth()) * taken->GetHeight();
    if (takenPixels > kMaxBandedPixels) return nullptr;
    const size_t bytes = size_t(width) * 4 * size_t(height);
    const size_t index = m_taken.size();
    try {
        m_taken.reserve(index + 1);
        if (index < m_backgrounds.size() && m_backgrounds[index].bytes != bytes) {
            // Memory of another size is mapped again in place; the entries after it keep theirs.
            munmap(m_backgrounds[index].memory, m_backgrounds[index].bytes);
            uint8_t* memory = PageMemory(bytes);
            if (!memory) {
                m_backgrounds.erase(m_backgrounds.begin() + static_cast<long>(index));
                return nullptr;
            }
            m_backgrounds[index] = Kept{memory, bytes};
        }
        if (index >= m_backgrounds.size()) {
            m_backgrounds.reserve(index + 1);
            uint8_t* memory = PageMemory(bytes);
            if (!memory) return nullptr;
            m_backgrounds.insert(m_backgrounds.begin() + static_cast<long>(index),
                                 Kept{memory, bytes});
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    CanvasBitmap* bitmap = GetCanvasBitmap(width, height, m_backgrounds[index].memory);
    if (bitmap) m_taken.push_back(bitmap);  // room was made above
    return bitmap;
}

void BandedRedraw::RunSideBySide(const std::vector<std::function<void()>>& jobs) {
    const int threads = std::min(Threads(), static_cast<int>(jobs.size()));
    if (threads > 1 && !m_pool) m_pool.reset(new (std::nothrow) Pool());
    std::vector<unsigned long> codes;
    try {
        codes.assign(jobs.size(), 0);
    } catch (const std::bad_alloc&) {
        codes.clear();
    }
    if (threads <= 1 || !m_pool || codes.empty()) {
        for (const auto& job : jobs) job();
        return;
    }
    const unsigned long before = Error::GetError();
    std::atomic<size_t> next{0};
    m_pool->Run(threads, [&](int) {
        for (size_t k; (k = next.fetch_add(1, std::memory_order_relaxed)) < jobs.size();) {
            Error::SetError(0);
            jobs[k]();
            codes[k] = Error::GetError();
        }
    });
    Error::SetError(before);
    for (const unsigned long code : codes)
        if (code) Error::SetError(code);
}

void BandedRedraw::ReleaseBackgrounds() {
    for (size_t i = 0; i < m_taken.size(); ++i) {
        DeleteCanvasBitmap(m_taken[i]);
        // Kept mapped, as the bands' scratch is.
        madvise(m_backgrounds[i].memory, m_backgrounds[i].bytes, MADV_FREE);
    }
    m_taken.clear();
}

void BandedRedraw::ReleaseScratch() {
    for (uint8_t* memory : m_scratch) munmap(memory, m_scratchBytes);
    m_scratch.clear();
    m_scratchBytes = 0;
}

void BandedRedraw::SetThreadCount(int count) {
    m_threadCount = std::clamp(count, 0, kMaxThreads);
}

int BandedRedraw::GetThreadCount() const {
    return Threads();
}

int BandedRedraw::Threads() const {
    if (m_threadCount > 0) return m_threadCount;
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores, 1, kMaxThreads);
}

bool BandedRedraw::IsBandable(ObjectBase* object) {
    if (!object || object->GetType() != ObjectBase::TYPE_STROKE) return false;
    auto* stroke = static_cast<ObjectStroke*>(object);
    // Only pens whose every pixel depends on the stroke and that pixel alone: a band's scratch
    // holds the page's pixels in its own rows only. The pencil and the Chinese brush stop
    // stamping once their whole target is covered, which a band cannot tell; pens of other
    // plug-ins are not known to be local.
    const String* pen = stroke->GetPenName();
    if (!pen || std::none_of(std::begin(kBandedPens), std::end(kBandedPens),
                             [pen](const char* name) { return pen->CompareTo(name) == 0; }))
        return false;
    const float size = stroke->GetPenSize();
    if (!(size >= 0 && size <= kMaxBandedPenSize)) return false;
    const RectF drawn = stroke->GetDrawnRect();
    if (!Finite(drawn)) return false;
    const int count = stroke->GetPointCount();
    const PointF* points = stroke->GetPoint();
    if (count > 0 && !points) return false;
    for (int i = 1; i < count; ++i) {
        const double dx = double(points[i].x) - points[i - 1].x;
        const double dy = double(points[i].y) - points[i - 1].y;
        // Not a number fails too.
        if (!(std::fabs(dx) <= kMaxBandedStep && std::fabs(dy) <= kMaxBandedStep)) return false;
    }
    return true;
}

bool BandedRedraw::PrepareWorkers(int threads) {
    while (static_cast<int>(m_workers.size()) < threads) {
        auto worker = std::unique_ptr<Worker>(new (std::nothrow) Worker());
        if (!worker || !worker->drawing.Construct()) return false;
        m_workers.push_back(std::move(worker));
    }
    if (!m_pool) m_pool.reset(new (std::nothrow) Pool());
    return m_pool != nullptr;
}

bool BandedRedraw::Draw(CanvasBitmap* target, const Bitmap* background,
                        const std::vector<ObjectBase*>& objects, CanvasDrawing& drawing,
                        bool objectRects, const std::function<bool(ObjectBase*)>& drawWhole,
                        const std::function<void(const std::function<void()>&)>& writeBack,
                        const std::function<void()>& progress) {
    std::vector<Layer> layers;
    try {
        layers.push_back(Layer{target, background, objects, drawWhole, writeBack});
    } catch (const std::bad_alloc&) {
        // Without room for the list: one by one, as the bands would.
        m_bandedCount = 0;
        bool whole = true;
        for (ObjectBase* object : objects) {
            whole = drawWhole(object) && whole;
            if (progress) progress();
        }
        return whole;
    }
    return DrawLayers(layers, drawing, objectRects, nullptr, progress);
}

bool BandedRedraw::DrawLayers(const std::vector<Layer>& layers, CanvasDrawing& drawing,
                              bool objectRects, std::vector<bool>* wholeOut,
                              const std::function<void()>& progress) {
    m_bandedCount = 0;
    const int threads = Threads();
    std::vector<LayerState> states(layers.size());
    // The bands' backgrounds of this draw go with it.
    struct SharedBackgrounds {
        std::vector<LayerState>& states;
        ~SharedBackgrounds() {
            for (LayerState& s : states)
                if (s.sharedBackground) BitmapFactory::DestroyBitmap(s.sharedBackground);
        }
    } sharedBackgrounds{states};
    bool anyBanded = false;
    for (size_t j = 0; j < layers.size(); ++j) {
        const Layer& layer = layers[j];
        const CanvasBitmap* target = layer.target;
        const Bitmap* background = layer.background;
        const int w = target ? target->GetWidth() : 0, h = target ? target->GetHeight() : 0;
        bool banded = target && target->surface && background && threads > 1 &&
                      h >= 2 * kMinBandRows && double(w) * h <= kMaxBandedPixels;
        if (banded) {
            // The bands take the background's rows: it must lie over the target pixel for pixel.
            banded = background->GetWidth() == w && background->GetHeight() == h &&
                     background->GetRowBytes() == w * 4 && background->GetBuffer() &&
                     background->GetFormat() == Bitmap::FORMAT_ARGB32;
        }
        if (banded) {
            size_t bandable = 0;
            for (ObjectBase* object : layer.objects) bandable += IsBandable(object) ? 1 : 0;
            banded = bandable >= static_cast<size_t>(kMinBandedObjects);
        }
        states[j].banded = banded;
        anyBanded = anyBanded || banded;
    }
    if (anyBanded && !PrepareWorkers(threads))
        for (LayerState& s : states) s.banded = false;
    for (auto& worker : m_workers) worker->given = nullptr;

    const unsigned long before = Error::GetError();
    auto drawOne = [&](size_t j, size_t index) {
        LayerState& s = states[j];
        Error::SetError(0);
        s.whole = layers[j].drawWhole(layers[j].objects[index]) && s.whole;
        if (const unsigned long code = Error::GetError()) {
            s.failIndex = static_cast<long>(index);
            s.failCode = code;
        }
        if (progress) progress();
    };
    std::vector<Run> runs;
    for (;;) {
        // Each layer drawn one by one up to its next run of bands; those runs are drawn at once.
        runs.clear();
        for (size_t j = 0; j < layers.size(); ++j) {
            LayerState& s = states[j];
            const std::vector<ObjectBase*>& objects = layers[j].objects;
            const size_t n = objects.size();
            while (s.next < n) {
                const size_t i = s.next;
                if (!s.banded || !IsBandable(objects[i])) {
                    drawOne(j, s.next++);
                    continue;
                }
                size_t end = i;
                while (end < n && end - i < kMaxRunObjects && IsBandable(objects[end])) ++end;
                bool measured = false;
                if (end - i >= static_cast<size_t>(kMinBandedObjects)) {
                    try {
                        Run run;
                        MeasureRun(layers[j], j, i, end, &run);
                        runs.push_back(std::move(run));
                        measured = true;
                    } catch (const std::bad_alloc&) {
                        measured = false;
                    }
                }
                if (measured) break;
                while (s.next < end) drawOne(j, s.next++);
            }
        }
        if (runs.empty()) break;
        bool planned = false;
        try {
            planned = PlanRuns(layers, runs);
        } catch (const std::bad_alloc&) {
            planned = false;
        }
        if (!planned) {
            // No gain from bands: the runs one object after the other.
            for (const Run& run : runs) {
                while (states[run.layer].next < run.to)
                    drawOne(run.layer, states[run.layer].next++);
            }
            continue;
        }
        if (runs.empty()) break;
        DrawRuns(layers, states, runs, drawing, objectRects);
        for (Run& run : runs) {
            LayerState& s = states[run.layer];
            if (!run.drawn) {
                // No memory for the bands: the run one object after the other.
                ENGINE_LOG(
                    "BandedRedraw: no memory for the bands, drawn one object after the other");
                for (size_t i = run.from; i < run.to; ++i) drawOne(run.layer, i);
            } else {
                m_bandedCount += static_cast<int>(run.to - run.from);
                for (const Band& band : run.bands) {
                    s.whole = s.whole && band.whole;
                    if (band.failIndex > s.failIndex) {
                        s.failIndex = band.failIndex;
                        s.failCode = band.failCode;
                    }
                }
            }
            s.next = run.to;
        }
        if (progress) progress();
    }
    // The error one layer after the other leaves: the latest failure of the last layer that had
    // one.
    Error::SetError(before);
    bool whole = true;
    for (const LayerState& s : states) {
        if (s.failIndex >= 0) Error::SetError(s.failCode);
        whole = whole && s.whole;
    }
    if (wholeOut) {
        wholeOut->clear();
        for (const LayerState& s : states) wholeOut->push_back(s.whole);
    }
    return whole;
}

void BandedRedraw::MeasureRun(const Layer& layer, size_t layerIndex, size_t from, size_t to,
                              Run* run) {
    const int w = layer.target->GetWidth(), h = layer.target->GetHeight();
    run->layer = layerIndex;
    run->from = from;
    run->to = to;
    run->reach.reserve(to - from);
    for (size_t i = from; i < to; ++i) {
        const RectF d = layer.objects[i]->GetDrawnRect();
        const int top = RowWithin(std::floor(double(d.top)) - kMargin, h);
        const int bottom = RowWithin(std::ceil(double(d.bottom)) + kMargin, h);
        const double width = std::clamp(double(d.right) - d.left, 1.0, double(w));
        const double cost = top < bottom ? width * (bottom - top) : 0;
        run->reach.push_back(Run::Reach{top, bottom, cost});
        run->plainCost += cost;
    }
}

bool BandedRedraw::PlanRuns(const std::vector<Layer>& layers, std::vector<Run>& runs) const {
    const int threads = Threads();
    // A stroke touching a band is drawn there whole, into a scratch bitmap as tall as the rows
    // it reaches: a pen decides which of its stamps fall on its target by the target's bounds,
    // and with all of them there it lays them exactly as on the page. The band count (alike for
    // all the runs, as a share of the threads) is chosen for the least time of all the bands
    // together against the strokes drawn in more than one band: runs of several layers share
    // the threads, so each wants fewer bands than alone.
    double plainCost = 0;
    for (const Run& run : runs) plainCost += run.plainCost;
    double bestTime = plainCost * kMaxBandedShare;
    double bestShare = 0;
    std::vector<double> loads;
    for (double share : {0.25, 0.5, 1.0, 2.0, 4.0}) {
        double total = 0, most = 0;
        // The runs are drawn together: their scratch rows count against one limit.
        double scratchPixels = 0, largestPage = 0;
        bool fits = true;
        for (const Run& run : runs) {
            const int h = layers[run.layer].target->GetHeight();
            const double w = layers[run.layer].target->GetWidth();
            const int count = std::min(static_cast<int>(threads * share + 0.5), h / kMinBandRows);
            if (count < 2) {
                fits = false;
                break;
            }
            const int rows = (h + count - 1) / count;
            loads.assign(count, 0);
            std::vector<int> tops(count, h), bottoms(count, 0);
            for (const Run::Reach& r : run.reach) {
                if (r.top >= r.bottom) continue;
                for (int b = r.top / rows; b <= (r.bottom - 1) / rows && b < count; ++b) {
                    loads[b] += r.cost;
                    tops[b] = std::min(tops[b], r.top);
                    bottoms[b] = std::max(bottoms[b], r.bottom);
                }
            }
            double scratchRows = 0;
            for (int b = 0; b < count; ++b) {
                total += loads[b];
                most = std::max(most, loads[b]);
                scratchRows += bottoms[b] > tops[b] ? bottoms[b] - tops[b] : 0;
            }
            scratchPixels += scratchRows * w;
            largestPage = std::max(largestPage, w * h);
        }
        fits = fits && scratchPixels <= kMaxScratchPages * largestPage;
        const double time = std::max(most, total / threads);
        if (fits && time < bestTime) {
            bestTime = time;
            bestShare = share;
        }
    }
    if (bestShare == 0) return false;  // no gain: drawn one by one
    for (Run& run : runs) {
        const int h = layers[run.layer].target->GetHeight();
        const int count = std::min(static_cast<int>(threads * bestShare + 0.5), h / kMinBandRows);
        const int rows = (h + count - 1) / count;
        for (int top = 0; top < h; top += rows) {
            Band band;
            band.top = top;
            band.bottom = std::min(h, top + rows);
            run.bands.push_back(band);
        }
        for (const Run::Reach& r : run.reach) {
            if (r.top >= r.bottom) continue;
            for (size_t b = static_cast<size_t>(r.top / rows);
                 b <= static_cast<size_t>((r.bottom - 1) / rows) && b < run.bands.size(); ++b)
                run.bands[b].cost += r.cost;
        }
    }
    return true;
}

void BandedRedraw::DrawRuns(const std::vector<Layer>& layers, std::vector<LayerState>& states,
                            std::vector<Run>& runs, CanvasDrawing& drawing, bool objectRects) {
    const int threads = Threads();
    // What drawing changes in the strokes is done here, so that the bands only read them.
    CanvasDrawing::StrokeArrayTable arrays;
    try {
        size_t strokes = 0;
        for (const Run& run : runs) strokes += run.to - run.from;
        arrays.reserve(strokes);
        for (const Run& run : runs) {
            const Layer& layer = layers[run.layer];
            const RectF page{0, 0, static_cast<float>(layer.target->GetWidth()),
                             static_cast<float>(layer.target->GetHeight())};
            for (size_t i = run.from; i < run.to; ++i) {
                auto* stroke = static_cast<ObjectStroke*>(layer.objects[i]);
                drawing.PrepareStroke(stroke, &page);
                arrays.emplace(stroke, CanvasDrawing::ArraysOf(stroke));
            }
        }
    } catch (const std::bad_alloc&) {
        return;  // drawn one by one
    }

    // Each band's page-size scratch memory, from the kept ones when they are large enough. What
    // an earlier run left in it lies outside the band's own rows, which are all that go back.
    size_t bytes = 0, bandCount = 0;
    for (const Run& run : runs) {
        const CanvasBitmap* target = layers[run.layer].target;
        bytes = std::max(bytes, size_t(target->GetWidth()) * 4 * size_t(target->GetHeight()));
        bandCount += run.bands.size();
    }
    if (m_scratchBytes < bytes) ReleaseScratch();
    if (m_scratch.empty()) m_scratchBytes = bytes;
    while (m_scratch.size() < bandCount) {
        uint8_t* memory = PageMemory(m_scratchBytes);
        if (!memory) break;
        try {
            m_scratch.push_back(memory);
        } catch (const std::bad_alloc&) {
            munmap(memory, m_scratchBytes);
            break;
        }
    }
    // A run is drawn when every band of it has its scratch bitmap, made here and let go here.
    struct Task {
        Run* run;
        Band* band;
    };
    std::vector<Task> tasks;
    try {
        tasks.reserve(bandCount);
    } catch (const std::bad_alloc&) {
        return;
    }
    size_t used = 0;
    for (Run& run : runs) {
        const CanvasBitmap* target = layers[run.layer].target;
        const int w = target->GetWidth(), h = target->GetHeight();
        if (used + run.bands.size() > m_scratch.size()) continue;
        run.drawn = true;
        for (Band& band : run.bands) {
            band.memory = m_scratch[used++];
            band.scratch = GetCanvasBitmap(w, h, band.memory);
            run.drawn = run.drawn && band.scratch;
        }
        if (!run.drawn) continue;
        // Drawn on the whole page, every band takes the same background: one immutable copy of
        // it, whose pixels the workers' drawings share, instead of a page-size copy (two, with the
        // background's own) in each of them; an immutable background of the caller's is shared
        // as it is. Without memory for it each copies its own.
        LayerState& s = states[run.layer];
        const Bitmap* background = layers[run.layer].background;
        if (!objectRects && !s.sharedBackground) {
            LastErrorKeeper keep;
            s.sharedBackground = background->IsMutable() ? BitmapFactory::CreateBitmap(
                                                               background->GetBuffer(), w, h, w * 4,
                                                               Bitmap::FORMAT_ARGB32, false)
                                                         : BitmapFactory::CreateClone(background);
        }
        cairo_surface_flush(layers[run.layer].target->surface);
        run.pixels = layers[run.layer].target->GetBuffer();
        for (Band& band : run.bands) tasks.push_back(Task{&run, &band});
    }
    // The costliest bands first, so that the last ones to start are short.
    std::stable_sort(tasks.begin(), tasks.end(),
                     [](const Task& a, const Task& b) { return a.band->cost > b.band->cost; });

    auto drawBand = [&](Worker& worker, const Run& run, Band& band) {
        const Layer& layer = layers[run.layer];
        const int w = layer.target->GetWidth(), h = layer.target->GetHeight();
        const RectF page{0, 0, static_cast<float>(w), static_cast<float>(h)};
        const size_t rowBytes = static_cast<size_t>(w) * 4;
        // Drawn piece by piece, a stroke takes the background of its piece.
        if (!objectRects && worker.given != layer.background) {
            const Bitmap* shared = states[run.layer].sharedBackground;
            if (!shared || !worker.drawing.ShareBackground(shared))
                worker.drawing.SetBackground(const_cast<Bitmap*>(layer.background));
            worker.given = layer.background;
        }
        // Only the band's own rows go back: the others hold what they hold and are left.
        std::memcpy(band.memory + band.top * rowBytes, run.pixels + band.top * rowBytes,
                    rowBytes * (band.bottom - band.top));
        cairo_surface_mark_dirty(band.scratch->surface);
        for (size_t i = run.from; i < run.to; ++i) {
            const Run::Reach& r = run.reach[i - run.from];
            if (r.top >= band.bottom || r.bottom <= band.top) continue;
            Error::SetError(0);
            band.whole = (objectRects ? DrawInRect(worker.drawing, band.scratch, layer.background,
                                                   layer.objects[i], worker.piece)
                                      : DrawPageObject(worker.drawing, band.scratch,
                                                       layer.objects[i], &page)) &&
                         band.whole;
            if (const unsigned long code = Error::GetError()) {
                band.failIndex = static_cast<long>(i);
                band.failCode = code;
            }
        }
        cairo_surface_flush(band.scratch->surface);
    };
    const int helpers = std::min(threads, static_cast<int>(tasks.size()));
    if (helpers > 0) {
        for (int t = 0; t < helpers; ++t) m_workers[t]->drawing.SetSharedObjects(&arrays);
        // The calling thread's error stays its own: the bands' errors are told through failCode.
        const unsigned long before = Error::GetError();
        std::atomic<size_t> next{0};
        m_pool->Run(helpers, [&](int t) {
            for (size_t k; (k = next.fetch_add(1, std::memory_order_relaxed)) < tasks.size();)
                drawBand(*m_workers[t], *tasks[k].run, *tasks[k].band);
        });
        for (int t = 0; t < helpers; ++t) m_workers[t]->drawing.SetSharedObjects(nullptr);
        Error::SetError(before);
    }

    for (Run& run : runs) {
        if (run.drawn) {
            const Layer& layer = layers[run.layer];
            const size_t rowBytes = static_cast<size_t>(layer.target->GetWidth()) * 4;
            uint8_t* into = cairo_image_surface_get_data(layer.target->surface);
            // The bands' rows go back at once, copied side by side by the band threads.
            layer.writeBack([&] {
                std::atomic<size_t> band{0};
                m_pool->Run(std::min(threads, static_cast<int>(run.bands.size())), [&](int) {
                    for (size_t k;
                         (k = band.fetch_add(1, std::memory_order_relaxed)) < run.bands.size();) {
                        const Band& b = run.bands[k];
                        std::memcpy(into + b.top * rowBytes, b.memory + b.top * rowBytes,
                                    rowBytes * (b.bottom - b.top));
                    }
                });
                cairo_surface_mark_dirty(layer.target->surface);
            });
        }
        for (Band& band : run.bands) {
            DeleteCanvasBitmap(band.scratch);
            band.scratch = nullptr;
            // Kept mapped: its pages are the system's again should it need them, else reused as
            // they are.
            if (band.memory) madvise(band.memory, m_scratchBytes, MADV_FREE);
        }
    }
}

}  // namespace Orvi
