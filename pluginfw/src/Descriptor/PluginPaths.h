#pragma once

#include <string>

namespace Orvi::PluginPaths {

// The folder the plug-in libraries are loaded from: <executable's folder>/../lib, where the build
// puts every library and plug-in.
std::string PluginFolder();
// The plug-in list file: <executable's folder>/../share/kavel/SDK_res/plugin.ini.
std::string ListFile();

// Replace the two places for the whole process (tests); an empty text restores the default.
void SetPluginFolder(const std::string& folder);
void SetListFile(const std::string& path);

}  // namespace Orvi::PluginPaths
