/*
 * Drives a text box layout through its public calls and checks carets, selections, hit tests,
 * sizing, scrolling, drawing, editing and coordinate conversion. A test builds a box, wraps it in
 * a fixture that attaches it to a layout with a recording host, then acts on the layout and
 * compares the box, the view, the host's records and the last error. The box is shared: the layout
 * writes text, cursor, pan and size back into it, and tests also change it directly. Expected
 * positions are mostly read from the view's own character rectangles, so they follow the font's
 * real widths. Calls that report through the error state are preceded by clearing it.
 */
#include "Text/TextBoxLayout/TextBoxLayout.h"

#include <gtest/gtest.h>
#include <unicode/utf16.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "TextTestFonts.h"
#include "kavel_test/Text.h"
#include "orvi/Bitmap.h"
#include "orvi/Error.h"
#include "orvi/List.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/OrviSettingInfo.h"
#include "orvi/String.h"
#include "orvi/TextBoxViewEntryPoints.h"

namespace {

using Orvi::ControlCoordinateInfo;
using Orvi::Error;
using Orvi::List;
using Orvi::ObjectTextBox;
using Orvi::Rect;
using Orvi::RectF;
using Orvi::TextBoxLayout;

constexpr float kTblNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kTblInf = std::numeric_limits<float>::infinity();

// The window side of the layout as a test sees it: a geometry to hand out and a record of what
// the layout asked for.
struct TblHost : TextBoxLayout::Host {
    // Copies the geometry as it is at the moment of the call, so a test can change info between
    // two calls and the layout works with the new values from its next request on.
    void RequestCoordinateInfo(ControlCoordinateInfo* out) override { *out = info; }
    void RequestScroll(float dx, float dy) override { scrolls.push_back({dx, dy}); }
    void ObjectChanged(bool) override { ++changes; }
    void ShowScrollBar() override { ++scrollBars; }
    void HideCursorHandleAndMenu() override { ++hides; }
    int ParentHeight() override { return parentHeight; }
    void InvalidateParent() override { ++invalidations; }

