#include "OrviView/OrviViewImpl.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>

#include "BitmapImage/BitmapImage.h"
#include "Glue/OrviCanvasGlue.h"
#include "OrviCanvasViewScroll/OrviCanvasViewScroll.h"
#include "orvi/Canvas.h"
#include "orvi/CanvasBitmap.h"
#include "orvi/List.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectList.h"
#include "orvi/OrviControlBase.h"
#include "orvi/PageDoc.h"

namespace Orvi {

namespace {

// Runs the calls workers post for the window's thread; a child of the window, so it lives on
// that thread. The calls wait in a queue under a standard mutex and a bare event wakes the
// receiver: what a call holds is handed over and released under that lock's order, which the
// thread sanitizer sees (Qt's own hand-over, a futex and atomic counts in Qt, it does not).
class PostedCallReceiver : public QObject {
public:
    explicit PostedCallReceiver(QObject* parent) : QObject(parent) {}

    static QEvent::Type Kind() {
        static const int kind = QEvent::registerEventType();
        return static_cast<QEvent::Type>(kind);
    }

    void Post(std::shared_ptr<std::atomic<bool>> open, std::function<void()> fn) {
        bool wake;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            wake = m_calls.empty();
            m_calls.push_back({std::move(open), std::move(fn)});
        }
        // One wake-up for calls posted before the receiver ran.
        if (wake) QCoreApplication::postEvent(this, new QEvent(Kind()));
    }

    bool event(QEvent* event) override {
        if (event->type() != Kind()) return QObject::event(event);
        std::deque<Call> calls;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            calls.swap(m_calls);
        }
        for (Call& call : calls) {
            if (call.open->load()) call.fn();
            // Released here, on the window's thread.
            call = Call();
        }
        return true;
    }

private:
    struct Call {
        std::shared_ptr<std::atomic<bool>> open;
        std::function<void()> fn;
    };
    std::mutex m_lock;
    std::deque<Call> m_calls;
};

}  // namespace

OrviViewImpl::OrviViewImpl(OrviView* view)
    : mView(view),
      mBlankColor(13, 58, 79, 255),
      mEraserCircleColor(0, 0, 0, 255),
      mDottedLinePen(QColor(255, 255, 255), 1.0),
      mOpen(std::make_shared<std::atomic<bool>>(true)),
      mCallReceiver(new PostedCallReceiver(view)) {
    mDottedLinePen.setStyle(Qt::SolidLine);
    mStrokeTimer.setSingleShot(true);
    mStrokeTimer.setInterval(100);
    QObject::connect(&mStrokeTimer, &QTimer::timeout, mView, [this] { OnStrokeTimer(); });
    mEvent = std::make_unique<MotionEvent>();
    mEvent->Construct();
    mRightDownEvent = std::make_unique<MotionEvent>();
    mRightDownEvent->Construct();
    mGestureDetector = std::make_unique<OrviGestureDetector>(mView, this);
    mGestureDetector->SetOnDoubleTapListener(this);
    mUnboundCanvas = native_canvas_init();
}

OrviViewImpl::~OrviViewImpl() {
    mOpen->store(false);
    mStrokeTimer.stop();
    // The control goes before the canvas: the canvas lets the page's objects go, and the control
    // holds some of them.
    if (mControl) {
        // Closed without telling anyone: the owner's listeners may be gone already.
        OrviControlBase* control = mControl;
        mControl = nullptr;
        control->SetListener(nullptr);
        if (!control->IsClosed()) control->Close();
        if (!control->IsCustomControl()) delete control;
    }
    for (OrviControlBase* control : mDeferredControls) delete control;
    mDeferredControls.clear();
    // The pad's windows go before the view's; it reads the layer bitmaps.
    mZoomPad.reset();
    // The canvas goes next: its workers stop before the bitmaps they draw into are freed.
    if (m_NativeCanvas) native_canvas_finalizer(m_NativeCanvas);
    if (mUnboundCanvas) native_canvas_finalizer(mUnboundCanvas);
    m_NativeCanvas = nullptr;
    mUnboundCanvas = nullptr;
    mGestureDetector.reset();
    if (mSmartScaleDetector) mSmartScaleDetector->close();
    if (mViewScroll) mViewScroll->close();
}

