// The image object: construction, pictures, borders, hint text, the cache image, attachment,
// resizing and copying.
#include "orvi/ObjectImage.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>

#include "ObjectBase/ObjectBaseImpl.h"
#include "ObjectImage/ObjectImageImpl.h"
#include "_Common/Common.h"
#include "_Common/DocLog.h"
#include "_Common/Geometry.h"
#include "_Common/LogText.h"
#include "_MediaFileManager/MediaFileManager.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/File.h"
#include "orvi/Handle.h"
#include "orvi/Image.h"
#include "orvi/System.h"
#include "orvi/Uuid.h"

namespace Orvi {

namespace {

// Holds an image's picture, border, hint text and cache image, and turns changes into undo
// commands. A typical setter compares with the current value, notes the state before, applies the
// change through the ObjectImageImpl body and, while recording, hands both states to the history.
// Pictures are kept as files: with a media store the body holds an id and the store's path,
// without one just a path, perhaps to a scratch file it must delete. Bitmaps are decoded on demand
// through DecodedPicture, and a Get is paired with a Release. Picture and border changes drop the
// cache image.
std::unique_ptr<String> CopyOrEmpty(const String* text) {
    std::unique_ptr<String> copy(new (std::nothrow) String());
    if (!copy) {
        ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
        return nullptr;
    }
    // Null text gives an empty String, so a null result means failure and nothing else.
    if (!(text ? copy->Construct(text) : copy->Construct())) return nullptr;
    return copy;
}

// "<SDK cache folder>/<new UUID><extension>", or null.
std::unique_ptr<String> NewScratchPath(const char* extension) {
    std::unique_ptr<String> path = CopyOrEmpty(nullptr);
    if (!path) return nullptr;
    String id;
    if (!id.Construct()) return nullptr;
    // A new id for each call keeps the names apart, so an image can delete its scratch file
    // without touching that of another.
    Uuid::Generate(&id);
    // Only the name is made here. The caller writes the file, and deletes it if a later step
    // fails.
    if (!path->Set(System::GetSDKCacheDirectoryPath()) || !path->Append("/") ||
        !path->Append(&id) || !path->Append(extension)) {
        return nullptr;
    }
    return path;
}

// The pixel size of an image file, 0 x 0 when it cannot be read.
void ReadPictureSize(const String* path, int32_t* width, int32_t* height) {
    Image::Info info{0, 0, 0};
    // PictureStep passes null when the picture is cleared, which ends in 0 x 0 as well.
    if (path && Image::GetInfo(path, &info)) {
        *width = info.width;
        *height = info.height;
    } else {
        *width = 0;
        *height = 0;
    }
}

// Makes a second bitmap and leaves the source to the caller, who destroys it when it was decoded
// just for this.
const Bitmap* Flipped(const Bitmap* bitmap, bool horizontal, bool vertical) {
    return BitmapFactory::CreateFlippedBitmap(bitmap, horizontal, vertical);
}

// Turns a crop span around the middle of the image. With an extent of 100, 10..30 becomes 70..90:
// 50 + (50 - 30) and 50 + (50 - 10). The edges swap roles, so low stays below high, and a second
// call restores the span.
void MirrorCrop(int32_t& low, int32_t& high, int32_t extent) {
    // A span of 0..0 is left alone; the formula would turn it into 100..100 for an extent of 100.
    if (low == 0 && high == 0) return;
    const float half = static_cast<float>(extent) / 2.0f;
    // Both results are worked out before either is stored, because low and high are references to
    // the crop itself.
    const auto newLow = static_cast<int32_t>(half + (half - static_cast<float>(high)));
    const auto newHigh = static_cast<int32_t>(half + (half - static_cast<float>(low)));
    low = newLow;
    high = newHigh;
}

// Binds path in the store (or copies it) into a new path String; the new id in *id. False keeps
// nothing bound.
bool TakePicture(MediaFileManager* media, const String* path, int32_t* id,
                 std::unique_ptr<String>* out, const char* what) {
    *id = -1;
    // Without a store the id stays -1 and the path is merely copied.
    if (media) {
        *id = media->Bind(path);
        if (*id == -1) {
            ORVI_DOC_LOG("%s - mediaFileManager->Bind(%s) failed", what, Doc::LogString(path));
            return false;
        }
    }
    std::unique_ptr<String> fresh = CopyOrEmpty(nullptr);
    if (!fresh) {
        ORVI_DOC_LOG("%s -- path -- out of memory", what);
        // The bind above has already counted the picture; without this release the count would
        // stay one too high.
        if (media) media->Release(*id);
        return false;
    }
    // With a store, the path kept is that of the store's own file, not the one the caller passed.
    // The caller's file is then no longer needed for this picture.
    const bool filled = media ? media->GetFilePathById(*id, fresh.get()) : fresh->Set(path);
    if (!filled) {
        ORVI_DOC_LOG(media ? "%s - GetTempFilepathById() failed" : "%s - path->Set() failed", what);
        LastErrorKeeper keep;
        if (media) media->Release(*id);
        return false;
    }
    *out = std::move(fresh);
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Decoded pictures

DecodedPicture::~DecodedPicture() {
    FreeAll();
}

// Frees the current and the retired bitmaps whatever the use count says, so pointers handed out
// earlier are dead afterwards. Release gets here when the last use ends, the destructor at once.
void DecodedPicture::FreeAll() {
    if (m_bitmap) BitmapFactory::DestroyBitmap(m_bitmap);
    m_bitmap = nullptr;
    for (const Bitmap* b : m_retired) BitmapFactory::DestroyBitmap(b);
    m_retired.clear();
    m_uses = 0;
}

void DecodedPicture::Release() {
    // A surplus Release is ignored, which keeps the count from going below 0 and spoiling later
    // uses.
    if (m_uses <= 0) return;
    // With two uses, the first call leaves 1 and keeps the bitmaps; the second reaches 0 and frees
    // them, retired ones included.
    if (--m_uses == 0) FreeAll();
}

// Takes the current bitmap out of service so that the next Get can decode anew. While uses are
// open it moves to m_retired, where pointers already handed out stay valid until the last Release;
// without uses it is destroyed at once.
void DecodedPicture::Drop() {
    if (!m_bitmap) return;
    if (m_uses > 0) {
        try {
            // Stored before m_bitmap is cleared: if push_back throws, the bitmap still has an
            // owner.
            m_retired.push_back(m_bitmap);
            m_bitmap = nullptr;
            return;
        } catch (const std::bad_alloc&) {
            // Without room to keep it, the bitmap stays current until its uses end.
            return;
        }
    }
    BitmapFactory::DestroyBitmap(m_bitmap);
    m_bitmap = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Body

ObjectImageImpl::~ObjectImageImpl() {
    // Deletes just the files the image owns. A picture file that is not marked as temporary
    // belongs to the store or the caller and stays.
    DeleteScratchFiles();
    if (cacheImagePath) Doc::OrviDeleteFile(cacheImagePath.get());
}

bool ObjectImageImpl::IsRecording() const {
    return base && base->IsRecording();
}

bool ObjectImageImpl::IsAttached() const {
    return base && base->attach;
}

// Null while detached. The picture steps accept a null store and then keep plain paths without
// counting.
MediaFileManager* ObjectImageImpl::Media() const {
    return IsAttached() ? base->attach->mediaFileManager : nullptr;
}

int32_t ObjectImageImpl::ReferenceWidth() const {
    if (!IsAttached()) return 0;
    const AttachedHandle& a = *base->attach;
    // The page width counts when it is set, otherwise the note width: a page of 0 in a note of
    // 1000 gives 1000. Detached images get 0, which the ratio getters treat as unknown.
    return a.pageWidth != 0 ? a.pageWidth : a.noteWidth;
}

// Clearing the flags makes a second call harmless. The path strings themselves stay set.
void ObjectImageImpl::DeleteScratchFiles() {
    if (isTempUri && uri) Doc::OrviDeleteFile(uri.get());
    isTempUri = false;
    if (isTempImageBorderPath && imageBorderPath) Doc::OrviDeleteFile(imageBorderPath.get());
    isTempImageBorderPath = false;
}

void ObjectImageImpl::InvalidateCache() {
    // The file is deleted first, because the reset below loses its path.
    if (cacheImagePath) Doc::OrviDeleteFile(cacheImagePath.get());
    cacheImagePath.reset();
    cacheImage.Drop();
}

// Swaps in a new picture, or clears it when path is null. The new one is taken before the old one
// is let go, so on failure the old id, path and bitmap are still in place. Nothing is recorded
// here; callers that need a command must save the old state beforehand.
bool ObjectImageImpl::PictureStep(MediaFileManager* media, const String* path, Rect ninePatch,
                                  int32_t baseWidth, bool isTemp) {
    changed = true;
    int32_t id = -1;
    std::unique_ptr<String> fresh;
    if (path && !TakePicture(media, path, &id, &fresh, "SetImage")) return false;
    // Released only after the new picture is bound: if both are the same stored file, its count
    // does not fall to zero in between.
    if (imageId != -1 && media) media->Release(imageId);
    // The old scratch file goes unless the new path names that very file, which would delete the
    // picture just set.
    if (isTempUri && uri && (!path || uri->CompareTo(path) != 0)) Doc::OrviDeleteFile(uri.get());
    imageId = id;
    // Dropped, not freed, so that bitmaps callers still hold stay valid.
    image.Drop();
    uri = std::move(fresh);
    isTempUri = path && isTemp;
    // Read from the path passed in, so a caller may delete its scratch file only after this step
    // has returned.
    ReadPictureSize(path, &imageWidth, &imageHeight);
    ninePatchRect = ninePatch;
    ninePatchBaseWidth = baseWidth;
    // Flips belong to the picture being replaced; the new one starts as its file shows it. This is
    // why SetImage saves the old flips for undo.
    flipHorizontal = false;
    flipVertical = false;
    InvalidateCache();
    return true;
}

// Follows the order of PictureStep: take the new file, release the old id, delete an old scratch
// file, then store. It keeps no pixel size and leaves the flips alone, as those are reset with the
// picture.
bool ObjectImageImpl::BorderStep(MediaFileManager* media, const String* path, Rect ninePatch,
                                 int32_t baseWidth, bool isTemp) {
    changed = true;
    int32_t id = -1;
    std::unique_ptr<String> fresh;
    if (path && !TakePicture(media, path, &id, &fresh, "SetImageBorder")) return false;
    if (imageBorderId != -1 && media) media->Release(imageBorderId);
    // Compared by path, so setting the same scratch file again does not delete it.
    if (isTempImageBorderPath && imageBorderPath &&
        (!path || imageBorderPath->CompareTo(path) != 0)) {
        Doc::OrviDeleteFile(imageBorderPath.get());
    }
    imageBorderId = id;
    imageBorder.Drop();
    imageBorderPath = std::move(fresh);
    isTempImageBorderPath = path && isTemp;
    imageBorderNinePatchRect = ninePatch;
    imageBorderNinePatchBaseWidth = baseWidth;
    InvalidateCache();
    return true;
}

void ObjectImageImpl::SetCrop(Rect crop) {
    if (!Doc::SameRect(crop, cropRect)) {
        cropRect = crop;
        changed = true;
    }
    // The cache image goes even when the crop is unchanged; just the changed flag depends on a
    // real difference.
    InvalidateCache();
}

void ObjectImageImpl::SetLineColor(uint32_t color) {
    lineBorderColor = color;
    changed = true;
    InvalidateCache();
}

void ObjectImageImpl::SetLineWidth(float width) {
    lineBorderWidth = width;
    changed = true;
    InvalidateCache();
}

void ObjectImageImpl::SetBorderKind(int32_t type) {
    borderType = type;
    changed = true;
    InvalidateCache();
}

void ObjectImageImpl::SetBorderWidths(float left, float top, float right, float bottom) {
    imageBorderLeftWidth = left;
    imageBorderTopWidth = top;
    imageBorderRightWidth = right;
    imageBorderBottomWidth = bottom;
    changed = true;
    InvalidateCache();
}

bool ObjectImageImpl::SetHint(const String* text) {
    // Checked here as well as in SetHintText, because Copy calls this method directly.
    if (text && text->GetLength() > ObjectImage::MAX_HINT_TEXT_LENGTH) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    }
    changed = true;
    if (!text) {
        hintText.reset();
        return true;
    }
    // Copied before the member is touched, so running out of memory keeps the old text.
    std::unique_ptr<String> copy = CopyOrEmpty(text);
    if (!copy) return false;
    hintText = std::move(copy);
    return true;
}

// Like the other hint setters, leaves the cache image alone, unlike the border setters.
void ObjectImageImpl::SetHintColor(uint32_t color) {
    hintTextColor = color;
    changed = true;
}

// Leaves hintTextBaseFontSize as it is, since SetRect passes scaled sizes through here.
// SetHintTextFontSize renews the base itself.
void ObjectImageImpl::SetHintFontSize(float size) {
    ORVI_DOC_LOG("SetHintTextFontSize %f -> %f", static_cast<double>(hintTextFontSize),
                 static_cast<double>(size));
    hintTextFontSize = size;
    changed = true;
}

void ObjectImageImpl::SetHintOffset(float offset) {
    ORVI_DOC_LOG("SetHintTextVerticalOffset = %f", static_cast<double>(offset));
    hintTextVerticalOffset = offset;
    changed = true;
}

void ObjectImageImpl::SetHintEnabled(bool enabled) {
    hintTextEnabled = enabled;
    changed = true;
}

// Toggles the flips instead of setting them, so mirroring the same way twice restores flags and
// crop. SetRect relies on this for undo and redo, which carry the same mirror flags.
void ObjectImageImpl::Mirror(bool horizontal, bool vertical) {
    if (!horizontal && !vertical) return;
    if (horizontal) {
        flipHorizontal = !flipHorizontal;
        // The crop is kept in pixels of the picture as shown, so it has to turn with it, measured
        // against the picture's width.
        MirrorCrop(cropRect.left, cropRect.right, imageWidth);
    }
    if (vertical) {
        flipVertical = !flipVertical;
        MirrorCrop(cropRect.top, cropRect.bottom, imageHeight);
    }
    // Already decoded bitmaps are turned too; otherwise they would differ from what GetImage
    // decodes from the file under the new flags.
    auto flip = [&](const Bitmap* b) { return Flipped(b, horizontal, vertical); };
    image.Replace(flip);
    imageBorder.Replace(flip);
    changed = true;
}

// ---------------------------------------------------------------------------------------------
// Construction

ObjectImage::ObjectImage() {
    static std::once_flag rules;
    // The rules are shared by the whole process, so the first image installs them before it can
    // record anything. call_once makes images created on other threads at that moment wait.
    std::call_once(rules, &Doc::RegisterImageCommandRules);
}

ObjectImage::~ObjectImage() = default;

bool ObjectImage::Construct() {
    return Construct(false);
}

bool ObjectImage::Construct(bool templateProperty) {
    // Refused before the base is touched, so a second call leaves a working image as it was.
    if (m_impl) return ORVI_FAIL(Doc::kFail, E_ALREADY_SET);
    // The base comes first, because the body is created with the pointer from GetBaseImpl.
    if (!ObjectBase::Construct(TYPE_IMAGE, templateProperty)) {
        ORVI_DOC_LOG("Contruct fail");
        return false;
    }
    return ORVI_CONSTRUCT_BODY(m_impl, Doc::kFail, this, GetBaseImpl());
}

// ---------------------------------------------------------------------------------------------
// Picture

bool ObjectImage::SetImage(const String* path) {
    return SetImage(path, Rect{});
}

bool ObjectImage::SetImage(const String* path, Rect ninePatch) {
    ORVI_DOC_LOG(">>> SetImage Start : %p", static_cast<void*>(this));
    ORVI_BODY_OR(false, Doc::kFail);
    if (path) {
        if (path->IsEmpty()) {
            return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "[SetImage2] sourceUri's lenght is 0");
        }
        // IsAccessible returns 0 for a file that can be reached.
        if (File::IsAccessible(path, 0) != 0) {
            return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "[SetImage2] the path is invalid [%s]",
                             Doc::LogString(path));
        }
        if (!Image::IsSupportedImage(path)) return false;
    } else if (!m_impl->uri) {
        // Clearing an image that has no picture succeeds and adds no command.
        return true;
    }
    ObjectImageImpl& body = *m_impl;
    MediaFileManager* media = body.Media();
    const int32_t baseWidth = body.ReferenceWidth();
    if (!body.IsRecording()) {
        // The last argument is false because the file belongs to the caller: the image must not
        // delete it when the picture changes.
        const bool ok = body.PictureStep(media, path, ninePatch, baseWidth, false);
        ORVI_DOC_LOG("<<< SetImage End : %p", static_cast<void*>(this));
        return ok;
    }
    // The state before, kept while the command is made: the step replaces the path String.
    std::unique_ptr<String> oldPath;
    // Copied before anything changes, so a failure here leaves the image untouched. Without a
    // picture, oldPath stays null and undo clears the image again.
    if (body.uri && !(oldPath = CopyOrEmpty(body.uri.get()))) return false;
    HistoryImageData before;
    before.path = oldPath.get();
    before.rect = body.ninePatchRect;
    before.base = body.ninePatchBaseWidth;
    before.flipHorizontal = body.flipHorizontal;
    before.flipVertical = body.flipVertical;
    // Taken before the step, as the area to redraw is where the image stood until now.
    const RectF drawnBefore = GetDrawnRect();
    if (!body.PictureStep(media, path, ninePatch, baseWidth, false)) return false;
    HistoryImageData after;
    after.path = body.uri.get();
    after.rect = ninePatch;
    after.base = baseWidth;
    HistoryData undo, redo;
    // before and after are locals, so these pointers are good for the length of the record call
    // and no longer.
    undo.w[0].SetPtr(&before);
    redo.w[0].SetPtr(&after);
    const bool recorded =
        Doc::RecordImageCommand(m_impl.get(), COMMAND_IMAGE_PICTURE, undo, redo, drawnBefore);
    ORVI_DOC_LOG("<<< SetImage End : %p", static_cast<void*>(this));
    return recorded;
}

bool ObjectImage::SetImage(const Bitmap* bitmap) {
    return SetImage(bitmap, Rect{});
}

bool ObjectImage::SetImage(const Bitmap* bitmap, Rect ninePatch) {
    ORVI_DOC_LOG(">>> SetImage2 Start : %p", static_cast<void*>(this));
    ORVI_BODY_OR(false, Doc::kFail);
    ObjectImageImpl& body = *m_impl;
    // No bitmap and no picture: nothing to clear, so no command is made.
    if (!bitmap && !body.uri) return true;
    std::unique_ptr<String> scratch;
    if (bitmap) {
        // A lossless PNG: the screen codec's quantiser would turn the smooth tones of a photo
        // (an effect's result, a crop) into blocks and bands, and each later edit would add
        // its loss again.
        scratch = NewScratchPath(".png");
        if (!scratch) return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
        if (!BitmapFactory::SaveBitmap(bitmap, scratch.get(), 100)) {
            ORVI_DOC_LOG("[SetImage4] SaveBitmap - failed");
            // A failed save may leave part of a file behind.
            Doc::OrviDeleteFile(scratch.get());
            return false;
        }
    }
    if (!body.IsAttached()) {
        // Detached, the scratch file itself becomes the picture, and true makes the image its
        // owner. The base width of 0 is filled in by OnAttach.
        const bool ok = body.PictureStep(nullptr, scratch.get(), ninePatch, 0, true);
        // The image did not take the file over, so it is deleted here.
        if (!ok && scratch) Doc::OrviDeleteFile(scratch.get());
        ORVI_DOC_LOG("<<< SetImage2 End : %p", static_cast<void*>(this));
        return ok;
    }
    // While attached, a bitmap is accepted only when the change can be recorded. The scratch file
    // has been written by now, so it is removed before leaving.
    if (!body.IsRecording()) {
        ORVI_DOC_LOG("[SetImage4] historyManager == NULL");
        if (scratch) Doc::OrviDeleteFile(scratch.get());
        return false;
    }
    std::unique_ptr<String> oldPath;
    if (body.uri && !(oldPath = CopyOrEmpty(body.uri.get()))) {
        Doc::OrviDeleteFile(scratch.get());
        return false;
    }
    HistoryImageData before;
    before.path = oldPath.get();
    before.rect = body.ninePatchRect;
    before.base = body.ninePatchBaseWidth;
    before.flipHorizontal = body.flipHorizontal;
    before.flipVertical = body.flipVertical;
    const RectF drawnBefore = GetDrawnRect();
    const int32_t baseWidth = body.ReferenceWidth();
    // isTemp is false here: the step takes its path from the store, and the scratch file is
    // deleted next whatever the result.
    const bool stepped = body.PictureStep(body.Media(), scratch.get(), ninePatch, baseWidth, false);
    if (scratch) Doc::OrviDeleteFile(scratch.get());
    if (!stepped) return false;
    HistoryImageData after;
    // The redo side names the path the body now holds, not the scratch file that was just deleted.
    after.path = body.uri.get();
    after.rect = ninePatch;
    after.base = baseWidth;
    HistoryData undo, redo;
    undo.w[0].SetPtr(&before);
    redo.w[0].SetPtr(&after);
    return Doc::RecordImageCommand(m_impl.get(), COMMAND_IMAGE_PICTURE, undo, redo, drawnBefore);
}

// On success the image takes over both the file and the bitmap: the file is deleted with the
// picture, and the bitmap is kept as its decoding or destroyed. When false is returned, both still
// belong to the caller.
bool ObjectImage::AdoptImage(const String* path, const Bitmap* decoded) {
    ORVI_BODY_OR(false, Doc::kFail);
    ObjectImageImpl& body = *m_impl;
    if (!path || path->IsEmpty() || !decoded)
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "[AdoptImage] no file or no bitmap");
    // An attached image must take its picture through the store and the history, which this
    // shortcut skips.
    if (body.IsAttached()) return ORVI_FAIL(Doc::kFail, E_INVALID_STATE, "[AdoptImage] attached");
    if (File::IsAccessible(path, 0) != 0)
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "[AdoptImage] the path is invalid [%s]",
                         Doc::LogString(path));
    if (!Image::IsSupportedImage(path)) return false;
    // Reads the pixel size from the file, which the comparison below needs. True marks the file as
    // the image's own.
    if (!body.PictureStep(nullptr, path, Rect{}, 0, true)) return false;
    // A bitmap of another size is no decoding of this file: the file is decoded when shown.
    if (decoded->GetWidth() == body.imageWidth && decoded->GetHeight() == body.imageHeight)
        body.image.Preset(decoded);
    else
        BitmapFactory::DestroyBitmap(decoded);
    return true;
}

