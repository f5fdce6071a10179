#pragma once

// Tags across the library. A tag lives on the pages of a note file (the page's tag list, the
// truth) and in the TagInfo table, one row per tagged page, so that the library lists and counts
// tags without opening notes; a tag created in the tag list before any page carries it is a row
// with the path "CreatedTag". Tags are UTF-8 text compared exactly.
//
// deleteTag and renameTag change the note files first (open writable, change the pages, save,
// close); a note's rows change only after its save succeeded, in one transaction, and the
// table-wide step that follows is one transaction too. A note that cannot be changed (locked for
// renaming, read-only, outside the data folder, corrupt, gone, or its save failed) keeps its file
// and all its rows: the operation then answers false, names it in failedNotes and sets the
// thread's last error.

#include <string>
#include <vector>

namespace ControlCore {
class AddIgnoreWatcherListListener;
}

namespace TagManager {

// Whether a page can carry the tag: non-empty UTF-8 without NUL, of at most the page's longest
// tag (1,024 UTF-16 units).
bool isValidTag(const std::string& tag);

// Adds the created tag; false when it exists already (also when two callers race: exactly one
// row is written) or when the tag cannot be stored.
bool createTag(const std::string& tag);

// Removes the tag from every page of the unlocked live notes carrying it and from the table
// (locked notes keep their files; the table forgets the tag everywhere, created tag included).
// The listener is told of each note's path, the path followed by ".tmp" and its folder before
// the note is saved.
bool deleteTag(const std::string& tag, ControlCore::AddIgnoreWatcherListListener* listener,
               std::vector<std::string>* failedNotes = nullptr);

// Only the table forgets the tag (the pages still carry it until their note is refreshed).
bool deleteTagFromList(const std::string& tag);

// Replaces oldTag by newTag on every page and row carrying it; a created tag of the old name
// becomes one of the new name. The listener is told as for deleteTag.
bool renameTag(const std::string& oldTag, const std::string& newTag,
               ControlCore::AddIgnoreWatcherListListener* listener,
               std::vector<std::string>* failedNotes = nullptr);

// ---- Questions of the tag views ("the library": live notes below the data folder) ----

// Distinct tags on the library's pages plus the created tags; -1 on failure.
int getLibraryTagCount();
// Those tags, A to Z ignoring case; true when there is at least one.
bool getLibraryTagList(std::vector<std::string>& tags);
// The tag rows of the tag on the library's notes; -1 on failure.
int getLibraryTaggedNoteCount(const std::string& tag);
// The sum of getLibraryTaggedNoteCount over getLibraryTagList, in one grouped query; -1 on
// failure.
int getLibraryTagUseCount();
// Distinct tags of the note's unlocked tag rows; -1 on failure.
int getNoteTagCount(const std::string& path);
// Those tags in ascending order; true when there is at least one.
bool getSortedTagList(std::vector<std::string>& tags, const std::string& path);
// A row of the tag on a live note or a created tag exists.
bool isTagUsed(const std::string& tag);
// A row with the tag and the path exists.
bool noteHasTag(const std::string& tag, const std::string& path);

}  // namespace TagManager
