#include "CloudSyncDrivers.h"

#include <kavelPcNetwork/CloudClient.h>

#include <QCoreApplication>
#include <QSettings>
#include <QWidget>
#include <set>
#include <string>
#include <utility>

#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "Common/NoteOptions.h"
#include "Common/WatcherIgnoreListener.h"
#include "ControlCore/ControlCoreListeners.h"
#include "DbManager/DbManager.h"
#include "NimbraAgent/NimbraAgent.h"
#include "Option/OptionSyncChange.h"
#include "SyncRows/SyncRows.h"
#include "orvi/Log.h"
#include "sync/EvernoteSyncDB.h"
#include "sync/NimbraSyncConnector.h"
#include "sync/SelectSyncServer.h"
#include "sync/SyncStatusDialogs.h"

namespace {

// The run's settings; a time-out outside 1 s to a day keeps the agent's default.
int Seconds(const QSettings& profile, const char* key, int fallback) {
    bool ok = false;
    const int value = profile.value(QLatin1String(key)).toInt(&ok);
    return ok && value > 0 && value <= 86400 ? value : fallback;
}

CCloudSyncDrivers::SignInPageRunner& SignInPage() {
    static CCloudSyncDrivers::SignInPageRunner runner;
    return runner;
}

}  // namespace

void CCloudSyncDrivers::SetSignInPageRunner(SignInPageRunner runner) {
    SignInPage() = std::move(runner);
}

CCloudSyncDrivers::CCloudSyncDrivers(
    QObject* frame, QObject* libraryBar, QString profileFile,
    std::unique_ptr<ControlCore::AddIgnoreWatcherListListener> ignoreListener)
    : m_frame(frame),
      m_libraryBar(libraryBar),
      m_profileFile(std::move(profileFile)),
      m_connector(std::make_unique<CNimbraSyncConnector>(
          [this](const SyncMessage& message) { Deliver(message); }, std::move(ignoreListener))),
      m_second(std::make_unique<CEvernoteSyncDB>(
          [this](const SyncMessage& message) { Deliver(message); },
          std::make_unique<CAddIgnoreWatcherListener>())) {}

CCloudSyncDrivers::~CCloudSyncDrivers() {
    // The second driver's pass ends before the connector goes.
    m_second.reset();
}

ControlCore::NimbraAgentSettings CCloudSyncDrivers::ReadCloudSettings(const QString& profileFile) {
    const QSettings profile =
        profileFile.isEmpty() ? QSettings() : QSettings(profileFile, QSettings::IniFormat);
    cloud_client_settings client;
    const QString host = profile.value(QStringLiteral("Cloud/AccountHost")).toString();
    if (!host.isEmpty()) client.account_host = host.toStdString();
    const QString clientId = profile.value(QStringLiteral("Cloud/ClientId")).toString();
    if (!clientId.isEmpty()) client.client_id = clientId.toStdString();
    client.ca_file = profile.value(QStringLiteral("Cloud/CaFile")).toString().toStdString();
    cloud_sync_set_settings(client);

    ControlCore::NimbraAgentSettings settings;
    settings.clientId = client.client_id;
    settings.clientTypeId =
        profile.value(QStringLiteral("Cloud/ClientTypeId")).toString().toStdString();
    settings.connectTimeout = Seconds(profile, "Cloud/ConnectTimeout", settings.connectTimeout);
    settings.requestTimeout = Seconds(profile, "Cloud/RequestTimeout", settings.requestTimeout);
    return settings;
}

void CCloudSyncDrivers::Deliver(const SyncMessage& message) {
    if (message.message == CNimbraSyncConnector::kFileChangedMessage) {
        // The path lives for the whole call.
        SendKavelMessage(m_libraryBar.data(), message.message, message.wParam,
                         reinterpret_cast<intptr_t>(&message.path));
        return;
    }
    SendKavelMessage(m_frame.data(), message.message, message.wParam, message.lParam);
}

bool CCloudSyncDrivers::CloudHasToken() {
    return CNimbraSyncConnector::HasNimbraAccessToken();
}

bool CCloudSyncDrivers::CloudIsSyncing() {
    return m_connector->IsSyncing();
}

void CCloudSyncDrivers::CloudStartSync() {
    if (m_connector->IsSyncing()) return;
    m_connector->SetSettings(ReadCloudSettings(m_profileFile));
    m_connector->StartSync();
}

void CCloudSyncDrivers::CloudRequestStop() {
    m_connector->RequestStop();
}

bool CCloudSyncDrivers::EvernoteConnect(const QString& user, const QString& credential) {
    if (m_second->IsRunning()) return false;
    m_second->SetSettings(CEvernoteSyncDB::ReadSettings(m_profileFile));
    if (!m_second->EvernoteConnectSync(user, credential)) return false;
    m_secondUser = user;
    m_secondPassword = credential;
    return true;
}

