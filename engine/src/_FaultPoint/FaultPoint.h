#pragma once

namespace Orvi::Engine {

// A test hook at the steps of the engine's file work (the screen cache's store: "remove-edit-time",
// "write-image", "write-edit-time", "rename-image", "rename-edit-time", "stored"): it may stop the
// process there, or return false to make the step fail as a failed write would. Null (the
// default) runs every step normally.
using FaultHook = bool (*)(const char* step);
void SetFaultHook(FaultHook hook);
// True when the step may go on; a step the hook fails sets errno to EIO.
bool PassFaultPoint(const char* step);

}  // namespace Orvi::Engine
