/*
 * Turns the matcher's hits in a page snapshot into highlight records in page coordinates. For each
 * box the matcher gives the start positions, the measure is pointed at the box's copy and asked
 * for character rectangles, and the rectangles of a turned box are turned with it. Only the
 * snapshot is read, so a box taken without a copy yields no records.
 */
#include "SearcherMeasure/SearcherMeasure.h"

#include <algorithm>

#include "SearcherText/SearcherText.h"
#include "TextMatcher/TextMatcher.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/OrviTextMeasure.h"

namespace ControlCore {

std::vector<Orvi::RectF> SearcherMeasure::findTextRect(const TextBoxSnapshot& box,
                                                       const std::vector<int32_t>& starts,
                                                       int32_t patternLength,
                                                       Orvi::OrviTextMeasure& measure) {
    std::vector<Orvi::RectF> rects;
    if (!box.copy || starts.empty() || patternLength <= 0 || !measure.SetObjectText(box.copy.get()))
        return rects;
    rects.reserve(starts.size());
    for (const int32_t start : starts) {
        // Grows from the first character's rectangle to enclose the others: start 4 with length 3
        // joins 4, 5 and 6. A hit broken over two lines becomes one rectangle around both parts.
        Orvi::RectF hit = measure.GetTextRect(start);
        for (int32_t i = 1; i < patternLength; ++i) {
            const Orvi::RectF next = measure.GetTextRect(start + i);
            hit.left = std::min(hit.left, next.left);
            hit.top = std::min(hit.top, next.top);
            hit.right = std::max(hit.right, next.right);
            hit.bottom = std::max(hit.bottom, next.bottom);
        }
        // Moves the hit from box to page coordinates, which getRotatedRect needs to turn it about
        // the box's centre.
        hit.left += box.rect.left;
        hit.right += box.rect.left;
        hit.top += box.rect.top;
        hit.bottom += box.rect.top;
        rects.push_back(hit);
    }
    return rects;
}

std::vector<Orvi::OrviHighlightInfo> SearcherMeasure::makeHighlightInfoList(
    TextMatcher& matcher, const PageSnapshot& page, Orvi::OrviTextMeasure& measure) {
    std::vector<Orvi::OrviHighlightInfo> records;
    std::vector<int32_t> starts;
    for (const TextBoxSnapshot& box : page.boxes) {
        starts.clear();
        matcher.findAll(box.text, starts);
        if (starts.empty()) continue;
        for (Orvi::RectF rect : findTextRect(box, starts, matcher.patternLength(), measure)) {
            if (box.rotation != 0)
                rect = SearcherText::getRotatedRect(box.rect, box.rotation, rect);
            records.emplace_back(rect, kHighlightWidth, kHighlightColor, box.rotation);
        }
    }
    return records;
}

}  // namespace ControlCore
