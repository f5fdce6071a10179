#pragma once

#include <QImage>
#include <QRect>
#include <memory>
#include <vector>

#include "orvi/Geometry.h"

namespace Orvi {

class Bitmap;

// The same pixels as a QRect (right and bottom exclusive).
inline QRect ToQRect(const Rect& r) {
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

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

// The page-size bitmaps (width x height) drawn in order over opaque black into a new bitmap of
// scale times that size (the caller ends it with BitmapFactory::DestroyBitmap), smoothed when
// scaled. Null for a scale that is not a number above 0, a result under 1 or past
// kMaxCanvasBitmapSide pixels a side, or when memory runs out. Null bitmaps are skipped.
Bitmap* CaptureOverBlack(const std::vector<const Bitmap*>& bitmaps, int width, int height,
                         float scale);

}  // namespace Orvi
