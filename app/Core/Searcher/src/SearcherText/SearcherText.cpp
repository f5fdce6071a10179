/*
 * Finds and replaces text in the text boxes of a page, either directly or through a snapshot. For
 * a replace-all, takeSnapshot copies what the boxes hold, planReplaceAll works out the changes
 * from those copies alone, and applyReplacement brings them back to the live page. The page may
 * change between these steps, so a plan carries the old text and enough identity to find each box
 * again. Boxes without text are skipped by the shared walk, which keeps box numbering the same in
 * snapshot and lookup.
 */
#include "SearcherText/SearcherText.h"

#include <climits>
#include <cmath>
#include <cstddef>
#include <new>
#include <utility>

#include "orvi/HistoryUpdateInfo.h"
#include "orvi/NoteDoc.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace ControlCore {

namespace {

// Calls visit(box) for each text box with text of the page, in object order, until it answers
// false. The walk uses a cursor: the page's list is linked.
template <typename Visit>
void ForEachTextBox(Orvi::PageDoc* page, Visit&& visit) {
    if (!page) return;
    const Orvi::ObjectList* objects = page->GetObjectList();
    if (!objects) return;
    // Without a cursor there is nothing to end. Once one is open, the loop must be left by break,
    // not return, so that EndTraversal is reached.
    const int cursor = objects->BeginTraversal();
    if (cursor == -1) return;
    for (Orvi::ObjectBase* object = objects->GetData(cursor); object;
         objects->NextData(cursor), object = objects->GetData(cursor)) {
        if (object->GetType() != Orvi::ObjectBase::TYPE_TEXT_BOX) continue;
        auto* box = static_cast<Orvi::ObjectTextBox*>(object);
        if (SearcherText::textOf(box).empty()) continue;
        if (!visit(box)) break;
    }
    objects->EndTraversal(cursor);
}

// The page's text box that the snapshot copied: the same object when it is still on the page,
// else (the page's objects were loaded anew) the box at its place; the caller compares texts.
Orvi::ObjectTextBox* FindBox(Orvi::PageDoc* page, const BoxReplacement& change) {
    // The snapshot's source pointer is only compared, never followed, because that object may be
    // gone. The handle must match too, since a new object can get an old address. The place counts
    // only boxes with text, so a box emptied since then shifts the later places.
    Orvi::ObjectTextBox* same = nullptr;
    Orvi::ObjectTextBox* placed = nullptr;
    int32_t order = 0;
    ForEachTextBox(page, [&](Orvi::ObjectTextBox* box) {
        if (order++ == change.order) placed = box;
        if (box != change.source || box->GetRuntimeHandle() != change.handle) return true;
        same = box;
        return false;
    });
    return same ? same : placed;
}

bool MakeString(std::u16string_view text, Orvi::String& out) {
    // The length is passed on as an int, so a longer text is refused before the cast could change
    // it.
    if (text.size() > static_cast<size_t>(INT32_MAX)) return false;
    if (text.empty()) return out.Construct();
    return out.Construct(reinterpret_cast<const unsigned short*>(text.data()),
                         static_cast<int>(text.size()));
}

}  // namespace

// Cuts the text at its first NUL: a, b, NUL, c gives ab. Without a NUL, find answers npos and
// substr keeps the whole text.
std::u16string_view SearcherText::sdkText(std::u16string_view text) {
    return text.substr(0, text.find(u'\0'));
}

// The view points into the box's own string and owns nothing, so copy it if it must outlast an
// edit of the box. A null box or missing text gives an empty view.
std::u16string_view SearcherText::textOf(const Orvi::ObjectTextBox* box) {
    const Orvi::String* text = box ? box->GetText() : nullptr;
    if (!text || !text->GetPointer() || text->GetLength() <= 0) return {};
    return {reinterpret_cast<const char16_t*>(text->GetPointer()),
            static_cast<size_t>(text->GetLength())};
}

PageSnapshot SearcherText::takeSnapshot(Orvi::PageDoc* page, int32_t pageIndex, bool withCopies) {
    PageSnapshot snapshot;
    snapshot.pageIndex = pageIndex;
    size_t order = 0;
    ForEachTextBox(page, [&](Orvi::ObjectTextBox* box) {
        TextBoxSnapshot copy;
        copy.source = box;
        copy.handle = box->GetRuntimeHandle();
        copy.text = std::u16string(textOf(box));
        copy.rect = box->GetRect();
        copy.rotation = box->GetRotation();
        // Counted before the copy can fail, so a box left out of the snapshot still uses up its
        // number and the later boxes keep the places FindBox will count.
        copy.order = static_cast<int32_t>(order++);
        if (withCopies) {
            copy.copy.reset(new (std::nothrow) Orvi::ObjectTextBox);
            // A box that can't be copied is left out, and the walk goes on with the next one.
            if (!copy.copy || !copy.copy->Construct() || !copy.copy->Copy(box)) return true;
        }
        snapshot.boxes.push_back(std::move(copy));
        return true;
    });
    return snapshot;
}

// Gives one byte per page, 1 where a box matches. An empty result means an empty pattern, no note
// or no pages, whereas a search without hits gives all zeros.
std::vector<uint8_t> SearcherText::getMatchedPages1(std::u16string_view pattern,
                                                    Orvi::NoteDoc* note, bool matchCase) {
    TextMatcher matcher(pattern, matchCase);
    if (matcher.empty() || !note) return {};
    const int count = note->GetPageCount();
    if (count <= 0) return {};
    std::vector<uint8_t> pages(static_cast<size_t>(count), 0);
    for (int i = 0; i < count; ++i)
        pages[static_cast<size_t>(i)] = checkMatchedText(matcher, note->GetPage(i)) ? 1 : 0;
    return pages;
}

