#pragma once

#include "orvi/Export.h"

namespace Orvi {

class String;

// Unique ids of pages and objects.
class ORVI_EXPORT Uuid {
public:
    // Sets out (a constructed String) to a new time-based UUID (version 1) in its 36-character
    // text form: lower-case hexadecimal groups of 8, 4, 4, 4 and 12 digits joined by '-'. The
    // node field is a random multicast address, never the machine's network address.
    static void Generate(String* out);

    Uuid() = delete;
};

}  // namespace Orvi
