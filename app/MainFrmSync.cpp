// The main frame's sign-in and sync entry points: start-up sign-in, sign-in by sync type, quiet
// sign-out, sync now, the stop with its wait veil and stop thread, the account switch, and the
// auto-sync timer's tick.

#include <QCoreApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSettings>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "ApplicationDoc.h"
#include "ChildFrm.h"
#include "Common/CommonUtil.h"
#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "Common/LoadingAniDlg.h"
#include "Common/NoteOptions.h"
#include "Common/ThreadName.h"
#include "FileManager/DeleteMessage.h"
#include "FileManager/WelcomeDlg.h"
#include "LibraryCoreQt.h"
#include "MainFrm.h"
#include "NoteHelper/NoteHelper.h"
#include "Option/OptionSync.h"
#include "SyncRows/SyncRows.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kSyncLogPrefix = "[APP] ";
constexpr const char* kFirstRunKeyName = "General/IsFirstRun";
constexpr const char* kApplicationTitle = "Kavel";
// The wizard's mode after the welcome.
constexpr int kFirstRunWizardMode = 2;
// The stop thread's pause between polls of the drivers.
constexpr auto kStopPollInterval = std::chrono::milliseconds(5);

QString SyncTr(const char* text) {
    return QCoreApplication::translate("Kavel", text);
}

// The profile settings that hold the first-run flag: the file's, else the user's.
QSettings Profile(const QString& file) {
    return file.isEmpty() ? QSettings() : QSettings(file, QSettings::IniFormat);
}

// Clears the account: no sync, no stored account.
void ForgetAccount(CNoteOptions::Values& v) {
    v.accountId.clear();
    v.staySignedIn = false;
    v.signInStatus = false;
}

}  // namespace

void CMainFrame::SetSyncDrivers(std::unique_ptr<ISyncDrivers> drivers) {
    m_syncDrivers = std::move(drivers);
}

QDialog* CMainFrame::GetStopSyncDialog() const {
    return m_stopSyncDialog.data();
}

int CMainFrame::SignInAtStartup() {
    bool ok = false;
    const int done =
        Profile(m_profileFile).value(QLatin1String(kFirstRunKeyName)).toString().toInt(&ok);
    return SignInAtStartup(!ok || done == 0);
}

int CMainFrame::SignInAtStartup(bool firstRun) {
    ORVI_LOG(1, kSyncLogPrefix, "SignInAtStartup()");
    CNoteOptions* options = NoteOptions();
    if (options == nullptr) return 1;
    CNoteOptions::Values& v = options->m_values;
    v.signInStatus = false;
    // Without drivers there is no service to choose or sign in to: the start-up goes on with
    // no sync, the stored account left as it is.
    if (m_syncDrivers != nullptr) {
        int syncType = v.syncType;
        if (!v.staySignedIn) {
            syncType = m_syncDrivers->ChooseSyncServer();
            if (syncType < 0) return 0;
        }
        SignIn(syncType);
        // The local drive, once chosen, stays chosen (the sign-in forgets the account): the
        // chooser shows again only after a sign-out, as for the services.
        if (syncType == 0 && !v.staySignedIn) {
            v.staySignedIn = true;
            options->Save();
        }
        // Another account's notes go once a service is signed in to. With none (the local
        // drive, or a sign-in that failed, offline say) the synced notes stay for the next
        // sign-in: only a sign-out removes them all.
        if (v.syncType != 0) m_syncDrivers->RemoveOtherAccountsNotes(v.syncType, v.accountId);
        m_syncDrivers->StartLocalRefresh();
        RestartAutoSyncTimer();
    }
    SendToLibraryWindow(UM_LIBRARY_FILES_CHANGED, intptr_t{0}, intptr_t{0});

    if (firstRun) {
        ORVI_LOG(0, kSyncLogPrefix, "SignInAtStartup() first run: the welcome shows");
        int answer = IDCANCEL;
        if (m_welcomeRunner) {
            answer = m_welcomeRunner();
        } else {
            CWelcomeDlg welcome(this);
            answer = welcome.DoModal();
        }
        if (answer == IDOK) {
            RunSelectCover(kFirstRunWizardMode, false);
        }
        // Only an answered welcome makes the first run done.
        m_firstRunDone = true;
        QSettings profile = Profile(m_profileFile);
        profile.setValue(QLatin1String(kFirstRunKeyName), 1);
        profile.sync();
    }
    return 1;
}

