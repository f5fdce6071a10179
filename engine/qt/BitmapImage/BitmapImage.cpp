#include "BitmapImage/BitmapImage.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "orvi/Bitmap.h"

namespace Orvi {

QImage WrapBitmap(const Bitmap* bitmap) {
    if (!bitmap || !bitmap->GetBuffer() || bitmap->GetFormat() != Bitmap::FORMAT_ARGB32)
        return QImage();
    const int width = bitmap->GetWidth();
    const int height = bitmap->GetHeight();
    const int rowBytes = bitmap->GetRowBytes();
    if (width <= 0 || height <= 0 || static_cast<int64_t>(rowBytes) < int64_t{width} * 4)
        return QImage();
    // The const overload: QImage never writes to nor frees the bitmap's pixels.
    return QImage(bitmap->GetBuffer(), width, height, rowBytes,
                  QImage::Format_ARGB32_Premultiplied);
}

std::unique_ptr<Bitmap> MakeOwnedBitmap(int width, int height) {
    const size_t bytes = size_t(width) * size_t(height) * 4;
    auto* pixels = new (std::nothrow) uint8_t[bytes]();
    if (!pixels) return nullptr;
    auto bitmap = std::unique_ptr<Bitmap>(new (std::nothrow) Bitmap);
    if (!bitmap ||
        !bitmap->Construct(pixels, width, height, width * 4, Bitmap::FORMAT_ARGB32, true, true)) {
        delete[] pixels;
        return nullptr;
    }
    return bitmap;
}

Bitmap* BitmapFromImage(const QImage& image) {
    if (image.isNull()) return nullptr;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    auto bitmap = MakeOwnedBitmap(argb.width(), argb.height());
    if (!bitmap) return nullptr;
    uint8_t* out = bitmap->Lock();
    for (int y = 0; y < argb.height(); ++y)
        std::memcpy(out + size_t(y) * argb.width() * 4, argb.constScanLine(y),
                    size_t(argb.width()) * 4);
    bitmap->Unlock();
    return bitmap.release();
}

}  // namespace Orvi
