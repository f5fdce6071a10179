#include "Glue/OrviCanvasGlue.h"

#include <memory>
#include <new>

#include "Glue/GluePenEvent.h"
#include "Util/EngineLog.h"
#include "orvi/Bitmap.h"
#include "orvi/Canvas.h"
#include "orvi/List.h"
#include "orvi/MotionEvent.h"
#include "orvi/ObjectBase.h"
#include "orvi/PageDoc.h"
#include "orvi/PenEvent.h"
#include "orvi/PluginManager.h"
#include "orvi/String.h"

namespace Orvi {

PluginManagerGlueListener& EnginePluginContext() {
    static auto* table = new PluginManagerGlueListener();
    return *table;
}

namespace {

constexpr const FailSite& kFail = Glue::kGlueFail;

#define GLUE_LOG(name) ENGINE_LOG("Canvas %s", "Orvi::CanvasGlue::" name)
#define GLUE_LOG_CANVAS(name) \
    ENGINE_LOG("Canvas %s canvas = %p", "Orvi::CanvasGlue::" name, static_cast<void*>(canvas))

#define LISTENER_OR(name, ...) GLUE_LISTENER_OR("Orvi::CanvasEventListener", name, __VA_ARGS__)

using Glue::WithEachPenSample;
using Glue::WithPenEvent;

bool HistoryRecords(const List* records, const char* name) {
    if (records && records->GetCount() > 0) return true;
    ENGINE_LOG("Canvas %s: userData is NULL", name);
    return ORVI_FAIL(kFail, E_INVALID_DATA);
}

// The items of a command's arguments: exactly `count`, none of them null.
bool Items(const List* args, int count, void** items) {
    if (!args || args->GetCount() != count) return false;
    for (int i = 0; i < count; ++i) {
        items[i] = args->Get(i);
        if (!items[i]) return false;
    }
    return true;
}

}  // namespace

// ---- The canvas's listener ----------------------------------------------------------------

CanvasEventListener::CanvasEventListener(CanvasGlueEventListener* canvasListener)
    : mCanvasListener(canvasListener) {
    if (!canvasListener)
        ENGINE_LOG("Error. %s pCanvasListener == NULL",
                   "Orvi::CanvasEventListener::CanvasEventListener");
}

CanvasEventListener::~CanvasEventListener() = default;

void CanvasEventListener::onUpdateCanvas(RectF* rect, bool valid) {
    LISTENER_OR("onUpdateCanvas");
    mCanvasListener->onUpdateCanvas(rect, valid);
}

bool CanvasEventListener::onSelectObject(ObjectList* selected, int toolType, int kind, float x,
                                         float y, bool textEraser) {
    if (!selected) return false;
    LISTENER_OR("onSelectObject", false);
    return mCanvasListener->onSelectObject(selected, toolType, kind, x, y, textEraser);
}

void CanvasEventListener::onHyperText(String* text, int kind, int objectHandle) {
    if (!text) return;
    LISTENER_OR("onHyperText");
    mCanvasListener->onHyperText(text, kind, objectHandle);
}

void CanvasEventListener::onZoom(float deltaX, float deltaY, float ratio) {
    LISTENER_OR("onZoom");
    mCanvasListener->onZoom(deltaX, deltaY, ratio);
}

void CanvasEventListener::onColorPickerChanged(int x, int y, int color) {
    LISTENER_OR("onColorPickerChanged");
    mCanvasListener->onColorPickerChanged(x, y, color);
}

void CanvasEventListener::onProgressChanged(int progress, int value) {
    LISTENER_OR("onProgressChanged");
    mCanvasListener->onProgressChanged(progress, value);
}

void CanvasEventListener::onCompleted() {
    LISTENER_OR("onCompleted");
    mCanvasListener->onCompleted();
}

void CanvasEventListener::onShowRemoverMessage() {
    LISTENER_OR("onShowRemoverMessage");
    mCanvasListener->onShowRemoverMessage();
}

void CanvasEventListener::onPageDocCompleted(PageDoc* page) {
    LISTENER_OR("onPageDocCompleted");
    mCanvasListener->onPageDocCompleted(page);
}

void CanvasEventListener::onPageDocCanceled(PageDoc* page) {
    LISTENER_OR("onPageDocCanceled");
    mCanvasListener->onPageDocCanceled(page);
}

}  // namespace Orvi

using namespace Orvi;

// A null canvas is refused with the neutral answer.
#define CANVAS_OR(...)                                                  \
    do {                                                                \
        if (!canvas) {                                                  \
            ORVI_FAIL(kFail, E_INVALID_ARG, "%s: no canvas", __func__); \
            return __VA_ARGS__;                                         \
        }                                                               \
    } while (0)

