#pragma once

// The auto-complete list's matching: a find that understands a Hangul syllable still being
// composed at the end of the typed text, and the word bounds of the separated mode. Qt-free, on
// UTF-16 units.

#include <string_view>

namespace ACFind {

// Texts of 254 units or more never match a composing syllable, and a pattern of 255 units or
// more counts as its first unit only.
constexpr int kLongCandidate = 254;
constexpr int kLongPattern = 255;

// The index of p in s, or -1. When p ends in a Hangul compatibility letter or syllable, that last
// unit matches every syllable it can still turn into (its final consonant may also move on to
// the next syllable); the rest of p must match exactly at its first occurrence. Otherwise the
// first exact occurrence of p.
int FindHangulAware(std::u16string_view s, std::u16string_view p);

// Whether the composing unit c (with its span) holds at index k of s.
bool FindMatchingKor(std::u16string_view s, char16_t c, int k, int span);

// Word bounds of the separated mode over text: a separator ends a word, a prefix character
// (0 for none) starts one. FindSepLeftPos gives the word's first index walking left from n (the
// prefix character itself, or the unit after it when excludePrefix); FindSepRightPos the index
// of the first separator at or right of n (or the text's length); FindSepLeftPos2 1 when a
// prefix character occurs at or left of n.
int FindSepLeftPos(std::u16string_view text, std::u16string_view separators, char16_t prefix, int n,
                   bool excludePrefix);
int FindSepRightPos(std::u16string_view text, std::u16string_view separators, int n);
int FindSepLeftPos2(std::u16string_view text, char16_t prefix, int n);

}  // namespace ACFind
