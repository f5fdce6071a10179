// Vector forms of the reconstruction, block-copy, colour, resampling, block-map, inverse
// transform and dequantisation kernels. Each carries the name of its plain twin with the
// instruction set it needs as a suffix; they exist only on x86 (SIMD_RECON_X86).
//
// Where the vector arithmetic differs from the plain twin outside the values the codec produces,
// the comment says so; the vector result is the codec's.
#pragma once

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#define TOVRIC_SIMD_RECON_X86 1
#endif

namespace tovric {

#ifdef TOVRIC_SIMD_RECON_X86

// ---- reconstruction, inverse DPCM, block copies (SSE2) ----------------------------------------

// mode 1: P + R(0,0); mode 7: P + R; other modes copy P. 16-bit wrapping sum, clamped to 0..255.
void recon_u8_sse2(const int16_t* residual, int residual_stride, const uint8_t* pred,
                   int pred_stride, int mode, int n, int out_stride, uint8_t* out);
// mode 0 copies P; any other mode adds the full residual.
void recon_u8_or_copy_sse2(const int16_t* residual, int residual_stride, const uint8_t* pred,
                           int pred_stride, int mode, int n, int out_stride, uint8_t* out);
// The true sum (32-bit, saturated to 16 bits) clamped to 0 .. 2^bits - 1.
void recon_s16_sse2(const int16_t* residual, int residual_stride, const uint16_t* pred,
                    int pred_stride, int mode, int n, int out_stride, uint16_t* out, int bits);
// mode 0 copies P; otherwise P + R saturated to -32768..32767.
void recon_s16_or_copy_sse2(const int16_t* residual, int residual_stride, const uint16_t* pred,
                            int pred_stride, int mode, int n, int out_stride, uint16_t* out);
// Running sums down columns (direction 0) or along rows (1) of the 4x4 (n = 4) or top-left 8x8
// area; other directions change nothing. The third argument is not read.
void dpcm_reconstruct_sse2(int16_t* block, int n, int unused, int stride, int direction);
void copy_16x16_u8_sse2(const uint8_t* src, uint8_t* dst, int src_stride, int dst_stride);
void copy_8x8_u8_sse2(const uint8_t* src, uint8_t* dst, int src_stride, int dst_stride);

// ---- colour transform, chroma resampling, block maps -----------------------------------------

// YCoCg-R of exactly 33 samples (count is not read); Cg and Co stored with a bias of 256.
void ycocg_r_forward_line_sse2(const uint8_t* g, const uint8_t* b, const uint8_t* r, uint16_t* y,
                               uint16_t* cg, uint16_t* co, int count);
// Inverse of a 16x16 macroblock (inputs row stride 16 values); red is formed from clamped blue.
void ycocg_r_inverse_16x16_sse2(const uint16_t* y, const uint16_t* cg, const uint16_t* co,
                                uint8_t* g, uint8_t* b, uint8_t* r, int out_stride);
// The DC intra mode (2) into a macroblock's 4x4 map entries, one 32-bit store per map row.
void mode_map_fill_dc_x86(uint8_t* const maps[4], int stride, int offset, int all_planes);
void mode_map_fill_dc_alpha_x86(uint8_t* const maps[4], int stride, int offset);

void edge_halve_121_sse2(uint8_t* line32);
void edge_halve_avg_sse2(uint8_t* line32);
void edge_halve_avg_ssse3(uint8_t* line32);  // encoder set B
void downsample_h_121_sse2(const uint8_t* in, uint8_t* out);
void downsample_v_avg_sse2(const uint8_t* in, uint8_t* out);
// Encoder set B: saturating forms of the clip-table maps (the table is not read).
void recon_map_16x16_sse2(uint8_t* block, const uint8_t* pred, const uint8_t* table);
void residual_map_16x16_sse2(uint8_t* block, const uint8_t* pred, const uint8_t* table);
void residual_map_8x8_sse41(uint8_t* block, const uint8_t* pred, const uint8_t* table);

// ---- inverse transforms and dequantisers (SSE2) ----------------------------------------------

// Full blocks saturate the 32-bit results to 16 bits (the plain forms keep the low 16 bits);
// dc_only = 1 computes element 0 alone and keeps its low 16 bits.
void dequant_4x4_sse2(int16_t* c, int qp_div6, const int16_t* scale, int dc_only);
void dequant_8x8_sse2(int16_t* c, int qp_div6, const int16_t* scale, int dc_only);
void dequant_16x16_sse2(int16_t* c, int shift, int scale, int dc_only);
// 16-bit wrapping arithmetic throughout. dc_only = 1 writes element 0 alone, with the value the
// full transform gives every sample of a DC-only block ((DC + 32) >> 6, the sum wrapping).
void inverse_transform_4x4_sse2(int16_t* c, int dc_only);
void inverse_transform_8x8_sse2(int16_t* c, int dc_only);
// Partial sums in 32 bits; both passes saturate their results to 16 bits.
void inverse_transform_16x16_sse2(int16_t* c, int dc_only);

#endif  // TOVRIC_SIMD_RECON_X86

// The colour transform routines that the slice code calls directly, in their best form: the
// vector form when the processor has it and the kernel cap allows vector sets, else the plain
// form (the same results either way).
void ycocg_r_forward_line_best(const uint8_t* g, const uint8_t* b, const uint8_t* r, uint16_t* y,
                               uint16_t* cg, uint16_t* co, int count);
void ycocg_r_inverse_16x16_best(const uint16_t* y, const uint16_t* cg, const uint16_t* co,
                                uint8_t* g, uint8_t* b, uint8_t* r, int out_stride);

}  // namespace tovric
