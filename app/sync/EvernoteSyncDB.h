#pragma once

// Drives the second sync service: the connection test and the sign-in with its dialog on the UI
// thread, and one sync pass at a time on a worker thread ("EvernoteSyncDBByTimeThreadProc").
// A pass first merges every listed server note into the library, then compares every library
// note with the listing: notes changed here go up, new ones are created there, locked ones lose
// their server copy.
//
// The worker holds the sync run lock (one sync of the user's library at a time, whichever the
// service) and never waits on the UI thread: its messages (1111 the pass's stage, 1151 the
// percent, 1358 a note changed) are queued by value under a lock and handed to the sink on the
// UI thread through a ThreadWake. Its temporary files live in a private folder under the cache,
// removed at the end of the pass (a dead pass's by the next).

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "EvernoteSyncManager/EvernoteSyncEngine.h"
#include "sync/NimbraSyncConnector.h"

class QWidget;
struct FileRecord;

namespace ControlCore {
class AddIgnoreWatcherListListener;
class EvernoteSyncManager;
struct EvernoteItem;
class ThreadWake;
}  // namespace ControlCore

class CEvernoteSyncDB {
public:
    static constexpr int kRunMessage = 1111;
    static constexpr int kProgressMessage = 1151;
    static constexpr int kFileChangedMessage = 1358;
    // Prefix of a pass's work folder under the cache.
    static constexpr const char* kWorkFolderPrefix = "SecondSyncRun.";

    using Sink = std::function<void(const SyncMessage&)>;
    // Runs the sign-in dialog: the user's answers, false when cancelled.
    using SignInDialogRunner = std::function<bool(QWidget* parent, bool showError, QString& user,
                                                  QString& password, bool& staySignedIn)>;

    // UI thread. The sink receives the pass's messages on the UI thread, in order; the listener
    // hears of every path the pass writes (a listener that drops them without one).
    explicit CEvernoteSyncDB(
        Sink sink, std::unique_ptr<ControlCore::AddIgnoreWatcherListListener> listener = {});
    // Stops a running pass and waits for it.
    ~CEvernoteSyncDB();
    CEvernoteSyncDB(const CEvernoteSyncDB&) = delete;
    CEvernoteSyncDB& operator=(const CEvernoteSyncDB&) = delete;

    // The service's settings from the profile's "SecondSync" group (empty: the program's).
    static EvernoteSyncSettings ReadSettings(const QString& profileFile);
    // For the next connection test or pass (UI thread, no pass running).
    void SetSettings(const EvernoteSyncSettings& settings);
    // The notes open in an editor and those of them with unsaved changes (UI thread).
    void SetOpenNotes(std::set<std::string> open, std::set<std::string> changed);

    // Connects with the account; true when the service took it. UI thread, no pass running.
    bool EvernoteConnectSync(const QString& user, const QString& password);
    // The sign-in dialog until a connection test succeeds (true, the account's values) or the
    // user cancels (false). Empty fields bring the dialog back with its error line at once.
    bool EvernoteSyncInit(QWidget* parent, QString& user, QString& password, bool& staySignedIn);
    // Tests put an answering runner in place of the dialog; empty: the dialog.
    void SetSignInDialogRunner(SignInDialogRunner runner) { m_dialogRunner = std::move(runner); }
    // The setting of the account page the dialog's link opens.
    void SetAccountPage(QString page) { m_accountPage = std::move(page); }

    // Starts a pass with the account (posts 1111, 0 first); false when one runs or the machine
    // is offline.
    bool EvernoteSyncDBByTime(const QString& user, const QString& password);
    // Any thread.
    bool IsRunning() const { return m_running.load(); }
    // Any thread: the pass stops at its next check; a call blocked in the network fails at once.
    void ForceStop();
    // Waits for the last pass's thread and hands its messages over (UI thread).
    void Join();
    // UI thread: hands the queued messages to the sink (the wake calls it; tests may too).
    void Deliver();

    // Whether the machine is online for a pass; tests replace it (empty: the system's answer).
    void SetOnlineProbe(std::function<bool()> probe) { m_online = std::move(probe); }

private:
    struct Pass;
    void RunPass(std::string user, std::string password);
    bool PassBody(Pass& pass);
    bool DownloadPass(Pass& pass);
    bool CheckSyncedNote(Pass& pass, const FileRecord& row);
    bool UpdateNote(Pass& pass, const FileRecord& row);
    bool UploadNewNote(Pass& pass, const FileRecord& row);
    bool MakePageImages(Pass& pass, const FileRecord& row);
    void RemovePageImages(Pass& pass);
    void FailureReport(Pass& pass);
    void Post(int message, int wParam, int lParam, QString path = {});
    bool Online() const;
    bool IsOpen(const std::string& path);
    bool HasOpenChanges(const std::string& path);

    Sink m_sink;
    std::unique_ptr<ControlCore::AddIgnoreWatcherListListener> m_listener;
    SignInDialogRunner m_dialogRunner;
    QString m_accountPage;
    std::function<bool()> m_online;
    EvernoteSyncSettings m_settings;
    // Shared by the passes and the connection tests; outlives each manager.
    std::shared_ptr<EvernoteSyncConnection> m_connection;
    std::unique_ptr<ControlCore::ThreadWake> m_wake;
    std::thread m_thread;
    std::atomic<bool> m_running{false};

    // The running pass's manager, for ForceStop from another thread.
    std::mutex m_managerLock;
    ControlCore::EvernoteSyncManager* m_manager = nullptr;
    bool m_stopAsked = false;

    std::mutex m_queueLock;
    std::vector<SyncMessage> m_queue;

    std::mutex m_openLock;
    std::set<std::string> m_open;
    std::set<std::string> m_openChanged;
};
