#pragma once

#include <cstdint>

#include "orvi/Export.h"
#include "orvi/Geometry.h"
#include "orvi/PenEvent.h"

// Every pen module exports this one object beside its entry points; the framework refuses a
// module whose record is missing or differs from its own, so a module built against another
// layout of the pen interface is never called.
extern "C" {

struct OrviPluginInterfaceVersion {
    uint32_t version;
    uint32_t penEventSize;  // sizeof(Orvi::PenEvent) in the module
    uint32_t rectFSize;     // sizeof(Orvi::RectF) in the module
};

}  // extern "C"

// Raised whenever the pen interface (IPlugin, Pen, PenEvent, the entry points) changes shape.
inline constexpr uint32_t kOrviPluginInterfaceVersion = 1;

#define ORVI_PLUGIN_INTERFACE_VERSION_SYMBOL "orvi_plugin_interface_version"

// The record this build of the interface headers describes; the framework compares a module's
// exported record with it field by field.
inline constexpr OrviPluginInterfaceVersion kOrviPluginInterfaceRecord = {
    kOrviPluginInterfaceVersion, static_cast<uint32_t>(sizeof(Orvi::PenEvent)),
    static_cast<uint32_t>(sizeof(Orvi::RectF))};

// Defines the exported record in a pen module (once, at namespace scope of one source file).
#define ORVI_DEFINE_PLUGIN_INTERFACE_VERSION()                                              \
    extern "C" ORVI_EXPORT const OrviPluginInterfaceVersion orvi_plugin_interface_version;  \
    extern "C" ORVI_EXPORT const OrviPluginInterfaceVersion orvi_plugin_interface_version = \
        kOrviPluginInterfaceRecord
