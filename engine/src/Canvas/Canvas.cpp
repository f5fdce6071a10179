// The canvas object: construction and teardown, tool and pen settings, bitmaps, zoom and pan.

#include <sys/time.h>

#include <cmath>
#include <ctime>
#include <mutex>

#include "Canvas/CanvasBody.h"
#include "Util/EngineMath.h"
#include "Util/OrviEngineUtil.h"
#include "orvi/BitmapFactory.h"
#include "orvi/Handle.h"
#include "orvi/NativeEventListener.h"
#include "orvi/ObjectStroke.h"
#include "orvi/Pen.h"

namespace Orvi {

namespace {

constexpr const char* kEraserName = "Eraser";
constexpr const char* kSelectPenName = "SelectPen";

}  // namespace

// The limit is compared as a float before the cast, because converting a float beyond int's range
// is undefined. The cast drops the fraction: 12.7 becomes 12 while the limit is above it. NaN and
// negative sizes must be filtered out first, as SetEraserSize does.
int LayerEraserSize(float size) {
    return size >= static_cast<float>(Canvas::kMaxLayerEraserSize) ? Canvas::kMaxLayerEraserSize
                                                                   : static_cast<int>(size);
}

// ---- Frame lock

Canvas::FrameLock::FrameLock(const Canvas& canvas) : m_canvas(canvas), m_locked(false) {
    // A canvas without a body has no lock to take. m_locked records whether one was taken, so that
    // the destructor gives back exactly that.
    if (m_canvas.m_impl) {
        m_canvas.m_impl->frameLock.lock();
        m_locked = true;
    }
}

Canvas::FrameLock::~FrameLock() {
    // The mutex is reached through the canvas again here, so a FrameLock must end before the body
    // is reset.
    if (m_locked) m_canvas.m_impl->frameLock.unlock();
}

// ---- Construction and teardown

Canvas::Canvas() = default;

// Also covers a canvas that was never constructed or whose Construct failed: ClearData returns at
// once when there is no body.
Canvas::~Canvas() {
    ClearData();
}

// Builds the body, then its parts one by one; the first that fails tears everything down again.
// After a false return m_impl is null, so GetBitmap, for instance, answers nullptr.
bool Canvas::Construct(void* context) {
    ENGINE_LOG("Canvas Construct start");
    if (!ORVI_CONSTRUCT_BODY(m_impl, kCanvasFail)) return false;
    CanvasBody& m = *m_impl;
    auto failed = [this]() {
        // The failing part has set its own error; the teardown keeps it.
        LastErrorKeeper keep;
        ClearData();
        return false;
    };
    if (!m.penManager.Construct()) return failed();
    m.penManager.SetContext(context);
    // Without a default pen the canvas still works; the pen settings then do nothing.
    m.currentPen = m.penManager.GetPen(nullptr);
    // Must come before the cutter and selection tools, which are given this string's address. They
    // use the body's own copy, not the constant.
    if (!m.eraserName.Construct(kEraserName)) return failed();
    if (!m.floatingLayer.Construct()) return failed();
    if (!m.cutObject.Construct(&m.eraserName)) return failed();
    if (!m.selectObject.Construct(&m.eraserName)) return failed();
    if (!m.selectPen.Construct()) return failed();
    // Two separate strings with the same text: one stands alone in the body, the other names the
    // pen entry.
    if (!m.selectPenName.Construct(kSelectPenName) ||
        !m.selectPenEntry.name.Construct(kSelectPenName))
        return failed();
    // The entry borrows the pen that lives beside it in the body, so it must not be used once the
    // body is gone.
    m.selectPenEntry.pen = &m.selectPen;
    if (!m.drawing.Construct()) return failed();
    if (!m.temporaryStrokeList.Construct()) return failed();
    // Comes last because the replay is built on parts set up above, among them the floating layer.
    if (!CanvasReplayHandler::Install(*this)) return failed();
    // The workers start with their first job.
    ENGINE_LOG("Canvas Construct finish");
    return true;
}

// Tears down in a fixed order: replay, workers, page, then what the body owns, and the body itself
// last. A second call finds no body and does nothing, so the destructor may follow an explicit
// call.
void Canvas::ClearData() {
    CANVAS_ENTRY("ClearData");
    if (!m_impl) return;
    CanvasBody& m = *m_impl;
    // A running replay and load are stopped and both workers end before anything is torn down;
    // they may need the canvas lock to get there, so it is not held meanwhile.
    StopReplayForChange();
    QuitWorkers();
    SetPageDoc(nullptr, false);
    {
        // The canvas lock is taken before the frame lock, the order laid down in CanvasBody. The
        // enclosing block matters too: both guards must release their mutexes before the reset
        // below destroys them.
        std::lock_guard<std::recursive_mutex> screen(m.screenLock);
        std::lock_guard<std::recursive_mutex> frame(m.frameLock);
        delete m.listener;
        m.listener = nullptr;
        // The cutter was given the same pointer in SetCanvasEventListener and would otherwise keep
        // one that has just been freed.
        m.cutObject.SetEventListener(nullptr);
        DropTemporaryStrokes(m);
        m.layers.clear();
        BitmapFactory::DestroyBitmap(m.backgroundImage);
        m.backgroundImage = nullptr;
        // Pens and cutter still point at the canvas bitmaps, so they let go of them before the
        // bitmaps are deleted.
        DetachPens();
        m.cutObject.SetBitmap(nullptr);
        DeleteCanvasBitmap(m.canvasBitmap);
        DeleteCanvasBitmap(m.backgroundScreenBitmap);
        DeleteCanvasBitmap(m.layerWorkBitmap);
        DeleteCanvasBitmap(m.screenFrameBuffer);
        m.canvasBitmap = m.backgroundScreenBitmap = m.layerWorkBitmap = m.screenFrameBuffer =
            nullptr;
    }
    m_impl.reset();
    ENGINE_LOG("Canvas %s completed", "Orvi::Canvas::ClearData");
}

// Takes ownership of the listener. Passing nullptr removes and frees the current one; passing the
// one already held keeps it alive.
void Canvas::SetCanvasEventListener(NativeEventListener* listener) {
    CANVAS_ENTRY("SetCanvasEventListener");
    if (!m_impl) return;
    CanvasBody& m = *m_impl;
    // Not while a worker tells the old listener something.
    std::lock_guard<std::recursive_mutex> listenerLock(m.listenerLock);
    // Taken after the listener lock: a worker holds that one while it calls the listener, and the
    // listener may call back in and need the canvas lock.
    CANVAS_LOCK();
    // The canvas owns the listener it holds: one that is replaced is freed.
    if (m.listener != listener) delete m.listener;
    m.listener = listener;
    m.cutObject.SetEventListener(listener);
}

// ---- Tool settings

void Canvas::SetToolTypeAction(int toolType, ActionType action) {
    CANVAS_ENTRY("SetToolTypeAction");
    if (!m_impl || toolType < 0 || toolType >= kToolTypeSlots) return;
    // Values outside the action table (also negative ones) mean no action.
    const int32_t value = static_cast<int32_t>(action);
    m_impl->toolTypeAction[toolType] = value >= ACTION_NONE && value <= ACTION_TEXT ? value : 0;
}

Canvas::ActionType Canvas::GetToolTypeAction(int toolType) {
    // The upper bound is kSecondPointerSlot, not the setter's kToolTypeSlots: a tool type from
    // there on reads as ACTION_NONE, whatever was stored for it.
    if (!m_impl || toolType < 0 || toolType >= kSecondPointerSlot) return ACTION_NONE;
    return static_cast<ActionType>(m_impl->toolTypeAction[toolType]);
}

void Canvas::SetSelectionType(int type) {
    CANVAS_ENTRY("SetSelectionType");
    if (m_impl) m_impl->selectionType = type;
}

int Canvas::GetSelectionType() {
    return m_impl ? m_impl->selectionType : 0;
}

void Canvas::SetEraserType(int type) {
    CANVAS_ENTRY("SetEraserType");
    if (m_impl) m_impl->eraserType = type;
}

int Canvas::GetEraserType() {
    return m_impl ? m_impl->eraserType : 0;
}

void Canvas::SetRemoverType(int type) {
    CANVAS_ENTRY("SetRemoverType");
    if (m_impl) m_impl->cutObject.SetRemoverType(type);
}

void Canvas::SetRemoverSize(float size) {
    CANVAS_ENTRY("SetRemoverSize");
    if (!m_impl) return;
    CANVAS_LOCK();
    if (!Finite(size)) {
        ORVI_FAIL(kCanvasFail, E_INVALID_ARG, "SetRemoverSize %f", size);
        return;
    }
    m_impl->cutObject.SetRemoverSize(size);
}

void Canvas::SetEraserSize(float size) {
    ENGINE_LOG("Canvas %s %f", "Orvi::Canvas::SetEraserSize", size);
    if (!m_impl) return;
    CANVAS_LOCK();
    if (!Finite(size)) {
        ORVI_FAIL(kCanvasFail, E_INVALID_ARG, "SetEraserSize %f", size);
        return;
    }
    // A negative size is ignored without an error, unlike a non-finite one. Zero is accepted.
    if (size < 0) return;
    CanvasBody& m = *m_impl;
    // The body keeps the exact float, while the layers get the whole, limited number from
    // LayerEraserSize.
    m.eraserSize = size;
    for (auto& entry : m.layers) entry->layer.SetEraserSize(LayerEraserSize(size));
}

// Answers from the current layer rather than from m.eraserSize, so the result is a whole number,
// and 0 when there is no current layer.
float Canvas::GetEraserSize() {
    CanvasLayer* layer = GetCurrentLayer();
    return layer ? static_cast<float>(layer->GetEraserSize()) : 0.0f;
}

bool Canvas::SetEraserCursorVisible(bool visible) {
    CANVAS_ENTRY("SetEraserCursorVisible");
    if (!m_impl) return false;
    m_impl->eraserCursorVisible = visible;
    // The result tells that the setting was stored, not whether the cursor is visible.
    return true;
}

void Canvas::EnableMultiTouchCancelStroke(bool enable) {
    CANVAS_ENTRY("EnableMultiTouchCancelStroke");
    if (m_impl) m_impl->multiTouchCancelStroke = enable;
}

bool Canvas::IsMultiTouchCancelStroke() {
    CANVAS_ENTRY("IsMultiTouchCancelStroke");
    // Without a body the answer is false, although a constructed canvas starts with this option
    // on.
    return m_impl && m_impl->multiTouchCancelStroke;
}

void Canvas::EnableLongPressCancelStroke(bool enable) {
    CANVAS_ENTRY("EnableLongPressCancelStroke");
    if (m_impl) m_impl->longPressCancelStroke = enable;
}

bool Canvas::IsLongPressCancelStroke() {
    CANVAS_ENTRY("IsLongPressCancelStroke");
    return m_impl && m_impl->longPressCancelStroke;
}

void Canvas::EnableStrokeLongClickSelectOption(bool enable) {
    CANVAS_ENTRY("EnableStrokeLongClickSelectOption");
    if (m_impl) m_impl->strokeLongClickSelect = enable;
}

bool Canvas::IsStrokeLongClickSelectOption() {
    CANVAS_ENTRY("IsStrokeLongClickSelectOption");
    return m_impl && m_impl->strokeLongClickSelect;
}

// Discards the ink in the floating layer and blocks input. Clear reports the area it wiped, which
// is then converted by pan and zoom for the listener's update. During a replay the call is refused
// before anything changes.
void Canvas::CancelStroke() {
    CANVAS_ENTRY("CancelStroke");
    if (!m_impl) return;
    CANVAS_LOCK();
    if (RefusedWhileReplaying()) return;
    CanvasBody& m = *m_impl;
    m.inputBlocked = true;
    RectF area{0, 0, 0, 0};
    {
        // The frame lock covers only the clearing; it is released before the listener is called.
        FrameLock lock(*this);
        m.floatingLayer.Clear(&area);
    }
    if (!m.listener) return;
    RelativeRect(&area, m.deltaZoom.GetDeltaX(), m.deltaZoom.GetDeltaY(),
                 m.deltaZoom.GetZoomRatio());
    m.listener->onUpdateCanvas(&area, m.screenFrameBufferValid);
}

// ---- Pen settings

void Canvas::ArmPen(PenEntry* entry) {
    // Hands the pen both canvas bitmaps and remembers it for DetachPens. The body must exist.
    // Without a canvas bitmap nothing happens; SetBitmap arms the current pen once there is one.
    CanvasBody& m = *m_impl;
    if (!entry || !entry->pen || !m.canvasBitmap) return;
    entry->pen->SetBitmap(m.canvasBitmap);
    entry->pen->SetBackgroundBitmap(m.backgroundScreenBitmap);
    // A pen armed earlier still gets the bitmaps again above, but is listed only once.
    for (PenEntry* armed : m.armedPens)
        if (armed == entry) return;
    m.armedPens.push_back(entry);
}

// Covers every pen armed since the last detach, not just the current one, because SetPenStyle
// leaves the previous pen armed. It must run before either bitmap is freed.
void Canvas::DetachPens() {
    CanvasBody& m = *m_impl;
    for (PenEntry* entry : m.armedPens) {
        if (!entry->pen) continue;
        entry->pen->SetBitmap(nullptr);
        entry->pen->SetBackgroundBitmap(nullptr);
    }
    m.armedPens.clear();
}

bool Canvas::SetPenStyle(const String* penClassName) {
    // Also without a current pen (the default pen could not be loaded): a pen can still be
    // chosen.
    if (!m_impl) return false;
    CANVAS_LOCK();
    // The pen the user chose, or none: never another pen in its place. One of the system's pens
    // whose module is not installed is the pen chosen, drawn by its stand-in.
    PenEntry* entry = m_impl->penManager.GetPenOrStandIn(penClassName);
    // An unknown name leaves the current pen in place.
    if (!entry) return ORVI_FAIL(kCanvasFail, E_INVALID_DATA, "SetPenStyle: unknown pen");
    m_impl->currentPen = entry;
    ArmPen(entry);
    return true;
}

const String* Canvas::GetPenStyle() {
    if (!m_impl || !m_impl->currentPen) return nullptr;
    // Points into the pen entry itself, so the caller must not free it.
    return &m_impl->currentPen->name;
}

// Returns from the calling method when there is no usable pen. Void methods pass no argument,
// which leaves a plain return.
#define CURRENT_PEN_OR(value)                                                         \
    do {                                                                              \
        if (!m_impl || !m_impl->currentPen || !m_impl->currentPen->pen) return value; \
    } while (0)

void Canvas::SetPenColor(int argb) {
    CURRENT_PEN_OR();
    m_impl->currentPen->pen->SetColor(argb);
}

int Canvas::GetPenColor() {
    CURRENT_PEN_OR(0);
    return m_impl->currentPen->pen->GetColor();
}

void Canvas::SetPenSize(float size) {
    CURRENT_PEN_OR();
    if (!Finite(size)) {
        ORVI_FAIL(kCanvasFail, E_INVALID_ARG, "SetPenSize %f", size);
        return;
    }
    m_impl->currentPen->pen->SetSize(size);
}

float Canvas::GetPenSize() {
    CURRENT_PEN_OR(0.0f);
    return m_impl->currentPen->pen->GetSize();
}

void Canvas::EnablePenCurve(bool enable) {
    CANVAS_ENTRY("EnablePenCurve");
    CURRENT_PEN_OR();
    m_impl->currentPen->pen->SetCurveEnabled(enable);
}

bool Canvas::IsPenCurve() {
    CANVAS_ENTRY("IsPenCurve");
    CURRENT_PEN_OR(false);
    return m_impl->currentPen->pen->IsCurveEnabled();
}

void Canvas::SetAdvancedSetting(const String* setting) {
    CANVAS_ENTRY("SetAdvancedSetting");
    CURRENT_PEN_OR();
    if (!setting) return;
    String copy;
    // If the copy cannot be made, the pen keeps its previous setting.
    if (copy.Construct(setting)) m_impl->currentPen->pen->SetAdvancedSetting(copy);
}

const String* Canvas::GetAdvancedSetting() {
    CANVAS_ENTRY("GetAdvancedSetting");
    CURRENT_PEN_OR(nullptr);
    return m_impl->currentPen->pen->GetAdvancedSetting();
}

#undef CURRENT_PEN_OR

void Canvas::SetHyperTextViewEnabled(bool enabled) {
    if (!m_impl) return;
    // Drawing and replay each keep this setting themselves, so both must be told; the getter asks
    // only the drawing.
    m_impl->drawing.SetHyperTextViewEnabled(enabled);
    m_impl->replay.SetHyperTextViewEnabled(enabled);
}

bool Canvas::IsHyperTextViewEnabled() {
    return m_impl && m_impl->drawing.IsHyperTextViewEnabled();
}

// ---- Bitmaps and screen

void Canvas::SetBitmap(const Bitmap* bitmap) {
    if (!m_impl || !bitmap) return;
    // Stopped before the canvas lock is taken, since a running replay may need that lock to
    // finish.
    StopReplayForChange();
    CANVAS_LOCK();
    CanvasBody& m = *m_impl;
    const int w = bitmap->GetWidth(), h = bitmap->GetHeight();
    ENGINE_LOG("Canvas %s bitmap = %p, width = %d height = %d buffer = %p",
               "Orvi::Canvas::SetBitmap", static_cast<const void*>(bitmap), w, h,
               static_cast<const void*>(bitmap->GetBuffer()));
    // Only width, height and buffer are passed on below, so rows must lie exactly four bytes per
    // pixel apart: a width of 1080 needs 4320. A bitmap with padded rows is refused and the old
    // one stays.
    if (!bitmap->GetBuffer() || bitmap->GetRowBytes() != w * 4) {
        ORVI_FAIL(kCanvasFail, E_INVALID_ARG, "SetBitmap: %d x %d, rows %d bytes apart", w, h,
                  bitmap->GetRowBytes());
        return;
    }
    // The background job has to be settled before the bitmaps are replaced.
    StopBackgroundThread();
    m.cutObject.SetCanvasSize(m.deltaZoom.GetCanvasWidth(), m.deltaZoom.GetCanvasHeight());
    FrameLock lock(*this);
    // Nothing may keep drawing into the bitmaps that go now.
    DetachPens();
    m.cutObject.SetBitmap(nullptr);
    DeleteCanvasBitmap(m.canvasBitmap);
    DeleteCanvasBitmap(m.backgroundScreenBitmap);
    // Cleared at once, because the early return below would otherwise leave a pointer to freed
    // memory.
    m.backgroundScreenBitmap = nullptr;
    // The canvas bitmap lies over the caller's own pixels and draws into them, hence the
    // const_cast. That buffer must stay valid for as long as the canvas uses it.
    m.canvasBitmap = GetCanvasBitmap(w, h, const_cast<uint8_t*>(bitmap->GetBuffer()));
    if (!m.canvasBitmap) return;
    m.backgroundScreenBitmap = GetCanvasBitmap(w, h, nullptr);
    m.floatingLayer.SetBitmap(m.canvasBitmap);
    m.cutObject.SetBitmap(m.canvasBitmap);
    // Only the current pen is armed again; others receive the new bitmaps when SetPenStyle selects
    // them.
    ArmPen(m.currentPen);
}

const Bitmap* Canvas::GetBitmap() {
    // The canvas keeps ownership, and the next successful SetBitmap frees this object.
    return m_impl ? m_impl->canvasBitmap : nullptr;
}

void Canvas::SetScreenSize(int width, int height, int secondHeight) {
    CANVAS_ENTRY("SetScreenSize");
    if (!m_impl) return;
    CANVAS_LOCK();
    if (width < 0 || height < 0 || secondHeight < 0) {
        ORVI_FAIL(kCanvasFail, E_INVALID_ARG, "SetScreenSize %d x %d (%d)", width, height,
                  secondHeight);
        return;
    }
    m_impl->deltaZoom.SetScreenSize(width, height, secondHeight);
    m_impl->replay.SetScreenSize(width, height);
    // Recomputes the position without notifying, whereas SetZoom asks for a notification and
    // SetPan leaves that to its caller.
    UpdatePositionRatio(false, false, false);
}

// ---- Zoom and pan

void Canvas::EnableZoom(bool enable) {
    if (m_impl) m_impl->zoomEnabled = enable;
}

bool Canvas::IsZoomable() {
    return m_impl && m_impl->zoomEnabled;
}

void Canvas::SetZoom(float x, float y, float ratio) {
    CANVAS_ENTRY("SetZoom");
    if (!m_impl || !m_impl->zoomEnabled) return;
    CANVAS_LOCK();
    if (RefusedWhileReplaying()) return;
    if (!Finite(x, y, ratio)) {
        ORVI_FAIL(kCanvasFail, E_INVALID_ARG, "SetZoom %f %f %f", x, y, ratio);
        return;
    }
    DeltaZoom& z = m_impl->deltaZoom;
    const float old = z.GetZoomRatio();
    float r = ratio;
    // A ratio outside the limits is clamped, not refused.
    if (r > z.GetMaxZoomRatio())
        r = z.GetMaxZoomRatio();
    else if (r < z.GetMinZoomRatio())
        r = z.GetMinZoomRatio();
    // The page point under (x, y) stays under it.
    PointF p{x, y};
    AbsolutePoint(&p, z.GetDeltaX(), z.GetDeltaY(), old);
    // Dividing the point's distance from the pan by the zoom change keeps it in place. With pan 0,
    // zoom 1 to 2 and x = 100, the page point is 100 and the new pan 100 - 100 * 1 / 2 = 50; on
    // screen that is (100 - 50) * 2 = 100 again.
    const float panX = p.x - (p.x - z.GetDeltaX()) * old / r;
    const float panY = p.y - (p.y - z.GetDeltaY()) * old / r;
    // Reached, for example, when the zoom is already at its maximum and a larger one is asked for:
    // the clamped ratio equals the old one and the pan works out unchanged, so no redraw is
    // needed.
    if (panX == z.GetDeltaX() && panY == z.GetDeltaY() && r == old) {
        ENGINE_LOG("SetZoom the value is not set");
        return;
    }
    z.SetZoom(panX, panY, r);
    UpdatePositionRatio(true, false, false);
}

float Canvas::GetZoomRatio() {
    return m_impl ? m_impl->deltaZoom.GetZoomRatio() : 1.0f;
}

bool Canvas::SetMaxZoomRatio(float ratio) {
    if (!m_impl || !Finite(ratio)) return false;
    DeltaZoom& z = m_impl->deltaZoom;
    // Keeps the minimum at or below the maximum; SetMinZoomRatio checks the same from the other
    // side. A refusal returns false without setting an error here.
    if (ratio < z.GetMinZoomRatio() || ratio > kHighestMaxZoomRatio) return false;
    return z.SetMaxZoomRatio(ratio);
}

float Canvas::GetMaxZoomRatio() {
    return m_impl ? m_impl->deltaZoom.GetMaxZoomRatio() : kHighestMaxZoomRatio;
}

bool Canvas::SetMinZoomRatio(float ratio) {
    if (!m_impl || !Finite(ratio)) return false;
    DeltaZoom& z = m_impl->deltaZoom;
    if (ratio > z.GetMaxZoomRatio() || ratio < kLowestMinZoomRatio) return false;
    return z.SetMinZoomRatio(ratio);
}

float Canvas::GetMinZoomRatio() {
    return m_impl ? m_impl->deltaZoom.GetMinZoomRatio() : 1.0f;
}

void Canvas::SetPan(float x, float y, bool redraw) {
    ENGINE_LOG("Canvas %s %f %f", "Orvi::Canvas::SetPan", x, y);
    if (!m_impl) return;
    CANVAS_LOCK();
    if (RefusedWhileReplaying()) return;
    if (!Finite(x, y)) {
        ORVI_FAIL(kCanvasFail, E_INVALID_ARG, "SetPan %f %f", x, y);
        return;
    }
    DeltaZoom& z = m_impl->deltaZoom;
    const float oldX = z.GetDeltaX(), oldY = z.GetDeltaY();
    z.SetPan(x, y);
    // Read back rather than taken from x and y, so that what follows works with the pan DeltaZoom
    // really holds.
    const float newX = z.GetDeltaX(), newY = z.GetDeltaY();
    ENGINE_LOG("SetPan pre[%f %f] cur[%f %f]", oldX, oldY, newX, newY);
    if (oldX != std::trunc(newX) || oldY != std::trunc(newY))
        UpdatePositionRatio(redraw, false, false);
    else
        ENGINE_LOG("SetPan the value is not set");
}

PointF* Canvas::GetPan() {
    if (!m_impl) return nullptr;
    CANVAS_LOCK();
    // The caller owns the returned point and must delete it; nullptr also means that the
    // allocation failed. The lock keeps x and y from being read in the middle of a SetPan or
    // SetZoom.
    return new (std::nothrow) PointF{m_impl->deltaZoom.GetDeltaX(), m_impl->deltaZoom.GetDeltaY()};
}

void Canvas::GetTimeOfDay(int64_t* seconds, int64_t* microseconds, int* minutesWest,
                          int* daylightSaving) {
    static std::once_flag zoneReady;
    struct timeval now {};
    ::gettimeofday(&now, nullptr);
    // Each output is optional. The zone is worked out only when one of the last two is asked for.
    if (seconds) *seconds = now.tv_sec;
    if (microseconds) *microseconds = now.tv_usec;
    if (!minutesWest && !daylightSaving) return;
    // localtime_r need not read the zone settings itself, so tzset runs first, once per process
    // even with several threads calling.
    std::call_once(zoneReady, [] { ::tzset(); });
    struct tm local {};
    const time_t t = now.tv_sec;
    ::localtime_r(&t, &local);
    // tm_gmtoff counts seconds east of UTC, while the result counts minutes west: two hours east
    // is 7200 and gives -120, five hours west is -18000 and gives 300.
    if (minutesWest) *minutesWest = static_cast<int>(-local.tm_gmtoff / 60);
    // A negative tm_isdst means unknown and is reported as 0.
    if (daylightSaving) *daylightSaving = local.tm_isdst > 0 ? 1 : 0;
}

}  // namespace Orvi
