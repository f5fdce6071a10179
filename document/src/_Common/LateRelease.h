#pragma once

namespace Orvi::Doc {

// Within a late-release scope (on its thread), files that lose their last name through
// RemoveName, a commit over them or CloseLater are held open until the scope ends and then closed
// on a thread of its own: their blocks are freed at that last close, which on a disk told of
// every freed block waits for the disk each time. Outside a scope each goes at once. The thread
// only closes: it allocates nothing and passes no fault point.
class LateReleaseScope {
public:
    LateReleaseScope();
    ~LateReleaseScope();  // hands the held files to the closing thread
    LateReleaseScope(const LateReleaseScope&) = delete;
    LateReleaseScope& operator=(const LateReleaseScope&) = delete;
};

// Removes the name path like unlink (0, or -1 with errno); inside a late-release scope the file
// is held open until the scope ends.
int RemoveName(const char* path);
// Closes fd (-1: nothing), inside a late-release scope once the scope ends.
void CloseLater(int fd);
// Opens the file at path (not a link) for holding it past the loss of its name: -1 outside a
// late-release scope, when the scope holds all it can, or when there is no such file.
int HoldForRelease(const char* path);

}  // namespace Orvi::Doc
