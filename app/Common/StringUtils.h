#pragma once

// Conversions between the windows' text (QString, UTF-16), narrow text and Orvi::String.

#include <QString>

namespace Orvi {
class String;
}

// The text in the locale's narrow encoding, NUL-terminated, in a new array the caller frees
// with delete[]; false (nothing written) for a null out.
bool WChar2Char(const QString& text, char** out);
// The same in UTF-8.
bool WChar2Utf8Char(const QString& text, char** out);
// Constructs out (a String not yet constructed) from the text.
bool CstringToSstring(const QString& text, Orvi::String* out);
QString SstringToCstring(const Orvi::String* text);
// The same with every line feed preceded by a carriage return (a pair already there gains a
// second carriage return), for edit controls and the clipboard.
QString SstringToCstringCrLf(const Orvi::String* text);

// The number at the start of the text as the standard wide-string conversion reads it (leading
// blanks, an optional sign, then digits up to the first other character; nothing read is 0),
// saturated at the int range instead of overflowing.
int WtoiSaturated(const QString& text);
