/*
 * Checks text layout and drawing through a chain of calls: construct the drawing object, bind a
 * text box, bind a target bitmap if pixels are wanted, measure, then query the results or render
 * with Update. The order matters, because measuring fails before construction and while no box is
 * bound. Queries read tables left by the last measurement, so a change to the box shows only after
 * measuring again. The box stays owned by the test, which may destroy it while the tables are
 * still being read. The cases cover neutral answers, index bounds, numeric limits and pixel
 * output.
 */
#include "Text/TextDrawing/TextDrawing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Text/ICUEngine/ICUEngineSwitch.h"
#include "kavel_test/LogCapture.h"
#include "kavel_test/Text.h"
#include "orvi/Bitmap.h"
#include "orvi/Error.h"
#include "orvi/List.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/String.h"

namespace {

using Orvi::ObjectTextBox;
using Orvi::TextDrawing;

// A box over UTF-16 text (up to 65,535 units), without margins, 300 wide.
std::unique_ptr<ObjectTextBox> DrawingBox(const std::u16string& text, float width = 300) {
    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros return without a value and so
    // do not compile in a function that returns one. After a failed step the box is still
    // returned, so later failures in the calling test may only be consequences.
    auto box = std::make_unique<ObjectTextBox>();
    Orvi::String s;
    EXPECT_TRUE(s.Construct(kavel_test::U(text.c_str()), int(text.size())));
    EXPECT_TRUE(box->Construct(&s));
    EXPECT_TRUE(box->SetMargin(0, 0, 0, 0));
    EXPECT_TRUE(box->SetRect(Orvi::RectF{0, 0, width, 500}, false));
    return box;
}

TEST(TextDrawing, ConstructsOnceAndNotWithoutIcu) {
    TextDrawing drawing;
    // Without a body every query answers neutrally.
    EXPECT_FALSE(drawing.Measure(100, false));
    EXPECT_FALSE(drawing.SetObjectText(nullptr));
    EXPECT_EQ(drawing.GetLineCount(), 0);
    EXPECT_EQ(drawing.GetHeight(), 0);
    EXPECT_EQ(drawing.GetLinePosition(0).x, 0);
    EXPECT_EQ(drawing.GetLayout(), nullptr);
    {
        // ICU's tables emptied, as where ICU is missing.
        Orvi::ICUTablesEmptiedForTest withoutIcu;
        // The log line and the failed construction must both be checked inside this scope. Once it
        // closes, the same drawing object constructs successfully, so a failed attempt must leave
        // it reusable.
        kavel_test::LogCapture log;
        EXPECT_FALSE(drawing.Construct());
        EXPECT_TRUE(log.Has("Engine Failed to create bidiHandle"));
        EXPECT_EQ(drawing.GetLayout(), nullptr);
    }
    ASSERT_TRUE(drawing.Construct());
    // A second call is refused with an error code but does no harm: the layout from the first call
    // is still there.
    EXPECT_FALSE(drawing.Construct());
    EXPECT_EQ(Orvi::Error::GetError(), Orvi::Error::E_ALREADY_INIT);
    EXPECT_NE(drawing.GetLayout(), nullptr);
}

TEST(TextDrawing, MeasureLaysOutTheBoundBox) {
    TextDrawing drawing;
    ASSERT_TRUE(drawing.Construct());
    EXPECT_FALSE(drawing.Measure(300, false));  // no box
    ObjectTextBox empty;
    ASSERT_TRUE(empty.Construct());
    ASSERT_TRUE(drawing.SetObjectText(&empty));
    // Empty text is a success with zero lines, unlike the missing box above, which is a failure.
    EXPECT_TRUE(drawing.Measure(300, false));
    EXPECT_EQ(drawing.GetTextLength(), 0);
    EXPECT_EQ(drawing.GetLineCount(), 0);

    auto box = DrawingBox(u"\t \na\tb");
    ASSERT_TRUE(drawing.SetObjectText(box.get()));
    ASSERT_TRUE(drawing.Measure(300, false));
    ASSERT_EQ(drawing.GetTextLength(), 6);
    ASSERT_EQ(drawing.GetLineCount(), 2);
    EXPECT_EQ(drawing.GetLineStartIndex(1), 2);
    EXPECT_EQ(drawing.GetLineEndIndex(1), 5);
    const auto& m = drawing.GetLayout()->measure;
    // A tab is as wide as four spaces here, while the line feed has no width. That is why 'a' at
    // index 3 still starts at left 0 although it is the second unit of its line.
    EXPECT_FLOAT_EQ(m[0].width, 4 * m[1].width);
    EXPECT_GT(m[1].width, 0);
    EXPECT_EQ(m[2].width, 0);
    EXPECT_FLOAT_EQ(drawing.GetTextRect(3).left, 0);
    EXPECT_FLOAT_EQ(drawing.GetTextRect(3).top, 36 * 1.3f);
    // The sum is 93.6, so the integer height must not be truncated to 93, which would cut off the
    // last line.
    EXPECT_EQ(drawing.GetHeight(), 94);  // two lines of 46.8
    // Out of range.
    EXPECT_EQ(drawing.GetLinePosition(2).x, -1);
    EXPECT_EQ(drawing.GetLinePosition(-1).y, -1);
    // Positions report -1 when out of range, but indices and rectangles report 0. An index of 0 is
    // also a valid answer for the first line, so callers must check the line count themselves.
    EXPECT_EQ(drawing.GetLineStartIndex(2), 0);
    EXPECT_EQ(drawing.GetLineEndIndex(-1), 0);
    EXPECT_EQ(drawing.GetTextRect(6).right, 0);
    EXPECT_EQ(drawing.GetTextRect(-1).right, 0);

    // The default family draws every unit when asked.
    ASSERT_TRUE(drawing.Measure(300, true));
    EXPECT_EQ(drawing.GetLineCount(), 2);
    // Unbound again: nothing to lay out, and the old tables are gone.
    ASSERT_TRUE(drawing.SetObjectText(nullptr));
    EXPECT_FALSE(drawing.Measure(300, false));
    EXPECT_EQ(drawing.GetLineCount(), 0);
    EXPECT_EQ(drawing.GetTextLength(), 0);
}

TEST(TextDrawing, TablesOutliveEditsOfTheBox) {
    auto box = DrawingBox(u"one two");
    ObjectTextBox::TextSpanInfo span;
    span.type = ObjectTextBox::SPAN_TYPE_FONT_NAME;
    span.start = 0;
    span.end = 7;
    auto name = kavel_test::Str("DejaVu Sans Mono");
    // The span holds a plain pointer, so the string is kept in a named variable that lives until
    // the span has been appended.
    span.value.name = name.get();
    ASSERT_TRUE(box->AppendSpan(&span));
    TextDrawing drawing;
    ASSERT_TRUE(drawing.Construct());
    ASSERT_TRUE(drawing.SetObjectText(box.get()));
    ASSERT_TRUE(drawing.Measure(300, false));
    // Taken before the box is altered and later compared exactly, since no new measurement runs in
    // between.
    const float width = drawing.GetTextRect(6).right;
    // The box frees its text and its span records; the tables read only their own copies.
    ASSERT_TRUE(box->SetSpan(nullptr));
    ASSERT_TRUE(box->SetText(kavel_test::Str("x").get()));
    // From here on the drawing is still bound to a box that no longer exists. Only queries on the
    // finished tables may follow, not another Measure.
    box.reset();
    const Orvi::TextLayoutResult* layout = drawing.GetLayout();
    EXPECT_EQ(layout->text, u"one two");
    ASSERT_EQ(layout->fontNames.size(), 1u);
    EXPECT_EQ(layout->fontNames[0], "DejaVu Sans Mono");
    EXPECT_EQ(drawing.GetTextRect(6).right, width);
    EXPECT_EQ(drawing.GetLineEndIndex(0), 6);
}

TEST(TextDrawing, AutoFitIsReportedNotWrittenToTheBox) {
    auto box = DrawingBox(u"WW", 10);
    ASSERT_TRUE(box->SetAutoFitOption(ObjectTextBox::AUTO_FIT_HORIZONTAL));
    TextDrawing drawing;
    ASSERT_TRUE(drawing.Construct());
    ASSERT_TRUE(drawing.SetObjectText(box.get()));
    ASSERT_TRUE(drawing.Measure(10, false));
    Orvi::RectF needed;
    ASSERT_TRUE(drawing.GetAutoFitRect(&needed));
    // The fitted right edge is that of the first W, and it is handed out only through this call.
    // The box itself keeps its width of 10.
    EXPECT_FLOAT_EQ(needed.right, drawing.GetTextRect(0).right);
    EXPECT_EQ(box->GetRect().right, 10);
    EXPECT_FALSE(box->IsChanged() && box->GetRect().right != 10);
    // Without auto-fit each W is clipped on a line of its own.
    ASSERT_TRUE(box->SetAutoFitOption(ObjectTextBox::AUTO_FIT_NONE));
    // The option is read from the box during measurement, so switching it off takes effect only
    // with this second call.
    ASSERT_TRUE(drawing.Measure(10, false));
    EXPECT_FALSE(drawing.GetAutoFitRect(&needed));
    EXPECT_EQ(drawing.GetLineCount(), 2);
}

TEST(TextDrawing, HeightsBeyondIntSaturate) {
    auto box = DrawingBox(u"a\nb\nc");
    ObjectTextBox::TextParagraphInfo spacing;
    spacing.type = ObjectTextBox::PARAGRAPH_TYPE_LINE_SPACING;
    spacing.start = 0;
    spacing.end = 3;
    spacing.value.flag = ObjectTextBox::LINE_SPACING_PIXEL;
    // Still a finite float, but two such spacings add up to 6e38, beyond the float range.
    // Converting such a value to int is undefined in C++, so the height has to be clamped first.
    spacing.spacing = 3e38f;
    ASSERT_TRUE(box->AppendParagraph(&spacing));
    TextDrawing drawing;
    ASSERT_TRUE(drawing.Construct());
    ASSERT_TRUE(drawing.SetObjectText(box.get()));
    ASSERT_TRUE(drawing.Measure(300, false));
    EXPECT_EQ(drawing.GetLineCount(), 3);
    EXPECT_EQ(drawing.GetHeight(), std::numeric_limits<int>::max());
}

TEST(TextDrawing, LongTextsFromAPageFileLayOut) {
    // A page file may hold up to 65,535 units, beyond what editing allows.
    std::u16string text;
    while (text.size() < 65535) text += u"lorem \u05D0\u05D1\u05D2 ipsum\n";
    // The repeated piece is 16 units long, so the loop stops at 4096 * 16 = 65,536. Cutting one
    // unit drops the final line feed, and the text ends inside a line whose last index is 65,534.
    text.resize(65535);
    auto box = DrawingBox(text);
    TextDrawing drawing;
    ASSERT_TRUE(drawing.Construct());
    ASSERT_TRUE(drawing.SetObjectText(box.get()));
    ASSERT_TRUE(drawing.Measure(300, false));
    EXPECT_EQ(drawing.GetTextLength(), 65535);
    EXPECT_EQ(drawing.GetLineEndIndex(drawing.GetLineCount() - 1), 65534);
    EXPECT_GT(drawing.GetHeight(), 0);
}

TEST(TextDrawing, BitmapsOfOtherFormatsAreRefused) {
    TextDrawing drawing;
    ASSERT_TRUE(drawing.Construct());
    EXPECT_TRUE(drawing.SetBitmap(nullptr));
    std::vector<uint8_t> pixels(16 * 8 * 4);
    Orvi::Bitmap argb, narrow, gray;
    ASSERT_TRUE(argb.Construct(pixels.data(), 16, 8, 64, Orvi::Bitmap::FORMAT_ARGB32, true, false));
    // The format is accepted, but a row of 16 pixels needs 64 bytes and this one has 32. The
    // bitmap constructs anyway, so the refusal has to come from SetBitmap.
    ASSERT_TRUE(
        narrow.Construct(pixels.data(), 16, 8, 32, Orvi::Bitmap::FORMAT_ARGB32, true, false));
    ASSERT_TRUE(gray.Construct(pixels.data(), 16, 8, 16, Orvi::Bitmap::FORMAT_8BIT, true, false));
    ASSERT_TRUE(drawing.SetBitmap(&argb));
    ASSERT_NE(drawing.GetCanvasBitmap(), nullptr);
    // The canvas works directly on the caller's pixels, so the buffer must outlive the drawing
    // that goes into it.
    EXPECT_EQ(drawing.GetCanvasBitmap()->GetBuffer(), pixels.data());
    EXPECT_EQ(drawing.GetBitmapWidth(), 16);
    EXPECT_FALSE(drawing.SetBitmap(&narrow));
    EXPECT_FALSE(drawing.SetBitmap(&gray));
    // A refused bitmap also drops the one bound earlier, so nothing can be drawn into the old
    // target by mistake.
    EXPECT_EQ(drawing.GetCanvasBitmap(), nullptr);
    EXPECT_EQ(drawing.GetBitmapWidth(), 0);
}

// A part of the target drawn on its own holds the pixels of the same part of the whole target:
// the text is laid out and placed (centred here) for the whole.
TEST(TextDrawing, APartOfTheTargetGetsThePixelsOfThatPartOfTheWhole) {
    auto box = DrawingBox(u"Kavel notes\nsecond line of text\nthird", 120);
    ASSERT_TRUE(box->SetGravity(ObjectTextBox::GRAVITY_CENTER));
    constexpr int kW = 120, kH = 90;
    auto draw = [&](Orvi::Bitmap* bitmap, bool part, int left, int top) {
        TextDrawing drawing;
        EXPECT_TRUE(drawing.Construct());
        EXPECT_TRUE(part ? drawing.SetBitmapPart(bitmap, kW, kH, left, top)
                         : drawing.SetBitmap(bitmap));
        // Holds for parts too: a bitmap 60 wide still reports 120, the width that centring has to
        // use.
        EXPECT_EQ(drawing.GetBitmapWidth(), kW);
        EXPECT_TRUE(drawing.SetObjectText(box.get()));
        EXPECT_TRUE(drawing.Measure(kW, false));
        EXPECT_TRUE(drawing.Update(false));
    };
    std::vector<uint32_t> whole(kW * kH);
    Orvi::Bitmap all;
    ASSERT_TRUE(all.Construct(reinterpret_cast<uint8_t*>(whole.data()), kW, kH, kW * 4,
                              Orvi::Bitmap::FORMAT_ARGB32, true, false));
    draw(&all, false, 0, 0);
    int inked = 0;
    for (uint32_t p : whole) inked += (p >> 24) != 0;
    // Guards the comparisons below, which would also pass if nothing had been drawn at all.
    ASSERT_GT(inked, 50);
    const struct {
        int left, top, width, height;
    } parts[] = {
        {0, 0, 60, 45}, {60, 0, 60, 45}, {0, 45, 60, 45}, {31, 27, 53, 41}, {0, 0, kW, kH}};
    for (const auto& p : parts) {
        SCOPED_TRACE(std::to_string(p.left) + ", " + std::to_string(p.top));
        // Filled with a non-zero value so that background pixels count as well. If Update drew
        // only the glyphs, the leftover fill would differ from the whole image.
        std::vector<uint32_t> got(size_t(p.width) * p.height, 0x12345678u);
        Orvi::Bitmap bitmap;
        ASSERT_TRUE(bitmap.Construct(reinterpret_cast<uint8_t*>(got.data()), p.width, p.height,
                                     p.width * 4, Orvi::Bitmap::FORMAT_ARGB32, true, false));
        draw(&bitmap, true, p.left, p.top);
        // Each pixel is looked up in the whole image shifted by the part's origin. For the part at
        // 31, 27 its first pixel is compared with index 27 * 120 + 31 = 3271.
        int differ = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                differ +=
                    got[size_t(y) * p.width + x] != whole[size_t(y + p.top) * kW + x + p.left];
        EXPECT_EQ(differ, 0);
    }
    // A part that does not lie within the whole is refused.
    std::vector<uint32_t> pixels(60 * 45);
    Orvi::Bitmap bitmap;
    ASSERT_TRUE(bitmap.Construct(reinterpret_cast<uint8_t*>(pixels.data()), 60, 45, 240,
                                 Orvi::Bitmap::FORMAT_ARGB32, true, false));
    TextDrawing drawing;
    ASSERT_TRUE(drawing.Construct());
    // 61 + 60 = 121 exceeds the width by one pixel. The last call below ends exactly at 120 and
    // 90, which is allowed, and it succeeds despite the refusals before it.
    EXPECT_FALSE(drawing.SetBitmapPart(&bitmap, kW, kH, 61, 0));
    EXPECT_FALSE(drawing.SetBitmapPart(&bitmap, kW, kH, 0, -1));
    EXPECT_FALSE(drawing.SetBitmapPart(&bitmap, 50, kH, 0, 0));
    EXPECT_EQ(Orvi::Error::GetError(), Orvi::Error::E_INVALID_ARG);
    EXPECT_TRUE(drawing.SetBitmapPart(&bitmap, kW, kH, 60, 45));
}

}  // namespace
