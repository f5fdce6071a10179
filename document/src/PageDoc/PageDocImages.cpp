// The page's pictures: the thumbnail (kept as a PNG file, in the note's media store once the page
// is attached), the background (an image file or an in-memory bitmap, with its mode and colour,
// undoable while attached) and the last edited page image. Bitmaps are decoded on demand and
// counted per picture; one handed out stays valid until its Release, also when the picture is
// replaced meanwhile.
#include <new>

#include "PageDoc/PageCommands.h"
#include "PageDoc/PageDocCommon.h"
#include "_Common/Common.h"
#include "_Common/LogText.h"
#include "_HistoryManager/HistoryManager.h"
#include "_MediaFileManager/MediaFileManager.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/File.h"
#include "orvi/Handle.h"
#include "orvi/Image.h"
#include "orvi/Mutex.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"
#include "orvi/System.h"
#include "orvi/Uuid.h"

namespace Orvi {

namespace {

// A null result stands for "no media store": a detached page gets it, and so does a note that has
// none. Callers branch on it or hand it on as it is.
MediaFileManager* StoreOf(const PageDocImpl& M) {
    return M.attachedHandle ? M.attachedHandle->mediaFileManager : nullptr;
}

// Holds the background mutex for a scope.
class BackgroundLock {
public:
    // A page body without a mutex is accepted, and the scope then runs unlocked. The mutex is
    // borrowed from the body, so the body has to outlive this object.
    explicit BackgroundLock(const PageDocImpl& M) : m_mutex(M.bgImageMutex.get()) {
        if (m_mutex) m_mutex->Lock();
    }
    ~BackgroundLock() {
        if (m_mutex) m_mutex->Unlock();
    }
    // A copy would unlock the same mutex a second time when it is destroyed.
    BackgroundLock(const BackgroundLock&) = delete;
    BackgroundLock& operator=(const BackgroundLock&) = delete;

private:
    Mutex* m_mutex;
};

// A new file path in the SDK cache directory: "<dir>/<uuid>.png".
std::unique_ptr<String> NewThumbnailPath() {
    // This builds only the name. No file exists under it until SaveBitmap writes one, so the
    // failure paths here have nothing to delete.
    std::unique_ptr<String> id(new (std::nothrow) String());
    std::unique_ptr<String> path(new (std::nothrow) String());
    if (!id || !path) {
        ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
        return nullptr;
    }
    if (!id->Construct() || !path->Construct(System::GetSDKCacheDirectoryPath())) return nullptr;
    Uuid::Generate(id.get());
    if (!path->Append("/") || !path->Append(id.get()) || !path->Append(".png")) return nullptr;
    return path;
}

// The background as a type-3 command keeps it (a clone of a volatile bitmap, or the path).
struct BackgroundSnapshot {
    PageBackgroundData data;
    std::unique_ptr<String> path;
    // Owned here, while data.bitmap merely points to it. The unique_ptr member rules out copies
    // and the declared destructor suppresses implicit moves, so a clone is destroyed exactly once.
    Bitmap* clone = nullptr;
    ~BackgroundSnapshot() {
        if (clone) BitmapFactory::DestroyBitmap(clone);
    }
};

// Must run before the change, since the setters replace the page's path and bitmap. A page with no
// background also succeeds, with path and bitmap both null. On failure out may be half filled, and
// its destructor frees whatever it already holds.
bool TakeSnapshot(const PageDocImpl& M, BackgroundSnapshot* out) {
    if (M.volatileBackground) {
        if (M.bgImage) {
            // The pixels are cloned because a volatile bitmap has no file to decode it from again.
            // For a background from a file, the path text is enough.
            out->clone = BitmapFactory::CreateClone(M.bgImage);
            if (!out->clone) return false;
        }
        out->data.bitmap = out->clone;
    } else if (M.bgImageUri) {
        out->path = Doc::CopyText(M.bgImageUri.get());
        if (!out->path) return false;
        out->data.path = out->path.get();
    }
    // Base width and rotation belong to the snapshot: GetBackgroundRatio and DecodeBackground
    // compute from them, so putting back the picture alone would give it the wrong scale or turn.
    out->data.base = M.bgWidth;
    out->data.rotation = M.bgRotation;
    out->data.volatileImage = M.volatileBackground;
    return true;
}

// The same for the background after a change: it refers to the page's own path and bitmap, which
// the history copies.
PageBackgroundData CurrentBackground(const PageDocImpl& M) {
    PageBackgroundData data;
    // Only one source is filled in. A decoded bitmap of a file background is just a cache, so it
    // is left out and the path stands for it.
    data.path = M.volatileBackground ? nullptr : M.bgImageUri.get();
    data.bitmap = M.volatileBackground ? M.bgImage : nullptr;
    data.base = M.bgWidth;
    data.rotation = M.bgRotation;
    data.volatileImage = M.volatileBackground;
    return data;
}

// Records a background change: a type-3 command with the two states.
bool RecordBackground(PageDocImpl& M, HistoryManager* history, const PageBackgroundData& before) {
    // Both states are passed by address, and this one lives on the stack. AddCommand therefore has
    // to take over what it needs before it returns; the pointers are invalid after that.
    const PageBackgroundData after = CurrentBackground(M);
    HistoryCommand command =
        M.NewCommand(COMMAND_PAGE_BACKGROUND_IMAGE, &Doc::ApplyBackgroundImage);
    command.undoData.w[0].SetPtr(&before);
    command.redoData.w[0].SetPtr(&after);
    return history->AddCommand(&command);
}

// Puts back the background a refused change replaced.
void RestoreBackground(PageDocImpl& M, const PageBackgroundData& before) {
    // The setters below can set errors of their own, while the caller should learn why the change
    // was refused. The keeper therefore spans the whole restore.
    LastErrorKeeper keep;
    // The setters below may touch this flag. It is read first and written back last, so the
    // restore itself does not count as a change.
    const bool changed = M.bgImageChanged;
    if (before.volatileImage) {
        M.SetVolatileBackgroundImage(StoreOf(M), before.bitmap, before.base, before.rotation);
    } else {
        M.SetImage(StoreOf(M), before.path, before.base, before.rotation);
    }
    M.bgImageChanged = changed;
}

// Decodes the background file, turned by the difference between the note's rotation and the
// rotation the image was set at (only on an attached page).
Bitmap* DecodeBackground(const PageDocImpl& M, const char* operation) {
    // The caller owns the bitmap returned: GetBackgroundImage stores it in the page,
    // GetCloneBackgroundImage gives it away. The path must be present, which both check first.
    Bitmap* bitmap = BitmapFactory::CreateBitmap(M.bgImageUri.get());
    if (!bitmap) {
        ORVI_DOC_LOG("%s - Failed to CreateBitmap(%s)", operation,
                     Doc::LogString(M.bgImageUri.get()));
        return nullptr;
    }
    if (!M.attachedHandle) return bitmap;
    // For an image set at 90 in a note now at 270 the turn is 180. The remainder keeps its sign:
    // set at 270 with the note at 0, CreateRotatedBitmap receives -270. A difference of 360 counts
    // as no turn.
    const int turn = M.attachedHandle->rotation - M.bgRotation;
    if (turn % 360 == 0) return bitmap;
    Bitmap* turned = BitmapFactory::CreateRotatedBitmap(bitmap, turn % 360);
    // When the rotation fails, the picture is still returned, unturned, rather than none at all.
    // The first bitmap is destroyed only once the turned one exists.
    if (!turned) return bitmap;
    BitmapFactory::DestroyBitmap(bitmap);
    return turned;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Thumbnail

bool PageDoc::SetThumbnail(const Bitmap* bitmap) {
    PAGE_ENTRY("SetThumbnail");
    ORVI_BODY_OR(false, Doc::kFail);
    PAGE_CHECK_THREAD();
    PageDocImpl& M = *m_impl;
    // The comparison needs a decoded thumbnail. If only the file is present, an identical picture
    // is written and bound again, because decoding just to compare is not attempted.
    if (bitmap && M.thumbnail && Bitmap::IsSame(M.thumbnail, bitmap)) {
        ORVI_DOC_LOG("SetThumbnail - Thumbnail is same");
        return true;
    }
    if (!bitmap && !M.thumbnailUri) {
        ORVI_DOC_LOG("SetThumbnail - Thumbnail is already null");
        return true;
    }
    M.changed = true;
    MediaFileManager* store = StoreOf(M);

    // The new picture is written and bound first; a failure leaves the old one in place.
    std::unique_ptr<String> newUri;
    int32_t newId = -1;
    bool newIsTemporary = false;
    if (bitmap) {
        std::unique_ptr<String> path = NewThumbnailPath();
        if (!path) return false;
        // From here on a file exists in the cache directory, so each later failure has to delete
        // it.
        if (!BitmapFactory::SaveBitmap(bitmap, path.get(), 100)) {
            ORVI_DOC_LOG("SetThumbnail - SaveBitmap - failed");
            return false;
        }
        if (store) {
            newUri.reset(new (std::nothrow) String());
            if (!newUri) {
                Doc::OrviDeleteFile(path.get());
                // The file is deleted before the error is set, so the deletion cannot replace the
                // error. The branches below report an error that is already set and use a keeper
                // instead.
                return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
            }
            if (!newUri->Construct()) {
                ORVI_DOC_LOG("SetThumbnail - M->thumbnailUri Construct() failed");
                LastErrorKeeper keep;
                Doc::OrviDeleteFile(path.get());
                return false;
            }
            newId = store->Bind(path.get());
            if (newId == -1) {
                ORVI_DOC_LOG("SetThumbnail - mediaFileManager->Bind() failed");
                LastErrorKeeper keep;
                Doc::OrviDeleteFile(path.get());
                return false;
            }
            if (!store->GetFilePathById(newId, newUri.get())) {
                ORVI_DOC_LOG("SetThumbnail - GetTempFilepathById(%d,thumbanilUri) failed", newId);
                LastErrorKeeper keep;
                // Undoes the Bind above; otherwise the store would go on holding an entry that no
                // page refers to.
                store->Release(newId);
                Doc::OrviDeleteFile(path.get());
                return false;
            }
            // The page now refers to the store's path, so the cache file has served its purpose.
            Doc::OrviDeleteFile(path.get());
        } else {
            // Without a store the cache file itself is the thumbnail and the page owns it. The
            // flag tells the next replacement to delete it.
            newUri = std::move(path);
            newIsTemporary = true;
        }
    }

    // Now the old picture goes: a caller's decoded bitmap is kept until its Release.
    M.RetireThumbnail();
    // This needs the old path, so it comes before thumbnailUri is overwritten. The old picture is
    // either a cache file to delete or an entry to release in the store. A failed Release is only
    // logged, since the new picture is already complete.
    if (M.thumbnailIsTemporary) Doc::OrviDeleteFile(M.thumbnailUri.get());
    if (M.thumbnailMediaId != -1 && store && !store->Release(M.thumbnailMediaId)) {
        ORVI_DOC_LOG("SetThumbnail - mediaFileManager->Release(%d) failed", M.thumbnailMediaId);
    }
    // Path, id and flag change together, as they describe one picture. For a null bitmap they
    // become null, -1 and false, which is the state of a page without thumbnail.
    M.thumbnailUri = std::move(newUri);
    M.thumbnailMediaId = newId;
    M.thumbnailIsTemporary = newIsTemporary;
    return true;
}

// Decodes at the first call and keeps the bitmap for later ones. Each non-null result raises the
// count and needs one ReleaseThumbnail; a null result counts nothing and must not be released.
const Bitmap* PageDoc::GetThumbnail() const {
    PAGE_ENTRY("GetThumbnail");
    ORVI_BODY_OR(nullptr, Doc::kFail);
    PAGE_CHECK_THREAD();
    PageDocImpl& M = *m_impl;
    if (!M.thumbnail) {
        if (!M.thumbnailUri) return nullptr;
        M.thumbnail = BitmapFactory::CreateBitmap(M.thumbnailUri.get());
        if (!M.thumbnail) {
            ORVI_DOC_LOG("GetThumbnail - Failed to CreateBitmap(%s)",
                         Doc::LogString(M.thumbnailUri.get()));
            return nullptr;
        }
    }
    ++M.thumbnailRefCount;
    return M.thumbnail;
}

// A page without body is ignored here without setting an error, unlike in the getter.
void PageDoc::ReleaseThumbnail() {
    PAGE_ENTRY("ReleaseThumbnail");
    if (!m_impl) return;
    PAGE_CHECK_THREAD();
    PageDocImpl& M = *m_impl;
    // The retired list goes along because SetThumbnail may have replaced the picture since the
    // caller got it.
    PageDocImpl::ReleaseCounted(&M.thumbnail, &M.thumbnailRefCount, &M.retiredThumbnails, false);
}

// The string belongs to the page and is destroyed when SetThumbnail replaces or clears the
// picture, so a caller that needs it longer must copy it. Null means there is no thumbnail.
const String* PageDoc::GetThumbnailPath() const {
    PAGE_ENTRY("GetThumbnailPath");
    ORVI_BODY_OR(nullptr, Doc::kFail);
    PAGE_CHECK_THREAD();
    return m_impl->thumbnailUri.get();
}

// ---------------------------------------------------------------------------------------------
// Background

bool PageDoc::SetBackgroundImage(const String* path) {
    PAGE_ENTRY("SetBackgroundImage");
    ORVI_BODY_OR(false, Doc::kFail);
    PAGE_CHECK_THREAD();
    PageDocImpl& M = *m_impl;
    // Declared before the snapshot, hence destroyed after it: replacing, recording, restoring and
    // freeing the clone all happen under the one lock.
    BackgroundLock lock(M);
    if (path) {
        if (path->GetLength() <= 0) {
            return ORVI_FAIL(Doc::kFail, E_INVALID_ARG,
                             "SetBackgroundImage - sourceUri->GetLength()");
        }
        // Zero is the success value here. The checks run from cheap to costly, and all of them
        // precede any change, so a rejected path leaves the background as it was.
        if (File::IsAccessible(path, 0) != 0) {
            return ORVI_FAIL(Doc::kFail, E_INVALID_ARG,
                             "SetBackgroundImage - the path[%s] is invalid.", Doc::LogString(path));
        }
        if (!Image::IsSupportedImage(path)) {
            ORVI_DOC_LOG("SetBackgroundImage - Image::IsSupportedImage()");
            return false;
        }
    } else if (!M.bgImageUri && !M.bgImage) {
        // Clearing a background that is already empty succeeds without adding an undo step.
        return true;
    }
    HistoryManager* history = M.History();
    // With no history there is nothing to undo, so no snapshot is taken. The -1 takes the place of
    // the note's rotation.
    if (!history) return M.SetImage(nullptr, path, M.width, -1);

    BackgroundSnapshot before;
    if (!TakeSnapshot(M, &before)) return false;
    // The page width and the note's rotation are stored with the image as reference values for the
    // later ratio and turn. Reading attachedHandle unchecked relies on a history existing only
    // while the page is attached.
    if (!M.SetImage(StoreOf(M), path, M.width, M.attachedHandle->rotation)) return false;
    if (RecordBackground(M, history, before.data)) return true;
    // Without this the page would show a background that no undo step leads back from. The
    // snapshot still owns its data at this point and is freed on return.
    RestoreBackground(M, before.data);
    return false;
}

bool PageDoc::SetVolatileBackgroundImage(const Bitmap* bitmap) {
    PAGE_ENTRY("SetVolatileBackgroundImage");
    ORVI_BODY_OR(false, Doc::kFail);
    PAGE_CHECK_THREAD();
    PageDocImpl& M = *m_impl;
    BackgroundLock lock(M);
    HistoryManager* history = M.History();
    // A null bitmap is passed on like any other. There is no shortcut for an already empty
    // background, so on a page with a history that call is recorded too.
    if (!history) return M.SetVolatileBackgroundImage(nullptr, bitmap, M.width, -1);

    BackgroundSnapshot before;
    // If the page holds a volatile bitmap now, this clones it, which costs a full copy of the
    // pixels; a clone that fails stops the change before anything is replaced.
    if (!TakeSnapshot(M, &before)) return false;
    if (!M.SetVolatileBackgroundImage(StoreOf(M), bitmap, M.width, M.attachedHandle->rotation)) {
        return false;
    }
    if (RecordBackground(M, history, before.data)) return true;
    RestoreBackground(M, before.data);
    return false;
}

const Bitmap* PageDoc::GetBackgroundImage() const {
    PAGE_ENTRY("GetBackgroundImage");
    ORVI_BODY_OR(nullptr, Doc::kFail);
    PAGE_CHECK_THREAD();
    PageDocImpl& M = *m_impl;
    BackgroundLock lock(M);
    // A volatile bitmap is found here directly. Only a background from a file reaches the
    // decoding, and the turn is worked out at that moment, not on later calls that find the
    // bitmap.
    if (!M.bgImage) {
        if (!M.bgImageUri) return nullptr;
        M.bgImage = DecodeBackground(M, "GetBackgroundImage");
        if (!M.bgImage) return nullptr;
    }
    // Counted under the lock, so the count and the bitmap it belongs to stay in step with a
    // concurrent replacement. Every non-null result needs one ReleaseBackgroundImage.
    ++M.bgImageRefCount;
    return M.bgImage;
}

// The result belongs to the caller and is not counted, so ReleaseBackgroundImage must not be
// called for it. When nothing is decoded yet, the fresh bitmap is given away directly and the page
// caches nothing.
Bitmap* PageDoc::GetCloneBackgroundImage() const {
    PAGE_ENTRY("GetCloneBackgroundImage");
    ORVI_BODY_OR(nullptr, Doc::kFail);
    PAGE_CHECK_THREAD();
    const PageDocImpl& M = *m_impl;
    BackgroundLock lock(M);
    if (M.bgImage) return BitmapFactory::CreateClone(M.bgImage);
    if (!M.bgImageUri) return nullptr;
    return DecodeBackground(M, "GetCloneBackgroundImage");
}

void PageDoc::ReleaseBackgroundImage() {
    PAGE_ENTRY("ReleaseBackgroundImage");
    if (!m_impl) return;
    PAGE_CHECK_THREAD();
    PageDocImpl& M = *m_impl;
    BackgroundLock lock(M);
    // A volatile bitmap is the page's only copy: it lives until it is replaced.
    PageDocImpl::ReleaseCounted(&M.bgImage, &M.bgImageRefCount, &M.retiredBackgrounds,
                                M.volatileBackground);
}

// Points into the page and is valid until the background is next replaced. Null means no image
// file is set.
const String* PageDoc::GetBackgroundImagePath() const {
    PAGE_ENTRY("GetBackgroundImagePath");
    ORVI_BODY_OR(nullptr, Doc::kFail);
    return m_impl->bgImageUri.get();
}

// The scale from the page width at which the image was set to the present one: set at 1080 with
// the page now 1620 wide, the result is 1.5. A stored width of 0 gives 1.0, which also avoids the
// division by zero.
float PageDoc::GetBackgroundRatio() const {
    PAGE_ENTRY("GetBackgroundRatio");
    ORVI_BODY_OR(1.0f, Doc::kFail);
    if (m_impl->bgWidth == 0) return 1.0f;
    return static_cast<float>(static_cast<double>(m_impl->width) / m_impl->bgWidth);
}

bool PageDoc::IsBackgroundImageChanged() const {
    PAGE_ENTRY("IsBackgroundImageChanged");
    ORVI_BODY_OR(false, Doc::kFail);
    return m_impl->bgImageChanged;
}

void PageDoc::ClearChangedFlagOfBackgroundImage() {
    PAGE_ENTRY("ClearChangedFlagOfBackgroundImage");
    if (m_impl) m_impl->bgImageChanged = false;
}

bool PageDoc::SetBackgroundImageMode(BackgroundImageMode mode) {
    PAGE_ENTRY("SetBackgroundImageMode");
    ORVI_BODY_OR(false, Doc::kFail);
    PAGE_CHECK_THREAD();
    PageDocImpl& M = *m_impl;
    // The range test takes CENTER and TILE as the lowest and highest mode, so a new mode has to
    // lie between them or this test must change.
    if (mode < BACKGROUND_IMAGE_MODE_CENTER || mode > BACKGROUND_IMAGE_MODE_TILE) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "SetBackgroundImageMode - invalid mode - %d",
                         static_cast<int>(mode));
    }
    const int32_t old = M.bgImageMode;
    // Returning here keeps a repeated call from adding an undo step that would do nothing.
    if (mode == old) return true;
    M.SetBackgroundImageMode(mode);
    HistoryManager* history = M.History();
    if (!history) return true;
    HistoryCommand command = M.NewCommand(COMMAND_PAGE_BACKGROUND_MODE, &Doc::ApplyBackgroundMode);
    // Going from CENTER to TILE, the undo side holds CENTER and the redo side TILE.
    command.undoData.w[0].SetInt(old);
    command.redoData.w[0].SetInt(mode);
    if (history->AddCommand(&command)) return true;
    // Refused: the page keeps the mode it had, as the history does.
    ORVI_DOC_LOG("SetBackgroundImageMode - historyManager->AddCommand()");
    M.bgImageMode = old;
    return false;
}

PageDoc::BackgroundImageMode PageDoc::GetBackgroundImageMode() {
    PAGE_ENTRY("GetBackgroundImageMode");
    ORVI_BODY_OR(BACKGROUND_IMAGE_MODE_CENTER, Doc::kFail);
    return static_cast<BackgroundImageMode>(m_impl->bgImageMode);
}

bool PageDoc::SetBackgroundColor(unsigned long color) {
    PAGE_ENTRY("SetBackgroundColor");
    ORVI_BODY_OR(false, Doc::kFail);
    PAGE_CHECK_THREAD();
    PageDocImpl& M = *m_impl;
    // unsigned long has 64 bits on some platforms, so the value is first cut to its low 32 bits
    // and then stored as signed: 0xFFFFFFFF becomes -1. Comparing after the conversion makes equal
    // colours match whatever the width of the argument.
    const auto value = static_cast<int32_t>(static_cast<uint32_t>(color));
    const int32_t old = M.bgColor;
    if (value == old) return true;
    M.SetBackgroundColor(value);
    HistoryManager* history = M.History();
    if (!history) return true;
    HistoryCommand command =
        M.NewCommand(COMMAND_PAGE_BACKGROUND_COLOR, &Doc::ApplyBackgroundColor);
    command.undoData.w[0].SetInt(old);
    command.redoData.w[0].SetInt(value);
    if (history->AddCommand(&command)) return true;
    ORVI_DOC_LOG("SetBackgroundColor - historyManager->AddCommand()");
    // As with the mode, the refused value must not stay: the next recorded change would otherwise
    // take it as its undo state.
    M.bgColor = old;
    return false;
}

int PageDoc::GetBackgroundColor() const {
    PAGE_ENTRY("GetBackgroundColor");
    ORVI_BODY_OR(0, Doc::kFail);
    return m_impl->bgColor;
}

// ---------------------------------------------------------------------------------------------
// Last edited page image

bool PageDoc::SetLastEditedPageImage(const String* path) {
    PAGE_ENTRY("SetLastEditedPageImage");
    ORVI_BODY_OR(false, Doc::kFail);
    PageDocImpl& M = *m_impl;
    // Null and empty text both clear the path but differ in the time: null stamps the current
    // time, empty text sets it to 0. No undo step is recorded in either case.
    if (!path) {
        ORVI_DOC_LOG("SetLastEditedPageImage - sourceUri is NULL");
        M.lastEditedImageUri.reset();
        M.lastEditedImageTime = Doc::GetCurrentTimeMicroseconds();
        return true;
    }
    if (path->GetLength() <= 0) {
        M.lastEditedImageUri.reset();
        M.lastEditedImageTime = 0;
        return true;
    }
    // The copy is made before the old path goes. A failed copy leaves path and time as they were,
    // and a caller may pass the very string that GetLastEditedPageImagePath returned.
    std::unique_ptr<String> copy = Doc::CopyText(path);
    if (!copy) return false;
    M.lastEditedImageUri = std::move(copy);
    M.lastEditedImageTime = Doc::GetCurrentTimeMicroseconds();
    ORVI_DOC_LOG("SetLastEditedPageImage - lastEditedImageTime [%llu]",
                 static_cast<unsigned long long>(M.lastEditedImageTime));
    return true;
}

const String* PageDoc::GetLastEditedPageImagePath() const {
    PAGE_ENTRY("GetLastEditedPageImagePath");
    ORVI_BODY_OR(nullptr, Doc::kFail);
    PAGE_CHECK_THREAD();
    const String* uri = m_impl->lastEditedImageUri.get();
    if (!uri) {
        // Null and empty are only logged; the caller receives the pointer unchanged and has to
        // tell the two apart.
        ORVI_DOC_LOG("GetLastEditedPageImagePath - lastEditedImageUri is NULL");
    } else if (uri->GetLength() == 0) {
        ORVI_DOC_LOG("GetLastEditedPageImagePath - lastEditedImageUri GetLength is 0");
    }
    return uri;
}

// Decoded on first use and counted like the thumbnail: every non-null result is paid back with one
// ReleaseLastEditedPageImage.
const Bitmap* PageDoc::GetLastEditedPageImage() const {
    PAGE_ENTRY("GetLastEditedPageImage");
    ORVI_BODY_OR(nullptr, Doc::kFail);
    PAGE_CHECK_THREAD();
    PageDocImpl& M = *m_impl;
    if (!M.lastEditedImage) {
        if (!M.lastEditedImageUri) return nullptr;
        M.lastEditedImage = BitmapFactory::CreateBitmap(M.lastEditedImageUri.get());
        if (!M.lastEditedImage) {
            ORVI_DOC_LOG("GetLastEditedPageImage - Failed to CreateBitmap(%s)",
                         Doc::LogString(M.lastEditedImageUri.get()));
            return nullptr;
        }
    }
    ++M.lastEditedImageRefCount;
    return M.lastEditedImage;
}

bool PageDoc::ReleaseLastEditedPageImage() {
    PAGE_ENTRY("ReleaseLastEditedPageImage");
    ORVI_BODY_OR(false, Doc::kFail);
    PAGE_CHECK_THREAD();
    PageDocImpl& M = *m_impl;
    // Unlike the other two releases, this one reports a call without a matching get. The two log
    // lines tell whether there is no image path at all or merely no outstanding bitmap.
    if (M.lastEditedImageRefCount <= 0) {
        if (!M.lastEditedImageUri) {
            ORVI_DOC_LOG("ReleaseLastEditedPageImage - The image does not exist - Failed");
        } else {
            ORVI_DOC_LOG("ReleaseLastEditedPageImage - The bitmap is released - Failed");
        }
        return false;
    }
    PageDocImpl::ReleaseCounted(&M.lastEditedImage, &M.lastEditedImageRefCount,
                                &M.retiredLastEditedImages, false);
    return true;
}

bool PageDoc::SetLastEditedPageImageTime(long long time) {
    PAGE_ENTRY("SetLastEditedPageImageTime");
    ORVI_BODY_OR(false, Doc::kFail);
    PAGE_CHECK_THREAD();
    // Replaces the time that SetLastEditedPageImage stamps, so a caller wanting its own time must
    // call this afterwards. The value is taken without a range check.
    m_impl->lastEditedImageTime = time;
    return true;
}

long long PageDoc::GetLastEditedPageImageTime() const {
    PAGE_ENTRY("GetLastEditedPageImageTime");
    // The 0 returned for a page without body equals the time stored for an empty path; the return
    // value alone does not separate the two.
    ORVI_BODY_OR(0, Doc::kFail);
    PAGE_CHECK_THREAD();
    ORVI_DOC_LOG("GetLastEditedPageImageTime - lastEditedImageTime [%llu]",
                 static_cast<unsigned long long>(m_impl->lastEditedImageTime));
    return m_impl->lastEditedImageTime;
}

}  // namespace Orvi
