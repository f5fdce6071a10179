#pragma once

// Cleared pixel buffers for page-size pictures, which the engine makes for every page shown.

#include <cstddef>
#include <cstdint>

#include "orvi/Export.h"

namespace Orvi {

// A new buffer of bytes zero bytes, or null when memory runs out; freed with DeletePixels.
// A large buffer is fresh memory from the system, whose pages read as zero until written and
// are cleared by the system only as they are first written: a picture of which an open writes
// a part costs the part. Its whole 2 MB stretches are offered for huge pages where the system
// gives them on request. A small one is cleared here.
ORVI_EXPORT uint8_t* NewClearedPixels(size_t bytes);

// Frees a buffer of NewClearedPixels, or one made with new uint8_t[] (a bitmap owns either);
// null is left alone.
ORVI_EXPORT void DeletePixels(uint8_t* data);

}  // namespace Orvi
