// Vector forms of the recon kernels.
#include "KernelFill.h"

namespace tovric {

void fill_dec_vector_recon(TovricDecTable*, const TovricCpuFeatures&) {}
void fill_enc_set_a_recon(TovricEncTable*, const TovricCpuFeatures&) {}

}  // namespace tovric