    ControlCoordinateInfo info;
    std::vector<std::pair<float, float>> scrolls;
    int changes = 0;
    int scrollBars = 0;
    int hides = 0;
    int parentHeight = 1000;
    int invalidations = 0;
};

// The value goes into the size for a font size span and into the number for the other types used
// here, so callers of the latter pass 0 as size. An assertion that fails here ends only this
// helper; the calling test runs on.
void TblSpan(ObjectTextBox* box, int type, int start, int end, float size, int number = 0) {
    ObjectTextBox::TextSpanInfo span;
    span.type = type;
    span.start = uint16_t(start);
    span.end = uint16_t(end);
    span.intervalType = 1;
    if (type == ObjectTextBox::SPAN_TYPE_FONT_SIZE)
        span.value.size = size;
    else
        span.value.number = number;
    ASSERT_TRUE(box->AppendSpan(&span));
}

// A box over the text in DejaVu Sans at the size, without margins.
std::unique_ptr<ObjectTextBox> TblBox(const std::u16string& text, RectF rect, float size = 20) {
    // The font has to be registered before the name span below refers to it. This helper returns a
    // value, so it uses EXPECT throughout: the ASSERT macros work only in functions that return
    // void.
    text_test::RegisterPinnedFonts();
    auto box = std::make_unique<ObjectTextBox>();
    Orvi::String s;
    EXPECT_TRUE(s.Construct(kavel_test::U(text.c_str()), int(text.size())));
    EXPECT_TRUE(box->Construct(&s));
    EXPECT_TRUE(box->SetMargin(0, 0, 0, 0));
    EXPECT_TRUE(box->SetRect(rect, false));
    TblSpan(box.get(), ObjectTextBox::SPAN_TYPE_FONT_SIZE, 0, int(text.size()), size);
    auto name = kavel_test::Str(text_test::kSans);
    ObjectTextBox::TextSpanInfo span;
    span.start = 0;
    span.end = uint16_t(text.size());
    span.type = ObjectTextBox::SPAN_TYPE_FONT_NAME;
    span.value.name = name.get();  // copied by AppendSpan
    EXPECT_TRUE(box->AppendSpan(&span));
    return box;
}

// For line spacing the flag picks how spacing is read: 1 takes it as a factor of the font size, 0
// as an absolute height. For alignment the flag carries the alignment itself and spacing is
// unused. The range is fixed at 0 to 1, even over an empty text.
void TblParagraph(ObjectTextBox* box, int type, int flag, float spacing) {
    ObjectTextBox::TextParagraphInfo p;
    p.type = type;
    p.start = 0;
    p.end = 1;
    p.value.number = 0;
    p.value.flag = uint8_t(flag);
    p.spacing = spacing;
    ASSERT_TRUE(box->AppendParagraph(&p));
}

// A layout over the box, focused, with the host's geometry (ratio 1, a 1000 x 1000 frame).
struct TblFixture {
    // The fixture keeps no ownership of the box, so the box must outlive it; the tests declare the
    // box first. The frame is set before the object is attached, so a request made while attaching
    // already finds a geometry.
    explicit TblFixture(ObjectTextBox* box, float pageWidth = 1000, float pageHeight = 1000)
        : layout(&host, pageWidth, pageHeight) {
        host.info.frame = RectF{0, 0, 1000, 1000};
        EXPECT_TRUE(layout.Construct(1080));
        layout.SetObject(box);
        layout.SetFocused(true);
    }
    // The host must stay declared above the layout. Members are built in this order and destroyed
    // in reverse, so the host exists before the layout receives its address and is still there
    // while the layout is destroyed.
    TblHost host;
    TextBoxLayout layout;
};

// Asks the view and not the layout, which gives the tests a reference apart from the caret and hit
// test methods they check. The text has to be laid out first: the tests call EnsureMeasured or a
// caret or selection query before this.
RectF TblTextRect(TextBoxLayout& layout, int index) {
    RectF r{};
    native_textboxview_gettextrect(layout.GetView(), index, &r);
    return r;
}

bool TblSame(Rect a, Rect b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string TblText(Rect r) {
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
           std::to_string(r.right) + ", " + std::to_string(r.bottom) + ")";
}

TEST(TextBoxLayoutCaret, StartCaretOfAnEmptyBoxComesFromItsAttributes) {
    // Empty text, a 20 size at the start, top margin 5, left margin 3.
    const struct {
        const char* name;
        int lineSpacingType;  // -1: none
        float spacing;
        int align;  // -1: none
        // The margins put the caret's top left at (3, 5). The plain box adds the font size, 5 + 20
        // = 25. The factor gives 5 + 20 * 1.5 = 35 and the absolute spacing 5 + 12 = 17, whatever
        // the font size.
        Rect caret;
    } cases[] = {
        {"plain", -1, 0, -1, {3, 5, 5, 25}},
        {"spacing factor 1.5", 1, 1.5f, -1, {3, 5, 5, 35}},
        {"spacing 12 absolute", 0, 12, -1, {3, 5, 5, 17}},
        {"right aligned", -1, 0, ObjectTextBox::ALIGN_RIGHT, {184, 5, 186, 25}},
        {"centred", -1, 0, ObjectTextBox::ALIGN_CENTER, {103, 5, 105, 25}},
    };
    for (const auto& c : cases) {
        auto box = TblBox(u"", {0, 0, 200, 100});
        ASSERT_TRUE(box->SetMargin(3, 5, 10, 0));
        ASSERT_TRUE(box->SetFontSize(20));
        // 0 is a real spacing type, the absolute one, so "none" needs a negative value and the
        // test here has to let 0 through.
        if (c.lineSpacingType >= 0)
            TblParagraph(box.get(), ObjectTextBox::PARAGRAPH_TYPE_LINE_SPACING, c.lineSpacingType,
                         c.spacing);
        if (c.align >= 0) TblParagraph(box.get(), ObjectTextBox::PARAGRAPH_TYPE_ALIGN, c.align, 0);
        TblFixture f(box.get());
        const Rect caret = f.layout.getCursorRect(0);
        EXPECT_TRUE(TblSame(caret, c.caret)) << c.name << ": " << TblText(caret);
    }
}

TEST(TextBoxLayoutCaret, CaretTouchesTheCellItStandsBy) {
    // "abc def" wraps after the space in a box 60 wide: "def" starts the second line.
    auto box = TblBox(u"abc def", {0, 0, 60, 200});
    TblFixture f(box.get());
    ASSERT_EQ(f.layout.GetLineCount(), 0);  // nothing measured yet
    // Attaching a box lays nothing out; this call does. The space stays at the end of the first
    // line, so the second line starts at index 4, the "d".
    f.layout.EnsureMeasured();
    ASSERT_EQ(f.layout.GetLineCount(), 2);
    ASSERT_EQ(native_textboxview_getlinestartindex(f.layout.GetView(), 1), 4);

    // After a left-to-right character: its right edge.
    const RectF b = TblTextRect(f.layout, 1);
    const Rect after = f.layout.getCursorRect(2);
    // The caret is two units wide and straddles the edge. Each side is truncated after the shift
    // by one: an edge at 23.6 gives 22 to 24.
    EXPECT_EQ(after.left, int(b.right - 1));
    EXPECT_EQ(after.right, int(b.right + 1));
    EXPECT_EQ(after.top, int(b.top));
    EXPECT_EQ(after.bottom, int(b.bottom));

    // At the front of the wrapped line: the left edge of its first character, on that line.
    EXPECT_TRUE(f.layout.IsFrontPosition(4));
    const RectF d = TblTextRect(f.layout, 4);
    const Rect front = f.layout.getCursorRect(4);
    EXPECT_EQ(front.left, int(d.left - 1));
    EXPECT_EQ(front.top, int(d.top));
    EXPECT_GT(front.top, after.top);

    // The start: the first character's left edge.
    const RectF a = TblTextRect(f.layout, 0);
    EXPECT_EQ(f.layout.getCursorRect(0).left, int(a.left - 1));
}

TEST(TextBoxLayoutCaret, CaretStandsOnTheSideOfItsCharacterThatItsRunGoesOn) {
    // Per character, the direction its run was laid out in. The caret after a character stands
    // by its right edge when the run goes left to right, by its left edge when it goes right to
    // left, whatever the box's direction setting; the start caret by the first character's
    // leading edge.
    const struct {
        const char* name;
        std::u16string text;
        const char* runs;
    } texts[] = {
        {"hebrew", u"\u05E9\u05DC\u05D5\u05DD", "RRRR"},
        {"arabic", u"\u0645\u0631\u062D\u0628\u0627", "RRRRR"},
        {"latin", u"abc", "LLL"},
    };
    for (const auto& t : texts) {
        // -1 adds no direction span at all, 0 sets left to right and 1 right to left. The expected
        // carets are the same for all three.
        for (const int direction : {-1, 0, 1}) {
            SCOPED_TRACE(std::string(t.name) + " direction " + std::to_string(direction));
            auto box = TblBox(t.text, {0, 0, 400, 100});
            if (direction >= 0)
                TblSpan(box.get(), ObjectTextBox::SPAN_TYPE_TEXT_DIRECTION, 0, int(t.text.size()),
                        0, direction);
            TblFixture f(box.get());
            f.layout.EnsureMeasured();
            const RectF first = TblTextRect(f.layout, 0);
            // Position 0 has no character before it, so it takes the leading edge of the first
            // one: the right edge in a right-to-left run, the left edge otherwise.
            EXPECT_EQ(f.layout.getCursorRect(0).left,
                      int((t.runs[0] == 'R' ? first.right : first.left) - 1));
            for (int i = 1; i <= int(t.text.size()); ++i) {
                const RectF cell = TblTextRect(f.layout, i - 1);
                // Position i stands after character i - 1. In the Hebrew word, position 4 is
                // therefore at the left edge of character 3, where reading ends.
                const float x = t.runs[i - 1] == 'R' ? cell.left : cell.right;
                EXPECT_EQ(f.layout.getCursorRect(i).left, int(x - 1)) << i;
            }
        }
    }
}

TEST(TextBoxLayoutCaret, CaretOnALineOfLargerTextIsAsHighAsItsOwnSize) {
    // "ab": a at 40, b at 20. The caret after b is 20 x 1.3 = 26 high, 5 above the cell bottom.
    auto box = TblBox(u"ab", {0, 0, 300, 200}, 20);
    // This span comes after the one that TblBox put over the whole text, so it decides the size of
    // "a" while "b" keeps 20.
    TblSpan(box.get(), ObjectTextBox::SPAN_TYPE_FONT_SIZE, 0, 1, 40);
    TblFixture f(box.get());
    Rect caret = f.layout.getCursorRect(2);
    const RectF b = TblTextRect(f.layout, 1);
    ASSERT_EQ(caret.bottom, int(b.bottom));
    // getCursorRect gives a caret that reaches down to the bottom of the cell; adjustCursorSize
    // then changes that rectangle in place to the size of the text at the given index. Both the
    // height and the bottom change, so the caret sits near the baseline of the smaller text.
    f.layout.adjustCursorSize(&caret, 2);
    EXPECT_EQ(caret.bottom - caret.top, 26);
    EXPECT_EQ(caret.bottom, int(b.bottom) - 5);
}

TEST(TextBoxLayoutCaret, CaretWithoutASizeOfItsOwnKeepsItsCellHeight) {
    auto box = TblBox(u"ab", {0, 0, 300, 200}, 20);
    // No span at all: no size at the caret.
    List spans;
    ASSERT_TRUE(spans.Construct());
    // The empty list replaces the size and font name spans that TblBox added. With no size to go
    // by, adjustCursorSize has to leave the rectangle as it got it and not shrink it to nothing.
    ASSERT_TRUE(box->SetSpan(&spans));
    TblFixture f(box.get());
    Rect caret = f.layout.getCursorRect(1);
    const int height = caret.bottom - caret.top;
    ASSERT_GT(height, 0);
    f.layout.adjustCursorSize(&caret, 1);
    EXPECT_EQ(caret.bottom - caret.top, height);
}

TEST(TextBoxLayoutCaret, PositionsOutsideTheTextOrInsideAClusterClamp) {
    // e + combining acute, then a surrogate pair (U+1F600), then x.
    const std::u16string text = u"e\u0301\U0001F600x";
    auto box = TblBox(text, {0, 0, 300, 100});
    // Index 1 lies between the "e" and its accent. It is stored before the layout takes the box,
    // so that the check of the buffer's selection below can tell whether this value was carried
    // over.
    box->SetCursorPos(1);
    TblFixture f(box.get());
    const struct {
        int index;
        int snapped;
    } cases[] = {{-7, 0}, {1, 0}, {3, 2}, {5, 5}, {6, 5}, {5000, 5}};
    for (const auto& c : cases) {
        EXPECT_TRUE(TblSame(f.layout.getCursorRect(c.index), f.layout.getCursorRect(c.snapped)))
            << c.index;
        // The units are e, accent, two surrogates and x, so the boundaries are 0, 2, 4 and 5. With
        // false as the second argument an index inside a cluster goes down to its start: 1 to 0
        // and 3 to 2. Indices outside the text go to the nearer end.
        EXPECT_EQ(f.layout.SnapToCluster(c.index, false), c.snapped) << c.index;
    }
    // The buffer takes the text with the caret after it, whatever the object's stored cursor.
    EXPECT_EQ(f.layout.GetEditable().GetSelectionStart(), 5);
    EXPECT_EQ(f.layout.GetEditable().GetSelectionEnd(), 5);
    // A tap anywhere in the line lands on a boundary.
    f.layout.EnsureMeasured();
    for (float x = -10; x < 120; x += 1) {
        const int index = f.layout.getCursorIndex(0, x);
        // 1 and 3 would split the accented letter or the surrogate pair, so no tap may return
        // them, however far left or right of the text it falls.
        EXPECT_TRUE(index == 0 || index == 2 || index == 4 || index == 5) << x << " -> " << index;
    }
}

TEST(TextBoxLayoutSelection, EmptyAndReversedRangesGiveNoRectangle) {
    auto box = TblBox(u"abcdefgh", {0, 0, 300, 100});
    TblFixture f(box.get());
    const struct {
        int start, end;
        bool empty;
    } cases[] = {{3, 3, true},  {5, 3, true},   {-4, -1, true}, {9, 20, true},
                 {3, 5, false}, {-4, 2, false}, {6, 99, false}};
    // Both ends are first held to the text, 0 to 8 here: -4..2 becomes 0..2 and has an area, while
    // -4..-1 and 9..20 shrink to a single point. A reversed range such as 5..3 is not swapped but
    // counts as empty.
    for (const auto& c : cases) {
        const RectF r = f.layout.getSelectionRect(c.start, c.end);
        const bool empty = r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0;
        EXPECT_EQ(empty, c.empty) << c.start << ".." << c.end;
    }
    // The union of the cells, moved up by the pan.
    const RectF cd = f.layout.getSelectionRect(2, 4);
    EXPECT_FLOAT_EQ(cd.left, TblTextRect(f.layout, 2).left);
    EXPECT_FLOAT_EQ(cd.right, TblTextRect(f.layout, 3).right);
    // The rectangle for the same range was taken before the pan changed, so the two tops differ by
    // exactly the pan of 7.
    native_textboxview_setpan(f.layout.GetView(), 7);
    EXPECT_FLOAT_EQ(f.layout.getSelectionRect(2, 4).top, cd.top - 7);
}

TEST(TextBoxLayoutScroll, ThumbFollowsThePan) {
    // Three lines 100 high each in a box 100 high.
    auto box = TblBox(u"a\nb\nc", {0, 0, 200, 100});
    // An absolute spacing of 100 sets the line height independently of the font, which makes the
    // text height a round 3 * 100 = 300.
    TblParagraph(box.get(), ObjectTextBox::PARAGRAPH_TYPE_LINE_SPACING, 0, 100);
    TblFixture f(box.get());
    f.layout.EnsureMeasured();
    ASSERT_EQ(native_textboxview_getheight(f.layout.GetView()), 300);
    native_textboxview_setpan(f.layout.GetView(), 100);
    const Rect bar = f.layout.getScrollBarRect();
    // The box shows 100 of 300, so the thumb covers a third of the height. It starts at 100 * 100
    // / 300 = 33.3 and ends at 200 * 100 / 300 = 66.7, both truncated.
    EXPECT_EQ(bar.top, 33);
    EXPECT_EQ(bar.bottom, 66);
    // The bar is 12 wide and ends one unit short of the box's right edge at 200.
    EXPECT_EQ(bar.left, 187);
    EXPECT_EQ(bar.right, 199);

    // No text height: no thumb (nothing divided by zero).
    auto empty = TblBox(u"", {0, 0, 200, 100});
    TblFixture g(empty.get());
    EXPECT_TRUE(TblSame(g.layout.getScrollBarRect(), Rect{}));
}

TEST(TextBoxLayoutHitTest, TapsFindTheirPositions) {
    auto box = TblBox(u"abc\ndef", {0, 0, 300, 200});
    TblFixture f(box.get());
    f.layout.EnsureMeasured();
    ASSERT_EQ(f.layout.GetLineCount(), 2);
    const RectF a = TblTextRect(f.layout, 0);
    const RectF c = TblTextRect(f.layout, 2);
    const struct {
        const char* name;
        int line;
        float x;
        int index;
    } cases[] = {
        {"right of the first line", 0, c.right + 50, 3},
        {"left of the first line", 0, a.left - 5, 0},
        {"left half of a", 0, a.left + 1, 0},
        {"right half of a", 0, a.right - 1, 1},
        {"left of the second line", 1, -5, 4},
        {"right of the second line", 1, 250, 7},
        {"a line past the last", 5, 0, 6},
        {"a line before the first", -1, 10, 0},
    };
    // Index 3 is the line break. A tap right of the first line gives 3 and not 4, since 4 would
    // put the caret on the second line. Right of the second line gives the text's end, 7, while a
    // line number past the last gives 6.
    for (const auto& t : cases) EXPECT_EQ(f.layout.getCursorIndex(t.line, t.x), t.index) << t.name;

    // Lines by height: above the first is the first, below the last is the last.
    EXPECT_EQ(f.layout.getLineForVertical(-50), 0);
    EXPECT_EQ(f.layout.getLineForVertical(5000), 1);
    EXPECT_EQ(f.layout.getLineFromIndex(5), 1);
    // An index before the text has no line and gives -1, unlike a height, which goes to the
    // nearest line.
    EXPECT_EQ(f.layout.getLineFromIndex(-1), -1);
}

TEST(TextBoxLayoutHitTest, LeftHalfOfARightToLeftCharacterIsThePositionAfterIt) {
    auto box = TblBox(u"\u05D0\u05D1\u05D2", {0, 0, 300, 100});
    TblSpan(box.get(), ObjectTextBox::SPAN_TYPE_TEXT_DIRECTION, 0, 3, 0, 1);
    TblFixture f(box.get());
    f.layout.EnsureMeasured();
    // Makes sure the run really is right to left; otherwise the two halves below would answer the
    // other way round.
    ASSERT_FALSE(f.layout.isL2R(1));
    const RectF bet = TblTextRect(f.layout, 1);
    ASSERT_GT(bet.right, bet.left);
    // The tapped letter is character 1. Reading goes on to its left, so its left half means
    // position 2, after it, and its right half position 1, before it.
    EXPECT_EQ(f.layout.getCursorIndex(0, bet.left + 1), 2);
    EXPECT_EQ(f.layout.getCursorIndex(0, bet.right - 1), 1);
}

TEST(TextBoxLayoutHitTest, TapsFollowTheDirectionOfTheLaidOutRun) {
    // Per character of each text, the direction its run was laid out in: R for right to left
    // (a tap in its right half is the position before it), L for left to right (the left half
    // is before it). The box's direction setting does not change where the letters are drawn,
    // so it does not change the taps either.
    const struct {
        const char* name;
        std::u16string text;
        const char* runs;
    } texts[] = {
        {"hebrew", u"\u05E9\u05DC\u05D5\u05DD", "RRRR"},
        {"arabic", u"\u0645\u0631\u062D\u0628\u0627", "RRRRR"},
        {"mixed", u"abc \u05E9\u05DC\u05D5\u05DD 123", "LLLLRRRRRLLL"},
        {"latin", u"abc", "LLL"},
    };
    for (const auto& t : texts) {
        for (const int direction : {-1, 0, 1}) {  // no setting, left to right, right to left
            SCOPED_TRACE(std::string(t.name) + " direction " + std::to_string(direction));
            auto box = TblBox(t.text, {0, 0, 400, 100});
            if (direction >= 0)
                TblSpan(box.get(), ObjectTextBox::SPAN_TYPE_TEXT_DIRECTION, 0, int(t.text.size()),
                        0, direction);
            TblFixture f(box.get());
            f.layout.EnsureMeasured();
            ASSERT_EQ(f.layout.GetLineCount(), 1);
            const int n = int(t.text.size());
            // The run string is indexed with the text's own index, so it needs exactly one letter
            // per UTF-16 unit; a shorter one would be read past its end.
            ASSERT_EQ(int(std::strlen(t.runs)), n);
            for (int i = 0; i < n; ++i) {
                const RectF cell = TblTextRect(f.layout, i);
                ASSERT_GT(cell.right - cell.left, 2) << i;
                // A quarter of the width from each edge lands in the middle of a half, well away
                // from the centre where the answer changes. The minimum width above keeps that
                // distance meaningful.
                const float quarter = (cell.right - cell.left) / 4;
                const bool rtl = t.runs[i] == 'R';
                // In the mixed text, character 4 is the first Hebrew letter: its left half gives 5
                // and its right half 4. Character 9 is the digit 1 in a left-to-right run: its
                // left half gives 9 and its right half 10.
                EXPECT_EQ(f.layout.getCursorIndex(0, cell.left + quarter), rtl ? i + 1 : i)
                    << "left half of " << i;
                EXPECT_EQ(f.layout.getCursorIndex(0, cell.right - quarter), rtl ? i : i + 1)
                    << "right half of " << i;
            }
        }
    }
}

TEST(TextBoxLayoutHitTest, TapsBesideALineFollowTheDirectionOfItsEndCharacters) {
    // Hebrew in a left-to-right box: its first letter is drawn rightmost, its last leftmost.
    for (const int direction : {0, 1}) {
        SCOPED_TRACE(direction);
        auto box = TblBox(u"\u05E9\u05DC\u05D5\u05DD", {0, 0, 400, 100});
        TblSpan(box.get(), ObjectTextBox::SPAN_TYPE_TEXT_DIRECTION, 0, 4, 0, direction);
        TblFixture f(box.get());
        f.layout.EnsureMeasured();
        const RectF first = TblTextRect(f.layout, 0);
        const RectF last = TblTextRect(f.layout, 3);
        // Confirms that the letters were drawn from right to left under both settings, which the
        // two taps below depend on.
        ASSERT_LT(last.right, first.left);
        EXPECT_EQ(f.layout.getCursorIndex(0, first.right + 30), 0);
        // Taps 30 left of the last letter, or at -5 if that would be negative: a letter starting
        // at 10 gives -5, one starting at 50 gives 20. Either point is left of the whole word,
        // which is its end.
        EXPECT_EQ(f.layout.getCursorIndex(0, last.left - 30 < 0 ? -5 : last.left - 30), 4);
    }
}

TEST(TextBoxLayoutHitTest, EmptyTextDropsTheTables) {
    auto box = TblBox(u"", {0, 0, 300, 100});
    TblFixture f(box.get());
    f.layout.measureText();
    // With no text there are no lines and no character cells to look up, so the queries have to
    // answer without them: position 0 and left to right.
    EXPECT_EQ(f.layout.GetLineCount(), 0);
    EXPECT_EQ(f.layout.getCursorIndex(0, 10), 0);
    EXPECT_EQ(f.layout.getOffsetForHorizontal(0, 10), 0);
    EXPECT_TRUE(f.layout.isL2R(0));
}

TEST(TextBoxLayoutHitTest, DirectionSpanPastTheTextIsReportedAndIgnored) {
    // A span as a damaged note could carry it: past the end of the text.
    auto box = TblBox(u"abc", {0, 0, 300, 100});
    ObjectTextBox::TextSpanInfo span;
    span.type = ObjectTextBox::SPAN_TYPE_TEXT_DIRECTION;
    span.start = 0;
    span.end = 900;
    span.intervalType = 1;
    span.value.number = 1;
    // The box accepts a range that ends at 900 over three characters, so the layout has to check
    // span ranges itself before it uses them as indices.
    ASSERT_TRUE(box->AppendSpan(&span));
    TblFixture f(box.get());
    Error::SetError(0);
    f.layout.measureText();
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA);
    // The error state keeps its last value, so it is cleared again here. Otherwise the check after
    // isL2R would pass on the error that measureText left behind.
    Error::SetError(0);
    EXPECT_TRUE(f.layout.isL2R(1));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA);
    // Either way every hit test stays inside the text.
    for (float x = -20; x < 200; x += 7) {
        const int i = f.layout.getCursorIndex(0, x);
        EXPECT_GE(i, 0);
        EXPECT_LE(i, 3);
    }
}