// A non-null result must be matched by ReleaseImage, as the bitmap is shared and counted. It stays
// valid until the uses have ended, even when the picture is replaced meanwhile.
const Bitmap* ObjectImage::GetImage() const {
    ORVI_DOC_LOG(">>> GetImage Start : %p", static_cast<const void*>(this));
    ORVI_BODY_OR(nullptr, Doc::kFail);
    ObjectImageImpl& body = *m_impl;
    // An image without a picture gives null without setting an error.
    if (!body.image.Current() && !body.uri) return nullptr;
    const Bitmap* bitmap = body.image.Get([&]() -> const Bitmap* {
        const Bitmap* decoded = BitmapFactory::CreateBitmap(body.uri.get());
        if (!decoded) {
            ORVI_DOC_LOG("[GetImage] Failed to CreateBitmap(%s)", Doc::LogString(body.uri.get()));
            return nullptr;
        }
        // The file holds the unflipped pixels; the flips are applied after decoding, which leaves
        // the stored file as it is.
        if (body.flipHorizontal || body.flipVertical) {
            const Bitmap* flipped = Flipped(decoded, body.flipHorizontal, body.flipVertical);
            // The flip made a bitmap of its own, so the decoded one is no longer needed. A failed
            // flip returns null.
            BitmapFactory::DestroyBitmap(decoded);
            return flipped;
        }
        return decoded;
    });
    if (bitmap) ORVI_DOC_LOG("<<< GetImage End : %p", static_cast<const void*>(this));
    return bitmap;
}

