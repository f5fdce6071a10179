#include "sync/DBSyncManager.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <system_error>

#include "AppPaths/AppPaths.h"
#include "Common/CommonUtil.h"
#include "Common/KavelDialog.h"
#include "Common/LoadingAniDlg.h"
#include "Common/ThreadName.h"
#include "DbManager/DbManager.h"
#include "Refresh/LibraryWalk.h"
#include "RefreshQt.h"
#include "StringConversions/StringConversions.h"
#include "orvi/Error.h"
#include "orvi/Log.h"
#include "orvi/String.h"
#include "sync/DatabaseError.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";

QWidget* MainWindow() {
    return qobject_cast<QWidget*>(GetMainFrameWindow());
}

// True when the path is a folder whose entries can be listed.
bool IsReadableFolder(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) return false;
    ::closedir(dir);
    return true;
}

// A name as the dialog shows it: every control character (a line break, a tab, C1 controls)
// becomes U+FFFD, so that one name stays one line.
QString Printable(const QString& name) {
    QString shown = name;
    for (QChar& c : shown) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029) c = QChar(0xFFFD);
    }
    return shown;
}

QString DiskFullText() {
    return QCoreApplication::translate("Kavel",
                                       "The disk that holds the library database is full: the "
                                       "rows of these notes could not be written.");
}

QString RefreshErrorText(uint32_t error) {
    switch (error) {
        case Orvi::ErrorCodes::E_FILE_CAN_NOT_OPEN:
        case Orvi::ErrorCodes::E_FILE_NOT_FOUND:
            return QCoreApplication::translate("Kavel", "The library database cannot be opened.");
        case Orvi::ErrorCodes::E_PERMISSION_DENY:
            return QCoreApplication::translate("Kavel", "The library database may not be written.");
        default:
            return QCoreApplication::translate("Kavel",
                                               "The rows of the library could not be read "
                                               "(error %1).")
                .arg(error);
    }
}

}  // namespace

SyncProgressListener::SyncProgressListener() : m_wake(nullptr) {}

SyncProgressListener::~SyncProgressListener() = default;

void SyncProgressListener::Wake() {
    m_wake.Wake();
}

bool SyncProgressListener::SetOnWake(std::function<void()> onWake) {
    m_wake.SetCallback(std::move(onWake));
    return m_wake.isValid();
}

void SyncProgressListener::onProgressUpdate(const std::string& path, int32_t done, int32_t total) {
    bool wake;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        wake = !m_fresh;  // one wake-up for the reports left before the UI thread ran
        m_path = path;
        m_done = done;
        m_total = total;
        m_fresh = true;
    }
    if (wake) Wake();
}

void SyncProgressListener::NotifyEnd() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_ended = true;
    }
    Wake();
}

bool SyncProgressListener::Deliver() {
    std::string path;
    int32_t done = 0, total = 0;
    bool fresh, ended;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        fresh = m_fresh;
        ended = m_ended;
        if (fresh) path.swap(m_path);
        done = m_done;
        total = m_total;
        m_fresh = false;
    }
    if (fresh && m_pLoadingDlg != nullptr) {
        Orvi::String notePath;
        if (cstringToString(QString::fromStdString(path), &notePath))
            m_pLoadingDlg->SetConfigureProgress(&notePath, done, total);
    }
    return ended;
}

CDBSyncManager::CDBSyncManager() = default;

CDBSyncManager::~CDBSyncManager() {
    WaitForWorker();
    if (m_worker.joinable()) {
        {
            std::lock_guard<std::mutex> lock(m_workerLock);
            m_workerQuit = true;
        }
        m_workerWake.notify_all();
        m_worker.join();
    }
    m_pLoadingDlg.reset();
    m_pRefresh.reset();
    m_pListener.reset();
}

void CDBSyncManager::RunRefresh() {
    if (StartRefresh()) FinishRefresh();
}

