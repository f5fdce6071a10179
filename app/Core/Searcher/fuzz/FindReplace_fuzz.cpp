// A pattern, a replacement, a match-case flag and a few texts taken from the input, matched and
// replaced by the searcher and by a plain reference over std::u16string with the same lowering:
// the hits, their count, the replace-all texts and the plans over a snapshot must agree, and a
// text box that takes the plan's replacements from its last hit back must end with the plan's
// text. Input: one flag byte (bit 0 match case, bits 1-3 the number of texts), then the pattern,
// the replacement and each text as a little-endian 16-bit count of units followed by those units
// (little-endian pairs), each cut short where the input ends.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FileSearch/FileSearch.h"
#include "SearcherText/SearcherText.h"
#include "TextMatcher/TextMatcher.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/String.h"

namespace {

using ControlCore::FileSearch;
using ControlCore::PageReplacement;
using ControlCore::PageSnapshot;
using ControlCore::SearcherText;
using ControlCore::TextMatcher;

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    std::u16string Units() {
        if (at + 2 > size) {
            at = size;
            return {};
        }
        size_t count = size_t{data[at]} | size_t{data[at + 1]} << 8;
        at += 2;
        count = std::min(count, (size - at) / 2);
        std::u16string out(count, u'\0');
        for (size_t i = 0; i < count; ++i)
            out[i] = static_cast<char16_t>(data[at + 2 * i] | data[at + 2 * i + 1] << 8);
        at += 2 * count;
        return out;
    }
};

void Check(bool ok) {
    if (!ok) std::abort();
}

std::vector<int32_t> ReferenceHits(const std::u16string& text, const std::u16string& pattern,
                                   bool matchCase) {
    std::vector<int32_t> hits;
    if (pattern.empty()) return hits;
    const std::u16string t = matchCase ? text : FileSearch::lowerCaseUtf16(text);
    const std::u16string p = matchCase ? pattern : FileSearch::lowerCaseUtf16(pattern);
    Check(t.size() == text.size() && p.size() == pattern.size());
    for (size_t at = t.find(p); at != std::u16string::npos; at = t.find(p, at + p.size()))
        hits.push_back(static_cast<int32_t>(at));
    return hits;
}

std::u16string ReferenceReplace(const std::u16string& text, const std::vector<int32_t>& hits,
                                size_t patternLength, const std::u16string& replacement) {
    std::u16string out;
    size_t from = 0;
    for (const int32_t hit : hits) {
        out += text.substr(from, static_cast<size_t>(hit) - from);
        out += replacement;
        from = static_cast<size_t>(hit) + patternLength;
    }
    return out + text.substr(from);
}

// The box's text after the plan's replacements, from the last hit back; false when it refused.
bool ReplacedInABox(const std::u16string& text, const std::vector<int32_t>& hits,
                    int32_t patternLength, const std::u16string& replacement, std::u16string& out) {
    Orvi::String units, with;
    if (!units.Construct(reinterpret_cast<const unsigned short*>(text.c_str()),
                         static_cast<int>(text.size())))
        return false;
    if (!(replacement.empty()
              ? with.Construct()
              : with.Construct(reinterpret_cast<const unsigned short*>(replacement.c_str()),
                               static_cast<int>(replacement.size())))) {
        return false;
    }
    Orvi::ObjectTextBox box;
    if (!box.Construct(&units)) return false;
    for (auto it = hits.rbegin(); it != hits.rend(); ++it)
        if (!box.ReplaceTextW(&with, *it, patternLength)) return false;
    out = std::u16string(SearcherText::textOf(&box));
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bool matchCase = (data[0] & 1) != 0;
    const size_t texts = size_t{1} + ((data[0] >> 1) & 7);
    Reader in{data, size, 1};
    const std::u16string pattern = in.Units();
    const std::u16string replacement = in.Units();
    PageSnapshot page;
    page.pageIndex = 0;
    for (size_t i = 0; i < texts && in.at < size; ++i) {
        ControlCore::TextBoxSnapshot box;
        box.text = in.Units();
        box.order = static_cast<int32_t>(i);
        page.boxes.push_back(std::move(box));
    }

    TextMatcher matcher(pattern, matchCase);
    const std::u16string sdkReplacement(SearcherText::sdkText(replacement));
    Check(sdkReplacement.find(u'\0') == std::u16string::npos);
    int32_t expectedTotal = 0;
    std::vector<std::u16string> expectedTexts;
    for (const ControlCore::TextBoxSnapshot& box : page.boxes) {
        const std::vector<int32_t> expected = ReferenceHits(box.text, pattern, matchCase);
        std::vector<int32_t> hits;
        matcher.findAll(box.text, hits);
        Check(hits == expected);
        Check(matcher.count(box.text) == static_cast<int32_t>(expected.size()));
        Check(matcher.contains(box.text) == !expected.empty());
        int32_t count = -1;
        std::vector<int32_t> starts;
        const std::u16string replaced = matcher.replaceAll(box.text, replacement, &count, &starts);
        Check(count == static_cast<int32_t>(expected.size()) && starts == expected);
        Check(replaced == ReferenceReplace(box.text, expected, pattern.size(), replacement));
        expectedTotal += count;
        if (count > 0)
            expectedTexts.push_back(
                ReferenceReplace(box.text, expected, pattern.size(), sdkReplacement));
    }

    PageReplacement plan;
    Check(SearcherText::planReplaceAll(matcher, replacement, page, &plan) == expectedTotal);
    Check(plan.boxes.size() == expectedTexts.size());
    Check(SearcherText::checkMatchedText(matcher, page) == (expectedTotal > 0));
    for (size_t i = 0; i < plan.boxes.size(); ++i) {
        const ControlCore::BoxReplacement& change = plan.boxes[i];
        Check(change.after == expectedTexts[i]);
        // A box holds what the SDK's strings hold: texts without NUL, within its limit.
        if (change.before.find(u'\0') != std::u16string::npos ||
            change.before.size() > size_t{Orvi::ObjectTextBox::MAX_TEXT_LENGTH} ||
            change.after.size() > size_t{Orvi::ObjectTextBox::MAX_TEXT_LENGTH})
            continue;
        std::u16string boxText;
        if (ReplacedInABox(change.before, change.starts, matcher.patternLength(), sdkReplacement,
                           boxText))
            Check(boxText == change.after);
    }
    return 0;
}