bool OrviViewImpl::OnUiThread() const {
    return QThread::currentThread() == mView->thread();
}

void OrviViewImpl::Post(std::function<void()> fn) {
    static_cast<PostedCallReceiver*>(mCallReceiver)->Post(mOpen, std::move(fn));
}

bool OrviViewImpl::OnCreate() {
    Canvas* canvas = mUnboundCanvas;
    mUnboundCanvas = nullptr;
    if (!canvas) return false;
    if (!native_canvas_construct(canvas, &EnginePluginContext(), this)) {
        VIEW_LOG("Error. %s native_construct", "Orvi::OrviViewImpl::construct");
        // A canvas that refused its construction is not kept: the view has none.
        native_canvas_finalizer(canvas);
        return false;
    }
    m_NativeCanvas = canvas;
    QScreen* screen = mView->screen() ? mView->screen() : QGuiApplication::primaryScreen();
    float dpiX = 96;
    if (screen) {
        const QSize size = screen->size();
        mDisplaySize = std::min(size.width(), size.height());
        dpiX = float(screen->logicalDotsPerInchX());
    }
    native_canvas_setDisplayInfo(m_NativeCanvas, mDisplaySize);
    mSmartScaleDetector = std::make_unique<OrviSmartScaleGestureDetector>(dpiX);
    mSmartScaleDetector->setListener(this);
    mViewScroll = std::make_unique<OrviCanvasViewScroll>(mView);
    mBlankColor = QColor(13, 58, 79, 255);
    mEraserCircleColor = QColor(0, 0, 0, 255);
    mPageEffectHandler.setListener(this);
    mPageEffectHandler.setPaint(&mBlankColor);
    native_canvas_setEraserSize(m_NativeCanvas, OrviSettingEraserInfo().size);
    native_canvas_setRemoverSize(m_NativeCanvas, OrviSettingRemoverInfo().size);
    return true;
}

void OrviViewImpl::Close() {
    // The control goes with the canvas, which lets the page's objects go.
    DropControl();
    ReleaseDeferredObjects();
    mIsMouseDown = mIsRightDrag = mIsTouchDown = false;
    mSwipe.Reset();
    mSavedToolTypeAction = -1;
    mStrokeTimer.stop();
    if (m_NativeCanvas && native_canvas_getReplayState(m_NativeCanvas) != 0)
        native_canvas_stopReplay(m_NativeCanvas);
    ZoomPadClose();
    // Whatever the canvas's threads posted before this point is dropped.
    mOpen->store(false);
    if (m_NativeCanvas) native_canvas_finalizer(m_NativeCanvas);
    m_NativeCanvas = nullptr;
    mRequestedPage = nullptr;
    mRequestedHandle = 0;
    OrviViewListeners kept;
    kept.postZoom = listeners.postZoom;
    kept.scroll = listeners.scroll;
    kept.spoid = listeners.spoid;
    kept.background = listeners.background;
    kept.mousePos = listeners.mousePos;
    kept.multiFlick = listeners.multiFlick;
    listeners = kept;
    mDoubleTapZoomable = false;
    mDisplaySize = 0;
}

void OrviViewImpl::deltaZoomSizeChanged() {
    if (m_NativeCanvas) {
        PointF pan;
        native_canvas_getPan(m_NativeCanvas, &pan);
        const float ratio = native_canvas_getZoomRatio(m_NativeCanvas);
        if (!mLayout.SetZoom(pan.x, pan.y, ratio)) mLayout.Recompute();
    } else {
        mLayout.Recompute();
    }
}

