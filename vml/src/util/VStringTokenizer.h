#pragma once

#include "util/VString.h"

namespace Vectorix {

// Splits a text at a delimiter, skipping empty pieces: runs of delimiters count as one, and a
// delimiter at either end is ignored.
class VStringTokenizer {
public:
    VStringTokenizer(const VString& text, const VString& delimiter);

    bool hasMoreTokens() const { return !rest_.empty(); }
    VString nextToken();

private:
    VString rest_;
    VString delimiter_;
};

}  // namespace Vectorix