bool SearcherText::checkMatchedText(TextMatcher& matcher, Orvi::PageDoc* page) {
    bool found = false;
    ForEachTextBox(page, [&](Orvi::ObjectTextBox* box) {
        // The first matching box ends the walk, so found keeps its true value.
        found = matcher.contains(textOf(box));
        return !found;
    });
    return found;
}

bool SearcherText::checkMatchedText(TextMatcher& matcher, const PageSnapshot& page) {
    for (const TextBoxSnapshot& box : page.boxes)
        if (matcher.contains(box.text)) return true;
    return false;
}

bool SearcherText::ReplaceText(std::u16string_view pattern, std::u16string_view replacement,
                               Orvi::PageDoc* page, int32_t hitIndex, bool matchCase) {
    TextMatcher matcher(pattern, matchCase);
    if (!page || matcher.empty() || hitIndex < 0) return false;
    Orvi::String text;
    if (!MakeString(sdkText(replacement), text)) return false;
    bool replaced = false;
    int32_t before = 0;  // hits of the boxes before this one
    std::vector<int32_t> starts;
    ForEachTextBox(page, [&](Orvi::ObjectTextBox* box) {
        starts.clear();
        matcher.findAll(textOf(box), starts);
        const auto hits = static_cast<int32_t>(starts.size());
        // hitIndex counts from 0 over all boxes in order. With boxes of 2 and 5 hits, index 3
        // passes the first box (before becomes 2) and picks starts[1] of the second; index 7
        // passes both and the answer is false.
        if (hitIndex - before >= hits) {
            before += hits;
            return true;
        }
        replaced = box->ReplaceTextW(&text, starts[static_cast<size_t>(hitIndex - before)],
                                     matcher.patternLength());
        return false;
    });
    return replaced;
}

// With a null plan this only counts the hits. Otherwise the plan is emptied first and receives
// just the boxes that have hits.
int32_t SearcherText::planReplaceAll(TextMatcher& matcher, std::u16string_view replacement,
                                     const PageSnapshot& page, PageReplacement* plan) {
    int32_t total = 0;
    if (plan) {
        plan->pageIndex = page.pageIndex;
        plan->boxes.clear();
    }
    for (const TextBoxSnapshot& box : page.boxes) {
        BoxReplacement change;
        int32_t hits = 0;
        change.after = matcher.replaceAll(box.text, sdkText(replacement), &hits, &change.starts);
        if (hits == 0) continue;
        total += hits;
        if (!plan) continue;
        change.source = box.source;
        change.handle = box.handle;
        change.order = box.order;
        change.before = box.text;
        plan->boxes.push_back(std::move(change));
    }
    return total;
}

int32_t SearcherText::applyReplacement(Orvi::PageDoc* page, const PageReplacement& plan,
                                       int32_t patternLength, std::u16string_view replacement,
                                       bool commit) {
    if (!page || plan.boxes.empty() || patternLength <= 0) return 0;
    Orvi::String text;
    if (!MakeString(sdkText(replacement), text)) return 0;
    int32_t total = 0;
    const bool grouped = page->StartHistoryGroup();
    for (const BoxReplacement& change : plan.boxes) {
        // Looked up for each change, as the plan holds no pointer that may be used directly.
        Orvi::ObjectTextBox* box = FindBox(page, change);
        // Edited since the snapshot, or gone: its hits are no longer where they were found.
        if (!box || textOf(box) != change.before) continue;
        // A box takes a text that grows only up to its limit: rather than a part, none.
        if (change.after.size() > change.before.size() &&
            change.after.size() > static_cast<size_t>(Orvi::ObjectTextBox::MAX_TEXT_LENGTH))
            continue;
        // From the last hit back, so that the earlier hits stay where they were found.
        for (auto it = change.starts.rbegin(); it != change.starts.rend(); ++it) {
            // For aaaa with aa replaced by a, the starts are 0 and 2: position 2 gives aaa, then
            // position 0 gives aa. Only replacements that succeed are counted.
            if (!box->ReplaceTextW(&text, *it, patternLength)) break;
            ++total;
        }
    }
    // One undo step for the page: the history takes the changed area from the boxes' commands.
    if (total > 0 && commit) {
        // Must outlive the CommitHistory call, because info holds only its address.
        Orvi::String none;
        if (none.Construct()) {
            Orvi::HistoryUpdateInfo info;
            info.undoFile = &none;
            info.redoFile = &none;
            page->CommitHistory(&info);
        }
    }
    // Closed after the commit, and only if the group was really opened.
    if (grouped) page->StopHistoryGroup();
    return total;
}

// Turns the hit's centre about the box's centre but keeps its width and height; the result is not
// a bounding box, and the record's rotation supplies the slant. For a box centred at (300, 200)
// turned by 90 degrees, a hit centred at (200, 120) has dx -100 and dy -80, so its centre moves to
// (380, 100).
Orvi::RectF SearcherText::getRotatedRect(Orvi::RectF box, float degrees, Orvi::RectF hit) {
    const float cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    const float hx = (hit.left + hit.right) / 2, hy = (hit.top + hit.bottom) / 2;
    const float w = (hit.right - hit.left) / 2, h = (hit.bottom - hit.top) / 2;
    const float a = degrees * 0.017453292519943295f;
    const float dx = hx - cx, dy = hy - cy;
    const float nx = cx + std::cos(a) * dx - std::sin(a) * dy;
    const float ny = cy + std::sin(a) * dx + std::cos(a) * dy;
    return Orvi::RectF{nx - w, ny - h, nx + w, ny + h};
}

}  // namespace ControlCore
