#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "NoteDoc/NoteCacheFolder.h"
#include "NoteDoc/NoteHeader.h"
#include "NoteDoc/NotePageLoad.h"
#include "NoteDoc/RestoredObjects.h"
#include "_MediaFileManager/MediaFileManager.h"
#include "_PageLock/PageLock.h"
#include "orvi/Bundle.h"
#include "orvi/NoteDoc.h"
#include "orvi/String.h"

namespace Orvi {

class AttachedHandle;
class EndTag;
class Unzip;

namespace Doc {
class DeferredPages;
}

// A page of the note: the page itself (null while pages come from a loader without page
// objects) and its id.
struct NotePageEntry {
    PageDoc* page = nullptr;
    std::u16string id;
};

// A page whose header could not be loaded. The note keeps its id, after the loaded page that
// preceded it (empty: at the start), so that the page-id list written later still names it and
// its file stays part of the note.
struct KeptPage {
    std::u16string id;
    std::u16string after;
    bool hasFile = true;  // false: the archive held no file of it; the list alone keeps its place
};

// The body of a NoteDoc.
class NoteDocImpl {
public:
    explicit NoteDocImpl(NoteDoc* handle);
    ~NoteDocImpl();
    NoteDocImpl(const NoteDocImpl&) = delete;
    NoteDocImpl& operator=(const NoteDocImpl&) = delete;

    // The body of a handle (null when it has none).
    static NoteDocImpl* Of(const NoteDoc& note) { return note.m_impl.get(); }

    // appDirPath + "/OrviSDK30/" + cacheFolderName; false when appDirPath is empty.
    bool GetInternalDirectory(String* out) const;
    bool GetInternalDirectory(std::string* out) const;
    // appDirPath + "/OrviSDK30".
    std::string CacheRoot() const;
    // The application folder as SDK text; false when there is no memory for it.
    bool AppDirText(String* text) const;

    // Logs and reports a call from a thread other than the creator's (E_INVALID_STATE).
    void CheckThread(int line) const;

    // The ids of the page-id list as the note would write it now: the loaded pages in order with
    // the kept pages at their places.
    std::vector<Doc::NoteString> PageIdList() const;
    bool SavePageIdInfo();

    // Drops every page and template page (closing them) and the kept page ids.
    void ClosePages();

