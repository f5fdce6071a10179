#pragma once

// Running other programs from tests (unzip, python3, ImageMagick...).

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace kavel_test {

// Runs a shell command line; its exit status (-1 when it could not run).
inline int Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return status == -1 ? -1 : WEXITSTATUS(status);
}

// Runs a shell command line; what it wrote to its standard output.
inline std::string ShellOutput(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

// Single-quotes a word for the shell.
inline std::string Q(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

}  // namespace kavel_test
