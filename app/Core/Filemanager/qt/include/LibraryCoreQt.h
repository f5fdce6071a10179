#pragma once

// The library core's forms for the program's windows: the same operations taking and giving
// QString, converted to and from the core's UTF-8 text through the SDK's text (liborvi_util), so
// a text ends at its first NUL as it does everywhere in the SDK. An empty text converts to an
// empty path, never a missing one.

#include <QString>
#include <QStringList>
#include <span>
#include <vector>

#include "FileRecord/FileRecord.h"

namespace LibraryCoreQt {
// The conversions the forms use.
std::string toUtf8(const QString& text);
QString fromUtf8(const std::string& text);
// fromUtf8 of a row's path from the texts of its folder (ending in "/") and name, already
// converted, when the path is the two joined: listings of thousands of rows convert each
// folder once. Any other path (or one with a NUL inside) is converted as it stands.
QString fromUtf8Path(const std::string& path, const std::string& folder, const QString& folderText,
                     const std::string& name, const QString& nameText);
}  // namespace LibraryCoreQt

namespace FileInfo {
bool isLocked(const QString& path);
bool isLockedNoteFile(const QString& path);
bool isValidNoteFile(const QString& path);
int getNoteOrientation(const QString& path);
bool getNoteAppName(const QString& path, QString& name);
bool isFavorite(const QString& path);
bool getLockAndFavorite(const QString& path, bool& locked, bool& favorite);
int getCoverImage(QString& coverPath, const QString& path);
int getCoverImageOfRow(QString& coverPath, const QString& path, const FileRecord* row);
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
bool getFileRowColumns(const QString& path, std::span<const int> columns, FileRecord& record);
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

// Folder views.
int getFolderTagCount(const QString& folder);
bool listFolderTagNames(QStringList& names, const QString& folder);  // A to Z ignoring case
int getTaggedNoteCount(const QString& tag, const QString& folder);
bool getTaggedNoteList(std::vector<TagInfoRecord>& list, const QString& tag, const QString& folder);
int getMonthCount(const QString& folder);
bool getFolderMonthList(QStringList& months, const QString& folder);  // newest first
bool getNewestMonth(QString& month, const QString& folder);  // the first of getFolderMonthList
int getPageCountInMonth(const QString& month, const QString& folder);
bool getPageListInMonth(std::vector<PageInfoRecord>& list, const QString& month,
                        const QString& folder);
// The same rows with only path, thumbnailPath and pageIndex read.
bool getPageTilesInMonth(std::vector<PageInfoRecord>& list, const QString& month,
                         const QString& folder);
int getLocationCount(const QString& folder);
