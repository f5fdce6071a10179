#include <QPainter>
#include <algorithm>
#include <cmath>
#include <memory>

#include "Glue/OrviCanvasGlue.h"
#include "OrviView/OrviViewImpl.h"
#include "orvi/BitmapFactory.h"
#include "orvi/CanvasBitmap.h"
#include "orvi/Error.h"
#include "orvi/List.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectList.h"
#include "orvi/OrviControlBase.h"
#include "orvi/PageDoc.h"

// Page binding, replay and the overlays the owner lays over the page.

namespace Orvi {

void OrviViewImpl::SendBackgroundNotice() {
    if (!mPageDoc || !mPageDoc->GetAttachedHandle() || !listeners.background) return;
    const bool opaque = (static_cast<uint32_t>(mPageDoc->GetBackgroundColor()) >> 24) == 0xFF;
    if (opaque == mIsBackgroundOpaque) return;
    mIsBackgroundOpaque = opaque;
    listeners.background->OnChanged(opaque);
}

bool OrviViewImpl::SetPageDoc(PageDoc* page, bool update) {
    if (!m_NativeCanvas) return false;
    if (page == mPageDoc) {
        VIEW_LOG("setPageDoc is same");
        return true;
    }
    if (page && !page->GetAttachedHandle()) {
        VIEW_LOG("setPageDoc is closed");
        return false;
    }
    DropControl();
    // A page whose bitmaps cannot be made is not bound. The canvas binds it below, painting
    // the layers its caches do not fill.
    if (page && !createBitmap(page, true)) return false;
    mPageDoc = page;
    // A page bound now supersedes a background request still running.
    mRequestedPage = nullptr;
    mRequestedHandle = 0;
    SendBackgroundNotice();
    ReleaseDeferredObjects();
    // The canvas reports the page it bound (a whole update): composed then, the back buffer
    // already shows the page, and neither this call nor the next paint composes it again.
    const int wholeBefore = mCounters.fullScreenUpdates;
    if (!native_canvas_setPageDoc(m_NativeCanvas, page, update)) {
        mPageDoc = nullptr;
        mBufferStale = true;
        mView->update();
        return false;
    }
    bool composed = false;
    if (update) {
        UpdateScreenFrameBuffer();
        if (mCounters.fullScreenUpdates == wholeBefore) onUpdateCanvas(nullptr, mUseScreenFB);
        composed = mCounters.fullScreenUpdates != wholeBefore;
    }
    mBufferStale = !composed;
    if (update) ZoomPadSync();
    mView->update();
    return true;
}

void OrviViewImpl::SetPageDoc(PageDoc* page, bool update, float verticalPan) {
    if (!m_NativeCanvas) return;
    if (page == mPageDoc) {
        VIEW_LOG("setPageDoc is same");
        return;
    }
    if (page && !page->GetAttachedHandle()) {
        VIEW_LOG("setPageDoc is closed");
        return;
    }
    // The canvas binds the page below, painting the layers its caches do not fill.
    if (page && !createBitmap(page, true)) return;
    DropControl();
    mPageDoc = page;
    mRequestedPage = nullptr;
    mRequestedHandle = 0;
    native_canvas_setPan(m_NativeCanvas, 0.0f, verticalPan, false);
    SendBackgroundNotice();
    ReleaseDeferredObjects();
    // A whole update the canvas reports for the page bound (at the new pan) leaves the frame
    // current: the next paint only shows it.
    const int wholeBefore = mCounters.fullScreenUpdates;
    if (!native_canvas_setPageDoc(m_NativeCanvas, page, update)) mPageDoc = nullptr;
    const bool composed = mPageDoc == page && mCounters.fullScreenUpdates != wholeBefore;
    mBufferStale = !composed;
    // After the frame's state: the zoom pad's new crop marks the frame stale again.
    ZoomPadSync();
    mView->update();
}

bool OrviViewImpl::RequestPageDoc(PageDoc* page, bool redraw) {
    if (!m_NativeCanvas) return false;
    if (page && !page->GetAttachedHandle()) {
        VIEW_LOG("requestPageDoc is closed");
        return false;
    }
    VIEW_LOG("start requestPageDoc");
    // The canvas lets the current page's objects go when it loads the next one: a control on
    // them goes first.
    DropControl();
    ReleaseDeferredObjects();
    List arguments;
    bool flag = redraw;
    if (!arguments.Construct() || !arguments.Add(page) || !arguments.Add(&flag)) return false;
    mRequestedPage = page;
    mRequestedHandle = page ? page->GetRuntimeHandle() : 0;
    native_canvas_command(m_NativeCanvas, CanvasGlue::COMMAND_REQUEST_PAGE_DOC, &arguments, 0, 0);
    return true;
}

void OrviViewImpl::onPageDocCompleted(PageDoc* page) {
    // Sent from the canvas's page worker, which holds the page until this returns.
    const int handle = page ? page->GetRuntimeHandle() : 0;
    Post([this, page, handle] {
        VIEW_LOG("%s", "Orvi::OrviViewImpl::onPageDocCompleted");
        BindRequestedPage(page, handle);
    });
}

void OrviViewImpl::onPageDocCanceled(PageDoc* page) {
    const int handle = page ? page->GetRuntimeHandle() : 0;
    Post([this, page, handle] {
        VIEW_LOG("%s", "Orvi::OrviViewImpl::onPageDocCanceled");
        if (!listeners.requestPageDoc) return;
        // The page is named only while it still exists.
        PageDoc* found = handle ? PageDoc::FindPageDoc(handle) : nullptr;
        listeners.requestPageDoc->onCanceled(found == page ? page : nullptr);
    });
}

void OrviViewImpl::BindRequestedPage(PageDoc* page, int handle) {
    if (!listeners.requestPageDoc) return;
    // Only the latest request's page is bound, found again by its handle: the one the worker
    // named may be gone by now, or belong to a request since replaced.
    PageDoc* found = handle ? PageDoc::FindPageDoc(handle) : nullptr;
    const bool latest = page && found == page && page == mRequestedPage &&
                        handle == mRequestedHandle && page->GetAttachedHandle() != 0;
    if (!latest) {
        VIEW_LOG("%s: not the latest request", "Orvi::OrviViewImpl::onPageDocCompleted");
        listeners.requestPageDoc->onCanceled(found == page ? page : nullptr);
        return;
    }
    mRequestedPage = nullptr;
    mRequestedHandle = 0;
    const Bitmap* before = mCanvasBitmap.get();
    if (!createBitmap(page)) {
        listeners.requestPageDoc->onCanceled(page);
        return;
    }
    // New bitmaps start empty: the canvas draws the page into them again.
    if (mCanvasBitmap.get() != before && m_NativeCanvas)
        native_canvas_setPageDoc(m_NativeCanvas, page, true);
    mPageDoc = page;
    SendBackgroundNotice();
    mBufferStale = true;
    mView->update();
    listeners.requestPageDoc->onCompleted(page);
}

void OrviViewImpl::StartReplay() {
    if (!m_NativeCanvas) return VIEW_NO_CANVAS("startReplay");
    if (!native_canvas_startReplay(m_NativeCanvas))
        VIEW_LOG("native_startReplay ERR : %d", int(Error::GetError()));
}

void OrviViewImpl::StopReplay() {
    if (!m_NativeCanvas) return VIEW_NO_CANVAS("stopReplay");
    if (!native_canvas_stopReplay(m_NativeCanvas))
        VIEW_LOG("native_stopReplay ERR : %d", int(Error::GetError()));
}

void OrviViewImpl::PauseReplay() {
    if (!m_NativeCanvas) return VIEW_NO_CANVAS("pauseReplay");
    if (!native_canvas_pauseReplay(m_NativeCanvas))
        VIEW_LOG("native_pauseReplay ERR : %d", int(Error::GetError()));
}

void OrviViewImpl::ResumeReplay() {
    if (!m_NativeCanvas) return VIEW_NO_CANVAS("resumeReplay");
    if (!native_canvas_resumeReplay(m_NativeCanvas))
        VIEW_LOG("native_resumeReplay ERR : %d", int(Error::GetError()));
}

int OrviViewImpl::GetReplayState() {
    if (!m_NativeCanvas) {
        VIEW_NO_CANVAS("getReplayState");
        return 0;
    }
    return native_canvas_getReplayState(m_NativeCanvas);
}

void OrviViewImpl::SetReplaySpeed(int speed) {
    if (!m_NativeCanvas) return VIEW_NO_CANVAS("setReplaySpeed");
    if (!native_canvas_setReplaySpeed(m_NativeCanvas, speed))
        VIEW_LOG("native_setReplaySpeed ERR : %d", int(Error::GetError()));
}

void OrviViewImpl::SetReplayPosition(int position) {
    if (!m_NativeCanvas) return VIEW_NO_CANVAS("setReplayPosition");
    if (!native_canvas_setReplayPosition(m_NativeCanvas, position))
        VIEW_LOG("native_setReplayPosition ERR : %d", int(Error::GetError()));
}

void OrviViewImpl::onProgressChanged(int progress, int value) {
    Post([this, progress, value] {
        if (listeners.replay) listeners.replay->onProgressChanged(progress, value);
    });
}

void OrviViewImpl::onCompleted() {
    Post([this] {
        VIEW_LOG("Replay %s", "Orvi::OrviViewImpl::onCompleted");
        if (listeners.replay) listeners.replay->onCompleted();
    });
}

void OrviViewImpl::SetHighlight(List* highlights) {
    if (!m_NativeCanvas) return VIEW_NO_CANVAS("setHighlight");
    mHighlightList = highlights;
    if (highlights) onUpdateCanvas(nullptr, mUseScreenFB);
}

void OrviViewImpl::ClearHighlight() {
    if (!m_NativeCanvas) return VIEW_NO_CANVAS("clearHighlight");
    if (!mHighlightList) return;
    mHighlightList = nullptr;
    onUpdateCanvas(nullptr, mUseScreenFB);
}

void OrviViewImpl::StartTemporaryStroke() {
    if (!m_NativeCanvas) return VIEW_NO_CANVAS("startTemporaryStroke");
    native_canvas_startTemporaryStroke(m_NativeCanvas);
}

void OrviViewImpl::StopTemporaryStroke() {
    if (!m_NativeCanvas) return VIEW_NO_CANVAS("stopTemporaryStroke");
    native_canvas_stopTemporaryStroke(m_NativeCanvas);
}

void OrviViewImpl::GetTemporaryStroke(List* out) {
    if (!m_NativeCanvas) return VIEW_NO_CANVAS("getTemporaryStroke");
    native_canvas_getTemporaryStroke(m_NativeCanvas, out);
}

void OrviViewImpl::CancelStroke() {
    mIsStroking = false;
    EndPenTail();
    if (!m_NativeCanvas) return VIEW_NO_CANVAS("cancelStroke");
    native_canvas_cancelStroke(m_NativeCanvas);
}

Bitmap* OrviViewImpl::DrawObjectList(List* objects) {
    if (!objects || objects->GetCount() <= 0 || !m_NativeCanvas) return nullptr;
    RectF bounds;
    bool any = false;
    const int count = objects->GetCount();
    for (int i = 0; i < count; ++i) {
        auto* object = static_cast<ObjectBase*>(objects->Get(i));
        if (!object || !object->IsVisible()) continue;
        const RectF r = object->GetDrawnRect();
        if (!std::isfinite(r.left) || !std::isfinite(r.top) || !std::isfinite(r.right) ||
            !std::isfinite(r.bottom))
            continue;
        if (!any) {
            bounds = r;
            any = true;
        } else {
            bounds = {std::min(bounds.left, r.left), std::min(bounds.top, r.top),
                      std::max(bounds.right, r.right), std::max(bounds.bottom, r.bottom)};
        }
    }
    if (!any) return nullptr;
    const double width = double(bounds.right) - bounds.left;
    const double height = double(bounds.bottom) - bounds.top;
    if (width < 1 || height < 1 || width > kMaxCanvasBitmapSide || height > kMaxCanvasBitmapSide)
        return nullptr;
    const int w = int(width);
    const int h = int(height);
    std::unique_ptr<Bitmap> bitmap = MakeOwnedBitmap(w, h);
    if (!bitmap) return nullptr;
    if (!native_canvas_drawObjectList(m_NativeCanvas, objects, bitmap.get())) {
        VIEW_LOG("%s Failed to create bitmap", "Orvi::OrviViewImpl::drawObjectList");
        return nullptr;
    }
    return bitmap.release();
}

}  // namespace Orvi

