#pragma once

// The flat entry points through which the canvas views drive their canvas. They are linked into
// the views inside the engine and never exported. Each forwards to the glue function of the same
// verb (Orvi::CanvasGlue), which calls the canvas. The canvas handle is the Orvi::Canvas itself.

#include "orvi/CanvasGlueEventListener.h"
#include "orvi/Geometry.h"
#include "orvi/NativeEventListener.h"

namespace Orvi {

class Bitmap;
class Canvas;
class List;
class MotionEvent;
class PageDoc;
class String;

// The canvas's listener that forwards each event to the view's listener (not owned; null:
// every event is dropped with a log line).
class CanvasEventListener : public NativeEventListener {
public:
    explicit CanvasEventListener(CanvasGlueEventListener* canvasListener);
    ~CanvasEventListener() override;

    void onUpdateCanvas(RectF* rect, bool screenFrameBufferValid) override;
    bool onSelectObject(ObjectList* selected, int toolType, int kind, float x, float y,
                        bool textEraser) override;
    void onHyperText(String* text, int kind, int objectHandle) override;
    void onZoom(float deltaX, float deltaY, float ratio) override;
    void onColorPickerChanged(int x, int y, int color) override;
    void onProgressChanged(int progress, int value) override;
    void onCompleted() override;
    void onShowRemoverMessage() override;
    void onPageDocCompleted(PageDoc* page) override;
    void onPageDocCanceled(PageDoc* page) override;

private:
    CanvasGlueEventListener* mCanvasListener;
};

class PluginManagerGlueListener;

// The plug-in context the engine's canvases hand their pen managers (the views' and the page
// capture's): the framework's callback table, stateless and alive until the process ends.
PluginManagerGlueListener& EnginePluginContext();

// The numbered commands of native_canvas_command; the items of the argument list are pointers.
namespace CanvasGlue {
enum Command : int {
    COMMAND_FORCE_STRETCH_VIEW = 1,  // bool*, int* width, int* height
    COMMAND_CROP_BITMAP = 2,         // Bitmap*, RectF*, float* ratioX, float* ratioY
    COMMAND_DISPLAY_INFO = 3,        // int*
    COMMAND_REQUEST_PAGE_DOC = 4,    // PageDoc*, bool* redraw
};
// The most temporary strokes one getTemporaryStroke hands out.
inline constexpr int kMaxTemporaryStrokes = 512;
}  // namespace CanvasGlue

}  // namespace Orvi

