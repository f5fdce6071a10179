/*
 * Tests TextView from its answers without an engine up to the pixels it draws. ViewTarget ties a
 * view to a bitmap over its own buffer; its Draw sets the text, measures and updates, after which
 * a test reads pixels or the layout held by the view's TextDrawing. ViewBox and the Add helpers
 * build the styled text, and a later span overrides an earlier one over the same range. Most
 * drawing tests compute the expected place from the layout and then look for ink there. The golden
 * tests at the end compare whole pictures. Pan, display value and link mode are set before Draw so
 * that they apply to it.
 */
#include "Text/TextView/TextView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Text/FontManager/FontManager.h"
#include "Text/ICUEngine/ICUEngineSwitch.h"
#include "Text/TextDrawing/TextDrawing.h"
#include "Text/TextDrawing/TextPaint.h"
#include "TextTestFonts.h"
#include "kavel_test/Golden.h"
#include "kavel_test/LogCapture.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/Bitmap.h"
#include "orvi/Error.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/String.h"

namespace {

using Orvi::ObjectTextBox;
using Orvi::TextView;

// Serves both as the file name of the link and as the font name in the span that Cjk adds, so the
// two have to stay the same.
constexpr const char* kViewCjk = "WenQuanYiMicroHei";

// The pinned faces, registered once with the process's font manager for the whole program.
void RegisterViewFonts() {
    // The folder is static as well as the result, because the registered links must remain while
    // any later test loads a face. The linking and the registration happen in the first call only.
    static const bool registered = [] {
        static kavel_test::TempDir dir;
        text_test::LinkPinnedFonts(dir.path());
        const std::string cjk = text_test::FcMatch("WenQuanYi Micro Hei");
        std::filesystem::create_symlink(cjk, dir.path() + "/" + kViewCjk + ".ttf");
        return Orvi::FontManager::GetInstance()->AppendFontPath(dir.path().c_str());
    }();
    ASSERT_TRUE(registered);
}

// Fills in the type and the range; the caller still has to set the value member that belongs to
// the type. The end is exclusive: 0 to 2 covers units 0 and 1. Both positions are cut to 16 bits,
// so the texts must stay below 65536 units.
ObjectTextBox::TextSpanInfo ViewSpan(int32_t type, int start, int end) {
    ObjectTextBox::TextSpanInfo span;
    span.type = type;
    span.start = uint16_t(start);
    span.end = uint16_t(end);
    return span;
}

// Colours are written as 0xAARRGGBB, so 0x80FF0000 is red at about half opacity and 0 is fully
// transparent. As in the other Add helpers, a failed ASSERT records the failure and leaves the
// helper only.
void AddColor(ObjectTextBox* box, int32_t type, int start, int end, uint32_t color) {
    auto span = ViewSpan(type, start, end);
    span.value.color = color;
    ASSERT_TRUE(box->AppendSpan(&span));
}

// Sizes are in pixels, and at the default spacing a row is 1.3 times its size high: size 20 gives
// rows of 26.
void AddSize(ObjectTextBox* box, int start, int end, float size) {
    auto span = ViewSpan(ObjectTextBox::SPAN_TYPE_FONT_SIZE, start, end);
    span.value.size = size;
    ASSERT_TRUE(box->AppendSpan(&span));
}

// For bold, italic and underline a value of 1 switches the style on.
void AddFlag(ObjectTextBox* box, int32_t type, int start, int end) {
    auto span = ViewSpan(type, start, end);
    span.value.number = 1;
    ASSERT_TRUE(box->AppendSpan(&span));
}

void AddFont(ObjectTextBox* box, int start, int end, const char* name) {
    auto span = ViewSpan(ObjectTextBox::SPAN_TYPE_FONT_NAME, start, end);
    auto s = kavel_test::Str(name);
    span.value.name = s.get();  // copied by AppendSpan
    ASSERT_TRUE(box->AppendSpan(&span));
}

// A box over the text in DejaVu Sans, without margins, width x 1000.
std::unique_ptr<ObjectTextBox> ViewBox(const std::u16string& text, float width) {
    auto box = std::make_unique<ObjectTextBox>();
    Orvi::String s;
    EXPECT_TRUE(s.Construct(kavel_test::U(text.c_str()), int(text.size())));
    EXPECT_TRUE(box->Construct(&s));
    EXPECT_TRUE(box->SetMargin(0, 0, 0, 0));
    // The height of 1000 is not what limits the drawing. Gravity and overflow are worked out
    // against the height of the target bitmap, which is why a box this tall still overflows a
    // target 100 high.
    EXPECT_TRUE(box->SetRect(Orvi::RectF{0, 0, width, 1000}, false));
    AddFont(box.get(), 0, int(text.size()), text_test::kSans);
    return box;
}

// A text view drawing into pixels of its own.
struct ViewTarget {
    // The buffer starts as 0xAB in every byte, so pixels that Update fails to clear show up as
    // ink. The fonts are registered before the view is constructed, ready for the first layout.
    ViewTarget(int w, int h) : width(w), height(h), pixels(size_t(w) * h * 4, 0xAB) {
        RegisterViewFonts();
        EXPECT_TRUE(
            bitmap.Construct(pixels.data(), w, h, w * 4, Orvi::Bitmap::FORMAT_ARGB32, true, false));
        EXPECT_TRUE(view.Construct());
        EXPECT_TRUE(view.SetBitmap(&bitmap));
    }
    // Needs a constructed view, since GetTextDrawing() is null without an engine.
    Orvi::TextDrawing& Drawing() { return *view.GetTextDrawing(); }
    // The three steps build on each other: Measure lays out the text just set, and Update draws
    // that layout. The first step that fails ends the chain and makes the result false.
    bool Draw(ObjectTextBox* box) {
        return view.SetObjectText(box) && view.Measure(width, false) && view.Update(false);
    }
    // Reads one pixel as 0xAARRGGBB. The coordinates are not checked, so they must lie inside the
    // target. In a target 300 wide, (10, 2) is pixel 610 and starts at byte 2440. memcpy avoids
    // reading the byte buffer through a pointer of another type.
    uint32_t At(int x, int y) const {
        uint32_t p = 0;
        std::memcpy(&p, pixels.data() + (size_t(y) * width + x) * 4, 4);
        return p;
    }
    static int Alpha(uint32_t p) { return int(p >> 24); }
    // The smallest rectangle around the pixels with alpha above `level` in the area;
    // right and bottom exclusive. Empty (left >= right) without any.
    Orvi::Rect Ink(int level = 0, Orvi::Rect area = {0, 0, 1 << 30, 1 << 30}) const {
        // The rectangle starts inside out, so the first pixel found sets all four sides. When none
        // is found, right stays -1, which is what the tests compare with.
        Orvi::Rect r{1 << 30, 1 << 30, -1, -1};
        // The area is clamped to the target, so the default area means the whole picture and
        // callers may pass rectangles that reach outside it.
        for (int y = std::max(area.top, 0); y < std::min(area.bottom, height); ++y)
            for (int x = std::max(area.left, 0); x < std::min(area.right, width); ++x)
                if (Alpha(At(x, y)) > level) {
                    r.left = std::min(r.left, x);
                    r.top = std::min(r.top, y);
                    // One past the pixel, which makes right exclusive: a single pixel at x = 0
                    // gives left 0 and right 1.
                    r.right = std::max(r.right, x + 1);
                    r.bottom = std::max(r.bottom, y + 1);
                }
        return r;
    }
    // Right is at least 1 as soon as one pixel counts and -1 otherwise, so its sign is enough. Any
    // alpha above 0 counts, faint edge pixels included.
    bool AnyInk(Orvi::Rect area) const { return Ink(0, area).right > 0; }
    kavel_test::Picture Picture() const {
        return kavel_test::PictureOf(pixels.data(), width, height, width * 4);
    }

