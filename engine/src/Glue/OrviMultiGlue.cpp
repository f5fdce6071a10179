/*
 * Carries the flat calls of a multi-user view to its Multi canvas, and the canvas's events back to
 * the view. A call enters through a native_multi function, which refuses a null canvas with a
 * neutral answer and otherwise hands its arguments on, with a user id where a setting belongs to
 * one user. native_multi_construct attaches a MultiEventListener, through which repaints, zoom
 * changes and colour picks reach the view's listener. The entry points keep no state of their own;
 * it lives in the canvas. The order is init, construct, use, then finalizer, after which the
 * handle must not be used.
 */
#include "Glue/OrviMultiGlue.h"

#include <memory>
#include <new>

#include "Glue/GluePenEvent.h"
#include "Util/EngineLog.h"
#include "orvi/Bitmap.h"
#include "orvi/List.h"
#include "orvi/MotionEvent.h"
#include "orvi/Multi.h"
#include "orvi/PageDoc.h"
#include "orvi/PenEvent.h"
#include "orvi/String.h"

namespace Orvi {

namespace {

using Glue::kGlueFail;
using Glue::WithEachPenSample;
using Glue::WithPenEvent;

// The prefix is joined by literal concatenation, so name must be a string literal: "init" logs
// "Canvas Orvi::MultiGlue::init".
#define MULTI_GLUE_LOG(name) ENGINE_LOG("Canvas %s", "Orvi::MultiGlue::" name)

// Stands first in the three forwarding methods, because they use mCanvasListener right after it
// and the constructor may have left that null.
#define MULTI_LISTENER_OR(name) GLUE_LISTENER_OR("Orvi::MultiEventListener", name)

// The item at index of a list, null when the list or the item is missing.
void* ItemOf(const List* list, int index) {
    return list && index < list->GetCount() ? list->Get(index) : nullptr;
}

// A new int holding value appended to out; nothing without out.
void AppendInt(List* out, int value) {
    if (!out) return;
    // The list holds pointers, so the number needs an int of its own on the heap; the address of a
    // local would dangle once this returns.
    int* item = new (std::nothrow) int(value);
    if (!item) {
        ORVI_FAIL(kGlueFail, E_OUT_OF_MEMORY);
        return;
    }
    // An added int stays with the list and is not freed here. A refused one has no other holder
    // and would leak without the delete.
    if (!out->Add(item)) delete item;
}

}  // namespace

// ---- The multi-user canvas's listener ------------------------------------------------------

MultiEventListener::MultiEventListener(CanvasGlueEventListener* canvasListener, void* window) {
    constexpr const char* kName = "Orvi::MultiEventListener::MultiEventListener";
    if (!canvasListener) {
        ENGINE_LOG("Error. %s pCanvasListener == NULL", kName);
        return;
    }
    if (!window) {
        ENGINE_LOG("Error. %s pCWnd == NULL", kName);
        return;
    }
    // Both fields are set only after both checks, so a non-null mCanvasListener also means that a
    // window was given.
    mCanvasListener = canvasListener;
    mWindow = window;
}

MultiEventListener::~MultiEventListener() = default;

void MultiEventListener::onUpdateCanvas(RectF* rect, bool valid) {
    MULTI_LISTENER_OR("onUpdateCanvas");
    mCanvasListener->onUpdateCanvas(rect, valid);
}

// Selections are not passed to the view; the canvas gets false every time.
bool MultiEventListener::onSelectObject(ObjectList*, int, int, float, float, bool) {
    return false;
}

void MultiEventListener::onHyperText(String*, int, int) {}

void MultiEventListener::onZoom(float deltaX, float deltaY, float ratio) {
    MULTI_LISTENER_OR("onZoom");
    mCanvasListener->onZoom(deltaX, deltaY, ratio);
}

void MultiEventListener::onColorPickerChanged(int x, int y, int color) {
    MULTI_LISTENER_OR("onColorPickerChanged");
    mCanvasListener->onColorPickerChanged(x, y, color);
}

void MultiEventListener::onProgressChanged(int, int) {}

void MultiEventListener::onCompleted() {}

void MultiEventListener::onShowRemoverMessage() {}

void MultiEventListener::onPageDocCompleted(PageDoc*) {}

void MultiEventListener::onPageDocCanceled(PageDoc*) {}

}  // namespace Orvi