bool OrviViewImpl::createBitmap(PageDoc* page, bool boundNext) {
    constexpr const char* kName = "Orvi::OrviViewImpl::createBitmap";
    if (!page) {
        VIEW_LOG("%s Fail : pageDoc = NULL", kName);
        return false;
    }
    if (!page->GetAttachedHandle()) {
        VIEW_LOG("%s Fail : pageDoc->GetAttachedHandle() is NULL", kName);
        return false;
    }
    if (!m_NativeCanvas) {
        VIEW_LOG("%s Fail : m_NativeCanvas = 0", kName);
        return false;
    }
    const int width = page->GetWidth();
    const int height = page->GetHeight();
    if (width <= 0) {
        VIEW_LOG("The width of pageDoc is 0");
        return false;
    }
    if (height <= 0) {
        VIEW_LOG("The height of pageDoc is 0");
        return false;
    }
    if (width > kMaxCanvasBitmapSide || height > kMaxCanvasBitmapSide) {
        VIEW_LOG("%s Fail : page of %d x %d is larger than %d a side", kName, width, height,
                 kMaxCanvasBitmapSide);
        return false;
    }
    VIEW_LOG("createBitmap Width=%d Height=%d", width, height);
    // The ids the page's objects had when last unloaded name its layers without loading them:
    // the canvas loads them while it decodes the layers' caches.
    std::vector<int> layerIds;
    if (!page->GetKnownLayerIds(&layerIds)) {
        const int count = std::max(0, page->GetLayerCount());
        for (int i = 0; i < count; ++i) layerIds.push_back(page->GetLayerIdByIndex(i));
    }
    const int layerCount = int(layerIds.size());
    const bool changed = width != mLayout.pageWidth || height != mLayout.pageHeight ||
                         !mCanvasBitmap || page->IsLayerChanged() ||
                         size_t(layerCount) != mLayerBitmaps.size();
    if (!changed) return true;

    // Every new bitmap is made before the canvas lets go of the old ones, which are freed only
    // once it holds the new. A page of the size shown keeps the view's bitmaps (the canvas's own
    // and the layers it has in common with the page shown, and one layer bitmap more kept from a
    // page of more layers): going between pages of one and of two layers allocates and faults in
    // nothing.
    const bool sameSize =
        mCanvasBitmap && width == mLayout.pageWidth && height == mLayout.pageHeight;
    std::unique_ptr<Bitmap> canvasBitmap;
    if (!sameSize) {
        canvasBitmap = MakeOwnedBitmap(width, height);
        if (!canvasBitmap) {
            VIEW_LOG("%s Fail : no memory for %d x %d", kName, width, height);
            return false;
        }
    }
    if (!sameSize) mSpareLayerBitmap.reset();
    const size_t kept = sameSize ? std::min(mLayerBitmaps.size(), size_t(layerCount)) : 0;
    std::vector<std::unique_ptr<Bitmap>> layers(kept);
    for (int i = int(kept); i < layerCount; ++i) {
        if (mSpareLayerBitmap) {
            layers.push_back(std::move(mSpareLayerBitmap));
            continue;
        }
        layers.push_back(MakeOwnedBitmap(width, height));
        if (!layers.back()) {
            VIEW_LOG("%s Fail : no memory for layer %d", kName, i);
            return false;
        }
    }
    VIEW_LOG("Added Layer Count=%d, Layer Size=%d", layerCount, int(mLayerBitmaps.size()));
    if (canvasBitmap) native_canvas_setBitmap(m_NativeCanvas, canvasBitmap.get());
    if (!mLayerBitmaps.empty()) native_canvas_removeCanvasBitmap(m_NativeCanvas);
    // The canvas holds no layer now: the pixels kept are handed to it again, each layer
    // painted afresh with its background (for a page bound next, by that binding, where no
    // cache fills the layer).
    for (size_t i = 0; i < kept; ++i) layers[i] = std::move(mLayerBitmaps[i]);
    for (int i = 0; i < layerCount; ++i) {
        if (boundNext)
            m_NativeCanvas->SetCanvasBitmap(layerIds[i], layers[i].get(), false);
        else
            native_canvas_setCanvasBitmap(m_NativeCanvas, layerIds[i], layers[i].get());
    }
    if (canvasBitmap) mCanvasBitmap.swap(canvasBitmap);
    mLayerBitmaps.swap(layers);
    // A layer the page has fewer is kept for the next page that has more.
    if (sameSize)
        for (auto& left : layers)
            if (left && !mSpareLayerBitmap) mSpareLayerBitmap = std::move(left);
    ZoomPadSetLayers();
    mLayout.pageWidth = width;
    mLayout.pageHeight = height;
    mBufferStale = true;
    deltaZoomSizeChanged();
    return true;
}

void OrviViewImpl::Update() {
    if (!m_NativeCanvas) {
        VIEW_LOG("%s Fail : m_NativeCanvas = 0", "Orvi::OrviViewImpl::update");
        return;
    }
    createBitmap(mPageDoc);
    native_canvas_update(m_NativeCanvas);
    SendBackgroundNotice();
    mBufferStale = true;
    mView->update();
    if (IsZoomPadEnabled()) mZoomPad->UpdatePad();
}

