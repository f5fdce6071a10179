#pragma once

#include "orvi/Export.h"

namespace Orvi::Log {

// Receives every line that passes the verbosity test, already formatted, with the call site.
using Sink = void (*)(const char* file, int line, const char* text);

// True when lines of this verbosity are written (0 always; n when glog's -v is n or more).
ORVI_EXPORT bool IsOn(int verbosity);

// Writes one line "<prefix><message>" for the call site, when IsOn(verbosity). The message is a
// printf-style format; lines are cut at 4,096 bytes.
ORVI_EXPORT void Write(const char* file, int line, int verbosity, const char* prefix,
                       const char* format, ...) __attribute__((format(printf, 5, 6)));

// Replaces where lines go (tests capture them); null restores glog. Returns the previous sink.
ORVI_EXPORT Sink SetSink(Sink sink);

}  // namespace Orvi::Log

#define ORVI_LOG(verbosity, prefix, ...) \
    ::Orvi::Log::Write(__FILE__, __LINE__, (verbosity), (prefix), __VA_ARGS__)
