// The records the agent hands to the library database, checksums and the meta-file archive.

#include "DbManager/DbManager.h"
#include "Md5/Md5.h"
#include "NimbraAgent/NimbraAgent.h"
#include "NimbraAgentImpl.h"
#include "RowRefresh/RowRefresh.h"
#include "SyncRows/SyncRows.h"
#include "ZipNimbra/ZipNimbra.h"

namespace ControlCore {

using namespace nimbra;

std::string NimbraAgent::makeChecksum(const std::string& text, bool textItself) {
    if (textItself) return Md5::ofText(text);
    std::string digest;
    return Md5::ofFile(text, digest) ? digest : std::string(kChecksumError);
}

void NimbraAgent::replaceAll(std::string& text, const std::string& searched,
                             const std::string& replacement) {
    // A replacement holding the searched text would never end.
    if (searched.empty() || replacement.find(searched) != std::string::npos) return;
    size_t from = 0;
    for (;;) {
        const size_t at = text.find(searched, from);
        if (at == std::string::npos) return;
        text.replace(at, searched.size(), replacement);
        // Nothing before the replacement's start minus the searched length can match anew.
        from = at >= searched.size() - 1 ? at - (searched.size() - 1) : 0;
    }
}

bool NimbraAgent::insertFileDetailDb(const std::string& key) {
    if (!m_impl) return false;
    const Impl& d = *m_impl;
    if (d.metaPathList.size() != d.metaChecksumList.size()) {
        if (!DbManager::deleteSyncKeyItem(key))
            NIMBRA_LOG(0,
                       "NimbraAgent::insertFileDetailDb() - FAIL : DbManager::deleteSyncKeyItem");
        NIMBRA_LOG(0, "NimbraAgent::insertFileDetailDb() - DataPathList length error");
        return false;
    }
    std::vector<FileDetailRecord> records(d.metaPathList.size());
    for (size_t i = 0; i < records.size(); ++i) {
        records[i].synckey = key;
        records[i].fileDetailPath = d.metaPathList[i];
        records[i].checksum = d.metaChecksumList[i];
    }
    // The old rows and the new ones change together: all of them or none.
    if (!SyncRows::replaceDetailItems(key, records)) {
        NIMBRA_LOG(0, "NimbraAgent::insertFileDetailDb() - FAIL : DbManager::insertDetailItem()");
        return false;
    }
    return true;
}

bool NimbraAgent::updateFilesDb(const std::string& key, const std::string& syncPath, int64_t time,
                                const std::string& localPath) {
    if (!m_impl) return false;
    RowRefresh::SyncValues values;
    NimbraSyncInfo& info = values.nimbra;
    if (time != 0) info.sync1 = std::to_string(time);
    info.syncpath = syncPath;
    info.syncname = key;
    info.account_type = kNimbraAccountType;
    DbManager::getNimbraAccountId(info.account_name);
    info.nimbraPathChecksum = makeChecksum(localPath, true);
    const int result = RowRefresh::refreshFileRecord(localPath, RowRefresh::kNimbraSync, &values);
    if (m_impl->listener) {
        if (result == RowRefresh::kInserted)
            m_impl->listener->onFileChanged(NimbraAgentListener::OnSyncChangeListener::kAdded,
                                            localPath);
        else if (result == RowRefresh::kUpdated)
            m_impl->listener->onFileChanged(NimbraAgentListener::OnSyncChangeListener::kChanged,
                                            localPath);
    }
    return true;
}

bool NimbraAgent::zipMetaFiles(const std::string& folder, const std::string& archive) {
    if (!m_impl) return false;
    if (ZipNimbra::Zip(archive, folder, ignoreListener) == ZipNimbra::kOk) return true;
    NIMBRA_LOG(0, "NimbraAgent::zipMetaFiles() - FAIL : ZipNimbra::Zip()");
    return false;
}

std::string NimbraAgent::makeSyncRecord(const std::string& path, int64_t serverTime) {
    return SyncRows::syncRecordOf(path, serverTime);
}

bool NimbraAgent::isUnchangedSinceSync(const FileRecord& row) const {
    if (!m_impl || row.dirty != 0) return false;
    if (m_impl->openChanges && m_impl->openChanges(row.path)) return false;
    return SyncRows::matchesSyncRecord(row.path, row.sync3);
}

}  // namespace ControlCore
