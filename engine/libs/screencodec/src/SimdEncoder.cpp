// Vector forms of the encoder-only kernels.
#include "KernelFill.h"

namespace tovric {

void fill_enc_set_a_encoder(TovricEncTable*, const TovricCpuFeatures&) {}
void fill_enc_set_b_encoder(TovricEncTable*, const TovricCpuFeatures&) {}

}  // namespace tovric
