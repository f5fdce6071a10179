#pragma once

#include <sys/types.h>

#include <string>

namespace Orvi::Doc {

// Files and folders made whole under a scratch name beside their final name and renamed into
// place once complete, so that a process killed half-way never leaves a partial one under the
// final name. The scratch name is "<final>.part-<pid>-XXXXXX" (the writer's process id and six
// hexadecimal digits); what a process left behind when it ended is swept by name.

// Creates a new file (mode before the umask, links never followed) named after target and opens
// it for writing; errno tells why it failed (ENOENT: the folder is missing).
bool CreateScratchFile(const std::string& target, mode_t mode, std::string* path, int* fd);
// Creates a new folder named after target. A folder a second writer of a note works in is named
// the same way with ".own-" in place of ".part-": it is whole, but private to its process.
bool CreateScratchFolder(const std::string& target, mode_t mode, std::string* path);
bool CreateOwnFolder(const std::string& target, mode_t mode, std::string* path);

// Puts the scratch file or folder at target. replace false keeps an existing target: *placed is
// false and the scratch stays where it is for the caller (that is no failure).
bool PlaceScratch(const std::string& scratch, const std::string& target, bool replace,
                  bool* placed);

// True for a name of the scratch (or own-folder) pattern.
bool IsScratchName(const std::string& name);
// True for such a name whose writer process no longer exists.
bool IsAbandonedScratchName(const std::string& name);
// Deletes, in folder, the scratch files and folders (with everything in them) of ended
// processes. Live writers' scratch is never touched.
void SweepAbandonedScratch(const std::string& folder);

}  // namespace Orvi::Doc
