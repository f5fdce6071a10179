#pragma once

#include <cstdint>
#include <new>
#include <type_traits>

#include "orvi/Export.h"
#include "orvi/Geometry.h"
#include "orvi/MotionEvent.h"
#include "orvi/Pen.h"
#include "orvi/PenEvent.h"
#include "orvi/PenLog.h"
#include "orvi/PenModuleEntryPoints.h"
#include "orvi/PluginInterfaceVersion.h"
#include "orvi/String.h"

namespace Orvi {
class Bitmap;

namespace PenGlue {

// The handle of a pen: its address as a pointer-sized integer (0 for none).
inline PenModule::Handle HandleOf(Pen* pen) {
    return reinterpret_cast<PenModule::Handle>(pen);
}

// The pen behind a handle that native_init gave.
inline Pen* PenOf(PenModule::Handle handle) {
    return reinterpret_cast<Pen*>(handle);
}

// Converts the view's motion event into a pen event and hands it to Draw or RedrawPen. A motion
// event that cannot be converted (null) fails with getPenEvent's error and reaches no pen.
inline bool DrawEvent(Pen* pen, MotionEvent* motion, RectF* dirtyRect, bool redraw) {
    PenEvent event;
    if (!getPenEvent(motion, &event)) return false;
    return redraw ? pen->RedrawPen(&event, dirtyRect) : pen->Draw(&event, dirtyRect);
}

}  // namespace PenGlue
}  // namespace Orvi

// The 22 entry points of a pen library, defined in its glue source:
//   ORVI_PEN_ENTRY_POINTS(Orvi::InkPen, "InkPen %s", "Orvi::InkPenGlue");
// Each writes its log line on entry ("InkPen Orvi::InkPenGlue::draw"). The handle is the pen
// object's address; entry points never check it (it comes from native_init of the same library
// and is not finalised yet), except that native_finalize ignores null. The module also exports
// the interface-version record.

