#include "RowRefresh/RowRefresh.h"

#include <sys/stat.h>

#include <new>
#include <vector>

#include "ControlCore/ControlCoreListeners.h"
#include "CoreFail/CoreFail.h"
#include "DbManager/DbManager.h"
#include "FileDbOperation/FileRowSteps.h"
#include "FileInfo/FileInfo.h"
#include "LibraryContext/ProgramPaths.h"
#include "NoteReader/NoteReader.h"
#include "NoteRows/NoteRowSteps.h"
#include "NoteRows/NoteRows.h"
#include "RowTransaction/RowTransaction.h"
#include "SdkText/SdkText.h"
#include "orvi/Error.h"
#include "orvi/Fail.h"
#include "orvi/Log.h"
#include "orvi/NoteDoc.h"
#include "orvi/NoteFile.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace RowRefresh {

namespace {

constexpr Orvi::FailSite kFail = kCoreFail;
constexpr const char* kLogPrefix = "[CORE] ";
// The application name of ordinary notes, which a converted quick memo takes.
constexpr const char* kNoteAppName = "Kavel3G";
// The quick memo's white background among the installed assets.
constexpr const char* kQuickMemoBackground = "Template/QuickMemo_bg/bg_h_White.jpg";
constexpr int kMillisecondsPerSecond = 1000;

using FileRowSteps::liveRow;

bool IsStopped(const std::atomic<bool>* running) {
    return running && !running->load();
}

void Report(ControlCore::updatePageProgressListener* listener, int percent) {
    if (listener) listener->updateProgress(percent);
}

// A local change of the row: the Evernote change marker follows the new time, and a row linked
// to Evernote loses its resource id (the server's copy is out of date).
void ApplyLocalChange(FileRecord& row) {
    if (row.EvernoteSyncTime == 0) return;
    row.EvernoteSyncTime = LocalChangeEvernoteSyncTime(row);
    row.EvernoteResourceId.clear();
}

std::string MillisecondsText(int64_t seconds) {
    return std::to_string(seconds * kMillisecondsPerSecond);
}

void SetNimbraTime(FileRecord& row) {
    if (row.account_type == kNimbraAccountType) row.sync1 = MillisecondsText(row.ModifiedTime);
}

// Inside the Scriblet folder: the folder itself or anything below it, by whole components.
bool InScribletFolder(const std::string& path, const std::string& scriblet) {
    if (scriblet.empty() || path.size() <= scriblet.size()) return false;
    return path.compare(0, scriblet.size(), scriblet) == 0 && path[scriblet.size()] == '/';
}

bool NimbraValuesDiffer(const FileRecord& row, const NimbraSyncValues& v) {
    return row.sync1 != v.sync1 || row.syncpath != v.syncpath || row.syncname != v.syncname ||
           row.account_type != v.account_type || row.account_name != v.account_name;
}

void ApplySyncValues(FileRecord& record, int kind, const SyncValues* values) {
    if (!values) return;
    if (kind == kEvernoteSync) {
        const EvernoteSyncValues& e = values->evernote;
        record.EvernoteId = e.EvernoteId;
        record.EvernoteNoteId = e.EvernoteNoteId;
        record.EvernoteResourceId = e.EvernoteResourceId;
        record.EvernoteSyncTime = e.updateTime / 100;
    } else if (kind == kNimbraSync) {
        const NimbraSyncValues& n = values->nimbra;
        record.sync1 = n.sync1.empty() ? MillisecondsText(record.ModifiedTime) : n.sync1;
        if (!n.syncpath.empty()) record.syncpath = n.syncpath;
        record.syncname = n.syncname;
        record.account_type = n.account_type;
        record.account_name = n.account_name;
        record.nimbraPathChecksum = n.nimbraPathChecksum;
        record.dirty = 0;
    }
}

// Drops the page and text rows a note has (their thumbnails go after the commit).
void DropPageRows(RowTransaction& change, const std::string& path) {
    FileRowSteps::dropPageRows(change, path);
    Rows::require(DbManager::deleteTextInfo(path));
}

// Captures the note's pages before any row is written; false when stopped or a thumbnail could
// not be made (its files removed again).
bool PreparePages(const std::string& path, const NoteContent& content,
                  const std::atomic<bool>* cancel, const std::atomic<bool>* running,
                  ControlCore::updatePageProgressListener* listener,
                  NoteRowSteps::PreparedPageRows& pages) {
    try {
        NoteRowSteps::preparePageRows(path, content, cancel, running, listener, pages);
    } catch (const std::bad_alloc&) {
        NoteRowSteps::discardPageRows(pages);
        ORVI_FAIL(kFail, E_OUT_OF_MEMORY, "out of memory");
        return false;
    } catch (...) {
        NoteRowSteps::discardPageRows(pages);
        return false;
    }
    if (pages.stopped) {
        NoteRowSteps::discardPageRows(pages);
        return false;
    }
    return true;
}

// Compares the page rows with the note and captures the changed pages before the change.
bool PrepareSync(const std::string& path, const NoteContent& content,
                 NoteRowSteps::PreparedPageSync& sync) {
    try {
        NoteRowSteps::preparePageSync(path, content, sync);
        return true;
    } catch (const std::bad_alloc&) {
        NoteRowSteps::discardPageSync(sync);
        ORVI_FAIL(kFail, E_OUT_OF_MEMORY, "out of memory");
    } catch (...) {
        NoteRowSteps::discardPageSync(sync);
    }
    return false;
}

// Rewrites the live row of the path through the change; false when there is none.
template <class Change>
bool ChangeLiveRow(const char* operation, const std::string& path, Change&& changeRow) {
    if (path.empty()) return ORVI_FAIL_AS(false, kFail, E_INVALID_ARG, "%s() - no path", operation);
    return Rows::run(operation, false, [&](RowTransaction&) {
        FileRecord row;
        if (!liveRow(path, row)) return false;
        changeRow(row);
        Rows::require(DbManager::updateFile(row));
        return true;
    });
}

}  // namespace

