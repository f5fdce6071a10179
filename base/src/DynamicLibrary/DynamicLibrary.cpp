#include "orvi/DynamicLibrary.h"

#include <dlfcn.h>
#include <strings.h>

#include <cstring>
#include <new>

#include "orvi/Fail.h"

namespace Orvi {

namespace {

// Quiet opens report through kSilentFail.
constexpr FailSite kFail{"[OrviBase_DynamicLibrary]:", 0};

// Keeps the loader's explanation; without memory for it the text stays empty.
void KeepText(std::string& kept, const char* text) noexcept {
    try {
        kept = text;
    } catch (const std::bad_alloc&) {
        kept.clear();
    }
}

}  // namespace

DynamicLibrary::DynamicLibrary() = default;

DynamicLibrary::~DynamicLibrary() {
    Close();
}

bool DynamicLibrary::Open(const char* path, bool quiet) {
    const FailSite& fail = quiet ? kSilentFail : kFail;
    if (m_handle) return ORVI_FAIL(fail, E_ALREADY_INIT);
    if (!path || !*path) return ORVI_FAIL(fail, E_INVALID_ARG);
    m_errorText.clear();
    ::dlerror();  // drop any explanation left from an earlier call
    m_handle = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        const char* why = ::dlerror();
        KeepText(m_errorText, why ? why : "unknown loader failure");
        return ORVI_FAIL(fail, E_LIBRARY_NOT_FOUND, "Open - Fail to load library(%s). %s", path,
                         m_errorText.c_str());
    }
    m_quiet = quiet;
    return true;
}

void* DynamicLibrary::Symbol(const char* name) const {
    if (!m_handle) return ORVI_FAIL_AS(nullptr, kFail, E_LIBRARY_NOT_LOADED);
    const FailSite& fail = m_quiet ? kSilentFail : kFail;
    if (!name) return ORVI_FAIL_AS(nullptr, fail, E_INVALID_ARG);
    ::dlerror();
    void* address = ::dlsym(m_handle, name);
    // A symbol may legitimately have the address 0; only dlerror tells a missing one apart.
    if (const char* why = ::dlerror()) {
        KeepText(m_errorText, why);
        return ORVI_FAIL_AS(nullptr, fail, E_DATA_NOT_FOUND);
    }
    return address;
}

void DynamicLibrary::Close() {
    if (!m_handle) return;
    ::dlclose(m_handle);
    m_handle = nullptr;
}

std::string DynamicLibrary::FileName(const char* name) {
    std::string file = name ? name : "";
    const size_t slash = file.rfind('/');
    const size_t base = slash == std::string::npos ? 0 : slash + 1;
    if (file.size() - base > 4 && ::strcasecmp(file.c_str() + file.size() - 4, ".dll") == 0)
        file.resize(file.size() - 4);
    if (file.compare(base, 3, "lib") != 0) file.insert(base, "lib");
    file += ".so";
    return file;
}

}  // namespace Orvi
