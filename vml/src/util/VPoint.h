#pragma once

namespace Vectorix {

// A pair of numbers: a point (x, y) or a size (width, height).
struct VPointF {
    float x = 0;
    float y = 0;

    bool operator==(const VPointF&) const = default;
};

}  // namespace Vectorix