// ---- Refresh ------------------------------------------------------------------------------------

int refreshFileRecord(const std::string& path, int syncKind, const SyncValues* syncValues,
                      const std::atomic<bool>* running,
                      ControlCore::updatePageProgressListener* listener) {
    ORVI_LOG(1, kLogPrefix, "refreshFileRecord()");
    const std::string scriblet = programPaths().scribletFolder;
    if (path.empty() || path == scriblet) return kSkipped;
    const bool isNote = FileInfo::isFile(path);
    if (isNote && !FileInfo::isKVXfile(path)) return kSkipped;
    if (IsStopped(running)) return kSkipped;

    FileRecord record;
    Orvi::Error::SetError(0);
    bool exists = FileInfo::getFileRecord(path, record);
    if (!exists && Orvi::Error::GetError() != 0) return kSkipped;  // the read failed
    if (exists) {
        // An up-to-date item is not opened at all.
        const int64_t diskTime = isNote ? FileInfo::getFileModificationTime(path)
                                        : FileInfo::getFolderModificationTime(path);
        bool changed = diskTime != record.ModifiedTime;
        if (!changed && syncKind == kNimbraSync && syncValues)
            changed = NimbraValuesDiffer(record, syncValues->nimbra);
        if (!changed) {
            Report(listener, 100);
            return kUnchanged;
        }
    }

    // A changed or new note is read once for its row, pages, texts and tags.
    NoteContent content;
    const bool read = isNote && NoteRowSteps::readNote(path, content);
    // Locked outside the program: the rows of the unlocked note go, a fresh row comes.
    const bool purge = exists && read && content.isLocked && !record.IsLocked;
    if (purge) {
        exists = false;
        record = FileRecord();
    }
    if (IsStopped(running)) return kSkipped;

    const int filled =
        isNote ? NoteRowSteps::fillFileRecordFromContent(path, read ? &content : nullptr, record)
               : NoteRows::fillFolderRecord(path, record);
    if (filled != NoteRows::kFilled) return kSkipped;  // unreadable, or nothing there
    // The Scriblet folder lists quick memos only.
    if (!record.isScribletMemo && InScribletFolder(path, scriblet)) return kUnchanged;
    if (IsStopped(running)) return kSkipped;

    // Captures are made before the change, so they never hold the database.
    const bool unlockedNote = isNote && !record.IsLocked;
    NoteRowSteps::PreparedPageRows pages;
    NoteRowSteps::PreparedPageSync pageSync;
    if (unlockedNote && !exists && !PreparePages(path, content, nullptr, running, listener, pages))
        return kSkipped;
    if (unlockedNote && exists && !PrepareSync(path, content, pageSync)) return kSkipped;

    const int result = Rows::run("refreshFileRecord", kSkipped, [&](RowTransaction& change) {
        if (purge) FileRowSteps::deleteComplete(change, path);
        record.ChangeOrder = FileRowSteps::noteChangeOrder(record.FolderPath);
        ApplySyncValues(record, syncKind, syncValues);
        if (unlockedNote)
            Rows::require(DbManager::replaceTagRows(path, NoteRows::tagRowsOf(path, content)));
        if (exists) {
            if (unlockedNote) NoteRowSteps::writePageSync(change, pageSync);
            if (syncKind != kEvernoteSync)
                record.EvernoteSyncTime = LocalChangeEvernoteSyncTime(record);
            Rows::require(DbManager::updateFile(record));
        } else {
            // Rows left by an earlier run for this path are replaced, not doubled; a locked
            // note has no page, text or tag rows.
            if (isNote) DropPageRows(change, path);
            if (unlockedNote)
                NoteRowSteps::writePageRows(change, pages);
            else if (isNote)
                Rows::require(DbManager::deleteTagsOfPath(path));
            Rows::require(DbManager::insertFileRecord(record));
        }
        // Stopped meanwhile: the whole change is abandoned.
        if (IsStopped(running)) throw RowFailure{};
        return exists ? kUpdated : kInserted;
    });
    if (result == kSkipped) {
        NoteRowSteps::discardPageRows(pages);
        NoteRowSteps::discardPageSync(pageSync);
        return kSkipped;
    }
    Report(listener, 100);
    return result;
}

