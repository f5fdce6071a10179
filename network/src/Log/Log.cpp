#include "Log/Log.h"

#include <cstdio>

namespace cloud {

void log_line(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace cloud
