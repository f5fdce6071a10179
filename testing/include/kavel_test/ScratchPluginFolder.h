#pragma once

// A scratch folder made the plug-in folder of the process, for test programs that reach the
// plug-in framework's own headers (pluginfw/src).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "Descriptor/PluginPaths.h"
#include "kavel_test/TempDir.h"

namespace kavel_test {

// The folder plug-in libraries are loaded from while the object lives; with kListInFolder the
// plug-in list file is "plugin.ini" in it too (absent until written, so the built-in descriptors
// serve), else the list file stays where it was. The default places come back when it goes.
class ScratchPluginFolder {
public:
    enum ListFile { kListUnchanged, kListInFolder };

    explicit ScratchPluginFolder(ListFile list) : list_(list) {
        Orvi::PluginPaths::SetPluginFolder(dir_.path());
        if (list_ == kListInFolder) Orvi::PluginPaths::SetListFile(ListFilePath());
    }
    ~ScratchPluginFolder() {
        Orvi::PluginPaths::SetPluginFolder("");
        if (list_ == kListInFolder) Orvi::PluginPaths::SetListFile("");
    }
    ScratchPluginFolder(const ScratchPluginFolder&) = delete;
    ScratchPluginFolder& operator=(const ScratchPluginFolder&) = delete;

    // Copies a module in as the library of a plug-in ("OrviInkPen": libOrviInkPen.so).
    void Copy(const std::string& from, const std::string& library) const {
        std::error_code ec;
        std::filesystem::copy_file(from, File(library), ec);
        ASSERT_FALSE(ec) << from << ": " << ec.message();
    }
    std::string File(const std::string& library) const {
        return dir_.path() + "/lib" + library + ".so";
    }
    std::string ListFilePath() const { return dir_ / "plugin.ini"; }
    const std::string& path() const { return dir_.path(); }

private:
    TempDir dir_;
    ListFile list_;
};

}  // namespace kavel_test
