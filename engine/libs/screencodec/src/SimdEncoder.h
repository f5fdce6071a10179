// Vector forms of the encoder's forward transforms, quantisers, 4x4 scan and non-zero tests.
// Each carries the name of its plain twin with the instruction set it needs as a suffix; they
// exist only on x86 (TOVRIC_SIMD_ENC_X86). Within the input ranges given each equals its twin.
#pragma once

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#define TOVRIC_SIMD_ENC_X86 1
#endif

namespace tovric {

#ifdef TOVRIC_SIMD_ENC_X86

// Set A (SSE2).
void fwd_transform_4x4_sse2(int16_t* c);  // every input
void fwd_transform_8x8_sse2(int16_t* c);  // inputs -511..511 (16-bit intermediates)
// scale <= 32767, coefficients above -32768; levels saturate at 16 bits.
int quant_16x16_sse2(int16_t* c, int qp_div6, int scale, int offset);

// residuals -255..255 (16-bit saturation where the plain form wraps).
void fwd_transform_16x16_sse2(int16_t* c);

// Set A (SSSE3).
void scan_4x4_ssse3(const int16_t* c, int16_t* out);
void scan_4x4_kind_ssse3(const int16_t* c, int16_t* out, int kind);
int count_nonzero_256_ssse3(const int16_t* c);
int count_nonzero_64_ssse3(const int16_t* c);
int any_nonzero_16_ssse3(const int16_t* c);

// Set B (SSSE3, SSE4.1): multipliers and offsets <= 32767; levels saturate at 16 bits.
int quant_8x8_sse41(int16_t* c, const uint16_t* mf, const uint16_t* bias);
int quant_4x4_sse41(int16_t* c, const uint16_t* mf, const uint16_t* bias);

#endif  // TOVRIC_SIMD_ENC_X86

}  // namespace tovric
