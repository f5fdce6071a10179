#include <QImage>
#include <cmath>
#include <cstring>
#include <new>

#include "orvi/Bitmap.h"
#include "orvi/SdkUtils.h"

namespace Orvi {

Bitmap* SdkUtils::Misc::Set(QImage* image) {
    if (!image) return nullptr;
    const QImage::Format format = image->format();
    if (format != QImage::Format_ARGB32_Premultiplied && format != QImage::Format_ARGB32)
        return nullptr;
    // bits() (not constBits()) gives the image its own pixel buffer first, so the Bitmap does
    // not read memory shared with another image that may change or go away.
    uint8_t* pixels = image->bits();
    if (!pixels) return nullptr;
    Bitmap* bitmap = new (std::nothrow) Bitmap;
    if (!bitmap) return nullptr;
    bitmap->Construct(pixels, image->width(), image->height(),
                      static_cast<int>(image->bytesPerLine()), Bitmap::FORMAT_ARGB32, false, false);
    return bitmap;
}

QImage* SdkUtils::Misc::Set(Bitmap* bitmap) {
    if (!bitmap) return nullptr;
    const uint8_t* pixels = bitmap->GetBuffer();
    const int width = bitmap->GetWidth();
    const int height = bitmap->GetHeight();
    const int rowBytes = bitmap->GetRowBytes();
    // Only 32-bit pixels have a platform form here; the width is checked before dividing by it.
    if (!pixels || width <= 0 || height <= 0 || rowBytes / width != 4) return nullptr;
    QImage* image = new (std::nothrow) QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    if (!image) return nullptr;
    if (image->isNull()) {
        delete image;
        return nullptr;
    }
    const size_t rowLength = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        std::memcpy(image->scanLine(y), pixels + static_cast<size_t>(y) * rowBytes, rowLength);
    }
    return image;
}

bool SdkUtils::Misc::CopyCBitmap(QImage* dst, const QImage* src) {
    if (!dst || !src) return false;
    QImage copy = src->copy();
    if (copy.isNull() && !src->isNull()) return false;
    *dst = std::move(copy);
    return true;
}

PointF SdkUtils::Misc::GetRotatePoint(int x, int y, float cx, float cy, double degrees) {
    constexpr double kPi = 3.141592653589793;
    const double theta = degrees * kPi / 180.0;
    const double dx = static_cast<double>(x) - cx;
    const double dy = static_cast<double>(y) - cy;
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    return PointF{static_cast<float>(cx + (dx * c - dy * s)),
                  static_cast<float>(cy + (dx * s + dy * c))};
}

}  // namespace Orvi