    int width;
    int height;
    // The view draws into the bitmap, and the bitmap into these pixels. Members are destroyed in
    // reverse order of declaration, so neither outlives what it points to.
    std::vector<uint8_t> pixels;
    Orvi::Bitmap bitmap;
    TextView view;
};

// Accepts a range of opaque oranges instead of one exact colour. 0xFFF09020 passes with red 240,
// green 144 and blue 32; 0xFFFFD000 fails because its green is 208; a cleared pixel fails on its
// alpha.
bool IsMarkerOrange(uint32_t p) {
    const int a = int(p >> 24), r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF),
              b = int(p & 0xFF);
    return a == 255 && r > 180 && g > 100 && g < 200 && b < 60;
}

// ---- Text view without engine and its queries -------------------------------------------------

TEST(TextViewOps, WithoutEngineEveryQueryIsNeutral) {
    TextView view;
    EXPECT_EQ(view.GetTextDrawing(), nullptr);
    EXPECT_FALSE(view.SetObjectText(nullptr));
    EXPECT_FALSE(view.SetBitmap(nullptr));
    EXPECT_FALSE(view.Measure(100, false));
    EXPECT_FALSE(view.Update(false));
    EXPECT_EQ(view.GetLineCount(), 0);
    EXPECT_EQ(view.GetHeight(), 0);
    // Line -1 gives (0, 0) here, unlike a view with a layout, which answers (-1, -1).
    EXPECT_EQ(view.GetLinePosition(-1).x, 0);
    EXPECT_EQ(view.GetLinePosition(-1).y, 0);
    EXPECT_EQ(view.GetLineStartIndex(0), 0);
    EXPECT_EQ(view.GetLineEndIndex(0), 0);
    EXPECT_EQ(view.GetTextRect(0).right, 0);
    EXPECT_EQ(view.GetHintTextWidth(), 0);
    // The pan is dropped, not kept for a later Construct to pick up: the next line reads 0.
    view.SetPan(12);
    EXPECT_EQ(view.GetPan(), 0);
    EXPECT_FALSE(view.SetDisplayInfo(1080));
    EXPECT_FALSE(view.IsHyperTextViewEnabled());
    Orvi::Error::SetError(0);
    // The setter's outcome is checked through the error state, which is why the error is cleared
    // just before.
    view.SetHyperTextViewEnabled(true);
    EXPECT_EQ(Orvi::Error::GetError(), Orvi::Error::E_INVALID_STATE);
    EXPECT_FALSE(view.IsHyperTextViewEnabled());
}

TEST(TextViewOps, AFailedConstructLeavesAnInertView) {
    TextView view;
    {
        // The destructor gives the tables back even if the block is left early. Without that,
        // every later test in the process that constructs a view would fail.
        struct WithoutIcu {
            WithoutIcu() { Orvi::SetICUTablesEmptiedForTest(true); }
            ~WithoutIcu() { Orvi::SetICUTablesEmptiedForTest(false); }
        } withoutIcu;
        EXPECT_FALSE(view.Construct());
    }
    // A failed Construct leaves no half-built engine behind, so the queries below answer as on a
    // view that was never constructed.
    EXPECT_EQ(view.GetTextDrawing(), nullptr);
    auto box = ViewBox(u"abc", 300);
    EXPECT_FALSE(view.SetObjectText(box.get()));
    EXPECT_FALSE(view.Measure(300, false));
    EXPECT_EQ(view.GetLineCount(), 0);
    EXPECT_EQ(view.GetHeight(), 0);
    EXPECT_EQ(view.GetPan(), 0);
    // It may be constructed again once ICU is there, but only once.
    ASSERT_TRUE(view.Construct());
    // Only success uses up the one allowed Construct; a second one is refused and sets
    // E_ALREADY_INIT.
    EXPECT_FALSE(view.Construct());
    EXPECT_EQ(Orvi::Error::GetError(), Orvi::Error::E_ALREADY_INIT);
}

