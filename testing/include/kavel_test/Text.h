#pragma once

// Orvi::String in tests: made from UTF-8 or UTF-16 text, and read back.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "orvi/String.h"

namespace kavel_test {

// A String holding the UTF-8 text (on the heap, so a test can pass it on or keep it).
inline std::unique_ptr<Orvi::String> Str(const std::string& utf8) {
    auto s = std::make_unique<Orvi::String>();
    EXPECT_TRUE(s->Construct(utf8.c_str())) << utf8;
    return s;
}

// UTF-16 text as the units the String interface takes.
inline const unsigned short* U(const char16_t* text) {
    return reinterpret_cast<const unsigned short*>(text);
}

// The text of a String as UTF-8, up to its first NUL unit: "<null>" for no String, "" for one
// without a body.
inline std::string Utf8(const Orvi::String* s) {
    if (!s) return "<null>";
    const int size = s->GetUTF8Size();
    if (size <= 0) return "";
    std::vector<char> buffer(static_cast<size_t>(size));
    EXPECT_TRUE(s->GetUTF8(buffer.data(), size));
    return buffer.data();
}
inline std::string Utf8(const Orvi::String& s) {
    return Utf8(&s);
}

// The units in use, embedded NULs included: "<null>" for no String or one without units.
inline std::u16string Units(const Orvi::String* s) {
    if (!s || !s->GetPointer()) return u"<null>";
    return std::u16string(reinterpret_cast<const char16_t*>(s->GetPointer()),
                          static_cast<size_t>(s->GetLength()));
}
inline std::u16string Units(const Orvi::String& s) {
    return Units(&s);
}

}  // namespace kavel_test
