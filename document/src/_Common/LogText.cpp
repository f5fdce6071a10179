#include "_Common/LogText.h"

#include <cstring>

#include "_Common/Common.h"
#include "orvi/String.h"

namespace Orvi::Doc {

namespace {

constexpr int kLogTextSize = 256;
constexpr const char* kUserMode = "[#### user mode]";

// One text per thread, so that threads other than a note's may build log lines at once.
char* Buffer() {
    thread_local char text[kLogTextSize + 1];
    return text;
}

const char* Copy(const char* text) {
    char* buffer = Buffer();
    std::strncpy(buffer, text, kLogTextSize);
    buffer[kLogTextSize] = '\0';
    return buffer;
}

}  // namespace

const char* LogStringUnmasked(const String* text) {
    if (!text) return Copy("[null]");
    const int size = text->GetUTF8Size();
    if (size <= 0) return Copy("[null]");
    if (size > kLogTextSize) return Copy("[string is longer than 256.]");
    char* buffer = Buffer();
    if (!text->GetUTF8(buffer, kLogTextSize + 1)) buffer[0] = '\0';
    return buffer;
}

const char* LogString(const String* text) {
    if (!text) return Copy("[null]");
    if (!IsDebugMode()) return Copy(kUserMode);
    return LogStringUnmasked(text);
}

const char* LogPath(const char* path) {
    if (!path) return Copy("[null]");
    if (!IsDebugMode()) return Copy(kUserMode);
    return path;
}

}  // namespace Orvi::Doc