TEST(TextViewOps, QueriesAtAndPastTheEnds) {
    ViewTarget t(300, 100);
    auto box = ViewBox(u"ab\ncd", 300);
    ASSERT_TRUE(t.Draw(box.get()));
    ASSERT_EQ(t.view.GetLineCount(), 2);
    // The break belongs to the line it opens: units 0 and 1 form the first line, and the break at
    // 2 starts the second. Line ends are inclusive, so the second line ends at 4, the "d".
    EXPECT_EQ(t.view.GetLineStartIndex(1), 2);
    EXPECT_EQ(t.view.GetLineEndIndex(1), 4);
    struct LineCase {
        int line;
        float x, y;
        int start, end;
    };
    // Positions out of range answer (-1, -1), but start and end answer 0, which is also a real
    // index. A caller therefore cannot detect a bad line from the indices alone.
    const LineCase lines[] = {{-1, -1, -1, 0, 0},
                              {2, -1, -1, 0, 0},
                              {std::numeric_limits<int>::max(), -1, -1, 0, 0},
                              {std::numeric_limits<int>::min(), -1, -1, 0, 0}};
    for (const LineCase& c : lines) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(t.view.GetLinePosition(c.line).x, c.x);
        EXPECT_EQ(t.view.GetLinePosition(c.line).y, c.y);
        EXPECT_EQ(t.view.GetLineStartIndex(c.line), c.start);
        EXPECT_EQ(t.view.GetLineEndIndex(c.line), c.end);
    }
    // The text has 5 units, so 5 is the first index past the end. It gets the empty rectangle like
    // any other index out of range.
    for (int index : {5, 6, -1, std::numeric_limits<int>::max()}) {
        const Orvi::RectF r = t.view.GetTextRect(index);
        EXPECT_EQ(r.left, 0);
        EXPECT_EQ(r.top, 0);
        EXPECT_EQ(r.right, 0);
        EXPECT_EQ(r.bottom, 0);
    }
    // The last real index still has a rectangle, which puts the boundary exactly between 4 and 5.
    EXPECT_GT(t.view.GetTextRect(4).right, 0);
}

TEST(TextViewOps, PanAndDisplayRefuseValuesOutOfRange) {
    ViewTarget t(64, 64);
    Orvi::TextDrawing& d = t.Drawing();
    // Sets a known value first, so that the refused values below can be shown to leave it
    // untouched.
    ASSERT_TRUE(d.SetPan(12.5f));
    for (float bad :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
          -std::numeric_limits<float>::infinity()}) {
        EXPECT_FALSE(d.SetPan(bad));
        EXPECT_EQ(Orvi::Error::GetError(), Orvi::Error::E_INVALID_ARG);
    }
    EXPECT_EQ(t.view.GetPan(), 12.5f);
    // Negative pans are stored as they are; only values that are not finite are refused.
    t.view.SetPan(-3);
    EXPECT_EQ(t.view.GetPan(), -3);
    struct DisplayCase {
        int info;
        bool ok;
    };
    // The accepted range is 0 to 65535, both ends included. The accepted values come first in the
    // table, so the check after the loop can show that the last of them, 65535, survived all the
    // refusals.
    const DisplayCase cases[] = {{0, true},
                                 {1080, true},
                                 {65535, true},
                                 {-1, false},
                                 {65536, false},
                                 {39768216, false},
                                 {std::numeric_limits<int>::max(), false}};
    for (const DisplayCase& c : cases) {
        SCOPED_TRACE(c.info);
        EXPECT_EQ(t.view.SetDisplayInfo(c.info), c.ok);
        if (c.ok) {
            EXPECT_EQ(d.GetDisplayInfo(), c.info);
        }
    }
    EXPECT_EQ(d.GetDisplayInfo(), 65535);
    t.view.SetHyperTextViewEnabled(true);
    EXPECT_TRUE(t.view.IsHyperTextViewEnabled());
}

// ---- Drawing -------------------------------------------------------------------------------

TEST(TextViewDrawing, UpdateClearsAndNeedsATarget) {
    TextView view;
    ASSERT_TRUE(view.Construct());
    // A successful Construct is not enough to draw: Update also needs a bitmap.
    EXPECT_FALSE(view.Update(false));  // no bitmap
    ViewTarget t(40, 20);
    // An empty view without hint: only the clear.
    ASSERT_TRUE(t.view.Update(false));
    EXPECT_EQ(t.Ink().right, -1);
    // The buffer was filled with 0xAB, so a zero here proves that Update cleared it although there
    // was nothing to draw.
    EXPECT_EQ(t.At(0, 0), 0u);
    // Line breaks and tabs draw nothing, underlined or not.
    auto box = ViewBox(u"\t\n\t\n", 40);
    // The opaque colour makes any stray underline visible, and size 4 keeps the rows, about 5.2
    // high each, within the 20 pixels of the target.
    AddFlag(box.get(), ObjectTextBox::SPAN_TYPE_UNDERLINE, 0, 4);
    AddColor(box.get(), ObjectTextBox::SPAN_TYPE_FOREGROUND_COLOR, 0, 4, 0xFF000000);
    AddSize(box.get(), 0, 4, 4);
    ASSERT_TRUE(t.Draw(box.get()));
    EXPECT_EQ(t.Ink().right, -1);
}

struct HintCase {
    const char* name;
    int alignment;
    int gravity;
};

