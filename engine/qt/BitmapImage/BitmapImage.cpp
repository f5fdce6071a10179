/*
 * Converts between Bitmap and QImage and flattens a stack of bitmaps onto opaque black. Reading
 * goes through a view that shares the bitmap's pixels, while results are copied into newly
 * allocated bitmaps. Failure is reported as a null image or null pointer.
 */
#include "BitmapImage/BitmapImage.h"

#include <QPainter>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "orvi/Bitmap.h"
#include "orvi/CanvasBitmap.h"
#include "orvi/PixelMemory.h"

namespace Orvi {

// The returned image borrows the pixels, so the bitmap must outlive it.
QImage WrapBitmap(const Bitmap* bitmap) {
    if (!bitmap || !bitmap->GetBuffer() || bitmap->GetFormat() != Bitmap::FORMAT_ARGB32)
        return QImage();
    const int width = bitmap->GetWidth();
    const int height = bitmap->GetHeight();
    const int rowBytes = bitmap->GetRowBytes();
    // Rows may be padded but not shorter than their pixels; the 64-bit product cannot overflow.
    if (width <= 0 || height <= 0 || static_cast<int64_t>(rowBytes) < int64_t{width} * 4)
        return QImage();
    // The const overload: QImage never writes to nor frees the bitmap's pixels.
    return QImage(bitmap->GetBuffer(), width, height, rowBytes,
                  QImage::Format_ARGB32_Premultiplied);
}

std::unique_ptr<Bitmap> MakeOwnedBitmap(int width, int height) {
    const size_t bytes = size_t(width) * size_t(height) * 4;
    uint8_t* pixels = NewClearedPixels(bytes);
    if (!pixels) return nullptr;
    auto bitmap = std::unique_ptr<Bitmap>(new (std::nothrow) Bitmap);
    // Until Construct succeeds the pixels still belong to this function, so a failure must free
    // them here.
    if (!bitmap ||
        !bitmap->Construct(pixels, width, height, width * 4, Bitmap::FORMAT_ARGB32, true, true)) {
        DeletePixels(pixels);
        return nullptr;
    }
    return bitmap;
}

// The caller owns the returned bitmap.
Bitmap* BitmapFromImage(const QImage& image) {
    if (image.isNull()) return nullptr;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    auto bitmap = MakeOwnedBitmap(argb.width(), argb.height());
    if (!bitmap) return nullptr;
    uint8_t* out = bitmap->Lock();
    // Copied row by row because the source stride may exceed width * 4, while the destination is
    // tightly packed.
    for (int y = 0; y < argb.height(); ++y)
        std::memcpy(out + size_t(y) * argb.width() * 4, argb.constScanLine(y),
                    size_t(argb.width()) * 4);
    bitmap->Unlock();
    return bitmap.release();
}

Bitmap* CaptureOverBlack(const std::vector<const Bitmap*>& bitmaps, int width, int height,
                         float scale) {
    if (!std::isfinite(scale) || scale <= 0) return nullptr;
    const double w = scale == 1.0f ? width : std::floor(double(scale) * width);
    const double h = scale == 1.0f ? height : std::floor(double(scale) * height);
    // Checked while still double, since converting an out-of-range value to int is undefined.
    // Width 101 at scale 0.5 gives 50; width 1 gives 0 and is refused.
    if (w < 1 || h < 1 || w > kMaxCanvasBitmapSide || h > kMaxCanvasBitmapSide) return nullptr;
    QImage image(int(w), int(h), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return nullptr;
    image.fill(QColor(0, 0, 0, 255));
    {
        // The scope ends painting before the image is read below.
        QPainter painter(&image);
        if (scale != 1.0f) painter.setRenderHint(QPainter::SmoothPixmapTransform);
        for (const Bitmap* bitmap : bitmaps) {
            const QImage source = WrapBitmap(bitmap);
            if (source.isNull()) continue;
            painter.drawImage(QRectF(0, 0, w, h), source, QRectF(0, 0, width, height));
        }
    }
    return BitmapFromImage(image);
}

}  // namespace Orvi