bool CDBSyncManager::StartRefresh() {
    if (m_bRunning.load() != 0) return false;
    ORVI_LOG(2, kLogPrefix, "RunRefresh()");
    WaitForWorker();
    m_strRoot = QString::fromStdString(getDataFolder());
    // The previous refresh's veil reaches nothing of the new one; it goes after the worker
    // has been handed its work.
    std::unique_ptr<CLoadingAniDlg> previousVeil = std::move(m_pLoadingDlg);
    m_pRefresh.reset();
    m_pListener.reset();
    m_pListener = std::make_unique<SyncProgressListener>();
    m_pRefresh = std::make_unique<ControlCore::RefreshQt>();
    m_pRefresh->init(m_pListener.get());
    m_failedNames.clear();
    m_badNames.clear();
    m_diskFull = false;
    m_outcome = Outcome::None;
    m_refreshError = 0;
    m_bRunning.store(1);
    if (!PostRefresh()) {
        m_bRunning.store(0);
        return false;
    }
    // The veil is the UI thread's alone (the worker's reports reach it through the listener's
    // hand-over on this thread), so it is made while the worker already walks the folder.
    previousVeil.reset();
    m_pLoadingDlg = std::make_unique<CLoadingAniDlg>();
    m_pListener->m_pLoadingDlg = m_pLoadingDlg.get();
    m_finishPending = true;
    return true;
}

bool CDBSyncManager::PostRefresh() {
    {
        std::lock_guard<std::mutex> lock(m_workerLock);
        m_refreshPosted = true;
        m_refreshActive = true;
    }
    if (m_worker.joinable()) {
        m_workerWake.notify_all();
        return true;
    }
    try {
        m_worker = std::thread(&CDBSyncManager::WorkerLoop, this);
        return true;
    } catch (const std::system_error&) {
        ORVI_LOG(0, kLogPrefix, "RunRefresh() no worker thread");
        std::lock_guard<std::mutex> lock(m_workerLock);
        m_refreshPosted = false;
        m_refreshActive = false;
        return false;
    }
}

void CDBSyncManager::WaitForWorker() {
    std::unique_lock<std::mutex> lock(m_workerLock);
    m_workerWake.wait(lock, [this] { return !m_refreshActive; });
}

void CDBSyncManager::WorkerLoop() {
    std::unique_lock<std::mutex> lock(m_workerLock);
    for (;;) {
        m_workerWake.wait(lock, [this] { return m_refreshPosted || m_workerQuit; });
        if (!m_refreshPosted) return;
        m_refreshPosted = false;
        lock.unlock();
        SyncDBThreadProc(this);
        lock.lock();
        m_refreshActive = false;
        m_workerWake.notify_all();
    }
}

void CDBSyncManager::FinishRefresh() {
    if (!m_finishPending) return;
    m_finishPending = false;
    SyncProgressListener* listener = m_pListener.get();
    CLoadingAniDlg* veil = m_pLoadingDlg.get();
    auto deliver = [listener, veil] {
        if (listener->Deliver()) veil->End(CLoadingAniDlg::kEndMessage);
    };
    const bool woken = listener->SetOnWake(deliver);
    // An end that came already is held by the veil's end latch: DoModal returns at once.
    deliver();
    if (!woken) {
        // Without an event counter the end is waited for here, with no veil.
        WaitForWorker();
        deliver();
    }
    veil->DoModal();
    WaitForWorker();
    // The veil stays until the next refresh; nothing reaches it after this one.
    listener->SetOnWake(nullptr);
    ShowResult();
}

