#include "orvi/Pen.h"

namespace Orvi {

// Defined here so that the pen interface's type information lives in the engine, which every
// pen links.
Pen::Pen() = default;
Pen::~Pen() = default;

}  // namespace Orvi
