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

int CNimbraSyncConnector::FailureClassOf(int code) {
    switch (code) {
        case 6:      // the host's name not found
        case 7:      // no connection made
        case 49504:  // the system says the network is down
            return kNoNetwork;
        case 18:  // an answer shorter than it said
        case 35:  // the secure connection failed
        case 52:  // an empty answer
        case 55:  // sending failed
        case 56:  // receiving failed
            return kConnectionLost;
        case 28:
            return kNoAnswerInTime;
        case 23:     // an answer larger than a request takes
        case 63:     // the same, by its announced size
        case 49501:  // an answer that is no JSON the client can read
        case 49503:
            return kUnreadableAnswer;
        default:
            return code >= 400 && code <= 599 ? kServerError : 0;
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
        const int failure = code == 401 || code == 403 ? 0 : FailureClassOf(code);
        if (failure != 0 && !stop) Post(kRunMessage, 4, failure);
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
        Post(kRunMessage, 4, FailureClassOf(code));
    }
    Log("NIMBRASYNC - END - complete");
    CloseHandleOnce();
    m_agent->setSyncState(false);
    Log("NIMBRASYNC - closeHandle()");
    return true;
}

bool CNimbraSyncConnector::ReportNetworkFailure(int code) {
    if (!InStepSet(code) || m_agent->isStopSync()) return false;
    Post(kRunMessage, 4, FailureClassOf(code));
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
    // A step that fails otherwise lets the later steps run (what they carry is not lost), and
    // the run then ends as failed, saying why, instead of as completed.
    int stepFailure = 0;
    const auto step = [&](bool ok) {
        if (ok) return true;
        if (ReportNetworkFailure(*code)) return false;
        if (stepFailure == 0) stepFailure = *code;
        return true;
    };
    *code = 0;
    if (!step(m_agent->downSync(code))) return fatal();
    *code = 0;
    if (!step(m_agent->upSync(code))) return fatal();
    *code = 0;
    if (!step(m_agent->deleteServerData(code))) return fatal();

    ClearSyncWatcherIgnoreList();
    if (m_agent->isStopSync()) {
        m_agent->setSyncState(false);
        m_agent->setStopSync(false);
        Log("NIMBRASYNC - end CoreFuction by forceStop");
    } else if (stepFailure != 0) {
        Log("NIMBRASYNC - end CoreFuction - a step failed");
        m_agent->setSyncState(false);
        Post(kRunMessage, 4, FailureClassOf(stepFailure));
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
