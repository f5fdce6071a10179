#pragma once

namespace Orvi::Doc {

// A test hook at the steps of a note's file work ("extracted", "packed", "appended", "synced",
// "renamed", "entry-opened", ...): it may stop the process there, or return false to make the
// step fail as a failed write would. Null (the default) runs every step normally.
using FaultHook = bool (*)(const char* step);
void SetFaultHook(FaultHook hook);
// True when the step may go on; a step the hook fails sets errno to EIO.
bool PassFaultPoint(const char* step);

}  // namespace Orvi::Doc
