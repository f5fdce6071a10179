/*
 * Locale-free text helpers for the VML readers: comparing, cutting, replacing and converting
 * between text and numbers. The integer parsers share one scanner that yields sign and magnitude,
 * and each then applies its own range; the float parser relies on std::from_chars after checking
 * how the text begins. Number parsers report unusable text through VStatus and write their output
 * only on success.
 */
#include "util/VUtilString.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace Vectorix::VUtilString {

namespace {

// Maps A to Z only; bytes outside ASCII pass through unchanged, so they match only themselves in
// equalsIgnoreCase.
char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

int digitValue(char c, int base) {
    int v = -1;
    if (c >= '0' && c <= '9') {
        v = c - '0';
    } else if (c >= 'a' && c <= 'f') {
        v = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
        v = c - 'A' + 10;
    }
    // Letters count as digits only where the base allows: 'a' is 10, which is valid in base 16 but
    // gives -1 in base 10.
    return v < base ? v : -1;
}

size_t skipSpaces(std::string_view text, size_t pos) {
    while (pos < text.size() && isSpace(text[pos])) ++pos;
    return pos;
}

// Reads an optionally signed integer the way a C++ stream does: white space, sign, for base 16 an
// optional "0x" prefix, then digits. Gives the sign and the magnitude (capped just above 2^32 so
// that any overflow stays detectable).
bool readInteger(std::string_view text, bool& negative, uint64_t& magnitude) {
    const bool hex = contains(text, "0x") || contains(text, "0X");
    const int base = hex ? 16 : 10;
    size_t pos = skipSpaces(text, 0);
    negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    bool digits = false;
    if (hex && pos + 1 < text.size() && text[pos] == '0' && lower(text[pos + 1]) == 'x') {
        pos += 2;
    }
    constexpr uint64_t kCap = (uint64_t{1} << 32) + 1;
    magnitude = 0;
    for (; pos < text.size(); ++pos) {
        const int d = digitValue(text[pos], base);
        // The first character that is no digit ends the number without an error, so "12px" reads
        // as 12. Only a text without any digit is refused.
        if (d < 0) break;
        digits = true;
        magnitude = magnitude * base + static_cast<uint64_t>(d);
        // Capping at each step keeps the next multiplication far below the 64-bit limit, so a long
        // row of digits cannot wrap round to a small, valid-looking number.
        if (magnitude > kCap) magnitude = kCap;
    }
    return digits;
}

}  // namespace

bool isSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// An empty prefix never matches, unlike in the standard library; endsWith treats an empty suffix
// the same way.
bool startsWith(std::string_view text, std::string_view prefix) {
    return !prefix.empty() && text.size() >= prefix.size() &&
           text.compare(0, prefix.size(), prefix) == 0;
}

