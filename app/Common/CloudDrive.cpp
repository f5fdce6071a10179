#include "Common/CloudDrive.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStringList>
#include <QUrl>
#include <QVariant>

namespace CloudDrive {

Settings ReadSettings(const QSettings& settings) {
    Settings s;
    s.localFolder = settings.value(QStringLiteral("CloudDrive/LocalFolder")).toString();
    s.clientProgram = settings.value(QStringLiteral("CloudDrive/ClientProgram")).toString();
    s.webAddress = settings.value(QStringLiteral("CloudDrive/WebAddress")).toString();
    return s;
}

bool FindFolder(const Settings& settings, QString& folder) {
    if (settings.localFolder.isEmpty() || QDir::isRelativePath(settings.localFolder)) return false;
    const QFileInfo info(settings.localFolder);
    // A link loop or a dangling link has no canonical path.
    const QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty() || !QFileInfo(canonical).isDir()) return false;
    folder = canonical;
    return true;
}

bool IsInstalled(const Settings& settings) {
    if (settings.clientProgram.isEmpty() || QDir::isRelativePath(settings.clientProgram))
        return false;
    const QFileInfo info(settings.clientProgram);
    return info.isFile() && info.isExecutable();
}

bool Start(const Settings& settings) {
    if (!IsInstalled(settings)) return false;
    return QProcess::startDetached(settings.clientProgram, QStringList());
}

bool IsOpenableAddress(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

Action Decide(const Settings& settings, QString& folder) {
    if (FindFolder(settings, folder)) return Action::kUseFolder;
    if (IsInstalled(settings)) return Action::kStartClient;
    return Action::kPrompt;
}

}  // namespace CloudDrive
