#pragma once

#include <memory>

#include "orvi/String.h"

namespace Orvi {

// The body of both file streams: the descriptor and, when the stream opened it from a path, a
// copy of that path (null for a caller's descriptor and after Close).
class FileStreamImpl {
public:
    int descriptor = -1;
    std::unique_ptr<String> path;

    // Opens the file at filePath with the open(2) flags (files made get 0666) and keeps a copy
    // of the path. A caller's descriptor is set directly and never closed by the stream.
    bool Open(const String* filePath, int flags);

    void Close();
    int Tell() const;
    bool Seek(int offset, int whence);
};

}  // namespace Orvi
