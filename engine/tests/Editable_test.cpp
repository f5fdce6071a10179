/*
 * Runs Orvi::Editable through single edits and compares the text, length and selection with what
 * is expected. The selection is a pair of plain numbers that Replace and Delete leave alone, while
 * Clear resets it together with the text. Positions and counts out of range are clamped to the
 * text, not refused.
 */
#include "Editable/Editable.h"

#include <gtest/gtest.h>

#include <climits>

#include "kavel_test/Text.h"

namespace {

using kavel_test::Str;
using kavel_test::Utf8;
using Orvi::Editable;

// The text is still empty here, so 5 and 2 are neither swapped nor clamped to the length 0. The
// form with one argument puts both ends at the same place.
TEST(Editable, SelectionIsNotOrdered) {
    Editable e;
    EXPECT_EQ(e.GetLength(), 0);
    EXPECT_EQ(e.GetSelectionStart(), 0);
    e.SetSelection(5, 2);
    EXPECT_EQ(e.GetSelectionStart(), 5);
    EXPECT_EQ(e.GetSelectionEnd(), 2);
    e.SetSelection(3);
    EXPECT_EQ(e.GetSelectionStart(), 3);
    EXPECT_EQ(e.GetSelectionEnd(), 3);
}

enum Op { kReplace, kDelete };

TEST(Editable, ReplaceAndDelete) {
    const struct {
        const char* name;
        const char* before;
        Op op;
        // Start and count for kReplace, but start and end for kDelete, the end not included:
        // deleting 1, 4 from "abcdef" removes bcd and leaves aef.
        int a, b;
        const char* text;
        const char* after;
    } cases[] = {
        {"insert into empty", "", kReplace, 0, 0, "abc", "abc"},
        {"insert with count 0", "held", kReplace, 2, 0, "XY", "heXYld"},
        {"replace a run", "hello world", kReplace, 6, 5, "there", "hello there"},
        {"replace with nothing", "hello", kReplace, 1, 3, nullptr, "ho"},
        {"append at the end", "ab", kReplace, 2, 0, "c", "abc"},
        {"count past the end is clamped", "abcdef", kReplace, 4, 100, "Z", "abcdZ"},
        {"start past the end appends", "abc", kReplace, 99, 1, "!", "abc!"},
        {"negative start inserts at 0", "abc", kReplace, -5, 1, ">", ">bc"},
        {"negative count inserts", "abc", kReplace, 1, -3, "-", "a-bc"},
        {"huge count", "abc", kReplace, 1, INT_MAX, "", "a"},
        {"surrogate pair kept whole", "a😀b", kReplace, 3, 1, "c", "a😀c"},
        {"empty delete", "abcd", kDelete, 2, 2, nullptr, "abcd"},
        {"reversed delete", "abcd", kDelete, 3, 1, nullptr, "abcd"},
        {"delete a run", "abcdef", kDelete, 1, 4, nullptr, "aef"},
        {"delete past the end is clamped", "abcdef", kDelete, 4, 50, nullptr, "abcd"},
        {"delete from before the start", "abcdef", kDelete, -3, 2, nullptr, "cdef"},
        {"delete everything", "abc", kDelete, INT_MIN, INT_MAX, nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Editable e;
        auto before = Str(c.before);
        e.SetText(before.get());
        // Set after SetText, so the 1 and 2 read back below show what the edit alone did to the
        // selection.
        e.SetSelection(1, 2);
        if (c.op == kReplace) {
            // A row without a text passes a null pointer, which Replace takes as nothing to
            // insert: the run is just removed.
            auto text = c.text ? Str(c.text) : nullptr;
            e.Replace(c.a, c.b, text.get());
        } else {
            e.Delete(c.a, c.b);
        }
        EXPECT_EQ(Utf8(e.GetString()), c.after);
        // Lengths and positions count UTF-16 units: the emoji takes 1 and 2, so replacing at 3
        // hits the b.
        EXPECT_EQ(e.GetLength(), Str(c.after)->GetLength());
        // Edits leave the selection to the caller.
        EXPECT_EQ(e.GetSelectionStart(), 1);
        EXPECT_EQ(e.GetSelectionEnd(), 2);
    }
}

TEST(Editable, SetTextAndClear) {
    Editable e;
    auto text = Str("first");
    e.SetText(text.get());
    e.SetSelection(4, 1);
    auto other = Str("second text");
    e.SetText(other.get());
    EXPECT_EQ(Utf8(e.GetString()), "second text");
    e.SetText(nullptr);
    EXPECT_EQ(e.GetLength(), 0);
    e.SetText(other.get());
    e.SetSelection(7, 3);
    e.Clear();
    EXPECT_EQ(e.GetLength(), 0);
    EXPECT_EQ(e.GetSelectionStart(), 0);
    EXPECT_EQ(e.GetSelectionEnd(), 0);
    // Still usable after a clear.
    e.Replace(0, 0, text.get());
    EXPECT_EQ(Utf8(e.GetString()), "first");
}

}  // namespace
