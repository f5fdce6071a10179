#pragma once

#include <memory>

#include "orvi/Export.h"

namespace Orvi {

class MutexImpl;

// The SDK's recursive lock. The thread that holds it may lock it again; it is free once every
// Lock of its owner has been matched by an Unlock. Without Construct, Lock and Unlock do nothing.
class ORVI_EXPORT Mutex {
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // Creates the lock. Fails with E_ALREADY_INIT on a constructed Mutex, E_OUT_OF_MEMORY when
    // the body cannot be allocated.
    bool Construct();

    // Takes the lock, waiting as long as it takes; a further Lock of the owner only counts up.
    void Lock();
    // Releases one level of the caller's lock; ignored when the caller does not hold it.
    void Unlock();

private:
    std::unique_ptr<MutexImpl> m_impl;
};

}  // namespace Orvi
