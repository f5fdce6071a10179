#pragma once

#include <climits>
#include <cstdint>
#include <deque>
#include <map>
#include <new>
#include <vector>

#include "orvi/Error.h"
#include "orvi/Fail.h"
#include "orvi/Mutex.h"

namespace Orvi::Doc {

// The state and rules shared by the object, page, layer and note registries: reference counts per
// instance, deletion through one callback when the last holder lets go, a deletion queue while the
// registry is locked, and run-time handles. The registries differ only in how they report an
// instance they do not count, which the facades decide from the results here.
//
// Every operation holds the registry's recursive mutex from start to end, the delete callback
// included, so a destructor run by the callback may call back into the same registry.
template <class T>
class InstanceRegistry {
public:
    using DeleteCallback = void (*)(T*);

    InstanceRegistry() { m_mutex.Construct(); }
    InstanceRegistry(const InstanceRegistry&) = delete;
    InstanceRegistry& operator=(const InstanceRegistry&) = delete;

    void SetCallback(DeleteCallback callback) {
        Guard guard(m_mutex);
        m_callback = callback;
    }

    DeleteCallback GetCallback() {
        Guard guard(m_mutex);
        return m_callback;
    }

    // False (E_OUT_OF_MEMORY) when there was no memory for a new entry: the instance is then
    // not counted, so the registry will never delete it and the caller keeps it (a queued
    // instance stays queued).
    bool Bind(T* instance) {
        Guard guard(m_mutex);
        auto it = m_counts.find(instance);
        if (it != m_counts.end()) {
            ++it->second;
            return true;
        }
        try {
            m_counts.emplace(instance, 1);
        } catch (const std::bad_alloc&) {
            return ORVI_FAIL(kSilentFail, E_OUT_OF_MEMORY);
        }
        Unqueue(instance);
        return true;
    }

    // One holder more on each of the instances (one per listing), all or none: when memory for a
    // new entry runs out, the counts taken so far are given back and every instance is as it was,
    // queued ones still queued; false (E_OUT_OF_MEMORY) then.
    bool BindAll(T* const* instances, size_t n) {
        Guard guard(m_mutex);
        std::vector<char> created;
        size_t done = 0;
        try {
            created.assign(n, 0);
            for (; done < n; ++done) {
                auto it = m_counts.find(instances[done]);
                if (it != m_counts.end()) {
                    ++it->second;
                } else {
                    m_counts.emplace(instances[done], 1);
                    created[done] = 1;
                }
            }
        } catch (const std::bad_alloc&) {
            while (done-- > 0) {
                if (created[done])
                    m_counts.erase(instances[done]);
                else
                    --m_counts.find(instances[done])->second;
            }
            return ORVI_FAIL(kSilentFail, E_OUT_OF_MEMORY);
        }
        // A queued instance is alive again (only one without a count can be queued).
        for (size_t i = 0; i < n; ++i)
            if (created[i]) Unqueue(instances[i]);
        return true;
    }

    // False when the instance has no count.
    bool Release(T* instance, bool deleteAtZero) {
        Guard guard(m_mutex);
        auto it = m_counts.find(instance);
        if (it == m_counts.end()) return false;
        --it->second;
        if (deleteAtZero && it->second == 0) {
            m_counts.erase(it);
            Drop(instance);
        }
        return true;
    }

    // Release, deleting at zero, of the instance registered under the handle; false when the
    // handle names none or the instance has no count.
    bool ReleaseHandle(int handle) {
        Guard guard(m_mutex);
        auto it = m_handleToInstance.find(handle);
        return it != m_handleToInstance.end() && Release(it->second, true);
    }

    // Drops the instance whatever its count; false when it has none.
    bool Remove(T* instance) {
        Guard guard(m_mutex);
        auto it = m_counts.find(instance);
        if (it == m_counts.end()) return false;
        m_counts.erase(it);
        Drop(instance);
        return true;
    }

    // Takes the count of an instance being destroyed by other means than the callback out of the
    // table, without deleting it: the table is keyed by address, and an entry left behind would
    // make the next instance at that address look counted and be deleted under its owner.
    void Forget(T* instance) {
        Guard guard(m_mutex);
        m_counts.erase(instance);
    }

    bool IsExist(T* instance) {
        Guard guard(m_mutex);
        return m_counts.count(instance) != 0;
    }

