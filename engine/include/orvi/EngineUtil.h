#pragma once

#include <cstdint>

#include "orvi/Export.h"
#include "orvi/Geometry.h"

namespace Orvi {
class String;
}

// The engine's rectangle helpers and folder helpers that the pen plug-ins bind by name. A
// rectangle is empty when right <= left or bottom <= top.
extern "C" {

// Sets the four edges.
ORVI_EXPORT void SetRect(Orvi::RectF* rect, float left, float top, float right, float bottom);
// All four edges 0.
ORVI_EXPORT void SetEmpty(Orvi::RectF* rect);
// Moves the rectangle by (dx, dy).
ORVI_EXPORT void Offset(Orvi::RectF* rect, float dx, float dy);
// Grows the rectangle by d on every side.
ORVI_EXPORT void IncreaseRect(Orvi::RectF* rect, float d);
// Left and top rounded down, right and bottom rounded up to whole pixels.
ORVI_EXPORT void ExtendRectF(Orvi::RectF* rect);
// Grows the rectangle to take in the point; true once it has an area (left != right and
// top != bottom).
ORVI_EXPORT bool MakeRect(Orvi::RectF* rect, const Orvi::PointF* point);
// dst becomes the union of dst and src: nothing for a null record or an empty src, src itself
// when dst is empty.
ORVI_EXPORT void JoinRect(Orvi::RectF* dst, const Orvi::RectF* src);
// Logs "<label> (l, t) (r, b) w = .., h = .." at the engine's trace verbosity.
ORVI_EXPORT void printRectF(const Orvi::RectF* rect, const char* label);

// Makes sure the folder exists (one level; the parent must exist). True when it exists or was
// made; false when something other than a folder is there or it cannot be made.
ORVI_EXPORT bool CreateDir(const Orvi::String* path);
// Deletes the files of a folder; with `recursive` also what its sub-folders hold (and, with
// `removeSelf`, the sub-folders); with `removeSelf` the folder itself. Symbolic links are
// removed as links and never followed. 0 when everything asked for is gone, -1 otherwise (the
// folder cannot be listed, or an entry could not be removed).
ORVI_EXPORT int RemoveDir(const char* path, bool recursive, bool removeSelf);
// Total bytes of the regular files below the folder (symbolic links are not followed); 0 when
// the folder cannot be found.
ORVI_EXPORT int64_t GetDirSize(const char* path);
// Milliseconds of a monotonic clock (since the system started).
ORVI_EXPORT int GetTimeStamp();

}  // extern "C"
