// Quantisation of the encoder: the multiplier and rounding-offset tables addressed by QP
// (0..51), the quantisers and the non-zero counters (plain forms). All work in place on
// coefficient blocks in the layouts of ForwardTransform.h.
#pragma once

#include <cstdint>

namespace tovric {

// Multipliers by QP and position (column-major positions for 4x4 and 8x8).
extern const uint16_t (&quant_mf_4x4)[52][16];
extern const uint16_t (&quant_mf_8x8)[52][64];
// Rounding offsets in coefficient units: about a third of the step (4x4, 8x8 intra) or a
// sixth (8x8 inter).
extern const uint16_t (&quant_bias_4x4)[52][16];
extern const uint16_t (&quant_bias_8x8_intra)[52][64];
extern const uint16_t (&quant_bias_8x8_inter)[52][64];
// Scale of the 16x16 quantiser by QP mod 6.
extern const int32_t quant_scale_16x16[6];

// Offset of the 16x16 quantiser for QP / 6: 171/512 of a step.
inline int quant_offset_16x16(int qp_div6) {
    return 171 << (qp_div6 + 8);
}

// level = sign(c) * (((|c| + bias[i]) * mf[i]) >> 16).
// quant_4x4: 1 when any level is non-zero, else 0. quant_8x8: number of non-zero levels.
int quant_4x4(int16_t* c, const uint16_t* mf, const uint16_t* bias);
int quant_8x8(int16_t* c, const uint16_t* mf, const uint16_t* bias);
// level = sign(c) * ((|c| * scale + offset) >> (qp_div6 + 17)); number of non-zero levels.
int quant_16x16(int16_t* c, int qp_div6, int scale, int offset);

int any_nonzero_16(const int16_t* c);  // 1 when any of 16 values is non-zero
int count_nonzero_64(const int16_t* c);
int count_nonzero_256(const int16_t* c);

// A quantiser and its derived values, computed once when the quantiser changes.
struct TovricQpParams {
    int qp;    // 0..51
    int div6;  // qp / 6
    int mod6;  // qp % 6
};

// The parameters of qp, clamped to 0..51.
TovricQpParams make_qp_params(int qp);

}  // namespace tovric
