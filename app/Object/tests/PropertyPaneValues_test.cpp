// The property panes' arithmetic: numbers read in the C locale whatever the process locale, the
// size and spacing lists, the spacing converted between modes, centimetres with the size boxes'
// checks, and effect previews flattened onto white against a reference computed in doubles.

#include "Object/PropertyPaneValues.h"

#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"

namespace {

using namespace PropertyPaneValues;

// Switches LC_NUMERIC to a decimal-comma locale for one scope when the machine has one.
class CommaLocale {
public:
    // Calling setlocale with a null name only queries, and the string it returns may be
    // overwritten by the next setlocale call, so it is copied before the loop changes anything.
    // The loop stops at the first locale the machine accepts. C.UTF-8 comes last and writes a
    // decimal point, so on a machine with nothing else the tests still run, only without a comma.
    // If no name is accepted the locale stays as it was.
    CommaLocale() {
        const char* old = std::setlocale(LC_NUMERIC, nullptr);
        m_old = old ? old : "C";
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "C.UTF-8"})
            if (std::setlocale(LC_NUMERIC, name)) break;
    }
    // LC_NUMERIC belongs to the whole process, so leaving it switched would change number
    // formatting in every test that runs afterwards.
    ~CommaLocale() { std::setlocale(LC_NUMERIC, m_old.c_str()); }

private:
    // A copy rather than the pointer from setlocale, because it has to outlive the calls in the
    // constructor.
    std::string m_old;
};

// The comma locale is active for the whole table, so "12,5" giving 12 shows that the comma ends
// the number even where the C library would take it as the decimal sign. Leading blanks are
// skipped, text after the number is ignored, and input without a number gives 0 rather than an
// error, so callers cannot tell "abc" from "0".
TEST(PropertyPaneValues, ReadDecimalReadsTheLeadingNumberInTheCLocale) {
    CommaLocale comma;
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char16_t* text;
        double expected;
    } cases[] = {
        {u"12,5", 12},
        {u"12.5", 12.5},
        {u"  7.25cm", 7.25},
        {u"+3", 3},
        {u"-2.5", -2.5},
        {u"1.2.3", 1.2},
        {u"1e3", 1000},
        {u"40abc", 40},
        {u"", 0},
        {u" ", 0},
        {u"abc", 0},
        {u"+-1", 0},
        {u"nan", 0},
        {u"99999999999999999999", 1e20},
        {u"\u0661\u0662", 0},  // Arabic-Indic digits are not digits here
        {u"1e400", inf},
        {u"1e-400", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadDecimal(QString::fromUtf16(c.text)), c.expected)
            << QString::fromUtf16(c.text).toStdString();
    // Four hundred nines lie far beyond the largest double, about 1.8e308, so the result is
    // infinity. Plain digits overflow in the same way as the exponent form 1e400 in the table.
    EXPECT_EQ(ReadDecimal(QString(400, QChar('9'))), inf);
}

// Casting a double that does not fit into an int is undefined in C++, so the limits, infinity and
// NaN each need a defined answer. Fractions are cut towards zero: -12.9 gives -12, where rounding
// down would give -13.
TEST(PropertyPaneValues, TruncToIntSaturatesAndTakesNanAsZero) {
    EXPECT_EQ(TruncToInt(12.9), 12);
    EXPECT_EQ(TruncToInt(-12.9), -12);
    EXPECT_EQ(TruncToInt(1e30), std::numeric_limits<int>::max());
    EXPECT_EQ(TruncToInt(-1e30), std::numeric_limits<int>::min());
    EXPECT_EQ(TruncToInt(std::nan("")), 0);
    EXPECT_EQ(TruncToInt(std::numeric_limits<double>::infinity()), std::numeric_limits<int>::max());
}

// One-digit sizes carry a leading blank, so a caller comparing against "8" has to trim first. The
// checks in the middle pin the rows where the step widens: 20 to 22 between rows 12 and 13, and 32
// to 36 between rows 18 and 19.
TEST(PropertyPaneValues, FontSizesAreTheTwentySevenPaddedEntries) {
    const QStringList sizes = FontSizeEntries();
    ASSERT_EQ(sizes.size(), 27);
    EXPECT_EQ(sizes.first(), " 8");
    EXPECT_EQ(sizes[12], "20");
    EXPECT_EQ(sizes[13], "22");
    EXPECT_EQ(sizes[18], "32");
    EXPECT_EQ(sizes[19], "36");
    EXPECT_EQ(sizes.last(), "64");
}

