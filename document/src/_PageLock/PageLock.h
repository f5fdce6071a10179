#pragma once

namespace Orvi {

class Mutex;

// The process-wide locks of the note document, made by the first NoteDoc. The note mutex
// serialises all work on cache folders; the page mutex guards page removal against the engine's
// page lock. Null before the first NoteDoc.
Mutex* GetNoteMutex();
Mutex* GetPageMutex();
// Publishes the locks once both are made (the first NoteDoc does this once per process).
void SetDocumentLocks(Mutex* noteMutex, Mutex* pageMutex);

// Holds a mutex for a scope; a null mutex is remembered and nothing is locked.
class MutexLock {
public:
    explicit MutexLock(Mutex* mutex);
    ~MutexLock();
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    Mutex* m_mutex;
};

}  // namespace Orvi