void ObjectImage::ReleaseImage() const {
    // Does nothing on an unconstructed image, so it can be called in clean-up code without a
    // check.
    if (m_impl) m_impl->image.Release();
}

const String* ObjectImage::GetImagePath() const {
    ORVI_BODY_OR(nullptr, Doc::kFail);
    // The String stays the image's property and is replaced when the picture changes. Copy it to
    // keep it longer, as SetImage does for its undo data.
    return m_impl->uri.get();
}

Rect ObjectImage::GetNinePatchRect() const {
    ORVI_BODY_OR(Rect{}, Doc::kFail);
    return m_impl->ninePatchRect;
}

// Tells how far the page has grown since the nine-patch was set: a base width of 1000 on a page of
// 1500 gives 1.5.
float ObjectImage::GetNinePatchRatio() const {
    ORVI_BODY_OR(1.0f, Doc::kFail);
    const int32_t reference = m_impl->ReferenceWidth();
    // A base width of 0 means none was recorded; returning 1 also avoids dividing by it.
    if (!m_impl->IsAttached() || m_impl->ninePatchBaseWidth == 0) return 1.0f;
    return static_cast<float>(reference) / static_cast<float>(m_impl->ninePatchBaseWidth);
}

bool ObjectImage::SetTransparency(bool transparency) {
    ORVI_BODY_OR(false, Doc::kFail);
    m_impl->transparency = transparency;
    return true;
}