// Entries are matched as trimmed text and not as numbers. "08" has the value 8 and ReadDecimal
// would take 40 from "40abc", yet both give -1, the answer for no matching row.
TEST(PropertyPaneValues, TypedSizesMatchTheirEntryWhateverBlanksSurroundThem) {
    const QStringList sizes = FontSizeEntries();
    const struct {
        const char* typed;
        int row;
    } cases[] = {{"8", 0}, {" 8", 0}, {"8 ", 0},  {"40", 20},  {" 64\t", 26}, {"41", -1},
                 {"", -1}, {" ", -1}, {"08", -1}, {"1e3", -1}, {"40abc", -1}, {"7", -1}};
    for (const auto& c : cases) EXPECT_EQ(FindEntry(sizes, c.typed), c.row) << c.typed;
    // These are the Arabic-Indic digits for 40; they must not find row 20, where the entry "40"
    // stands.
    EXPECT_EQ(FindEntry(sizes, QString::fromUtf16(u"\u0664\u0660")), -1);
}

// Points are the font size divided by the density and cut to a whole number: 37 / 3 is 12.33 and
// shows 12. A tiny density makes the quotient enormous (36 / 1e-30 is 3.6e31), which ends at the
// largest int instead of overflowing. A size of -1 shows 0, as cutting -0.33 towards zero also
// would.
TEST(PropertyPaneValues, PointsFollowTheDensityAndSurviveBadDensities) {
    EXPECT_EQ(ShownPoints(36, 3), 12);
    EXPECT_EQ(ShownPoints(37, 3), 12);
    EXPECT_EQ(ShownPoints(36, 0), 12);  // no density: 3
    EXPECT_EQ(ShownPoints(36, std::nanf("")), 12);
    EXPECT_EQ(ShownPoints(36, 1e-30f), std::numeric_limits<int>::max());
    EXPECT_EQ(ShownPoints(1e9, 3), 333333333);
    EXPECT_EQ(ShownPoints(std::nan(""), 3), 0);
    EXPECT_EQ(ShownPoints(-1, 3), 0);
}

// In the fixed list the row is the point count less one. In the multiple list row n stands for (n
// + 1) / 10, so row 14 is "1.5". The mode without spacing gets the multiple list, so a combo box
// filled from it is not empty.
TEST(PropertyPaneValues, SpacingListsAndTexts) {
    const QStringList fixed = SpacingEntries(kSpacingFixed);
    ASSERT_EQ(fixed.size(), 128);
    EXPECT_EQ(fixed.first(), "1");
    EXPECT_EQ(fixed.last(), "128");
    const QStringList multiple = SpacingEntries(kSpacingMultiple);
    ASSERT_EQ(multiple.size(), 20);
    EXPECT_EQ(multiple.first(), "0.1");
    EXPECT_EQ(multiple[14], "1.5");
    EXPECT_EQ(multiple.last(), "2.0");
    EXPECT_EQ(SpacingEntries(kSpacingNone), multiple);

    // From here on the locale may write a decimal comma, while the texts must keep the point. A
    // fixed spacing is stored in density units and shown in whole points: 50 / 3 is 16.67 and
    // shows "16". Negative and NaN spacings have no text.
    CommaLocale comma;
    EXPECT_EQ(SpacingText(50, kSpacingFixed, 3), "16");
    EXPECT_EQ(SpacingText(1.5, kSpacingMultiple, 3), "1.5");
    EXPECT_EQ(SpacingText(-1, kSpacingMultiple, 3), "");
    EXPECT_EQ(SpacingText(-1, kSpacingFixed, 3), "");
    EXPECT_EQ(SpacingText(std::nan(""), kSpacingFixed, 3), "");
    // Reading back multiplies by the density, so "16" becomes 48 and not the 50 that was shown as
    // "16" above. A fixed spacing does not survive the round trip exactly, whereas a multiple
    // passes through unscaled.
    EXPECT_DOUBLE_EQ(SpacingValue("16", kSpacingFixed, 3), 48);
    EXPECT_DOUBLE_EQ(SpacingValue("1.5", kSpacingMultiple, 3), 1.5);
}

