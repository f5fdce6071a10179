// Pixel kernels and cost measures of the encoder (plain forms): differences, activity, DPCM
// costs, direction estimates, and the block distortion and residual kernels.
// Strides of 8-bit blocks are in bytes, of 16-bit blocks in 16-bit values. Sums are 32-bit
// unless said otherwise.
#pragma once

#include <cstdint>

namespace tovric {

// Sum of |a - b|; -1 as soon as one absolute difference reaches 128.
int sad_u8_capped(int width, int height, const uint8_t* a, const uint8_t* b, int a_stride,
                  int b_stride);
// dst = src - 128.
void u8_to_s16_centred(int width, int height, const uint8_t* src, int src_stride, int dst_stride,
                       int16_t* dst);
void copy_8x8_s16(const int16_t* src, int16_t* dst, int src_stride, int dst_stride);

// Sobel activity of a 16x16 block (stride 16): sum of |Gx| + |Gy| over the 196 inner 3x3
// windows, wrapping modulo 65536.
uint16_t edge_activity_16x16(const uint8_t* block);

// Two-level Haar analysis of a 16x16 block: out[0..255] first level, out[256..511] second
// level, maxima[64] the largest absolute detail of each 2x2 cell. All values 16-bit.
void haar_activity_u8(const uint8_t* block, int16_t* out, int16_t* maxima, int stride);
void haar_activity_s16(const int16_t* block, int16_t* out, int16_t* maxima, int stride);

// Lossless DPCM of a block against its reference (direction 0: vertical, the reference is the
// row above the block; 1: horizontal, the reference is the column left of it, advanced by
// ref_stride per row). The cost is the SAD of the residual; other directions cost 0 and write
// nothing.
int dpcm_cost_u8(const uint8_t* block, const uint8_t* ref, int width, int height, int block_stride,
                 int ref_stride, int direction);
void dpcm_residual_u8(const uint8_t* block, const uint8_t* ref, int width, int height,
                      int block_stride, int ref_stride, int direction, int16_t* out,
                      int out_stride);
int dpcm_cost_s16(const int16_t* block, const int16_t* ref, int width, int height, int block_stride,
                  int ref_stride, int direction);
void dpcm_residual_s16(const int16_t* block, const int16_t* ref, int width, int height,
                       int block_stride, int ref_stride, int direction, int16_t* out,
                       int out_stride);

int sad_s16(int width, int height, const int16_t* a, const int16_t* b, int a_stride, int b_stride);
// Sum of squared differences, modulo 2^32.
uint32_t ssd_s16(int width, int height, const int16_t* a, const int16_t* b, int a_stride,
                 int b_stride);
// out = a - b (16-bit wrap).
void diff_s16(int width, int height, const int16_t* a, const int16_t* b, int a_stride, int b_stride,
              int out_stride, int16_t* out);

// Dominant edge direction of an n x n block (n = 4, 8 or 16) as an intra mode 0..8.
int estimate_intra_direction(const uint8_t* block, int stride, int n);
int estimate_intra_direction_s16(const int16_t* block, int stride, int n);
// Chroma mode 0 or 1 from both chroma blocks; 4 when it equals the luma mode.
int estimate_chroma_direction(const uint8_t* c1, const uint8_t* c2, int luma_mode, int stride,
                              int n);

// ---- block distortion and residual kernels (called directly or through the size tables) ----

// Sum of |a - b| over an N x N block, exact in 16 bits (zero-extended).
uint32_t sad_2x2(const uint8_t* a, const uint8_t* b, int a_stride, int b_stride);
uint32_t sad_4x4(const uint8_t* a, const uint8_t* b, int a_stride, int b_stride);
uint32_t sad_8x8(const uint8_t* a, const uint8_t* b, int a_stride, int b_stride);
uint32_t sad_16x16(const uint8_t* a, const uint8_t* b, int a_stride, int b_stride);
// out[y * out_stride + x] = a - b (out_stride in 16-bit elements).
void diff_4x4(const uint8_t* a, const uint8_t* b, int a_stride, int b_stride, int out_stride,
              int16_t* out);
void diff_8x8(const uint8_t* a, const uint8_t* b, int a_stride, int b_stride, int out_stride,
              int16_t* out);
void diff_16x16(const uint8_t* a, const uint8_t* b, int a_stride, int b_stride, int out_stride,
                int16_t* out);
// 2x2 form of the table, over diff_2x2 of Recon.h.
void diff_2x2_sized(const uint8_t* a, const uint8_t* b, int a_stride, int b_stride, int out_stride,
                    int16_t* out);
// Sum of squared differences over width x height samples (width 4, 8, 16, 32 or 64).
uint32_t ssd_u8(int width, int height, const uint8_t* a, const uint8_t* b, int a_stride,
                int b_stride);

using SadBlockFn = uint32_t (*)(const uint8_t* a, const uint8_t* b, int a_stride, int b_stride);
using DiffBlockFn = void (*)(const uint8_t* a, const uint8_t* b, int a_stride, int b_stride,
                             int out_stride, int16_t* out);
// Indexed by log2 of the block side: entry 0 empty, 1 = 2x2, 2 = 4x4, 3 = 8x8, 4 = 16x16.
extern const SadBlockFn sad_by_size[5];
extern const DiffBlockFn diff_by_size[5];

}  // namespace tovric
