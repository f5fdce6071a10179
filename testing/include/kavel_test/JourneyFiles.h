#pragma once

// Files the journeys put into a profile's library, as a user copies notes in. For programs
// built with KAVEL_BINARY_DIR (the build folder).

#include <string>

namespace kavel_test {

// The blank note the build installs with the templates: a whole note to copy in.
inline std::string BlankNoteFile() {
    return std::string(KAVEL_BINARY_DIR) +
           "/share/kavel/Template/hidden/carvell/template_portrait/Blank note.kvx";
}

}  // namespace kavel_test