TEST(TextBoxLayoutSizing, MaximumWidthOfAnEmptyBoxWithHintText) {
    auto box = TblBox(u"", {10, 10, 300, 100});
    ASSERT_TRUE(box->SetMargin(4, 0, 6, 0));
    auto hint = kavel_test::Str("Type here");
    ASSERT_TRUE(box->SetHintText(hint.get()));
    ASSERT_TRUE(box->SetHintTextEnabled(true));
    TblFixture f(box.get());
    f.host.info.ratio = 1.5f;
    const float hintWidth = native_textboxview_gethinttextwidth(f.layout.GetView());
    ASSERT_GT(hintWidth, 0);
    // 10 is the box's left and right margin, 4 + 6, in page units. The sum is scaled to the view
    // and rounded up: a hint 80.2 wide would give 90.2 * 1.5 = 135.3 and so 136.
    EXPECT_EQ(f.layout.getMaximumWidth(), std::ceil((10 + hintWidth) * 1.5f));

    // The page edge caps it: a line longer than the page gives the room left to it.
    auto wide = TblBox(u"wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww", {100, 10, 200, 100});
    TblFixture g(wide.get(), 400, 1000);
    g.layout.SetMargin(0, 0, 20, 0);
    // The room runs from the box's left edge at 100 to the page edge at 400, less the layout's
    // right margin of 20 and a further 4, which makes 276.
    EXPECT_EQ(g.layout.getMaximumWidth(), 400 - 20 - 4 - 100);

    // No usable geometry: 0 and E_INVALID_DATA.
    for (float ratio : {0.0f, -1.0f, kTblNaN, kTblInf}) {
        g.host.info.ratio = ratio;
        Error::SetError(0);
        EXPECT_EQ(g.layout.getMaximumWidth(), 0) << ratio;
        EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA) << ratio;
    }
}

