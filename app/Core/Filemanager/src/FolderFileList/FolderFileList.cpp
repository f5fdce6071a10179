/*
 * Builds database conditions for the notes, folders and trash of a folder and hands back the rows
 * as lists, counts or paths. A FolderFileList has to be constructed with its folder first; its
 * record listings then read through Body::read, keep the rows in the Body and give the caller
 * pointers into them. The entry listings fill the caller's own vector and keep nothing. Sort kinds
 * pass through OrderKindOf, and a reversed listing is turned round in memory after the read. The
 * free functions need no object: they build a condition from their arguments and the program
 * paths, or hand the arguments straight to DbManager.
 */
#include "FolderFileList/FolderFileList.h"

#include <algorithm>
#include <deque>

#include "LibraryContext/ProgramPaths.h"

// Every listing keeps its own array until the object goes, so the pointers handed out by an
// earlier listing stay valid when the object lists again.
struct FolderFileList::Body {
    std::string folder;  // with its trailing "/"
    // A deque's push_back leaves the existing elements where they are, so a reference to an
    // earlier listing's vector survives later ones too.
    std::deque<std::vector<FileRecord>> sortedItems;
    std::deque<std::vector<FileRecord>> plainItems;
    std::vector<int> columns;  // empty: every column
    bool reversed = false;

    // Both kinds of record listing read through here, so a column choice applies to either. A null
    // order leaves the rows in whatever order the database returns.
    bool read(const DbCondition* condition, const DbOrder* order, std::vector<FileRecord>& rows) {
        return columns.empty() ? DbManager::getFileList(condition, order, rows)
                               : DbManager::getFileListColumns(columns, condition, order, rows);
    }
};

namespace {

std::string WithSlash(const std::string& folder) {
    // An empty folder becomes "/", so the result is at least one character long and ends in "/";
    // "/a" becomes "/a/" and "/a/" stays as it is.
    return !folder.empty() && folder.back() == '/' ? folder : folder + "/";
}

// The database layer's order kind of a sort kind (0 to 3); 0 for other kinds.
int OrderKindOf(int sortKind) {
    // Indexed by sort kind: 0 gives 2, 1 gives 4, 2 gives 7 and 3 gives 3. No entry is 0, which
    // leaves 0 free to mean an unknown kind.
    static const int kOrderKinds[] = {2, 4, 7, 3};
    return sortKind < 0 || sortKind > 3 ? 0 : kOrderKinds[sortKind];
}

// The order of a sort kind (0 to 3) as the database layer writes it; false for other kinds.
bool OrderOf(int sortKind, DbOrder& order) {
    const int kind = OrderKindOf(sortKind);
    return kind != 0 && DbManager::makeFileListOrder(kind, 0, 0, order);
}

// "path IN (the deleted paths of DeletedFiles rows whose deletedFolder is ...)": one bound
// sub-select, whatever the number of items.
DbCondition TrashedIn(const std::string& deletedFolder, bool below) {
    // Built apart from the outer condition because it tests DeletedFiles rows, while the outer one
    // tests file rows. With below set it takes the whole tree under deletedFolder, otherwise the
    // items whose deletedFolder is exactly that string.
    DbCondition inner;
    if (below)
        inner.whereUnder(DbColumn::DeletedFolder, deletedFolder);
    else
        inner.where(DbColumn::DeletedFolder, "=", deletedFolder);
    DbCondition c;
    c.column(DbColumn::Path).text(" IN (SELECT ").column(DbColumn::DeletedPath);
    c.text(" FROM DeletedFiles WHERE ");
    c.group(inner);
    c.text(")");
    return c;
}

// The pointers lead into records itself, so it must already be in its final place and order:
// sorting, growing or reversing it afterwards would change what they show.
void Pointers(const std::vector<FileRecord>& records, std::vector<const FileRecord*>& out) {
    out.clear();
    for (const FileRecord& r : records) out.push_back(&r);
}

}  // namespace

FolderFileList::FolderFileList() = default;
FolderFileList::~FolderFileList() = default;

bool FolderFileList::construct(const std::string& folder) {
    // A second call is refused and leaves the first folder and its listings untouched.
    if (m_body) return false;
    m_body = std::make_unique<Body>();
    m_body->folder = WithSlash(folder);
    return true;
}

