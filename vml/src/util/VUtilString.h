#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "util/VString.h"

namespace Vectorix::VUtilString {

// True when prefix is not empty and text begins with it.
bool startsWith(std::string_view text, std::string_view prefix);
// True when suffix is not empty and text ends with it.
bool endsWith(std::string_view text, std::string_view suffix);

// The text from begin to its end; empty when begin lies past the end.
VString substring(std::string_view text, size_t begin);
// The characters from begin up to, not including, end (both clamped to the text).
VString substring(std::string_view text, size_t begin, size_t end);

// Same length and equal byte by byte after ASCII lower-casing.
bool equalsIgnoreCase(std::string_view text, std::string_view other);

// True when the literal needle occurs anywhere in text.
bool contains(std::string_view text, std::string_view needle);

// The white-space characters of the C locale: space, tab, line feed, vertical tab, form feed,
// carriage return.
bool isSpace(char c);

// A copy of text without any white-space character.
VString removeSpaces(std::string_view text);

// A copy of text with every non-overlapping occurrence of the literal pattern, left to right,
// replaced by replacement. An empty pattern changes nothing.
VString replaceAll(std::string_view text, std::string_view pattern, std::string_view replacement);

// The pieces of text between occurrences of delimiter. Empty pieces stay; after an occurrence
// the scan goes on one character behind its start, so a longer delimiter leaves its remaining
// characters at the front of the next piece. The empty text gives one empty piece.
std::vector<VString> split(std::string_view delimiter, std::string_view text);

// A copy with every ASCII upper-case letter turned to lower case.
VString toLowerCase(std::string_view text);

// Lower-case hexadecimal digits without prefix or leading zeros; a negative value gives the
// eight digits of its 32-bit two's complement.
VString toHexString(int32_t value);

// Signed 32-bit integer: hexadecimal when "0x" or "0X" occurs anywhere in the text, else
// decimal. Leading white space is skipped and reading stops at the first character that cannot
// continue the number. No number, or one out of range, is the number error.
VStatus parseInt(std::string_view text, int32_t& out);
// As parseInt for an unsigned 32-bit value; a leading minus gives the two's complement.
VStatus parseUnsignedLong(std::string_view text, uint32_t& out);
// A decimal float read from the start of the text (white space skipped, the longest number
// prefix read, the rest ignored), independent of the process locale.
VStatus parseFloat(std::string_view text, float& out);

}  // namespace Vectorix::VUtilString
