// The object manager's admission step and its insert operations: what puts new objects on the
// page the canvas shows. Every object made here is held by a unique_ptr until the page takes it,
// so that a refused one is deleted once on every path.

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "AppPaths/AppPaths.h"
#include "CanvasHelper/CanvasHelper.h"
#include "NoteHelper/NoteHelper.h"
#include "ObjectConfigSpec/ObjectConfigSpec.h"
#include "ObjectManager/ObjectManager.h"
#include "ObjectTraceQt.h"
#include "ObjectUtil/ObjectUtil.h"
#include "ObjectUtilQt/ObjectUtilQt.h"
#include "StringConversions/StringConversions.h"
#include "Vectorix/VectorixIF.h"
#include "orvi/Bitmap.h"
#include "orvi/List.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/OrviSettingInfo.h"
#include "orvi/OrviTextMeasure.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

// Failures of the insert operations are written at every verbosity.
#define INSERT_FAILURE(...) ORVI_LOG(0, "[CORE] ", __VA_ARGS__)

namespace ControlCore {

namespace {

// Page object filters of PageDoc::GetObjectList.
constexpr int kFilterTextBox = 2;
constexpr int kFilterImage = 4;
constexpr int kFilterContainer = 8;

// The result is borrowed: callers hand it straight to an object's setter and never release it.
const Orvi::String* insertKey(ObjectConfigSpec::Key key) {
    return ObjectConfigSpec::string(key);
}

// A key or value made for the call.
class CallText {
public:
    explicit CallText(const char* text) { m_text.Construct(text); }
    // The pointer is into this object, so the CallText has to outlive the call that receives it.
    // The callers therefore keep it in a named local until the setter has returned.
    const Orvi::String* get() const { return &m_text; }

private:
    Orvi::String m_text;
};

// Tallies of one page, grouped the way the limits are. Images and containers share one counter,
// while a voice tag, which is itself a container, is counted apart and does not use up the shared
// allowance.
struct PageCounts {
    int textBoxes = 0;
    int imagesAndContainers = 0;
    int voiceTags = 0;
};

// Takes a fresh tally from the page's filtered lists; a null list counts as 0. With 5 images and 3
// containers, one of them a voice tag, the result is voiceTags 1 and imagesAndContainers 5 + 3 - 1
// = 7.
PageCounts countPageObjects(Orvi::PageDoc* page) {
    PageCounts counts;
    const Orvi::ObjectList* images = page->GetObjectList(kFilterImage);
    // The number is taken out at once, because the next GetObjectList call refills the list that
    // images points to.
    const int imageCount = images ? images->GetCount() : 0;
    const Orvi::ObjectList* boxes = page->GetObjectList(kFilterTextBox);
    counts.textBoxes = boxes ? boxes->GetCount() : 0;
    // The filtered list is the page's own and refilled by the next call: read it whole first.
    const Orvi::ObjectList* containers = page->GetObjectList(kFilterContainer);
    const int containerCount = containers ? containers->GetCount() : 0;
    for (int i = 0; i < containerCount; ++i)
        if (getObjectType(containers->Get(i)) == OBJECT_TYPE_VOICE_TAG) ++counts.voiceTags;
    counts.imagesAndContainers = imageCount + containerCount - counts.voiceTags;
    return counts;
}

// The counter and limit of the object's kind on the page; null for a kind without a limit.
int* limitedCount(PageCounts& counts, const Orvi::ObjectBase* object, int* limit) {
    // Returns a pointer into counts rather than a number, so that the list form of update() can
    // raise the same counter as it appends. *limit is written only when the result is not null; a
    // caller must test the pointer before it reads the limit.
    switch (object->GetType()) {
        case Orvi::ObjectBase::TYPE_TEXT_BOX:
            *limit = ObjectManager::kMaxTextBoxes;
            return &counts.textBoxes;
        case Orvi::ObjectBase::TYPE_IMAGE:
            *limit = ObjectManager::kMaxImagesAndContainers;
            return &counts.imagesAndContainers;
        case Orvi::ObjectBase::TYPE_CONTAINER:
            // Voice tags have the container type, so the object type has to be looked at before
            // the shared limit is chosen. The split must match the one in countPageObjects, or an
            // object would be checked against a counter that leaves it out.
            if (getObjectType(object) == OBJECT_TYPE_VOICE_TAG) {
                *limit = ObjectManager::kMaxVoiceTags;
                return &counts.voiceTags;
            }
            *limit = ObjectManager::kMaxImagesAndContainers;
            return &counts.imagesAndContainers;
        default:
            return nullptr;
    }
}

Orvi::PageDoc* currentPage(ObjectManager& manager) {
    // Null when there is no note. Both forms of update() stop on a null page, and a page that is
    // not null also proves that getNote() gave a note.
    NoteHelper* note = manager.getNote();
    return note ? note->getCurrentPageDoc() : nullptr;
}

// The page is the owner once it has taken the object; until then the pointer deletes it.
bool admitOwned(ObjectManager& manager, std::unique_ptr<Orvi::ObjectBase> object, bool select) {
    // Relies on update() returning false only while the page has not taken the object. On false
    // the parameter goes out of scope and deletes the object; on true release() gives up the
    // pointer without deleting, as the page now owns it. Raw pointers kept by a caller stay usable
    // only in the second case.
    if (!object || !manager.update(object.get(), select)) return false;
    object.release();
    return true;
}

std::unique_ptr<Orvi::ObjectImage> newImage() {
    // Creation has two steps, the constructor and then Construct(), which can fail. A half-made
    // image is deleted by the unique_ptr and the caller gets null, so a result that is not null is
    // ready for its setters.
    auto image = std::make_unique<Orvi::ObjectImage>();
    if (!image->Construct()) return nullptr;
    return image;
}

std::unique_ptr<Orvi::ObjectTextBox> newTextBox() {
    auto box = std::make_unique<Orvi::ObjectTextBox>();
    if (!box->Construct()) return nullptr;
    return box;
}

struct BitmapRelease {
    // Bitmaps decoded by getResizedImageFromFilePath go back through its matching release function
    // instead of delete. A unique_ptr does not call its deleter for null, so a failed decode needs
    // no special case. Bitmaps passed in by a caller must not be put in a DecodedBitmap.
    void operator()(Orvi::Bitmap* bitmap) const {
        ObjectUtil::releaseResizedImageFromFilePath(bitmap);
    }
};
using DecodedBitmap = std::unique_ptr<Orvi::Bitmap, BitmapRelease>;

bool emptyRect(Orvi::RectF rect) {
    // The comparisons are negated so that a NaN edge counts as empty too: every comparison with
    // NaN is false, and a plain right <= left would let it through. A rectangle of zero width or
    // height is empty as well.
    return !(rect.right > rect.left) || !(rect.bottom > rect.top);
}

std::string utf8(const Orvi::String* text) {
    // Null becomes an empty string, so the failure messages can print a path that was not given.
    // The callers use c_str() within the same statement, while the temporary string is still
    // alive.
    return text ? stringToCString(text).toStdString() : std::string();
}

float currentPageHeight(ObjectManager& manager) {
    NoteHelper* note = manager.getNote();
    // No note gives -1, and any height that is not above 0 is turned into 0. fitCaptionHeight then
    // gets a limit that leaves no room, instead of an undefined one.
    const int height = note ? note->getCurrentPageHeight() : -1;
    return height > 0 ? static_cast<float>(height) : 0.0f;
}

}  // namespace

// ---- Admission

bool ObjectManager::update(Orvi::ObjectBase* object, bool select) {
    // Admits one object: check the limit, append, select, refresh. The return value decides
    // ownership for admitOwned, so false may be returned only before the page has taken the
    // object. A false after AppendObject would make the caller delete an object the page still
    // holds.
    OBJECT_TRACE("update() (object=%p, select=%d)", static_cast<void*>(object), select);
    Orvi::PageDoc* page = currentPage(*this);
    if (!object || !page) return false;
    PageCounts counts = countPageObjects(page);
    int limit = 0;
    // The test asks whether one more would fit. With a limit of 10, a page holding 9 takes the
    // object (10 > 10 is false) and a page holding 10 refuses it (11 > 10). A kind without a limit
    // has a null counter and skips the test.
    if (const int* count = limitedCount(counts, object, &limit); count && *count + 1 > limit) {
        OBJECT_TRACE("update() : the page holds %d, the limit", limit);
        notifyObjectEvent(ObjectListener::kObjectEventPageLimit, 0, &limit);
        return false;
    }
    // The panel is closed after the limit check and before the page changes, so an object refused
    // for the limit leaves an open panel as it was.
    closePanel();
    if (!page->AppendObject(object)) {
        INSERT_FAILURE("update() : the page did not take the object");
        return false;
    }
    // A voice tag is not selected; the canvas is panned back to the origin instead. Other objects
    // are selected unless a multi-insert is under way, and select set to true overrides even that.
    if (ObjectUtil::isEqualType(getObjectType(object), OBJECT_TYPE_VOICE_TAG)) {
        if (getNote()) getNote()->getCanvasHelper()->setPan(Orvi::PointF{0, 0});
    } else if (!getMultiInsertStatus() || select) {
        // This list exists just for the SelectObject call. If it cannot be built the object merely
        // stays unselected: it is on the page already, so the result is still true.
        Orvi::ObjectList selection;
        if (selection.Construct() && selection.Add(object)) page->SelectObject(&selection);
    }
    updateNote();
    return true;
}

bool ObjectManager::update(Orvi::ObjectList* list, bool select) {
    // Admits a list in one pass, with one tally, one panel close and one note update for the whole
    // list. Objects over their limit are skipped while later ones of another kind may still go in,
    // so false means that at least one was refused for its limit, not that the page is unchanged.
    OBJECT_TRACE("update() (list=%p, select=%d)", static_cast<void*>(list), select);
    Orvi::PageDoc* page = currentPage(*this);
    if (!list || !page) return false;
    closePanel();
    PageCounts counts = countPageObjects(page);
    Orvi::ObjectList appended;
    if (!appended.Construct()) return false;
    float lowest = 0;
    int refusedLimit = 0;
    bool refused = false;
    const int count = list->GetCount();
    for (int i = 0; i < count; ++i) {
        Orvi::ObjectBase* object = list->Get(i);
        if (!object) continue;
        int limit = 0;
        // The tally was taken once before the loop, so this counter has to follow the appends.
        // With room for 2 more images, a list of 3 gets the first two in and the third refused.
        int* counter = limitedCount(counts, object, &limit);
        if (counter && *counter + 1 > limit) {
            refused = true;
            refusedLimit = limit;
            continue;
        }
        if (!page->AppendObject(object)) {
            INSERT_FAILURE("update() : the page did not take object %d of the list", i);
            continue;
        }
        // Raised only after the page took the object, so that a failed append does not use up a
        // place under the limit.
        if (counter) ++*counter;
        appended.Add(object);
        // Keeps the largest bottom edge among the appended objects, to decide below whether the
        // view must move. It starts at 0, so when nothing was appended it stays there.
        lowest = std::max(lowest, object->GetRect().bottom);
    }
    CanvasHelper* canvas = getNote()->getCanvasHelper();
    const Orvi::PointF pan = canvas->getPan();
    const float longSide = static_cast<float>(getDefaultPageLongSide());
    // When the lowest edge lies more than one page long side below the pan, the view moves and the
    // selection is skipped. With pan.y 0, a long side of 1000 and a lowest edge of 1500, the new
    // pan.y is 1500 - 700 = 800, which puts that edge 700 below the top of the view.
    if (lowest > pan.y + longSide) {
        canvas->setPan(Orvi::PointF{pan.x, lowest - 0.7f * longSide});
    } else if (select && appended.GetCount() > 0) {
        page->SelectObject(&appended);
    }
    updateNote();
    // One event is sent after the loop however many objects were refused, carrying the limit of
    // the last refused one. By then the accepted objects are on the page and the note is updated.
    if (refused) {
        notifyObjectEvent(ObjectListener::kObjectEventPageLimit, 0, &refusedLimit);
        return false;
    }
    return true;
}

// ---- Placement

Orvi::Rect ObjectManager::getNoteClientRect(Orvi::Rect clientRect) {
    // The difference is taken in 64 bits because two int32_t edges can lie further apart than an
    // int32_t holds. The clamp turns an inverted pair into 0 and an oversized one into INT32_MAX.
    const auto side = [](int32_t low, int32_t high) {
        const int64_t size = int64_t{high} - low;
        return static_cast<int32_t>(std::clamp<int64_t>(size, 0, INT32_MAX));
    };
    // The result keeps only the size of clientRect; its origin is always 0, 0. Without a note or
    // canvas this size is returned as it is.
    Orvi::Rect area{0, 0, side(clientRect.left, clientRect.right),
                    side(clientRect.top, clientRect.bottom)};
    NoteHelper* note = getNote();
    if (!note || !note->getCanvasHelper()) return area;
    CanvasHelper* canvas = note->getCanvasHelper();
    const double zoom = canvas->getZoomRatio();
    // The area is cut down to what the page covers at the present zoom. A canvas 1440 wide at zoom
    // 0.5 covers 720 pixels, so a client area 1080 wide becomes 720. A larger page leaves the
    // client size alone, and a value that is not finite is ignored, as it could not be converted
    // to an integer.
    const double width = canvas->getWidth() * zoom, height = canvas->getHeight() * zoom;
    if (std::isfinite(width) && width < area.right) area.right = static_cast<int32_t>(width);
    if (std::isfinite(height) && height < area.bottom) area.bottom = static_cast<int32_t>(height);
    // A negative canvas size would have passed the comparison above, so both sides are brought
    // back to at least 0. Callers then meet an empty area at worst, never an inverted one.
    area.right = std::max(area.right, 0);
    area.bottom = std::max(area.bottom, 0);
    OBJECT_TRACE("getNoteClientRect() (%d, %d)", area.right, area.bottom);
    return area;
}

namespace {

// The default placement of a bitmap in the area, in view pixels; empty for an empty area.
Orvi::RectF defaultPlacement(Orvi::Rect area, const Orvi::Bitmap* bitmap) {
    Orvi::RectF rect =
        ObjectUtil::getDefaultCenterRect(area.right - area.left, area.bottom - area.top, bitmap);
    // getDefaultCenterRect is given just a width and a height, so its rectangle is relative to the
    // area and has to be moved by the area's origin.
    rect.left += area.left;
    rect.right += area.left;
    rect.top += area.top;
    rect.bottom += area.top;
    return rect;
}

}  // namespace

namespace {

// The image of the picture set by setPicture at the view rectangle, made current and admitted.
template <class SetPicture>
bool admitNewImage(ObjectManager& manager, Orvi::RectF viewRect, const Orvi::String* filePath,
                   int type, bool select, SetPicture setPicture) {
    // Shared by both createImageObject forms, which differ only in how the picture gets into the
    // image. setPicture is run before this function returns, so the pointers its lambda captures
    // need to live no longer than the call. The view rectangle must already have been found not
    // empty.
    std::unique_ptr<Orvi::ObjectImage> image = newImage();
    if (!image) return false;
    // Placement is computed in view pixels, while the object is stored in the note's own
    // coordinates, hence the conversion.
    image->SetRect(ObjectUtil::convertAbsolute(viewRect, manager.getNote()), true);
    setPicture(*image);
    image->SetOutOfCanvasEnabled(true);
    setObjectType(image.get(), type);
    const CallText none("");
    // The key is written even when there is no path.
    image->SetExtraDataString(insertKey(ObjectConfigSpec::FILE_PATH),
                              filePath ? filePath : none.get());
    image->SetExtraDataInt(insertKey(ObjectConfigSpec::BORDER_TYPE), 0);
    // Done before admission, while image still holds the pointer: after the std::move below,
    // image.get() would be null.
    manager.setCurrentObject(image.get());
    if (!admitOwned(manager, std::move(image), select)) {
        // A refused image has been deleted by admitOwned, so the manager must not go on naming it
        // as the current object. The cast gives the null a definite pointer type.
        manager.setCurrentObject(static_cast<const Orvi::ObjectBase*>(nullptr));
        return false;
    }
    return true;
}

}  // namespace

bool ObjectManager::createImageObject(Orvi::RectF viewRect, const Orvi::Bitmap* bitmap,
                                      const Orvi::String* filePath, int type, bool select) {
    OBJECT_TRACE("createImageObject() (type=%d)", type);
    // The bitmap stays the caller's. An empty rectangle is what defaultPlacement gives for an area
    // without room, so the image forms pass their placement on unchecked and rely on this test.
    if (!bitmap || emptyRect(viewRect)) {
        INSERT_FAILURE("createImageObject() : no bitmap or no room for it");
        return false;
    }
    return admitNewImage(*this, viewRect, filePath, type, select,
                         [bitmap](Orvi::ObjectImage& image) { image.SetImage(bitmap); });
}

bool ObjectManager::createImageObject(Orvi::RectF viewRect, const Orvi::Bitmap* bitmap,
                                      PreparedPicture* prepared, const Orvi::String* filePath,
                                      int type, bool select) {
    OBJECT_TRACE("createImageObject() (prepared=%d, type=%d)", prepared != nullptr, type);
    // The bitmap is required even when a prepared picture is given, because it is the fallback if
    // the image does not adopt the prepared one.
    if (!bitmap || emptyRect(viewRect)) {
        INSERT_FAILURE("createImageObject() : no bitmap or no room for it");
        return false;
    }
    return admitNewImage(*this, viewRect, filePath, type, select,
                         [bitmap, prepared](Orvi::ObjectImage& image) {
                             // The file is the bitmap's encoding; without it, encode here.
                             if (prepared && prepared->file && prepared->decoded &&
                                 image.AdoptImage(prepared->file, prepared->decoded)) {
                                 // Set only after AdoptImage succeeded, so the caller can tell
                                 // from taken whether the prepared file and decoded picture went
                                 // to the image. On each other path it is left as it was and the
                                 // bitmap is used.
                                 prepared->taken = true;
                                 return;
                             }
                             image.SetImage(bitmap);
                         });
}

// ---- Pictures

void ObjectManager::insertImage(const Orvi::String* filePath, Orvi::Rect clientRect, int type) {
    OBJECT_TRACE("insertImage() (type=%d)", type);
    // Ends multi-insert mode for a single picture. The same call opens the other single insert
    // operations.
    setMultiInsertStatus(false);
    // The decoded bitmap is held until the function returns, which covers its use for both the
    // placement and the picture, and it is released on the early return as well.
    DecodedBitmap bitmap(ObjectUtil::getResizedImageFromFilePath(filePath));
    if (!bitmap) {
        INSERT_FAILURE("[DecodingFail] :filePath=%s", utf8(filePath).c_str());
        return;
    }
    const Orvi::Rect area = getNoteClientRect(clientRect);
    createImageObject(defaultPlacement(area, bitmap.get()), bitmap.get(), filePath, type, true);
}

void ObjectManager::insertImage(const QString& filePath, Orvi::Rect clientRect, int type) {
    Orvi::String path;
    // The Qt forms convert their text and forward to the Orvi::String form. A failed conversion
    // ends the call with nothing inserted; the converted strings are locals that live through the
    // forwarded call.
    if (!cstringToString(filePath, &path)) return;
    insertImage(&path, clientRect, type);
}

void ObjectManager::insertImage(const Orvi::String* filePath, const Orvi::Bitmap* bitmap,
                                Orvi::Rect clientRect, int type) {
    OBJECT_TRACE("insertImage() (bitmap=%p, type=%d)", static_cast<const void*>(bitmap), type);
    setMultiInsertStatus(false);
    if (!bitmap) {
        INSERT_FAILURE("[DecodingFail] bitmap is null");
        return;
    }
    // The bitmap belongs to the caller here and is not released; filePath is only recorded on the
    // image and is not opened.
    const Orvi::Rect area = getNoteClientRect(clientRect);
    createImageObject(defaultPlacement(area, bitmap), bitmap, filePath, type, true);
}

namespace {

// The bulk forms: take gives the bitmap of entry i, decoding it into owned when it must be
// released.
template <class Take>
void insertCascade(ObjectManager& manager, int count, const Orvi::List* filePaths,
                   Orvi::Rect clientRect, int type, Take take) {
    // Clears a stop left from an earlier run, which would otherwise end this one at its first
    // entry. The flag is read again before each entry, so a stop takes effect between pictures,
    // and those already placed stay on the page.
    manager.setMultiInsertForceStop(false);
    const Orvi::Rect area = manager.getNoteClientRect(clientRect);
    ObjectUtil::ImageCascade cascade(area);
    for (int i = 0; i < count; ++i) {
        if (manager.getMultiInsertForceStop()) {
            INSERT_FAILURE("[MultiInsertForceStop]");
            return;
        }
        // The path list may be missing or shorter than count when the bitmaps are given directly;
        // such an entry goes on with a null path.
        const auto* path = filePaths && i < filePaths->GetCount()
                               ? static_cast<const Orvi::String*>(filePaths->Get(i))
                               : nullptr;
        // Declared inside the loop so that a bitmap decoded for one entry is released before the
        // next is decoded. A long list then holds one decoded picture at a time.
        DecodedBitmap owned;
        const Orvi::Bitmap* bitmap = take(i, path, owned);
        if (bitmap) {
            Orvi::RectF rect = ObjectUtil::getDefaultCenterRect(area.right - area.left,
                                                                area.bottom - area.top, bitmap);
            // Each picture starts from its own centred rectangle, and the cascade gives the shift
            // for its size. Adding the same offset to opposite edges moves the rectangle without
            // changing its width or height.
            const Orvi::PointF offset =
                cascade.place(rect.right - rect.left, rect.bottom - rect.top);
            rect.left += offset.x;
            rect.right += offset.x;
            rect.top += offset.y;
            rect.bottom += offset.y;
            manager.createImageObject(rect, bitmap, path, type, true);
            if (ObjectListener::OnProgressUpdate* progress = manager.getOnProgressUpdateListener())
                progress->onProgressUpdate(static_cast<int>((int64_t{i} + 1) * 100 / count));
        }
        // Runs for an entry without a bitmap too, so the cascade moves in step with the index and
        // not with the number of pictures placed.
        cascade.advance();
    }
}

}  // namespace

void ObjectManager::insertImage(const Orvi::List* filePaths, Orvi::Rect clientRect, int type) {
    OBJECT_TRACE("insertImage() (paths=%p, type=%d)", static_cast<const void*>(filePaths), type);
    if (!filePaths || filePaths->GetCount() <= 0) return;
    insertCascade(*this, filePaths->GetCount(), filePaths, clientRect, type,
                  [](int, const Orvi::String* path, DecodedBitmap& owned) -> const Orvi::Bitmap* {
                      // The decoded bitmap is put into the loop's owned pointer, and the plain
                      // pointer returned stays valid until that loop pass ends. Null makes
                      // insertCascade pass over the entry.
                      owned.reset(ObjectUtil::getResizedImageFromFilePath(path));
                      if (!owned) INSERT_FAILURE("[DecodingFail] :filePath=%s", utf8(path).c_str());
                      return owned.get();
                  });
}

void ObjectManager::insertImage(const Orvi::List* bitmaps, const Orvi::List* filePaths,
                                Orvi::Rect clientRect, int type) {
    OBJECT_TRACE("insertImage() (bitmaps=%p, type=%d)", static_cast<const void*>(bitmaps), type);
    if (!bitmaps || bitmaps->GetCount() <= 0) return;
    insertCascade(*this, bitmaps->GetCount(), filePaths, clientRect, type,
                  [bitmaps](int i, const Orvi::String*, DecodedBitmap&) {
                      // The list's bitmaps belong to the caller, so owned is left empty and
                      // nothing is released here.
                      const auto* bitmap = static_cast<const Orvi::Bitmap*>(bitmaps->Get(i));
                      if (!bitmap) INSERT_FAILURE("[DecodingFail] bitmap is null");
                      return bitmap;
                  });
}

void ObjectManager::insertImage(const QStringList& filePaths, Orvi::Rect clientRect, int type) {
    // texts owns the strings and list holds bare pointers to them. Each string is allocated on its
    // own, so its address stays the same when the vector grows.
    std::vector<std::unique_ptr<Orvi::String>> texts;
    Orvi::List list;
    if (!list.Construct()) return;
    for (const QString& path : filePaths) {
        auto text = std::make_unique<Orvi::String>();
        // The whole list is converted before anything is inserted, so one path that fails leaves
        // the page untouched.
        if (!cstringToString(path, text.get()) || !list.Add(text.get())) return;
        texts.push_back(std::move(text));
    }
    insertImage(&list, clientRect, type);
    // The list is emptied while the strings are still alive; texts then deletes them.
    list.RemoveAll();
}

// ---- Map captures

void ObjectManager::insertMapImage(const Orvi::String* filePath, const Orvi::String* geoData,
                                   Orvi::Rect clientRect, int type, const Orvi::String* address) {
    OBJECT_TRACE("insertMapImage() (type=%d)", type);
    // Inserts two objects: the capture, then a text box with the address under it. The capture
    // must be admitted first, since the caption is placed from its final rectangle. A caption that
    // cannot be made or is refused does not take the capture back.
    setMultiInsertStatus(false);
    DecodedBitmap bitmap(ObjectUtil::getResizedImageFromFilePath(filePath));
    if (!bitmap) {
        INSERT_FAILURE("[DecodingFail] :filePath=%s", utf8(filePath).c_str());
        return;
    }
    const Orvi::RectF viewRect = defaultPlacement(getNoteClientRect(clientRect), bitmap.get());
    if (emptyRect(viewRect)) {
        INSERT_FAILURE("insertMapImage() : no room for the capture");
        return;
    }
    std::unique_ptr<Orvi::ObjectImage> image = newImage();
    if (!image) return;
    image->SetRect(ObjectUtil::convertAbsolute(viewRect, getNote()), true);
    image->SetImage(bitmap.get());
    image->SetOutOfCanvasEnabled(true);
    setObjectType(image.get(), type);
    const CallText none("");
    image->SetExtraDataString(insertKey(ObjectConfigSpec::GEO), geoData ? geoData : none.get());
    image->SetExtraDataString(insertKey(ObjectConfigSpec::FILE_PATH),
                              filePath ? filePath : none.get());
    // The plain pointer is taken before the move. It may be used below only because admission
    // succeeded: the page then owns the image and keeps it, whereas a refusal deletes it and
    // returns at once.
    Orvi::ObjectImage* placed = image.get();
    if (!admitOwned(*this, std::move(image), true)) return;

    const Orvi::RectF rect = placed->GetRect();
    std::unique_ptr<Orvi::ObjectTextBox> caption = newTextBox();
    if (caption) {
        caption->SetText(address);
        // The box starts as a strip of no height along the capture's bottom edge, as wide as the
        // capture. Its text, rectangle and text setting must all be in place before
        // fitCaptionHeight, which measures the box as it then stands.
        caption->SetRect(Orvi::RectF{rect.left, rect.bottom, rect.right, rect.bottom}, true);
        setObjectType(caption.get(), OBJECT_TYPE_TEXT_BOX);
        caption->SetAutoFitOption(Orvi::ObjectTextBox::AUTO_FIT_VERTICAL);
        applyTextSetting(caption.get());
        const float height = fitCaptionHeight(caption.get());
        // Sets the final rectangle from the returned height. When measuring failed that height is
        // 0 and the box stays a flat strip.
        caption->SetRect(Orvi::RectF{rect.left, rect.bottom, rect.right, rect.bottom + height},
                         true);
        admitOwned(*this, std::move(caption), true);
    }
    // Comes last so that the current object is the capture and not its caption.
    setCurrentObject(placed);
}

void ObjectManager::insertMapImage(const QString& filePath, const QString& geoData,
                                   Orvi::Rect clientRect, int type, const QString& address) {
    Orvi::String path, geo, text;
    if (!cstringToString(filePath, &path) || !cstringToString(geoData, &geo) ||
        !cstringToString(address, &text))
        return;
    insertMapImage(&path, &geo, clientRect, type, &text);
}

float ObjectManager::fitCaptionHeight(Orvi::ObjectTextBox* box) {
    OBJECT_TRACE("fitCaptionHeight()");
    // Gives the box the height its text needs, cut off at the page's bottom margin, and returns
    // that height. It changes the box's rectangle and maximum size; when it returns 0 early, for
    // no box or a failed measure, the box is left as it was.
    if (!box) return 0;
    Orvi::OrviTextMeasure measure;
    if (!measure.Construct()) return 0;
    // A box without text is measured as one line.
    std::unique_ptr<Orvi::ObjectTextBox> stand;
    Orvi::ObjectTextBox* measured = box;
    if (!box->GetText() || box->GetText()->GetLength() <= 0) {
        // The one-letter text goes into a copy, so the measured line has the box's own width and
        // settings while the real box keeps its empty text.
        stand = newTextBox();
        const CallText one("a");
        if (!stand || !stand->Copy(box) || !stand->SetText(one.get())) return 0;
        measured = stand.get();
    }
    measure.SetObjectText(measured);
    const Orvi::RectF rect = box->GetRect();
    float bottom = rect.top + static_cast<float>(measure.GetMinimumHeight());
    const float limit = currentPageHeight(*this) - kPageBottomMargin;
    // The inner min stops at the limit and the outer max keeps bottom from rising above top. With
    // top 900, a needed height of 60 and a limit of 940, bottom is 940 and the result 40. With top
    // 960 the box already starts below the limit, so bottom is 960 and the result 0.
    bottom = std::max(std::min(bottom, limit), rect.top);
    box->SetRect(Orvi::RectF{rect.left, rect.top, rect.right, bottom}, true);
    // Later growth is bounded by the same limit: the maximum height is the space left between top
    // and the limit, and 0 when there is none.
    box->SetMaxSize(rect.right - rect.left, std::max(0.0f, limit - rect.top));
    return bottom - rect.top;
}

// ---- Text setting

void ObjectManager::applyTextSetting(Orvi::ObjectTextBox* box) {
    OBJECT_TRACE("applyTextSetting() (box=%p)", static_cast<void*>(box));
    if (!box) return;
    // Gives a box the canvas's present text setting, but just where it has none: spans are added
    // only if it has no spans, paragraphs only if it has no paragraph list. A box that already
    // carries its own formatting keeps it. Without a canvas the default values of the setting
    // record are used.
    const Orvi::String* text = box->GetText();
    const int length = text && text->GetPointer() ? std::max(text->GetLength(), 0) : 0;
    Orvi::OrviSettingTextInfo setting;
    NoteHelper* note = getNote();
    if (note && note->getCanvasHelper()) note->getCanvasHelper()->getTextSettingInfo(setting);

    using Span = Orvi::ObjectTextBox::TextSpanInfo;
    using Paragraph = Orvi::ObjectTextBox::TextParagraphInfo;
    const Orvi::List* spans = box->GetSpans();
    if (!spans || spans->GetCount() == 0) {
        // Each span is allocated separately and freed through Span::Release. The separate
        // allocation matters because add() returns a reference that has to stay valid while
        // further records make the vector grow.
        std::vector<std::unique_ptr<Span, void (*)(Span*)>> records;
        const auto add = [&](int32_t kind) -> Span& {
            records.emplace_back(new Span, &Span::Release);
            Span& span = *records.back();
            span.type = kind;
            span.start = 0;
            // The end is stored in 16 bits, so it is capped at 65535; a plain cast would wrap,
            // turning a length of 65536 into 0. Each span covers the text from its start to this
            // end.
            span.end = static_cast<uint16_t>(std::min(length, 0xFFFF));
            span.intervalType = 0;
            return span;
        };
        // A size that is not finite or not above 0 gives the default record's size.
        const bool sized = std::isfinite(setting.size) && setting.size > 0;
        add(Orvi::ObjectTextBox::SPAN_TYPE_FONT_SIZE).value.size =
            sized ? setting.size : Orvi::OrviSettingTextInfo().size;
        add(Orvi::ObjectTextBox::SPAN_TYPE_FOREGROUND_COLOR).value.color =
            static_cast<uint32_t>(setting.color);
        add(Orvi::ObjectTextBox::SPAN_TYPE_BACKGROUND_COLOR).value.color =
            static_cast<uint32_t>(setting.backgroundColor);
        add(Orvi::ObjectTextBox::SPAN_TYPE_BOLD).value.flag =
            (setting.style & Orvi::OrviSettingTextInfo::STYLE_BOLD) != 0;
        add(Orvi::ObjectTextBox::SPAN_TYPE_ITALIC).value.flag =
            (setting.style & Orvi::OrviSettingTextInfo::STYLE_ITALIC) != 0;
        add(Orvi::ObjectTextBox::SPAN_TYPE_UNDERLINE).value.flag =
            (setting.style & Orvi::OrviSettingTextInfo::STYLE_UNDERLINE) != 0;
        Span& font = add(Orvi::ObjectTextBox::SPAN_TYPE_FONT_NAME);
        // Set to null first, so the record has a defined name when the setting has no font or the
        // copy fails. On success release() hands the copied string over to the record.
        font.value.name = nullptr;
        if (setting.font) {
            auto name = std::make_unique<Orvi::String>();
            if (name->Construct(setting.font)) font.value.name = name.release();
        }
        add(Orvi::ObjectTextBox::SPAN_TYPE_TEXT_DIRECTION).value.number = setting.direction;
        Orvi::List list;
        if (list.Construct()) {
            bool complete = true;
            // After one failed Add the rest are not tried and SetSpan is not called, so the box
            // gets the full set of spans or none. The list holds pointers to records owned by this
            // function and is emptied before they are freed.
            for (auto& record : records) complete = complete && list.Add(record.get());
            if (complete) box->SetSpan(&list);
            list.RemoveAll();
        }
    }
    if (!box->GetParagraphs()) {
        int breaks = 0;
        const auto* units = text ? reinterpret_cast<const char16_t*>(text->GetPointer()) : nullptr;
        for (int i = 0; units && i < length; ++i)
            if (units[i] == u'\n' || units[i] == u'\r') ++breaks;
        // Paragraph ends count lines, not characters: "a\nb" has one break and gives 2, and an
        // empty text gives 1. The cap keeps the value within 16 bits.
        const uint16_t lines = static_cast<uint16_t>(std::min(breaks + 1, 0xFFFF));
        // A plain array is enough here, as these records hold just numbers; their addresses stay
        // fixed while the list refers to them.
        Paragraph records[3];
        records[0].type = Orvi::ObjectTextBox::PARAGRAPH_TYPE_ALIGN;
        records[0].value.flag = static_cast<uint8_t>(setting.align);
        records[1].type = Orvi::ObjectTextBox::PARAGRAPH_TYPE_INDENT;
        records[1].value.number = setting.indent;
        records[2].type = Orvi::ObjectTextBox::PARAGRAPH_TYPE_LINE_SPACING;
        records[2].value.flag = static_cast<uint8_t>(setting.lineSpacingType);
        records[2].spacing = setting.lineSpacing;
        Orvi::List list;
        if (list.Construct()) {
            bool complete = true;
            for (Paragraph& record : records) {
                record.start = 0;
                record.end = lines;
                complete = complete && list.Add(&record);
            }
            if (complete) box->SetParagraph(&list);
            list.RemoveAll();
        }
    }
}

// ---- Shapes

void ObjectManager::insertShapeImage(const Orvi::String* shapePath, int preload,
                                     Orvi::Rect clientRect, int type) {
    (void)clientRect;
    OBJECT_TRACE("insertShapeImage() (type=%d,preloadData=%d)", type, preload);
    setMultiInsertStatus(false);
    NoteHelper* note = getNote();
    if (!note || !shapePath) return;
    // The shape is centred on the note by its own size, so no view rectangle or conversion is
    // involved. If the side were 200 on a note 1000 wide, left would be 400 and right 600.
    const float width = static_cast<float>(getNoteWidth()),
                height = static_cast<float>(getNoteHeight());
    const float left = (width - kShapeSide) / 2, top = (height - kShapeSide) / 2;
    const Orvi::RectF rect{left, top, left + kShapeSide, top + kShapeSide};
    std::unique_ptr<Orvi::ObjectImage> image = newImage();
    if (!image) return;
    image->SetRect(rect, true);
    image->SetOutOfCanvasEnabled(true);
    const float margin = static_cast<float>(VectorixIF::getDefaultLinePathMargin());
    // The path's end points are stored inset by the margin on all four sides, while the image
    // keeps the full square.
    const Orvi::RectF inner{rect.left + margin, rect.top + margin, rect.right - margin,
                            rect.bottom - margin};
    setObjectType(image.get(), type);
    image->SetExtraDataString(insertKey(ObjectConfigSpec::CURRENT_PAGE), shapePath);
    // A line is told from other shapes by its path, and that decides two stored values: shape type
    // 2 with the ratio kept for a line, 1 with a free ratio otherwise.
    const bool line = ObjectUtil::getIsLineShapeObject(shapePath);
    image->SetExtraDataInt(insertKey(ObjectConfigSpec::SHAPE_TYPE), line ? 2 : 1);
    image->SetExtraDataInt(insertKey(ObjectConfigSpec::KEEP_RATIO), line ? 1 : 0);
    const float strokeWidth = ObjectUtil::scaleLineWidth(ObjectUtil::getPageWidthRatio(note), 10);
    // These helpers build the key, and for setText the value, as locals that last until the setter
    // has returned.
    const auto setInt = [&](const char* key, double value) {
        const CallText k(key);
        image->SetOorDataInt(k.get(), ObjectUtil::toStoredInt(value));
    };
    const auto setText = [&](const char* key, const char* value) {
        const CallText k(key), v(value);
        image->SetOorDataString(k.get(), v.get());
    };
    // Stored in thousandths, since the field is an integer: a stroke of 2.5 becomes 2500 and keeps
    // its fraction.
    setInt("strokeWeight", 1000.0 * strokeWidth);
    setText("strokeColor", "#FF000000");
    setText("fillColor", "#00000000");
    setInt("startX", inner.left);
    setInt("startY", inner.top);
    setInt("endX", inner.right);
    setInt("endY", inner.bottom);
    // The picture as the stored colours say: an opaque black outline and no fill.
    ObjectUtil::updateShapeBitmap(image.get(), strokeWidth, static_cast<int>(0xFF000000u), 0, note);
    admitOwned(*this, std::move(image), true);
}

void ObjectManager::insertShapeImage(const QString& shapePath, int preload, Orvi::Rect clientRect,
                                     int type) {
    Orvi::String path;
    if (!cstringToString(shapePath, &path)) return;
    insertShapeImage(&path, preload, clientRect, type);
}

// ---- Video and web video

void ObjectManager::insertVideo(const Orvi::String* videoPath, const Orvi::Bitmap* thumbnail,
                                Orvi::Rect clientRect, int type) {
    OBJECT_TRACE("insertVideo() (type=%d)", type);
    setMultiInsertStatus(false);
    // checkVideoPath answers with the reason for a refusal, and an empty answer means the path is
    // accepted. It runs before any object is made.
    if (const std::string reason = ObjectUtil::checkVideoPath(videoPath); !reason.empty()) {
        INSERT_FAILURE("insertVideo() : refused (%s): %s", reason.c_str(), utf8(videoPath).c_str());
        return;
    }
    if (!thumbnail) return;
    // The thumbnail serves twice, for the proportions of the placement and as the picture shown.
    // It stays the caller's.
    const Orvi::RectF viewRect = defaultPlacement(getNoteClientRect(clientRect), thumbnail);
    if (emptyRect(viewRect)) {
        INSERT_FAILURE("insertVideo() : no room for the video");
        return;
    }
    std::unique_ptr<Orvi::ObjectImage> image = newImage();
    if (!image) return;
    image->SetRect(ObjectUtil::convertAbsolute(viewRect, getNote()), true);
    image->SetImage(thumbnail);
    // Unlike the plain pictures, a video keeps its ratio on resize, cannot be rotated and may not
    // leave the canvas.
    image->SetResizeOption(Orvi::ObjectBase::RESIZE_OPTION_KEEP_RATIO);
    image->SetRotable(false);
    image->SetOutOfCanvasEnabled(false);
    setObjectType(image.get(), type);
    image->SetExtraDataString(insertKey(ObjectConfigSpec::VIDEO_PATH), videoPath);
    admitOwned(*this, std::move(image), true);
}

void ObjectManager::insertVideo(const QString& videoPath, const Orvi::Bitmap* thumbnail,
                                Orvi::Rect clientRect, int type) {
    Orvi::String path;
    if (!cstringToString(videoPath, &path)) return;
    insertVideo(&path, thumbnail, clientRect, type);
}

void ObjectManager::insertYoutube(const Orvi::String* videoId, const Orvi::String* thumbnailPath,
                                  const Orvi::Bitmap* picture, Orvi::Rect clientRect, int type) {
    OBJECT_TRACE("insertYoutube() (type=%d)", type);
    setMultiInsertStatus(false);
    if (const std::string reason = ObjectUtil::checkWebVideoId(videoId); !reason.empty()) {
        INSERT_FAILURE("insertYoutube() : refused (%s)", reason.c_str());
        return;
    }
    // This decoded thumbnail only gives the size for the placement below; what the object shows is
    // picture, which the caller provides and keeps. Both are required, and a missing one ends the
    // call before an object is made.
    DecodedBitmap thumbnail(ObjectUtil::getResizedImageFromFilePath(thumbnailPath));
    if (!thumbnail) {
        INSERT_FAILURE("[DecodingFail] :filePath=%s", utf8(thumbnailPath).c_str());
        return;
    }
    if (!picture) {
        INSERT_FAILURE("insertYoutube() : no picture to show");
        return;
    }
    const Orvi::RectF viewRect = defaultPlacement(getNoteClientRect(clientRect), thumbnail.get());
    if (emptyRect(viewRect)) {
        INSERT_FAILURE("insertYoutube() : no room for the video");
        return;
    }
    std::unique_ptr<Orvi::ObjectImage> image = newImage();
    if (!image) return;
    image->SetRect(ObjectUtil::convertAbsolute(viewRect, getNote()), true);
    image->SetImage(picture);
    image->SetResizeOption(Orvi::ObjectBase::RESIZE_OPTION_KEEP_RATIO);
    image->SetRotable(false);
    image->SetOutOfCanvasEnabled(false);
    setObjectType(image.get(), type);
    image->SetExtraDataString(insertKey(ObjectConfigSpec::YOUTUBE_ID), videoId);
    // The type and the video id are each stored twice, once as the object's type and extra data
    // and once as its runtime type and Oor data. A change to one copy has to be made to the other
    // as well.
    setObjectRuntimeType(image.get(), type);
    image->SetOorDataString(insertKey(ObjectConfigSpec::YOUTUBE_ID), videoId);
    admitOwned(*this, std::move(image), true);
}

void ObjectManager::insertYoutube(const QString& videoId, const QString& thumbnailPath,
                                  const Orvi::Bitmap* picture, Orvi::Rect clientRect, int type) {
    Orvi::String id, path;
    if (!cstringToString(videoId, &id) || !cstringToString(thumbnailPath, &path)) return;
    insertYoutube(&id, &path, picture, clientRect, type);
}

}  // namespace ControlCore
