#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "PenWrapper/PenModuleFile.h"
#include "orvi/DynamicLibrary.h"
#include "orvi/OrviPenInterface.h"
#include "orvi/PenModuleEntryPoints.h"

namespace Orvi {

// The wrapper of one pen plug-in: loads the pen library of its class from the plug-in folder
// (a regular file inside it whose ELF structure the loader can map, see CheckedModule), checks
// that the library was built for this plug-in interface and that each of its 22 entry
// points is defined in the library file itself (not found in a library it depends on), makes one
// pen with native_init and forwards the pen interface to the entry points with that pen's handle.
// A library that fails any check is released again and the wrapper stays unbound (handle 0,
// E_LIBRARY_NOT_FOUND; E_INVALID_STATE when native_init makes no pen); an unbound wrapper calls
// nothing and answers 0, false, null or an empty rectangle. Each wrapper holds its own reference
// to the library.
class PenWrapper final : public OrviPenInterface {
public:
    PenWrapper(const char* className, const char* libraryFile);
    ~PenWrapper() override;
    PenWrapper(const PenWrapper&) = delete;
    PenWrapper& operator=(const PenWrapper&) = delete;

    intptr_t getNativeHandle() override;
    void onLoad(void* context) override;
    void onUnload() override;
    void setProperty(void* property) override;
    void getProperty(void* property) override;
    void draw(MotionEvent* event, RectF* dirtyRect) override;
    void redrawPen(MotionEvent* event, RectF* dirtyRect) override;
    Bitmap* getBitmap() override;
    void setBitmap(Bitmap* bitmap) override;
    void setSize(float size) override;
    float getSize() override;
    float getMinSettingValue() override;
    float getMaxSettingValue() override;
    void setColor(int argb) override;
    int getColor() override;
    void setCurveEnabled(bool enabled) override;
    bool isCurveEnabled() override;
    void setAdvancedSetting(String& setting) override;
    const String* getAdvancedSetting() override;
    void showAdvancedSetting(void* context, ChangedEventListener* listener, void* parent) override;
    void hideAdvancedSetting() override;
    RectF getStrokeRect(PointF* points, float* pressures, int* timeStamps, int count, float size,
                        bool curveEnabled, String& advancedSetting) override;
    bool getPenAttribute(int attribute) override;

    void construct();

    // The plug-in manager ended the pen object itself (native_onUnload): the wrapper no longer
    // owns it and calls nothing from now on. A wrapper that still owns its pen when it is
    // destroyed ends it with native_finalize before the library is released.
    void ForgetPen();

    const std::string& ClassName() const { return m_className; }

private:
    enum Entry {
        kInit,
        kFinalize,
        kConstruct,
        kOnLoad,
        kOnUnload,
        kSetProperty,
        kGetProperty,
        kDraw,
        kRedraw,
        kSetBitmap,
        kSetSize,
        kGetSize,
        kGetMinSettingValue,
        kGetMaxSettingValue,
        kSetColor,
        kGetColor,
        kSetCurveEnabled,
        kIsCurveEnabled,
        kGetStrokeRect,
        kSetAdvancedSetting,
        kGetAdvancedSetting,
        kGetPenAttribute,
    };

    template <class Fn>
    Fn At(Entry entry) const {
        return reinterpret_cast<Fn>(m_entries[entry]);
    }
    bool Bind(const char* libraryFile);
    void Unbind();

    std::string m_className;
    Bitmap* m_bitmap = nullptr;
    PenModule::Handle m_handle = 0;
    CheckedModule m_module;  // the file m_library was loaded from; released after it
    DynamicLibrary m_library;
    void* m_entries[PenModule::kEntryPointCount] = {};
};

// The pen classes the framework has wrappers for, and their library files.
struct WrapperClass {
    const char* className;
    const char* libraryFile;
};
inline constexpr int kWrapperClassCount = 8;
extern const WrapperClass kWrapperClasses[kWrapperClassCount];

// Whether the framework has a wrapper for that class.
bool HasWrapperClass(const std::string& className);
// A new wrapper of that class (bound or not), or null for a class without wrapper or when memory
// runs out (E_OUT_OF_MEMORY).
PenWrapper* CreateWrapper(const std::string& className);
// The object as a wrapper when it is one that lives, else null.
PenWrapper* LiveWrapper(void* object);

}  // namespace Orvi
