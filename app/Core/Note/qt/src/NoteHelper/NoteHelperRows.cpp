// Saving an open note and writing its library rows.

#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "AppPaths/AppPaths.h"
#include "DbManager/DbManager.h"
#include "FileDbOperation/FileDbOperation.h"
#include "FileInfo/FileInfo.h"
#include "NoteDocHelper/NoteDocHelper.h"
#include "NoteHelper/NoteHelper.h"
#include "NoteHelper/NoteHelperImpl.h"
#include "NoteRows/NoteRows.h"
#include "PageCaptureHelper/PageCaptureHelper.h"
#include "PageDocHelper/PageDocHelper.h"
#include "PageThumbnailer/PageThumbnailer.h"
#include "RowRefresh/RowRefresh.h"
#include "RowScope/RowScope.h"
#include "SdkText/SdkText.h"
#include "StoredPathFiles/StoredPathFiles.h"
#include "StringConversions/StringConversions.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/Log.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace ControlCore {

namespace {

constexpr const char* kRowsTag = "[CORE] ";
constexpr int kThumbnailQuality = 100;
// Last-edited times count in millionths of a second, while the rows store whole seconds.
// editedSeconds divides by this, so 1700000000000000 becomes 1700000000.
constexpr int64_t kEditedTimeUnitsPerSecond = 1000000;
constexpr const char* kPageIndexColorKey = "PAGE_INDEX_COLOR";
constexpr const char* kVoiceMemoKey = "VoiceMemo";

// Returns false every time, so callers can write "return failed(...)" or "ok || failed(...)". In
// the second form the short circuit keeps the log line out of the success path.
bool failed(const char* operation) {
    ORVI_LOG(0, kRowsTag, "%s() : FAIL", operation);
    return false;
}

// The thumbnail folder as the stored-path checks read it (no trailing "/").
std::string thumbnailRoot() {
    // Trailing slashes go one at a time, so "/a/b//" becomes "/a/b". The size check keeps a root
    // of "/" from shrinking to an empty string.
    std::string root = getThumbnailCacheFolder();
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return root;
}

// A new thumbnail of a page, made before its rows are written: removed again unless the rows
// that name it commit.
struct NewThumbnail {
    std::string path;
    // Filled in by newThumbnailPath. While it is false, adopt and discard do nothing, so a file
    // that was not made here is left alone.
    bool made = false;

