#pragma once

namespace FileOps {

// A test hook at every step of a file operation ("journal-appended", "copy-written",
// "copy-placed", "moved", "rows-committed", "source-removed", ...): it may stop the process there,
// or return false to make the step fail as a failed write would (errno EIO). The step
// "same-device" answered false makes a rename report another file system. Null (the default)
// runs every step normally.
using FaultHook = bool (*)(const char* step);
void SetFaultHook(FaultHook hook);
// True when the step may go on.
bool passFaultPoint(const char* step);

}  // namespace FileOps
