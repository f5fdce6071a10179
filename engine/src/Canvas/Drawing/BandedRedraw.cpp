#include "Canvas/Drawing/BandedRedraw.h"

#include <cairo.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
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
// The rows the bands draw into (and take memory for) together: at most this many pages.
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

// Draws a stroke into the layer as the canvas draws one object: in a bitmap of its drawn
// rectangle on the layer (rounded outward) holding the layer's pixels there, with the
// background's pixels there as the drawing's background, put back in place. False when it could
// have been drawn and was not.
bool DrawInRect(CanvasDrawing& drawing, CanvasBitmap* layer, const Bitmap* background,
                ObjectBase* object) {
    RectF r = object->GetDrawnRect();
    const RectF page{0, 0, static_cast<float>(layer->GetWidth()),
                     static_cast<float>(layer->GetHeight())};
    if (!Finite(r) || !IsIntersectRectF(&r, &page)) return true;
    IntersectRectF(&r, &r, &page);
    ExtendRectF(&r);
    const int x = static_cast<int>(r.left), y = static_cast<int>(r.top);
    const int w = static_cast<int>(r.right - r.left), h = static_cast<int>(r.bottom - r.top);
    CanvasBitmap* piece = GetCanvasBitmap(w, h, nullptr);
    if (!piece) return true;  // the canvas draws nothing then either, and keeps the layer whole
    cairo_surface_flush(piece->surface);
    CopyPixels(background, x, y, piece, 0, 0, w, h);
    cairo_surface_mark_dirty(piece->surface);
    drawing.SetBackground(piece);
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
    bool backgroundGiven = false;  // the drawing has this Draw's background
};

struct BandedRedraw::Band {
    int top = 0, bottom = 0;    // the band's own rows
    uint8_t* memory = nullptr;  // the scratch bitmap's pixels
    CanvasBitmap* scratch = nullptr;
    bool drawn = false;  // false when its scratch bitmap could not be had
    bool whole = true;
    long failIndex = -1;
    unsigned long failCode = 0;
};

BandedRedraw::BandedRedraw() = default;
BandedRedraw::~BandedRedraw() {
    ReleaseScratch();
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
    return true;
}

bool BandedRedraw::Draw(CanvasBitmap* target, const Bitmap* background,
                        const std::vector<ObjectBase*>& objects, CanvasDrawing& drawing,
                        bool objectRects, const std::function<bool(ObjectBase*)>& drawWhole,
                        const std::function<void(const std::function<void()>&)>& writeBack,
                        const std::function<void()>& progress) {
    m_bandedCount = 0;
    const int threads = Threads();
    const int w = target ? target->GetWidth() : 0, h = target ? target->GetHeight() : 0;
    bool banded = target && target->surface && background && threads > 1 && h >= 2 * kMinBandRows &&
                  double(w) * h <= kMaxBandedPixels;
    if (banded) {
        // The bands take the background's rows: it must lie over the target pixel for pixel.
        banded = background->GetWidth() == w && background->GetHeight() == h &&
                 background->GetRowBytes() == w * 4 && background->GetBuffer() &&
                 background->GetFormat() == Bitmap::FORMAT_ARGB32;
    }
    if (banded) {
        size_t bandable = 0;
        for (ObjectBase* object : objects) bandable += IsBandable(object) ? 1 : 0;
        banded = bandable >= static_cast<size_t>(kMinBandedObjects) && PrepareWorkers(threads);
        for (auto& worker : m_workers) worker->backgroundGiven = false;
    }
    // The bands' background of this Draw, made by the first run that needs it.
    struct SharedBackground {
        Bitmap*& picture;
        ~SharedBackground() {
            if (picture) BitmapFactory::DestroyBitmap(picture);
            picture = nullptr;
        }
    } sharedBackground{m_sharedBackground};
    bool whole = true;
    // The latest object whose drawing set the thread's error, and where it was drawn.
    long plainFailIndex = -1, bandFailIndex = -1;
    unsigned long bandFailCode = 0;
    auto drawOne = [&](size_t index) {
        const unsigned long before = Error::GetError();
        Error::SetError(0);
        whole = drawWhole(objects[index]) && whole;
        if (Error::GetError() != 0)
            plainFailIndex = static_cast<long>(index);
        else
            Error::SetError(before);
        if (progress) progress();
    };
    const size_t n = objects.size();
    for (size_t i = 0; i < n;) {
        if (!banded || !IsBandable(objects[i])) {
            drawOne(i++);
            continue;
        }
        size_t end = i;
        while (end < n && end - i < kMaxRunObjects && IsBandable(objects[end])) ++end;
        if (end - i < static_cast<size_t>(kMinBandedObjects)) {
            while (i < end) drawOne(i++);
            continue;
        }
        long failIndex = -1;
        unsigned long failCode = 0;
        bool drawn = false;
        const bool runWhole = DrawRun(target, background, objects, drawing, objectRects, i, end,
                                      writeBack, &drawn, &failIndex, &failCode);
        if (!drawn) {
            // No memory for the bands: the run one object after the other.
            while (i < end) drawOne(i++);
            continue;
        }
        whole = runWhole && whole;
        m_bandedCount += static_cast<int>(end - i);
        if (failIndex >= 0) {
            bandFailIndex = failIndex;
            bandFailCode = failCode;
        }
        i = end;
        if (progress) progress();
    }
    if (bandFailIndex > plainFailIndex) Error::SetError(bandFailCode);
    return whole;
}

