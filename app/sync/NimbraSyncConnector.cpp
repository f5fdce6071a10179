#include "NimbraSyncConnector.h"

#include <algorithm>
#include <utility>

#include "Common/CommonUtil.h"
#include "Common/ThreadName.h"
#include "ControlCore/ControlCoreListeners.h"
#include "DbManager/DbCondition.h"
#include "DbManager/DbManager.h"
#include "FileRecord/FileRecord.h"
#include "SyncRows/SyncRows.h"
#include "ThreadWake/ThreadWake.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";

void Log(const char* text) {
    ORVI_LOG(0, kLogPrefix, "sync\\NimbraSyncConnector %s", text);
}

// Drops the paths: for a connector made without the folder watcher's listener.
class DroppedIgnorePaths : public ControlCore::AddIgnoreWatcherListListener {
public:
    void addSyncIgnorePath(std::string) override {}
    void addIgnorePath(std::string) override {}
};

// The thread procedure of a run.
int SyncThreadProc(CNimbraSyncConnector* connector) {
    SetDebuggerThreadName("SyncThreadProc");
    connector->RunSync();
    return 0;
}

}  // namespace

CNimbraSyncConnector::CNimbraSyncConnector(
    Sink sink, std::unique_ptr<ControlCore::AddIgnoreWatcherListListener> ignoreListener)
    : m_sink(std::move(sink)),
      m_ignoreListener(ignoreListener ? std::move(ignoreListener)
                                      : std::make_unique<DroppedIgnorePaths>()),
      m_agent(std::make_unique<ControlCore::NimbraAgent>()),
      m_wake(std::make_unique<ControlCore::ThreadWake>([this] { Deliver(); })) {
    m_agent->construct(m_ignoreListener.get());
    m_agent->setOnSyncChangeListener(this);
    m_agent->setOpenChangesQuery([this](const std::string& path) {
        std::lock_guard<std::mutex> hold(m_openLock);
        return m_openChanged.count(path) != 0;
    });
}

CNimbraSyncConnector::~CNimbraSyncConnector() {
    if (m_thread.joinable()) {
        if (m_agent->getSyncState()) m_agent->setStopSync(true);
        m_thread.join();
    }
    m_wake.reset();
    m_agent.reset();
    m_ignoreListener.reset();
}

bool CNimbraSyncConnector::HasNimbraAccessToken() {
    std::string token, userId;
    if (!DbManager::getNimbraAuth(token, userId)) return false;
    return !token.empty() && !userId.empty();
}

int CNimbraSyncConnector::ProgressPercent(int done, int total) {
    double t = total;
    if (t == 0) t = 1;
    if (done > t) t = done;
    const double share = t > 0 ? 70.0 * done / t : 0.0;
    return 30 + std::clamp(static_cast<int>(share), 0, 70);
}

int CNimbraSyncConnector::FileChangeState(int kind) {
    switch (kind) {
        case ControlCore::NimbraAgentListener::OnSyncChangeListener::kAdded:
            return 1;
        case ControlCore::NimbraAgentListener::OnSyncChangeListener::kChanged:
            return 2;
        case ControlCore::NimbraAgentListener::OnSyncChangeListener::kRemoved:
            return 3;
        default:
            return 0;
    }
}

bool CNimbraSyncConnector::InSetUpSet(int code) {
    return code == 18 || InStepSet(code);
}

bool CNimbraSyncConnector::InStepSet(int code) {
    switch (code) {
        case 6:
        case 7:
        case 28:
        case 35:
        case 52:
        case 55:
        case 56:
        case 49504:
            return true;
        default:
            return false;
    }
}

void CNimbraSyncConnector::SetSettings(const ControlCore::NimbraAgentSettings& settings) {
    m_agent->setSettings(settings);
}

void CNimbraSyncConnector::SetOpenChangedNotes(std::set<std::string> paths) {
    std::lock_guard<std::mutex> hold(m_openLock);
    m_openChanged = std::move(paths);
}

bool CNimbraSyncConnector::StartSync() {
    if (m_agent->getSyncState()) return false;
    if (m_thread.joinable()) m_thread.join();
    // The account is read here, on the UI thread: the keychain is reached from no worker.
    std::string token, userId;
    DbManager::getNimbraAuth(token, userId);
    m_agent->setAccount(std::move(token), std::move(userId));
    m_agent->setSyncState(true);
    m_thread = std::thread(SyncThreadProc, this);
    return true;
}

void CNimbraSyncConnector::RequestStop() {
    if (m_agent->getSyncState()) m_agent->setStopSync(true);
}

bool CNimbraSyncConnector::IsSyncing() const {
    return m_agent->getSyncState();
}

void CNimbraSyncConnector::Join() {
    if (m_thread.joinable()) m_thread.join();
    Deliver();
}

void CNimbraSyncConnector::Post(int message, int wParam, int lParam, QString path) {
    {
        std::lock_guard<std::mutex> hold(m_queueLock);
        m_queue.push_back({message, wParam, lParam, std::move(path)});
    }
    m_wake->Wake();
}