TEST(TextBoxLayoutSizing, DefaultHeightAddsALineOfTheSizeAtTheCursor) {
    auto box = TblBox(u"", {0, 0, 200, 100});
    ASSERT_TRUE(box->SetMargin(0, 4, 0, 6));
    TblSpan(box.get(), ObjectTextBox::SPAN_TYPE_FONT_SIZE, 0, 0, 20);
    TblFixture f(box.get());
    // The height expected below is that of a line without any spacing setting, so paragraphs the
    // box may already carry are replaced by an empty list.
    if (box->GetParagraphs() && box->GetParagraphs()->GetCount() > 0) {
        List none;
        ASSERT_TRUE(none.Construct());
        ASSERT_TRUE(box->SetParagraph(&none));
    }
    // 10 is the top and bottom margin, 4 + 6, and 26 is a line at the cursor's size, 20 * 1.3. At
    // ratio 2 the whole sum doubles to 72; a ratio of 0 gives no geometry and so 0.
    EXPECT_EQ(f.layout.getDefaultHeight(), 10 + 26);
    f.host.info.ratio = 2;
    EXPECT_EQ(f.layout.getDefaultHeight(), 72);
    f.host.info.ratio = 0;
    EXPECT_EQ(f.layout.getDefaultHeight(), 0);
}

TEST(TextBoxLayoutSizing, GrowthStopsAtTheBottomMarginAndTheHeightBitGoes) {
    // Twelve 20-size lines in a box at 900 on a page 1000 high with a bottom margin of 40.
    std::u16string text;
    for (int i = 0; i < 12; ++i) text += u"line\n";
    auto box = TblBox(text, {100, 900, 300, 930});
    ASSERT_TRUE(box->SetAutoFitOption(ObjectTextBox::AUTO_FIT_VERTICAL));
    TblFixture f(box.get());
    f.layout.SetMargin(0, 0, 0, 40);
    f.layout.adjustTextBox();
    // The page is 1000 high, less the bottom margin of 40. From its top at 900 the box can use 60,
    // far less than the twelve lines need.
    EXPECT_FLOAT_EQ(box->GetRect().bottom, 960);
    EXPECT_EQ(box->GetAutoFitOption(), ObjectTextBox::AUTO_FIT_NONE);
    EXPECT_GE(f.host.changes, 1);
    // Without the height bit the box no longer follows its text.
    f.layout.adjustTextBox();
    EXPECT_FLOAT_EQ(box->GetRect().bottom, 960);
}

// A box whose text runs past the page's bottom margin stops there, or at its own maximum height
// when that comes first (a pasted text held to the height it was clipped to).
TEST(TextBoxLayoutSizing, GrowthPastThePageStopsAtTheMarginOrTheMaximumHeight) {
    const struct {
        const char* name;
        float maxH;
        float bottom;  // expected
    } cases[] = {
        {"no maximum", 0, 960},
        {"a maximum above the margin", 30, 930},
        {"a maximum below the margin", 500, 960},
    };
    std::u16string text;
    for (int i = 0; i < 12; ++i) text += u"line\n";
    for (const auto& c : cases) {
        auto box = TblBox(text, {100, 900, 300, 920});
        ASSERT_TRUE(box->SetAutoFitOption(ObjectTextBox::AUTO_FIT_VERTICAL));
        // 0 in the table means that no maximum is set on the box at all.
        if (c.maxH > 0) {
            ASSERT_TRUE(box->SetMaxSize(1000, c.maxH));
        }
        TblFixture f(box.get());
        f.layout.SetMargin(0, 0, 0, 40);
        f.layout.adjustTextBox();
        // With a maximum of 30 the box ends at 900 + 30 = 930, before the margin at 960. With 500
        // it could reach 1400, so the margin stops it first.
        EXPECT_FLOAT_EQ(box->GetRect().bottom, c.bottom) << c.name;
        // The height bit goes in each case, also where the box's own maximum and not the page
        // stopped the growth.
        EXPECT_EQ(box->GetAutoFitOption(), ObjectTextBox::AUTO_FIT_NONE) << c.name;
    }
}