bool BandedRedraw::DrawRun(CanvasBitmap* target, const Bitmap* background,
                           const std::vector<ObjectBase*>& objects, CanvasDrawing& drawing,
                           bool objectRects, size_t from, size_t to,
                           const std::function<void(const std::function<void()>&)>& writeBack,
                           bool* drawn, long* failIndex, unsigned long* failCode) {
    const int threads = Threads();
    const int w = target->GetWidth(), h = target->GetHeight();
    const RectF page{0, 0, static_cast<float>(w), static_cast<float>(h)};
    // The rows each object reaches (its drawn rectangle and the margin, within the page) and
    // what drawing it costs, about: its area there.
    struct Reach {
        int top, bottom;
        double cost;
    };
    std::vector<Reach> reach;
    reach.reserve(to - from);
    double plainCost = 0;
    for (size_t i = from; i < to; ++i) {
        const RectF d = objects[i]->GetDrawnRect();
        const int top = RowWithin(std::floor(double(d.top)) - kMargin, h);
        const int bottom = RowWithin(std::ceil(double(d.bottom)) + kMargin, h);
        const double width = std::clamp(double(d.right) - d.left, 1.0, double(w));
        const double cost = top < bottom ? width * (bottom - top) : 0;
        reach.push_back(Reach{top, bottom, cost});
        plainCost += cost;
    }
    // A stroke touching a band is drawn there whole, into a scratch bitmap as tall as the rows
    // it reaches: a pen decides which of its stamps fall on its target by the target's bounds,
    // and with all of them there it lays them exactly as on the page. The band count is chosen
    // for the least time against the strokes drawn in more than one band.
    int bestCount = 0;
    double bestTime = plainCost * kMaxBandedShare;
    for (int perThread : {1, 2, 4}) {
        const int count = std::min(threads * perThread, h / kMinBandRows);
        if (count < 2) break;
        const int rows = (h + count - 1) / count;
        std::vector<double> loads(count, 0);
        std::vector<int> tops(count, h), bottoms(count, 0);
        for (const Reach& r : reach) {
            if (r.top >= r.bottom) continue;
            for (int b = r.top / rows; b <= (r.bottom - 1) / rows && b < count; ++b) {
                loads[b] += r.cost;
                tops[b] = std::min(tops[b], r.top);
                bottoms[b] = std::max(bottoms[b], r.bottom);
            }
        }
        double total = 0, most = 0, scratchRows = 0;
        for (int b = 0; b < count; ++b) {
            total += loads[b];
            most = std::max(most, loads[b]);
            scratchRows += bottoms[b] > tops[b] ? bottoms[b] - tops[b] : 0;
        }
        const double time = std::max(most, total / threads);
        if (time < bestTime && scratchRows <= kMaxScratchPages * h) {
            bestTime = time;
            bestCount = count;
        }
    }
    if (bestCount == 0) return false;  // no gain: drawn one by one

    // What drawing changes in the strokes is done here, so that the bands only read them.
    CanvasDrawing::StrokeArrayTable arrays;
    try {
        arrays.reserve(to - from);
        for (size_t i = from; i < to; ++i) {
            auto* stroke = static_cast<ObjectStroke*>(objects[i]);
            drawing.PrepareStroke(stroke, &page);
            arrays.emplace(stroke, CanvasDrawing::ArraysOf(stroke));
        }
    } catch (const std::bad_alloc&) {
        return false;  // drawn one by one
    }
    for (int t = 0; t < threads; ++t) m_workers[t]->drawing.SetSharedObjects(&arrays);
    // Drawn on the whole page, every band takes the same background: one immutable copy of it,
    // whose pixels the workers' drawings share, instead of a page-size copy (two, with the
    // background's own) in each of them; an immutable background of the caller's is shared as it
    // is. Without memory for it each copies its own.
    if (!objectRects && !m_sharedBackground) {
        LastErrorKeeper keep;
        m_sharedBackground = background->IsMutable()
                                 ? BitmapFactory::CreateBitmap(background->GetBuffer(), w, h, w * 4,
                                                               Bitmap::FORMAT_ARGB32, false)
                                 : BitmapFactory::CreateClone(background);
    }

    const int rows = (h + bestCount - 1) / bestCount;
    std::vector<Band> bands;
    for (int top = 0; top < h; top += rows) {
        Band band;
        band.top = top;
        band.bottom = std::min(h, top + rows);
        bands.push_back(band);
    }
    cairo_surface_flush(target->surface);
    const uint8_t* pixels = target->GetBuffer();
    const size_t rowBytes = static_cast<size_t>(w) * 4;
    // Each band's scratch memory, from the kept ones when they are of this page's size. What an
    // earlier run left in it lies outside the band's own rows, which are all that go back.
    if (m_scratchBytes != rowBytes * h) ReleaseScratch();
    m_scratchBytes = rowBytes * h;
    while (m_scratch.size() < bands.size()) {
        uint8_t* memory = PageMemory(m_scratchBytes);
        if (!memory) break;
        try {
            m_scratch.push_back(memory);
        } catch (const std::bad_alloc&) {
            munmap(memory, m_scratchBytes);
            break;
        }
    }
    for (size_t k = 0; k < bands.size() && k < m_scratch.size(); ++k)
        bands[k].memory = m_scratch[k];

    auto drawBand = [&](Worker& worker, Band& band) {
        // A page-size scratch bitmap, so that every pen draws with the page's coordinates and
        // bounds, as on the page itself; its memory is taken only where something is drawn.
        band.scratch = band.memory ? GetCanvasBitmap(w, h, band.memory) : nullptr;
        if (!band.scratch) return;
        // Drawn piece by piece, a stroke takes the background of its piece.
        if (!objectRects && !worker.backgroundGiven) {
            if (!m_sharedBackground || !worker.drawing.ShareBackground(m_sharedBackground))
                worker.drawing.SetBackground(const_cast<Bitmap*>(background));
            worker.backgroundGiven = true;
        }
        // Only the band's own rows go back: the others hold what they hold and are left.
        std::memcpy(band.memory + band.top * rowBytes, pixels + band.top * rowBytes,
                    rowBytes * (band.bottom - band.top));
        cairo_surface_mark_dirty(band.scratch->surface);
        band.drawn = true;
        for (size_t i = from; i < to; ++i) {
            const Reach& r = reach[i - from];
            if (r.top >= band.bottom || r.bottom <= band.top) continue;
            Error::SetError(0);
            band.whole =
                (objectRects ? DrawInRect(worker.drawing, band.scratch, background, objects[i])
                             : DrawPageObject(worker.drawing, band.scratch, objects[i], &page)) &&
                band.whole;
            if (const unsigned long code = Error::GetError()) {
                band.failIndex = static_cast<long>(i);
                band.failCode = code;
            }
        }
        // Let go on the thread that made it: cairo hands the objects of a freed context to the
        // next one made, on any thread.
        cairo_surface_flush(band.scratch->surface);
        DeleteCanvasBitmap(band.scratch);
        band.scratch = nullptr;
    };
    std::atomic<size_t> next{0};
    auto work = [&](Worker& worker) {
        for (size_t k; (k = next.fetch_add(1, std::memory_order_relaxed)) < bands.size();)
            drawBand(worker, bands[k]);
    };
    std::vector<std::thread> helpers;
    try {
        // Room first: a list that failed to grow would leave started threads unjoined.
        helpers.reserve(static_cast<size_t>(threads));
    } catch (const std::bad_alloc&) {
        // No helpers: the calling thread draws every band.
    }
    for (int t = 1;
         t < threads && t < static_cast<int>(bands.size()) && helpers.size() < helpers.capacity();
         ++t) {
        try {
            helpers.emplace_back(work, std::ref(*m_workers[t]));
        } catch (const std::system_error&) {
            break;  // the threads there are take the bands left
        }
    }
    // The calling thread's error stays its own: the bands' errors are told through failCode.
    const unsigned long before = Error::GetError();
    work(*m_workers[0]);
    for (std::thread& helper : helpers) helper.join();
    for (int t = 0; t < threads; ++t) m_workers[t]->drawing.SetSharedObjects(nullptr);
    Error::SetError(before);

    *drawn = std::all_of(bands.begin(), bands.end(), [](const Band& b) { return b.drawn; });
    bool whole = true;
    if (*drawn) {
        writeBack([&] {
            uint8_t* into = cairo_image_surface_get_data(target->surface);
            for (const Band& band : bands)
                std::memcpy(into + band.top * rowBytes, band.memory + band.top * rowBytes,
                            rowBytes * (band.bottom - band.top));
            cairo_surface_mark_dirty(target->surface);
        });
        for (const Band& band : bands) {
            whole = whole && band.whole;
            if (band.failIndex > *failIndex) {
                *failIndex = band.failIndex;
                *failCode = band.failCode;
            }
        }
    } else {
        ENGINE_LOG("BandedRedraw: no memory for the bands, drawn one object after the other");
    }
    for (Band& band : bands) {
        DeleteCanvasBitmap(band.scratch);
        // Kept mapped: its pages are the system's again should it need them, else reused as
        // they are.
        if (band.memory) madvise(band.memory, m_scratchBytes, MADV_FREE);
    }
    return whole;
}

}  // namespace Orvi
