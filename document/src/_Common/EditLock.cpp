// The page's edit lock and the history listener calls it keeps until it is let go.
#include "_Common/EditLock.h"

#include <new>
#include <utility>

#include "_Common/DocLog.h"

namespace Orvi {

void EditLock::Lock() {
    m_mutex.lock();
    if (m_depth++ == 0) m_owner.store(std::this_thread::get_id());
}

void EditLock::Unlock() {
    if (!HeldHere()) return;
    std::vector<Pending> due;
    if (--m_depth == 0) {
        due.swap(m_pending);
        m_owner.store(std::thread::id());
    }
    m_mutex.unlock();
    for (const Pending& pending : due) Deliver(pending);
}

void EditLock::Notify(const HistoryListenerInfo& listener, Event event, bool value) {
    Pending pending{listener, event, value};
    if (!HeldHere()) {
        Deliver(pending);
        return;
    }
    try {
        m_pending.push_back(pending);
    } catch (const std::bad_alloc&) {
        // Told under the lock rather than not at all would risk a deadlock: the call is dropped.
        ORVI_DOC_LOG("EditLock - no memory to keep a history listener call");
    }
}

void EditLock::Deliver(const Pending& pending) {
    const HistoryListenerInfo& l = pending.listener;
    switch (pending.event) {
        case Event::kCommit:
            if (l.onCommit) l.onCommit(l.listener, l.page);
            break;
        case Event::kUndoable:
            if (l.onUndoable) l.onUndoable(l.listener, l.page, pending.value);
            break;
        case Event::kRedoable:
            if (l.onRedoable) l.onRedoable(l.listener, l.page, pending.value);
            break;
    }
}

}  // namespace Orvi
