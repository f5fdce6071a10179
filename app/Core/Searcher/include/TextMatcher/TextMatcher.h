#pragma once

// Finds one pattern in texts: plain substring occurrences, non-overlapping (the next is sought
// from the end of the one before), none for an empty pattern. Without match case the text and
// the pattern are compared lowered per character with the library search's lowering, which
// keeps every position, so that a hit found in the lowered copy addresses the text itself.
// One matcher is used by one thread at a time (it keeps a scratch copy between calls).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ControlCore {

class TextMatcher {
public:
    TextMatcher(std::u16string_view pattern, bool matchCase);

    bool empty() const { return m_pattern.empty(); }
    bool matchCase() const { return m_matchCase; }
    int32_t patternLength() const { return static_cast<int32_t>(m_pattern.size()); }

    // Appends the start of every hit in text order.
    void findAll(std::u16string_view text, std::vector<int32_t>& starts);
    bool contains(std::u16string_view text);
    int32_t count(std::u16string_view text);

    // The text with every hit replaced, built in one pass; the replacement goes in as it is and
    // is never searched again. count gets the number of hits, starts (when given) their places.
    std::u16string replaceAll(std::u16string_view text, std::u16string_view replacement,
                              int32_t* count, std::vector<int32_t>* starts = nullptr);

private:
    // The text as it is compared: itself with match case, else its lowered copy.
    std::u16string_view compared(std::u16string_view text);

    std::u16string m_pattern;  // lowered without match case
    bool m_matchCase;
    std::u16string m_scratch;
    std::vector<int32_t> m_starts;
};

}  // namespace ControlCore
