/*
 * Formats printf-style text into one buffer per thread, which both functions share, so a returned
 * text holds only until that thread formats again.
 */
#include "orvi/PenLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "orvi/Log.h"

namespace Orvi {

namespace {

constexpr size_t kLogTextSize = 1024;
thread_local char t_logText[kLogTextSize];

const char* FormatInto(const char* format, va_list args) {
    std::memset(t_logText, 0, sizeof t_logText);
    // Cuts text longer than 1023 characters and still ends it with a null.
    std::vsnprintf(t_logText, sizeof t_logText, format, args);
    return t_logText;
}

}  // namespace

const char* FormatLogText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const char* text = FormatInto(format, args);
    va_end(args);
    return text;
}

void PenLog(const char* file, int line, const char* format, ...) {
    if (!Log::IsOn(kPenLogVerbosity)) return;
    va_list args;
    va_start(args, format);
    const char* text = FormatInto(format, args);
    va_end(args);
    // Passed through "%s" so percent signs in the finished text are not read as a format.
    Log::Write(file, line, kPenLogVerbosity, kPenLogTag, "%s", text);
}

}  // namespace Orvi