void FolderFileList::setColumns(std::vector<int> columns) {
    // Takes effect from the next record listing; rows already handed out keep the columns they
    // were read with. Before construct the call does nothing. The FileListEntry listings do not
    // look at this choice.
    if (m_body) m_body->columns = std::move(columns);
}

const std::string& FolderFileList::folder() const {
    // The function returns a reference, so the empty answer needs a string that outlives the call.
    static const std::string none;
    return m_body ? m_body->folder : none;
}

bool FolderFileList::query(const DbOrder* order, const DbCondition& condition, bool reverse) {
    if (!m_body) return false;
    std::vector<FileRecord> rows;
    const bool read = m_body->read(&condition, order, rows);
    if (reverse) std::reverse(rows.begin(), rows.end());
    // Stored even when the read reports failure: the last element of sortedItems is then this
    // call's result, and callers can take back() without picking up an earlier listing.
    m_body->sortedItems.push_back(std::move(rows));
    m_body->reversed = reverse;
    return read;
}

bool FolderFileList::sorted(std::vector<const FileRecord*>& out, DbCondition condition,
                            int sortKind, bool reverse, bool favoritesIgnoreReverse) {
    out.clear();
    if (!m_body) return false;
    DbOrder order;
    // Checked before the query, so an unknown kind adds no stored listing.
    if (!OrderOf(sortKind, order)) return true;  // an unknown kind lists nothing
    // Done before the query, which turns the rows round as it stores them.
    if (favoritesIgnoreReverse && sortKind == kSortByFavorite) reverse = false;
    query(&order, condition, reverse);
    Pointers(m_body->sortedItems.back(), out);
    return true;
}

bool FolderFileList::listNotes(std::vector<const FileRecord*>& out, int sortKind, bool reverse) {
    if (!m_body) return false;
    DbCondition c;
    // FolderPath holds the parent folder with its "/", the form construct gives m_body->folder.
    // Equality therefore takes direct children and leaves out anything deeper.
    c.where(DbColumn::FolderPath, "=", m_body->folder).whereFixed(DbColumn::Deleted, "= 0");
    c.whereFixed(DbColumn::IsScribletMemo, "= 0");
    c.where(DbColumn::Path, "<>", programPaths().scribletFolder);
    return sorted(out, c, sortKind, reverse, true);
}

bool FolderFileList::listNoteEntries(std::vector<FileListEntry>& out, int sortKind, bool reverse) {
    out.clear();
    if (!m_body) return false;
    // Tied rows in a fixed order, the order listFirstNoteEntries reads its part in.
    DbOrder order;
    const int kind = OrderKindOf(sortKind);
    if (kind == 0 || !DbManager::makeTotalFileListOrder(kind, 0, 0, order))
        return true;  // an unknown kind lists nothing
    // The favourite order ignores the reverse flag, as it does in listNotes.
    if (sortKind == kSortByFavorite) reverse = false;
    DbCondition c;
    c.where(DbColumn::FolderPath, "=", m_body->folder).whereFixed(DbColumn::Deleted, "= 0");
    c.whereFixed(DbColumn::IsScribletMemo, "= 0");
    c.where(DbColumn::Path, "<>", programPaths().scribletFolder);
    DbManager::getFileListEntries(&c, &order, out);
    if (reverse) std::reverse(out.begin(), out.end());
    return true;
}

