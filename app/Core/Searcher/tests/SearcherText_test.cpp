/*
 * Tests text search and replacement from the bare matcher up to the pages of a note. The matcher
 * is checked on plain strings; the page tests then put text boxes on a scratch note and take the
 * path of a replace-all: snapshot the page, plan over the snapshot, apply the plan to the live
 * page. In between, some tests edit, remove or reload boxes, to pin down which planned changes
 * still reach the page. The last test checks the geometry of a hit in a rotated box.
 */
#include "SearcherText/SearcherText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "TextMatcher/TextMatcher.h"
#include "kavel_test/ScratchNote.h"
#include "kavel_test/Text.h"
#include "orvi/ObjectStroke.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace {

using ControlCore::PageReplacement;
using ControlCore::PageSnapshot;
using ControlCore::SearcherText;
using ControlCore::TextMatcher;
using kavel_test::Units;

// Builds a fresh matcher and list for each call, so nothing is left over from an earlier case.
std::vector<int32_t> Hits(std::u16string_view text, std::u16string_view pattern, bool matchCase) {
    TextMatcher matcher(pattern, matchCase);
    std::vector<int32_t> starts;
    matcher.findAll(text, starts);
    return starts;
}

TEST(TextMatcherTest, HitsAndReplaceAllTexts) {
    // Hits are offsets in UTF-16 units, not characters: in the U+10400 case x is unit 0, the first
    // pair units 1 and 2, y unit 3, so the second pair starts at 4. In "aaaaa" the hits at 0 and 2
    // leave the last letter over, giving "bba". The lone surrogate's literal is split because a
    // "b" right after \xD800 would be read as another hex digit, and the strings with NULs carry
    // explicit lengths because a plain literal would end at the first one.
    const struct {
        std::u16string text, pattern, replacement;
        bool matchCase;
        std::vector<int32_t> hits;
        std::u16string replaced;
    } cases[] = {
        {u"Cat cat CAT", u"cat", u"dog", false, {0, 4, 8}, u"dog dog dog"},
        {u"Cat cat CAT", u"cat", u"dog", true, {4}, u"Cat dog CAT"},
        {u"Cat cat CAT", u"CAT", u"x", false, {0, 4, 8}, u"x x x"},
        {u"aaaa", u"aa", u"a", false, {0, 2}, u"aa"},
        {u"aaaaa", u"aa", u"b", true, {0, 2}, u"bba"},
        {u"cat", u"cat", u"cats", false, {0}, u"cats"},  // the replacement is not searched again
        {u"catcat", u"cat", u"catcat", false, {0, 3}, u"catcatcatcat"},
        {u"abc", u"", u"x", false, {}, u"abc"},
        {u"", u"a", u"x", false, {}, u""},
        {u"ab", u"abc", u"x", false, {}, u"ab"},
        {u"İSTANBUL istanbul", u"istanbul", u"IST", false, {0, 9}, u"IST IST"},
        {u"ΣΑΣ σας", u"σασ", u"-", false, {0}, u"- σας"},  // no final sigma in the simple mapping
        {u"x\U00010400y\U00010428", u"\U00010428", u"!", false, {1, 4}, u"x!y!"},
        {u"a\xD800"
         u"b",
         u"\xD800",
         u"?",
         false,
         {1},
         u"a?b"},
        {std::u16string(u"a\0b\0", 4), std::u16string(u"\0", 1), u"_", true, {1, 3}, u"a_b_"},
        {u"Cat", u"cat", u"", false, {0}, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        EXPECT_EQ(Hits(c.text, c.pattern, c.matchCase), c.hits);
        // One matcher serves all three calls, so buffers kept from one call must not change the
        // result of the next.
        TextMatcher matcher(c.pattern, c.matchCase);
        EXPECT_EQ(matcher.count(c.text), static_cast<int32_t>(c.hits.size()));
        EXPECT_EQ(matcher.contains(c.text), !c.hits.empty());
        // Starts at -1 so that a case without hits proves replaceAll writes the count even when it
        // returns the text unchanged.
        int32_t count = -1;
        std::vector<int32_t> starts;
        EXPECT_EQ(matcher.replaceAll(c.text, c.replacement, &count, &starts), c.replaced);
        EXPECT_EQ(count, static_cast<int32_t>(c.hits.size()));
        EXPECT_EQ(starts, c.hits);
    }
}

// A note of three pages; each test fills the pages' boxes itself.
class SearcherTextTest : public ::testing::Test {
protected:
    // The page takes over the box: the unique_ptr lets go of it once it is appended, and the
    // pointer returned is a borrowed one, good while the box stays on its page. The checks are
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    Orvi::ObjectTextBox* AddBox(Orvi::PageDoc* page, const std::u16string& text,
                                Orvi::RectF rect = {10, 20, 210, 120}, float rotation = 0) {
        auto box = std::make_unique<Orvi::ObjectTextBox>();
        EXPECT_TRUE(box->Construct());
        box->SetRect(rect, true);
        if (rotation != 0) box->SetRotation(rotation);
        Orvi::String units;
        EXPECT_TRUE(units.Construct(kavel_test::U(text.c_str()), static_cast<int>(text.size())));
        // For an empty string SetText is not called at all, which leaves a box that never had
        // text.
        if (!text.empty()) {
            EXPECT_TRUE(box->SetText(&units));
        }
        EXPECT_TRUE(page->AppendObject(box.get()));
        return box.release();
    }
    // Puts an object without text between boxes, so that a box's place among the page's objects
    // differs from its place among the text boxes.
    void AddStroke(Orvi::PageDoc* page) {
        auto* stroke = new Orvi::ObjectStroke;
        ASSERT_TRUE(stroke->Construct());
        const Orvi::PointF points[2] = {{1, 1}, {30, 30}};
        const float pressures[2] = {1, 1};
        const int32_t times[2] = {0, 1};
        stroke->SetPoint(points, pressures, times, 2);
        ASSERT_TRUE(page->AppendObject(stroke));
    }
    // Makes a string of its own, so a value taken here does not follow later edits of the box.
    static std::u16string TextOf(const Orvi::ObjectTextBox* box) {
        return std::u16string(SearcherText::textOf(box));
    }

    // The framework builds a new fixture for each test, so boxes and undo steps do not carry over
    // from one test to another.
    kavel_test::ScratchNote note_{3, 800, 1200};
};

TEST_F(SearcherTextTest, SnapshotCopiesTheTextBoxesWithTextInObjectOrder) {
    Orvi::PageDoc* page = note_.pages[0];
    Orvi::ObjectTextBox* first = AddBox(page, u"one", {1, 2, 101, 52}, 30);
    AddStroke(page);
    AddBox(page, u"");  // no text: not searched
    Orvi::ObjectTextBox* second = AddBox(page, u"two");
    // The index 4 is a label handed through to the snapshot: the page is the note's first, and the
    // note has only three.
    const PageSnapshot plain = SearcherText::takeSnapshot(page, 4, false);
    EXPECT_EQ(plain.pageIndex, 4);
    // Four objects are on the page, but the stroke and the empty box are left out.
    ASSERT_EQ(plain.boxes.size(), 2u);
    EXPECT_EQ(plain.boxes[0].source, first);
    EXPECT_EQ(plain.boxes[0].handle, first->GetRuntimeHandle());
    EXPECT_EQ(plain.boxes[0].text, u"one");
    EXPECT_EQ(plain.boxes[0].rect.right, 101.0f);
    EXPECT_EQ(plain.boxes[0].rotation, 30.0f);
    // Without the copy flag the snapshot holds the text and the source pointer but no box of its
    // own.
    EXPECT_EQ(plain.boxes[0].copy, nullptr);
    EXPECT_EQ(plain.boxes[1].source, second);

    const PageSnapshot copied = SearcherText::takeSnapshot(page, 0, true);
    ASSERT_EQ(copied.boxes.size(), 2u);
    ASSERT_NE(copied.boxes[0].copy, nullptr);
    EXPECT_NE(copied.boxes[0].copy.get(), first);
    EXPECT_EQ(TextOf(copied.boxes[0].copy.get()), u"one");
    // The copy is the worker's: later edits of the page's box do not reach it.
    Orvi::String more;
    ASSERT_TRUE(more.Construct(kavel_test::U(u"!")));
    // The page's box now reads "!one", while both the copied box and the snapshot's text must
    // still read "one".
    ASSERT_TRUE(first->InsertText(&more, 0));
    EXPECT_EQ(TextOf(copied.boxes[0].copy.get()), u"one");
    EXPECT_EQ(copied.boxes[0].text, u"one");

    EXPECT_TRUE(SearcherText::takeSnapshot(nullptr, 0, true).boxes.empty());
}

TEST_F(SearcherTextTest, PagePrefilterFlagsThePagesWithAHit) {
    AddBox(note_.pages[0], u"a Cat here");
    AddBox(note_.pages[1], u"nothing");
    AddBox(note_.pages[2], u"x");
    AddBox(note_.pages[2], u"CAT");
    // The result holds one flag per page. A pattern that is found nowhere gives three zeros, while
    // an empty pattern gives an empty list, so a caller must check the size before indexing by
    // page.
    const struct {
        std::u16string pattern;
        bool matchCase;
        std::vector<uint8_t> pages;
    } cases[] = {
        {u"cat", false, {1, 0, 1}},   {u"cat", true, {0, 0, 0}}, {u"Cat", true, {1, 0, 0}},
        {u"thing", false, {0, 1, 0}}, {u"", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        EXPECT_EQ(SearcherText::getMatchedPages1(c.pattern, &note_.note, c.matchCase), c.pages);
        TextMatcher matcher(c.pattern, c.matchCase);
        // Runs over the expected flags, so the empty pattern makes no per-page check here.
        for (size_t i = 0; i < c.pages.size(); ++i) {
            // The live page and a snapshot of it must give the same answer as the note-wide flags.
            EXPECT_EQ(SearcherText::checkMatchedText(matcher, note_.pages[i]), c.pages[i] == 1);
            EXPECT_EQ(SearcherText::checkMatchedText(
                          matcher, SearcherText::takeSnapshot(note_.pages[i], 0, false)),
                      c.pages[i] == 1);
        }
    }
    EXPECT_TRUE(SearcherText::getMatchedPages1(u"cat", nullptr, false).empty());
}

// Hit 3 over boxes of 2 and 5 hits is the second hit of the second box; an index past the
// page's hits changes nothing and answers false.
TEST_F(SearcherTextTest, ReplaceOneHitCountsOverTheBoxesInObjectOrder) {
    // Case is ignored, so "a A" holds hits 0 and 1 and the second box hits 2 to 6. Index 6 is
    // therefore hit 6 - 2 = 4 of the second box, its last letter, and 7 is the first index past
    // the end.
    const struct {
        int32_t hitIndex;
        bool replaced;
        std::u16string first, second;
    } cases[] = {
        {0, true, u"X A", u"a a a a a"},  {1, true, u"a X", u"a a a a a"},
        {3, true, u"a A", u"a X a a a"},  {6, true, u"a A", u"a a a a X"},
        {7, false, u"a A", u"a a a a a"}, {-1, false, u"a A", u"a a a a a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "hit " << c.hitIndex);
        // The cases share one page, which is emptied first; the box pointers of the previous case
        // must not be used after that.
        Orvi::PageDoc* page = note_.pages[1];
        while (page->GetObjectCount(true) > 0) ASSERT_TRUE(page->RemoveObject(page->GetObject(0)));
        Orvi::ObjectTextBox* first = AddBox(page, u"a A");
        // The stroke between the boxes must not shift the hit numbering.
        AddStroke(page);
        Orvi::ObjectTextBox* second = AddBox(page, u"a a a a a");
        EXPECT_EQ(SearcherText::ReplaceText(u"a", u"X", page, c.hitIndex, false), c.replaced);
        EXPECT_EQ(TextOf(first), c.first);
        EXPECT_EQ(TextOf(second), c.second);
    }
    EXPECT_FALSE(SearcherText::ReplaceText(u"a", u"X", nullptr, 0, false));
    EXPECT_FALSE(SearcherText::ReplaceText(u"", u"X", note_.pages[1], 0, false));
}

TEST_F(SearcherTextTest, ReplaceAllWithMatchCaseChangesOnlyTheMiddleWord) {
    Orvi::PageDoc* page = note_.pages[0];
    Orvi::ObjectTextBox* box = AddBox(page, u"Cat cat CAT");
    // With a null plan the call just counts: all three words match when case is ignored.
    TextMatcher any(u"cat", false);
    EXPECT_EQ(SearcherText::planReplaceAll(any, u"dog", SearcherText::takeSnapshot(page, 0, false),
                                           nullptr),
              3);
    TextMatcher exact(u"cat", true);
    PageReplacement plan;
    EXPECT_EQ(SearcherText::planReplaceAll(exact, u"dog",
                                           SearcherText::takeSnapshot(page, 0, false), &plan),
              1);
    // The pattern's length is passed along with the plan, whose hits are listed as start
    // positions. The result is the number of replacements made, not of boxes changed.
    EXPECT_EQ(SearcherText::applyReplacement(page, plan, exact.patternLength(), u"dog"), 1);
    EXPECT_EQ(TextOf(box), u"Cat dog CAT");
}

TEST_F(SearcherTextTest, ReplaceAllOfTwoLettersByOneOverFourLetters) {
    Orvi::PageDoc* page = note_.pages[0];
    Orvi::ObjectTextBox* box = AddBox(page, u"aaaa");
    // The result "aa" contains the pattern again, so a search of the replaced text would shrink it
    // further to "a".
    TextMatcher matcher(u"aa", false);
    PageReplacement plan;
    EXPECT_EQ(SearcherText::planReplaceAll(matcher, u"a",
                                           SearcherText::takeSnapshot(page, 0, false), &plan),
              2);
    ASSERT_EQ(plan.boxes.size(), 1u);
    // Both starts refer to the text before any change. Once the first pair is replaced the box
    // reads "aaa" and the second pair begins at 1, so applying the starts from front to back
    // without an adjustment would miss it.
    EXPECT_EQ(plan.boxes[0].starts, (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(plan.boxes[0].after, u"aa");
    EXPECT_EQ(SearcherText::applyReplacement(page, plan, matcher.patternLength(), u"a"), 2);
    EXPECT_EQ(TextOf(box), u"aa");
}

// Boxes edited, removed or grown past their limit since the snapshot are skipped and not
// counted; the others change, and the page's change is one undo step.
TEST_F(SearcherTextTest, ReplaceAllSkipsBoxesChangedSinceTheSnapshot) {
    Orvi::PageDoc* page = note_.pages[2];
    Orvi::ObjectTextBox* kept = AddBox(page, u"cat and cat");
    Orvi::ObjectTextBox* typed = AddBox(page, u"a cat");
    Orvi::ObjectTextBox* removed = AddBox(page, u"cat");
    // This box holds 4993 units. Replacing its 3-unit hit with the 18-unit text would make 5008,
    // which is past the limit, so the box must stay whole rather than be cut.
    Orvi::ObjectTextBox* full = AddBox(page, std::u16string(4990, u'c') + u"cat");
    TextMatcher matcher(u"cat", false);
    PageReplacement plan;
    const std::u16string longer = u"a much longer word";
    // The plan counts two hits in the first box and one in each of the other three, 5 in all; the
    // limit and the later edits do not matter yet.
    EXPECT_EQ(SearcherText::planReplaceAll(matcher, longer,
                                           SearcherText::takeSnapshot(page, 2, false), &plan),
              5);
    Orvi::String typedText;
    ASSERT_TRUE(typedText.Construct(kavel_test::U(u"x")));
    // The letter goes in at the end, after the hit at 2, so the planned position would still fit.
    // The box is skipped all the same, because its whole text must equal the one planned over.
    ASSERT_TRUE(typed->InsertText(&typedText, 5));
    // The plan still lists this box; the test does not touch the pointer again.
    ASSERT_TRUE(page->RemoveObject(removed));
    // The test's own edits leave no undo step, so the step found below comes from the replacement
    // alone.
    EXPECT_FALSE(page->IsUndoable());
    // Of the 5 planned hits only the two in the first box are applied.
    EXPECT_EQ(SearcherText::applyReplacement(page, plan, matcher.patternLength(), longer), 2);
    EXPECT_EQ(TextOf(kept), longer + u" and " + longer);
    EXPECT_EQ(TextOf(typed), u"a catx");
    EXPECT_EQ(TextOf(full), std::u16string(4990, u'c') + u"cat");
    EXPECT_TRUE(page->IsUndoable());
    // One undo restores both words, and nothing is left to undo after it: the page's change was a
    // single step.
    ASSERT_NE(page->Undo(), nullptr);
    EXPECT_EQ(TextOf(kept), u"cat and cat");
    EXPECT_FALSE(page->IsUndoable());

    // An empty plan, no page or no pattern change nothing.
    EXPECT_EQ(SearcherText::applyReplacement(page, PageReplacement{}, 3, longer), 0);
    // The plan still has entries here, so the missing page alone must give 0.
    EXPECT_EQ(SearcherText::applyReplacement(nullptr, plan, 3, longer), 0);
}

// A page whose objects were unloaded and loaded again has new boxes: each plan goes to the box
// at its place, when its text is still the one planned over.
TEST_F(SearcherTextTest, ReplaceAllFindsTheBoxesOfAPageLoadedAnew) {
    Orvi::PageDoc* page = note_.pages[1];
    AddBox(page, u"cat one");
    // Sits between the boxes, so the second box is the third object of the page.
    AddStroke(page);
    AddBox(page, u"two cat");
    TextMatcher matcher(u"cat", false);
    PageReplacement plan;
    ASSERT_EQ(SearcherText::planReplaceAll(matcher, u"owl",
                                           SearcherText::takeSnapshot(page, 1, false), &plan),
              2);
    // Saved before unloading, so that the boxes can be loaded again with the text the plan was
    // made from.
    ASSERT_TRUE(page->Save());
    ASSERT_TRUE(page->UnloadObject());
    const PageSnapshot reloaded = SearcherText::takeSnapshot(page, 1, false);
    ASSERT_EQ(reloaded.boxes.size(), 2u);
    // The handles are new after loading, so looking the boxes up by the planned handle alone would
    // find neither of them.
    EXPECT_NE(reloaded.boxes[0].handle, plan.boxes[0].handle);
    EXPECT_EQ(SearcherText::applyReplacement(page, plan, matcher.patternLength(), u"owl"), 2);
    const PageSnapshot after = SearcherText::takeSnapshot(page, 1, false);
    ASSERT_EQ(after.boxes.size(), 2u);
    EXPECT_EQ(after.boxes[0].text, u"owl one");
    EXPECT_EQ(after.boxes[1].text, u"two owl");
}

// A replacement is cut at its first NUL, where the SDK's strings end, in the plan as in the box.
TEST_F(SearcherTextTest, AReplacementEndsAtItsFirstNul) {
    Orvi::PageDoc* page = note_.pages[0];
    Orvi::ObjectTextBox* box = AddBox(page, u"one cat");
    // The explicit length of 4 keeps the NUL and the "g" in the string; without it the literal
    // would already end at "do" and the test would prove nothing.
    const std::u16string replacement(u"do\0g", 4);
    TextMatcher matcher(u"cat", false);
    PageReplacement plan;
    ASSERT_EQ(SearcherText::planReplaceAll(matcher, replacement,
                                           SearcherText::takeSnapshot(page, 0, false), &plan),
              1);
    // The planned text must be cut like the box's own, or the plan would promise a text that the
    // box never holds.
    EXPECT_EQ(plan.boxes[0].after, u"one do");
    EXPECT_EQ(SearcherText::applyReplacement(page, plan, matcher.patternLength(), replacement), 1);
    EXPECT_EQ(TextOf(box), u"one do");
    // Replacing one hit cuts the text too: "do" is replaced by "do", which counts as done although
    // the text stays the same.
    EXPECT_TRUE(SearcherText::ReplaceText(u"do", replacement, page, 0, true));
    EXPECT_EQ(TextOf(box), u"one do");
}

// A box turned by 90 degrees: the hit keeps its size, its centre turns about the box's centre.
TEST(SearcherTextRotationTest, TheHitTurnsAboutTheBoxCentre) {
    // In the first case the box's centre is (100, 50) and the hit's (20, 15), an offset of (-80,
    // -35). With y pointing down, 90 degrees turns (x, y) into (-y, x), here (35, -80), so the new
    // centre is (135, -30). Half the hit's size, 10 by 5, around it gives {125, -35, 145, -25}.
    // The last case has a box away from the origin, which shows that the turn is about the box's
    // centre and not the page's corner.
    const struct {
        Orvi::RectF box;
        float degrees;
        Orvi::RectF hit, turned;
    } cases[] = {
        {{0, 0, 200, 100}, 90, {10, 10, 30, 20}, {125, -35, 145, -25}},
        {{0, 0, 200, 100}, 0, {10, 10, 30, 20}, {10, 10, 30, 20}},
        {{0, 0, 200, 100}, 180, {10, 10, 30, 20}, {170, 80, 190, 90}},
        {{100, 100, 300, 200}, -90, {100, 150, 120, 160}, {195, 235, 215, 245}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        const Orvi::RectF r = SearcherText::getRotatedRect(c.box, c.degrees, c.hit);
        // Compared with a tolerance because the turn is computed in floating point.
        EXPECT_NEAR(r.left, c.turned.left, 1e-3);
        EXPECT_NEAR(r.top, c.turned.top, 1e-3);
        EXPECT_NEAR(r.right, c.turned.right, 1e-3);
        EXPECT_NEAR(r.bottom, c.turned.bottom, 1e-3);
        // Width and height are not swapped even at 90 degrees: the result is the upright hit moved
        // to its new centre, not the bounds of the turned one.
        EXPECT_NEAR(r.right - r.left, c.hit.right - c.hit.left, 1e-3);
        EXPECT_NEAR(r.bottom - r.top, c.hit.bottom - c.hit.top, 1e-3);
    }
}

}  // namespace
