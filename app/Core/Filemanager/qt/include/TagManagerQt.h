#pragma once

// The windows' forms of the tag operations and questions: the same operations taking and giving
// QString, converted as LibraryCoreQt converts.

#include <QString>
#include <QStringList>

namespace ControlCore {
class AddIgnoreWatcherListListener;
}

namespace TagManager {
bool createTag(const QString& tag);
// failedNotes receives the notes that could not be changed.
bool deleteTag(const QString& tag, ControlCore::AddIgnoreWatcherListListener* listener,
               QStringList* failedNotes = nullptr);
bool deleteTagFromList(const QString& tag);
bool renameTag(const QString& oldTag, const QString& newTag,
               ControlCore::AddIgnoreWatcherListListener* listener,
               QStringList* failedNotes = nullptr);
// The library's tags, A to Z ignoring case; true when there is at least one.
bool getLibraryTagNames(QStringList& names);
int getLibraryTaggedNoteCount(const QString& tag);
// The note's distinct tags in ascending order; true when there is at least one.
bool getSortedTagList(QStringList& names, const QString& path);
bool isTagUsed(const QString& tag);
bool noteHasTag(const QString& tag, const QString& path);
}  // namespace TagManager
