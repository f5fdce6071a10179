#pragma once

// Helpers shared by the String tests.

#include <gtest/gtest.h>

#include "kavel_test/Text.h"
#include "orvi/Error.h"
#include "orvi/String.h"

namespace stringtest {

// Every failing operation must set its code: start each check from a code no String sets.
inline void ResetError() {
    Orvi::Error::SetError(Orvi::Error::E_PERMISSION_DENY);
}

// A String made from UTF-16 text.
struct Made {
    Orvi::String s;
    explicit Made(const char16_t* text) { EXPECT_TRUE(s.Construct(kavel_test::U(text))); }
};

}  // namespace stringtest
