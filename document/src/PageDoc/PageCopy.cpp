// Page copy: this page becomes a copy of another one (tags, layers with copies of every object
// scaled to this page's width, thumbnail, background, properties, extra data, template URI and
// the engine's canvas cache). The whole copy is made first and put in place only once it is
// complete, so a copy that fails leaves the page as it was.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "PageDoc/LayerDoc.h"
#include "PageDoc/PageDocCommon.h"
#include "PageDoc/PageDocImpl.h"
#include "_Common/Common.h"
#include "_HistoryManager/HistoryManager.h"
#include "_MediaFileManager/MediaFileManager.h"
#include "_PageInstanceManager/LayerInstanceManager.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/Bundle.h"
#include "orvi/File.h"
#include "orvi/Handle.h"
#include "orvi/List.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectStroke.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"
#include "orvi/System.h"
#include "orvi/Uuid.h"

namespace Orvi {

namespace {

// Scales about the page origin, so position and size change together: the rect 10, 20, 30, 40 at
// 0.5 by 0.5 becomes 5, 10, 15, 20.
RectF Scaled(RectF r, float sx, float sy) {
    return RectF{r.left * sx, r.top * sy, r.right * sx, r.bottom * sy};
}

// Lengths that run along an axis take that axis's factor: left and right margins sx, top and
// bottom sy. Border width, font sizes and line spacing have no axis and take s, which the caller
// passes as the smaller of the two.
void ScaleTextBox(ObjectTextBox* box, float sx, float sy, float s) {
    box->SetLineBorderWidth(box->GetLineBorderWidth() * s);
    box->SetMargin(box->GetLeftMargin() * sx, box->GetTopMargin() * sy, box->GetRightMargin() * sx,
                   box->GetBottomMargin() * sy);
    box->SetHintTextFontSize(box->GetHintTextFontSize() * s);
    if (const List* spans = box->GetSpans()) {
        for (int i = 0, n = spans->GetCount(); i < n; ++i) {
            auto* span = static_cast<ObjectTextBox::TextSpanInfo*>(spans->Get(i));
            // Spans are changed in place through the pointers the box hands out. Only font size
            // spans are touched; for the other types value.size is neither read nor written here.
            if (span && span->type == ObjectTextBox::SPAN_TYPE_FONT_SIZE) span->value.size *= s;
        }
    }
    if (const List* paragraphs = box->GetParagraphs()) {
        for (int i = 0, n = paragraphs->GetCount(); i < n; ++i) {
            auto* p = static_cast<ObjectTextBox::TextParagraphInfo*>(paragraphs->Get(i));
            // Line spacing is scaled only where the flag is 0; with another flag the number stays
            // as it is.
            if (p && p->type == ObjectTextBox::PARAGRAPH_TYPE_LINE_SPACING && p->value.flag == 0) {
                p->spacing *= s;
            }
        }
    }
}

// Scales the objects of a list in place (a container through its own list).
void MultiplyObjects(const ObjectList* list, float sx, float sy) {
    ORVI_DOC_LOG("__multiplyObject - %lf", static_cast<double>(sy));
    // Also covers the recursive call below, which passes a container's list on without testing it.
    if (!list) return;
    // The smaller factor is used for lengths without a direction, so they never grow more than
    // either side does. With sx 0.5 and sy 0.8 a pen of size 10 becomes 5. Copy passes the same
    // factor twice, so there s equals both.
    const float s = std::min(sx, sy);
    Doc::ForEachObject(list, [&](ObjectBase* object) {
        // A container returns before SetRect below: its children are scaled one by one, and its
        // own rect is not set here.
        if (object->GetType() == ObjectBase::TYPE_CONTAINER) {
            MultiplyObjects(static_cast<ObjectContainer*>(object)->GetObjectList(), sx, sy);
            return true;
        }
        object->SetRect(Scaled(object->GetRect(), sx, sy), true);
        switch (object->GetType()) {
            case ObjectBase::TYPE_STROKE: {
                auto* stroke = static_cast<ObjectStroke*>(object);
                // The stroke's own point array, scaled where it stands.
                auto* points = const_cast<PointF*>(stroke->GetPoint());
                // A null point array gives a count of 0, so the loop is skipped for it.
                for (int i = 0, n = points ? stroke->GetPointCount() : 0; i < n; ++i) {
                    points[i].x *= sx;
                    points[i].y *= sy;
                }
                stroke->SetPenSize(stroke->GetPenSize() * s);
                break;
            }
            case ObjectBase::TYPE_TEXT_BOX:
                ScaleTextBox(static_cast<ObjectTextBox*>(object), sx, sy, s);
                break;
            case ObjectBase::TYPE_IMAGE: {
                auto* image = static_cast<ObjectImage*>(object);
                // The image border has a width per side, so left and right follow sx and top and
                // bottom follow sy. The line border and hint font have a single value and take s.
                image->SetImageBorderWidth(image->GetImageBorderLeftWidth() * sx,
                                           image->GetImageBorderTopWidth() * sy,
                                           image->GetImageBorderRightWidth() * sx,
                                           image->GetImageBorderBottomWidth() * sy);
                image->SetLineBorderWidth(image->GetLineBorderWidth() * s);
                image->SetHintTextFontSize(image->GetHintTextFontSize() * s);
                break;
            }
            // For the remaining types the rect set above is the only thing scaled.
            default:
                break;
        }
        return true;
    });
}

// A picture of the copy: its path, its media id in this note and, for a volatile background,
// the bitmap. The media reference is given back unless the copy takes it.
struct Picture {
    std::unique_ptr<String> uri;
    // -1 means no media reference is held.
    int32_t mediaId = -1;
    // True only for a file TakePicture wrote itself, so the destructor deletes no file that
    // belongs to the source page.
    bool temporary = false;
    // Owned by this struct until taken is set, although it is a raw pointer.
    Bitmap* bitmap = nullptr;
    // Not owned; kept so that the destructor knows where to give mediaId back.
    MediaFileManager* store = nullptr;
    bool taken = false;

