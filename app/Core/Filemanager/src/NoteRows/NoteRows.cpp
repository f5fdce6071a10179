#include "NoteRows/NoteRows.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <new>
#include <vector>

#include "ControlCore/ControlCoreListeners.h"
#include "CoreFail/CoreFail.h"
#include "DbManager/DbManager.h"
#include "FileInfo/FileInfo.h"
#include "LibraryContext/ProgramPaths.h"
#include "NoteReader/NoteReader.h"
#include "NoteRows/NoteRowSteps.h"
#include "PageThumbnailer/PageThumbnailer.h"
#include "StoredPathFiles/StoredPathFiles.h"
#include "orvi/Error.h"
#include "orvi/Fail.h"
#include "orvi/Log.h"

namespace NoteRows {

namespace {

constexpr Orvi::FailSite kFail = kCoreFail;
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

// The thumbnail file of a new page row; a file made is added to made, whose files go again when
// the rows are not written, and, with draw given, to draw, the pages DrawThumbnails draws once
// the note's rows are planned (one read of the note for all of them); without draw the file
// stays empty and the picture is drawn on demand (makePageThumbnail). When the thumbnail folder
// takes no file the row keeps the name alone: the page is still listed, and its picture is drawn
// on demand once the folder takes files.
std::string NewThumbnail(const std::string& path, int32_t index, std::vector<std::string>& made,
                         std::vector<PageThumbnailer::Page>* draw) {
    bool created = false;
    std::string file = Thumbnails::newThumbnailPath(path, index, created);
    if (!created) {
        ORVI_LOG(0, "[CORE] ", "cannot create a thumbnail file; page %d is drawn on demand",
                 static_cast<int>(index));
        return file;
    }
    made.push_back(file);
    if (draw) draw->push_back(PageThumbnailer::Page{index, file});
    return file;
}

// Draws the thumbnails NewThumbnail made files for, when a thumbnailer is installed.
void DrawThumbnails(const std::string& path, const std::vector<PageThumbnailer::Page>& draw) {
    if (draw.empty()) return;
    if (PageThumbnailer* thumbnailer = pageThumbnailer())
        thumbnailer->savePageThumbnails(path, draw, PageThumbnailer::kScale);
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

}  // namespace NoteRows

namespace NoteRowSteps {

// The steps use the operations' own helpers.
using namespace NoteRows;

bool readNote(const std::string& path, NoteContent& content) {
    NoteReader* reader = noteReader();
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

bool isBelow(const std::string& path, const std::string& folder) {
    return FileInfo::isBelowFolder(path, folder);
}

}  // namespace NoteRowSteps

namespace NoteRows {

std::vector<TagInfoRecord> tagRowsOf(const std::string& path, const NoteContent& content) {
    std::vector<TagInfoRecord> rows;
    for (size_t i = 0; i < content.pages.size(); ++i) {
        const NotePageContent& page = content.pages[i];
        for (const std::string& tag : page.tags) {
            TagInfoRecord& r = rows.emplace_back();
            r.tag = tag;
            r.path = path;
            r.pageIndex = static_cast<int32_t>(i);
            r.ModifiedTime = page.lastEditedTime / 1000000;
            r.IsLocked = content.isLocked ? 1 : 0;
        }
    }
    return rows;
}

TagRowSource& tagRowSource() {
    class NoteTagRows : public TagRowSource {
    public:
        bool readTagRows(const std::string& path, const std::string* password,
                         std::vector<TagInfoRecord>& rows) override {
            NoteContent content;
            if (!noteReader()->read(path, password, content)) return false;
            rows = tagRowsOf(path, content);
            return true;
        }
    };
    static NoteTagRows source;
    return source;
}

int fillFileRecordFromNote(const std::string& path, FileRecord& r) {
    NoteContent content;
    const bool read = NoteRowSteps::readNote(path, content);
    return NoteRowSteps::fillFileRecordFromContent(path, read ? &content : nullptr, r);
}

}  // namespace NoteRows

namespace NoteRowSteps {

using namespace NoteRows;

int fillFileRecordFromContent(const std::string& path, const NoteContent* note, FileRecord& r) {
    static const NoteContent kNone;
    const bool read = note != nullptr;
    const NoteContent& content = read ? *note : kNone;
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
    r.name = NoteRowSteps::lastComponentOf(path);
    r.ModifiedTime = static_cast<int64_t>(st.st_mtim.tv_sec);
    r.FolderPath = NoteRowSteps::folderOf(path);
    r.IsFolder = 0;
    r.FileSize = static_cast<int64_t>(st.st_size);
    return kFilled;
}

}  // namespace NoteRowSteps

namespace NoteRows {

int fillFolderRecord(const std::string& path, FileRecord& r) {
    struct stat st {};
    if (path.empty() || ::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return kCannotOpenFile;
    r.path = path;
    r.name = NoteRowSteps::lastComponentOf(path);
    r.ModifiedTime = static_cast<int64_t>(st.st_mtim.tv_sec);
    r.FolderPath = NoteRowSteps::folderOf(path);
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

}  // namespace NoteRows

namespace NoteRowSteps {

// The steps use the operations' own helpers.
using namespace NoteRows;

void preparePageRows(const std::string& path, const std::atomic<bool>* cancel,
                     const std::atomic<bool>* running,
                     ControlCore::updatePageProgressListener* listener, PreparedPageRows& out) {
    NoteContent content;
    if (!readNote(path, content)) content.pages.clear();
    preparePageRows(path, content, cancel, running, listener, out);
}

void preparePageRows(const std::string& path, const NoteContent& content,
                     const std::atomic<bool>* cancel, const std::atomic<bool>* running,
                     ControlCore::updatePageProgressListener* listener, PreparedPageRows& out) {
    const size_t n = content.pages.size();
    out.pages.reserve(n);
    std::vector<PageThumbnailer::Page> draw;
    for (size_t i = 0; i < n && !Stopped(cancel, running); ++i) {
        const int32_t index = static_cast<int32_t>(i);
        PageInfoRecord& row = out.pages.emplace_back();
        FillPageValues(path, index, content.pages[i], row);
        // The library shows a new note by its first page (its cover is drawn from that page's
        // thumbnail): that one is drawn with the rows; the other pages' pictures are drawn when a
        // view first asks for them, so that a long note gets its rows in the time of one page.
        row.thumbnailPath = NewThumbnail(path, index, out.made, i == 0 ? &draw : nullptr);
        AppendTextRows(path, index, content.pages[i], out.texts);
        if (listener) listener->updateProgress(static_cast<int>(i * 100 / n));
    }
    if (!Stopped(cancel, running)) DrawThumbnails(path, draw);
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
        bool made = false;
        const std::string file = Thumbnails::newThumbnailPath(target, row.pageIndex, made);
        // A thumbnail that cannot be made, or whose original is missing or outside the folder,
        // is drawn again on demand.
        if (made) {
            change.madeFile(root, file);
            StoredPathFiles::copyContent(root, row.thumbnailPath, root, file);
        }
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

void preparePageSync(const std::string& path, const NoteContent& content, PreparedPageSync& sync) {
    sync.path = path;
    std::vector<PageThumbnailer::Page> draw;
    std::vector<PageInfoRecord> list;
    Rows::found([&] { return DbManager::getPageInfoList(path, list); });
    std::map<int32_t, PageInfoRecord> rows;
    for (PageInfoRecord& row : list) rows.emplace(row.pageIndex, std::move(row));
    const size_t notePages = content.pages.size();
    const size_t rowPages = list.size();
    auto rowAt = [&](size_t i) -> const PageInfoRecord* {
        auto it = rows.find(static_cast<int32_t>(i));
        return it == rows.end() ? nullptr : &it->second;
    };
    auto plan = [&](size_t i, const PageInfoRecord* old) {
        const int32_t index = static_cast<int32_t>(i);
        PreparedPageSync::Page& page = sync.pages.emplace_back();
        page.hadRow = old != nullptr;
        if (old) page.oldThumbnail = old->thumbnailPath;
        FillPageValues(path, index, content.pages[i], page.row);
        AppendTextRows(path, index, content.pages[i], page.texts);
        page.row.thumbnailPath = NewThumbnail(path, index, sync.made, &draw);
    };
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
    for (size_t i = notePages; i < rowPages; ++i) {
        PreparedPageSync::Gone& gone = sync.gone.emplace_back();
        gone.pageIndex = static_cast<int32_t>(i);
        if (const PageInfoRecord* old = rowAt(i)) {
            gone.hadRow = true;
            gone.oldThumbnail = old->thumbnailPath;
        }
    }
    DrawThumbnails(path, draw);
}

void writePageSync(RowTransaction& change, const PreparedPageSync& sync) {
    const std::string root = programPaths().thumbnailCache;
    for (const std::string& file : sync.made) change.madeFile(root, file);
    for (const PreparedPageSync::Page& page : sync.pages) {
        Rows::require(DbManager::deleteTextInfoAt(sync.path, page.row.pageIndex));
        InsertTextRows(page.texts);
        if (page.hadRow) change.removeAfterCommit(root, page.oldThumbnail);
        Rows::require(page.hadRow ? DbManager::updatePageInfo(page.row)
                                  : DbManager::insertPageInfo(page.row));
    }
    for (const PreparedPageSync::Gone& gone : sync.gone) {
        if (gone.hadRow) change.removeAfterCommit(root, gone.oldThumbnail);
        Rows::require(DbManager::deletePageInfoAt(sync.path, gone.pageIndex));
        Rows::require(DbManager::deleteTextInfoAt(sync.path, gone.pageIndex));
    }
}

void discardPageSync(const PreparedPageSync& sync) {
    Orvi::LastErrorKeeper keep;
    RemoveFiles(sync.made);
}

}  // namespace NoteRowSteps

namespace NoteRows {

int buildPageRows(const std::string& path, const std::atomic<bool>* cancel,
                  const std::atomic<bool>* running,
                  ControlCore::updatePageProgressListener* listener) {
    NoteRowSteps::PreparedPageRows rows;
    bool prepared = false;
    try {
        NoteRowSteps::preparePageRows(path, cancel, running, listener, rows);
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
                                                NoteRowSteps::writePageRows(change, rows);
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
    if (!NoteRowSteps::readNote(path, content)) return 1;
    NoteRowSteps::PreparedPageSync sync;
    try {
        NoteRowSteps::preparePageSync(path, content, sync);
    } catch (...) {
        NoteRowSteps::discardPageSync(sync);
        return 0;
    }
    const int result = Rows::run("syncPageRows", 0, [&](RowTransaction& change) {
        NoteRowSteps::writePageSync(change, sync);
        return 1;
    });
    if (result == 0) NoteRowSteps::discardPageSync(sync);
    return result;
}

int copyPageRows(const std::string& source, const std::string& target) {
    return Rows::run("copyPageRows", 0, [&](RowTransaction& change) {
        NoteRowSteps::copyPageRows(change, source, target);
        return 1;
    });
}

int copyTextRows(const std::string& source, const std::string& target) {
    return Rows::run("copyTextRows", 0, [&](RowTransaction&) {
        NoteRowSteps::copyTextRows(source, target);
        return 1;
    });
}

int copyTagRows(const std::string& source, const std::string& target) {
    return Rows::run("copyTagRows", 0, [&](RowTransaction&) {
        return NoteRowSteps::copyTagRows(source, target) ? 1 : 0;
    });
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
        if (NoteRowSteps::readNote(path, content) && !content.isLocked && pageIndex >= 0 &&
            static_cast<size_t>(pageIndex) < content.pages.size() &&
            StoredPathFiles::ensureRegularFile(root, row.thumbnailPath))
            thumbnailer->savePageThumbnail(path, pageIndex, PageThumbnailer::kScale,
                                           row.thumbnailPath);
    }
    thumbnailPath = row.thumbnailPath;
    return true;
}

std::vector<std::string> makePageThumbnails(const std::string& path,
                                            const std::vector<int32_t>& pageIndices,
                                            bool noCapture) {
    std::vector<std::string> paths(pageIndices.size());
    if (path.empty()) return paths;
    const std::string root = programPaths().thumbnailCache;
    std::vector<size_t> missing;
    for (size_t i = 0; i < pageIndices.size(); ++i) {
        PageInfoRecord row;
        if (!DbManager::getPageInfoListWhere(path, row, pageIndices[i])) continue;
        paths[i] = row.thumbnailPath;
        if (!StoredPathFiles::hasContent(root, row.thumbnailPath)) missing.push_back(i);
    }
    PageThumbnailer* thumbnailer = pageThumbnailer();
    if (noCapture || thumbnailer == nullptr || missing.empty()) return paths;
    NoteContent content;
    if (!NoteRowSteps::readNote(path, content) || content.isLocked) return paths;
    std::vector<PageThumbnailer::Page> pages;
    for (size_t i : missing) {
        const int32_t pageIndex = pageIndices[i];
        if (pageIndex < 0 || static_cast<size_t>(pageIndex) >= content.pages.size()) continue;
        if (!StoredPathFiles::ensureRegularFile(root, paths[i])) continue;
        pages.push_back({pageIndex, paths[i]});
    }
    if (!pages.empty()) thumbnailer->savePageThumbnails(path, pages, PageThumbnailer::kScale);
    return paths;
}

}  // namespace NoteRows
