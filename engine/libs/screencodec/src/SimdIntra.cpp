// Installs the vector forms of the intra predictors (SimdIntraSse2.cpp, SimdIntraSsse3.cpp).
#include "SimdIntra.h"

#include <cstdint>

#include "KernelFill.h"

namespace tovric {

#if defined(__x86_64__) || defined(__i386__)

// The 16-bit angular predictor's vector form predicts every kernel mode sample for sample as
// the plain one, which the plain table keeps as the reference.
void fill_dec_vector_intra(TovricDecTable* t, const TovricCpuFeatures& f) {
    if (!f.sse2) return;
    t->intra_pred_planar = intra_pred_planar_u8_sse2;
    t->intra_pred_angular = intra_pred_angular_u8_sse2;
    t->intra_pred_planar_s16 = intra_pred_planar_s16_sse2;
    if (f.ssse3) t->intra_pred_angular_s16 = intra_pred_angular_s16_ssse3;
}

void fill_enc_set_a_intra(TovricEncTable* t, const TovricCpuFeatures& f) {
    if (f.sse2) {
        t->intra_pred_planar = intra_pred_planar_u8_sse2;
        t->intra_pred_angular = intra_pred_angular_u8_sse2;
        t->intra_pred_planar_s16 = intra_pred_planar_s16_sse2;
    }
    if (f.sse2 && f.ssse3) t->intra_pred_angular_s16 = intra_pred_angular_s16_ssse3;
}

#else

void fill_dec_vector_intra(TovricDecTable*, const TovricCpuFeatures&) {}
void fill_enc_set_a_intra(TovricEncTable*, const TovricCpuFeatures&) {}

#endif

}  // namespace tovric