int CMainFrame::SignIn(int syncType) {
    ORVI_LOG(1, kSyncLogPrefix, "SignIn() %d", syncType);
    CNoteOptions* options = NoteOptions();
    if (options == nullptr || m_syncDrivers == nullptr) return 0;
    CNoteOptions::Values& v = options->m_values;
    if (v.signInStatus) SignOutQuiet();
    if ((syncType == 1 || syncType == 2) && !m_syncDrivers->IsOnline(syncType)) {
        v.syncType = 0;
        OpenNoticeBox(SyncTr("Network Error"),
                      SyncTr("No network connection. Connect to network and try again."),
                      SyncTr("Failed to set up the sync server."), KavelString(59448));
        v.signInStatus = false;
        v.syncType = 0;
        return 1;
    }
    const QString application = QLatin1String(kApplicationTitle);
    if (syncType == 1) {
        if (v.staySignedIn && m_syncDrivers->CloudHasToken()) {
            setWindowTitle(v.accountId + QStringLiteral(" - ") + application);
            v.signInStatus = true;
            return 1;
        }
        if (m_syncDrivers->RunSignInPage() == 1) {
            if (m_syncDrivers->CloudHasToken()) {
                v.signInStatus = true;
                v.syncType = 1;
                return 1;
            }
            v.syncType = 0;
            m_syncDrivers->ShowLocalFilesOnly();
            ForgetAccount(v);
            options->SetAccountPassword(QString());
            return 0;
        }
        v.syncType = 0;
        if (isVisible()) m_syncDrivers->ShowLocalFilesOnly();
        return 0;
    }
    if (syncType == 2) {
        if (v.staySignedIn &&
            m_syncDrivers->EvernoteConnect(v.accountId, options->GetAccountPassword())) {
            v.signInStatus = true;
            setWindowTitle(
                QStringLiteral("%1 - %2").arg(m_syncDrivers->EvernoteUserName(), application));
            return 1;
        }
        QString user;
        QString credential;
        bool stay = false;
        if (!m_syncDrivers->EvernoteSignIn(user, credential, stay)) {
            v.syncType = 0;
            if (isVisible()) m_syncDrivers->ShowLocalFilesOnly();
            ForgetAccount(v);
            options->SetAccountPassword(QString());
            return 0;
        }
        v.syncType = 2;
        v.signInStatus = true;
        v.accountId = user;
        options->SetAccountPassword(credential);
        v.staySignedIn = stay;
        setWindowTitle(
            QStringLiteral("%1 - %2").arg(m_syncDrivers->EvernoteUserName(), application));
        return 1;
    }
    v.syncType = 0;
    ForgetAccount(v);
    options->SetAccountPassword(QString());
    return 1;
}

int CMainFrame::SignOutQuiet() {
    ORVI_LOG(1, kSyncLogPrefix, "SignOutQuiet()");
    CNoteOptions* options = NoteOptions();
    if (options == nullptr || m_syncDrivers == nullptr) return 0;
    StopSyncWithWait();
    CNoteOptions::Values& v = options->m_values;
    if (v.syncType == 1) m_syncDrivers->DeleteCloudAccountRows();
    v.signInStatus = false;
    v.staySignedIn = false;
    v.syncType = 0;
    options->m_syncRunning = false;
    setWindowTitle(QLatin1String(kApplicationTitle));
    update();
    return 1;
}

int CMainFrame::SyncNow() {
    ORVI_LOG(1, kSyncLogPrefix, "SyncNow()");
    CNoteOptions* options = NoteOptions();
    if (options == nullptr || m_syncDrivers == nullptr) return 0;
    CNoteOptions::Values& v = options->m_values;
    if (!v.signInStatus) {
        const int chosen = m_syncDrivers->RunSyncNotSetUp();
        if (chosen > 0 && SignIn(chosen) == 0) return 0;
    }
    if (!v.signInStatus) return 1;
    if (v.syncType == 2) {
        if (!m_syncDrivers->EvernoteIsRunning()) {
            m_syncDrivers->EvernoteSyncPass();
            options->m_syncRunning = true;
        }
    } else if (v.syncType == 1) {
        if (!m_syncDrivers->CloudIsSyncing()) {
            m_syncDrivers->CloudStartSync();
            options->m_syncRunning = true;
        }
    }
    return 1;
}