bool ObjectImage::GetTransparency() const {
    ORVI_BODY_OR(false, Doc::kFail);
    return m_impl->transparency;
}

// ---------------------------------------------------------------------------------------------
// Borders

bool ObjectImage::SetImageBorder(const Bitmap* bitmap, Rect ninePatch) {
    ORVI_BODY_OR(false, Doc::kFail);
    ObjectImageImpl& body = *m_impl;
    if (!bitmap && !body.imageBorderPath) return true;
    std::unique_ptr<String> scratch;
    if (bitmap) {
        scratch = NewScratchPath(".png");
        if (!scratch) return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
        if (!BitmapFactory::SaveBitmap(bitmap, scratch.get(), 100)) {
            ORVI_DOC_LOG("SetImageBorder - SaveBitmap - failed");
            Doc::OrviDeleteFile(scratch.get());
            return false;
        }
    }
    if (!body.IsAttached()) {
        // As in SetImage, the detached image keeps the scratch file as its own, with a base width
        // to be filled in by OnAttach.
        if (!body.BorderStep(nullptr, scratch.get(), ninePatch, 0, true)) {
            if (scratch) Doc::OrviDeleteFile(scratch.get());
            return false;
        }
        // Setting a border picture also selects the image border type, even when the bitmap is
        // null. Copy therefore writes the type again at its end.
        return SetBorderType(BORDER_TYPE_IMAGE);
    }
    if (!body.IsRecording()) {
        ORVI_DOC_LOG("SetImageBorder - historyManager == NULL");
        if (scratch) Doc::OrviDeleteFile(scratch.get());
        return false;
    }
    std::unique_ptr<String> oldPath;
    if (body.imageBorderPath && !(oldPath = CopyOrEmpty(body.imageBorderPath.get()))) {
        Doc::OrviDeleteFile(scratch.get());
        return false;
    }
    // No flips are saved, because BorderStep does not change them.
    HistoryImageData before;
    before.path = oldPath.get();
    before.rect = body.imageBorderNinePatchRect;
    before.base = body.imageBorderNinePatchBaseWidth;
    const RectF drawnBefore = GetDrawnRect();
    const int32_t baseWidth = body.ReferenceWidth();
    const bool stepped = body.BorderStep(body.Media(), scratch.get(), ninePatch, baseWidth, false);
    // Needed only until the store has taken the picture, so it goes after success and failure
    // alike.
    if (scratch) Doc::OrviDeleteFile(scratch.get());
    if (!stepped) return false;
    HistoryImageData after;
    after.path = body.imageBorderPath.get();
    after.rect = ninePatch;
    after.base = baseWidth;
    HistoryData undo, redo;
    undo.w[0].SetPtr(&before);
    redo.w[0].SetPtr(&after);
    if (!Doc::RecordImageBorderCommand(m_impl.get(), undo, redo, drawnBefore)) return false;
    // While recording, this adds a second command after the border's own unless the type is
    // already the image border.
    return SetBorderType(BORDER_TYPE_IMAGE);
}

// Works like GetImage and needs ReleaseImageBorder for a non-null result.
const Bitmap* ObjectImage::GetImageBorder() const {
    ORVI_BODY_OR(nullptr, Doc::kFail);
    ObjectImageImpl& body = *m_impl;
    if (!body.imageBorder.Current() && !body.imageBorderPath) return nullptr;
    return body.imageBorder.Get([&]() -> const Bitmap* {
        const Bitmap* decoded = BitmapFactory::CreateBitmap(body.imageBorderPath.get());
        if (!decoded) {
            ORVI_DOC_LOG("[GetImageBorder] Failed to CreateBitmap(%s)",
                         Doc::LogString(body.imageBorderPath.get()));
            return nullptr;
        }
        // The border turns with the picture: the same flags apply, in step with Mirror, which
        // flips both decoded bitmaps.
        if (body.flipHorizontal || body.flipVertical) {
            const Bitmap* flipped = Flipped(decoded, body.flipHorizontal, body.flipVertical);
            BitmapFactory::DestroyBitmap(decoded);
            return flipped;
        }
        return decoded;
    });
}

void ObjectImage::ReleaseImageBorder() const {
    if (m_impl) m_impl->imageBorder.Release();
}

const String* ObjectImage::GetImageBorderPath() const {
    ORVI_BODY_OR(nullptr, Doc::kFail);
    return m_impl->imageBorderPath.get();
}

Rect ObjectImage::GetImageBorderNinePatchRect() const {
    ORVI_BODY_OR(Rect{}, Doc::kFail);
    return m_impl->imageBorderNinePatchRect;
}

float ObjectImage::GetImageBorderNinePatchRatio() const {
    ORVI_BODY_OR(1.0f, Doc::kFail);
    // As with the picture, a detached image or a base width of 0 gives a neutral ratio of 1.
    if (!m_impl->IsAttached() || m_impl->imageBorderNinePatchBaseWidth == 0) return 1.0f;
    return static_cast<float>(m_impl->ReferenceWidth()) /
           static_cast<float>(m_impl->imageBorderNinePatchBaseWidth);
}

float ObjectImage::GetImageBorderLeftWidth() const {
    ORVI_BODY_OR(0.0f, Doc::kFail);
    return m_impl->imageBorderLeftWidth;
}

float ObjectImage::GetImageBorderTopWidth() const {
    ORVI_BODY_OR(0.0f, Doc::kFail);
    return m_impl->imageBorderTopWidth;
}

float ObjectImage::GetImageBorderRightWidth() const {
    ORVI_BODY_OR(0.0f, Doc::kFail);
    return m_impl->imageBorderRightWidth;
}

float ObjectImage::GetImageBorderBottomWidth() const {
    ORVI_BODY_OR(0.0f, Doc::kFail);
    return m_impl->imageBorderBottomWidth;
}

// ---------------------------------------------------------------------------------------------
// Plain property setters: compare, record when attached to a history, apply through the body.

