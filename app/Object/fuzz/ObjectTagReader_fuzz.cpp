// Reads the input as clipboard HTML to its end (each byte one UTF-16 unit; 0xFF and the two
// bytes after it one unit of any value, lone surrogates and NULs included): from the body when
// there is one, else from the start. Every token must move the position on, and attributes stay
// within their bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Object/ObjectTagReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string units;
    units.reserve(size);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0xFF && i + 2 < size) {
            units.push_back(static_cast<char16_t>(data[i + 1] | (data[i + 2] << 8)));
            i += 2;
        } else {
            units.push_back(static_cast<char16_t>(data[i]));
        }
    }
    CObjectTagReader reader;
    reader.SetText(units);
    if (reader.SkipToBody() == 0) {
        reader.SetText(units);
    }
    if (units.empty()) return 0;
    size_t last = reader.Position();
    size_t reads = 0;
    while (!reader.IsEnd()) {
        reader.ReadNext();
        if (++reads > units.size() + 1) std::abort();
        if (reader.Attributes().size() > CObjectTagReader::kMaxAttributes) std::abort();
        if (reader.IsEnd()) break;
        if (reader.Position() <= last || reader.Position() > units.size()) std::abort();
        last = reader.Position();
    }
    if (reader.Position() != 0) std::abort();
    return 0;
}
