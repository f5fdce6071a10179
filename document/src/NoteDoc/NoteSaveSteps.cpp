/*
 * Writes a note's parts into its cache folder and collects, in a Zip entry list, the files its
 * archive is to hold. SavePages, SaveTemplatePages, SaveMedia and SaveNote each handle one part
 * and share one SaveBackups, which notes a file's identity before the file is rewritten. A failing
 * step only returns false; the noted files are put back by SaveBackups::RestoreAll. SavePages has
 * to run before SaveNote, because it raises the minimum format version that SaveNote puts into the
 * header.
 */
#include "NoteDoc/NoteSaveSteps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <new>

#include "NoteDoc/NoteCacheFiles.h"
#include "NoteDoc/NoteDocImpl.h"
#include "NoteDoc/NoteDocParts.h"
#include "PageDoc/PageDocAccess.h"
#include "PageDoc/PageDocImpl.h"
#include "_Common/Common.h"
#include "_Common/LogText.h"
#include "_EndTag/ReplaceFile.h"
#include "_Zip/Zip.h"
#include "orvi/Error.h"
#include "orvi/Fail.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace Orvi::Doc {

namespace {

// The same value CopyReadOnlyCache compares with when it is told to ignore a folder with changes.
constexpr int kCacheStateChanged = 1;

// Adds a path relative to the cache folder to the entry list.
bool AddEntry(Zip& zip, const std::string& name, bool compress) {
    String entry;
    if (!entry.Construct(name.c_str())) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    return zip.Add(&entry, compress);
}

// The view is built from c_str(), so the name ends at the first NUL unit. An empty result means
// the conversion failed; callers report it as out of memory.
std::string PageFileName(const std::u16string& id) {
    std::string name;
    if (ToUtf8(std::u16string_view(id.c_str()), name) != 0) return std::string();
    return name + ".page";
}

// Saves the changed pages of list and adds every page file to the entry list.
bool SavePageList(NoteDocImpl& note, std::vector<NotePageEntry>& list, bool raiseVersion, Zip& zip,
                  const std::string& newCacheFolder, SaveBackups& backups) {
    std::string dir;
    if (!note.GetInternalDirectory(&dir)) return ORVI_FAIL(kFail, E_INVALID_STATE);
    String folder, folderName;
    if (!newCacheFolder.empty() && (!folder.Construct(newCacheFolder.c_str()) ||
                                    !folderName.Construct(note.cacheFolderName.c_str())))
        return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    // Shared by the whole list, so the folder is marked at the first changed page and not again
    // for later ones.
    bool folderMarked = false;
    for (NotePageEntry& entry : list) {
        const std::string name = PageFileName(entry.id);
        if (name.empty()) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
        if (PageDoc* page = entry.page) {
            // Loaded pages are pointed at the new folder whether changed or not, and before Save
            // is called on them.
            if (!newCacheFolder.empty()) page->ChangeInternalDirectory(&folder, &folderName);
            const bool changed = page->IsChanged();
            ORVI_DOC_LOG(">> PageDoc(%p) isChanged = %d", static_cast<void*>(page), changed);
            const int version = page->GetMinFormatVersion();
            // Unchanged pages count here too, since the note needs the highest version among its
            // loaded pages: from 12, pages reporting 14 and 13 leave it at 14. Template pages come
            // with raiseVersion false and have no influence.
            if (raiseVersion && version > 0 &&
                static_cast<uint32_t>(version) > note.minFormatVersion)
                note.minFormatVersion = static_cast<uint32_t>(version);
            if (changed) {
                if (!folderMarked) {
                    // Once, before the first page file changes: the folder holds changes the
                    // archive does not have yet (what a page's own save marks each time).
                    String text;
                    if (text.Construct(dir.c_str())) SetCacheState(&text, kCacheStateChanged);
                    folderMarked = true;
                }
                // Must come before Save, while the path still leads to the version to go back to.
                backups.Before(dir + "/" + name, page);
                // The destructor clears the flag on every way out of this block, including the
                // early return when Save fails.
                struct SavingPages {
                    explicit SavingPages(NoteDocImpl& n) : note(n) { note.savingPages = true; }
                    ~SavingPages() { note.savingPages = false; }
                    NoteDocImpl& note;
                } saving(note);
                if (!page->Save()) {
                    ORVI_DOC_LOG("=== Start to recover page backup file ===");
                    return false;
                }
            }
        }
        // Unchanged pages and entries without a loaded PageDoc are added as well; the archive
        // needs their files even though nothing was written for them.
        if (!AddEntry(zip, name, true)) return false;
    }
    return true;
}

}  // namespace

