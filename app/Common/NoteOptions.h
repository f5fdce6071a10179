#pragma once

// The program's settings: one process-wide object that loads the user's preferences when it is
// made at start-up, holds them for every window, and writes them all back when it is destroyed
// or when the options dialog is confirmed. The values live in the user's settings file
// (QSettings, organisation "Velmora", application "Kavel"), group "Settings"; the account
// credential lives in the secret store, never in the file.
//
// A stored value that is missing, of another type, out of its range or too long reads as its
// default; a relative LocalFolderPath, or one that lies in or holds one of the program's own
// folders (its trash, downloads, caches, the database's folder), reads as the default data folder.
// A LocalFolderPath that is a symbolic link reads as the folder it resolves to (the file keeps
// the link).

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "orvi/Export.h"

class QSettings;
class SecretStore;

class CNoteOptions {
public:
    // The record of the settings, with their defaults.
    struct Values {
        int syncType = 0;        // SyncType: 0 none, 1 the cloud, 2 Evernote
        int autoSyncPeriod = 4;  // AutoSyncPeriod: index into 1, 5, 10, 30, 60 minutes
        // AutoSyncSeconds: the automatic sync's period in seconds (1 to 86400) in place of
        // AutoSyncPeriod's, 0 for none. Only read: the options dialog neither shows nor writes it
        // (a profile set up by hand, as the program's own tests do).
        int autoSyncSeconds = 0;
        int insertedImageSize = 0;   // InsertedImageSize: 0 original, 1 large, 2 medium, 3 small
        bool signInStatus = false;   // SignInStatus
        bool staySignedIn = false;   // StaySignedIn
        bool appAutoStartup = true;  // AppAutoStartup
        bool autoCheckForUpdate = true;  // AutoCheckForUpdate
        bool syncNotification = true;    // SyncNotification
        bool autoSync = true;            // AutoSync
        QString localFolderPath;         // LocalFolderPath: the data folder
        QString accountId;               // AccountID
        QString defaultCoverName;        // DefaultCoverName: "3\7\12\"
        int defaultTemplateIndex = 0;    // DefaultTemplateIndex
        QString myMenu;                  // MyMenu: "4\9\"
    };

    // settingsFile: the settings file (empty: the user's, by organisation and application);
    // autostartFolder: where the auto-start entry goes (empty: "$XDG_CONFIG_HOME/autostart");
    // defaultDataFolder: the data folder when none is stored (empty: the program's default);
    // ownFolders: the program's own folders (empty: the program's, FileOps::programOwnFolders).
    // Loads at once.
    explicit CNoteOptions(const QString& settingsFile = QString(),
                          const QString& autostartFolder = QString(),
                          const QString& defaultDataFolder = QString(),
                          std::vector<std::string> ownFolders = {});
    virtual ~CNoteOptions();  // saves
    CNoteOptions(const CNoteOptions&) = delete;
    CNoteOptions& operator=(const CNoteOptions&) = delete;

    // Writes every value, then adds or removes the auto-start entry.
    void Save();
    // Whether the last Save reached the settings file.
    bool LastSaveSucceeded() const { return m_saved; }

    // Re-reads DefaultCoverName and returns it.
    const QString& GetDefaultCoverName();
    // Stores the text and writes DefaultCoverName at once; false when the settings file
    // refused the write (the object keeps the value).
    bool SetDefaultCoverName(const QString& text);
    // Stores the index and writes DefaultTemplateIndex at once; false as above.
    bool SetDefaultTemplateIndex(int index);
    // Re-reads DefaultCoverName and parses it into the cover list.
    void LoadDefaultCoverList();
    // Rebuilds the my-menu list from the text, or from the stored text when useStored is true;
    // the text is written at the next save.
    void SetMyMenu(const QString& text, bool useStored);

    // The account credential from the secret store ("" when there is none or no store); storing
    // it replaces the stored one (an empty text removes it). False when the store refused.
    QString GetAccountPassword();
    bool SetAccountPassword(const QString& password);
    void SetSecretStore(SecretStore* store) { m_secrets = store; }
    SecretStore* GetSecretStore() const { return m_secrets; }

    // Whether the system reports a network connection; true when the platform cannot tell.
    bool IsInternetConnected();

    // The `\`-terminated list rules: "3\7\12\" gives 3, 7, 12; a last item without its `\`
    // and everything from a `\` at the start on are left out. Numbers that do not read give 0.
    static std::vector<unsigned> SplitNumberList(const QString& text);
    static QStringList SplitTextList(const QString& text);

    // The auto-start entry's path.
    QString AutostartEntryPath() const;

    Values m_values;
    // Run-time only.
    int m_nextCover = 0;
    std::vector<unsigned> m_defaultCoverList;
    QStringList m_myMenuList;
    bool m_syncRunning = false;

private:
    void Load();
    void WriteAutostartEntry();
    // Whether a data folder takes in the program's own folders or lies inside one.
    bool IsOwnPlace(const QString& folder) const;

    std::unique_ptr<QSettings> m_settings;
    QString m_autostartFolder;
    QString m_defaultDataFolder;
    std::vector<std::string> m_ownFolders;
    // The stored data folder when it is a link, and the folder it resolved to at load.
    QString m_linkedFolder;
    QString m_resolvedFolder;
    SecretStore* m_secrets = nullptr;
    bool m_saved = true;
};

// The process-wide settings object (null before CreateNoteOptions or after DestroyNoteOptions).
// (Exported: the program's web-page plug-in uses it from the program.)
ORVI_EXPORT CNoteOptions* NoteOptions();
// Makes the process-wide object (1), or does nothing when it exists (0).
int CreateNoteOptions();
// Saves and destroys the process-wide object.
void DestroyNoteOptions();
// Makes the given object (owned by the caller, or null) the process-wide one and returns the
// previous one, which the caller takes back; tests use it to run windows over their own settings.
CNoteOptions* ReplaceNoteOptions(CNoteOptions* options);

// Whether the machine has a way out: a default route (IPv4 or IPv6) on an interface other than
// loopback.
bool isNetworkOnline();
// Whether the service at the address ("host", "host:port" or a URL; defaultPort when it names
// none) can be reached: on this machine (a loopback host), whether something takes a connection
// at its port; elsewhere, isNetworkOnline(). An empty or unreadable address: isNetworkOnline().
// The probe is one connection, opened and closed at once; the sign-in asks it.
bool isServiceReachable(const QString& address, int defaultPort);
// Whether a request to the service may be tried, with no connection made: a service on this
// machine always, another when isNetworkOnline(). For requests that tell their own failure.
bool isServiceRoutable(const QString& address);

// The readers behind the checks above.
namespace network_check {
// Whether a routing table in the form of /proc/net/route (with its heading line) or
// /proc/net/ipv6_route holds a default route that is up, on an interface other than "lo".
bool HasDefaultRoute4(const QByteArray& table);
bool HasDefaultRoute6(const QByteArray& table);
// The host and port an address names; false when it names no host or a port out of range.
bool ServiceHostAndPort(const QString& address, int defaultPort, QString& host, int& port);
}  // namespace network_check