bool CCloudSyncDrivers::EvernoteSignIn(QString& user, QString& credential, bool& staySignedIn) {
    if (m_second->IsRunning()) return false;
    m_second->SetSettings(CEvernoteSyncDB::ReadSettings(m_profileFile));
    {
        const QSettings profile =
            m_profileFile.isEmpty() ? QSettings() : QSettings(m_profileFile, QSettings::IniFormat);
        m_second->SetAccountPage(
            profile.value(QStringLiteral("SecondSync/AccountPage")).toString());
    }
    if (!m_second->EvernoteSyncInit(qobject_cast<QWidget*>(m_frame.data()), user, credential,
                                    staySignedIn))
        return false;
    m_secondUser = user;
    m_secondPassword = credential;
    return true;
}

QString CCloudSyncDrivers::EvernoteUserName() {
    return m_secondUser;
}

bool CCloudSyncDrivers::EvernoteIsRunning() {
    return m_second->IsRunning();
}

void CCloudSyncDrivers::EvernoteSyncPass() {
    CNoteOptions* options = NoteOptions();
    if (options == nullptr || m_second->IsRunning()) return;
    if (!isNetworkOnline()) {
        COneButtonDialog box(qobject_cast<QWidget*>(m_frame.data()));
        box.m_strTitle = QCoreApplication::translate("Kavel", "Network Error");
        box.m_strMessage = KavelString(105);
        box.m_strSubMessage =
            QCoreApplication::translate("Kavel", "Failed to set up the sync server.");
        box.m_strButtonText = KavelString(59448);
        box.DoModal();
        return;
    }
    m_second->SetSettings(CEvernoteSyncDB::ReadSettings(m_profileFile));
    std::set<std::string> open;
    std::set<std::string> changed;
    if (m_openNotes) m_openNotes(open, changed);
    m_second->SetOpenNotes(std::move(open), std::move(changed));
    const QString password =
        m_secondPassword.isEmpty() ? options->GetAccountPassword() : m_secondPassword;
    m_second->EvernoteSyncDBByTime(options->m_values.accountId, password);
}

void CCloudSyncDrivers::EvernoteRequestStop() {
    m_second->ForceStop();
}

void CCloudSyncDrivers::RemoveOtherAccountsNotes(int syncType, const QString& account) {
    if (m_connector->IsSyncing() || m_second->IsRunning()) return;
    if (syncType == SyncRows::kNimbra) {
        m_lastKept = m_connector->KeepChangedForeignNotes(account.toStdString());
        return;
    }
    if (syncType != SyncRows::kNoAccount && syncType != SyncRows::kEvernote) return;
    // The second service's notes, or (no account kept) every synced note.
    CAddIgnoreWatcherListener ignore;
    m_lastKept = SyncRows::purgeForeignAccountFiles(
                     syncType == SyncRows::kNoAccount ? std::string() : account.toStdString(),
                     syncType, false, &ignore)
                     ? 0
                     : -1;
}

void CCloudSyncDrivers::DeleteCloudAccountRows() {
    DbManager::clearNimbraAccount();
}

void CCloudSyncDrivers::StartLocalRefresh() {}

bool CCloudSyncDrivers::IsOnline(int syncType) {
    const QSettings profile =
        m_profileFile.isEmpty() ? QSettings() : QSettings(m_profileFile, QSettings::IniFormat);
    QString address;
    if (syncType == 1) {
        address = profile.value(QStringLiteral("Cloud/SignInPage")).toString();
        if (address.isEmpty())
            address = profile.value(QStringLiteral("Cloud/AccountHost")).toString();
    } else if (syncType == 2) {
        address = profile.value(QStringLiteral("SecondSync/Host")).toString();
    }
    constexpr int kHttpsPort = 443;
    return isServiceReachable(address, kHttpsPort);
}

int CCloudSyncDrivers::ChooseSyncServer() {
    ORVI_LOG(0, "[APP] ", "ChooseSyncServer(): the sync service is asked");
    const CNoteOptions* options = NoteOptions();
    CSelectSyncServer chooser(options != nullptr ? options->m_values.syncType : 0,
                              qobject_cast<QWidget*>(m_frame.data()));
    if (chooser.DoModal() != IDOK) return -1;
    return chooser.m_nSelection;
}

int CCloudSyncDrivers::RunSignInPage() {
    const SignInPageRunner& runner = SignInPage();
    if (!runner) return 0;
    return runner(qobject_cast<QWidget*>(m_frame.data()), m_profileFile) == 1 ? 1 : 0;
}

void CCloudSyncDrivers::ShowLocalFilesOnly() {
    CSyncInfoDlg notice(qobject_cast<QWidget*>(m_frame.data()));
    notice.m_strTitle = KavelString(2336);
    notice.m_strText = KavelString(2000);
    notice.DoModal();
}

int CCloudSyncDrivers::RunSyncNotSetUp() {
    QWidget* frame = qobject_cast<QWidget*>(m_frame.data());
    CSyncNoSetDialog question(frame);
    if (question.DoModal() != IDOK) return -1;
    // "Sync settings": the service chooser; its answer is the service to set up.
    COptionSyncChange chooser(frame);
    if (chooser.DoModal() != IDOK) return -1;
    return chooser.m_nResult;
}
