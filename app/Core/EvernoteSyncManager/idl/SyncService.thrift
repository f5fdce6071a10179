// The calls the sync engine makes of the second sync service, with the records and exceptions
// they carry: a subset of the service's published interface, protocol version 1.24. Names, field
// numbers and types are the published ones; fields the engine neither sends nor reads are left
// out (a reader skips fields it does not know). The test stand-in is generated from this same
// file, so the tests cannot catch a wrong field number: these were checked by hand against the
// published interface; the live service itself was not reached.

namespace cpp kavel.secondsync
namespace py secondsync

typedef i64 Timestamp
typedef string Guid

enum EDAMErrorCode {
  UNKNOWN = 1,
  BAD_DATA_FORMAT = 2,
  PERMISSION_DENIED = 3,
  INTERNAL_ERROR = 4,
  DATA_REQUIRED = 5,
  LIMIT_REACHED = 6,
  QUOTA_REACHED = 7,
  INVALID_AUTH = 8,
  AUTH_EXPIRED = 9,
  DATA_CONFLICT = 10,
  ENML_VALIDATION = 11,
  SHARD_UNAVAILABLE = 12,
  LEN_TOO_SHORT = 13,
  LEN_TOO_LONG = 14,
  TOO_FEW = 15,
  TOO_MANY = 16,
  UNSUPPORTED_OPERATION = 17,
  TAKEN_DOWN = 18,
  RATE_LIMIT_REACHED = 19
}

exception EDAMUserException {
  1: required EDAMErrorCode errorCode,
  2: optional string parameter
}

exception EDAMSystemException {
  1: required EDAMErrorCode errorCode,
  2: optional string message,
  3: optional i32 rateLimitDuration
}

exception EDAMNotFoundException {
  1: optional string identifier,
  2: optional string key
}

struct Data {
  1: optional binary bodyHash,
  2: optional i32 size,
  3: optional binary body
}

struct User {
  1: optional i32 id,
  2: optional string username,
  14: optional string shardId
}

struct AuthenticationResult {
  1: required Timestamp currentTime,
  2: required string authenticationToken,
  3: required Timestamp expiration,
  4: optional User user
}

struct LazyMap {
  1: optional set<string> keysOnly,
  2: optional map<string, string> fullMap
}

struct ResourceAttributes {
  2: optional Timestamp timestamp,
  10: optional string fileName,
  11: optional bool attachment,
  12: optional LazyMap applicationData
}

struct Resource {
  1: optional Guid guid,
  2: optional Guid noteGuid,
  3: optional Data data,
  4: optional string mime,
  5: optional i16 width,
  6: optional i16 height,
  11: optional ResourceAttributes attributes,
  12: optional i32 updateSequenceNum
}

struct NoteAttributes {
  14: optional string source,
  22: optional string contentClass,
  23: optional LazyMap applicationData
}

struct Note {
  1: optional Guid guid,
  2: optional string title,
  3: optional string content,
  7: optional Timestamp updated,
  8: optional Timestamp deleted,
  10: optional i32 updateSequenceNum,
  11: optional string notebookGuid,
  13: optional list<Resource> resources,
  14: optional NoteAttributes attributes
}

struct Notebook {
  1: optional Guid guid,
  2: optional string name,
  5: optional i32 updateSequenceNum
}

struct SyncState {
  1: required Timestamp currentTime,
  2: required Timestamp fullSyncBefore,
  3: required i32 updateCount
}

struct SyncChunk {
  1: required Timestamp currentTime,
  2: optional i32 chunkHighUSN,
  3: required i32 updateCount,
  4: optional list<Note> notes,
  5: optional list<Notebook> notebooks
}

service UserStore {
  bool checkVersion(1: string clientName, 2: i16 edamVersionMajor, 3: i16 edamVersionMinor),

  AuthenticationResult authenticate(1: string username, 2: string password,
                                    3: string consumerKey, 4: string consumerSecret)
    throws (1: EDAMUserException userException, 2: EDAMSystemException systemException),

  User getUser(1: string authenticationToken)
    throws (1: EDAMUserException userException, 2: EDAMSystemException systemException)
}

service NoteStore {
  SyncState getSyncState(1: string authenticationToken)
    throws (1: EDAMUserException userException, 2: EDAMSystemException systemException),

  SyncChunk getSyncChunk(1: string authenticationToken, 2: i32 afterUSN, 3: i32 maxEntries,
                         4: bool fullSyncOnly)
    throws (1: EDAMUserException userException, 2: EDAMSystemException systemException),

  Note createNote(1: string authenticationToken, 2: Note note)
    throws (1: EDAMUserException userException, 2: EDAMSystemException systemException,
            3: EDAMNotFoundException notFoundException),

  Note updateNote(1: string authenticationToken, 2: Note note)
    throws (1: EDAMUserException userException, 2: EDAMSystemException systemException,
            3: EDAMNotFoundException notFoundException),

  i32 deleteNote(1: string authenticationToken, 2: Guid guid)
    throws (1: EDAMUserException userException, 2: EDAMSystemException systemException,
            3: EDAMNotFoundException notFoundException),

  string getNoteApplicationDataEntry(1: string authenticationToken, 2: Guid guid, 3: string key)
    throws (1: EDAMUserException userException, 2: EDAMSystemException systemException,
            3: EDAMNotFoundException notFoundException),

  i32 setNoteApplicationDataEntry(1: string authenticationToken, 2: Guid guid, 3: string key,
                                  4: string value)
    throws (1: EDAMUserException userException, 2: EDAMSystemException systemException,
            3: EDAMNotFoundException notFoundException),

  binary getResourceData(1: string authenticationToken, 2: Guid guid)
    throws (1: EDAMUserException userException, 2: EDAMSystemException systemException,
            3: EDAMNotFoundException notFoundException)
}
