#pragma once

#include <cstddef>

namespace Orvi {

class ObjectBase;

// The process-wide registry of page objects. It counts the holders of each object (layers,
// containers, history records, the engine's temporary strokes) and deletes an object through the
// delete callback once its last holder lets go, and it gives every constructed object a run-time
// handle: a positive number, never given twice in a process, by which history records and the
// engine name the object.
//
// While the registry is locked, objects whose last holder lets go are queued instead of deleted,
// so an object can move from one holder to another; a Bind before the outermost Unlock takes it
// back off the queue. Lock and Unlock nest: the queue is flushed by the Unlock that matches the
// first Lock. Every operation is serialised by the registry's own recursive lock, which it holds
// while the delete callback runs.
class ObjectInstanceManager {
public:
    using DeleteCallback = void (*)(ObjectBase* object);

    // Replaces the function that destroys an object whose last holder let go.
    static void SetCallback(DeleteCallback callback);

    // One holder more; the first one takes a queued object back off the queue. False
    // (E_OUT_OF_MEMORY) when the registry had no room to count an object it did not count yet:
    // nothing changed then, and the caller must not count on the hold.
    [[nodiscard]] static bool Bind(ObjectBase* object);
    // One holder more on each listed object (one per listing), all or none: on failure
    // (E_OUT_OF_MEMORY) every object is as it was. Null entries are refused (E_INVALID_ARG).
    [[nodiscard]] static bool BindAll(ObjectBase* const* objects, size_t count);
    // One holder less. With deleteAtZero the object is deleted (or queued while locked) when no
    // holder is left; without it the count may fall to 0 or below and the object stays. An object
    // that has no count fails with E_DATA_NOT_FOUND.
    static bool Release(ObjectBase* object, bool deleteAtZero);
    // Release of the object registered under the handle, deleting at zero.
    static bool Release(int handle);
    // Drops the object at once whatever its count (queued while locked).
    static bool Remove(ObjectBase* object);

    // Takes a destroyed object's count out of the registry, deleting nothing. Run by the object's
    // destructor, so that an object its owner deletes itself (one released without deleting at
    // zero, or never released) leaves no entry a later object at the same address would inherit.
    static void Forget(ObjectBase* object);

    static bool IsExist(ObjectBase* object);
    // The object registered under the handle, null when none.
    static ObjectBase* FindObjectBase(int handle);
    // The object's handle, -1 when it is not registered.
    static int FindObjectHandle(ObjectBase* object);

    // Deletes every counted object, also while locked; queued objects wait for Unlock.
    static void Clear();
    // Number of counted objects.
    static int Count();
    // Number of objects queued for deletion.
    static int DeleteReservedCount();

    static void Lock();
    static void Unlock();

    // The object's handle, given on its first registration.
    static int Register(ObjectBase* object);
    static void Unregister(int handle);

private:
    ObjectInstanceManager() = delete;
};

// Holds the object registry locked for a scope, so that objects taken from one holder and handed
// to another (or to the history) are not deleted in between.
class ObjectInstanceManagerLock {
public:
    ObjectInstanceManagerLock() { ObjectInstanceManager::Lock(); }
    ~ObjectInstanceManagerLock() { ObjectInstanceManager::Unlock(); }
    ObjectInstanceManagerLock(const ObjectInstanceManagerLock&) = delete;
    ObjectInstanceManagerLock& operator=(const ObjectInstanceManagerLock&) = delete;
};

}  // namespace Orvi
