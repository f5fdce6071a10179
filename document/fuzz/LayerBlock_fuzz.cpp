// Layer blocks of a page file: the first byte chooses the format version (bit 0: version 6, else
// 24), the rest is the block (header, optional fields, object records with nested containers and
// foreign types). A block is either read or refused with E_INVALID_DATA (E_OUT_OF_MEMORY when an
// allocation fails); either way the layer gives back every object it took.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "PageDoc/LayerBlock.h"
#include "PageDoc/LayerDoc.h"
#include "PageDoc/LayerDocImpl.h"
#include "_ObjectInstanceManager/ObjectInstanceManager.h"
#include "orvi/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const unsigned version = (data[0] & 1) ? 6 : 24;
    const int before = Orvi::ObjectInstanceManager::Count();
    {
        Orvi::LayerDoc layer;
        if (!layer.Construct(0)) std::abort();
        Orvi::LayerBlockBytes in(data + 1, size - 1);
        if (!Orvi::Doc::ReadLayerBlock(layer.GetImpl(), in, version, 1.0f, 0, 800, 600)) {
            const auto code = Orvi::Error::GetError();
            if (code != Orvi::Error::E_INVALID_DATA && code != Orvi::Error::E_OUT_OF_MEMORY) {
                std::abort();
            }
        }
    }
    // The layer released every object it read.
    if (Orvi::ObjectInstanceManager::Count() != before) std::abort();
    return 0;
}
