// The recording pen (RecordingPen.h) as a pen module, loaded by the engine's tests through the
// plug-in framework like any pen.

#include "RecordingPen.h"

#include <new>

#include "orvi/PenEvent.h"
#include "orvi/PenModuleEntryPoints.h"
#include "orvi/PluginInterfaceVersion.h"
using Orvi::PenModule::Handle;

namespace {

using engine_test::RecordingPen;

RecordingPen* PenOf(Handle h) {
    return static_cast<RecordingPen*>(reinterpret_cast<Orvi::Pen*>(h));
}

}  // namespace

ORVI_DEFINE_PLUGIN_INTERFACE_VERSION();

extern "C" {

ORVI_EXPORT Handle native_init() {
    return reinterpret_cast<Handle>(static_cast<Orvi::Pen*>(new (std::nothrow) RecordingPen()));
}
ORVI_EXPORT void native_finalize(Handle h) {
    delete PenOf(h);
}
ORVI_EXPORT bool native_construct(Handle h) {
    return PenOf(h)->Construct();
}
ORVI_EXPORT void native_onLoad(Handle h) {
    PenOf(h)->onLoad(nullptr);
}
ORVI_EXPORT void native_onUnload(Handle h) {
    PenOf(h)->onUnload();
}
ORVI_EXPORT bool native_setProperty(Handle h, void* p) {
    return PenOf(h)->setProperty(p);
}
ORVI_EXPORT bool native_getProperty(Handle h, void* p) {
    return PenOf(h)->getProperty(p);
}
// A view's motion event reaches the pen as a pen event, as in the real pens' glue.
ORVI_EXPORT bool native_draw(Handle h, Orvi::MotionEvent* motion, Orvi::RectF* dirtyRect) {
    Orvi::PenEvent event;
    return getPenEvent(motion, &event) && PenOf(h)->Draw(&event, dirtyRect);
}
ORVI_EXPORT bool native_redraw(Handle, Orvi::MotionEvent*, Orvi::RectF*, int32_t) {
    return false;
}
ORVI_EXPORT bool native_setBitmap(Handle h, Orvi::Bitmap* b) {
    return PenOf(h)->SetBitmap(b);
}
ORVI_EXPORT bool native_setSize(Handle h, float size) {
    return PenOf(h)->SetSize(size);
}
ORVI_EXPORT float native_getSize(Handle h) {
    return PenOf(h)->GetSize();
}
ORVI_EXPORT float native_getMinSettingValue(Handle h) {
    return PenOf(h)->GetMinSettingValue();
}
ORVI_EXPORT float native_getMaxSettingValue(Handle h) {
    return PenOf(h)->GetMaxSettingValue();
}
ORVI_EXPORT bool native_setColor(Handle h, int32_t argb) {
    return PenOf(h)->SetColor(argb);
}
ORVI_EXPORT int32_t native_getColor(Handle h) {
    return PenOf(h)->GetColor();
}
ORVI_EXPORT bool native_setCurveEnabled(Handle h, bool enabled) {
    return PenOf(h)->SetCurveEnabled(enabled);
}
ORVI_EXPORT bool native_isCurveEnabled(Handle h) {
    return PenOf(h)->IsCurveEnabled();
}
ORVI_PEN_RECTF_ENTRY_BEGIN
ORVI_EXPORT Orvi::RectF native_getStrokeRect(Handle, Orvi::PointF*, float*, int32_t*, int32_t,
                                             float, bool, Orvi::String*) {
    return Orvi::RectF{0, 0, 0, 0};
}
ORVI_PEN_RECTF_ENTRY_END
ORVI_EXPORT bool native_setAdvancedSetting(Handle h, Orvi::String* setting) {
    return setting && PenOf(h)->SetAdvancedSetting(*setting);
}
ORVI_EXPORT const Orvi::String* native_getAdvancedSetting(Handle h) {
    return PenOf(h)->GetAdvancedSetting();
}
ORVI_EXPORT bool native_getPenAttribute(Handle h, int32_t attribute) {
    return PenOf(h)->GetPenAttribute(attribute);
}

// Redraws of stored strokes by every pen of this module so far.
ORVI_EXPORT int engine_test_recording_pen_redraws() {
    return engine_test::RecordingPenRedraws().load();
}

}  // extern "C"
