#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Background/Background.h"
#include "Canvas/CanvasBody.h"
#include "Canvas/CanvasLayer/CanvasLayer.h"
#include "Canvas/Drawing/CanvasDrawing.h"
#include "DeltaZoom/DeltaZoom.h"
#include "Multi/User.h"
#include "Util/EngineLog.h"
#include "orvi/CanvasBitmap.h"
#include "orvi/Geometry.h"
#include "orvi/Handle.h"
#include "orvi/Multi.h"
#include "orvi/String.h"

namespace Orvi {

// The failure site of every multi-user canvas operation.
inline constexpr FailSite kMultiFail{"[OrviSDK-engine] Multi: ", kEngineLogVerbosity};

#define MULTI_ENTRY(name) ENGINE_LOG("Multi %s: ", "Orvi::Multi::" name)

// One drawing layer: the user holding it (none: null and -1, set and cleared together) and its
// bitmap over the view's pixels.
struct MultiLayerEntry {
    User* user = nullptr;
    int32_t userId = -1;
    CanvasBitmap* bitmap = nullptr;  // owned
};

// The multi-user canvas's state.
struct MultiBody {
    NativeEventListener* listener = nullptr;  // owned
    CanvasDrawing drawing;
    CanvasBitmap* canvasBitmap = nullptr;  // owned, over the view's pixels
    Background background;
    String eraserName;
    Bitmap* backgroundImage = nullptr;  // owned clone of the page's background image
    std::vector<MultiLayerEntry> layers;
    PageDoc* page = nullptr;
    // The page being left while it unloads its objects (a changed page saves then), and whether
    // it reported a save meanwhile: its cache is written once the unload is done.
    PageDoc* releasingPage = nullptr;
    bool savedWhileReleasing = false;
    User* localUser = nullptr;
    // In the order they were added. Before the background and the eraser name they use in the
    // destruction order; ClearData deletes them first anyway.
    std::vector<std::unique_ptr<User>> users;
    bool zoomable = true;
    DeltaZoom zoom;
    PointF lastGesturePoint{-1.0f, -1.0f};
    double lastPinchDistance = 1.0;
    bool pinching = false;
    int32_t toolTypeAction[Multi::kToolTypes] = {Multi::ACTION_NONE, Multi::ACTION_GESTURE,
                                                 Multi::ACTION_STROKE, Multi::ACTION_STROKE,
                                                 Multi::ACTION_ERASER};
    // Reads and writes the page's screen cache files (picture 0 and the edit time).
    CanvasLayer cache;
    // The canvas bitmap holds the page's drawing: drawn from every object (or read from the
    // page's valid cache) and edited since. Only then is it stored as the page's cache.
    bool drawnWhole = false;
};

// What tests reach of a multi-user canvas beyond its public interface.
struct MultiAccess {
    static MultiBody* Body(Multi& multi) { return multi.m_impl.get(); }
    static bool RedrawAll(Multi& multi, bool update) { return multi.RedrawAll(update); }
    static bool LoadCache(Multi& multi, PageDoc* page) { return multi.LoadCache(page); }
    static void OnPageSaved(Multi& multi, PageDoc* page) { multi.OnPageSaved(page); }
    static bool GetScreenCacheFileName(Multi& multi, int index, char* buffer) {
        return multi.GetScreenCacheFileName(index, buffer);
    }
};

}  // namespace Orvi