// Call this before the file is rewritten: device and inode identify the old version, and
// RestoreAll uses them to recognise it under the backup name. A file that does not exist yet has
// no earlier version, so nothing is noted and RestoreAll will leave a newly created one in place.
void SaveBackups::Before(const std::string& path, PageDoc* page) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return;
    try {
        m_noted.push_back({path, st.st_dev, st.st_ino, page});
    } catch (const std::bad_alloc&) {
        // Not noted: a failure leaves this file's backup where it is rather than guessing.
    }
}

void SaveBackups::RestoreAll() {
    // Restoring may itself record errors; the one that made the save fail should remain the last
    // error.
    LastErrorKeeper keep;
    for (auto it = m_noted.rbegin(); it != m_noted.rend(); ++it) {
        const std::string backup = it->path + kBackupSuffix;
        struct stat st;
        // Renaming a file keeps its inode, so a backup with the noted device and inode is the very
        // file that stood at the path. If inode 70 was noted and the backup is 70, it goes back;
        // if the backup is 65, it is left alone.
        if (::lstat(backup.c_str(), &st) != 0 || st.st_dev != it->device ||
            st.st_ino != it->inode) {
            // The file was not backed up by this save (its writer failed first, or its backup is
            // an older one): the file itself is still the version before the save.
            continue;
        }
        if (::rename(backup.c_str(), it->path.c_str()) != 0) {
            ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                      "__RecoverBackupFile - Fail to recover [%s]. errno = [%d]",
                      LogPath(backup.c_str()), errno);
            // One file that cannot be put back does not keep the others from being restored.
            continue;
        }
        ORVI_DOC_LOG("=== File[%s] is recovered ===", LogPath(backup.c_str()));
        // The page's own save of this run is undone: it is unsaved again.
        if (it->page && PageDocAccess::Body(it->page))
            PageDocAccess::Body(it->page)->changed = true;
    }
    // With the notes gone, a second call does nothing.
    m_noted.clear();
}

bool SavePages(NoteDocImpl& note, Zip& zip, const std::string& newCacheFolder,
               SaveBackups& backups) {
    ORVI_DOC_LOG("=== Start to Save PageDoc ===");
    ORVI_DOC_LOG(">> PageList Count = %d", static_cast<int>(note.pages.size()));
    if (!SavePageList(note, note.pages, true, zip, newCacheFolder, backups)) return false;
    // Pages kept broken at open stay part of the note: their files go into the archive as
    // they are.
    for (const KeptPage& kept : note.keptPages) {
        // A kept page the archive held no file of keeps its place in the page list only.
        if (!kept.hasFile) continue;
        // Kept pages have no PageDoc to save, so they bypass SavePageList and only their file
        // names are listed.
        const std::string name = PageFileName(kept.id);
        // An entry the list cannot take would leave the page out of the archive.
        if (name.empty() || !AddEntry(zip, name, true)) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    }
    ORVI_DOC_LOG("=== End to Save PageDoc ===");
    return true;
}

// Works like SavePages, except that templates do not raise the note's minimum format version and
// there are no kept pages to add.
bool SaveTemplatePages(NoteDocImpl& note, Zip& zip, const std::string& newCacheFolder,
                       SaveBackups& backups) {
    ORVI_DOC_LOG("=== Start to Template Pages ===");
    ORVI_DOC_LOG(">> TemplatePageList Count = %d", static_cast<int>(note.templatePages.size()));
    if (!SavePageList(note, note.templatePages, false, zip, newCacheFolder, backups)) {
        ORVI_DOC_LOG("=== Start to recover All backup file ===");
        return false;
    }
    ORVI_DOC_LOG("=== End to Save Template pages ===");
    return true;
}

