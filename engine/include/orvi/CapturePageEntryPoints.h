#pragma once

#include "orvi/Export.h"
#include "orvi/Geometry.h"

namespace Orvi {
class Bitmap;
class CapturePage;
class PageDoc;
}  // namespace Orvi

// The flat interface of the page capture: a handle that renders a page off screen into a
// page-size bitmap the caller lends, and copies rectangles of it. The calls for one page are:
// setCanvasBitmap (a page-size bitmap), setScreenSize (the page size), setPageDoc, then any
// number of captureRect; finalizer at the end.

extern "C" {

// A new handle, not yet constructed (null when memory is short); the finalizer destroys it (null
// is ignored) and gives back the page it holds.
ORVI_EXPORT Orvi::CapturePage* native_CapturePage_init();
ORVI_EXPORT void native_CapturePage_finalizer(Orvi::CapturePage* handle);
// context: the pen framework's context.
ORVI_EXPORT bool native_CapturePage_construct(Orvi::CapturePage* handle, void* context);
ORVI_EXPORT void native_CapturePage_setCanvasBitmap(Orvi::CapturePage* handle, int layerId,
                                                    Orvi::Bitmap* bitmap);
ORVI_EXPORT bool native_CapturePage_setPageDoc(Orvi::CapturePage* handle, Orvi::PageDoc* page);
ORVI_EXPORT bool native_CapturePage_captureRect(Orvi::CapturePage* handle, Orvi::Bitmap* target,
                                                Orvi::RectF* rect);
ORVI_EXPORT bool native_CapturePage_setScreenSize(Orvi::CapturePage* handle, int width, int height);
ORVI_EXPORT void native_CapturePage_setHyperTextViewEnabled(Orvi::CapturePage* handle,
                                                            bool enabled);

}  // extern "C"
