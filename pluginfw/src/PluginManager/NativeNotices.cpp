// The library's exported load and unload notices, in an object of their own: a static link
// takes it only for a program that calls them and defines no entry points of these names itself.
#include "PluginManager/PluginNotices.h"
#include "orvi/OrviPluginManager.h"

void native_onLoad(intptr_t handle, void* context) {
    Orvi::PluginOnLoad(handle, context);
}

void native_onUnload(intptr_t handle) {
    Orvi::PluginOnUnload(handle);
}