void CNimbraSyncConnector::Deliver() {
    std::vector<SyncMessage> taken;
    {
        std::lock_guard<std::mutex> hold(m_queueLock);
        taken.swap(m_queue);
    }
    for (const SyncMessage& m : taken) {
        if (m.message == kAccountRefusedMessage) {
            DbManager::clearNimbraAccount();
            Log("NIMBRASYNC - the account's token was refused, the account removed");
            continue;
        }
        if (m_sink) m_sink(m);
    }
}

void CNimbraSyncConnector::CloseHandleOnce() {
    if (m_handleOpen) {
        m_agent->closeHandle();
        m_handleOpen = 0;
    }
}

bool CNimbraSyncConnector::RunSync() {
    Log("NIMBRASYNC - START");
    if (!m_agent->openHandle()) {
        m_agent->setSyncState(false);
        if (!m_agent->isStopSync()) Post(kRunMessage, 4, 0);
        return false;
    }
    m_handleOpen = 1;
    Log("NIMBRASYNC - openHandle()");
    Post(kRunMessage, 0, 0);

    // Initialising clears the stop request of an earlier run; a stop asked meanwhile stays.
    const bool stopBefore = m_agent->isStopSync();
    int code = 0;
    if (!m_agent->initializeInfo(&code)) {
        if (stopBefore) m_agent->setStopSync(true);
        // A refused token cannot succeed at a later run: the account goes (on the UI thread,
        // which holds the keychain), so that the next sign-in or sync asks for the sign-in page
        // instead of failing each time.
        if (code == 401 || code == 403) Post(kAccountRefusedMessage, 0, 0);
        const bool stop = m_agent->isStopSync();
        if (InSetUpSet(code) && !stop) Post(kRunMessage, 4, 1);
        CloseHandleOnce();
        Log("NIMBRASYNC - closeHandle()");
        m_agent->setSyncState(false);
        if (!stop) Post(kRunMessage, 4, 0);
        Log("NIMBRASYNC - END - network_failed");
        return false;
    }
    if (stopBefore) m_agent->setStopSync(true);

    Post(kRunMessage, 1, 0);
    code = 0;
    if (m_agent->prepareToSync(&code)) {
        RunSyncSteps(&code);
    } else if (!m_agent->isStopSync()) {
        Post(kRunMessage, 4, InSetUpSet(code) ? 1 : 0);
    }
    Log("NIMBRASYNC - END - complete");
    CloseHandleOnce();
    m_agent->setSyncState(false);
    Log("NIMBRASYNC - closeHandle()");
    return true;
}

bool CNimbraSyncConnector::ReportNetworkFailure(int code) {
    if (!InStepSet(code) || m_agent->isStopSync()) return false;
    Post(kRunMessage, 4, 1);
    return true;
}

bool CNimbraSyncConnector::RunSyncSteps(int* code) {
    ClearSyncWatcherIgnoreList();
    m_agent->deleteLocalData();

    const auto fatal = [this] {
        m_agent->setSyncState(false);
        CloseHandleOnce();
        Log("NIMBRASYNC - closeHandle()");
        Post(kRunMessage, 5, 0);
        ClearSyncWatcherIgnoreList();
        return false;
    };
    *code = 0;
    if (!m_agent->downSync(code) && ReportNetworkFailure(*code)) return fatal();
    *code = 0;
    if (!m_agent->upSync(code) && ReportNetworkFailure(*code)) return fatal();
    *code = 0;
    if (!m_agent->deleteServerData(code) && ReportNetworkFailure(*code)) return fatal();

    ClearSyncWatcherIgnoreList();
    if (m_agent->isStopSync()) {
        m_agent->setSyncState(false);
        m_agent->setStopSync(false);
        Log("NIMBRASYNC - end CoreFuction by forceStop");
    } else {
        Post(kRunMessage, 2, 1);
        Log("NIMBRASYNC - end CoreFuction");
    }
    return true;
}

int CNimbraSyncConnector::KeepChangedForeignNotes(const std::string& account) {
    constexpr int kNimbraKind = 1;
    DbCondition foreign;
    foreign.where(DbColumn::AccountType, "=", std::string(kNimbraAccountType))
        .where(DbColumn::AccountName, "<>", account);
    // No row read: nothing of another account (or a database failure, when nothing may go).
    std::vector<FileRecord> rows;
    if (!DbManager::getFileList(&foreign, nullptr, rows)) return 0;
    int kept = 0;
    for (const FileRecord& row : rows) {
        if (row.IsFolder || m_agent->isUnchangedSinceSync(row)) continue;
        if (!SyncRows::clearSyncColumns(row.path, kNimbraKind)) return -1;
        ++kept;
    }
    if (!SyncRows::purgeForeignAccountFiles(account, kNimbraKind, false, m_ignoreListener.get()))
        return -1;
    return kept;
}

void CNimbraSyncConnector::onFileChanged(int kind, const std::string& path) {
    const int state = FileChangeState(kind);
    if (state == 0) return;
    Post(kFileChangedMessage, state, 0, QString::fromStdString(path));
}

void CNimbraSyncConnector::onProgress(int done, int total) {
    Post(kProgressMessage, ProgressPercent(done, total), 0);
}
