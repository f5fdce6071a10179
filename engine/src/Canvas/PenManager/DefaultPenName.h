#pragma once

namespace Orvi {

class ObjectStroke;
class String;

// Records on a stroke the pen that draws it where its own pen is not installed: the pen itself,
// or its stand-in for the pens that have one (a fountain pen draws as the ink pen, an oblique or
// calligraphy pen as the Chinese brush). Leaves the last error as it was.
void SetDefaultPenNameOf(ObjectStroke* stroke, const String* penName);

}  // namespace Orvi