// ---- Lock and unlock ----------------------------------------------------------------------------

bool lockNote(const std::string& path, const std::string& password,
              ControlCore::updatePageProgressListener* listener) {
    ORVI_LOG(1, kLogPrefix, "lockNote()");
    if (!Orvi::NoteFile::Lock(SdkText(programPaths().cacheFolder).get(), SdkText(path).get(),
                              SdkText(password).get()))
        return false;
    updateLockState(path, true, listener, nullptr);
    return true;
}

bool unlockNote(const std::string& path, const std::string& password) {
    ORVI_LOG(1, kLogPrefix, "unlockNote()");
    return Orvi::NoteFile::Unlock(SdkText(programPaths().cacheFolder).get(), SdkText(path).get(),
                                  SdkText(password).get());
}

bool updateLockState(const std::string& path, bool locked,
                     ControlCore::updatePageProgressListener* listener,
                     const std::atomic<bool>* cancel) {
    ORVI_LOG(1, kLogPrefix, "updateLockState()");
    if (path.empty()) return ORVI_FAIL_AS(false, kFail, E_INVALID_ARG, "no path");
    if (locked) {
        return Rows::run("updateLockState", false, [&](RowTransaction& change) {
            FileRecord row;
            if (liveRow(path, row)) {
                row.IsLocked = 1;
                row.InnerNoteCount = 0;
                row.ModifiedTime = FileInfo::getFileModificationTime(path);
                ApplyLocalChange(row);
                Rows::require(DbManager::updateFile(row));
            }
            // A locked note has no page, text or tag rows.
            FileRowSteps::dropPageRows(change, path, [&](size_t i, size_t count) {
                Report(listener, static_cast<int>(i * 100 / count));
            });
            Rows::require(DbManager::deleteTextInfo(path));
            Rows::require(DbManager::deleteTagsOfPath(path));
            return true;
        });
    }

    // The note is read once for its pages, its row and its tags.
    NoteContent content;
    const bool read = NoteRowSteps::readNote(path, content);
    NoteRowSteps::PreparedPageRows pages;
    if (!PreparePages(path, content, cancel, nullptr, listener, pages))
        return pages.stopped;  // cancelled: the rows stay as they were
    if (cancel && cancel->load()) {
        NoteRowSteps::discardPageRows(pages);
        return true;
    }
    const bool ok = Rows::run("updateLockState", false, [&](RowTransaction& change) {
        DropPageRows(change, path);
        NoteRowSteps::writePageRows(change, pages);
        FileRecord row;
        if (liveRow(path, row) && NoteRowSteps::fillFileRecordFromContent(
                                      path, read ? &content : nullptr, row) == NoteRows::kFilled) {
            ApplyLocalChange(row);
            Rows::require(DbManager::updateFile(row));
        }
        if (read)
            Rows::require(DbManager::replaceTagRows(path, NoteRows::tagRowsOf(path, content)));
        return true;
    });
    if (!ok) {
        NoteRowSteps::discardPageRows(pages);
        return false;
    }
    Report(listener, 100);
    return true;
}

