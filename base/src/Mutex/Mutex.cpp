#include "orvi/Mutex.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <new>

#include "orvi/Fail.h"
#include "orvi/Handle.h"

namespace Orvi {

namespace {

constexpr FailSite kFail{"[OrviBase_Mutex]:", 0};

// The kernel's id of the calling thread; never 0, so 0 can mean "no owner".
int32_t CurrentThreadId() {
    thread_local const int32_t id = static_cast<int32_t>(::syscall(SYS_gettid));
    return id;
}

}  // namespace

// The lock itself is a plain (non-recursive) mutex; recursion is counted here. Only the owner
// finds its own id in `owner`, so the field is compared without holding the lock, and only the
// owner touches `count`.
class MutexImpl {
public:
    std::mutex lock;
    std::atomic<int32_t> owner{0};
    int32_t count = 0;
};

Mutex::Mutex() = default;

Mutex::~Mutex() = default;

bool Mutex::Construct() {
    return ORVI_CONSTRUCT_BODY(m_impl, kFail);
}

void Mutex::Lock() {
    if (!m_impl) return;
    const int32_t self = CurrentThreadId();
    if (m_impl->owner.load(std::memory_order_relaxed) == self) {
        ++m_impl->count;
        return;
    }
    m_impl->lock.lock();
    m_impl->owner.store(self, std::memory_order_relaxed);
    m_impl->count = 1;
}

void Mutex::Unlock() {
    if (!m_impl) return;
    if (m_impl->owner.load(std::memory_order_relaxed) != CurrentThreadId()) return;
    if (--m_impl->count > 0) return;
    m_impl->count = 0;
    m_impl->owner.store(0, std::memory_order_relaxed);
    m_impl->lock.unlock();
}

}  // namespace Orvi
