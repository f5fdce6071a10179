#pragma once

#include "_Common/DocLog.h"

namespace Orvi {
class String;
}

namespace Orvi::Doc {

// Log texts of strings and paths. Each thread has its own 256-byte text; a returned text stays
// valid until the same thread's next call.
//
// LogString: "[null]" for NULL, "[#### user mode]" while the debug-log flag is 0, the UTF-8 text
// when it fits in 256 bytes with its terminator, else "[string is longer than 256.]".
const char* LogString(const String* text);
// As LogString, never masked.
const char* LogStringUnmasked(const String* text);
// The path itself while the debug-log flag is 1, "[#### user mode]" while 0, "[null]" for NULL.
const char* LogPath(const char* path);

}  // namespace Orvi::Doc
