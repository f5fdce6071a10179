// Forward block transforms of the encoder (plain forms), the inverses of those in Transform.h.
// Input: the residual in raster order (index = N*row + column), signed 16-bit, in place.
// Output: 4x4 and 8x8 coefficients column by column (index N*h + v), 16x16 row by row
// (index 16*v + h).
#pragma once

#include <cstdint>

namespace tovric {

// Exact integer core transform Y = C X C^T, no rounding.
void fwd_transform_4x4(int16_t* c);
// Integer 8x8 transform: columns first, then rows.
void fwd_transform_8x8(int16_t* c);
// 16-point integer DCT, two passes rounded by 3 and 10 bits.
void fwd_transform_16x16(int16_t* c);

}  // namespace tovric
