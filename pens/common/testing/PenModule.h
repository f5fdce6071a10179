#pragma once

// A pen module loaded by file name from the build's lib/, as the plug-in framework loads it.

#include <gtest/gtest.h>

#include <string>

#include "orvi/DynamicLibrary.h"
#include "orvi/PenModuleEntryPoints.h"
#include "orvi/PluginInterfaceVersion.h"

namespace pen_test {

// Opens the module `fileName` ("OrviInkPen.dll": the name the pen list holds) and checks that it
// exports every entry point and the interface-version record this build was made with.
inline ::testing::AssertionResult OpenPenModule(Orvi::DynamicLibrary& lib, const char* fileName) {
    const std::string path =
        std::string(KAVEL_BINARY_DIR) + "/lib/" + Orvi::DynamicLibrary::FileName(fileName);
    if (!lib.Open(path.c_str()))
        return ::testing::AssertionFailure() << path << ": " << lib.GetErrorText();
    for (const char* name : Orvi::PenModule::kEntryPointNames)
        if (!lib.Symbol(name)) return ::testing::AssertionFailure() << "no entry point " << name;
    auto* version = static_cast<const OrviPluginInterfaceVersion*>(
        lib.Symbol(ORVI_PLUGIN_INTERFACE_VERSION_SYMBOL));
    if (!version) return ::testing::AssertionFailure() << "no interface-version record";
    if (version->version != kOrviPluginInterfaceRecord.version ||
        version->penEventSize != kOrviPluginInterfaceRecord.penEventSize ||
        version->rectFSize != kOrviPluginInterfaceRecord.rectFSize)
        return ::testing::AssertionFailure()
               << "interface version " << version->version << " event " << version->penEventSize
               << " rect " << version->rectFSize;
    return ::testing::AssertionSuccess();
}

}  // namespace pen_test