    // Hands the file to the scope, which then ties its fate to the commit. It is called from
    // inside the change, while discard is for the caller once RowScope::run has returned false.
    void adopt(RowScope& scope) const {
        if (made) scope.madeFile(thumbnailRoot(), path);
    }
    // After a change that did not commit (also one that never began).
    void discard() const {
        if (made) StoredPathFiles::removeFile(thumbnailRoot(), path);
    }
};

// Draws the page into a new thumbnail file: the bitmap given, or a capture of the page. A
// picture that cannot be drawn leaves the file empty; the row still names it and the library
// draws it on demand.
NewThumbnail makeThumbnail(const std::string& notePath, int index, Orvi::PageDoc* page,
                           Orvi::Bitmap* bitmap) {
    NewThumbnail thumbnail;
    thumbnail.path = Thumbnails::newThumbnailPath(notePath, index, thumbnail.made);
    // Without a file there is nothing to draw into. The caller still gets the path and goes on to
    // write the row.
    if (!thumbnail.made) return thumbnail;
    const SdkText png(thumbnail.path);
    // From here on the file exists, so each early return hands back made == true and the caller
    // must still adopt or discard it.
    if (!png.ok) return thumbnail;
    // A bitmap passed in wins over the page and stays the caller's: it is saved but not destroyed
    // here, unlike the captured picture below.
    if (bitmap) {
        Orvi::BitmapFactory::SaveBitmap(bitmap, png.get(), kThumbnailQuality);
        return thumbnail;
    }
    if (!page) return thumbnail;
    PageCaptureHelper capture;
    {
        // The lock covers just the setup of the capture. The inner block ends before capturePage,
        // so the lock is not held while the page is drawn and saved.
        PenSdkLock lock;
        capture.SetHyperTextViewEnabled(true);
        capture.setPageDoc(page);
    }
    // The captured picture must go back through destroyBitmap of the same capture object once it
    // is saved. A null picture skips both steps and leaves the file empty.
    if (Orvi::Bitmap* picture = capture.capturePage(static_cast<float>(PageThumbnailer::kScale))) {
        Orvi::BitmapFactory::SaveBitmap(picture, png.get(), kThumbnailQuality);
        capture.destroyBitmap(picture);
    }
    return thumbnail;
}

int64_t editedSeconds(Orvi::PageDoc* page) {
    CPageDocHelper helper(page);
    const int64_t edited = helper.GetLastEditedTime();
    // A negative time counts as 0, so the rows do not store a time before the epoch. The division
    // drops the fraction: 1999999 gives 1.
    return edited < 0 ? 0 : edited / kEditedTimeUnitsPerSecond;
}

// Drops the thumbnail of a row once the change commits, unless the baseline names it.
bool dropThumbnailUnlessBaseline(RowScope& scope, const std::string& thumbnail) {
    if (thumbnail.empty()) return true;
    // A false result can mean "no such row" or "the read failed", so scope.failed() is asked
    // before the answer is used. Without that check a read error would look like "not in the
    // baseline" and cost the baseline its picture.
    const bool named = scope.found([&] { return DbManager::findTempPageByThumbnail(thumbnail); });
    if (scope.failed()) return false;
    // Removal waits for the commit. If the change is rolled back, the old row is live again and
    // still needs its file.
    if (!named) scope.removeAfterCommit(thumbnailRoot(), thumbnail);
    return true;
}

// The text rows of the text boxes directly on the page (not those inside containers), empty
// texts left out.
bool writeTextRows(const std::string& notePath, int index, Orvi::PageDoc* page) {
    // The page's text rows are rebuilt from nothing on each write: old ones go first, then one row
    // is inserted per text box. A page without objects therefore ends with no text rows.
    if (!DbManager::deleteTextInfoAt(notePath, index)) return false;
    const Orvi::ObjectList* objects = page->GetObjectList();
    const int count = objects ? objects->GetCount() : 0;
    for (int i = 0; i < count; ++i) {
        const Orvi::ObjectBase* object = objects->Get(i);
        // The type check is what makes the static_cast below valid, so it has to stay ahead of it.
        if (!object || object->GetType() != Orvi::ObjectBase::TYPE_TEXT_BOX) continue;
        TextInfoRecord row;
        row.text = utf8Of(static_cast<const Orvi::ObjectTextBox*>(object)->GetText());
        if (row.text.empty()) continue;
        if (!DbManager::makeTextInfoId(row.TextInfoID)) return false;
        row.path = notePath;
        row.pageIndex = index;
        if (!DbManager::insertTextInfo(row)) return false;
    }
    return true;
}

// The page's row, thumbnail and text rows, in the change.
bool writePageRows(RowScope& scope, const std::string& notePath, int index, Orvi::PageDoc* page,
                   const NewThumbnail& thumbnail) {
    PageInfoRecord row;
    // The stored row is read into the same record that is written back. Columns not assigned below
    // therefore keep their stored values on an update.
    const bool exists =
        scope.found([&] { return DbManager::getPageInfoListWhere(notePath, row, index); });
    if (scope.failed()) return false;
    // The old picture is dropped only when the name differs. If the row already names this path,
    // queuing a removal would delete the picture the row goes on using.
    if (exists && row.thumbnailPath != thumbnail.path &&
        !dropThumbnailUnlessBaseline(scope, row.thumbnailPath))
        return false;
    thumbnail.adopt(scope);

    CPageDocHelper helper(page);
    const int64_t seconds = editedSeconds(page);
    row.path = notePath;
    row.pageIndex = index;
    row.thumbnailPath = thumbnail.path;
    row.pageId = helper.GetId();
    // ModifiedTime and its month text come from the same seconds value, so the two columns cannot
    // disagree.
    row.ModifiedTime = seconds;
    row.ModifiedTimeMMYY = Thumbnails::monthYearText(seconds);
    row.Latitude = helper.GetGeoTagLatitude();
    row.Longitude = helper.GetGeoTagLongitude();
    const std::string color = helper.GetExtraDataString(kPageIndexColorKey);
    // A page with no colour text leaves the field as it was read, or at the record's default for a
    // new row.
    if (!color.empty()) row.pageIndexColor = NoteRows::pageIndexColorFromText(color);
    if (!(exists ? DbManager::updatePageInfo(row) : DbManager::insertPageInfo(row))) return false;
    return writeTextRows(notePath, index, page);
}

// The baseline of the path: its page rows copied aside and its text rows read into textRows.
// Renewing it (dropOld) removes, after the commit, the thumbnails only the old copy named.
bool renewBaseline(RowScope& scope, const std::string& path, bool dropOld,
                   std::vector<TextInfoRecord>& textRows) {
    // The stale list has to be read before deleteTempPageInfo, because the old copy is what names
    // those files. The result of found is ignored, since having no stale files is normal; only a
    // failed read stops the change.
    if (dropOld) {
        std::vector<std::string> stale;
        scope.found([&] { return DbManager::getStaleThumbnails(path, stale, false); });
        if (scope.failed()) return false;
        for (const std::string& file : stale) scope.removeAfterCommit(thumbnailRoot(), file);
        if (!DbManager::deleteTempPageInfo(path)) return false;
    }
    if (!DbManager::copyPageInfoToTemp(path)) return false;
    // Cleared first, so a note without text rows ends with an empty list, which is a valid
    // baseline.
    textRows.clear();
    scope.found([&] { return DbManager::searchTextInfo(path, nullptr, false, textRows); });
    return !scope.failed();
}

// Whether the folder is the library's data root or lies below it.
bool inDataRoot(const std::string& folder) {
    std::string root = getDataFolder();
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    // A matching prefix is not enough. With the root "/data/notes", the folder "/data/notes2" also
    // starts with it, but its character at index 11 is '2' and not '/', so it is refused, while
    // "/data/notes/a" passes.
    if (root.empty() || folder.compare(0, root.size(), root) != 0) return false;
    return folder.size() == root.size() || folder[root.size()] == '/';
}

bool isLocked(const std::string& path) {
    return FileInfo::isLockedNoteFile(path);
}

// Size and time of the file on disk, 64-bit; false when it cannot be read.
bool fileStamp(const std::string& path, int64_t& modified, int64_t& size) {
    struct stat st {};
    // Directories and other non-regular files are refused as well. On failure neither output is
    // written, and fileRowStep relies on that: its row then keeps the stored time and size.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    modified = static_cast<int64_t>(st.st_mtim.tv_sec);
    size = static_cast<int64_t>(st.st_size);
    return true;
}

// Retires (cloud-synced) or purges the live row of the path, with its page, text and tag rows.
bool retireOrPurge(RowScope& scope, const std::string& path) {
    const bool synced = scope.found([&] { return FileInfo::isNimbraSynced(path); });
    // The read error has to stop the step here. Otherwise a cloud-synced note whose state could
    // not be read would be taken for a local one and purged instead of retired.
    if (scope.failed()) return false;
    if (synced) return FileDbOperation::retireFileRecord(path) == FileDbOperation::kDone;
    return FileDbOperation::fileDeleteComplete(path) == FileDbOperation::kDone;
}

// What a row step leaves to do once the outermost change of the operation has committed.
struct NoteRowsPending {
    // Unset means the step left the baseline texts alone. A set but empty list is different: it
    // replaces the old texts with none.
    std::optional<std::vector<TextInfoRecord>> textRows;
    std::optional<std::string> baselinePath;

