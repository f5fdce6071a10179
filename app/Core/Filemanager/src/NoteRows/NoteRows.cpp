#include "NoteRows/NoteRows.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <new>
#include <vector>

#include "ControlCore/ControlCoreListeners.h"
#include "DbManager/DbManager.h"
#include "FileInfo/ProgramPaths.h"
#include "NoteReader/NoteReader.h"
#include "NoteRows/NoteRowsInternal.h"
#include "PageThumbnailer/PageThumbnailer.h"
#include "StoredPathFiles/StoredPathFiles.h"
#include "orvi/Error.h"
#include "orvi/Fail.h"

namespace NoteRows {

namespace {

constexpr Orvi::FailSite kFail{"[CORE] ", 0};
constexpr const char* kQuickNoteAppName = "Quick Note";
constexpr int64_t kMicrosecondsPerSecond = 1000000;

// Parses a text of decimal digits only; false for anything else or a value beyond max.
bool ParseDigits(const std::string& text, int32_t max, int32_t& value) {
    if (text.empty()) return false;
    int64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
        if (v > max) return false;
    }
    value = static_cast<int32_t>(v);
    return true;
}

int64_t PageSeconds(const NotePageContent& page) {
    return page.lastEditedTime / kMicrosecondsPerSecond;
}

// The values of page row i from the page (the thumbnail aside).
void FillPageValues(const std::string& path, int32_t index, const NotePageContent& page,
                    PageInfoRecord& row) {
    row.path = path;
    row.pageIndex = index;
    row.pageId = page.pageId;
    row.ModifiedTime = PageSeconds(page);
    row.ModifiedTimeMMYY = Thumbnails::monthYearText(row.ModifiedTime);
    row.Latitude = page.hasGeoTag ? page.latitude : 0.0;
    row.Longitude = page.hasGeoTag ? page.longitude : 0.0;
    row.pageIndexColor = pageIndexColorFromText(page.pageIndexColor);
}

// A new thumbnail file of the page, drawn when a thumbnailer is installed; registered with the
// change (when there is one) so that it goes again when the change does not commit.
std::string NewThumbnail(RowTransaction* change, const std::string& path, int32_t index) {
    const std::string root = programPaths().thumbnailCache;
    const std::string file = Thumbnails::createThumbnailFile(path, index);
    if (file.empty()) {
        ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN, "cannot create a thumbnail file");
        throw RowFailure{};
    }
    if (change) change->madeFile(root, file);
    if (PageThumbnailer* thumbnailer = pageThumbnailer())
        thumbnailer->savePageThumbnail(path, index, PageThumbnailer::kScale, file);
    return file;
}

void AppendTextRows(const std::string& path, int32_t index, const NotePageContent& page,
                    std::vector<TextInfoRecord>& texts) {
    for (const std::string& text : page.texts) {
        if (text.empty()) continue;
        TextInfoRecord& row = texts.emplace_back();
        Rows::require(DbManager::makeTextInfoId(row.TextInfoID));
        row.text = text;
        row.path = path;
        row.pageIndex = index;
    }
}

void InsertTextRows(const std::vector<TextInfoRecord>& texts) {
    for (const TextInfoRecord& row : texts) Rows::require(DbManager::insertTextInfo(row));
}

void RemoveFiles(const std::vector<std::string>& files) {
    const std::string root = programPaths().thumbnailCache;
    for (const std::string& file : files) StoredPathFiles::removeFile(root, file);
}

bool Stopped(const std::atomic<bool>* cancel, const std::atomic<bool>* running) {
    return (cancel && cancel->load()) || (running && !running->load());
}

}  // namespace

// ---- Records from disk --------------------------------------------------------------------------

