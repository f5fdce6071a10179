#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "orvi/OrviPluginInfo.h"

namespace Orvi {

class String;

namespace Descriptor {

// A descriptor line: 14 fields separated by ";" (no escapes, no trimming, UTF-8).
inline constexpr int kFieldCount = 14;
// A longer line is skipped whole (logged), never split into two descriptors.
inline constexpr size_t kMaxLineBytes = 1023;
// Bounds of what is read from a list file; a real list holds a few dozen lines.
inline constexpr size_t kMaxFileBytes = 1 << 20;
inline constexpr size_t kMaxLines = 4096;
inline constexpr int kBuiltInLineCount = 15;
// The descriptors used when there is no list file, in their order.
extern const char* const kBuiltInLines[kBuiltInLineCount];
inline constexpr const char* kNativeBinaryType = "native";
inline constexpr const char* kAllTypes = "all";

// The lines of a list file's bytes: each ends at a line feed (a carriage return before it is
// dropped) and the rest after the last line feed is one more line, so an empty text is one empty
// line. Lines over kMaxLineBytes are left out (logged), at most kMaxLines are kept.
void SplitLines(std::string_view text, std::vector<std::string>& lines);

// The lines of the list file at path (at most kMaxFileBytes of it are read), or false when it
// cannot be opened.
bool ReadListFile(const std::string& path, std::vector<std::string>& lines);

// The list file's lines, or the built-in lines when it cannot be opened.
void ReadDescriptorLines(std::vector<std::string>& lines);

// The leading decimal number of a field as C's atoi reads it, saturated to int.
int AsInt(const std::string& field);

// Parses one line into info (every member replaced). False when the line is not a descriptor
// (fewer than 14 fields) or memory ran out; info may then be partly set. Bytes that are not
// UTF-8 are taken as String decodes them.
bool Parse(const std::string& line, OrviPluginInfo& info);

// The 14th field of a line (its class name) without parsing the rest; false for a line with
// fewer than 14 fields.
bool ClassNameField(const std::string& line, std::string& className);

// String helpers of the framework's records: null when memory runs out.
String* NewString(const char* utf8);
String* CopyString(const String* source);
// Replaces the text of *member (made when null); false when memory runs out.
bool AssignText(String*& member, const std::string& text);
// The UTF-8 text of a String (empty for null).
std::string TextOf(const String* text);
// Exact, case-sensitive equality; a null String equals nothing.
bool SameText(const String* a, const String* b);
bool SameText(const String* a, const char* b);

}  // namespace Descriptor
}  // namespace Orvi
