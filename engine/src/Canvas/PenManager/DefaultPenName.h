#pragma once

namespace Orvi {

class ObjectStroke;
class String;

// Records on a stroke the pen that draws it where its own pen is not installed: the pen itself,
// or its stand-in for the pens that have one (a fountain pen draws as the ink pen, an oblique or
// calligraphy pen as the Chinese brush). Leaves the last error as it was.
void SetDefaultPenNameOf(ObjectStroke* stroke, const String* penName);

// The same, for a stroke drawn by a stand-in (its full class name; null when the stroke's own
// pen draws): the stand-in is the default pen name, whatever the pen.
void SetDefaultPenNameOf(ObjectStroke* stroke, const String* penName, const char* standIn);

// The full class name of the pen that draws in place of one of the system's pens (by full class
// name) whose module is not installed; null for a name without a stand-in (GetStandInPenName).
const char* StandInPenNameOf(const String* fullClassName);

}  // namespace Orvi