bool ObjectImage::SetCropRect(Rect crop) {
    ORVI_BODY_OR(false, Doc::kFail);
    ObjectImageImpl& body = *m_impl;
    // Equal values leave early, so undo gets no steps that change nothing.
    if (Doc::SameRect(crop, body.cropRect)) return true;
    const Rect before = body.cropRect;
    const RectF drawnBefore = GetDrawnRect();
    body.SetCrop(crop);
    if (!body.IsRecording()) return true;
    HistoryData undo, redo;
    // The words hold left, top, right and bottom in this order; the code that applies the command
    // must read them the same way.
    undo.w[0].SetInt(before.left);
    undo.w[1].SetInt(before.top);
    undo.w[2].SetInt(before.right);
    undo.w[3].SetInt(before.bottom);
    redo.w[0].SetInt(crop.left);
    redo.w[1].SetInt(crop.top);
    redo.w[2].SetInt(crop.right);
    redo.w[3].SetInt(crop.bottom);
    // The rect from before is enough as the update area, since GetDrawnRect does not depend on the
    // crop.
    return Doc::RecordImageCommand(m_impl.get(), COMMAND_IMAGE_CROP_RECT, undo, redo, drawnBefore);
}

Rect ObjectImage::GetCropRect() const {
    ORVI_BODY_OR(Rect{}, Doc::kFail);
    return m_impl->cropRect;
}

bool ObjectImage::SetLineBorderColor(uint32_t color) {
    ORVI_BODY_OR(false, Doc::kFail);
    ObjectImageImpl& body = *m_impl;
    if (color == body.lineBorderColor) return true;
    const uint32_t before = body.lineBorderColor;
    const RectF drawnBefore = GetDrawnRect();
    body.SetLineColor(color);
    if (!body.IsRecording()) return true;
    HistoryData undo, redo;
    // Colours travel as signed words with the same bits: 0xFF000000 is stored as -16777216 and
    // casts back to the same colour.
    undo.w[0].SetInt(static_cast<int32_t>(before));
    redo.w[0].SetInt(static_cast<int32_t>(color));
    return Doc::RecordImageCommand(m_impl.get(), COMMAND_IMAGE_LINE_BORDER_COLOR, undo, redo,
                                   drawnBefore);
}

uint32_t ObjectImage::GetLineBorderColor() const {
    ORVI_BODY_OR(DEFAULT_COLOR, Doc::kFail);
    return m_impl->lineBorderColor;
}

bool ObjectImage::SetLineBorderWidth(float width) {
    ORVI_BODY_OR(false, Doc::kFail);
    // Written as a negated comparison so that NaN is refused too; width < 0 would let it through.
    if (!(width >= 0)) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    ObjectImageImpl& body = *m_impl;
    if (width == body.lineBorderWidth) return true;
    const float before = body.lineBorderWidth;
    const RectF drawnBefore = GetDrawnRect();
    body.SetLineWidth(width);
    if (!body.IsRecording()) return true;
    HistoryData undo, redo;
    undo.w[0].SetFloat(before);
    redo.w[0].SetFloat(width);
    RectF update;
    const RectF drawnAfter = GetDrawnRect();
    // The width changes the drawn area, so both are united. With a line border on a rect from 0 to
    // 100, going from 2 to 6 gives -2..102 and -6..106, hence -6..106.
    Doc::UnionRectF(&update, &drawnBefore, &drawnAfter);
    return Doc::RecordImageCommand(m_impl.get(), COMMAND_IMAGE_LINE_BORDER_WIDTH, undo, redo,
                                   update);
}

float ObjectImage::GetLineBorderWidth() const {
    ORVI_BODY_OR(0.0f, Doc::kFail);
    return m_impl->lineBorderWidth;
}

bool ObjectImage::SetImageBorderWidth(float left, float top, float right, float bottom) {
    ORVI_BODY_OR(false, Doc::kFail);
    // The four widths are checked before one is stored, so a bad value changes nothing. NaN is
    // refused as well.
    if (!(left >= 0) || !(top >= 0) || !(right >= 0) || !(bottom >= 0)) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    }
    ObjectImageImpl& body = *m_impl;
    if (left == body.imageBorderLeftWidth && top == body.imageBorderTopWidth &&
        right == body.imageBorderRightWidth && bottom == body.imageBorderBottomWidth) {
        return true;
    }
    HistoryData undo, redo;
    // The old widths must be read before SetBorderWidths overwrites them below.
    undo.w[0].SetFloat(body.imageBorderLeftWidth);
    undo.w[1].SetFloat(body.imageBorderTopWidth);
    undo.w[2].SetFloat(body.imageBorderRightWidth);
    undo.w[3].SetFloat(body.imageBorderBottomWidth);
    redo.w[0].SetFloat(left);
    redo.w[1].SetFloat(top);
    redo.w[2].SetFloat(right);
    redo.w[3].SetFloat(bottom);
    const RectF drawnBefore = GetDrawnRect();
    body.SetBorderWidths(left, top, right, bottom);
    if (!body.IsRecording()) return true;
    RectF update;
    const RectF drawnAfter = GetDrawnRect();
    Doc::UnionRectF(&update, &drawnBefore, &drawnAfter);
    return Doc::RecordImageCommand(m_impl.get(), COMMAND_IMAGE_BORDER_WIDTH, undo, redo, update);
}

bool ObjectImage::SetBorderType(BorderType type) {
    ORVI_BODY_OR(false, Doc::kFail);
    if (type < BORDER_TYPE_NONE || type > BORDER_TYPE_IMAGE) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    }
    ObjectImageImpl& body = *m_impl;
    if (type == body.borderType) return true;
    const int32_t before = body.borderType;
    const RectF drawnBefore = GetDrawnRect();
    body.SetBorderKind(type);
    if (!body.IsRecording()) return true;
    HistoryData undo, redo;
    undo.w[0].SetInt(before);
    redo.w[0].SetInt(type);
    RectF update;
    const RectF drawnAfter = GetDrawnRect();
    // The type decides which widths GetDrawnRect adds, so the drawn area can grow or shrink even
    // though no width has changed.
    Doc::UnionRectF(&update, &drawnBefore, &drawnAfter);
    return Doc::RecordImageCommand(m_impl.get(), COMMAND_IMAGE_BORDER_TYPE, undo, redo, update);
}

ObjectImage::BorderType ObjectImage::GetBorderType() const {
    ORVI_BODY_OR(BORDER_TYPE_NONE, Doc::kFail);
    const int32_t type = m_impl->borderType;
    // The body keeps a plain integer, and Copy stores it without a range check, so a value outside
    // the enum is reported as no border.
    return type >= BORDER_TYPE_NONE && type <= BORDER_TYPE_IMAGE ? static_cast<BorderType>(type)
                                                                 : BORDER_TYPE_NONE;
}

bool ObjectImage::SetHintText(const String* text) {
    ORVI_BODY_OR(false, Doc::kFail);
    if (text && text->GetLength() > MAX_HINT_TEXT_LENGTH) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "SetHintText - text of %d units is too long",
                         text->GetLength());
    }
    ObjectImageImpl& body = *m_impl;
    const String* current = body.hintText.get();
    // Null and empty text differ: null removes the hint, while empty text on an image without one
    // counts as a change.
    if ((!text && !current) || (text && current && current->CompareTo(text) == 0)) return true;
    if (!body.IsRecording()) return body.SetHint(text);
    std::unique_ptr<String> before;
    // SetHint replaces the String, so undo needs a copy made before it.
    if (current && !(before = CopyOrEmpty(current))) return false;
    const RectF drawnBefore = GetDrawnRect();
    if (!body.SetHint(text)) return false;
    HistoryData undo, redo;
    undo.w[0].SetPtr(before.get());
    // Points at the caller's text, which is valid for this call.
    redo.w[0].SetPtr(text);
    return Doc::RecordImageCommand(m_impl.get(), COMMAND_IMAGE_HINT_TEXT, undo, redo, drawnBefore);
}

const String* ObjectImage::GetHintText() const {
    ORVI_BODY_OR(nullptr, Doc::kFail);
    return m_impl->hintText.get();
}

bool ObjectImage::SetHintTextColor(uint32_t color) {
    ORVI_BODY_OR(false, Doc::kFail);
    ObjectImageImpl& body = *m_impl;
    if (color == body.hintTextColor) return true;
    // The undo value is taken before the change, as the old colour is gone after it.
    HistoryData undo, redo;
    undo.w[0].SetInt(static_cast<int32_t>(body.hintTextColor));
    redo.w[0].SetInt(static_cast<int32_t>(color));
    const RectF drawnBefore = GetDrawnRect();
    body.SetHintColor(color);
    if (!body.IsRecording()) return true;
    return Doc::RecordImageCommand(m_impl.get(), COMMAND_IMAGE_HINT_TEXT_COLOR, undo, redo,
                                   drawnBefore);
}