bool FolderFileList::listFirstNoteEntries(std::vector<FileListEntry>& out, int sortKind,
                                          bool reverse, int limit, int& total) {
    out.clear();
    total = 0;
    if (!m_body) return false;
    // With a limit of zero or less, total stays 0 as well: the count is not asked for.
    if (OrderKindOf(sortKind) == 0 || limit <= 0) return true;
    if (sortKind == kSortByFavorite) reverse = false;
    DbCondition c;
    c.where(DbColumn::FolderPath, "=", m_body->folder).whereFixed(DbColumn::Deleted, "= 0");
    c.whereFixed(DbColumn::IsScribletMemo, "= 0");
    c.where(DbColumn::Path, "<>", programPaths().scribletFolder);
    // A note without a "." in its name is not shown: it is not counted either.
    c.and_().text("(").column(DbColumn::IsFolder).text(" <> 0 OR instr(");
    c.column(DbColumn::Name).text(", '.') > 0)");
    // The count has to cover the same rows as the condition above, since the offset of a reversed
    // listing is worked out from it; a difference would shift the part that is read.
    total = DbManager::getShownFileCount(m_body->folder, programPaths().scribletFolder);
    // Keeps total - limit from going negative: asking for 50 of 10 notes reads 10 rows from offset
    // 0.
    limit = std::min(limit, total);
    if (limit <= 0) return true;
    // A reversed listing starts with the last rows of the order.
    DbOrder order;
    if (!DbManager::makeTotalFileListOrder(OrderKindOf(sortKind), limit,
                                           reverse ? total - limit : 0, order))
        return true;
    DbManager::getFileListEntries(&c, &order, out);
    // With 10 notes, a limit of 3 and reverse set, the query reads rows 7, 8 and 9 of the order,
    // and this turns them into 9, 8, 7, the same start a full reversed listing has.
    if (reverse) std::reverse(out.begin(), out.end());
    return true;
}

namespace {

// Live notes and folders anywhere below the folder (given with its "/"), without Scriblet memos
// and the Scriblet folder: FolderPath begins with the folder and its "/" ("0" is the character
// after "/").
DbCondition BelowCondition(const std::string& folder) {
    DbCondition c;
    c.where(DbColumn::FolderPath, ">=", folder);
    // For "/a/b/" the range runs from "/a/b/" up to but not including "/a/b0". In byte order it
    // holds "/a/b/" and "/a/b/c/" but not "/a/bc/". The folder comes from WithSlash and is never
    // empty, so size() - 1 cannot wrap.
    c.where(DbColumn::FolderPath, "<", folder.substr(0, folder.size() - 1) + "0");
    c.whereFixed(DbColumn::Deleted, "= 0").whereFixed(DbColumn::IsScribletMemo, "= 0");
    c.where(DbColumn::Path, "<>", programPaths().scribletFolder);
    return c;
}

// Reverses the rows within each folder's group: the folders stay in their order.
template <typename Row>
void ReverseEachFolder(std::vector<Row>& rows) {
    // Needs each folder's rows to stand together, as makeFolderGroupedOrder is asked to place
    // them. Rows A1 A2 B1 B2 B3 become A2 A1 B3 B2 B1. The row at first matches its own folder, so
    // last lies beyond it and the loop moves on.
    for (auto first = rows.begin(); first != rows.end();) {
        auto last = std::find_if(first, rows.end(),
                                 [&](const Row& r) { return r.FolderPath != first->FolderPath; });
        std::reverse(first, last);
        first = last;
    }
}

}  // namespace

bool FolderFileList::listNotesBelow(std::vector<const FileRecord*>& out, int sortKind,
                                    bool reverse) {
    if (!m_body) return false;
    const DbCondition c = BelowCondition(m_body->folder);
    out.clear();
    const int kind = OrderKindOf(sortKind);
    if (kind == 0) return true;  // an unknown kind lists nothing
    // The folders' parts are told apart by FolderPath, which a narrow listing reads too.
    std::vector<int>& columns = m_body->columns;
    // An empty list already means every column, and adding a name to it would narrow the listing
    // to that one. An added FolderPath stays in the object's columns for later listings.
    if (!columns.empty() &&
        std::find(columns.begin(), columns.end(), DbColumn::FolderPath) == columns.end())
        columns.push_back(DbColumn::FolderPath);
    DbOrder order;
    DbManager::makeFolderGroupedOrder(kind, order);
    if (sortKind == kSortByFavorite) reverse = false;
    // Read unreversed, because query would turn the whole list round and the folders' order with
    // it.
    query(&order, c, false);
    std::vector<FileRecord>& rows = m_body->sortedItems.back();
    // Must come before Pointers, which takes the addresses in their final order.
    if (reverse) ReverseEachFolder(rows);
    m_body->reversed = reverse;
    Pointers(rows, out);
    return true;
}