    void apply(NoteHelperImpl& b) {
        if (textRows) b.textRows = std::move(*textRows);
        if (baselinePath) b.baselinePath = std::move(*baselinePath);
        // A moved-from optional still counts as set, so it is reset by hand. Calling apply twice
        // would otherwise overwrite the baseline with moved-from values.
        textRows.reset();
        baselinePath.reset();
    }
};

// ---- Steps inside a change (members' bodies)

bool tagRowsStep(NoteHelperImpl& b, const std::string& target) {
    // Rows for the whole note are gathered first and then swapped in with one replaceTagRows call.
    // A note that lost its last tag passes an empty list.
    std::vector<TagInfoRecord> rows;
    const int pages = b.noteDoc->GetPageCount();
    for (int i = 0; i < pages; ++i) {
        Orvi::PageDoc* page = b.noteDoc->GetPage(i);
        // A page that cannot be fetched is skipped, but i still advances, so the rows that follow
        // keep their true page index.
        if (!page) continue;
        CPageDocHelper helper(page);
        std::vector<std::string> tags;
        if (helper.GetTagCount() <= 0 || !helper.GetTag(tags, helper.GetTagCount())) continue;
        const int64_t seconds = editedSeconds(page);
        for (const std::string& tag : tags) {
            if (tag.empty()) continue;
            rows.push_back({tag, target, i, seconds, 0});
        }
    }
    return DbManager::replaceTagRows(target, rows);
}

// Refreshes the live row of the note from the open document and the file on disk. The save has to
// come first, as fileStamp reads the size and time of the file as it is now.
bool fileRowStep(RowScope& scope, NoteHelperImpl& b, const std::string& path) {
    FileRecord row;
    const bool live = scope.found([&] { return FileInfo::getFileRecord(path, row); });
    if (scope.failed()) return false;
    if (!live) return true;  // a note without a live row is not inserted
    row.IsLocked = isLocked(path) ? 1 : 0;
    // For a locked note the document-derived columns keep the values already stored; the lock
    // flag, file stamp and sync columns are still brought up to date.
    if (!row.IsLocked) {
        row.TemplateType = b.noteDoc->GetOrientation() == 1 ? 1 : 0;
        row.HasTag = b.noteDoc->HasTaggedPage() ? 1 : 0;
        row.InnerNoteCount = b.noteDoc->GetPageCount();
        row.HasVoiceRecord = b.noteDoc->GetExtraDataStringArrayCount(kVoiceMemoKey) > 0 ? 1 : 0;
    }
    fileStamp(path, row.ModifiedTime, row.FileSize);
    // Zero is left as it is. Any other value is recomputed, and this comes after fileStamp so that
    // the row passed in already carries the new time and size.
    if (row.EvernoteSyncTime != 0) {
        row.EvernoteSyncTime = LocalChangeEvernoteSyncTime(row);
        row.EvernoteResourceId.clear();
    }
    // sync1 holds the file time in milliseconds as text: 1700000000 seconds becomes
    // "1700000000000".
    if (row.account_type == kNimbraAccountType) row.sync1 = std::to_string(row.ModifiedTime * 1000);
    return DbManager::updateFile(row);
}

// Builds the row by reading the note file, not the open document, so the file must already be
// written. The row is a plain insert; the save-as overload of saveNote clears a live row of the
// path beforehand.
bool newFileRowStep(const std::string& path) {
    FileRecord row;
    if (NoteRows::fillFileRecordFromNote(path, row) != NoteRows::kFilled) {
        Orvi::Error::SetError(Orvi::Error::E_FILE_CAN_NOT_OPEN);
        return false;
    }
    return DbManager::insertFile(row);
}

// The current page's rows (when asked) and the renewed baseline of the note.
bool pageRowsStep(RowScope& scope, NoteHelperImpl& b, bool writePage, const NewThumbnail& thumb,
                  NoteRowsPending& pending) {
    // The page is written before the baseline is renewed, so the new baseline includes it. In the
    // other order a later rollBackBaseline would undo the page that was just saved.
    const std::string path = cstringToAnsi(b.fullPath);
    if (writePage) {
        Orvi::PageDoc* page = b.noteDoc->GetPage(b.currentPageIndex);
        if (!page || !writePageRows(scope, path, b.currentPageIndex, page, thumb)) return false;
    }
    std::vector<TextInfoRecord> texts;
    if (!renewBaseline(scope, path, true, texts)) return false;
    // Results go to pending and not into b, because the change can still fail after this step. The
    // caller applies them once the commit is done.
    pending.textRows = std::move(texts);
    pending.baselinePath = path;
    return true;
}

// Moves the edited rows to the new path and gives the old path its last saved rows back. The
// current page is first written under the old path, so that it travels with the rest; then each
// row gets its own thumbnail copy, the rows are renamed, and the baseline is restored under the
// old path.
bool saveAsPageRowsStep(RowScope& scope, NoteHelperImpl& b, const std::string& oldPath,
                        const std::string& newPath, const NewThumbnail& thumb,
                        NoteRowsPending& pending) {
    Orvi::PageDoc* page = b.noteDoc->GetPage(b.currentPageIndex);
    if (page && !writePageRows(scope, oldPath, b.currentPageIndex, page, thumb)) return false;

    std::vector<PageInfoRecord> rows;
    scope.found([&] { return DbManager::getPageInfoList(oldPath, rows); });
    if (scope.failed()) return false;
    const std::string root = thumbnailRoot();
    for (size_t i = 0; i < rows.size(); ++i) {
        PageInfoRecord& row = rows[i];
        // Each row gets a file named for the new path, so the two notes do not share pictures.
        // When no file can be made, copy is empty and the row is stored without a thumbnail.
        const std::string copy = Thumbnails::createThumbnailFile(newPath, static_cast<int32_t>(i));
        if (!copy.empty()) {
            scope.madeFile(root, copy);
            // A thumbnail that cannot be copied stays empty: the library draws it on demand.
            StoredPathFiles::copyContent(root, row.thumbnailPath, root, copy);
        }
        // The old picture goes after the commit unless the baseline still names it. This includes
        // the one just drawn for the current page, which has served its purpose once it is copied.
        if (!dropThumbnailUnlessBaseline(scope, row.thumbnailPath)) return false;
        row.thumbnailPath = copy;
        if (!DbManager::updatePageInfo(row)) return false;
    }
    // The rename has to come before the baseline is copied back. Afterwards both sets would sit
    // under the old path, and the rename would carry the restored rows along too.
    if (!DbManager::renamePageInfoPath(oldPath, newPath) ||
        !DbManager::renameTextInfoPath(oldPath, newPath))
        return false;

    // The old note's rows go back to its last save, which is what its file still holds.
    if (!DbManager::copyTempToPageInfo(oldPath) || !DbManager::deleteTempPageInfo(oldPath))
        return false;
    // Each restored text gets a fresh id, because the rows just renamed to the new path are still
    // in the table. rollBackBaseline can reuse the stored ids, since it deletes the text rows
    // first.
    for (const TextInfoRecord& text : b.textRows) {
        TextInfoRecord again = text;
        again.path = oldPath;
        if (!DbManager::makeTextInfoId(again.TextInfoID) || !DbManager::insertTextInfo(again))
            return false;
    }
    std::vector<TextInfoRecord> texts;
    // The new path gets its baseline after the renames, when its rows are in place. dropOld is
    // false, so no earlier copy is looked for or deleted.
    if (!renewBaseline(scope, newPath, false, texts)) return false;
    pending.textRows = std::move(texts);
    pending.baselinePath = newPath;
    return true;
}

// Whether the current page is written at save: when it changed, or has no row yet. False when
// the row cannot be read.
bool currentPageNeedsRow(NoteHelperImpl& b, const std::string& path, bool& write) {
    PageInfoRecord row;
    // This runs outside a RowScope, so the error code alone tells "no row" from "read failed". It
    // is cleared first so that an older error is not mistaken for one from this read.
    Orvi::Error::SetError(0);
    const bool exists = DbManager::getPageInfoListWhere(path, row, b.currentPageIndex);
    if (!exists && Orvi::Error::GetError() != 0) return false;
    Orvi::PageDoc* page = b.noteDoc->GetPage(b.currentPageIndex);
    // With no page there is nothing to write. A page without a row is written even if unchanged,
    // for example one opened before its row existed.
    write = page && (!exists || CPageDocHelper(page).IsChanged());
    return true;
}

}  // namespace

