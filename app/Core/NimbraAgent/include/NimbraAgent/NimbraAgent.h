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

struct file_details_output_data;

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
    int connectTimeout = 60;    // seconds
    int requestTimeout = 1800;  // seconds, a whole transfer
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
    // The name prefix of a run's private work folder in the cache folder.
    static constexpr const char* kRunFolderPrefix = "NimbraRun.";
    // The most meta files one note may have.
    static constexpr size_t kMaxMetaFiles = 4096;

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
    // The account the next initializeInfo signs in with, read by the owner on the thread that
    // may reach the keychain; without one, initializeInfo reads the library's account itself.
    void setAccount(std::string accessToken, std::string userId);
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
    // The server path of a meta file: the syncpath without ".kvx" (whole for a folder), "/" and
    // the path inside the note (a backslash is part of a name); empty without a meta path.
    static std::string makeServerPath(const std::string& syncPath, const std::string& metaPath,
                                      const std::string& isFolder);

    // ---- upload ----
    // Carries each entry of the upload list up: a note's meta files, then its item, then its
    // rows; a folder's item. Skips what this run's download wrote, locked and rowless entries.
    bool upSync(int* code);
    bool upSyncFile(const std::string& entry, int* code, bool& result);
    bool upSyncFolder(const std::string& entry, int* code, bool& result);
    // The upsync document of the row at the path with the meta files of metaFileList (server
    // paths), the key and the server time (-1: the row's ModifiedTime x 1000).
    bool makeUploadJsonData_temp(const std::string& path, std::string& text, const std::string& key,
                                 int64_t serverTime);

    // ---- download ----
    // Brings each key of the download list down: a folder is made, a note rebuilt from its meta
    // files (each checked against its checksum) and put in place; a note changed here since its
    // last sync is kept and the server's comes down beside it.
    bool downSync(int* code);
    // Brings one key's item down; false leaves the key for a later run (with a code when the
    // network failed).
    bool downSyncFolderAndFile(int* code, const file_details_output_data* item,
                               const std::string& key);
    // Fills metaPathList and metaChecksumList from an item's FILEDETAIL text.
    bool jsonParseMetaData(const std::string& text);
    // The relative name of a server syncpath (after its first "/"); empty when it is no clean
    // relative path (empty, ".", ".." or empty components, a leading "/", control characters,
    // not UTF-8, a component over 255 bytes).
    static std::string relativeName(const std::string& syncPath);
    static bool isCleanRelativePath(const std::string& path);
    // The paths this run's download linked or wrote (the upload skips them).
    const std::vector<std::string>& skipPathList() const;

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

    // The private state, declared in the sources.
    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

}  // namespace ControlCore