namespace detail {

bool readNote(const std::string& path, NoteContent& content) {
    NoteReader* reader = DbManager::noteReader();
    return reader && !path.empty() && reader->read(path, nullptr, content);
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string lastComponentOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace detail

int fillFileRecordFromNote(const std::string& path, FileRecord& r) {
    NoteContent content;
    const bool read = detail::readNote(path, content);
    r.HasFavorites = read && content.isFavorite ? 1 : 0;
    r.IsLocked = read && content.isLocked ? 1 : 0;
    if (read && content.appName == kQuickNoteAppName) r.isScribletMemo = 1;
    r.CoverType = read ? getTemplateTypeFromName(content.coverImage) : 0;
    if (!r.IsLocked) {
        if (!read) return kCannotOpenDocument;
        r.TemplateType = content.orientation;
        r.HasTag = content.hasTaggedPage ? 1 : 0;
        r.InnerNoteCount = static_cast<int32_t>(std::min<size_t>(content.pages.size(), INT32_MAX));
        r.HasVoiceRecord = content.hasVoiceMemo ? 1 : 0;
    }
    // Non-blocking: a FIFO under a note's name must not hold the refresh.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return kCannotOpenFile;
    struct stat st {};
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (!ok) return kCannotOpenFile;
    r.path = path;
    r.name = detail::lastComponentOf(path);
    r.ModifiedTime = static_cast<int64_t>(st.st_mtim.tv_sec);
    r.FolderPath = detail::folderOf(path);
    r.IsFolder = 0;
    r.FileSize = static_cast<int64_t>(st.st_size);
    return kFilled;
}

int fillFolderRecord(const std::string& path, FileRecord& r) {
    struct stat st {};
    if (path.empty() || ::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return kCannotOpenFile;
    r.path = path;
    r.name = detail::lastComponentOf(path);
    r.ModifiedTime = static_cast<int64_t>(st.st_mtim.tv_sec);
    r.FolderPath = detail::folderOf(path);
    r.IsFolder = 1;
    r.FileSize = 0;
    r.HasFavorites = 0;
    r.IsLocked = 0;
    r.HasTag = 0;
    return kFilled;
}

int getTemplateTypeFromName(const std::string& coverFileName) {
    size_t cut = coverFileName.rfind('/');
    if (cut == std::string::npos) cut = coverFileName.rfind('\\');
    const std::string last =
        cut == std::string::npos ? coverFileName : coverFileName.substr(cut + 1);
    const std::string token = last.substr(0, last.find('_'));
    int32_t kind = 0;
    if (!ParseDigits(token, 99, kind)) return 0;
    const bool known =
        kind == 1 || kind == 2 || kind == 4 || kind == 7 || (kind >= 10 && kind <= 18);
    return known ? kind : 0;
}

int32_t pageIndexColorFromText(const std::string& text) {
    const std::string tail = text.size() <= 2 ? text : text.substr(text.size() - 2);
    int32_t color = 0;
    return ParseDigits(tail, 99, color) ? color : 0;
}

// ---- Page and text rows -------------------------------------------------------------------------

namespace detail {

void preparePageRows(const std::string& path, const std::atomic<bool>* cancel,
                     const std::atomic<bool>* running,
                     ControlCore::updatePageProgressListener* listener, PreparedPageRows& out) {
    NoteContent content;
    if (!readNote(path, content)) content.pages.clear();
    const size_t n = content.pages.size();
    out.pages.reserve(n);
    for (size_t i = 0; i < n && !Stopped(cancel, running); ++i) {
        const int32_t index = static_cast<int32_t>(i);
        PageInfoRecord& row = out.pages.emplace_back();
        FillPageValues(path, index, content.pages[i], row);
        row.thumbnailPath = NewThumbnail(nullptr, path, index);
        out.made.push_back(row.thumbnailPath);
        AppendTextRows(path, index, content.pages[i], out.texts);
        if (listener) listener->updateProgress(static_cast<int>(i * 100 / n));
    }
    out.stopped = Stopped(cancel, running);
}

void writePageRows(RowTransaction& change, const PreparedPageRows& rows) {
    const std::string root = programPaths().thumbnailCache;
    for (const std::string& file : rows.made) change.madeFile(root, file);
    if (!rows.pages.empty()) Rows::require(DbManager::insertPageInfoList(rows.pages));
    InsertTextRows(rows.texts);
}

void discardPageRows(const PreparedPageRows& rows) {
    Orvi::LastErrorKeeper keep;
    RemoveFiles(rows.made);
}

bool buildPageRows(RowTransaction& change, const std::string& path, const std::atomic<bool>* cancel,
                   const std::atomic<bool>* running,
                   ControlCore::updatePageProgressListener* listener) {
    PreparedPageRows rows;
    try {
        preparePageRows(path, cancel, running, listener, rows);
    } catch (...) {
        Orvi::LastErrorKeeper keep;
        RemoveFiles(rows.made);
        throw;
    }
    if (rows.stopped) {
        RemoveFiles(rows.made);
        return false;
    }
    writePageRows(change, rows);
    return true;
}

void copyPageRows(RowTransaction& change, const std::string& source, const std::string& target) {
    std::vector<PageInfoRecord> rows;
    if (!Rows::found([&] { return DbManager::getPageInfoList(source, rows); })) return;
    const std::string root = programPaths().thumbnailCache;
    for (PageInfoRecord& row : rows) {
        const std::string file = Thumbnails::createThumbnailFile(target, row.pageIndex);
        if (file.empty()) {
            ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN, "cannot create a thumbnail file");
            throw RowFailure{};
        }
        change.madeFile(root, file);
        // A thumbnail that is missing or outside the folder leaves the copy empty: it is drawn
        // again on demand.
        StoredPathFiles::copyContent(root, row.thumbnailPath, root, file);
        row.path = target;
        row.thumbnailPath = file;
    }
    Rows::require(DbManager::insertPageInfoList(rows));
}

void copyTextRows(const std::string& source, const std::string& target) {
    std::vector<TextInfoRecord> rows;
    if (!Rows::found([&] { return DbManager::searchTextInfo(source, nullptr, false, rows); }))
        return;
    for (TextInfoRecord& row : rows) {
        Rows::require(DbManager::makeTextInfoId(row.TextInfoID));
        row.path = target;
    }
    InsertTextRows(rows);
}

bool copyTagRows(const std::string& source, const std::string& target) {
    std::vector<TagInfoRecord> rows;
    if (!Rows::found([&] { return DbManager::getTagList(rows, source); })) return false;
    for (TagInfoRecord& row : rows) {
        row.path = target;
        Rows::require(DbManager::insertTag(row));
    }
    return true;
}

}  // namespace detail

int buildPageRows(const std::string& path, const std::atomic<bool>* cancel,
                  const std::atomic<bool>* running,
                  ControlCore::updatePageProgressListener* listener) {
    detail::PreparedPageRows rows;
    bool prepared = false;
    try {
        detail::preparePageRows(path, cancel, running, listener, rows);
        prepared = true;
    } catch (const RowFailure&) {
    } catch (const std::bad_alloc&) {
        ORVI_FAIL(kFail, E_OUT_OF_MEMORY, "buildPageRows() - out of memory");
    }
    if (prepared && rows.stopped) {
        RemoveFiles(rows.made);
        return 1;
    }
    const int result = prepared ? Rows::run("buildPageRows", 0,
                                            [&](RowTransaction& change) {
                                                detail::writePageRows(change, rows);
                                                return 1;
                                            })
                                : 0;
    if (result == 0) {
        Orvi::LastErrorKeeper keep;
        RemoveFiles(rows.made);
    }
    return result;
}

int syncPageRows(const std::string& path) {
    NoteContent content;
    if (!detail::readNote(path, content)) return 1;
    std::vector<PageInfoRecord> list;
    Orvi::Error::SetError(0);
    if (!DbManager::getPageInfoList(path, list) && Orvi::Error::GetError() != 0) return 0;
    std::map<int32_t, PageInfoRecord> rows;
    for (const PageInfoRecord& row : list) rows.emplace(row.pageIndex, row);
    const size_t notePages = content.pages.size();
    const size_t rowPages = list.size();
    auto rowAt = [&](size_t i) -> const PageInfoRecord* {
        auto it = rows.find(static_cast<int32_t>(i));
        return it == rows.end() ? nullptr : &it->second;
    };

    // What changes, worked out (and captured) before the transaction: pages whose row is
    // rewritten, with their new rows and texts, and rows of pages the note no longer has.
    struct Refresh {
        const PageInfoRecord* old;
        PageInfoRecord row;
        std::vector<TextInfoRecord> texts;
    };
    std::vector<Refresh> refreshes;
    std::vector<std::string> made;
    auto plan = [&](size_t i, const PageInfoRecord* old) {
        const int32_t index = static_cast<int32_t>(i);
        Refresh& r = refreshes.emplace_back(Refresh{old, {}, {}});
        FillPageValues(path, index, content.pages[i], r.row);
        AppendTextRows(path, index, content.pages[i], r.texts);
        r.row.thumbnailPath = NewThumbnail(nullptr, path, index);
        made.push_back(r.row.thumbnailPath);
    };
    try {
        const size_t common = std::min(notePages, rowPages);
        for (size_t i = 0; i < common; ++i) {
            const PageInfoRecord* old = rowAt(i);
            const NotePageContent& page = content.pages[i];
            if (!old || old->ModifiedTime != PageSeconds(page) || old->pageId != page.pageId)
                plan(i, old);
        }
        for (size_t i = rowPages; i < notePages; ++i) {
            const PageInfoRecord* old = rowAt(i);
            if (!old || old->ModifiedTime != PageSeconds(content.pages[i])) plan(i, old);
        }
    } catch (...) {
        Orvi::LastErrorKeeper keep;
        RemoveFiles(made);
        return 0;
    }

    const int result = Rows::run("syncPageRows", 0, [&](RowTransaction& change) {
        const std::string root = programPaths().thumbnailCache;
        for (const std::string& file : made) change.madeFile(root, file);
        for (const Refresh& r : refreshes) {
            Rows::require(DbManager::deleteTextInfoAt(path, r.row.pageIndex));
            InsertTextRows(r.texts);
            if (r.old) change.removeAfterCommit(root, r.old->thumbnailPath);
            Rows::require(r.old ? DbManager::updatePageInfo(r.row)
                                : DbManager::insertPageInfo(r.row));
        }
        for (size_t i = notePages; i < rowPages; ++i) {
            const int32_t index = static_cast<int32_t>(i);
            if (const PageInfoRecord* old = rowAt(i))
                change.removeAfterCommit(root, old->thumbnailPath);
            Rows::require(DbManager::deletePageInfoAt(path, index));
            Rows::require(DbManager::deleteTextInfoAt(path, index));
        }
        return 1;
    });
    if (result == 0) {
        Orvi::LastErrorKeeper keep;
        RemoveFiles(made);
    }
    return result;
}

int copyPageRows(const std::string& source, const std::string& target) {
    return Rows::run("copyPageRows", 0, [&](RowTransaction& change) {
        detail::copyPageRows(change, source, target);
        return 1;
    });
}

int copyTextRows(const std::string& source, const std::string& target) {
    return Rows::run("copyTextRows", 0, [&](RowTransaction&) {
        detail::copyTextRows(source, target);
        return 1;
    });
}

int copyTagRows(const std::string& source, const std::string& target) {
    return Rows::run("copyTagRows", 0,
                     [&](RowTransaction&) { return detail::copyTagRows(source, target) ? 1 : 0; });
}

bool makePageThumbnail(const std::string& path, int32_t pageIndex, std::string& thumbnailPath,
                       bool noCapture) {
    if (path.empty()) return false;
    PageInfoRecord row;
    if (!DbManager::getPageInfoListWhere(path, row, pageIndex)) return false;
    const std::string root = programPaths().thumbnailCache;
    PageThumbnailer* thumbnailer = pageThumbnailer();
    if (!noCapture && thumbnailer && !StoredPathFiles::hasContent(root, row.thumbnailPath)) {
        NoteContent content;
        if (detail::readNote(path, content) && !content.isLocked && pageIndex >= 0 &&
            static_cast<size_t>(pageIndex) < content.pages.size() &&
            StoredPathFiles::ensureRegularFile(root, row.thumbnailPath))
            thumbnailer->savePageThumbnail(path, pageIndex, PageThumbnailer::kScale,
                                           row.thumbnailPath);
    }
    thumbnailPath = row.thumbnailPath;
    return true;
}

}  // namespace NoteRows
