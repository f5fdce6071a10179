// Feeds arbitrary bytes to String as UTF-8 and as UTF-16 units and checks the conversions agree:
// what GetUTF8 writes decodes back to the same units, a buffer of GetUTF8Size bytes always
// suffices and one byte less never does; then tokenizes, searches and trims the text.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "orvi/String.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

std::vector<char> ToUtf8(const Orvi::String& s) {
    std::vector<char> out(static_cast<size_t>(s.GetUTF8Size()));
    if (out.size() > 1) Check(!s.GetUTF8(out.data(), static_cast<int>(out.size()) - 1));
    Check(s.GetUTF8(out.data(), static_cast<int>(out.size())));
    Check(std::strlen(out.data()) + 1 == out.size());
    return out;
}

bool SameUnits(const Orvi::String& a, const Orvi::String& b) {
    return a.GetLength() == b.GetLength() &&
           std::memcmp(a.GetPointer(), b.GetPointer(), a.GetLength() * sizeof(unsigned short)) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    std::vector<char> bytes(data, data + size);
    bytes.push_back(0);

    // As UTF-8: decode, encode, decode again.
    Orvi::String decoded;
    Check(decoded.Construct(bytes.data()));
    Check(decoded.GetLength() <= static_cast<int>(std::strlen(bytes.data())));
    std::vector<char> encoded = ToUtf8(decoded);
    Orvi::String again;
    Check(again.Construct(encoded.data()));
    Check(SameUnits(decoded, again));

    // As UTF-16 units: lone surrogates become U+FFFD, everything else survives.
    std::vector<unsigned short> units(size / 2 + 1, 0);
    if (size >= 2) std::memcpy(units.data(), data, size / 2 * 2);
    Orvi::String wide;
    Check(wide.Construct(units.data()));
    std::vector<char> wideUtf8 = ToUtf8(wide);
    Orvi::String back;
    Check(back.Construct(wideUtf8.data()));
    Check(back.GetLength() == wide.GetLength());

    // Editing and searching must stay inside the text whatever it holds.
    const char delimiters[2] = {size ? static_cast<char>(data[0] & 0x7F) : '/', 0};
    Orvi::String token;
    Check(token.Construct());
    const int calls = decoded.GetLength();
    for (int guard = 0; guard <= calls && !decoded.IsEmpty(); ++guard) {
        const int before = decoded.GetLength();
        Check(decoded.Token(delimiters, &token));
        Check(decoded.GetLength() < before);
    }
    Check(decoded.IsEmpty());
    const int found = again.Find(delimiters);
    Check(found >= -1 && found <= again.GetLength());
    const int last = again.ReverseFind(delimiters);
    Check(last >= found);
    again.Trim();
    if (!again.IsEmpty()) {
        Check(again.GetPointer()[0] > 0x20 && again.GetPointer()[again.GetLength() - 1] > 0x20);
    }
    if (!back.IsEmpty()) Check(wide.Insert(&back, wide.GetLength() / 2));
    Check(wide.Remove(0, wide.GetLength() ? 1 : 0) || wide.GetLength() == 0);
    return 0;
}
