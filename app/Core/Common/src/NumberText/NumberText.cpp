#include "NumberText/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace {

bool isSpace(char32_t c) {
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

template <typename Text>
int leadingInt(const Text& text) {
    const size_t n = text.size();
    size_t i = 0;
    while (i < n && isSpace(static_cast<char32_t>(text[i]))) ++i;
    bool negative = false;
    if (i < n && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    // Counted past the int range at most: a longer run of digits stays at the limit.
    constexpr int64_t kLimit = int64_t(INT32_MAX) + 1;
    int64_t value = 0;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), kLimit);
    if (negative) return static_cast<int>(std::max<int64_t>(-value, INT32_MIN));
    return static_cast<int>(std::min<int64_t>(value, INT32_MAX));
}

}  // namespace

int wtoiSaturated(std::u16string_view text) {
    return leadingInt(text);
}

int wtoiSaturated(std::string_view utf8) {
    return leadingInt(utf8);
}

double leadingReal(std::string_view utf8) {
    const char* begin = utf8.data();
    const char* end = begin + utf8.size();
    while (begin < end && isSpace(static_cast<unsigned char>(*begin))) ++begin;
    bool negative = false;
    if (begin < end && (*begin == '+' || *begin == '-')) negative = *begin++ == '-';
    // A second sign is no number.
    if (begin < end && (*begin == '+' || *begin == '-')) return 0;
    double value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::general);
    if (stop == begin) return 0;
    if (error == std::errc::result_out_of_range) {
        // Beyond the double range: an infinity, or 0 for a value too small, as _wtof gives.
        const bool tiny =
            std::find_if(begin, stop, [](char c) { return c == 'e' || c == 'E'; }) != stop &&
            std::find(begin, stop, '-') != stop;
        value = tiny ? 0.0 : HUGE_VAL;
    } else if (error != std::errc()) {
        return 0;
    }
    return negative ? -value : value;
}

std::string trimmedDecimal(double value) {
    char text[400];
    const auto [end, error] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    if (error != std::errc()) return "0";
    std::string out(text, end);
    if (out.find('.') != std::string::npos) {
        while (!out.empty() && out.back() == '0') out.pop_back();
        if (!out.empty() && out.back() == '.') out.pop_back();
    }
    if (out == "-0") out = "0";
    return out;
}
