#pragma once

#include <QImage>
#include <memory>

#include "orvi/CGdiPlusBitmapResource.h"

namespace Orvi {

// The picture's image, or null when there is no picture.
inline const QImage* ImageOf(const std::unique_ptr<CGdiPlusBitmapResource>& picture) {
    return picture ? picture->GetGdiplusBitmap() : nullptr;
}

}  // namespace Orvi
