// The small tables: the cloud account (AppInfo), the recycle bin (DeletedFiles) and the sync
// details (FileDetail).

#include <string>
#include <vector>

#include "DbManager/DbAccess.h"
#include "DbManager/DbManager.h"
#include "DbManager/DbOperation.h"
#include "SecretStore/SecretStore.h"

namespace DbManager {

// The token lives in the keychain under this fixed entry; its row holds only the marker, so
// the database never names which entry is read.
const char* const kAccessTokenEntry = "nimbraAccessToken";
const char* const kAccessTokenMarker = "kavel-keychain:nimbraAccessToken";

using DbOperation::changeOperation;
using DbOperation::countOperation;
using DbOperation::guarded;
using DbOperation::invalidArgument;

namespace {

constexpr const char* kMarkerPrefix = "kavel-keychain:";
const std::string kAccountIdKey = "nimbraAccountId";
const std::string kStaySignedInKey = "staySignedIn";
const std::string kProxyAddressKey = "nimbraProxyIP";
const std::string kProxyPortKey = "nimbraProxyPort";

std::string TokenKey() {
    return columnName(DbColumn::NimbraAccessTokenKey);
}
std::string UserIdKey() {
    return columnName(DbColumn::NimbraUserIdKey);
}

void RemoveKey(SQLiteDBHelper& db, const std::string& key) {
    DbOperation::change(db, "DELETE FROM AppInfo WHERE key = ?", std::vector<DbValue>{key});
}

void InsertKey(SQLiteDBHelper& db, const std::string& key, const std::string& value) {
    DbOperation::change(db, "INSERT INTO AppInfo (key, value) VALUES (?, ?)",
                        std::vector<DbValue>{key, value});
}

// The value of a key: 1 found (text), 0 no row, -1 a value that is not text.
int ReadKey(SQLiteDBHelper& db, const std::string& key, std::string& value) {
    const DbValue values[] = {key};
    SQLiteQuery query = db.runQuery("SELECT value FROM AppInfo WHERE key = ? LIMIT 1", values);
    if (query.isAtEnd()) return 0;
    const int type = query.columnType(0);
    if (type == SQLITE_BLOB || type == SQLITE_NULL) return -1;
    DbOperation::readTextAt(query, 0, value);
    return 1;
}

bool ReadPair(const char* operation, const std::string& firstKey, std::string& first,
              const std::string& secondKey, std::string& second) {
    return guarded(operation, false, [&] {
        SQLiteDBHelper& db = openDatabase();
        std::string a, b;
        if (ReadKey(db, firstKey, a) != 1) return false;
        first = a;
        if (ReadKey(db, secondKey, b) != 1) return false;
        second = b;
        return true;
    });
}

}  // namespace

// ---- Account ------------------------------------------------------------------------------------

bool setNimbraAccount(const std::string& accessToken, const std::string& userId,
                      const std::string& accountId, bool staySignedIn) {
    constexpr const char* kOperation = "setNimbraAccount";
    if (accessToken.empty() || userId.empty()) return invalidArgument(kOperation);
    SecretStore* store = DbOperation::secretStore();
    if (!store) return DbOperation::fail(kOperation, Orvi::Error::E_INVALID_STATE, "no keychain");
    return guarded(kOperation, false, [&] {
        SQLiteDBHelper& db = openDatabase();
        DbTransaction transaction(db);
        RemoveKey(db, TokenKey());
        RemoveKey(db, UserIdKey());
        RemoveKey(db, kAccountIdKey);
        RemoveKey(db, kStaySignedInKey);
        InsertKey(db, kAccountIdKey, accountId);
        InsertKey(db, TokenKey(), kAccessTokenMarker);
        InsertKey(db, UserIdKey(), userId);
        InsertKey(db, kStaySignedInKey, staySignedIn ? "1" : "0");
        // The keychain takes the token before the rows commit: without it nothing is written.
        if (!store->write(kAccessTokenEntry, accessToken))
            throw SQLiteException(kLayerErrorCode, "the keychain refused the token",
                                  Orvi::Error::E_PERMISSION_DENY);
        transaction.commit();
        return true;
    });
}

bool getNimbraAuth(std::string& accessToken, std::string& userId) {
    constexpr const char* kOperation = "getNimbraAuth";
    return guarded(kOperation, false, [&] {
        SQLiteDBHelper& db = openDatabase();
        std::string stored;
        if (ReadKey(db, TokenKey(), stored) != 1) return false;
        SecretStore* store = DbOperation::secretStore();
        std::string token;
        if (stored == kAccessTokenMarker) {
            if (!store || !store->read(kAccessTokenEntry, token)) return false;
        } else if (stored.rfind(kMarkerPrefix, 0) == 0) {
            return false;  // a damaged marker
        } else {
            // A clear value written by an earlier version: returned, and moved to the keychain
            // (its row replaced by the marker once the keychain holds it).
            token = stored;
            if (store && store->write(kAccessTokenEntry, token)) {
                const DbValue values[] = {std::string(kAccessTokenMarker), TokenKey(), stored};
                db.runStatement("UPDATE AppInfo SET value = ? WHERE key = ? AND value = ?", values);
            }
        }
        accessToken = token;
        std::string user;
        if (ReadKey(db, UserIdKey(), user) != 1) return false;
        userId = user;
        return true;
    });
}

bool getNimbraAccountId(std::string& accountId) {
    return guarded("getNimbraAccountId", false, [&] {
        SQLiteDBHelper& db = openDatabase();
        std::string value;
        if (ReadKey(db, kAccountIdKey, value) != 1) return false;
        accountId = value;
        return true;
    });
}

bool getNimbraProxy(std::string& address, std::string& port) {
    return ReadPair("getNimbraProxy", kProxyAddressKey, address, kProxyPortKey, port);
}

bool clearNimbraAccount() {
    constexpr const char* kOperation = "clearNimbraAccount";
    const bool rowsGone = guarded(kOperation, false, [&] {
        SQLiteDBHelper& db = openDatabase();
        DbTransaction transaction(db);
        RemoveKey(db, TokenKey());
        RemoveKey(db, UserIdKey());
        RemoveKey(db, kStaySignedInKey);
        RemoveKey(db, kAccountIdKey);
        transaction.commit();
        return true;
    });
    if (!rowsGone) return false;
    SecretStore* store = DbOperation::secretStore();
    if (store && !store->remove(kAccessTokenEntry))
        return DbOperation::fail(kOperation, Orvi::Error::E_PERMISSION_DENY,
                                 "the keychain kept the token");
    return true;
}

// ---- Recycle bin --------------------------------------------------------------------------------

namespace {

constexpr const char* kDeletedColumns =
    "deletedPath, deletedFolder, originPath, originName, originFolder";

bool ReadDeletedRow(const SQLiteQuery& q, DeletedFileRecord& r) {
    using namespace DbOperation;
    return readTextAt(q, 0, r.deletedPath) && readTextAt(q, 1, r.deletedFolder) &&
           readTextAt(q, 2, r.originPath) && readTextAt(q, 3, r.originName) &&
           readTextAt(q, 4, r.originFolder);
}

constexpr const char* kDetailColumns = "synckey, fileDetailPath, dirty, deleted, checksum";

bool ReadDetailRow(const SQLiteQuery& q, FileDetailRecord& r) {
    using namespace DbOperation;
    return readTextAt(q, 0, r.synckey) && readTextAt(q, 1, r.fileDetailPath) &&
           readInt32At(q, 2, r.dirty) && readInt32At(q, 3, r.deleted) &&
           readTextAt(q, 4, r.checksum);
}

template <class Record, class Read>
bool TableList(const char* operation, const std::string& select, const DbCondition* condition,
               std::vector<Record>& list, Read read, size_t limit = SIZE_MAX) {
    return guarded(operation, false, [&] {
        SQLiteDBHelper& db = openDatabase();
        std::string sql = select;
        std::vector<DbValue> values;
        DbOperation::appendWhere(sql, values, condition);
        if (limit != SIZE_MAX) sql += " LIMIT " + std::to_string(limit);
        std::vector<Record> rows;
        for (SQLiteQuery query = db.runQuery(sql, values); !query.isAtEnd(); query.advance())
            if (!read(query, rows.emplace_back()))
                throw SQLiteException(kLayerErrorCode, "row value out of range",
                                      Orvi::Error::E_INVALID_DATA);
        if (rows.empty()) return false;
        list.insert(list.end(), std::make_move_iterator(rows.begin()),
                    std::make_move_iterator(rows.end()));
        return true;
    });
}

int TableCount(const char* operation, const std::string& table, const DbCondition* condition) {
    return guarded(operation, 0, [&] {
        SQLiteDBHelper& db = openDatabase();
        std::string sql = "SELECT COUNT(*) FROM " + table;
        std::vector<DbValue> values;
        DbOperation::appendWhere(sql, values, condition);
        SQLiteQuery query = db.runQuery(sql, values);
        if (query.isAtEnd()) return 0;
        const int64_t count = query.columnInt64(0);
        return count > INT32_MAX ? INT32_MAX : static_cast<int>(count);
    });
}

}  // namespace

bool insertDeletedFile(const DeletedFileRecord& r) {
    if (r.deletedPath.empty()) return invalidArgument("insertDeletedFile");
    return changeOperation(
        "insertDeletedFile",
        std::string("INSERT INTO DeletedFiles (") + kDeletedColumns + ") VALUES (?, ?, ?, ?, ?)",
        {r.deletedPath, r.deletedFolder, r.originPath, r.originName, r.originFolder}, true);
}

bool deleteDeletedFile(const std::string& deletedPath) {
    if (deletedPath.empty()) return invalidArgument("deleteDeletedFile");
    return changeOperation("deleteDeletedFile", "DELETE FROM DeletedFiles WHERE deletedPath = ?",
                           {deletedPath}, true);
}

bool getDeletedFile(const DbCondition& condition, DeletedFileRecord& record) {
    std::vector<DeletedFileRecord> rows;
    if (!TableList("getDeletedFile",
                   std::string("SELECT ") + kDeletedColumns + " FROM DeletedFiles", &condition,
                   rows, ReadDeletedRow, 1))
        return false;
    record = std::move(rows.front());
    return true;
}

bool getDeletedFileList(const DbCondition* condition, std::vector<DeletedFileRecord>& list) {
    return TableList("getDeletedFileList",
                     std::string("SELECT ") + kDeletedColumns + " FROM DeletedFiles", condition,
                     list, ReadDeletedRow);
}

int getDeletedFileCount(const DbCondition* condition) {
    return TableCount("getDeletedFileCount", "DeletedFiles", condition);
}

// ---- Sync details -------------------------------------------------------------------------------

bool insertDetailItem(const FileDetailRecord& r) {
    if (r.synckey.empty()) return invalidArgument("insertDetailItem");
    return changeOperation(
        "insertDetailItem",
        std::string("INSERT INTO FileDetail (") + kDetailColumns +
            ") VALUES (?, ?, ?, ?, UPPER(?))",
        {r.synckey, r.fileDetailPath, int64_t{r.dirty}, int64_t{r.deleted}, r.checksum}, true);
}

bool deleteSyncKeyItem(const std::string& syncKey) {
    if (syncKey.empty()) return invalidArgument("deleteSyncKeyItem");
    return changeOperation("deleteSyncKeyItem", "DELETE FROM FileDetail WHERE synckey = ?",
                           {syncKey}, true);
}

bool deleteDetailItem(const std::string& syncKey, const std::string& fileDetailPath) {
    if (syncKey.empty()) return invalidArgument("deleteDetailItem");
    return changeOperation("deleteDetailItem",
                           "DELETE FROM FileDetail WHERE synckey = ? AND fileDetailPath = ?",
                           {syncKey, fileDetailPath}, true);
}

bool getDetailItemList(const DbCondition* condition, std::vector<FileDetailRecord>& list) {
    return TableList("getDetailItemList",
                     std::string("SELECT ") + kDetailColumns + " FROM FileDetail", condition, list,
                     ReadDetailRow);
}

int getDetailItemCount(const DbCondition* condition) {
    return TableCount("getDetailItemCount", "FileDetail", condition);
}

}  // namespace DbManager