// Every entry point has the type the framework binds it with.
#define ORVI_PEN_CHECK_(fn, type) \
    static_assert(std::is_same_v<decltype(&fn), ::Orvi::PenModule::type>, #fn)
#define ORVI_PEN_CHECK_ENTRY_POINT_TYPES_()                           \
    ORVI_PEN_CHECK_(native_init, InitFn);                             \
    ORVI_PEN_CHECK_(native_finalize, FinalizeFn);                     \
    ORVI_PEN_CHECK_(native_construct, ConstructFn);                   \
    ORVI_PEN_CHECK_(native_onLoad, OnLoadFn);                         \
    ORVI_PEN_CHECK_(native_onUnload, OnUnloadFn);                     \
    ORVI_PEN_CHECK_(native_setProperty, SetPropertyFn);               \
    ORVI_PEN_CHECK_(native_getProperty, GetPropertyFn);               \
    ORVI_PEN_CHECK_(native_draw, DrawFn);                             \
    ORVI_PEN_CHECK_(native_redraw, RedrawFn);                         \
    ORVI_PEN_CHECK_(native_setBitmap, SetBitmapFn);                   \
    ORVI_PEN_CHECK_(native_setSize, SetSizeFn);                       \
    ORVI_PEN_CHECK_(native_getSize, GetSizeFn);                       \
    ORVI_PEN_CHECK_(native_getMinSettingValue, GetMinSettingValueFn); \
    ORVI_PEN_CHECK_(native_getMaxSettingValue, GetMaxSettingValueFn); \
    ORVI_PEN_CHECK_(native_setColor, SetColorFn);                     \
    ORVI_PEN_CHECK_(native_getColor, GetColorFn);                     \
    ORVI_PEN_CHECK_(native_setCurveEnabled, SetCurveEnabledFn);       \
    ORVI_PEN_CHECK_(native_isCurveEnabled, IsCurveEnabledFn);         \
    ORVI_PEN_CHECK_(native_getStrokeRect, GetStrokeRectFn);           \
    ORVI_PEN_CHECK_(native_setAdvancedSetting, SetAdvancedSettingFn); \
    ORVI_PEN_CHECK_(native_getAdvancedSetting, GetAdvancedSettingFn); \
    ORVI_PEN_CHECK_(native_getPenAttribute, GetPenAttributeFn)

#define ORVI_PEN_ENTRY_POINTS(PenClass, glueFormat, glueClass)                                     \
    extern "C" {                                                                                   \
    ORVI_EXPORT ::Orvi::PenModule::Handle native_init() {                                          \
        ORVI_PEN_LOG(glueFormat, glueClass "::init");                                              \
        return ::Orvi::PenGlue::HandleOf(new (std::nothrow) PenClass());                           \
    }                                                                                              \
    ORVI_EXPORT void native_finalize(::Orvi::PenModule::Handle h) {                                \
        ORVI_PEN_LOG(glueFormat, glueClass "::finalize");                                          \
        delete ::Orvi::PenGlue::PenOf(h);                                                          \
    }                                                                                              \
    ORVI_EXPORT bool native_construct(::Orvi::PenModule::Handle h) {                               \
        ORVI_PEN_LOG(glueFormat, glueClass "::construct");                                         \
        return ::Orvi::PenGlue::PenOf(h)->Construct();                                             \
    }                                                                                              \
    ORVI_EXPORT void native_onLoad(::Orvi::PenModule::Handle h) {                                  \
        ORVI_PEN_LOG(glueFormat, glueClass "::onLoad");                                            \
        ::Orvi::PenGlue::PenOf(h)->onLoad(nullptr);                                                \
    }                                                                                              \
    ORVI_EXPORT void native_onUnload(::Orvi::PenModule::Handle h) {                                \
        ORVI_PEN_LOG(glueFormat, glueClass "::onUnload");                                          \
        ::Orvi::PenGlue::PenOf(h)->onUnload();                                                     \
    }                                                                                              \
    ORVI_EXPORT bool native_setProperty(::Orvi::PenModule::Handle, void*) {                        \
        ORVI_PEN_LOG(glueFormat, glueClass "::setProperty");                                       \
        return true;                                                                               \
    }                                                                                              \
    ORVI_EXPORT bool native_getProperty(::Orvi::PenModule::Handle, void*) {                        \
        ORVI_PEN_LOG(glueFormat, glueClass "::getProperty");                                       \
        return true;                                                                               \
    }                                                                                              \
    ORVI_EXPORT bool native_draw(::Orvi::PenModule::Handle h, ::Orvi::MotionEvent* e,              \
                                 ::Orvi::RectF* r) {                                               \
        ORVI_PEN_LOG(glueFormat, glueClass "::draw");                                              \
        return ::Orvi::PenGlue::DrawEvent(::Orvi::PenGlue::PenOf(h), e, r, false);                 \
    }                                                                                              \
    ORVI_EXPORT bool native_redraw(::Orvi::PenModule::Handle h, ::Orvi::MotionEvent* e,            \
                                   ::Orvi::RectF* r, int32_t) {                                    \
        ORVI_PEN_LOG(glueFormat, glueClass "::redraw");                                            \
        return ::Orvi::PenGlue::DrawEvent(::Orvi::PenGlue::PenOf(h), e, r, true);                  \
    }                                                                                              \
    ORVI_EXPORT bool native_setBitmap(::Orvi::PenModule::Handle h, ::Orvi::Bitmap* b) {            \
        ORVI_PEN_LOG(glueFormat, glueClass "::setBitmap");                                         \
        return ::Orvi::PenGlue::PenOf(h)->SetBitmap(b);                                            \
    }                                                                                              \
    ORVI_EXPORT bool native_setSize(::Orvi::PenModule::Handle h, float size) {                     \
        ORVI_PEN_LOG(glueFormat, glueClass "::setSize");                                           \
        return ::Orvi::PenGlue::PenOf(h)->SetSize(size);                                           \
    }                                                                                              \
    ORVI_EXPORT float native_getSize(::Orvi::PenModule::Handle h) {                                \
        ORVI_PEN_LOG(glueFormat, glueClass "::getSize");                                           \
        return ::Orvi::PenGlue::PenOf(h)->GetSize();                                               \
    }                                                                                              \
    ORVI_EXPORT float native_getMinSettingValue(::Orvi::PenModule::Handle h) {                     \
        ORVI_PEN_LOG(glueFormat, glueClass "::getMinSettingValue");                                \
        return ::Orvi::PenGlue::PenOf(h)->GetMinSettingValue();                                    \
    }                                                                                              \
    ORVI_EXPORT float native_getMaxSettingValue(::Orvi::PenModule::Handle h) {                     \
        ORVI_PEN_LOG(glueFormat, glueClass "::getMaxSettingValue");                                \
        return ::Orvi::PenGlue::PenOf(h)->GetMaxSettingValue();                                    \
    }                                                                                              \
    ORVI_EXPORT bool native_setColor(::Orvi::PenModule::Handle h, int32_t argb) {                  \
        ORVI_PEN_LOG(glueFormat, glueClass "::setColor");                                          \
        return ::Orvi::PenGlue::PenOf(h)->SetColor(argb);                                          \
    }                                                                                              \
    ORVI_EXPORT int32_t native_getColor(::Orvi::PenModule::Handle h) {                             \
        ORVI_PEN_LOG(glueFormat, glueClass "::getColor");                                          \
        return ::Orvi::PenGlue::PenOf(h)->GetColor();                                              \
    }                                                                                              \
    ORVI_EXPORT bool native_setCurveEnabled(::Orvi::PenModule::Handle h, bool enabled) {           \
        ORVI_PEN_LOG(glueFormat, glueClass "::setCurveEnabled");                                   \
        return ::Orvi::PenGlue::PenOf(h)->SetCurveEnabled(enabled);                                \
    }                                                                                              \
    ORVI_EXPORT bool native_isCurveEnabled(::Orvi::PenModule::Handle h) {                          \
        ORVI_PEN_LOG(glueFormat, glueClass "::isCurveEnabled");                                    \
        return ::Orvi::PenGlue::PenOf(h)->IsCurveEnabled();                                        \
    }                                                                                              \
    ORVI_PEN_RECTF_ENTRY_BEGIN                                                                     \
    ORVI_EXPORT ::Orvi::RectF native_getStrokeRect(::Orvi::PenModule::Handle h,                    \
                                                   ::Orvi::PointF* points, float* pressures,       \
                                                   int32_t* timeStamps, int32_t count, float size, \
                                                   bool curve, ::Orvi::String* setting) {          \
        ORVI_PEN_LOG(glueFormat, glueClass "::getStrokeRect");                                     \
        /* A null setting is read as an empty one (the pen takes a reference). */                  \
        ::Orvi::String empty;                                                                      \
        return ::Orvi::PenGlue::PenOf(h)->GetStrokeRect(points, pressures, timeStamps, count,      \
                                                        size, curve, setting ? *setting : empty);  \
    }                                                                                              \
    ORVI_PEN_RECTF_ENTRY_END                                                                       \
    ORVI_EXPORT bool native_setAdvancedSetting(::Orvi::PenModule::Handle h,                        \
                                               ::Orvi::String* setting) {                          \
        ORVI_PEN_LOG(glueFormat, glueClass "::setAdvancedSetting");                                \
        ::Orvi::String empty;                                                                      \
        return ::Orvi::PenGlue::PenOf(h)->SetAdvancedSetting(setting ? *setting : empty);          \
    }                                                                                              \
    ORVI_EXPORT const ::Orvi::String* native_getAdvancedSetting(::Orvi::PenModule::Handle h) {     \
        ORVI_PEN_LOG(glueFormat, glueClass "::getAdvancedSetting");                                \
        return ::Orvi::PenGlue::PenOf(h)->GetAdvancedSetting();                                    \
    }                                                                                              \
    ORVI_EXPORT bool native_getPenAttribute(::Orvi::PenModule::Handle h, int32_t attribute) {      \
        ORVI_PEN_LOG(glueFormat, glueClass "::getPenAttribute");                                   \
        return ::Orvi::PenGlue::PenOf(h)->GetPenAttribute(attribute);                              \
    }                                                                                              \
    }                                                                                              \
    ORVI_DEFINE_PLUGIN_INTERFACE_VERSION();                                                        \
    ORVI_PEN_CHECK_ENTRY_POINT_TYPES_()
