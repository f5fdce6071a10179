// The canvas's screen: the view's frame buffer composed from the layers, merges into the current
// layer, the reports to the view, the forced stretch view and the list of layers.
//
// Screen (frame buffer) coordinates: screen = (page - delta) x ratio per axis, and in the forced
// stretch view additionally times stretchRatioX horizontally and stretchRatioY vertically.

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "Canvas/CanvasBody.h"
#include "Canvas/PixelOver/WholeZoom.h"
#include "Util/OrviEngineUtil.h"
#include "orvi/EngineUtil.h"
#include "orvi/NativeEventListener.h"

namespace Orvi {

namespace {

// Adjacent string literals are joined by the preprocessed text, so the name passed in must itself
// be a literal, not a variable.
#define SCREEN_LOG(name) ENGINE_LOG("ScreenFB %s", "Orvi::Canvas::" name)

// The pixels under a bitmap are also written through other surfaces over them (the view's, the
// pens', the floating layer's): before they are read as a source, cairo must not trust what it
// last knew of them (a surface it saw cleared is otherwise skipped as fully transparent).
void Refresh(const CanvasBitmap* bitmap) {
    if (bitmap && bitmap->surface) cairo_surface_mark_dirty(bitmap->surface);
}

// Draws the source area of a bitmap scaled onto the destination area of the target, blended
// over the pixels there and filtered.
void DrawScaled(CanvasBitmap* target, const CanvasBitmap* source, const RectF& from,
                const RectF& to) {
    const double sw = double{from.right} - from.left, sh = double{from.bottom} - from.top;
    const double dw = double{to.right} - to.left, dh = double{to.bottom} - to.top;
    // Written as a negated test so that NaN sizes are refused too: a comparison with NaN is false,
    // whereas `sw <= 0` would let it through.
    if (!(sw > 0 && sh > 0 && dw > 0 && dh > 0) || !std::isfinite(dw) || !std::isfinite(dh)) return;
    if (!target->CheckCanvas() && !target->canvas) return;
    cairo_t* cr = target->canvas;
    Refresh(source);
    cairo_save(cr);
    // The context is shared with other drawing on the target, so a leftover transform or clip
    // would misplace this copy; the save and restore around it give that state back.
    cairo_identity_matrix(cr);
    cairo_reset_clip(cr);
    // The current path is not part of what cairo_save keeps, so a path left behind by earlier
    // drawing would otherwise join the clip rectangle.
    cairo_new_path(cr);
    cairo_rectangle(cr, to.left, to.top, dw, dh);
    cairo_clip(cr);
    // Maps the source's top left onto the destination's: from 10..60 to 100..200 gives a scale of
    // 2, so source column 10 lands at 100 and column 60 at 200.
    cairo_translate(cr, to.left, to.top);
    cairo_scale(cr, dw / sw, dh / sh);
    cairo_set_source_surface(cr, source->surface, -double{from.left}, -double{from.top});
    // The filter belongs to the source pattern, which the line above has just created, so it can
    // only be set after the source.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_flush(target->surface);
    target->CheckCanvas();
}

// Makes every pixel of the bitmap fully transparent.
void ClearBitmap(CanvasBitmap* bitmap) {
    if (!bitmap->CheckCanvas() && !bitmap->canvas) return;
    cairo_t* cr = bitmap->canvas;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    // Without the reset, a clip left on the context would keep old pixels outside it.
    cairo_reset_clip(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_flush(bitmap->surface);
}

// Composes every layer into the frame buffer at a zoom that is a power of two, each row of the
// frame in one pass over the layers, the rows shared among the band threads: the pixels the
// layers' scaled copies one after the other give (WholeZoom.h). False, with the frame buffer as
// it was, for another zoom, the stretched view, a layer without pixels or without memory.
bool ComposeWholeZoomFrame(CanvasBody& m, float dx, float dy, float ratio) {
    CanvasBitmap* frame = m.screenFrameBuffer;
    if (m.forceStretchView || m.layers.empty() || !frame || !frame->Lock()) return false;
    const int zoom = static_cast<int>(ratio);
    // Converting back rejects fractions (2.5 becomes 2, which differs), and the bit test rejects
    // other whole zooms: 4 & 3 is 0 and passes, 6 & 5 is 4 and does not.
    if (static_cast<float>(zoom) != ratio || zoom < 2 || zoom > kMaxWholeZoom ||
        (zoom & (zoom - 1)) != 0)
        return false;
    // The range is checked before the pan is converted to int below, and the negated form refuses
    // NaN. UpdateAllScreenFrameBuffer truncates the pan first, so whole values are the usual case.
    if (!(std::fabs(dx) <= kMaxWholeZoomPan && std::fabs(dy) <= kMaxWholeZoomPan) ||
        dx != std::trunc(dx) || dy != std::trunc(dy))
        return false;
    const ZoomView view{zoom, static_cast<int>(dx), static_cast<int>(dy), m.screenFrameBufferWidth,
                        m.screenFrameBufferHeight};
    // The bands write straight into the frame's memory, so its real size must match the recorded
    // one. A height of at least 1 also keeps the clamp of the band count valid.
    if (view.frameWidth < 1 || view.frameHeight < 1 || frame->GetWidth() != view.frameWidth ||
        frame->GetHeight() != view.frameHeight)
        return false;
    std::vector<ZoomSource> sources;
    std::vector<std::function<void()>> jobs;
    // Atomic because the jobs on several threads may each clear it.
    std::atomic<bool> composed{true};
    uint8_t* pixels = frame->Lock();
    const size_t stride = static_cast<size_t>(frame->GetRowBytes());
    try {
        // Sources keep the order of the layer list. An unsuitable layer ends the attempt before
        // any pixel of the frame is written, so the caller can still compose the other way.
        for (auto& entry : m.layers) {
            CanvasBitmap* layer = entry->layer.GetBitmap();
            if (!layer || !layer->surface || !layer->GetBuffer() ||
                layer->GetFormat() != Bitmap::FORMAT_ARGB32)
                return false;
            Refresh(layer);
            // The layer's memory is read directly, so drawing cairo still holds back has to reach
            // it first.
            cairo_surface_flush(layer->surface);
            sources.push_back({layer->GetBuffer(), static_cast<size_t>(layer->GetRowBytes()),
                               layer->GetWidth(), layer->GetHeight()});
        }
        // A few bands a thread, so that a band of more drawing does not hold the others up.
        const int bands = std::clamp(m.bands.GetThreadCount() * 2, 1, view.frameHeight);
        for (int b = 0; b < bands; ++b) {
            // The product is taken in 64 bits so that it cannot overflow. One band's bottom is the
            // next one's top: 1000 rows in 3 bands give 0..333, 333..666 and 666..1000, with no
            // gap or overlap.
            const int top = static_cast<int>(int64_t{view.frameHeight} * b / bands);
            const int bottom = static_cast<int>(int64_t{view.frameHeight} * (b + 1) / bands);
            // The band's limits are copied because they end with each loop pass; the rest is
            // captured by reference, which relies on RunSideBySide returning only once the jobs
            // are done.
            jobs.push_back([&, top, bottom] {
                if (!ComposeWholeZoom(pixels, stride, view, sources.data(), sources.size(), top,
                                      bottom))
                    composed = false;
            });
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Cairo's rule for outside access to a surface's memory: flush before the direct writes, mark
    // dirty after them.
    cairo_surface_flush(frame->surface);
    m.bands.RunSideBySide(jobs);
    cairo_surface_mark_dirty(frame->surface);
    return composed;
}

}  // namespace

bool Canvas::SetScreenFrameBuffer(const Bitmap* frameBuffer) {
    CANVAS_ENTRY("SetScreenFrameBuffer");
    if (!m_impl) return false;
    CANVAS_LOCK();
    if (!frameBuffer) return ORVI_FAIL(kCanvasFail, E_INVALID_ARG);
    const int w = frameBuffer->GetWidth(), h = frameBuffer->GetHeight();
    // Rows must be packed at 4 bytes a pixel: a bitmap 100 wide needs rows exactly 400 bytes
    // apart.
    if (!frameBuffer->GetBuffer() || frameBuffer->GetRowBytes() != w * 4)
        return ORVI_FAIL(kCanvasFail, E_INVALID_ARG, "frame buffer %d x %d, rows %d bytes apart", w,
                         h, frameBuffer->GetRowBytes());
    CanvasBody& m = *m_impl;
    FrameLock lock(*this);
    m.screenFrameBufferWidth = w;
    m.screenFrameBufferHeight = h;
    DeleteCanvasBitmap(m.screenFrameBuffer);
    m.screenFrameBuffer = GetCanvasBitmap(w, h, const_cast<uint8_t*>(frameBuffer->GetBuffer()));
    // A new buffer holds no composition yet; partial updates are ignored until
    // UpdateAllScreenFrameBuffer has filled it.
    m.screenFrameBufferValid = false;
    if (!m.screenFrameBuffer) {
        // The old bitmap is already gone here, so the size is zeroed to agree with the missing
        // buffer.
        m.screenFrameBufferWidth = m.screenFrameBufferHeight = 0;
        ENGINE_LOG("Canvas %s create failed", "Orvi::Canvas::SetScreenFrameBuffer");
        return ORVI_FAIL(kCanvasFail, E_OUT_OF_MEMORY);
    }
    ENGINE_LOG("Canvas %s complete", "Orvi::Canvas::SetScreenFrameBuffer");
    return true;
}

// Returns true only when it composed. False also covers the ordinary cases with nothing to do: a
// frame that is still valid, or zoom 1 without the stretch.
bool Canvas::UpdateAllScreenFrameBuffer() {
    SCREEN_LOG("UpdateAllScreenFrameBuffer");
    if (!m_impl) return false;
    CANVAS_LOCK();
    CanvasBody& m = *m_impl;
    DeltaZoom& z = m.deltaZoom;
    {
        // The frame lock is held only for this block, so that the listener call below runs without
        // it; the canvas lock stays held throughout.
        FrameLock lock(*this);
        if (!m.screenFrameBuffer || m.screenFrameBufferValid ||
            (z.GetZoomRatio() == 1.0f && !m.forceStretchView))
            return false;
        // Whole pixels: the layers land on the pixel grid of the frame buffer.
        z.SetPan(std::trunc(z.GetDeltaX()), std::trunc(z.GetDeltaY()));
    }
    // Read after the truncation, so the listener and the composition both get the whole pan: 10.7
    // becomes 10, and -3.5 becomes -3.
    const float dx = z.GetDeltaX(), dy = z.GetDeltaY(), ratio = z.GetZoomRatio();
    if (m.listener) m.listener->onZoom(dx, dy, ratio);
    FrameLock lock(*this);
    ENGINE_LOG("ScreenFB width = %d, height = %d", m.screenFrameBufferWidth,
               m.screenFrameBufferHeight);
    RectF area{0, 0, static_cast<float>(m.screenFrameBufferWidth),
               static_cast<float>(m.screenFrameBufferHeight)};
    // Turns the frame's area into page coordinates: 1000 x 800 at pan (100, 50) and zoom 2 covers
    // page columns 100..600 and rows 50..450.
    AbsoluteRect(&area, dx, dy, ratio);
    m.screenFrameBufferValid = true;
    if (ComposeWholeZoomFrame(m, dx, dy, ratio)) return true;
    // What no layer covers (around a page smaller than the view) shows nothing, not the pixels
    // of an earlier composition.
    ClearBitmap(m.screenFrameBuffer);
    bool first = true;
    for (auto& entry : m.layers) {
        CanvasLayer& layer = entry->layer;
        const CanvasBitmap* pixels = layer.GetBitmap();
        Refresh(pixels);
        bool drawn;
        // The stretch scales each axis differently, so the whole page is drawn from a shifted
        // origin instead of cropping an area. With a pan of 100, zoom 2 and a stretch of 1.5, page
        // column 0 lands at -300.
        if (m.forceStretchView) {
            const RectF page{0, 0, pixels ? static_cast<float>(pixels->GetWidth()) : 0.0f,
                             pixels ? static_cast<float>(pixels->GetHeight()) : 0.0f};
            drawn = layer.CropBitmapR(m.screenFrameBuffer, &page, -ratio * dx * m.stretchRatioX,
                                      -ratio * dy * m.stretchRatioY, ratio * m.stretchRatioX,
                                      ratio * m.stretchRatioY, first);
        } else {
            drawn = layer.CropBitmap(m.screenFrameBuffer, &area, 0, 0, ratio, first);
        }
        // A layer that fails is only logged: the others are still drawn, and the frame still
        // counts as valid.
        if (!drawn) ENGINE_LOG("ScreenFB %s CropBitmap failed", "UpdateAllScreenFrameBuffer");
        first = false;
    }
    return true;
}

// Brings one changed page area (dst) into an already composed frame, either by drawing every layer
// there again or by blending the given bitmap on top.
void Canvas::UpdateScreenFrameBuffer(const CanvasBitmap* bitmap, const RectF* src, const RectF* dst,
                                     bool recompose) {
    if (!m_impl) return;
    CanvasBody& m = *m_impl;
    const DeltaZoom& z = m.deltaZoom;
    const float dx = z.GetDeltaX(), dy = z.GetDeltaY(), ratio = z.GetZoomRatio();
    ENGINE_LOG("ScreenFB %s dx = %f dy = %f, ratio = %f", "UpdateScreenFrameBuffer", dx, dy, ratio);
    FrameLock lock(*this);
    // An invalid frame is left alone, since its next whole composition reads the layers anyway.
    if (!m.screenFrameBufferValid || !m.screenFrameBuffer ||
        (ratio == 1.0f && !m.forceStretchView) || !IsFiniteRect(dst))
        return;
    const float fbW = static_cast<float>(m.screenFrameBufferWidth);
    const float fbH = static_cast<float>(m.screenFrameBufferHeight);
    // The frame buffer's area in page coordinates.
    RectF area{0, 0, fbW, fbH};
    if (m.forceStretchView) {
        // The inverse of the screen formula: a frame 1200 wide at zoom 2, stretch 1.5 and pan 100
        // ends at page column 1200 / 3 + 100 = 500.
        area = {dx, dy, fbW / (ratio * m.stretchRatioX) + dx, fbH / (ratio * m.stretchRatioY) + dy};
    } else {
        AbsoluteRect(&area, dx, dy, ratio);
    }
    if (!IsIntersectRectF(dst, &area)) return;
    const float sx = m.forceStretchView ? m.stretchRatioX : 1.0f;
    const float sy = m.forceStretchView ? m.stretchRatioY : 1.0f;
    // Blending can only add to what the frame shows, so a change that replaced layer pixels needs
    // all layers drawn again in that area. This path uses neither bitmap nor src.
    if (recompose) {
        RectF a = *dst;
        IncreaseRect(&a, 2);
        // The corner is taken after the area has grown, so that it matches what is drawn: a left
        // edge of 50 becomes 48, and at pan 10 and zoom 2 lands at 76.
        PointF p{a.left, a.top};
        RelativePoint(&p, dx, dy, ratio);
        bool first = true;
        for (auto& entry : m.layers) {
            Refresh(entry->layer.GetBitmap());
            entry->layer.CropBitmapR(m.screenFrameBuffer, &a, p.x * sx, p.y * sy, ratio * sx,
                                     ratio * sy, first);
            first = false;
        }
        return;
    }
    if (!bitmap || !IsFiniteRect(src)) return;
    RectF to = *dst;
    // Pan and zoom come first, then the stretch multiplies the result per axis, as in the screen
    // formula.
    RelativeRect(&to, dx, dy, ratio);
    to = {to.left * sx, to.top * sy, to.right * sx, to.bottom * sy};
    DrawScaled(m.screenFrameBuffer, bitmap, *src, to);
}

void Canvas::MergeCanvasLayer(const CanvasBitmap* bitmap, const RectF* src, const RectF* dst,
                              bool replace) {
    SCREEN_LOG("MergeCanvasLayer");
    if (!m_impl) return;
    // UpdateScreenFrameBuffer takes this lock again on the same thread, so FrameLock has to allow
    // nesting. Holding it here keeps layer and frame changing together.
    FrameLock lock(*this);
    Refresh(bitmap);
    // The layer is changed before the frame, because with replace set the frame is drawn again
    // from the layers' pixels. Without a current layer the frame is still updated.
    if (CanvasLayer* layer = GetCurrentLayer()) layer->MergeCanvasLayer(bitmap, src, dst, replace);
    UpdateScreenFrameBuffer(bitmap, src, dst, replace);
}

void Canvas::UpdateScreen(bool wholeScreen) {
    SCREEN_LOG("UpdateScreen");
    if (!m_impl) return;
    CANVAS_LOCK();
    CanvasBody& m = *m_impl;
    ENGINE_LOG("ScreenFB now touching = %s ", m.touchDown ? "true" : "false");
    if (!m.listener) return;
    RectF whole{0, 0, static_cast<float>(m.deltaZoom.GetScreenWidth()),
                static_cast<float>(m.deltaZoom.GetScreenHeight())};
    // A null area is passed unless the whole screen is asked for; the flag tells the listener
    // whether the frame buffer holds a current composition.
    m.listener->onUpdateCanvas(wholeScreen ? &whole : nullptr, m.screenFrameBufferValid);
}

void Canvas::UpdatePositionRatio(bool notify, bool refresh, bool wholeScreenRect) {
    if (!m_impl) return;
    CanvasBody& m = *m_impl;
    DeltaZoom& z = m.deltaZoom;
    {
        FrameLock lock(*this);
        // Floor rounds a negative pan away from zero (-3.5 becomes -4); the truncation in
        // UpdateAllScreenFrameBuffer then leaves it unchanged.
        if (refresh && (z.GetDeltaX() != std::floor(z.GetDeltaX()) ||
                        z.GetDeltaY() != std::floor(z.GetDeltaY())))
            z.SetPan(std::floor(z.GetDeltaX()), std::floor(z.GetDeltaY()));
        const float dx = z.GetDeltaX(), dy = z.GetDeltaY(), ratio = z.GetZoomRatio();
        for (auto& entry : m.layers) {
            entry->layer.SetZoomRatio(ratio);
            entry->layer.SetDeltaPosition(dx, dy);
        }
        m.floatingLayer.SetZoomRatio(ratio);
        m.floatingLayer.SetDeltaPosition(dx, dy);
        // Must be cleared before the refresh below, which returns at once while the frame counts
        // as valid.
        m.screenFrameBufferValid = false;
    }
    // Called outside the block above, since it reports to the listener and that call should not
    // run under the frame lock.
    if (refresh) UpdateAllScreenFrameBuffer();
    if (!m.listener) return;
    m.listener->onZoom(z.GetDeltaX(), z.GetDeltaY(), z.GetZoomRatio());
    if (!notify) return;
    RectF whole{0, 0, static_cast<float>(z.GetScreenWidth()),
                static_cast<float>(z.GetScreenHeight())};
    m.listener->onUpdateCanvas(wholeScreenRect ? &whole : nullptr, m.screenFrameBufferValid);
}

bool Canvas::SetForceStretchView(bool isStretch, int width, int height) {
    ENGINE_LOG("Canvas %s isStretch %s, width = %d, height = %d",
               "Orvi::Canvas::SetForceStretchView", isStretch ? "true" : "false", width, height);
    if (!m_impl) return false;
    CANVAS_LOCK();
    CanvasBody& m = *m_impl;
    // The ratios are taken against the page size, which the canvas bitmap gives.
    if (!m.canvasBitmap) return ORVI_FAIL(kCanvasFail, E_INVALID_STATE, "no canvas bitmap yet");
    // The size matters only when the stretch is turned on; turning it off accepts any, including 0
    // x 0.
    if (isStretch && (width <= 0 || height <= 0))
        return ORVI_FAIL(kCanvasFail, E_INVALID_ARG, "stretch size %d x %d", width, height);
    const int pageW = m.canvasBitmap->GetWidth(), pageH = m.canvasBitmap->GetHeight();
    {
        FrameLock lock(*this);
        m.forceStretchView = isStretch;
        m.stretchWidth = width;
        m.stretchHeight = height;
        // A page 1000 wide stretched to 1500 gives 1.5. With the stretch off the result may be 0,
        // which is why the zoom state gets 1 instead.
        m.stretchRatioX = static_cast<float>(width) / static_cast<float>(pageW);
        m.stretchRatioY = static_cast<float>(height) / static_cast<float>(pageH);
        // The zoom state keeps usable ratios while the stretch is off.
        const bool usable = m.stretchRatioX > 0 && m.stretchRatioY > 0;
        m.deltaZoom.SetStretch(isStretch, usable ? m.stretchRatioX : 1.0f,
                               usable ? m.stretchRatioY : 1.0f);
        if (isStretch)
            m.deltaZoom.SetCanvasSize(width, height);
        else
            m.deltaZoom.SetCanvasSize(pageW, pageH);
        m.screenFrameBufferValid = false;
    }
    // With the stretch off at zoom 1 nothing is composed, so no screen update is sent from here.
    if (UpdateAllScreenFrameBuffer()) UpdateScreen(false);
    return true;
}

void Canvas::SetCanvasBitmap(int layerId, const Bitmap* bitmap) {
    SetCanvasBitmap(layerId, bitmap, true);
}

void Canvas::SetCanvasBitmap(int layerId, const Bitmap* bitmap, bool paint) {
    CANVAS_ENTRY("SetCanvasBitmap");
    if (!m_impl) return;
    // The replay is stopped before the canvas lock is taken, the same order as in
    // RemoveCanvasBitmap and RunPageLoad.
    StopReplayForChange();
    CANVAS_LOCK();
    if (!bitmap) {
        ORVI_FAIL(kCanvasFail, E_INVALID_ARG, "SetCanvasBitmap: no bitmap for layer %d", layerId);
        return;
    }
    ENGINE_LOG("Canvas %s layerId = %d bitmap = %p, width = %d height = %d buffer = %p",
               "Orvi::Canvas::SetCanvasBitmap", layerId, static_cast<const void*>(bitmap),
               bitmap->GetWidth(), bitmap->GetHeight(),
               static_cast<const void*>(bitmap->GetBuffer()));
    CanvasBody& m = *m_impl;
    // Performs a waiting background job on this thread. It comes before the frame lock because a
    // cache store in that job writes files.
    StopBackgroundThread();
    FrameLock lock(*this);
    CanvasLayerEntry* found = nullptr;
    int index = -1;
    for (size_t i = 0; i < m.layers.size(); ++i) {
        ENGINE_LOG("%s: id = %d", "SetCanvasBitmap", m.layers[i]->layerId);
        if (m.layers[i]->layerId == layerId) {
            found = m.layers[i].get();
            index = static_cast<int>(i);
        }
    }
    ENGINE_LOG("%s: layerId=%d, indexId=%d", "SetCanvasBitmap", layerId, index);
    if (!found) {
        // Only a layer new to the list sets the canvas size; a new bitmap for a known id leaves it
        // as it is.
        m.deltaZoom.SetCanvasSize(bitmap->GetWidth(), bitmap->GetHeight());
        auto entry = std::make_unique<CanvasLayerEntry>();
        // The entry joins the list only at the end, so a failure here drops it without leaving a
        // half-built layer behind.
        if (!entry->layer.Construct()) return;
        CanvasLayer& layer = entry->layer;
        layer.SetEraserName(&m.eraserName);
        layer.SetEraserSize(LayerEraserSize(m.eraserSize));
        // UpdatePositionRatio reaches only layers already in the list, so a new one must pick up
        // the present zoom and pan itself.
        layer.SetZoomRatio(m.deltaZoom.GetZoomRatio());
        layer.SetDeltaPosition(m.deltaZoom.GetDeltaX(), m.deltaZoom.GetDeltaY());
        entry->layerId = layerId;
        String path;
        // Id and path are set before LoadCache, as when a page is bound. Its result is not needed:
        // the layer is added either way.
        if (m.pageDoc && PageDoc::IsExist(m.pageDoc) && CanvasCachePathOf(m.pageDoc, &path)) {
            layer.SetId(layerId);
            layer.SetPageFilePath(&path);
            layer.LoadCache(m.pageDoc, false);
        }
        // The plain pointer is taken before the move, and stays good because moving a unique_ptr
        // does not move the entry.
        found = entry.get();
        m.layers.push_back(std::move(entry));
    }
    // Set only when the bitmap was accepted but not painted; a failed SetBitmap clears it.
    found->unpainted = found->layer.SetBitmap(bitmap, paint) && !paint;
}

void Canvas::RemoveCanvasBitmap() {
    SCREEN_LOG("RemoveCanvasBitmap");
    if (!m_impl) return;
    StopReplayForChange();
    CANVAS_LOCK();
    // Waiting work still needs the layers, so it is finished before they are destroyed; the canvas
    // lock keeps the background worker from starting more meanwhile.
    StopBackgroundThread();
    FrameLock lock(*this);
    m_impl->layers.clear();
}

}  // namespace Orvi
