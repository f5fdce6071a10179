// Runs the auto-complete list's Hangul-aware find and the word bounds on a candidate and a
// pattern made from the input: the first byte splits the rest (read as UTF-16 units) in two.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Note/ACFind.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    std::u16string units;
    for (size_t i = 1; i + 1 < size; i += 2)
        units.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    const size_t split = units.empty() ? 0 : data[0] % (units.size() + 1);
    const std::u16string s = units.substr(0, split);
    const std::u16string p = units.substr(split);
    const int found = ACFind::FindHangulAware(s, p);
    if (found < -1 || found > static_cast<int>(s.size())) std::abort();
    if (found >= 0 && !p.empty() && found >= static_cast<int>(s.size())) std::abort();
    const int n = static_cast<int>(p.size()) - 1;
    const int left = ACFind::FindSepLeftPos(s, u" ,;", u'#', n, true);
    const int right = ACFind::FindSepRightPos(s, u" ,;", n);
    if (left < 0 || left > static_cast<int>(s.size()) || right < 0 ||
        right > static_cast<int>(s.size()))
        std::abort();
    if (ACFind::FindSepLeftPos2(s, u'#', n) > 1) std::abort();
    return 0;
}
