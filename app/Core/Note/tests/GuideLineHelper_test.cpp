/*
 * Pins down how GuideLineHelper snaps coordinates to a grid and how it keeps the grid's size in a
 * note. The snapping tests set a size, relocate or resize images on the fixture's page and compare
 * the resulting rectangles. The storage tests mostly write through one helper and read through
 * another on the same note, so the size has to travel through the note's extra data. Stored()
 * reads that text directly, which lets a test check the exact characters as well as the number.
 */
#include "GuideLineHelper/GuideLineHelper.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>

#include "NoteDocHelper/NoteDocHelper.h"
#include "OnePageNote.h"
#include "kavel_test/Text.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectList.h"
#include "orvi/PageDoc.h"

namespace {

using ControlCore::CNoteDocHelper;
using ControlCore::GuideLineHelper;
using kavel_test::Str;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

class GuideLineHelperTest : public OnePageNoteTest {
protected:
    // Checks with EXPECT because ASSERT can't be used in a function that returns a value.
    Orvi::ObjectBase* AddImage(Orvi::RectF rect) {
        Orvi::ObjectBase* image = Orvi::PageDoc::CreateObject(Orvi::ObjectBase::TYPE_IMAGE);
        EXPECT_TRUE(image->SetRect(rect, false));
        EXPECT_TRUE(page_->AppendObject(image));
        return image;
    }
    // The qualified calls go to the base document's own accessor, so the helper under test has no
    // part in the reading. An absent key and an empty text both come back as "".
    std::string Stored() {
        return note_.Orvi::NoteDoc::GetExtraDataString(Str("GUIDE_LINE_COORDINATE_SIZE").get())
                   ? kavel_test::Utf8(note_.Orvi::NoteDoc::GetExtraDataString(
                         Str("GUIDE_LINE_COORDINATE_SIZE").get()))
                   : std::string();
    }
};

void ExpectRect(const Orvi::RectF& r, float left, float top, float right, float bottom) {
    EXPECT_FLOAT_EQ(r.left, left);
    EXPECT_FLOAT_EQ(r.top, top);
    EXPECT_FLOAT_EQ(r.right, right);
    EXPECT_FLOAT_EQ(r.bottom, bottom);
}

TEST_F(GuideLineHelperTest, CoordinatesSnapAsTheGridRuleSays) {
    GuideLineHelper grid(&note_);
    grid.setCoordinateSize(40);
    struct Case {
        float v;
        float snapped;
    };
    // With cells of 40, the midpoint 60 goes down to 40 and 61 goes up to 80. No value here lands
    // on 0: 0, -15 and -39.9 all become 40. Negative values go towards zero, so -61 becomes -40
    // and not -80. At 1e30 a cell is far below float precision and the value comes back unchanged.
    const Case cases[] = {{15, 40}, {0, 40},       {-15, 40},     {59, 40},
                          {60, 40}, {61, 80},      {-61, -40},    {-39.9f, 40},
                          {80, 80}, {100.5f, 120}, {1e30f, 1e30f}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(grid.getRelocatedX(c.v), c.snapped) << c.v;
        EXPECT_FLOAT_EQ(grid.getRelocatedY(c.v), c.snapped) << c.v;
    }
    // NaN compares unequal to itself, so it needs isnan, while infinity can be compared directly.
    EXPECT_TRUE(std::isnan(grid.getRelocatedX(kNaN)));
    EXPECT_EQ(grid.getRelocatedY(kInf), kInf);
    // Without a grid nothing moves.
    grid.setCoordinateSize(0);
    EXPECT_FLOAT_EQ(grid.getRelocatedX(61), 61);
}

TEST_F(GuideLineHelperTest, AMovedObjectSnapsItsCornerAndKeepsItsSize) {
    GuideLineHelper grid(&note_);
    grid.setCoordinateSize(40);
    Orvi::ObjectBase* image = AddImage({61, 15, 161, 65});
    Orvi::ObjectBase* other = AddImage({130, 170, 140, 175});
    grid.relocate(page_->GetObjectList());
    // The corner (61, 15) snaps to (80, 40), and the size of 100 by 50 is added back to give 180
    // and 90. The right and bottom edges are not snapped themselves.
    ExpectRect(image->GetRect(), 80, 40, 180, 90);
    // 130 is 10 past 120 and 170 is 10 past 160, so this corner goes back on both axes, and the 10
    // by 5 size is kept though it is smaller than a cell.
    ExpectRect(other->GetRect(), 120, 160, 130, 165);
    grid.relocate(nullptr);
}

TEST_F(GuideLineHelperTest, AResizedObjectSnapsTheEdgesThatMoved) {
    GuideLineHelper grid(&note_);
    grid.setCoordinateSize(40);
    struct Case {
        Orvi::RectF before;
        Orvi::RectF after;
        Orvi::RectF snapped;
    };
    // In the second case the bottom, 45, snaps to 40, which equals the top, so it is put one cell
    // lower at 80. In the third the left, 119, snaps to 120 and meets the right edge, which is
    // pushed on to 160.
    const Case cases[] = {
        // Only the right edge moved, to 139: it goes to 120, the left stays.
        {{80, 40, 160, 120}, {80, 40, 139, 120}, {80, 40, 120, 120}},
        // The bottom edge moved past the top's grid line: one cell high.
        {{80, 40, 160, 120}, {80, 40, 160, 45}, {80, 40, 160, 80}},
        // The left moved onto the right's line: one cell wide.
        {{80, 40, 120, 120}, {119, 40, 120, 120}, {120, 40, 160, 120}},
        // Nothing moved: nothing snaps.
        {{81, 41, 161, 121}, {81, 41, 161, 121}, {81, 41, 161, 121}},
    };
    for (const Case& c : cases) {
        Orvi::ObjectBase* image = AddImage(c.after);
        // The rectangle from before the resize must be set first, because resize() tells the moved
        // edges by comparing with it.
        grid.setOriginalRect(c.before);
        grid.resize(image);
        const Orvi::RectF r = image->GetRect();
        ExpectRect(r, c.snapped.left, c.snapped.top, c.snapped.right, c.snapped.bottom);
    }
    grid.resize(nullptr);
}

TEST_F(GuideLineHelperTest, TheSizeIsStoredWithSixDecimalsAndReadBack) {
    {
        GuideLineHelper grid(&note_);
        EXPECT_EQ(grid.getCoordinateSize(), 0);
        grid.setCoordinateSize(25.5f);
        EXPECT_EQ(Stored(), "25.500000");
    }
    // A fresh helper has no size of its own yet, so 25.5 can only come from the note.
    GuideLineHelper again(&note_);
    EXPECT_FLOAT_EQ(again.getCoordinateSize(), 25.5f);
    // The size survives the note's save and reopening.
    const std::string path = cache_.path() + "/grid.kvx";
    ASSERT_TRUE(note_.Save(path));
    note_.Close(true);
    CNoteDocHelper opened;
    ASSERT_TRUE(opened.construct(app(), path, "", 2000, 1, false));
    EXPECT_FLOAT_EQ(GuideLineHelper(&opened).getCoordinateSize(), 25.5f);
    opened.Close(true);
    ASSERT_TRUE(note_.construct(app(), 2000, 2000));  // for the fixture's end
}

// Whatever a note carries, only a finite size from 1 to 10,000 makes a grid.
TEST_F(GuideLineHelperTest, StoredSizesOutsideTheGridsRangeReadAsNoGrid) {
    struct Case {
        const char* text;
        float size;
    };
    // Both ends of the range count: 1 and 10000 are accepted, 0.999 and 10000.5 are not. Leading
    // blanks are skipped and reading stops at the first character that doesn't fit, so "40,5"
    // gives 40. "0x10" is not taken as hexadecimal 16.
    const Case cases[] = {{"40.000000", 40},  {"1", 1},     {"10000", 10000}, {"10000.5", 0},
                          {"0.999", 0},       {"nan", 0},   {"NaN", 0},       {"inf", 0},
                          {"-inf", 0},        {"-40", 0},   {"1e-30", 0},     {"1e300", 0},
                          {"1e400", 0},       {"forty", 0}, {"", 0},          {"40,5", 40},
                          {" 12.25", 12.25f}, {"0x10", 0}};
    for (const Case& c : cases) {
        ASSERT_TRUE(note_.Orvi::NoteDoc::SetExtraDataString(Str("GUIDE_LINE_COORDINATE_SIZE").get(),
                                                            Str(c.text).get()));
        EXPECT_FLOAT_EQ(GuideLineHelper(&note_).getCoordinateSize(), c.size) << c.text;
    }
    GuideLineHelper grid(&note_);
    // A refused size is not ignored: it switches the grid off and overwrites the stored text with
    // zero. 3e38 is finite, so it is the upper limit that refuses it.
    for (float bad : {kNaN, kInf, -40.f, 1e-30f, 3e38f}) {
        grid.setCoordinateSize(bad);
        EXPECT_EQ(grid.getCoordinateSize(), 0) << bad;
        EXPECT_EQ(Stored(), "0.000000");
    }
}

TEST_F(GuideLineHelperTest, TinyAndHugeGridsNeverOverflowAndFarObjectsStay) {
    GuideLineHelper grid(&note_);
    grid.setCoordinateSize(1);
    // 3e38 lies close to the largest float, so a careless step to the next grid line could turn it
    // into infinity.
    EXPECT_FLOAT_EQ(grid.getRelocatedX(3e38f), 3e38f);
    EXPECT_FLOAT_EQ(grid.getRelocatedX(-3e38f), -3e38f);
    grid.setCoordinateSize(10000);
    // 15001 is just past the midpoint between 10000 and 20000, so it goes up.
    EXPECT_FLOAT_EQ(grid.getRelocatedX(15001), 20000);
    // An object whose rectangle is not finite is left as it is.
    Orvi::ObjectBase* image = AddImage({10, 10, 20, 20});
    Orvi::RectF odd{kNaN, 10, 20, 20};
    image->SetRect(odd, false);
    // The rectangle is read back after SetRect, so the later comparison is with what the object
    // really holds.
    const Orvi::RectF before = image->GetRect();
    grid.relocate(page_->GetObjectList());
    // An original rectangle of zeros makes the image's edges count as moved, so resize() can't
    // leave it alone merely because nothing changed.
    grid.setOriginalRect({0, 0, 0, 0});
    grid.resize(image);
    const Orvi::RectF after = image->GetRect();
    EXPECT_EQ(std::isnan(after.left), std::isnan(before.left));
    EXPECT_EQ(after.top, before.top);
}

// Under a comma-decimal locale (Qt sets LC_NUMERIC from the environment), the size is still
// written with a point and read back whole.
TEST_F(GuideLineHelperTest, TheSizeSurvivesACommaDecimalLocale) {
    // The name is copied because a later setlocale call may overwrite the string it returned.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    const char* set = std::setlocale(LC_ALL, "de_DE.UTF-8");
    if (!set) set = std::setlocale(LC_ALL, "de_DE.utf8");
    // If neither spelling exists the locale has not been changed, so leaving the test here needs
    // no restore.
    ASSERT_NE(set, nullptr) << "scripts/setup.sh generates de_DE.UTF-8";
    char printed[32];
    // printf formatting follows LC_NUMERIC, so this text proves later that the comma locale was
    // really active while the helper worked.
    std::snprintf(printed, sizeof printed, "%f", 40.5);
    float read = 0;
    std::string stored;
    {
        GuideLineHelper grid(&note_);
        grid.setCoordinateSize(40.5f);
        stored = Stored();
        read = GuideLineHelper(&note_).getCoordinateSize();
    }
    // The locale belongs to the whole process, so it is put back before the results are checked
    // and before other tests run.
    std::setlocale(LC_ALL, before.c_str());
    EXPECT_STREQ(printed, "40,500000");  // the locale is in force
    EXPECT_EQ(stored, "40.500000");
    EXPECT_FLOAT_EQ(read, 40.5f);
}

// A helper built on a null note still keeps the size in memory and returns 40. The last check
// shows that the fixture's note was not touched.
TEST_F(GuideLineHelperTest, WithoutANoteThereIsNoGridAndNothingIsStored) {
    GuideLineHelper grid(nullptr);
    EXPECT_EQ(grid.getCoordinateSize(), 0);
    grid.setCoordinateSize(40);
    EXPECT_FLOAT_EQ(grid.getCoordinateSize(), 40);
    EXPECT_EQ(Stored(), "");
}

// Both functions are called on the class, so neither a note nor a helper object is needed.
TEST(GuideLineText, FormatsAndParsesInTheCLocale) {
    EXPECT_EQ(GuideLineHelper::formatCoordinateSize(40), "40.000000");
    EXPECT_EQ(GuideLineHelper::formatCoordinateSize(0), "0.000000");
    EXPECT_FLOAT_EQ(GuideLineHelper::parseCoordinateSize("40.000000"), 40);
}

}  // namespace