uint32_t ObjectImage::GetHintTextColor() const {
    ORVI_BODY_OR(DEFAULT_COLOR, Doc::kFail);
    return m_impl->hintTextColor;
}

bool ObjectImage::SetHintTextFontSize(float size) {
    ORVI_BODY_OR(false, Doc::kFail);
    if (!(size >= 0)) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    ObjectImageImpl& body = *m_impl;
    if (size == body.hintTextFontSize) return true;
    HistoryData undo, redo;
    undo.w[0].SetFloat(body.hintTextFontSize);
    redo.w[0].SetFloat(size);
    const RectF drawnBefore = GetDrawnRect();
    body.SetHintFontSize(size);
    // When recording fails, the method leaves before the reference values below are renewed.
    if (body.IsRecording() &&
        !Doc::RecordImageCommand(m_impl.get(), COMMAND_IMAGE_HINT_TEXT_FONT_SIZE, undo, redo,
                                 drawnBefore)) {
        return false;
    }
    // The size now belongs to the object's current size: resizing scales from here.
    const RectF rect = GetRect();
    // With 20 set on a box of 200 x 100, a later resize to 100 x 100 gives ratios of 0.5 and 1,
    // and the smaller one makes the font 10.
    body.hintTextBaseFontSize = size;
    // The absolute value is used because a mirrored rect has its right edge left of its left edge.
    body.hintTextBaseWidth = std::fabs(rect.right - rect.left);
    body.hintTextBaseHeight = std::fabs(rect.bottom - rect.top);
    return true;
}

float ObjectImage::GetHintTextFontSize() const {
    ORVI_BODY_OR(DEFAULT_HINT_TEXT_FONT_SIZE, Doc::kFail);
    return m_impl->hintTextFontSize;
}

bool ObjectImage::SetHintTextVerticalOffset(float offset) {
    ORVI_BODY_OR(false, Doc::kFail);
    // Refuses negative offsets and NaN.
    if (!(offset >= 0)) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    ObjectImageImpl& body = *m_impl;
    if (offset == body.hintTextVerticalOffset) return true;
    HistoryData undo, redo;
    undo.w[0].SetFloat(body.hintTextVerticalOffset);
    redo.w[0].SetFloat(offset);
    const RectF drawnBefore = GetDrawnRect();
    body.SetHintOffset(offset);
    if (!body.IsRecording()) return true;
    return Doc::RecordImageCommand(m_impl.get(), COMMAND_IMAGE_HINT_TEXT_OFFSET, undo, redo,
                                   drawnBefore);
}

float ObjectImage::GetHintTextVerticalOffset() const {
    ORVI_BODY_OR(0.0f, Doc::kFail);
    return m_impl->hintTextVerticalOffset;
}

bool ObjectImage::SetHintTextEnabled(bool enabled) {
    ORVI_BODY_OR(false, Doc::kFail);
    ObjectImageImpl& body = *m_impl;
    if (enabled == body.hintTextEnabled) return true;
    HistoryData undo, redo;
    // Flags go into single bytes of a word; both sides use byte 0.
    undo.w[0].SetByte(0, body.hintTextEnabled ? 1 : 0);
    redo.w[0].SetByte(0, enabled ? 1 : 0);
    const RectF drawnBefore = GetDrawnRect();
    body.SetHintEnabled(enabled);
    if (!body.IsRecording()) return true;
    return Doc::RecordImageCommand(m_impl.get(), COMMAND_IMAGE_HINT_TEXT_ENABLED, undo, redo,
                                   drawnBefore);
}

bool ObjectImage::IsHintTextEnabled() const {
    ORVI_BODY_OR(false, Doc::kFail);
    return m_impl->hintTextEnabled;
}

// ---------------------------------------------------------------------------------------------
// Cache image

bool ObjectImage::SetCacheImage(const Bitmap* bitmap) {
    ORVI_BODY_OR(false, Doc::kFail);
    ObjectImageImpl& body = *m_impl;
    // Done before the new image is written: if saving fails, the image has no cache rather than an
    // outdated one.
    body.InvalidateCache();
    if (!bitmap) return true;
    std::unique_ptr<String> path = NewScratchPath(".raw");
    if (!path) {
        ORVI_DOC_LOG("SetCacheImage() - Failed to Construct(string)");
        return false;
    }
    if (!BitmapFactory::SaveBitmap(bitmap, path.get(), 100)) {
        ORVI_DOC_LOG("SetCacheImage() - Failed to bitmap()");
        Doc::OrviDeleteFile(path.get());
        return false;
    }
    // Only the file is kept, not the bitmap passed in; GetCacheImage decodes it when needed.
    body.cacheImagePath = std::move(path);
    return true;
}

// A non-null result is paired with ReleaseCacheImage. No flips are applied, as the cache is
// returned the way it was saved.
const Bitmap* ObjectImage::GetCacheImage() const {
    ORVI_BODY_OR(nullptr, Doc::kFail);
    ObjectImageImpl& body = *m_impl;
    if (!body.cacheImage.Current() && !body.cacheImagePath) return nullptr;
    return body.cacheImage.Get([&]() -> const Bitmap* {
        const Bitmap* decoded = BitmapFactory::CreateBitmap(body.cacheImagePath.get());
        if (!decoded) {
            ORVI_DOC_LOG("GetCacheImage() - Failed to CreateBitmap(%s)",
                         Doc::LogString(body.cacheImagePath.get()));
        }
        return decoded;
    });
}

void ObjectImage::ReleaseCacheImage() const {
    if (m_impl) m_impl->cacheImage.Release();
}

// ---------------------------------------------------------------------------------------------
// Geometry

