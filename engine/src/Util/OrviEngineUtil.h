#pragma once

// The engine's own rectangle, point and text helpers (the exported ones are in
// orvi/EngineUtil.h). Only the coordinate conversions, JoinIntRect and ShiftRectFVertical accept
// a null record (and then do nothing).

#include <string>

#include "orvi/EngineUtil.h"
#include "orvi/Geometry.h"
#include "orvi/OrviControlGeometry.h"

namespace Orvi {

class String;

void JoinIntRect(Rect* dst, const Rect* src);
// out = (larger left and top, smaller right and bottom); true when out is not empty.
bool IntersectRectF(RectF* out, const RectF* a, const RectF* b);
bool IntersectRect(Rect* out, const Rect* a, const Rect* b);
// Both non-empty and overlapping; rectangles that only share an edge do not intersect.
bool IsIntersectRectF(const RectF* a, const RectF* b);
bool IsIntersectRect(const Rect* a, const Rect* b);
bool IsEmptyRectF(const RectF* rect);
bool IsEmptyRect(const Rect* rect);
// left <= x < right and top <= y < bottom.
bool ContainsPointF(const RectF* rect, float x, float y);
// Not empty and strictly inside (no edge point).
bool IsPointInsideRectF(const RectF* rect, float x, float y);
// inner within outer, edges may coincide.
bool ContainsRectF(const RectF* outer, const RectF* inner);
// Each x becomes x * scaleX + offsetX, each y likewise.
void TransformRectF(RectF* rect, float offsetX, float offsetY, float scaleX, float scaleY);
// top and bottom move by (to - from).
void ShiftRectFVertical(RectF* rect, float from, float to);

// Coordinate conversions between page and view coordinates. A ratio of 0 (or one that is not a
// finite number) leaves the record as it was. The integer forms compute in floating point and
// truncate toward zero.
void DivideRect(RectF* rect, float ratio);
void DivideRect(Rect* rect, float ratio);
void DividePoint(PointF* point, float ratio);
void DividePoint(Point* point, float ratio);
void MultiplyRect(RectF* rect, float ratio);
void MultiplyRect(Rect* rect, float ratio);
void MultiplyPoint(PointF* point, float ratio);
void MultiplyPoint(Point* point, float ratio);
void MoveRect(RectF* rect, float dx, float dy);
void MoveRect(Rect* rect, float dx, float dy);
void MovePoint(PointF* point, float dx, float dy);
void MovePoint(Point* point, float dx, float dy);
void MoveBackRect(RectF* rect, float dx, float dy);
void MoveBackRect(Rect* rect, float dx, float dy);
void MoveBackPoint(PointF* point, float dx, float dy);
void MoveBackPoint(Point* point, float dx, float dy);
// View to page: v / ratio + pan.
void AbsoluteRect(RectF* rect, float panX, float panY, float ratio);
void AbsoluteRect(Rect* rect, float panX, float panY, float ratio);
void AbsolutePoint(PointF* point, float panX, float panY, float ratio);
void AbsolutePoint(Point* point, float panX, float panY, float ratio);
// Page to view: (v - pan) * ratio.
void RelativeRect(RectF* rect, float panX, float panY, float ratio);
void RelativeRect(Rect* rect, float panX, float panY, float ratio);
void RelativePoint(PointF* point, float panX, float panY, float ratio);
void RelativePoint(Point* point, float panX, float panY, float ratio);

// The UTF-8 form of the text in a new array (array delete) stored in *out. A null text leaves
// *out as it was; a text that cannot be converted gives *out = null and sets the last error.
void StringToUTF8(const String* text, char** out);
// The UTF-8 form of the text as a string (for log lines and names); empty for a null text.
std::string Utf8Of(const String* text);

// Appends part (and then more, when given) to path and makes that folder, one level at a time.
bool AppendFolder(String* path, const char* part, const String* more = nullptr);

}  // namespace Orvi