TEST(TextBoxLayoutSizing, MaximumAndMinimumHeightsBoundTheBox) {
    const struct {
        const char* name;
        std::u16string text;
        float top, bottom;
        float minH, maxH;
        float height;  // expected; < 0: the text's own
    } cases[] = {
        {"grows to the maximum", u"a\nb\nc\nd\ne\nf", 0, 20, 0, 50, 50},
        {"shrinks to the minimum", u"a", 0, 400, 150, 0, 150},
        {"shrinks to the text", u"a", 0, 400, 0, 0, -1},
        {"grows to the text", u"a\nb\nc", 0, 10, 0, 0, -1},
    };
    for (const auto& c : cases) {
        auto box = TblBox(c.text, {0, c.top, 200, c.bottom});
        ASSERT_TRUE(box->SetAutoFitOption(ObjectTextBox::AUTO_FIT_VERTICAL));
        if (c.minH > 0) {
            ASSERT_TRUE(box->SetMinSize(10, c.minH));
        }
        if (c.maxH > 0) {
            ASSERT_TRUE(box->SetMaxSize(1000, c.maxH));
        }
        TblFixture f(box.get());
        f.layout.adjustTextBox();
        // The text's own height is read after the adjustment, from the layout that the box was
        // fitted to. It can be compared with the box directly because TblBox sets all margins to
        // 0.
        const float expected =
            c.height >= 0 ? c.height : float(native_textboxview_getheight(f.layout.GetView()));
        const RectF r = box->GetRect();
        EXPECT_FLOAT_EQ(r.bottom - r.top, expected) << c.name;
    }
}

TEST(TextBoxLayoutSizing, ARotatedBoxGrowsAboutItsCentre) {
    auto box = TblBox(u"a\nb\nc\nd", {100, 100, 300, 120});
    ASSERT_TRUE(box->SetAutoFitOption(ObjectTextBox::AUTO_FIT_VERTICAL));
    ASSERT_TRUE(box->SetRotation(30));
    TblFixture f(box.get());
    f.layout.adjustTextBox();
    const RectF r = box->GetRect();
    ASSERT_GT(r.bottom - r.top, 20);
    // The box turns about its centre, so the added height is split evenly above and below 110. If
    // only the bottom moved, the centre would move too and the turned box would shift on the page.
    EXPECT_FLOAT_EQ((r.top + r.bottom) / 2, 110);
    EXPECT_FLOAT_EQ(r.left, 100);
    EXPECT_FLOAT_EQ(r.right, 300);
}

TEST(TextBoxLayoutScroll, ScrollingPastTheTextHandsTheRestToTheCanvas) {
    // Three lines 100 high in a box 100 high: the pan runs 0..200.
    const struct {
        const char* name;
        float boxTop;  // page units; ratio 1, frame at 0
        float pan;
        float dy;
        float panAfter;
        bool asks;
        float asked;
    } cases[] = {
        {"up inside the text", 100, 150, -50, 100, false, 0},
        {"up past the top, box above the view", -30, 20, -80, 0, true, -30},
        {"up past the top, box inside the view", 100, 20, -80, 0, false, 0},
        {"down inside the text", 100, 50, 100, 150, false, 0},
        {"down past the end, box below the window", 950, 150, 100, 200, true, 50},
        {"down past the end, box partly below the window", 960, 150, 100, 200, true, 50},
        {"down past the end, hidden part smaller", 920, 190, 100, 200, true, 20},
        {"down past the end, box inside the window", 100, 150, 100, 200, false, 0},
    };
    for (const auto& c : cases) {
        auto box = TblBox(u"a\nb\nc", {0, c.boxTop, 200, c.boxTop + 100});
        TblParagraph(box.get(), ObjectTextBox::PARAGRAPH_TYPE_LINE_SPACING, 0, 100);
        TblFixture f(box.get());
        f.host.parentHeight = 1000;
        f.layout.EnsureMeasured();
        native_textboxview_setpan(f.layout.GetView(), c.pan);
        // The pan takes what it can and the canvas is asked for the rest, but for no more than the
        // hidden part of the box. From pan 190, 100 down leaves 90 over; a box ending at 1020 in a
        // window 1000 high hides 20, so 20 is asked. From pan 20, 80 up leaves 60, but only 30 is
        // above the view.
        f.layout.scrollTextbox(c.dy);
        EXPECT_FLOAT_EQ(native_textboxview_getpan(f.layout.GetView()), c.panAfter) << c.name;
        // The new pan is written to the box as well as to the view, and the two have to stay
        // equal.
        EXPECT_FLOAT_EQ(box->GetVerticalPan(), c.panAfter) << c.name;
        ASSERT_EQ(f.host.scrolls.size(), c.asks ? 1u : 0u) << c.name;
        if (c.asks) {
            EXPECT_FLOAT_EQ(f.host.scrolls[0].second, c.asked) << c.name;
            // A scroll handed to the canvas turns off following the caret. Otherwise the next
            // checkCursorPosition could scroll the canvas straight back to the caret.
            EXPECT_FALSE(f.layout.GetCheckCursorOnScroll()) << c.name;
        }
        // The text overflows: the scroll bar shows.
        EXPECT_GE(f.host.scrollBars, 1) << c.name;
    }
}

TEST(TextBoxLayoutHitTest, WordsEndAtSpacesAndLineBreaks) {
    auto box = TblBox(u"ab cd\tef\ngh", {0, 0, 400, 200});
    TblFixture f(box.get());
    const struct {
        int index;
        bool found;
        int start, end;
    } cases[] = {{0, true, 0, 2}, {1, true, 0, 2},   {3, true, 3, 5},   {2, true, 0, 2},
                 {6, true, 6, 8}, {10, true, 9, 11}, {-1, false, 0, 0}, {11, false, 0, 0}};
    for (const auto& c : cases) {
        int start = -9, end = -9;
        // The end is exclusive. Index 2 is the space and gives the word before it, 0 to 2. Index
        // 11 is the text's length, where no character stands, so nothing is found there or at -1.
        EXPECT_EQ(f.layout.findWord(c.index, &start, &end), c.found) << c.index;
        if (!c.found) continue;
        EXPECT_EQ(start, c.start) << c.index;
        EXPECT_EQ(end, c.end) << c.index;
    }
}

TEST(TextBoxLayoutScroll, CaretBelowTheFrameAsksTheCanvasToScroll) {
    // The frame is 0..200 high; the caret after the text lies 50 view pixels below it.
    auto box = TblBox(u"abc", {0, 0, 300, 400});
    ASSERT_TRUE(box->SetCursorPos(3));
    TblFixture f(box.get());
    f.host.info.ratio = 2;
    f.layout.EnsureMeasured();
    const Rect caret = f.layout.getCursorRect(3);
    // Place the box so that the caret's bottom, in view pixels, is 250.
    const float top = 125 - float(caret.bottom);
    ASSERT_TRUE(box->SetRect({0, top, 300, top + 400}, false));
    f.host.info.frame = RectF{0, 0, 1000, 200};
    f.layout.checkCursorPosition();
    ASSERT_EQ(f.host.scrolls.size(), 1u);
    // The caret ends at 250 and the frame at 200. The 50 view pixels are 25 page units, and with a
    // further 9 the request is for 34: the host is asked in page units, not in pixels.
    EXPECT_FLOAT_EQ(f.host.scrolls[0].second, 50.0f / 2 + 9);

    // Inside the frame nothing is asked.
    f.host.scrolls.clear();
    f.host.info.frame = RectF{0, 0, 1000, 1000};
    f.layout.checkCursorPosition();
    EXPECT_TRUE(f.host.scrolls.empty());

    // Without following the caret the handle and menu hide instead.
    f.host.info.frame = RectF{0, 0, 1000, 200};
    // The caret is again below the frame, as in the first check, so only this switch makes the
    // difference.
    f.layout.SetCheckCursorOnScroll(false);
    f.layout.checkCursorPosition();
    EXPECT_TRUE(f.host.scrolls.empty());
    EXPECT_EQ(f.host.hides, 1);
}

