/*
 * Helpers for placing images and shapes on a note page: fitting and resizing bitmaps, checking
 * video sources, converting between view and page coordinates, and scaling by stored page width
 * and density. Most are plain functions of their arguments; ImageCascade alone keeps state between
 * calls. Text from the SDK goes through utf8Of, then through a parser or check that works on
 * ordinary strings. Bad input gives a neutral result such as null, an empty rectangle, zero or a
 * ratio of 1, while the check functions return a reason, or an empty string when the input passes.
 */
#include "ObjectUtil/ObjectUtil.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ObjectTrace.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/NoteDoc.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace ObjectUtil {

namespace {

// The page width is read from the note itself, the density from the note's first page.
constexpr const char16_t* kPageWidthKey = u"PageWidth";
constexpr const char16_t* kDensityKey = u"Density";

bool finite(float v) {
    return std::isfinite(v);
}

bool finite(Orvi::PointF p) {
    return finite(p.x) && finite(p.y);
}

// The text of an SDK string up to its end, as UTF-8; nothing for a null or unconstructed one.
std::optional<std::string> utf8Of(const Orvi::String* text, bool* hasNul = nullptr) {
    // hasNul is left untouched on this path, so callers set it to false beforehand.
    if (!text || !text->GetPointer() || text->GetLength() < 0) return std::nullopt;
    const std::u16string_view units(reinterpret_cast<const char16_t*>(text->GetPointer()),
                                    static_cast<size_t>(text->GetLength()));
    // Looked for in the UTF-16 units, before conversion, so the flag is set even if the conversion
    // then fails.
    if (hasNul) *hasNul = units.find(u'\0') != std::u16string_view::npos;
    std::string out;
    if (Orvi::ToUtf8(units, out) != 0) return std::nullopt;
    return out;
}

// A whole text as a finite number, read without the locale.
std::optional<double> readNumber(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    // std::from_chars does not accept a leading plus sign, so it is dropped here.
    if (text.front() == '+') text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end test refuses trailing text, as in "12px". The finite test is needed because
    // from_chars also parses "inf" and "nan".
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The SDK string of a key; an unconstructed one (which no value is stored under) when it cannot
// be made.
void makeKey(Orvi::String& key, const char16_t* text) {
    key.Construct(reinterpret_cast<const unsigned short*>(text));
}

}  // namespace

// ---- Placement and images

Orvi::RectF getDefaultCenterRect(int screenWidth, int screenHeight, int imageWidth,
                                 int imageHeight) {
    // Also keeps the divisions below from dividing by zero.
    if (screenWidth <= 0 || screenHeight <= 0 || imageWidth <= 0 || imageHeight <= 0) {
        OBJECT_TRACE("getDefaultCenterRect() return (0, 0, 0, 0)");
        return {};
    }
    // The longer image side spans half of the shorter screen side, and the other follows the
    // image's proportions. A 400x200 image on a 1000x800 screen has quarter 200 and centre (500,
    // 400); halfHeight becomes 200 * 200 / 400 = 100, giving (300, 300, 700, 500). The 64-bit type
    // holds the products, which could overflow an int.
    const int64_t quarter = std::min(screenWidth, screenHeight) / 4;
    const int64_t cx = screenWidth / 2, cy = screenHeight / 2;
    int64_t halfWidth = quarter, halfHeight = quarter;
    if (imageWidth > imageHeight)
        halfHeight = quarter * imageHeight / imageWidth;
    else
        halfWidth = quarter * imageWidth / imageHeight;
    const Orvi::RectF rect{static_cast<float>(cx - halfWidth), static_cast<float>(cy - halfHeight),
                           static_cast<float>(cx + halfWidth), static_cast<float>(cy + halfHeight)};
    OBJECT_TRACE("getDefaultCenterRect() return (%f, %f, %f, %f)", rect.left, rect.top, rect.right,
                 rect.bottom);
    return rect;
}

Orvi::RectF getDefaultCenterRect(int screenWidth, int screenHeight, const Orvi::Bitmap* bitmap) {
    // A missing bitmap passes as a 0x0 image, which yields the empty rectangle.
    if (!bitmap) return getDefaultCenterRect(screenWidth, screenHeight, 0, 0);
    return getDefaultCenterRect(screenWidth, screenHeight, bitmap->GetWidth(), bitmap->GetHeight());
}

// Brings the longer side down to kMaxImageSide and keeps the proportions, rounding the other side
// down. A side exactly at the limit also goes through the scaling, but comes out unchanged because
// the factor is then 1. Sizes that are not positive give an empty size, which
// getResizedImageFromFilePath recognises by its zero width.
ImageSize getResizedImageSize(int width, int height) {
    if (width <= 0 || height <= 0) return {};
    if (width < kMaxImageSide && height < kMaxImageSide) return {width, height};
    const int64_t side = kMaxImageSide;
    if (width > height) {
        // For a very long, thin image the division can give 0: at four times the limit wide and 3
        // high, 3 / 4 rounds down to 0. The lower bound of 1 keeps the size usable.
        const int64_t other = std::max<int64_t>(1, int64_t{height} * side / width);
        return {kMaxImageSide, static_cast<int>(other)};
    }
    const int64_t other = std::max<int64_t>(1, int64_t{width} * side / height);
    return {static_cast<int>(other), kMaxImageSide};
}

// Returns a bitmap the caller must hand to releaseResizedImageFromFilePath, or null when the path
// is not a regular file or decoding fails. Each early exit after decoding either returns the
// decoded bitmap or destroys it.
Orvi::Bitmap* getResizedImageFromFilePath(const Orvi::String* path) {
    OBJECT_TRACE("getResizedImageFromFilePath()");
    if (!path || !path->GetPointer() || path->GetLength() <= 0) return nullptr;
    // Opening a FIFO would wait for a writer, and a device could be read without end.
    const std::optional<std::string> name = utf8Of(path);
    struct stat st {};
    if (!name || stat(name->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    Orvi::Bitmap* decoded = Orvi::BitmapFactory::CreateBitmap(path);
    if (!decoded) return nullptr;
    const int width = decoded->GetWidth(), height = decoded->GetHeight();
    const ImageSize size = getResizedImageSize(width, height);
    if (size.width == 0) {
        Orvi::BitmapFactory::DestroyBitmap(decoded);
        return nullptr;
    }
    // Already within the limit, so the decoded bitmap itself goes to the caller.
    if (size.width == width && size.height == height) return decoded;
    // Sampled from the decoded pixels, nearest pixel as the factory's sized decode does (which
    // would decode the file a second time); premultiplied pixels sample to the same values.
    const uint8_t* source = static_cast<const uint8_t*>(decoded->GetBuffer());
    const int rowBytes = decoded->GetRowBytes();
    // The loop below copies 4 bytes per pixel straight from the buffer, so it needs 32-bit pixels
    // and rows at least width * 4 bytes long. Anything else falls back to the factory's sized
    // decode.
    if (!source || decoded->GetFormat() != Orvi::Bitmap::FORMAT_ARGB32 ||
        rowBytes < int64_t{width} * 4) {
        Orvi::BitmapFactory::DestroyBitmap(decoded);
        return Orvi::BitmapFactory::CreateBitmap(path, size.width, size.height);
    }
    std::vector<uint32_t> pixels(static_cast<size_t>(size.width) * size.height, 0);
    const double sy = static_cast<double>(height) / size.height;
    const double sx = static_cast<double>(width) / size.width;
    for (int i = 0; i < size.height; ++i) {
        // With a height of 3000 reduced to 1000, sy is 3 and output row 10 takes source row 30.
        // The bounds test guards against floating-point rounding at the last row.
        const size_t y = static_cast<size_t>(sy * i);
        if (y >= static_cast<size_t>(height)) break;
        // Rows are found by rowBytes rather than width * 4, since a row may carry padding.
        const uint8_t* row = source + y * static_cast<size_t>(rowBytes);
        uint32_t* out = pixels.data() + static_cast<size_t>(i) * size.width;
        for (int j = 0; j < size.width; ++j) {
            const size_t x = static_cast<size_t>(sx * j);
            if (x < static_cast<size_t>(width)) std::memcpy(out + j, row + x * 4, 4);
        }
    }
    // The needed pixels are in the vector by now, so the large bitmap can go before the new one is
    // made.
    Orvi::BitmapFactory::DestroyBitmap(decoded);
    return Orvi::BitmapFactory::CreateBitmap(reinterpret_cast<const uint8_t*>(pixels.data()),
                                             size.width, size.height, size.width * 4,
                                             Orvi::Bitmap::FORMAT_ARGB32, false);
}

ImageCascade::ImageCascade(Orvi::Rect area)
    : m_left(area.left),
      m_top(area.top),
      m_right(area.right),
      m_bottom(area.bottom),
      m_x(area.left),
      m_y(area.top) {}

// Gives the top-left corner for an image of this size. The bottom edge is tested first because its
// branch may change m_x, which the right-edge test then uses. Touching an edge counts as reaching
// it. An image larger than the area still gets a point, since nothing here refuses one.
Orvi::PointF ImageCascade::place(float width, float height) {
    const int64_t areaWidth = m_right - m_left, areaHeight = m_bottom - m_top;
    if (m_y >= m_bottom || static_cast<double>(m_y) + height >= static_cast<double>(m_bottom)) {
        m_row = 1;
        ++m_column;
        m_y = m_top + kStepY;
        m_x = kStepX * m_column;
        if (m_x >= areaWidth) m_x = m_left + kStepX;
    }
    if (m_x >= m_right || static_cast<double>(m_x) + width >= static_cast<double>(m_right)) {
        m_column = 1;
        ++m_row;
        m_x = m_left + kStepX;
        m_y = kStepY * m_row;
        if (m_y >= areaHeight) m_y = m_top + kStepX;
    }
    return {static_cast<float>(m_x), static_cast<float>(m_y)};
}

// Steps diagonally after an image has been placed. The edges are not tested here; the next place()
// call does that with the next image's size.
void ImageCascade::advance() {
    m_x += kStepX;
    m_y += kStepY;
}

std::string checkVideoPath(const std::string& path) {
    if (path.empty()) return "empty path";
    // stat() would stop at the NUL and test a shorter name than the one given.
    if (path.find('\0') != std::string::npos) return "a NUL in the path";
    // A scheme: letters, digits, "+", "-" and "." after a first letter, then ":".
    const size_t colon = path.find(':');
    if (colon != std::string::npos && colon > 0 &&
        std::isalpha(static_cast<unsigned char>(path[0]))) {
        bool scheme = true;
        for (size_t i = 1; i < colon; ++i) {
            // The character functions are undefined for negative values, which a plain char can
            // hold for non-ASCII bytes.
            const unsigned char c = static_cast<unsigned char>(path[i]);
            scheme = scheme && (std::isalnum(c) || c == '+' || c == '-' || c == '.');
        }
        if (scheme) return "a URL, not a local file";
    }
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return kNoSuchVideoFile;
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    return {};
}

std::string checkWebVideoId(std::string_view id) {
    if (id.empty()) return "empty id";
    // The message spells out the limit, so it has to change together with kMaxWebVideoIdLength.
    if (id.size() > kMaxWebVideoIdLength) return "id longer than 64 characters";
    for (const char c : id) {
        // Explicit ranges keep the test independent of the locale, unlike std::isalnum.
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) return "a character outside A-Z, a-z, 0-9, _ and -";
    }
    return {};
}

std::string checkVideoPath(const Orvi::String* path) {
    bool hasNul = false;
    const std::optional<std::string> text = utf8Of(path, &hasNul);
    if (!text) return "no path";
    if (hasNul) return "a NUL in the path";
    return checkVideoPath(*text);
}

std::string checkWebVideoId(const Orvi::String* id) {
    const std::optional<std::string> text = utf8Of(id);
    if (!text) return "no id";
    return checkWebVideoId(std::string_view(*text));
}

void releaseResizedImageFromFilePath(const Orvi::Bitmap* bitmap) {
    if (bitmap) Orvi::BitmapFactory::DestroyBitmap(bitmap);
}

// Makes a bitmap with the source's size, row length and format; the caller gives it back through
// releaseBackBitmap. Null when there is no source or it has no buffer.
Orvi::Bitmap* createBackBitmap(const Orvi::Bitmap* source) {
    OBJECT_TRACE("createBackBitmap()");
    if (!source || !source->GetBuffer()) return nullptr;
    return Orvi::BitmapFactory::CreateBitmap(source->GetBuffer(), source->GetWidth(),
                                             source->GetHeight(), source->GetRowBytes(),
                                             source->GetFormat(), true);
}

void releaseBackBitmap(const Orvi::Bitmap* bitmap) {
    if (bitmap) Orvi::BitmapFactory::DestroyBitmap(bitmap);
}

// ---- Coordinates

bool isUsableGeometry(const CanvasGeometry& g) {
    // The zoom must be above zero because convertAbsolutePoint divides by it.
    return finite(g.zoom) && g.zoom > 0 && finite(g.pan) && finite(g.frameStart);
}

// Turns a view point into a page point: remove the frame offset, undo the zoom, add the pan. With
// pan (100, 50), zoom 2 and frameStart (10, 20), the point (30, 40) becomes (110, 60). Unusable
// geometry gives (0, 0), which is also a valid result, so a caller that must tell them apart calls
// isUsableGeometry first.
Orvi::PointF convertAbsolutePoint(Orvi::PointF point, bool skipFrameStart,
                                  const CanvasGeometry& g) {
    if (!isUsableGeometry(g)) return {};
    const Orvi::PointF start = skipFrameStart ? Orvi::PointF{} : g.frameStart;
    return {g.pan.x + (point.x - start.x) / g.zoom, g.pan.y + (point.y - start.y) / g.zoom};
}

Orvi::RectF convertAbsolute(Orvi::RectF rect, bool skipFrameStart, const CanvasGeometry& g) {
    if (!isUsableGeometry(g)) return {};
    const Orvi::PointF a = convertAbsolutePoint({rect.left, rect.top}, skipFrameStart, g);
    const Orvi::PointF b = convertAbsolutePoint({rect.right, rect.bottom}, skipFrameStart, g);
    return {a.x, a.y, b.x, b.y};
}

// The inverse of convertAbsolutePoint for the same flag and geometry: in its example (110, 60)
// goes back to (30, 40), apart from float rounding.
Orvi::PointF convertRelativePoint(Orvi::PointF point, bool skipFrameStart,
                                  const CanvasGeometry& g) {
    if (!isUsableGeometry(g)) return {};
    const Orvi::PointF start = skipFrameStart ? Orvi::PointF{} : g.frameStart;
    return {(point.x - g.pan.x) * g.zoom + start.x, (point.y - g.pan.y) * g.zoom + start.y};
}

Orvi::RectF convertRelative(Orvi::RectF rect, const CanvasGeometry& g) {
    if (!isUsableGeometry(g)) return {};
    // The frame offset is left out here, so this undoes convertAbsolute only when that was called
    // with skipFrameStart true.
    const Orvi::PointF a = convertRelativePoint({rect.left, rect.top}, true, g);
    const Orvi::PointF b = convertRelativePoint({rect.right, rect.bottom}, true, g);
    return {a.x, a.y, b.x, b.y};
}

// The angle is in degrees. Turning (10, 0) by 90 about (0, 0) gives (0, 10), which is clockwise
// where y grows downwards. The work is done in double and narrowed at the end.
Orvi::PointF getRotatePoint(int x, int y, float centerX, float centerY, double angle) {
    const double a = angle * 3.141592653589793 / 180.0;
    const double dx = static_cast<double>(x) - centerX, dy = static_cast<double>(y) - centerY;
    return {static_cast<float>(centerX + dx * std::cos(a) - dy * std::sin(a)),
            static_cast<float>(centerY + dx * std::sin(a) + dy * std::cos(a))};
}

// An empty rectangle is not treated specially: joining with (0, 0, 0, 0) stretches the result to
// the origin.
Orvi::RectF getUnionRect(Orvi::RectF first, Orvi::RectF second) {
    return {std::min(first.left, second.left), std::min(first.top, second.top),
            std::max(first.right, second.right), std::max(first.bottom, second.bottom)};
}

// Compares exactly, with no tolerance, so rectangles that differ only by rounding are unequal, as
// is one holding a NaN.
bool isEqualRect(Orvi::RectF first, Orvi::RectF second) {
    return first.left == second.left && first.top == second.top && first.right == second.right &&
           first.bottom == second.bottom;
}

float getRectWidth(Orvi::RectF rect) {
    return rect.right - rect.left;
}
float getRectHeight(Orvi::RectF rect) {
    return rect.bottom - rect.top;
}

namespace {
// The difference of two ints can need 33 bits: from INT_MIN to INT_MAX it is 4294967295, which is
// cut to INT_MAX.
int clampToInt(int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}
}  // namespace

int getRectWidth(Orvi::Rect rect) {
    return clampToInt(int64_t{rect.right} - rect.left);
}
int getRectHeight(Orvi::Rect rect) {
    return clampToInt(int64_t{rect.bottom} - rect.top);
}

bool checkTextBoundary(int left, int top, int right, int bottom, int minWidth, int minHeight) {
    OBJECT_TRACE("checkTextBoundary() (%d, %d, %d, %d) min (%d, %d)", left, top, right, bottom,
                 minWidth, minHeight);
    // A size equal to the minimum passes. As the minimums may not be negative, a rectangle with
    // swapped edges fails. The subtraction is widened so that extreme coordinates cannot overflow.
    if (minWidth >= 0 && minHeight >= 0 && int64_t{right} - left >= minWidth &&
        int64_t{bottom} - top >= minHeight)
        return true;
    OBJECT_TRACE("checkTextBoundary() return false");
    return false;
}

// ---- Page scale

float scaleLineWidth(float ratio, float value) {
    // The zero test matches unscaleLineWidth, which divides by the ratio. For ratio 2, a value of
    // 50 becomes 10 here and 50 again there.
    if (!finite(ratio) || ratio == 0 || !finite(value)) return 0;
    return (value / 10.0f) * ratio;
}

float unscaleLineWidth(float value, float ratio) {
    if (!finite(ratio) || ratio == 0 || !finite(value)) return 0;
    return (value * 10.0f) / ratio;
}

// Drops the fraction towards zero and limits the result to the int range, because converting an
// out-of-range double to int is undefined. NaN and both infinities give 0.
int toStoredInt(double value) {
    if (!std::isfinite(value)) return 0;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(value);
}

Orvi::Rect toStoredRect(Orvi::RectF rect) {
    return {toStoredInt(rect.left), toStoredInt(rect.top), toStoredInt(rect.right),
            toStoredInt(rect.bottom)};
}

int toStoredCoordinate(float value) {
    // The sum amounts to adding 0.05 before the fraction is dropped: 12.96 becomes 13.01 and is
    // stored as 13, while 12.9 becomes 12.95 and is stored as 12.
    return toStoredInt((static_cast<double>(value) * 10.0 + 0.5) / 10.0);
}

std::optional<int> readStoredPageWidth(std::string_view text) {
    const std::optional<double> value = readNumber(text);
    if (!value) return std::nullopt;
    const double width = std::trunc(*value);
    // Tested after the fraction is dropped, so a value less than 1 above the maximum still passes,
    // and before the cast, so the cast stays within int range.
    if (width < kMinStoredPageWidth || width > kMaxStoredPageWidth) return std::nullopt;
    return static_cast<int>(width);
}

std::optional<float> readDensity(std::string_view text) {
    const std::optional<double> value = readNumber(text);
    if (!value || !(*value > 0) || *value > kMaxDensity) return std::nullopt;
    const float density = static_cast<float>(*value);
    // The lower limit is tested on the float that is returned, so narrowing from double cannot
    // slip below it.
    if (density < kMinDensity) return std::nullopt;
    return density;
}

std::optional<int> readStoredPageWidth(const Orvi::String* text) {
    const std::optional<std::string> utf8 = utf8Of(text);
    return utf8 ? readStoredPageWidth(*utf8) : std::nullopt;
}

std::optional<float> readDensity(const Orvi::String* text) {
    const std::optional<std::string> utf8 = utf8Of(text);
    return utf8 ? readDensity(*utf8) : std::nullopt;
}

// The factor from the stored page width to the current one: 1080 stored and 1440 now gives about
// 1.33. It is 1, meaning no scaling, when either width is unknown or the density equals
// kCurrentWidthDensity.
float pageRatio(std::optional<int> storedWidth, std::optional<float> density,
                int currentPageWidth) {
    if (!storedWidth || currentPageWidth <= 0) return 1.0f;
    if (density && *density == kCurrentWidthDensity) return 1.0f;
    return static_cast<float>(currentPageWidth) / static_cast<float>(*storedWidth);
}

float scaleByDensity(float value, std::optional<float> density) {
    return value * (density ? *density : kDefaultDensity);
}

namespace {

std::optional<float> firstPageDensity(const Orvi::NoteDoc* note) {
    if (!note) return std::nullopt;
    const Orvi::PageDoc* first = note->GetPage(0);
    if (!first) return std::nullopt;
    Orvi::String key;
    makeKey(key, kDensityKey);
    return readDensity(first->GetExtraDataString(&key));
}

}  // namespace

float getPageRatio(const Orvi::NoteDoc* note, const Orvi::PageDoc* currentPage) {
    OBJECT_TRACE("getPageRatio()");
    if (!note) return 1.0f;
    Orvi::String key;
    makeKey(key, kPageWidthKey);
    const std::optional<int> width = readStoredPageWidth(note->GetExtraDataString(&key));
    // The -1 for a missing page makes pageRatio return 1.
    const int current = currentPage ? currentPage->GetWidth() : -1;
    return pageRatio(width, firstPageDensity(note), current);
}

float scaleByDensity(float value, const Orvi::NoteDoc* note) {
    OBJECT_TRACE("scaleByDensity() value=%f", value);
    return scaleByDensity(value, firstPageDensity(note));
}

// ---- Shape resources

std::optional<std::string> shapeFileName(const Orvi::String* path) {
    bool hasNul = false;
    std::optional<std::string> text = utf8Of(path, &hasNul);
    if (!text || hasNul) return std::nullopt;
    const size_t preload = text->find("preload");
    // The first "preload" is replaced, 7 being its length, before the name is split off.
    // "preload/a.png" still gives "a.png", but "preload_a.png" turns into "Asset/res_a.png" and
    // gives "res_a.png".
    if (preload != std::string::npos) text->replace(preload, 7, "Asset/res");
    const size_t slash = text->rfind('/');
    std::string name = slash == std::string::npos ? *text : text->substr(slash + 1);
    // A path ending in a slash leaves an empty name, and the dot names stand for directories, so
    // none of them can name a shape file.
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    return name;
}

bool getIsLineShapeObject(const Orvi::String* path) {
    const std::optional<std::string> name = shapeFileName(path);
    if (!name) return false;
    // The whole file name must match, including case; the directory plays no part.
    return *name == kLineShapeFile || *name == kLineShapeEndArrowFile ||
           *name == kLineShapeBothArrowsFile;
}

}  // namespace ObjectUtil