int CMainFrame::StopSyncWithWait() {
    CNoteOptions* options = NoteOptions();
    if (m_stopSyncDialog != nullptr || options == nullptr || m_syncDrivers == nullptr ||
        !options->m_values.signInStatus)
        return 0;
    ORVI_LOG(1, kSyncLogPrefix, "StopSyncWithWait()");
    OnSyncNotice(CStatusMachine::kSyncStopped, 0);
    KillTimer(kAutoSyncTimer);
    auto* veil = new CLoadingAniDlg;
    veil->setObjectName(QStringLiteral("StopSyncDialog"));
    veil->m_strText = SyncTr("Sign out from Kavel service.");
    veil->m_strSubText = SyncTr("Stopping synchronisation. Please wait...");
    m_stopSyncDialog = veil;
    const int syncType = options->m_values.syncType;
    ISyncDrivers* drivers = m_syncDrivers.get();
    // The thread only sets the drivers' stop flags, polls them and tells the veil that the sync
    // ended; the UI thread ends the veil and keeps the settings.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    std::thread stopper([drivers, syncType, ended] {
        SetDebuggerThreadName("AccountSyncStopThreadProc");
        if (syncType == 1 && drivers->CloudIsSyncing()) drivers->CloudRequestStop();
        if (syncType == 2 && drivers->EvernoteIsRunning()) drivers->EvernoteRequestStop();
        for (;;) {
            const bool done = syncType == 1   ? !drivers->CloudIsSyncing()
                              : syncType == 2 ? !drivers->EvernoteIsRunning()
                                              : true;
            if (done) break;
            std::this_thread::sleep_for(kStopPollInterval);
        }
        ended->store(true);
    });
    QTimer watch;
    watch.setInterval(kStopPollInterval);
    QObject::connect(&watch, &QTimer::timeout, veil, [veil, ended] {
        if (ended->load()) veil->End(CLoadingAniDlg::kEndMessage);
    });
    watch.start();
    veil->DoModal();
    watch.stop();
    stopper.join();
    delete veil;
    options->m_syncRunning = false;
    if (m_status.State() == CStatusMachine::kSyncStopped) {
        m_status.OnEvent(CStatusMachine::kIdle, 0);
        m_statusText->clear();
    }
    return 1;
}

int CMainFrame::SwitchAccount(int syncType) {
    ORVI_LOG(1, kSyncLogPrefix, "SwitchAccount() %d", syncType);
    CNoteOptions* options = NoteOptions();
    if (options == nullptr || m_syncDrivers == nullptr) return 0;
    ClearWatcherIgnoreList();
    CloseSyncedNotes();
    m_syncDrivers->RemoveOtherAccountsNotes(
        syncType, syncType == 0 ? QString() : options->m_values.accountId);
    ClearWatcherIgnoreList();
    SendToLibraryWindow(UM_LIBRARY_FILES_CHANGED, intptr_t{0}, intptr_t{0});
    return 1;
}

void CMainFrame::CloseSyncedNotes() {
    for (QMdiArea* group : m_tabGroups) {
        for (QMdiSubWindow* sub : group->subWindowList()) {
            auto* child = dynamic_cast<CChildFrame*>(sub);
            CApplicationDoc* document = child != nullptr ? child->GetDocument() : nullptr;
            if (document == nullptr) continue;
            const QString path = document->GetNotePath();
            if (path.isEmpty() || !FileInfo::isNimbraSynced(path)) continue;
            group->setActiveSubWindow(sub);
            if (ControlCore::NoteHelper* note = document->GetNoteHelper())
                note->setNoteChanged(false);
            child->close();
        }
    }
}

bool CMainFrame::ConfirmSignOut(int syncType, const QString& account) {
    return COptionSync::ConfirmSignOut(this, syncType, account.toStdString());
}

void CMainFrame::OnAutoSyncTick() {
    KillTimer(kAutoSyncTimer);
    const CNoteOptions* options = NoteOptions();
    if (options == nullptr || m_syncDrivers == nullptr || !options->m_values.signInStatus) return;
    if (options->m_values.syncType == 2) {
        m_syncDrivers->EvernoteSyncPass();
    } else if (options->m_values.syncType == 1) {
        SyncNow();
    }
}