// ---- Favourite, cover and time ------------------------------------------------------------------

bool setFavorite(const std::string& path, bool favorite) {
    ORVI_LOG(1, kLogPrefix, "setFavorite()");
    // The file first: its row follows only a change the file took.
    if (!Orvi::NoteFile::SetFavorite(SdkText(path).get(), favorite)) return false;
    return updateFavoriteState(path, favorite);
}

bool updateFavoriteState(const std::string& path, bool favorite) {
    return ChangeLiveRow("updateFavoriteState", path, [&](FileRecord& row) {
        row.HasFavorites = favorite ? 1 : 0;
        row.ModifiedTime = FileInfo::getFileModificationTime(path);
        ApplyLocalChange(row);
        SetNimbraTime(row);
    });
}

bool setCoverImage(const std::string& path, const std::string& password,
                   const std::string& coverImagePath) {
    ORVI_LOG(1, kLogPrefix, "setCoverImage()");
    const SdkText pass(password);
    if (!Orvi::NoteFile::SetCoverImage(SdkText(programPaths().cacheFolder).get(),
                                       SdkText(path).get(), password.empty() ? nullptr : pass.get(),
                                       SdkText(coverImagePath).get()))
        return false;
    Orvi::Error::SetError(0);
    const bool written = ChangeLiveRow("setCoverImage", path, [&](FileRecord& row) {
        row.CoverType = NoteRows::getTemplateTypeFromName(coverImagePath);
        row.ModifiedTime = FileInfo::getFileModificationTime(path);
        ApplyLocalChange(row);
        SetNimbraTime(row);
    });
    // A note the library has no row of yet took the cover all the same.
    return written || Orvi::Error::GetError() == 0;
}

bool updateModifiedTime(const std::string& path) {
    ORVI_LOG(1, kLogPrefix, "updateModifiedTime()");
    return ChangeLiveRow("updateModifiedTime", path, [&](FileRecord& row) {
        row.ModifiedTime = row.IsFolder ? FileInfo::getFolderModificationTime(path)
                                        : FileInfo::getFileModificationTime(path);
        ApplyLocalChange(row);
        if (!row.IsFolder) SetNimbraTime(row);
    });
}

// ---- Quick memos --------------------------------------------------------------------------------

bool convertScribletMemo(const std::string& memoPath, const std::string& notePath,
                         const std::string& password) {
    ORVI_LOG(1, kLogPrefix, "convertScribletMemo()");
    if (memoPath.empty() || notePath.empty())
        return ORVI_FAIL_AS(false, kFail, E_INVALID_ARG, "no path");
    const ProgramPaths places = programPaths();
    const SdkText memo(memoPath);
    const SdkText pass(password);
    const int width = FileInfo::getNoteOpenWidth(memoPath);
    Orvi::NoteDoc doc;
    if (!doc.Construct(SdkText(places.cacheFolder).get(), memo.get(),
                       password.empty() ? nullptr : pass.get(), width, Orvi::NoteDoc::MODE_WRITABLE,
                       false))
        return false;

    if (Orvi::PageDoc* page = doc.GetPage(0)) {
        // Only a regular file among the installed assets serves as the background.
        const std::string background = places.assetFolder.empty()
                                           ? std::string()
                                           : places.assetFolder + "/" + kQuickMemoBackground;
        struct stat st {};
        if (!background.empty() && ::stat(background.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            page->SetBackgroundColor(0);
            page->SetBackgroundImage(SdkText(background).get());
            page->SetBackgroundImageMode(Orvi::PageDoc::BACKGROUND_IMAGE_MODE_STRETCH);
        }
        page->ReleaseBackgroundImage();
        page->ReleaseLastEditedPageImage();
        page->ClearChangedFlagOfBackgroundImage();
    }
    bool saved = doc.SetAppName(SdkText(kNoteAppName).get()) && doc.Save(SdkText(notePath).get());
    {
        Orvi::LastErrorKeeper keep;
        doc.Close(true);
    }
    if (!saved) return false;
    refreshFileRecord(notePath);
    return true;
}

}  // namespace RowRefresh
