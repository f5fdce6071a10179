#pragma once

// The status bar's state machine: which report of the long operations (sync, import, export,
// lock, unlock) the text pane shows. Sync reports that arrive while an import or export is on
// screen are held back in a pending list and replayed, one decision at a time, each time the
// frame returns to idle. The frame drives it and does what each state shows.

#include <vector>

class CStatusMachine {
public:
    enum State : int {
        kSyncStarted = 0,
        kSyncConnected = 1,
        kSyncFinished = 2,
        kSyncReplayed = 3,
        kSyncFailed = 4,
        kSyncStopped = 5,
        kImporting = 6,
        kImported = 7,
        kExporting = 8,
        kExported = 9,
        kUnlocking = 10,
        kUnlocked = 11,
        kLockStep = 12,
        kLocking = 13,
        kLocked = 14,
        kUnlockStep = 15,
        kIdle = 16,
    };
    // A held-back failure is kept as this plus its class.
    static constexpr int kFailureBase = 100;
    static constexpr int kMaxFailureClass = 9;

    // Combines the event (argument: a failure's class) with the state and stores the new state;
    // returns it.
    int OnEvent(int event, int argument);

    int State() const { return m_state; }
    // The failure class of state 4.
    int FailureClass() const { return m_failureClass; }
    const std::vector<int>& Pending() const { return m_pending; }

    // States whose text is cleared two seconds later by the return to idle.
    static bool IsFinishedState(int state);

private:
    // Replays the pending list on the return to idle.
    void Replay();
    void SetFailure(int entry);

    int m_state = kIdle;
    int m_failureClass = 0;
    std::vector<int> m_pending;
};
