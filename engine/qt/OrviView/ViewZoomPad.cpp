// The canvas view's side of its zoom pad: the pad is made on the first start, for the view's
// window, with the view as its listener, and kept until the view ends. While it is started every
// touch goes to it, it dims the view around its box, and what is written in it lands on the page.

#include <QPainter>
#include <cmath>
#include <new>

#include "Glue/OrviCanvasGlue.h"
#include "OrviView/OrviViewImpl.h"
#include "orvi/MotionEvent.h"
#include "orvi/ObjectStroke.h"
#include "orvi/PageDoc.h"

namespace Orvi {

// Making the pad and starting it are separate steps. The listener, tool actions and the eraser and
// remover settings are given once, when the pad is made; pan, layers and sizes are given again at
// each start, as they may have changed while it was stopped.
void OrviViewImpl::StartZoomPad() {
    if (!m_NativeCanvas) {
        VIEW_NO_CANVAS("startZoomPad");
        return;
    }
    if (!mZoomPad) {
        // The nothrow form gives null when memory runs out. mZoomPad then stays empty, the methods
        // below treat it as no pad, and the next start tries again.
        mZoomPad.reset(new (std::nothrow) OrviNotePad(mView, 1.0f));
        if (!mZoomPad) return;
        // The listener before the first start; the pad takes the view's tools and settings as
        // they are now (the view hands it later changes itself).
        mZoomPad->SetActionListener(this);
        for (int toolType = 1; toolType <= 4; ++toolType)
            mZoomPad->SetToolTypeAction(toolType,
                                        native_canvas_getToolTypeAction(m_NativeCanvas, toolType));
        mZoomPad->SetEraserSettingInfo(&mEraserSettingInfo);
        mZoomPad->SetRemoverSettingInfo(&mRemoverSettingInfo);
    }
    if (mZoomPad->IsEnabled()) return;
    // The casts drop the fraction: a frame start of 12.7 reaches the pad as 12.
    mZoomPad->SetScreenStart(int(mLayout.frameStartX), int(mLayout.frameStartY));
    mZoomPad->SetPanAndZoom(mLayout.panX, mLayout.panY, mLayout.maxPanX, mLayout.maxPanY,
                            mLayout.ratio);
    ZoomPadSetLayers();
    mZoomPad->SetScreenSize(int(mLayout.screenWidth), int(mLayout.screenHeight));
    mZoomPad->Start(mLayout.pageWidth, mLayout.pageHeight);
    mZoomPad->SetPenSettingInfo(&mPenSettingInfo);
    // The layout is redone with the pad at the view's present size.
    OnSize(int(mLayout.screenWidth), int(mLayout.screenHeight));
}

void OrviViewImpl::StopZoomPad() {
    if (!m_NativeCanvas) {
        VIEW_NO_CANVAS("stopZoomPad");
        return;
    }
    // The pad object is kept, so the next StartZoomPad skips the making and goes straight to the
    // layout.
    if (mZoomPad) mZoomPad->Stop();
}

bool OrviViewImpl::IsZoomPadEnabled() {
    return m_NativeCanvas && mZoomPad && mZoomPad->IsEnabled();
}

bool OrviViewImpl::IsZoomPadStroking() {
    return m_NativeCanvas && mZoomPad && mZoomPad->IsStroking();
}

// Leaves the rectangle as it was when there is no canvas or pad, so a caller that must tell that
// case sets it beforehand. The pad need only exist, not be started.
void OrviViewImpl::GetZoomPadRect(RectF* out) {
    if (!m_NativeCanvas || !mZoomPad || !out) return;
    mZoomPad->GetPadRectF(out);
    VIEW_LOG("%s getZoomPadRect [%f, %f]", "Orvi::OrviViewImpl::getZoomPadRect", double(out->left),
             double(out->top));
}

void OrviViewImpl::GetZoomPadBoxRect(RectF* out) {
    if (!m_NativeCanvas || !mZoomPad || !out) return;
    mZoomPad->GetStrokeBoxRectF(out);
}

// Without a pad the height is dropped, not kept for a later one, so it has an effect only after
// the first StartZoomPad.
void OrviViewImpl::SetZoomPadBoxHeight(float height) {
    if (!m_NativeCanvas || !mZoomPad) return;
    VIEW_LOG("%s setZoomPadBoxHeight [%f]", "Orvi::OrviViewImpl::setZoomPadBoxHeight",
             double(height));
    mZoomPad->SetBoxHeight(height);
}

float OrviViewImpl::GetZoomPadBoxHeight() {
    return m_NativeCanvas && mZoomPad ? mZoomPad->GetBoxHeight() : 0.0f;
}

void OrviViewImpl::SetZoomPadBoxPosition(PointF position) {
    if (!m_NativeCanvas || !mZoomPad) return;
    VIEW_LOG("%s setZoomPadBoxPosition [%f, %f]", "Orvi::OrviViewImpl::setZoomPadBoxPosition",
             double(position.x), double(position.y));
    mZoomPad->SetBoxPosition(position.x, position.y);
}

// The position is taken from the box rectangle's left top corner: a box with left 300 and top 120
// gives (300, 120).
void OrviViewImpl::GetZoomPadBoxPosition(PointF* out) {
    if (!m_NativeCanvas || !mZoomPad || !out) return;
    RectF box;
    mZoomPad->GetStrokeBoxRectF(&box);
    *out = PointF{box.left, box.top};
    VIEW_LOG("%s getZoomPadBoxPosition [%f, %f]", "Orvi::OrviViewImpl::getZoomPadBoxPosition",
             double(out->x), double(out->y));
}

void OrviViewImpl::SetZoomPadPosition(PointF position) {
    if (!m_NativeCanvas || !mZoomPad) return;
    VIEW_LOG("%s setZoomPadPosition [%f, %f]", "Orvi::OrviViewImpl::setZoomPadPosition",
             double(position.x), double(position.y));
    mZoomPad->SetPadPosition(position.x, position.y);
}

void OrviViewImpl::GetZoomPadPosition(PointF* out) {
    if (!m_NativeCanvas || !mZoomPad || !out) return;
    RectF pad;
    mZoomPad->GetPadRectF(&pad);
    *out = PointF{pad.left, pad.top};
    VIEW_LOG("%s getZoomPadPosition [%f, %f]", "Orvi::OrviViewImpl::getZoomPadPosition",
             double(out->x), double(out->y));
}

// Asks only that the pad exists, so a stopped one takes the values too.
void OrviViewImpl::ZoomPadPushPanInfo() {
    if (!mZoomPad) return;
    mZoomPad->SetPanAndZoom(mLayout.panX, mLayout.panY, mLayout.maxPanX, mLayout.maxPanY,
                            mLayout.ratio);
    mZoomPad->SetScreenStart(int(mLayout.frameStartX), int(mLayout.frameStartY));
}

// The pad needs the new pan before UpdatePad works with it. The buffer is marked stale before the
// repaint is queued, so that paint finds the mark.
void OrviViewImpl::ZoomPadSync() {
    if (!mZoomPad || !mZoomPad->IsEnabled()) return;
    ZoomPadPushPanInfo();
    mZoomPad->UpdatePad();
    mBufferStale = true;
    mView->update();
}

// The list is a member used again on each call and must be emptied first, or the bitmaps would be
// listed twice. It holds bare pointers while mLayerBitmaps keeps the bitmaps, so it has to be
// filled again whenever those are replaced.
void OrviViewImpl::ZoomPadSetLayers() {
    if (!mZoomPad) return;
    mZoomPadLayers.Construct();
    mZoomPadLayers.RemoveAll();
    for (const auto& layer : mLayerBitmaps) mZoomPadLayers.Add(layer.get());
    mZoomPad->SetLayer(&mZoomPadLayers);
}

// True means the pad was given the touch, whatever it did with it; false leaves the touch to the
// caller.
bool OrviViewImpl::ZoomPadRoute(MotionEvent* event, int kind) {
    if (!mZoomPad || !mZoomPad->IsEnabled()) return false;
    mZoomPad->OnTouchEvent(event, kind);
    return true;
}

void OrviViewImpl::ZoomPadDraw(QPainter* painter) {
    if (mZoomPad && mZoomPad->IsEnabled()) mZoomPad->OnDraw(painter);
}

// Writing in the pad does not count as dragging; only moving the box, resizing it or moving the
// pad does.
bool OrviViewImpl::ZoomPadDragging() {
    return mZoomPad && mZoomPad->IsEnabled() &&
           (mZoomPad->IsMovingBox() || mZoomPad->IsResizingBox() || mZoomPad->IsMovingPad());
}

void OrviViewImpl::ZoomPadClose() {
    if (!mZoomPad) return;
    if (mZoomPad->IsEnabled()) mZoomPad->Stop();
    mZoomPad->Close();
}

// ---- What the pad asks of the view

void OrviViewImpl::onNotePadChangePan(float panX, float panY) {
    // The canvas takes the new pan first. What goes back to the pad at the end is the pan in
    // mLayout, not the two arguments, so the pad follows the view's own record.
    if (!m_NativeCanvas) return;
    native_canvas_setPan(m_NativeCanvas, panX, panY, false);
    UpdateScreenFrameBuffer();
    if (mLayout.ratio == 1.0f) UpdateScreen();
    if (mZoomPad && mZoomPad->IsEnabled()) ZoomPadPushPanInfo();
}

// The tests run left to right, so AppendObject is reached only with a canvas and a page. Whichever
// test fails, the one delete below frees the stroke; after a successful append it must not be
// touched here.
void OrviViewImpl::onNotePadStrokeCompleted(ObjectStroke* stroke) {
    if (!stroke) return;
    // The view owns the stroke from here: a stroke the page does not take is freed.
    if (!m_NativeCanvas || !mPageDoc || !mPageDoc->AppendObject(stroke)) {
        VIEW_LOG("%s Fail : the zoom pad's stroke was not added to a page",
                 "Orvi::OrviViewImpl::onNotePadStrokeCompleted");
        delete stroke;
        return;
    }
    Update();
}

// The frame buffer is renewed before the listener hears of the stop. Without a canvas the listener
// is not told.
void OrviViewImpl::onNotePadStopped() {
    if (!m_NativeCanvas) return;
    UpdateScreenFrameBuffer();
    if (listeners.zoomPad) listeners.zoomPad->onStopped();
}

void OrviViewImpl::onNotePadEraserTouch(MotionEvent* event, float boxLeft, float boxTop,
                                        float scaleX, float scaleY) {
    if (!mZoomPad || !m_NativeCanvas || !event) return;
    // Turns a point in the pad into one in the canvas frame: scale it down to the box, add the
    // box's corner, take off the frame's start. With x 200, scale 0.5, box left 300 and frame
    // start 40 this gives 200 * 0.5 + 300 - 40 = 360.
    const float x = event->GetX() * scaleX + boxLeft - mLayout.frameStartX;
    const float y = event->GetY() * scaleY + boxTop - mLayout.frameStartY;
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    // The canvas gets an event of its own, so the pad's event keeps its pad coordinates. Only the
    // first pointer's tool type is carried over, and the Obtain is paired with the Release below.
    MotionEvent* sent = MotionEvent::Obtain(event->GetAction(), x, y, event->GetToolType(0),
                                            event->GetEventTime(), event->GetDownTime());
    if (!sent) return;
    sent->SetMetaState(event->GetMetaState());
    sent->SetDeviceId(event->GetDeviceId());
    sent->SetEdgeFlags(event->GetEdgeFlags());
    sent->SetSource(event->GetSource());
    native_canvas_onTouch(m_NativeCanvas, sent, sent->GetToolType(0));
    MotionEvent::Release(sent);
}

void OrviViewImpl::onNotePadRequestPanInfo() {
    ZoomPadPushPanInfo();
}

void OrviViewImpl::onNotePadUpdateBitmap(Bitmap* bitmap, RectF* box, float scaleX, float scaleY) {
    if (m_NativeCanvas) native_canvas_cropBitmap(m_NativeCanvas, bitmap, box, scaleX, scaleY);
}

// True tells the pad that the listener used up the touch; with no listener the answer is false.
bool OrviViewImpl::onNotePadPreTouch(MotionEvent* event, int kind) {
    if (!listeners.preTouch || !listeners.preTouch->onTouch(mView, event, kind)) return false;
    VIEW_LOG("%s Performance pretouch listener has consumed action = %d",
             "Orvi::OrviViewImpl::onNotePadPreTouch", event ? event->GetAction() : -1);
    return true;
}

bool OrviViewImpl::onNotePadPostTouch(MotionEvent* event, int kind) {
    if (!listeners.touch || !listeners.touch->onTouch(mView, event, kind)) return false;
    VIEW_LOG("%s Performance posttouch listener has consumed action = %d",
             "Orvi::OrviViewImpl::onNotePadPostTouch", event ? event->GetAction() : -1);
    return true;
}

// Unlike ZoomPadSync this paints at once with repaint(), so the stale mark has to be set before
// the call.
void OrviViewImpl::onNotePadUpdate() {
    mBufferStale = true;
    mView->repaint();
}

}  // namespace Orvi
