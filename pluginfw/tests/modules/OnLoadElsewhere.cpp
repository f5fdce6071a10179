// A library a test pen module depends on that defines native_onLoad: the framework must not take
// it for the pen's own entry point.

#include <cstdint>

#include "orvi/Export.h"

extern "C" ORVI_EXPORT void native_onLoad(intptr_t) {}
