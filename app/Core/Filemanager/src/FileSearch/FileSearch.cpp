#include "FileSearch/FileSearch.h"

#include <sqlite3.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <string_view>

#include "DbManager/DbAccess.h"
#include "DbManager/DbManager.h"
#include "DbManager/DbOperation.h"
#include "LibraryContext/ProgramPaths.h"
#include "orvi/Log.h"

namespace ControlCore {

namespace {

std::string WithoutSlash(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

// What the scope's tag and text rows say, matched against the keyword while they are read:
// per note, its first matching tag (in tag order) with its page, and the pages whose texts hold
// the keyword.
struct Matches {
    std::unordered_map<std::string, std::pair<std::string, int32_t>> tagOf;
    std::unordered_map<std::string, std::vector<int32_t>> textPages;
};

// Puts the paths into the connection's own temporary table, for "path IN (SELECT path FROM
// temp.kavel_search_paths)": a set of any size, every path a bound value.
void FillSearchPaths(SQLiteDBHelper& db, const std::vector<std::string>& paths) {
    DbOperation::change(
        db, "CREATE TEMP TABLE IF NOT EXISTS kavel_search_paths (path TEXT PRIMARY KEY)", {});
    // One deferred transaction over the temporary table alone: it takes no lock on the library.
    DbOperation::change(db, "SAVEPOINT kavel_search", {});
    try {
        DbOperation::change(db, "DELETE FROM temp.kavel_search_paths", {});
        for (const std::string& path : paths) {
            const DbValue values[] = {path};
            DbOperation::change(
                db, "INSERT OR IGNORE INTO temp.kavel_search_paths (path) VALUES (?)", values);
        }
    } catch (...) {
        db.runStatement("ROLLBACK TO kavel_search");
        db.runStatement("RELEASE kavel_search");
        throw;
    }
    DbOperation::change(db, "RELEASE kavel_search", {});
}

// One read transaction over the statements of a search, when the connection has none open: one
// shared lock and one view of the library instead of one per statement.
class ReadTransaction {
public:
    explicit ReadTransaction(SQLiteDBHelper& db) : m_db(db) {
        if (db.transactionDepth() == 0 && sqlite3_get_autocommit(db.handle()))
            m_active = db.runStatement("BEGIN DEFERRED") == SQLITE_OK;
    }
    ~ReadTransaction() {
        if (m_active && m_db.runStatement("COMMIT") != SQLITE_OK) m_db.runStatement("ROLLBACK");
    }
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

private:
    SQLiteDBHelper& m_db;
    bool m_active = false;
};

constexpr const char* kInSearchPaths = " AND path IN (SELECT path FROM temp.kavel_search_paths)";

// The one lowering of the library search and the note search: Unicode's simple lower-case
// mapping of one code point.
UChar32 LowerCodePoint(UChar32 c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
    return u_tolower(c);
}

// Lower-cases the UTF-8 text into out, reusing its storage. ASCII bytes map one to one; the
// buffer grows only where a lower-cased character is longer than the original.
void LowerCaseInto(std::string_view text, std::string& out) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX));
    // Invariant: out.size() >= used + (length - i), so every ASCII byte has its place.
    out.resize(static_cast<size_t>(length));
    size_t used = 0;
    int32_t i = 0;
    while (i < length) {
        const uint8_t byte = bytes[i];
        if (byte < 0x80) {
            out[used++] = static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte);
            ++i;
            continue;
        }
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) c = 0xFFFD;  // a damaged sequence stays a character of its own
        c = LowerCodePoint(c);
        const size_t needed =
            used + static_cast<size_t>(U8_LENGTH(c)) + static_cast<size_t>(length - i);
        if (out.size() < needed) out.resize(needed);
        U8_APPEND_UNSAFE(out.data(), used, c);
    }
    out.resize(used);
}

// Whether the lower-cased text holds the lower-cased keyword; scratch keeps the lower-cased
// text between calls so that matching row after row allocates nothing.
bool Contains(std::string_view text, const std::string& lowerKeyword, std::string& scratch) {
    LowerCaseInto(text, scratch);
    return scratch.find(lowerKeyword) != std::string::npos;
}