TEST(TextBoxLayoutScroll, NoUsableRatioMeansNoGeometry) {
    auto box = TblBox(u"abc", {0, 0, 300, 40});
    TblFixture f(box.get());
    for (float ratio : {0.0f, kTblNaN, -kTblInf}) {
        f.host.info.ratio = ratio;
        f.layout.checkCursorPosition();
        f.layout.scrollTextbox(30);
        EXPECT_TRUE(f.layout.OnMouseWheel(false, -120));
        // Cleared after the other calls, so the error checked below can only come from getDeltaY.
        // The wheel call still returns true although it moves nothing.
        Error::SetError(0);
        EXPECT_EQ(f.layout.getDeltaY(2), 0);
        EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA);
    }
    EXPECT_TRUE(f.host.scrolls.empty());
    EXPECT_EQ(native_textboxview_getpan(f.layout.GetView()), 0);
}

TEST(TextBoxLayoutFit, BitmapFollowsTheBoxSize) {
    auto box = TblBox(u"abc", {0, 0, 120, 40});
    TblFixture f(box.get());
    ASSERT_TRUE(f.layout.fit(false));
    Orvi::Bitmap* first = f.layout.GetBitmap();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetWidth(), 120);
    EXPECT_EQ(first->GetHeight(), 40);
    EXPECT_EQ(f.host.invalidations, 1);
    // Some pixel of the text is drawn; outside the bitmap reads 0.
    uint32_t ink = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x) ink |= f.layout.getPixel(x, y);
    EXPECT_NE(ink >> 24, 0u);
    // The first four points lie just outside each edge. For the last one, a product such as y *
    // width would overflow an int, so the coordinates must be checked before any offset is
    // computed from them.
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {120, 0}, {0, 40}, {1 << 30, 1 << 30}})
        EXPECT_EQ(f.layout.getPixel(x, y), 0u);

    // The same size keeps the bitmap and asks for no repaint of the window.
    ASSERT_TRUE(f.layout.fit(false));
    // The pointer itself is compared: the bitmap is reused, not replaced by an equal one.
    EXPECT_EQ(f.layout.GetBitmap(), first);
    EXPECT_EQ(f.host.invalidations, 1);

    // A new size: a new bitmap, and the view draws into it.
    ASSERT_TRUE(box->SetRect({0, 0, 150.7f, 60}, false));
    ASSERT_TRUE(f.layout.fit(false));
    ASSERT_NE(f.layout.GetBitmap(), nullptr);
    // The width of 150.7 is cut to whole pixels, not rounded up.
    EXPECT_EQ(f.layout.GetBitmap()->GetWidth(), 150);
    EXPECT_EQ(f.host.invalidations, 2);
}

TEST(TextBoxLayoutFit, BadSizesMakeNoBitmap) {
    const RectF rects[] = {
        {0, 0, 0, 40},       {0, 0, 40, 0},      {50, 50, 10, 10},
        {0, 0, 9000, 40},    {0, 0, 40, 1e30f},  {0, 0, kTblNaN, 40},
        {0, 0, kTblInf, 40}, {0, 0, 0.5f, 0.5f}, {-kTblInf, 0, 40, 40},
    };
    for (const RectF& r : rects) {
        auto box = TblBox(u"abc", {0, 0, 100, 40});
        TblFixture f(box.get());
        // Begins with a good bitmap, so the check below shows that a bad size removes an existing
        // one and not merely that none was made.
        ASSERT_TRUE(f.layout.fit(false));
        box->SetRect(r, false);
        f.layout.fit(true);
        // The result of SetRect is not relied on, since the box may refuse or alter a bad
        // rectangle. What counts is the rectangle it holds now.
        const RectF now = box->GetRect();
        const double w = double(now.right) - now.left;
        const double h = double(now.bottom) - now.top;
        // Written as a negated range so that NaN, which fails any comparison, lands among the bad
        // sizes. A side must be between 1 and 8192: 0.5 and 9000 both give no bitmap.
        if (!(w >= 1 && h >= 1 && w <= 8192 && h <= 8192)) {
            EXPECT_EQ(f.layout.GetBitmap(), nullptr)
                << now.left << " " << now.top << " " << now.right << " " << now.bottom;
        }
        // Every query still answers inside the text.
        EXPECT_GE(f.layout.getCursorIndex(0, 5), 0);
        f.layout.getCursorRect(3);
        f.layout.getSelectionRect(0, 3);
        f.layout.getMaximumWidth();
        f.layout.getDefaultHeight();
        f.layout.scrollTextbox(10);
    }
}

TEST(TextBoxLayoutFit, MarginsWiderThanTheBoxAnswerWithoutFault) {
    auto box = TblBox(u"abc def", {0, 0, 30, 30});
    // 40 on each side of a box 30 wide leaves a negative room for the text, which the layout must
    // cope with in fitting, carets and hit tests.
    ASSERT_TRUE(box->SetMargin(40, 40, 40, 40));
    TblFixture f(box.get());
    ASSERT_TRUE(f.layout.fit(true));
    f.layout.EnsureMeasured();
    for (int i = -2; i < 10; ++i) f.layout.getCursorRect(i);
    for (float x = -50; x < 100; x += 10) {
        const int index = f.layout.getCursorIndex(f.layout.getLineForVertical(20), x);
        EXPECT_GE(index, 0);
        EXPECT_LE(index, 7);
    }
}

#ifdef ORVI_TEXTBOX_LAYOUT_COUNTER
TEST(TextBoxLayoutCounter, QueriesAndFitLayTheTextOutOnceAfterAnEdit) {
    auto box = TblBox(u"abc", {0, 0, 200, 100});
    ASSERT_TRUE(box->SetAutoFitOption(ObjectTextBox::AUTO_FIT_VERTICAL));
    ASSERT_TRUE(box->SetCursorPos(3));
    TblFixture f(box.get());
    // This first fit brings the layout up to date, so what is counted later comes from the edit
    // alone.
    ASSERT_TRUE(f.layout.fit(true));
    auto more = kavel_test::Str("defg");
    ASSERT_TRUE(box->InsertText(more.get(), 3));
    // The text went into the box directly, past the layout's own editing calls, so the layout has
    // to be told that its measurements are out of date.
    f.layout.MarkTextChanged();
    // The counter belongs to the class and not to one layout, so only its difference from this
    // value means anything.
    const int before = TextBoxLayout::LayoutCount();
    ASSERT_TRUE(f.layout.fit(true));
    for (int i = 0; i <= 7; ++i) {
        f.layout.getCursorRect(i);
        f.layout.getDeltaY(2);
        f.layout.getSelectionRect(0, i);
    }
    f.layout.getCursorIndex(0, 30);
    f.layout.EnsureMeasured();
    // The fit lays the text out once and the queries after it use that result. A query that
    // measured again on its own would raise the count.
    EXPECT_EQ(TextBoxLayout::LayoutCount() - before, 1);
    // A new width is a new layout.
    ASSERT_TRUE(box->SetRect({0, 0, 100, 100}, false));
    f.layout.EnsureMeasured();
    EXPECT_EQ(TextBoxLayout::LayoutCount() - before, 2);
}
#endif

}  // namespace

