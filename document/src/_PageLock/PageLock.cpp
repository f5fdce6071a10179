/*
 * Keeps the two process-wide mutex pointers in atomics, so that a thread reading a pointer also
 * sees the mutex as it was before SetDocumentLocks stored it, and locks a given mutex for a scope.
 */
#include "_PageLock/PageLock.h"

#include <atomic>

#include "orvi/Mutex.h"

namespace Orvi {

namespace {

std::atomic<Mutex*> g_noteMutex{nullptr};
std::atomic<Mutex*> g_pageMutex{nullptr};

}  // namespace

Mutex* GetNoteMutex() {
    return g_noteMutex.load(std::memory_order_acquire);
}
Mutex* GetPageMutex() {
    return g_pageMutex.load(std::memory_order_acquire);
}

void SetDocumentLocks(Mutex* noteMutex, Mutex* pageMutex) {
    g_noteMutex.store(noteMutex, std::memory_order_release);
    g_pageMutex.store(pageMutex, std::memory_order_release);
}

MutexLock::MutexLock(Mutex* mutex) : m_mutex(mutex) {
    if (m_mutex) m_mutex->Lock();
}

MutexLock::~MutexLock() {
    if (m_mutex) m_mutex->Unlock();
}

}  // namespace Orvi