bool ObjectImage::SetRect(RectF rect, bool flag) {
    ORVI_BODY_OR(false, Doc::kFail);
    ORVI_DOC_LOG("SetRect - L : %f T : %f R : %f B : %f", static_cast<double>(rect.left),
                 static_cast<double>(rect.top), static_cast<double>(rect.right),
                 static_cast<double>(rect.bottom));
    ObjectImageImpl& body = *m_impl;
    const RectF drawnBefore = GetDrawnRect();
    const RectF old = ObjectBase::GetRect();
    const float newWidth = rect.right - rect.left;
    const float newHeight = rect.bottom - rect.top;
    const float oldWidth = old.right - old.left;
    const float oldHeight = old.bottom - old.top;
    const bool sizeChanged = newWidth != oldWidth || newHeight != oldHeight;
    // Done before the flag is looked at, so the cache image goes on a size change in both
    // branches. Moving the image without resizing keeps it.
    if (sizeChanged) body.InvalidateCache();
    // With the flag set, the base does the rest: this method then scales no hint text, mirrors
    // nothing and records no image command.
    if (flag) return ObjectBase::SetRect(rect, true);
    if (Doc::SameRect(rect, old)) return true;

    // The first real size becomes the reference from which the hint font is scaled.
    if (body.hintTextBaseWidth == 0 || body.hintTextBaseHeight == 0) {
        body.hintTextBaseWidth = std::fabs(newWidth);
        body.hintTextBaseHeight = std::fabs(newHeight);
    }
    // A reference size of 0 (a rect of no width or height) scales nothing.
    const float widthRatio =
        body.hintTextBaseWidth != 0 ? std::fabs(newWidth) / body.hintTextBaseWidth : 1.0f;
    const float heightRatio =
        body.hintTextBaseHeight != 0 ? std::fabs(newHeight) / body.hintTextBaseHeight : 1.0f;
    // The tighter side decides, so the text still fits. From a reference of 200 x 100 to 100 x 150
    // the ratios are 0.5 and 1.5, and a font of 20 becomes 10.
    const float fontRatio = widthRatio < heightRatio ? widthRatio : heightRatio;
    // Measured against the previous height, not the reference one, because the offset has no base
    // value of its own: from 100 to 150 an offset of 10 becomes 15.
    const float offsetRatio = oldHeight != 0 ? std::fabs(newHeight / oldHeight) : 1.0f;
    // Kept for undo, since the setters below overwrite both values.
    const float fontBefore = body.hintTextFontSize;
    const float offsetBefore = body.hintTextVerticalOffset;

    if (!ObjectBase::SetRect(rect, false)) return false;
    // A rect whose edges have crossed asks for a mirror: left 100 and right 40 flips the picture
    // horizontally.
    const bool mirrorX = rect.right < rect.left;
    const bool mirrorY = rect.bottom < rect.top;
    // Comes after the base has accepted the rect, so a refused rect leaves picture and crop
    // unturned.
    body.Mirror(mirrorX, mirrorY);
    body.SetHintOffset(body.hintTextVerticalOffset * offsetRatio);
    // Scaled from the base size, not from the current one, so errors do not add up over many
    // resizes and returning to the reference size restores the font.
    body.SetHintFontSize(body.hintTextBaseFontSize * fontRatio);
    if (!body.IsRecording()) return true;

    HistoryData undo, redo;
    // Both directions carry the same flags, as a mirror undoes itself.
    for (HistoryData* d : {&undo, &redo}) {
        d->w[0].SetByte(0, mirrorX ? 1 : 0);
        d->w[0].SetByte(1, mirrorY ? 1 : 0);
        d->w[0].SetByte(2, sizeChanged ? 1 : 0);
    }
    undo.w[1].SetFloat(fontBefore);
    undo.w[2].SetFloat(offsetBefore);
    // The drawn rect starts at word 3, after the flags, the font size and the offset.
    undo.SetRect(3, drawnBefore);
    const RectF drawnAfter = GetDrawnRect();
    redo.w[1].SetFloat(body.hintTextFontSize);
    redo.w[2].SetFloat(body.hintTextVerticalOffset);
    redo.SetRect(3, drawnAfter);
    RectF update;
    Doc::UnionRectF(&update, &drawnBefore, &drawnAfter);
    return Doc::RecordImageCommand(m_impl.get(), COMMAND_IMAGE_RECT, undo, redo, update);
}

float ObjectImage::GetMinWidth() const {
    return ObjectBase::GetMinWidth();
}

float ObjectImage::GetMinHeight() const {
    return ObjectBase::GetMinHeight();
}

// The area the image covers on the page with its border and rotation. The setters use it to know
// what to redraw, so a property that reaches beyond the rect must be counted here.
RectF ObjectImage::GetDrawnRect() const {
    ORVI_BODY_OR(RectF{}, Doc::kFail);
    const ObjectImageImpl& body = *m_impl;
    RectF r = GetRect();
    const float rotation = GetRotation();
    const bool borders = body.lineBorderWidth != 0 || body.imageBorderLeftWidth != 0 ||
                         body.imageBorderTopWidth != 0 || body.imageBorderRightWidth != 0 ||
                         body.imageBorderBottomWidth != 0;
    // Unrotated and with no border widths, the plain rect is the answer.
    if (rotation == 0 && !borders) return r;
    // Relies on the line border types lying next to one another in the enum. The line border adds
    // one width on all sides.
    if (body.borderType >= BORDER_TYPE_LINE && body.borderType <= BORDER_TYPE_LINE_STYLE3) {
        r.left -= body.lineBorderWidth;
        r.top -= body.lineBorderWidth;
        r.right += body.lineBorderWidth;
        r.bottom += body.lineBorderWidth;
    } else if (body.borderType == BORDER_TYPE_IMAGE) {
        // The image border may differ from side to side: a rect from 0 to 100 with a left width of
        // 5 and a right width of 10 spans -5 to 110.
        r.left -= body.imageBorderLeftWidth;
        r.top -= body.imageBorderTopWidth;
        r.right += body.imageBorderRightWidth;
        r.bottom += body.imageBorderBottomWidth;
    }
    // Rotated after growing, so the bounding rect includes the border.
    return rotation != 0 ? Doc::GetRotatedBoundingRect(r, rotation) : r;
}

// ---------------------------------------------------------------------------------------------
// Change state

void ObjectImage::ClearChangedFlag() {
    if (!m_impl) return;
    // The body and the base have a flag each, and IsChanged reports either, so both must be
    // cleared.
    m_impl->changed = false;
    ObjectBase::ClearChangedFlag();
}

bool ObjectImage::IsChanged() const {
    ORVI_BODY_OR(false, Doc::kFail);
    return m_impl->changed || ObjectBase::IsChanged();
}

