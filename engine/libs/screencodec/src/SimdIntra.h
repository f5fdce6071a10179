// The vector forms of the intra predictors (SimdIntraSse2.cpp, SimdIntraSsse3.cpp), installed
// into the kernel tables by SimdIntra.cpp.
#pragma once

#include <cstdint>

namespace tovric {

#if defined(__x86_64__) || defined(__i386__)

void intra_pred_angular_u8_sse2(const uint8_t* left, const uint8_t* top, uint8_t* out, int n,
                                int mode);
void intra_pred_planar_u8_sse2(const uint8_t* left, const uint8_t* top, uint8_t* out, int n);
void intra_pred_planar_s16_sse2(const uint16_t* left, const uint16_t* top, uint16_t* out, int n);
void intra_pred_angular_s16_ssse3(const uint16_t* left, const uint16_t* top, uint16_t* out, int n,
                                  int mode);

#endif

}  // namespace tovric
