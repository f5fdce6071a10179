#pragma once

#include "orvi/Fail.h"
#include "orvi/Log.h"

// Marks symbols of the document library that its own tests and fuzz targets call. They reach
// them through the static twin, so the shipped library does not export them.
#define ORVI_DOC_INTERNAL

namespace Orvi::Doc {

// Formats one log text into the calling thread's own 1,024-byte buffer and returns it; the text
// stays valid until the thread's next call. Longer texts are cut at 1,023 bytes.
ORVI_DOC_INTERNAL const char* FormatLogText(const char* format, ...)
    __attribute__((format(printf, 1, 2)));

// Every line of the document library is written at verbosity 5 under this tag.
inline constexpr int kLogVerbosity = 5;
inline constexpr const char* kLogTag = "[OrviSDK-Model] ";

// The failure site of the whole library: "@ Native Error" lines at verbosity 5 under the tag.
inline constexpr Orvi::FailSite kFail{kLogTag, kLogVerbosity};

}  // namespace Orvi::Doc

// Writes one line of the library, formatted through FormatLogText. The arguments are evaluated
// only when the line is written.
#define ORVI_DOC_LOG(...)                                                          \
    (::Orvi::Log::IsOn(::Orvi::Doc::kLogVerbosity)                                  \
         ? ORVI_LOG(::Orvi::Doc::kLogVerbosity, ::Orvi::Doc::kLogTag, "%s",         \
                    ::Orvi::Doc::FormatLogText(__VA_ARGS__))                        \
         : (void)0)

// A failure with its own text: the text, then the "@ Native Error" line and the last error.
#define ORVI_DOC_FAIL_MSG(code, ...) (ORVI_DOC_LOG(__VA_ARGS__), ORVI_FAIL(::Orvi::Doc::kFail, code))
#define ORVI_DOC_FAIL(code) ORVI_FAIL(::Orvi::Doc::kFail, code)
