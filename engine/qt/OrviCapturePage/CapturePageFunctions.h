#pragma once

namespace Orvi {

class Bitmap;
class PageDoc;
struct RectF;

// The entry points of the engine's off-screen capture canvas that the page capture drives: it
// hands the canvas page-size bitmaps, the screen size and the page, and the canvas draws the
// page's layers into the bitmap it was given last.
struct CapturePageFunctions {
    void* (*init)();
    void (*finalizer)(void* handle);
    bool (*construct)(void* handle, void* context);
    void (*setCanvasBitmap)(void* handle, int layerId, Bitmap* bitmap);
    bool (*setPageDoc)(void* handle, PageDoc* page);
    bool (*captureRect)(void* handle, Bitmap* target, RectF* rect);
    bool (*setScreenSize)(void* handle, int width, int height);
    void (*setHyperTextViewEnabled)(void* handle, bool enabled);
};

// The functions page captures made from now on use: by default the engine's page capture
// (the native_CapturePage_ entry points).
const CapturePageFunctions& GetCapturePageFunctions();
// Replaces them for the whole process; null restores the default.
void SetCapturePageFunctions(const CapturePageFunctions* functions);

}  // namespace Orvi
