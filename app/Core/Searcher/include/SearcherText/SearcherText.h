#pragma once

// The per-page work of find and replace. The pages of an open note belong to the UI thread:
// there a page's text boxes are copied (text, rectangle, rotation and, for measuring, a copy of
// the box) into a snapshot that a worker may search, and there the replacements a worker
// planned over a snapshot are applied. Everything that takes a page runs on the page's thread;
// what takes a snapshot or a plan runs on any thread.
//
// The text boxes of a page are the objects of its object list (in list order) whose type is 2;
// other objects, containers included, are not searched, nor is a box without text.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "TextMatcher/TextMatcher.h"
#include "orvi/Geometry.h"

namespace Orvi {
class NoteDoc;
class ObjectTextBox;
class PageDoc;
}  // namespace Orvi

namespace ControlCore {

// One text box of a page as the UI thread copied it.
struct TextBoxSnapshot {
    // The page's box and its run-time handle, to find it again on the UI thread: compared with
    // the page's objects there, never read through. A page whose objects were unloaded meanwhile
    // (the canvas lets a page go when another is shown) has new ones: the box is then the one at
    // its place among the page's boxes with text.
    const Orvi::ObjectTextBox* source = nullptr;
    int32_t handle = 0;
    int32_t order = 0;
    std::u16string text;
    Orvi::RectF rect;
    float rotation = 0;
    // A copy of the box for measuring where its characters lie; null unless asked for.
    std::unique_ptr<Orvi::ObjectTextBox> copy;
};

struct PageSnapshot {
    int32_t pageIndex = -1;
    std::vector<TextBoxSnapshot> boxes;  // the boxes with text, in object order
};

// What replace-all changes in one box: the hits of the text searched, and the text with all of
// them replaced.
struct BoxReplacement {
    const Orvi::ObjectTextBox* source = nullptr;
    int32_t handle = 0;
    int32_t order = 0;
    std::u16string before;
    std::vector<int32_t> starts;
    std::u16string after;
};

struct PageReplacement {
    int32_t pageIndex = -1;
    std::vector<BoxReplacement> boxes;  // boxes with at least one hit, in object order
};

class SearcherText {
public:
    virtual ~SearcherText() = default;

    // ---- On the page's thread
    // The page's text boxes with text; withCopies adds a copy of each box (for measuring). A box
    // that cannot be copied is left out.
    static PageSnapshot takeSnapshot(Orvi::PageDoc* page, int32_t pageIndex, bool withCopies);
    // One byte per page of the note, 1 where a text box holds the pattern; a page that cannot
    // be loaded gives 0. Empty for an empty pattern or no note.
    static std::vector<uint8_t> getMatchedPages1(std::u16string_view pattern, Orvi::NoteDoc* note,
                                                 bool matchCase);
    // True at the first text box of the page that holds the pattern.
    static bool checkMatchedText(TextMatcher& matcher, Orvi::PageDoc* page);
    // Replaces the hit numbered hitIndex over the page's boxes in object order (from 0). False
    // for no page, an empty pattern, an index outside the page's hits or a box that refuses.
    static bool ReplaceText(std::u16string_view pattern, std::u16string_view replacement,
                            Orvi::PageDoc* page, int32_t hitIndex, bool matchCase);
    // Applies a plan to the page in one history group, each box's hits from the last back. A
    // box that is gone, whose text is no longer the text planned over, or that could not take
    // its new text whole is skipped and not counted. Returns the replacements made. The step
    // is committed to the page's history unless commit is false: the page on show leaves it to
    // its canvas, whose update draws the changed boxes and commits the step.
    static int32_t applyReplacement(Orvi::PageDoc* page, const PageReplacement& plan,
                                    int32_t patternLength, std::u16string_view replacement,
                                    bool commit = true);

    // ---- On any thread
    static bool checkMatchedText(TextMatcher& matcher, const PageSnapshot& page);
    // The plan of replace-all over a snapshot; returns its number of hits.
    static int32_t planReplaceAll(TextMatcher& matcher, std::u16string_view replacement,
                                  const PageSnapshot& page, PageReplacement* plan);
    // The hit rectangle turned with its box: its centre rotated by degrees about the box's
    // centre, its size and axes kept.
    static Orvi::RectF getRotatedRect(Orvi::RectF box, float degrees, Orvi::RectF hit);

    // A replacement as a box takes it: up to its first NUL, where the SDK's strings end. Every
    // operation here that takes a replacement cuts it so.
    static std::u16string_view sdkText(std::u16string_view text);
    // The box's text, viewed (empty for none).
    static std::u16string_view textOf(const Orvi::ObjectTextBox* box);
};

}  // namespace ControlCore
