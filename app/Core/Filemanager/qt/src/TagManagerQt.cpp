#include "TagManagerQt.h"

#include <string>
#include <vector>

#include "LibraryCoreQt.h"
#include "TagManager/TagManager.h"

namespace {

std::string U8(const QString& text) {
    return LibraryCoreQt::toUtf8(text);
}

QStringList ToList(const std::vector<std::string>& texts) {
    QStringList list;
    list.reserve(static_cast<qsizetype>(texts.size()));
    for (const std::string& text : texts) list.append(LibraryCoreQt::fromUtf8(text));
    return list;
}

}  // namespace

namespace TagManager {

bool createTag(const QString& tag) {
    return createTag(U8(tag));
}

bool deleteTag(const QString& tag, ControlCore::AddIgnoreWatcherListListener* listener,
               QStringList* failedNotes) {
    std::vector<std::string> failed;
    const bool done = deleteTag(U8(tag), listener, &failed);
    if (failedNotes) *failedNotes = ToList(failed);
    return done;
}

bool deleteTagFromList(const QString& tag) {
    return deleteTagFromList(U8(tag));
}

bool renameTag(const QString& oldTag, const QString& newTag,
               ControlCore::AddIgnoreWatcherListListener* listener, QStringList* failedNotes) {
    std::vector<std::string> failed;
    const bool done = renameTag(U8(oldTag), U8(newTag), listener, &failed);
    if (failedNotes) *failedNotes = ToList(failed);
    return done;
}

bool getLibraryTagNames(QStringList& names) {
    std::vector<std::string> tags;
    if (!getLibraryTagList(tags)) return false;
    names = ToList(tags);
    return true;
}

int getLibraryTaggedNoteCount(const QString& tag) {
    return getLibraryTaggedNoteCount(U8(tag));
}

bool getSortedTagList(QStringList& names, const QString& path) {
    std::vector<std::string> tags;
    if (!getSortedTagList(tags, U8(path))) return false;
    names = ToList(tags);
    return true;
}

bool isTagUsed(const QString& tag) {
    return isTagUsed(U8(tag));
}

bool noteHasTag(const QString& tag, const QString& path) {
    return noteHasTag(U8(tag), U8(path));
}

}  // namespace TagManager
