#pragma once

#include <new>
#include <string>

#include "orvi/String.h"

namespace Orvi {

enum class PathText { kOk, kInvalid, kNoMemory };

// The UTF-8 text of a String path, for the file system. kInvalid for a null or unconstructed
// String, kNoMemory when the text cannot be allocated (nothing is thrown).
inline PathText Utf8Path(const String* path, std::string& out) noexcept {
    if (!path) return PathText::kInvalid;
    const int size = path->GetUTF8Size();
    if (size <= 0) return PathText::kInvalid;
    try {
        out.assign(static_cast<size_t>(size), '\0');
    } catch (const std::bad_alloc&) {
        return PathText::kNoMemory;
    }
    if (!path->GetUTF8(out.data(), size)) return PathText::kInvalid;
    const size_t end = out.find('\0');
    if (end != std::string::npos) out.resize(end);  // shrinking never allocates
    return PathText::kOk;
}

}  // namespace Orvi
