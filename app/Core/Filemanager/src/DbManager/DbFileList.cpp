// The conditions and orders of the questions the library asks the Files table again and again.

#include <string>
#include <vector>

#include "DbManager/DbManager.h"

namespace DbManager {

namespace {

constexpr const char* kMakerAccount = "com.velmora.app.signin";

DbCondition& Live(DbCondition& c) {
    return c.whereFixed(DbColumn::Deleted, "= 0");
}
DbCondition& NotHidden(DbCondition& c) {
    return c.whereFixed(DbColumn::Path, "NOT LIKE '%/.%'");
}

}  // namespace

bool makeFileListCondition(int kind, const std::string& v, DbCondition& target) {
    using namespace DbColumn;
    DbCondition c;
    switch (kind) {
        case 1:
        case 15:  // the live subfolders of v
            c.where(FolderPath, "=", v).whereFixed(IsFolder, "= 1");
            Live(c);
            break;
        case 2:  // the live notes directly in v that are not quick memos
            c.where(FolderPath, "=", v).whereFixed(IsFolder, "= 0");
            Live(c).whereFixed(IsScribletMemo, "= 0");
            break;
        case 3:  // the live notes in v and below it
            c.whereUnder(FolderPath, v).whereFixed(IsFolder, "= 0");
            Live(c);
            break;
        case 4:  // the live notes and folders directly in v
            c.where(FolderPath, "=", v);
            Live(c);
            break;
        case 5:  // the live notes and folders at any depth below v
            c.whereUnder(FolderPath, v);
            Live(c);
            break;
        case 6:  // the live row of path v (paths are compared exactly)
            c.where(Path, "=", v);
            Live(c);
            break;
        case 7:  // the row of path v, deleted or not
            c.where(Path, "=", v);
            break;
        case 8:
            Live(c);
            break;
        case 9:
            c.whereFixed(IsFolder, "= 0");
            Live(c);
            break;
        case 10:
            c.where(AccountType, "=", std::string(kMakerAccount));
            Live(c);
            break;
        case 11:
            c.where(AccountType, "=", std::string(kMakerAccount)).whereFixed(Deleted, "= 1");
            break;
        case 12:  // synced notes of cloud path v: live, or deleted and already synced
            c.where(SyncPath, "=", v).whereFixed(Sync1, "<> ''").whereFixed(IsFolder, "= 0");
            c.and_().text("(").column(Deleted).text(" = 0 OR (").column(Dirty);
            c.text(" <> 1 AND ").column(Deleted).text(" = 1 AND ").column(Sync1);
            c.text(" <> ''))");
            break;
        case 13:
            c.where(Sync1, "=", v);
            break;
        case 14:  // needs the caller's condition: the other form
            return false;
        case 16:
            c.where(FolderPath, "=", v).whereFixed(Deleted, "= 1");
            c.whereFixed(Dirty, "<> 1").whereFixed(Sync1, "<> ''");
            break;
        case 17:
            c.where(FolderPath, "=", v).whereFixed(IsFolder, "= 1");
            NotHidden(Live(c));
            break;
        case 18:
            c.where(FolderPath, "=", v).whereFixed(IsFolder, "= 0");
            NotHidden(Live(c));
            break;
        case 19:
            c.whereFixed(IsFolder, "= 0");
            NotHidden(Live(c));
            break;
        case 20:  // the live items in and below v, the quick-memo folder itself excepted
            c.whereUnder(Path, v).where(Path, "<>", scribletFolderPath());
            Live(c);
            break;
        case 21:
            c.whereUnder(Path, v).whereFixed(IsLocked, "= 1");
            break;
        case 22:
            c.whereUnder(Path, v);
            break;
        case 23:
            c.whereUnder(Path, v).where(AccountType, "=", std::string(kNimbraAccountType));
            break;
        case 24:
            c.whereUnder(FolderPath, v).whereFixed(IsLocked, "= 1");
            break;
        case 30:
            c.where(FolderPath, "=", v);
            Live(c).whereFixed(IsLocked, "= 0");
            break;
        case 31:
            c.where(EvernoteNoteId, "=", v);
            break;
        case 32:
            c.where(EvernoteResourceId, "=", v);
            break;
        default:  // kinds without a condition
            return true;
    }
    target.append(c);
    return true;
}

bool makeFileListCondition(int kind, const DbCondition& value, DbCondition& target) {
    if (kind != 14) return false;
    DbCondition c;
    c.append(value).whereFixed(DbColumn::IsFolder, "= 1");
    Live(c);
    target.append(c);
    return true;
}

namespace {

// Sort keys: column index and direction; name sorts without regard to ASCII case.
struct Key {
    int column;
    bool descending;
};

std::vector<Key> OrderKeys(int kind) {
    using namespace DbColumn;
    std::vector<Key> keys;
    switch (kind) {
        case 1:
            keys = {{IsFolder, true}, {ModifiedTime, true}, {Name, false}};
            break;
        case 2:
            keys = {{IsFolder, false}, {ModifiedTime, false}, {Name, false}};
            break;
        case 3:
            keys = {{HasFavorites, true}, {IsFolder, true}, {Name, false}};
            break;
        case 4:
            keys = {{IsFolder, true}, {Name, false}};
            break;
        case 5:
            keys = {{IsFolder, false}, {Name, true}};
            break;
        case 6:
            keys = {{IsFolder, true}, {HasTag, true}, {Name, false}};
            break;
        case 7:
            keys = {{IsFolder, true}, {FileSize, false}, {Name, false}};
            break;
        case 8:
            keys = {{ModifiedTime, true}};
            break;
        case 9:
            keys = {{Path, false}};
            break;
        case 10:
            keys = {{ChangeOrder, false}};
            break;
        default:
            break;
    }
    return keys;
}

std::string OrderText(const std::vector<Key>& keys) {
    std::string text;
    for (const Key& key : keys) {
        text += text.empty() ? " ORDER BY " : ", ";
        text += columnName(key.column);
        if (key.column == DbColumn::Name) text += " COLLATE NOCASE";
        text += key.descending ? " DESC" : " ASC";
    }
    return text;
}

}  // namespace

bool makeFolderGroupedOrder(int kind, DbOrder& target) {
    std::vector<Key> keys = OrderKeys(kind);
    keys.insert(keys.begin(), Key{DbColumn::FolderPath, false});
    target.m_sql = OrderText(keys);
    return true;
}

bool makeTotalFileListOrder(int kind, int limit, int offset, DbOrder& target) {
    std::vector<Key> keys = OrderKeys(kind);
    // Rows tied in the kind's keys in path order (a path is one row's): a part of the listing
    // read with a limit has the rows of the whole listing. The order by name is read from
    // Files_FolderPath_Grid, which holds a folder's tied rows in path order already.
    if (kind != 4) keys.push_back(Key{DbColumn::Path, false});
    std::string text = OrderText(keys);
    if (limit != 0) {
        text += " LIMIT " + std::to_string(limit);
        if (offset != 0) text += " offset " + std::to_string(offset);
    }
    target.m_sql = std::move(text);
    return true;
}

bool makeFileListOrder(int kind, int limit, int offset, DbOrder& target) {
    std::string text = OrderText(OrderKeys(kind));
    if (limit != 0) {
        text += " LIMIT " + std::to_string(limit);
        if (offset != 0) text += " offset " + std::to_string(offset);
    }
    target.m_sql = std::move(text);
    return true;
}

}  // namespace DbManager