namespace Orvi {

void OrviViewImpl::FollowControlGesture(OrviControlBase* control, int action) {
    if (!control) return;
    const auto forget = [this] {
        const bool had = !mDragPicture.isNull();
        mDragPicture = QImage();
        mDragPictureTried = false;
        if (had) mBufferStale = true;
    };
    if (action == ViewInput::kActionDown) {
        forget();
        mDragStart = control->GetRect();
        return;
    }
    if (action != ViewInput::kActionMove) {
        forget();
        return;
    }
    // The frame is drawn over the composed page: a frame that moved needs the page composed
    // again, or it would show where it was until the gesture ends.
    mBufferStale = true;
    const RectF now = control->GetRect();
    const auto width = [](const RectF& r) { return double(r.right) - r.left; };
    const auto height = [](const RectF& r) { return double(r.bottom) - r.top; };
    // Moved by the body: the same size at another place (a resize or a turn shows its outline).
    const bool sameSize = std::fabs(width(now) - width(mDragStart)) < 0.5 &&
                          std::fabs(height(now) - height(mDragStart)) < 0.5;
    const bool moved = now.left != mDragStart.left || now.top != mDragStart.top;
    if (!sameSize) {
        mDragPicture = QImage();
        return;
    }
    if (!moved || mDragPictureTried) return;
    mDragPictureTried = true;
    ObjectList* controlled = control->GetObjectList();
    List objects;
    if (!controlled || controlled->GetCount() <= 0 || !objects.Construct()) return;
    RectF bounds;
    bool any = false;
    for (int i = 0; i < controlled->GetCount(); ++i) {
        auto* object = static_cast<ObjectBase*>(controlled->Get(i));
        if (!object || !object->IsVisible() || !objects.Add(object)) continue;
        const RectF r = object->GetDrawnRect();
        if (!std::isfinite(r.left) || !std::isfinite(r.top) || !std::isfinite(r.right) ||
            !std::isfinite(r.bottom))
            continue;
        bounds = any ? RectF{std::min(bounds.left, r.left), std::min(bounds.top, r.top),
                             std::max(bounds.right, r.right), std::max(bounds.bottom, r.bottom)}
                     : r;
        any = true;
    }
    if (!any) return;
    std::unique_ptr<Bitmap, void (*)(const Bitmap*)> picture(DrawObjectList(&objects),
                                                             BitmapFactory::DestroyBitmap);
    if (!picture) return;
    mDragPicture = WrapBitmap(picture.get()).copy();
    mDragPictureRect = {bounds.left, bounds.top, bounds.left + float(mDragPicture.width()),
                        bounds.top + float(mDragPicture.height())};
}

void OrviViewImpl::DrawDragPicture(QPainter* painter) {
    if (!painter || mDragPicture.isNull() || !HasOpenControl()) return;
    const RectF now = mControl->GetRect();
    const double dx = double(now.left) - mDragStart.left;
    const double dy = double(now.top) - mDragStart.top;
    if (!std::isfinite(dx) || !std::isfinite(dy)) return;
    // Page units to view pixels: (page - pan) x ratio + the frame's origin.
    const double ratio = mLayout.ratio;
    const QRectF target((mDragPictureRect.left - mLayout.panX) * ratio + mLayout.frameStartX + dx,
                        (mDragPictureRect.top - mLayout.panY) * ratio + mLayout.frameStartY + dy,
                        mDragPicture.width() * ratio, mDragPicture.height() * ratio);
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, mDragPicture);
    painter->restore();
}

}  // namespace Orvi
