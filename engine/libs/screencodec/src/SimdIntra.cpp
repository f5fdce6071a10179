// Vector forms of the intra kernels.
#include "KernelFill.h"

namespace tovric {

void fill_dec_vector_intra(TovricDecTable*, const TovricCpuFeatures&) {}
void fill_enc_set_a_intra(TovricEncTable*, const TovricCpuFeatures&) {}

}  // namespace tovric
