#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

#include "orvi/Export.h"

namespace Orvi {

class String;

// One entry of a folder listing.
struct DirectoryEntry {
    std::string name;
    unsigned char type = 0;  // readdir's d_type (DT_UNKNOWN where the file system gives none)
    struct stat status {};   // the entry's own status (a link's, not its target's), when asked
};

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

    // Appends the entries of the open folder dirFd, "." and ".." left out, read from its start
    // in full before the caller changes anything (so removing entries does not disturb the
    // listing). dirFd stays open. With withStatus each entry's own status is taken, links not
    // followed, and an entry gone meanwhile is left out. False when the folder cannot be read
    // to its end or memory runs out (entries may then hold a part); sets no error.
    static bool ListEntries(int dirFd, std::vector<DirectoryEntry>& entries,
                            bool withStatus = false);
};

}  // namespace Orvi
