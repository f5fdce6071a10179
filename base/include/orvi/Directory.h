#pragma once

#include "orvi/Export.h"

namespace Orvi {

class String;

// Folder operations: creating one folder, and removing a folder with everything in it. Paths are
// UTF-8 at the file system (a String path is converted).
class ORVI_EXPORT Directory {
public:
    Directory() = default;
    virtual ~Directory() = default;
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;

    // Does nothing; all work is done by the static members.
    bool Construct(const String* path);

    // Creates the one folder named by the path (not its parents), with the mode 0777 less the
    // umask; 0 on success, -1 when it exists already or its parent is missing. A null String
    // path fails with E_INVALID_ARG (E_OUT_OF_MEMORY when its text cannot be made); a null
    // const char* path fails without a code.
    static int MakeDirectory(const String* path);
    static int MakeDirectory(const char* path);

    // Removes the folder and everything in it; false with E_FILE_CAN_NOT_OPEN when the folder
    // is still there (missing, or an entry inside could not be removed: removal stops at it).
    // Symbolic links are removed themselves and never followed: what they point to is left
    // alone, and a path that is itself a link loses only the link. The root folder is refused.
    // E_OUT_OF_MEMORY when the path's text cannot be made.
    static bool RemoveDirectoryW(const String* path);
    static bool RemoveDirectoryW(const char* path);
};

}  // namespace Orvi