// ---- Baseline

bool takeBaseline(NoteHelperImpl& b) {
    const std::string path = cstringToAnsi(b.fullPath);
    // The texts are read into a local list and moved into b only after success, so a failed run
    // does not replace the list with a partial one.
    std::vector<TextInfoRecord> texts;
    const bool ok = RowScope::run(
        "takeBaseline", [&](RowScope& scope) { return renewBaseline(scope, path, false, texts); });
    b.baselinePath = path;
    b.baselineTaken = true;
    if (!ok) return failed("takeBaseline");
    b.textRows = std::move(texts);
    return true;
}

bool rollBackBaseline(NoteHelperImpl& b) {
    const std::string& path = b.baselinePath;
    // No baseline, or a locked note, means nothing to undo, which counts as success. The save
    // paths do not write page or text rows for locked notes either.
    if (path.empty() || isLocked(path)) return true;
    const bool ok = RowScope::run("rollBackBaseline", [&](RowScope& scope) {
        // The stale files must be listed before deletePageInfo, since the live rows are part of
        // what is compared. The files themselves go after the commit, so a failed rollback keeps
        // the pictures its rows name.
        std::vector<std::string> stale;
        scope.found([&] { return DbManager::getStaleThumbnails(path, stale, true); });
        if (scope.failed()) return false;
        for (const std::string& file : stale) scope.removeAfterCommit(thumbnailRoot(), file);
        if (!DbManager::deletePageInfo(path) || !DbManager::copyTempToPageInfo(path) ||
            !DbManager::deleteTextInfo(path))
            return false;
        for (const TextInfoRecord& text : b.textRows) {
            // A copy is inserted, so b.textRows stays whole and can serve another rollback.
            TextInfoRecord again = text;
            again.path = path;
            if (!DbManager::insertTextInfo(again)) return false;
        }
        return true;
    });
    return ok || failed("rollBackBaseline");
}

