// Opening a note: the body's set-up, the cache folder it works in, and the load of its files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <new>
#include <set>

#include "NoteDoc/DeferredPages.h"
#include "NoteDoc/NoteCacheFiles.h"
#include "NoteDoc/NoteCacheFolder.h"
#include "NoteDoc/NoteDocImpl.h"
#include "NoteDoc/NoteDocOpenStream.h"
#include "NoteDoc/NoteLoad.h"
#include "NoteDoc/NotePageLoad.h"
#include "_Common/Common.h"
#include "_Common/DocLog.h"
#include "_Common/FaultPoint.h"
#include "_Common/LogText.h"
#include "_Common/NoteNames.h"
#include "_Common/ScratchFiles.h"
#include "_EndTag/EndTag.h"
#include "_EndTag/ReplaceFile.h"
#include "_Zip/Unzip.h"
#include "orvi/ByteReader.h"
#include "orvi/Error.h"
#include "orvi/FileInputStream.h"
#include "orvi/Mutex.h"
#include "orvi/System.h"
#include "orvi/Uuid.h"

namespace Orvi::Doc {

namespace {

// The highest bit of the end tag's flags: the closed archive got a new cover, so a cached copy
// of the cover is stale.
constexpr uint32_t kFlagCoverReplaced = 0x80000000u;
// Cache folders of locked notes are private to their owner.
constexpr mode_t kPrivateFolderMode = 0700;
constexpr mode_t kFolderMode = 0755;

NotePageLoaderFactory& PageLoaderFactory() {
    static NotePageLoaderFactory factory = MakePageDocLoader;
    return factory;
}

// Replacement files that writers killed before they finished left in a note's folders go once,
// when the note is opened, not at each file the note writes.
void SweepNoteFolders(const std::string& dir) {
    for (const char* sub : {"", "/media", "/attach"}) SweepAbandonedReplacements(dir + sub);
}

bool IsFolder(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Creates (or truncates) an empty file.
bool WriteEmptyFile(const std::string& path) {
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    return ::close(fd) == 0;
}

bool MakeFolder(const std::string& path, mode_t mode) {
    if (::mkdir(path.c_str(), mode) == 0) return true;
    return errno == EEXIST && IsFolder(path);
}

bool SetUnits(String* target, const std::u16string& units) {
    return target && target->Set(reinterpret_cast<const unsigned short*>(units.c_str()),
                                 static_cast<int>(units.size()));
}

std::unique_ptr<String> NewText(const NoteString& units) {
    if (!units) return nullptr;
    std::unique_ptr<String> text(new (std::nothrow) String);
    if (!text || !text->Construct() || !SetUnits(text.get(), *units)) throw std::bad_alloc();
    return text;
}

bool StateOf(const std::string& folder, int* state) {
    String path;
    if (!path.Construct(folder.c_str())) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    *state = GetCacheState(&path);
    return true;
}

bool WriteState(const std::string& folder, int state) {
    String path;
    return path.Construct(folder.c_str()) && SetCacheState(&path, state);
}

// The cache root "<appDir>/OrviSDK30", made when missing.
bool MakeCacheRoot(const NoteDocImpl* body, std::string* root) {
    *root = body->CacheRoot();
    if (root->empty()) return ORVI_FAIL(kFail, E_INVALID_ARG);
    if (!MakeFolder(*root, kFolderMode))
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN, "Fail to make the cache root %s. errno = %d",
                         LogPath(root->c_str()), errno);
    return true;
}

// A fresh id for a note whose own id cannot name a folder.
bool NewNoteId(NoteDocImpl* body) {
    Uuid::Generate(body->id.get());
    return !body->id->IsEmpty() || ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
}

// The header's fields into the body (the note's "Load").
bool ApplyHeader(NoteDocImpl* body, const NoteLoadResult& result, bool newIdGenerated) {
    const NoteHeader& h = result.header;
    if (!newIdGenerated) {
        if (IsUuidText(h.id)) {
            if (!SetUnits(body->id.get(), h.id)) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
        } else if (!h.id.empty() || body->id->IsEmpty()) {
            ORVI_DOC_LOG("Load - the stored note id is no UUID; the note gets a new id");
            if (!NewNoteId(body)) return false;
        }
        body->revision = h.revision;
        body->creationTime = h.creationTime;
        body->modifiedTime = h.modifiedTime;
    }
    body->formatVersion = h.formatVersion;
    if (h.hasMinFormatVersion) body->minFormatVersion = h.minFormatVersion;
    body->storedWidth = h.width;
    body->newWidth = result.width;
    body->height = result.height;
    body->orientation = result.orientation;
    body->rotation = result.rotation;
    body->storedRotation = h.rotation;
    body->hasTaggedPage = (h.propertyFlag & kPropertyTaggedPage) != 0;
    body->isAllPageTextOnly = (h.propertyFlag & kPropertyAllTextOnly) != 0;

    body->appName = NewText(h.appName);
    body->appMajorVersion = h.appMajorVersion;
    body->appMinorVersion = h.appMinorVersion;
    body->appPatchName = NewText(h.appPatchName);
    if (h.fieldCheckFlag & kFieldAuthorInfo) {
        auto author = std::make_unique<NoteDoc::AuthorInfo>();
        author->name = NewText(h.author.name).release();
        author->phoneNumber = NewText(h.author.phoneNumber).release();
        author->email = NewText(h.author.email).release();
        body->authorInfo = std::move(author);
        if (h.author.imageId != -1) {
            auto uri = std::make_unique<String>();
            uri->Construct();
            if (body->mediaFileManager->GetFilePathById(h.author.imageId, uri.get())) {
                body->authorImageId = h.author.imageId;
                body->authorInfo->imageUri = uri.release();
            } else {
                // The picture is gone from the media table: the note opens without it.
                ORVI_DOC_LOG("LoadNote_AuthorInfo - Failed to get author image uri");
                body->authorImageId = -1;
            }
        }
    }
    body->geoTagLatitude = h.latitude;
    body->geoTagLongitude = h.longitude;
    if (!h.extraData.empty() &&
        !body->extraData->ApplyBinary(h.extraData.data(), h.extraData.size()))
        return false;
    body->attachedFiles = result.attachments;
    if (h.fieldCheckFlag & kFieldTemplateUri) {
        body->templateUri = NewText(h.templateUri ? h.templateUri : NoteString(u""));
    } else {
        body->templateUri.reset();
    }
    body->lastEditedPageIndex = h.lastEditedPageIndex;
    body->lastEditedPageImageId = h.lastEditedPageImageId;
    body->lastEditedPageTime = h.lastEditedPageTime;
    return true;
}

// Loads the pages of a list through the current loader. Pages whose header does not load stay
// in the note by id (kept pages); template pages that do not load are dropped.
bool LoadPageList(NoteDocImpl* body, const std::string& dir, const std::vector<std::u16string>& ids,
                  const std::vector<std::u16string>& otherIds, bool templatePages) {
    if (ids.empty()) {
        ORVI_DOC_LOG(templatePages ? "LoadTemplatePage - This note has no template page"
                                   : "LoadPage - This note has no page");
        return true;
    }
    NotePageLoaderFactory& factory = PageLoaderFactory();
    std::unique_ptr<PageHeaderLoader> loader =
        factory ? factory(*body, templatePages) : std::unique_ptr<PageHeaderLoader>();
    if (!loader) return ORVI_FAIL(kFail, E_INVALID_STATE, "LoadPage - no page loader");
    if (!loader->ReadsArchive() && !FillDeferredPages(*body)) return false;
    PageLoadOutcome outcome;
    // A page whose id is damaged in the page list is found by its file; template pages are
    // not looked for.
    const bool loaded = LoadPages(dir, ids, *loader, &outcome, templatePages ? nullptr : &otherIds);
    if (templatePages) return loaded;
    for (size_t i = 0; i < outcome.broken.size(); ++i)
        body->keptPages.push_back(
            KeptPage{outcome.broken[i], outcome.brokenAfter[i], outcome.brokenHasFile[i]});
    return loaded;
}

// The file name of a page id ("<id>.page"); false when the id names no plain file.
bool PageFileName(const std::u16string& id, std::string* name) {
    if (!IsPlainFileName(id)) return false;
    String text;
    std::string utf8;
    if (!text.Construct(reinterpret_cast<const unsigned short*>(id.c_str()),
                        static_cast<int>(id.size())) ||
        ToUtf8(&text, utf8) != 0)
        return false;
    *name = utf8 + ".page";
    return true;
}

// Of the page files the open left in the archive, the ones it reads now go into the folder: the
// first page, the template pages and files no list names (the pages of damaged ids are looked
// for among them). When a listed page has neither a file nor an entry left, the whole note is
// put into the folder, as before any page was left in the archive.
bool SettleDeferredPages(NoteDocImpl* body, const std::string& dir, const NoteLoadResult& result) {
    DeferredPages* deferred = body->deferredPages.get();
    if (!deferred) return true;
    std::set<std::string> later;
    bool whole = false;
    for (size_t i = 0; i < result.pageIds.size(); ++i) {
        std::string name;
        if (!PageFileName(result.pageIds[i], &name)) continue;
        if (!deferred->Has(name)) {
            if (!IsFile(dir + "/" + name)) whole = true;
        } else if (i > 0) {
            later.insert(name);
        }
    }
    for (const std::u16string& id : result.templatePageIds) {
        std::string name;
        if (PageFileName(id, &name)) later.erase(name);
    }
    if (whole) return FillDeferredPages(*body);
    std::vector<std::string> now;
    for (const std::string& name : deferred->Names())
        if (!later.count(name)) now.push_back(name);
    for (const std::string& name : now)
        if (!deferred->Fill(*body, name)) return false;
    if (deferred->Empty()) body->deferredPages.reset();
    return true;
}

// The load sequence shared by every open once the cache folder is ready.
bool LoadNote(NoteDocImpl* body, int cacheState, bool newIdGenerated) {
    std::string dir;
    if (!body->GetInternalDirectory(&dir)) return ORVI_FAIL(kFail, E_INVALID_STATE);
    if (!body->isReadOnly) SweepNoteFolders(dir);
    String dirText;
    if (!dirText.Construct(dir.c_str())) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    if (!body->mediaFileManager->Construct(&dirText, body->loadWidth)) return false;
    if (!body->mediaFileManager->Load(body->hasRecoveredData) ||
        !body->mediaFileManager->SetAsideMissingFiles())
        return false;

    NoteLoadOptions options;
    options.skipIdentity = newIdGenerated;
    options.recoverCache = body->hasRecoveredData;
    options.loadWidth = body->loadWidth;
    options.openRotation = body->rotation;
    NoteLoadResult result;
    if (!LoadNoteFiles(dir, options, body->orientation, &result)) return false;
    if (!ApplyHeader(body, result, newIdGenerated)) return false;
    if (!SettleDeferredPages(body, dir, result)) return false;

    if (!LoadPageList(body, dir, result.pageIds, result.templatePageIds, false)) return false;
    {
        LastErrorKeeper keep;
        LoadPageList(body, dir, result.templatePageIds, result.pageIds, true);
    }
    if (body->hasRecoveredData) body->isChanged = true;
    if (!body->isReadOnly && cacheState == 0) WriteState(dir, 2);
    return true;
}

// Removes a folder this open made under a scratch name.
void DropScratchFolder(const std::string& path) {
    LastErrorKeeper keep;
    OrviDeleteDirectory(path.c_str());
}

// The cache folder of an archive open: chosen, reused, copied or filled under the note mutex.
// A folder that did not exist is made whole under a scratch name and renamed into place, so an
// open that is killed half-way leaves nothing a later open would take for the note. A writable
// open holds its folder (CacheFolderLock); when another holder has it, the open works in a
// folder of its own.
bool PrepareFolder(NoteDocImpl* body, const ArchiveOpen& open, const EndTag& tag,
                   std::unique_ptr<NoteArchiveReader>& reader, const char* password,
                   int* cacheStateOut) {
    Unzip& unzip = reader->unzip;
    const char* name = open.name;
    std::string root;
    if (!MakeCacheRoot(body, &root)) return false;
    const std::string writablePath = root + "/" + body->cacheFolderName;

    MutexLock lock(GetNoteMutex());
    SweepAbandonedScratch(root);
    int cacheState = 0;
    if (!StateOf(writablePath, &cacheState)) return false;

    // The cover entry names a file at the root of the folder and nothing else.
    if (!tag.coverImage.IsEmpty()) {
        if (IsCoverEntryName(&tag.coverImage)) {
            if (ToUtf8(&tag.coverImage, body->coverImageName) != 0)
                return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
        } else {
            ORVI_DOC_LOG("%s - the cover image name is refused [%s]", name,
                         LogString(&tag.coverImage));
        }
    }

    CacheFolderFacts facts;
    facts.readOnly = body->isReadOnly;
    facts.discardUnsavedData = open.discardUnsavedData;
    facts.writableExists = IsFolder(writablePath);
    bool ownFolder = false;
    if (!body->isReadOnly && facts.writableExists && !body->folderLock.Take(writablePath)) {
        if (errno != EWOULDBLOCK)
            return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                             "%s - Fail to lock the note directory(%s). errno = %d", name,
                             LogPath(writablePath.c_str()), errno);
        ownFolder = true;
    }
    int64_t storedTime = 0;
    // A folder whose full extraction was cut off has the archive's header but not all of its
    // files: it does not count as holding that version.
    facts.writableMatches = facts.writableExists && !IsFile(writablePath + "/" + kExtractingFile) &&
                            GetModifiedTime(writablePath, &storedTime) &&
                            storedTime == tag.modifiedTime;
    facts.cacheState = cacheState;
    CacheFolderPlan plan = PlanCacheFolder(facts);
    std::string cachePath = writablePath;
    if (body->isReadOnly) {
        ORVI_DOC_LOG("====== Read-Only ======");
        std::string folder = body->cacheFolderName + "@" + HexTime(tag.modifiedTime);
        if (plan.nameWithLastEdited) {
            const int64_t edited = GetLastEditedTime(writablePath);
            if (edited > 0) folder += "@" + HexTime(edited);
        }
        body->cacheFolderName = folder;
        cachePath = root + "/" + folder;
        facts.readOnlyExists = IsFolder(cachePath);
        plan = PlanCacheFolder(facts);
    } else {
        ORVI_DOC_LOG("====== Writable ======");
    }
    const mode_t folderMode = body->locked ? kPrivateFolderMode : kFolderMode;

