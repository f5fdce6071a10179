#include "Common/NoteOptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QUrl>
#include <algorithm>
#include <limits>

#include "Common/DesktopEntry.h"
#include "Common/StringUtils.h"
#include "LibraryContext/ProgramPaths.h"
#include "OperationJournal/LibraryMove.h"
#include "SecretStore/SecretStore.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";
constexpr const char* kGroup = "Settings";
constexpr const char* kPasswordKey = "AccountPassword";
constexpr const char* kAutostartEntryName = "Kavel30.desktop";

// The longest texts taken from the file: a path, and a list or name.
constexpr int kMaxPathLength = 4096;
constexpr int kMaxTextLength = 4096;
// The most items a `\`-terminated list gives.
constexpr int kMaxListItems = 1024;

// The text of a stored value; false when it is no text (a list, a number written by hand reads
// as text in the file) or longer than the limit.
bool TextOf(const QVariant& value, int maxLength, QString& text) {
    if (!value.isValid()) return false;
    if (value.typeId() == QMetaType::QStringList) {
        // The file format reads an unquoted text with commas as a list.
        text = value.toStringList().join(QStringLiteral(", "));
    } else if (value.canConvert<QString>()) {
        text = value.toString();
    } else {
        return false;
    }
    return text.size() <= maxLength;
}

// An integer in [low, high], else the default.
int IntOf(const QVariant& value, int low, int high, int fallback) {
    QString text;
    if (!TextOf(value, 32, text)) return fallback;
    bool ok = false;
    const qlonglong n = text.trimmed().toLongLong(&ok);
    return ok && n >= low && n <= high ? static_cast<int>(n) : fallback;
}

// Any non-zero number is on.
bool FlagOf(const QVariant& value, bool fallback) {
    QString text;
    if (!TextOf(value, 32, text)) return fallback;
    bool ok = false;
    const qlonglong n = text.trimmed().toLongLong(&ok);
    return ok ? n != 0 : fallback;
}

QString DefaultDataFolder() {
    return QString::fromStdString(ProgramPaths::defaults().dataRoot);
}

CNoteOptions* g_options = nullptr;

}  // namespace

CNoteOptions::CNoteOptions(const QString& settingsFile, const QString& autostartFolder,
                           const QString& defaultDataFolder, std::vector<std::string> ownFolders)
    : m_settings(
          settingsFile.isEmpty()
              ? std::make_unique<QSettings>(QStringLiteral("Velmora"), QStringLiteral("Kavel"))
              : std::make_unique<QSettings>(settingsFile, QSettings::IniFormat)),
      m_autostartFolder(autostartFolder),
      m_defaultDataFolder(defaultDataFolder.isEmpty() ? DefaultDataFolder() : defaultDataFolder),
      m_ownFolders(ownFolders.empty() ? FileOps::programOwnFolders() : std::move(ownFolders)) {
    if (m_autostartFolder.isEmpty()) {
        m_autostartFolder =
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
            QStringLiteral("/autostart");
    }
    Load();
}

CNoteOptions::~CNoteOptions() {
    Save();
}

bool CNoteOptions::IsOwnPlace(const QString& folder) const {
    const std::string path = folder.toStdString();
    if (FileOps::takesInOwnFolder(path, m_ownFolders)) return true;
    const std::string fallback = m_defaultDataFolder.toStdString();
    for (const std::string& own : m_ownFolders)
        if (!FileOps::liesInOwnFolder(fallback, {own}) && FileOps::liesInOwnFolder(path, {own}))
            return true;
    return false;
}

