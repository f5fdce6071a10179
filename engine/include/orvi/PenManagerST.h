#pragma once

#include "orvi/Export.h"

namespace Orvi {

class IPlugin;
class Pen;
class PenManagerST;
class String;

// One load of a pen plug-in by the engine's process-wide pen manager: the framework's plug-in
// object (an opaque token for unloading) and the pen the engine draws with. Made by
// native_PenManagerST_getPen, owned by the caller until it hands it back to
// native_PenManagerST_removePen.
struct PenLoadRecord {
    IPlugin* plugin;
    Pen* pen;
};

}  // namespace Orvi

// The engine's process-wide pen manager for SDK users outside the engine. Each forwards to the
// manager given; a null manager does nothing (null or false).
extern "C" {

// The one manager of the process, made on the first call (from any thread).
ORVI_EXPORT Orvi::PenManagerST* native_PenManagerST_getInstance();
// Sets the plug-in context (the framework's callback table, used until the process ends) once:
// later calls keep the first context and answer true.
ORVI_EXPORT bool native_PenManagerST_setContext(Orvi::PenManagerST* manager, void* context);
// Loads the pen plug-in of that full class name (package name + "." + class name); null when it
// is not listed or cannot be loaded.
ORVI_EXPORT Orvi::PenLoadRecord* native_PenManagerST_getPen(Orvi::PenManagerST* manager,
                                                            Orvi::String* loadArgument,
                                                            Orvi::String* fullClassName);
// Unloads the pen and frees the record; null is ignored.
ORVI_EXPORT void native_PenManagerST_removePen(Orvi::PenManagerST* manager,
                                               Orvi::PenLoadRecord* record);

}  // extern "C"
