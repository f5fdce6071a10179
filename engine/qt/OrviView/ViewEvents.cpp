/*
 * Brings the view's layout, buffers, open control and listeners into line with changes reported
 * from outside. Zoom and colour reports may arrive on another thread and are posted again to the
 * window's thread, where they run from the start. A zoom or resize updates mLayout before the
 * values derived from it are handed on, and marks the buffer stale. OnSize also closes the
 * control, resizes the canvas and replaces the frame buffer when it is too small.
 */
#include <QCoreApplication>
#include <QMessageBox>
#include <algorithm>
#include <cmath>

#include "Glue/OrviCanvasGlue.h"
#include "OrviCanvasViewScroll/OrviCanvasViewScroll.h"
#include "OrviView/OrviViewImpl.h"
#include "orvi/CanvasBitmap.h"
#include "orvi/OrviControlBase.h"
#include "orvi/OrviControlTextBox.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

// What the canvas, the smart-scale detector and the page-turn effect tell the view, the window's
// new size, and the open control.

namespace Orvi {

// mLayout takes the zoom first, because the pan limits and zoomed page sizes sent below are
// computed there. If SetZoom reports false, neither the helpers nor the listeners are told.
void OrviViewImpl::onZoom(float panX, float panY, float ratio) {
    if (!OnUiThread()) {
        Post([this, panX, panY, ratio] { onZoom(panX, panY, ratio); });
        return;
    }
    if (!mLayout.SetZoom(panX, panY, ratio)) return;
    if (mSmartScaleDetector) {
        mSmartScaleDetector->onZoom(panX, panY, ratio);
        mSmartScaleDetector->setLimitHeight(mLayout.maxPanX, mLayout.maxPanY);
        mSmartScaleDetector->setDrawInformation(mLayout.frameStartX, mLayout.frameStartY,
                                                mLayout.visibleWidth, mLayout.visibleHeight);
    }
    if (mViewScroll) {
        mViewScroll->setContentSize(int(mLayout.zoomedPageWidth), int(mLayout.zoomedPageHeight));
        mViewScroll->setScroll(panX, panY, mLayout.maxPanX, mLayout.maxPanY);
    }
    VIEW_LOG("%s: onZoom. dx : %f, dy : %f, r : %f, MaxDx : %f, MaxDy : %f",
             "Orvi::OrviViewImpl::deltaZoomSizeChanged", double(panX), double(panY), double(ratio),
             double(mLayout.maxPanX), double(mLayout.maxPanY));
    if (listeners.zoom) listeners.zoom->onZoom(panX, panY, ratio);
    if (listeners.postZoom)
        listeners.postZoom->onPostZoom(int(mLayout.zoomedPageWidth), int(mLayout.zoomedPageHeight));
    // The control is told last, when the layout it may ask for through OnRequestCoordinateInfo
    // already holds the new zoom.
    if (HasOpenControl()) mControl->OnZoom();
    mBufferStale = true;
}

// Reports the colour under the picker. The thread check comes before any use of mControl, so the
// control is read on the window's thread alone.
void OrviViewImpl::onColorPickerChanged(int x, int y, int color) {
    if (!OnUiThread()) {
        Post([this, x, y, color] { onColorPickerChanged(x, y, color); });
        return;
    }
    // Over an open text box the colour is the box's pixel laid over the canvas's.
    OrviControlTextBox* box = HasOpenControl() ? TextBoxOf(mControl) : nullptr;
    if (box) {
        const uint32_t p = static_cast<uint32_t>(box->GetPixel(x, y));
        // A pixel of 0 means the box draws nothing there, and the canvas's colour is reported
        // unchanged.
        if (p != 0) {
            // Each channel is mixed by the box pixel's alpha and truncated, and the result is made
            // opaque. A box pixel of 0x80C80000 over a canvas colour of 0xFF006400 has a =
            // 128/255, about 0.502: red is 200 * 0.502 = 100, green is 100 * 0.498 = 49, giving
            // 0xFF643100.
            const float a = float((p >> 24) & 0xFF) / 255.0f;
            const float b = 1 - a;
            const uint32_t c = static_cast<uint32_t>(color);
            auto channel = [&](int shift) {
                return uint32_t(
                           int(float((p >> shift) & 0xFF) * a + float((c >> shift) & 0xFF) * b)) &
                       0xFF;
            };
            color =
                static_cast<int>(0xFF000000u | channel(16) << 16 | channel(8) << 8 | channel(0));
        }
    }
    if (listeners.colorPicker) listeners.colorPicker->onChanged(color, x, y);
    if (listeners.spoid) listeners.spoid->OnColorChanged(color);
}

// A call from another thread is dropped rather than posted as onZoom does, because the text would
// no longer exist when the posted call ran.
void OrviViewImpl::onHyperText(String* text, int kind, int objectHandle) {
    // Raised by a tap, on the window's thread; the text lives only during the call.
    if (!OnUiThread()) return;
    if (!listeners.hyperText || !mPageDoc) return;
    listeners.hyperText->onSelected(text, kind, mPageDoc->GetObjectByRuntimeHandle(objectHandle));
}

// The limits are only logged; the view's state does not change.
void OrviViewImpl::onFlexibleLimit(bool enable, int top, int bottom) {
    VIEW_LOG("%s: enable = %d top=%d bottom=%d", "Orvi::OrviViewImpl::onFlexibleLimit", int(enable),
             top, bottom);
    VIEW_LOG("top = %d    bottom = %d", top, bottom);
}

void OrviViewImpl::onShowRemoverMessage() {
    VIEW_LOG("%s", "Orvi::OrviViewImpl::onShowRemoverMessage");
    // Not modal, and one at a time: the canvas raises it from inside its touch handling, which
    // a nested event loop would enter again.
    if (mRemoverMessage) return;
    // The engine's string 5200, in the language of the translator the program installed.
    const QString text = QCoreApplication::translate(
        "Orvi::OrviView",
        "Unable to erase overlapping or numerous lines while erase by stroke is off", "5200");
    auto* box = new QMessageBox(QMessageBox::NoIcon, QString(), text, QMessageBox::Ok, mView);
    // The box deletes itself when it is closed, and as a child of mView it also goes with the
    // window, so no code here deletes it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    mRemoverMessage = box;
    box->show();
}

void OrviViewImpl::onChangeZoom(float centerX, float centerY, float ratio) {
    SetZoom(centerX, centerY, ratio);
}

void OrviViewImpl::onChangePan(float panX, float panY) {
    if (!m_NativeCanvas) return VIEW_NO_CANVAS("onChangePan");
    // A control of style 3 stays open during a pan; any other is closed before the canvas moves
    // beneath it.
    if (HasOpenControl() && mControl->GetStyle() != 3) CloseControl();
    native_canvas_setPan(m_NativeCanvas, panX, panY, true);
    ZoomPadSync();
}

// While a page effect is running the flick counts as handled and the listener is not told. Without
// a listener the result is false.
bool OrviViewImpl::onFlick(int direction) {
    if (mPageEffectHandler.isWorking()) return true;
    return listeners.flick ? listeners.flick->onFlick(direction) : false;
}

// Passes true for the screen frame buffer, whatever mUseScreenFB says; the repaints in OnClosed
// and OnCommand pass that member instead.
void OrviViewImpl::onRedraw() {
    onUpdateCanvas(nullptr, true);
}

void OrviViewImpl::onRefreshFrameBuffer() {
    UpdateScreenFrameBuffer();
}

// The canvas receives the current page once the slide-out has ended, not while the effect is still
// running.
void OrviViewImpl::onSlideOutEnd() {
    if (m_NativeCanvas) native_canvas_setPageDoc(m_NativeCanvas, mPageDoc, false);
}

void OrviViewImpl::onUpdateScreen(int) {
    onUpdateCanvas(nullptr, true);
}

// Needs a live m_NativeCanvas. On a size that is too large or a failed allocation it returns with
// the old buffer, its recorded size and the canvas's pointer all unchanged.
void OrviViewImpl::ReplaceFrameBuffer(int width, int height) {
    if (width > kMaxCanvasBitmapSide || height > kMaxCanvasBitmapSide) {
        VIEW_LOG("%s Fail : frame buffer of %d x %d is larger than %d a side",
                 "Orvi::OrviViewImpl::OnSize", width, height, kMaxCanvasBitmapSide);
        return;
    }
    std::unique_ptr<Bitmap> frameBuffer = MakeOwnedBitmap(width, height);
    if (!frameBuffer) {
        VIEW_LOG("%s Fail : no memory for a frame buffer of %d x %d", "Orvi::OrviViewImpl::OnSize",
                 width, height);
        return;
    }
    // The canvas takes the new buffer before the old one is freed.
    native_canvas_setScreenFrameBuffer(m_NativeCanvas, frameBuffer.get());
    // After the swap the local pointer holds the old buffer, which is freed on return, when the
    // canvas already uses the new one.
    mScreenFB.swap(frameBuffer);
    mScreenFBWidth = width;
    mScreenFBHeight = height;
}

// Takes the window's new size. Unusable sizes are rejected before any state changes, so a
// minimised or oversized window leaves the last good layout in place.
void OrviViewImpl::OnSize(int width, int height) {
    constexpr const char* kName = "Orvi::OrviViewImpl::OnSize";
    if (!m_NativeCanvas) {
        VIEW_LOG("%s m_NativeCanvas is 0", kName);
        return;
    }
    if (width <= 0 || height <= 0) {
        VIEW_LOG("%s Screen size is 0", kName);
        return;
    }
    // No window larger than any bitmap the view makes: the back buffer would not fit.
    if (width > kMaxCanvasBitmapSide || height > kMaxCanvasBitmapSide) {
        VIEW_LOG("%s Fail : screen of %d x %d is larger than %d a side", kName, width, height,
                 kMaxCanvasBitmapSide);
        return;
    }
    VIEW_LOG("%s OnSize(%d, %d)", kName, width, height);
    mLayout.screenWidth = float(width);
    mLayout.screenHeight = float(height);
    if (IsZoomPadEnabled()) mZoomPad->OnSize(0, width, height);
    if (mViewScroll) mViewScroll->setScreenSize(width, height);
    mPageEffectHandler.setFramebufferResolution(width, height);
    // The control is closed before the canvas changes size, because its rectangles were computed
    // for the old layout.
    CloseControl();
    native_canvas_setScreenSize(m_NativeCanvas, width, height);
    mLayout.Recompute();
    // The back buffer follows the window; the frame buffer only grows.
    mBackBuffer = QImage();
    EnsureBackBuffer();
    const int neededW = std::max(width, mLayout.pageWidth);
    const int neededH = std::max(height, mLayout.pageHeight);
    // The buffer must cover both window and page. For a window of 800 x 600, a page of 1000 x 500
    // and a buffer of 900 x 700, the need is 1000 x 600; the width falls short, so a buffer of
    // 1000 x 700 is made, keeping the larger old height.
    if (!mScreenFB || mScreenFBWidth < neededW || mScreenFBHeight < neededH)
        ReplaceFrameBuffer(std::max(neededW, mScreenFBWidth), std::max(neededH, mScreenFBHeight));
    mBufferStale = true;
    UpdateScreenFrameBuffer();
    onUpdateCanvas(nullptr, true);
    if (HasOpenControl()) mControl->UpdateRectList();
}

// A size that is NaN, infinite, zero or negative is stored as -100, so the radius is never NaN.
// The pen width follows the zoom: a ratio of 1.5 gives 3.
void OrviViewImpl::SetEraserCircle(int x, int y, float size) {
    mCircleX = x;
    mCircleY = y;
    mEraserRadius = std::isfinite(size) && size > 0 ? size : -100;
    mCirclePenWidth = mLayout.ratio * 2;
}

// Shares the circle's position and pen width with SetEraserCircle, so the later call of the two
// decides them; the two radii are kept apart.
void OrviViewImpl::SetRemoverCircle(int x, int y, float size) {
    mCircleX = x;
    mCircleY = y;
    mRemoverRadius = std::isfinite(size) && size > 0 ? size : -100;
    mCirclePenWidth = mLayout.ratio * 2;
}

// The notice is sent as soon as the listener is stored, so a new listener need not wait for the
// next colour change.
void OrviViewImpl::SetBackgroundColorChangeListener(
    OrviSettingViewInterface::OrviBackgroundColorChangeListener* listener) {
    listeners.background = listener;
    SendBackgroundNotice();
}

}  // namespace Orvi