// ---- Saving

bool NoteHelper::saveNote() {
    ORVI_LOG(1, kRowsTag, "saveNote()");
    if (!onOwnerThread("saveNote") || !m_body || !m_body->noteDoc) return false;
    NoteHelperImpl& b = *m_body;
    if (b.noteMode != 1) return false;
    // With no change in the document, no change flag and no new note, the file and rows are left
    // untouched and the call succeeds.
    if (!b.noteDoc->IsChanged() && !b.changed && !b.newlyCreated) return true;
    // This path is built from folder and file name, while pageRowsStep takes b.fullPath. Both have
    // to name the same note, or the tag and file rows would go to one path and the page rows to
    // another.
    const std::string path = cstringToAnsi(b.folder + b.fileName);
    // Whether the current page changed is asked before the save, which clears it.
    const bool locked = isLocked(path);
    bool writePage = false;
    if (!locked && !currentPageNeedsRow(b, path, writePage)) return failed("saveNote");
    // A failed save returns before the flags are cleared, so the next call still sees the note as
    // changed and tries again.
    if (!b.noteDoc->Save(path)) return failed("saveNote");

    // The archive holds the edits now: the flags follow it whatever becomes of the rows, which
    // the library refresh brings in line with the file when they fail here.
    b.newlyCreated = false;
    b.changed = false;
    b.coverUpdate = true;

    // The picture is drawn before RowScope::run, which keeps slow drawing out of the database
    // change. The price is that a failed change must discard the file by hand.
    const NewThumbnail thumb = writePage
                                   ? makeThumbnail(path, b.currentPageIndex,
                                                   b.noteDoc->GetPage(b.currentPageIndex), nullptr)
                                   : NewThumbnail{};
    NoteRowsPending pending;
    const bool ok = RowScope::run("saveNote", [&](RowScope& scope) {
        // Locked notes skip the tag, page and baseline steps and get just their file row. All
        // steps share one change, so a failure in the last one also undoes the tags and pages.
        if (!locked &&
            (!tagRowsStep(b, path) || !pageRowsStep(scope, b, writePage, thumb, pending)))
            return false;
        return fileRowStep(scope, b, path);
    });
    if (!ok) {
        thumb.discard();
        return failed("saveNote");
    }
    pending.apply(b);
    return true;
}

