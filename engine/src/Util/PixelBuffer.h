#pragma once

// Cleared pixel buffers for page-size pictures, which the engine makes for every page shown.

#include <cstddef>
#include <cstdint>

namespace Orvi {

// A new buffer of bytes zero bytes (freed with delete[]), or null when memory runs out. The
// whole 2 MB stretches of a large buffer are offered to the system for huge pages where it gives
// them on request: a page-size picture is some 8 MB, and faulting it in 4 KB at a time costs
// more than clearing it.
uint8_t* NewClearedPixels(size_t bytes);

}  // namespace Orvi
