#pragma once

#include "orvi/OrviPenSelecter.h"

namespace Orvi {

// The brush pen: its handle is this object's address, and every operation goes to its renderer,
// BrushSkia.
class Brush : public IPenSelecter {
public:
    bool Construct() override;
};

}  // namespace Orvi
