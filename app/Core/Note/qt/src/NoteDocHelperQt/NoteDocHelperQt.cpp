/*
 * Lets Qt code call the note, page and template-page helpers with QString and QStringList. Text
 * going in is wrapped in a temporary Arg for the length of one call, the helper does the work, and
 * text coming back is turned into a QString by text(). Lists of texts take another way: they are
 * copied through a vector of UTF-8 std::string. Nothing is kept between calls, and results such as
 * false, counts and page pointers are handed on as the helper gave them.
 */
#include "NoteDocHelperQt/NoteDocHelperQt.h"

#include <string>
#include <vector>

#include "SdkText/SdkText.h"
#include "StringConversions/StringConversions.h"
#include "orvi/String.h"

namespace ControlCore::NoteQt {

namespace {

// A QString made into an SDK string for one call; null when it could not be made.
class Arg {
public:
    // The conversion writes into m_string and its result decides what m_arg is built from. A
    // failed conversion therefore reaches the helper as a null argument, not as a half-filled
    // string.
    explicit Arg(const QString& text) : m_ok(cstringToString(text, &m_string)), m_arg(get()) {}
    // Lets an Arg stand directly in a helper's argument list. The reference points into the Arg,
    // so it is good while that temporary lives, which is to the end of the full call expression.
    operator const SdkTextArg&() const { return m_arg; }

private:
    const Orvi::String* get() const { return m_ok ? &m_string : nullptr; }

