/*
 * Tells whether typed text occurs in a candidate while its last Hangul syllable may still change,
 * and finds the word around a caret. FindHangulAware looks up everything before the last unit
 * exactly, then hands that unit to FindMatchingKor, which compares code ranges and takes moving
 * consonants from kFinalRules. No state is kept between calls. InitialOf, VowelOf and FinalOf give
 * valid table indexes only for characters that IsSyllable accepts, so that test has to come first.
 */
#include "Note/ACFind.h"

#include <algorithm>
#include <cstdint>

namespace ACFind {
namespace {

// Syllables are coded as (initial * 21 + vowel) * 28 + final from here: 0xACE0 is offset 224, so
// initial 0, vowel 8, final 0.
constexpr char16_t kSyllableFirst = 0xAC00;
constexpr char16_t kSyllableLast = 0xD7A3;
constexpr char16_t kLetterFirst = 0x3131;
constexpr char16_t kConsonantLast = 0x314E;
constexpr char16_t kLetterLast = 0x3163;
constexpr int kPerInitial = 588;  // 21 vowels x 28 finals
constexpr int kPerVowel = 28;

// The 19 initial consonants, as compatibility letters.
constexpr char16_t kInitials[19] = {0x3131, 0x3132, 0x3134, 0x3137, 0x3138, 0x3139, 0x3141,
                                    0x3142, 0x3143, 0x3145, 0x3146, 0x3147, 0x3148, 0x3149,
                                    0x314A, 0x314B, 0x314C, 0x314D, 0x314E};

// What a final consonant does while its syllable is still composed: the further finals it can
// grow into (span extension), the consonant that moves on to the next syllable and how far the
// syllable that stays lies below it.
struct FinalRule {
    int extension;
    char16_t moved;
    int kept;
};
// Indexed by FinalOf. Row 1 can grow into finals 2 and 3, or give 0x3131 to the next syllable, so
// that 0xAC01 becomes 0xAC00. Row 0 has nothing to move, marked by moved 0.
constexpr FinalRule kFinalRules[28] = {
    {0, 0, 0},       {2, 0x3131, 1},  {0, 0x3132, 2},  {0, 0x3145, 2},  {2, 0x3134, 4},
    {0, 0x3148, 1},  {0, 0x314E, 2},  {0, 0x3137, 7},  {7, 0x3139, 8},  {0, 0x3131, 1},
    {0, 0x3141, 2},  {0, 0x3142, 3},  {0, 0x3145, 4},  {0, 0x314C, 5},  {0, 0x314D, 6},
    {0, 0x314E, 7},  {0, 0x3141, 16}, {1, 0x3142, 17}, {0, 0x3145, 1},  {0, 0x3145, 19},
    {0, 0x3146, 20}, {0, 0x3147, 21}, {0, 0x3148, 22}, {0, 0x314A, 23}, {0, 0x314B, 24},
    {0, 0x314C, 25}, {0, 0x314D, 26}, {0, 0x314E, 27},
};

bool IsSyllable(char16_t c) {
    return c >= kSyllableFirst && c <= kSyllableLast;
}
int InitialOf(char16_t c) {
    return (c - kSyllableFirst) / kPerInitial;
}
int VowelOf(char16_t c) {
    return ((c - kSyllableFirst) % kPerInitial) / kPerVowel;
}
int FinalOf(char16_t c) {
    return (c - kSyllableFirst) % kPerVowel;
}

int Find(std::u16string_view s, std::u16string_view p) {
    const size_t at = s.find(p);
    return at == std::u16string_view::npos ? -1 : static_cast<int>(at);
}

bool IsSeparator(std::u16string_view separators, char16_t c) {
    return separators.find(c) != std::u16string_view::npos;
}

}  // namespace

bool FindMatchingKor(std::u16string_view s, char16_t c, int k, int span) {
    const int length = static_cast<int>(s.size());
    if (length >= kLongCandidate || k < 0 || k >= length) return false;
    const char16_t at = s[static_cast<size_t>(k)];
    if (c >= kLetterFirst && c <= kConsonantLast) {
        // A lone consonant: any syllable it begins.
        if (!IsSyllable(at)) return false;
        // Letters that begin no syllable, such as 0x3133, are missing from kInitials and so match
        // nothing.
        return kInitials[InitialOf(at)] == c;
    }
    if (!IsSyllable(c)) return false;  // a vowel letter matches nothing
    const int f = FinalOf(c);
    const FinalRule& rule = kFinalRules[f];
    int extended = span + rule.extension;
    // Without a final the vowel itself can still grow: 8 and 13 into the three vowels after them
    // (3 x 28 = 84), 18 into the next one.
    if (f == 0) {
        const int vowel = VowelOf(c);
        if (vowel == 8 || vowel == 13)
            extended += 84;
        else if (vowel == 18)
            extended += 28;
    }
    // 0xAC00 with span 28 accepts 0xAC00 to 0xAC1B, the same initial and vowel with any final.
    if (at >= c && static_cast<int>(at) < static_cast<int>(c) + extended) return true;
    if (rule.moved == 0 || k + 1 >= length) return false;
    const char16_t next = s[static_cast<size_t>(k) + 1];
    if (!IsSyllable(next) || kInitials[InitialOf(next)] != rule.moved) return false;
    // The final has moved on: typed 0xAC01 also matches 0xAC00 followed by a syllable that begins
    // with 0x3131.
    return static_cast<int>(at) == static_cast<int>(c) - rule.kept;
}

int FindHangulAware(std::u16string_view s, std::u16string_view p) {
    int n = static_cast<int>(std::min<size_t>(p.size(), INT32_MAX));
    if (n == 0 || n >= kLongPattern) n = 1;
    if (p.empty()) return Find(s, p);
    const char16_t c = p[static_cast<size_t>(n) - 1];
    const bool letter = c >= kLetterFirst && c <= kLetterLast;
    if (!letter && !IsSyllable(c)) return Find(s, p);
    int q = 0;
    // A one-unit pattern has no exact part to locate, so q stays 0 and the unit is compared with
    // the start of s.
    if (n > 1) {
        q = Find(s, p.substr(0, static_cast<size_t>(n) - 1));
        if (q < 0) return -1;
    }
    int span = 1;
    if (c >= kLetterFirst && c <= kConsonantLast)
        span = kPerInitial;
    else if (IsSyllable(c) && FinalOf(c) == 0)
        span = kPerVowel;
    return FindMatchingKor(s, c, q + n - 1, span) ? q : -1;
}

int FindSepLeftPos(std::u16string_view text, std::u16string_view separators, char16_t prefix, int n,
                   bool excludePrefix) {
    const int length = static_cast<int>(text.size());
    if (length == 0) return 0;
    // A caret behind the last unit starts on that unit: in "ab,cd" with separator "," n = 5
    // becomes 4 and the result is 3.
    if (n >= length && length != 1) n = length - 1;
    n = std::clamp(n, 0, length - 1);
    for (int i = n; i >= 0; --i) {
        const char16_t c = text[static_cast<size_t>(i)];
        // Tested before the separators, so a character that is both counts as the prefix.
        if (prefix != 0 && c == prefix) return excludePrefix ? i + 1 : i;
        if (IsSeparator(separators, c)) return i + 1;
    }
    return 0;
}

int FindSepRightPos(std::u16string_view text, std::u16string_view separators, int n) {
    const int length = static_cast<int>(text.size());
    for (int i = std::max(n, 0); i < length; ++i)
        if (IsSeparator(separators, text[static_cast<size_t>(i)])) return i;
    return length;
}

int FindSepLeftPos2(std::u16string_view text, char16_t prefix, int n) {
    const int length = static_cast<int>(text.size());
    // A text of one unit gives 0 even if that unit is the prefix character.
    if (length == 1 || prefix == 0) return 0;
    for (int i = std::min(n, length - 1); i >= 0; --i)
        if (text[static_cast<size_t>(i)] == prefix) return 1;
    return 0;
}

}  // namespace ACFind
