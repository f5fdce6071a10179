#pragma once

// The start-up refresh of the library database: the folders and note files under the data
// folder are collected and brought into the rows by the library refresh on a worker thread,
// while the busy veil shows which note is being configured; the notes found unreadable are then
// listed in the database error dialog.

#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "Refresh/Refresh.h"
#include "ThreadWake/ThreadWake.h"

class CLoadingAniDlg;
class QWidget;

namespace ControlCore {
class RefreshQt;
}

// Hands the worker's progress and its end to the UI thread. The worker leaves the latest report
// by value under a lock and wakes the UI thread through a ThreadWake; the UI thread takes the
// report and sets it on the veil. Nothing the worker allocates is read by the UI thread outside
// that lock, and the veil's text is only ever replaced on the UI thread.
class SyncProgressListener : public ControlCore::ProgressUpdateListener {
public:
    SyncProgressListener();
    ~SyncProgressListener() override;
    SyncProgressListener(const SyncProgressListener&) = delete;
    SyncProgressListener& operator=(const SyncProgressListener&) = delete;

    // Worker side.
    void onProgressUpdate(const std::string& path, int32_t done, int32_t total) override;
    void NotifyEnd();

    // UI side: sets the latest report on the veil, if a new one came; true once the worker has
    // told its end.
    bool Deliver();
    // UI side: what runs on the UI thread at a report or the end (nothing when empty); false
    // when the system gave no event counter, and the caller has to wait for the end itself.
    bool SetOnWake(std::function<void()> onWake);

    CLoadingAniDlg* m_pLoadingDlg = nullptr;  // not owned; used on the UI thread only

private:
    void Wake();

    std::mutex m_lock;
    std::string m_path;
    int32_t m_done = 0;
    int32_t m_total = 0;
    bool m_fresh = false;
    bool m_ended = false;
    // Made on the UI thread with the listener.
    ControlCore::ThreadWake m_wake;
};

class CDBSyncManager {
public:
    // How the last refresh ended.
    enum class Outcome { None, Done, FolderUnreadable, RefreshFailed };

    CDBSyncManager();
    virtual ~CDBSyncManager();
    CDBSyncManager(const CDBSyncManager&) = delete;
    CDBSyncManager& operator=(const CDBSyncManager&) = delete;

    // One refresh of the whole data folder; returns once the worker has finished and the error
    // dialog or box, if any, has been closed. Does nothing while a refresh runs. UI thread only.
    void RunRefresh();
    // RunRefresh in its two halves: starting the worker (false when one runs already), then
    // showing the veil until the worker ends and reporting what it found.
    bool StartRefresh();
    void FinishRefresh();

    // Adds every folder and note file under the folder to the refresh's local file list; false
    // when the folder itself cannot be read (nothing is added then).
    bool CollectLocalFiles(const QString& folder);
    // The same into any refresh: each folder before its contents, then the names containing
    // ".kvx", in byte order; no link followed.
    static bool CollectLocalFiles(const QString& folder, ControlCore::Refresh& refresh);

    bool IsRunning() const { return m_bRunning.load() != 0; }
    const QStringList& GetFailedNames() const { return m_failedNames; }
    // The notes left out because their names are no UTF-8 text (shown with replacement
    // characters).
    const QStringList& GetBadNames() const { return m_badNames; }
    Outcome GetOutcome() const { return m_outcome; }
    // The text the error dialog shows for the failed names: control characters replaced and an
    // empty line between two names.
    static QString JoinFailedNames(const QStringList& names);

private:
    static int SyncDBThreadProc(CDBSyncManager* manager);
    // The worker thread's life: it waits for a refresh, runs SyncDBThreadProc, tells that it
    // has returned and waits for the next, until the manager ends it.
    void WorkerLoop();
    // UI thread: hands the worker the refresh set up by StartRefresh (starting the worker at
    // the first one); false when no thread could be started.
    bool PostRefresh();
    // UI thread: waits until SyncDBThreadProc of the last refresh has returned; what it wrote
    // may be read after this.
    void WaitForWorker();
    void ShowResult();

    std::unique_ptr<SyncProgressListener> m_pListener;
    std::atomic<int> m_bRunning{0};
    QString m_strRoot;
    std::unique_ptr<ControlCore::RefreshQt> m_pRefresh;
    QStringList m_failedNames;
    QStringList m_badNames;
    // A row write of the last refresh failed for a full disk.
    bool m_diskFull = false;
    std::unique_ptr<CLoadingAniDlg> m_pLoadingDlg;

    // Started with the first refresh and kept ready for the next one, so that a refresh does
    // not wait for a new thread to be made and scheduled; ended by the destructor.
    std::thread m_worker;
    std::mutex m_workerLock;
    std::condition_variable m_workerWake;
    bool m_refreshPosted = false;  // under m_workerLock: a refresh waits for the worker
    bool m_refreshActive = false;  // under m_workerLock: posted and not yet returned
    bool m_workerQuit = false;     // under m_workerLock
    // UI thread: a started refresh whose veil and result are still to come.
    bool m_finishPending = false;
    // Written by the worker, read by the UI thread after WaitForWorker.
    Outcome m_outcome = Outcome::None;
    uint32_t m_refreshError = 0;
};
