#include "Common/ImageFit.h"

#include <algorithm>
#include <cmath>

QSize FittedSize(QSize picture, QSize area) {
    if (picture.width() <= 0 || picture.height() <= 0 || area.width() <= 0 || area.height() <= 0)
        return {};
    const double scale = std::min(static_cast<double>(area.width()) / picture.width(),
                                  static_cast<double>(area.height()) / picture.height());
    const int w =
        std::clamp(static_cast<int>(std::lround(picture.width() * scale)), 1, area.width());
    const int h =
        std::clamp(static_cast<int>(std::lround(picture.height() * scale)), 1, area.height());
    return {w, h};
}

QImage fitImageToCutArea(const QImage& picture, QSize area) {
    if (picture.isNull()) return {};
    const QSize size = FittedSize(picture.size(), area);
    if (size.isEmpty()) return {};
    return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
