#pragma once

// Font files as fontconfig finds them on this machine.

#include <filesystem>
#include <fstream>
#include <string>

#include "kavel_test/Shell.h"

namespace kavel_test {

// The file fontconfig answers for a pattern, as its command-line tool prints it now.
inline std::string FcMatch(const std::string& pattern) {
    return ShellOutput("fc-match -f '%{file}' " + Q(pattern));
}

// A fontconfig configuration that knows the fonts of one folder and nothing else: <root>/fonts
// (made here) with its cache in <root>/cache. The configuration file's path, for
// FONTCONFIG_FILE in a process that has not used fontconfig yet.
inline std::string WritePrivateFontconfig(const std::string& root) {
    std::filesystem::create_directories(root + "/fonts");
    const std::string config = root + "/fonts.conf";
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n"
                             "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                             "<fontconfig>\n  <dir>"
                          << root << "/fonts</dir>\n  <cachedir>" << root
                          << "/cache</cachedir>\n</fontconfig>\n";
    return config;
}

// A bitmap font of one glyph in the BDF format, of the family: a font fontconfig lists that no
// outline renderer draws.
inline std::string BdfFont(const std::string& family) {
    std::string glyph = "STARTCHAR A\nENCODING 65\nSWIDTH 500 0\nDWIDTH 8 0\nBBX 8 8 0 0\nBITMAP\n";
    for (int row = 0; row < 8; ++row) glyph += "FF\n";
    return "STARTFONT 2.1\nFONT -misc-" + family +
           "-medium-r-normal--8-80-75-75-c-80-iso10646-1\nSIZE 8 75 75\n"
           "FONTBOUNDINGBOX 8 8 0 0\nSTARTPROPERTIES 3\nFAMILY_NAME \"" +
           family + "\"\nFONT_ASCENT 8\nFONT_DESCENT 0\nENDPROPERTIES\nCHARS 1\n" + glyph +
           "ENDCHAR\nENDFONT\n";
}

}  // namespace kavel_test
