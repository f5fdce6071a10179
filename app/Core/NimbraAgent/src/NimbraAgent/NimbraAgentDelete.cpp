// Update and delete: changed synced notes lose their cloud copy, deletions go both ways.

#include <json/json.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "ControlCore/ControlCoreListeners.h"
#include "DbManager/DbManager.h"
#include "LibraryContext/ProgramPaths.h"
#include "NimbraAgent/NimbraAgent.h"
#include "NimbraAgentImpl.h"
#include "SyncRows/SyncRows.h"

namespace ControlCore {

using namespace nimbra;

namespace {

// The delete-sync of a key: its answer code (the document is empty when it could not be made).
int SendDeleteSync(NimbraAgent& agent, const cloud_trans_user_info& user, const std::string& key) {
    std::string document;
    agent.makeDeleteJsonData(key, document);
    const cloud_common_output_data answer = cloud_data_delete_sync(user, key, document);
    if (answer.code != 0)
        NIMBRA_LOG(0, "NimbraAgent::cloud_data_delete_sync() - FAIL : output rCode : %d",
                   static_cast<int>(answer.code));
    return answer.code;
}

bool IsFolderOnDisk(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool ExistsOnDisk(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

bool NimbraAgent::makeDeleteJsonData(const std::string& key, std::string& text) {
    if (!m_impl) return false;
    Json::Value item(Json::objectValue);
    item["key"] = key;
    const server_timestamp_info time = cloud_get_server_timestamp(m_impl->userInfo);
    if (time.code == 0) {
        item["timestamp"] = Json::UInt64(time.timestamp);
    } else if (isOneOf(time.code, kNetworkOrTimeOut)) {
        NIMBRA_LOG(0, "NimbraAgent::makeDeleteJsonData() - NETWORK FAIL : rCode : %d",
                   static_cast<int>(time.code));
        return false;
    }
    Json::Value document(Json::arrayValue);
    document.append(item);
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "\t";
    text = Json::writeString(builder, document);
    NIMBRA_LOG(1, "makeDeleteJsonData() JasonData : %s", text.c_str());
    return true;
}

bool NimbraAgent::updateSync(int* code) {
    if (!m_impl) return false;
    Impl& d = *m_impl;
    if (d.stopSync) return true;
    if (d.changedList.empty()) {
        NIMBRA_LOG(1, "NimbraAgent::updateSync() - updateSyncList == 0");
        return true;
    }
    const std::string dataRoot = programPaths().dataRoot;
    const std::string trash = programPaths().trashFolder;
    for (const std::string& key : d.changedList) {
        if (d.stopSync) return true;
        FileRecord row;
        const bool known = rowOfKey(key, row);
        if (known && row.IsFolder) {
            const int rc = SendDeleteSync(*this, d.userInfo, key);
            if (isOneOf(rc, kNetworkNoPartial)) {
                writeCode(code, rc);
                return false;
            }
        }
        deleteServerMetaFiles(key);
        const int rc = SendDeleteSync(*this, d.userInfo, key);
        if (isOneOf(rc, kNetwork)) {
            writeCode(code, rc);
            // A failed delete of a row outside the library and the trash does not end the pass.
            if (!known || !(isAtOrBelow(row.path, dataRoot) || isAtOrBelow(row.path, trash)))
                continue;
            return false;
        }
        // Only a confirmed delete detaches the row; otherwise it stays linked and dirty, and the
        // next run tries again.
        if (known && isGone(rc)) SyncRows::detachChangedNote(row.path, key, false);
    }
    return true;
}

bool NimbraAgent::deleteServerMetaFiles(const std::string& key) {
    if (!m_impl) return false;
    DbCondition condition;
    condition.where(DbColumn::SyncKey, "=", key);
    if (DbManager::getDetailItemCount(&condition) <= 0) return true;
    std::vector<FileDetailRecord> details;
    if (!DbManager::getDetailItemList(&condition, details)) {
        NIMBRA_LOG(0, "DbManager::getDetailItemList() - FAIL");
        return false;
    }
    for (const FileDetailRecord& detail : details) {
        if (m_impl->stopSync) return true;
        const cloud_common_output_data answer =
            cloud_data_sync_delete_file(m_impl->userInfo, key, detail.fileDetailPath);
        if (isGone(answer.code)) {
            DbManager::deleteDetailItem(detail.synckey, detail.fileDetailPath);
            continue;
        }
        NIMBRA_LOG(0,
                   "cloud_data_sync_delete_file() - FAIL - cloud_data_sync_delete_file()%s "
                   "rCode : %d",
                   isOneOf(answer.code, kNetwork) ? " NETWORK FAIL" : "",
                   static_cast<int>(answer.code));
        return false;
    }
    return true;
}

bool NimbraAgent::deleteLocalData() {
    if (!m_impl) return false;
    Impl& d = *m_impl;
    if (d.stopSync) return true;
    if (d.toDeleteList.empty()) {
        NIMBRA_LOG(1, "NimbraAgent::deleteLocalData() - deleteLocalList == 0");
        return true;
    }
    const std::string dataRoot = programPaths().dataRoot;

    // Notes go first, by their own keys; then the folders, deepest first, so that a folder
    // sees what its notes left.
    struct Item {
        std::string key;
        FileRecord row;
        bool known = false;
    };
    std::vector<Item> notes, folders;
    for (const std::string& key : d.toDeleteList) {
        Item item{key, {}, false};
        item.known = rowOfKey(key, item.row);
        (item.known && item.row.IsFolder && item.row.deleted == 0 ? folders : notes)
            .push_back(std::move(item));
    }
    std::stable_sort(folders.begin(), folders.end(), [](const Item& a, const Item& b) {
        return a.row.path.size() > b.row.path.size();
    });

    const auto advance = [&] {
        ++d.progressDone;
        if (d.listener) d.listener->onProgress(d.progressDone, d.progressTotal);
    };

    for (const Item& item : notes) {
        if (d.stopSync) return true;
        const FileRecord& row = item.row;
        if (!item.known) {
            advance();
            continue;
        }
        if (row.deleted == 1) {
            SyncRows::detachSyncedFileWithDetails(row.path, SyncRows::kNimbra, row.syncname);
        } else if (!isBelow(row.path, dataRoot) ||
                   (ExistsOnDisk(row.path) && !isUnchangedSinceSync(row))) {
            // Changed since its last sync (or not ours to delete): kept as a new local note.
            if (SyncRows::detachChangedNote(row.path, item.key, true) && d.listener)
                d.listener->onFileChanged(NimbraAgentListener::OnSyncChangeListener::kChanged,
                                          row.path);
        } else if (!ExistsOnDisk(row.path)) {
            if (SyncRows::dropSyncedNote(row.path, item.key) && d.listener)
                d.listener->onFileChanged(NimbraAgentListener::OnSyncChangeListener::kRemoved,
                                          row.path);
        } else {
            // The note goes to the recycle bin, never away for good: a server that says every
            // note was deleted (or says it wrongly) leaves them all for the user to restore. In
            // the bin it is a local note, which the cloud hears of no more.
            if (ignoreListener) ignoreListener->addIgnorePath(row.path);
            const std::string binned = SyncRows::moveToRecycleBin(row.path);
            if (binned.empty()) {
                // Kept as a new local note where it is.
                if (SyncRows::detachChangedNote(row.path, item.key, true) && d.listener)
                    d.listener->onFileChanged(NimbraAgentListener::OnSyncChangeListener::kChanged,
                                              row.path);
            } else {
                SyncRows::detachSyncedFileWithDetails(binned, SyncRows::kNimbra, item.key);
                if (d.listener)
                    d.listener->onFileChanged(NimbraAgentListener::OnSyncChangeListener::kRemoved,
                                              row.path);
            }
        }
        advance();
    }
    for (const Item& item : folders) {
        if (d.stopSync) return true;
        if (IsFolderOnDisk(item.row.path)) {
            if (ignoreListener) ignoreListener->addIgnorePath(item.row.path);
            removeFolderForceWithDbUpdate(item.row.path);
        }
        advance();
    }
    return true;
}

bool NimbraAgent::deleteServerData(int* code) {
    if (!m_impl) return false;
    Impl& d = *m_impl;
    if (d.stopSync) return true;
    if (d.deletedList.empty()) {
        NIMBRA_LOG(1, "NimbraAgent::deleteServerData() - deleteServerList == 0");
        return true;
    }
    for (const std::string& key : d.deletedList) {
        if (d.stopSync) break;
        FileRecord row;
        if (!rowOfKey(key, row)) return false;
        if (!row.IsFolder) deleteServerMetaFiles(key);
        const int rc = SendDeleteSync(*this, d.userInfo, key);
        if (isGone(rc)) {
            SyncRows::detachSyncedFileWithDetails(row.path, SyncRows::kNimbra, row.syncname);
        } else if (isOneOf(rc, row.IsFolder ? kNetworkNoPartial : kNetworkOrTimeOutNoPartial)) {
            writeCode(code, rc);
            return false;
        }
        ++d.progressDone;
        if (d.listener) d.listener->onProgress(d.progressDone, d.progressTotal);
    }
    return true;
}

std::string NimbraAgent::makeServerPath(const std::string& syncPath, const std::string& metaPath,
                                        const std::string& isFolder) {
    if (metaPath.empty()) {
        NIMBRA_LOG(0, "NimbraAgent::makeServerPath() - FAIL : syncMetaPath.empty()");
        return {};
    }
    static constexpr size_t kExtension = 4;  // ".kvx"
    std::string path = syncPath;
    if (isFolder != "1") path.resize(path.size() > kExtension ? path.size() - kExtension : 0);
    if (path.empty()) return {};
    // Paths use "/" already; a backslash is part of a name.
    path += "/" + metaPath;
    return path;
}

bool NimbraAgent::removeFolderForce(const std::string& folder) {
    if (!m_impl || folder.empty()) return false;
    const std::string cache = programPaths().cacheFolder;
    // Only the agent's own work folders, directly under the cache folder.
    const std::string own1 = cache + "/" + kUploadFolder;
    const std::string own2 = cache + "/" + kCheckFolder;
    if (cache.empty() || (folder != own1 && folder != own2)) return false;
    if (!IsFolderOnDisk(folder)) return false;
    std::error_code error;
    // remove_all removes links themselves and never follows them.
    std::filesystem::remove_all(folder, error);
    return !error && !ExistsOnDisk(folder);
}

bool NimbraAgent::removeFolderForceWithDbUpdate(const std::string& folder) {
    if (!m_impl || folder.empty()) return false;
    const std::string dataRoot = programPaths().dataRoot;
    if (!isBelow(folder, dataRoot) || !IsFolderOnDisk(folder)) return false;
    // The folder's notes went (or stayed) by their own keys; what is left decides.
    DbCondition condition;
    DbManager::makeFileListCondition(5, folder, condition);
    const int rows = DbManager::getFileCount(&condition);
    std::error_code error;
    const bool empty = std::filesystem::is_empty(folder, error) && !error;
    if (rows == 0 && empty && ::rmdir(folder.c_str()) == 0) {
        std::string key;
        DbManager::getFileStringColumn(folder, DbColumn::SyncName, key);
        SyncRows::dropSyncedNote(folder, key);
        if (m_impl->listener)
            m_impl->listener->onFileChanged(NimbraAgentListener::OnSyncChangeListener::kRemoved,
                                            folder);
        return true;
    }
    SyncRows::clearSyncColumns(folder, SyncRows::kNimbra);
    if (m_impl->listener)
        m_impl->listener->onFileChanged(NimbraAgentListener::OnSyncChangeListener::kChanged,
                                        folder);
    return true;
}

}  // namespace ControlCore
