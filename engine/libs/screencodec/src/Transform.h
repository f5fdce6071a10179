// Inverse transforms and dequantisers shared by decoder and encoder (plain forms).
// 4x4 and 8x8 coefficient blocks are held column by column (index N*h + v), 16x16 blocks row by
// row (index 16*v + h); samples are written row by row. All work in place on signed 16-bit values.
#pragma once

#include <cstdint>

namespace tovric {

// With dc_only = 1 only c[0] is transformed; the caller uses it as every sample's value.
void inverse_transform_4x4(int16_t* c, int dc_only);
void inverse_transform_8x8(int16_t* c, int dc_only);
void inverse_transform_16x16(int16_t* c, int dc_only);

// scale is the dequantisation row of the block's QP mod 6; with dc_only = 1 only c[0] is scaled.
void dequant_4x4(int16_t* c, int qp_div6, const int16_t* scale, int dc_only);
void dequant_8x8(int16_t* c, int qp_div6, const int16_t* scale, int dc_only);
// One scale for the block: shift = QP / 6, scale = dequant_scale_16x16[QP % 6].
void dequant_16x16(int16_t* c, int shift, int scale, int dc_only);

// Dequantisation rows by QP mod 6: the H.264 LevelScale values with a flat weight of 16.
// The intra and inter variants are equal with flat weights.
extern const int16_t dequant_scale_4x4[6][16];
extern const int16_t dequant_scale_8x8[6][64];
extern const int16_t dequant_scale_16x16[6];

// The chroma quantiser of a luma quantiser 0..51 (H.264 mapping); out-of-range values are clamped.
int chroma_qp(int qp);

// Row k of the 16-point inverse core transform (H.265), k = frequency, n = sample.
extern const int16_t transform_matrix_16[16][16];

}  // namespace tovric
