#pragma once

// The plug-in context a test, fuzz target or benchmark gives the process's pen manager, as the
// program gives it its own.

#include "orvi/PluginManager.h"

namespace kavel_test {

// The framework's callback table of the process. The pen manager uses it until exit, so it is
// never destroyed: whatever order the process's statics go in, the manager never outlives it.
inline Orvi::PluginManagerGlueListener& PluginTable() {
    static auto* table = new Orvi::PluginManagerGlueListener();
    return *table;
}

}  // namespace kavel_test
