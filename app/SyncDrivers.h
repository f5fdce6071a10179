#pragma once

// The sync side the main frame drives: the cloud driver, the Evernote driver, the local
// database refresh, the library's account clean-up and the sync dialogs. A later part of the
// program gives them; without them every sync operation of the frame answers 0.
//
// The stop thread calls only the three methods marked "any thread"; all others run on the UI
// thread.

#include <QString>

class ISyncDrivers {
public:
    virtual ~ISyncDrivers() = default;

    // ---- Cloud driver ----
    // Whether it holds a user and an access token.
    virtual bool CloudHasToken() = 0;
    // Whether the cloud agent's sync state is set (a sync runs); any thread.
    virtual bool CloudIsSyncing() = 0;
    // Sets the agent's sync state and starts the driver's sync thread.
    virtual void CloudStartSync() = 0;
    // Sets the agent's stop flag; any thread.
    virtual void CloudRequestStop() = 0;

    // ---- Evernote driver ----
    // Connects with the stored user and credential; true when connected.
    virtual bool EvernoteConnect(const QString& user, const QString& credential) = 0;
    // The driver's own sign-in (asks until it connects or the user gives up); on success the
    // user, the credential and the stay-signed-in choice.
    virtual bool EvernoteSignIn(QString& user, QString& credential, bool& staySignedIn) = 0;
    virtual QString EvernoteUserName() = 0;
    // Whether a sync pass runs; any thread.
    virtual bool EvernoteIsRunning() = 0;
    virtual void EvernoteSyncPass() = 0;
    // Stops the sync manager and the sync thread; any thread.
    virtual void EvernoteRequestStop() = 0;

    // ---- Library and refresh ----
    // Removes the synced notes that do not belong to the account of the type (type 0: none is
    // spared).
    virtual void RemoveOtherAccountsNotes(int syncType, const QString& account) = 0;
    virtual void DeleteCloudAccountRows() = 0;
    virtual void StartLocalRefresh() = 0;

    // Whether the service of the sync type (1 the cloud, 2 the second service) can be reached;
    // for other types, whether the machine is online.
    virtual bool IsOnline(int syncType) = 0;

    // ---- Dialogs ----
    // The sync-service chooser: the chosen type, or -1 when cancelled.
    virtual int ChooseSyncServer() = 0;
    // The cloud's sign-in page: 1 OK, 0 cancelled.
    virtual int RunSignInPage() = 0;
    // "You will be allowed to access saved files on your local drive only. ..."
    virtual void ShowLocalFilesOnly() = 0;
    // Sync not set up, then the service chooser: the chosen service (0 local drive only, 1 the
    // cloud account, 2 Evernote), -1 when the user chose none.
    virtual int RunSyncNotSetUp() = 0;
};
