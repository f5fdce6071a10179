#include "Object/PropertyPaneValues.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <system_error>

#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"

namespace PropertyPaneValues {
namespace {

constexpr float kDefaultDensity = 3.0f;
constexpr int kMaxFixedPoints = 128;
constexpr double kMinMultiple = 0.1;
constexpr double kMaxMultiple = 2.0;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// An out-of-range reading is too large unless its exponent (or, without one, its whole part)
// says it is too small.
double OutOfRange(const char* first, const char* last, bool negative) {
    const char* e = std::find_if(first, last, [](char c) { return c == 'e' || c == 'E'; });
    bool tiny = false;
    if (e != last)
        tiny = e + 1 != last && e[1] == '-';
    else
        tiny = std::none_of(first, std::find(first, last, '.'),
                            [](char c) { return c >= '1' && c <= '9'; });
    if (tiny) return 0.0;
    const double huge = std::numeric_limits<double>::infinity();
    return negative ? -huge : huge;
}

}  // namespace

double ReadDecimal(const QString& text) {
    // Characters outside Latin-1 turn into '?', which no number holds.
    const std::string bytes = text.toLatin1().toStdString();
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    while (p != end && IsBlank(*p)) ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    // A second sign, or a blank after the sign, reads nothing.
    if (p == end || *p == '+' || *p == '-') return 0.0;
    double value = 0.0;
    const std::from_chars_result r = std::from_chars(p, end, value, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) return OutOfRange(p, r.ptr, negative);
    if (r.ec != std::errc() || std::isnan(value)) return 0.0;
    return negative ? -value : value;
}

int TruncToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

float UsableDensity(float density) {
    return std::isfinite(density) && density > 0 ? density : kDefaultDensity;
}

QStringList FontSizeEntries() {
    QStringList entries;
    for (int n = 8; n <= 20; ++n) entries << QString::asprintf("%2d", n);
    for (int n = 22; n <= 32; n += 2) entries << QString::asprintf("%2d", n);
    for (int n = 36; n <= 64; n += 4) entries << QString::asprintf("%2d", n);
    return entries;
}

int ShownPoints(double pageUnits, float density) {
    return TruncToInt(pageUnits / UsableDensity(density));
}

int FindEntry(const QStringList& entries, const QString& typed) {
    const QString wanted = typed.trimmed();
    if (wanted.isEmpty()) return -1;
    for (int row = 0; row < entries.size(); ++row)
        if (entries[row].trimmed().compare(wanted, Qt::CaseInsensitive) == 0) return row;
    return -1;
}

QStringList SpacingEntries(int mode) {
    QStringList entries;
    if (mode == kSpacingFixed) {
        for (int n = 1; n <= kMaxFixedPoints; ++n) entries << QString::number(n);
    } else {
        for (int tenth = 1; tenth <= 20; ++tenth)
            entries << QString::asprintf("%2.1f", tenth / 10.0);
    }
    return entries;
}

QString SpacingText(double spacing, int mode, float density) {
    if (!std::isfinite(spacing) || spacing < 0) return {};
    if (mode == kSpacingFixed) return QString::number(TruncToInt(spacing / UsableDensity(density)));
    return QString::asprintf("%2.1f", spacing);
}

double SpacingValue(const QString& entry, int mode, float density) {
    const double v = ReadDecimal(entry);
    return mode == kSpacingFixed ? v * UsableDensity(density) : v;
}

std::optional<double> ConvertSpacing(double spacing, double fontPageUnits, float density,
                                     int newMode) {
    if (!std::isfinite(spacing) || spacing < 0) return std::nullopt;
    const double d = UsableDensity(density);
    const int points = TruncToInt(fontPageUnits / d);
    if (points < 1) return std::nullopt;
    if (newMode == kSpacingMultiple) {
        const double m = std::min(spacing / d / points, kMaxMultiple);
        const double rounded = std::trunc(m * 10 + 0.5) / 10;
        return std::clamp(rounded, kMinMultiple, kMaxMultiple);
    }
    if (newMode == kSpacingFixed) {
        const double p = std::min(spacing * points, static_cast<double>(kMaxFixedPoints));
        return p * d;
    }
    return std::nullopt;
}

SizeScales ScalesForPage(double pageWidth, double pageHeight) {
    SizeScales s;
    if (!std::isfinite(pageWidth) || !std::isfinite(pageHeight) || !(pageWidth > 0) ||
        !(pageHeight > 0))
        return s;
    s.width = kPageWidthCm * 100 / pageWidth;
    s.height = kPageHeightCm * 100 / pageHeight;
    s.usable = std::isfinite(s.width) && std::isfinite(s.height) && s.width > 0 && s.height > 0;
    return s;
}

double ShownCm(double pageUnits, double scale) {
    return pageUnits * scale / 100;
}

double PageUnitsFromCm(double cm, double scale) {
    return cm * 100 / scale;
}

QString FormatCm(double cm) {
    return QString::asprintf("%.2f", cm);
}

SizeOutcome CheckSizeEntry(const SizeEntry& e) {
    SizeOutcome out;
    const double t = e.typed;
    if (!(t > 0) || TruncToInt(t * 100) == TruncToInt(e.shownTyped * 100)) return out;
    if (t > e.limitTyped) {
        out.kind = SizeOutcome::kTypedLimit;
        return out;
    }
    if (!(e.scaleTyped > 0) || !(e.scaleOther > 0)) return out;
    const double nt = PageUnitsFromCm(t, e.scaleTyped);
    if (!std::isfinite(nt)) return out;
    if (!e.keepRatio) {
        out.kind = SizeOutcome::kApply;
        out.objectTyped = nt;
        out.objectOther = e.objectOther;
        out.shownTyped = t;
        // The other box keeps the value it shows, so leaving it unchanged later changes
        // nothing; a box reading no size falls back to the object's own.
        out.shownOther =
            std::isfinite(e.other) && e.other > 0 ? e.other : ShownCm(e.objectOther, e.scaleOther);
        return out;
    }
    // The ratio needs both sides of the object.
    if (!(e.objectTyped > 0) || !(e.objectOther > 0)) return out;
    const double no = e.objectOther * nt / e.objectTyped;
    const double derived = ShownCm(no, e.scaleOther);
    if (!std::isfinite(derived) || !(derived > 0)) return out;
    if (derived > e.limitOther) {
        out.kind = SizeOutcome::kDerivedLimit;
        return out;
    }
    out.kind = SizeOutcome::kApply;
    out.objectTyped = nt;
    out.objectOther = no;
    out.shownTyped = t;
    out.shownOther = derived;
    return out;
}

uint32_t FlattenPixel(uint32_t pixel) {
    const uint32_t a = pixel >> 24;
    if (a == 0) return 0xFFFFFFFFu;
    // 255 * 2^24 / a, so that c * recip >> 24 is c * 255 / a rounded; the product needs 64 bits.
    const uint64_t recip = (uint64_t{255} << 24) / a;
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint64_t c = (pixel >> shift) & 0xFFu;
        const uint64_t straight =
            a == 255 ? c : std::min<uint64_t>(255, (c * recip + (uint64_t{1} << 23)) >> 24);
        const uint64_t onWhite = (straight * a + 255 * (255 - a) + 127) / 255;
        out |= static_cast<uint32_t>(onWhite) << shift;
    }
    return out;
}

