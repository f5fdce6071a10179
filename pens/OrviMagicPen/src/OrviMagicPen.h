#pragma once

#include "orvi/OrviPenSelecter.h"

namespace Orvi {

// The magic pen: its handle is this object's address, and every operation goes to its renderer,
// MagicPenSkia.
class MagicPen : public IPenSelecter {
public:
    bool Construct() override;
};

}  // namespace Orvi
