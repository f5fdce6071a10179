#pragma once

// Font files as fontconfig finds them on this machine.

#include <string>

#include "kavel_test/Shell.h"

namespace kavel_test {

// The file fontconfig answers for a pattern, as its command-line tool prints it now.
inline std::string FcMatch(const std::string& pattern) {
    return ShellOutput("fc-match -f '%{file}' " + Q(pattern));
}

}  // namespace kavel_test
