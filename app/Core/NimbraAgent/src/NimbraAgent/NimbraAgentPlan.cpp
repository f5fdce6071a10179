// Planning: the local change list sent to the cloud and the four plan lists read back.

#include <json/json.h>

#include <charconv>
#include <memory>
#include <utility>

#include "DbManager/DbManager.h"
#include "LibraryContext/ProgramPaths.h"
#include "NimbraAgent/NimbraAgent.h"
#include "NimbraAgentImpl.h"
#include "SyncRows/SyncRows.h"

namespace ControlCore {

using namespace nimbra;

namespace {

// A row's sync1 as the server time it holds; 0 for anything but decimal digits that fit.
uint64_t ServerTimeOf(const std::string& sync1) {
    uint64_t value = 0;
    if (sync1.empty()) return 0;
    const auto [end, error] = std::from_chars(sync1.data(), sync1.data() + sync1.size(), value);
    if (error != std::errc() || end != sync1.data() + sync1.size()) return 0;
    return value;
}

Json::Value Entry(const std::string& localId, const std::string& syncKey, uint64_t timestamp,
                  bool deleted) {
    Json::Value entry(Json::objectValue);
    entry["localId"] = localId;
    entry["syncKey"] = syncKey;
    entry["timestamp"] = Json::UInt64(timestamp);
    entry["deleted"] = deleted;
    return entry;
}

std::string Write(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "\t";
    return Json::writeString(builder, value);
}

}  // namespace

bool NimbraAgent::prepareToSync(int* code) {
    if (!m_impl) return false;
    Impl& d = *m_impl;
    if (d.stopSync) return true;
    d.uploadList.clear();
    d.downloadList.clear();
    d.toDeleteList.clear();
    d.deletedList.clear();
    d.metaPathList.clear();
    d.metaChecksumList.clear();
    d.changedList.clear();

    makeChangedSyncList();

    int updateCode = 0;
    if (!updateSync(&updateCode) && !checkPrepareToSync(updateCode, code)) return false;

    std::string localData;
    int listCode = 0;
    if (!makeLocalData(localData, &listCode) && !checkPrepareToSync(listCode, code)) return false;

    setSyncPath();

    const prepare_to_sync_output answer = cloud_prepare_to_sync(d.userInfo, localData);
    if (answer.code != 0) {
        // A list left empty by the server's failure fails for that failure, not for the empty
        // list the client refused.
        writeCode(code, localData.empty() && d.listFailure != 0 ? d.listFailure : answer.code);
        NIMBRA_LOG(0, "NimbraAgent::prepareToSync() - FAIL : cloud_prepare_to_sync() rCode : %d",
                   static_cast<int>(answer.code));
        return false;
    }
    if (d.stopSync) return true;

    d.syncListText = answer.text;
    if (!jsonParse(d.syncListText)) {
        writeCode(code, CLOUD_TRANS_ERR_INVALID_JSON);
        NIMBRA_LOG(0, "NimbraAgent::prepareToSync() - FAIL : jsonParse()");
        return false;
    }
    const size_t total =
        d.deletedList.size() + d.downloadList.size() + d.toDeleteList.size() + d.uploadList.size();
    d.progressTotal = total > INT32_MAX ? INT32_MAX : static_cast<int32_t>(total);
    d.progressDone = 0;
    if (d.listener) d.listener->onProgress(0, d.progressTotal);
    return true;
}

void NimbraAgent::makeChangedSyncList() {
    if (!m_impl) return;
    m_impl->changedList.clear();
    DbCondition condition;
    DbManager::makeFileListCondition(23, programPaths().dataRoot, condition);
    std::vector<FileRecord> rows;
    if (!DbManager::getFileList(&condition, nullptr, rows)) return;
    for (const FileRecord& row : rows)
        if (row.deleted == 0 && (row.dirty == 1 || row.IsLocked) && !row.syncname.empty())
            m_impl->changedList.push_back(row.syncname);
}

bool NimbraAgent::makeLocalData(std::string& text, int* code) {
    if (!m_impl) return false;
    Impl& d = *m_impl;
    d.listServerTime.reset();
    d.listFailure = 0;

    // The server time of the list, asked for at most once.
    const auto serverTime = [&]() -> bool {
        if (d.listServerTime) return true;
        const server_timestamp_info time = cloud_get_server_timestamp(d.userInfo);
        if (time.code != 0) {
            d.listFailure = time.code;
            if (isOneOf(time.code, kNetworkOrTimeOut)) {
                writeCode(code, time.code);
                NIMBRA_LOG(0, "NimbraAgent::makeLocalData() - NETWORK FAIL : rCode : %d",
                           static_cast<int>(time.code));
            } else {
                NIMBRA_LOG(0, "NimbraAgent::makeLocalData() - FAIL : server time rCode : %d",
                           static_cast<int>(time.code));
            }
            return false;
        }
        d.listServerTime = time.timestamp;
        return true;
    };

    std::string accountId;
    DbManager::getNimbraAccountId(accountId);
    const std::string dataRoot = programPaths().dataRoot;

    // Trashed entries first: the rows of this account that the cloud knows.
    std::vector<FileRecord> trashed;
    const int trashedCount = SyncRows::getDeletedSyncedFileCount(SyncRows::kNimbra);
    if (trashedCount > 0) {
        SyncRows::getDeletedSyncedFileList(SyncRows::kNimbra, trashed);
        if (!serverTime()) return false;
    }

    // The library's entries: the live rows below the data folder.
    DbCondition condition;
    DbManager::makeFileListCondition(20, dataRoot, condition);
    std::vector<FileRecord> rows;
    DbManager::getFileList(&condition, nullptr, rows);
    if (rows.empty() && trashedCount <= 0) {
        text = localListText({}, {}, accountId, dataRoot, 0);
        return true;
    }
    if (!serverTime()) return false;
    text = localListText(trashed, rows, accountId, dataRoot, *d.listServerTime);
    return true;
}

std::string NimbraAgent::localListText(const std::vector<FileRecord>& trashed,
                                       const std::vector<FileRecord>& library,
                                       const std::string& accountId, const std::string& dataRoot,
                                       uint64_t serverTime) {
    Json::Value list(Json::arrayValue);
    for (const FileRecord& row : trashed)
        if (row.account_name == accountId && !row.syncname.empty())
            list.append(Entry(row.path, row.syncname, serverTime, true));
    for (const FileRecord& row : library) {
        if (!isBelow(row.path, dataRoot)) continue;
        list.append(Entry(row.path, row.account_name == accountId ? row.syncname : std::string(),
                          ServerTimeOf(row.sync1), false));
    }
    // No entry: the one placeholder entry the planning call takes for an empty library.
    if (list.empty()) list.append(Entry("", "", 0, false));
    return Write(list);
}

bool NimbraAgent::setSyncPath() {
    if (!m_impl) return false;
    const ProgramPaths paths = programPaths();
    DbCondition condition;
    condition.where(DbColumn::AccountType, "=", std::string("local"))
        .whereFixed(DbColumn::Deleted, "= 0")
        .where(DbColumn::Path, "<>", DbManager::scribletFolderPath())
        .whereUnder(DbColumn::Path, paths.dataRoot);
    std::vector<FileRecord> rows;
    if (!DbManager::getFileList(&condition, nullptr, rows)) return false;
    std::vector<std::pair<std::string, std::string>> changes;
    for (const FileRecord& row : rows) {
        if (!isBelow(row.path, paths.dataRoot)) continue;
        std::string relative = row.path.substr(paths.dataRoot.size() + 1);
        if (row.syncpath != relative) changes.emplace_back(row.path, std::move(relative));
    }
    return changes.empty() || SyncRows::setSyncPaths(changes);
}

bool NimbraAgent::jsonParse(const std::string& answer) {
    if (!m_impl) return false;
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    builder["rejectDupKeys"] = true;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    if (!reader->parse(answer.data(), answer.data() + answer.size(), &root, &errors) ||
        !root.isObject())
        return false;
    static constexpr const char* kMembers[] = {"deletedList", "downloadList", "toDeleteList",
                                               "uploadList"};
    std::vector<std::string> lists[4];
    for (size_t i = 0; i < 4; ++i) {
        if (!root.isMember(kMembers[i])) return false;
        const Json::Value& member = root[kMembers[i]];
        if (member.isNull()) continue;
        if (!member.isArray()) return false;
        lists[i].reserve(member.size());
        for (const Json::Value& element : member) {
            if (!element.isString()) return false;
            lists[i].push_back(element.asString());
        }
    }
    Impl& d = *m_impl;
    d.deletedList = std::move(lists[0]);
    d.downloadList = std::move(lists[1]);
    d.toDeleteList = std::move(lists[2]);
    d.uploadList = std::move(lists[3]);
    return true;
}

bool NimbraAgent::checkPrepareToSync(int resultCode, int* code) {
    if (resultCode == 28) return true;
    if (isOneOf(resultCode, kNetwork)) {
        NIMBRA_LOG(0, "NimbraAgent::checkPrepareToSync() - NETWORK FAIL : output rCode : %d",
                   resultCode);
        writeCode(code, resultCode);
        return false;
    }
    return true;
}

}  // namespace ControlCore
