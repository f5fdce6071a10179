#pragma once

#include "orvi/Fail.h"
#include "orvi/Log.h"

namespace Orvi::Doc {

// Formats one log text into the calling thread's own 1,024-byte buffer and returns it; the text
// stays valid until the thread's next call. Longer texts are cut at 1,023 bytes.
const char* FormatLogText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Every line of the document library is written at verbosity 5 under this tag.
inline constexpr int kLogVerbosity = 5;
inline constexpr const char* kLogTag = "[OrviSDK-Model] ";

// The failure site of the whole library: "@ Native Error" lines at verbosity 5 under the tag.
inline constexpr Orvi::FailSite kFail{kLogTag, kLogVerbosity};

}  // namespace Orvi::Doc

// Writes one line of the library, formatted through FormatLogText. The arguments are evaluated
// only when the line is written.
#define ORVI_DOC_LOG(...)                                                   \
    (::Orvi::Log::IsOn(::Orvi::Doc::kLogVerbosity)                          \
         ? ORVI_LOG(::Orvi::Doc::kLogVerbosity, ::Orvi::Doc::kLogTag, "%s", \
                    ::Orvi::Doc::FormatLogText(__VA_ARGS__))                \
         : (void)0)
