/*
 * Connects tags typed or removed in the user interface with the page, the open notes and the tag
 * library. A NoteTagTarget names a page by view and index and is resolved again at each use, so a
 * target kept while the user types simply fails once its note is gone. Adding and deleting change
 * the open page and mark the note as changed, without saving it. Forgetting a tag in the library
 * is a separate step, to be taken after the deletion.
 */
#include "Note/NoteTagStore.h"

#include <string>
#include <vector>

#include "AppPaths/AppPaths.h"
#include "DbManager/DbManager.h"
#include "FileRecord/FileRecord.h"
#include "Note/NoteActiveNote.h"
#include "Note/NoteEditDocument.h"
#include "Note/NoteEditView.h"
#include "NoteHelper/NoteHelper.h"
#include "PageDocHelper/PageDocHelper.h"
#include "TagManager/TagManager.h"
#include "orvi/Log.h"
#include "orvi/PageDoc.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";

// A function-local static, so the lookup exists from its first use regardless of the order in
// which other statics are initialised.
CNoteTagStore::OpenTagsLookup& Lookup() {
    static CNoteTagStore::OpenTagsLookup lookup;
    return lookup;
}

// The tag as the library and the page keep it; empty when the text does not survive the trip
// (a lone surrogate, a NUL) or is longer than a page can hold.
std::string StorableTag(const QString& tag) {
    const QByteArray utf8 = tag.toUtf8();
    std::string text(utf8.constData(), static_cast<size_t>(utf8.size()));
    if (QString::fromUtf8(utf8) != tag || !TagManager::isValidTag(text)) return {};
    return text;
}

// Exact comparison that respects case: "Work" and "work" are two tags.
bool HasTag(Orvi::PageDoc* page, const QString& tag) {
    return CNoteTagStore::PageTags(page).contains(tag);
}

// The new title of the note's window: its file name with "*".
void MarkChanged(CNoteEditView& view, ControlCore::NoteHelper& note) {
    note.setNoteChanged(true);
    view.GetDocument().SetTitle(note.getCurrentNoteFileName() + QLatin1Char('*'));
}

}  // namespace

// Without an active, constructed note the returned target has no view, and Resolve fails on it.
NoteTagTarget NoteTagTarget::Active() {
    NoteTagTarget target;
    CNoteEditView* view = CNoteActiveNote::GetActiveView();
    ControlCore::NoteHelper* note = view != nullptr ? view->GetDocument().GetNoteHelper() : nullptr;
    if (note == nullptr || !note->isConstructed()) return target;
    target.view = view;
    target.pageIndex = note->getCurrentPageIndex();
    return target;
}

// Both outputs are null unless it returns true. The pointers belong to the note and are meant for
// immediate use; keep the target, not the pointers.
bool NoteTagTarget::Resolve(ControlCore::NoteHelper** note, Orvi::PageDoc** page) const {
    *note = nullptr;
    *page = nullptr;
    if (view.isNull() || pageIndex < 0) return false;
    ControlCore::NoteHelper* helper = view->GetDocument().GetNoteHelper();
    if (helper == nullptr || !helper->isConstructed()) return false;
    // The page count may have shrunk since the target was made: index 4 fails in a note of 4
    // pages.
    if (pageIndex >= helper->getTotalPageCount()) return false;
    Orvi::PageDoc* doc = helper->getPageDoc(pageIndex);
    if (doc == nullptr) return false;
    *note = helper;
    *page = doc;
    return true;
}

// Replaces the previous lookup; an empty function leaves OpenNoteTags with an empty list.
void CNoteTagStore::SetOpenTagsLookup(OpenTagsLookup lookup) {
    Lookup() = std::move(lookup);
}

QStringList CNoteTagStore::OpenNoteTags() {
    const OpenTagsLookup& lookup = Lookup();
    return lookup ? lookup() : QStringList();
}

