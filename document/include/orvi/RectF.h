#pragma once

#include <cstdint>

namespace Orvi {

// The SDK's plain rectangle and point records, passed by value between all libraries. right and
// bottom are exclusive edges; a rectangle is empty when right <= left or bottom <= top. A
// default-made record is all zero.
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
