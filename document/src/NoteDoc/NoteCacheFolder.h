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

// Copies a cache folder tree into destination, which must not exist yet (or, with
// intoExisting, must be an empty folder), leaving out entries named "history" at any depth,
// every symbolic link, the folder's lock and scratch files of writers at work. A failed copy
// removes the destination.
bool CopyNoteDirectory(const std::string& destination, const std::string& source,
                       bool intoExisting = false);

// The one writer of a writable cache folder. Two holders of one note (two processes, or two
// NoteDocs in one process) never write through one folder at the same time: the second finds it
// held and works in a folder of its own. The lock is an exclusive flock on the folder's ".lock",
// so it ends with its holder, also when the process is killed, and moves with the folder when
// the folder is renamed.
class CacheFolderLock {
public:
    CacheFolderLock() = default;
    ~CacheFolderLock() { Release(); }
    CacheFolderLock(const CacheFolderLock&) = delete;
    CacheFolderLock& operator=(const CacheFolderLock&) = delete;

    // Takes the folder's lock (released first when one is held). False with errno EWOULDBLOCK
    // when another holder has it; any other errno when the folder cannot be locked at all.
    bool Take(const std::string& folder);
    void Release();
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// True when another holder has the folder's lock (a folder without a lock file is free).
bool IsCacheFolderHeld(const std::string& folder);

// The total size of the files under a folder (links not followed), saturated at the largest
// 32-bit value; -1 when a part cannot be measured, 0 for a folder that cannot be listed.
int32_t GetDirectorySize(const std::string& folder);

// Writes "size.data" (the folder's size, 4 bytes little-endian) into a cache folder; the write is
// checked and put in place whole.
bool WriteCacheSize(const std::string& cacheDir);

// Moves a note's cache folder to the folder of its new path (a save under another name). A
// destination that belongs to an open or changed note (state 1 or 2) is kept as
// "<destination>_old" (an older one deleted first) and the files the moved folder lacks are moved
// over from it; any other destination is replaced.
bool MoveToAnotherCacheFolder(const std::string& destination, const std::string& source);

}  // namespace Orvi::Doc
