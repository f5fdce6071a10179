#pragma once

// Values and checks the tests of coordinates share: the float values a bounds check must refuse,
// and a rectangle compared edge by edge (each edge named in a failure).

#include <gtest/gtest.h>

#include <limits>

#include "orvi/Geometry.h"

namespace kavel_test {

inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
inline constexpr float kInf = std::numeric_limits<float>::infinity();

// The rectangle's edges are left, top, right and bottom, each to float precision.
inline void ExpectRect(const Orvi::RectF& r, float left, float top, float right, float bottom) {
    EXPECT_FLOAT_EQ(r.left, left);
    EXPECT_FLOAT_EQ(r.top, top);
    EXPECT_FLOAT_EQ(r.right, right);
    EXPECT_FLOAT_EQ(r.bottom, bottom);
}

}  // namespace kavel_test
