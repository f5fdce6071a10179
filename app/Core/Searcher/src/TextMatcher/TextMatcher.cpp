/*
 * Finds a fixed pattern in UTF-16 text, left to right without overlaps, and builds the replaced
 * text. Ignoring case, the pattern is lowered once and each text into m_scratch; positions found
 * there index the original text, so lowering must keep the unit count. count and replaceAll both
 * collect positions through findAll into m_starts.
 */
#include "TextMatcher/TextMatcher.h"

#include <algorithm>
#include <climits>
#include <cstddef>

#include "FileSearch/FileSearch.h"

namespace ControlCore {

TextMatcher::TextMatcher(std::u16string_view pattern, bool matchCase)
    : m_pattern(matchCase ? std::u16string(pattern) : FileSearch::lowerCaseUtf16(pattern)),
      m_matchCase(matchCase) {
    // Positions are 32-bit: a pattern longer than that matches nothing a box can hold.
    if (m_pattern.size() > static_cast<size_t>(INT32_MAX)) m_pattern.clear();
}

// The view points into the caller's text or into m_scratch, where the next call overwrites it.
std::u16string_view TextMatcher::compared(std::u16string_view text) {
    if (m_matchCase) return text;
    FileSearch::lowerCaseUtf16Into(text, m_scratch);
    return m_scratch;
}

// Appends to starts without clearing it.
void TextMatcher::findAll(std::u16string_view text, std::vector<int32_t>& starts) {
    // An empty pattern would be found at 0 with a step of 0, and the loop would never end.
    if (m_pattern.empty() || text.size() < m_pattern.size() ||
        text.size() > static_cast<size_t>(INT32_MAX))
        return;
    const std::u16string_view haystack = compared(text);
    for (size_t at = haystack.find(m_pattern); at != std::u16string_view::npos;
         at = haystack.find(m_pattern, at + m_pattern.size()))
        starts.push_back(static_cast<int32_t>(at));
}

bool TextMatcher::contains(std::u16string_view text) {
    if (m_pattern.empty() || text.size() < m_pattern.size()) return false;
    return compared(text).find(m_pattern) != std::u16string_view::npos;
}

int32_t TextMatcher::count(std::u16string_view text) {
    m_starts.clear();
    findAll(text, m_starts);
    return static_cast<int32_t>(m_starts.size());
}

std::u16string TextMatcher::replaceAll(std::u16string_view text, std::u16string_view replacement,
                                       int32_t* count, std::vector<int32_t>* starts) {
    m_starts.clear();
    findAll(text, m_starts);
    if (count) *count = static_cast<int32_t>(m_starts.size());
    if (starts) *starts = m_starts;
    if (m_starts.empty()) return std::u16string(text);
    std::u16string out;
    // Adding before subtracting keeps the unsigned sum from wrapping: "aaaa" with "aa" to "a"
    // gives 4 + 2 * 1 - 4 = 2.
    out.reserve(text.size() + m_starts.size() * replacement.size() -
                std::min(text.size(), m_starts.size() * m_pattern.size()));
    size_t from = 0;
    for (const int32_t start : m_starts) {
        // Copied from the original text, so the parts between hits keep their case.
        out.append(text.substr(from, static_cast<size_t>(start) - from));
        out.append(replacement);
        from = static_cast<size_t>(start) + m_pattern.size();
    }
    out.append(text.substr(from));
    return out;
}

}  // namespace ControlCore
