#pragma once

#include "orvi/CanvasGlueEventListener.h"
#include "orvi/Export.h"
#include "orvi/Geometry.h"

namespace Orvi {
class Bitmap;
class List;
class MotionEvent;
class Multi;
class PageDoc;
class String;

namespace MultiGlue {
// The numbered commands of native_multi_command: what value means, and what goes to out.
enum Command : int {
    COMMAND_SET_LAYER_COUNT = 1,         // SetLayerCount(value)
    COMMAND_GET_LAYER_COUNT = 2,         // out: the count
    COMMAND_SET_LAYER_BITMAP = 3,        // SetLayerBitmap(value, first item of in as Bitmap*)
    COMMAND_REQUEST_ALLOCATE_LAYER = 4,  // RequestAllocateLayer(value); out: the index
    COMMAND_REQUEST_RELEASE_LAYER = 5,   // RequestReleaseLayer(value)
    COMMAND_CANCEL_STROKE = 6,           // CancelStroke(value)
    COMMAND_ENABLE_ZOOM = 7,             // EnableZoom(value == 1)
    COMMAND_IS_ZOOMABLE = 8,             // out: 1 when zoomable, else 0
};
}  // namespace MultiGlue
}  // namespace Orvi

// The multi-user view's way to its multi-user canvas, exported by these plain names. The handle
// is the Orvi::Multi itself: made by native_multi_init, built by native_multi_construct (which
// also gives it a listener forwarding its events to the view's listener), destroyed by
// native_multi_finalizer. userId names a user of the canvas. A null canvas is refused with
// E_INVALID_ARG and the neutral answer (false, 0, null).
extern "C" {

// Null when memory runs out.
ORVI_EXPORT Orvi::Multi* native_multi_init();
// Destroys the canvas (null is ignored); the view's listener is never freed here.
ORVI_EXPORT void native_multi_finalizer(Orvi::Multi* multi);
// context: the pen framework's context. window: the view's window, kept only to check that the
// view gave one; without it (or without a view listener) every event is dropped.
ORVI_EXPORT bool native_multi_construct(Orvi::Multi* multi, void* context,
                                        Orvi::CanvasGlueEventListener* viewListener, void* window);
ORVI_EXPORT bool native_multi_setBitmap(Orvi::Multi* multi, Orvi::Bitmap* bitmap);
ORVI_EXPORT bool native_multi_setToolTypeAction(Orvi::Multi* multi, int userId, int toolType,
                                                int action);
ORVI_EXPORT int native_multi_getToolTypeAction(Orvi::Multi* multi, int userId, int toolType);
ORVI_EXPORT void native_multi_enableZoom(Orvi::Multi* multi, bool enable);
ORVI_EXPORT bool native_multi_isZoomable(Orvi::Multi* multi);
ORVI_EXPORT void native_multi_setZoom(Orvi::Multi* multi, float x, float y, float ratio);
ORVI_EXPORT float native_multi_getZoomRatio(Orvi::Multi* multi);
ORVI_EXPORT bool native_multi_setMaxZoomRatio(Orvi::Multi* multi, float ratio);
ORVI_EXPORT bool native_multi_setMinZoomRatio(Orvi::Multi* multi, float ratio);
ORVI_EXPORT float native_multi_getMaxZoomRatio(Orvi::Multi* multi);
ORVI_EXPORT float native_multi_getMinZoomRatio(Orvi::Multi* multi);
ORVI_EXPORT void native_multi_setPan(Orvi::Multi* multi, float x, float y, bool update);
// The pan into out; out stays as it was when there is none.
ORVI_EXPORT void native_multi_getPan(Orvi::Multi* multi, Orvi::PointF* out);
// The last argument is not used.
ORVI_EXPORT bool native_multi_onTouch(Orvi::Multi* multi, int userId, Orvi::MotionEvent* event,
                                      int unused);
// Hovering changes nothing: false for every event (E_INVALID_DATA when it cannot be converted).
ORVI_EXPORT bool native_multi_onHover(Orvi::Multi* multi, int userId, Orvi::MotionEvent* event,
                                      int unused);
ORVI_EXPORT void native_multi_setScreenSize(Orvi::Multi* multi, int width, int height);
// A null or empty name is refused (false) without an error code.
ORVI_EXPORT bool native_multi_setPenStyle(Orvi::Multi* multi, int userId, Orvi::String* name);
ORVI_EXPORT const Orvi::String* native_multi_getPenStyle(Orvi::Multi* multi, int userId);
ORVI_EXPORT bool native_multi_setPenColor(Orvi::Multi* multi, int userId, int color);
ORVI_EXPORT int native_multi_getPenColor(Orvi::Multi* multi, int userId);
ORVI_EXPORT bool native_multi_setPenSize(Orvi::Multi* multi, int userId, float size);
ORVI_EXPORT float native_multi_getPenSize(Orvi::Multi* multi, int userId);
ORVI_EXPORT bool native_multi_enablePenCurve(Orvi::Multi* multi, int userId, bool enable);
ORVI_EXPORT bool native_multi_isPenCurve(Orvi::Multi* multi, int userId);
ORVI_EXPORT bool native_multi_setEraserSize(Orvi::Multi* multi, int userId, float size);
ORVI_EXPORT float native_multi_getEraserSize(Orvi::Multi* multi, int userId);
// The user's pen gets a copy; a null setting changes nothing.
ORVI_EXPORT void native_multi_setAdvancedSetting(Orvi::Multi* multi, int userId,
                                                 Orvi::String* setting);
ORVI_EXPORT const Orvi::String* native_multi_getAdvancedSetting(Orvi::Multi* multi, int userId);
ORVI_EXPORT bool native_multi_setPageDoc(Orvi::Multi* multi, Orvi::PageDoc* page, bool update);
ORVI_EXPORT bool native_multi_update(Orvi::Multi* multi);
ORVI_EXPORT bool native_multi_updateHistory(Orvi::Multi* multi);
ORVI_EXPORT bool native_multi_setLocalUserId(Orvi::Multi* multi, int userId);
ORVI_EXPORT int native_multi_getLocalUserId(Orvi::Multi* multi);
ORVI_EXPORT bool native_multi_addUser(Orvi::Multi* multi, int userId);
ORVI_EXPORT bool native_multi_removeUser(Orvi::Multi* multi, int userId);
ORVI_EXPORT void native_multi_setLayerCount(Orvi::Multi* multi, int count);
ORVI_EXPORT int native_multi_getLayerCount(Orvi::Multi* multi);
ORVI_EXPORT bool native_multi_setLayerBitmap(Orvi::Multi* multi, int index, Orvi::Bitmap* bitmap);
ORVI_EXPORT int native_multi_requestAllocateLayer(Orvi::Multi* multi, int userId);
ORVI_EXPORT void native_multi_requestReleaseLayer(Orvi::Multi* multi, int userId);
ORVI_EXPORT void native_multi_cancelStroke(Orvi::Multi* multi, int userId);
// Numbered commands (Orvi::MultiGlue::Command). Results are new ints appended to out, which
// the caller deletes (delete on the int*); other types do nothing. A null list, or a missing item
// in it, does nothing and appends nothing.
ORVI_EXPORT void native_multi_command(Orvi::Multi* multi, int type, Orvi::List* in, Orvi::List* out,
                                      int value);

}  // extern "C"
