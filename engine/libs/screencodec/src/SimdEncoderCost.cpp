// Vector forms of the encoder's difference, cost, direction, hash and activity kernels.
#include "KernelFill.h"

namespace tovric {

void fill_enc_set_a_cost(TovricEncTable*, const TovricCpuFeatures&) {}
void fill_enc_set_b_cost(TovricEncTable*, const TovricCpuFeatures&) {}

}  // namespace tovric
