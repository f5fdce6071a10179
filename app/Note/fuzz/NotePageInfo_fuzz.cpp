// Loads a page payload from the input; a payload that reads is stored and loaded again, and the
// two must be equal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "Note/NotePageInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CNotePageInfo info;
    if (!info.Load(std::span<const uint8_t>(data, data ? size : 0))) return 0;
    CNotePageInfo again;
    if (!again.Load(info.Store())) std::abort();
    if (!(again == info)) std::abort();
    return 0;
}
