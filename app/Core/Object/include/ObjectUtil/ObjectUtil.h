#pragma once

// What the object layer computes from numbers and the SDK alone: where a new image goes and the
// size it is loaded at, the conversions between the canvas window and the page, line widths and
// stored coordinates, and the page values of a note ("PageWidth", "Density") read with checks.
// The forms that take an open note are in ObjectUtilQt. Free functions, no state.
//
// Every float that becomes an int goes through toStoredInt: clamped to the int range, 0 for a
// value that is not finite.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "orvi/Export.h"
#include "orvi/Geometry.h"

namespace Orvi {
class Bitmap;
class NoteDoc;
class ObjectBase;
class PageDoc;
class String;
}  // namespace Orvi

namespace ObjectUtil {

// ---- Placement and images

// The rectangle a new image takes on a screen of that size: its longer side half the screen's
// shorter side, with the image's aspect ratio, centred. Empty (all zero) for a null bitmap, a
// bitmap or screen with a side of 0 or less.
Orvi::RectF getDefaultCenterRect(int screenWidth, int screenHeight, const Orvi::Bitmap* bitmap);
Orvi::RectF getDefaultCenterRect(int screenWidth, int screenHeight, int imageWidth,
                                 int imageHeight);

// The longest side of an image inserted from a file.
inline constexpr int kMaxImageSide = 720;

struct ImageSize {
    int width = 0;
    int height = 0;
};
// The size an image of that size is loaded at: as it is when both sides are below 720, else the
// longer side 720 and the other in proportion, never below 1. {0, 0} for a side of 0 or less.
ImageSize getResizedImageSize(int width, int height);

// Decodes an image file at most 720 pixels on its longer side; null for a null or empty path, a
// path that does not name a regular file (a directory, device or FIFO is never opened), a file
// that does not decode or an image with a side of 0. Released with
// releaseResizedImageFromFilePath (null allowed).
Orvi::Bitmap* getResizedImageFromFilePath(const Orvi::String* path);
void releaseResizedImageFromFilePath(const Orvi::Bitmap* bitmap);

// A deep copy of the bitmap (same size, row bytes and format); null for a null source.
// Released with releaseBackBitmap (null allowed).
Orvi::Bitmap* createBackBitmap(const Orvi::Bitmap* source);
void releaseBackBitmap(const Orvi::Bitmap* bitmap);

// Where the pictures of a bulk insertion go in their placement area (view pixels): each one 33
// right and 44 down of the one before, starting at its centred position; when the next one would
// cross the bottom of the area the cascade restarts 44 below the top in the next column, when it
// would cross the right edge 33 from the left in the next row. An entry that makes no picture
// still moves the cascade on.
class ImageCascade {
public:
    static constexpr int kStepX = 33;
    static constexpr int kStepY = 44;