    NoteDoc* owner;
    std::u16string appDirPath;
    std::unique_ptr<String> password;
    std::string cacheFolderName;
    std::unique_ptr<String> filePath;
    std::unique_ptr<String> templateUri;
    std::unique_ptr<String> coverImagePath;
    std::string coverImageName;  // empty: no cover
    bool hasTaggedPage = false;
    bool isFavorite = false;
    bool isAllPageTextOnly = false;
    std::unique_ptr<String> id;
    std::unique_ptr<NoteDoc::AuthorInfo> authorInfo;
    int32_t authorImageId = -1;
    double geoTagLatitude = Doc::kUnsetGeoTag;
    double geoTagLongitude = Doc::kUnsetGeoTag;
    std::unique_ptr<String> appName;
    int32_t appMajorVersion = -1;
    int32_t appMinorVersion = -1;
    std::unique_ptr<String> appPatchName;
    std::unique_ptr<Bundle> extraData;
    std::vector<NotePageEntry> pages;
    std::vector<KeptPage> keptPages;
    std::vector<NotePageEntry> templatePages;
    uint32_t revision = 0;
    int64_t creationTime = 0;
    int64_t modifiedTime = 0;
    std::unique_ptr<MediaFileManager> mediaFileManager;
    bool isChanged = false;
    bool hasRecoveredData = false;
    // Set while a note save writes its pages: the save writes the page-id lists and the media
    // table once afterwards, instead of each page's save writing them again.
    bool savingPages = false;
    bool isReadOnly = false;
    Doc::AttachTable attachedFiles;
    // The paths GetAttachedFile hands out, by attachment key (owned here).
    std::map<std::string, std::unique_ptr<String>> attachedPaths;
    int32_t storedWidth = 0;
    int32_t newWidth = 0;
    int32_t loadWidth = 0;
    float height = 0.0f;
    int32_t orientation = 0;
    int32_t rotation = 0;
    int32_t storedRotation = 0;
    int32_t lastEditedPageIndex = 0;
    int32_t lastEditedPageImageId = -1;
    int64_t lastEditedPageTime = 0;
    uint32_t creatorThreadId = 0;
    uint32_t formatVersion = Doc::kNoteFormatVersion;
    uint32_t minFormatVersion = Doc::kNoteFormatVersion;
    // Opened on a locked archive: the cache folder is private to its owner and removed at close
    // unless it holds unsaved changes.
    bool locked = false;
    // A writable note holds its cache folder for as long as it is open.
    Doc::CacheFolderLock folderLock;
    // The folder is this note's own ("<folder>.own-<pid>-XXXXXX"), made because another holder
    // writes through the note's folder: it is removed at close unless it holds unsaved changes.
    bool ownFolder = false;
    // The objects the last RestoreObjectList brought back, held for the caller.
    Doc::RestoredObjects restoredObjects;
    // Page files the open left in the archive until something needs them (null: none).
    std::unique_ptr<Doc::DeferredPages> deferredPages;
};

namespace Doc {

// Makes the loader of an open note's pages. The note document's own loader creates page
// objects; tests may put another in place. Returns the previous factory.
using NotePageLoaderFactory =
    std::function<std::unique_ptr<PageHeaderLoader>(NoteDocImpl& note, bool templatePages)>;
NotePageLoaderFactory SetNotePageLoaderFactory(NotePageLoaderFactory factory);

// A rotation truncated to whole degrees and reduced to -359..359; false when it is no multiple
// of 90 (or no finite number).
bool NormaliseRotation(float rotation, int32_t* out);

// The open of an archive (stream or file) once the body exists: set-up, cache folder, load.
struct ArchiveOpen {
    const String* appDirPath = nullptr;
    IInputStream* stream = nullptr;  // null: open filePath
    const String* filePath = nullptr;
    const String* password = nullptr;
    int32_t width = 0;
    float rotation = 0.0f;
    bool discardUnsavedData = false;
    NoteDoc::Mode mode = NoteDoc::MODE_WRITABLE;
    const char* name = "__Construct";
};
bool OpenArchive(NoteDocImpl* body, const ArchiveOpen& open, EndTag* tag);
// Reopens the temporary note folder "temp@@<name>" in place.
bool OpenTemporaryFolder(NoteDocImpl* body, const String* appDirPath, const std::string& name,
                         int32_t width, float rotation);
// Creates the cache folder of a new note and its sub-folders.
bool PrepareNewNote(NoteDocImpl* body);

// The page-saved callback of the attach record: when the page had changes, marks the note; then,
// unless a note save is writing its pages (it returns true: the save writes the index files
// itself), rewrites the page-id list (putting the previous one back when that fails) and marks the
// cache folder changed.
bool OnPageSavedLocally(NoteDocImpl* note, bool pageWasChanged);

// The identity of an archive file when an open read it.
struct ArchiveStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec mtime {};
    struct timespec ctime {};
};
bool StampArchive(const std::string& path, ArchiveStamp* out);
// Drops (wiped) the records of the archives written or read with the note's password: a locked
// note's password is kept no longer than the note.
void ForgetPassword(const NoteDocImpl& body);
// Records that the files written (names relative to cacheDir) hold the bytes of the archive at
// archivePath, as it was when stamped: the note's first save copies those entries from the
// archive instead of packing them again, for as long as neither the archive nor the file changes.
// stored (when given) names page files the open left in the archive: a save over it copies their
// entries as they are stored while the note still has them only there.
void RecordExtractedArchive(const NoteDocImpl& body, const std::string& cacheDir,
                            const std::string& archivePath, const ArchiveStamp& opened,
                            const std::vector<std::string>& written,
                            const std::vector<std::string>* stored = nullptr);

// The loader of page objects that the note document uses unless another is set.
std::unique_ptr<PageHeaderLoader> MakePageDocLoader(NoteDocImpl& note, bool templatePages);

// The note's part of the attach record it hands each page.
bool FillAttachRecord(NoteDocImpl& note, AttachedHandle* record);

// Deletes from the cache folder what was saved after the note's last save: the files and
// thumbnails of pages saved since, then the page-id list and the media table when any was
// deleted or the note is changed.
bool RecoverCache(NoteDocImpl& note);

}  // namespace Doc

}  // namespace Orvi
