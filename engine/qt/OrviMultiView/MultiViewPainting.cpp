#include <QPainter>
#include <cmath>

#include "BitmapImage/BitmapImage.h"
#include "OrviMultiView/OrviMultiViewImpl.h"
#include "orvi/CanvasBitmap.h"

// Every paint composes the frame afresh: the page bitmap copied into the page area, the layers
// users hold drawn over it, the eraser cursor and the margins. A layer holds only its user's
// stroke in progress (the canvas clears what it merged), so it is laid over the page, never
// copied: a copy would hide the page wherever the layer is transparent.

namespace Orvi {
namespace {}  // namespace

void OrviMultiViewImpl::Compose(QPainter* painter) {
    QColor blank = mBlankColor;
    blank.setAlpha(255);
    if (!mPageDoc) {
        painter->fillRect(QRectF(0, 0, mLayout.screenWidth, mLayout.frameStartY), blank);
        return;
    }
    const float ratio = mLayout.ratio;
    const int srcLeft = int(mLayout.panX);
    const int srcTop = int(mLayout.panY);
    const int srcRight = int(mLayout.visibleWidth / ratio + mLayout.panX);
    const int srcBottom = int(mLayout.visibleHeight / ratio + mLayout.panY);
    const QRect source(srcLeft, srcTop, srcRight - srcLeft, srcBottom - srcTop);
    const QRect target(int(mLayout.frameStartX), int(mLayout.frameStartY),
                       int(mLayout.visibleWidth), int(mLayout.visibleHeight));
    painter->save();
    if (ratio != 1.0f) painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QImage page = WrapBitmap(mPageBitmap.get());
    if (!page.isNull()) {
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        painter->drawImage(target, page, source);
    }
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    for (size_t i = 0; i < mLayerBitmaps.size() && i < mLayerInUse.size(); ++i) {
        if (mLayerInUse[i] != 1) continue;
        const QImage layer = WrapBitmap(mLayerBitmaps[i].get());
        if (!layer.isNull()) painter->drawImage(target, layer, source);
    }
    painter->restore();
    if (mEraserCursorSize > 0) {
        painter->save();
        painter->setPen(QPen(mEraserCursorColor, mEraserCursorPenWidth, Qt::SolidLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawEllipse(ToQRect(
            CircleBox(mEraserCursorX, mEraserCursorY, mEraserCursorSize, mEraserCursorPenWidth)));
        painter->restore();
    }
    DrawMargins(painter);
}

void OrviMultiViewImpl::DrawMargins(QPainter* painter) {
    QColor blank = mBlankColor;
    blank.setAlpha(255);
    const int sw = int(mLayout.screenWidth);
    const int sh = int(mLayout.screenHeight);
    const int fx = int(mLayout.frameStartX);
    const int fy = int(mLayout.frameStartY);
    if (mLayout.frameStartX > 0) {
        const int right = int(mLayout.frameStartX + mLayout.visibleWidth);
        painter->fillRect(QRect(0, 0, fx, sh), blank);
        painter->fillRect(QRect(right, 0, sw - right, sh), blank);
    }
    if (mLayout.frameStartY > 0) {
        const int bottom = int(mLayout.frameStartY + mLayout.visibleHeight);
        painter->fillRect(QRect(0, 0, sw, fy), blank);
        painter->fillRect(QRect(0, bottom, sw, sh - bottom), blank);
    }
}

void OrviMultiViewImpl::PaintEvent(QPainter* painter) {
    ++mCounters.paints;
    // Without a canvas or a page bitmap nothing is drawn.
    if (!mNativeMultiCanvas || !mPageBitmap || mPageBitmap->GetWidth() <= 0 ||
        mPageBitmap->GetHeight() <= 0)
        return;
    ++mCounters.compositions;
    Compose(painter);
    if (mSmartScaleDetector) mSmartScaleDetector->draw(painter, nullptr);
}

Bitmap* OrviMultiViewImpl::CaptureCurrentView(bool wholeWindow) {
    if (!mNativeMultiCanvas) {
        MULTI_VIEW_LOG("%s Fail : m_NativeCanvas = 0",
                       "Orvi::OrviMultiViewImpl::captureCurrentView");
        return nullptr;
    }
    const int width = int(wholeWindow ? mLayout.screenWidth : mLayout.visibleWidth);
    const int height = int(wholeWindow ? mLayout.screenHeight : mLayout.visibleHeight);
    if (width <= 0 || height <= 0 || width > kMaxCanvasBitmapSide || height > kMaxCanvasBitmapSide)
        return nullptr;
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return nullptr;
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        // Only the page area: the capture's origin is its top-left.
        if (!wholeWindow) painter.translate(-int(mLayout.frameStartX), -int(mLayout.frameStartY));
        Compose(&painter);
    }
    return BitmapFromImage(image);
}

Bitmap* OrviMultiViewImpl::CapturePage(float scale) {
    // The page itself: layer 0 holds at most a stroke in progress.
    if (!mPageBitmap) return nullptr;
    return CaptureOverBlack({mPageBitmap.get()}, mLayout.pageWidth, mLayout.pageHeight, scale);
}

}  // namespace Orvi