bool SaveMedia(NoteDocImpl& note, Zip& zip, SaveBackups& backups) {
    ORVI_DOC_LOG("=== Start to Save Media ===");
    std::string dir;
    if (!note.GetInternalDirectory(&dir)) return ORVI_FAIL(kFail, E_INVALID_STATE);
    if (!note.mediaFileManager) return ORVI_FAIL(kFail, E_INVALID_STATE);
    // Noted before the manager saves, since afterwards the path may already lead to the new table.
    backups.Before(dir + "/media/mediaInfo.dat");
    if (!PassFaultPoint("media")) return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN);
    if (!note.mediaFileManager->Save(&zip)) {
        ORVI_DOC_LOG("=== Start to recover page and mediaInfo backup file ===");
        return false;
    }
    return true;
}

// The header is written last, after the lists and tables it belongs with, and the note's revision
// and times follow only once that write has succeeded. A failure before then leaves those fields
// as they were, so a repeated save uses the same revision number.
bool SaveNote(NoteDocImpl& note, Zip& zip, SaveBackups& backups) {
    // Only logs and returns false; it restores nothing itself. The error must already be set when
    // it is called.
    auto fail = [&]() {
        ORVI_DOC_LOG("=== Start to recover All backup file ===");
        return false;
    };
    std::string dir;
    if (!note.GetInternalDirectory(&dir)) return ORVI_FAIL(kFail, E_INVALID_STATE);

    // The page-id lists.
    backups.Before(dir + "/" + kPageIdFile);
    if (!note.SavePageIdInfo()) return fail();
    if (!AddEntry(zip, kPageIdFile, true)) return fail();
    std::vector<NoteString> templateIds;
    try {
        for (const NotePageEntry& entry : note.templatePages) templateIds.emplace_back(entry.id);
    } catch (const std::bad_alloc&) {
        ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
        return fail();
    }
    backups.Before(dir + "/" + kTemplatePageIdFile);
    if (!SavePageIdList(dir, kTemplatePageIdFile, templateIds)) return fail();
    if (!AddEntry(zip, kTemplatePageIdFile, true)) return fail();

    ORVI_DOC_LOG("=== Start to Save NoteDoc Header ===");
    // The attachment table and the attached files.
    const bool hasAttachment = !note.attachedFiles.empty();
    // The same flag is passed to WriteNoteHeader, so the header's attachment bit and the table
    // agree. LoadNoteFiles reads the table only when that bit is set.
    if (hasAttachment) {
        backups.Before(dir + "/" + kAttachTableFile);
        if (!SaveAttachTable(dir, note.attachedFiles)) return fail();
        if (!AddEntry(zip, kAttachTableFile, true)) return fail();
        for (const auto& [key, fileName] : note.attachedFiles) {
            std::string name;
            if (ToUtf8(std::u16string_view(fileName.c_str()), name) != 0) {
                ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
                return fail();
            }
            if (!AddEntry(zip, std::string(kAttachFolder) + "/" + name, true)) return fail();
        }
    }

    // The header.
    NoteHeader header;
    bool hasAuthor = false;
    if (!FillNoteHeaderProperties(note, &header, &hasAuthor)) return fail();
    // A note without pages is not text-only. An entry whose page is not loaded cannot be asked, so
    // it clears textOnly: two text-only pages and one unloaded page leave the bit unset.
    bool tagged = false, textOnly = !note.pages.empty();
    for (const NotePageEntry& entry : note.pages) {
        if (!entry.page) {
            textOnly = false;
            continue;
        }
        if (entry.page->GetTagCount() != 0) tagged = true;
        if (!entry.page->IsTextOnly()) textOnly = false;
    }
    note.hasTaggedPage = tagged;
    note.isAllPageTextOnly = textOnly;
    // A note that is both tagged and text-only gets 0x02 | 0x04 = 0x06.
    header.propertyFlag =
        (tagged ? kPropertyTaggedPage : 0) | (textOnly ? kPropertyAllTextOnly : 0);
    header.formatVersion = kNoteFormatVersion;
    header.id = UnitsOf(note.id.get());
    header.revision = note.revision + 1;
    // The clock is read once, so on a first save the creation and modified times are exactly
    // equal.
    const int64_t now = GetCurrentTimeMicroseconds();
    header.creationTime = note.creationTime != 0 ? note.creationTime : now;
    header.modifiedTime = now;
    // A newWidth of 0 means no new width is pending, and the stored one is written again.
    header.width = note.newWidth != 0 ? note.newWidth : note.storedWidth;
    header.height = note.height;
    header.hasHeight = true;
    // The reader takes no note without a page size: such a header is never written.
    if (header.width <= 0 || !std::isfinite(header.height) || header.height < 1.0f) {
        ORVI_FAIL(kFail, E_INVALID_STATE, "SaveNoteImpl - invalid page size %d x %f", header.width,
                  static_cast<double>(header.height));
        return fail();
    }
    // Raises the version to the floor of 12 but never lowers it: 9 becomes 12, while a 14 taken
    // from a page stays 14.
    if (note.minFormatVersion < kMinNoteFormatVersion)
        note.minFormatVersion = kMinNoteFormatVersion;
    header.minFormatVersion = note.minFormatVersion;
    header.hasMinFormatVersion = true;
    header.lastEditedPageIndex = note.lastEditedPageIndex;
    header.rotation = note.storedRotation;
    header.lastEditedPageImageId = note.lastEditedPageImageId;
    header.lastEditedPageTime = note.lastEditedPageTime;
    std::vector<uint8_t> bytes;
    if (!WriteNoteHeader(header, hasAuthor, hasAttachment, &bytes)) return fail();

    // The cover image is the one entry kept uncompressed (and unencrypted).
    bool hasCover = false;
    // A missing cover is no failure; the call returns false only when memory ran out.
    if (!CoverPresent(note, dir, &hasCover)) return fail();
    if (hasCover && !AddEntry(zip, note.coverImageName, false)) return fail();

    backups.Before(dir + "/" + kNoteHeaderFile);
    if (!PassFaultPoint("note.note")) {
        ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN);
        return fail();
    }
    // The size check and the serialising are done by now, so a header that is refused never
    // replaces the one on disk.
    if (!WriteNoteCacheFile(dir + "/" + kNoteHeaderFile, bytes)) return fail();
    note.revision = header.revision;
    note.creationTime = header.creationTime;
    note.modifiedTime = header.modifiedTime;
    note.formatVersion = kNoteFormatVersion;
    if (!AddEntry(zip, kNoteHeaderFile, true)) return fail();
    ORVI_DOC_LOG("=== Complete to Save NoteDoc Header ===");
    return true;
}

