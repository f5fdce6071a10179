#pragma once

// Runs a body with standard output sent to /dev/null: the database layer's inserts echo their
// statements there, which would bury a fuzzer's own output.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

template <class Body>
void QuietRun(Body&& body) {
    std::fflush(stdout);
    const int saved = ::dup(1);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, 1);
    body();
    std::fflush(stdout);
    if (saved >= 0) {
        ::dup2(saved, 1);
        ::close(saved);
    }
    if (null >= 0) ::close(null);
}
