#pragma once

// The windows' forms of the note and page document wrappers: the same operations taking and
// giving QString and QStringList. Text arguments are made into SDK strings with cstringToString
// (an empty text is an empty string, never a null one; the text ends at its first NUL), text
// results come back as QString (empty when the document gives none).

#include <QString>
#include <QStringList>
#include <cstdint>

#include "NoteDocHelper/NoteDocHelper.h"
#include "PageDocHelper/PageDocHelper.h"
#include "TemplatePageInit/TemplatePageInit.h"

namespace ControlCore::NoteQt {

// ---- Note document
bool construct(CNoteDocHelper& note, const QString& appDirPath, int width, int height);
bool construct(CNoteDocHelper& note, const QString& appDirPath, int orientation, int width,
               int height);
bool construct(CNoteDocHelper& note, const QString& appDirPath, const QString& filePath,
               const QString& password, int width, int noteMode, bool discardUnsavedData);
bool SetTemplateUri(CNoteDocHelper& note, const QString& uri);
QString GetTemplateUri(CNoteDocHelper& note);
bool SetAppName(CNoteDocHelper& note, const QString& name);
bool SetExtraDataString(CNoteDocHelper& note, const QString& key, const QString& value);
bool SetExtraDataInt(CNoteDocHelper& note, const QString& key, int value);
bool SetExtraDataStringArray(CNoteDocHelper& note, const QString& key, const QStringList* values);
int GetExtraDataInt(CNoteDocHelper& note, const QString& key);
bool GetExtraDataStringArray(CNoteDocHelper& note, const QString& key, QStringList* values);
int GetExtraDataStringArrayCount(CNoteDocHelper& note, const QString& key);
bool RemoveExtraDataStringArray(CNoteDocHelper& note, const QString& key);
Orvi::PageDoc* InsertTemplatePage(CNoteDocHelper& note, int pageIndex, const QString& templatePath);
bool RevertToTemplatePage(CNoteDocHelper& note, int pageIndex, const QString& absolutePath);
QString GetPageIdByIndex(CNoteDocHelper& note, int pageIndex);
int GetPageIndexById(CNoteDocHelper& note, const QString& pageId);
QString GetAttachedFile(CNoteDocHelper& note, const QString& name);
bool Save(CNoteDocHelper& note, const QString& filePath);
bool BackupObjectList(CNoteDocHelper& note, const Orvi::ObjectList* objects,
                      const QString& filePath);
const Orvi::ObjectList* RestoreObjectList(CNoteDocHelper& note, const QString& filePath);

// ---- Page document
const Orvi::ObjectList* GetObjectList(CPageDocHelper& page, int typeFilter, const QString& extraKey,
                                      const QString& extraValue);
const Orvi::ObjectList* GetObjectList(CPageDocHelper& page, int typeFilter, const QString& extraKey,
                                      int extraValue);
bool AddTag(CPageDocHelper& page, const QString& tag);
bool RemoveTag(CPageDocHelper& page, const QString& tag);
bool GetTag(CPageDocHelper& page, QStringList& tags, int count);
bool SetBackgroundImage(CPageDocHelper& page, const QString& imagePath);
QString GetBackgroundImagePath(CPageDocHelper& page);
bool SetTemplateUri(CPageDocHelper& page, const QString& uri);
QString GetTemplateUri(CPageDocHelper& page);
QString GetId(CPageDocHelper& page);
bool SetExtraDataString(CPageDocHelper& page, const QString& key, const QString& value);
QString GetExtraDataString(CPageDocHelper& page, const QString& key);
bool RemoveExtraDataString(CPageDocHelper& page, const QString& key);

// ---- Template pages
void templateObjectInitialize(CTemplatePageInit& init, Orvi::PageDoc* page,
                              const QString& templateText, bool newlyCreatedNote);
QString getMonthName(CTemplatePageInit& init);
QString getWeekdayName(CTemplatePageInit& init);

}  // namespace ControlCore::NoteQt
