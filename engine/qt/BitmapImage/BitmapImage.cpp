#include "BitmapImage/BitmapImage.h"

#include <cstdint>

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

}  // namespace Orvi