    // Runs on every early return of Copy made after the picture was declared, so a failed copy
    // gives back its media reference, its temporary file and its bitmap without any code at the
    // return itself.
    ~Picture() {
        if (taken) return;
        if (mediaId != -1 && store) store->Release(mediaId);
        if (temporary && uri) Doc::OrviDeleteFile(uri.get());
        if (bitmap) BitmapFactory::DestroyBitmap(bitmap);
    }
};

// The source's picture file bound in this note's media store, or (without a store) the path
// itself, or a temporary copy when temporaryCopy is set.
bool TakePicture(const String* source, MediaFileManager* store, bool temporaryCopy, Picture* out,
                 const char* who) {
    // Set before Bind, so that a reference taken below can be released even if a later step of
    // this function fails.
    out->store = store;
    out->uri.reset(new (std::nothrow) String());
    if (!out->uri) return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    if (!out->uri->Construct()) return false;
    if (store) {
        out->mediaId = store->Bind(source);
        if (out->mediaId == -1) {
            ORVI_DOC_LOG("%s - mediaFileManager->Bind(base_m->...); failed", who);
            return false;
        }
        // By now the id is already in out, so a failure here needs no release: the Picture's
        // destructor does it. On success uri holds the store's path, not the source's.
        if (!store->GetFilePathById(out->mediaId, out->uri.get())) {
            ORVI_DOC_LOG("%s - MediaFileManager GetFilepathById() -> Failed", who);
            return false;
        }
        return true;
    }
    // Here both pages name the same file and nothing is copied on disk. Copy uses this for the
    // background and asks for a temporary copy for the thumbnail.
    if (!temporaryCopy) return out->uri->Set(source);
    String id;
    if (!id.Construct()) return false;
    // A fresh id as the file name keeps two copies of the same page from writing to one file in
    // the shared cache directory.
    Uuid::Generate(&id);
    std::string name;
    if (ToUtf8(&id, name) != 0) return false;
    const std::string path = std::string(System::GetSDKCacheDirectoryPath()) + "/" + name + ".png";
    std::unique_ptr<String> target(new (std::nothrow) String());
    if (!target || !target->Construct(path.c_str())) return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    if (!Doc::OrviCopyFile2(target.get(), source)) {
        ORVI_DOC_LOG("__CopyThumbnail - fail to copy  file.");
        return false;
    }
    // The path and the temporary flag are set only after the file copy succeeded.
    out->uri = std::move(target);
    out->temporary = true;
    return true;
}

bool Accessible(const std::string& path) {
    return !path.empty() && File::IsAccessible(path.c_str(), 0) == 0;
}

// Copies the entries of the source folder except "history" into the destination folder; a
// failure deletes the destination again.
bool CopyCanvasCache(const std::string& destination, const std::string& source) {
    // Without this return, a failure while copying a folder onto itself would end in deleting that
    // folder.
    if (destination == source) return true;
    // Tested before the destination is made, so a missing source leaves no empty folder behind.
    if (!Accessible(source)) return false;
    // mkdir makes one level only, so the parent must exist. That is why Copy makes the canvas
    // folder before calling this.
    if (!Accessible(destination) && ::mkdir(destination.c_str(), 0777) != 0) {
        return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN);
    }
    DIR* dir = ::opendir(source.c_str());
    if (!dir) return false;
    bool ok = true;
    while (struct dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == ".." || name == "history") continue;
        const std::string from = source + "/" + name;
        const std::string to = destination + "/" + name;
        struct stat st;
        // lstat describes a link itself, while stat would follow it and S_ISLNK would never be
        // true. Links and entries whose status cannot be read are skipped without counting as a
        // failure.
        if (::lstat(from.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) continue;
        const bool copied = S_ISDIR(st.st_mode)
                                ? Doc::OrviCopyDirectory(to.c_str(), from.c_str(), 1)
                                : Doc::OrviCopyFile1(to.c_str(), from.c_str());
        // The copy ran before this test, so one failed entry does not stop the others; it only
        // makes the result false.
        ok = ok && copied;
    }
    ::closedir(dir);
    if (!ok) Doc::OrviDeleteDirectory(destination.c_str());
    return ok;
}

}  // namespace

