#pragma once

// The tag scanner's handler calls written down as lines, for the scanner and block tests.

#include <string>
#include <string_view>
#include <vector>

#include "ZbkTagScanner/ZbkTagScanner.h"

namespace ZbkTest {

// "S name a=v ..." for a start tag with its attributes, "E name [text]" for an end tag.
struct TagCalls {
    std::vector<std::string> lines;
    ZbkConvert::ZbkTagHandlers handlers() {
        ZbkConvert::ZbkTagHandlers h;
        h.onStart = [this](std::string_view name, const ZbkConvert::ZbkElement& e) {
            std::string line = "S " + std::string(name);
            for (size_t i = 0; i < e.count; ++i)
                line += " " + std::string(e.attributes[i].name) + "=" +
                        std::string(e.attributes[i].value);
            lines.push_back(line);
        };
        h.onEnd = [this](std::string_view name, std::string_view text) {
            lines.push_back("E " + std::string(name) + " [" + std::string(text) + "]");
        };
        return h;
    }
};

}  // namespace ZbkTest
