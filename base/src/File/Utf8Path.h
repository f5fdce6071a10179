#pragma once

#include <string>

#include "orvi/String.h"

namespace Orvi {

// The UTF-8 text of a String path, for the file system. False for a null or unconstructed
// String.
inline bool Utf8Path(const String* path, std::string& out) {
    if (!path) return false;
    const int size = path->GetUTF8Size();
    if (size <= 0) return false;
    out.assign(static_cast<size_t>(size), '\0');
    if (!path->GetUTF8(out.data(), size)) return false;
    out.resize(out.find('\0'));
    return true;
}

}  // namespace Orvi
