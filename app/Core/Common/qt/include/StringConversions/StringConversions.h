#pragma once

// The windows' text (QString) at the boundary to the pen SDK's Orvi::String and to the core's
// std::string. Narrow text is UTF-8 both ways.

#include <QString>
#include <string>

namespace Orvi {
class String;
}

// Constructs out, a String whose Construct has not run, from the text up to its first NUL. A
// String that was already constructed keeps its text. False when out is null, already
// constructed or cannot be allocated.
bool cstringToString(const QString& text, Orvi::String* out);
// The String's text up to its first NUL; "" for a null or unconstructed String.
QString stringToCString(const Orvi::String* text);
// UTF-8 to and from the windows' text; a null pointer gives "".
QString ansiToCString(const char* text);
std::string cstringToAnsi(const QString& text);
std::string stringToStdString(const Orvi::String* text);
QString stdStringToCString(const std::string& text);
