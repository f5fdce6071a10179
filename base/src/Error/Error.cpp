#include "orvi/Error.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>

#include "orvi/Fail.h"
#include "orvi/Log.h"

namespace Orvi {

namespace {
thread_local unsigned long t_lastError = 0;
}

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
    if (site.prefix && format && Log::IsOn(site.verbosity)) {
        const int saved = errno;  // the caller may still read errno after reporting
        char text[1024];
        va_list args;
        va_start(args, format);
        vsnprintf(text, sizeof text, format, args);
        va_end(args);
        Log::Write(file, line, site.verbosity, site.prefix, "%s", text);
        errno = saved;
    }
    return ReportFailure(site, code, file, line);
}

}  // namespace Orvi
