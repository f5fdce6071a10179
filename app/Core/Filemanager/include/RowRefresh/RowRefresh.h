#pragma once

// Keeps one note's or folder's Files row in step with the disk: refreshFileRecord adds or
// refreshes the row of one path (with its page, text and tag rows), and the attribute changes
// (lock, unlock, favourite, cover, modification time) change the note file first and rewrite
// the row only once the file took the change. Paths are UTF-8 with "/" separators, compared
// exactly: a row is never taken for a path spelt in another letter case.
//
// Each row change is one transaction: readers and a crash see the rows before it or after it.
// Thumbnails of dropped page rows are removed (inside the thumbnail folder only) once it has
// committed; thumbnails made for rows that are not written are removed again.

#include <atomic>
#include <cstdint>
#include <string>

#include "SyncRows/SyncRows.h"

namespace ControlCore {
class updatePageProgressListener;
}

namespace RowRefresh {

// Results of refreshFileRecord.
constexpr int kSkipped = 0;  // also: stopped, or the item could not be read or written
constexpr int kUnchanged = 5;
constexpr int kInserted = 6;
constexpr int kUpdated = 7;

// Sync kinds of a refresh.
constexpr int kNoSync = 0;
constexpr int kNimbraSync = SyncRows::kNimbra;
constexpr int kEvernoteSync = SyncRows::kEvernote;

using NimbraSyncValues = SyncRows::NimbraSyncValues;

// What the Evernote sync knows of a note.
struct EvernoteSyncValues {
    std::string EvernoteId;  // the account
    std::string EvernoteNoteId;
    std::string localPath;  // not used by the refresh
    std::string EvernoteResourceId;
    int64_t updateTime = 0;  // the server's update time, milliseconds
};

// The sync values of a refresh: the member the sync kind names is read.
struct SyncValues {
    NimbraSyncValues nimbra;
    EvernoteSyncValues evernote;
};

// Adds or refreshes the row of the note file or folder at the path from disk: 6 inserted, 7
// updated, 5 unchanged (the listener hears 100) or left out (a note in the Scriblet folder that
// is not a quick memo), 0 skipped: the Scriblet folder itself, a file that is not a note, a path
// that is neither a note nor a folder, a note that cannot be read, a database failure (with the
// thread's last error), or running cleared before the change committed (nothing written). A note
// locked outside the program loses its page, text and tag rows and gets a fresh row (6).
int refreshFileRecord(const std::string& path, int syncKind = kNoSync,
                      const SyncValues* syncValues = nullptr,
                      const std::atomic<bool>* running = nullptr,
                      ControlCore::updatePageProgressListener* listener = nullptr);

// Locks the note file with the password, then marks its row locked and drops its page, text and
// tag rows (updateLockState). False when the file could not be locked (the rows stay).
bool lockNote(const std::string& path, const std::string& password,
              ControlCore::updatePageProgressListener* listener = nullptr);
// Unlocks the note file; the rows are left to updateLockState.
bool unlockNote(const std::string& path, const std::string& password);
// Brings the rows in line with a note just locked (row locked, no page, text or tag rows) or
// unlocked (page and text rows built, row filled from the note, tag rows rebuilt). A cancel set
// during the unlocked note's captures leaves every row as it was and answers true. False on a
// database failure.
bool updateLockState(const std::string& path, bool locked,
                     ControlCore::updatePageProgressListener* listener = nullptr,
                     const std::atomic<bool>* cancel = nullptr);

// Marks the note file a favourite (or not), then its row; false, and no row change, when the
// file could not be changed.
bool setFavorite(const std::string& path, bool favorite);
// Writes the favourite flag and the file's time into the live row; false without one.
bool updateFavoriteState(const std::string& path, bool favorite);
// Gives the note file the cover picture (password for a locked note; empty for none), then its
// row the cover kind of the picture's name; false, and no row change, when the file refused it.
bool setCoverImage(const std::string& path, const std::string& password,
                   const std::string& coverImagePath);
// Takes the row's time from the disk (the folder's or the file's) with the sync columns derived
// from it; false when there is no live row or it could not be written.
bool updateModifiedTime(const std::string& path);

// Saves the Scriblet quick memo as an ordinary note at notePath (its first page on the white
// quick-memo background when that asset is installed) and adds the note's row. True only when
// the note was saved; the row is refreshed only then.
bool convertScribletMemo(const std::string& memoPath, const std::string& notePath,
                         const std::string& password);

}  // namespace RowRefresh
