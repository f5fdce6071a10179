// Reconstruction, resampling, colour transform and format conversion kernels (plain forms).
//
// Block sizes: a size argument of 4 or 8 selects that size, any other value is handled as 16.
// Strides of 8-bit blocks are in bytes, of 16-bit and residual blocks in 16-bit values.
// The plain forms give the results of the vector forms for every input (16-bit wrapping sums in
// recon_u8, saturating sums in the 16-bit adders, 16-bit lanes in the colour inverse).
#pragma once

#include <cstdint>

#include "tovric/Codec.h"

namespace tovric {

// The codec's clip table: index -128..383 of the returned pointer maps to 0..255.
const uint8_t* codec_clip_table();

// mode 1: prediction + residual[0] everywhere; mode 7: prediction + residual; any other mode
// (low 8 bits count): the prediction is copied. Sums are 16-bit and then clamped to 0..255.
void recon_u8(const int16_t* residual, int residual_stride, const uint8_t* pred, int pred_stride,
              int mode, int n, int out_stride, uint8_t* out);
// mode 0 (low 8 bits) copies the prediction; any other mode adds the full residual.
void recon_u8_or_copy(const int16_t* residual, int residual_stride, const uint8_t* pred,
                      int pred_stride, int mode, int n, int out_stride, uint8_t* out);
// As recon_u8 on 16-bit samples: the true sum clamped to 0 .. 2^bits - 1 (bits 1..15).
void recon_s16(const int16_t* residual, int residual_stride, const uint16_t* pred, int pred_stride,
               int mode, int n, int out_stride, uint16_t* out, int bits);
// mode 0 copies; otherwise prediction + residual saturated to -32768..32767, no bit-depth clamp.
void recon_s16_or_copy(const int16_t* residual, int residual_stride, const uint16_t* pred,
                       int pred_stride, int mode, int n, int out_stride, uint16_t* out);

// block[i] = table[block[i] - pred[i] + 128] (256 or 64 contiguous samples).
void residual_map_16x16(uint8_t* block, const uint8_t* pred, const uint8_t* table);
void residual_map_8x8(uint8_t* block, const uint8_t* pred, const uint8_t* table);
// block[i] = table[block[i] + pred[i] - 128].
void recon_map_16x16(uint8_t* block, const uint8_t* pred, const uint8_t* table);

// 16 rows of 16 (row bytes 16) -> 16 rows of 8 (row bytes 8), [1 2 1] on even columns.
void downsample_h_121(const uint8_t* in, uint8_t* out);
// 16 rows of 8 -> 8 rows of 8, average of row pairs.
void downsample_v_avg(const uint8_t* in, uint8_t* out);
// 16x16 (row bytes 16) -> 8x8 (row bytes 8): the two above in turn.
void downsample_16x16_to_8x8(const uint8_t* in, uint8_t* out);
// 8x8 -> 16x16; reads the whole input first, so input and output may share storage.
void upsample_8x8_to_16x16(const uint8_t* in, int in_stride, uint8_t* out, int out_stride);

void copy_16x16_u8(const uint8_t* src, uint8_t* dst, int src_stride, int dst_stride);
void copy_8x8_u8(const uint8_t* src, uint8_t* dst, int src_stride, int dst_stride);

// Copies planes 0-2, and plane 3 when both sides have one and the colour space is 43.
void copy_planes(int width, int rows, uint8_t* const src[4], int src_stride, uint8_t* const dst[4],
                 const int dst_stride[4], int colour_space);

// Lossless colour transform of a 16x16 macroblock (YCoCg-R with an offset of 256):
// P = plane 1, Q = plane 0, R = plane 2 (row bytes 16) -> Y, Cg', Co' (16x16, 16-bit).
void colour_fwd_16x16(const uint8_t* p, const uint8_t* q, const uint8_t* r, uint16_t* y,
                      uint16_t* cg, uint16_t* co);
// The same transform of 33 edge samples (count is not read: always 33).
void ycocg_r_forward_line(const uint8_t* g, const uint8_t* b, const uint8_t* r, uint16_t* y,
                          uint16_t* cg, uint16_t* co, int count);
// Inverse of a macroblock: Y, Cg', Co' (row stride 16 values) -> planes 0, 1, 2 clamped to
// 0..255 (red formed from the clamped blue).
void ycocg_r_inverse_16x16(const uint16_t* y, const uint16_t* cg, const uint16_t* co, uint8_t* g,
                           uint8_t* b, uint8_t* r, int out_stride);

// Packed pixels <-> planes for 400, 401, 500..503. Plane rows advance by the width rounded up to
// 16. Result 0, -211 for another colour space, -105 for missing planes or negative sizes.
// packed_to_planes skips alpha when planes[3] is null; planes_to_packed writes alpha 255 for
// 4-byte layouts when planes[3] is null.
int packed_to_planes(const uint8_t* packed, uint8_t* const planes[4], int width, int rows,
                     int packed_stride, int colour_space);
int planes_to_packed(const uint8_t* const planes[4], int width, int rows, int plane_stride,
                     uint8_t* packed, int packed_stride, int colour_space);
// One row of four planes joined into premultiplied 500 or 501 pixels, as planes_to_packed and
// then PremultiplyArgb give them (the AVX2 form where the processor has it and `vector` holds).
// Result 0, -211 for another colour space, -105 for missing planes or a negative width.
int planes_to_premultiplied(const uint8_t* const planes[4], int width, uint8_t* packed,
                            int colour_space, bool vector = true);

// Inverse of the lossless DPCM, in place on signed 16-bit residuals (stride in values):
// direction 0 running sums down each column, 1 along each row, other values change nothing.
// n = 4 works on 4x4, any other n on the top-left 8x8 area. Sums wrap in 16 bits.
void dpcm_reconstruct(int16_t* block, int n, int unused, int stride, int direction);

// out[0..1] = a - b on the first row, out[row..row+1] on the second.
void diff_2x2(const uint8_t* a, int a_stride, const uint8_t* b, int b_stride, int out_row,
              int16_t* out);

}  // namespace tovric
