// The record of a finished transfer of a note with the cloud. It lives beside the refresh it may
// run first, so that the sync rows never reach back into the refresh.
#include "CoreFail/CoreFail.h"
#include "DbManager/DbManager.h"
#include "FileDbOperation/FileRowSteps.h"
#include "RowRefresh/RowRefresh.h"
#include "RowTransaction/RowTransaction.h"
#include "SyncRows/SyncRows.h"
#include "orvi/Fail.h"

namespace SyncRows {

namespace {

constexpr Orvi::FailSite kFail = kCoreFail;

namespace ops = FileRowSteps;

}  // namespace

// Returns true once the row and its detail rows are committed together. An empty syncname is
// refused first, since the detail rows are stored under it.
bool recordNimbraTransfer(const std::string& path, const NimbraSyncValues& v,
                          const std::string& record, const std::string& oldKey,
                          const std::vector<FileDetailRecord>& details, bool refresh,
                          int* refreshResult) {
    if (v.syncname.empty()) return ORVI_FAIL(kFail, E_INVALID_ARG, "recordNimbraTransfer() - key");
    // The refresh opens its own change on this thread, which becomes part of this one, so a later
    // failing step undoes the refreshed rows too.
    return Rows::run("recordNimbraTransfer", false, [&](RowTransaction&) {
        if (refresh) {
            RowRefresh::SyncValues values;
            values.nimbra = v;
            const int result = RowRefresh::refreshFileRecord(path, kNimbra, &values);
            // Handed out before the check below, so the caller learns of a skip even though the
            // whole call then answers false.
            if (refreshResult) *refreshResult = result;
            Rows::require(result != RowRefresh::kSkipped);
        }
        // Read after the refresh, so that updateFile() writes back the refreshed fields and not
        // older ones.
        FileRecord row;
        Rows::require(ops::liveRow(path, row));
        row.sync1 = v.sync1;
        // An empty syncpath keeps the stored one, while the other values overwrite the row even
        // when empty.
        if (!v.syncpath.empty()) row.syncpath = v.syncpath;
        row.syncname = v.syncname;
        row.account_type = v.account_type;
        row.account_name = v.account_name;
        row.nimbraPathChecksum = v.nimbraPathChecksum;
        row.sync3 = record;
        row.sync2.clear();
        row.dirty = 0;
        Rows::require(DbManager::updateFile(row));
        // Only a changed key needs this step; an unchanged one is cleared by the next.
        if (!oldKey.empty() && oldKey != v.syncname)
            Rows::require(DbManager::deleteSyncKeyItem(oldKey));
        Rows::require(DbManager::deleteSyncKeyItem(v.syncname));
        for (FileDetailRecord detail : details) {
            detail.synckey = v.syncname;
            Rows::require(DbManager::insertDetailItem(detail));
        }
        return true;
    });
}

}  // namespace SyncRows