bool NoteHelper::saveNote(const QString& oldFullPath, const QString& newFullPath) {
    ORVI_LOG(1, kRowsTag, "saveNote()");
    if (!onOwnerThread("saveNote") || !m_body || !m_body->noteDoc) return false;
    NoteHelperImpl& b = *m_body;
    if (b.noteMode != 1) return false;
    const std::string oldPath = cstringToAnsi(oldFullPath);
    const std::string newPath = cstringToAnsi(newFullPath);
    const std::string folder = cstringToAnsi(b.folder);
    // If the save fails, the flags and b.fullPath keep their old values and the note stays bound
    // to its old file.
    if (newPath.empty() || !b.noteDoc->Save(newPath)) return failed("saveNote");
    b.newlyCreated = false;
    b.changed = false;
    b.fullPath = newFullPath;
    if (!inDataRoot(folder)) return true;  // outside the library: the archive only
    b.coverUpdate = true;

    // The lock is read from the old path, whose rows are the ones to be moved. A locked source
    // gets no picture and no page or tag rows, just a file row.
    const bool locked = isLocked(oldPath);
    const NewThumbnail thumb = locked
                                   ? NewThumbnail{}
                                   : makeThumbnail(oldPath, b.currentPageIndex,
                                                   b.noteDoc->GetPage(b.currentPageIndex), nullptr);
    NoteRowsPending pending;
    const bool ok = RowScope::run("saveNote", [&](RowScope& scope) {
        // A note already listed at the new path is cleared first. This has to precede the other
        // steps: retireOrPurge takes the page, text and tag rows of that path with it, and would
        // wipe those written for the new note. It also makes room for the insert at the end.
        const bool live = scope.found([&] { return FileInfo::isFileInDb(newPath); });
        if (scope.failed() || (live && !retireOrPurge(scope, newPath))) return false;
        if (!locked && (!tagRowsStep(b, newPath) ||
                        !saveAsPageRowsStep(scope, b, oldPath, newPath, thumb, pending)))
            return false;
        return newFileRowStep(newPath);
    });
    if (!ok) {
        thumb.discard();
        return failed("saveNote");
    }
    pending.apply(b);
    return true;
}

// Writes a one-page note holding a copy of the first page. The open note keeps its own path, and
// its page rows and baseline are not touched.
bool NoteHelper::saveNote(FirstPageCopy, const QString& newFullPath) {
    ORVI_LOG(1, kRowsTag, "saveNote()");
    if (!onOwnerThread("saveNote") || !m_body || !m_body->noteDoc) return false;
    NoteHelperImpl& b = *m_body;
    if (b.noteMode != 1) return false;
    const std::string newPath = cstringToAnsi(newFullPath);
    Orvi::PageDoc* first = b.noteDoc->GetPage(0);
    if (newPath.empty() || !first) return failed("saveNote");
    bool saved = false;
    {
        // The inner block ends the copy's life before the rows are written, so refreshFileRecord
        // reads a finished, closed file. If construct fails, saved stays false and no row is
        // changed.
        CNoteDocHelper copy;
        if (copy.construct(getCacheFolder(), b.noteDoc->GetWidth(), b.noteDoc->GetHeight())) {
            saved = copy.CopyPage(first, 0) != nullptr && copy.Save(newPath);
            copy.Close(false);
        }
    }
    if (!saved) return failed("saveNote");
    b.changed = false;
    const bool ok = RowScope::run("saveNote", [&](RowScope& scope) {
        const bool live = scope.found([&] { return FileInfo::isFileInDb(newPath); });
        if (scope.failed() || (live && !retireOrPurge(scope, newPath))) return false;
        // A skipped refresh counts as failure, so the change does not commit and a row just
        // retired for this path is kept.
        return RowRefresh::refreshFileRecord(newPath) != RowRefresh::kSkipped;
    });
    return ok || failed("saveNote");
}

bool NoteHelper::saveFileDb() {
    ORVI_LOG(1, kRowsTag, "saveFileDb()");
    if (!onOwnerThread("saveFileDb") || !m_body || !m_body->noteDoc) return false;
    const std::string path = cstringToAnsi(m_body->fullPath);
    // fileRowStep inserts nothing, so a note without a live row ends here as a success with no row
    // written.
    const bool ok = RowScope::run(
        "saveFileDb", [&](RowScope& scope) { return fileRowStep(scope, *m_body, path); });
    return ok || failed("saveFileDb");
}

bool NoteHelper::saveAsFileDb(const QString& newFullPath) {
    ORVI_LOG(1, kRowsTag, "saveAsFileDb()");
    // No open document is required, because newFileRowStep takes its values from the file at the
    // given path.
    if (!onOwnerThread("saveAsFileDb") || !m_body) return false;
    const std::string path = cstringToAnsi(newFullPath);
    const bool ok = RowScope::run("saveAsFileDb", [&](RowScope&) { return newFileRowStep(path); });
    return ok || failed("saveAsFileDb");
}

bool NoteHelper::saveTagInfoDb(const QString& target) {
    ORVI_LOG(1, kRowsTag, "saveTagInfoDb()");
    if (!onOwnerThread("saveTagInfoDb") || !m_body || !m_body->noteDoc) return false;
    // An empty target stands for the open note's own path. The tags come from the open document in
    // both cases.
    const std::string path = cstringToAnsi(target.isEmpty() ? m_body->fullPath : target);
    if (isLocked(path)) {
        ORVI_LOG(1, kRowsTag, "saveTagInfoDb() : the note is locked");
        return true;
    }
    const bool ok =
        RowScope::run("saveTagInfoDb", [&](RowScope&) { return tagRowsStep(*m_body, path); });
    return ok || failed("saveTagInfoDb");
}

