#pragma once

#include "Cpu.h"
#include "KernelTable.h"

namespace tovric {

// Vector kernel sets installed over the plain kernels, one group per source file so that each
// translation unit is compiled with its own instruction-set attributes. Each fills only the
// slots whose vector form it has and whose processor features are present.
void fill_dec_vector_recon(TovricDecTable* t, const TovricCpuFeatures& f);   // SimdRecon.cpp
void fill_dec_vector_intra(TovricDecTable* t, const TovricCpuFeatures& f);   // SimdIntra.cpp
void fill_enc_set_a_recon(TovricEncTable* t, const TovricCpuFeatures& f);    // SimdRecon.cpp
void fill_enc_set_a_intra(TovricEncTable* t, const TovricCpuFeatures& f);    // SimdIntra.cpp
void fill_enc_set_a_encoder(TovricEncTable* t, const TovricCpuFeatures& f);  // SimdEncoder.cpp
void fill_enc_set_b_encoder(TovricEncTable* t, const TovricCpuFeatures& f);  // SimdEncoder.cpp
// Difference, cost, direction, hash and activity kernels (SimdEncoderCost*.cpp), called from the
// encoder fills above.
void fill_enc_set_a_cost(TovricEncTable* t, const TovricCpuFeatures& f);
void fill_enc_set_b_cost(TovricEncTable* t, const TovricCpuFeatures& f);

}  // namespace tovric
