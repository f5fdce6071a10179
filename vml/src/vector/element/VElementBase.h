#pragma once

#include "util/VString.h"

namespace Vectorix {

// The root of the child elements of a shape (fill, stroke, path, formulas, ...).
class VElementBase {
public:
    virtual ~VElementBase() = default;
    // Called by the reader right after construction.
    virtual void init() {}

    VString id;
};

}  // namespace Vectorix
