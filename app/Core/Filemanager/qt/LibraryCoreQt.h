#pragma once

// The library core's forms for the program's windows: the same operations taking and giving
// QString, converted to and from the core's UTF-8 text. An empty text converts to an empty
// path, never a missing one.

#include <QString>

#include "FileRecord/FileRecord.h"

namespace FileInfo {
bool isLocked(const QString& path);
bool isLockedNoteFile(const QString& path);
bool isValidNoteFile(const QString& path);
int getNoteOrientation(const QString& path);
bool getNoteAppName(const QString& path, QString& name);
bool isFavorite(const QString& path);
int getCoverImage(QString& coverPath, const QString& path);
bool checkNotePassword(const QString& path, const QString& password);
int getTemplateType(const QString& path);
int getInnerNoteCount(const QString& path);
int getLastModifiedPageIndex(const QString& path);
bool hasVoiceRecord(const QString& path);
bool isFileFromDB(const QString& path);
bool isScribletMemo(const QString& path);
bool hasFixedCover(const QString& path);
bool isNimbraSynced(const QString& path);
QString getFolderPath(const QString& path);
int getPageIndexColor(const QString& path, int32_t pageIndex);
bool getFileRecord(const QString& path, FileRecord& record);
bool isFileInDb(const QString& path);
bool getDeletedFileRecord(const QString& path, DeletedFileRecord& record);
bool isInTrash(const QString& path);
bool isKVXfile(const QString& path);
bool isFile(const QString& path);
}  // namespace FileInfo

int getSubFolderCount(const QString& folder);
int getNoteCount(const QString& folder);
int getNoteCountInTree(const QString& folder, bool withScriblet);
bool hasLockedNotes(const QString& folder);
int getTrashSubFolderCount(const QString& folder);
int getTrashNoteCountInTree(const QString& folder);
bool getNewestNote(const QString& folder, QString& path, bool inTrash);
bool hasFolderTags(const QString& folder);
