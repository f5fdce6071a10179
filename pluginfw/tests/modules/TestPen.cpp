// A small pen module for the framework's tests: the 22 entry points over a pen that records
// every call through the test program's pluginfw_test_record. Compiled several times, each time
// with one fault (TESTPEN_FAULT_...) that the framework must refuse.

#include <cstdint>
#include <type_traits>

#include "orvi/Geometry.h"
#include "orvi/IPlugin.h"
#include "orvi/PenModuleEntryPoints.h"
#include "orvi/PluginInterfaceVersion.h"

using Orvi::PenModule::Handle;

// Defined by the test program (exported from it); absent when another program loads the module.
extern "C" __attribute__((weak)) void pluginfw_test_record(const char* module, const char* event,
                                                           intptr_t handle, long long value);

namespace {

// The weak reference is null when the loading program defines no recorder, so it is tested before
// the call and the pen then works silently.
void Record(const char* event, Handle handle = 0, long long value = 0) {
    if (pluginfw_test_record) pluginfw_test_record(TESTPEN_NAME, event, handle, value);
}

// The object behind a handle: the handle is its address, and the entry points below keep their
// settings in its fields. Its virtual methods and the native_ functions report under different
// names where both record, so a test can tell which way the framework called.
class TestPen final : public Orvi::IPlugin {
public:
    // Recorded by the destructor itself, so it shows that the pen was really deleted and not just
    // that native_finalize was entered.
    ~TestPen() override { Record("destroy", reinterpret_cast<Handle>(this)); }
    bool Construct() override {
        Record("Construct", reinterpret_cast<Handle>(this));
        return true;
    }
    void onLoad(void* context) override {
        // The context pointer is reported as a number for comparison and is not followed. The
        // entry point native_onLoad does not forward here, so an "onLoad" event means that the
        // virtual method was called.
        Record("onLoad", reinterpret_cast<Handle>(this), reinterpret_cast<intptr_t>(context));
    }
    void onUnload() override { Record("onUnload", reinterpret_cast<Handle>(this)); }
    // Not recorded, unlike native_setProperty: a "setProperty" event comes from the entry point
    // alone.
    bool setProperty(void*) override { return true; }
    bool getProperty(void*) override { return true; }

    float size = 0;
    int32_t color = 0;
    bool curve = false;
    // Borrowed: the pointer is kept as given and the pen never frees it.
    Orvi::String* advanced = nullptr;
};

// Casts without a check, so the handle must come from native_init and its pen must not be
// finalized yet. The accessors below dereference the result at once, so a handle of 0 is not
// allowed there.
TestPen* PenOf(Handle handle) {
    return reinterpret_cast<TestPen*>(handle);
}

// Runs when the loader releases the module.
__attribute__((destructor)) void Released() {
    // Reported with handle 0, because it concerns the module and not one pen. It also runs at
    // normal process exit if the module is still loaded.
    Record("released");
}

}  // namespace

#if !defined(TESTPEN_FAULT_NO_VERSION)
#if defined(TESTPEN_FAULT_OLD_VERSION)
extern "C" ORVI_EXPORT const OrviPluginInterfaceVersion orvi_plugin_interface_version;
// Only the version is off by one. Both sizes are taken from the current record, so a refusal of
// this variant can be put down to the version alone.
extern "C" ORVI_EXPORT const OrviPluginInterfaceVersion orvi_plugin_interface_version = {
    kOrviPluginInterfaceVersion - 1, kOrviPluginInterfaceRecord.penEventSize,
    kOrviPluginInterfaceRecord.rectFSize};
#else
ORVI_DEFINE_PLUGIN_INTERFACE_VERSION();
#endif
#endif

