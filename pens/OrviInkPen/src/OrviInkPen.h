#pragma once

#include "orvi/OrviPenSelecter.h"

namespace Orvi {

// The ink pen, the default pen of the system: its handle is this object's address, and every
// operation goes to its renderer, InkPenSkia.
class InkPen : public IPenSelecter {
public:
    bool Construct() override;
};

}  // namespace Orvi