bool endsWith(std::string_view text, std::string_view suffix) {
    return !suffix.empty() && text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

VString substring(std::string_view text, size_t begin) {
    // string_view::substr throws when the start lies past the end, so that case is answered here
    // with empty text.
    if (begin >= text.size()) return VString();
    return VString(text.substr(begin));
}

VString substring(std::string_view text, size_t begin, size_t end) {
    if (end > text.size()) end = text.size();
    if (begin >= end) return VString();
    return VString(text.substr(begin, end - begin));
}

bool equalsIgnoreCase(std::string_view text, std::string_view other) {
    if (text.size() != other.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (lower(text[i]) != lower(other[i])) return false;
    }
    return true;
}

bool contains(std::string_view text, std::string_view needle) {
    return text.find(needle) != std::string_view::npos;
}

VString removeSpaces(std::string_view text) {
    VString out;
    out.reserve(text.size());
    for (char c : text) {
        if (!isSpace(c)) out.push_back(c);
    }
    return out;
}

VString replaceAll(std::string_view text, std::string_view pattern, std::string_view replacement) {
    // An empty pattern would be found at every position without moving on, and the loop would not
    // end.
    if (pattern.empty()) return VString(text);
    VString out;
    out.reserve(text.size());
    size_t pos = 0;
    while (true) {
        const size_t hit = text.find(pattern, pos);
        if (hit == std::string_view::npos) break;
        out.append(text.substr(pos, hit - pos));
        out.append(replacement);
        // Continues behind the match in the source text, so the replacement is never searched
        // again and one call can leave new matches in its result.
        pos = hit + pattern.size();
    }
    out.append(text.substr(pos));
    return out;
}

std::vector<VString> split(std::string_view delimiter, std::string_view text) {
    std::vector<VString> pieces;
    if (delimiter.empty()) {
        pieces.emplace_back(text);
        return pieces;
    }
    size_t pos = 0;
    while (true) {
        const size_t hit = text.find(delimiter, pos);
        // The rest behind the last hit is always added, even when empty, so an empty text gives
        // one empty piece.
        if (hit == std::string_view::npos) {
            pieces.emplace_back(text.substr(pos));
            break;
        }
        pieces.emplace_back(text.substr(pos, hit - pos));
        pos = hit + 1;
    }
    return pieces;
}

VString toLowerCase(std::string_view text) {
    VString out(text);
    for (char& c : out) c = lower(c);
    return out;
}

VString toHexString(int32_t value) {
    char buffer[16];
    // The cast makes negative values print as their 32-bit pattern: -1 gives "ffffffff" and 255
    // gives "ff", without padding. Eight digits at most fit the buffer, so the result code needs
    // no check.
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, static_cast<uint32_t>(value), 16);
    return VString(buffer, r.ptr);
}

VStatus parseInt(std::string_view text, int32_t& out) {
    bool negative = false;
    uint64_t magnitude = 0;
    if (!readInteger(text, negative, magnitude)) return VStatus::numberError(text);
    // The negative side reaches one further: "-2147483648" is accepted, "2147483648" is not. The
    // negation below runs in 64 bits because that magnitude does not fit an int32_t.
    const uint64_t limit = negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
    if (magnitude > limit) return VStatus::numberError(text);
    out = negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude))
                   : static_cast<int32_t>(magnitude);
    return VStatus();
}

VStatus parseUnsignedLong(std::string_view text, uint32_t& out) {
    bool negative = false;
    uint64_t magnitude = 0;
    if (!readInteger(text, negative, magnitude)) return VStatus::numberError(text);
    if (magnitude > std::numeric_limits<uint32_t>::max()) return VStatus::numberError(text);
    const auto value = static_cast<uint32_t>(magnitude);
    // A minus sign wraps modulo 2^32 and is no error, so "-1" gives 4294967295.
    out = negative ? static_cast<uint32_t>(0u - value) : value;
    return VStatus();
}

VStatus parseFloat(std::string_view text, float& out) {
    size_t pos = skipSpaces(text, 0);
    // from_chars does not accept a leading plus, so it is stepped over. Before a minus it stays,
    // which makes "+-5" fail the check below.
    if (pos + 1 < text.size() && text[pos] == '+' && text[pos + 1] != '-') ++pos;
    // A number starts with a digit or a point followed by a digit, after an optional minus;
    // words such as "inf" or "nan" are not numbers here.
    size_t first = pos;
    if (first < text.size() && text[first] == '-') ++first;
    if (first < text.size() && text[first] == '.') ++first;
    if (first >= text.size() || digitValue(text[first], 10) < 0) return VStatus::numberError(text);
    float value = 0;
    const char* begin = text.data() + pos;
    const auto r =
        std::from_chars(begin, text.data() + text.size(), value, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // Too small to hold reads as zero; too large is no number a shape can use.
        double wide = 0;
        const auto rd =
            std::from_chars(begin, text.data() + text.size(), wide, std::chars_format::general);
        // The second read as double tells the two range errors apart: "1e-50" is below 1 and
        // becomes 0, while "1e39" is above 1 and is refused.
        if (rd.ec != std::errc() || std::abs(wide) > 1.0) return VStatus::numberError(text);
        value = 0;
    } else if (r.ec != std::errc()) {
        return VStatus::numberError(text);
    }
    out = value;
    return VStatus();
}

}  // namespace Vectorix::VUtilString
