#pragma once

#include "orvi/Export.h"
#include "orvi/Geometry.h"

namespace Orvi {
class Bitmap;
class CanvasDrawing;
class ObjectBase;
}  // namespace Orvi

// The flat interface of object drawing: a handle that draws stored page objects into bitmaps.

extern "C" {

// A new empty handle (null when memory is short); finalize destroys it (null is ignored).
ORVI_EXPORT Orvi::CanvasDrawing* native_CanvasDrawing_init();
ORVI_EXPORT void native_CanvasDrawing_finalize(Orvi::CanvasDrawing* handle);
ORVI_EXPORT bool native_CanvasDrawing_construct(Orvi::CanvasDrawing* handle);
ORVI_EXPORT bool native_CanvasDrawing_setBackground(Orvi::CanvasDrawing* handle,
                                                    Orvi::Bitmap* bitmap);
ORVI_EXPORT bool native_CanvasDrawing_drawObject(Orvi::CanvasDrawing* handle, Orvi::Bitmap* bitmap,
                                                 Orvi::ObjectBase* object, const Orvi::RectF* rect);
ORVI_EXPORT bool native_CanvasDrawing_setHyperTextViewEnabled(Orvi::CanvasDrawing* handle,
                                                              bool enabled);
ORVI_EXPORT bool native_CanvasDrawing_isHyperTextViewEnabled(Orvi::CanvasDrawing* handle);

}  // extern "C"
