#include "Canvas/CanvasLayer/CanvasLayer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "Background/Background.h"
#include "Canvas/CanvasLayer/CacheSeal.h"
#include "Canvas/CanvasLayer/CanvasEraser.h"
#include "Canvas/PixelOver/PixelOver.h"
#include "Util/EngineLog.h"
#include "Util/EngineMath.h"
#include "Util/OrviEngineUtil.h"
#include "Util/WorkerJob.h"
#include "_FaultPoint/FaultPoint.h"
#include "orvi/Bitmap.h"
#include "orvi/ByteReader.h"
#include "orvi/Handle.h"
#include "orvi/ObjectStroke.h"
#include "orvi/PageDoc.h"
#include "orvi/PenEvent.h"
#include "orvi/String.h"
#include "tovric/TovricFile.h"

namespace Orvi {

namespace {

constexpr FailSite kFail{"[OrviSDK-engine] CanvasLayer: ", kEngineLogVerbosity};

// Counts the changes of every layer's pixels: a store whose page facts were read before its
// layer's last change does not clean the layer.
std::atomic<uint64_t> g_layerChanges{0};

constexpr const char* kImageNameFormat = "%s/bitmap_%04d.bin";
constexpr const char* kEditTimeNameFormat = "%s/CACHE_EDIT_TIME.bin";
constexpr const char* kEditTimeName = "CACHE_EDIT_TIME.bin";
// A store writes each file under its name plus this suffix and renames it into place.
constexpr const char* kStoreSuffix = ".tmp";
constexpr size_t kEditTimeBytes = 8;
// The edit-time file: the time, then its seal (CacheSeal.h).
constexpr size_t kStampBytes = kEditTimeBytes + kSealBytes;

// Bounds of a cache picture file of a W x H layer: two chunks, each a 32-bit size and its bytes.
// The stream header is a few dozen bytes; a picture never needs twice its raw pixels.
constexpr int64_t kMaxHeaderChunk = 64 * 1024;
int64_t MaxPictureChunk(int width, int height) {
    return int64_t{width} * height * 4 * 2 + 1024 * 1024;
}

// ORVI_BODY_OR for the operations without a result.
#define LAYER_BODY_OR_RETURN()                 \
    do {                                       \
        if (!m_impl) {                         \
            ORVI_FAIL(kFail, E_INVALID_STATE); \
            return;                            \
        }                                      \
    } while (0)

#define LAYER_ENTRY(name) ENGINE_LOG("CanvasLayer %s", "Orvi::CanvasLayer::" name)

RectF Truncated(const RectF& r) {
    return {std::trunc(r.left), std::trunc(r.top), std::trunc(r.right), std::trunc(r.bottom)};
}

// A copy at scale 1 between whole-pixel areas straight through the pixels: rows copied for a
// replace, source-over four pixels at a time for a blend (pixman's arithmetic, without its
// set-up).
// False when the source area leaves the source, so that cairo draws it (transparent there).
bool CopyWholePixels(CanvasBitmap* target, cairo_surface_t* source, const RectF& from,
                     const RectF& to, bool replace) {
    if (cairo_surface_get_type(source) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(source) != CAIRO_FORMAT_ARGB32)
        return false;
    const int srcW = cairo_image_surface_get_width(source);
    const int srcH = cairo_image_surface_get_height(source);
    if (from.left < 0 || from.top < 0 || from.right > srcW || from.bottom > srcH) return false;
    // The destination cut to the target, the source area cut with it.
    const int dl = std::max(0, static_cast<int>(to.left));
    const int dt = std::max(0, static_cast<int>(to.top));
    const int dr = std::min(target->GetWidth(), static_cast<int>(to.right));
    const int db = std::min(target->GetHeight(), static_cast<int>(to.bottom));
    if (dr <= dl || db <= dt) return true;
    const int sl = static_cast<int>(from.left) + (dl - static_cast<int>(to.left));
    const int st = static_cast<int>(from.top) + (dt - static_cast<int>(to.top));
    const int w = dr - dl, h = db - dt;
    uint8_t* srcPixels = cairo_image_surface_get_data(source);
    const int srcStride = cairo_image_surface_get_stride(source);
    uint8_t* dstPixels = target->Lock();
    const int dstStride = target->GetWidth() * 4;
    if (!srcPixels || !dstPixels) return false;
    cairo_surface_flush(target->surface);
    if (replace) {
        for (int y = 0; y < h; ++y)
            std::memmove(dstPixels + static_cast<size_t>(dt + y) * dstStride + size_t(dl) * 4,
                         srcPixels + static_cast<size_t>(st + y) * srcStride + size_t(sl) * 4,
                         static_cast<size_t>(w) * 4);
    } else {
        BlendOver(dstPixels + static_cast<size_t>(dt) * dstStride + size_t(dl) * 4, dstStride,
                  srcPixels + static_cast<size_t>(st) * srcStride + size_t(sl) * 4, srcStride, w,
                  h);
    }
    cairo_surface_mark_dirty(target->surface);
    return true;
}

// True when every pixel of the bitmap within the area (grown by the scaling filter's reach) is
// clear.
bool IsClearWithin(CanvasBitmap* bitmap, const RectF& area) {
    cairo_surface_flush(bitmap->surface);
    return IsClearArea(bitmap->GetBuffer(), static_cast<size_t>(bitmap->GetRowBytes()),
                       bitmap->GetWidth(), bitmap->GetHeight(), area.left, area.top, area.right,
                       area.bottom);
}

// Draws the source area of a surface onto the destination area of a canvas, scaled to fit,
// replacing the pixels there (alpha included) or blending over them. A copy at scale 1 between
// whole-pixel positions is exact; scaled draws are filtered.
void DrawArea(CanvasBitmap* target, cairo_surface_t* source, const RectF& from, const RectF& to,
              bool replace) {
    const double sw = double{from.right} - from.left, sh = double{from.bottom} - from.top;
    const double dw = double{to.right} - to.left, dh = double{to.bottom} - to.top;
    if (!(sw > 0 && sh > 0 && dw > 0 && dh > 0)) return;
    const bool unscaled = sw == dw && sh == dh;
    cairo_surface_flush(source);
    if (unscaled && IsWhole(from.left) && IsWhole(from.top) && IsWhole(to.left) &&
        IsWhole(to.top) && IsWhole(from.right) && IsWhole(from.bottom) &&
        CopyWholePixels(target, source, from, to, replace))
        return;
    if (!target->CheckCanvas() && !target->canvas) return;
    cairo_t* cr = target->canvas;
    cairo_surface_mark_dirty(target->surface);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_reset_clip(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, to.left, to.top, dw, dh);
    cairo_clip(cr);
    cairo_translate(cr, to.left, to.top);
    if (!unscaled) cairo_scale(cr, dw / sw, dh / sh);
    cairo_set_source_surface(cr, source, -double{from.left}, -double{from.top});
    const bool exact =
        unscaled && IsWhole(to.left - double{from.left}) && IsWhole(to.top - double{from.top});
    cairo_pattern_set_filter(cairo_get_source(cr),
                             exact ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    cairo_set_operator(cr, replace ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_flush(target->surface);
    target->CheckCanvas();
}

// Buffers of cache reads, kept for the next reads: a fresh buffer of a large picture costs more
// to fault in and clear than reading the file into it. A buffer is kept with its size, so that
// a read of up to that size neither allocates nor clears anything; at most a few are kept, each
// of at most kMaxKeptReadBytes.
constexpr size_t kKeptReadBuffers = 4;
constexpr size_t kMaxKeptReadBytes = size_t{16} << 20;

struct KeptReadBuffers {
    std::mutex lock;
    std::vector<std::vector<uint8_t>> kept;
};

KeptReadBuffers& ReadBuffers() {
    static KeptReadBuffers* buffers = new KeptReadBuffers;  // lives for the process
    return *buffers;
}

// A read buffer, taken from the kept ones for a read of a known size and given back to them when
// it goes out of scope.
class ReadBuffer {
public:
    ReadBuffer() = default;
    // Takes the smallest kept buffer that holds size bytes (else the largest) when this one has
    // none yet.
    void Fit(size_t size) {
        if (m_bytes.capacity() != 0) return;
        KeptReadBuffers& b = ReadBuffers();
        std::lock_guard<std::mutex> guard(b.lock);
        auto best = b.kept.end();
        for (auto it = b.kept.begin(); it != b.kept.end(); ++it) {
            if (best == b.kept.end()) {
                best = it;
                continue;
            }
            const size_t have = it->capacity(), had = best->capacity();
            const bool better = have >= size ? had < size || have < had : had < size && have > had;
            if (better) best = it;
        }
        if (best == b.kept.end()) return;
        m_bytes.swap(*best);
        b.kept.erase(best);
    }
    ~ReadBuffer() {
        if (m_bytes.capacity() == 0 || m_bytes.capacity() > kMaxKeptReadBytes) return;
        KeptReadBuffers& b = ReadBuffers();
        std::lock_guard<std::mutex> guard(b.lock);
        if (b.kept.size() >= kKeptReadBuffers) return;
        try {
            b.kept.push_back(std::move(m_bytes));
        } catch (...) {
            // Not kept: freed as the buffer goes.
        }
    }
    ReadBuffer(const ReadBuffer&) = delete;
    ReadBuffer& operator=(const ReadBuffer&) = delete;

    std::vector<uint8_t>& bytes() { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// A file read whole, refused when it is larger than limit bytes. Only a regular file is read:
// anything else (a pipe, a device) is refused without waiting on it. With kept (whose bytes out
// names), a kept buffer that fits the file is read into.
enum class FileRead { kOk, kCannotOpen, kTooLarge, kNoMemory, kShort };
FileRead ReadWholeFile(const char* path, int64_t limit, std::vector<uint8_t>* out,
                       ReadBuffer* kept = nullptr) {
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return FileRead::kCannotOpen;
    struct CloseFd {
        int fd;
        ~CloseFd() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return FileRead::kCannotOpen;
    if (st.st_size > limit) return FileRead::kTooLarge;
    if (kept) kept->Fit(static_cast<size_t>(st.st_size));
    try {
        out->resize(static_cast<size_t>(st.st_size));
    } catch (const std::bad_alloc&) {
        return FileRead::kNoMemory;
    }
    size_t got = 0;
    while (got < out->size()) {
        const ssize_t n = ::read(fd, out->data() + got, out->size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return FileRead::kShort;
        got += static_cast<size_t>(n);
    }
    // A file that grew meanwhile is not the file measured.
    uint8_t extra;
    if (::read(fd, &extra, 1) != 0) return FileRead::kShort;
    return FileRead::kOk;
}

// Writes all bytes to a new file; errno tells why it failed.
bool WriteNewFile(const char* path, const uint8_t* data, size_t size, const char** failedStep) {
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        *failedStep = "open";
        return false;
    }
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int saved = n < 0 ? errno : EIO;
            ::close(fd);
            errno = saved;
            *failedStep = "write";
            return false;
        }
        done += static_cast<size_t>(n);
    }
    if (::close(fd) != 0) {
        *failedStep = "write";
        return false;
    }
    return true;
}

// A name of the cache's own: a picture ("bitmap_" four or more digits ".bin"), the edit time, or
// either with the store suffix.
bool IsCacheFileName(std::string name) {
    const size_t suffix = std::strlen(kStoreSuffix);
    if (name.size() > suffix && name.compare(name.size() - suffix, suffix, kStoreSuffix) == 0)
        name.resize(name.size() - suffix);
    if (name == kEditTimeName) return true;
    const std::string head = "bitmap_", tail = ".bin";
    if (name.size() < head.size() + 4 + tail.size() || name.compare(0, head.size(), head) != 0 ||
        name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    const std::string digits = name.substr(head.size(), name.size() - head.size() - tail.size());
    // sprintf's "%04d" of a negative number: a minus sign, then at least three digits.
    const size_t first = digits[0] == '-' ? 1 : 0;
    if (digits.size() - first < (first ? 3u : 4u)) return false;
    return std::all_of(digits.begin() + first, digits.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// The eraser follows an event's batched samples and leaves its current point to the next event,
// but the kept stroke takes every sample and then the current point, and a redraw erases along
// them all. So an event with samples reaches the eraser as a copy (in page coordinates) whose
// samples end with its current point: the gesture erases what its redraw erases. False when the
// event has no samples or the copy cannot be built; the event itself is then used.
bool WithCurrentSampled(const PenEvent& event, PenEvent* copy) {
    const int n = event.getHistorySize();
    if (n <= 0) return false;
    const float x = event.getX(), y = event.getY();
    if (!copy->Construct(event.getAction(), event.getToolType(), event.getDownTime(),
                         event.getEventTime(), x, y, x, y, event.getPressure(), 0, 0))
        return false;
    for (int i = 0; i < n; ++i)
        copy->addBatch(event.getHistoricalEventTime(i), event.getHistoricalX(i),
                       event.getHistoricalY(i), event.getHistoricalPressure(i), 0, 0);
    copy->addBatch(event.getEventTime(), x, y, event.getPressure(), 0, 0);
    return true;
}

}  // namespace

struct CanvasLayerBody {
    ~CanvasLayerBody() {
        if (stroke && stroke->GetAttachedHandle() == 0) delete stroke;
        DeleteCanvasBitmap(bitmap);
    }

    CanvasBitmap* bitmap = nullptr;
    RectF screen;
    Background background;
    CanvasEraser eraser;
    bool dirty = false;
    uint64_t changed = 0;  // the change count when its pixels last changed
    // The pixels are the bound page's: drawn from its objects or its valid cache, and edited
    // since. Only such a layer is ever stored as the page's cache.
    bool drawnFromPage = false;
    PageDoc* page = nullptr;
    int id = 0;
    String pageFilePath;
    String* eraserName = nullptr;
    ObjectStroke* stroke = nullptr;
    RectF strokeRect;
    int width = 0, height = 0;
    float deltaX = 0, deltaY = 0;
    float zoom = 1.0f;

    // The load that runs for the layer: the codec's token of its read once the read has begun
    // (0 before), and a cancel that came before the token did. Written by the loading thread
    // and read by a cancelling one, always under the lock.
    std::mutex loadLock;
    bool loading = false;
    intptr_t loadToken = 0;
    bool cancelRequested = false;
};

CanvasLayer::CanvasLayer() = default;
CanvasLayer::~CanvasLayer() = default;

bool CanvasLayer::Construct() {
    LAYER_ENTRY("Construct");
    if (!ORVI_CONSTRUCT_BODY(m_impl, kFail)) return false;
    CanvasLayerBody& m = *m_impl;
    if (!m.pageFilePath.Construct() || !m.background.Construct() ||
        !m.eraser.Construct(&m.background)) {
        m_impl.reset();
        return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    }
    return true;
}

void CanvasLayer::SetEraserName(String* name) {
    LAYER_BODY_OR_RETURN();
    m_impl->eraserName = name;
}

void CanvasLayer::SetEraserSize(int size) {
    LAYER_BODY_OR_RETURN();
    m_impl->eraser.SetSize(static_cast<float>(std::max(size, 2)));
}

int CanvasLayer::GetEraserSize() {
    ORVI_BODY_OR(0, kFail);
    return static_cast<int>(m_impl->eraser.GetSize());
}

bool CanvasLayer::SetBitmap(const Bitmap* bitmap, bool paint) {
    LAYER_ENTRY("SetBitmap");
    ORVI_BODY_OR(false, kFail);
    CanvasLayerBody& m = *m_impl;
    DeleteCanvasBitmap(m.bitmap);
    m.bitmap = nullptr;
    m.screen = RectF{};
    m.width = m.height = 0;
    m.dirty = false;
    m.drawnFromPage = false;
    if (!bitmap) {
        ENGINE_LOG("SetBitmap bitmap is null");
        m.eraser.SetBitmap(nullptr);
        return true;
    }
    const int w = bitmap->GetWidth(), h = bitmap->GetHeight();
    if (bitmap->GetFormat() != Bitmap::FORMAT_ARGB32 || bitmap->GetRowBytes() != w * 4 ||
        !bitmap->GetBuffer()) {
        m.eraser.SetBitmap(nullptr);
        return ORVI_FAIL(kFail, E_INVALID_ARG, "SetBitmap: %d x %d, rows %d bytes apart", w, h,
                         bitmap->GetRowBytes());
    }
    // The layer draws into the caller's pixels; they are never copied.
    m.bitmap = GetCanvasBitmap(w, h, const_cast<uint8_t*>(bitmap->GetBuffer()));
    if (!m.bitmap) {
        m.eraser.SetBitmap(nullptr);
        return ORVI_FAIL(kFail, E_OUT_OF_MEMORY, "SetBitmap: %d x %d", w, h);
    }
    m.width = w;
    m.height = h;
    m.screen = RectF{0, 0, static_cast<float>(w), static_cast<float>(h)};
    m.eraser.SetBitmap(m.bitmap);
    m.background.SetCanvasSize(w, h);
    if (paint) ClearAll();
    return true;
}

CanvasBitmap* CanvasLayer::GetBitmap() {
    ORVI_BODY_OR(nullptr, kFail);
    return m_impl->bitmap;
}

void CanvasLayer::SetId(int id) {
    LAYER_BODY_OR_RETURN();
    m_impl->id = id;
}

int CanvasLayer::GetId() {
    ORVI_BODY_OR(-1, kFail);
    return m_impl->id;
}

void CanvasLayer::SetPageFilePath(const String* path) {
    LAYER_ENTRY("SetPageFilePath");
    LAYER_BODY_OR_RETURN();
    if (path) m_impl->pageFilePath.Set(path);
}

void CanvasLayer::SetDeltaPosition(float x, float y) {
    LAYER_BODY_OR_RETURN();
    m_impl->deltaX = x;
    m_impl->deltaY = y;
}

void CanvasLayer::SetZoomRatio(float ratio) {
    LAYER_BODY_OR_RETURN();
    m_impl->zoom = ratio;
}

void CanvasLayer::SetDirty(bool dirty) {
    LAYER_BODY_OR_RETURN();
    m_impl->dirty = dirty;
    if (dirty) m_impl->changed = ++g_layerChanges;
}

void CanvasLayer::MarkUnstored() {
    LAYER_BODY_OR_RETURN();
    m_impl->dirty = true;
}

uint64_t CanvasLayer::ChangesSoFar() {
    return g_layerChanges.load();
}

bool CanvasLayer::IsCanvasDirty() {
    ORVI_BODY_OR(false, kFail);
    return m_impl->dirty;
}

void CanvasLayer::SetDrawnFromPage(bool drawn) {
    LAYER_BODY_OR_RETURN();
    m_impl->drawnFromPage = drawn;
}

bool CanvasLayer::IsDrawnFromPage() {
    ORVI_BODY_OR(false, kFail);
    return m_impl->drawnFromPage;
}

// ---- Drawing

void CanvasLayer::ClearAll() {
    LAYER_ENTRY("ClearAll");
    LAYER_BODY_OR_RETURN();
    // The background alone: no page's drawing until the caller has drawn the page.
    m_impl->drawnFromPage = false;
    if (m_impl->bitmap) m_impl->background.GetPageScreen(m_impl->bitmap, 0);
}

void CanvasLayer::MergeCanvasLayer(const CanvasBitmap* source, const RectF* sourceRect,
                                   const RectF* destRect, bool replace) {
    ENGINE_LOG("%s", "Orvi::CanvasLayer::MergeCanvasLayer");
    LAYER_BODY_OR_RETURN();
    CanvasLayerBody& m = *m_impl;
    if (!m.bitmap || !source || !sourceRect || !destRect) return;
    if (!IsIntersectRectF(destRect, &m.screen)) return;
    m.dirty = true;
    m.changed = ++g_layerChanges;
    DrawArea(m.bitmap, source->surface, Truncated(*sourceRect), Truncated(*destRect), replace);
}

bool CanvasLayer::CropBitmap(CanvasBitmap* target, const RectF* rect, float x, float y, float scale,
                             bool replace) {
    return CropBitmapR(target, rect, x, y, scale, scale, replace);
}

bool CanvasLayer::CropBitmapR(CanvasBitmap* target, const RectF* rect, float x, float y,
                              float scaleX, float scaleY, bool replace) {
    ORVI_BODY_OR(false, kFail);
    CanvasLayerBody& m = *m_impl;
    if (!m.bitmap || !target || !rect || !IsIntersectRectF(rect, &m.screen)) return false;
    RectF from;
    IntersectRectF(&from, rect, &m.screen);
    // Laying clear pixels over the target changes nothing: an empty area (a layer with nothing
    // drawn there) costs one read of its pixels, not a scaled composition of the frame.
    if (!replace && IsClearWithin(m.bitmap, from)) return true;
    RectF to{(from.left - rect->left) * scaleX + x, (from.top - rect->top) * scaleY + y,
             (from.right - rect->left) * scaleX + x, (from.bottom - rect->top) * scaleY + y};
    DrawArea(target, m.bitmap->surface, from, to, replace);
    return true;
}

bool CanvasLayer::StoreBitmapRect(const Rect* rect, const char* path) {
    LAYER_ENTRY("StoreBitmapRect");
    ORVI_BODY_OR(false, kFail);
    CanvasLayerBody& m = *m_impl;
    if (!m.bitmap || !rect || !path) return false;
    if (!(static_cast<float>(rect->left) >= 0 && static_cast<float>(rect->top) >= 0 &&
          static_cast<float>(rect->right) <= m.screen.right &&
          static_cast<float>(rect->bottom) <= m.screen.bottom && rect->right >= rect->left &&
          rect->bottom >= rect->top))
        return false;
    FILE* fp = std::fopen(path, "wb");
    if (!fp) {
        ENGINE_LOG("file open failed: %d %s", errno, path);
        return false;
    }
    ENGINE_LOG("%s line: %d", "Orvi::CanvasLayer::StoreBitmapRect", 881);
    cairo_surface_flush(m.bitmap->surface);
    const size_t rowBytes = static_cast<size_t>(rect->right - rect->left) * 4;
    const size_t stride = static_cast<size_t>(m.width) * 4;
    const uint8_t* pixels = m.bitmap->GetBuffer();
    for (int y = rect->top; y < rect->bottom; ++y) {
        const uint8_t* row = pixels + static_cast<size_t>(y) * stride + size_t(rect->left) * 4;
        if (std::fwrite(row, 1, rowBytes, fp) != rowBytes) {
            ENGINE_LOG("file write failed: %d", errno);
            std::fclose(fp);
            return false;
        }
    }
    ENGINE_LOG("%s line: %d", "Orvi::CanvasLayer::StoreBitmapRect", 894);
    // Every row must have reached the file: a full disk may show only at the flush.
    const int64_t expected = static_cast<int64_t>(rowBytes) * (rect->bottom - rect->top);
    struct stat st {};
    const bool flushed =
        std::fflush(fp) == 0 && ::fstat(::fileno(fp), &st) == 0 && st.st_size == expected;
    const int saved = errno;
    if (std::fclose(fp) != 0 || !flushed) {
        ENGINE_LOG("file write failed: %d", flushed ? errno : saved);
        return false;
    }
    return true;
}

int CanvasLayer::GetColor(float x, float y) {
    ORVI_BODY_OR(0, kFail);
    CanvasLayerBody& m = *m_impl;
    PointF p{x, y};
    AbsolutePoint(&p, m.deltaX, m.deltaY, m.zoom);
    if (!m.bitmap || !ContainsPointF(&m.screen, p.x, p.y)) return 0;
    cairo_surface_flush(m.bitmap->surface);
    uint32_t v;
    std::memcpy(&v,
                m.bitmap->GetBuffer() + static_cast<size_t>(p.y) * m.width * 4 +
                    static_cast<size_t>(p.x) * 4,
                4);
    const uint32_t a = v >> 24;
    if (a == 0) return 0;
    if (a == 255) return static_cast<int>(v);
    uint32_t out = a << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t c = std::min<uint32_t>(255, (((v >> shift) & 0xFF) * 255 + a / 2) / a);
        out |= c << shift;
    }
    return static_cast<int>(out);
}

bool CanvasLayer::IsIntersectScreen(const RectF* rect) {
    ORVI_BODY_OR(false, kFail);
    return rect && IsIntersectRectF(rect, &m_impl->screen);
}

bool CanvasLayer::IsContainScreen(const RectF* rect) {
    ORVI_BODY_OR(false, kFail);
    return rect && ContainsRectF(rect, &m_impl->screen);
}

// ---- Eraser recording

void CanvasLayer::OnTouchEraser(PenEvent* event, RectF* dirtyRect) {
    LAYER_BODY_OR_RETURN();
    CanvasLayerBody& m = *m_impl;
    if (!event || !dirtyRect) return;
    const int action = event->getAction();
    if (action == PenEvent::ACTION_DOWN) {
        if (m.stroke && m.stroke->GetAttachedHandle() == 0) delete m.stroke;
        m.stroke = new (std::nothrow) ObjectStroke;
        if (m.stroke && !m.stroke->Construct(m.eraserName)) {
            delete m.stroke;
            m.stroke = nullptr;
        }
        if (!m.stroke) {
            ORVI_FAIL(kFail, E_OUT_OF_MEMORY, "OnTouchEraser: no stroke");
            return;
        }
        m.stroke->SetPenSize(m.eraser.GetSize());
        const int tool = event->getToolType();
        m.stroke->SetToolType(tool >= 0 && tool <= 4 ? static_cast<ObjectStroke::ToolType>(tool)
                                                     : ObjectStroke::TOOL_TYPE_UNKNOWN);
        m.strokeRect = RectF{};
    }
    if (!m.stroke) return;

    // The eraser works in page coordinates.
    const bool zoomed = m.zoom > 0 && std::isfinite(m.zoom);
    event->setScaleRatio(zoomed ? 1.0f / m.zoom : 1.0f);
    event->setDeltaPosition(m.deltaX, m.deltaY);
    *dirtyRect = RectF{};
    m.dirty = true;
    m.changed = ++g_layerChanges;

    PenEvent ending, sampled;
    PenEvent* used = event;
    PenEvent* path = WithCurrentSampled(*event, &sampled) ? &sampled : event;
    switch (action) {
        case PenEvent::ACTION_MOVE:
            m.eraser.MovePen(path, dirtyRect);
            break;
        case PenEvent::ACTION_DOWN:
            m.eraser.StartPen(path, dirtyRect);
            break;
        case PenEvent::ACTION_UP:
            m.eraser.EndPen(path, dirtyRect);
            break;
        case PenEvent::ACTION_CANCEL:
        case PenEvent::ACTION_POINTER_DOWN: {
            // The stroke ends where it last was.
            const int n = m.stroke->GetPointCount();
            if (n > 0) {
                const PointF last = m.stroke->GetPoint()[n - 1];
                const float pressure = m.stroke->GetPressure()[n - 1];
                if (ending.Construct(PenEvent::ACTION_UP, event->getToolType(),
                                     event->getDownTime(), event->getEventTime(), last.x, last.y, 0,
                                     0, pressure, 0, 0)) {
                    used = &ending;
                    m.eraser.EndPen(used, dirtyRect);
                }
            }
            break;
        }
        default:
            break;
    }
    JoinRect(&m.strokeRect, dirtyRect);
    const int32_t time = static_cast<int32_t>(static_cast<uint32_t>(used->getEventTime()));
    for (int i = 0, n = used->getHistorySize(); i < n; ++i)
        m.stroke->AddPoint(PointF{used->getHistoricalX(i), used->getHistoricalY(i)},
                           used->getHistoricalPressure(i), time);
    m.stroke->AddPoint(PointF{used->getX(), used->getY()}, used->getPressure(), time);
    event->setDeltaPosition(0, 0);
    event->setScaleRatio(1.0f);
    ExtendRectF(dirtyRect);
}

bool CanvasLayer::GetStrokeInfo(ObjectBase** stroke, RectF* rect) {
    ORVI_BODY_OR(false, kFail);
    CanvasLayerBody& m = *m_impl;
    if (!m.stroke) return false;
    if (stroke) *stroke = m.stroke;
    if (rect) *rect = m.strokeRect;
    m.stroke = nullptr;
    return true;
}

// ---- Background

bool CanvasLayer::SetBackground(const Bitmap* image, float ratio) {
    LAYER_ENTRY("SetBackground");
    ORVI_BODY_OR(false, kFail);
    return m_impl->background.SetBackground(image, ratio);
}

CanvasBitmap* CanvasLayer::GetBackground() {
    ORVI_BODY_OR(nullptr, kFail);
    return m_impl->background.GetBackground();
}

void CanvasLayer::SetBackgroundColor(int argb) {
    ENGINE_LOG("CanvasLayer %s color=%x", "Orvi::CanvasLayer::SetBackgroundColor",
               static_cast<unsigned>(argb));
    LAYER_BODY_OR_RETURN();
    m_impl->background.SetBackgroundColor(argb);
}

int CanvasLayer::GetBackgroundColor() {
    ORVI_BODY_OR(0, kFail);
    int argb = 0;
    m_impl->background.GetBackgroundColor(&argb);
    return argb;
}

void CanvasLayer::SetBackgroundImageMode(int mode) {
    LAYER_BODY_OR_RETURN();
    m_impl->background.SetBackgroundImageMode(mode);
}

int CanvasLayer::GetBackgroundImageMode() {
    ORVI_BODY_OR(Background::MODE_NONE, kFail);
    return m_impl->background.GetBackgroundImageMode();
}

void CanvasLayer::GetBackgroundScreen(CanvasBitmap* target, int x, int y) {
    LAYER_BODY_OR_RETURN();
    if (target) m_impl->background.GetBackgroundRect(target, x, y);
}

// ---- Screen cache

namespace {

// A cache file's name in the folder (UTF-8); false, with an empty buffer, when it does not fit.
bool FormatInFolder(char* buffer, const char* format, const std::string& folder, int number) {
    const int n =
        std::snprintf(buffer, CanvasLayer::kNameBufferSize, format, folder.c_str(), number);
    if (n < 0 || n >= CanvasLayer::kNameBufferSize) {
        buffer[0] = '\0';
        ENGINE_LOG("CanvasLayer: cache folder too long (%zu bytes)", folder.size());
        return false;
    }
    return true;
}

}  // namespace

bool CanvasLayer::ReadPageFacts(PageDoc* page, const String* pagePath, CachePageFacts* facts) {
    if (!page || !pagePath || !facts) return false;
    String folder;
    if (!folder.Construct() || !page->GetInternalDirectory(&folder)) {
        ENGINE_LOG("CanvasLayer: Failed to get internal directory");
        return false;
    }
    std::string directory;
    if (ToUtf8(&folder, directory) != 0 || !CacheRootOfDirectory(directory, &facts->root))
        return false;
    if (!folder.Append(pagePath) || ToUtf8(&folder, facts->folder) != 0) return false;
    facts->changesSeen = ChangesSoFar();
    facts->edited = page->GetLastEditedTime();
    return true;
}

bool CanvasLayer::FirstPictureName(const CachePageFacts& facts, char* buffer) {
    return buffer && FormatInFolder(buffer, kImageNameFormat, facts.folder, 0);
}

bool CanvasLayer::FormatName(char* buffer, const char* format, int number) {
    if (!m_impl || !buffer || !m_impl->page) return false;
    CanvasLayerBody& m = *m_impl;
    if (!PageDoc::IsExist(m.page)) return ORVI_FAIL(kFail, E_INVALID_STATE);
    String folder;
    if (!folder.Construct() || !m.page->GetInternalDirectory(&folder)) {
        ENGINE_LOG("CanvasLayer: Failed to get internal directory");
        return false;
    }
    std::string utf8;
    if (!folder.Append(&m.pageFilePath) || ToUtf8(&folder, utf8) != 0) return false;
    return FormatInFolder(buffer, format, utf8, number);
}

bool CanvasLayer::GetScreenCacheFileName(int number, char* buffer) {
    return FormatName(buffer, kImageNameFormat, number);
}

bool CanvasLayer::GetScreenCacheEditTimeFileName(char* buffer) {
    return FormatName(buffer, kEditTimeNameFormat, 0);
}

bool CanvasLayer::StoreBitmap(const CanvasBitmap* bitmap) {
    LAYER_ENTRY("StoreBitmap");
    ORVI_BODY_OR(false, kFail);
    if (!bitmap) {
        ENGINE_LOG("StoreBitmap: reject bitmap is null");
        return false;
    }
    CanvasLayerBody& m = *m_impl;
    if (!m.page || !PageDoc::IsExist(m.page)) {
        ENGINE_LOG(m.page ? "StoreBitmap: pageDoc is invalid" : "StoreBitmap: pageDoc is null");
        return false;
    }
    CachePageFacts facts;
    CacheStore store;
    if (!ReadPageFacts(m.page, &m.pageFilePath, &facts) || !PrepareStore(bitmap, facts, &store))
        return false;
    return WriteCacheStore(store);
}

bool CanvasLayer::PrepareStore(const CanvasBitmap* bitmap, const CachePageFacts& facts,
                               CacheStore* store) {
    CanvasLayerBody& m = *m_impl;
    char image[kNameBufferSize], editTime[kNameBufferSize];
    if (!FormatInFolder(image, kImageNameFormat, facts.folder, m.id) ||
        !FormatInFolder(editTime, kEditTimeNameFormat, facts.folder, 0) ||
        std::strlen(image) + std::strlen(kStoreSuffix) >= kNameBufferSize ||
        std::strlen(editTime) + std::strlen(kStoreSuffix) >= kNameBufferSize) {
        ENGINE_LOG("StoreBitmap: name is null");
        return false;
    }
    if (!CacheKeyOf(facts.root, store->key)) {
        ENGINE_LOG("StoreBitmap: no cache key");
        return false;
    }
    store->image = image;
    store->editTime = editTime;
    store->id = m.id;
    // The stamp the facts were read with, before the copy: a page changed after it (or after
    // the copy) no longer matches.
    store->edited = facts.edited;
    // The encoder works on straight colour in place: it gets a copy, so the layer's pixels are
    // never seen in that form and stay exactly as they are.
    store->w = bitmap->GetWidth();
    store->h = bitmap->GetHeight();
    const size_t bytes = static_cast<size_t>(store->w) * store->h * 4;
    store->pixels.reset(new (std::nothrow) uint8_t[bytes]);
    if (!store->pixels)
        return ORVI_FAIL(kFail, E_OUT_OF_MEMORY, "StoreBitmap: %d x %d", store->w, store->h);
    cairo_surface_flush(bitmap->surface);
    std::memcpy(store->pixels.get(), bitmap->GetBuffer(), bytes);
    return true;
}

bool CanvasLayer::WriteCacheStore(CacheStore& store) {
    if (!store.pixels) return false;
    const int w = store.w, h = store.h;
    const int64_t edited = store.edited;
    const uint8_t* key = store.key;
    const char* image = store.image.c_str();
    const char* editTime = store.editTime.c_str();
    const std::string imageTempName = store.image + kStoreSuffix;
    const std::string editTimeTempName = store.editTime + kStoreSuffix;
    const char* imageTemp = imageTempName.c_str();
    const char* editTimeTemp = editTimeTempName.c_str();
    std::unique_ptr<uint8_t[]> pixels = std::move(store.pixels);

    // Until the edit time is back in place the folder holds no valid cache: a store cut short
    // at any point leaves a cache that is refused, never one with other pixels than the layer's.
    struct Temporaries {
        const char* image;
        const char* editTime;
        bool keep = false;
        ~Temporaries() {
            if (keep) return;
            ::unlink(image);
            ::unlink(editTime);
        }
    } temporaries{imageTemp, editTimeTemp};
    if (!Engine::PassFaultPoint("remove-edit-time") ||
        (::unlink(editTime) != 0 && errno != ENOENT)) {
        ENGINE_LOG("StoreBitmap: Cache file remove failed: %d", errno);
        return false;
    }
    intptr_t token = 0;
    if (!Engine::PassFaultPoint("write-image") ||
        !tovric::WriteTovricArgb(imageTemp, pixels.get(), w, h, w * 4, &token)) {
        ENGINE_LOG("StoreBitmap: failed");
        return false;
    }
    pixels.reset();
    // The picture's seal follows its bytes.
    {
        std::vector<uint8_t> written;
        if (ReadWholeFile(imageTemp, 8 + kMaxHeaderChunk + MaxPictureChunk(w, h), &written) !=
            FileRead::kOk) {
            ENGINE_LOG("StoreBitmap: failed");
            return false;
        }
        std::vector<uint8_t> seal(kPictureSealMark, kPictureSealMark + sizeof kPictureSealMark);
        PutLe64(&seal, PictureSeal(key, store.id, edited, written.data(), written.size()));
        const int fd = ::open(imageTemp, O_WRONLY | O_APPEND | O_CLOEXEC);
        const bool sealed =
            fd >= 0 && ::write(fd, seal.data(), seal.size()) == static_cast<ssize_t>(seal.size());
        if (fd >= 0 && ::close(fd) != 0)
            ENGINE_LOG("StoreBitmap: Cache file write failed: %d", errno);
        if (!sealed) {
            ENGINE_LOG("StoreBitmap: Cache file write failed: %d", errno);
            return false;
        }
    }
    std::vector<uint8_t> field;
    PutLe64(&field, static_cast<uint64_t>(edited));
    PutLe64(&field, EditTimeSeal(key, edited));
    const char* failed = "write";
    if (!Engine::PassFaultPoint("write-edit-time") ||
        !WriteNewFile(editTimeTemp, field.data(), field.size(), &failed)) {
        ENGINE_LOG(std::strcmp(failed, "open") == 0 ? "StoreBitmap: Cache file open failed: %d"
                                                    : "StoreBitmap: Cache file write failed: %d",
                   errno);
        return false;
    }
    if (!Engine::PassFaultPoint("rename-image") || ::rename(imageTemp, image) != 0) {
        ENGINE_LOG("StoreBitmap: rename failed: %d", errno);
        return false;
    }
    if (!Engine::PassFaultPoint("rename-edit-time") || ::rename(editTimeTemp, editTime) != 0) {
        ENGINE_LOG("StoreBitmap: rename failed: %d", errno);
        return false;
    }
    temporaries.keep = true;
    Engine::PassFaultPoint("stored");
    ENGINE_LOG("StoreBitmap: Save ScreenCacheEditTimeFile");
    return true;
}

bool CanvasLayer::LoadCache(PageDoc* page, bool load) {
    LAYER_ENTRY("LoadCache");
    ORVI_BODY_OR(false, kFail);
    CanvasLayerBody& m = *m_impl;
    // Pixels drawn for another page are not this page's.
    if (page != m.page) m.drawnFromPage = false;
    m.page = page;
    char name[kNameBufferSize];
    if (!GetScreenCacheEditTimeFileName(name)) {
        ENGINE_LOG("LoadCache: name is null");
        return false;
    }
    std::vector<uint8_t> bytes;
    const FileRead read = ReadWholeFile(name, kStampBytes, &bytes);
    if (read == FileRead::kCannotOpen) {
        ENGINE_LOG("LoadCache: Failed to open cache edit file");
        return false;
    }
    // The time and its seal exactly, or no edit time at all: an empty or cut file validates
    // nothing.
    if (read != FileRead::kOk || bytes.size() != kStampBytes) {
        ENGINE_LOG("LoadCache: cache edit file is not %zu bytes", kStampBytes);
        return false;
    }
    if (!PageDoc::IsExist(page)) return ORVI_FAIL(kFail, E_INVALID_STATE, "LoadCache: page gone");
    int64_t stored = 0;
    ByteReader(bytes.data(), bytes.size()).i64(stored);
    if (stored != page->GetLastEditedTime()) {
        ENGINE_LOG("CanvasLayer: Cache is not valid");
        return false;
    }
    // Written here, with this machine's key: a stamp from anywhere else (a note's archive, say)
    // validates nothing.
    std::string root;
    uint8_t key[kCacheKeyBytes];
    if (!CacheRootOf(page, &root) || !CacheKeyOf(root, key) ||
        GetLe64(bytes.data() + kEditTimeBytes) != EditTimeSeal(key, stored)) {
        ENGINE_LOG("CanvasLayer: Cache is not valid (not sealed here)");
        return false;
    }
    m.dirty = false;
    if (!load) return true;
    if (!LoadCacheBitmap(m.bitmap)) return false;
    m.drawnFromPage = true;
    return true;
}

bool CanvasLayer::LoadBitmap() {
    ORVI_BODY_OR(false, kFail);
    return DecodeInto(m_impl->bitmap, "LoadBitmap");
}

bool CanvasLayer::LoadBitmap(CanvasBitmap* bitmap) {
    ORVI_BODY_OR(false, kFail);
    return DecodeInto(bitmap, "LoadBitmap");
}

bool CanvasLayer::LoadCacheBitmap(CanvasBitmap* bitmap) {
    ORVI_BODY_OR(false, kFail);
    return DecodeInto(bitmap, "LoadCacheBitmap");
}

namespace {

// The seal of a cache picture's bytes, worked out on a kept worker while the codec decodes them
// (the bytes stay alive and unchanged until it ends): SipHash over a whole picture costs about a
// fifth of its decoding.
class PictureSealCheck {
public:
    PictureSealCheck() = default;
    PictureSealCheck(const PictureSealCheck&) = delete;
    PictureSealCheck& operator=(const PictureSealCheck&) = delete;
    ~PictureSealCheck() { m_sealing.Wait(false); }

    void Start(const uint8_t* key, int id, int64_t edited, const uint8_t* bytes, size_t size,
               uint64_t stored) {
        std::array<uint8_t, kCacheKeyBytes> k;
        std::memcpy(k.data(), key, k.size());
        auto matches = [k, id, edited, bytes, size, stored] {
            return PictureSeal(k.data(), id, edited, bytes, size) == stored;
        };
        if (!m_sealing.Start([this, matches] { m_matches = matches(); })) {
            // No worker to take it: worked out here.
            m_matches = matches();
            m_known = true;
        }
    }
    bool Matches() {
        if (!m_known) {
            // Without help: the layer's pull, which waits for this, ends the layer's load.
            m_sealing.Wait(false);
            m_known = true;
        }
        return m_matches;
    }

private:
    WorkerJob m_sealing;
    bool m_known = false;
    bool m_matches = false;
};

struct CacheRead {
    CanvasLayerBody* layer;
    PictureSealCheck* seal;
    const CanvasLayer::CacheReadFacts* facts;
};

// Publishes a cache read's token to its layer once the codec hands it out, before anything is
// decoded, so that a cancel from another thread reaches the read (or, having come earlier,
// stops it there).
bool PublishLoadToken(void* context, intptr_t token) {
    const auto* read = static_cast<CacheRead*>(context);
    // The caller's own stop is asked first, outside the layer's lock (its cancel takes that lock
    // under its own).
    const bool stopped = read->facts->stop && read->facts->stop(read->facts->stopContext);
    std::lock_guard<std::mutex> lock(read->layer->loadLock);
    read->layer->loadToken = token;
    return !stopped && !read->layer->cancelRequested;
}

// Lets the codec write the decoded picture only when its file's seal matched.
bool SealMatched(void* context) {
    auto* read = static_cast<CacheRead*>(context);
    if (!read->seal->Matches()) return false;
    return !read->facts->accept || read->facts->accept(read->facts->acceptContext);
}

}  // namespace

static_assert(sizeof(CanvasLayer::CacheReadFacts::key) == kCacheKeyBytes);

void CanvasLayer::ReadCacheFacts(CacheReadFacts* facts) {
    *facts = CacheReadFacts{};
    if (!m_impl) return;
    CanvasLayerBody& m = *m_impl;
    facts->id = m.id;
    facts->named = GetScreenCacheFileName(m.id, facts->name);
    if (!facts->named || !PageDoc::IsExist(m.page)) return;
    std::string root;
    facts->sealed = CacheRootOf(m.page, &root) && CacheKeyOf(root, facts->key);
    if (facts->sealed) facts->edited = m.page->GetLastEditedTime();
}

bool CanvasLayer::ReadCacheFactsOf(PageDoc* page, const String* pagePath,
                                   const std::vector<int>& ids,
                                   std::vector<CacheReadFacts>* facts) {
    facts->assign(ids.size(), CacheReadFacts{});
    CachePageFacts pageFacts;
    char editTime[kNameBufferSize];
    uint8_t key[sizeof CacheReadFacts::key];
    if (!PageDoc::IsExist(page) || !ReadPageFacts(page, pagePath, &pageFacts) ||
        !FormatInFolder(editTime, kEditTimeNameFormat, pageFacts.folder, 0) ||
        !CacheKeyOf(pageFacts.root, key))
        return false;
    for (size_t i = 0; i < ids.size(); ++i) {
        CacheReadFacts& f = (*facts)[i];
        if (!FormatInFolder(f.name, kImageNameFormat, pageFacts.folder, ids[i])) return false;
        f.id = ids[i];
        f.named = true;
        f.sealed = true;
        f.edited = pageFacts.edited;
        std::memcpy(f.key, key, sizeof key);
    }
    std::vector<uint8_t> bytes;
    if (ReadWholeFile(editTime, kStampBytes, &bytes) != FileRead::kOk ||
        bytes.size() != kStampBytes)
        return false;
    int64_t stored = 0;
    ByteReader(bytes.data(), bytes.size()).i64(stored);
    return stored == pageFacts.edited &&
           GetLe64(bytes.data() + kEditTimeBytes) == EditTimeSeal(key, stored);
}

bool CanvasLayer::SameCacheFacts(const CacheReadFacts& a, const CacheReadFacts& b) {
    return a.named && b.named && a.sealed && b.sealed && a.id == b.id && a.edited == b.edited &&
           std::strcmp(a.name, b.name) == 0 && std::memcmp(a.key, b.key, sizeof a.key) == 0;
}

bool CanvasLayer::DecodeInto(CanvasBitmap* bitmap, const char* logName) {
    if (!bitmap) {
        ENGINE_LOG("%s: reject bitmap is null", logName);
        return false;
    }
    CacheReadFacts facts;
    ReadCacheFacts(&facts);
    return DecodeCache(facts, bitmap, logName);
}

bool CanvasLayer::DecodeCache(const CacheReadFacts& facts, CanvasBitmap* bitmap,
                              const char* logName) {
    ENGINE_LOG("CanvasLayer %s", "Orvi::CanvasLayer::LoadBitmapW");
    ORVI_BODY_OR(false, kFail);
    CanvasLayerBody& m = *m_impl;
    if (!bitmap) {
        ENGINE_LOG("%s: reject bitmap is null", logName);
        return false;
    }
    if (!facts.named) {
        ENGINE_LOG("%s: name is null", logName);
        return false;
    }
    const int w = bitmap->GetWidth(), h = bitmap->GetHeight();

    // The file is outside input: its two chunks must fill it exactly and stay within what a
    // picture of this size can need, before anything is decoded.
    ReadBuffer buffer;
    std::vector<uint8_t>& bytes = buffer.bytes();
    const FileRead read = ReadWholeFile(
        facts.name, 8 + kMaxHeaderChunk + MaxPictureChunk(w, h) + int64_t{kPictureSealBytes},
        &bytes, &buffer);
    if (read == FileRead::kCannotOpen)
        return ORVI_FAIL_MESSAGE(kFail, E_FILE_CAN_NOT_OPEN, "%s: failed", logName);
    if (read == FileRead::kNoMemory)
        return ORVI_FAIL_MESSAGE(kFail, E_OUT_OF_MEMORY, "%s: failed", logName);
    // The picture's bytes must be the ones stored here for the page as it is now: a damaged or
    // foreign file is refused, and the caller draws the page instead. Their seal is worked out
    // while they decode, and the bitmap is written only when it matched.
    const bool marked = read == FileRead::kOk && bytes.size() > kPictureSealBytes &&
                        std::memcmp(bytes.data() + bytes.size() - kPictureSealBytes,
                                    kPictureSealMark, sizeof kPictureSealMark) == 0 &&
                        facts.sealed;
    auto refused = [logName] {
        return ORVI_FAIL_MESSAGE(kFail, E_UNKNOWN, "%s: failed (the seal does not match)", logName);
    };
    if (!marked) return refused();
    const size_t pictureBytes = bytes.size() - kPictureSealBytes;
    PictureSealCheck seal;
    seal.Start(facts.key, facts.id, facts.edited, bytes.data(), pictureBytes,
               GetLe64(bytes.data() + bytes.size() - kSealBytes));
    ByteReader r(bytes.data(), pictureBytes);
    uint32_t headerSize = 0, pictureSize = 0;
    const bool framed = r.u32(headerSize) && headerSize > 0 && headerSize <= kMaxHeaderChunk &&
                        r.skip(headerSize) && r.u32(pictureSize) && pictureSize > 0 &&
                        pictureSize <= MaxPictureChunk(w, h) && r.remaining() == pictureSize;
    if (!framed && !seal.Matches()) return refused();
    if (!framed)
        return ORVI_FAIL_MESSAGE(kFail, E_UNKNOWN, "%s: failed (chunks do not fit the file)",
                                 logName);

    // Decoded in place from the file's bytes, straight into the bitmap: the codec writes the
    // bitmap only once the whole picture is decoded, so a failed load leaves it as it was.
    {
        std::lock_guard<std::mutex> lock(m.loadLock);
        m.loading = true;
        m.loadToken = 0;
        m.cancelRequested = false;
    }
    cairo_surface_flush(bitmap->surface);
    tovric::TovricFileStatus status;
    intptr_t token = 0;
    CacheRead context{&m, &seal, &facts};
    const bool ok =
        tovric::ReadTovricArgbBuffer(bytes.data(), pictureBytes, bitmap->Lock(), w, h, &token,
                                     &status, PublishLoadToken, &context, SealMatched);
    {
        std::lock_guard<std::mutex> lock(m.loadLock);
        m.loading = false;
        m.loadToken = 0;
        m.cancelRequested = false;
    }
    if (!ok) {
        if (!seal.Matches()) return refused();
        const uint32_t code =
            status.error ? static_cast<uint32_t>(status.error) : ErrorCodes::E_UNKNOWN;
        return ORVI_FAIL_MESSAGE(kFail, code, "%s: failed (%s)", logName, status.step);
    }
    cairo_surface_mark_dirty(bitmap->surface);
    return true;
}

bool CanvasLayer::FlushUnstoredBitmap() {
    ORVI_BODY_OR(false, kFail);
    CanvasLayerBody& m = *m_impl;
    if (!m.dirty) return false;
    // Pixels that are not the page's drawing (another page's, a cleared layer with strokes over
    // it, strokes that could not be drawn) never become the page's cache: they stay unstored,
    // and the page is drawn from its objects when it is shown next.
    if (!m.drawnFromPage) {
        ENGINE_LOG("FlushUnstoredBitmap: the layer is not the page's drawing, not stored");
        return false;
    }
    ENGINE_LOG("FlushUnstoredBitmap >> StoreBitmap");
    // A store that failed keeps the layer dirty: the next save tries again.
    if (!StoreBitmap(m.bitmap)) return false;
    m.dirty = false;
    return true;
}

static_assert(sizeof(CanvasLayer::CacheStore::key) == kCacheKeyBytes);

bool CanvasLayer::TakeCacheStore(CacheStore* store, const CachePageFacts& facts) {
    if (!m_impl || !store) return false;
    CanvasLayerBody& m = *m_impl;
    if (!m.dirty || !m.bitmap) return false;
    if (!m.drawnFromPage) {
        ENGINE_LOG("FlushUnstoredBitmap: the layer is not the page's drawing, not stored");
        return false;
    }
    // Pixels changed after the facts were read may belong to a later edit than their stamp:
    // the layer stays dirty, and the store that the next save asks for writes it.
    if (m.changed > facts.changesSeen) {
        ENGINE_LOG("FlushUnstoredBitmap: changed since the store was asked for, not stored");
        return false;
    }
    ENGINE_LOG("FlushUnstoredBitmap >> StoreBitmap");
    if (!PrepareStore(m.bitmap, facts, store)) return false;
    m.dirty = false;
    return true;
}

void CanvasLayer::RemoveAllCache() {
    LAYER_ENTRY("RemoveAllCache");
    LAYER_BODY_OR_RETURN();
    CanvasLayerBody& m = *m_impl;
    if (!m.page) return;
    char name[kNameBufferSize];
    if (!GetScreenCacheEditTimeFileName(name)) {
        if (PageDoc::IsExist(m.page)) ENGINE_LOG("SetPageDoc: Failed to get internal directory");
        return;
    }
    const std::filesystem::path folder = std::filesystem::path(name).parent_path();
    m.page->LockCache();
    std::error_code ec;
    // Only the cache's own names: the folder may hold other files (the history of undo
    // pictures is a subfolder and stays).
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const auto type = it->symlink_status(ec).type();
        if (ec) break;
        if (type != std::filesystem::file_type::regular &&
            type != std::filesystem::file_type::symlink)
            continue;
        if (IsCacheFileName(it->path().filename().string())) ::unlink(it->path().c_str());
    }
    m.page->UnlockCache();
}

bool CanvasLayer::CancelLoadBitmap() {
    LAYER_ENTRY("CancelLoadBitmap");
    ORVI_BODY_OR(false, kFail);
    CanvasLayerBody& m = *m_impl;
    std::lock_guard<std::mutex> lock(m.loadLock);
    if (!m.loading) return true;
    if (m.loadToken)
        tovric::CancelTovricArgb(m.loadToken);
    else
        m.cancelRequested = true;
    return true;
}

}  // namespace Orvi