bool NoteHelper::savePageInfoDb() {
    ORVI_LOG(1, kRowsTag, "savePageInfoDb()");
    if (!onOwnerThread("savePageInfoDb") || !m_body || !m_body->noteDoc) return false;
    // The same row work as in saveNote, without saving the archive or touching the tag and file
    // rows. The baseline is renewed too, so a later rollBackBaseline returns to the rows written
    // here.
    NoteHelperImpl& b = *m_body;
    const std::string path = cstringToAnsi(b.fullPath);
    if (isLocked(path)) return true;
    bool writePage = false;
    if (!currentPageNeedsRow(b, path, writePage)) return failed("savePageInfoDb");
    const NewThumbnail thumb = writePage
                                   ? makeThumbnail(path, b.currentPageIndex,
                                                   b.noteDoc->GetPage(b.currentPageIndex), nullptr)
                                   : NewThumbnail{};
    NoteRowsPending pending;
    const bool ok = RowScope::run("savePageInfoDb", [&](RowScope& scope) {
        return pageRowsStep(scope, b, writePage, thumb, pending);
    });
    if (!ok) {
        thumb.discard();
        return failed("savePageInfoDb");
    }
    pending.apply(b);
    return true;
}

bool NoteHelper::saveAsPageInfoDb(const QString& oldFullPath, const QString& newFullPath) {
    ORVI_LOG(1, kRowsTag, "saveAsPageInfoDb()");
    if (!onOwnerThread("saveAsPageInfoDb") || !m_body || !m_body->noteDoc) return false;
    NoteHelperImpl& b = *m_body;
    const std::string oldPath = cstringToAnsi(oldFullPath);
    const std::string newPath = cstringToAnsi(newFullPath);
    if (oldPath.empty() || newPath.empty()) return false;
    if (isLocked(oldPath)) return true;
    // The picture is made for the old path because the page is first written there;
    // saveAsPageRowsStep then copies it for the new path.
    const NewThumbnail thumb =
        makeThumbnail(oldPath, b.currentPageIndex, b.noteDoc->GetPage(b.currentPageIndex), nullptr);
    NoteRowsPending pending;
    const bool ok = RowScope::run("saveAsPageInfoDb", [&](RowScope& scope) {
        return saveAsPageRowsStep(scope, b, oldPath, newPath, thumb, pending);
    });
    if (!ok) {
        thumb.discard();
        return failed("saveAsPageInfoDb");
    }
    pending.apply(b);
    return true;
}

bool NoteHelper::savePageInfo(int pageIndex, const QString* notePath, Orvi::Bitmap* bitmap) {
    ORVI_LOG(1, kRowsTag, "savePageInfo()");
    if (!onOwnerThread("savePageInfo") || !m_body || !m_body->noteDoc) return false;
    if (pageIndex < 0) return false;
    // A null notePath means the open note. The page is taken from the open document whatever path
    // is given.
    const std::string path = cstringToAnsi(notePath ? *notePath : m_body->fullPath);
    if (isLocked(path)) return true;
    Orvi::PageDoc* page = m_body->noteDoc->GetPage(pageIndex);
    if (!page) return false;
    const NewThumbnail thumb = makeThumbnail(path, pageIndex, page, bitmap);
    // The baseline is not renewed here, so rollBackBaseline can still undo this row.
    const bool ok = RowScope::run("savePageInfo", [&](RowScope& scope) {
        return writePageRows(scope, path, pageIndex, page, thumb);
    });
    if (!ok) {
        thumb.discard();
        return failed("savePageInfo");
    }
    return true;
}

bool NoteHelper::addPageInfo(int pageIndex, Orvi::Bitmap* bitmap) {
    ORVI_LOG(1, kRowsTag, "addPageInfo()");
    if (!onOwnerThread("addPageInfo") || !m_body || !m_body->noteDoc) return false;
    if (pageIndex < 0) return false;
    const std::string path = cstringToAnsi(m_body->fullPath);
    if (isLocked(path)) return true;
    Orvi::PageDoc* page = m_body->noteDoc->GetPage(pageIndex);
    if (!page) return false;
    const NewThumbnail thumb = makeThumbnail(path, pageIndex, page, bitmap);
    const bool ok = RowScope::run("addPageInfo", [&](RowScope& scope) {
        // Rows from pageIndex on move up to free the slot, and writePageRows then finds no row
        // there and inserts one. With rows 0 to 2, adding at 1 moves 1 and 2 to 2 and 3; adding at
        // 3 is an append and needs no shift.
        const int rows = scope.count([&] { return DbManager::getPagesCount(path); });
        if (scope.failed()) return false;
        if (pageIndex < rows && !DbManager::shiftPageIndex(path, pageIndex, true)) return false;
        return writePageRows(scope, path, pageIndex, page, thumb);
    });
    if (!ok) {
        thumb.discard();
        return failed("addPageInfo");
    }
    return true;
}

