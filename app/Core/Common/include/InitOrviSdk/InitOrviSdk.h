#pragma once

// The pen SDK's cache folder: made once at start-up under the program's cache root, handed to
// the SDK with the screen size, and kept within a size limit by deleting the note cache folders
// used least recently. Sizes are 64-bit byte counts. Every walk works on folders opened without
// following symbolic links: a link is never followed, only removed as a link, so nothing
// outside the SDK cache folder is counted or deleted.

#include <cstdint>
#include <string>

namespace InitOrviSdk {

// The SDK's folder under the cache root and the marker file made in it.
constexpr const char* kSdkCacheFolderName = "OrviSDK30";
constexpr const char* kNoMediaFileName = ".nomedia";
// Files the note document keeps in each note cache folder: its state (4 bytes, little-endian:
// 0 closed cleanly, 1 changed since its last save, 2 open or just saved) and its size at the
// last close (4 bytes, little-endian, unsigned).
constexpr const char* kStateFileName = "state.dat";
constexpr const char* kSizeFileName = "size.data";
// The lock file a note holds in its cache folder while it is open for writing.
constexpr const char* kLockFileName = ".lock";

// The lowest cache limit, in megabytes, and the share of the limit a trim brings the cache
// down to (percent).
constexpr int kMinCacheSizeMb = 5;
constexpr uint64_t kTrimTargetPercent = 80;

// Results of DeleteOldestSubDirectory.
enum TrimResult : int {
    kTrimDone = 0,             // enough freed, or no candidate was left
    kTrimNoCandidatePath = 1,  // a candidate without a name was met
    kTrimFailed = 2,           // the folder could not be listed or a deletion failed
};

// Prepares the cache folder and configures the SDK; false (with the last error set) when the
// cache root is empty or missing, the SDK folder cannot be made, or its path is too long for the
// SDK. The trim runs at most once per object, and only when the SDK folder already existed.
class SdkCacheDirectory {
public:
    bool Init(const std::string& cacheRoot, int screenWidth, int screenHeight, int maxCacheSizeMb);

private:
    bool m_checked = false;
};

// The process's one SdkCacheDirectory.
bool Init(const std::string& cacheRoot, int screenWidth, int screenHeight, int maxCacheSizeMb);

// The limit in bytes for a limit in megabytes (raised to the lowest limit), and the bytes a trim
// of a cache of the given size frees at least (0 when the cache is within the limit).
uint64_t CacheLimitBytes(int maxCacheSizeMb);
uint64_t BytesToFree(uint64_t size, uint64_t limit);

// The total size of the folder's sub-folders (files lying directly in it are not counted): each
// sub-folder's "size.data" where it holds 4 bytes, else the sizes of the regular files below it.
// False (last error E_FILE_CAN_NOT_OPEN) when the folder cannot be listed.
bool GetDirectorySize(const std::string& folder, uint64_t& size);
// The sizes of the regular files below the folder; false when it cannot be listed.
bool GetTreeSize(const std::string& folder, uint64_t& size);
// Deletes the folder with everything below it; deleted receives the bytes of the files removed.
bool DeleteDirectory(const std::string& folder, uint64_t& deleted);
// Deletes sub-folders of the folder, least recently accessed first, until at least bytesToFree
// are freed: those whose state is 0 (closed, or no state file), or every one when all is true.
// freed receives the bytes deleted.
int DeleteOldestSubDirectory(const std::string& folder, bool all, uint64_t bytesToFree,
                             uint64_t& freed);

}  // namespace InitOrviSdk
