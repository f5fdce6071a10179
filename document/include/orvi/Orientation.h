#pragma once

namespace Orvi {

// The orientation of a note.
enum Orientation : int {
    ORIENTATION_PORTRAIT = 0,
    ORIENTATION_LANDSCAPE = 1,
};

}  // namespace Orvi