    // Members are initialised in the order of declaration: the string first, then the flag set by
    // filling it, then the argument that needs both. Reordering these three would make get() read
    // members that are not yet set.
    Orvi::String m_string;
    bool m_ok;
    SdkTextArg m_arg;
};

QString text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

}  // namespace

bool construct(CNoteDocHelper& note, const QString& appDirPath, int width, int height) {
    return note.construct(Arg(appDirPath), width, height);
}

// Differs from the overload above by the orientation, which comes before the width; the number of
// arguments picks between them.
bool construct(CNoteDocHelper& note, const QString& appDirPath, int orientation, int width,
               int height) {
    return note.construct(Arg(appDirPath), orientation, width, height);
}

bool construct(CNoteDocHelper& note, const QString& appDirPath, const QString& filePath,
               const QString& password, int width, int noteMode, bool discardUnsavedData) {
    return note.construct(Arg(appDirPath), Arg(filePath), Arg(password), width, noteMode,
                          discardUnsavedData);
}

bool SetTemplateUri(CNoteDocHelper& note, const QString& uri) {
    return note.SetTemplateUri(Arg(uri));
}

QString GetTemplateUri(CNoteDocHelper& note) {
    return text(note.GetTemplateUri());
}

bool SetAppName(CNoteDocHelper& note, const QString& name) {
    return note.SetAppName(Arg(name));
}

bool SetExtraDataString(CNoteDocHelper& note, const QString& key, const QString& value) {
    return note.SetExtraDataString(Arg(key), Arg(value));
}

bool SetExtraDataInt(CNoteDocHelper& note, const QString& key, int value) {
    return note.SetExtraDataInt(Arg(key), value);
}

// A null list and an empty list stay distinct: null is passed on as a null pointer, an empty list
// as a pointer to an empty vector.
bool SetExtraDataStringArray(CNoteDocHelper& note, const QString& key, const QStringList* values) {
    if (!values) return note.SetExtraDataStringArray(Arg(key), nullptr);
    std::vector<std::string> texts;
    texts.reserve(static_cast<size_t>(values->size()));
    // The values travel as UTF-8 std::string, so they do not go through Arg; just the key does.
    for (const QString& value : *values) texts.push_back(value.toStdString());
    return note.SetExtraDataStringArray(Arg(key), &texts);
}

int GetExtraDataInt(CNoteDocHelper& note, const QString& key) {
    return note.GetExtraDataInt(Arg(key));
}

bool GetExtraDataStringArray(CNoteDocHelper& note, const QString& key, QStringList* values) {
    std::vector<std::string> texts;
    if (!note.GetExtraDataStringArray(Arg(key), values ? &texts : nullptr)) return false;
    // Reached after a successful read, so a failed one leaves the caller's list as it was. Old
    // entries are replaced, not appended to.
    values->clear();
    for (const std::string& t : texts) values->append(text(t));
    return true;
}

int GetExtraDataStringArrayCount(CNoteDocHelper& note, const QString& key) {
    return note.GetExtraDataStringArrayCount(Arg(key));
}

bool RemoveExtraDataStringArray(CNoteDocHelper& note, const QString& key) {
    return note.RemoveExtraDataStringArray(Arg(key));
}

Orvi::PageDoc* InsertTemplatePage(CNoteDocHelper& note, int pageIndex,
                                  const QString& templatePath) {
    return note.InsertTemplatePage(pageIndex, Arg(templatePath));
}

bool RevertToTemplatePage(CNoteDocHelper& note, int pageIndex, const QString& absolutePath) {
    return note.RevertToTemplatePage(pageIndex, Arg(absolutePath));
}

QString GetPageIdByIndex(CNoteDocHelper& note, int pageIndex) {
    return text(note.GetPageIdByIndex(pageIndex));
}

int GetPageIndexById(CNoteDocHelper& note, const QString& pageId) {
    return note.GetPageIndexById(Arg(pageId));
}

QString GetAttachedFile(CNoteDocHelper& note, const QString& name) {
    return text(note.GetAttachedFile(Arg(name)));
}

bool Save(CNoteDocHelper& note, const QString& filePath) {
    return note.Save(Arg(filePath));
}

bool BackupObjectList(CNoteDocHelper& note, const Orvi::ObjectList* objects,
                      const QString& filePath) {
    return note.BackupObjectList(objects, Arg(filePath));
}

const Orvi::ObjectList* RestoreObjectList(CNoteDocHelper& note, const QString& filePath) {
    return note.RestoreObjectList(Arg(filePath));
}

// The type of the extra value picks the overload: this one matches a text value, the next one an
// integer value.
const Orvi::ObjectList* GetObjectList(CPageDocHelper& page, int typeFilter, const QString& extraKey,
                                      const QString& extraValue) {
    return page.GetObjectList(typeFilter, Arg(extraKey), Arg(extraValue));
}

const Orvi::ObjectList* GetObjectList(CPageDocHelper& page, int typeFilter, const QString& extraKey,
                                      int extraValue) {
    return page.GetObjectList(typeFilter, Arg(extraKey), extraValue);
}

bool AddTag(CPageDocHelper& page, const QString& tag) {
    return page.AddTag(Arg(tag));
}

bool RemoveTag(CPageDocHelper& page, const QString& tag) {
    return page.RemoveTag(Arg(tag));
}

// The page count of tags is read first because a negative count is how a helper without a page is
// told apart from a page with no tags.
bool GetTag(CPageDocHelper& page, QStringList& tags, int count) {
    std::vector<std::string> texts;
    const int before = page.GetTagCount();
    const bool result = page.GetTag(texts, count);
    if (before < 0) return result;  // no page: the list stays as it was
    // From here the list mirrors what the helper delivered, even when the result is false. With a
    // count of 0 or more, entries from an earlier call do not survive.
    tags.clear();
    for (const std::string& t : texts) tags.append(text(t));
    return result;
}

bool SetBackgroundImage(CPageDocHelper& page, const QString& imagePath) {
    return page.SetBackgroundImage(Arg(imagePath));
}

QString GetBackgroundImagePath(CPageDocHelper& page) {
    return text(page.GetBackgroundImagePath());
}

bool SetTemplateUri(CPageDocHelper& page, const QString& uri) {
    return page.SetTemplateUri(Arg(uri));
}

QString GetTemplateUri(CPageDocHelper& page) {
    return text(page.GetTemplateUri());
}

QString GetId(CPageDocHelper& page) {
    return text(page.GetId());
}

bool SetExtraDataString(CPageDocHelper& page, const QString& key, const QString& value) {
    return page.SetExtraDataString(Arg(key), Arg(value));
}

QString GetExtraDataString(CPageDocHelper& page, const QString& key) {
    return text(page.GetExtraDataString(Arg(key)));
}

bool RemoveExtraDataString(CPageDocHelper& page, const QString& key) {
    return page.RemoveExtraDataString(Arg(key));
}

void templateObjectInitialize(CTemplatePageInit& init, Orvi::PageDoc* page,
                              const QString& templateText, bool newlyCreatedNote) {
    init.templateObjectInitialize(page, Arg(templateText), newlyCreatedNote);
}

QString getMonthName(CTemplatePageInit& init) {
    return text(init.monthName());
}

QString getWeekdayName(CTemplatePageInit& init) {
    return text(init.weekdayName());
}

}  // namespace ControlCore::NoteQt
