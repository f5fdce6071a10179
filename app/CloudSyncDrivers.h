#pragma once

// The frame's sync drivers over the cloud: the cloud driver is the sync connector, its messages
// go to the frame (1111, 1151) and to the library bar (1358) on the UI thread. The chooser, the
// local-drive notice and the not-set-up question are shown over the frame; the sign-in page is
// the program's (it lives beside the web engine, which this library does not link), installed
// with SetSignInPageRunner. The second sync service is its driver's, over the profile's
// "SecondSync" settings.

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "SyncDrivers.h"

class CEvernoteSyncDB;
class CNimbraSyncConnector;
struct SyncMessage;
class QObject;
class QWidget;

namespace ControlCore {
class AddIgnoreWatcherListListener;
struct NimbraAgentSettings;
}  // namespace ControlCore

class CCloudSyncDrivers : public ISyncDrivers {
public:
    // frame receives the run's messages; libraryBar (may be null, or go) the changed notes. The
    // cloud settings are read from the profile (empty: the program's settings) at each run.
    CCloudSyncDrivers(QObject* frame, QObject* libraryBar, QString profileFile,
                      std::unique_ptr<ControlCore::AddIgnoreWatcherListListener> ignoreListener);
    ~CCloudSyncDrivers() override;
    CCloudSyncDrivers(const CCloudSyncDrivers&) = delete;
    CCloudSyncDrivers& operator=(const CCloudSyncDrivers&) = delete;

    // Runs the sign-in page over the frame with the profile's settings: 1 signed in, 0 not.
    using SignInPageRunner = std::function<int(QWidget* frame, const QString& profileFile)>;
    // The program's sign-in page; without one (or with an empty one) RunSignInPage answers 0.
    static void SetSignInPageRunner(SignInPageRunner runner);

    // The agent's and the cloud client's settings from the profile's "Cloud" group.
    static ControlCore::NimbraAgentSettings ReadCloudSettings(const QString& profileFile);

    bool CloudHasToken() override;
    bool CloudIsSyncing() override;
    void CloudStartSync() override;
    void CloudRequestStop() override;

    bool EvernoteConnect(const QString& user, const QString& credential) override;
    bool EvernoteSignIn(QString& user, QString& credential, bool& staySignedIn) override;
    QString EvernoteUserName() override;
    bool EvernoteIsRunning() override;
    void EvernoteSyncPass() override;
    void EvernoteRequestStop() override;

    // For the cloud: another account's changed notes stay local, its unchanged ones go.
    void RemoveOtherAccountsNotes(int syncType, const QString& account) override;
    void DeleteCloudAccountRows() override;
    void StartLocalRefresh() override;
    // The cloud: its sign-in page's host, else its account host; the second service: its host.
    bool IsOnline(int syncType) override;

    int ChooseSyncServer() override;
    int RunSignInPage() override;
    void ShowLocalFilesOnly() override;
    int RunSyncNotSetUp() override;

    // How many notes the last RemoveOtherAccountsNotes kept as local notes (-1 on a failure).
    int LastKeptNotes() const { return m_lastKept; }
    CNimbraSyncConnector& connector() { return *m_connector; }
    CEvernoteSyncDB& secondDriver() { return *m_second; }
    // The notes open in editors and those of them with unsaved changes, read on the UI thread
    // as a pass of the second service starts.
    using OpenNotesQuery =
        std::function<void(std::set<std::string>& open, std::set<std::string>& changed)>;
    void SetOpenNotesQuery(OpenNotesQuery query) { m_openNotes = std::move(query); }

private:
    void Deliver(const SyncMessage& message);

    QPointer<QObject> m_frame;
    QPointer<QObject> m_libraryBar;
    QString m_profileFile;
    int m_lastKept = 0;
    std::unique_ptr<CNimbraSyncConnector> m_connector;
    std::unique_ptr<CEvernoteSyncDB> m_second;
    QString m_secondUser;
    // The password of this run's sign-in, for passes when no keychain keeps it.
    QString m_secondPassword;
    OpenNotesQuery m_openNotes;
};