// The return value tells whether the question could be answered, and present holds the answer. An
// unset name or a cover that cannot be found gives true with present false, and the save goes on
// without a cover entry.
bool CoverPresent(const NoteDocImpl& note, const std::string& cacheDir, bool* present) {
    *present = false;
    if (note.coverImageName.empty()) return true;
    uint32_t code;
    {
        LastErrorKeeper keep;
        std::string path;
        if (GetCoverImagePath(cacheDir, note.coverImageName, &path)) {
            *present = true;
            return true;
        }
        // Read inside the block, before the keeper puts the earlier error back. The lookup's own
        // error would be lost after it.
        code = static_cast<uint32_t>(Error::GetError());
    }
    if (code == ErrorCodes::E_OUT_OF_MEMORY) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    return true;
}

// Create, Append and Commit run in that order and stop at the first failure, which ends in the
// same file error whichever of them failed. The note serves only to identify the document in the
// log.
bool WriteEndTagFile(const NoteDocImpl& note, const std::string& cacheDir, const uint8_t* bytes,
                     size_t count) {
    const std::string path = cacheDir + "/end_tag.bin";
    ReplacementFile out;
    if (!out.Create(path) || !out.Append(bytes, count) || !out.Commit()) {
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                         "WriteEndTagFile - @%p : Fail to open file(%s). errno = %d",
                         static_cast<const void*>(&note), LogPath(path.c_str()), errno);
    }
    return true;
}

}  // namespace Orvi::Doc