void CNoteOptions::Load() {
    Values v;
    QSettings& s = *m_settings;
    s.beginGroup(QLatin1String(kGroup));
    v.syncType = IntOf(s.value("SyncType"), 0, 2, v.syncType);
    v.autoSyncPeriod = IntOf(s.value("AutoSyncPeriod"), 0, 4, v.autoSyncPeriod);
    v.autoSyncSeconds = IntOf(s.value("AutoSyncSeconds"), 1, 24 * 3600, v.autoSyncSeconds);
    v.insertedImageSize = IntOf(s.value("InsertedImageSize"), 0, 3, v.insertedImageSize);
    v.signInStatus = FlagOf(s.value("SignInStatus"), v.signInStatus);
    v.staySignedIn = FlagOf(s.value("StaySignedIn"), v.staySignedIn);
    v.appAutoStartup = FlagOf(s.value("AppAutoStartup"), v.appAutoStartup);
    v.autoCheckForUpdate = FlagOf(s.value("AutoCheckForUpdate"), v.autoCheckForUpdate);
    v.syncNotification = FlagOf(s.value("SyncNotification"), v.syncNotification);
    v.autoSync = FlagOf(s.value("AutoSync"), v.autoSync);
    QString text;
    if (TextOf(s.value("LocalFolderPath"), kMaxPathLength, text) && !text.isEmpty() &&
        QDir::isAbsolutePath(text))
        v.localFolderPath = QDir::cleanPath(text);
    // A library that would take in the recycle bin, the downloads or the database, or lie inside
    // one of the program's folders, is refused as the options dialog refuses it; the folder that
    // holds the default data folder (the database's) may hold the library too.
    if (!v.localFolderPath.isEmpty() && IsOwnPlace(v.localFolderPath)) {
        ORVI_LOG(0, kLogPrefix,
                 "The stored data folder %s holds or lies in the program's own folders: the "
                 "default data folder is used",
                 v.localFolderPath.toUtf8().constData());
        v.localFolderPath.clear();
    }
    if (TextOf(s.value("AccountID"), kMaxTextLength, text)) v.accountId = text;
    if (TextOf(s.value("DefaultCoverName"), kMaxTextLength, text)) v.defaultCoverName = text;
    v.defaultTemplateIndex =
        IntOf(s.value("DefaultTemplateIndex"), 0, std::numeric_limits<int>::max(), 0);
    if (TextOf(s.value("MyMenu"), kMaxTextLength, text)) v.myMenu = text;
    s.endGroup();
    // No stored data folder: the default one, written at the next save.
    if (v.localFolderPath.isEmpty()) v.localFolderPath = m_defaultDataFolder;
    // A data folder named through a link (a library kept on another disk) is the folder the link
    // resolves to, once, here: the library is walked, watched and listed there, while the file
    // keeps the link. A dangling link stays as it is (a library that cannot be read).
    m_linkedFolder.clear();
    m_resolvedFolder.clear();
    if (!v.localFolderPath.isEmpty() && QFileInfo(v.localFolderPath).isSymLink()) {
        const QString resolved = QFileInfo(v.localFolderPath).canonicalFilePath();
        if (!resolved.isEmpty() && !IsOwnPlace(resolved)) {
            m_linkedFolder = v.localFolderPath;
            m_resolvedFolder = resolved;
            v.localFolderPath = resolved;
        }
    }
    m_values = v;
}

void CNoteOptions::Save() {
    const Values& v = m_values;
    QSettings& s = *m_settings;
    s.beginGroup(QLatin1String(kGroup));
    s.setValue("SyncType", v.syncType);
    s.setValue("AutoSyncPeriod", v.autoSyncPeriod);
    s.setValue("InsertedImageSize", v.insertedImageSize);
    s.setValue("SignInStatus", v.signInStatus ? 1 : 0);
    s.setValue("StaySignedIn", v.staySignedIn ? 1 : 0);
    s.setValue("AppAutoStartup", v.appAutoStartup ? 1 : 0);
    s.setValue("AutoCheckForUpdate", v.autoCheckForUpdate ? 1 : 0);
    s.setValue("SyncNotification", v.syncNotification ? 1 : 0);
    s.setValue("AutoSync", v.autoSync ? 1 : 0);
    s.setValue("LocalFolderPath", !m_linkedFolder.isEmpty() && v.localFolderPath == m_resolvedFolder
                                      ? m_linkedFolder
                                      : v.localFolderPath);
    s.setValue("AccountID", v.accountId);
    s.setValue("DefaultCoverName", v.defaultCoverName);
    s.setValue("DefaultTemplateIndex", v.defaultTemplateIndex);
    s.setValue("MyMenu", v.myMenu);
    s.endGroup();
    s.sync();
    m_saved = s.status() == QSettings::NoError;
    if (!m_saved) ORVI_LOG(0, kLogPrefix, "Settings could not be saved");
    WriteAutostartEntry();
}