    // staging: the folder is built there and put at cachePath at the end.
    std::string staging;
    bool extractAll = false;
    if (ownFolder) {
        ORVI_DOC_LOG(
            "%s - the note directory is held by another writer; this note works in its own", name);
        std::string own;
        if (!CreateOwnFolder(writablePath, folderMode, &own))
            return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                             "%s - Fail to make the note directory(%s). errno = %d", name,
                             LogPath(writablePath.c_str()), errno);
        body->cacheFolderName = FileNameOf(own);
        body->ownFolder = true;
        cachePath = own;
        cacheState = 0;
        plan = CacheFolderPlan();
        plan.removeOnFailedExtraction = true;
        if (!body->folderLock.Take(own)) {
            LastErrorKeeper keep;
            RemoveCacheFolder(root, body->cacheFolderName);
            return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                             "%s - Fail to lock the note directory(%s). errno = %d", name,
                             LogPath(own.c_str()), errno);
        }
        extractAll = true;
    } else {
        switch (plan.action) {
            case CacheFolderAction::kReuse:
            case CacheFolderAction::kKeepChanges:
                break;
            case CacheFolderAction::kExtractOver:
                extractAll = true;
                break;
            case CacheFolderAction::kCopyReadOnlyOrNew:
            case CacheFolderAction::kNewFolder:
                if (!CreateScratchFolder(cachePath, folderMode, &staging))
                    return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                                     "%s - Fail to make the note directory(%s). errno = %d", name,
                                     LogPath(cachePath.c_str()), errno);
                if (plan.action == CacheFolderAction::kCopyReadOnlyOrNew &&
                    CopyReadOnlyCache(writablePath, staging, tag.modifiedTime,
                                      open.discardUnsavedData))
                    break;
                extractAll = true;
                break;
            case CacheFolderAction::kCopyWritable:
                if (!CreateScratchFolder(cachePath, folderMode, &staging))
                    return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                                     "%s - Fail to make the note directory(%s). errno = %d", name,
                                     LogPath(cachePath.c_str()), errno);
                if (!CopyNoteDirectory(staging, writablePath, true))
                    return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                                     "%s - Fail to copy the note directory(%s).", name,
                                     LogPath(cachePath.c_str()));
                break;
        }
        body->hasRecoveredData = plan.hasRecoveredData;
    }
    const std::string workPath = staging.empty() ? cachePath : staging;
    // Fails the open; a folder made under a scratch name goes with it.
    auto failed = [&]() {
        if (!staging.empty()) DropScratchFolder(staging);
        return false;
    };
    // A new writable folder is held before it gets its name: the lock moves with it.
    if (!body->isReadOnly && !staging.empty() && !body->folderLock.Take(staging)) {
        ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN, "%s - Fail to lock the note directory(%s)", name,
                  LogPath(cachePath.c_str()));
        return failed();
    }
    if (body->locked && ::chmod(workPath.c_str(), kPrivateFolderMode) != 0) {
        ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN, "%s - Fail to protect the note directory(%s)", name,
                  LogPath(cachePath.c_str()));
        return failed();
    }
    // Scratch files that killed extractions left in a reused folder.
    if (staging.empty())
        for (const char* sub : {"", "/media", "/attach"}) SweepAbandonedScratch(workPath + sub);

    if (!body->coverImageName.empty() && !extractAll && (tag.flags & kFlagCoverReplaced)) {
        const std::string cover = workPath + "/" + body->coverImageName;
        struct stat st;
        if (::lstat(cover.c_str(), &st) == 0 && ::unlink(cover.c_str()) != 0) {
            ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                      "%s - Fail to delete local cover image. errno = %d", name, errno);
            return failed();
        }
    }

    // Every entry written over an existing folder: until the last one is, the folder is marked.
    const std::string marker = workPath + "/" + kExtractingFile;
    const bool marked = extractAll && staging.empty();
    if (marked && !WriteEmptyFile(marker))
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                         "%s - Fail to mark the note directory(%s). errno = %d", name,
                         LogPath(cachePath.c_str()), errno);
    // The archive as it is read now: what this open extracts is recorded against it.
    std::string archivePath;
    ArchiveStamp archiveStamp;
    const bool stamped = open.filePath && ToUtf8(open.filePath, archivePath) == 0 &&
                         StampArchive(archivePath, &archiveStamp);
    std::vector<std::string> written;
    String destination, exempt;
    if (!destination.Construct(workPath.c_str()) ||
        !exempt.Construct(body->coverImageName.c_str())) {
        ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
        return failed();
    }
    // A folder made by this open (under a scratch name, or this holder's own) is read by no one
    // before it is whole: its entries are written under their names directly.
    const bool freshFolder = extractAll && (!staging.empty() || ownFolder);
    // A fresh folder of a note file gets its page files when something needs them (a locked
    // note's with the password the archive was opened with, kept in memory until then), and so
    // does a kept folder that lacks some (its close left them in the archive). A folder written
    // over gets every file at once: a page file of the older version must not stay in it.
    // Page files damaged in the archive are left there; the saves of a note file carry them as
    // they are stored.
    std::vector<std::string> deferred, damaged;
    const bool deferPages = (freshFolder || !extractAll) && !open.stream;
    if (!unzip.Unzip1(&destination, password, extractAll,
                      body->coverImageName.empty() ? nullptr : &exempt,
                      stamped ? &written : nullptr, freshFolder, deferPages ? &deferred : nullptr,
                      open.stream ? nullptr : &damaged)) {
        LastErrorKeeper keep;
        ORVI_DOC_LOG("%s - Fail to extract .kvx file", name);
        if (!staging.empty()) return failed();
        // Only a folder this open made, or one that held nothing of the user's, goes.
        if (extractAll && plan.removeOnFailedExtraction)
            RemoveCacheFolder(root, body->cacheFolderName);
        return false;
    }
    if (marked) ::unlink(marker.c_str());
    {
        LastErrorKeeper keep;
        MakeNoMediaFile(workPath);
    }
    if (!MakeAttachDirectory(workPath, body->isReadOnly)) return failed();
    // The folder's name is derived from the path and may be shared by another path: record
    // whose folder it is, so that the other path gets a folder of its own.
    if (open.filePath && !WriteCacheDirectoryOwner(&destination, open.filePath)) {
        ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN, "%s - Fail to record the note of %s", name,
                  LogPath(cachePath.c_str()));
        return failed();
    }
    if (!PassFaultPoint("folder-made")) {
        ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN);
        return failed();
    }
    if (!staging.empty()) {
        bool placed = false;
        if (!PlaceScratch(staging, cachePath, false, &placed)) {
            ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                      "%s - Fail to make the note directory(%s). errno = %d", name,
                      LogPath(cachePath.c_str()), errno);
            return failed();
        }
        if (!placed && body->isReadOnly) {
            // Another open put the same version in place first: it is whole, and it is used.
            DropScratchFolder(staging);
        } else if (!placed) {
            // Another writer made the note's folder meanwhile: the one made here becomes this
            // note's own.
            std::string own;
            if (!CreateOwnFolder(writablePath, folderMode, &own) ||
                ::rename(staging.c_str(), own.c_str()) != 0) {
                ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                          "%s - Fail to make the note directory(%s). errno = %d", name,
                          LogPath(cachePath.c_str()), errno);
                if (!own.empty()) ::rmdir(own.c_str());
                return failed();
            }
            body->cacheFolderName = FileNameOf(own);
            body->ownFolder = true;
            cacheState = 0;
        }
    }
    if (stamped && (!written.empty() || !deferred.empty()))
        RecordExtractedArchive(*body, root + "/" + body->cacheFolderName, archivePath, archiveStamp,
                               written, &deferred);
    if (!deferred.empty() || !damaged.empty()) {
        body->deferredPages =
            std::make_unique<DeferredPages>(std::move(reader), std::move(deferred), archivePath,
                                            archiveStamp, stamped, password, std::move(damaged));
    }
    *cacheStateOut = cacheState;
    return true;
}

