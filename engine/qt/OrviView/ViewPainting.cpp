#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>
#include <optional>

#include "BitmapImage/BitmapImage.h"
#include "Canvas/Drawing/BandedRedraw.h"
#include "Canvas/PixelOver/PixelOver.h"
#include "Glue/OrviCanvasGlue.h"
#include "OrviCanvasViewScroll/OrviCanvasViewScroll.h"
#include "OrviView/OrviViewImpl.h"
#include "orvi/List.h"
#include "orvi/OrviControlBase.h"

// Frames are composed in the back buffer on the window's thread: a screen update redraws its
// rectangle (or the whole visible area) and asks the window to show that rectangle; a paint
// event copies the buffer, recomposing it first only when it is stale (a new size, an expose
// after Update). A whole update whose frame is the layers alone (the unscaled page filling the
// screen, nothing over it) composes nothing: the paint draws the layers into the window, and
// the back buffer is composed from them only when something else needs it. Where the device is
// a 32-bit image painted unscaled (a window's backing store, the back buffer), the layers, the
// canvas's zoomed frame buffer or the back buffer are written straight into its pixels in one
// pass, in bands on kept threads for a large frame. The canvas's bitmaps are read under its
// frame lock.

namespace Orvi {
namespace {

// Margin around an open control that every update of it redraws.
constexpr int kControlMargin = 70;
// Rows of an upper layer looked at together for pixels to lay over the frame.
constexpr int kLayerBand = 64;
// A composition of the layers from this many pixels on is shared among threads, in bands of
// at least kComposeBand rows.
constexpr qint64 kThreadedComposePixels = 256 * 1024;
constexpr int kComposeBand = 32;

// The threads large compositions of every view are shared among: started with the first one and
// kept, asleep between paints, for the process. One composition uses them at a time; another
// that finds them busy composes on its own thread.
struct ComposeThreads {
    std::mutex busy;
    BandedRedraw threads;
};

ComposeThreads& SharedComposeThreads() {
    static ComposeThreads shared;
    return shared;
}

QRectF ToQRectF(const RectF& r) {
    return QRectF(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

Rect Inflate(const Rect& r, int by) {
    return {r.left - by, r.top - by, r.right + by, r.bottom + by};
}

Rect ScreenRect(const ViewLayout& layout) {
    return {0, 0, int(layout.screenWidth), int(layout.screenHeight)};
}

}  // namespace

void OrviViewImpl::onUpdateCanvas(RectF* rect, bool screenFrameBufferValid) {
    if (!OnUiThread()) {
        std::optional<RectF> copy;
        if (rect) copy = *rect;
        Post([this, copy, screenFrameBufferValid] {
            RectF r = copy.value_or(RectF{});
            onUpdateCanvas(copy ? &r : nullptr, screenFrameBufferValid);
        });
        return;
    }
    mUseScreenFB = screenFrameBufferValid;
    if (!mIsStroking || rect) {
        bool flag = screenFrameBufferValid;
        if (m_NativeCanvas && native_canvas_getReplayState(m_NativeCanvas) == 2) flag = false;
        ScreenUpdate(rect, flag);
        return;
    }
    // A full update while a stroke is drawn waits for the timer: at most one every 100 ms.
    mStrokeTimer.start();
}

void OrviViewImpl::OnStrokeTimer() {
    mStrokeTimer.stop();
    bool flag = true;
    if (m_NativeCanvas && native_canvas_getReplayState(m_NativeCanvas) == 2) flag = false;
    ScreenUpdate(nullptr, flag);
}

bool OrviViewImpl::EnsureBackBuffer() {
    const int w = int(mLayout.screenWidth);
    const int h = int(mLayout.screenHeight);
    if (w <= 0 || h <= 0) return false;
    if (mBackBuffer.width() != w || mBackBuffer.height() != h) {
        mBackBuffer = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
        if (mBackBuffer.isNull()) return false;
        mBackBuffer.fill(Qt::transparent);
        mBufferStale = true;
    }
    return true;
}

void OrviViewImpl::ScreenUpdate(const RectF* rect, bool flag) {
    if (mPageEffectHandler.isWorking()) return;
    RectF given;
    const RectF* area = nullptr;
    if (rect) {
        const Rect visible = WholePixels({0, 0, mLayout.visibleWidth, mLayout.visibleHeight});
        if (!Overlaps(WholePixels(*rect), visible)) return;
        given = *rect;
        area = &given;
        // Zoomed, a partial update without a valid frame buffer redraws the whole view.
        if (!flag && mLayout.ratio != 1.0f) area = nullptr;
    }
    if (!mCanvasBitmap || mCanvasBitmap->GetWidth() <= 0 || mCanvasBitmap->GetHeight() <= 0) return;
    const int replayState = m_NativeCanvas ? native_canvas_getReplayState(m_NativeCanvas) : 0;
    if (!EnsureBackBuffer()) return;
    // In a shown window but not painted yet, the view shows no frame: its first paint composes
    // it whole, once, at the size and zoom it shows.
    if (FirstPaintAhead() && !mInPaint) {
        mBufferStale = true;
        mView->update();
        return;
    }
    ++mCounters.screenUpdates;
    const bool wholePage =
        !area || (area->left == 0 && area->top == 0 && area->right == float(mLayout.pageWidth) &&
                  area->bottom == float(mLayout.pageHeight));
    if (wholePage && replayState != 2 && LayersMakeScreen(flag)) {
        // Nothing but the layers (or the zoomed frame buffer) in this frame: the window paints
        // them itself, and composing them here first is left until the back buffer is needed.
        mFrameInLayers = true;
        ++mCounters.fullScreenUpdates;
        mUpdateRect = ScreenRect(mLayout);
        ShowUpdateRect();
        return;
    }
    // Whatever this update composes is laid over the whole frame, read from a current frame
    // buffer.
    ComposePendingFrameBuffer();
    CatchUpBackBuffer();
    {
        QPainter painter(&mBackBuffer);
        if (listeners.preDraw) {
            RectF copy = given;
            listeners.preDraw->onDraw(&painter, mLayout.panX, mLayout.panY, mLayout.ratio,
                                      mLayout.frameStartX, mLayout.frameStartY,
                                      area ? &copy : nullptr);
        }
        {
            ViewFrameLock lock(m_NativeCanvas);
            if (updateCanvasLayer(&painter, area, flag)) ++mCounters.fullScreenUpdates;
            if (!wholePage || replayState == 2) DrawCanvasBitmap(&painter, mUpdateRect);
        }
        if (mPenTail.Points().size() > 1) {
            painter.save();
            painter.setClipRect(ToQRect(mUpdateRect));
            DrawPenTail(&painter);
            painter.restore();
        }
        // The overlays are drawn only inside the update rectangle, and only those there are.
        const bool overlays = (mHighlightList && mHighlightList->GetCount() > 0) ||
                              mIsDottedLineEnabled || mEraserRadius > 0 || mRemoverRadius > 0 ||
                              mLayout.frameStartX > 0 || mLayout.frameStartY > 0;
        if (overlays) {
            painter.save();
            painter.setClipRect(ToQRect(mUpdateRect));
            DrawHighlights(&painter);
            DrawRuledLines(&painter);
            DrawCircles(&painter);
            DrawMargins(&painter);
            painter.restore();
        }
        if (IsZoomPadEnabled()) {
            painter.save();
            painter.setClipRect(ToQRect(mUpdateRect));
            ZoomPadDraw(&painter);
            painter.restore();
        }
        if (listeners.postDraw) {
            RectF moved = ToRectF(mUpdateRect);
            moved.left -= mLayout.frameStartX;
            moved.right -= mLayout.frameStartX;
            moved.top -= mLayout.frameStartY;
            moved.bottom -= mLayout.frameStartY;
            listeners.postDraw->onDraw(&painter, mLayout.panX, mLayout.panY, mLayout.ratio,
                                       mLayout.frameStartX, mLayout.frameStartY, &moved);
        }
        if (mSmartScaleDetector) mSmartScaleDetector->draw(&painter, nullptr);
        if (HasOpenControl()) {
            const Rect controlRect = WholePixels(mControl->GetRect());
            DrawDragPicture(&painter);
            mControl->OnDraw(&painter);
            mUpdateRect = Unite(mUpdateRect, Inflate(controlRect, kControlMargin));
        }
        if (mViewScroll) mViewScroll->draw(&painter);
    }
    ShowUpdateRect();
}

void OrviViewImpl::ShowUpdateRect() {
    const Rect shown = Intersect(mUpdateRect, ScreenRect(mLayout));
    if (mInPaint || IsEmpty(shown)) return;
    mView->update(ToQRect(shown));
}

bool OrviViewImpl::updateCanvasLayer(QPainter* painter, const RectF* rect, bool flag) {
    if (!mScreenFB) {
        VIEW_LOG("%s Fail : mScreenFB is NULL.", "Orvi::OrviViewImpl::updateCanvasLayer");
        return false;
    }
    const RectF* area = rect;
    if (area) {
        const Rect whole = WholePixels(*area);
        if (whole.right - whole.left == int(mLayout.screenWidth) &&
            whole.bottom - whole.top == int(mLayout.screenHeight))
            area = nullptr;
    }
    Rect dest;
    if (area) {
        const Rect whole = WholePixels(*area);
        dest = WholePixels({whole.left + mLayout.frameStartX, whole.top + mLayout.frameStartY,
                            whole.right + mLayout.frameStartX, whole.bottom + mLayout.frameStartY});
        if (HasOpenControl()) dest = Inflate(dest, kControlMargin);
    } else {
        dest = WholePixels(mLayout.VisibleOnScreen());
    }
    mUpdateRect = dest;

    const RectF pageOnScreen = mLayout.PageOnScreen();
    const bool zoomedFromFrameBuffer =
        flag && mLayout.ratio != 1.0f && mScreenFB && mScreenFB->GetBuffer();
    QRect pageRect;
    if (!zoomedFromFrameBuffer && UnscaledPage(pageOnScreen, &pageRect)) {
        // Unscaled: each layer's part under the destination is copied as it is, the first
        // replacing what was there; what lies outside the page is cleared.
        if (!area) mUpdateRect = Intersect(WholePixels(pageOnScreen), ScreenRect(mLayout));
        const QRect target = ToQRect(dest);
        const QRect part = target.intersected(pageRect);
        if (part == target && ComposeLayersInto(painter, part, pageRect)) {
            RefreshMarginsOfUpdate(area);
            return !area;
        }
        painter->save();
        if (part != target) {
            painter->setCompositionMode(QPainter::CompositionMode_Source);
            painter->fillRect(target, Qt::transparent);
            painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        bool first = part == target;
        if (!part.isEmpty()) {
            const QRect source = part.translated(-pageRect.topLeft());
            for (const auto& layer : mLayerBitmaps) {
                const QImage image = WrapBitmap(layer.get());
                if (image.isNull()) continue;
                painter->setCompositionMode(first ? QPainter::CompositionMode_Source
                                                  : QPainter::CompositionMode_SourceOver);
                first = false;
                painter->drawImage(part, image, source);
            }
        }
        if (first) painter->fillRect(target, Qt::transparent);
        painter->restore();
        RefreshMarginsOfUpdate(area);
        return !area;
    }

    const QImage frameBuffer = WrapBitmap(mScreenFB.get());
    const bool fromFrameBuffer = flag && mLayout.ratio != 1.0f && !frameBuffer.isNull();
    // The canvas's frame buffer covering the destination is copied there in one pass.
    if (fromFrameBuffer &&
        ComposeInto(painter, ToQRect(dest), {frameBuffer},
                    QPoint(int(mLayout.frameStartX), int(mLayout.frameStartY)))) {
        RefreshMarginsOfUpdate(area);
        return !area;
    }
    painter->save();
    // Only the destination is drawn: a partial update touches no pixel outside it, and those
    // inside come out as a whole redraw would make them.
    painter->setClipRect(ToQRect(dest));
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    painter->fillRect(ToQRect(dest), Qt::transparent);
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (fromFrameBuffer) {
        // The canvas rendered the visible area at screen resolution: copied unscaled.
        const QRect target = ToQRect(dest);
        painter->drawImage(target, frameBuffer,
                           target.translated(-int(mLayout.frameStartX), -int(mLayout.frameStartY)));
    } else {
        const RectF page = mLayout.PageOnScreen();
        if (!area) mUpdateRect = Intersect(WholePixels(page), ScreenRect(mLayout));
        if (mLayout.ratio != 1.0f) painter->setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF source(0, 0, mLayout.pageWidth, mLayout.pageHeight);
        // The part of the page under the destination, in layer pixels: a layer clear there (an
        // upper layer with nothing drawn) is not scaled and laid over the window for nothing.
        const double sx = page.right > page.left ? mLayout.pageWidth / (page.right - page.left) : 0;
        const double sy =
            page.bottom > page.top ? mLayout.pageHeight / (page.bottom - page.top) : 0;
        for (const auto& layer : mLayerBitmaps) {
            const QImage image = WrapBitmap(layer.get());
            if (image.isNull()) continue;
            if (IsClearArea(image.constBits(), static_cast<size_t>(image.bytesPerLine()),
                            image.width(), image.height(), (dest.left - page.left) * sx,
                            (dest.top - page.top) * sy, (dest.right - page.left) * sx,
                            (dest.bottom - page.top) * sy))
                continue;
            painter->drawImage(ToQRectF(page), image, source);
        }
    }
    painter->restore();
    RefreshMarginsOfUpdate(area);
    return !area;
}

bool OrviViewImpl::FrameBufferMakesScreen(bool frameBufferValid) const {
    if (!frameBufferValid || mLayout.ratio == 1.0f || mLayout.frameStartX != 0 ||
        mLayout.frameStartY != 0 || !mScreenFB || !mScreenFB->GetBuffer())
        return false;
    const Rect visible = WholePixels(mLayout.VisibleOnScreen());
    const Rect screen = ScreenRect(mLayout);
    return visible.left == screen.left && visible.top == screen.top &&
           visible.right == screen.right && visible.bottom == screen.bottom &&
           mScreenFB->GetWidth() >= screen.right && mScreenFB->GetHeight() >= screen.bottom;
}

bool OrviViewImpl::LayersMakeScreen(bool frameBufferValid) {
    QRect pageRect;
    const bool layers = mLayout.frameStartX == 0 && mLayout.frameStartY == 0 &&
                        UnscaledPage(mLayout.PageOnScreen(), &pageRect) &&
                        pageRect.contains(ToQRect(ScreenRect(mLayout)));
    if (!layers && !FrameBufferMakesScreen(frameBufferValid)) return false;
    const bool overlays = mPenTail.Points().size() > 1 ||
                          (mHighlightList && mHighlightList->GetCount() > 0) ||
                          mIsDottedLineEnabled || mEraserRadius > 0 || mRemoverRadius > 0;
    return !overlays && !IsZoomPadEnabled() && !listeners.preDraw && !listeners.postDraw &&
           !mControl && !HasOpenControl() && !(mViewScroll && mViewScroll->drawsBars());
}

void OrviViewImpl::CatchUpBackBuffer() {
    if (!mFrameInLayers) return;
    mFrameInLayers = false;
    if (!EnsureBackBuffer()) return;
    // The rectangle of the update on its way to the window stays as it is.
    const Rect shown = mUpdateRect;
    QPainter painter(&mBackBuffer);
    ViewFrameLock lock(m_NativeCanvas);
    PaintLayers(&painter, ToQRect(ScreenRect(mLayout)));
    mUpdateRect = shown;
}

const QImage& OrviViewImpl::backBuffer() {
    // Before the first paint the frame is composed when asked for.
    if (FirstPaintAhead() && mBufferStale) Recompose();
    ComposePendingFrameBuffer();
    CatchUpBackBuffer();
    return mBackBuffer;
}

void OrviViewImpl::PaintLayers(QPainter* painter, const QRect& within) {
    if (mLayout.ratio != 1.0f) {
        // Zoomed, the canvas's frame buffer (covering the screen) is the frame: copied.
        const QImage frameBuffer = WrapBitmap(mScreenFB.get());
        if (frameBuffer.isNull() || ComposeInto(painter, within, {frameBuffer}, QPoint(0, 0)))
            return;
        painter->save();
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        painter->drawImage(within, frameBuffer, within);
        painter->restore();
        return;
    }
    // As the unscaled composition: the first layer replaces what is there, the others are laid
    // over it; without a layer the frame is clear.
    QRect pageRect;
    if (!UnscaledPage(mLayout.PageOnScreen(), &pageRect)) return;
    const QRect part = within.intersected(pageRect);
    if (part == within && ComposeLayersInto(painter, part, pageRect)) return;
    painter->save();
    bool first = true;
    if (!part.isEmpty()) {
        const QRect source = part.translated(-pageRect.topLeft());
        for (const auto& layer : mLayerBitmaps) {
            const QImage image = WrapBitmap(layer.get());
            if (image.isNull()) continue;
            if (first) {
                painter->setCompositionMode(QPainter::CompositionMode_Source);
                painter->drawImage(part, image, source);
                first = false;
                continue;
            }
            // An upper layer is laid over band by band, its clear bands (nothing drawn there)
            // left out: they would change no pixel.
            painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
            for (int top = source.top(); top <= source.bottom(); top += kLayerBand) {
                const QRect band(source.left(), top, source.width(),
                                 std::min(kLayerBand, source.bottom() + 1 - top));
                if (IsClearArea(image.constBits(), static_cast<size_t>(image.bytesPerLine()),
                                image.width(), image.height(), band.left(), band.top(),
                                band.right() + 1, band.bottom() + 1))
                    continue;
                painter->drawImage(band.translated(pageRect.topLeft()), image, band);
            }
        }
    }
    if (first) {
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        painter->fillRect(within, Qt::transparent);
    }
    painter->restore();
}

bool OrviViewImpl::ComposeLayersInto(QPainter* painter, const QRect& part, const QRect& pageRect) {
    std::vector<QImage> images;
    for (const auto& layer : mLayerBitmaps) {
        QImage image = WrapBitmap(layer.get());
        if (!image.isNull()) images.push_back(std::move(image));
    }
    return ComposeInto(painter, part, images, pageRect.topLeft());
}

bool OrviViewImpl::ComposeInto(QPainter* painter, const QRect& part,
                               const std::vector<QImage>& images, const QPoint& origin) {
    if (part.isEmpty() || images.empty()) return false;
    // The device: a 32-bit image the painter writes straight into, unscaled and at whole
    // pixels, fully opaque and clipped by its system clip alone (a window's backing store, the
    // back buffer). QPainter copies a premultiplied pixel into either format as it is.
    QPaintEngine* engine = painter->paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || !engine->paintDevice() ||
        engine->paintDevice()->devType() != QInternal::Image)
        return false;
    const QImage* device = static_cast<const QImage*>(engine->paintDevice());
    if (device->format() != QImage::Format_RGB32 &&
        device->format() != QImage::Format_ARGB32_Premultiplied)
        return false;
    const QTransform transform = painter->deviceTransform();
    if (transform.type() > QTransform::TxTranslate || painter->opacity() != 1.0 ||
        painter->hasClipping() || transform.dx() != std::floor(transform.dx()) ||
        transform.dy() != std::floor(transform.dy()) || std::fabs(transform.dx()) > 1e6 ||
        std::fabs(transform.dy()) > 1e6)
        return false;
    const QPoint offset(int(transform.dx()), int(transform.dy()));
    // Every picture holds the part under the rectangle (else the painter would draw less).
    const QRect source = part.translated(-origin);
    for (const QImage& image : images)
        if (image.format() != QImage::Format_ARGB32_Premultiplied || !image.rect().contains(source))
            return false;
    QRegion region(part.translated(offset));
    const QRegion clip = engine->systemClip();
    if (!clip.isEmpty()) region &= clip;
    region &= device->rect();
    // Written where the painter itself writes: the device's own pixels (constBits, so that
    // nothing is detached from under the painter).
    uint8_t* bits = const_cast<uint8_t*>(device->constBits());
    const size_t stride = static_cast<size_t>(device->bytesPerLine());
    struct Band {
        QRect target;  // device pixels
        QPoint from;   // its top-left in layer pixels
    };
    std::vector<Band> bands;
    qint64 pixels = 0;
    for (const QRect& r : region) pixels += qint64(r.width()) * r.height();
    const bool threaded = pixels >= kThreadedComposePixels;
    ComposeThreads& shared = SharedComposeThreads();
    std::unique_lock<std::mutex> sharing(shared.busy, std::defer_lock);
    const int threads = threaded && sharing.try_lock() ? shared.threads.GetThreadCount() : 1;
    const size_t count = images.size();
    std::vector<LayerRows> rows;
    auto compose = [&](size_t b) {
        const QRect& target = bands[b].target;
        ComposeLayers(bits + size_t(target.top()) * stride + size_t(target.left()) * 4, stride,
                      rows.data() + b * count, count, target.width(), target.height());
    };
    std::vector<std::function<void()>> jobs;
    // Everything the compose allocates, before any pixel is written: out of memory, the caller
    // paints through the painter instead (a throw would leave the paint event).
    try {
        for (const QRect& r : region) {
            const QPoint from = r.topLeft() - offset - origin;
            // About two bands a thread, so that one held up does not hold up the paint.
            const int height =
                threads > 1 ? std::max(kComposeBand, r.height() / (threads * 2) + 1) : r.height();
            for (int top = 0; top < r.height(); top += height) {
                const int h = std::min(height, r.height() - top);
                bands.push_back(
                    {QRect(r.left(), r.top() + top, r.width(), h), from + QPoint(0, top)});
            }
        }
        // Each band's rows of every layer, laid out on this thread: the bands only compose.
        rows.resize(bands.size() * count);
        if (bands.size() > 1 && threads > 1) {
            jobs.reserve(bands.size());
            for (size_t b = 0; b < bands.size(); ++b) jobs.push_back([&compose, b] { compose(b); });
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    ++mCounters.composedInto;
    for (size_t b = 0; b < bands.size(); ++b)
        for (size_t k = 0; k < count; ++k) {
            const size_t layerStride = static_cast<size_t>(images[k].bytesPerLine());
            rows[b * count + k] = {images[k].constBits() + size_t(bands[b].from.y()) * layerStride +
                                       size_t(bands[b].from.x()) * 4,
                                   layerStride};
        }
    if (!jobs.empty()) {
        shared.threads.RunSideBySide(jobs);
    } else {
        for (size_t b = 0; b < bands.size(); ++b) compose(b);
    }
    return true;
}

bool OrviViewImpl::UnscaledPage(const RectF& page, QRect* out) const {
    if (mLayout.ratio != 1.0f) return false;
    // Whole pixels only: a page placed between pixels is drawn by the general path.
    if (page.left != std::floor(page.left) || page.top != std::floor(page.top)) return false;
    if (std::fabs(page.left) > 1e9f || std::fabs(page.top) > 1e9f) return false;
    *out = QRect(int(page.left), int(page.top), mLayout.pageWidth, mLayout.pageHeight);
    return true;
}

void OrviViewImpl::RefreshMarginsOfUpdate(const RectF* area) {
    // The margins are refreshed with the page.
    const bool controlOpen = HasOpenControl();
    if ((controlOpen || !area) && mLayout.frameStartX > 0) {
        if (mLayout.frameStartX > mUpdateRect.left || !area) mUpdateRect.left = 0;
        if (mUpdateRect.right > mLayout.frameStartX + mLayout.visibleWidth || !area)
            mUpdateRect.right =
                int(mLayout.frameStartX + mLayout.visibleWidth + mLayout.screenWidth);
    }
    if ((controlOpen || !area) && mLayout.frameStartY > 0) {
        if (mLayout.frameStartY > mUpdateRect.top || !area) mUpdateRect.top = 0;
        if (mUpdateRect.bottom > mLayout.frameStartY + mLayout.visibleHeight || !area)
            mUpdateRect.bottom =
                int(mLayout.frameStartY + mLayout.visibleHeight + mLayout.screenHeight);
    }
}

void OrviViewImpl::DrawCanvasBitmap(QPainter* painter, const Rect& within) {
    const QImage image = WrapBitmap(mCanvasBitmap.get());
    if (image.isNull()) return;
    QRect pageRect;
    if (UnscaledPage(mLayout.PageOnScreen(), &pageRect)) {
        const QRect part = ToQRect(within).intersected(pageRect);
        if (!part.isEmpty()) painter->drawImage(part, image, part.translated(-pageRect.topLeft()));
        return;
    }
    painter->save();
    painter->setClipRect(ToQRect(within));
    if (mLayout.ratio != 1.0f) painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(ToQRectF(mLayout.PageOnScreen()), image,
                       QRectF(0, 0, mLayout.pageWidth, mLayout.pageHeight));
    painter->restore();
}

void OrviViewImpl::DrawHighlights(QPainter* painter) {
    if (!mHighlightList) return;
    const int count = mHighlightList->GetCount();
    for (int i = 0; i < count; ++i) {
        const auto* info = static_cast<const OrviHighlightInfo*>(mHighlightList->Get(i));
        if (!info) continue;
        RectF r = mLayout.PageToVisible(info->rect);
        r = {std::max(r.left, 0.0f), std::max(r.top, 0.0f), std::min(r.right, mLayout.visibleWidth),
             std::min(r.bottom, mLayout.visibleHeight)};
        r = {r.left + mLayout.frameStartX, r.top + mLayout.frameStartY,
             r.right + mLayout.frameStartX, r.bottom + mLayout.frameStartY};
        r = {std::max(r.left, 0.0f), std::max(r.top, 0.0f), std::min(r.right, mLayout.screenWidth),
             std::min(r.bottom, mLayout.screenHeight)};
        const float width = info->width * mLayout.ratio;
        if (!std::isfinite(r.left) || !std::isfinite(r.top) || !std::isfinite(r.right) ||
            !std::isfinite(r.bottom) || !std::isfinite(width) || !std::isfinite(info->rotation) ||
            r.right <= r.left || r.bottom <= r.top)
            continue;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (info->rotation != 0) {
            const QPointF centre((r.left + r.right) / 2, (r.top + r.bottom) / 2);
            painter->translate(centre);
            painter->rotate(info->rotation);
            painter->translate(-centre);
        }
        QPen pen(QColor::fromRgba(static_cast<QRgb>(info->color)), std::max(0.0f, width));
        pen.setJoinStyle(Qt::MiterJoin);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(ToQRectF(r));
        painter->restore();
    }
}

void OrviViewImpl::DrawPenTail(QPainter* painter) const {
    const std::vector<QPointF>& points = mPenTail.Points();
    if (points.size() < 2 || !mIsStroking) return;
    painter->save();
    painter->translate(mLayout.frameStartX, mLayout.frameStartY);
    painter->setRenderHint(QPainter::Antialiasing);
    // About the width the ink pen gives a steady hand at this pressure.
    const double width = std::max(1.0, mPenTailSize * (1.0 + mPenTailPressure) / 2);
    painter->setPen(QPen(mPenTailColor, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->drawPolyline(points.data(), int(points.size()));
    painter->restore();
}

void OrviViewImpl::DrawRuledLines(QPainter* painter) {
    if (!mIsDottedLineEnabled) return;
    const std::vector<int> rows = RuledLineRows(mLayout, mDottedLineInterval, mDottedLineHalfWidth);
    if (rows.empty()) return;
    painter->save();
    painter->setPen(mDottedLinePen);
    const int left = int(mLayout.frameStartX);
    const int right = int(mLayout.frameStartX + mLayout.visibleWidth);
    for (int y : rows) painter->drawLine(left, y, right, y);
    painter->restore();
}

void OrviViewImpl::DrawCircles(QPainter* painter) {
    auto circle = [&](float size, const QColor& colour) {
        const Rect box = CircleBox(mCircleX, mCircleY, size, mCirclePenWidth);
        painter->save();
        painter->setPen(QPen(colour, int(mCirclePenWidth), Qt::SolidLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawEllipse(ToQRect(box));
        painter->restore();
    };
    if (mEraserRadius > 0) circle(mEraserRadius, mEraserCircleColor);
    if (mRemoverRadius > 0) {
        VIEW_LOG("Draw remover circle mCirclePoint.x %d mCirclePoint.y %d mRemoverRadius %f",
                 mCircleX, mCircleY, double(mRemoverRadius));
        circle(mRemoverRadius, QColor(0, 0, 0, 255));
    }
}

void OrviViewImpl::DrawMargins(QPainter* painter) {
    QColor colour = mBlankColor;
    colour.setAlpha(255);
    const float sw = mLayout.screenWidth;
    const float sh = mLayout.screenHeight;
    const float fx = mLayout.frameStartX;
    const float fy = mLayout.frameStartY;
    if (fx > 0) {
        painter->fillRect(QRectF(0, 0, fx, sh), colour);
        painter->fillRect(QRectF(std::floor(fx + mLayout.visibleWidth), 0, sw, sh), colour);
    }
    if (fy > 0) {
        painter->fillRect(QRectF(0, 0, sw, fy), colour);
        painter->fillRect(QRectF(0, std::floor(fy + mLayout.visibleHeight), sw, sh), colour);
    }
}

void OrviViewImpl::Recompose() {
    if (!EnsureBackBuffer()) return;
    ++mCounters.recompositions;
    // The whole frame is composed here.
    mFrameInLayers = false;
    mInPaint = true;
    if (listeners.preDraw) {
        QPainter painter(&mBackBuffer);
        listeners.preDraw->onDraw(&painter, mLayout.panX, mLayout.panY, mLayout.ratio,
                                  mLayout.frameStartX, mLayout.frameStartY, nullptr);
    }
    // The canvas renders its frame buffer first; a screen update it raises meanwhile only
    // composes.
    if (m_NativeCanvas && !ZoomPadDragging()) {
        mFrameBufferPending = false;
        ++mCounters.frameBufferUpdates;
        native_canvas_updateAllScreenFrameBuffer(m_NativeCanvas);
    }
    // Zoomed, a frame buffer that makes the frame alone is left to the window's paint, as a
    // whole update leaves it.
    if (mLayout.ratio != 1.0f && LayersMakeScreen(mUseScreenFB)) {
        mFrameInLayers = true;
        mBufferStale = false;
        mInPaint = false;
        return;
    }
    {
        QPainter painter(&mBackBuffer);
        {
            ViewFrameLock lock(m_NativeCanvas);
            updateCanvasLayer(&painter, nullptr, mUseScreenFB);
        }
        DrawPenTail(&painter);
        DrawHighlights(&painter);
        DrawRuledLines(&painter);
        DrawMargins(&painter);
        ZoomPadDraw(&painter);
        if (listeners.postDraw) {
            RectF visible{0, 0, std::floor(mLayout.visibleWidth),
                          std::floor(mLayout.visibleHeight)};
            listeners.postDraw->onDraw(&painter, mLayout.panX, mLayout.panY, mLayout.ratio,
                                       mLayout.frameStartX, mLayout.frameStartY, &visible);
        }
        if (mControl) {
            if (mControl->IsClosed()) {
                OrviControlBase* closed = mControl;
                mControl = nullptr;
                DisposeControl(closed);
            } else {
                DrawDragPicture(&painter);
                mControl->OnDraw(&painter);
            }
        }
        if (mViewScroll) mViewScroll->draw(&painter);
    }
    mBufferStale = false;
    mInPaint = false;
}

void OrviViewImpl::PaintEvent(QPainter* windowPainter, const QRect& exposed) {
    ++mCounters.paints;
    // A frame buffer left for this paint is composed first (by the recomposition of a stale
    // frame below); the update the canvas raises then is this paint.
    if (mFrameBufferPending && !mBufferStale) {
        mInPaint = true;
        ComposePendingFrameBuffer();
        mInPaint = false;
    }
    QColor blank = mBlankColor;
    blank.setAlpha(255);
    if (!mCanvasBitmap || mCanvasBitmap->GetWidth() <= 0 || mCanvasBitmap->GetHeight() <= 0) {
        windowPainter->fillRect(exposed, blank);
        return;
    }
    auto sized = [this] {
        return mBackBuffer.width() == int(mLayout.screenWidth) &&
               mBackBuffer.height() == int(mLayout.screenHeight);
    };
    auto direct = [&] {
        return mFrameInLayers && !mBufferStale && sized() && mBackBuffer.rect().contains(exposed) &&
               LayersMakeScreen(mUseScreenFB);
    };
    // A stale frame is recomposed first, which may leave it to the zoomed frame buffer.
    if (!direct() && (mBufferStale || !sized())) Recompose();
    if (direct()) {
        if (mLayout.ratio != 1.0f)
            ++mCounters.frameBufferPaints;
        else
            ++mCounters.directPaints;
        ViewFrameLock lock(m_NativeCanvas);
        PaintLayers(windowPainter, exposed);
        return;
    }
    CatchUpBackBuffer();
    if (mBackBuffer.isNull()) {
        windowPainter->fillRect(exposed, blank);
        return;
    }
    if (ComposeInto(windowPainter, exposed, {mBackBuffer}, QPoint(0, 0))) return;
    windowPainter->setCompositionMode(QPainter::CompositionMode_Source);
    windowPainter->drawImage(exposed, mBackBuffer, exposed);
}

}  // namespace Orvi