QString CNoteOptions::AutostartEntryPath() const {
    return m_autostartFolder + QLatin1Char('/') + QLatin1String(kAutostartEntryName);
}

void CNoteOptions::WriteAutostartEntry() {
    const QString path = AutostartEntryPath();
    if (!m_values.appAutoStartup) {
        QFile::remove(path);
        return;
    }
    const QString program = QCoreApplication::instance()
                                ? QCoreApplication::applicationFilePath()
                                : QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    if (program.isEmpty()) return;
    const QString entry = QStringLiteral(
                              "[Desktop Entry]\n"
                              "Type=Application\n"
                              "Name=Kavel\n"
                              "Exec=%1\n"
                              "Terminal=false\n"
                              "X-GNOME-Autostart-enabled=true\n")
                              .arg(DesktopExecArgument(program));
    // A failure leaves the entry as it was and is not reported.
    WriteFileIfChanged(path, entry.toUtf8());
}

const QString& CNoteOptions::GetDefaultCoverName() {
    QString text;
    m_settings->beginGroup(QLatin1String(kGroup));
    m_values.defaultCoverName =
        TextOf(m_settings->value("DefaultCoverName"), kMaxTextLength, text) ? text : QString();
    m_settings->endGroup();
    return m_values.defaultCoverName;
}

