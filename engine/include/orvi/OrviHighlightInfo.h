#pragma once

#include <cstdint>

#include "orvi/Export.h"
#include "orvi/Geometry.h"

namespace Orvi {

// A rectangle a canvas view outlines over its page: page coordinates, an outline width in page
// units (scaled by the zoom ratio when drawn), an ARGB colour and a rotation in degrees about the
// rectangle's centre.
struct ORVI_EXPORT OrviHighlightInfo {
    RectF rect;
    float width = 0;
    int32_t color = 0;
    float rotation = 0;

    OrviHighlightInfo() = default;
    OrviHighlightInfo(RectF r, float w, int c) : rect(r), width(w), color(c) {}
    OrviHighlightInfo(RectF r, float w, int c, float degrees)
        : rect(r), width(w), color(c), rotation(degrees) {}
};

static_assert(sizeof(OrviHighlightInfo) == 28, "the record keeps its 28 bytes");

}  // namespace Orvi
