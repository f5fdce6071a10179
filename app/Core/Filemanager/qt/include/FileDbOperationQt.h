#pragma once

// The windows' forms of the file operations, the page thumbnail and the sync queries that have
// one: the same operations taking and giving QString, converted as LibraryCoreQt converts.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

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
// The stored thumbnail paths of the pages in order, the missing ones drawn from one read of the
// note (empty for a page without a row).
QStringList makePageThumbnails(const QString& path, const std::vector<int32_t>& pageIndices,
                               bool noCapture);
}  // namespace NoteRows

namespace SyncRows {
bool hasSyncedFiles(int kind, const QString& account);
bool purgeForeignAccountFiles(const QString& account, int kind, bool flag,
                              ControlCore::AddIgnoreWatcherListListener* listener);
}  // namespace SyncRows