using namespace Orvi;

// A null canvas is refused with the neutral answer.
#define MULTI_OR(...)                                                       \
    do {                                                                    \
        if (!multi) {                                                       \
            ORVI_FAIL(kGlueFail, E_INVALID_ARG, "%s: no canvas", __func__); \
            return __VA_ARGS__;                                             \
        }                                                                   \
    } while (0)

extern "C" {

// Allocates only; the canvas still has to go through native_multi_construct. A failed allocation
// comes back as null, which native_multi_construct refuses.
Multi* native_multi_init() {
    MULTI_GLUE_LOG("init");
    Multi* multi = new (std::nothrow) Multi;
    if (!multi) ORVI_FAIL(kGlueFail, E_OUT_OF_MEMORY);
    return multi;
}

void native_multi_finalizer(Multi* multi) {
    MULTI_GLUE_LOG("finalizer");
    // Needs no null check, since delete ignores a null pointer.
    delete multi;
}

bool native_multi_construct(Multi* multi, void* context, CanvasGlueEventListener* viewListener,
                            void* window) {
    MULTI_GLUE_LOG("construct");
    MULTI_OR(false);
    // The listener is attached only once the canvas has constructed. On failure the canvas is not
    // deleted here, so the caller still has to end it with native_multi_finalizer.
    if (!multi->Construct(context)) return false;
    // A listener that cannot be made leaves the canvas without one.
    multi->SetCanvasEventListener(new (std::nothrow) MultiEventListener(viewListener, window));
    // True speaks for the canvas alone: with a null viewListener or window the listener is still
    // made, but it drops its events.
    return true;
}

bool native_multi_setBitmap(Multi* multi, Bitmap* bitmap) {
    MULTI_OR(false);
    return multi->SetBitmap(bitmap);
}

bool native_multi_setToolTypeAction(Multi* multi, int userId, int toolType, int action) {
    MULTI_OR(false);
    // The number is cast as it stands, with no range check on this side; the canvas's own answer
    // is returned.
    return multi->SetToolTypeAction(userId, toolType, static_cast<Multi::ActionType>(action));
}

int native_multi_getToolTypeAction(Multi* multi, int userId, int toolType) {
    MULTI_OR(0);
    return multi->GetToolTypeAction(userId, toolType);
}

void native_multi_enableZoom(Multi* multi, bool enable) {
    // With no argument the macro expands to a bare return, as a void function needs; the other
    // entry points name their neutral answer here.
    MULTI_OR();
    multi->EnableZoom(enable);
}

bool native_multi_isZoomable(Multi* multi) {
    MULTI_OR(false);
    return multi->IsZoomable();
}

void native_multi_setZoom(Multi* multi, float x, float y, float ratio) {
    MULTI_OR();
    multi->SetZoom(x, y, ratio);
}

float native_multi_getZoomRatio(Multi* multi) {
    // Without a canvas the ratio is 0, so a caller that divides by it has to check its handle
    // first.
    MULTI_OR(0.0f);
    return multi->GetZoomRatio();
}

bool native_multi_setMaxZoomRatio(Multi* multi, float ratio) {
    MULTI_OR(false);
    return multi->SetMaxZoomRatio(ratio);
}

bool native_multi_setMinZoomRatio(Multi* multi, float ratio) {
    MULTI_OR(false);
    return multi->SetMinZoomRatio(ratio);
}

float native_multi_getMaxZoomRatio(Multi* multi) {
    MULTI_OR(0.0f);
    return multi->GetMaxZoomRatio();
}

float native_multi_getMinZoomRatio(Multi* multi) {
    MULTI_OR(0.0f);
    return multi->GetMinZoomRatio();
}

void native_multi_setPan(Multi* multi, float x, float y, bool update) {
    MULTI_OR();
    multi->SetPan(x, y, update);
}

void native_multi_getPan(Multi* multi, PointF* out) {
    MULTI_OR();
    // GetPan hands over a heap point that the caller must free; the unique_ptr does so on every
    // path, also when out is null.
    std::unique_ptr<PointF> pan(multi->GetPan());
    // Without a pan out keeps its old value, so the caller should set it beforehand.
    if (pan && out) *out = *pan;
}

bool native_multi_onTouch(Multi* multi, int userId, MotionEvent* event, int) {
    MULTI_OR(false);
    // The lambda adds the user id to the pen events WithEachPenSample passes in, so all samples of
    // one motion event land on the same user.
    return WithEachPenSample(event, [&](PenEvent* e) { return multi->OnTouch(userId, e); });
}

bool native_multi_onHover(Multi* multi, int, MotionEvent* event, int) {
    MULTI_OR(false);
    // The multi-user canvas has no hover handling: the event is only checked.
    WithPenEvent(event, [](PenEvent*) { return false; });
    // The result of WithPenEvent is dropped, so the caller hears false whether or not the event
    // was usable.
    return false;
}

void native_multi_setScreenSize(Multi* multi, int width, int height) {
    MULTI_GLUE_LOG("setScreenSize");
    MULTI_OR();
    multi->SetScreenSize(width, height);
}

bool native_multi_setPenStyle(Multi* multi, int userId, String* name) {
    MULTI_OR(false);
    // A null or empty name never reaches the canvas, so the user's current style is not touched by
    // it.
    if (!name || name->IsEmpty()) {
        ENGINE_LOG("Canvas Pen Style NULL");
        return false;
    }
    return multi->SetPenStyle(userId, name);
}

const String* native_multi_getPenStyle(Multi* multi, int userId) {
    MULTI_OR(nullptr);
    return multi->GetPenStyle(userId);
}

// Zoom and pan are set for the whole canvas, while pen and eraser settings are addressed by user
// id.
bool native_multi_setPenColor(Multi* multi, int userId, int color) {
    MULTI_OR(false);
    return multi->SetPenColor(userId, color);
}

int native_multi_getPenColor(Multi* multi, int userId) {
    MULTI_OR(0);
    return multi->GetPenColor(userId);
}

bool native_multi_setPenSize(Multi* multi, int userId, float size) {
    MULTI_OR(false);
    return multi->SetPenSize(userId, size);
}

float native_multi_getPenSize(Multi* multi, int userId) {
    MULTI_OR(0.0f);
    return multi->GetPenSize(userId);
}

bool native_multi_enablePenCurve(Multi* multi, int userId, bool enable) {
    MULTI_OR(false);
    return multi->EnablePenCurve(userId, enable);
}

bool native_multi_isPenCurve(Multi* multi, int userId) {
    MULTI_OR(false);
    return multi->IsPenCurve(userId);
}

bool native_multi_setEraserSize(Multi* multi, int userId, float size) {
    MULTI_OR(false);
    return multi->SetEraserSize(userId, size);
}

float native_multi_getEraserSize(Multi* multi, int userId) {
    MULTI_OR(0.0f);
    return multi->GetEraserSize(userId);
}

void native_multi_setAdvancedSetting(Multi* multi, int userId, String* setting) {
    // Logged before the null check, so a call with a null canvas leaves its trace too.
    ENGINE_LOG("Canvas %s canvas = %p", "Orvi::MultiGlue::setAdvancedSetting",
               static_cast<void*>(multi));
    MULTI_OR();
    String copy;
    // The null test comes first, so Construct only sees a real string. If either test fails, the
    // setting in the canvas is left alone.
    if (!setting || !copy.Construct(setting)) {
        ENGINE_LOG("String creation failed");
        return;
    }
    // The copy lives on this function's stack, so the pointer is good only until
    // SetAdvancedSetting returns.
    multi->SetAdvancedSetting(userId, &copy);
}

const String* native_multi_getAdvancedSetting(Multi* multi, int userId) {
    MULTI_OR(nullptr);
    return multi->GetAdvancedSetting(userId);
}

bool native_multi_setPageDoc(Multi* multi, PageDoc* page, bool update) {
    MULTI_OR(false);
    return multi->SetPageDoc(page, update);
}

bool native_multi_update(Multi* multi) {
    MULTI_OR(false);
    return multi->Update();
}

bool native_multi_updateHistory(Multi* multi) {
    MULTI_OR(false);
    return multi->UpdateHistory();
}

bool native_multi_setLocalUserId(Multi* multi, int userId) {
    MULTI_OR(false);
    return multi->SetLocalUserId(userId);
}

int native_multi_getLocalUserId(Multi* multi) {
    MULTI_OR(0);
    return multi->GetLocalUserId();
}

bool native_multi_addUser(Multi* multi, int userId) {
    MULTI_OR(false);
    return multi->AddUser(userId);
}

bool native_multi_removeUser(Multi* multi, int userId) {
    MULTI_OR(false);
    return multi->RemoveUser(userId);
}

void native_multi_setLayerCount(Multi* multi, int count) {
    MULTI_OR();
    multi->SetLayerCount(count);
}

int native_multi_getLayerCount(Multi* multi) {
    MULTI_OR(0);
    return multi->GetLayerCount();
}

// The bitmap is passed on even when null, unlike in COMMAND_SET_LAYER_BITMAP, which skips a null
// item.
bool native_multi_setLayerBitmap(Multi* multi, int index, Bitmap* bitmap) {
    MULTI_OR(false);
    return multi->SetLayerBitmap(index, bitmap);
}

int native_multi_requestAllocateLayer(Multi* multi, int userId) {
    // A missing canvas answers -1 here, whereas the other int getters answer 0.
    MULTI_OR(-1);
    return multi->RequestAllocateLayer(userId);
}

void native_multi_requestReleaseLayer(Multi* multi, int userId) {
    MULTI_OR();
    multi->RequestReleaseLayer(userId);
}

void native_multi_cancelStroke(Multi* multi, int userId) {
    MULTI_OR();
    multi->CancelStroke(userId);
}

// One numbered door to calls that also have their own entry points. The meaning of value depends
// on type: a layer count, a layer index, a user id or an on/off flag. Answers come back only as
// ints appended to out; the results of the setting commands are not reported.
void native_multi_command(Multi* multi, int type, List* in, List* out, int value) {
    MULTI_OR();
    switch (type) {
        case MultiGlue::COMMAND_SET_LAYER_COUNT:
            multi->SetLayerCount(value);
            break;
        case MultiGlue::COMMAND_GET_LAYER_COUNT:
            // The test on out spares the call itself, not just the append, which would ignore a
            // null list anyway.
            if (out) AppendInt(out, multi->GetLayerCount());
            break;
        case MultiGlue::COMMAND_SET_LAYER_BITMAP:
            // Without a bitmap item nothing changes (a layer's bitmap is removed by its entry
            // point).
            if (void* bitmap = ItemOf(in, 0))
                multi->SetLayerBitmap(value, static_cast<Bitmap*>(bitmap));
            break;
        case MultiGlue::COMMAND_REQUEST_ALLOCATE_LAYER:
            // Without out the request is not made at all, so no layer is taken whose answer nobody
            // could read.
            if (out) AppendInt(out, multi->RequestAllocateLayer(value));
            break;
        case MultiGlue::COMMAND_REQUEST_RELEASE_LAYER:
            multi->RequestReleaseLayer(value);
            break;
        case MultiGlue::COMMAND_CANCEL_STROKE:
            multi->CancelStroke(value);
            break;
        case MultiGlue::COMMAND_ENABLE_ZOOM:
            // Only 1 switches zoom on; 0, 2 or -1 all switch it off.
            multi->EnableZoom(value == 1);
            break;
        case MultiGlue::COMMAND_IS_ZOOMABLE:
            // The list carries ints, so the bool is written as 1 or 0, matching what
            // COMMAND_ENABLE_ZOOM takes.
            if (out) AppendInt(out, multi->IsZoomable() ? 1 : 0);
            break;
        // An unknown type does nothing and leaves out as it was, so a caller expecting an answer
        // should look at the list's count.
        default:
            break;
    }
}

}  // extern "C"
