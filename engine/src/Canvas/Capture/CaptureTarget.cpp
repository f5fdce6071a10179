/*
 * Copies the top-left area of a caller's bitmap into a canvas bitmap of its own, which is drawn
 * into and copied back on Commit. m_area doubles as the validity flag: it stays null after a
 * refusal or a failed allocation, and Clear and Commit then do nothing. The caller's bitmap is
 * held by a bare pointer and must outlive the last Commit.
 */
#include "Canvas/Capture/CaptureTarget.h"

#include <cstring>

#include "Util/EngineLog.h"
#include "orvi/Bitmap.h"

namespace Orvi {

namespace {

constexpr FailSite kFail{"[OrviSDK-engine] Capture: ", kEngineLogVerbosity};

}  // namespace

CaptureTarget::CaptureTarget(Bitmap* bitmap, int width, int height) : m_bitmap(bitmap) {
    if (!bitmap || bitmap->GetFormat() != Bitmap::FORMAT_ARGB32 || !bitmap->GetBuffer()) {
        ORVI_FAIL(kFail, E_INVALID_ARG, "target bitmap is not a 32-bit bitmap with pixels");
        return;
    }
    const int bw = bitmap->GetWidth(), bh = bitmap->GetHeight();
    // Compared in 64 bits so that a large width cannot overflow: 100 pixels need rows of at least
    // 400 bytes. A negative row length fails too, so the cast to size_t below keeps its value.
    if (bw < 1 || bh < 1 || static_cast<int64_t>(bitmap->GetRowBytes()) < int64_t{bw} * 4) {
        ORVI_FAIL(kFail, E_INVALID_ARG, "target bitmap %d x %d with rows of %d bytes", bw, bh,
                  bitmap->GetRowBytes());
        return;
    }
    if (width < 1 || height < 1 || width > bw || height > bh) {
        ORVI_FAIL(kFail, E_INVALID_ARG, "area %d x %d on a bitmap of %d x %d", width, height, bw,
                  bh);
        return;
    }
    m_area = GetCanvasBitmap(width, height, nullptr);
    if (!m_area) return;
    // The area starts as the caller's pixels: what the drawing does not reach stays as it was.
    const size_t stride = static_cast<size_t>(bitmap->GetRowBytes());
    const size_t row = static_cast<size_t>(width) * 4;
    uint8_t* to = m_area->Lock();
    const uint8_t* from = bitmap->GetBuffer();
    for (int y = 0; y < height; ++y) std::memcpy(to + y * row, from + y * stride, row);
    // The rows were written past cairo, which has to be told that the pixels changed.
    cairo_surface_mark_dirty(m_area->surface);
}

CaptureTarget::~CaptureTarget() {
    DeleteCanvasBitmap(m_area);
}

void CaptureTarget::Clear() {
    if (!m_area) return;
    cairo_surface_flush(m_area->surface);
    std::memset(m_area->Lock(), 0,
                static_cast<size_t>(m_area->GetWidth()) * m_area->GetHeight() * 4);
    cairo_surface_mark_dirty(m_area->surface);
}

void CaptureTarget::Commit() {
    if (!m_area) return;
    // Drawing cairo still holds back must reach the pixels before they are read.
    cairo_surface_flush(m_area->surface);
    const size_t stride = static_cast<size_t>(m_bitmap->GetRowBytes());
    const size_t row = static_cast<size_t>(m_area->GetWidth()) * 4;
    const uint8_t* from = m_area->GetBuffer();
    uint8_t* to = m_bitmap->Lock();
    for (int y = 0; y < m_area->GetHeight(); ++y) std::memcpy(to + y * stride, from + y * row, row);
    m_bitmap->Unlock();
}

}  // namespace Orvi