bool FolderFileList::listNoteEntriesBelow(std::vector<FileListEntry>& out, int sortKind,
                                          bool reverse) {
    out.clear();
    if (!m_body) return false;
    const int kind = OrderKindOf(sortKind);
    if (kind == 0) return true;  // an unknown kind lists nothing
    DbOrder order;
    DbManager::makeFolderGroupedOrder(kind, order);
    if (sortKind == kSortByFavorite) reverse = false;
    const DbCondition c = BelowCondition(m_body->folder);
    DbManager::getFileListEntries(&c, &order, out);
    // The entries are reversed in the caller's vector directly, as no pointers to them exist yet.
    if (reverse) ReverseEachFolder(out);
    return true;
}

bool FolderFileList::listFavorites(std::vector<const FileRecord*>& out, int sortKind,
                                   bool reverse) {
    DbCondition c;
    c.whereFixed(DbColumn::IsFolder, "= 0").whereFixed(DbColumn::Deleted, "= 0");
    c.whereFixed(DbColumn::HasFavorites, "= 1");
    return sorted(out, c, sortKind, reverse, true);
}

bool FolderFileList::listScribletMemos(std::vector<const FileRecord*>& out, int sortKind,
                                       bool reverse) {
    DbCondition c;
    c.whereUnder(DbColumn::FolderPath, programPaths().dataRoot);
    c.whereFixed(DbColumn::IsFolder, "= 0").whereFixed(DbColumn::Deleted, "= 0");
    c.whereFixed(DbColumn::IsScribletMemo, "= 1");
    return sorted(out, c, sortKind, reverse, true);
}

bool FolderFileList::listTrash(std::vector<const FileRecord*>& out, int sortKind, bool reverse) {
    if (!m_body) return false;
    // The last argument is false, so unlike the other listings this one obeys reverse for the
    // favourite order too.
    return sorted(out, TrashedIn(m_body->folder, false), sortKind, reverse, false);
}

bool FolderFileList::listNotesInTree(std::vector<const FileRecord*>& out) {
    out.clear();
    if (!m_body) return false;
    DbCondition c;
    c.whereUnder(DbColumn::FolderPath, m_body->folder);
    c.whereFixed(DbColumn::IsFolder, "= 0").whereFixed(DbColumn::Deleted, "= 0");
    std::vector<FileRecord> rows;
    m_body->read(&c, nullptr, rows);
    // Kept apart from sortedItems; the reversed flag goes on describing the last sorted listing.
    m_body->plainItems.push_back(std::move(rows));
    Pointers(m_body->plainItems.back(), out);
    return true;
}

bool FolderFileList::listItems(std::vector<const FileRecord*>& out) {
    out.clear();
    if (!m_body) return false;
    DbCondition c;
    DbManager::makeFileListCondition(4, m_body->folder, c);
    std::vector<FileRecord> rows;
    m_body->read(&c, nullptr, rows);
    m_body->plainItems.push_back(std::move(rows));
    Pointers(m_body->plainItems.back(), out);
    return true;
}

// ---- Counts -------------------------------------------------------------------------------------

int getSubFolderCount(const std::string& folder) {
    DbCondition c;
    DbManager::makeFileListCondition(1, WithSlash(folder), c);
    return DbManager::getFileCount(&c);
}

int getNoteCount(const std::string& folder) {
    DbCondition c;
    DbManager::makeFileListCondition(2, WithSlash(folder), c);
    return DbManager::getFileCount(&c);
}

int getNoteCountInTree(const std::string& folder, bool withScriblet) {
    DbCondition c;
    DbManager::makeFileListCondition(3, folder, c);
    if (!withScriblet) c.whereFixed(DbColumn::IsScribletMemo, "= 0");
    return DbManager::getFileCount(&c);
}

int getScribletMemoCount() {
    DbCondition c;
    c.whereFixed(DbColumn::IsFolder, "= 0").whereFixed(DbColumn::Deleted, "= 0");
    c.whereFixed(DbColumn::IsScribletMemo, "= 1");
    return DbManager::getFileCount(&c);
}

