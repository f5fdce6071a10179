#pragma once

// The log lines of a pen library: "[OrviSDK-engine] " lines written at the engine's trace
// verbosity (above 2), formatted first into the library's text buffer (one per thread, cleared
// before each use, 1,024 bytes).

namespace Orvi {

inline constexpr const char* kPenLogTag = "[OrviSDK-engine] ";
inline constexpr int kPenLogVerbosity = 3;

// Formats into the calling thread's buffer and returns it; texts are cut at 1,023 bytes.
const char* FormatLogText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes one line for the call site when the verbosity lets it through.
void PenLog(const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

}  // namespace Orvi

#define ORVI_PEN_LOG(...) ::Orvi::PenLog(__FILE__, __LINE__, __VA_ARGS__)
