#pragma once

#include <memory>
#include <new>
#include <utility>

#include "orvi/Fail.h"

namespace Orvi {

// The second phase of every handle's construction: a handle whose body exists fails with
// E_ALREADY_INIT; otherwise the body is made from args, and an allocation failure (also one
// thrown by the body's own constructor) is E_OUT_OF_MEMORY. Call it through ORVI_CONSTRUCT_BODY
// so that the failure line names the caller.
template <class Impl, class... Args>
bool ConstructBody(std::unique_ptr<Impl>& impl, const FailSite& site, const char* file, int line,
                   Args&&... args) {
    if (impl) return ReportFailure(site, Error::E_ALREADY_INIT, file, line);
    try {
        impl.reset(new (std::nothrow) Impl(std::forward<Args>(args)...));
    } catch (const std::bad_alloc&) {
        impl.reset();
    }
    if (!impl) return ReportFailure(site, Error::E_OUT_OF_MEMORY, file, line);
    return true;
}

// The same for a handle whose body is shared and released by hand (reference-counted bodies).
template <class Impl, class... Args>
bool ConstructBody(Impl*& impl, const FailSite& site, const char* file, int line, Args&&... args) {
    std::unique_ptr<Impl> made;
    if (impl) return ReportFailure(site, Error::E_ALREADY_INIT, file, line);
    if (!ConstructBody(made, site, file, line, std::forward<Args>(args)...)) return false;
    impl = made.release();
    return true;
}

}  // namespace Orvi

// if (!ORVI_CONSTRUCT_BODY(m_impl, kFail)) return false;
#define ORVI_CONSTRUCT_BODY(impl, site, ...) \
    ::Orvi::ConstructBody((impl), (site), __FILE__, __LINE__ __VA_OPT__(, ) __VA_ARGS__)

// The guard of a handle's member functions: on a handle without body (never constructed, or its
// construction failed) the function fails with E_INVALID_STATE and returns value.
//   ORVI_BODY_OR(false, kFail);   ORVI_BODY_OR(nullptr, kFail);
#define ORVI_BODY_OR(value, site)                                           \
    do {                                                                    \
        if (!m_impl) return ORVI_FAIL_AS((value), (site), E_INVALID_STATE); \
    } while (0)