extern "C" {

Orvi::Canvas* native_canvas_init();
void native_canvas_finalizer(Orvi::Canvas* canvas);
bool native_canvas_construct(Orvi::Canvas* canvas, void* context,
                             Orvi::CanvasGlueEventListener* viewListener);
void native_canvas_setBitmap(Orvi::Canvas* canvas, Orvi::Bitmap* bitmap);
void native_canvas_setCanvasBitmap(Orvi::Canvas* canvas, int layerId, Orvi::Bitmap* bitmap);
bool native_canvas_updateUndo(Orvi::Canvas* canvas, Orvi::List* records);
bool native_canvas_updateRedo(Orvi::Canvas* canvas, Orvi::List* records);
void native_canvas_setToolTypeAction(Orvi::Canvas* canvas, int toolType, int action);
int native_canvas_getToolTypeAction(Orvi::Canvas* canvas, int toolType);
void native_canvas_enableZoom(Orvi::Canvas* canvas, bool enable);
bool native_canvas_isZoomable(Orvi::Canvas* canvas);
void native_canvas_setZoom(Orvi::Canvas* canvas, float x, float y, float ratio);
float native_canvas_getZoomRatio(Orvi::Canvas* canvas);
bool native_canvas_setMaxZoomRatio(Orvi::Canvas* canvas, float ratio);
bool native_canvas_setMinZoomRatio(Orvi::Canvas* canvas, float ratio);
float native_canvas_getMaxZoomRatio(Orvi::Canvas* canvas);
float native_canvas_getMinZoomRatio(Orvi::Canvas* canvas);
void native_canvas_setPan(Orvi::Canvas* canvas, float x, float y, bool redraw);
void native_canvas_getPan(Orvi::Canvas* canvas, Orvi::PointF* out);
bool native_canvas_onTouch(Orvi::Canvas* canvas, Orvi::MotionEvent* event, int unused);
bool native_canvas_onSingleTapUp(Orvi::Canvas* canvas, Orvi::MotionEvent* event, int unused);
bool native_canvas_onLongPress(Orvi::Canvas* canvas, Orvi::MotionEvent* event, int unused);
bool native_canvas_onHover(Orvi::Canvas* canvas, Orvi::MotionEvent* event, int unused);
void native_canvas_setScreenSize(Orvi::Canvas* canvas, int width, int height);
bool native_canvas_setPenStyle(Orvi::Canvas* canvas, Orvi::String* name);
const Orvi::String* native_canvas_getPenStyle(Orvi::Canvas* canvas);
void native_canvas_setPenColor(Orvi::Canvas* canvas, int argb);
int native_canvas_getPenColor(Orvi::Canvas* canvas);
void native_canvas_setPenSize(Orvi::Canvas* canvas, float size);
float native_canvas_getPenSize(Orvi::Canvas* canvas);
void native_canvas_enablePenCurve(Orvi::Canvas* canvas, bool enable);
bool native_canvas_isPenCurve(Orvi::Canvas* canvas);
void native_canvas_setEraserSize(Orvi::Canvas* canvas, float size);
float native_canvas_getEraserSize(Orvi::Canvas* canvas);
void native_canvas_setRemoverSize(Orvi::Canvas* canvas, float size);
void native_canvas_setRemoverType(Orvi::Canvas* canvas, int type);
void native_canvas_setSelectionType(Orvi::Canvas* canvas, int type);
void native_canvas_setEraserType(Orvi::Canvas* canvas, int type);
void native_canvas_setAdvancedSetting(Orvi::Canvas* canvas, Orvi::String* setting);
const Orvi::String* native_canvas_getAdvancedSetting(Orvi::Canvas* canvas);
void native_canvas_cancelStroke(Orvi::Canvas* canvas);
void native_canvas_setHyperTextViewEnabled(Orvi::Canvas* canvas, bool enabled);
bool native_canvas_setPageDoc(Orvi::Canvas* canvas, Orvi::PageDoc* page, bool redraw);
bool native_canvas_update(Orvi::Canvas* canvas);
bool native_canvas_inVisibleUpdate(Orvi::Canvas* canvas, int objectHandle, bool isVisible,
                                   bool removeEmpty);
void native_canvas_updateAllScreenFrameBuffer(Orvi::Canvas* canvas);
void native_canvas_removeCanvasBitmap(Orvi::Canvas* canvas);
void native_canvas_setScreenFrameBuffer(Orvi::Canvas* canvas, Orvi::Bitmap* frameBuffer);
bool native_canvas_setForceStretchView(Orvi::Canvas* canvas, bool isStretch, int width, int height);
bool native_canvas_startReplay(Orvi::Canvas* canvas);
bool native_canvas_stopReplay(Orvi::Canvas* canvas);
bool native_canvas_resumeReplay(Orvi::Canvas* canvas);
bool native_canvas_pauseReplay(Orvi::Canvas* canvas);
int native_canvas_getReplayState(Orvi::Canvas* canvas);
bool native_canvas_setReplaySpeed(Orvi::Canvas* canvas, int speed);
bool native_canvas_setReplayPosition(Orvi::Canvas* canvas, int position);
void native_canvas_startTemporaryStroke(Orvi::Canvas* canvas);
void native_canvas_stopTemporaryStroke(Orvi::Canvas* canvas);
// Appends the collected strokes to out, each with a registry hold the caller gives back with
// ObjectBase::ReleaseInstance.
void native_canvas_getTemporaryStroke(Orvi::Canvas* canvas, Orvi::List* out);
bool native_canvas_drawObjectList(Orvi::Canvas* canvas, Orvi::List* objects, Orvi::Bitmap* bitmap);
bool native_canvas_setDisplayInfo(Orvi::Canvas* canvas, int value);
bool native_canvas_cropBitmap(Orvi::Canvas* canvas, Orvi::Bitmap* bitmap, Orvi::RectF* rect,
                              float ratioX, float ratioY);
bool native_canvas_command(Orvi::Canvas* canvas, int id, Orvi::List* arguments, int unused1,
                           int unused2);

}  // extern "C"
