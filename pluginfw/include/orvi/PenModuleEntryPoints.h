#pragma once

#include <cstdint>

#include "orvi/Geometry.h"

namespace Orvi {

class Bitmap;
class MotionEvent;
class String;

// The C interface of a pen module (libOrviInkPen.so and its siblings): 22 plain functions
// exported by name. A module makes one pen with native_init and answers its address as the
// handle; every other entry point takes that handle first. The framework binds them by these
// names and calls them through these types; a module checks its definitions against them.
namespace PenModule {

// The address of the pen object inside the module, carried as a pointer-sized integer.
using Handle = intptr_t;

using InitFn = Handle (*)();
using FinalizeFn = void (*)(Handle pen);
using ConstructFn = bool (*)(Handle pen);
using OnLoadFn = void (*)(Handle pen);
using OnUnloadFn = void (*)(Handle pen);
using SetPropertyFn = bool (*)(Handle pen, void* property);
using GetPropertyFn = bool (*)(Handle pen, void* property);
using DrawFn = bool (*)(Handle pen, MotionEvent* event, RectF* dirtyRect);
// The fourth argument is ignored by the pens; the framework passes 1.
using RedrawFn = bool (*)(Handle pen, MotionEvent* event, RectF* dirtyRect, int32_t flag);
using SetBitmapFn = bool (*)(Handle pen, Bitmap* bitmap);
using SetSizeFn = bool (*)(Handle pen, float size);
using GetSizeFn = float (*)(Handle pen);
using GetMinSettingValueFn = float (*)(Handle pen);
using GetMaxSettingValueFn = float (*)(Handle pen);
using SetColorFn = bool (*)(Handle pen, int32_t argb);
using GetColorFn = int32_t (*)(Handle pen);
using SetCurveEnabledFn = bool (*)(Handle pen, bool enabled);
using IsCurveEnabledFn = bool (*)(Handle pen);
// RectF is returned by value as the design has it. Its member initialisers make clang call it
// C-incompatible (-Wreturn-type-c-linkage); only C++ callers bind it, through this type, so a
// module defines it between ORVI_PEN_RECTF_ENTRY_BEGIN and ORVI_PEN_RECTF_ENTRY_END.
using GetStrokeRectFn = RectF (*)(Handle pen, PointF* points, float* pressures, int32_t* timeStamps,
                                  int32_t count, float size, bool curveEnabled,
                                  String* advancedSetting);
using SetAdvancedSettingFn = bool (*)(Handle pen, String* setting);
using GetAdvancedSettingFn = const String* (*)(Handle pen);
using GetPenAttributeFn = bool (*)(Handle pen, int32_t attribute);

inline constexpr int kEntryPointCount = 22;

// The exported names, in binding order (the order of the framework's table of entry points).
inline constexpr const char* kEntryPointNames[kEntryPointCount] = {
    "native_init",
    "native_finalize",
    "native_construct",
    "native_onLoad",
    "native_onUnload",
    "native_setProperty",
    "native_getProperty",
    "native_draw",
    "native_redraw",
    "native_setBitmap",
    "native_setSize",
    "native_getSize",
    "native_getMinSettingValue",
    "native_getMaxSettingValue",
    "native_setColor",
    "native_getColor",
    "native_setCurveEnabled",
    "native_isCurveEnabled",
    "native_getStrokeRect",
    "native_setAdvancedSetting",
    "native_getAdvancedSetting",
    "native_getPenAttribute",
};

}  // namespace PenModule
}  // namespace Orvi

// clang-format off
#if defined(__clang__)
#define ORVI_PEN_RECTF_ENTRY_BEGIN \
    _Pragma("clang diagnostic push") \
    _Pragma("clang diagnostic ignored \"-Wreturn-type-c-linkage\"")
#define ORVI_PEN_RECTF_ENTRY_END _Pragma("clang diagnostic pop")
#else
#define ORVI_PEN_RECTF_ENTRY_BEGIN
#define ORVI_PEN_RECTF_ENTRY_END
#endif
// clang-format on
