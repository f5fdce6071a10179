/*
 * Checks the text measuring helper against a plain text view that lays out the same box. The
 * helper's use has an order: Construct once, then SetObjectText with a box, then the queries,
 * which answer for the box set last. Its answers differ from the view's by an offset for the box's
 * gravity, and the tests work that offset out themselves. Others cover calls made out of order,
 * failed allocations and boxes with extreme rectangles, after which no stale or half-made result
 * may show.
 */
#include "orvi/OrviTextMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Text/FontManager/FontManager.h"
#include "Text/ICUEngine/ICUEngineSwitch.h"
#include "Text/TextDrawing/TextDrawing.h"
#include "Text/TextLayout/TextLayout.h"
#include "Text/TextView/TextView.h"
#include "TextTestFonts.h"
#include "kavel_test/AllocationFailure.h"
#include "kavel_test/Floats.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/Error.h"
#include "orvi/List.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/String.h"

namespace {

using kavel_test::kInf;
using kavel_test::kNaN;
using Orvi::Error;
using Orvi::ObjectTextBox;
using Orvi::OrviTextMeasure;
using Orvi::PointF;
using Orvi::RectF;

constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::min();

// The pinned faces, registered once with the process's font manager.
void RegisterMeasureFonts() {
    // A static local is initialised once, so later calls only check the stored result. The
    // directory is static too, which keeps the linked fonts on disk for as long as the process
    // runs.
    static const bool registered = [] {
        static kavel_test::TempDir dir;
        text_test::LinkPinnedFonts(dir.path());
        return Orvi::FontManager::GetInstance()->AppendFontPath(dir.path().c_str());
    }();
    // A failed ASSERT leaves only this function; MeasureBox would still carry on.
    ASSERT_TRUE(registered);
}

// A box over the text in DejaVu Sans at the size, without margins, over the rectangle.
std::unique_ptr<ObjectTextBox> MeasureBox(
    const std::u16string& text, RectF rect, float size = 36,
    ObjectTextBox::GravityType gravity = ObjectTextBox::GRAVITY_TOP) {
    RegisterMeasureFonts();
    auto box = std::make_unique<ObjectTextBox>();
    Orvi::String s;
    EXPECT_TRUE(s.Construct(kavel_test::U(text.c_str()), int(text.size())));
    EXPECT_TRUE(box->Construct(&s));
    // Without margins the text gets the full width of the box, which is also the width
    // ReferenceLayout measures at.
    EXPECT_TRUE(box->SetMargin(0, 0, 0, 0));
    EXPECT_TRUE(box->SetRect(rect, false));
    ObjectTextBox::TextSpanInfo span;
    span.start = 0;
    // Span positions are 16 bits wide, so the text may have at most 65535 units.
    span.end = uint16_t(text.size());
    span.type = ObjectTextBox::SPAN_TYPE_FONT_SIZE;
    span.value.size = size;
    EXPECT_TRUE(box->AppendSpan(&span));
    auto name = kavel_test::Str(text_test::kSans);
    // The same variable is refilled for the second span, over the same range.
    span.type = ObjectTextBox::SPAN_TYPE_FONT_NAME;
    span.value.name = name.get();  // copied by AppendSpan
    EXPECT_TRUE(box->AppendSpan(&span));
    EXPECT_TRUE(box->SetGravity(gravity));
    return box;
}

// The same box laid out by a text view of its own at the box's width: what the helper's answers
// are compared with.
struct ReferenceLayout {
    explicit ReferenceLayout(ObjectTextBox* box) {
        EXPECT_TRUE(view.Construct());
        EXPECT_TRUE(view.SetObjectText(box));
        const RectF r = box->GetRect();
        // Lays out at the box's width cut to a whole number.
        EXPECT_TRUE(view.Measure(int(r.right - r.left), false));
    }
    // The unrounded height, needed to check how GetMinimumHeight rounds.
    float LayoutHeight() const { return view.GetTextDrawing()->GetLayout()->height; }
    Orvi::TextView view;
};

// Compares exactly, with no tolerance; a NaN on either side makes the points differ. SameRectF
// does the same.
bool SamePoint(PointF a, PointF b) {
    return a.x == b.x && a.y == b.y;
}

bool SameRectF(RectF a, RectF b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool IsZeroRect(RectF r) {
    return SameRectF(r, RectF{});
}

TEST(OrviTextMeasure, WithoutBodyEveryQueryAnswersZero) {
    OrviTextMeasure measure;
    auto box = MeasureBox(u"abc", {0, 0, 300, 100});
    const struct {
        const char* name;
        bool answeredZero;
    } cases[] = {
        {"SetObjectText", !measure.SetObjectText(box.get())},
        {"GetHeight", measure.GetHeight() == 0},
        {"GetMinimumHeight", measure.GetMinimumHeight() == 0},
        {"GetLineCount", measure.GetLineCount() == 0},
        {"GetLinePosition", SamePoint(measure.GetLinePosition(0), PointF{})},
        {"GetTextRect", IsZeroRect(measure.GetTextRect(0))},
    };
    // Each query ran as the table was built; three of them again below for their error.
    for (const auto& c : cases) EXPECT_TRUE(c.answeredZero) << c.name;
    // Cleared before each call, so that an error left by an earlier one cannot pass for this
    // one's.
    Error::SetError(0);
    measure.GetHeight();
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    Error::SetError(0);
    measure.GetLinePosition(0);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    Error::SetError(0);
    EXPECT_FALSE(measure.SetObjectText(box.get()));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);

    // The line indices answer 0 and leave the last error alone.
    Error::SetError(12345);
    EXPECT_EQ(measure.GetLineStartIndex(0), 0);
    EXPECT_EQ(measure.GetLineEndIndex(0), 0);
    // 12345 is only a marker: a call that set or cleared the error would have replaced it.
    EXPECT_EQ(Error::GetError(), 12345u);
}

TEST(OrviTextMeasure, SecondConstructFailsAndKeepsTheFirstBody) {
    OrviTextMeasure measure;
    ASSERT_TRUE(measure.Construct());
    auto box = MeasureBox(u"one\ntwo", {0, 0, 300, 100});
    ASSERT_TRUE(measure.SetObjectText(box.get()));
    ASSERT_EQ(measure.GetLineCount(), 2);
    const int minimum = measure.GetMinimumHeight();

    Error::SetError(0);
    EXPECT_FALSE(measure.Construct());
    EXPECT_EQ(Error::GetError(), Error::E_ALREADY_SET);
    EXPECT_EQ(measure.GetLineCount(), 2);
    EXPECT_EQ(measure.GetMinimumHeight(), minimum);
    // "one" takes indices 0 to 2, so 3 is the line break itself: it counts as the start of the
    // line after it.
    EXPECT_EQ(measure.GetLineStartIndex(1), 3);
}

TEST(OrviTextMeasure, ConstructFailsWithoutTheIcuTablesAndLeavesNoBody) {
    OrviTextMeasure measure;
    {
        // The tables are empty only while this object lives; the Construct after the block
        // succeeds again.
        Orvi::ICUTablesEmptiedForTest emptied;
        Error::SetError(0);
        EXPECT_FALSE(measure.Construct());
        EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    }
    // No inert body was kept: queries fail as without body, and a later Construct succeeds.
    Error::SetError(0);
    EXPECT_EQ(measure.GetLineCount(), 0);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    EXPECT_TRUE(measure.Construct());
    auto box = MeasureBox(u"ab", {0, 0, 300, 100});
    EXPECT_TRUE(measure.SetObjectText(box.get()));
    EXPECT_EQ(measure.GetLineCount(), 1);
}

TEST(OrviTextMeasure, ConstructWithoutMemoryFailsEachStepCleanly) {
    // Makes the first allocation fail, then the second, and so on, until Construct gets through
    // without reaching the failing one. The limit of 200 keeps the loop from running on for ever.
    for (size_t n = 1;; ++n) {
        ASSERT_LT(n, 200u);
        OrviTextMeasure measure;
        Error::SetError(0);
        bool made = false;
        bool failed = false;
        {
            // Kept in a block of its own, so that the checks and messages below can allocate
            // normally. Failed() has to be read before the block ends.
            kavel_test::FailAllocationNumber fail(n);
            made = measure.Construct();
            failed = fail.Failed();
        }
        if (!failed) {
            ASSERT_TRUE(made);
            break;
        }
        ASSERT_FALSE(made) << n;
        const unsigned long error = Error::GetError();
        // Which of the two errors appears may depend on the step that ran out of memory.
        EXPECT_TRUE(error == Error::E_INVALID_STATE || error == Error::E_OUT_OF_MEMORY)
            << n << ": " << error;
        // Nothing half-made was kept.
        Error::SetError(0);
        EXPECT_EQ(measure.GetHeight(), 0);
        EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
        // The same object can be constructed after the failure, so the failed try did not count as
        // a first body.
        EXPECT_TRUE(measure.Construct()) << n;
    }
}

TEST(OrviTextMeasure, HeightsRoundAsTheProgramExpects) {
    // The box's height rounds toward zero, the text's up: 100.7 is 100, and heights past int's
    // range saturate (a rectangle is kept with its top above its bottom).
    const struct {
        float top, bottom;
        int height;
    } boxes[] = {
        {0, 100.7f, 100},   {0, 100.0f, 100},    {-50.7f, 50, 100},
        {0, 0, 0},          {0, 1e30f, kIntMax}, {-1e30f, 0, kIntMax},
        {0, kInf, kIntMax}, {0, kNaN, 0},        {-kInf, kInf, kIntMax},
    };
    OrviTextMeasure measure;
    ASSERT_TRUE(measure.Construct());
    for (const auto& b : boxes) {
        // The row from -50.7 to 50 is 100.7 high and gives 100, like the row from 0 to 100.7; a
        // NaN edge gives 0.
        auto box = MeasureBox(u"a", {0, b.top, 200, b.bottom});
        ASSERT_TRUE(measure.SetObjectText(box.get())) << b.top << " " << b.bottom;
        EXPECT_EQ(measure.GetHeight(), b.height) << b.top << " " << b.bottom;
    }

    // A text whose laid-out height has a small fraction counts the whole next unit.
    float found = 0;
    // Tries font sizes until one gives a usable fraction, since the heights depend on the font;
    // setting found ends the loop.
    for (float size = 10; size < 60 && found == 0; size += 0.25f) {
        auto box = MeasureBox(u"a\nb", {0, 0, 400, 50}, size);
        ReferenceLayout reference(box.get());
        const float h = reference.LayoutHeight();
        const float fraction = h - std::floor(h);
        // Between 0.05 and 0.45 rounding to nearest goes down while rounding up adds one. A height
        // of 83.3, for example, gives 83 and 84, so the two ways can be told apart.
        if (fraction < 0.05f || fraction > 0.45f) continue;
        found = h;
        ASSERT_TRUE(measure.SetObjectText(box.get()));
        EXPECT_EQ(measure.GetMinimumHeight(), int(std::ceil(h))) << h;
        EXPECT_EQ(measure.GetMinimumHeight(), int(std::lround(h)) + 1) << h;
    }
    // Without this the test would pass with no height checked.
    EXPECT_GT(found, 0) << "no size gave a fractional height";
}

TEST(OrviTextMeasure, ThreeLinesOverflowAShortBoxAndMatchTheTextViewMovedByGravity) {
    // Three 36 px lines in a 100-high box: the text is taller than its box (the overflow cue).
    const std::u16string text = u"first\nsecond\nthird";
    const struct {
        ObjectTextBox::GravityType gravity;
        float share;  // of (box height - text height) added to every line and character
    } gravities[] = {
        {ObjectTextBox::GRAVITY_TOP, 0},
        {ObjectTextBox::GRAVITY_CENTER, 0.5f},
        {ObjectTextBox::GRAVITY_BOTTOM, 1},
    };
    OrviTextMeasure measure;
    ASSERT_TRUE(measure.Construct());
    for (const auto& g : gravities) {
        SCOPED_TRACE(g.gravity);
        auto box = MeasureBox(text, {10, 20, 410, 120}, 36, g.gravity);
        ReferenceLayout reference(box.get());
        ASSERT_TRUE(measure.SetObjectText(box.get()));
        EXPECT_EQ(measure.GetHeight(), 100);
        EXPECT_EQ(measure.GetMinimumHeight(), reference.view.GetHeight());
        EXPECT_GT(measure.GetMinimumHeight(), measure.GetHeight());
        ASSERT_EQ(measure.GetLineCount(), 3);
        // Negative here, as the text is taller than the box. If the text were 126 high, the room
        // would be -26: centre gravity would move every line up by 13 and bottom gravity by 26, so
        // the text starts above the box.
        const float offset = (100.0f - float(reference.view.GetHeight())) * g.share;
        for (int line = 0; line < 3; ++line) {
            PointF expected = reference.view.GetLinePosition(line);
            expected.y += offset;
            EXPECT_TRUE(SamePoint(measure.GetLinePosition(line), expected)) << line;
            EXPECT_EQ(measure.GetLineStartIndex(line), reference.view.GetLineStartIndex(line));
            EXPECT_EQ(measure.GetLineEndIndex(line), reference.view.GetLineEndIndex(line));
        }
        for (int index = 0; index < int(text.size()); ++index) {
            // Gravity moves a character only up or down, so left and right stay as the text view
            // gives them.
            RectF expected = reference.view.GetTextRect(index);
            expected.top += offset;
            expected.bottom += offset;
            EXPECT_TRUE(SameRectF(measure.GetTextRect(index), expected)) << index;
        }
    }
}

TEST(OrviTextMeasure, GravityMovesTheFirstCharacterByTheRoomLeftInTheBox) {
    // A box 80 taller than its text: bottom gravity moves the text down by 80, centre by 40.
    const struct {
        ObjectTextBox::GravityType gravity;
        float moved;
    } cases[] = {
        {ObjectTextBox::GRAVITY_TOP, 0},
        {ObjectTextBox::GRAVITY_CENTER, 40},
        {ObjectTextBox::GRAVITY_BOTTOM, 80},
    };
    // A tall box is used just to learn the text's height. Its width, text and font size match
    // those of the boxes below, so the lines break alike and textHeight + 80 leaves exactly 80
    // free.
    auto probe = MeasureBox(u"Ag\nAg", {0, 0, 300, 1000});
    const float textHeight = float(ReferenceLayout(probe.get()).view.GetHeight());
    ASSERT_GT(textHeight, 0);
    OrviTextMeasure measure;
    ASSERT_TRUE(measure.Construct());
    for (const auto& c : cases) {
        auto box = MeasureBox(u"Ag\nAg", {0, 0, 300, textHeight + 80}, 36, c.gravity);
        ReferenceLayout reference(box.get());
        ASSERT_TRUE(measure.SetObjectText(box.get()));
        const RectF plain = reference.view.GetTextRect(0);
        const RectF moved = measure.GetTextRect(0);
        // Both edges have to move by the same amount, or the character would change its height.
        EXPECT_FLOAT_EQ(moved.top - plain.top, c.moved) << c.gravity;
        EXPECT_FLOAT_EQ(moved.bottom - plain.bottom, c.moved) << c.gravity;
        EXPECT_EQ(moved.left, plain.left);
        EXPECT_EQ(moved.right, plain.right);
    }
}

TEST(OrviTextMeasure, AnswersOutsideTheTextStayNoneWhateverTheGravity) {
    // The offset goes only onto real answers: a caller still tells "no such line" and "no such
    // character" from a bottom-aligned box's answers.
    auto box = MeasureBox(u"ab\ncd", {0, 0, 300, 400}, 36, ObjectTextBox::GRAVITY_BOTTOM);
    OrviTextMeasure measure;
    ASSERT_TRUE(measure.Construct());
    ASSERT_TRUE(measure.SetObjectText(box.get()));
    ASSERT_EQ(measure.GetLineCount(), 2);
    // Makes sure that the gravity offset is large, so that an offset wrongly added to a "none"
    // answer would show.
    ASSERT_GT(measure.GetLinePosition(0).y, 100);
    for (int line : {-1, 2, 3, kIntMax, kIntMin})
        EXPECT_TRUE(SamePoint(measure.GetLinePosition(line), PointF{-1, -1})) << line;
    // "ab\ncd" has 5 units, so 4 is the last valid index and 5 the first one past the end.
    for (int index : {-1, 5, 6, kIntMax, kIntMin})
        EXPECT_TRUE(IsZeroRect(measure.GetTextRect(index))) << index;
    EXPECT_FALSE(IsZeroRect(measure.GetTextRect(4)));
}

TEST(OrviTextMeasure, AFailedSetObjectTextLeavesNoMeasurementOfThePreviousObject) {
    auto tall = MeasureBox(u"one\ntwo\nthree", {0, 0, 300, 500}, 36, ObjectTextBox::GRAVITY_BOTTOM);
    OrviTextMeasure measure;
    ASSERT_TRUE(measure.Construct());
    // What the helper answers after a failed SetObjectText. The line position is (-1, -1), as for
    // a missing line, and not the (0, 0) given before Construct.
    auto expectEmpty = [&measure](const char* what) {
        EXPECT_EQ(measure.GetHeight(), 0) << what;
        EXPECT_EQ(measure.GetMinimumHeight(), 0) << what;
        EXPECT_EQ(measure.GetLineCount(), 0) << what;
        EXPECT_TRUE(IsZeroRect(measure.GetTextRect(0))) << what;
        EXPECT_TRUE(SamePoint(measure.GetLinePosition(0), PointF{-1, -1})) << what;
    };

    ASSERT_TRUE(measure.SetObjectText(tall.get()));
    ASSERT_EQ(measure.GetHeight(), 500);
    Error::SetError(0);
    EXPECT_FALSE(measure.SetObjectText(nullptr));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    expectEmpty("no object");

    // Running out of memory at each step of a layout: every failure leaves nothing measured.
    int failures = 0;
    // Fails one allocation after another, as in the Construct test. Each round first measures the
    // tall box again, so anything left of it would show as three lines or a height of 500.
    for (size_t n = 1;; ++n) {
        ASSERT_LT(n, 5000u);
        ASSERT_TRUE(measure.SetObjectText(tall.get()));
        bool result = false;
        bool failed = false;
        // Built before the failure is armed, so that only allocations made by SetObjectText are
        // counted.
        auto other = MeasureBox(u"short", {0, 0, 300, 200});
        {
            kavel_test::FailAllocationNumber fail(n);
            result = measure.SetObjectText(other.get());
            failed = fail.Failed();
        }
        if (!failed) {
            ASSERT_TRUE(result);
            EXPECT_EQ(measure.GetHeight(), 200);
            EXPECT_EQ(measure.GetLineCount(), 1);
            break;
        }
        // A failed allocation need not make the whole call fail, so only rounds that returned
        // false are held to the empty answers.
        if (!result) {
            ++failures;
            expectEmpty("no memory");
        }
    }
    // At least one round must have failed, or expectEmpty was never tried on a lack of memory.
    EXPECT_GT(failures, 0);
}

TEST(OrviTextMeasure, HostileBoxesAreAnsweredWithoutACrash) {
    OrviTextMeasure measure;
    ASSERT_TRUE(measure.Construct());
    const RectF rects[] = {
        {0, 0, 0, 0},
        {100, 100, 0, 0},
        {0, 0, -500, -500},
        {0, 0, 1e30f, 1e30f},
        {-1e30f, -1e30f, 1e30f, 1e30f},
        {0, 0, kInf, kInf},
        {0, 0, kNaN, kNaN},
        {kNaN, kNaN, kNaN, kNaN},
        {-kInf, 0, kInf, 100},
        {0, -kInf, 300, kInf},
    };
    for (const RectF& r : rects) {
        SCOPED_TRACE(testing::Message()
                     << r.left << "," << r.top << "," << r.right << "," << r.bottom);
        for (auto gravity : {ObjectTextBox::GRAVITY_TOP, ObjectTextBox::GRAVITY_CENTER,
                             ObjectTextBox::GRAVITY_BOTTOM}) {
            auto box = MeasureBox(u"hello world\nagain", r, 36, gravity);
            // The result is not checked, since either answer is fine for such boxes; the queries
            // have to hold up in both cases.
            measure.SetObjectText(box.get());
            const int lines = measure.GetLineCount();
            EXPECT_GE(lines, 0);
            EXPECT_GE(measure.GetMinimumHeight(), 0);
            (void)measure.GetHeight();
            // Runs from one before the first line to one past the last.
            for (int line = -1; line <= lines; ++line) {
                const PointF p = measure.GetLinePosition(line);
                // Gravity is added to vertical values, where an infinite or NaN box height could
                // turn the sum into NaN.
                EXPECT_FALSE(std::isnan(p.y)) << line;
            }
            // The text has 11 + 1 + 5 = 17 units, so this covers every index and also -1, 17 and
            // 18.
            for (int index = -1; index <= 18; ++index) {
                const RectF c = measure.GetTextRect(index);
                EXPECT_FALSE(std::isnan(c.top) || std::isnan(c.bottom)) << index;
            }
        }
    }

    // 10,000 spans over a text of 65,535 units, measured at a narrow and a wide box.
    std::u16string text(65535, u'x');
    // Breaks the text into words of 7 letters. Every eighth unit is a space, except that each
    // tenth of these (7, 87, 167 and so on) is a newline.
    for (size_t i = 7; i < text.size(); i += 8) text[i] = (i % 80 == 7) ? u'\n' : u' ';
    constexpr int kSpans = 10000;
    // Given its full size at once, because the list below takes the addresses of the elements, and
    // growing the vector would move them.
    std::vector<ObjectTextBox::TextSpanInfo> spans(kSpans + 1);
    Orvi::List spanList;
    ASSERT_TRUE(spanList.Construct());
    auto family = kavel_test::Str(text_test::kSans);
    spans[0].type = ObjectTextBox::SPAN_TYPE_FONT_NAME;
    spans[0].start = 0;
    spans[0].end = 65535;
    spans[0].value.name = family.get();
    for (int i = 1; i <= kSpans; ++i) {
        spans[size_t(i)].type = ObjectTextBox::SPAN_TYPE_FONT_SIZE;
        // Span i covers 4 units and leaves a gap of 2 before the next one. The last is 60000 to
        // 60004, still within 16 bits.
        spans[size_t(i)].start = uint16_t(i * 6);
        spans[size_t(i)].end = uint16_t(i * 6 + 4);
        spans[size_t(i)].value.size = float(8 + i % 30);
    }
    for (auto& span : spans) ASSERT_TRUE(spanList.Add(&span));
    Orvi::String content;
    ASSERT_TRUE(content.Construct(kavel_test::U(text.c_str()), int(text.size())));
    auto box = std::make_unique<ObjectTextBox>();
    ASSERT_TRUE(box->Construct(&content, &spanList));
    // Every span is kept as its own entry: the font name and the 10,000 sizes.
    ASSERT_EQ(box->GetSpans()->GetCount(), kSpans + 1);
    ASSERT_TRUE(box->SetMargin(0, 0, 0, 0));
    ASSERT_TRUE(box->SetRect(RectF{0, 0, 120, 300}, false));
    ASSERT_TRUE(box->SetGravity(ObjectTextBox::GRAVITY_CENTER));
    ASSERT_TRUE(measure.SetObjectText(box.get()));
    const int lines = measure.GetLineCount();
    // The text has 820 newlines, which alone make 821 lines, so more than 1000 shows that the
    // narrow box also wraps lines.
    EXPECT_GT(lines, 1000);
    EXPECT_GT(measure.GetMinimumHeight(), measure.GetHeight());
    EXPECT_EQ(measure.GetLineEndIndex(lines - 1), 65534);
    EXPECT_FALSE(IsZeroRect(measure.GetTextRect(65534)));
    EXPECT_TRUE(IsZeroRect(measure.GetTextRect(65535)));
    ASSERT_TRUE(box->SetRect(RectF{0, 0, 5000, 300}, false));
    ASSERT_TRUE(measure.SetObjectText(box.get()));
    // At 5000 wide instead of 120, far fewer lines have to wrap.
    EXPECT_LT(measure.GetLineCount(), lines);
}

}  // namespace
