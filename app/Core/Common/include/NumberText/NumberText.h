#pragma once

// Numbers in the program's stored texts, read and written the same way under every locale (Qt
// sets LC_NUMERIC from the environment, so the C library's conversions would read "1.3" as 1
// under a comma-decimal locale).

#include <string>
#include <string_view>

// The leading integer of the text, as _wtoi reads it: leading white space, an optional sign and
// the digits that follow; 0 when there are none. Saturates at the int range instead of
// overflowing.
int wtoiSaturated(std::u16string_view text);
int wtoiSaturated(std::string_view utf8);

// The leading real number of the text, as _wtof reads it (white space, a sign, digits with a
// decimal point and an exponent, or "inf" and "nan"); 0 when there is none.
double leadingReal(std::string_view utf8);

// The value with six decimals and then its trailing zeros and a bare point removed: 10.0 as
// "10", 1.3 as "1.3", 0.1234567 as "0.123457".
std::string trimmedDecimal(double value);