TEST(TextViewDrawing, HintTextSitsOnItsBaseline) {
    // Alignment is tried with the hint at the top and gravity with it at the left. The hint has no
    // justified form, so ALIGN_BOTH is expected to centre it.
    const HintCase cases[] = {
        {"left", ObjectTextBox::ALIGN_LEFT, ObjectTextBox::GRAVITY_TOP},
        {"justified centres", ObjectTextBox::ALIGN_BOTH, ObjectTextBox::GRAVITY_TOP},
        {"centre", ObjectTextBox::ALIGN_CENTER, ObjectTextBox::GRAVITY_TOP},
        {"right", ObjectTextBox::ALIGN_RIGHT, ObjectTextBox::GRAVITY_TOP},
        {"bottom", ObjectTextBox::ALIGN_LEFT, ObjectTextBox::GRAVITY_BOTTOM},
    };
    for (const HintCase& c : cases) {
        SCOPED_TRACE(c.name);
        ViewTarget t(240, 60);
        ObjectTextBox box;
        // The box gets no text, which is what lets its hint show.
        ASSERT_TRUE(box.Construct());
        // The margins are left 10, top 5, right 10 and bottom 4. They lead to the numbers below:
        // the top baseline 25 is 5 plus the hint size of 20, and the bottom one is 60 - 4 = 56.
        ASSERT_TRUE(box.SetMargin(10, 5, 10, 4));
        ASSERT_TRUE(box.SetRect(Orvi::RectF{0, 0, 240, 60}, false));
        ASSERT_TRUE(box.SetHintText(kavel_test::Str("TITLE").get()));
        ASSERT_TRUE(box.SetHintTextFontSize(20));
        ASSERT_TRUE(box.SetHintTextColor(0xFF000000));
        ASSERT_TRUE(box.SetHintTextEnabled(true));
        ASSERT_TRUE(box.SetFont(kavel_test::Str(text_test::kSans).get()));
        ASSERT_TRUE(box.SetTextLineSpacingInfo(ObjectTextBox::LINE_SPACING_PERCENT, 1.3f));
        ASSERT_TRUE(box.SetTextAlignment(ObjectTextBox::AlignType(c.alignment)));
        ASSERT_TRUE(box.SetGravity(ObjectTextBox::GravityType(c.gravity)));
        t.view.SetPan(17);  // the hint ignores the pan
        ASSERT_TRUE(t.Draw(&box));
        // The level of 40 skips faint antialiased fringes, which would otherwise push the measured
        // edge past the baseline.
        const Orvi::Rect ink = t.Ink(40);
        // Capitals with flat feet: their ink ends on the baseline.
        const int baseline = c.gravity == ObjectTextBox::GRAVITY_BOTTOM ? 60 - 4 : 25;
        EXPECT_EQ(ink.bottom, baseline);
        EXPECT_NEAR(ink.bottom - ink.top, 15, 1);  // the cap height of 20 px DejaVu Sans
        const float w = t.view.GetHintTextWidth();
        text_test::ReferenceFace sans("DejaVu Sans");
        // Adds up the separate advances of the letters from the reference face, so the width is
        // checked against a measurement made outside the engine.
        float expected = 0;
        for (char32_t ch : std::u32string(U"TITLE")) expected += sans.Advance(ch, 20);
        EXPECT_NEAR(w, expected, 1);  // shaped, perhaps kerned
        // The free width is 240 less both margins, 220. For a hint 60 wide, left alignment starts
        // at 10, right at 170 and centring at 90.
        const float left = c.alignment == ObjectTextBox::ALIGN_LEFT    ? 10
                           : c.alignment == ObjectTextBox::ALIGN_RIGHT ? 240 - 10 - w
                                                                       : 10 + (220 - w) / 2;
        // The tolerance leaves room for the blank strip at the left of the first letter and for
        // antialiasing.
        EXPECT_NEAR(ink.left, left, 2);
        EXPECT_LE(ink.right, left + w + 1);
        // Off: nothing, and no width.
        ASSERT_TRUE(box.SetHintTextEnabled(false));
        ASSERT_TRUE(t.Draw(&box));
        EXPECT_EQ(t.Ink().right, -1);
        EXPECT_EQ(t.view.GetHintTextWidth(), 0);
    }
}

TEST(TextViewDrawing, GravityMovesTheText) {
    // Rows are 1.3 times the font size high, so this size leaves 100 - 40 = 60 pixels free.
    // Centring uses half of that and bottom gravity all of it.
    const float size = 40.0f / 1.3f;  // one line 40 high
    std::vector<uint8_t> pictures[3];
    for (int gravity = 0; gravity < 3; ++gravity) {
        ViewTarget t(200, 100);
        auto box = ViewBox(u"Hxg", 200);
        AddSize(box.get(), 0, 3, size);
        ASSERT_TRUE(box->SetGravity(ObjectTextBox::GravityType(gravity)));
        ASSERT_TRUE(t.Draw(box.get()));
        ASSERT_NEAR(t.Drawing().GetLayout()->height, 40, 0.01);
        pictures[gravity] = t.pixels;
    }
    // Gravity 1 moves every row down by 30, gravity 2 by 60.
    const size_t row = 200 * 4;
    for (int gravity = 1; gravity < 3; ++gravity) {
        const size_t shift = size_t(30 * gravity) * row;
        int differ = 0;
        // Compares each byte of the top picture with the one `shift` bytes further on in the moved
        // picture, that is, the same column 30 or 60 rows lower. Differences of up to 8 are
        // allowed for antialiasing.
        for (size_t i = 0; i + shift < pictures[0].size(); ++i)
            differ += std::abs(int(pictures[0][i]) - int(pictures[gravity][i + shift])) > 8;
        EXPECT_EQ(differ, 0) << gravity;
        // Two blank pictures would pass the comparison above, so the pictures also have to differ
        // when they are not shifted.
        EXPECT_NE(pictures[0], pictures[gravity]);
    }
}

TEST(TextViewDrawing, ATranslucentBackgroundHasOneAlphaAlongItsRun) {
    ViewTarget t(300, 60);
    auto box = ViewBox(u"acs", 300);
    AddColor(box.get(), ObjectTextBox::SPAN_TYPE_BACKGROUND_COLOR, 0, 2, 0x80FF0000);
    ASSERT_TRUE(t.Draw(box.get()));
    const auto* layout = t.Drawing().GetLayout();
    // Sample above the lowercase letters' ink.
    const int y = int(layout->measure[0].rect.top) + 3;
    // The centre column of a unit's cell, far from the cell edges, where neighbouring backgrounds
    // meet.
    auto mid = [&](int i) {
        const Orvi::RectF& r = layout->measure[size_t(i)].rect;
        return int((r.left + r.right) / 2);
    };
    const uint32_t first = t.At(mid(0), y), second = t.At(mid(1), y);
    // A background painted twice would be denser: alpha 128 over 128 comes to about 192. One unit
    // of difference is allowed for rounding.
    EXPECT_NEAR(ViewTarget::Alpha(first), 0x80, 1);
    EXPECT_EQ(first, second);
    // The span ends before unit 2, so its cell keeps the cleared value.
    EXPECT_EQ(t.At(mid(2), y), 0u);
}

