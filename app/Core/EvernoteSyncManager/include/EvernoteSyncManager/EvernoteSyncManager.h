#pragma once

// Between the second sync service's driver and its engine: hands the listing to the driver as
// items, merges one listed note into the library (a new note comes down, a newer server copy
// replaces the local one, a server deletion removes an unchanged local copy, a trashed note is
// deleted on the server), writes library notes to the service (create, update, remove the server
// copy of a note now locked) and keeps the last error for the driver.
//
// Every file the merge writes, moves or deletes in the library is first handed to the ignore
// listener, so that the folder watcher does not take the sync's own writes for the user's. The
// temporary archives live in the pass's own work folder (setWorkFolder). A newer server copy is
// fetched, checked and written beside its place before one rename puts it there: a failure at
// any step leaves the local note as it was.
//
// The driver calls one manager from one thread at a time; ForceStop may come from any thread.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EvernoteSyncManager/EvernoteSyncEngine.h"
#include "FileRecord/FileRecord.h"

namespace ControlCore {

class AddIgnoreWatcherListListener;

// One listed note of the service as the driver sees it.
struct EvernoteItem {
    std::string account;  // the user name the listing was made for
    std::string noteGuid;
    std::string path;          // the archive's file name as listed; the merge's local path
    std::string resourceGuid;  // the note's archive resource
    std::string bodyHash;      // the archive's MD5 as the service gave it
    int64_t updated = 0;       // server update time, tenths of a second
    int64_t deleted = 0;       // server deletion time, tenths of a second; 0: not deleted
};

class EvernoteSyncManager {
public:
    // Results of saveKavelNote.
    enum SaveResult : int {
        kSaveFailed = 0,
        kSaveNew = 1,
        kSaveReplaced = 2,
        kSaveUpToDate = 3,
        kSaveDeletedOnServer = 4,
        kSaveDeleteFailed = 5,
        kSaveRemovedLocal = 6,
        kSaveGoneBoth = 7,
        kSaveStopped = 8,
    };
    // errorCode of an archive that could not be written to the work folder.
    static constexpr int kSaveFailCode = 900;
    // Temporary archives, in the work folder.
    static constexpr const char* kUploadTemp = "Evernote_upload_temp.kvx";
    static constexpr const char* kDownloadTemp = "Evernote_down_temp.kvx";
    // Whether the note at a path is open in an editor with unsaved changes.
    using OpenChangesQuery = std::function<bool(const std::string& path)>;

    EvernoteSyncManager();
    virtual ~EvernoteSyncManager();
    EvernoteSyncManager(const EvernoteSyncManager&) = delete;
    EvernoteSyncManager& operator=(const EvernoteSyncManager&) = delete;

    // Makes the engine over the shared connection and keeps the listener (not owned); false
    // without a connection.
    bool createEngine(AddIgnoreWatcherListListener* listener,
                      std::shared_ptr<EvernoteSyncConnection> connection);
    // The pass's private folder for the temporary archives.
    void setWorkFolder(std::string folder) { m_workFolder = std::move(folder); }
    void setOpenChangesQuery(OpenChangesQuery query) { m_openChanges = std::move(query); }

    bool connectEverNote(const std::string& userName, const std::string& password);
    bool fullSyncEverNote();
    int getTotalCount() const;
    // Appends one item per listed note, in listing order.
    void getAllitem(const std::string& account,
                    std::vector<std::unique_ptr<EvernoteItem>>& items) const;

    // Merges the listed note of the index (the item's place in the listing) into the library
    // below the data root; changedPaths (emptied by the caller) receives the replaced note's old
    // path first, then the folders made. One of SaveResult.
    int saveKavelNote(size_t index, const std::string& dataRoot, EvernoteItem& item,
                      std::vector<std::string>& changedPaths);
    // Creates a new note on the service from a library note and its page images.
    bool upLoadKavelNote(const FileRecord& record, const std::vector<std::string>& pageImages);
    // For a note now locked: deletes its server copy and clears its columns.
    bool upLoadKavelNote(const FileRecord& record);
    // Replaces the server copy of a synced note.
    bool upDateKavelNote(const FileRecord& record, const std::vector<std::string>& pageImages);
    // 4 deleted on the service and detached here, 5 failed.
    int deleteOnServer(const EvernoteItem& item, const FileRecord& record);

    // Copies the engine's last error.
    void SetError();
    // Any thread: every long step stops at its next check, a blocked call fails at once.
    void ForceStop();
    bool isStopped() const { return m_forceStop.load(); }
    // Breaks the shared connection's calls; the next sign-in builds it anew.
    static void closeConnections(EvernoteSyncConnection* connection);

    // A library row changed here since its last sync: the database layer's mark (the resource
    // id emptied while the note id stays), or open with unsaved changes.
    bool isChangedLocally(const FileRecord& row) const;

    // The value text (JSON, quoted) of a path or folder below the data root in the service's
    // form: "KavelData/" and the relative path, each "/" written "\/".
    static std::string serverPathText(const std::string& path, const std::string& dataRoot);
    // Reads the note's place from its application data: the relative path of the note below
    // the data root (clean, ending in ".kvx"). False for anything else.
    static bool readLibraryPlace(const std::string& appData, std::string& relativePath);
    // The local file name of a listed archive name: quotes removed, never a path.
    static std::string listedFileName(const std::string& listedName, const std::string& guid);

    EvernoteSyncEngine* engine() { return m_engine.get(); }

    int errorCode = -1;
    std::string errorText;
    int errorKind = 0;

private:
    void fillMetadata(const FileRecord& record);
    bool copyToUploadTemp(const FileRecord& record, std::string& temp);
    bool writeRow(const FileRecord& record);
    void tellListener(const std::string& path);
    bool removeLocalNote(const FileRecord& row);
    int downloadNote(EvernoteItem& item, std::vector<std::string>& changedPaths,
                     const FileRecord* replaced, const std::string& archive,
                     const std::string& dataRoot, bool replacement);
    bool linkCreatedNote(EvernoteItem& item, const std::string& target, bool placeKnown);
    void failWith(int code, std::string text, int kind);

    AddIgnoreWatcherListListener* m_listener = nullptr;
    std::unique_ptr<EvernoteSyncEngine> m_engine;
    std::string m_workFolder;
    OpenChangesQuery m_openChanges;
    std::atomic<bool> m_forceStop{false};
};

}  // namespace ControlCore