// The mode is the one converted to. Towards a multiple, the spacing in points is divided by the
// font's points and kept to tenths: 48 / 3 over 36 / 3 is 16 / 12, or 1.33, giving 1.3. Towards
// fixed, 1.5 times 12 points is 18 points, stored as 54 units at density 3. No value comes back
// for a negative or NaN spacing, for a font under one point, or for the mode without spacing.
TEST(PropertyPaneValues, ConvertingTheSpacingBetweenModes) {
    const struct {
        double spacing, font;
        float density;
        int mode;
        std::optional<double> expected;
    } cases[] = {
        {48, 36, 3, kSpacingMultiple, 1.3},   // 16 pt over a 12-pt font
        {2.0, 216, 3, kSpacingFixed, 384},    // 144 pt capped at 128
        {1.5, 36, 3, kSpacingFixed, 54},      // 18 pt
        {600, 36, 3, kSpacingMultiple, 2.0},  // at most 2.0
        {1, 216, 3, kSpacingMultiple, 0.1},   // at least the list's first entry
        {-1, 36, 3, kSpacingMultiple, std::nullopt},
        {-1, 36, 3, kSpacingFixed, std::nullopt},
        {48, 2, 3, kSpacingMultiple, std::nullopt},  // a font below 1 point
        {48, 0, 3, kSpacingMultiple, std::nullopt},
        {48, -1, 3, kSpacingMultiple, std::nullopt},
        {48, 36, 3, kSpacingNone, std::nullopt},
        {std::nan(""), 36, 3, kSpacingFixed, std::nullopt},
        {48, 36, 0, kSpacingMultiple, 1.3},  // no density: 3
        {48, 1e9, 3, kSpacingMultiple, 0.1},
    };
    for (const auto& c : cases) {
        const std::optional<double> got = ConvertSpacing(c.spacing, c.font, c.density, c.mode);
        // This has to be an ASSERT: past it both optionals are known to agree, so the check on the
        // result alone is enough before both are dereferenced.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.spacing << " " << c.font;
        if (got) {
            EXPECT_NEAR(*got, *c.expected, 1e-9) << c.spacing << " " << c.font;
        }
    }
}

// The page width stands for 21 cm, so 540 of 1080 units show as 10.50. The full height of 1920
// comes to 37.33 within 1e-9, not 37.333, so the two axes have slightly different scales and must
// not be exchanged.
TEST(PropertyPaneValues, CentimetresOfThePage) {
    const SizeScales s = ScalesForPage(1080, 1920);
    ASSERT_TRUE(s.usable);
    EXPECT_EQ(FormatCm(ShownCm(540, s.width)), "10.50");
    EXPECT_NEAR(PageUnitsFromCm(10.5, s.width), 540, 1e-9);
    EXPECT_NEAR(ShownCm(1920, s.height), 37.33, 1e-9);
    // One bad side is enough to make both scales unusable, as the page of 1080 by 0 shows.
    // Negative, NaN and infinite sides are refused too.
    for (const auto& page : {std::pair{0.0, 0.0},
                             {1080.0, 0.0},
                             {-5.0, 100.0},
                             {std::nan(""), 100.0},
                             {std::numeric_limits<double>::infinity(), 1.0}})
        EXPECT_FALSE(ScalesForPage(page.first, page.second).usable) << page.first;
    // The point matters because such texts are read back by a reader that stops at a comma: "3,14"
    // would return as 3.
    CommaLocale comma;
    EXPECT_EQ(FormatCm(3.14159), "3.14");
}

// Builds the entry of a width box on a 1080 x 1920 page: the typed axis is the width and the other
// one the height. The height's reading is the unrounded 18.665 cm for 960 units, while the earlier
// width reading is passed in separately so that a case can type the same value again.
SizeEntry WidthEntry(double typed, double shownWidth, bool keep, double objW = 540,
                     double objH = 960) {
    const SizeScales s = ScalesForPage(1080, 1920);
    SizeEntry e;
    e.typed = typed;
    e.other = ShownCm(objH, s.height);
    e.shownTyped = shownWidth;
    e.objectTyped = objW;
    e.objectOther = objH;
    e.scaleTyped = s.width;
    e.scaleOther = s.height;
    e.limitTyped = kMaxWidthCm;
    e.limitOther = kMaxHeightCm;
    e.keepRatio = keep;
    return e;
}