bool NoteHelper::removePageInfo(int pageIndex) {
    ORVI_LOG(1, kRowsTag, "removePageInfo()");
    if (!onOwnerThread("removePageInfo") || !m_body) return false;
    if (pageIndex < 0) return false;
    const std::string path = cstringToAnsi(m_body->fullPath);
    if (isLocked(path)) return true;
    const bool ok = RowScope::run("removePageInfo", [&](RowScope& scope) {
        // The row is read before it is deleted, as it holds the name of the thumbnail to drop. No
        // document is needed, so the page may already be gone from it.
        PageInfoRecord row;
        const bool exists =
            scope.found([&] { return DbManager::getPageInfoListWhere(path, row, pageIndex); });
        if (scope.failed()) return false;
        if (exists && !dropThumbnailUnlessBaseline(scope, row.thumbnailPath)) return false;
        // The delete comes first so that the shift has a free slot to move into. Removing 1 from
        // rows 0 to 3 turns 2 and 3 into 1 and 2.
        return DbManager::deletePageInfoAt(path, pageIndex) &&
               DbManager::shiftPageIndex(path, pageIndex + 1, false);
    });
    return ok || failed("removePageInfo");
}

bool NoteHelper::copyPageInfo(int sourceIndex, int targetIndex) {
    ORVI_LOG(1, kRowsTag, "copyPageInfo()");
    if (!onOwnerThread("copyPageInfo") || !m_body || !m_body->noteDoc) return false;
    if (sourceIndex < 0 || targetIndex < 0) return false;
    NoteHelperImpl& b = *m_body;
    const std::string path = cstringToAnsi(b.fullPath);
    if (isLocked(path)) return true;
    const bool ok = RowScope::run("copyPageInfo", [&](RowScope& scope) {
        // The source row is read before any shift. Copying 2 to 1 moves the source to index 3, so
        // reading it afterwards at 2 would return the wrong page.
        PageInfoRecord row;
        const bool exists =
            scope.found([&] { return DbManager::getPageInfoListWhere(path, row, sourceIndex); });
        if (scope.failed()) return false;
        // A source page without a row gives nothing to copy, and that is a success.
        if (!exists) return true;
        const int rows = scope.count([&] { return DbManager::getPagesCount(path); });
        if (scope.failed()) return false;
        const std::string root = thumbnailRoot();
        const std::string copy = Thumbnails::createThumbnailFile(path, targetIndex);
        // The copy gets its own file, so dropping one page's picture later does not take the
        // other's. If no file can be made, the new row has an empty thumbnail path.
        if (!copy.empty()) {
            scope.madeFile(root, copy);
            StoredPathFiles::copyContent(root, row.thumbnailPath, root, copy);
        }
        row.thumbnailPath = copy;
        row.pageIndex = targetIndex;
        // The times come from the target page when the document has it; otherwise the new row
        // keeps those of the source.
        if (Orvi::PageDoc* target = b.noteDoc->GetPage(targetIndex)) {
            row.ModifiedTime = editedSeconds(target);
            row.ModifiedTimeMMYY = Thumbnails::monthYearText(row.ModifiedTime);
        }
        if (targetIndex < rows && !DbManager::shiftPageIndex(path, targetIndex, true)) return false;
        return DbManager::insertPageInfo(row);
    });
    return ok || failed("copyPageInfo");
}

bool NoteHelper::removeCurrentNoteDoc() {
    ORVI_LOG(1, kRowsTag, "removeCurrentNoteDoc()");
    if (!onOwnerThread("removeCurrentNoteDoc") || !m_body) return false;
    const std::string path = cstringToAnsi(m_body->fullPath);
    // The rows are dropped only once the file is really gone. If unlink fails, the note and its
    // rows both stay.
    if (FileInfo::isFile(path) && ::unlink(path.c_str()) == 0) {
        m_body->closeDeletesCache = true;
        // removeDBCurrentNoteDoc takes an SDK string, so the path is converted first; it is not
        // called when the conversion fails.
        const SdkText text(path);
        if (text.ok) removeDBCurrentNoteDoc(text.get());
    }
    return false;
}

void NoteHelper::removeDBCurrentNoteDoc(const Orvi::String* path) {
    ORVI_LOG(1, kRowsTag, "removeDBCurrentNoteDoc()");
    if (!onOwnerThread("removeDBCurrentNoteDoc") || !path) return;
    const std::string utf8 = utf8Of(path);
    if (utf8.empty()) return;
    // There is no return value, so a failed change shows up in the log alone. A null or empty path
    // ends the call earlier without a log of failure.
    if (!RowScope::run("removeDBCurrentNoteDoc",
                       [&](RowScope& scope) { return retireOrPurge(scope, utf8); }))
        failed("removeDBCurrentNoteDoc");
}

}  // namespace ControlCore