// The text of a result column without a copy; empty for SQL NULL.
std::string_view ColumnText(const SQLiteQuery& query, int index) {
    const char* text = query.columnText(index);
    if (!text) return {};
    return {text, static_cast<size_t>(query.columnBytes(index))};
}

}  // namespace

std::string FileSearch::lowerCase(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    LowerCaseInto(text, out);
    return out;
}

void FileSearch::lowerCaseUtf16Into(std::u16string_view text, std::u16string& out) {
    out.resize(text.size());
    const char16_t* units = text.data();
    const size_t length = text.size();
    size_t i = 0;
    while (i < length) {
        const char16_t unit = units[i];
        if (unit < 0x80) {
            out[i] = unit >= u'A' && unit <= u'Z' ? char16_t(unit - u'A' + u'a') : unit;
            ++i;
            continue;
        }
        if (U16_IS_LEAD(unit) && i + 1 < length && U16_IS_TRAIL(units[i + 1])) {
            const UChar32 lower = LowerCodePoint(U16_GET_SUPPLEMENTARY(unit, units[i + 1]));
            if (U16_LENGTH(lower) == 2) {
                out[i] = U16_LEAD(lower);
                out[i + 1] = U16_TRAIL(lower);
            } else {
                out[i] = unit;
                out[i + 1] = units[i + 1];
            }
            i += 2;
            continue;
        }
        // A lone surrogate stays as it is; a character whose lower case would need two units
        // stays unchanged.
        const UChar32 lower = U16_IS_SURROGATE(unit) ? unit : LowerCodePoint(unit);
        out[i] = U16_LENGTH(lower) == 1 ? static_cast<char16_t>(lower) : unit;
        ++i;
    }
}

std::u16string FileSearch::lowerCaseUtf16(std::u16string_view text) {
    std::u16string out;
    lowerCaseUtf16Into(text, out);
    return out;
}

FileSearch::FileSearch() = default;
FileSearch::~FileSearch() = default;

bool FileSearch::construct() {
    if (m_settings) return false;
    m_settings = std::make_unique<Settings>();
    return true;
}

void FileSearch::setSearchFolder(const std::string& folder, bool favoritesOnly) {
    if (!m_settings) return;
    m_settings->folder = folder;
    m_settings->favoritesOnly = favoritesOnly;
}

void FileSearch::getSearchFolder(std::string& folder, bool& favoritesOnly) const {
    if (!m_settings) return;
    folder = m_settings->folder;
    favoritesOnly = m_settings->favoritesOnly;
}

void FileSearch::setKeyword(const std::string& keyword) {
    if (m_settings) m_settings->keyword = keyword;
}

void FileSearch::getKeyword(std::string& keyword) const {
    if (m_settings) keyword = m_settings->keyword;
}

void FileSearch::setSearchTargets(bool folderNames, bool noteNames, bool tags, bool text) {
    if (!m_settings) return;
    m_settings->searchFolderNames = folderNames;
    m_settings->searchNoteNames = noteNames;
    m_settings->searchTags = tags;
    m_settings->searchText = text;
}

void FileSearch::setSortOrder(int kind, bool descending) {
    if (!m_settings) return;
    m_settings->sortKind = kind;
    m_settings->sortDescending = descending;
}

void FileSearch::setProgressListener(searchProgressUpdateListener* listener) {
    if (m_settings) m_settings->listener = listener;
}

void FileSearch::stop() {
    m_running.store(false, std::memory_order_release);
    m_stopRequested.store(true, std::memory_order_release);
}

void FileSearch::clearResults() {
    m_results.clear();
    m_firstByPath.clear();
    m_firstByPathKeyword.clear();
}

void FileSearch::addNameResult(int kind, const FileRecord& record) {
    auto result = std::make_unique<SearchResult>();
    result->kind = kind;
    result->keyword = m_settings->keyword;
    result->record = record;
    m_firstByPath.emplace(record.path, m_results.size());
    m_firstByPathKeyword.emplace(record.path + '\0' + m_settings->keyword, m_results.size());
    m_results.push_back(std::move(result));
}

