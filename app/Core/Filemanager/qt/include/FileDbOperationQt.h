#pragma once

// The windows' forms of the file operations, the page thumbnail and the sync queries that have
// one: the same operations taking and giving QString, converted as LibraryCoreQt converts.

#include <QString>

namespace ControlCore {
class AddIgnoreWatcherListListener;
}

namespace FileDbOperation {
int fileCreated(const QString& target);
int fileCopy(const QString& source, const QString& target);
int fileMove(const QString& source, const QString& target);
int fileRenamed(const QString& source, const QString& target);
int fileDeleted(const QString& source, const QString& trashPath);
int fileDeleteComplete(const QString& path);
int folderCreated(const QString& target);
int folderCopy(const QString& source, const QString& target);
int folderMove(const QString& source, const QString& target);
int folderRenamed(const QString& source, const QString& target);
int folderDeleted(const QString& source, const QString& trashPath);
int folderDeleteComplete(const QString& path);
int folderRestored(const QString& trashPath, const QString& target);
int retireFileRecord(const QString& path);
int deleteTrashRecord(const QString& path);
}  // namespace FileDbOperation

namespace NoteRows {
// The stored thumbnail path (empty when the page has no row).
QString makePageThumbnail(const QString& path, int32_t pageIndex, bool noCapture);
}  // namespace NoteRows

namespace SyncRows {
bool hasSyncedFiles(int kind, const QString& account);
bool purgeForeignAccountFiles(const QString& account, int kind, bool flag,
                              ControlCore::AddIgnoreWatcherListListener* listener);
}  // namespace SyncRows