namespace {

std::u16string TblUnits(const ObjectTextBox* box) {
    return kavel_test::Units(box->GetText());
}

// Returns the number of units that went in, which is smaller than the text's length when the limit
// cuts it.
int TblAppend(TextBoxLayout& layout, const std::u16string& text) {
    return layout.AppendText(kavel_test::U(text.c_str()), int(text.size()));
}

TEST(TextBoxLayoutEditing, AppendingStopsAtTheLimit) {
    auto box = TblBox(std::u16string(4990, u'a'), {0, 0, 300, 100});
    TblFixture f(box.get());
    // 4990 units are there and the limit is 5000, so the first 10 of the 20 go in. A later append
    // finds no room, returns 0 and sets the error.
    EXPECT_EQ(TblAppend(f.layout, std::u16string(20, u'b')), 10);
    EXPECT_EQ(TblUnits(box.get()), std::u16string(4990, u'a') + std::u16string(10, u'b'));
    EXPECT_EQ(box->GetCursorPos(), 5000);
    Error::SetError(0);
    EXPECT_EQ(TblAppend(f.layout, u"c"), 0);
    EXPECT_EQ(Error::GetError(), Error::E_OUT_OF_RANGE);
    EXPECT_EQ(TblUnits(box.get()).size(), 5000u);
    EXPECT_EQ(kavel_test::Units(f.layout.GetEditable().GetString()), TblUnits(box.get()));

    // A range is replaced by as much as fits once it is gone.
    ASSERT_TRUE(f.layout.SetSelection(10, 20));
    // The selected ten units go first, which makes room for ten of the thirty. The result counts
    // what was inserted, although the text's length stays at 5000, and the caret ends after the
    // new text at 10 + 10 = 20.
    EXPECT_EQ(TblAppend(f.layout, std::u16string(30, u'x')), 10);
    const std::u16string text = TblUnits(box.get());
    EXPECT_EQ(text.size(), 5000u);
    EXPECT_EQ(text.substr(10, 10), std::u16string(10, u'x'));
    EXPECT_EQ(text.substr(20, 3), u"aaa");
    EXPECT_EQ(box->GetCursorPos(), 20);
}

TEST(TextBoxLayoutEditing, CutsEndOnClusterBoundaries) {
    // 9 units and room for 1: "e" + combining acute does not fit, nor half a surrogate pair.
    const struct {
        const char* name;
        std::u16string typed;
        std::u16string kept;
    } cases[] = {
        {"mark", u"e\u0301", u""},
        {"pair", u"\U0001F600", u""},
        {"letter then mark", u"xe\u0301", u"x"},
        {"plain", u"xy", u"x"},
    };
    for (const auto& c : cases) {
        auto box = TblBox(std::u16string(9, u'a'), {0, 0, 300, 100});
        TblFixture f(box.get());
        ASSERT_TRUE(f.layout.SetTextLimit(10));
        // One unit is free. For "x" followed by the accented letter, x fits and the cut falls
        // before the e: keeping the e without its accent would change the character.
        TblAppend(f.layout, c.typed);
        EXPECT_EQ(TblUnits(box.get()), std::u16string(9, u'a') + c.kept) << c.name;
    }
    // SetText cuts at the default limit too.
    auto box = TblBox(u"", {0, 0, 300, 100});
    TblFixture f(box.get());
    std::u16string longText(4999, u'a');
    longText += u"\U0001F600zz";
    ASSERT_TRUE(f.layout.SetText(kavel_test::U(longText.c_str()), int(longText.size())));
    // The pair would take units 4999 and 5000, one past the limit, so it is dropped whole. The z
    // after it is not moved up into the free unit: the result is always a front part of the input.
    EXPECT_EQ(TblUnits(box.get()), std::u16string(4999, u'a'));
    ASSERT_TRUE(f.layout.SetTextLimit(100));
    const std::u16string hundredFifty(150, u'q');
    ASSERT_TRUE(f.layout.SetText(kavel_test::U(hundredFifty.c_str()), 150));
    EXPECT_EQ(TblUnits(box.get()), std::u16string(100, u'q'));
    EXPECT_EQ(box->GetCursorPos(), 100);
}

TEST(TextBoxLayoutEditing, LimitsAreBoundedAndCutTheText) {
    auto box = TblBox(std::u16string(30, u'a'), {0, 0, 300, 100});
    TblFixture f(box.get());
    ASSERT_TRUE(f.layout.SetTextLimit(8000));
    // A limit above the maximum is lowered to 5000 and accepted, whereas a negative one is refused
    // and leaves both limit and text alone.
    EXPECT_EQ(f.layout.GetTextLimit(), 5000);
    ASSERT_TRUE(f.layout.SetTextLimit(10));
    // Lowering the limit cuts the text that is already there, in the box and in the editing buffer
    // alike.
    EXPECT_EQ(TblUnits(box.get()), std::u16string(10, u'a'));
    EXPECT_EQ(f.layout.GetEditable().GetLength(), 10);
    Error::SetError(0);
    EXPECT_FALSE(f.layout.SetTextLimit(-5));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_EQ(f.layout.GetTextLimit(), 10);
    EXPECT_EQ(TblUnits(box.get()).size(), 10u);
}

TEST(TextBoxLayoutEditing, RemovingAndSelectingStayInsideTheText) {
    auto box = TblBox(u"xe\u0301y\U0001F600", {0, 0, 300, 100});
    TblFixture f(box.get());
    // Nothing before the caret at 0.
    ASSERT_TRUE(f.layout.SetSelection(0));
    EXPECT_FALSE(f.layout.RemoveText());
    EXPECT_EQ(TblUnits(box.get()), u"xe\u0301y\U0001F600");
    EXPECT_EQ(f.layout.GetText(true), u"");
    // Backspace after the pair and Delete before the mark's cluster take whole clusters.
    ASSERT_TRUE(f.layout.SetSelection(6));
    // The caret at 6 is behind the surrogate pair, so both of its units go. From 1, RemoveForward
    // then takes the e together with its accent.
    ASSERT_TRUE(f.layout.RemoveText());
    EXPECT_EQ(TblUnits(box.get()), u"xe\u0301y");
    ASSERT_TRUE(f.layout.SetSelection(1));
    ASSERT_TRUE(f.layout.RemoveForward());
    EXPECT_EQ(TblUnits(box.get()), u"xy");
    // 2 is the end of "xy" and a valid caret place, but nothing follows it that could be removed.
    EXPECT_FALSE(f.layout.SetSelection(2) && f.layout.RemoveForward());
    // Positions outside the text are refused and change nothing.
    ASSERT_TRUE(f.layout.SetSelection(1));
    // The text now has 2 units. One bad end is enough to refuse the pair: 0..3 fails although 0 is
    // valid, and the selection is not half applied.
    for (auto [a, b] : {std::pair{-1, 1}, {0, 3}, {5, 0}, {-4, -4}}) {
        Error::SetError(0);
        EXPECT_FALSE(f.layout.SetSelection(a, b)) << a << ".." << b;
        EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
        EXPECT_EQ(f.layout.GetEditable().GetSelectionStart(), 1);
        EXPECT_EQ(box->GetCursorPos(), 1);
    }
}

TEST(TextBoxLayoutEditing, InputIsCleanedBeforeItGoesIn) {
    const struct {
        std::u16string in;
        std::u16string out;
    } cases[] = {
        {u"a\r\nb", u"a\nb"},
        {u"a\rb\r", u"a\nb\n"},
        {std::u16string(u"\0x\x01\t\n\x7F", 6), u"x\t\n"},
        {u"\xD800z", u"\uFFFDz"},
        {u"z\xDC00", u"z\uFFFD"},
        {u"\U0001F600", u"\U0001F600"},
    };
    for (const auto& c : cases) {
        // The length is passed along because one input starts with a null unit, which would
        // otherwise end it. Line breaks all become \n, control characters other than tab and \n
        // go, and a lone surrogate becomes U+FFFD while a full pair stays.
        EXPECT_EQ(TextBoxLayout::CleanInput(kavel_test::U(c.in.c_str()), int(c.in.size())), c.out);
        auto box = TblBox(u"", {0, 0, 300, 100});
        TblFixture f(box.get());
        TblAppend(f.layout, c.in);
        EXPECT_EQ(TblUnits(box.get()).size() ? TblUnits(box.get()) : u"", c.out);
    }
}

TEST(TextBoxLayoutEditing, AttributesOfARange) {
    auto box = TblBox(u"abcdef", {0, 0, 300, 100});
    TblSpan(box.get(), ObjectTextBox::SPAN_TYPE_FOREGROUND_COLOR, 0, 3, 0, int(0xFFFF0000));
    TblSpan(box.get(), ObjectTextBox::SPAN_TYPE_FOREGROUND_COLOR, 3, 6, 0, int(0xFF00FF00));
    ObjectTextBox::TextSpanInfo bold;
    bold.type = ObjectTextBox::SPAN_TYPE_BOLD;
    bold.start = 0;
    bold.end = 2;
    bold.intervalType = 1;
    bold.value.number = 0;
    bold.value.flag = true;
    ASSERT_TRUE(box->AppendSpan(&bold));
    TblFixture f(box.get());
    Orvi::OrviSettingTextInfo both;
    f.layout.GetSettingInfo(1, 5, &both);
    // The range meets both colours, so neither is reported: the result has a zero top byte, which
    // neither span's colour has. Bold covers only the first two characters and is not reported
    // either, while the size is the same throughout and is.
    EXPECT_EQ(uint32_t(both.color), 0xFFFFFFu);
    EXPECT_EQ(both.style & Orvi::OrviSettingTextInfo::STYLE_BOLD, 0);
    EXPECT_EQ(both.size, 20);
    Orvi::OrviSettingTextInfo first;
    f.layout.GetSettingInfo(1, 0, &first);
    EXPECT_EQ(uint32_t(first.color), 0xFFFF0000u);
    EXPECT_NE(first.style & Orvi::OrviSettingTextInfo::STYLE_BOLD, 0);
}

// Skips both units of a proper pair, so any surrogate still met stands alone: a lead at the end, a
// lead before something else, or a trail with no lead before it.
bool TblHasLoneSurrogate(const std::u16string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (U16_IS_LEAD(text[i]) && i + 1 < text.size() && U16_IS_TRAIL(text[i + 1])) {
            ++i;
            continue;
        }
        if (U16_IS_SURROGATE(text[i])) return true;
    }
    return false;
}

