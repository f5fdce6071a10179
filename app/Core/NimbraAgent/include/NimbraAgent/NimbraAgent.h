#pragma once

// The cloud sync agent: the program's one client of the cloud network library. It turns the
// library database into a list of local changes, asks the cloud what to upload, download and
// delete, and carries out the deletions both ways, keeping the Nimbra columns of the Files and
// FileDetail rows in step. One run at a time per user: openHandle holds a lock file in the cache
// folder until closeHandle.
//
// Paths are UTF-8 with "/" separators. Operations that take an out code write it only on
// failure, and only when given somewhere to write it. The token and the client ids never reach
// a log line.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FileRecord/FileRecord.h"
#include "SyncRows/SyncRows.h"

namespace ControlCore {

class AddIgnoreWatcherListListener;

namespace NimbraAgentListener {

// What a run reports to its owner, on the run's thread.
class OnSyncChangeListener {
public:
    // Kinds of onFileChanged.
    static constexpr int kAdded = 0;
    static constexpr int kChanged = 1;
    static constexpr int kRemoved = 2;

    virtual void onFileChanged(int kind, const std::string& path) = 0;
    virtual void onProgress(int done, int total) = 0;
    virtual ~OnSyncChangeListener() = default;
};

}  // namespace NimbraAgentListener

// One meta file of a note: its path (relative to the cache folder, later its server path) and
// the digest text of its bytes.
struct MetaFileEntry {
    std::string path;
    std::string checksum;
};

using NimbraSyncInfo = SyncRows::NimbraSyncValues;

// What the owner gives the agent before a run.
struct NimbraAgentSettings {
    std::string clientId;      // ten letters and digits
    std::string clientTypeId;  // a letter and nine digits
    std::string deviceId = "PC-KAVEL3";
    int connectTimeout = 60;  // seconds
    int requestTimeout = 60;  // seconds
};

// Answers whether the note at the path is open with changes not yet saved.
using OpenChangesQuery = std::function<bool(const std::string& path)>;

class NimbraAgent {
public:
    // The checksum text that stands for a file that cannot be read.
    static constexpr const char* kChecksumError = "FAIL TO CHECKSUM ERROR";
    // The lock file of a run, in the cache folder.
    static constexpr const char* kLockFile = "NimbraAgent.lock";
    // The agent's own work folders in the cache folder.
    static constexpr const char* kUploadFolder = "TempNBUpload";
    static constexpr const char* kCheckFolder = "CheckTempFolder";

    NimbraAgent();
    virtual ~NimbraAgent();
    NimbraAgent(const NimbraAgent&) = delete;
    NimbraAgent& operator=(const NimbraAgent&) = delete;

    // ---- set-up and flags ----
    bool construct(AddIgnoreWatcherListListener* listener);
    void setSettings(const NimbraAgentSettings& settings);
    void setOpenChangesQuery(OpenChangesQuery query);
    void setOnSyncChangeListener(NimbraAgentListener::OnSyncChangeListener* listener);
    // Takes the run lock of the cache folder and the cloud client's handle; false at once when
    // another agent holds the lock.
    bool openHandle();
    void closeHandle();
    bool initializeInfo(int* code);
    bool setStopSync(bool stop);
    bool isStopSync() const;
    void setSyncState(bool running);
    bool getSyncState() const;

    // ---- planning ----
    bool prepareToSync(int* code);
    void makeChangedSyncList();
    bool makeLocalData(std::string& text, int* code);
    // The text of the local change list: the trashed rows of the account that the cloud knows
    // (with the server time), then the library rows below the data folder.
    static std::string localListText(const std::vector<FileRecord>& trashed,
                                     const std::vector<FileRecord>& library,
                                     const std::string& accountId, const std::string& dataRoot,
                                     uint64_t serverTime);
    bool setSyncPath();
    // Reads the planning answer: a JSON object whose four lists are each null or an array of
    // strings. Any other answer fills no list.
    bool jsonParse(const std::string& answer);
    bool checkPrepareToSync(int resultCode, int* code);

    // ---- update and delete ----
    bool updateSync(int* code);
    bool deleteLocalData();
    bool deleteServerData(int* code);
    bool makeDeleteJsonData(const std::string& key, std::string& text);
    bool deleteServerMetaFiles(const std::string& key);
    bool removeFolderForce(const std::string& folder);
    bool removeFolderForceWithDbUpdate(const std::string& folder);
    static std::string makeServerPath(const std::string& syncPath, const std::string& metaPath,
                                      const std::string& isFolder);

    // ---- records and checksums ----
    static std::string makeChecksum(const std::string& text, bool textItself);
    static void replaceAll(std::string& text, const std::string& searched,
                           const std::string& replacement);
    bool insertFileDetailDb(const std::string& key);
    bool updateFilesDb(const std::string& key, const std::string& syncPath, int64_t time,
                       const std::string& localPath);
    bool zipMetaFiles(const std::string& folder, const std::string& archive);
    // The sync record of a note as the transfers write it at each upload and download:
    // "size:mtime_ns:server_ms" of the file as it is now; empty when it cannot be read.
    static std::string makeSyncRecord(const std::string& path, int64_t serverTime);
    // Whether the note is as its last sync left it: not dirty, not open with changes, its file
    // as the row's sync record says (a row without one counts as changed).
    bool isUnchangedSinceSync(const FileRecord& row) const;

    // ---- the run's lists ----
    const std::vector<std::string>& uploadList() const;
    const std::vector<std::string>& downloadList() const;
    const std::vector<std::string>& toDeleteList() const;
    const std::vector<std::string>& deletedList() const;
    const std::vector<std::string>& changedList() const;
    // The server meta paths of the note being downloaded and their checksums (null without
    // the agent's state).
    std::vector<std::string>* metaPathList();
    std::vector<std::string>* metaChecksumList();
    int progressTotal() const;
    int progressDone() const;

    AddIgnoreWatcherListListener* ignoreListener = nullptr;
    std::vector<MetaFileEntry> metaFileList;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace ControlCore
