#include <cstdint>
#include <new>

#include "Background/Background.h"
#include "Text/FontManager/FontManager.h"
#include "Util/EngineLog.h"
#include "orvi/Bitmap.h"
#include "orvi/CanvasBitmap.h"
#include "orvi/EngineEntryPoints.h"
#include "tovric/TovricFile.h"

namespace Orvi {

namespace {

constexpr FailSite kFail{"[OrviSDK-engine] ", 0};

// The codec's own lines go to the engine's log.
void CodecLogLine(const char* line) {
    ENGINE_LOG("%s", line);
}

CanvasBitmap* AsCanvasBitmap(Bitmap* bitmap) {
    return dynamic_cast<CanvasBitmap*>(bitmap);
}

// A bitmap the codec may read or write: 32-bit pixels with rows width x 4 bytes apart.
bool CodecBitmap(Bitmap* bitmap) {
    return bitmap && bitmap->GetFormat() == Bitmap::FORMAT_ARGB32 && bitmap->GetWidth() > 0 &&
           bitmap->GetHeight() > 0 && bitmap->GetRowBytes() == bitmap->GetWidth() * 4 &&
           bitmap->GetBuffer();
}

}  // namespace

}  // namespace Orvi

using namespace Orvi;

extern "C" {

Bitmap* native_getCanvasBitmap(int width, int height, unsigned char* pixels) {
    return GetCanvasBitmap(width, height, pixels);
}

void native_deleteCanvasBitmap(Bitmap* bitmap) {
    if (!bitmap) return;
    CanvasBitmap* canvasBitmap = AsCanvasBitmap(bitmap);
    if (!canvasBitmap) {
        ORVI_FAIL(kFail, E_INVALID_ARG, "native_deleteCanvasBitmap: not a canvas bitmap");
        return;
    }
    DeleteCanvasBitmap(canvasBitmap);
}

bool native_readTovricArgb(const char* path, Bitmap* bitmap) {
    if (!path || !CodecBitmap(bitmap))
        return ORVI_FAIL(kFail, E_INVALID_ARG, "native_readTovricArgb: no path or bitmap");
    tovric::SetTovricLogSink(CodecLogLine);
    intptr_t handle = 0;
    tovric::TovricFileStatus status;
    if (!tovric::ReadTovricArgb(path, bitmap->Lock(), bitmap->GetWidth(), bitmap->GetHeight(),
                                &handle, &status)) {
        if (CanvasBitmap* c = AsCanvasBitmap(bitmap)) cairo_surface_mark_dirty(c->surface);
        return ORVI_FAIL(kFail, status.error ? status.error : E_UNKNOWN, "%s", status.step);
    }
    if (CanvasBitmap* c = AsCanvasBitmap(bitmap)) cairo_surface_mark_dirty(c->surface);
    return true;
}

bool native_writeTovricArgb(const char* path, Bitmap* bitmap) {
    if (!path || !CodecBitmap(bitmap))
        return ORVI_FAIL(kFail, E_INVALID_ARG, "native_writeTovricArgb: no path or bitmap");
    tovric::SetTovricLogSink(CodecLogLine);
    if (CanvasBitmap* c = AsCanvasBitmap(bitmap)) cairo_surface_flush(c->surface);
    intptr_t handle = 0;
    tovric::TovricFileStatus status;
    if (!tovric::WriteTovricArgb(path, bitmap->Lock(), bitmap->GetWidth(), bitmap->GetHeight(),
                                 bitmap->GetRowBytes(), &handle, &status))
        return ORVI_FAIL(kFail, status.error ? status.error : E_UNKNOWN, "%s", status.step);
    return true;
}

bool native_fontmanager_appendfontpath(const char* path) {
    FontManager* fonts = FontManager::GetInstance();
    return fonts && fonts->AppendFontPath(path);
}

Background* native_background_init() {
    Background* made = new (std::nothrow) Background;
    if (!made) ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    return made;
}

void native_background_finalize(Background* handle) {
    delete handle;
}

#define BACKGROUND_OR(value)                                             \
    do {                                                                 \
        if (!handle) return ORVI_FAIL_AS((value), kFail, E_INVALID_ARG); \
    } while (0)

bool native_background_construct(Background* handle) {
    BACKGROUND_OR(false);
    return handle->Construct();
}

bool native_background_setCanvasSize(Background* handle, int width, int height) {
    BACKGROUND_OR(false);
    return handle->SetCanvasSize(width, height);
}

bool native_background_setBackground(Background* handle, Bitmap* image, float ratio) {
    BACKGROUND_OR(false);
    return handle->SetBackground(image, ratio);
}

Bitmap* native_background_getBackground(Background* handle) {
    BACKGROUND_OR(nullptr);
    return handle->GetBackground();
}

bool native_background_setBackgroundColor(Background* handle, int argb) {
    BACKGROUND_OR(false);
    return handle->SetBackgroundColor(argb);
}

bool native_background_getBackgroundColor(Background* handle, int* argb) {
    BACKGROUND_OR(false);
    return handle->GetBackgroundColor(argb);
}

bool native_background_setBackgroundImageMode(Background* handle, int mode) {
    BACKGROUND_OR(false);
    return handle->SetBackgroundImageMode(mode);
}

int native_background_getBackgroundImageMode(Background* handle) {
    BACKGROUND_OR(Background::MODE_NONE);
    return handle->GetBackgroundImageMode();
}

bool native_background_getPageScreen(Background* handle, Bitmap* target, int pageIndex) {
    BACKGROUND_OR(false);
    CanvasBitmap* canvasTarget = AsCanvasBitmap(target);
    if (!canvasTarget) return ORVI_FAIL(kFail, E_INVALID_ARG, "target is no canvas bitmap");
    return handle->GetPageScreen(canvasTarget, pageIndex);
}

bool native_background_getBackgroundRect(Background* handle, Bitmap* target, int x, int y) {
    BACKGROUND_OR(false);
    CanvasBitmap* canvasTarget = AsCanvasBitmap(target);
    if (!canvasTarget) return ORVI_FAIL(kFail, E_INVALID_ARG, "target is no canvas bitmap");
    return handle->GetBackgroundRect(canvasTarget, x, y);
}

}  // extern "C"