TEST(TextViewDrawing, InkOfEachClusterLiesInItsBounds) {
    // Each unit drawn alone (the others transparent) over the same layout.
    const std::u16string text = u"Ab fj\u00E9e\u0301 \u05E9(1)";
    // Bit 0 turns on bold and bit 1 italic, so the values 0 to 3 cover plain, bold, italic and
    // both.
    for (uint8_t style : {uint8_t(0), uint8_t(1), uint8_t(2), uint8_t(3)}) {
        for (int gravity : {0, 1}) {
            for (float pan : {0.0f, 9.0f}) {
                auto box = ViewBox(text, 400);
                // The range to 20 reaches past the 13 units of the text, so it covers all of them
                // without depending on the exact length.
                if (style & 1) AddFlag(box.get(), ObjectTextBox::SPAN_TYPE_BOLD, 0, 20);
                if (style & 2) AddFlag(box.get(), ObjectTextBox::SPAN_TYPE_ITALIC, 0, 20);
                ASSERT_TRUE(box->SetGravity(ObjectTextBox::GravityType(gravity)));
                const int n = int(text.size());
                for (int i = 0; i < n; ++i) {
                    SCOPED_TRACE(testing::Message() << "style " << int(style) << " gravity "
                                                    << gravity << " pan " << pan << " unit " << i);
                    // A fresh target for each unit keeps the ink of the previous one out of the
                    // picture.
                    ViewTarget t(400, 100);
                    // The box is reused, so its spans pile up. This one hides the whole text
                    // again, including the unit shown in the last round, and the next span brings
                    // back unit i alone. The order of the two calls matters.
                    AddColor(box.get(), ObjectTextBox::SPAN_TYPE_FOREGROUND_COLOR, 0, n, 0);
                    AddColor(box.get(), ObjectTextBox::SPAN_TYPE_FOREGROUND_COLOR, i, i + 1,
                             0xFF000000);
                    t.view.SetPan(pan);
                    ASSERT_TRUE(t.Draw(box.get()));
                    const auto& m = t.Drawing().GetLayout()->measure[size_t(i)];
                    // The bounds are in layout coordinates, so they are moved the way drawing
                    // moves the text: down by half the free height for gravity 1, then up by the
                    // pan.
                    const float dy =
                        (gravity == 1 ? (100 - t.Drawing().GetLayout()->height) / 2 : 0) - pan;
                    const Orvi::Rect ink = t.Ink();
                    // Units without ink of their own have nothing to check, for example the
                    // spaces.
                    if (ink.right < 0) continue;
                    // The pixels touched lie within the bounds grown by one pixel.
                    EXPECT_GE(ink.left, std::floor(m.bounds.left - 1));
                    EXPECT_LE(ink.right, std::ceil(m.bounds.right + 1));
                    EXPECT_GE(ink.top, std::floor(m.bounds.top + dy - 1));
                    EXPECT_LE(ink.bottom, std::ceil(m.bounds.bottom + dy + 1));
                }
            }
        }
    }
}

TEST(TextViewDrawing, HyperTextTakesItsColourOnlyWhileShown) {
    for (bool shown : {false, true}) {
        SCOPED_TRACE(shown);
        ViewTarget t(300, 60);
        auto box = ViewBox(u"www", 300);
        // The text has a colour of its own, so the test can tell whether the link colour replaced
        // it or was left out.
        AddColor(box.get(), ObjectTextBox::SPAN_TYPE_FOREGROUND_COLOR, 0, 3, 0xFFFF0000);
        auto link = ViewSpan(ObjectTextBox::SPAN_TYPE_HYPER_TEXT, 0, 3);
        link.value.number = ObjectTextBox::HYPER_TEXT_URL;
        ASSERT_TRUE(box->AppendSpan(&link));
        t.view.SetHyperTextViewEnabled(shown);
        ASSERT_TRUE(t.Draw(box.get()));
        const auto& m = t.Drawing().GetLayout()->measure;
        int red = 0, blue = 0, below = 0;
        for (int y = 0; y < t.height; ++y)
            for (int x = 0; x < t.width; ++x) {
                const uint32_t p = t.At(x, y);
                // Only fully opaque pixels are compared, because antialiased edge pixels carry
                // partial coverage and would not match a colour exactly.
                if (ViewTarget::Alpha(p) != 255) continue;
                red += p == 0xFFFF0000;
                blue += p == 0xFF0054FF;
                // y of a measured unit is its baseline, so this counts opaque pixels in the rows
                // under it.
                below += y > m[0].y;
            }
        // Both directions are checked: with links shown no pure red may remain, and with links
        // hidden no link blue may appear.
        EXPECT_EQ(red > 0, !shown);
        EXPECT_EQ(blue > 0, shown);
        // "w" has no ink below the baseline: only an underline has.
        EXPECT_EQ(below > 0, shown);
    }
}

// "M" lines 26 high (size 20), 5 to a line of a 100-wide box; the target 100 high.
std::unique_ptr<ObjectTextBox> OverflowBox(int ellipsis, std::u16string text = u"") {
    // Forty units at five to a line make 8 rows, or 208 pixels, about twice the height of the
    // target.
    if (text.empty()) text = std::u16string(40, u'M');
    auto box = ViewBox(text, 100);
    AddSize(box.get(), 0, int(text.size()), 20);
    EXPECT_TRUE(box->SetEllipsisType(ObjectTextBox::EllipsisType(ellipsis)));
    EXPECT_TRUE(box->SetGravity(ObjectTextBox::GRAVITY_CENTER));  // overflow ignores it
    return box;
}

