/*
 * Forwards each call to one process-wide InstanceRegistry of notes, which holds the counts, the
 * delete callback, the deletion queue and the mutex.
 */
#include "_NoteInstanceManager/NoteInstanceManager.h"

#include "_Common/DocLog.h"
#include "_ObjectInstanceManager/InstanceRegistry.h"

namespace Orvi {

namespace {

// Made on first use and kept for the life of the process.
Doc::InstanceRegistry<NoteDoc>& Notes() {
    static auto* registry = new Doc::InstanceRegistry<NoteDoc>();
    return *registry;
}

}  // namespace

void NoteInstanceManager::SetCallback(DeleteCallback callback) {
    Notes().SetCallback(callback);
}

NoteInstanceManager::DeleteCallback NoteInstanceManager::GetCallback() {
    return Notes().GetCallback();
}

void NoteInstanceManager::Bind(NoteDoc* note) {
    Notes().Bind(note);
}

bool NoteInstanceManager::Release(NoteDoc* note) {
    // Deletion at zero is fixed here: with two holders the first release leaves 1, the second
    // takes the entry out and deletes the note (or queues it while locked), and a third finds no
    // count and fails.
    if (!Notes().Release(note, true))
        return ORVI_FAIL(Doc::kFail, E_DATA_NOT_FOUND, "Release - note not found [%p]",
                         static_cast<void*>(note));
    return true;
}

bool NoteInstanceManager::IsExist(NoteDoc* note) {
    return Notes().IsExist(note);
}

void NoteInstanceManager::Clear() {
    Notes().Clear();
}

void NoteInstanceManager::Lock() {
    Notes().Lock();
}

void NoteInstanceManager::Unlock() {
    Notes().Unlock();
}

}  // namespace Orvi
