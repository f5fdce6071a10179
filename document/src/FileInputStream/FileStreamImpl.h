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
};

}  // namespace Orvi
