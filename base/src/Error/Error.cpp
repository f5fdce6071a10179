#include "orvi/Error.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>

#include "orvi/Fail.h"
#include "orvi/Log.h"

namespace Orvi {

namespace {

thread_local unsigned long t_lastError = 0;

// The line "<prefix><message>" of a failure, when the site writes lines at its verbosity.
void WriteMessage(const FailSite& site, const char* file, int line, const char* format,
                  va_list args) {
    if (!site.prefix || !format || !Log::IsOn(site.verbosity)) return;
    const int saved = errno;  // the caller may still read errno after reporting
    char text[4096];          // the length Log::Write keeps
    vsnprintf(text, sizeof text, format, args);
    Log::Write(file, line, site.verbosity, site.prefix, "%s", text);
    errno = saved;
}

}  // namespace

void Error::SetError(unsigned long code) {
    t_lastError = code;
}

unsigned long Error::GetError() {
    return t_lastError;
}

bool ReportFailure(const FailSite& site, uint32_t code, const char* file, int line) {
    if (site.prefix)
        Log::Write(file, line, site.verbosity, site.prefix, "@ Native Error %ld : %d",
                   static_cast<long>(code), line);
    Error::SetError(code);
    return false;
}

bool ReportFailure(const FailSite& site, uint32_t code, const char* file, int line,
                   const char* format, ...) {
    va_list args;
    va_start(args, format);
    WriteMessage(site, file, line, format, args);
    va_end(args);
    return ReportFailure(site, code, file, line);
}

bool ReportFailureMessage(const FailSite& site, uint32_t code, const char* file, int line,
                          const char* format, ...) {
    va_list args;
    va_start(args, format);
    WriteMessage(site, file, line, format, args);
    va_end(args);
    Error::SetError(code);
    return false;
}

}  // namespace Orvi
