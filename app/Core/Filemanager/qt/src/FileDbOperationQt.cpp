#include "FileDbOperationQt.h"

#include <string>

#include "FileDbOperation/FileDbOperation.h"
#include "LibraryCoreQt.h"
#include "NoteRows/NoteRows.h"
#include "SyncRows/SyncRows.h"

namespace {

std::string U8(const QString& text) {
    return LibraryCoreQt::toUtf8(text);
}

}  // namespace

namespace FileDbOperation {

int fileCreated(const QString& target) {
    return fileCreated(U8(target));
}
int fileCopy(const QString& source, const QString& target) {
    return fileCopy(U8(source), U8(target));
}
int fileMove(const QString& source, const QString& target) {
    return fileMove(U8(source), U8(target));
}
int fileRenamed(const QString& source, const QString& target) {
    return fileRenamed(U8(source), U8(target));
}
int fileDeleted(const QString& source, const QString& trashPath) {
    return fileDeleted(U8(source), U8(trashPath));
}
int fileDeleteComplete(const QString& path) {
    return fileDeleteComplete(U8(path));
}
int folderCreated(const QString& target) {
    return folderCreated(U8(target));
}
int folderCopy(const QString& source, const QString& target) {
    return folderCopy(U8(source), U8(target));
}
int folderMove(const QString& source, const QString& target) {
    return folderMove(U8(source), U8(target));
}
int folderRenamed(const QString& source, const QString& target) {
    return folderRenamed(U8(source), U8(target));
}
int folderDeleted(const QString& source, const QString& trashPath) {
    return folderDeleted(U8(source), U8(trashPath));
}
int folderDeleteComplete(const QString& path) {
    return folderDeleteComplete(U8(path));
}
int folderRestored(const QString& trashPath, const QString& target) {
    return folderRestored(U8(trashPath), U8(target));
}
int retireFileRecord(const QString& path) {
    return retireFileRecord(U8(path));
}
int deleteTrashRecord(const QString& path) {
    return deleteTrashRecord(U8(path));
}

}  // namespace FileDbOperation

namespace NoteRows {

QString makePageThumbnail(const QString& path, int32_t pageIndex, bool noCapture) {
    std::string thumbnail;
    if (!makePageThumbnail(U8(path), pageIndex, thumbnail, noCapture)) return QString();
    return LibraryCoreQt::fromUtf8(thumbnail);
}

QStringList makePageThumbnails(const QString& path, const std::vector<int32_t>& pageIndices,
                               bool noCapture) {
    QStringList paths;
    for (const std::string& thumbnail : makePageThumbnails(U8(path), pageIndices, noCapture))
        paths.push_back(LibraryCoreQt::fromUtf8(thumbnail));
    return paths;
}

}  // namespace NoteRows

namespace SyncRows {

bool hasSyncedFiles(int kind, const QString& account) {
    return hasSyncedFiles(kind, U8(account));
}

bool purgeForeignAccountFiles(const QString& account, int kind, bool flag,
                              ControlCore::AddIgnoreWatcherListListener* listener) {
    return purgeForeignAccountFiles(U8(account), kind, flag, listener);
}

}  // namespace SyncRows
