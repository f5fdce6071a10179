/*
 * Writes the program's embedded MIME package and launcher entry into the user's data folder, each
 * one just when no system data folder holds it. RegisterFileTypes drives both steps independently,
 * and a new or changed package is followed by a rebuild of the MIME database.
 */
#include "FileTypes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "Common/DesktopEntry.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";
constexpr const char* kMimePackage = "mime/packages/kavel.xml";
constexpr const char* kLauncher = "applications/kavel.desktop";
constexpr int kToolTimeoutMs = 30000;

// A resource that cannot be opened yields an empty array, with no error reported.
QByteArray Resource(const char* name) {
    QFile file(QStringLiteral(":/kavel/%1").arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether a system data folder (not the user's own) holds the file.
bool InstalledInSystem(const QString& relative, const QString& userFolder) {
    for (const QString& folder :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        // The standard locations include the user's own folder. Without this test an earlier copy
        // there would count as a system installation and would not be updated any more.
        if (QDir::cleanPath(folder) == QDir::cleanPath(userFolder)) continue;
        if (QFileInfo::exists(folder + QLatin1Char('/') + relative)) return true;
    }
    return false;
}

}  // namespace

QByteArray MimePackage() {
    return Resource("kavel-mime.xml");
}

QByteArray LauncherEntry(const QString& program) {
    QByteArray entry = Resource("kavel.desktop");
    // The line breaks make the whole line match, not a part of another; without a match the entry
    // stays as it is.
    entry.replace("\nExec=kavel %f\n", "\nExec=" + DesktopExecArgument(program).toUtf8() + " %f\n");
    return entry;
}

bool RegisterFileTypes(const QString& program) {
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty()) return false;
    bool ok = true;

    if (!InstalledInSystem(QLatin1String(kMimePackage), dataHome)) {
        bool changed = false;
        const QString mimeFolder = dataHome + QStringLiteral("/mime");
        if (!WriteFileIfChanged(dataHome + QLatin1Char('/') + QLatin1String(kMimePackage),
                                MimePackage(), &changed)) {
            ok = false;
        } else if (changed || !QFileInfo::exists(mimeFolder + QStringLiteral("/mime.cache"))) {
            // The tool is run directly, without a shell.
            QProcess tool;
            tool.start(QStringLiteral("update-mime-database"), {mimeFolder});
            // Also true when the tool could not be started. That is logged but leaves the result
            // alone, which reports on written files.
            if (!tool.waitForFinished(kToolTimeoutMs) ||
                tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
                ORVI_LOG(0, kLogPrefix, "update-mime-database did not finish");
                tool.kill();
                tool.waitForFinished();
            }
        }
    }

    // Tried even after the package failed; ok keeps the earlier failure.
    if (!InstalledInSystem(QLatin1String(kLauncher), dataHome) &&
        !WriteFileIfChanged(dataHome + QLatin1Char('/') + QLatin1String(kLauncher),
                            LauncherEntry(program)))
        ok = false;
    return ok;
}
