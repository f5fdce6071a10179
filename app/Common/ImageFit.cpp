#include "Common/ImageFit.h"

#include <algorithm>
#include <cstdint>

QSize FittedSize(QSize picture, QSize area) {
    if (picture.width() <= 0 || picture.height() <= 0 || area.width() <= 0 || area.height() <= 0)
        return {};
    const int64_t w = picture.width();
    const int64_t h = picture.height();
    const int64_t aw = area.width();
    const int64_t ah = area.height();
    // The side whose ratio is the smaller one touches the area; the other is scaled by the same
    // ratio and cut to a whole pixel (in integers, so that an exact fit is never a pixel short).
    // A side that would be cut to nothing keeps one pixel.
    int64_t fw = aw;
    int64_t fh = ah;
    if (aw * h <= ah * w)
        fh = h * aw / w;
    else
        fw = w * ah / h;
    return {static_cast<int>(std::clamp<int64_t>(fw, 1, aw)),
            static_cast<int>(std::clamp<int64_t>(fh, 1, ah))};
}

QImage fitImageToCutArea(const QImage& picture, QSize area) {
    if (picture.isNull()) return {};
    const QSize size = FittedSize(picture.size(), area);
    if (size.isEmpty()) return {};
    return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
