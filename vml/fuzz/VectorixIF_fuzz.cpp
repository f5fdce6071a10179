// Loads arbitrary text into an engine and draws it at 64 x 64 with every flip, then as a line
// object. Nothing may crash or leak, whatever the shape says.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Vectorix/VectorixIF.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    VectorixIF engine;
    engine.makeVectorData(text.c_str());
    if (!engine.getIsValidEngine()) return 0;
    for (int flip = 0; flip < 4; ++flip) {
        engine.makeBitmap(64, 64, flip);
        const VMLBitmap* b = engine.getBitmap();
        if (!b || b->bytesPerPixel != 4) std::abort();
        if ((b->width != 0 && b->width != 64) || (b->height != 0 && b->height != 64)) std::abort();
    }
    engine.setIsLineObject(true);
    engine.setStrokeSize(-1);
    engine.makeBitmap(64, 64, 0);
    engine.setIsArrowSt(true);
    engine.makeLineBitmap(0, 0, 10, 5);
    if (!engine.getBitmap()) std::abort();
    return 0;
}