bool hasLockedNotes(const std::string& folder) {
    // Covers the tree under the folder, not just its direct notes, and skips deleted rows.
    DbCondition c;
    c.whereUnder(DbColumn::FolderPath, folder).whereFixed(DbColumn::IsLocked, "= 1");
    c.whereFixed(DbColumn::Deleted, "= 0");
    return DbManager::getFileCount(&c) > 0;
}

int getTrashRootItemCount() {
    DbCondition c;
    // Compared by equality, so the trash folder needs the trailing "/" that WithSlash adds.
    c.where(DbColumn::DeletedFolder, "=", WithSlash(programPaths().trashFolder));
    return DbManager::getDeletedFileCount(&c);
}

int getTrashItemCountInTree() {
    DbCondition c;
    c.whereUnder(DbColumn::DeletedFolder, programPaths().trashFolder);
    return DbManager::getDeletedFileCount(&c);
}

bool getTrashItemPaths(std::vector<std::string>& paths) {
    DbCondition c;
    c.whereUnder(DbColumn::DeletedFolder, programPaths().trashFolder);
    std::vector<DeletedFileRecord> rows;
    if (!DbManager::getDeletedFileList(&c, rows)) return false;
    // Appends to what the caller's vector already holds; a failed read returns earlier and leaves
    // it as it was.
    for (auto& row : rows) paths.push_back(std::move(row.deletedPath));
    return true;
}

namespace {

int TrashCount(const std::string& folder, bool below, bool folders) {
    // IsFolder is tested on the file rows, so this counts those rows through the sub-select
    // instead of counting DeletedFiles rows.
    DbCondition c = TrashedIn(WithSlash(folder), below);
    if (folders)
        c.whereFixed(DbColumn::IsFolder, "= 1");
    else
        c.whereFixed(DbColumn::IsFolder, "= 0");
    return DbManager::getFileCount(&c);
}

}  // namespace

int getTrashSubFolderCount(const std::string& folder) {
    return TrashCount(folder, false, true);
}

int getTrashNoteCount(const std::string& folder) {
    return TrashCount(folder, false, false);
}

int getTrashNoteCountInTree(const std::string& folder) {
    return TrashCount(folder, true, false);
}

bool getNewestNote(const std::string& folder, std::string& path, bool inTrash) {
    DbCondition c;
    if (inTrash) {
        c = TrashedIn(WithSlash(folder), false);
        c.whereFixed(DbColumn::IsFolder, "= 0");
    } else {
        DbManager::makeFileListCondition(2, WithSlash(folder), c);
    }
    // Newest first, names breaking ties; a limit of one row.
    DbOrder order;
    // Kind 1 is not in OrderKindOf's table, so no sort kind gives this order. When the read
    // returns false, path keeps its old value.
    DbManager::makeFileListOrder(1, 1, 0, order);
    std::vector<FileRecord> rows;
    if (!DbManager::getFileList(&c, &order, rows)) return false;
    path = rows.front().path;
    return true;
}

// ---- Folder views -------------------------------------------------------------------------------

int getFolderTagCount(const std::string& folder) {
    // A negative result becomes 0, so hasFolderTags answers false for it; the other clamped counts
    // below work the same way.
    return std::max(0, DbManager::getFolderTagCount(folder, false));
}

bool hasFolderTags(const std::string& folder) {
    return getFolderTagCount(folder) > 0;
}

int getTaggedNoteCount(const std::string& tag, const std::string& folder) {
    return std::max(0, DbManager::getTaggedNoteCount(tag, folder));
}

bool getTaggedNoteList(std::vector<TagInfoRecord>& list, const std::string& tag,
                       const std::string& folder) {
    return DbManager::getTaggedNoteList(list, tag, folder);
}

int getMonthCount(const std::string& folder) {
    return std::max(0, DbManager::getMonthCount(folder));
}

int getPageCountInMonth(const std::string& month, const std::string& folder) {
    return std::max(0, DbManager::getPageCountInMonth(month, folder));
}

bool getPageListInMonth(std::vector<PageInfoRecord>& list, const std::string& month,
                        const std::string& folder) {
    return DbManager::getPageListInMonth(list, month, folder);
}

int getLocationCount(const std::string& folder) {
    return std::max(0, DbManager::getLocationCount(folder));
}
