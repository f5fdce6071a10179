#pragma once

#include <cstdint>

namespace Orvi {

// The SDK's rectangles and points, passed by value or by pointer between all libraries. right and
// bottom are exclusive edges: a rectangle covers x in [left, right) and y in [top, bottom). It is
// empty when right <= left or bottom <= top; nothing normalises it.
struct RectF {
    float left;
    float top;
    float right;
    float bottom;
};

struct Rect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

struct PointF {
    float x;
    float y;
};

}  // namespace Orvi
