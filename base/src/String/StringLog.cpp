// The log text of a String.
#include "String/StringLog.h"

namespace Orvi {

const char* ToLogText(const String* text) {
    constexpr int kLimit = 256;
    if (!text || !text->GetPointer()) return "[null]";
    if (text->GetUTF8Size() > kLimit) return "[string is longer than 256.]";
    // One buffer per thread: callers on different threads never share it.
    thread_local char buffer[kLimit + 1];
    if (!text->GetUTF8(buffer, kLimit)) return "[null]";
    return buffer;
}

}  // namespace Orvi