bool CNoteOptions::SetDefaultCoverName(const QString& text) {
    m_values.defaultCoverName = text;
    m_settings->beginGroup(QLatin1String(kGroup));
    m_settings->setValue("DefaultCoverName", text);
    m_settings->endGroup();
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

bool CNoteOptions::SetDefaultTemplateIndex(int index) {
    m_values.defaultTemplateIndex = index;
    m_settings->beginGroup(QLatin1String(kGroup));
    m_settings->setValue("DefaultTemplateIndex", index);
    m_settings->endGroup();
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

void CNoteOptions::LoadDefaultCoverList() {
    m_defaultCoverList = SplitNumberList(GetDefaultCoverName());
}

void CNoteOptions::SetMyMenu(const QString& text, bool useStored) {
    if (!useStored) m_values.myMenu = text;
    m_myMenuList = SplitTextList(m_values.myMenu);
}

QStringList CNoteOptions::SplitTextList(const QString& text) {
    QStringList items;
    qsizetype start = 0;
    while (items.size() < kMaxListItems) {
        const qsizetype end = text.indexOf(u'\\', start);
        if (end <= start) break;  // none left, or an empty item
        items.append(text.mid(start, end - start));
        start = end + 1;
    }
    return items;
}

std::vector<unsigned> CNoteOptions::SplitNumberList(const QString& text) {
    std::vector<unsigned> numbers;
    // An item's leading number; blanks of any kind may lead it, and a negative one reads as 0.
    for (const QString& item : SplitTextList(text))
        numbers.push_back(static_cast<unsigned>(std::max(0, WtoiSaturated(item.trimmed()))));
    return numbers;
}

QString CNoteOptions::GetAccountPassword() {
    std::string secret;
    if (!m_secrets || !m_secrets->read(kPasswordKey, secret)) return QString();
    return QString::fromStdString(secret);
}

bool CNoteOptions::SetAccountPassword(const QString& password) {
    if (!m_secrets) return false;
    if (password.isEmpty()) return m_secrets->remove(kPasswordKey);
    return m_secrets->write(kPasswordKey, password.toStdString());
}

bool CNoteOptions::IsInternetConnected() {
    ORVI_LOG(1, kLogPrefix, "IsInternetConnected()");
    return isNetworkOnline();
}

CNoteOptions* NoteOptions() {
    return g_options;
}

int CreateNoteOptions() {
    if (g_options) return 0;
    g_options = new CNoteOptions();
    return 1;
}

CNoteOptions* ReplaceNoteOptions(CNoteOptions* options) {
    CNoteOptions* previous = g_options;
    g_options = options;
    return previous;
}

void DestroyNoteOptions() {
    delete g_options;
    g_options = nullptr;
}

namespace {

// The longest routing table read; a real one is a few kilobytes.
constexpr qint64 kMaxRouteTable = 1 << 20;
// How long a connect to a service on this machine may take: it answers or refuses at once.
constexpr int kLoopbackConnectMs = 1000;

QByteArray ReadRouteTable(const char* path) {
    QFile file{QString::fromLatin1(path)};
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.read(kMaxRouteTable);
}

}  // namespace

namespace network_check {

bool HasDefaultRoute4(const QByteArray& table) {
    const QList<QByteArray> lines = table.split('\n');
    // The first line names the columns: interface, destination, gateway, flags, ..., mask.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> f = lines[i].simplified().split(' ');
        if (f.size() < 8) continue;
        bool flagsOk = false;
        const uint flags = f[3].toUInt(&flagsOk, 16);
        constexpr uint kRouteUp = 0x1;
        if (f[0] != "lo" && f[1] == "00000000" && f[7] == "00000000" && flagsOk &&
            (flags & kRouteUp) != 0)
            return true;
    }
    return false;
}

bool HasDefaultRoute6(const QByteArray& table) {
    const QByteArray any(32, '0');
    for (const QByteArray& line : table.split('\n')) {
        // destination, prefix length, source, source prefix, next hop, metric, use, refs,
        // flags, interface.
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 10) continue;
        bool flagsOk = false;
        const uint flags = f[8].toUInt(&flagsOk, 16);
        constexpr uint kRouteUp = 0x1;
        // The kernel's "unreachable" default stands on lo.
        if (f[9] != "lo" && f[0] == any && f[1] == "00" && flagsOk && (flags & kRouteUp) != 0)
            return true;
    }
    return false;
}

bool ServiceHostAndPort(const QString& address, int defaultPort, QString& host, int& port) {
    const QString text = address.trimmed();
    if (text.isEmpty()) return false;
    const QUrl url = text.contains(QLatin1String("://"))
                         ? QUrl(text, QUrl::StrictMode)
                         : QUrl(QStringLiteral("https://") + text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return false;
    host = url.host();
    port = url.port(defaultPort);
    return port > 0 && port <= 65535;
}

}  // namespace network_check

bool isNetworkOnline() {
    return network_check::HasDefaultRoute4(ReadRouteTable("/proc/net/route")) ||
           network_check::HasDefaultRoute6(ReadRouteTable("/proc/net/ipv6_route"));
}

namespace {

// The loopback addresses a host names ("localhost", or a loopback literal); none for another.
QList<QHostAddress> LoopbackTargets(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return {QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::LocalHostIPv6)};
    const QHostAddress literal(host);
    if (!literal.isNull() && literal.isLoopback()) return {literal};
    return {};
}

}  // namespace

bool isServiceRoutable(const QString& address) {
    QString host;
    int port = 0;
    constexpr int kAnyPort = 443;
    if (network_check::ServiceHostAndPort(address, kAnyPort, host, port) &&
        !LoopbackTargets(host).isEmpty())
        return true;
    return isNetworkOnline();
}

bool isServiceReachable(const QString& address, int defaultPort) {
    QString host;
    int port = 0;
    if (!network_check::ServiceHostAndPort(address, defaultPort, host, port))
        return isNetworkOnline();
    const QList<QHostAddress> targets = LoopbackTargets(host);
    // A service elsewhere needs a way out of the machine; its own answer comes with the request.
    if (targets.isEmpty()) return isNetworkOnline();
    for (const QHostAddress& target : targets) {
        QTcpSocket socket;
        socket.connectToHost(target, static_cast<quint16>(port));
        if (socket.waitForConnected(kLoopbackConnectMs)) {
            socket.abort();
            return true;
        }
    }
    return false;
}