// Closes a file stream when the open is done with it.
class InputStreamCloser {
public:
    explicit InputStreamCloser(FileInputStream* stream) : m_stream(stream) {}
    ~InputStreamCloser() {
        if (m_stream) m_stream->Close();
    }
    InputStreamCloser(const InputStreamCloser&) = delete;
    InputStreamCloser& operator=(const InputStreamCloser&) = delete;

private:
    FileInputStream* m_stream;
};

}  // namespace

NotePageLoaderFactory SetNotePageLoaderFactory(NotePageLoaderFactory factory) {
    NotePageLoaderFactory previous = std::move(PageLoaderFactory());
    PageLoaderFactory() = std::move(factory);
    return previous;
}

bool NormaliseRotation(float rotation, int32_t* out) {
    if (!std::isfinite(rotation) || std::fabs(rotation) >= 2147483520.0f) return false;
    const int32_t degrees = static_cast<int32_t>(rotation) % 360;
    if (degrees % 90 != 0) return false;
    *out = degrees;
    return true;
}

bool OpenArchive(NoteDocImpl* body, const ArchiveOpen& open, EndTag* tag) try {
    const char* name = open.name;
    if (!open.appDirPath || open.appDirPath->IsEmpty())
        return ORVI_FAIL(kFail, E_INVALID_ARG, "%s - appDirPath is NULL.", name);
    if (!tag) return ORVI_FAIL(kFail, E_INVALID_ARG, "%s - endtag is NULL.", name);
    int32_t rotation = 0;
    if (!NormaliseRotation(open.rotation, &rotation))
        return ORVI_FAIL(kFail, E_INVALID_ARG, "%s - rotation(%f) is invalid", name,
                         static_cast<double>(open.rotation));
    if (!body->id || !body->extraData || !body->mediaFileManager || !body->password ||
        !body->filePath)
        return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);

    // The archive is read through a block buffer (its directory is walked in small reads); the
    // reader stays with the note when the open leaves page files in the archive.
    auto reader = std::make_unique<NoteArchiveReader>();
    IInputStream* stream = open.stream;
    if (!stream) {
        if (!open.filePath || open.filePath->IsEmpty())
            return ORVI_FAIL(kFail, E_INVALID_ARG, "__Construct2 - file path is invalid");
        ORVI_DOC_LOG("__Construct2 - filePath[%s]", LogString(open.filePath));
        stream = reader->Open(open.filePath);
        if (!stream) {
            LastErrorKeeper keep;
            ORVI_DOC_LOG("__Construct2 - (stream.Construct(filePath) == false)");
            return false;
        }
    } else {
        reader->buffered.reset(new (std::nothrow) BufferedInputStream(stream));
        if (reader->buffered && reader->buffered->IsReady()) stream = reader->buffered.get();
    }

    body->creatorThreadId = GetCallingThreadId();
    body->newWidth = body->loadWidth = open.width;
    body->rotation = rotation;
    body->isReadOnly = open.mode == NoteDoc::MODE_READ_ONLY;
    std::string password;
    // The open's own copy of the password goes with the open.
    struct Wiper {
        std::string& text;
        ~Wiper() { WipeText(text); }
    } wiper{password};
    if (open.password) {
        if (!body->password->Set(open.password)) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
        if (ToUtf8(open.password, password) != 0) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    }
    const char* pw = password.empty() ? nullptr : password.c_str();
    if (!reader->unzip.Construct(stream, kNoteHeaderFile, pw)) return false;
    body->locked = pw != nullptr;
    body->appDirPath = UnitsOf(open.appDirPath);

    // Only a UUID names a cache folder: any other id from the end tag gives the note a new one.
    bool newIdGenerated = false;
    const std::u16string tagId = UnitsOf(&tag->noteId);
    if (!IsUuidText(tagId)) {
        if (!tagId.empty()) ORVI_DOC_LOG("%s - the end tag's note id is no UUID", name);
        if (!NewNoteId(body)) return false;
        newIdGenerated = true;
    }
    if (open.stream) {
        if (ToUtf8(newIdGenerated ? body->id.get() : &tag->noteId, body->cacheFolderName) != 0)
            return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    } else {
        std::string root;
        if (!MakeCacheRoot(body, &root)) return false;
        String rootText, folder;
        if (!rootText.Construct(root.c_str()) || !folder.Construct())
            return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
        if (!MakeUniqueCacheDirectoryName(&rootText, open.filePath, &folder) ||
            ToUtf8(&folder, body->cacheFolderName) != 0)
            return false;
        if (!body->filePath->Set(open.filePath)) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    }
    if (tag->flags & EndTag::FLAG_FAVORITE) body->isFavorite = true;
    if (tag->flags & EndTag::FLAG_LANDSCAPE) body->orientation = ORIENTATION_LANDSCAPE;

    int cacheState = 0;
    if (!PrepareFolder(body, open, *tag, reader, pw, &cacheState)) return false;
    reader.reset();
    return LoadNote(body, cacheState, newIdGenerated);
} catch (const std::bad_alloc&) {
    return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
}