bool PageDoc::Copy(PageDoc* base) try {
    ORVI_DOC_LOG(">>> Copy Start : %p", static_cast<void*>(this));
    ORVI_BODY_OR(false, Doc::kFail);
    PAGE_CHECK_THREAD();
    if (!base) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "Copy - (base == NULL)");
    // A page copied onto itself would lose its content.
    if (base == this || !base->m_impl) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    PageDocImpl& M = *m_impl;
    PageDocImpl& S = *base->m_impl;
    // Null for a page that is not attached to a note. The orientation and rotation checks below
    // need both records and are skipped when either is missing.
    const AttachedHandle* mine = M.attachedHandle.get();
    const AttachedHandle* theirs = S.attachedHandle.get();
    if (mine && theirs) {
        // Differing orientations alone are accepted: pages of the same width and height pass, and
        // only a difference in size as well refuses the copy. Differing rotations are refused
        // whatever the sizes.
        if (mine->orientation != theirs->orientation &&
            (S.width != M.width || S.height != M.height)) {
            return ORVI_FAIL(Doc::kFail, E_INVALID_ARG,
                             "Copy - dest orientation : %d / src orientation : %d",
                             mine->orientation, theirs->orientation);
        }
        if (mine->rotation != theirs->rotation) {
            return ORVI_FAIL(Doc::kFail, E_INVALID_ARG,
                             "Copy - dest rotation : %d / src rotation : %d", mine->rotation,
                             theirs->rotation);
        }
    }
    // A source without a width gives no scale for a page that has one.
    if (M.width > 0 && S.width <= 0) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "Copy - width %d / %d", M.width, S.width);
    }
    // The layers are cloned from memory, so the source must have its objects loaded before its
    // layer list is walked.
    if (!S.objectLoaded && !base->LoadObject()) {
        ORVI_DOC_LOG("Copy - base->LoadObject() - failed");
        return false;
    }
    // The copy is scaled to this page's width; a page without a width yet (made for a template
    // before it belongs to a note) keeps its size and the content is copied as it is.
    int newWidth = M.width;
    int newHeight = M.height;
    float scale = 1.0f;
    if (M.width > 0 && S.width > 0) {
        // For a page 1000 wide and a source of 500 by 700 the ratio is 2, and the helper is given
        // 1000 by 1400. The final scale is then computed from the width it returned, so objects
        // match the width the page really gets.
        const float ratio = static_cast<float>(M.width) / static_cast<float>(S.width);
        Doc::GetMaxWidthHeight(M.width, static_cast<double>(static_cast<float>(S.height) * ratio),
                               &newWidth, &newHeight);
        scale = static_cast<float>(newWidth) / static_cast<float>(S.width);
    }
    // Null when the page is detached or its record has no store; TakePicture then works with plain
    // paths.
    MediaFileManager* store = mine ? mine->mediaFileManager : nullptr;

    // The copy, made aside.
    std::vector<std::unique_ptr<String>> tags;
    for (int i = 0, n = S.tagList.GetCount(); i < n; ++i) {
        std::unique_ptr<String> tag = Doc::CopyText(static_cast<const String*>(S.tagList.Get(i)));
        // CopyText answers null for a null text too, so an empty slot in the source's tag list
        // also fails the copy.
        if (!tag) return false;
        tags.push_back(std::move(tag));
    }
    std::vector<std::unique_ptr<LayerDoc>> layers;
    for (int i = 0, n = S.layerList.GetCount(); i < n; ++i) {
        const auto* source = static_cast<const LayerDoc*>(S.layerList.Get(i));
        if (!source) {
            ORVI_DOC_LOG("Copy - M->layerList.Get(%d)", i);
            return false;
        }
        std::unique_ptr<LayerDoc> layer(new (std::nothrow) LayerDoc());
        if (!layer) return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
        // The new layer keeps the source's id, which is how the current layer is found again
        // further down.
        if (!layer->Construct(source->GetId()) || !layer->Copy(source)) return false;
        // Equal widths give exactly 1, and the walk over the objects is then left out.
        if (scale != 1.0f) MultiplyObjects(layer->GetObjectList(), scale, scale);
        layers.push_back(std::move(layer));
    }
    Picture thumbnail;
    if (S.thumbnailUri &&
        !TakePicture(S.thumbnailUri.get(), store, true, &thumbnail, "__CopyThumbnail")) {
        return false;
    }
    Picture background;
    // A volatile background exists only as a bitmap, so it is cloned and gets neither a path nor a
    // media id. Otherwise the file is taken, if there is one.
    if (S.volatileBackground) {
        if (S.bgImage) {
            background.bitmap = BitmapFactory::CreateClone(S.bgImage);
            if (!background.bitmap) return false;
        }
    } else if (S.bgImageUri &&
               !TakePicture(S.bgImageUri.get(), store, false, &background, "__CopyBGImage")) {
        return false;
    }
    std::unique_ptr<Bundle> bundle;
    if (S.bundle) {
        bundle.reset(new (std::nothrow) Bundle());
        if (!bundle) return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
        if (!bundle->Construct() || !S.bundle->Copy(bundle.get())) return false;
    }
    std::unique_ptr<String> templateUri;
    if (S.templateUri) {
        templateUri = Doc::CopyText(S.templateUri.get());
        if (!templateUri) return false;
    }

    // Everything is ready: the page takes the copy.
    for (int i = 0, n = M.tagList.GetCount(); i < n; ++i) {
        // The list holds raw pointers owned by the page, so the strings are deleted before the
        // list forgets them.
        delete static_cast<String*>(M.tagList.Get(i));
    }
    M.tagList.RemoveAll();
    // What the page cannot take for want of memory fails the copy once the rest is in place.
    bool whole = true;
    for (auto& tag : tags) {
        // Ownership passes only when the list has accepted the tag; a refused one is freed with
        // the vector. The layers below follow the same rule.
        if (M.tagList.Add(tag.get()))
            tag.release();
        else
            whole = false;
    }
    std::vector<LayerDoc*> old;
    for (int i = 0, n = M.layerList.GetCount(); i < n; ++i) {
        if (auto* layer = static_cast<LayerDoc*>(M.layerList.Get(i))) old.push_back(layer);
    }
    M.layerList.RemoveAll();
    // The list and the current layer are cleared before any old layer is released, so the page
    // never points at a layer that is gone.
    M.currentLayer = nullptr;
    for (LayerDoc* layer : old) {
        layer->OnDetach();
        LayerInstanceManager::Release(layer);
    }
    for (auto& layer : layers) {
        if (M.AppendLayer(layer.get()))
            layer.release();
        else
            whole = false;
    }

    // Only a file the page made itself and never handed to a store is deleted, and it must go
    // before the path to it is replaced.
    if (M.thumbnailMediaId == -1 && M.thumbnailIsTemporary && M.thumbnailUri) {
        Doc::OrviDeleteFile(M.thumbnailUri.get());
    }
    // The new thumbnail was bound before this release, so a file used by both the old and the new
    // one stays referenced throughout.
    if (M.thumbnailMediaId != -1 && store) store->Release(M.thumbnailMediaId);
    M.RetireThumbnail();
    M.thumbnailUri = std::move(thumbnail.uri);
    M.thumbnailMediaId = thumbnail.mediaId;
    M.thumbnailIsTemporary = thumbnail.temporary;
    // From here the page owns the path, the reference and the file, and the destructor of the
    // local must leave them alone.
    thumbnail.taken = true;
    {
        // Path, media id and bitmap change under one lock, so a thread holding it cannot see the
        // new path with the old id.
        if (M.bgImageMutex) M.bgImageMutex->Lock();
        if (M.bgImageUriMediaId != -1 && store) store->Release(M.bgImageUriMediaId);
        M.RetireBackground();
        M.bgImageUri = std::move(background.uri);
        M.bgImageUriMediaId = background.mediaId;
        M.bgImage = background.bitmap;
        background.taken = true;
        M.bgWidth = S.bgWidth;
        M.bgRotation = S.bgRotation;
        if (M.bgImageMutex) M.bgImageMutex->Unlock();
    }
    M.bgImageMode = S.bgImageMode;
    M.bgColor = S.bgColor;

    // S.currentLayer belongs to the other page and cannot be shared, so the layer with the same id
    // is looked up among this page's own. If none is found the pointer stays null.
    M.currentLayer = nullptr;
    M.currentLayerId = S.currentLayerId.load();
    if (S.currentLayer) {
        const int id = S.currentLayer->GetId();
        for (int i = 0, n = M.layerList.GetCount(); i < n; ++i) {
            auto* layer = static_cast<LayerDoc*>(M.layerList.Get(i));
            if (layer && layer->GetId() == id) {
                M.currentLayer = layer;
                M.currentLayerId = id;
                break;
            }
        }
    }
    M.bundle = std::move(bundle);
    M.templateUri = std::move(templateUri);
    M.width = newWidth;
    M.height = newHeight;
    M.loadScale = scale;
    M.recordTime = S.recordTime;
    // Provisional: replaced by the source's time if the canvas cache is copied as well.
    M.lastEditedTime = Doc::GetCurrentTimeMicroseconds();
    M.recordLastTime = S.recordLastTime;
    M.objectEventListener = S.objectEventListener;
    M.rotation = S.rotation;
    M.hasRecordedObject = S.hasRecordedObject;
    M.latitude = S.latitude;
    M.longitude = S.longitude;
    if (scale != 1.0f) {
        M.drawnRectOfAllObject = Scaled(M.drawnRectOfAllObject, scale, scale);
    }
    if (M.historyManager) {
        // The old steps were recorded against content that has just been replaced, so they cannot
        // be undone any more.
        M.historyManager->ClearAll();
        M.historyManager->ResetLastEditedTime();
    }
    M.changed = true;
    M.layerChanged = true;

    // Reported only after every field is set, so even a failed copy leaves the page's fields
    // filled in.
    if (!whole) return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY, "Copy - a tag or layer was left out");

    // The engine's cache of the page, without its undo cache. The copy is best effort: a text
    // that cannot be converted stays empty, and running out of memory leaves the cache out.
    try {
        std::string sourceFolder, sourceId, noteFolder, pageId;
        String sourceDir;
        if (!sourceDir.Construct() || !base->GetInternalDirectory(&sourceDir)) {
            ORVI_DOC_LOG("Copy - GetInternalDirectory(&sourceCache) false");
        } else {
            ToUtf8(&sourceDir, sourceFolder);
        }
        ToUtf8(S.uuid.get(), sourceId);
        // The cache of a page lies in the folder canvas of the internal directory, in a subfolder
        // named by the page's id.
        sourceFolder += "/canvas/" + sourceId;
        // A page without a note folder has no canvas folder to copy into.
        if (mine) ToUtf8(mine->GetInternalDirectory(), noteFolder);
        if (!noteFolder.empty() && Accessible(sourceFolder)) {
            const std::string canvas = noteFolder + "/canvas/";
            if (!Accessible(canvas) && ::mkdir(canvas.c_str(), 0777) != 0) {
                // Only logged: without this folder CopyCanvasCache cannot make its own either and
                // returns false.
                ORVI_DOC_LOG("Copy - make dest canvas dir fail , error = %d", errno);
            }
            ToUtf8(M.uuid.get(), pageId);
            if (CopyCanvasCache(canvas + pageId, sourceFolder)) {
                ORVI_DOC_LOG("__CopyCanvasCache - success");
                // With the cache in place the page takes over the source's edit time; otherwise
                // the time of the copy stays.
                M.lastEditedTime = S.lastEditedTime;
            }
        }
    } catch (const std::bad_alloc&) {
        // Caught here and not by the outer handler, which would report a page that is already
        // complete as a failed copy.
        ORVI_DOC_LOG("Copy - the canvas cache was not copied: out of memory");
    }
    ORVI_DOC_LOG("<<< Copy End : %p", static_cast<void*>(this));
    return true;
} catch (const std::bad_alloc&) {
    return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
}

}  // namespace Orvi
