#pragma once

// What the status bar's tag strip and the tag dialog share: storing a tag on a page of an open
// note (which marks the note changed and puts "*" on its window title) and forgetting a tag in
// the library's tag list once nothing uses it any more.
//
// A page is named by the note's editor view and the page's index, so that an input that ends
// after the user switched notes still reaches the page it was started for, and nothing when that
// note closed in the meantime.
//
// The library forgets a tag only when no tag row of another note carries it and no page of an
// open note does: the rows of the note being edited are stale until it is saved, its open pages
// are the truth. The tags of the open notes' pages come from a lookup the program installs;
// without one, no open page counts. UI thread only.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class CNoteEditView;

namespace ControlCore {
class NoteHelper;
}
namespace Orvi {
class PageDoc;
}

// One page of an open note.
struct NoteTagTarget {
    QPointer<CNoteEditView> view;
    int pageIndex = -1;

    // The active note's current page; an empty target without an active note.
    static NoteTagTarget Active();
    // The note and the page, when the view is still there, holds an open note and the page
    // exists; false otherwise (both then null).
    bool Resolve(ControlCore::NoteHelper** note, Orvi::PageDoc** page) const;
};

class CNoteTagStore {
public:
    // The tags of every page of every open note, a tag once for each page carrying it.
    using OpenTagsLookup = std::function<QStringList()>;
    // Replaces the lookup; an empty one makes OpenNoteTags answer nothing.
    static void SetOpenTagsLookup(OpenTagsLookup lookup);
    static QStringList OpenNoteTags();

    // The page's tags in its order; empty for a null page.
    static QStringList PageTags(Orvi::PageDoc* page);

    // Whether a page and the library can keep the text as it is: not empty, no NUL, no lone
    // surrogate, at most the page's longest tag.
    static bool IsStorableTag(const QString& tag);

    // Adds the tag to the target's page unless the page carries it already; false when nothing
    // was stored (no note, no page, a tag the page cannot hold, or already there). The log lines
    // are caller followed by the tag, and caller followed by nullText without a note.
    static bool AddTagToNote(const NoteTagTarget& target, const QString& tag, const char* caller,
                             const char* nullText = kNullNoteText);
    // Removes the tag from the target's page; false when the page did not carry it (or there
    // is no page).
    static bool DeleteTagToNote(const NoteTagTarget& target, const QString& tag, const char* caller,
                                const char* nullText = kNullNoteText);
    static constexpr const char* kNullNoteText = "NoteHelper is NULL ! ";

    // After the tag left a page of the note at notePath: takes it out of the library's tag list
    // when no tag row of a note other than notePath carries it (in the data folder) and no page
    // of an open note does. True when it was forgotten. A library that cannot be read keeps it.
    static bool ForgetTagIfUnused(const QString& tag, const QString& notePath);
};
