/*
 * Exposes CapturePage to C callers as flat functions around a raw object pointer. The init
 * function only allocates and returns null when there is no memory; construct is a separate step,
 * and an object whose construct returned false still has to go to the finalizer. On a null handle
 * the forwarding calls do nothing or return false.
 */
#include "orvi/CapturePageEntryPoints.h"

#include <new>

#include "Canvas/Capture/CapturePage.h"

extern "C" {

Orvi::CapturePage* native_CapturePage_init() {
    return new (std::nothrow) Orvi::CapturePage();
}

void native_CapturePage_finalizer(Orvi::CapturePage* handle) {
    // Deleting null does nothing, so the result of a failed init may come here.
    delete handle;
}

bool native_CapturePage_construct(Orvi::CapturePage* handle, void* context) {
    return handle && handle->Construct(context);
}

void native_CapturePage_setCanvasBitmap(Orvi::CapturePage* handle, int layerId,
                                        Orvi::Bitmap* bitmap) {
    if (handle) handle->SetCanvasBitmap(layerId, bitmap);
}

bool native_CapturePage_setPageDoc(Orvi::CapturePage* handle, Orvi::PageDoc* page) {
    return handle && handle->SetPageDoc(page);
}

bool native_CapturePage_captureRect(Orvi::CapturePage* handle, Orvi::Bitmap* target,
                                    Orvi::RectF* rect) {
    return handle && handle->CaptureRect(target, rect);
}

bool native_CapturePage_setScreenSize(Orvi::CapturePage* handle, int width, int height) {
    return handle && handle->SetScreenSize(width, height);
}

void native_CapturePage_setHyperTextViewEnabled(Orvi::CapturePage* handle, bool enabled) {
    if (handle) handle->SetHyperTextViewEnabled(enabled);
}

}  // extern "C"