TEST(TextViewDrawing, OverflowEndsInDots) {
    ViewTarget t(100, 100);
    auto box = OverflowBox(ObjectTextBox::ELLIPSIS_DOTS);
    ASSERT_TRUE(t.Draw(box.get()));
    const auto& r = *t.Drawing().GetLayout();
    ASSERT_GT(r.height, 200);
    // With five units to a row, the fourth row starts at unit 15. The rows begin at 0, 26, 52 and
    // 78, which gives the areas checked at the end of the test.
    ASSERT_EQ(t.view.GetLineStartIndex(3), 15);
    // The fourth line's bottom (104) passes the target: the dots replace the end of the third
    // line where three dots still fit.
    float dot = 0;
    uint32_t glyph = 0;
    dot = Orvi::CharacterAdvance(*r.faces[0], U'.', 20, &glyph);
    // Starts at 14, the last unit of the third row, and walks left until three dots fit after the
    // unit's right edge. With cells 17 wide and dots 6 wide, unit 14 gives 85 + 18 = 103, too far,
    // and unit 13 gives 68 + 18 = 86, so the result is 13.
    int position = 14;
    while (100 < 3 * dot + r.measure[size_t(position)].rect.right) --position;
    ASSERT_GE(position, 12);
    // The dots start at this unit's own x, so the unit itself is replaced too, not only those
    // after it.
    const auto& at = r.measure[size_t(position)];
    // Nothing from the dots' cell on: no tall ink, only the dots at the baseline.
    const Orvi::Rect cell{int(at.rect.left) + 1, int(at.rect.top), 100, int(at.rect.bottom)};
    const Orvi::Rect ink = t.Ink(0, cell);
    ASSERT_GT(ink.right, 0);
    // Dots stay within about 4 pixels above the baseline; a remaining "M" would reach much higher.
    EXPECT_GE(ink.top, int(at.y) - 4);
    EXPECT_LE(ink.right, int(at.x + 3 * dot) + 1);
    // From the first dot to the third there are two dot advances, so narrower ink would mean that
    // fewer than three were drawn.
    EXPECT_GE(ink.right - ink.left, int(2 * dot));
    // The fourth line is not drawn.
    EXPECT_FALSE(t.AnyInk(Orvi::Rect{0, 79, 100, 100}));
    // The characters before are, from the top (gravity is not applied).
    EXPECT_TRUE(t.AnyInk(Orvi::Rect{0, 0, 100, 26}));
}

TEST(TextViewDrawing, TheEllipsisLandsOnAClusterStart) {
    // The third line ends in two decomposed "é"; neither fits three dots after it, so the dots
    // fall back three units, onto the first "é"'s accent, and from there onto its base.
    const std::u16string text = u"MMMMMMMMMMMMMMe\u0301e\u0301MMMMMMMMMMMMMMM";
    ViewTarget t(100, 100);
    auto box = OverflowBox(ObjectTextBox::ELLIPSIS_DOTS, text);
    ASSERT_TRUE(t.Draw(box.get()));
    const auto& r = *t.Drawing().GetLayout();
    // The third row holds units 10 to 17: four Ms, then a base and its accent at 14 and 15 and
    // again at 16 and 17.
    ASSERT_EQ(t.view.GetLineStartIndex(2), 10);
    ASSERT_EQ(t.view.GetLineStartIndex(3), 18);
    // An accent without glyphs of its own cannot be the place where the dots begin, because its
    // mark is drawn together with the base before it.
    ASSERT_EQ(r.unitGlyphs[15].count, 0u);  // the accents ride on their bases
    ASSERT_EQ(r.unitGlyphs[17].count, 0u);
    const auto& base = r.measure[14];
    // Drawn from the first base on: the dots alone, low on the line; the "é"s are not drawn.
    const Orvi::Rect cell{int(base.rect.left) + 1, int(base.rect.top), 100, int(base.y) - 4};
    EXPECT_FALSE(t.AnyInk(cell));
    EXPECT_TRUE(t.AnyInk(Orvi::Rect{int(base.rect.left), int(base.y) - 4, 100, int(base.y) + 1}));
    // The Ms before it are.
    EXPECT_TRUE(t.AnyInk(Orvi::Rect{0, int(base.rect.top), int(base.rect.left), int(base.y)}));
}

struct MarkerCase {
    const char* name;
    int ellipsis;
    float pan;
    bool upper, lower;
};

TEST(TextViewDrawing, OverflowMarkersOrCut) {
    // The text is 234 high in a target of 100, so 134 pixels can be scrolled. At pan 0 nothing is
    // hidden above, at 30 text is hidden on both sides, and at 140 nothing remains below.
    const MarkerCase cases[] = {
        {"markers at the top", ObjectTextBox::ELLIPSIS_CUT, 0, false, true},
        {"markers scrolled", ObjectTextBox::ELLIPSIS_CUT, 30, true, true},
        {"markers at the end", ObjectTextBox::ELLIPSIS_CUT, 140, true, false},
        {"cut", ObjectTextBox::ELLIPSIS_NONE, 30, false, false},
    };
    // One "M" a line, 9 lines: 234 high.
    const std::u16string text = u"M\nM\nM\nM\nM\nM\nM\nM\nM";
    for (const MarkerCase& c : cases) {
        SCOPED_TRACE(c.name);
        ViewTarget t(100, 100);
        ASSERT_TRUE(t.view.SetDisplayInfo(1280));  // 54-pixel markers
        auto box = OverflowBox(c.ellipsis, text);
        t.view.SetPan(c.pan);
        ASSERT_TRUE(t.Draw(box.get()));
        // Both samples lie 10 pixels in from the right corners, well inside a 54-pixel marker.
        EXPECT_EQ(IsMarkerOrange(t.At(100 - 10, 10)), c.upper);
        EXPECT_EQ(IsMarkerOrange(t.At(100 - 10, 100 - 10)), c.lower);
        // Left of the markers, the text's ink; nothing orange there.
        EXPECT_TRUE(t.AnyInk(Orvi::Rect{0, 0, 40, 100}));
        EXPECT_FALSE(IsMarkerOrange(t.At(5, 50)));
        // The text stops at the first line whose top part passes the bottom: no ink of a line
        // that starts past it.
        const auto& r = *t.Drawing().GetLayout();
        for (int line = 0; line < t.view.GetLineCount(); ++line) {
            const auto& m = r.measure[size_t(t.view.GetLineStartIndex(line))];
            if (m.rect.bottom - m.fontSize - c.pan > 100 && m.rect.top - c.pan < 100) {
                EXPECT_FALSE(t.AnyInk(Orvi::Rect{0, int(m.rect.top - c.pan) + 1, 40, 100})) << line;
            }
        }
    }
    // Display 0: markers of no size.
    ViewTarget t(100, 100);
    auto box = OverflowBox(ObjectTextBox::ELLIPSIS_CUT, text);
    t.view.SetPan(30);
    ASSERT_TRUE(t.Draw(box.get()));
    // The single "M" of each row stays in the left half, so ink in the right half could only come
    // from a marker.
    EXPECT_FALSE(t.AnyInk(Orvi::Rect{50, 0, 100, 100}));
}

