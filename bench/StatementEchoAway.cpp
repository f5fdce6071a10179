// Linked into the library benchmarks. The database layer echoes the statement of each row write
// on standard output (a library refresh writes hundreds of thousands of them); the results keep
// the standard output the program was started with, and the echo goes to /dev/null. This runs
// before main, so every benchmark of the program is measured with the same echo target.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <ext/stdio_filebuf.h>
#include <iostream>

namespace {

struct StatementEchoAway {
    StatementEchoAway() {
        std::fflush(stdout);
        const int results = ::dup(1);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (results < 0 || null < 0 || ::dup2(null, 1) < 0) {
            if (results >= 0) ::close(results);
            if (null >= 0) ::close(null);
            return;
        }
        ::close(null);
        // Kept for the life of the process: std::cout flushes through it at exit.
        auto* buffer = new __gnu_cxx::stdio_filebuf<char>(results, std::ios::out);
        std::cout.rdbuf(buffer);
    }
};

const StatementEchoAway g_statementEchoAway;

}  // namespace