// A tag hit names its tag on the note's result (or starts one); a text hit adds its page to
// the note's result for this keyword (or starts one).
void FileSearch::addPageResult(int kind, const FileRecord& record, const std::string& tag,
                               int32_t pageIndex) {
    if (stopping()) return;
    if (kind == 2) {
        if (auto found = m_firstByPath.find(record.path); found != m_firstByPath.end()) {
            m_results[found->second]->matchedText = tag;
            return;
        }
    } else if (auto found = m_firstByPathKeyword.find(record.path + '\0' + m_settings->keyword);
               found != m_firstByPathKeyword.end()) {
        auto& pages = m_results[found->second]->pages;
        if (std::find(pages.begin(), pages.end(), pageIndex) == pages.end())
            pages.push_back(pageIndex);
        return;
    }
    auto result = std::make_unique<SearchResult>();
    result->kind = kind;
    result->keyword = m_settings->keyword;
    result->record = record;
    if (kind == 2)
        result->matchedText = tag;
    else
        result->pages.push_back(pageIndex);
    m_firstByPath.emplace(record.path, m_results.size());
    m_firstByPathKeyword.emplace(record.path + '\0' + m_settings->keyword, m_results.size());
    m_results.push_back(std::move(result));
}

void FileSearch::search() {
    if (!m_settings) return;
    m_stopRequested.store(false, std::memory_order_release);
    m_running.store(true, std::memory_order_release);
    const Settings& s = *m_settings;
    const ProgramPaths paths = programPaths();
    const std::string folder = WithoutSlash(s.folder);
    const std::string scriblet = WithoutSlash(paths.scribletFolder);
    const std::string dataRoot = WithoutSlash(paths.dataRoot);
    const std::string trash = WithoutSlash(paths.trashFolder);

    // The scope: rows of Files.
    DbCondition scope;
    if (folder == trash) {
        DbCondition top;
        top.where(DbColumn::DeletedFolder, "=", trash + "/");
        if (DbManager::getDeletedFileCount(&top) == 0) {
            m_running.store(false, std::memory_order_release);
            return;
        }
        scope.column(DbColumn::Path).text(" IN (SELECT ").column(DbColumn::DeletedPath);
        scope.text(" FROM DeletedFiles WHERE ").group(top).text(")");
    } else if (folder == scriblet) {
        scope.whereUnder(DbColumn::FolderPath, dataRoot).whereFixed(DbColumn::Deleted, "= 0");
        scope.whereFixed(DbColumn::IsScribletMemo, "= 1");
    } else if (folder == dataRoot) {
        scope.whereUnder(DbColumn::FolderPath, dataRoot).whereFixed(DbColumn::Deleted, "= 0");
        scope.and_().text("NOT (").column(DbColumn::FolderPath).text(" = ").value(scriblet + "/");
        scope.text(" AND ").column(DbColumn::IsScribletMemo).text(" = 0)");
    } else {
        scope.whereUnder(DbColumn::FolderPath, folder).whereFixed(DbColumn::Deleted, "= 0");
        scope.whereFixed(DbColumn::IsScribletMemo, "= 0");
    }
    int orderKind = 1;
    if (s.sortKind == 0 && !s.sortDescending) orderKind = 2;
    if (s.sortKind == 1) orderKind = s.sortDescending ? 5 : 4;
    DbOrder order;
    DbManager::makeFileListOrder(orderKind, 0, 0, order);

    // The rows of the scope in order, with the few columns the matching needs; the whole rows
    // of the hits are read at the end.
    struct Row {
        std::string path;
        std::string name;
        bool isFolder = false;
        bool hasTag = false;
        bool favorite = false;
    };
    std::vector<Row> rows;
    const std::string keyword = lowerCase(s.keyword);
    Matches matches;
    const size_t firstNew = m_results.size();
    std::string lowered;                                    // scratch of the matching
    std::unordered_map<std::string, FileRecord> wholeRows;  // read with the rows when few
    bool readWhole = false;
    try {
        SQLiteDBHelper& db = DbManager::openDatabase();
        const ReadTransaction transaction(db);
        // The scope's tag rows and text rows, one query each, matched as they are read; the
        // text of a row is matched where SQLite holds it, and only a hit is copied. A scope that
        // holds a good part of the library reads the tables whole in their own order (pages in
        // sequence, no lookups); the hits of paths outside it that this keeps are never seen,
        // as results come only from the scope's rows below. A smaller scope joins its paths on
        // the tables' path index. The library's size is taken from its largest row id, which
        // costs one lookup and is never below the number of rows.
        const std::string scopePaths = "(SELECT path FROM Files WHERE (" + scope.sql() + ")";
        bool wholeTables = false;
        int64_t inScope = 0;
        if (s.searchTags || s.searchText) {
            SQLiteQuery counts = db.runQuery("SELECT (SELECT COUNT(*) FROM Files WHERE (" +
                                                 scope.sql() + ")), (SELECT MAX(rowid) FROM Files)",
                                             scope.values());
            inScope = counts.isAtEnd() ? 0 : counts.columnInt64(0);
            wholeTables = inScope * 4 >= (counts.isAtEnd() ? 0 : counts.columnInt64(1));
        }
        if (s.searchTags && inScope > 0) {
            // Each note's matching tags; the first in tag order counts, with the lowest page
            // that carries it. Only notes whose row says they have tags are matched.
            SQLiteQuery query =
                wholeTables
                    ? db.runQuery("SELECT path, tag, pageIndex FROM TagInfo WHERE IsLocked = 0")
                    : db.runQuery("SELECT TagInfo.path, TagInfo.tag, TagInfo.pageIndex FROM " +
                                      scopePaths +
                                      " AND CAST(HasTag AS INTEGER) = 1) AS scope JOIN TagInfo "
                                      "ON TagInfo.path = scope.path WHERE TagInfo.IsLocked = 0",
                                  scope.values());
            for (; !query.isAtEnd() && !stopping(); query.advance()) {
                const std::string_view tag = ColumnText(query, 1);
                if (!Contains(tag, keyword, lowered)) continue;
                std::string path(ColumnText(query, 0));
                int32_t page = 0;
                DbOperation::readInt32At(query, 2, page);
                auto [it, added] =
                    matches.tagOf.try_emplace(std::move(path), std::string(tag), page);
                if (!added && (tag < it->second.first ||
                               (tag == it->second.first && page < it->second.second)))
                    it->second = {std::string(tag), page};
            }
        }
        if (s.searchText && inScope > 0) {
            SQLiteQuery query = wholeTables
                                    ? db.runQuery("SELECT path, text, pageIndex FROM TextInfo")
                                    : db.runQuery(
                                          "SELECT TextInfo.path, TextInfo.text, TextInfo.pageIndex "
                                          "FROM " +
                                              scopePaths +
                                              ") AS scope JOIN TextInfo ON TextInfo.path = "
                                              "scope.path",
                                          scope.values());
            for (; !query.isAtEnd() && !stopping(); query.advance()) {
                if (!Contains(ColumnText(query, 1), keyword, lowered)) continue;
                std::string path(ColumnText(query, 0));
                int32_t page = 0;
                DbOperation::readInt32At(query, 2, page);
                matches.textPages[std::move(path)].push_back(page);
            }
            for (auto& [notePath, pages] : matches.textPages) {
                std::sort(pages.begin(), pages.end());
                pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
            }
        }
        // Nothing to find: without name targets and without a progress listener the rows of
        // the scope are not needed.
        if (!s.searchFolderNames && !s.searchNoteNames && !s.listener && matches.tagOf.empty() &&
            matches.textPages.empty()) {
            m_running.store(false, std::memory_order_release);
            return;
        }
        // Only tags and texts to find, and no progress to report: the rows of the notes that
        // matched are all that is read.
        std::string onlyMatched;
        if (!s.searchFolderNames && !s.searchNoteNames && !s.listener) {
            std::vector<std::string> matched;
            for (const auto& entry : matches.tagOf) matched.push_back(entry.first);
            for (const auto& entry : matches.textPages) matched.push_back(entry.first);
            FillSearchPaths(db, matched);
            onlyMatched = kInSearchPaths;
        }
        {
            // The few rows of the matched notes are read whole at once; the scope's rows for
            // names or progress only with what the matching needs.
            const bool whole = !onlyMatched.empty();
            SQLiteQuery query = db.runQuery(
                "SELECT " + (whole ? DbOperation::filesColumnList() + ", " : std::string()) +
                    "path, name, IsFolder, HasTag, HasFavorites FROM Files WHERE " + scope.sql() +
                    onlyMatched + order.sql(),
                scope.values());
            const int base = query.isAtEnd() ? 0 : query.columnCount() - 5;
            for (; !query.isAtEnd() && !stopping(); query.advance()) {
                Row& row = rows.emplace_back();
                DbOperation::readTextAt(query, base, row.path);
                DbOperation::readTextAt(query, base + 1, row.name);
                uint8_t flag = 0;
                DbOperation::readFlagAt(query, base + 2, flag);
                row.isFolder = flag != 0;
                int32_t hasTag = 0;
                DbOperation::readInt32At(query, base + 3, hasTag);
                row.hasTag = hasTag == 1;
                flag = 0;
                DbOperation::readFlagAt(query, base + 4, flag);
                row.favorite = flag != 0;
                if (whole) {
                    FileRecord record;
                    if (DbOperation::readFileRow(query, record))
                        wholeRows.emplace(row.path, std::move(record));
                }
            }
            readWhole = whole;
        }
        if (rows.empty() || stopping()) {
            m_running.store(false, std::memory_order_release);
            return;
        }
    } catch (const SQLiteException& error) {
        DbOperation::fail("FileSearch::search", error);
        m_running.store(false, std::memory_order_release);
        return;
    } catch (...) {
        m_running.store(false, std::memory_order_release);
        return;
    }

    const size_t n = rows.size();
    for (size_t i = 0; i < n && !stopping(); ++i) {
        const Row& row = rows[i];
        if (s.favoritesOnly && !row.favorite) continue;
        FileRecord record;  // its path only, until the rows of the hits are read below
        record.path = row.path;
        if (stopping()) break;
        if (s.searchFolderNames && row.isFolder && Contains(row.name, keyword, lowered))
            addNameResult(0, record);
        if (stopping()) break;
        if (s.searchNoteNames && !row.isFolder &&
            Contains(std::string_view(row.name).substr(
                         0, row.name.size() >= 4 ? row.name.size() - 4 : 0),
                     keyword, lowered))
            addNameResult(1, record);
        if (stopping()) break;
        if (s.searchTags && !row.isFolder && row.hasTag) {
            if (auto found = matches.tagOf.find(row.path); found != matches.tagOf.end())
                addPageResult(2, record, found->second.first, found->second.second);
        }
        if (stopping()) break;
        if (s.searchText && !row.isFolder) {
            if (auto found = matches.textPages.find(row.path); found != matches.textPages.end())
                for (int32_t page : found->second) {
                    if (stopping()) break;
                    addPageResult(3, record, std::string(), page);
                }
        }
        if (stopping()) break;
        if (s.listener) s.listener->updateProgress(static_cast<int>((i + 1) * 100 / n));
    }

    // The whole rows of this search's results: read with the rows already, or by key in one
    // query.
    if (readWhole) {
        for (size_t r = firstNew; r < m_results.size(); ++r) {
            const auto found = wholeRows.find(m_results[r]->record.path);
            if (found != wholeRows.end()) m_results[r]->record = found->second;
        }
    } else if (m_results.size() > firstNew) {
        std::unordered_map<std::string, std::vector<size_t>> pending;
        std::vector<std::string> paths;
        for (size_t r = firstNew; r < m_results.size(); ++r) {
            auto& slots = pending[m_results[r]->record.path];
            if (slots.empty()) paths.push_back(m_results[r]->record.path);
            slots.push_back(r);
        }
        try {
            SQLiteDBHelper& db = DbManager::openDatabase();
            FillSearchPaths(db, paths);
            SQLiteQuery query =
                db.runQuery("SELECT " + DbOperation::filesColumnList() +
                            " FROM Files WHERE path IN (SELECT path FROM temp.kavel_search_paths)");
            for (; !query.isAtEnd(); query.advance()) {
                FileRecord record;
                if (!DbOperation::readFileRow(query, record)) continue;
                auto found = pending.find(record.path);
                if (found == pending.end()) continue;
                for (size_t r : found->second) m_results[r]->record = record;
            }
        } catch (...) {
            // The results keep their paths.
        }
    }
    m_running.store(false, std::memory_order_release);
}

}  // namespace ControlCore