TEST(PropertyPaneValues, SizeChecksOfTheWidthBox) {
    using K = SizeOutcome::Kind;
    const struct {
        double typed;
        bool keep;
        double objW, objH;
        K kind;
    } cases[] = {
        {22, false, 540, 960, K::kTypedLimit},
        {1e20, false, 540, 960, K::kTypedLimit},
        {std::numeric_limits<double>::infinity(), false, 540, 960, K::kTypedLimit},
        {0, false, 540, 960, K::kRestore},
        {-3, false, 540, 960, K::kRestore},
        {10.5, false, 540, 960, K::kRestore},    // unchanged
        {10.509, false, 540, 960, K::kRestore},  // unchanged to the hundredth
        {5.25, false, 540, 960, K::kApply},
        {5.25, true, 540, 960, K::kApply},
        {21, true, 540, 1900, K::kDerivedLimit},  // derived height above 37 cm
        {5.25, true, 0, 960, K::kRestore},        // no ratio to keep
        {5.25, true, 540, 0, K::kRestore},
        {5.25, false, 0, 0, K::kApply},
    };
    // The box read 10.5 before each entry. 10.509 still counts as unchanged, so hundredths are cut
    // and not rounded, which would make 10.51. For the derived limit, 21 cm doubles the width of
    // 540, so a height of 1900 becomes 3800 units or about 73.9 cm.
    for (const auto& c : cases)
        EXPECT_EQ(CheckSizeEntry(WidthEntry(c.typed, 10.5, c.keep, c.objW, c.objH)).kind, c.kind)
            << c.typed << " keep " << c.keep << " " << c.objW << "x" << c.objH;

    // 5.25 cm is a quarter of the 21 cm page, so 270 units. That halves 540, and the kept ratio
    // halves 960 to 480, shown as 9.33 from 9.3325.
    const SizeOutcome halved = CheckSizeEntry(WidthEntry(5.25, 10.5, true));
    EXPECT_NEAR(halved.objectTyped, 270, 1e-9);
    EXPECT_NEAR(halved.objectOther, 480, 1e-9);
    EXPECT_EQ(FormatCm(halved.shownTyped), "5.25");
    EXPECT_EQ(FormatCm(halved.shownOther), "9.33");

    const SizeOutcome free = CheckSizeEntry(WidthEntry(5.25, 10.5, false));
    EXPECT_NEAR(free.objectTyped, 270, 1e-9);
    EXPECT_NEAR(free.objectOther, 960, 1e-9);
    EXPECT_NEAR(free.shownOther, 18.665, 1e-9);

    // Without the ratio the other box keeps what it reads; reading no size, the object's.
    for (const auto& [read, shown] : {std::pair{18.67, 18.67}, std::pair{0.0, 18.665},
                                      std::pair{std::numeric_limits<double>::infinity(), 18.665}}) {
        // Replaces the height reading set by the helper, so that a kept 18.67 can be told from the
        // object's own 18.665. Zero and infinity both count as reading no size.
        SizeEntry e = WidthEntry(5.25, 10.5, false);
        e.other = read;
        EXPECT_NEAR(CheckSizeEntry(e).shownOther, shown, 1e-9) << read;
    }
}

// The flattened pixel as a double computation: the premultiplied colour (at most its alpha)
// laid over white.
uint32_t ReferenceFlatten(uint32_t pixel) {
    const double a = pixel >> 24;
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        // Capping at the alpha mends channels no premultiplied pixel can have. For 0x80FF0000 red
        // is capped from 255 to 128 and gains 127 of white, giving 255; green and blue are 0 and
        // end at 127.
        const double c = std::min<double>((pixel >> shift) & 0xFF, a);
        const double onWhite = a == 0 ? 255.0 : c + 255.0 * (1.0 - a / 255.0);
        out |= static_cast<uint32_t>(std::lround(onWhite)) << shift;
    }
    return out;
}

