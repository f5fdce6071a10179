#pragma once

#include <QImage>
#include <memory>

namespace Orvi {

class Bitmap;

// A QImage over a bitmap's own pixels, not copied: premultiplied ARGB, the bitmap's width,
// height and row bytes. Valid while the bitmap lives and keeps its pixels; for reading (painting
// into it detaches a copy). A null image for a null bitmap, one without pixels, one that is not
// 32-bit ARGB or whose rows are shorter than its width.
QImage WrapBitmap(const Bitmap* bitmap);

// A bitmap of width x height over zeroed pixels it owns (rows width x 4 bytes apart); null when
// they cannot be had.
std::unique_ptr<Bitmap> MakeOwnedBitmap(int width, int height);

// A new bitmap holding a copy of the image's pixels (premultiplied ARGB words), which the caller
// ends with BitmapFactory::DestroyBitmap; null for a null image or when memory runs out.
Bitmap* BitmapFromImage(const QImage& image);

}  // namespace Orvi
