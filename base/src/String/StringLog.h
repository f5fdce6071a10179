#pragma once

#include "orvi/String.h"

namespace Orvi {

// The text of a String for a log line: its UTF-8 form when that (with its NUL) fits 256 bytes,
// "[string is longer than 256.]" when not, "[null]" for no String. The result lives in a
// per-thread buffer that the next call on the same thread overwrites; print it at once.
const char* ToLogText(const String* text);

}  // namespace Orvi
