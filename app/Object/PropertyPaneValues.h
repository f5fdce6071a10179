#pragma once

// The arithmetic of the font, paragraph, size and effect panes, kept apart from their widgets:
// numbers read from typed and listed texts, the size and spacing lists, points and page units,
// the spacing converted between fixed and multiple, centimetres and page units with the limit
// checks of the size boxes, and the flattening of an effect preview onto white.
//
// Numbers are read the way the C library reads them in the "C" locale, whatever the process
// locale: "12,5" reads 12.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace Orvi {
class Bitmap;
}

namespace PropertyPaneValues {

// ---- Reading numbers

// The decimal number at the start of the text (leading blanks, an optional sign, digits with
// one point and an exponent): 0 when nothing reads, infinite when it is too large to hold.
double ReadDecimal(const QString& text);
// A double truncated toward zero into an int, saturated at the int range; NaN gives 0.
int TruncToInt(double value);

// ---- Text sizes and densities

// A density the arithmetic can divide by: the given one when finite and above 0, else 3.
float UsableDensity(float density);
// The font pane's 27 sizes, "%2d": 8 to 20, 22 to 32 by 2, 36 to 64 by 4.
QStringList FontSizeEntries();
// The point size a text size in page units shows as (truncated toward zero).
int ShownPoints(double pageUnits, float density);
// The row of entries whose text equals the typed one, blanks around either ignored and case
// ignored; -1 for none (an empty text matches nothing).
int FindEntry(const QStringList& entries, const QString& typed);

// ---- Line spacing

enum SpacingMode : int { kSpacingNone = -1, kSpacingFixed = 0, kSpacingMultiple = 1 };

// Fixed: "1" to "128" (points); multiple: "0.1" to "2.0" by 0.1 (20 entries).
QStringList SpacingEntries(int mode);
// The text the spacing box shows for a spacing (fixed: page units shown as whole points;
// multiple: "%2.1f"); empty when there is no spacing (-1 or not finite).
QString SpacingText(double spacing, int mode, float density);
// The value an entry of the spacing list sets: fixed entries are points turned into page units.
double SpacingValue(const QString& entry, int mode, float density);
// The spacing of the other mode for a mode change: nothing when there is no spacing, the font
// is below 1 point, or the new mode is neither fixed nor multiple. A multiple is rounded to
// one decimal and kept within 0.1 and 2.0; a fixed spacing is at most 128 points.
std::optional<double> ConvertSpacing(double spacing, double fontPageUnits, float density,
                                     int newMode);

// ---- Object size in centimetres

// The page is shown as 21.00 cm wide and 37.33 cm tall.
constexpr double kPageWidthCm = 21.00;
constexpr double kPageHeightCm = 37.33;
constexpr double kMaxWidthCm = 21;
constexpr double kMaxHeightCm = 37;

struct SizeScales {
    double width = 0;   // 2100 / page width
    double height = 0;  // 3733 / page height
    bool usable = false;
};
// Nothing usable for a page width or height that is not finite or not above 0.
SizeScales ScalesForPage(double pageWidth, double pageHeight);
// A length in page units shown in centimetres with a scale, and back.
double ShownCm(double pageUnits, double scale);
double PageUnitsFromCm(double cm, double scale);
// "%.2f" in the C locale.
QString FormatCm(double cm);

// One box losing the focus: the typed dimension and the other, with their scales and limits.
struct SizeEntry {
    double typed = 0;        // what the box that lost the focus reads
    double other = 0;        // what the other box reads
    double shownTyped = 0;   // what the typed box showed after the last refresh
    double objectTyped = 0;  // the object's size in page units along the typed dimension
    double objectOther = 0;
    double scaleTyped = 0;
    double scaleOther = 0;
    double limitTyped = 0;
    double limitOther = 0;
    bool keepRatio = false;
};

struct SizeOutcome {
    enum Kind : int {
        kRestore,      // unchanged, zero, negative or unusable: the boxes are rewritten silently
        kApply,        // the new size is set
        kTypedLimit,   // the typed dimension is past its limit: its message
        kDerivedLimit  // keeping the ratio takes the other dimension past its limit
    };
    Kind kind = kRestore;
    double objectTyped = 0;  // page units to set (kApply)
    double objectOther = 0;
    double shownTyped = 0;  // centimetres the boxes show afterwards (kApply)
    double shownOther = 0;
};
SizeOutcome CheckSizeEntry(const SizeEntry& entry);

// ---- Effect previews

// One pixel (0xAARRGGBB, premultiplied) laid on white: colour over alpha is clamped, the result
// is opaque.
uint32_t FlattenPixel(uint32_t pixel);
// A new opaque ARGB32 bitmap of the same size and row bytes with every pixel flattened; the
// caller frees it with Orvi::BitmapFactory::DestroyBitmap. Null for a null, empty or non-ARGB32
// bitmap, rows shorter than their pixels, or when memory runs out.
Orvi::Bitmap* FlattenBitmap(const Orvi::Bitmap* source);
// The same on a mutable bitmap's own pixels; false (nothing changed) where FlattenBitmap gives
// null or for an immutable bitmap.
bool FlattenInPlace(Orvi::Bitmap* bitmap);

}  // namespace PropertyPaneValues