namespace {

bool UsableArgb(const Orvi::Bitmap* b) {
    return b && b->GetFormat() == Orvi::Bitmap::FORMAT_ARGB32 && b->GetBuffer() &&
           b->GetWidth() > 0 && b->GetHeight() > 0 &&
           static_cast<int64_t>(b->GetRowBytes()) >= static_cast<int64_t>(b->GetWidth()) * 4;
}

void FlattenRows(uint8_t* pixels, int width, int height, size_t rowBytes) {
    for (int y = 0; y < height; ++y) {
        uint8_t* row = pixels + rowBytes * static_cast<size_t>(y);
        for (int x = 0; x < width; ++x) {
            uint32_t pixel;
            std::memcpy(&pixel, row + size_t(x) * 4, 4);
            pixel = FlattenPixel(pixel);
            std::memcpy(row + size_t(x) * 4, &pixel, 4);
        }
    }
}

}  // namespace

Orvi::Bitmap* FlattenBitmap(const Orvi::Bitmap* source) {
    if (!UsableArgb(source)) return nullptr;
    const int width = source->GetWidth(), height = source->GetHeight();
    const size_t rowBytes = static_cast<size_t>(source->GetRowBytes());
    const size_t bytes = rowBytes * static_cast<size_t>(height);
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[bytes]);
    if (!buffer) return nullptr;
    std::memcpy(buffer.get(), source->GetBuffer(), bytes);
    FlattenRows(buffer.get(), width, height, rowBytes);
    return Orvi::BitmapFactory::CreateBitmap(
        buffer.get(), width, height, static_cast<int>(rowBytes), Orvi::Bitmap::FORMAT_ARGB32, true);
}

bool FlattenInPlace(Orvi::Bitmap* bitmap) {
    if (!UsableArgb(bitmap) || !bitmap->IsMutable()) return false;
    uint8_t* pixels = bitmap->Lock();
    if (!pixels) return false;
    FlattenRows(pixels, bitmap->GetWidth(), bitmap->GetHeight(),
                static_cast<size_t>(bitmap->GetRowBytes()));
    bitmap->Unlock();
    return true;
}

}  // namespace PropertyPaneValues