extern "C" {

ORVI_EXPORT Handle native_init() {
    // Recorded before the variants part, so "init" appears even when no pen is made. The handle is
    // 0 because there is no pen yet.
    Record("init");
#if defined(TESTPEN_FAULT_NULL_INIT)
    return 0;
#else
    // Converted to IPlugin* before it becomes a number, so that a handle read back as an IPlugin*
    // points at the interface.
    return reinterpret_cast<Handle>(static_cast<Orvi::IPlugin*>(new TestPen()));
#endif
}

ORVI_EXPORT void native_finalize(Handle pen) {
    // Recorded before the delete, which gives the order "finalize", "destroy" with the same
    // handle. For handle 0 the delete does nothing and only "finalize" appears.
    Record("finalize", pen);
    delete PenOf(pen);
}

ORVI_EXPORT bool native_construct(Handle pen) {
    Record("native_construct", pen);
    // Goes on to the virtual method, so one call here leaves "native_construct" followed by
    // "Construct".
    return PenOf(pen)->Construct();
}

#if !defined(TESTPEN_FAULT_ONLOAD_ELSEWHERE)
// Left out of one variant, where a dlsym lookup on the module could reach a native_onLoad in a
// library it depends on.
ORVI_EXPORT void native_onLoad(Handle pen) {
    Record("native_onLoad", pen);
}
#endif

ORVI_EXPORT void native_onUnload(Handle pen) {
    Record("native_onUnload", pen);
}

ORVI_EXPORT bool native_setProperty(Handle pen, void* property) {
    // The property's address is the recorded value; what it points to is not read.
    Record("setProperty", pen, reinterpret_cast<intptr_t>(property));
    return true;
}

ORVI_EXPORT bool native_getProperty(Handle pen, void* property) {
    Record("getProperty", pen, reinterpret_cast<intptr_t>(property));
    return true;
}

ORVI_EXPORT bool native_draw(Handle pen, Orvi::MotionEvent* event, Orvi::RectF* dirtyRect) {
    Record("draw", pen, reinterpret_cast<intptr_t>(event));
    // A fixed rectangle with four different numbers shows that the result reached the caller and
    // that no fields were swapped. A null dirtyRect is accepted.
    if (dirtyRect) *dirtyRect = Orvi::RectF{1, 2, 3, 4};
    return true;
}

ORVI_EXPORT bool native_redraw(Handle pen, Orvi::MotionEvent* event, Orvi::RectF* dirtyRect,
                               int32_t flag) {
    // The value here is the flag, not the event's address as in native_draw, and dirtyRect is left
    // untouched.
    Record("redraw", pen, flag);
    (void)event;
    (void)dirtyRect;
    return true;
}

ORVI_EXPORT bool native_setBitmap(Handle pen, Orvi::Bitmap* bitmap) {
    Record("setBitmap", pen, reinterpret_cast<intptr_t>(bitmap));
    return true;
}

ORVI_EXPORT bool native_setSize(Handle pen, float size) {
    // The recorded value loses its fraction: a size of 8.75 is reported as 8, while native_getSize
    // still returns 8.75.
    Record("setSize", pen, static_cast<long long>(size));
    PenOf(pen)->size = size;
    return true;
}

ORVI_EXPORT float native_getSize(Handle pen) {
    return PenOf(pen)->size;
}

ORVI_EXPORT float native_getMinSettingValue(Handle) {
    // A constant that differs from the maximum below, so a mix-up of the two entry points shows.
    return 1.5f;
}

ORVI_EXPORT float native_getMaxSettingValue(Handle) {
    return 42.0f;
}

ORVI_EXPORT bool native_setColor(Handle pen, int32_t argb) {
    // Not recorded; a test sees the effect by reading it back through native_getColor.
    PenOf(pen)->color = argb;
    return true;
}

ORVI_EXPORT int32_t native_getColor(Handle pen) {
    return PenOf(pen)->color;
}

ORVI_EXPORT bool native_setCurveEnabled(Handle pen, bool enabled) {
    PenOf(pen)->curve = enabled;
    return true;
}

ORVI_EXPORT bool native_isCurveEnabled(Handle pen) {
    return PenOf(pen)->curve;
}

ORVI_PEN_RECTF_ENTRY_BEGIN
ORVI_EXPORT Orvi::RectF native_getStrokeRect(Handle pen, Orvi::PointF* points, float* pressures,
                                             int32_t* timeStamps, int32_t count, float size,
                                             bool curveEnabled, Orvi::String* advancedSetting) {
    Record("getStrokeRect", pen, count);
    (void)pressures;
    (void)timeStamps;
    (void)curveEnabled;
    (void)advancedSetting;
    // The result carries the arguments back: a first point with x 5, a count of 3 and a size of 8
    // give {5, 0, 3, 8}. Null points or a count of 0 give x 0 without reading the array.
    const float x = points && count > 0 ? points[0].x : 0;
    return Orvi::RectF{x, 0, static_cast<float>(count), size};
}
ORVI_PEN_RECTF_ENTRY_END

ORVI_EXPORT bool native_setAdvancedSetting(Handle pen, Orvi::String* setting) {
    // Keeps the pointer and not the text, so native_getAdvancedSetting returns the very same
    // address, and the string must outlive any use of it.
    PenOf(pen)->advanced = setting;
    return true;
}

ORVI_EXPORT const Orvi::String* native_getAdvancedSetting(Handle pen) {
    return PenOf(pen)->advanced;
}

#if !defined(TESTPEN_FAULT_MISSING_ENTRY)
ORVI_EXPORT bool native_getPenAttribute(Handle, int32_t attribute) {
    // True for 2 alone, so a test can see both answers and that the attribute number arrives.
    return attribute == 2;
}
#endif

}  // extern "C"

