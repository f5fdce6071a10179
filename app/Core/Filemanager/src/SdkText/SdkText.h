#pragma once

// Text crossing into and out of the document library: the core keeps UTF-8, the library takes
// and gives Orvi::String.

#include <string>

#include "orvi/String.h"

// A constructed SDK string of UTF-8 text; ok is false when it could not be made.
struct SdkText {
    Orvi::String s;
    bool ok;
    explicit SdkText(const std::string& utf8) : ok(s.Construct(utf8.c_str())) {}
    const Orvi::String* get() const { return &s; }
    Orvi::String* get() { return &s; }
};

// The UTF-8 form of an SDK string; empty for none or when it cannot be converted.
inline std::string utf8Of(const Orvi::String* text) {
    std::string out;
    if (text && Orvi::ToUtf8(text, out) != 0) out.clear();
    return out;
}
