#pragma once

// Binds the cloud sync agent to the program's windows: one run at a time on a worker thread
// ("SyncThreadProc"), the agent called in a fixed order, its callbacks and the run's outcome
// turned into the frame's messages (1111 the run's stage, 1151 the percent, 1358 a note changed).
//
// The worker never waits on the UI thread: each message is queued by value under a lock and the
// UI thread is woken through a ThreadWake, which hands the queue to the sink in order. So no stop
// and no close of the frame can deadlock on a message the worker waits for.

#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "NimbraAgent/NimbraAgent.h"

namespace ControlCore {
class AddIgnoreWatcherListListener;
class ThreadWake;
}  // namespace ControlCore

// One message of a run, as the UI thread receives it.
struct SyncMessage {
    int message = 0;
    int wParam = 0;
    int lParam = 0;
    QString path;  // 1358: the note's path

    bool operator==(const SyncMessage& o) const {
        return message == o.message && wParam == o.wParam && lParam == o.lParam && path == o.path;
    }
};

class CNimbraSyncConnector : public ControlCore::NimbraAgentListener::OnSyncChangeListener {
public:
    static constexpr int kRunMessage = 1111;
    static constexpr int kProgressMessage = 1151;
    static constexpr int kFileChangedMessage = 1358;
    // The worker's word that the cloud refused the account's token: Deliver removes the account
    // on the UI thread and hands nothing to the sink.
    static constexpr int kAccountRefusedMessage = -1;

    using Sink = std::function<void(const SyncMessage&)>;

    // UI thread. The sink receives the run's messages on the UI thread, in order. The agent
    // reports the paths sync writes to the ignore listener (the frame gives its folder watcher's
    // CAddIgnoreWatcherListener); without one the connector keeps a listener that drops them.
    explicit CNimbraSyncConnector(
        Sink sink, std::unique_ptr<ControlCore::AddIgnoreWatcherListListener> ignoreListener = {});
    // Asks a running run to stop and waits for its thread.
    ~CNimbraSyncConnector() override;
    CNimbraSyncConnector(const CNimbraSyncConnector&) = delete;
    CNimbraSyncConnector& operator=(const CNimbraSyncConnector&) = delete;

    // Whether the keychain holds a cloud access token and user id (a failed read: no).
    static bool HasNimbraAccessToken();

    // The percent of onProgress: 30 to 100.
    static int ProgressPercent(int done, int total);
    // The library bar's state of a change kind (1 added, 2 changed, 3 removed), 0 for none.
    static int FileChangeState(int kind);
    // Network failure codes of initialising and preparing, and of the change steps.
    static bool InSetUpSet(int code);
    static bool InStepSet(int code);
    // What the frame tells the user of a run that failed with the code (the failure class of
    // the failure message): kNoNetwork when the machine reaches no server, kConnectionLost
    // when an answer broke off, kNoAnswerInTime, kServerError for an HTTP error status,
    // kUnreadableAnswer for an answer that is no JSON or too large; 0 (the status bar's word
    // only) for anything else.
    static constexpr int kNoNetwork = 1;
    static constexpr int kConnectionLost = 6;
    static constexpr int kNoAnswerInTime = 7;
    static constexpr int kServerError = 8;
    static constexpr int kUnreadableAnswer = 9;
    static int FailureClassOf(int code);

    // The agent's settings for the next runs (UI thread, while no run is going).
    void SetSettings(const ControlCore::NimbraAgentSettings& settings);
    // The notes open with unsaved changes (UI thread, at each open, save and close).
    void SetOpenChangedNotes(std::set<std::string> paths);

    // Sets the sync state and starts the worker; false while a run goes.
    bool StartSync();
    // Any thread.
    void RequestStop();
    bool IsSyncing() const;
    // Waits for the worker thread of the last run (UI thread).
    void Join();

    // One whole run; the worker's body.
    bool RunSync();
    bool RunSyncSteps(int* code);
    bool ReportNetworkFailure(int code);

    void onFileChanged(int kind, const std::string& path) override;
    void onProgress(int done, int total) override;

    // After a sign-in as the account (UI thread, no run going): the notes of another cloud
    // account that hold changes the cloud does not have (dirty, changed since their last sync,
    // or open with changes) lose their cloud columns and stay as local notes; the other
    // account's unchanged items go. The number of notes kept, or -1 when the rows could not be
    // read or changed.
    int KeepChangedForeignNotes(const std::string& account);

    // UI thread: hands the queued messages to the sink (the wake calls it; tests may too).
    void Deliver();

    ControlCore::NimbraAgent& agent() { return *m_agent; }

private:
    void Post(int message, int wParam, int lParam, QString path = {});
    void CloseHandleOnce();

    Sink m_sink;
    std::unique_ptr<ControlCore::AddIgnoreWatcherListListener> m_ignoreListener;
    int m_handleOpen = 0;  // worker only
    std::unique_ptr<ControlCore::NimbraAgent> m_agent;
    std::unique_ptr<ControlCore::ThreadWake> m_wake;
    std::thread m_thread;

    std::mutex m_queueLock;
    std::vector<SyncMessage> m_queue;

    std::mutex m_openLock;
    std::set<std::string> m_openChanged;
};
