#pragma once

#include <string>

#include "orvi/Export.h"

namespace Orvi {

// A shared library loaded at run time by file name, and the entry points looked up in it by
// name (pen plug-ins, the engine's flat entry points). Closing, or destroying the object,
// releases the library; entry points taken from it must not be used after that.
class ORVI_EXPORT DynamicLibrary {
public:
    DynamicLibrary();
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // Loads the library, binding all of its references at once. A name without '/' is searched
    // for the way the system's loader searches (LD_LIBRARY_PATH, the cache, /lib, /usr/lib).
    // Fails with E_INVALID_ARG for a null or empty path, E_ALREADY_INIT when a library is
    // already open, E_LIBRARY_NOT_FOUND when the loader cannot load it (GetErrorText says why).
    // A quiet open sets the same codes but writes no log lines, for optional libraries whose
    // absence is normal.
    bool Open(const char* path, bool quiet = false);

    // The address of the exported symbol. Null with E_LIBRARY_NOT_LOADED when no library is
    // open, E_INVALID_ARG for a null name, E_DATA_NOT_FOUND when the library lacks the name
    // (without log lines when the library was opened quietly).
    void* Symbol(const char* name) const;

    // The symbol as a function pointer type: auto f = lib.Function<int (*)(int)>("name").
    template <class Fn>
    Fn Function(const char* name) const {
        return reinterpret_cast<Fn>(Symbol(name));
    }

    // Releases the library; nothing when none is open.
    void Close();

    bool IsOpen() const { return m_handle != nullptr; }

    // The loader's explanation of the last failed Open or Symbol (empty when there is none).
    const char* GetErrorText() const { return m_errorText.c_str(); }

    // The file name of a library named as "X" or "X.dll": "libX.so". A folder in front is kept
    // and a name that already begins with "lib" gets no second prefix ("dir/OrviInkPen.dll"
    // gives "dir/libOrviInkPen.so", "libOrviEngine.dll" gives "libOrviEngine.so").
    static std::string FileName(const char* name);

private:
    void* m_handle = nullptr;
    bool m_quiet = false;
    mutable std::string m_errorText;
};

}  // namespace Orvi