struct MixedSizeStopCase {
    const char* name;
    float first, second;  // the sizes of the first line ("M") and the second ("\nM")
    int height;
    int ellipsis;
    bool secondDrawn, lowerMarker;
};

// Two lines of different sizes: whether the second line stops the drawing is decided by each of
// its characters' own size (the row's bottom less that size past the bottom), not by the size of
// the character drawn before. The line break, drawn as nothing, sits on the second row.
TEST(TextViewDrawing, TheOverflowStopTestUsesEachCharactersOwnSize) {
    const MixedSizeStopCase cases[] = {
        // Rows 0-13 and 13-91: the large line's upper part (to 31) is inside 40 and draws.
        {"small then large, cut", 10, 60, 40, ObjectTextBox::ELLIPSIS_NONE, true, false},
        {"small then large, markers", 10, 60, 40, ObjectTextBox::ELLIPSIS_CUT, true, false},
        // Rows 0-78 and 78-104: the small line's upper part (to 84) passes 82 and stops, which
        // the lower marker shows (its ink would lie below 82 anyway).
        {"large then small, markers", 60, 20, 82, ObjectTextBox::ELLIPSIS_CUT, false, true},
    };
    for (const MixedSizeStopCase& c : cases) {
        SCOPED_TRACE(c.name);
        ViewTarget t(200, c.height);
        ASSERT_TRUE(t.view.SetDisplayInfo(640));  // 27-pixel markers
        auto box = ViewBox(u"M\nM", 200);
        // The first span covers only the first "M"; the second covers the break and the second
        // "M", so the whole second row has one size.
        AddSize(box.get(), 0, 1, c.first);
        AddSize(box.get(), 1, 3, c.second);
        AddColor(box.get(), ObjectTextBox::SPAN_TYPE_FOREGROUND_COLOR, 0, 3, 0xFF000000);
        ASSERT_TRUE(box->SetEllipsisType(ObjectTextBox::EllipsisType(c.ellipsis)));
        ASSERT_TRUE(t.Draw(box.get()));
        const auto& r = *t.Drawing().GetLayout();
        ASSERT_EQ(t.view.GetLineCount(), 2);
        // Unit 2 is the second "M". Unit 1, the break, has to share its row, as checked below, or
        // the stop test would meet it on another row.
        const auto& second = r.measure[2];
        ASSERT_FLOAT_EQ(second.fontSize, c.second);
        ASSERT_EQ(r.measure[1].rect.top, second.rect.top);
        ASSERT_NEAR(second.rect.top, 1.3f * c.first, 0.5f);
        // Judged by the first line's size, the outcomes would swap. In the small-then-large cases
        // 91 - 10 = 81 passes 40 and would stop, and in the large-then-small case 104 - 60 = 44
        // stays inside 82 and would draw. The check below confirms that each case really separates
        // the two.
        ASSERT_NEAR(second.rect.bottom, 1.3f * (c.first + c.second), 0.5f);
        // Each case sits on the rule's edge: the second line's own size and the first line's
        // size decide differently.
        ASSERT_NE(second.rect.bottom - c.second > float(c.height),
                  second.rect.bottom - c.first > float(c.height));
        // The first line is drawn either way; the second line's ink, left of the markers.
        EXPECT_TRUE(t.AnyInk(Orvi::Rect{0, 0, 150, int(second.rect.top)}));
        // Begins one pixel below the top of the second row to leave out bleed from the first, and
        // ends at x = 150, left of the markers, which start at 173.
        const Orvi::Rect below{0, int(second.rect.top) + 1, 150, c.height};
        if (c.secondDrawn) {
            EXPECT_TRUE(t.AnyInk(below));
        } else {
            EXPECT_FALSE(t.AnyInk(below));
        }
        // The markers' orange fills their outer corners.
        EXPECT_EQ(IsMarkerOrange(t.At(200 - 7, c.height - 7)), c.lowerMarker);
        // Nothing is scrolled here, so no text is hidden above and the upper marker must be absent
        // in every case.
        EXPECT_FALSE(IsMarkerOrange(t.At(200 - 7, 7)));
    }
}

TEST(TextViewDrawing, RightToLeftBracketsAreMirroredWhereTheLayoutPutThem) {
    // The layout gives each bracket its mirrored glyph; drawing puts it at the bracket's cell.
    for (bool rtl : {false, true}) {
        SCOPED_TRACE(rtl);
        // The opening bracket is unit 1 in both texts, so the same index serves both directions.
        const std::u16string text = rtl ? u"\u05D0(\u05D1)" : u"a(b)";
        ViewTarget t(300, 60);
        auto box = ViewBox(text, 300);
        ASSERT_TRUE(t.Draw(box.get()));
        const auto& r = *t.Drawing().GetLayout();
        text_test::ReferenceFace sans("DejaVu Sans");
        const auto& open = r.glyphs[r.unitGlyphs[1].first];
        // In right-to-left text the character "(" has to appear as the glyph that the font uses
        // for ")". Glyph ids are compared because they identify the shape exactly, without looking
        // at pixels.
        EXPECT_EQ(open.id, sans.Glyph(rtl ? U')' : U'('));
        // The cell comes from the layout, so ink in it shows that drawing follows the layout's
        // place for the bracket.
        const auto& cell = r.measure[1].rect;
        EXPECT_TRUE(t.AnyInk(Orvi::Rect{int(cell.left), 0, int(cell.right) + 1, 60}));
    }
}

