#pragma once

// Row maintenance that only the cloud syncs need: recording what the Nimbra server said about a
// note, detaching a note whose cloud copy is gone, listing trashed rows the servers must still
// hear about, and purging the notes of another account after a sign-in. A sync kind is 1 for
// Nimbra and 2 for Evernote. Each change is one transaction; a database failure gives false (or
// 0) and the thread's last error.

#include <string>
#include <utility>
#include <vector>

#include "FileRecord/FileRecord.h"

namespace ControlCore {
class AddIgnoreWatcherListListener;
}

namespace SyncRows {

// No account kept: every synchronised item is another account's.
constexpr int kNoAccount = 0;
constexpr int kNimbra = 1;
constexpr int kEvernote = 2;

// What the Nimbra sync knows of a note.
struct NimbraSyncValues {
    std::string sync1;
    std::string syncpath;
    std::string syncname;
    std::string account_type;
    std::string account_name;
    std::string nimbraPathChecksum;
};

// Writes the values into the live row of the path (syncpath only when given) and clears its
// dirty mark; false when there is no live row.
bool setNimbraSyncInfo(const std::string& path, const NimbraSyncValues& values);
// Empties the kind's cloud columns of the live row.
bool clearSyncColumns(const std::string& path, int kind);
// The server no longer has the note: the row (found by the cloud key when one is given) loses
// the kind's columns when it stays linked with the other cloud or lies in the trash, and is
// deleted otherwise.
bool detachSyncedFile(const std::string& path, int kind, const std::string* cloudKey);
// The steps of the Nimbra agent that change several rows, each in one transaction.
// Sets the syncpath of each (path, syncpath) pair's live row.
bool setSyncPaths(const std::vector<std::pair<std::string, std::string>>& rows);
// detachSyncedFile, and the FileDetail rows of the key go with it.
bool detachSyncedFileWithDetails(const std::string& path, int kind, const std::string& key);
// A note whose cloud copy is gone but which the library keeps: its live row loses its Nimbra
// columns (account type "local"), marked dirty when asked, and the key's FileDetail rows go.
bool detachChangedNote(const std::string& path, const std::string& key, bool markDirty);
// A note removed from the library because the cloud deleted it: its rows (as a completed
// deletion) and the key's FileDetail rows.
bool dropSyncedNote(const std::string& path, const std::string& key);
// A note a cloud deleted goes to the recycle bin, never away for good (a server that says every
// note was deleted leaves them all for the user to restore): the file is renamed into the bin
// under its name, or the first numbered one free ("Plan_1.kvx"), and its rows follow as a
// trashed note's. The path it has in the bin, or "" when it could not be moved (the bin on
// another disk, a failure) and stays where it was. The caller detaches it from its cloud.
std::string moveToRecycleBin(const std::string& path);
// The FileDetail rows of the key become the records given (their synckey is the key).
bool replaceDetailItems(const std::string& key, const std::vector<FileDetailRecord>& records);
// A note or folder the Nimbra sync has just carried, in one transaction: the row is refreshed
// from disk when asked (a file just put in place; refreshResult gets RowRefresh's answer), takes
// the values, the sync record (sync3) and an empty pending key (sync2), the FileDetail rows of
// the old key (when another) go and those of the new key become the records given.
bool recordNimbraTransfer(const std::string& path, const NimbraSyncValues& values,
                          const std::string& record, const std::string& oldKey,
                          const std::vector<FileDetailRecord>& details, bool refresh,
                          int* refreshResult = nullptr);
// Whether any row belongs to the account in the kind's cloud.
bool hasSyncedFiles(int kind, const std::string& account);
// The Nimbra sync record of the file as it is now with the server's time: "size:mtime_ns:server_ms"
// (sync3); empty for a negative time or anything but a regular file.
std::string syncRecordOf(const std::string& path, int64_t serverTime);
// Whether the file is still the one its Nimbra sync record ("size:mtime_ns:server_ms", sync3)
// describes: a regular file of that size and modification time. False for a changed or missing
// file and for a record of any other form.
bool matchesSyncRecord(const std::string& path, const std::string& record);
// The account's live notes in the kind's cloud that hold changes the server does not have (marked
// dirty, or for Nimbra a file no longer as its sync record describes it: a note edited and saved
// since its sync) become local notes: their sync columns are emptied, in one transaction. Their
// count, or -1 when the rows could not be changed.
int detachUnsyncedNotes(int kind, const std::string& account);
// How many such notes there are (-1 for a kind outside the two clouds).
int countUnsyncedNotes(int kind, const std::string& account);
// The trashed rows of the kind's cloud.
int getDeletedSyncedFileCount(int kind);
bool getDeletedSyncedFileList(int kind, std::vector<FileRecord>& list);
// Removes the items that another account of the kind's cloud synchronised (kind kNoAccount:
// every synchronised item, of either cloud, whatever the account): their files and
// folders (inside the data folder or the trash only, folders only when empty, after the rows
// are committed) and their rows. A synchronised folder that still holds other items stays as a
// local folder. The listener hears of each path before it goes; flag is passed along unused.
bool purgeForeignAccountFiles(const std::string& account, int kind, bool flag,
                              ControlCore::AddIgnoreWatcherListListener* listener);

}  // namespace SyncRows
