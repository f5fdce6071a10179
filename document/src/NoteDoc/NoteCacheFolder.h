#pragma once

#include <cstdint>
#include <string>

namespace Orvi::Doc {

// Where an open note's cache folder comes from. A writable open works in the note's own folder;
// a read-only open works in a folder of its own ("<writable>@<modified time>"), so that a preview
// never disturbs an editor's working copy.

// What the open found, read once before anything is decided.
struct CacheFolderFacts {
    bool readOnly = false;
    bool discardUnsavedData = false;
    bool writableExists = false;
    // The writable folder's "note.note" holds the archive's modified time.
    bool writableMatches = false;
    int cacheState = 0;  // of the writable folder: 0 closed, 1 changed, 2 open or saved, -1
    // Read-only opens: the folder of the final read-only name exists already.
    bool readOnlyExists = false;
};

enum class CacheFolderAction {
    kReuse,              // the folder as it is; only missing entries are extracted
    kKeepChanges,        // the folder as it is, with unsaved changes taken over
    kExtractOver,        // every entry written over the existing folder
    kCopyReadOnlyOrNew,  // a matching read-only folder copied in, else a new folder, full
                         // extraction
    kNewFolder,          // a new folder, full extraction
    kCopyWritable,       // the writable folder copied (without history entries)
};

struct CacheFolderPlan {
    CacheFolderAction action = CacheFolderAction::kReuse;
    // Read-only copy of a writable folder with unsaved changes: its name also carries the
    // writable folder's last-edited time.
    bool nameWithLastEdited = false;
    bool hasRecoveredData = false;
    // A failed extraction removes the folder only when it holds nothing of the user's: a folder
    // with unsaved changes (state 1) is never removed.
    bool removeOnFailedExtraction = false;
};

CacheFolderPlan PlanCacheFolder(const CacheFolderFacts& facts);

// "%x%x" of the high and the low 32 bits of a time.
std::string HexTime(int64_t time);

// The last-edited time of a cache folder: the modification time of its "pageIdInfo.dat" (its
// ".bak" when the list is empty), in microseconds since 1970; 0 on failure.
int64_t GetLastEditedTime(const std::string& cacheDir);

// Copies a cache folder tree into destination, which must not exist yet, leaving out entries
// named "history" at any depth and every symbolic link. A failed copy removes the destination.
bool CopyNoteDirectory(const std::string& destination, const std::string& source);

}  // namespace Orvi::Doc
