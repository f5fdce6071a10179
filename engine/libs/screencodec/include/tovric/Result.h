// Result codes of the Tovric codec: 0 success, negative failure, a few positive informational
// codes.
#pragma once

namespace tovric {

constexpr int TOVRIC_OK = 0;
constexpr int TOVRIC_HEADER_CHANGED = 203;   // a stream header changed geometry or colour space
constexpr int TOVRIC_CANCELLED = 402;        // decoding stopped at the cancel flag
constexpr int TOVRIC_E_NO_MEMORY = -102;     // heap failure, or storage too small to reconfigure
constexpr int TOVRIC_E_UNSUPPORTED = -103;   // unknown property, mode not 1, or no SSSE3
constexpr int TOVRIC_E_EMPTY_SLOT = -104;    // the function-table slot behind a call is empty
constexpr int TOVRIC_E_BAD_ARGUMENT = -105;  // bad instance, value, parameter or buffer
constexpr int TOVRIC_E_BAD_PRESET = -113;    // encoder preset outside 1 to 5
constexpr int TOVRIC_E_NO_PICTURE = -203;    // a pixel block or an image could not be made
constexpr int TOVRIC_E_MALFORMED = -202;     // malformed bitstream
constexpr int TOVRIC_E_BAD_LAYOUT = -211;    // sample layout or colour space not handled
constexpr int TOVRIC_E_WORKER = -1999;       // worker creation failed / buffer without a unit

}  // namespace tovric
