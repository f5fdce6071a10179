#include "Common/FileDialogFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

QString SettingKey(const QString& kind) {
    return QStringLiteral("FileDialogs/") + kind;
}

bool IsFolder(const QString& path) {
    return !path.isEmpty() && QDir::isAbsolutePath(path) && QFileInfo(path).isDir();
}

}  // namespace

QString FileDialogStartFolder(const QString& kind, const QString& preferred) {
    // The settings file is outside input: only a folder that is there is used.
    const QString stored = QSettings().value(SettingKey(kind)).toString();
    if (IsFolder(stored)) return QDir::cleanPath(stored);
    if (IsFolder(preferred)) return QDir::cleanPath(preferred);
    return QDir::homePath();
}

void RememberFileDialogFolder(const QString& kind, const QString& chosen) {
    if (chosen.isEmpty() || !QDir::isAbsolutePath(chosen)) return;
    const QFileInfo info(chosen);
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    QSettings().setValue(SettingKey(kind), QDir::cleanPath(folder));
}
