#include "Scan.h"

#include "Syntax.h"

namespace tovric {

const uint8_t* scan_table_4x4(int kind) {
    return scan_4x4(kind);
}
const uint16_t* scan_table_8x8(int kind) {
    return scan_8x8(kind);
}
const uint16_t* scan_table_16x16() {
    return scan_16x16();
}

void scan_4x4(const int16_t* c, int16_t* out) {
    static constexpr uint8_t kZigzag[16] = {0, 4, 1, 2, 5, 8, 12, 9, 6, 3, 7, 10, 13, 14, 11, 15};
    for (int k = 0; k < 16; ++k) out[k] = c[kZigzag[k]];
}

void scan_4x4_kind(const int16_t* c, int16_t* out, int kind) {
    // Kinds other than 0 and 2 copy the block in order (kind 1), as the vector form does.
    const uint8_t* t = scan_4x4(kind == 0 || kind == 2 ? kind : 1);
    for (int k = 0; k < 16; ++k) out[k] = c[t[k]];
}

}  // namespace tovric
