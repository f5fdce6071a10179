#pragma once

// Where the hits of a snapshot lie on its page: each hit's rectangle is the union of its
// characters' rectangles as the engine lays the box's copy out, moved by the box's top-left
// corner and, for a turned box, turned with it about the box's centre. Runs on any thread, over
// the copies of one snapshot at a time.

#include <cstdint>
#include <vector>

#include "orvi/Geometry.h"
#include "orvi/OrviHighlightInfo.h"

namespace Orvi {
class OrviTextMeasure;
}  // namespace Orvi

namespace ControlCore {

class TextMatcher;
struct PageSnapshot;
struct TextBoxSnapshot;

class SearcherMeasure {
public:
    // The outline of a hit on the canvas: width in page units, ARGB colour.
    static constexpr float kHighlightWidth = 5.0f;
    static constexpr int32_t kHighlightColor = static_cast<int32_t>(0xFFAA8D5Fu);

    // The highlight records of every hit of the page, box by box in object order. A box without
    // a copy gives none.
    static std::vector<Orvi::OrviHighlightInfo> makeHighlightInfoList(
        TextMatcher& matcher, const PageSnapshot& page, Orvi::OrviTextMeasure& measure);
    // The rectangles of the hits (starts, each patternLength units) of one box, in page
    // coordinates, before any turn. Empty when the copy cannot be laid out.
    static std::vector<Orvi::RectF> findTextRect(const TextBoxSnapshot& box,
                                                 const std::vector<int32_t>& starts,
                                                 int32_t patternLength,
                                                 Orvi::OrviTextMeasure& measure);
};

}  // namespace ControlCore
