// Coefficient scans of the encoder (plain forms): the levels of a block listed in scan order.
// The scan tables themselves are shared with the decoder's readers.
#pragma once

#include <cstdint>

namespace tovric {

// out[k] = c[zig-zag 4x4][k].
void scan_4x4(const int16_t* c, int16_t* out);
// out[k] = c[4x4 table of kind 0 (zig-zag), 1 (in order) or 2 (column by column)][k]; another
// kind copies the block as kind 1.
void scan_4x4_kind(const int16_t* c, int16_t* out, int kind);

// Scan tables (index lists into the coefficient array). Out-of-range kinds give kind 0.
const uint8_t* scan_table_4x4(int kind);
const uint16_t* scan_table_8x8(int kind);
const uint16_t* scan_table_16x16();

}  // namespace tovric
