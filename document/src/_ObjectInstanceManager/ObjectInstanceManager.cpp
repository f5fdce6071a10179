/*
 * Puts argument checks and error codes in front of one process-wide InstanceRegistry of objects,
 * which holds the state. Counts and handles are separate tables: Bind and Release change the
 * first, Register and Unregister the second, so an object may have a handle and no holder. Lock
 * only defers the deletions that Release and Remove cause; it does not keep other threads out
 * between calls.
 */
#include "_ObjectInstanceManager/ObjectInstanceManager.h"

#include "_Common/DocLog.h"
#include "_ObjectInstanceManager/InstanceRegistry.h"

namespace Orvi {

namespace {

// Made on first use (safely when two threads arrive together) and kept for the life of the
// process, so that objects destroyed during exit still find it.
Doc::InstanceRegistry<ObjectBase>& Objects() {
    static auto* registry = new Doc::InstanceRegistry<ObjectBase>();
    return *registry;
}

}  // namespace

void ObjectInstanceManager::SetCallback(DeleteCallback callback) {
    Objects().SetCallback(callback);
}

bool ObjectInstanceManager::Bind(ObjectBase* object) {
    ORVI_DOC_LOG("--- Object Instance Manager : Bind ----");
    if (!object) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "Bind - object is NULL");
    if (!Objects().Bind(object))
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY, "Bind - no room to count [%p]",
                         static_cast<void*>(object));
    return true;
}

bool ObjectInstanceManager::BindAll(ObjectBase* const* objects, size_t count) {
    // Tested before the pointer, so an empty list succeeds even when the list itself is null.
    if (count == 0) return true;
    if (!objects) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "BindAll - list is NULL");
    // The whole list is checked before a count changes, so a null in the last place leaves the
    // earlier objects untouched.
    for (size_t i = 0; i < count; ++i)
        if (!objects[i]) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "BindAll - null entry");
    if (!Objects().BindAll(objects, count))
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY, "BindAll - no room to count %zu objects",
                         count);
    return true;
}

bool ObjectInstanceManager::Release(ObjectBase* object, bool deleteAtZero) {
    // Deletion needs the count to land exactly on 0. Without deleteAtZero a count of 1 becomes 0
    // and the entry stays, so IsExist still answers true; a deleting release after that gives -1
    // and deletes nothing.
    if (!Objects().Release(object, deleteAtZero))
        return ORVI_FAIL(Doc::kFail, E_DATA_NOT_FOUND, "Release - object not found [%p]",
                         static_cast<void*>(object));
    return true;
}

bool ObjectInstanceManager::Release(int handle) {
    // Fails alike for an unknown handle and for a registered object that has no count.
    if (!Objects().ReleaseHandle(handle))
        return ORVI_FAIL(Doc::kFail, E_DATA_NOT_FOUND, "Release - handle not found [%d]", handle);
    return true;
}

bool ObjectInstanceManager::Remove(ObjectBase* object) {
    if (!Objects().Remove(object))
        return ORVI_FAIL(Doc::kFail, E_DATA_NOT_FOUND, "Remove - object not found [%p]",
                         static_cast<void*>(object));
    return true;
}

void ObjectInstanceManager::Forget(ObjectBase* object) {
    // Does nothing for an object without an entry, which is the case when the delete callback
    // destroys it: the entry leaves the table first.
    Objects().Forget(object);
}

bool ObjectInstanceManager::IsExist(ObjectBase* object) {
    return Objects().IsExist(object);
}

ObjectBase* ObjectInstanceManager::FindObjectBase(int handle) {
    return Objects().Find(handle);
}

int ObjectInstanceManager::FindObjectHandle(ObjectBase* object) {
    return Objects().FindHandle(object);
}

void ObjectInstanceManager::Clear() {
    Objects().Clear();
}

int ObjectInstanceManager::Count() {
    return Objects().Count();
}

int ObjectInstanceManager::DeleteReservedCount() {
    return Objects().DeleteReservedCount();
}

void ObjectInstanceManager::Lock() {
    Objects().Lock();
}

void ObjectInstanceManager::Unlock() {
    Objects().Unlock();
}

int ObjectInstanceManager::Register(ObjectBase* object) {
    // Handles start at 1; -1 means that the numbers or the memory ran out.
    return Objects().Register(object);
}

void ObjectInstanceManager::Unregister(int handle) {
    Objects().Unregister(handle);
}

}  // namespace Orvi