TEST(PropertyPaneValues, FlattenedPixelsAreWithinOneOfTheReference) {
    std::vector<uint32_t> pixels = {0x00000000, 0x00FFFFFF, 0x01010101, 0x01000000, 0x01FFFFFF,
                                    0x80808080, 0x80402010, 0x80FF0000, 0x80FFFFFF, 0xFFFFFFFF,
                                    0xFF000000, 0xFF123456, 0xFE000000, 0x7FFFFF00, 0x02010000};
    // For each alpha the red and blue channels go through 0, 1, half, equal, one above and 255,
    // the last two going past the cap for most alphas. The min keeps alpha 255 from producing 256,
    // which would spill into the neighbouring channel.
    for (uint32_t a : {1u, 2u, 100u, 128u, 200u, 254u, 255u})
        for (uint32_t c : {0u, 1u, a / 2, a, std::min(255u, a + 1), 255u})
            pixels.push_back(a << 24 | c << 16 | (a - a / 3) << 8 | c);
    for (uint32_t pixel : pixels) {
        const uint32_t got = FlattenPixel(pixel);
        const uint32_t want = ReferenceFlatten(pixel);
        EXPECT_EQ(got >> 24, 0xFFu) << std::hex << pixel;
        // The channels are cast to int before subtracting, since an unsigned difference below zero
        // would wrap to a huge value. One step of difference leaves room for another way of
        // rounding.
        for (int shift = 0; shift < 24; shift += 8)
            EXPECT_LE(std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)), 1)
                << std::hex << pixel << " got " << got << " want " << want;
    }
    // The two ends allow no tolerance: alpha 0 is white whatever the colour bits hold, and an
    // opaque pixel comes back bit for bit.
    EXPECT_EQ(FlattenPixel(0x00123456), 0xFFFFFFFFu);
    EXPECT_EQ(FlattenPixel(0xFF123456), 0xFF123456u);
}

using BitmapPtr = std::unique_ptr<Orvi::Bitmap, void (*)(const Orvi::Bitmap*)>;

// Every byte starts as 0xAB and only the pixels are overwritten, so the row padding stays
// recognisable. rowBytes must be at least width * 4, or the rows would overlap and the last one
// run past the buffer.
BitmapPtr MakeBitmap(int width, int height, int rowBytes, uint32_t fill) {
    std::vector<uint8_t> bytes(size_t(rowBytes) * size_t(height), 0xAB);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::memcpy(bytes.data() + size_t(y) * rowBytes + size_t(x) * 4, &fill, 4);
    return BitmapPtr(Orvi::BitmapFactory::CreateBitmap(bytes.data(), width, height, rowBytes,
                                                       Orvi::Bitmap::FORMAT_ARGB32, true),
                     Orvi::BitmapFactory::DestroyBitmap);
}

// Rows are stepped by the bitmap's row bytes, not its width, and nothing checks the range. That
// lets a test read padding just past the last column, as long as x * 4 + 4 stays within a row.
uint32_t PixelAt(const Orvi::Bitmap* b, int x, int y) {
    uint32_t pixel;
    std::memcpy(&pixel, b->GetBuffer() + size_t(y) * b->GetRowBytes() + size_t(x) * 4, 4);
    return pixel;
}

TEST(PropertyPaneValues, FlattenedBitmapsKeepTheirGeometry) {
    const BitmapPtr one = MakeBitmap(1, 1, 4, 0x80FF0000);
    const BitmapPtr flatOne(FlattenBitmap(one.get()), Orvi::BitmapFactory::DestroyBitmap);
    ASSERT_TRUE(flatOne);
    EXPECT_EQ(PixelAt(flatOne.get(), 0, 0), FlattenPixel(0x80FF0000));

    // Padded rows: every pixel flattened, the padding carried over.
    const BitmapPtr padded = MakeBitmap(3, 2, 16, 0x00000000);
    const BitmapPtr flat(FlattenBitmap(padded.get()), Orvi::BitmapFactory::DestroyBitmap);
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->GetWidth(), 3);
    EXPECT_EQ(flat->GetHeight(), 2);
    EXPECT_EQ(flat->GetRowBytes(), 16);
    EXPECT_EQ(flat->GetFormat(), Orvi::Bitmap::FORMAT_ARGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(PixelAt(flat.get(), x, y), 0xFFFFFFFFu);
    // Column 3 covers bytes 12 to 15 of a 16-byte row that holds three pixels. Flattening
    // 0xABABABAB would give white, so finding it intact shows the padding was copied and not
    // treated as a pixel.
    EXPECT_EQ(PixelAt(flat.get(), 3, 0), 0xABABABABu);
    EXPECT_EQ(PixelAt(padded.get(), 0, 0), 0u);  // the source is not changed

    // The last pixel is the one compared, so a loop that stops a row or a column early would be
    // noticed.
    const BitmapPtr inPlace = MakeBitmap(2, 2, 8, 0x80808080);
    ASSERT_TRUE(FlattenInPlace(inPlace.get()));
    EXPECT_EQ(PixelAt(inPlace.get(), 1, 1), FlattenPixel(0x80808080));

    EXPECT_EQ(FlattenBitmap(nullptr), nullptr);
    EXPECT_FALSE(FlattenInPlace(nullptr));
}

}  // namespace
