#pragma once

#include <cstdint>

namespace Orvi {

// The SDK's rectangles and points, passed by value or by pointer between all libraries. right and
// bottom are exclusive edges: a rectangle covers x in [left, right) and y in [top, bottom). It is
// empty when right <= left or bottom <= top; nothing normalises it.
// A default-made record is all zero.
struct RectF {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
};

struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

struct PointF {
    float x = 0;
    float y = 0;
};

}  // namespace Orvi