    explicit ImageCascade(Orvi::Rect area);
    // The offset of the next picture, whose centred rectangle is width x height.
    Orvi::PointF place(float width, float height);
    // After every entry, placed or not.
    void advance();

private:
    int64_t m_left, m_top, m_right, m_bottom;
    int64_t m_x, m_y;
    int64_t m_column = 1, m_row = 1;
};

// ---- Media paths

// Why a video path or web-video id is refused; empty when it is accepted.
// A video must be a local regular file: no URL scheme ("file:" included), no device, FIFO,
// socket or directory, nothing that does not exist.
std::string checkVideoPath(const std::string& path);
// checkVideoPath's reason for a path where no file is (a video moved or deleted).
inline constexpr const char* kNoSuchVideoFile = "no such file";
// A web-video id is 1 to 64 characters of A-Z, a-z, 0-9, "_" and "-".
inline constexpr size_t kMaxWebVideoIdLength = 64;
// (Exported: the program's web-page plug-in uses it from the program.)
ORVI_EXPORT std::string checkWebVideoId(std::string_view id);
// The same from SDK strings (null: refused).
std::string checkVideoPath(const Orvi::String* path);
std::string checkWebVideoId(const Orvi::String* id);

inline bool isEqualType(int typeFirst, int typeSecond) {
    return typeFirst == typeSecond;
}

// ---- Coordinates

// What the canvas tells of its page: the page point at the top-left of the visible page area,
// the window position where the page area begins, and screen pixels per page unit.
struct CanvasGeometry {
    Orvi::PointF pan;
    Orvi::PointF frameStart;
    float zoom = 0;
};
// False for a zoom of 0 or less, or a value that is not finite: such a geometry converts
// nothing.
bool isUsableGeometry(const CanvasGeometry& geometry);

// Screen to page: pan + (screen - frame start) / zoom; with skipFrameStart the input is already
// relative to the page area: pan + screen / zoom. Page to screen: (page - pan) * zoom, plus the
// frame start in the point form without skipFrameStart. An unusable geometry gives all zero.
Orvi::RectF convertAbsolute(Orvi::RectF rect, bool skipFrameStart, const CanvasGeometry& g);
Orvi::PointF convertAbsolutePoint(Orvi::PointF point, bool skipFrameStart, const CanvasGeometry& g);
Orvi::RectF convertRelative(Orvi::RectF rect, const CanvasGeometry& g);
Orvi::PointF convertRelativePoint(Orvi::PointF point, bool skipFrameStart, const CanvasGeometry& g);

// The point turned about the centre by angle degrees.
Orvi::PointF getRotatePoint(int x, int y, float centerX, float centerY, double angle);
Orvi::RectF getUnionRect(Orvi::RectF first, Orvi::RectF second);
bool isEqualRect(Orvi::RectF first, Orvi::RectF second);
// All four edges equal.
inline bool isSameRect(Orvi::RectF first, Orvi::RectF second) {
    return isEqualRect(first, second);
}
float getRectWidth(Orvi::RectF rect);
float getRectHeight(Orvi::RectF rect);
// Right minus left (bottom minus top), clamped to the int range.
int getRectWidth(Orvi::Rect rect);
int getRectHeight(Orvi::Rect rect);
// True when both minimums are 0 or more and the rectangle is at least that wide and high.
bool checkTextBoundary(int left, int top, int right, int bottom, int minWidth, int minHeight);

// ---- Page scale

// A UI line width in tenths to page units: (value / 10) * ratio, and back: value * 10 / ratio.
// A ratio of 0, or a value or ratio that is not finite, gives 0.
float scaleLineWidth(float ratio, float value);
float unscaleLineWidth(float value, float ratio);

// The density of a note whose first page gives none (or one that is not usable).
inline constexpr float kDefaultDensity = 3.0f;
inline float getDefaultDensity() {
    return kDefaultDensity;
}
// The stored width of a page ("PageWidth") is used only within these bounds, and a density only
// from kMinDensity to kMaxDensity (a density near 0 would shrink every object scaled by it to
// nothing).
inline constexpr int kMinStoredPageWidth = 32;
inline constexpr int kMaxStoredPageWidth = 16384;
inline constexpr float kMinDensity = 0.1f;
inline constexpr float kMaxDensity = 16.0f;
// The density for which the stored width counts as the current page's.
inline constexpr float kCurrentWidthDensity = 4.0f;

// The float clamped to the int range and truncated toward zero; 0 when it is not finite.
int toStoredInt(double value);
// The rectangle's sides through toStoredInt.
Orvi::Rect toStoredRect(Orvi::RectF rect);
// A coordinate as stored in an object's run-time data: (value * 10 + 0.5) / 10, truncated.
int toStoredCoordinate(float value);
inline int roundCoordinate(float value) {
    return toStoredCoordinate(value);
}

// "PageWidth" as a note stores it: a number (read without the locale), truncated; nothing when
// absent, not a number, or outside kMinStoredPageWidth .. kMaxStoredPageWidth.
std::optional<int> readStoredPageWidth(std::string_view text);
// "Density" as a page stores it: a finite number from kMinDensity to kMaxDensity, else nothing.
std::optional<float> readDensity(std::string_view text);
// The same from SDK strings (null: absent).
std::optional<int> readStoredPageWidth(const Orvi::String* text);
std::optional<float> readDensity(const Orvi::String* text);

// The ratio of the current page's width to the width the note was made at: 1 without a stored
// width, with density 4 (the stored width is the current one) or without a current page width.
float pageRatio(std::optional<int> storedWidth, std::optional<float> density, int currentPageWidth);
// The value times the density, or times 3 without one.
float scaleByDensity(float value, std::optional<float> density);

// The note's values: its "PageWidth", its first page's "Density" and the current page's width.
// A null note gives ratio 1 and the default density.
float getPageRatio(const Orvi::NoteDoc* note, const Orvi::PageDoc* currentPage);
float scaleByDensity(float value, const Orvi::NoteDoc* note);

// ---- Shape resources

// The three line shapes: a plain line, a line with an end arrow, a line with arrows at both
// ends.
inline constexpr const char* kLineShapeFile = "panel_shape_icon_01_01_normal.html";
inline constexpr const char* kLineShapeEndArrowFile = "panel_shape_icon_01_02_normal.html";
inline constexpr const char* kLineShapeBothArrowsFile = "panel_shape_icon_01_03_normal.html";

// The shape file a shape path names (UTF-8): the text after the last "/" once the first
// "preload" has become "Asset/res". Nothing when that is not a plain file name (empty, "." or
// "..", with a NUL) or the path is null or not valid text.
std::optional<std::string> shapeFileName(const Orvi::String* path);
// True when the path names one of the three line shapes.
bool getIsLineShapeObject(const Orvi::String* path);

}  // namespace ObjectUtil
