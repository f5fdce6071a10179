/*
 * Holds the pad's pen, its two bitmaps and the stroke being written, and turns input into strokes
 * for a listener. NotePadSurface decides what each event means; this code carries out the steps it
 * returns. A pen event is shifted below the bar, converted to page units, added to the stroke
 * through the listener and then drawn into the pen bitmap, which is replaced when the stroke ends.
 * The frame bitmap is separate and is filled from outside. Writing needs a pen from
 * SetPenSettingInfo, and PageOffset must be able to convert the point.
 */
#include "NotePad/NotePadDrawingCore.h"

#include <cmath>
#include <new>

#include "ViewLayout/ViewLayout.h"
#include "orvi/Bitmap.h"
#include "orvi/MotionEvent.h"
#include "orvi/ObjectStroke.h"
#include "orvi/OrviPenManager.h"
#include "orvi/OrviSettingInfo.h"
#include "orvi/PenEvent.h"
#include "orvi/String.h"

namespace Orvi {
namespace {

// Put before the setting's pen name to form the name strokes carry; the pen itself is created from
// the bare name.
constexpr const char* kPenPackage = "com.velmora.mobile.sdk.pen.pen.preload.";
// Longest side allowed. At 16384 by 16384 the buffer is 1073741824 bytes and a row 65536, so both
// still fit an int.
constexpr int kMaxSide = 16384;

// A released event on leaving scope.
struct Event {
    MotionEvent* e = nullptr;
    ~Event() { MotionEvent::Release(e); }
};

}  // namespace

NotePadDrawingCore::NotePadDrawingCore(float scale) : m_surface(scale) {}

NotePadDrawingCore::~NotePadDrawingCore() {
    Close();
}

// The pen goes before the manager that has to destroy it and before the bitmap it draws into.
// Calling this again is harmless, as each member is empty by then. The listener is forgotten too
// and must be set anew.
void NotePadDrawingCore::Close() {
    m_layers = nullptr;
    m_stroke.reset();
    DestroyPen();
    if (m_penManager) m_penManager->Close();
    m_penManager.reset();
    m_penClassName.reset();
    m_penBitmap.reset();
    m_frameBitmap.reset();
    m_listener = nullptr;
}

// Returns null for a side outside 1 to kMaxSide or when memory or the bitmap's construction fails,
// so callers can keep what they have. The pixels start at zero, four bytes each with no row
// padding: 800 by 300 takes 960000 bytes.
std::unique_ptr<NotePadDrawingCore::OwnedBitmap> NotePadDrawingCore::MakeBitmap(int width,
                                                                                int height) {
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return nullptr;
    auto owned = std::unique_ptr<OwnedBitmap>(new (std::nothrow) OwnedBitmap);
    if (!owned) return nullptr;
    try {
        owned->pixels.assign(size_t{4} * static_cast<size_t>(width) * static_cast<size_t>(height),
                             0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    owned->bitmap.reset(new (std::nothrow) Bitmap);
    if (!owned->bitmap || !owned->bitmap->Construct(owned->pixels.data(), width, height, width * 4,
                                                    Bitmap::FORMAT_ARGB32, true, false))
        return nullptr;
    return owned;
}

// Both bitmaps are made before anything is replaced, so a failure leaves the old pair and the old
// size in force.
bool NotePadDrawingCore::CreateBitmap(int width, int height) {
    std::unique_ptr<OwnedBitmap> pen = MakeBitmap(width, height);
    std::unique_ptr<OwnedBitmap> frame = MakeBitmap(width, height);
    if (!pen || !frame) return false;
    // The pen draws into the new bitmap before the old one goes.
    if (m_pen) m_pen->SetBitmap(*pen->bitmap);
    m_penBitmap = std::move(pen);
    m_frameBitmap = std::move(frame);
    m_width = width;
    m_height = height;
    m_surface.SetSize(width, height);
    return true;
}

// Gives the pen an empty bitmap of the same size and leaves the frame alone. If none can be made,
// the old bitmap stays with what was drawn in it.
bool NotePadDrawingCore::RenewPenBitmap() {
    std::unique_ptr<OwnedBitmap> pen = MakeBitmap(m_width, m_height);
    if (!pen) return false;
    if (m_pen) m_pen->SetBitmap(*pen->bitmap);
    m_penBitmap = std::move(pen);
    return true;
}

// Replaces an existing frame only. Pointers taken earlier from GetBitmap or FramePixels end with
// the old one.
bool NotePadDrawingCore::RenewFrameBitmap() {
    if (!m_frameBitmap) return false;
    std::unique_ptr<OwnedBitmap> frame = MakeBitmap(m_width, m_height);
    if (!frame) return false;
    m_frameBitmap = std::move(frame);
    return true;
}

// Null until CreateBitmap succeeds and again after Close. The bitmap stays owned here, so callers
// should fetch it anew rather than keep it.
Bitmap* NotePadDrawingCore::GetBitmap() const {
    return m_frameBitmap ? m_frameBitmap->bitmap.get() : nullptr;
}

uint8_t* NotePadDrawingCore::FramePixels() const {
    return m_frameBitmap ? m_frameBitmap->pixels.data() : nullptr;
}

Bitmap* NotePadDrawingCore::PenBitmap() const {
    return m_penBitmap ? m_penBitmap->bitmap.get() : nullptr;
}

// Pan and zoom are kept for FrameSource; the surface needs only the zoom.
void NotePadDrawingCore::SetPanAndZoom(float panX, float panY, float zoom) {
    m_panX = panX;
    m_panY = panY;
    m_zoom = zoom;
    m_surface.SetZoom(zoom);
}

void NotePadDrawingCore::SetScreenStart(int x, int y) {
    m_screenStartX = x;
    m_screenStartY = y;
}

void NotePadDrawingCore::SetHandleSize(int width, int height) {
    m_surface.SetHandleSize(width, height);
}

void NotePadDrawingCore::SetHeightAndRate(float boxHeight, float rate) {
    m_surface.SetHeightAndRate(boxHeight, rate);
}

void NotePadDrawingCore::SetRect(const RectF& bar) {
    m_bar = bar;
    m_surface.SetBarRect(bar);
}

void NotePadDrawingCore::UpdateRect(const RectF& moveZone) {
    m_surface.SetMoveZone(moveZone);
}

// The tool type is ignored: the last action set holds for all of them.
void NotePadDrawingCore::SetToolTypeAction(int, int action) {
    m_toolAction = action;
}

// Pens are destroyed through the manager that created them, so the manager must still exist here.
void NotePadDrawingCore::DestroyPen() {
    if (m_pen && m_penManager) m_penManager->DestroyPen(m_pen);
    m_pen = nullptr;
}

void NotePadDrawingCore::SetPenSettingInfo(const OrviSettingPenInfo* info) {
    if (!info) return;
    if (!m_penManager) {
        auto manager = std::make_unique<OrviPenManager>();
        // The manager is made once, with the view window held at this moment; if that fails, the
        // old pen and class name stay.
        if (!manager->Construct(m_viewWindow)) return;
        m_penManager = std::move(manager);
    }
    auto className = std::make_unique<String>();
    if (className->Construct(kPenPackage) && (!info->name || className->Append(info->name)))
        m_penClassName = std::move(className);
    DestroyPen();
    // Without a name there is no pen, and OnTouchInput then answers false.
    if (!info->name) return;
    m_pen = m_penManager->CreatePen(info->name);
    if (!m_pen) return;
    // The pen may be set before the bitmaps exist; CreateBitmap then gives it one, so the two
    // calls can come in either order.
    if (Bitmap* bitmap = PenBitmap()) m_pen->SetBitmap(*bitmap);
    m_pen->SetColor(info->color);
    m_pen->SetSize(info->size);
}

void NotePadDrawingCore::SetEraserSettingInfo(const OrviSettingEraserInfo* info) {
    if (info) m_surface.SetEraserSize(info->size);
}

void NotePadDrawingCore::SetRemoverSettingInfo(const OrviSettingRemoverInfo* info) {
    if (info) m_surface.SetRemoverType(info->type);
}

float NotePadDrawingCore::BarHeight() const {
    return m_bar.bottom - m_bar.top;
}

// Needs a pen, which OnTouchInput has checked. The pen's settings are copied at the start, so the
// stroke keeps them whatever the pen is set to later. On failure m_stroke is left empty and the
// listener receives a null stroke.
void NotePadDrawingCore::NewStroke() {
    auto stroke = std::unique_ptr<ObjectStroke>(new (std::nothrow) ObjectStroke);
    if (!stroke || !stroke->Construct()) {
        m_stroke.reset();
        return;
    }
    if (m_penClassName) stroke->SetPenName(m_penClassName.get());
    stroke->SetColor(static_cast<uint32_t>(m_pen->GetColor()));
    const float size = m_pen->GetSize();
    // A negative or non-finite size is not passed on; the stroke keeps the size it was constructed
    // with.
    if (std::isfinite(size) && size >= 0) stroke->SetPenSize(size);
    stroke->SetCurveEnabled(m_pen->IsCurvable());
    if (String* advanced = m_pen->GetAdvancedSetting()) stroke->SetAdvancedPenSetting(advanced);
    stroke->SetToolType(ObjectStroke::TOOL_TYPE_UNKNOWN);
    m_stroke = std::move(stroke);
}

// False means only that there is no pen. The caller's event is moved from pad to writing-area
// coordinates: with a bar 40 high, y 100 becomes 60.
bool NotePadDrawingCore::OnTouchInput(MotionEvent* event) {
    if (!m_pen) return false;
    if (!event) return true;
    event->OffsetLocation(0, -BarHeight());
    const float x = event->GetX();
    const float y = event->GetY();
    PointF offset;
    // Without a box, a writing area or a zoom nothing converts: the event is left alone.
    if (!m_surface.PageOffset(x, y, &offset)) return true;
    const NotePadSurface::PenStep step = m_surface.PenInput(event->GetAction(), x, y);
    if (!step.handOver) return true;
    // The pad's event: page units from the box's top-left, full pressure.
    Event pad;
    pad.e = MotionEvent::Obtain(step.action, offset.x, offset.y, event->GetToolType(0),
                                event->GetEventTime(), event->GetDownTime());
    if (!pad.e) return true;
    pad.e->SetMetaState(event->GetMetaState());
    pad.e->SetDeviceId(event->GetDeviceId());
    pad.e->SetEdgeFlags(event->GetEdgeFlags());
    pad.e->SetSource(event->GetSource());
    // The recorded sample equals the current point, so the controller's OnStroke skips it and adds
    // the point once.
    pad.e->SetHistoricalPoint(step.action, event->GetToolType(0), offset.x, offset.y, 1.0f);
    if (step.newStroke) NewStroke();
    if (step.endStroke) {
        // The stroke is the pad's from here on; without a listener it ends.
        ObjectStroke* stroke = m_stroke.release();
        if (m_listener)
            m_listener->OnStroke(stroke, pad.e);
        else
            delete stroke;
    } else if (m_listener) {
        // Only lent here: m_stroke stays the owner until the step that ends the stroke.
        m_listener->OnStroke(m_stroke.get(), pad.e);
    }
    if (step.draw) {
        RectF dirty;
        m_pen->Draw(pad.e, &dirty);
    }
    // Comes after the last Draw, so the finished stroke's ink goes with the old bitmap and the
    // next stroke starts on an empty one.
    if (step.endStroke) RenewPenBitmap();
    return true;
}

// The surface gets the location with the bar still in it, while the event leaves shifted for the
// caller to pass on. With a bar 40 high, y 100 reaches the surface as 100 and leaves in the event
// as 60.
bool NotePadDrawingCore::OnTouchEraser(MotionEvent* event) {
    if (!event) return true;
    const float x = event->GetX();
    const float y = event->GetY();
    event->OffsetLocation(0, -BarHeight());
    m_surface.EraserInput(event->GetAction(), x, y);
    return true;
}

bool NotePadDrawingCore::OnTouchRemover(MotionEvent* event) {
    if (!event) return true;
    // Read before the shift, as in OnTouchEraser.
    const float x = event->GetX();
    const float y = event->GetY();
    event->OffsetLocation(0, -BarHeight());
    m_surface.RemoverInput(event->GetAction(), x, y);
    return true;
}

// Wraps a window pointer position in a mouse event at full pressure. The event is released on
// return, so the listener must not keep it.
void NotePadDrawingCore::SendPointer(int action, float x, float y) {
    if (!m_listener) return;
    Event mouse;
    mouse.e = MotionEvent::Obtain(action, x, y, PenEvent::TOOLTYPE_MOUSE);
    if (!mouse.e) return;
    mouse.e->SetEvent(action, PenEvent::TOOLTYPE_MOUSE, x, y, 1.0f, MotionEvent::SOURCE_MOUSE);
    m_listener->OnTouch(mouse.e);
}

// Only a step marked as pass goes to the listener; the step is returned in any case so that the
// window can act on the other kinds.
NotePadSurface::PointerStep NotePadDrawingCore::Press(float x, float y, int windowWidth) {
    const NotePadSurface::PointerStep step = m_surface.Press(x, y, windowWidth);
    if (step.kind == NotePadSurface::PointerStep::kPass) SendPointer(step.action, x, y);
    return step;
}

NotePadSurface::PointerStep NotePadDrawingCore::Move(float x, float y, int windowWidth) {
    const NotePadSurface::PointerStep step = m_surface.Move(x, y, windowWidth);
    if (step.kind == NotePadSurface::PointerStep::kPass) SendPointer(step.action, x, y);
    return step;
}

NotePadSurface::PointerStep NotePadDrawingCore::Release(float x, float y, int windowWidth) {
    const NotePadSurface::PointerStep step = m_surface.Release(x, y, windowWidth);
    if (step.kind == NotePadSurface::PointerStep::kPass) {
        SendPointer(step.action, x, y);
    } else if (step.kind == NotePadSurface::PointerStep::kMoveZoneChanged && m_listener) {
        // Read after the surface handled the release, so the listener gets the zone as it now
        // stands.
        const RectF zone = m_surface.MoveZone();
        m_listener->OnMoveZoneChanged(zone.left, zone.top, zone.right, zone.bottom, x);
    }
    return step;
}

// Finds the page pixels under a box given in view coordinates. With a screen start of 20, zoom 2
// and pan 5, an edge at 121 gives 101 / 2 + 5 = 55.5, so 55. Rounding down rather than towards
// zero keeps edges left of the page consistent: -0.5 becomes -1. A zoom that is not positive and
// finite returns before the division.
Rect NotePadDrawingCore::FrameSource(const RectF& box) const {
    if (!std::isfinite(m_zoom) || m_zoom <= 0) return {};
    const auto page = [this](float v, int start, float pan) {
        return std::floor((v - static_cast<float>(start)) / m_zoom + pan);
    };
    return WholePixels(
        {page(box.left, m_screenStartX, m_panX), page(box.top, m_screenStartY, m_panY),
         page(box.right, m_screenStartX, m_panX), page(box.bottom, m_screenStartY, m_panY)});
}

}  // namespace Orvi
