#pragma once

#include "orvi/OrviPenSelecter.h"

namespace Orvi {

// The Chinese brush: its handle is this object's address, and every operation goes to its renderer,
// ChineseBrushSkia.
class ChineseBrush : public IPenSelecter {
public:
    bool Construct() override;
};

}  // namespace Orvi
