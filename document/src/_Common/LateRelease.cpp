#include "_Common/LateRelease.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

namespace Orvi::Doc {

namespace {

// The files held by the late-release scopes of this thread until the outermost one ends.
constexpr int kMaxHeld = 64;
thread_local int t_lateDepth = 0;
thread_local int t_heldCount = 0;
thread_local int t_held[kMaxHeld];

}  // namespace

LateReleaseScope::LateReleaseScope() {
    if (t_lateDepth++ == 0) t_heldCount = 0;
}

LateReleaseScope::~LateReleaseScope() {
    if (--t_lateDepth > 0 || t_heldCount == 0) return;
    struct Held {
        int fds[kMaxHeld];
        int count;
    } held;
    std::copy(t_held, t_held + t_heldCount, held.fds);
    held.count = t_heldCount;
    t_heldCount = 0;
    try {
        std::thread([held] {
            for (int i = 0; i < held.count; ++i) ::close(held.fds[i]);
        }).detach();
    } catch (...) {
        // No thread (no memory or no thread left): closed here.
        for (int i = 0; i < held.count; ++i) ::close(held.fds[i]);
    }
}

int HoldForRelease(const char* path) {
    if (t_lateDepth == 0 || t_heldCount == kMaxHeld || !path) return -1;
    return ::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}

void CloseLater(int fd) {
    if (fd < 0) return;
    if (t_lateDepth > 0 && t_heldCount < kMaxHeld) {
        t_held[t_heldCount++] = fd;
        return;
    }
    ::close(fd);
}

int RemoveName(const char* path) {
    const int held = HoldForRelease(path);
    if (::unlink(path) != 0) {
        const int err = errno;
        if (held >= 0) ::close(held);
        errno = err;
        return -1;
    }
    CloseLater(held);
    return 0;
}

}  // namespace Orvi::Doc
