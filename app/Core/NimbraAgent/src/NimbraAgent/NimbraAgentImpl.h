#pragma once

// The private state of the cloud sync agent and the helpers its parts share.

#include <kavelPcNetwork/CloudClient.h>

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "NimbraAgent/NimbraAgent.h"
#include "orvi/Log.h"

namespace ControlCore {

struct NimbraAgent::Impl {
    std::string syncListText;
    cloud_trans_user_info userInfo;
    std::vector<std::string> uploadList;
    std::vector<std::string> downloadList;
    std::vector<std::string> toDeleteList;
    std::vector<std::string> deletedList;
    std::vector<std::string> metaPathList;
    std::vector<std::string> metaChecksumList;
    std::vector<std::string> changedList;
    file_meta_info fileMetaInfo;
    std::atomic<bool> syncState{false};
    std::atomic<bool> stopSync{false};
    NimbraAgentListener::OnSyncChangeListener* listener = nullptr;
    std::vector<std::string> skipPathList;
    int32_t progressTotal = 0;
    int32_t progressDone = 0;

    NimbraAgentSettings settings;
    // The account the owner handed for the next run (taken by initializeInfo).
    std::optional<std::pair<std::string, std::string>> account;
    OpenChangesQuery openChanges;
    int lockFd = -1;
    bool handleOpen = false;
    // The server time of the local list being built, fetched at most once.
    std::optional<uint64_t> listServerTime;
    // Why the last list could not be made (the server time's code), 0 when it was.
    int listFailure = 0;
    // The run's private work folder (made on first use, removed with the handle).
    std::string runFolder;
};

namespace nimbra {

// The codes each call counts as a network failure.
inline constexpr std::initializer_list<int> kNetwork = {6, 7, 18, 35, 52, 55, 56, 49504};
inline constexpr std::initializer_list<int> kNetworkOrTimeOut = {6,  7,  18, 28,   35,
                                                                 52, 55, 56, 49504};
inline constexpr std::initializer_list<int> kNetworkNoPartial = {6, 7, 35, 52, 55, 56, 49504};
inline constexpr std::initializer_list<int> kNetworkOrTimeOutNoPartial = {6,  7,  28, 35,
                                                                          52, 55, 56, 49504};

inline bool isOneOf(int code, std::initializer_list<int> set) {
    for (const int c : set)
        if (c == code) return true;
    return false;
}

// The answers that say the item is gone from the cloud: deleted now, or not there.
inline bool isGone(int code) {
    return code == 0 || code == 32002 || code == 32006;
}

inline void writeCode(int* code, int value) {
    if (code) *code = value;
}

// Whether the path lies below the folder (whole components).
inline bool isBelow(const std::string& path, const std::string& folder) {
    return !folder.empty() && path.size() > folder.size() + 1 &&
           path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

inline bool isAtOrBelow(const std::string& path, const std::string& folder) {
    return path == folder || isBelow(path, folder);
}

// The live row of exactly this path.
bool liveRow(const std::string& path, FileRecord& row);

// The row whose syncname is the key, in any state.
bool rowOfKey(const std::string& key, FileRecord& row);

// The run's private work folder, made (0700) on first use; empty when it cannot be made.
std::string runFolder(NimbraAgent::Impl& d);
// Removes the run's folder, and with removeStale every other run folder of the cache folder.
void removeRunFolders(NimbraAgent::Impl& d, bool removeStale);

// "localId" of an entry, as the library's data folder gives it.
std::string relativeToDataRoot(const std::string& path);

}  // namespace nimbra

}  // namespace ControlCore

#define NIMBRA_LOG(verbosity, ...) ORVI_LOG((verbosity), "", __VA_ARGS__)