// The entry points keep the shared declaration's signatures.
#define TESTPEN_SAME_TYPE(name, Fn) \
    static_assert(std::is_same_v<decltype(&name), Orvi::PenModule::Fn>)
// Names with C linkage carry no parameter types, so a lookup by name would not notice a changed
// signature. These checks stop the build instead.
TESTPEN_SAME_TYPE(native_init, InitFn);
TESTPEN_SAME_TYPE(native_finalize, FinalizeFn);
TESTPEN_SAME_TYPE(native_construct, ConstructFn);
TESTPEN_SAME_TYPE(native_onUnload, OnUnloadFn);
TESTPEN_SAME_TYPE(native_setProperty, SetPropertyFn);
TESTPEN_SAME_TYPE(native_getProperty, GetPropertyFn);
TESTPEN_SAME_TYPE(native_draw, DrawFn);
TESTPEN_SAME_TYPE(native_redraw, RedrawFn);
TESTPEN_SAME_TYPE(native_setBitmap, SetBitmapFn);
TESTPEN_SAME_TYPE(native_setSize, SetSizeFn);
TESTPEN_SAME_TYPE(native_getSize, GetSizeFn);
TESTPEN_SAME_TYPE(native_getMinSettingValue, GetMinSettingValueFn);
TESTPEN_SAME_TYPE(native_getMaxSettingValue, GetMaxSettingValueFn);
TESTPEN_SAME_TYPE(native_setColor, SetColorFn);
TESTPEN_SAME_TYPE(native_getColor, GetColorFn);
TESTPEN_SAME_TYPE(native_setCurveEnabled, SetCurveEnabledFn);
TESTPEN_SAME_TYPE(native_isCurveEnabled, IsCurveEnabledFn);
TESTPEN_SAME_TYPE(native_getStrokeRect, GetStrokeRectFn);
TESTPEN_SAME_TYPE(native_setAdvancedSetting, SetAdvancedSettingFn);
TESTPEN_SAME_TYPE(native_getAdvancedSetting, GetAdvancedSettingFn);
#if !defined(TESTPEN_FAULT_ONLOAD_ELSEWHERE)
// Under the same condition as the definition, because that variant has no such function to check.
TESTPEN_SAME_TYPE(native_onLoad, OnLoadFn);
#endif
#if !defined(TESTPEN_FAULT_MISSING_ENTRY)
TESTPEN_SAME_TYPE(native_getPenAttribute, GetPenAttributeFn);
#endif
