// Upload: a note goes up as its meta files and one item naming them; a folder as its item.

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include "DbManager/DbManager.h"
#include "LibraryContext/ProgramPaths.h"
#include "NimbraAgent/NimbraAgent.h"
#include "NimbraAgentFiles.h"
#include "NimbraAgentImpl.h"
#include "SyncRows/SyncRows.h"
#include "orvi/ZipExtract.h"

namespace ControlCore {

using namespace nimbra;

namespace {

// The largest meta file sent (the client's own download limit).
constexpr uint64_t kMaxMetaBytes = uint64_t(2) << 30;
constexpr const char* kServerRoot = "KavelData";

void Advance(NimbraAgent::Impl& d) {
    ++d.progressDone;
    if (d.listener) d.listener->onProgress(d.progressDone, d.progressTotal);
}

// The server time, or -1 when it cannot be had (the row's time stands in).
int64_t ServerTime(const cloud_trans_user_info& user) {
    const server_timestamp_info time = cloud_get_server_timestamp(user);
    if (time.code == 0 && time.timestamp <= uint64_t(INT64_MAX))
        return static_cast<int64_t>(time.timestamp);
    return -1;
}

// The key a note or folder without a usable key goes up under: the one kept from an earlier
// attempt, else a new one, kept in the row before anything goes up.
bool PendingKey(NimbraAgent::Impl& d, FileRecord& row, std::string& key) {
    if (!row.sync2.empty() && row.sync2 != row.syncname) {
        key = row.sync2;
        return true;
    }
    key = cloud_data_sync_create_synckey(d.settings.deviceId);
    NIMBRA_LOG(1, "NimbraAgent::upSync() - createdSynckey : %s", key.c_str());
    if (key.empty()) return false;
    row.sync2 = key;
    if (!DbManager::updateFile(row)) {
        NIMBRA_LOG(0, "NimbraAgent::upSync() - FAIL : the new key cannot be kept");
        return false;
    }
    return true;
}

// Records the upload: the row's Nimbra values, its sync record and the key's FileDetail rows.
bool RecordUpload(NimbraAgent& agent, NimbraAgent::Impl& d, const FileRecord& row,
                  const std::string& key, int64_t time, const std::string& snapshot) {
    const std::string relative = relativeToDataRoot(row.path);
    NimbraSyncInfo values;
    values.sync1 = std::to_string(time >= 0 ? time : row.ModifiedTime * int64_t(1000));
    values.syncpath = relative;
    values.syncname = key;
    values.account_type = kNimbraAccountType;
    DbManager::getNimbraAccountId(values.account_name);
    values.nimbraPathChecksum = NimbraAgent::makeChecksum(row.path, true);
    std::vector<FileDetailRecord> details;
    for (const MetaFileEntry& entry : agent.metaFileList) {
        FileDetailRecord detail;
        detail.synckey = key;
        detail.fileDetailPath = entry.path;
        detail.checksum = entry.checksum;
        details.push_back(std::move(detail));
    }
    const std::string record = snapshot.empty() ? std::string() : snapshot + values.sync1;
    if (!SyncRows::recordNimbraTransfer(row.path, values, record, row.syncname, details, false)) {
        NIMBRA_LOG(0, "NimbraAgent::upLoadNewFileToDB() - FAIL : the rows cannot be written");
        return false;
    }
    NIMBRA_LOG(1, "NimbraAgent::cloud_data_upsync() - checkSumDb updated");
    if (d.listener)
        d.listener->onFileChanged(NimbraAgentListener::OnSyncChangeListener::kChanged, row.path);
    return true;
}

// "size:mtime_ns:" of the file as it is now; empty when it cannot be read.
std::string SnapshotOf(const std::string& path) {
    std::string record = NimbraAgent::makeSyncRecord(path, 0);
    if (record.size() < 2) return {};
    record.pop_back();  // the "0" of the server time
    return record;
}

// Sends the meta files of the note and its item under the key; true when both went up.
bool UploadNote(NimbraAgent& agent, NimbraAgent::Impl& d, const FileRecord& row,
                const std::string& key, int* code) {
    const std::string run = runFolder(d);
    const std::string relative = relativeToDataRoot(row.path);
    static constexpr size_t kExtension = 4;  // ".kvx"
    if (run.empty()) return false;
    if (!NimbraAgent::isCleanRelativePath(relative) || relative.size() <= kExtension ||
        relative.compare(relative.size() - kExtension, kExtension, ".kvx") != 0) {
        NIMBRA_LOG(0, "NimbraAgent::upLoadFile() - not synced : the name cannot go to the cloud");
        return false;
    }

    // The note is read from a copy taken while it did not change.
    const std::string work = run + "/up";
    const std::string copy = run + "/upload.kvx";
    std::error_code error;
    std::filesystem::remove_all(work, error);
    const std::string snapshot = SnapshotOf(row.path);
    if (snapshot.empty() || !copySnapshot(row.path, copy) || SnapshotOf(row.path) != snapshot) {
        NIMBRA_LOG(0, "NimbraAgent::upLoadFile() - FAIL : the note cannot be copied");
        ::unlink(copy.c_str());
        return false;
    }
    const int unpacked = Orvi::ExtractZipArchive(copy.c_str(), work.c_str(), nullptr);
    ::unlink(copy.c_str());
    std::map<std::string, std::string> files;
    if (unpacked != 0 || !metaFilesOf(work, files) || files.empty() ||
        files.size() > NimbraAgent::kMaxMetaFiles) {
        NIMBRA_LOG(0, "NimbraAgent::upLoadFile() - FAIL : extractZipFile() %d", unpacked);
        return false;
    }
    agent.metaFileList.clear();
    // The store names an object by its file name under the key: two of one name would be one.
    std::set<std::string> names;
    for (const auto& [inner, checksum] : files) {
        if (!NimbraAgent::isCleanRelativePath(inner) ||
            !names.insert(inner.substr(inner.rfind('/') + 1)).second) {
            NIMBRA_LOG(0, "NimbraAgent::upLoadFile() - not synced : a meta file's name");
            return false;
        }
        agent.metaFileList.push_back({NimbraAgent::makeServerPath(relative, inner, "0"), checksum});
    }

    // The meta files first: the item names only objects that are there.
    size_t index = 0;
    for (const auto& [inner, checksum] : files) {
        std::string bytes;
        if (!readWholeFile(work + "/" + inner, kMaxMetaBytes, bytes)) {
            NIMBRA_LOG(0, "NimbraAgent::upLoadFile() - FAIL : a meta file cannot be read");
            return false;
        }
        const cloud_common_output_data answer = cloud_data_sync_upload_file(
            d.userInfo, key, agent.metaFileList[index++].path,
            reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        if (answer.code != 0 || answer.text.empty()) {
            NIMBRA_LOG(0, "cloud_data_sync_upload_file() Failed rCode : %d",
                       static_cast<int>(answer.code));
            if (isOneOf(answer.code, kNetwork)) writeCode(code, answer.code);
            return false;
        }
    }

    const int64_t time = ServerTime(d.userInfo);
    std::string document;
    if (!agent.makeUploadJsonData_temp(row.path, document, key, time)) return false;
    const cloud_common_output_data answer = cloud_data_upsync(d.userInfo, key, document);
    if (answer.code != 0) {
        if (isOneOf(answer.code, kNetwork)) {
            NIMBRA_LOG(0, "NimbraAgent::cloud_data_upsync() - NETWORK FAIL : output rCode : %d",
                       static_cast<int>(answer.code));
            writeCode(code, answer.code);
        }
        return false;
    }

    // Objects of the key that the item no longer names go after it.
    if (key == row.syncname) {
        DbCondition condition;
        condition.where(DbColumn::SyncKey, "=", key);
        std::vector<FileDetailRecord> old;
        DbManager::getDetailItemList(&condition, old);
        for (const FileDetailRecord& detail : old) {
            const bool named = std::any_of(
                agent.metaFileList.begin(), agent.metaFileList.end(),
                [&](const MetaFileEntry& e) { return e.path == detail.fileDetailPath; });
            if (named) continue;
            const cloud_common_output_data gone =
                cloud_data_sync_delete_file(d.userInfo, key, detail.fileDetailPath);
            if (!isGone(gone.code))
                NIMBRA_LOG(0, "cloud_data_sync_delete_file() - FAIL rCode : %d",
                           static_cast<int>(gone.code));
        }
    }
    const bool recorded = RecordUpload(agent, d, row, key, time, snapshot);
    std::filesystem::remove_all(work, error);
    return recorded;
}

std::string Text(int64_t value) {
    return std::to_string(value);
}

}  // namespace

bool NimbraAgent::upSync(int* code) {
    if (!m_impl) return false;
    Impl& d = *m_impl;
    if (d.stopSync) return true;
    if (d.uploadList.empty()) {
        NIMBRA_LOG(1, "NimbraAgent::upSync() - uploadList == 0");
        return true;
    }
    bool result = true;
    int firstFailure = 0;  // the code of the first entry left for the next run
    for (const std::string& entry : d.uploadList) {
        if (d.stopSync) return true;
        const auto skipped = std::find(d.skipPathList.begin(), d.skipPathList.end(), entry);
        if (skipped != d.skipPathList.end()) {
            d.skipPathList.erase(skipped);
            continue;
        }
        FileRecord row;
        if (!liveRow(entry, row) || row.IsLocked) continue;
        int entryCode = 0;
        const bool handled = row.IsFolder ? upSyncFolder(entry, &entryCode, result)
                                          : upSyncFile(entry, &entryCode, result);
        if (!handled) {
            if (entryCode != 0) {
                writeCode(code, entryCode);
                d.skipPathList.clear();
                return false;
            }
            continue;
        }
        if (!result && firstFailure == 0) firstFailure = entryCode;
        Advance(d);
    }
    d.skipPathList.clear();
    if (!result && firstFailure != 0) writeCode(code, firstFailure);
    return result;
}

bool NimbraAgent::upSyncFile(const std::string& entry, int* code, bool& result) {
    if (!m_impl) return false;
    Impl& d = *m_impl;
    FileRecord row;
    if (!liveRow(entry, row)) return false;

    // A key whose item changed on the server since this note's last sync is not written over:
    // the note goes up as a new one.
    std::string key;
    if (!row.syncname.empty()) {
        const file_details_output_data item =
            cloud_data_sync_get_file_details(d.userInfo, row.syncname);
        if (item.code == 0 && Text(static_cast<int64_t>(item.timestamp)) == row.sync1) {
            key = row.syncname;
        } else if (isOneOf(item.code, kNetworkNoPartial)) {
            writeCode(code, item.code);
            return false;
        } else {
            NIMBRA_LOG(0, "NimbraAgent::upSyncFile() - the item changed on the server : new key");
        }
    }
    if (key.empty() && !PendingKey(d, row, key)) {
        result = false;
        return true;
    }
    int uploadCode = 0;
    result = UploadNote(*this, d, row, key, &uploadCode);
    if (!result && uploadCode != 0) {
        writeCode(code, uploadCode);
        return false;
    }
    return true;
}

bool NimbraAgent::upSyncFolder(const std::string& entry, int* code, bool& result) {
    if (!m_impl) return false;
    Impl& d = *m_impl;
    FileRecord row;
    if (!liveRow(entry, row)) return false;
    const std::string relative = relativeToDataRoot(row.path);
    if (!isCleanRelativePath(relative)) {
        NIMBRA_LOG(0, "NimbraAgent::upSyncFolder() - not synced : the name cannot go to the cloud");
        return false;
    }
    std::string key = row.syncname;
    if (key.empty() && !PendingKey(d, row, key)) return false;
    metaFileList.clear();
    const int64_t time = ServerTime(d.userInfo);
    std::string document;
    if (!makeUploadJsonData_temp(entry, document, key, time)) return false;
    const cloud_common_output_data answer = cloud_data_upsync(d.userInfo, key, document);
    if (isOneOf(answer.code, kNetworkOrTimeOut)) {
        NIMBRA_LOG(0, "NimbraAgent::cloud_data_upsync() - NETWORK FAIL : output rCode : %d",
                   static_cast<int>(answer.code));
        writeCode(code, answer.code);
        return false;
    }
    if (answer.code != 0) {
        // Left for the next run; the run says why it did not end whole.
        writeCode(code, answer.code);
        result = false;
        return true;
    }
    return RecordUpload(*this, d, row, key, time, std::string());
}

bool NimbraAgent::makeUploadJsonData_temp(const std::string& path, std::string& text,
                                          const std::string& key, int64_t serverTime) {
    if (!m_impl) return false;
    FileRecord row;
    if (!liveRow(path, row)) {
        NIMBRA_LOG(0, "NimbraAgent::makeUploadJsonData_temp() - DbManager::get() - FAIL");
        return false;
    }
    std::string account;
    DbManager::getNimbraAccountId(account);
    const int64_t modified = row.ModifiedTime * int64_t(1000);
    const auto member = [](const char* name, const std::string& value, bool last = false) {
        return std::string("\"") + name + "\":\"" + jsonEscape(value) + (last ? "\"" : "\",");
    };
    const auto flag = [](uint8_t value) { return std::string(value ? "1" : "0"); };
    std::string inner = "{\"FILES\":{";
    inner += member("TemplateType", "-1");
    inner += member("FileSize", Text(row.FileSize));
    inner += member("HasVoiceRecord", flag(row.HasVoiceRecord));
    inner += member("InnerNoteCount", Text(row.InnerNoteCount));
    inner += member("HasFavorites", flag(row.HasFavorites));
    inner += member("syncname", row.name);
    inner += member("syncpath", std::string(kServerRoot) + "/" + relativeToDataRoot(row.path));
    inner += member("CoverType", Text(row.CoverType));
    inner += member("ModifiedTime", Text(modified));
    inner += member("IsFolder", flag(row.IsFolder));
    inner += member("HasTag", flag(row.HasTag));
    inner += member("account_type", "com.velmora.app.signin");
    inner += member("account_name", account, true);
    inner += "},\"FILEDETAIL\":[";
    for (size_t i = 0; i < metaFileList.size(); ++i) {
        if (i) inner += ",";
        inner += "{" + member("path", metaFileList[i].path) +
                 member("checksum", metaFileList[i].checksum, true) + "}";
    }
    inner += "]}";
    text = "[{\"value\":\"" + jsonEscape(inner) +
           "\",\"timestamp\":" + Text(serverTime >= 0 ? serverTime : modified) + ",\"key\":\"" +
           jsonEscape(key) + "\"}]";
    return true;
}

}  // namespace ControlCore