void CDBSyncManager::ShowResult() {
    QWidget* owner = MainWindow();
    switch (m_outcome) {
        case Outcome::FolderUnreadable: {
            ORVI_LOG(0, kLogPrefix, "RunRefresh() the library folder cannot be read");
            COneButtonDialog box(owner);
            box.SetTitle(KavelString(2062));
            // A notice: its one button acknowledges it.
            box.m_strButtonText = KavelString(59441);
            box.SetMessage(QCoreApplication::translate(
                               "Kavel",
                               "The library folder cannot be read:\n%1\nThe library is left "
                               "as it was.")
                               .arg(Printable(m_strRoot)));
            box.DoModal();
            return;
        }
        case Outcome::RefreshFailed: {
            ORVI_LOG(0, kLogPrefix, "RunRefresh() the library rows cannot be read (%u)",
                     static_cast<unsigned>(m_refreshError));
            CDatabaseError dialog(owner);
            dialog.m_strMessage = m_diskFull ? DiskFullText() : RefreshErrorText(m_refreshError);
            dialog.DoModal();
            return;
        }
        default:
            break;
    }
    if (!m_badNames.isEmpty()) {
        ORVI_LOG(0, kLogPrefix, "RunRefresh() notes whose names cannot be handled: %d",
                 static_cast<int>(m_badNames.size()));
        COneButtonDialog box(owner);
        box.SetTitle(KavelString(2062));
        box.m_strButtonText = KavelString(59441);
        box.SetMessage(QCoreApplication::translate(
                           "Kavel",
                           "The names of these notes cannot be handled (they are not UTF-8 "
                           "text), so they are not in the library. Rename them to open them:\n%1")
                           .arg(JoinFailedNames(m_badNames)));
        box.DoModal();
    }
    if (m_failedNames.isEmpty()) return;
    ORVI_LOG(0, kLogPrefix, "RunRefresh() notes that could not be read: %d",
             static_cast<int>(m_failedNames.size()));
    CDatabaseError dialog(owner);
    dialog.m_strMessage = JoinFailedNames(m_failedNames);
    // The cause, said once above the names, when it was a full disk.
    if (m_diskFull) {
        ORVI_LOG(0, kLogPrefix, "RunRefresh() the disk under the library database is full");
        dialog.m_strMessage = DiskFullText() + QStringLiteral("\n\n") + dialog.m_strMessage;
    }
    dialog.DoModal();
}

QString CDBSyncManager::JoinFailedNames(const QStringList& names) {
    QString text;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (i > 0) text += QStringLiteral("\n\n");
        text += Printable(names[i]);
    }
    return text;
}

bool CDBSyncManager::CollectLocalFiles(const QString& folder) {
    return m_pRefresh != nullptr && CollectLocalFiles(folder, *m_pRefresh);
}

bool CDBSyncManager::CollectLocalFiles(const QString& folder, ControlCore::Refresh& refresh) {
    return LibraryWalk::walk(folder.toStdString(),
                             [&refresh](const std::string& path) { refresh.addLocalFile(path); });
}

int CDBSyncManager::SyncDBThreadProc(CDBSyncManager* manager) {
    SetDebuggerThreadName("SyncDBThreadProc");
    ControlCore::RefreshQt& refresh = *manager->m_pRefresh;
    const std::string root = manager->m_strRoot.toStdString();
    // A data folder that cannot be read (a drive gone, a folder moved away, also while it was
    // walked) leaves the rows alone: a refresh over what little was found would retire every
    // note the folder holds.
    if (!manager->CollectLocalFiles(manager->m_strRoot) || !IsReadableFolder(root)) {
        manager->m_outcome = Outcome::FolderUnreadable;
    } else if (!refresh.refresh(root)) {
        manager->m_refreshError = Orvi::Error::GetError();
        manager->m_outcome = Outcome::RefreshFailed;
    } else {
        manager->m_outcome = Outcome::Done;
    }
    refresh.removeLocalFileList();
    for (const std::string& name : refresh.failList())
        manager->m_failedNames.append(QString::fromStdString(name));
    manager->m_diskFull = refresh.diskWasFull();
    for (const std::string& name : refresh.badNameList())
        manager->m_badNames.append(QString::fromUtf8(name.data(), qsizetype(name.size())));
    refresh.removeFailList();
    // This thread's connection waits, warm, for the next worker of the library.
    DbManager::releaseThreadConnection();
    // The UI thread ends the veil with 1027 when it is told.
    if (manager->m_pListener) manager->m_pListener->NotifyEnd();
    manager->m_bRunning.store(0);
    return 0;
}
