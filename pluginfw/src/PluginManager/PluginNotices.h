#pragma once

#include <cstdint>

namespace Orvi {

// Load and unload notices of a native plug-in object, behind the library's exported
// native_onLoad and native_onUnload. The manager calls these directly: pen modules export entry
// points of the same two names, and a program that links a pen and the framework statically (the
// pens' tests) must find only the pen's under those names.
void PluginOnLoad(intptr_t handle, void* context);
void PluginOnUnload(intptr_t handle);

}  // namespace Orvi
