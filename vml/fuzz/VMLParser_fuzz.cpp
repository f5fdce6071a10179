// Parses arbitrary text as a VML shape text. Whatever it reads must form a complete tree: every
// entry holds its object; a failed parse leaves no entries.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "parser/VMLParser.h"
#include "vector/metadata/VMetaDataGroup.h"
#include "vector/metadata/VMetaDataShapeCommon.h"

namespace {

using namespace Vectorix;

void Check(const MetaDataInfoList& list, int depth) {
    if (depth > 64) std::abort();
    for (const auto& e : list.items) {
        if (!e || !e->data) std::abort();
        if (const auto* g = dynamic_cast<const VMetaDataGroup*>(e->data.get()); g && g->children) {
            Check(*g->children, depth + 1);
        }
        if (const auto* s = dynamic_cast<const VMetaDataShapeCommon*>(e->data.get());
            s && s->elements) {
            for (const auto& c : s->elements->items) {
                if (!c || !c->element) std::abort();
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    VMLParser parser(std::string(reinterpret_cast<const char*>(data), size));
    const VStatus status = parser.parse();
    if (!parser.getResult()) std::abort();
    if (!status.ok() && !parser.getResult()->items.empty()) std::abort();
    Check(*parser.getResult(), 0);
    return 0;
}
