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

// The site of failures that set the last error without a line: the caller has logged what
// matters, or the operation is documented as quiet.
inline constexpr FailSite kSilentFail{nullptr, 0};

// The one failure path of the SDK: writes "@ Native Error <code> : <line>" for the site, sets the
// calling thread's last error and returns false.
ORVI_EXPORT bool ReportFailure(const FailSite& site, uint32_t code, const char* file, int line);

// The same, after a line "<prefix><message>" saying what was wrong (printf-style).
ORVI_EXPORT bool ReportFailure(const FailSite& site, uint32_t code, const char* file, int line,
                               const char* format, ...) __attribute__((format(printf, 5, 6)));

// Only the line "<prefix><message>" and the last error, for a module whose own message line is its
// whole report (it names the operation and what failed); no "@ Native Error" line follows.
ORVI_EXPORT bool ReportFailureMessage(const FailSite& site, uint32_t code, const char* file,
                                      int line, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

// Keeps the calling thread's last error across a scope: clean-up that may fail on the way out
// (closing, removing scratch files) does not replace the code of the failure being reported.
class LastErrorKeeper {
public:
    LastErrorKeeper() : m_code(Error::GetError()) {}
    ~LastErrorKeeper() { Error::SetError(m_code); }
    LastErrorKeeper(const LastErrorKeeper&) = delete;
    LastErrorKeeper& operator=(const LastErrorKeeper&) = delete;

private:
    unsigned long m_code;
};

}  // namespace Orvi

// The code is an error name (E_INVALID_ARG) or any computed uint32_t value.
#define ORVI_FAIL_CODE_(code)               \
    ([&]() -> uint32_t {                    \
        using namespace ::Orvi::ErrorCodes; \
        return static_cast<uint32_t>(code); \
    }())

// return ORVI_FAIL(kFail, E_INVALID_ARG);                     -> false
// return ORVI_FAIL(kFail, E_INVALID_DATA, "bad size %d", n);  -> false, after the message line
// return ORVI_FAIL(kFail, computedCode);                      -> false
// return ORVI_FAIL_AS(-1, kFail, E_INVALID_ARG);              -> -1 (or nullptr, ...)
#define ORVI_FAIL(site, code, ...)                                 \
    ::Orvi::ReportFailure((site), ORVI_FAIL_CODE_(code), __FILE__, \
                          __LINE__ __VA_OPT__(, ) __VA_ARGS__)
#define ORVI_FAIL_AS(value, site, code, ...) \
    (ORVI_FAIL(site, code __VA_OPT__(, ) __VA_ARGS__), (value))

// return ORVI_FAIL_MESSAGE(kFail, E_INVALID_DATA, "read() - FAIL %s", why);  -> false, one line
#define ORVI_FAIL_MESSAGE(site, code, format, ...)                                  \
    ::Orvi::ReportFailureMessage((site), ORVI_FAIL_CODE_(code), __FILE__, __LINE__, \
                                 format __VA_OPT__(, ) __VA_ARGS__)