extern "C" {

Canvas* native_canvas_init() {
    Canvas* canvas = new (std::nothrow) Canvas;
    if (!canvas) ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    return canvas;
}

void native_canvas_finalizer(Canvas* canvas) {
    delete canvas;
}

bool native_canvas_construct(Canvas* canvas, void* context, CanvasGlueEventListener* viewListener) {
    GLUE_LOG("construct");
    CANVAS_OR(false);
    if (!canvas->Construct(context)) return false;
    // A listener that cannot be made leaves the canvas without one.
    canvas->SetCanvasEventListener(new (std::nothrow) CanvasEventListener(viewListener));
    return true;
}

void native_canvas_setBitmap(Canvas* canvas, Bitmap* bitmap) {
    CANVAS_OR();
    canvas->SetBitmap(bitmap);
}

void native_canvas_setCanvasBitmap(Canvas* canvas, int layerId, Bitmap* bitmap) {
    CANVAS_OR();
    canvas->SetCanvasBitmap(layerId, bitmap);
}

bool native_canvas_updateUndo(Canvas* canvas, List* records) {
    CANVAS_OR(false);
    if (!HistoryRecords(records, "Orvi::CanvasGlue::updateUndo")) return false;
    return canvas->UpdateUndoAll(records);
}

bool native_canvas_updateRedo(Canvas* canvas, List* records) {
    CANVAS_OR(false);
    if (!HistoryRecords(records, "Orvi::CanvasGlue::updateRedo")) return false;
    return canvas->UpdateRedoAll(records);
}

void native_canvas_setToolTypeAction(Canvas* canvas, int toolType, int action) {
    CANVAS_OR();
    canvas->SetToolTypeAction(toolType, static_cast<Canvas::ActionType>(action));
}

int native_canvas_getToolTypeAction(Canvas* canvas, int toolType) {
    CANVAS_OR(0);
    return canvas->GetToolTypeAction(toolType);
}

void native_canvas_enableZoom(Canvas* canvas, bool enable) {
    CANVAS_OR();
    canvas->EnableZoom(enable);
}

bool native_canvas_isZoomable(Canvas* canvas) {
    CANVAS_OR(false);
    return canvas->IsZoomable();
}

void native_canvas_setZoom(Canvas* canvas, float x, float y, float ratio) {
    CANVAS_OR();
    canvas->SetZoom(x, y, ratio);
}

float native_canvas_getZoomRatio(Canvas* canvas) {
    CANVAS_OR(0.0f);
    return canvas->GetZoomRatio();
}

bool native_canvas_setMaxZoomRatio(Canvas* canvas, float ratio) {
    CANVAS_OR(false);
    return canvas->SetMaxZoomRatio(ratio);
}

bool native_canvas_setMinZoomRatio(Canvas* canvas, float ratio) {
    CANVAS_OR(false);
    return canvas->SetMinZoomRatio(ratio);
}

float native_canvas_getMaxZoomRatio(Canvas* canvas) {
    CANVAS_OR(0.0f);
    return canvas->GetMaxZoomRatio();
}

float native_canvas_getMinZoomRatio(Canvas* canvas) {
    CANVAS_OR(0.0f);
    return canvas->GetMinZoomRatio();
}

void native_canvas_setPan(Canvas* canvas, float x, float y, bool redraw) {
    CANVAS_OR();
    canvas->SetPan(x, y, redraw);
}

void native_canvas_getPan(Canvas* canvas, PointF* out) {
    CANVAS_OR();
    std::unique_ptr<PointF> pan(canvas->GetPan());
    // Without a pan (or a place to put it) the caller's point stays as it was.
    if (pan && out) *out = *pan;
}

bool native_canvas_onTouch(Canvas* canvas, MotionEvent* event, int) {
    CANVAS_OR(false);
    return WithEachPenSample(event, [&](PenEvent* e) { return canvas->OnTouch(e); });
}

bool native_canvas_onSingleTapUp(Canvas* canvas, MotionEvent* event, int) {
    CANVAS_OR(false);
    return WithPenEvent(event, [&](PenEvent* e) { return canvas->OnSingleTapUp(e); });
}

bool native_canvas_onLongPress(Canvas* canvas, MotionEvent* event, int) {
    CANVAS_OR(false);
    return WithPenEvent(event, [&](PenEvent* e) { return canvas->OnLongPress(e); });
}

bool native_canvas_onHover(Canvas* canvas, MotionEvent* event, int) {
    CANVAS_OR(false);
    return WithPenEvent(event, [&](PenEvent* e) { return canvas->OnHover(e); });
}

void native_canvas_setScreenSize(Canvas* canvas, int width, int height) {
    GLUE_LOG("setScreenSize");
    CANVAS_OR();
    // The height also stands for the second height of the view.
    canvas->SetScreenSize(width, height, height);
}

bool native_canvas_setPenStyle(Canvas* canvas, String* name) {
    CANVAS_OR(false);
    if (!name || name->GetLength() <= 0) {
        ENGINE_LOG("Canvas Pen Style NULL");
        return false;
    }
    return canvas->SetPenStyle(name);
}

const String* native_canvas_getPenStyle(Canvas* canvas) {
    CANVAS_OR(nullptr);
    return canvas->GetPenStyle();
}

void native_canvas_setPenColor(Canvas* canvas, int argb) {
    CANVAS_OR();
    canvas->SetPenColor(argb);
}

int native_canvas_getPenColor(Canvas* canvas) {
    CANVAS_OR(0);
    return canvas->GetPenColor();
}

void native_canvas_setPenSize(Canvas* canvas, float size) {
    CANVAS_OR();
    canvas->SetPenSize(size);
}

float native_canvas_getPenSize(Canvas* canvas) {
    CANVAS_OR(0.0f);
    return canvas->GetPenSize();
}

void native_canvas_enablePenCurve(Canvas* canvas, bool enable) {
    CANVAS_OR();
    canvas->EnablePenCurve(enable);
}

bool native_canvas_isPenCurve(Canvas* canvas) {
    CANVAS_OR(false);
    return canvas->IsPenCurve();
}

void native_canvas_setEraserSize(Canvas* canvas, float size) {
    CANVAS_OR();
    canvas->SetEraserSize(size);
}

float native_canvas_getEraserSize(Canvas* canvas) {
    CANVAS_OR(0.0f);
    return canvas->GetEraserSize();
}

void native_canvas_setRemoverSize(Canvas* canvas, float size) {
    CANVAS_OR();
    canvas->SetRemoverSize(size);
}

void native_canvas_setRemoverType(Canvas* canvas, int type) {
    CANVAS_OR();
    canvas->SetRemoverType(type);
}

void native_canvas_setSelectionType(Canvas* canvas, int type) {
    CANVAS_OR();
    canvas->SetSelectionType(type);
}

void native_canvas_setEraserType(Canvas* canvas, int type) {
    ENGINE_LOG("Canvas %s canvas = %p type = %d", "Orvi::CanvasGlue::setEraserType",
               static_cast<void*>(canvas), type);
    CANVAS_OR();
    canvas->SetEraserType(type);
}

void native_canvas_setAdvancedSetting(Canvas* canvas, String* setting) {
    GLUE_LOG("setAdvancedSetting");
    CANVAS_OR();
    if (!setting) {
        canvas->SetAdvancedSetting(nullptr);
        return;
    }
    String copy;
    if (!copy.Construct(setting)) {
        ENGINE_LOG("String creation failed");
        return;
    }
    canvas->SetAdvancedSetting(&copy);
}

const String* native_canvas_getAdvancedSetting(Canvas* canvas) {
    CANVAS_OR(nullptr);
    return canvas->GetAdvancedSetting();
}

void native_canvas_cancelStroke(Canvas* canvas) {
    CANVAS_OR();
    canvas->CancelStroke();
}

void native_canvas_setHyperTextViewEnabled(Canvas* canvas, bool enabled) {
    GLUE_LOG("setHyperTextViewEnabled");
    CANVAS_OR();
    canvas->SetHyperTextViewEnabled(enabled);
}

bool native_canvas_setPageDoc(Canvas* canvas, PageDoc* page, bool redraw) {
    CANVAS_OR(false);
    return canvas->SetPageDoc(page, redraw);
}

bool native_canvas_update(Canvas* canvas) {
    CANVAS_OR(false);
    return canvas->Update();
}

bool native_canvas_inVisibleUpdate(Canvas* canvas, int objectHandle, bool isVisible,
                                   bool removeEmpty) {
    GLUE_LOG("inVisibleUpdate");
    CANVAS_OR(false);
    return canvas->InVisibleUpdate(objectHandle, isVisible, removeEmpty);
}

void native_canvas_updateAllScreenFrameBuffer(Canvas* canvas) {
    GLUE_LOG("updateAllScreenFrameBuffer");
    CANVAS_OR();
    if (canvas->UpdateAllScreenFrameBuffer()) canvas->UpdateScreen(false);
}

void native_canvas_removeCanvasBitmap(Canvas* canvas) {
    GLUE_LOG("removeCanvasBitmap");
    CANVAS_OR();
    canvas->RemoveCanvasBitmap();
}

void native_canvas_setScreenFrameBuffer(Canvas* canvas, Bitmap* frameBuffer) {
    GLUE_LOG("setScreenFrameBuffer");
    CANVAS_OR();
    canvas->SetScreenFrameBuffer(frameBuffer);
}

bool native_canvas_setForceStretchView(Canvas* canvas, bool isStretch, int width, int height) {
    GLUE_LOG("setForceStretchView");
    CANVAS_OR(false);
    return canvas->SetForceStretchView(isStretch, width, height);
}

bool native_canvas_startReplay(Canvas* canvas) {
    CANVAS_OR(false);
    return canvas->StartReplay();
}

bool native_canvas_stopReplay(Canvas* canvas) {
    CANVAS_OR(false);
    return canvas->StopReplay();
}

bool native_canvas_resumeReplay(Canvas* canvas) {
    CANVAS_OR(false);
    return canvas->ResumeReplay();
}

bool native_canvas_pauseReplay(Canvas* canvas) {
    CANVAS_OR(false);
    return canvas->PauseReplay();
}

int native_canvas_getReplayState(Canvas* canvas) {
    CANVAS_OR(0);
    return canvas->GetReplayState();
}

bool native_canvas_setReplaySpeed(Canvas* canvas, int speed) {
    CANVAS_OR(false);
    return canvas->SetReplaySpeed(speed);
}

bool native_canvas_setReplayPosition(Canvas* canvas, int position) {
    CANVAS_OR(false);
    return canvas->SetReplayPosition(position);
}

void native_canvas_startTemporaryStroke(Canvas* canvas) {
    CANVAS_OR();
    canvas->StartTemporaryStroke();
}

void native_canvas_stopTemporaryStroke(Canvas* canvas) {
    CANVAS_OR();
    canvas->StopTemporaryStroke();
}

void native_canvas_getTemporaryStroke(Canvas* canvas, List* out) {
    GLUE_LOG_CANVAS("getTemporaryStroke");
    CANVAS_OR();
    List* strokes = canvas->GetTemporaryStroke();
    if (!strokes || !out) return;
    // The first items up to the first that is not a stroke, at most 512. Each comes with a hold
    // of its own in the object registry: the caller gives it back (ReleaseInstance), and the
    // stroke stays whole past StopTemporaryStroke until it does.
    const int count = strokes->GetCount();
    for (int i = 0; i < count && i < CanvasGlue::kMaxTemporaryStrokes; ++i) {
        auto* object = static_cast<ObjectBase*>(strokes->Get(i));
        if (!object || object->GetType() != ObjectBase::TYPE_STROKE) break;
        // A stroke the registry cannot count once more is not handed out.
        if (!object->BindInstance()) break;
        if (!out->Add(object)) {
            object->ReleaseInstance();
            break;
        }
    }
}

bool native_canvas_drawObjectList(Canvas* canvas, List* objects, Bitmap* bitmap) {
    CANVAS_OR(false);
    return canvas->DrawObjectList(bitmap, objects);
}

bool native_canvas_setDisplayInfo(Canvas* canvas, int value) {
    GLUE_LOG("setDisplayInfo");
    CANVAS_OR(false);
    return canvas->SetDisplayInfo(value);
}

bool native_canvas_cropBitmap(Canvas* canvas, Bitmap* bitmap, RectF* rect, float ratioX,
                              float ratioY) {
    GLUE_LOG("cropBitmap");
    CANVAS_OR(false);
    return canvas->CropBitmap(bitmap, rect, ratioX, ratioY);
}

bool native_canvas_command(Canvas* canvas, int id, List* arguments, int, int) {
    GLUE_LOG_CANVAS("command");
    CANVAS_OR(false);
    void* items[4] = {};
    switch (id) {
        case CanvasGlue::COMMAND_FORCE_STRETCH_VIEW:
            if (!Items(arguments, 3, items)) return false;
            return canvas->SetForceStretchView(*static_cast<bool*>(items[0]),
                                               *static_cast<int*>(items[1]),
                                               *static_cast<int*>(items[2]));
        case CanvasGlue::COMMAND_CROP_BITMAP:
            if (!Items(arguments, 4, items)) return false;
            return canvas->CropBitmap(static_cast<Bitmap*>(items[0]), static_cast<RectF*>(items[1]),
                                      *static_cast<float*>(items[2]),
                                      *static_cast<float*>(items[3]));
        case CanvasGlue::COMMAND_DISPLAY_INFO:
            if (!Items(arguments, 1, items)) return false;
            return canvas->SetDisplayInfo(*static_cast<int*>(items[0]));
        case CanvasGlue::COMMAND_REQUEST_PAGE_DOC:
            if (!Items(arguments, 2, items)) return false;
            return canvas->RequestPageDoc(static_cast<PageDoc*>(items[0]),
                                          *static_cast<bool*>(items[1]));
        default:
            return false;
    }
}

}  // extern "C"