void OrviViewImpl::UpdateUndo(List* userData) {
    if (!m_NativeCanvas) {
        VIEW_LOG("%s Fail : m_NativeCanvas = 0", "Orvi::OrviViewImpl::updateUndo");
        return;
    }
    if (!userData || userData->GetCount() <= 0) {
        VIEW_LOG("The parameter 'userDataList' cannot be null.");
        return;
    }
    createBitmap(mPageDoc);
    native_canvas_updateUndo(m_NativeCanvas, userData);
    CheckControlAfterHistory();
    mBufferStale = true;
    mView->update();
    ZoomPadSync();
}

void OrviViewImpl::UpdateRedo(List* userData) {
    if (!m_NativeCanvas) {
        VIEW_LOG("%s Fail : m_NativeCanvas = 0", "Orvi::OrviViewImpl::updateRedo");
        return;
    }
    if (!userData || userData->GetCount() <= 0) {
        VIEW_LOG("The parameter 'userDataList' cannot be null.");
        return;
    }
    createBitmap(mPageDoc);
    native_canvas_updateRedo(m_NativeCanvas, userData);
    CheckControlAfterHistory();
    mBufferStale = true;
    mView->update();
    ZoomPadSync();
}

void OrviViewImpl::CheckControlAfterHistory() {
    if (!HasOpenControl()) return;
    // An undo or redo that took the control's first object off the page closes it; otherwise
    // the control is fitted to its objects again, its menu shown at their new place.
    ObjectList* objects = mControl->GetObjectList();
    auto* first =
        objects && objects->GetCount() > 0 ? static_cast<ObjectBase*>(objects->Get(0)) : nullptr;
    if (!first || !mPageDoc || mPageDoc->GetObjectIndex(first) < 0) {
        CloseControl();
        return;
    }
    mBufferStale = true;
    mView->update();
    ++mControlCallDepth;
    mControl->Fit();
    --mControlCallDepth;
    DisposeDeferred();
}

void OrviViewImpl::ClearAll() {
    if (mPageDoc) mPageDoc->RemoveAllObject();
}

void OrviViewImpl::OnClearAll() {
    // The control holds objects of the page: it is closed and let go before they are.
    CloseControl();
    DropControl();
    ReleaseDeferredObjects();
    ClearAll();
    Update();
}

Bitmap* OrviViewImpl::CaptureCurrentView(bool wholeWindow) {
    constexpr const char* kName = "Orvi::OrviViewImpl::captureCurrentView";
    if (!m_NativeCanvas) {
        VIEW_LOG("%s Fail : m_NativeCanvas = 0", kName);
        return nullptr;
    }
    const int screenW = int(mLayout.screenWidth);
    const int screenH = int(mLayout.screenHeight);
    if (screenW <= 0 || screenH <= 0) {
        VIEW_LOG("%s Fail : Not yet to create view.", kName);
        return nullptr;
    }
    native_canvas_updateAllScreenFrameBuffer(m_NativeCanvas);
    const int width = wholeWindow ? screenW : int(mLayout.visibleWidth);
    const int height = wholeWindow ? screenH : int(mLayout.visibleHeight);
    if (width <= 0 || height <= 0) return nullptr;
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return nullptr;
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        // Only the page area: the capture's origin is the visible area's top-left.
        if (!wholeWindow) painter.translate(-mLayout.frameStartX, -mLayout.frameStartY);
        const Rect keep = mUpdateRect;
        updateCanvasLayer(&painter, nullptr, true);
        mUpdateRect = keep;
    }
    return BitmapFromImage(image);
}

Bitmap* OrviViewImpl::CapturePage(float scale) {
    if (mLayerBitmaps.empty() || !mLayerBitmaps.front()) return nullptr;
    // Every layer, in order, over black.
    std::vector<const Bitmap*> layers;
    for (const auto& layer : mLayerBitmaps) layers.push_back(layer.get());
    ViewFrameLock lock(m_NativeCanvas);
    return CaptureOverBlack(layers, mLayout.pageWidth, mLayout.pageHeight, scale);
}

}  // namespace Orvi
