#pragma once

#include "orvi/Export.h"
#include "orvi/Geometry.h"
#include "orvi/Split.h"

// The platform types of the conversions. Only callers of those functions need Qt's headers.
class QImage;
class QRect;
class QRectF;
class QString;

namespace Orvi {

class Bitmap;
class String;

// Stateless helpers over the SDK's own types and their platform counterparts. The classes are
// empty; every function is static.
class ORVI_EXPORT SdkUtils {
public:
    // Building, converting, measuring and combining rectangles. Functions that take a rectangle
    // by pointer require a valid pointer.
    class ORVI_EXPORT Rect {
    public:
        static Orvi::RectF Set(float l, float t, float r, float b);
        static Orvi::RectF SetCopy(float l, float t, float r, float b);
        static Orvi::Rect Set(int l, int t, int r, int b);
        static Orvi::Rect SetCopy(int l, int t, int r, int b);
        // Platform rectangles are origin and size: {x, y, x + width, y + height}.
        static Orvi::RectF SetCopy(const QRectF& g);
        static Orvi::Rect SetCopy(const QRect& g);  // 32-bit wrapping sums
        static QRectF SetCopy(Orvi::Rect r);        // 32-bit differences, then float
        static QRectF SetCopy(Orvi::RectF r);
        static Orvi::RectF Convert(Orvi::Rect r);

        // Centres: the float form halves the sum; the integer form shifts the (32-bit wrapping)
        // sum right by one, rounding towards minus infinity.
        static float GetCenterX(Orvi::RectF r);
        static float GetCenterX(const Orvi::RectF* r);
        static float GetCenterY(Orvi::RectF r);
        static float GetCenterY(const Orvi::RectF* r);
        static int GetCenterX(Orvi::Rect r);
        static int GetCenterX(const Orvi::Rect* r);
        static int GetCenterY(Orvi::Rect r);
        static int GetCenterY(const Orvi::Rect* r);
        static float GetWidth(Orvi::RectF r);
        static float GetWidth(const Orvi::RectF* r);
        static float GetHeight(Orvi::RectF r);
        static float GetHeight(const Orvi::RectF* r);
        static int GetWidth(Orvi::Rect r);
        static int GetWidth(const Orvi::Rect* r);
        static int GetHeight(Orvi::Rect r);
        static int GetHeight(const Orvi::Rect* r);

        // True when r is not empty and left <= x < right and top <= y < bottom. Integer
        // coordinates are converted to float for a float rectangle.
        static bool IsContains(Orvi::RectF r, float x, float y);
        static bool IsContains(const Orvi::RectF* r, float x, float y);
        static bool IsContains(Orvi::RectF r, int x, int y);
        static bool IsContains(const Orvi::RectF* r, int x, int y);
        static bool IsContains(Orvi::Rect r, int x, int y);
        static bool IsContains(const Orvi::Rect* r, int x, int y);
        // Whether every edge of inner lies within outer's (inclusive); emptiness is not tested.
        static bool Contains(Orvi::RectF outer, Orvi::RectF inner);
        static bool IsEmpty(Orvi::RectF r);

        // dst grows to cover src; an empty src changes nothing, an empty dst becomes src.
        static void UnionRect(Orvi::RectF* dst, Orvi::RectF src);
        static void UnionRect(Orvi::Rect* dst, Orvi::Rect src);
        // When the rectangles overlap (sharing an edge is not overlapping), dst becomes the
        // common part and the result is true; otherwise dst is unchanged and the result false.
        static bool Intersect(Orvi::RectF* dst, Orvi::RectF src);
        static void Offset(Orvi::RectF* r, float dx, float dy);
        // dx and dy are truncated towards zero first.
        static void Offset(Orvi::Rect* r, float dx, float dy);
        // Each edge becomes the truncation towards zero of edge + 0.5.
        static void RoundRect(Orvi::RectF src, Orvi::Rect* out);
    };

    // Conversions between the SDK's text and the platform's.
    class ORVI_EXPORT String {
    public:
        // The String's text up to its first NUL; a null or unconstructed String gives "".
        static QString Set(const Orvi::String* str);
        // A new constructed String with the same characters (up to a NUL); the caller deletes it.
        // Null only when it cannot be allocated.
        static Orvi::String* Set(const QString& text);
    };

    // Bitmap conversions and point rotation.
    class ORVI_EXPORT Misc {
    public:
        // A new Bitmap over the image's own pixels (not copied, not owned, not mutable), valid
        // while the image lives and is not reassigned; the caller deletes the Bitmap. The image
        // must hold 32-bit ARGB words (Format_ARGB32_Premultiplied, which the SDK's bitmaps
        // share, or Format_ARGB32); any other format, a null image or a null pointer gives null.
        static Orvi::Bitmap* Set(QImage* image);
        // A new image holding a copy of the Bitmap's pixels (Format_ARGB32_Premultiplied); the
        // caller deletes it. Null for a null, unconstructed, empty or not 32-bit Bitmap.
        static QImage* Set(Orvi::Bitmap* bitmap);
        // dst becomes a deep copy of src. False for a null pointer or when the copy cannot be
        // allocated.
        static bool CopyCBitmap(QImage* dst, const QImage* src);
        // (x, y) turned about (cx, cy) by degrees; a positive angle turns clockwise on screen
        // (y grows downwards). Computed in double, rounded to float once.
        static Orvi::PointF GetRotatePoint(int x, int y, float cx, float cy, double degrees);
    };
};

}  // namespace Orvi