// A null page, a count out of range and a failed read all give an empty list, just like a page
// without tags.
QStringList CNoteTagStore::PageTags(Orvi::PageDoc* page) {
    QStringList out;
    if (page == nullptr) return out;
    ControlCore::CPageDocHelper helper(page);
    const int count = helper.GetTagCount();
    if (count <= 0 || count > Orvi::PageDoc::kMaxTagCount) return out;
    std::vector<std::string> tags;
    if (!helper.GetTag(tags, count)) return out;
    for (const std::string& tag : tags)
        out << QString::fromUtf8(tag.data(), static_cast<qsizetype>(tag.size()));
    return out;
}

bool CNoteTagStore::IsStorableTag(const QString& tag) {
    return !StorableTag(tag).empty();
}

// True means that the page now has the tag and did not have it before. A duplicate, an unstorable
// text or a lost target returns false and leaves the note unmarked. The caller text serves as the
// prefix of the log lines.
bool CNoteTagStore::AddTagToNote(const NoteTagTarget& target, const QString& tag,
                                 const char* caller, const char* nullText) {
    ORVI_LOG(1, kLogPrefix, "%s%s", caller, tag.toUtf8().constData());
    ControlCore::NoteHelper* note = nullptr;
    Orvi::PageDoc* page = nullptr;
    if (!target.Resolve(&note, &page)) {
        ORVI_LOG(1, kLogPrefix, "%s%s", caller, nullText);
        return false;
    }
    const std::string text = StorableTag(tag);
    if (text.empty() || HasTag(page, tag)) return false;
    ControlCore::CPageDocHelper helper(page);
    if (!helper.AddTag(text)) return false;
    MarkChanged(*target.view, *note);
    return true;
}

bool CNoteTagStore::DeleteTagToNote(const NoteTagTarget& target, const QString& tag,
                                    const char* caller, const char* nullText) {
    ORVI_LOG(1, kLogPrefix, "%s%s", caller, tag.toUtf8().constData());
    ControlCore::NoteHelper* note = nullptr;
    Orvi::PageDoc* page = nullptr;
    if (!target.Resolve(&note, &page)) {
        ORVI_LOG(1, kLogPrefix, "%s%s", caller, nullText);
        return false;
    }
    if (!HasTag(page, tag)) return false;
    const QByteArray utf8 = tag.toUtf8();
    ControlCore::CPageDocHelper helper(page);
    if (!helper.RemoveTag(std::string(utf8.constData(), static_cast<size_t>(utf8.size()))))
        return false;
    // The page is read again after the removal: a tag still listed counts as a failure, and the
    // note is not marked as changed.
    if (HasTag(page, tag)) return false;
    MarkChanged(*target.view, *note);
    return true;
}

// Removes the tag from the library's list if no open note and no other recorded note uses it. A
// failed query counts as use, so the tag is kept in doubt.
bool CNoteTagStore::ForgetTagIfUnused(const QString& tag, const QString& notePath) {
    const QByteArray utf8 = tag.toUtf8();
    const std::string text(utf8.constData(), static_cast<size_t>(utf8.size()));
    if (text.empty()) return false;
    // Open notes are asked first because their unsaved tags need not be in the database yet.
    if (OpenNoteTags().contains(tag)) return false;
    const std::string folder = getDataFolder();
    const int rows = DbManager::getTaggedNoteCount(text, folder);
    if (rows < 0) return false;
    if (rows > 0) {
        std::vector<TagInfoRecord> list;
        if (!DbManager::getTaggedNoteList(list, text, folder)) return false;
        const QByteArray own = notePath.toUtf8();
        const std::string ownPath(own.constData(), static_cast<size_t>(own.size()));
        // The note's own rows are ignored, as they may still show the tag until the note is saved.
        // Two rows with its own path let the tag go, while one row with another path keeps it.
        // With an empty notePath, a row with any real path keeps it.
        for (const TagInfoRecord& row : list) {
            if (row.path != ownPath) return false;
        }
    }
    ORVI_LOG(1, kLogPrefix, "deleteTagFromList(): %s", text.c_str());
    return TagManager::deleteTagFromList(text);
}
