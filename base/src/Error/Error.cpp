#include "orvi/Error.h"

#include "orvi/Fail.h"
#include "orvi/Log.h"

namespace Orvi {

namespace {
thread_local unsigned long t_lastError = 0;
}

void Error::SetError(unsigned long code) { t_lastError = code; }

unsigned long Error::GetError() { return t_lastError; }

bool ReportFailure(const FailSite& site, uint32_t code, const char* file, int line) {
    if (site.prefix)
        Log::Write(file, line, site.verbosity, site.prefix, "@ Native Error %ld : %d",
                   static_cast<long>(code), line);
    Error::SetError(code);
    return false;
}

}  // namespace Orvi
