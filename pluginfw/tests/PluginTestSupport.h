#pragma once

// What the framework's tests share: a scratch plug-in folder holding copies of the test pen
// modules under the pens' file names, and the calls the test pens report.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "kavel_test/ScratchPluginFolder.h"

namespace pluginfw_test {

// One call a test pen reported.
struct Event {
    std::string module;  // the test pen's variant ("Good", ...)
    std::string event;   // "init", "Construct", "onLoad", "redraw", "destroy", "released", ...
    intptr_t handle;
    long long value;
};

// The calls reported since the last ClearEvents, in order.
std::vector<Event> Events();
void ClearEvents();
// How many reported calls have that name (and that handle, when one is given).
int CountOf(const std::string& event, intptr_t handle = 0);
// The position of the first such call, -1 when there is none.
int IndexOf(const std::string& event, intptr_t handle = 0);

// A scratch folder made the plug-in folder of the process, with the list file "plugin.ini" in
// it (absent until written, so the built-in descriptors serve). Both places are restored when it
// goes.
class ScratchPlugins {
public:
    ScratchPlugins() { ClearEvents(); }

    // Copies the test pen of that variant as the library of a pen ("OrviInkPen").
    void Put(const std::string& variant, const std::string& library) {
        folder_.Copy(std::string(PLUGINFW_TEST_MODULES) + "/libTestPen" + variant + ".so", library);
    }
    // Writes bytes as the library of a pen.
    void PutBytes(const std::string& bytes, const std::string& library) {
        std::ofstream(File(library), std::ios::binary) << bytes;
    }
    void WriteListFile(const std::string& text) {
        std::ofstream(ListFile(), std::ios::binary) << text;
    }
    std::string File(const std::string& library) const { return folder_.File(library); }
    std::string ListFile() const { return folder_.ListFilePath(); }
    const std::string& Path() const { return folder_.path(); }

private:
    kavel_test::ScratchPluginFolder folder_{kavel_test::ScratchPluginFolder::kListInFolder};
};

}  // namespace pluginfw_test
