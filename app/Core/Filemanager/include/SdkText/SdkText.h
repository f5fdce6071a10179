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

// A text argument of the core's operations: UTF-8 text made into an SDK string here, or an SDK
// string the caller made itself (the windows convert their own text directly), used as it is.
class SdkTextArg {
public:
    SdkTextArg(const std::string& utf8) : m_own(utf8), m_text(m_own.ok ? m_own.get() : nullptr) {}
    SdkTextArg(const char* utf8) : SdkTextArg(std::string(utf8 ? utf8 : "")) {}
    explicit SdkTextArg(const Orvi::String* text) : m_own(std::string()), m_text(text) {}
    SdkTextArg(const SdkTextArg&) = delete;
    SdkTextArg& operator=(const SdkTextArg&) = delete;

    // The text; null when the UTF-8 text could not be made into a string.
    const Orvi::String* get() const { return m_text; }

private:
    SdkText m_own;
    const Orvi::String* m_text;
};
