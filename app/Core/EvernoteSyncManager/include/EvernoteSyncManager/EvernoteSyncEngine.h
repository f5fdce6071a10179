#pragma once

// The client of the second sync service: signs in, lists the notes of the account that carry a
// note archive of this program, fetches a listed note's application data and archive, and
// creates, updates and deletes notes there. Every operation returns a bool; a failed call never
// leaves the engine as an exception but is recorded in its error state (message, code and kind:
// 0 the service refused, 1 the connection failed and was closed).
//
// The connection (a TLS socket with the user and note store sides over it) is an object of its
// own that outlives the engines using it: the sync driver keeps one and hands it to the engine of
// each pass, which reuses it, authenticating again or building it anew when needed.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Where the service is and how the connection behaves (settings group "SecondSync").
struct EvernoteSyncSettings {
    std::string host;               // "Host": host[:port], port 443 when none
    std::string consumerKey;        // "ConsumerKey"
    std::string consumerSecret;     // "ConsumerSecret"
    std::string caFile;             // "CaFile": trusted certificates; empty: the system's bundle
    int connectTimeoutMs = 10000;   // "ConnectTimeout", milliseconds
    int sendTimeoutMs = 120000;     // "SendTimeout"
    int receiveTimeoutMs = 120000;  // "ReceiveTimeout": a stalled reply fails after it
    // "ResourceCap": the largest note archive a download or an upload accepts, in bytes (any
    // other reply is held to 16 MiB).
    uint32_t resourceCap = 512u << 20;
};

// The JSON value texts of the library metadata of the note about to be uploaded, each as it is
// to appear in a JSON document (texts quoted, booleans and numbers bare).
struct NoteMetadata {
    std::string TemplateType, FileSize, HasVoiceRecord, IsLocked, InnerNoteCount, FolderPath,
        HasFavorites, CoverType, name, path, ModifiedTime, IsFolder, HasTag;
};

// A note of the service that carries an archive resource, or the note last uploaded.
struct ListedNote {
    std::string noteGuid;
    std::string fileName;      // the archive resource's file name (empty after an upload)
    std::string resourceGuid;  // the archive resource
    std::string bodyHash;      // the archive resource's body hash, as the service gave it
    int64_t updated = 0;       // milliseconds; after an upload divided by 100
    int64_t deleted = 0;       // in the service's trash since (0: not)
    int32_t chunkIndex = 0;    // position in the sync chunk the listing last saw it in
};

class EvernoteSyncConnection {
public:
    explicit EvernoteSyncConnection(EvernoteSyncSettings settings);
    ~EvernoteSyncConnection();
    EvernoteSyncConnection(const EvernoteSyncConnection&) = delete;
    EvernoteSyncConnection& operator=(const EvernoteSyncConnection&) = delete;

    // From any thread: a call blocked in the network fails at once, and so does the next one;
    // the thread using the connection closes it and the next sign-in builds it anew.
    void forceStop();

    struct Impl;

private:
    friend class EvernoteSyncEngine;
    // Benchmarks put a side of the connection over a transport of their own.
    friend struct EvernoteSyncConnectionAccess;
    std::unique_ptr<Impl> m_impl;
};

class EvernoteSyncEngine {
public:
    explicit EvernoteSyncEngine(std::shared_ptr<EvernoteSyncConnection> connection);
    ~EvernoteSyncEngine();
    EvernoteSyncEngine(const EvernoteSyncEngine&) = delete;
    EvernoteSyncEngine& operator=(const EvernoteSyncEngine&) = delete;

    // Resets the engine and makes sure both stores can be used.
    bool signIn(const std::string& userName, const std::string& password);
    // Checks the user store side and repairs it (builds the connection, authenticates again).
    bool ensureConnected();
    // Checks the note store side and repairs it.
    bool ensureNoteStore();

    // Adds the account's notes that carry a note archive to listedNotes(). Relies on signIn.
    bool listAllNotes();
    // The application-data value of a listed note.
    bool getNoteMetadata(size_t index, std::string& value);
    // The body of a listed note's archive resource.
    bool getResourceData(size_t index, std::string& data);
    // Moves the note to the service's trash; a note the service no longer has counts as deleted.
    bool deleteNote(const std::string& noteGuid);
    // Uploads the archive with one image resource per page as a new note, or in place of one.
    bool createNote(std::string archivePath, std::vector<std::string> imagePaths);
    bool updateNote(std::string noteGuid, std::string archivePath,
                    std::vector<std::string> imagePaths);

    void clearMetadata();
    void clearLastResult();
    void recordError(std::string message, int32_t code, int32_t kind);
    // From any thread: the listing and the transfers stop at their next test of the flag.
    void requestStop();
    // From any thread: breaks a call that is blocked in the network.
    void forceStop();

    // The MD5 digest of the bytes as 32 lower-case hexadecimal digits.
    static std::string md5Hex(std::string_view bytes);

    // Filled by the manager before an upload.
    NoteMetadata metadata;

    const std::vector<ListedNote>& listedNotes() const { return m_listedNotes; }
    const ListedNote& lastResult() const { return m_lastResult; }
    const std::string& userName() const { return m_userName; }
    const std::string& errorMessage() const { return m_errorMessage; }
    int32_t errorCode() const { return m_errorCode; }
    int32_t errorKind() const { return m_errorKind; }
    int64_t serverTime() const { return m_serverTime; }
    int64_t serverFullSyncTime() const { return m_serverFullSyncTime; }

    struct Impl;

private:
    bool connect();
    bool reauthenticate();
    bool openNoteStore();
    bool makeResource(int kind, const std::string& path);
    bool upload(const std::string* noteGuid, const std::string& archivePath,
                const std::vector<std::string>& imagePaths);

    std::shared_ptr<EvernoteSyncConnection> m_connection;
    std::unique_ptr<Impl> m_impl;
    int64_t m_serverTime = 0;
    int64_t m_serverFullSyncTime = 0;
    std::vector<ListedNote> m_listedNotes;
    // A note's first entry by the hash of its guid (entries of equal hashes are told apart by
    // their guids).
    std::unordered_multimap<size_t, size_t> m_listedByGuid;
    ListedNote m_lastResult;
    std::string m_errorMessage;
    int32_t m_errorCode = 0;
    int32_t m_errorKind = 0;
    std::string m_userName;
    std::string m_password;
    bool m_noteStoreStale = false;
    std::atomic<bool> m_stopRequested{false};
};
