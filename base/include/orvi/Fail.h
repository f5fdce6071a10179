#pragma once

#include <cstdint>

#include "orvi/Error.h"
#include "orvi/Export.h"

namespace Orvi {

// How one module reports its failures: the prefix of its error line ("[OrviBase_File]:") and the
// verbosity it is written at. A null prefix reports silently (String, List and Bundle set codes
// without log lines).
struct FailSite {
    const char* prefix;
    int verbosity;
};

// The one failure path of the SDK: writes "@ Native Error <code> : <line>" for the site, sets the
// calling thread's last error and returns false.
ORVI_EXPORT bool ReportFailure(const FailSite& site, uint32_t code, const char* file, int line);

}  // namespace Orvi

// return ORVI_FAIL(kFail, E_INVALID_ARG);            -> false
// return ORVI_FAIL_AS(-1, kFail, E_INVALID_ARG);     -> -1 (or nullptr, ...)
#define ORVI_FAIL(site, code) ::Orvi::ReportFailure((site), ::Orvi::Error::code, __FILE__, __LINE__)
#define ORVI_FAIL_AS(value, site, code) (ORVI_FAIL(site, code), (value))
