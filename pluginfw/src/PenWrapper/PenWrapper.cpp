#include "PenWrapper/PenWrapper.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <mutex>
#include <new>
#include <unordered_set>

#include "Descriptor/FrameworkLog.h"
#include "Descriptor/PluginPaths.h"
#include "orvi/PluginInterfaceVersion.h"

namespace Orvi {

const WrapperClass kWrapperClasses[kWrapperClassCount] = {
    {"Brush", "OrviBrush.dll"},           {"ChineseBrush", "OrviChineseBrush.dll"},
    {"InkPen", "OrviInkPen.dll"},         {"Marker", "OrviMarker.dll"},
    {"Pencil", "OrviPencil.dll"},         {"MagicPen", "OrviMagicPen.dll"},
    {"ObliquePen", "OrviObliquePen.dll"}, {"FountainPen", "OrviFountainPen.dll"},
};

namespace {

// The wrappers alive. Never destroyed: a manager held in a static object may end its wrappers
// after this file's statics are gone.
struct LiveWrappers {
    std::mutex mutex;
    std::unordered_set<const void*> set;
};
LiveWrappers& Live() {
    static LiveWrappers* live = new LiveWrappers();
    return *live;
}

// The ELF symbol at an address, when the address lies in a loaded file whose identity (device
// and inode) is that of the opened library file.
const ElfW(Sym) * SymbolInFile(const void* address, const struct stat& file) {
    Dl_info info{};
    void* entry = nullptr;
    if (!::dladdr1(address, &info, &entry, RTLD_DL_SYMENT) || !info.dli_fname || !entry)
        return nullptr;
    const auto* symbol = static_cast<const ElfW(Sym)*>(entry);
    struct stat where {};
    if (::stat(info.dli_fname, &where) != 0) return nullptr;
    if (where.st_dev != file.st_dev || where.st_ino != file.st_ino) return nullptr;
    return symbol;
}

bool IsFunction(const ElfW(Sym) * symbol) {
    const int type = ELF64_ST_TYPE(symbol->st_info);
    return type == STT_FUNC || type == STT_GNU_IFUNC;
}

}  // namespace

PenWrapper::PenWrapper(const char* className, const char* libraryFile) : m_className(className) {
    {
        std::lock_guard<std::mutex> lock(Live().mutex);
        Live().set.insert(this);
    }
    try {
        Bind(libraryFile);
    } catch (const std::bad_alloc&) {
        if (m_handle) At<PenModule::FinalizeFn>(kFinalize)(m_handle);
        m_handle = 0;
        Unbind();
        ORVI_FAIL(kFrameworkFail, E_OUT_OF_MEMORY);
    }
}

PenWrapper::~PenWrapper() {
    {
        std::lock_guard<std::mutex> lock(Live().mutex);
        Live().set.erase(this);
    }
    if (m_handle) At<PenModule::FinalizeFn>(kFinalize)(m_handle);
    m_handle = 0;
    Unbind();
}

bool PenWrapper::Bind(const char* libraryFile) {
    const std::string folder = PluginPaths::PluginFolder();
    const std::string path =
        (folder.empty() ? std::string() : folder + "/") + DynamicLibrary::FileName(libraryFile);
    // The file is checked before the loader maps it: a damaged module is refused here instead
    // of faulting inside the loader.
    std::string why;
    if (!m_module.Open(folder, path, why))
        return ORVI_FAIL(kFrameworkFail, E_LIBRARY_NOT_FOUND, "pen library %s not loaded: %s",
                         path.c_str(), why.c_str());
    if (!m_library.Open(m_module.LoaderName().c_str(), /*quiet=*/true)) {
        const std::string text = m_library.GetErrorText();
        Unbind();
        return ORVI_FAIL(kFrameworkFail, E_LIBRARY_NOT_FOUND, "pen library %s not loaded: %s",
                         path.c_str(), text.c_str());
    }
    const struct stat& file = m_module.Identity();

    // The interface record first: a library built for another layout is never called.
    const OrviPluginInterfaceVersion& expected = kOrviPluginInterfaceRecord;
    const void* record = m_library.Symbol(ORVI_PLUGIN_INTERFACE_VERSION_SYMBOL);
    const ElfW(Sym)* recordSymbol = record ? SymbolInFile(record, file) : nullptr;
    if (!recordSymbol || recordSymbol->st_size < sizeof(OrviPluginInterfaceVersion)) {
        Unbind();
        return ORVI_FAIL(kFrameworkFail, E_LIBRARY_NOT_FOUND,
                         "pen library %s: interface version expected %u (PenEvent %u, RectF %u), "
                         "found none",
                         path.c_str(), expected.version, expected.penEventSize, expected.rectFSize);
    }
    const auto* found = static_cast<const OrviPluginInterfaceVersion*>(record);
    if (found->version != expected.version || found->penEventSize != expected.penEventSize ||
        found->rectFSize != expected.rectFSize) {
        const OrviPluginInterfaceVersion seen = *found;
        Unbind();
        return ORVI_FAIL(kFrameworkFail, E_LIBRARY_NOT_FOUND,
                         "pen library %s: interface version expected %u (PenEvent %u, RectF %u), "
                         "found %u (PenEvent %u, RectF %u)",
                         path.c_str(), expected.version, expected.penEventSize, expected.rectFSize,
                         seen.version, seen.penEventSize, seen.rectFSize);
    }

    for (int i = 0; i < PenModule::kEntryPointCount; ++i) {
        const char* name = PenModule::kEntryPointNames[i];
        void* address = m_library.Symbol(name);
        if (!address) {
            Unbind();
            return ORVI_FAIL(kFrameworkFail, E_LIBRARY_NOT_FOUND,
                             "pen library %s: entry point %s missing", path.c_str(), name);
        }
        // dlsym also searches the library's dependencies: a name found there is not this pen's.
        const ElfW(Sym)* symbol = SymbolInFile(address, file);
        if (!symbol || !IsFunction(symbol)) {
            Unbind();
            return ORVI_FAIL(kFrameworkFail, E_LIBRARY_NOT_FOUND,
                             "pen library %s: entry point %s is not a function of the library",
                             path.c_str(), name);
        }
        m_entries[i] = address;
    }

    m_handle = At<PenModule::InitFn>(kInit)();
    if (!m_handle) {
        Unbind();
        return ORVI_FAIL(kFrameworkFail, E_INVALID_STATE, "pen library %s: native_init made no pen",
                         path.c_str());
    }
    return true;
}

void PenWrapper::Unbind() {
    for (void*& entry : m_entries) entry = nullptr;
    m_library.Close();
    m_module.Close();
}

void PenWrapper::ForgetPen() {
    m_handle = 0;
}

intptr_t PenWrapper::getNativeHandle() {
    return m_handle;
}

void PenWrapper::construct() {
    if (m_handle) At<PenModule::ConstructFn>(kConstruct)(m_handle);
}

void PenWrapper::onLoad(void*) {
    if (m_handle) At<PenModule::OnLoadFn>(kOnLoad)(m_handle);
}

void PenWrapper::onUnload() {
    if (m_handle) At<PenModule::OnUnloadFn>(kOnUnload)(m_handle);
}

void PenWrapper::setProperty(void* property) {
    if (m_handle) At<PenModule::SetPropertyFn>(kSetProperty)(m_handle, property);
}

void PenWrapper::getProperty(void* property) {
    if (m_handle) At<PenModule::GetPropertyFn>(kGetProperty)(m_handle, property);
}

void PenWrapper::draw(MotionEvent* event, RectF* dirtyRect) {
    if (m_handle) At<PenModule::DrawFn>(kDraw)(m_handle, event, dirtyRect);
}

void PenWrapper::redrawPen(MotionEvent* event, RectF* dirtyRect) {
    if (m_handle) At<PenModule::RedrawFn>(kRedraw)(m_handle, event, dirtyRect, 1);
}

Bitmap* PenWrapper::getBitmap() {
    return m_handle ? m_bitmap : nullptr;
}

void PenWrapper::setBitmap(Bitmap* bitmap) {
    if (!m_handle) return;
    m_bitmap = bitmap;
    At<PenModule::SetBitmapFn>(kSetBitmap)(m_handle, bitmap);
}

void PenWrapper::setSize(float size) {
    if (m_handle) At<PenModule::SetSizeFn>(kSetSize)(m_handle, size);
}

float PenWrapper::getSize() {
    return m_handle ? At<PenModule::GetSizeFn>(kGetSize)(m_handle) : 0.0f;
}

float PenWrapper::getMinSettingValue() {
    return m_handle ? At<PenModule::GetMinSettingValueFn>(kGetMinSettingValue)(m_handle) : 0.0f;
}

float PenWrapper::getMaxSettingValue() {
    return m_handle ? At<PenModule::GetMaxSettingValueFn>(kGetMaxSettingValue)(m_handle) : 0.0f;
}

void PenWrapper::setColor(int argb) {
    if (m_handle) At<PenModule::SetColorFn>(kSetColor)(m_handle, argb);
}

int PenWrapper::getColor() {
    return m_handle ? At<PenModule::GetColorFn>(kGetColor)(m_handle) : 0;
}

void PenWrapper::setCurveEnabled(bool enabled) {
    if (m_handle) At<PenModule::SetCurveEnabledFn>(kSetCurveEnabled)(m_handle, enabled);
}

bool PenWrapper::isCurveEnabled() {
    return m_handle && At<PenModule::IsCurveEnabledFn>(kIsCurveEnabled)(m_handle);
}

void PenWrapper::setAdvancedSetting(String& setting) {
    if (m_handle) At<PenModule::SetAdvancedSettingFn>(kSetAdvancedSetting)(m_handle, &setting);
}

const String* PenWrapper::getAdvancedSetting() {
    return m_handle ? At<PenModule::GetAdvancedSettingFn>(kGetAdvancedSetting)(m_handle) : nullptr;
}

void PenWrapper::showAdvancedSetting(void*, ChangedEventListener*, void*) {}

void PenWrapper::hideAdvancedSetting() {}

RectF PenWrapper::getStrokeRect(PointF* points, float* pressures, int* timeStamps, int count,
                                float size, bool curveEnabled, String& advancedSetting) {
    if (!m_handle) return RectF{};
    return At<PenModule::GetStrokeRectFn>(kGetStrokeRect)(
        m_handle, points, pressures, timeStamps, count, size, curveEnabled, &advancedSetting);
}

bool PenWrapper::getPenAttribute(int attribute) {
    return m_handle && At<PenModule::GetPenAttributeFn>(kGetPenAttribute)(m_handle, attribute);
}

bool HasWrapperClass(const std::string& className) {
    for (const WrapperClass& c : kWrapperClasses)
        if (className == c.className) return true;
    return false;
}

PenWrapper* CreateWrapper(const std::string& className) {
    for (const WrapperClass& c : kWrapperClasses) {
        if (className != c.className) continue;
        PenWrapper* wrapper = nullptr;
        try {
            wrapper = new PenWrapper(c.className, c.libraryFile);
        } catch (const std::bad_alloc&) {
            return ORVI_FAIL_AS(nullptr, kFrameworkFail, E_OUT_OF_MEMORY);
        }
        return wrapper;
    }
    return nullptr;
}

PenWrapper* LiveWrapper(void* object) {
    std::lock_guard<std::mutex> lock(Live().mutex);
    return Live().set.count(object) ? static_cast<PenWrapper*>(object) : nullptr;
}

}  // namespace Orvi