// ---- Golden pictures -------------------------------------------------------------------------

const std::string kViewGoldenDir = std::string(KAVEL_TEST_DATA_DIR) + "/golden/TextView";

// One picture: the target size, the text, a function that styles the box once it is built, and the
// pan. The style function receives the text length so that it can cover the whole text.
struct ViewGolden {
    const char* name;
    int width, height;
    std::u16string text;
    void (*style)(ObjectTextBox* box, int length);
    float pan;
};

// The ranges are counted by hand in the text of latin_styles, one for each styled word: 0 to 4 is
// "Bold", 5 to 11 "italic", and 53 to 66 the web address. A change to that text means counting
// them again.
void LatinStyles(ObjectTextBox* box, int length) {
    AddSize(box, 0, length, 18);
    AddFlag(box, ObjectTextBox::SPAN_TYPE_BOLD, 0, 4);
    AddFlag(box, ObjectTextBox::SPAN_TYPE_ITALIC, 5, 11);
    AddFlag(box, ObjectTextBox::SPAN_TYPE_UNDERLINE, 12, 21);
    AddFlag(box, ObjectTextBox::SPAN_TYPE_BOLD, 22, 32);
    AddFlag(box, ObjectTextBox::SPAN_TYPE_ITALIC, 22, 32);
    AddColor(box, ObjectTextBox::SPAN_TYPE_FOREGROUND_COLOR, 33, 41, 0xFF2060C0);
    // Half transparent, unlike the opaque background on the next word, so the picture covers both
    // kinds of fill.
    AddColor(box, ObjectTextBox::SPAN_TYPE_BACKGROUND_COLOR, 33, 41, 0x80FFD000);
    AddColor(box, ObjectTextBox::SPAN_TYPE_BACKGROUND_COLOR, 42, 47, 0xFF90E090);
    // The link gets its colour and underline only because GoldenPictures enables the link view for
    // each case.
    auto link = ViewSpan(ObjectTextBox::SPAN_TYPE_HYPER_TEXT, 53, 66);
    link.value.number = ObjectTextBox::HYPER_TEXT_URL;
    ASSERT_TRUE(box->AppendSpan(&link));
}

void Size16(ObjectTextBox* box, int length) {
    AddSize(box, 0, length, 16);
}

void Cjk(ObjectTextBox* box, int length) {
    AddSize(box, 0, length, 16);
    // Lies over the DejaVu Sans span that ViewBox adds first, and as the later span it decides the
    // face.
    AddFont(box, 0, length, kViewCjk);
}

void Dots(ObjectTextBox* box, int length) {
    // Size 14 gives rows about 18.2 high. In the 50-pixel target the third row ends near 54.6, so
    // two rows fit completely and the dots belong at the end of the second.
    AddSize(box, 0, length, 14);
    ASSERT_TRUE(box->SetEllipsisType(ObjectTextBox::ELLIPSIS_DOTS));
}

void Markers(ObjectTextBox* box, int length) {
    AddSize(box, 0, length, 14);
    // Despite its name, ELLIPSIS_CUT is the mode that draws the markers; ELLIPSIS_NONE, used by
    // Cut, is the one that ends the text without a sign.
    ASSERT_TRUE(box->SetEllipsisType(ObjectTextBox::ELLIPSIS_CUT));
}

void Cut(ObjectTextBox* box, int length) {
    AddSize(box, 0, length, 14);
    ASSERT_TRUE(box->SetEllipsisType(ObjectTextBox::ELLIPSIS_NONE));
}

TEST(TextViewDrawing, GoldenPictures) {
    const std::u16string overflow =
        u"The quick brown fox jumps over the lazy dog and keeps running far away.";
    // Only overflow_markers is scrolled: its pan of 20 moves the start of the text above the
    // target, which gives the upper marker a reason to show.
    const ViewGolden cases[] = {
        {"latin_styles", 220, 120,
         u"Bold italic underline bolditalic coloured green link www.kavel.org end", LatinStyles, 0},
        {"hebrew_brackets", 200, 50, u"\u05E9\u05DC\u05D5\u05DD (\u05E2\u05D5\u05DC\u05DD) 123",
         Size16, 0},
        {"arabic_joined", 200, 50,
         u"\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645", Size16, 0},
        {"cjk", 200, 50, u"\u4F60\u597D\uFF0C\u4E16\u754C", Cjk, 0},
        {"combining_marks", 200, 50, u"e\u0301a\u0308o\u0302 n\u0303", Size16, 0},
        {"overflow_dots", 100, 50, overflow, Dots, 0},
        {"overflow_markers", 100, 50, overflow, Markers, 20},
        {"overflow_cut", 100, 50, overflow, Cut, 0},
    };
    for (const ViewGolden& c : cases) {
        SCOPED_TRACE(c.name);
        ViewTarget t(c.width, c.height);
        // The same display value for every case keeps the marker size fixed, as the golden
        // pictures need.
        ASSERT_TRUE(t.view.SetDisplayInfo(640));
        t.view.SetHyperTextViewEnabled(true);
        auto box = ViewBox(c.text, float(c.width));
        // Runs after ViewBox so that its spans lie over the default font, and before Draw so that
        // they are part of the layout.
        c.style(box.get(), int(c.text.size()));
        t.view.SetPan(c.pan);
        ASSERT_TRUE(t.Draw(box.get()));
        // The case name identifies the picture to compare with, so each name in the table has to
        // be unique.
        kavel_test::ExpectGolden(kViewGoldenDir, "TextView", c.name, t.Picture());
    }
}

}  // namespace
