/*
 * Turns a stream of status events into the one state to show, and keeps sync reports that would
 * cover an import or export for later. OnEvent is the way in: it stores the event as the new
 * state, or queues it in m_pending, or, when a state other than idle gets kIdle, lets Replay pick
 * the next state from that queue. Failures travel through the queue as one number, which
 * SetFailure splits back into state and class.
 */
#include "StatusMachine.h"

#include <algorithm>
#include <cstddef>

namespace {

bool IsImportOrExport(int state) {
    return state >= CStatusMachine::kImporting && state <= CStatusMachine::kExported;
}

// kSyncStopped is not in this set, so it replaces an import or export state at once.
bool IsHeldBackEvent(int event) {
    return event == CStatusMachine::kSyncStarted || event == CStatusMachine::kSyncConnected ||
           event == CStatusMachine::kSyncFinished || event == CStatusMachine::kSyncFailed;
}

bool IsFailureEntry(int entry) {
    return entry >= CStatusMachine::kFailureBase &&
           entry <= CStatusMachine::kFailureBase + CStatusMachine::kMaxFailureClass;
}

// A failure class the boxes know; any other value is an unnamed failure (class 0, no box).
int CheckedFailureClass(int argument) {
    return argument >= 0 && argument <= CStatusMachine::kMaxFailureClass ? argument : 0;
}

}  // namespace

bool CStatusMachine::IsFinishedState(int state) {
    switch (state) {
        case kSyncFinished:
        case kSyncReplayed:
        case kSyncFailed:
        case kImported:
        case kExported:
        case kUnlocked:
        case kLocked:
            return true;
        default:
            return false;
    }
}

void CStatusMachine::SetFailure(int entry) {
    m_state = kSyncFailed;
    m_failureClass = entry - kFailureBase;
}

int CStatusMachine::OnEvent(int event, int argument) {
    const int failureClass = CheckedFailureClass(argument);
    // Idle takes any event as it is. A kIdle event here changes nothing and does not replay, so
    // entries still pending wait for the next return from another state.
    if (m_state == kIdle) {
        m_state = event;
        if (event == kSyncFailed) m_failureClass = failureClass;
        return m_state;
    }
    if (IsHeldBackEvent(event) && IsImportOrExport(m_state)) {
        // Class 3 is queued as 103, which cannot be mistaken for an event number.
        const int entry = event == kSyncFailed ? kFailureBase + failureClass : event;
        if (m_pending.empty() || m_pending.back() != entry) m_pending.push_back(entry);
        // The import state is left here, so a further sync report is queued only if an import or
        // export event comes first.
        m_state = kSyncStarted;
        return m_state;
    }
    if (event == kIdle) {
        Replay();
        return m_state;
    }
    m_state = event;
    if (event == kSyncFailed) m_failureClass = failureClass;
    return m_state;
}

void CStatusMachine::Replay() {
    if (m_pending.empty()) {
        m_state = kIdle;
        return;
    }
    // A lone entry is shown as it stands, even a start or a connect, which in a longer list leads
    // to idle unless later entries complete it.
    if (m_pending.size() == 1) {
        const int entry = m_pending.front();
        m_pending.clear();
        if (IsFailureEntry(entry)) {
            SetFailure(entry);
        } else {
            m_state = entry;
        }
        return;
    }
    // The head and the entries after it decide; `last` is the last deciding entry.
    const int head = m_pending.front();
    const auto later = [this](size_t from, int value) {
        for (size_t i = from; i < m_pending.size(); ++i) {
            if (m_pending[i] == value) return i;
        }
        // Searches begin at 1 or later, so 0 can mean "not found".
        return size_t{0};
    };
    size_t last = 0;
    if (head == kSyncStarted) {
        m_state = kIdle;
        if (const size_t connected = later(1, kSyncConnected); connected != 0) {
            m_state = kSyncConnected;
            last = connected;
            if (const size_t finished = later(connected + 1, kSyncFinished); finished != 0) {
                m_state = kSyncReplayed;
                last = finished;
            }
        }
    } else if (head == kSyncConnected) {
        m_state = kIdle;
        if (const size_t finished = later(1, kSyncFinished); finished != 0) {
            m_state = kSyncReplayed;
            last = finished;
        }
    } else if (head == kSyncFinished) {
        m_state = kSyncFinished;
    } else if (IsFailureEntry(head)) {
        SetFailure(head);
    } else {
        m_state = kIdle;
    }
    // A failure after the deciding entries wins; it is taken out with them, so that its box
    // shows once.
    for (size_t i = last + 1; i < m_pending.size(); ++i) {
        if (IsFailureEntry(m_pending[i])) {
            SetFailure(m_pending[i]);
            last = i;
            break;
        }
    }
    // Entries after the deciding one stay for the next replay. With {0, 1, 103, 0}, connect sets
    // last to 1, the failure moves it to 2 and gives class 3, and {0} remains.
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(last) + 1);
}