bool OpenTemporaryFolder(NoteDocImpl* body, const String* appDirPath, const std::string& name,
                         int32_t width, float rotation) try {
    if (!appDirPath || appDirPath->IsEmpty())
        return ORVI_FAIL(kFail, E_INVALID_ARG, "__Construct3 - appDirPath is NULL.");
    int32_t degrees = 0;
    if (!NormaliseRotation(rotation, &degrees))
        return ORVI_FAIL(kFail, E_INVALID_ARG, "__Construct3 - rotation(%f) is invalid",
                         static_cast<double>(rotation));
    if (name.empty() || !IsCacheFolderName(name))
        return ORVI_FAIL(kFail, E_INVALID_ARG, "__Construct3 - file path is invalid");
    if (!body->id || !body->extraData || !body->mediaFileManager)
        return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    body->appDirPath = UnitsOf(appDirPath);
    body->cacheFolderName = name;
    std::string folder;
    if (!body->GetInternalDirectory(&folder)) return ORVI_FAIL(kFail, E_INVALID_ARG);
    ORVI_DOC_LOG("__Construct3 - filePath[%s]", LogPath(folder.c_str()));
    if (!IsFolder(folder))
        return ORVI_FAIL(kFail, E_INVALID_ARG, "__Construct3 - file path [%s] not exist",
                         LogPath(folder.c_str()));

    const std::string tagPath = folder + "/end_tag.bin";
    String tagText;
    if (!tagText.Construct(tagPath.c_str())) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    FileInputStream stream;
    if (!stream.Construct(&tagText)) {
        LastErrorKeeper keep;
        ORVI_DOC_LOG("__Construct3 - (stream.Construct(filePath) == false)");
        return false;
    }
    InputStreamCloser closer(&stream);
    uint8_t sizeBytes[2];
    if (stream.Read(sizeBytes, 2) != 2) return ORVI_FAIL(kFail, E_UNSUPPORTED_TYPE);
    uint16_t size = 0;
    ByteReader sizeReader(sizeBytes, 2);
    sizeReader.u16(size);
    std::vector<uint8_t> tagBytes(size);
    EndTag tag;
    if ((size > 0 && stream.Read(tagBytes.data(), size) != size) ||
        !tag.Parse1(tagBytes.data(), size))
        return ORVI_FAIL(kFail, E_INVALID_STATE, "__Construct3 - Failed to Parse end tag ");

    ORVI_DOC_LOG("__Construct3 - filePath[%s]", LogPath(name.c_str()));
    body->creatorThreadId = GetCallingThreadId();
    body->newWidth = body->loadWidth = width;
    body->rotation = degrees;
    body->isReadOnly = false;
    bool newIdGenerated = false;
    if (!IsUuidText(&tag.noteId)) {
        if (!NewNoteId(body)) return false;
        newIdGenerated = true;
    }
    if (tag.flags & EndTag::FLAG_FAVORITE) body->isFavorite = true;
    if (tag.flags & EndTag::FLAG_LANDSCAPE) body->orientation = ORIENTATION_LANDSCAPE;

    int cacheState = 0;
    {
        MutexLock lock(GetNoteMutex());
        // The folder is the note itself: a second holder cannot work in a copy of its own.
        if (!body->folderLock.Take(folder))
            return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                             "__Construct3 - the note directory is in use or cannot be locked [%s]",
                             LogPath(folder.c_str()));
        if (!StateOf(folder, &cacheState)) return false;
        if (!tag.coverImage.IsEmpty() && IsCoverEntryName(&tag.coverImage) &&
            ToUtf8(&tag.coverImage, body->coverImageName) != 0)
            return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
        {
            LastErrorKeeper keep;
            MakeNoMediaFile(folder);
        }
        if (!MakeAttachDirectory(folder, false)) return false;
    }
    return LoadNote(body, cacheState, newIdGenerated);
} catch (const std::bad_alloc&) {
    return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
}