TEST(TextBoxLayoutEditing, RandomEditsKeepBufferAndObjectInStep) {
    const std::u16string pieces[] = {u"a",
                                     u"\U0001F600",
                                     u"e\u0301",
                                     u"\r\n",
                                     u"\xD800",
                                     u"\t",
                                     u"\u05D0\u05D1",
                                     u"xyz ",
                                     std::u16string(40, u'w'),
                                     u"\xDC00q"};
    auto box = TblBox(u"seed", {0, 0, 200, 100});
    TblFixture f(box.get());
    uint32_t state = 12345;
    auto next = [&](uint32_t n) {
        // The state starts from a fixed value, so the sequence is the same from run to run, and
        // unsigned overflow wraps by definition. The shift drops the lowest bits, which repeat
        // after short periods in a generator of this kind.
        state = state * 1103515245u + 12345u;
        return (state >> 8) % n;
    };
    for (int step = 0; step < 1500; ++step) {
        const int length = f.layout.getTextLength();
        // Appending holds two of the seven values, so text tends to build up between the removals
        // and cuts.
        switch (next(7)) {
            case 0:
            case 1: {
                std::u16string text;
                // Joins one to four pieces. A lone lead surrogate may happen to be followed by the
                // piece that starts with a trail, and the two then form a valid pair.
                for (uint32_t k = next(4) + 1; k > 0; --k) text += pieces[next(10)];
                TblAppend(f.layout, text);
                break;
            }
            case 2:
                f.layout.RemoveText();
                break;
            case 3:
                f.layout.RemoveForward();
                break;
            case 4:
                // Each end runs from -2 to length + 2, so some selections are refused and others
                // fall inside a cluster or come reversed.
                f.layout.SetSelection(int(next(uint32_t(length + 5))) - 2,
                                      int(next(uint32_t(length + 5))) - 2);
                break;
            case 5:
                // Limits run from -10 to 109; the negative ones are refused and the others may cut
                // the text.
                f.layout.SetTextLimit(int(next(120)) - 10);
                break;
            default:
                f.layout.fit(true);
                f.layout.getCursorIndex(int(next(4)), float(next(300)));
                break;
        }
        const std::u16string text = TblUnits(box.get());
        const Orvi::Editable& e = f.layout.GetEditable();
        // A null string and an empty one count as the same text here, since Units writes the
        // former as "<null>".
        ASSERT_EQ(
            kavel_test::Units(e.GetString()) == u"<null>" ? u"" : kavel_test::Units(e.GetString()),
            text == u"<null>" ? u"" : text)
            << step;
        const int n = f.layout.getTextLength();
        ASSERT_GE(e.GetSelectionStart(), 0) << step;
        ASSERT_LE(e.GetSelectionStart(), n) << step;
        ASSERT_GE(e.GetSelectionEnd(), 0) << step;
        ASSERT_LE(e.GetSelectionEnd(), n) << step;
        // The bound never goes below 4: under a limit of 2, this check still accepts up to 4
        // units.
        ASSERT_LE(n, std::max(f.layout.GetTextLimit(), 4)) << step;
        ASSERT_FALSE(TblHasLoneSurrogate(text == u"<null>" ? u"" : text)) << step;
    }
}

}  // namespace

namespace {

TEST(TextBoxLayoutCoordinates, PointsTurnAboutTheBoxAndTheFrameCentresThePage) {
    const ControlCoordinateInfo info{10, 20, 2, RectF{5, 7, 805, 607}};
    const RectF page{30, 40, 130, 90};
    RectF view{};
    TextBoxLayout::relativeCoordinate(&view, &page, &info);
    // Page to view subtracts the offset, scales and adds the frame's origin: left is 20 * 2 + 5 =
    // 45 and bottom 70 * 2 + 7 = 147. The way back takes 45 to 40 / 2 + 10 = 30.
    EXPECT_FLOAT_EQ(view.left, (30 - 10) * 2 + 5);
    EXPECT_FLOAT_EQ(view.bottom, (90 - 20) * 2 + 7);
    RectF back{};
    TextBoxLayout::absoluteCoordinate(&back, &view, &info);
    EXPECT_FLOAT_EQ(back.left, 30);
    EXPECT_FLOAT_EQ(back.bottom, 90);
    Rect whole{};
    const Rect pageWhole{3, 3, 4, 4};
    const ControlCoordinateInfo half{0, 0, 0.5f, RectF{}};
    TextBoxLayout::relativeCoordinate(&whole, &pageWhole, &half);
    // The version for whole numbers truncates: 3 * 0.5 = 1.5 becomes 1, and 4 * 0.5 is 2.
    EXPECT_TRUE(TblSame(whole, Rect{1, 1, 2, 2})) << TblText(whole);

    const struct {
        float x, y, cx, cy;
        double degrees;
        float rx, ry;
    } turns[] = {{10, 0, 0, 0, 90, 0, 10},
                 {10, 0, 0, 0, -90, 0, -10},
                 {5, 5, 5, 5, 33, 5, 5},
                 {2, 1, 1, 1, 180, 0, 1}};
    for (const auto& t : turns) {
        // Positive degrees take the x axis towards the y axis, so (10, 0) turns to (0, 10). With y
        // pointing down this is clockwise on the screen. A point at the centre stays where it is
        // at any angle.
        const Orvi::PointF p = TextBoxLayout::GetRotatePoint(t.x, t.y, t.cx, t.cy, t.degrees);
        EXPECT_NEAR(p.x, t.rx, 1e-4) << t.degrees;
        EXPECT_NEAR(p.y, t.ry, 1e-4) << t.degrees;
    }
    // Turning back undoes the turn.
    Orvi::PointF p = TextBoxLayout::GetRotatePoint(70, 50, 80, 65, 30);
    // The rectangle's centre is (80, 65), the point used for the turn above. The call turns by the
    // opposite angle and changes the point in place.
    TextBoxLayout::setSelectPoint(&p, RectF{30, 40, 130, 90}, 30);
    EXPECT_NEAR(p.x, 70, 1e-3);
    EXPECT_NEAR(p.y, 50, 1e-3);

    const RectF bounds = TextBoxLayout::getRectSizeFromRotatedRect(RectF{0, 0, 20, 10}, 90);
    EXPECT_NEAR(bounds.right - bounds.left, 10, 1e-4);
    EXPECT_NEAR(bounds.bottom - bounds.top, 20, 1e-4);
    Rect scaled{10, 10, 13, 12};
    TextBoxLayout::applyScaledRect(&scaled, 1.5f);
    // The top left corner stays and only the size is scaled: the right side is 10 + 3 * 1.5 =
    // 14.5, which becomes 15, and the bottom is 10 + 2 * 1.5 = 13.
    EXPECT_TRUE(TblSame(scaled, Rect{10, 10, 15, 13})) << TblText(scaled);

    // A frame wider than the page moves points onto the centred page.
    auto box = TblBox(u"abc", {0, 0, 100, 50});
    TblFixture f(box.get(), 400, 300);
    f.host.info.frame = RectF{0, 0, 600, 300};
    Orvi::PointF q{250, 100};
    f.layout.setVariableForOnUpdatePostion(&q);
    // The frame is 600 wide and the page 400, so the page starts 100 from the left and 250 becomes
    // 150. The heights are equal and y does not change.
    EXPECT_FLOAT_EQ(q.x, 150);
    EXPECT_FLOAT_EQ(q.y, 100);
    // A box turned 90 degrees turns points about its centre in the view.
    ASSERT_TRUE(box->SetRotation(90));
    const Orvi::PointF a = f.layout.getAbsolutePoint(60, 25);
    // The box's centre is (50, 25). The point lies 10 to its right, and the quarter turn puts it
    // 10 below, at (50, 35).
    EXPECT_NEAR(a.x, 50, 1e-3);
    EXPECT_NEAR(a.y, 35, 1e-3);
}

}  // namespace
