// Reads arbitrary bytes as a Bundle byte form. A form that reads must write back to a form that
// reads to the same Bundle; one that does not read must leave the Bundle as it was.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "orvi/Bundle.h"
#include "orvi/String.h"

namespace {

std::vector<uint8_t> Write(const Orvi::Bundle& b) {
    const int size = b.GetBinarySize();
    if (size < 0) std::abort();
    std::vector<uint8_t> out(size ? static_cast<size_t>(size) : 1);
    if (!b.GetBinary(out.data(), out.size())) std::abort();
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Orvi::Bundle b;
    Orvi::String key;
    if (!b.Construct() || !key.Construct("a") || !b.PutInt(&key, 1)) std::abort();
    const std::vector<uint8_t> before = Write(b);

    size_t consumed = 0;
    if (!b.ApplyBinary(data, size, &consumed)) {
        if (Write(b) != before) std::abort();
        return 0;
    }
    if (consumed == 0 || consumed > size) std::abort();

    const std::vector<uint8_t> once = Write(b);
    Orvi::Bundle again;
    size_t consumedAgain = 0;
    if (!again.Construct() || !again.ApplyBinary(once.data(), once.size(), &consumedAgain))
        std::abort();
    if (consumedAgain != once.size() || Write(again) != once) std::abort();

    Orvi::Bundle copy;
    if (!copy.Construct() || !again.Copy(&copy)) std::abort();
    if (copy.GetSize() > again.GetSize()) std::abort();
    return 0;
}