    // The count of a counted instance; INT_MIN when it has none.
    int32_t GetCount(T* instance) {
        Guard guard(m_mutex);
        auto it = m_counts.find(instance);
        return it == m_counts.end() ? INT_MIN : it->second;
    }

    // Deletes every counted instance once. The entries leave the table before the callbacks run,
    // so a destructor that releases another instance during the walk finds no entry for it.
    void Clear() {
        Guard guard(m_mutex);
        std::map<T*, int32_t> counted;
        counted.swap(m_counts);
        for (auto& entry : counted)
            if (m_callback) m_callback(entry.first);
    }

    int Count() {
        Guard guard(m_mutex);
        return static_cast<int>(m_counts.size());
    }

    int DeleteReservedCount() {
        Guard guard(m_mutex);
        return static_cast<int>(m_reserved.size());
    }

    bool IsLocked() {
        Guard guard(m_mutex);
        return m_lockDepth > 0;
    }

    void Lock() {
        Guard guard(m_mutex);
        ++m_lockDepth;
    }

    // Ends one Lock; the one that ends the outermost deletes what is queued. The registry stays
    // locked during that walk, so an instance queued by a destructor in it (a container releasing
    // its children) is deleted in the same walk.
    void Unlock() {
        Guard guard(m_mutex);
        if (m_lockDepth > 1) {
            --m_lockDepth;
            return;
        }
        m_lockDepth = 1;
        while (!m_reserved.empty()) {
            T* instance = m_reserved.front();
            m_reserved.pop_front();
            if (m_callback) m_callback(instance);
        }
        m_lockDepth = 0;
    }

    // The instance's handle, given on its first registration; -1 once handles are used up.
    int Register(T* instance) {
        Guard guard(m_mutex);
        auto it = m_instanceToHandle.find(instance);
        if (it != m_instanceToHandle.end()) return it->second;
        if (m_lastHandle == INT32_MAX) return -1;
        const int handle = m_lastHandle + 1;
        try {
            m_handleToInstance.emplace(handle, instance);
            try {
                m_instanceToHandle.emplace(instance, handle);
            } catch (const std::bad_alloc&) {
                m_handleToInstance.erase(handle);
                throw;
            }
        } catch (const std::bad_alloc&) {
            return ORVI_FAIL_AS(-1, kSilentFail, E_OUT_OF_MEMORY);
        }
        m_lastHandle = handle;
        return handle;
    }

    void Unregister(int handle) {
        Guard guard(m_mutex);
        auto it = m_handleToInstance.find(handle);
        if (it == m_handleToInstance.end()) return;
        m_instanceToHandle.erase(it->second);
        m_handleToInstance.erase(it);
    }

    T* Find(int handle) {
        Guard guard(m_mutex);
        auto it = m_handleToInstance.find(handle);
        return it == m_handleToInstance.end() ? nullptr : it->second;
    }

    int FindHandle(T* instance) {
        Guard guard(m_mutex);
        auto it = m_instanceToHandle.find(instance);
        return it == m_instanceToHandle.end() ? -1 : it->second;
    }

private:
    class Guard {
    public:
        explicit Guard(Mutex& mutex) : m_mutex(mutex) { m_mutex.Lock(); }
        ~Guard() { m_mutex.Unlock(); }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        Mutex& m_mutex;
    };

    // A queued instance that was counted again is alive: off the queue (erasing allocates nothing).
    void Unqueue(T* instance) {
        for (auto q = m_reserved.begin(); q != m_reserved.end();)
            q = *q == instance ? m_reserved.erase(q) : q + 1;
    }

    // The instance has left the table: queue it while locked, else delete it.
    void Drop(T* instance) {
        if (m_lockDepth == 0) {
            if (m_callback) m_callback(instance);
            return;
        }
        try {
            m_reserved.push_back(instance);
        } catch (const std::bad_alloc&) {
            // A holder may still take it back before Unlock: it is left alive rather than deleted
            // under that holder.
            ORVI_FAIL(kSilentFail, E_OUT_OF_MEMORY);
        }
    }

    Mutex m_mutex;
    DeleteCallback m_callback = nullptr;
    int m_lockDepth = 0;
    std::map<T*, int32_t> m_counts;
    std::deque<T*> m_reserved;
    int32_t m_lastHandle = 0;
    std::map<int, T*> m_handleToInstance;
    std::map<T*, int> m_instanceToHandle;
};

}  // namespace Orvi::Doc
