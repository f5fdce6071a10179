// Reads arbitrary bytes as a server syncpath. Nothing may crash; a relative name that is given
// is a clean relative path: no empty, "." or ".." component, no leading "/", no control byte.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "NimbraAgent/NimbraAgent.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string relative = ControlCore::NimbraAgent::relativeName(text);
    if (relative.empty()) return 0;
    if (!ControlCore::NimbraAgent::isCleanRelativePath(relative) || relative.front() == '/' ||
        relative.back() == '/' || relative.size() > size)
        std::abort();
    size_t start = 0;
    for (;;) {
        const size_t slash = relative.find('/', start);
        const std::string part = relative.substr(start, slash - start);
        if (part.empty() || part == "." || part == "..") std::abort();
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    for (const char c : relative)
        if (static_cast<unsigned char>(c) < 0x20) std::abort();
    return 0;
}
