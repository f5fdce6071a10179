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

    // A body over a caller's descriptor, which the stream never closes.
    static bool Adopt(std::unique_ptr<FileStreamImpl>& out, int descriptor);
    // A body over the file at filePath, opened with the open(2) flags (files made get 0666).
    static bool Open(std::unique_ptr<FileStreamImpl>& out, const String* filePath, int flags);

    void Close();
    int Tell() const;
    bool Seek(int offset, int whence);
};

}  // namespace Orvi
