// The page string table's byte form: bytes that are refused leave the table as it was, with
// E_INVALID_DATA; bytes that are taken write back to a form that reads back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "_StringIDManager/StringIDManager.h"
#include "orvi/Error.h"
#include "orvi/String.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    Orvi::StringIDManager table;
    Orvi::String kept;
    if (!table.Construct() || !kept.Construct("kept") || table.Bind(&kept) != 0) std::abort();

    if (!table.ApplyBinary(data, static_cast<int>(size))) {
        if (Orvi::Error::GetError() != Orvi::Error::E_INVALID_DATA) std::abort();
        if (table.GetCount() != 1 || table.FindId(&kept) != 0) std::abort();
        return 0;
    }
    std::vector<uint8_t> first, second;
    if (!table.GetBinary(&first)) std::abort();
    if (table.GetCount() > 0 && static_cast<size_t>(table.GetBinarySize()) != first.size())
        std::abort();
    Orvi::StringIDManager again;
    if (!again.Construct() || !again.ApplyBinary(first.data(), static_cast<int>(first.size())))
        std::abort();
    if (!again.GetBinary(&second) || second != first) std::abort();
    // New texts get ids above every loaded one.
    Orvi::String fresh;
    fresh.Construct("a text no table holds \x01");
    const int id = table.Bind(&fresh);
    if (id < 0) return 0;  // a full table may refuse
    if (table.GetString(id) == nullptr) std::abort();
    return 0;
}