bool PrepareNewNote(NoteDocImpl* body) {
    std::string root;
    if (!MakeCacheRoot(body, &root)) return false;
    std::string folder;
    if (!body->GetInternalDirectory(&folder)) return ORVI_FAIL(kFail, E_INVALID_ARG);
    MutexLock lock(GetNoteMutex());
    if (!MakeFolder(folder, kFolderMode))
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                         "Construct1 - Fail to make the note directory %s",
                         LogPath(folder.c_str()));
    if (!body->folderLock.Take(folder))
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                         "Construct1 - Fail to lock the note directory %s. errno = %d",
                         LogPath(folder.c_str()), errno);
    {
        LastErrorKeeper keep;
        MakeNoMediaFile(folder);
    }
    SweepNoteFolders(folder);
    const std::string media = folder + "/media";
    if (!MakeFolder(media, kFolderMode))
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                         "Construct1 - Fail to make the multimedia directory %s",
                         LogPath(media.c_str()));
    if (!MakeAttachDirectory(folder, false)) return false;
    String folderText;
    if (!folderText.Construct(folder.c_str())) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    const int screenSide = std::min(System::GetScreenWidth(), System::GetScreenHeight());
    if (!body->mediaFileManager->Construct(&folderText, screenSide)) return false;
    return WriteState(folder, 2) || ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN);
}

}  // namespace Orvi::Doc
