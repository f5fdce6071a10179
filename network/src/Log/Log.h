#pragma once

#include <sstream>
#include <string>
#include <string_view>

namespace cloud {

// Writes one line to standard output and flushes it. Access tokens never reach this.
void log_line(std::string_view text);

// Writes the parts, streamed one after the other, as one line.
template <class... Parts>
void log(const Parts&... parts) {
    std::ostringstream line;
    (line << ... << parts);
    log_line(line.str());
}

}  // namespace cloud
