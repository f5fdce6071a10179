#pragma once

#include <QImage>

namespace Orvi {

class Bitmap;

// A QImage over a bitmap's own pixels, not copied: premultiplied ARGB, the bitmap's width,
// height and row bytes. Valid while the bitmap lives and keeps its pixels; for reading (painting
// into it detaches a copy). A null image for a null bitmap, one without pixels, one that is not
// 32-bit ARGB or whose rows are shorter than its width.
QImage WrapBitmap(const Bitmap* bitmap);

}  // namespace Orvi