bool ObjectImage::HasDrawableProperty() const {
    ORVI_BODY_OR(false, Doc::kFail);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Attachment

namespace {

// Brings one picture of an image under the store: a path (a picture given while detached, or
// kept from an earlier attachment) is bound by content; an id alone (read from a page file) is
// already counted by the store's table. An id the store does not know keeps the id, without a
// path, so that the next save writes it back. A scratch file of the image's own is handed to the
// store; *sameFile (when given) then says whether the store's copy holds its very bytes.
void AttachPicture(MediaFileManager* media, std::unique_ptr<String>& path, int32_t& id,
                   bool& isTemp, const char* newFailText, int32_t* width, int32_t* height,
                   bool* sameFile) {
    // Set first, so that the early returns below report a changed file.
    if (sameFile) *sameFile = false;
    if (path) {
        bool sameBytes = false;
        // An own scratch file is handed to the store; a file of someone else is merely bound and
        // stays where it is.
        const int bound =
            isTemp ? media->BindOwned(path.get(), &sameBytes) : media->Bind(path.get());
        if (bound == -1) {
            ORVI_DOC_LOG("[OnAttach] MediaFileManager Bind() -> Failed");
            // The store did not take the file and the image is about to forget its path, so it has
            // to be deleted now.
            if (isTemp) Doc::OrviDeleteFile(path.get());
            isTemp = false;
            path.reset();
            id = -1;
            return;
        }
        // Must come before isTemp is cleared on the next line, as it reads the flag.
        if (sameFile) *sameFile = isTemp && sameBytes;
        isTemp = false;
        id = bound;
        path->Clear();
        if (!media->GetFilePathById(id, path.get())) {
            ORVI_DOC_LOG("[OnAttach] MediaFileManager GetFilepathById() -> Failed");
            // The bind succeeded but the file cannot be located, so the reference is returned and
            // the image is left without this picture.
            media->Release(id);
            path.reset();
            id = -1;
            return;
        }
    } else if (id != -1) {
        std::unique_ptr<String> fresh(new (std::nothrow) String());
        if (!fresh) {
            ORVI_DOC_LOG("%s", newFailText);
            ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
            return;
        }
        if (!fresh->Construct() || !media->GetFilePathById(id, fresh.get())) {
            ORVI_DOC_LOG("[OnAttach] media id %d is not in the note's media table; kept", id);
            return;
        }
        path = std::move(fresh);
    } else {
        // Neither path nor id: there is no picture, and the stored size is left as it is.
        return;
    }
    // Read again from the store's file. The border passes null here, as its size is not kept.
    if (width) ReadPictureSize(path.get(), width, height);
}

}  // namespace

void ObjectImage::OnAttach(intptr_t attachRecord) {
    if (!m_impl || attachRecord == 0) return;
    ObjectImageImpl& body = *m_impl;
    // A picture already bound in the same store keeps its count; only its path is renewed.
    MediaFileManager* before = body.Media();
    // Media goes through the attach record, so the old store had to be read before this call and
    // the new one can only be read after it.
    ObjectBase::OnAttach(attachRecord);
    MediaFileManager* media = body.Media();
    if (!media) {
        ORVI_DOC_LOG("[OnAttach] mediaFileManager=NULL");
        return;
    }
    // Binding again in the same store would raise the count without a matching release at detach.
    if (media == before) {
        ChangeInternalDirectory(body.base->attach->GetInternalDirectory(),
                                body.base->attach->GetCacheFolderName());
    } else {
        // The picture decoded from the image's own scratch file is still what the store's copy
        // shows when that copy holds the same bytes.
        bool sameFile = false;
        AttachPicture(media, body.uri, body.imageId, body.isTempUri,
                      "[OnAttach] M->uri = new(std::nothrow) String() -> Failed", &body.imageWidth,
                      &body.imageHeight, &sameFile);
        // The store's file may differ from the one decoded earlier, so the bitmap is kept only
        // when the bytes are known to match.
        if (!sameFile) body.image.Drop();
    }
    const int32_t noteWidth = body.base->attach->noteWidth;
    // Fills the 0 left by a picture set while detached. With a note width of 1000 and a page width
    // of 1500, GetNinePatchRatio then gives 1.5.
    if (body.ninePatchBaseWidth == 0) body.ninePatchBaseWidth = noteWidth;
    if (media != before) {
        AttachPicture(media, body.imageBorderPath, body.imageBorderId, body.isTempImageBorderPath,
                      "[OnAttach] M->imageBorderPath = new(std::nothrow) String() -> Failed",
                      nullptr, nullptr, nullptr);
        // No byte comparison is asked for here, so the border is decoded again on its next use.
        body.imageBorder.Drop();
    }
    // Filled in only when there is a border, named by a path or by an id the store could not
    // resolve.
    if (body.imageBorderNinePatchBaseWidth == 0 &&
        (body.imageBorderPath || body.imageBorderId != -1))
        body.imageBorderNinePatchBaseWidth = noteWidth;
}

void ObjectImage::OnDetach() {
    if (!m_impl || !m_impl->IsAttached()) return;
    ObjectImageImpl& body = *m_impl;
    if (MediaFileManager* media = body.Media()) {
        if (body.imageId != -1) {
            if (!media->Release(body.imageId)) {
                ORVI_DOC_LOG("[OnDetach] mediaFileManager->Release(%d) - failed", body.imageId);
                return;
            }
            // The id is cleared so that the reference is not given back twice. The path stays, and
            // the next OnAttach binds the picture again from it.
            body.imageId = -1;
        }
        if (body.imageBorderId != -1) {
            if (!media->Release(body.imageBorderId)) {
                ORVI_DOC_LOG("[OnDetach] mediaFileManager->Release(%d) - failed",
                             body.imageBorderId);
                return;
            }
            body.imageBorderId = -1;
        }
    }
    // Comes last, because the store is reached through the attach record that the base lets go of.
    ObjectBase::OnDetach();
}

void ObjectImage::ChangeInternalDirectory(const String* directory, const String* cacheFolderName) {
    if (!m_impl) return;
    ObjectBase::ChangeInternalDirectory(directory, cacheFolderName);
    MediaFileManager* media = m_impl->Media();
    if (!media) return;
    ObjectImageImpl& body = *m_impl;
    // The path is rewritten inside the existing String, so pointers from GetImagePath stay valid
    // but show the new place. If the lookup fails, this is logged and the call goes on.
    if (body.imageId != -1 && body.uri && !media->GetFilePathById(body.imageId, body.uri.get())) {
        ORVI_DOC_LOG("ChangeInternalDirectory - GetFilePathById1 is false");
    }
    if (body.imageBorderId != -1 && body.imageBorderPath &&
        !media->GetFilePathById(body.imageBorderId, body.imageBorderPath.get())) {
        ORVI_DOC_LOG("ChangeInternalDitectory - GetFilePathById2 is false");
    }
}

// ---------------------------------------------------------------------------------------------
// Copy

bool ObjectImage::Copy(const ObjectBase* source) {
    ORVI_BODY_OR(false, Doc::kFail);
    if (!source) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "[Copy] : (base == NULL)");
    }
    if (source->GetType() != TYPE_IMAGE) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "[Copy] : (base->GetType() != TYPE_IMAGE)");
    }
    const auto* other = static_cast<const ObjectImage*>(source);
    if (!other->m_impl) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    // Copying onto itself must stop here: the setters below would replace values while reading
    // them.
    if (other == this) return true;
    const ObjectImageImpl& from = *other->m_impl;
    ObjectImageImpl& body = *m_impl;
    // Taken before the base copy, which may move or resize the object.
    const RectF drawnBefore = GetDrawnRect();
    if (!ObjectBase::Copy(source)) return false;

    if (body.IsRecording()) {
        HistoryData undo, redo;
        // One writer fills both sides, which keeps the word layout the same for undo and redo.
        auto state = [](HistoryData* d, const ObjectImageImpl& s) {
            d->w[1].SetByte(0, s.hintTextEnabled ? 1 : 0);
            d->w[2].SetInt(s.ninePatchBaseWidth);
            d->w[3].SetInt(s.imageBorderNinePatchBaseWidth);
            d->w[4].SetPtr(s.hintText.get());
            d->w[5].SetByte(0, s.transparency ? 1 : 0);
            d->w[5].SetByte(1, s.flipHorizontal ? 1 : 0);
            d->w[5].SetByte(2, s.flipVertical ? 1 : 0);
            d->w[6].SetInt(s.borderType);
        };
        // The body's own fields are still the old ones here, since the base copy works on the
        // base. Recording must stay ahead of the setters below, which add their own commands.
        state(&undo, body);
        state(&redo, from);
        RectF update;
        const RectF drawnSource = other->GetDrawnRect();
        // Unites the old area with that of the source, whose look this image is about to take on.
        Doc::UnionRectF(&update, &drawnBefore, &drawnSource);
        if (!Doc::RecordImageCommand(m_impl.get(), COMMAND_IMAGE_COPY, undo, redo, update)) {
            return false;
        }
    }
    if (from.isTempUri && from.uri && !body.IsAttached()) {
        // The source's scratch file goes with the source: a detached copy keeps one of its own.
        const Bitmap* picture = BitmapFactory::CreateBitmap(from.uri.get());
        if (picture) {
            SetImage(picture, from.ninePatchRect);
            BitmapFactory::DestroyBitmap(picture);
        }
    } else {
        // A null path clears the picture, so an image copied from an empty one ends up empty too.
        SetImage(from.uri.get(), from.ninePatchRect);
    }
    // SetImage stored this page's width as the base. The nine-patch rect was measured against the
    // source's, so that value is put back.
    body.ninePatchBaseWidth = from.ninePatchBaseWidth;
    SetCropRect(from.cropRect);
    // The border as stored, unmirrored: the copy takes the source's flips below.
    const Bitmap* border =
        from.imageBorderPath ? BitmapFactory::CreateBitmap(from.imageBorderPath.get()) : nullptr;
    SetImageBorder(border, from.imageBorderNinePatchRect);
    body.imageBorderNinePatchBaseWidth = from.imageBorderNinePatchBaseWidth;
    if (border) BitmapFactory::DestroyBitmap(border);
    SetLineBorderColor(from.lineBorderColor);
    SetLineBorderWidth(from.lineBorderWidth);
    SetImageBorderWidth(from.imageBorderLeftWidth, from.imageBorderTopWidth,
                        from.imageBorderRightWidth, from.imageBorderBottomWidth);
    SetHintTextEnabled(from.hintTextEnabled);
    SetHintTextColor(from.hintTextColor);
    // Also makes this object's current size the reference for later font scaling.
    SetHintTextFontSize(from.hintTextFontSize);
    SetHintTextVerticalOffset(from.hintTextVerticalOffset);
    SetTransparency(from.transparency);
    // Set directly and not through Mirror: the copied crop is already in its mirrored form and
    // would be turned once more. SetImage had reset both flips when it loaded a picture.
    body.flipHorizontal = from.flipHorizontal;
    body.flipVertical = from.flipVertical;
    // A bitmap decoded before the flips were set would show the wrong side, so the next GetImage
    // decodes again.
    body.image.Drop();
    // Must follow SetImageBorder, which may have switched the type to the image border.
    body.borderType = from.borderType;
    // Goes straight to the body without a command of its own; the copy command above already
    // carries the old and the new text.
    body.SetHint(from.hintText.get());
    body.changed = true;
    return true;
}

}  // namespace Orvi
