/*
 * Runs an image object's panel: borders, cropping, resizing, sketch effects and picture
 * replacement are applied to the engine's ObjectImage and then announced through OnObjectChanged.
 * For sketch effects getObjectBitmap makes a source copy of the picture, keeps it in State and
 * publishes it to an optional shared preview slot. setSketchEffect filters that copy, so effects
 * replace one another instead of stacking. Copying and filtering are tied to the thread that built
 * the panel, and running out of memory there leaves the picture as it was.
 */
#include "ObjectPanelImage/ObjectPanelImage.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <utility>

#include "ImageEffectFilter/ImageEffectFilter.h"
#include "ObjectConfigSpec/ObjectConfigSpec.h"
#include "ObjectPanelImage/SketchPreviewSlot.h"
#include "ObjectPanelTrace.h"
#include "ObjectUtil/ObjectUtil.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/MotionEvent.h"
#include "orvi/ObjectImage.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace ControlCore {

namespace {

constexpr int kImageActionUp = 1;
// Coordinates beyond this are refused before they are truncated into ints.
constexpr double kImageCoordinateLimit = 1.0e9;

const Orvi::String* imageBorderKey() {
    return ObjectConfigSpec::string(ObjectConfigSpec::IMAGE_BORDER);
}

// Stores the index as decimal text in the object's extra data, where getImageBorder reads it back.
// Sixteen bytes hold the longest int, -2147483648, with its terminator. If the string can't be
// constructed, the old text stays.
void setImageBorderText(Orvi::ObjectImage* object, int index) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", index);
    Orvi::String value;
    if (value.Construct(text)) object->SetExtraDataString(imageBorderKey(), &value);
}

// The leading decimal number of the text; 0 when it has none or it overflows an int.
int readImageBorderText(const Orvi::String* text) {
    std::string utf8;
    if (!text || Orvi::ToUtf8(text, utf8) != 0) return 0;
    int value = 0;
    // Parsing stops at the first character that doesn't fit, so "12abc" gives 12 and "-1" gives
    // -1, while a leading space or plus sign gives 0.
    const auto [end, error] = std::from_chars(utf8.data(), utf8.data() + utf8.size(), value);
    (void)end;
    return error == std::errc() ? value : 0;
}

bool finiteImageRect(Orvi::RectF r) {
    return std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.right) &&
           std::isfinite(r.bottom);
}

// Inverted and zero-sized rects are refused as well as non-finite ones, so a caller may divide by
// the width or height afterwards.
bool usableImageRect(Orvi::RectF r) {
    return finiteImageRect(r) && r.right - r.left > 0 && r.bottom - r.top > 0 &&
           std::fabs(r.left) < kImageCoordinateLimit &&
           std::fabs(r.right) < kImageCoordinateLimit && std::fabs(r.top) < kImageCoordinateLimit &&
           std::fabs(r.bottom) < kImageCoordinateLimit;
}

// A point for the engine's whole-number rotation: truncated toward zero; false when it does not
// fit.
bool wholeImageUnit(float value, int* out) {
    // The limit lies below the largest int, about 2.1e9, so the cast can't overflow. On refusal
    // *out keeps its old value.
    if (!std::isfinite(value) || std::fabs(value) >= kImageCoordinateLimit) return false;
    *out = static_cast<int>(value);
    return true;
}

// Needs low to be no greater than high. The negated test also sends NaN to low, so it can't reach
// the cast.
int clampImageInt(double value, int low, int high) {
    if (!(value > low)) return low;
    if (value > high) return high;
    return static_cast<int>(value);
}

// The object's picture for the scope: each GetImage matched by its ReleaseImage.
class HeldPicture {
public:
    explicit HeldPicture(Orvi::ObjectImage* object) : m_object(object) {
        m_picture = object->GetImage();
    }
    ~HeldPicture() {
        // A GetImage that gave null gets no ReleaseImage. The object must outlive this holder.
        if (m_picture) m_object->ReleaseImage();
    }
    HeldPicture(const HeldPicture&) = delete;
    HeldPicture& operator=(const HeldPicture&) = delete;
    const Orvi::Bitmap* get() const { return m_picture; }

private:
    Orvi::ObjectImage* m_object;
    const Orvi::Bitmap* m_picture = nullptr;
};

// Runs an operation on the object's picture; the SDK's decoders may run out of memory by
// throwing, which ends the operation with the picture as it was and one log line.
template <class Operation>
auto guardedPictureOperation(const char* name, Operation operation) -> decltype(operation()) {
    try {
        return operation();
    } catch (const std::bad_alloc&) {
        ORVI_LOG(0, "[CORE] ", "%s: out of memory; the picture stays", name);
        // Only bad_alloc ends here; other exceptions pass on to the caller. The value-initialised
        // result is null for a pointer, false for a bool and nothing for void, so callers have to
        // read null or false as failure.
        return decltype(operation())();
    }
}

}  // namespace

struct ObjectPanelImage::State {
    NoteHelper* note = nullptr;
    ObjectPanelListener::OnMenuSelected* menuListener = nullptr;
    ObjectPanelListener::OnControlSizeChanged* sizeListener = nullptr;
    // The source copy every sketch effect starts from.
    SketchPreviewSlot::Snapshot source;
    Orvi::PageDoc* pageDoc = nullptr;
    std::shared_ptr<SketchPreviewSlot> slot;
    std::thread::id owner = std::this_thread::get_id();
};

ObjectPanelImage::ObjectPanelImage(Orvi::PageDoc* pageDoc, NoteHelper* note)
    : Orvi::OrviControlImage(pageDoc), m_state(std::make_unique<State>()) {
    PANEL_TRACE("ObjectPanelImage(pageDoc=%p,note=%p)", static_cast<void*>(pageDoc),
                static_cast<void*>(note));
    m_state->note = note;
    m_state->pageDoc = pageDoc;
    ObjectPanelImage::Construct();
}

ObjectPanelImage::~ObjectPanelImage() {
    PANEL_TRACE("~ObjectPanelImage()");
    // The slot is shared and may outlive the panel, so what was published under this address is
    // cleared before the address goes stale.
    if (m_state->slot) m_state->slot->clear(this);
}

// Compares the calling thread with the one that created State, which is the one that built the
// panel. The source copy is read and replaced without a lock, so the methods that check here give
// up at once on another thread.
bool ObjectPanelImage::onOwnerThread(const char* operation) const {
    if (std::this_thread::get_id() == m_state->owner) return true;
    ORVI_LOG(0, "[CORE] ", "%s: called off the UI thread; answered null", operation);
    return false;
}

NoteHelper* ObjectPanelImage::getNote() const {
    return m_state->note;
}

void ObjectPanelImage::setOnMenuSelected(ObjectPanelListener::OnMenuSelected* listener) {
    PANEL_TRACE("setOnMenuSelected(listener=%p)", static_cast<void*>(listener));
    m_state->menuListener = listener;
}

void ObjectPanelImage::setOnControlSizeChanged(
    ObjectPanelListener::OnControlSizeChanged* listener) {
    PANEL_TRACE("setOnControlSizeChanged(listener=%p)", static_cast<void*>(listener));
    m_state->sizeListener = listener;
}

void ObjectPanelImage::setPreviewSlot(std::shared_ptr<SketchPreviewSlot> slot) {
    PANEL_TRACE("setPreviewSlot(slot=%p)", static_cast<void*>(slot.get()));
    // The old slot is cleared before it is dropped, and the new one gets an existing source at
    // once instead of waiting for the next getObjectBitmap. A null slot just detaches the panel.
    if (m_state->slot) m_state->slot->clear(this);
    m_state->slot = std::move(slot);
    if (m_state->slot && m_state->source) m_state->slot->publish(this, m_state->source);
}

void ObjectPanelImage::OnSizeChanged(int w, int h, int oldw, int oldh) {
    PANEL_TRACE("OnSizeChanged(w=%d,h=%d,oldw=%d,oldh=%d)", w, h, oldw, oldh);
    // The base goes first, so the listener is handed the control's rect as it stands after the
    // base has dealt with the change.
    Orvi::OrviControlBase::OnSizeChanged(w, h, oldw, oldh);
    if (m_state->sizeListener) m_state->sizeListener->onControlSizeChanged(GetRect());
}

bool ObjectPanelImage::Construct() {
    PANEL_TRACE("Construct()");
    return Orvi::OrviControlImage::Construct();
}

void ObjectPanelImage::OnMenuSelected(int itemId) {
    PANEL_TRACE("OnMenuSelected(itemId=%d)", itemId);
    if (m_state->menuListener) m_state->menuListener->onImageMenuSelected(itemId);
}

bool ObjectPanelImage::OnTouchEvent(Orvi::MotionEvent* event) {
    PANEL_TRACE("OnTouchEvent(event=%p)", static_cast<void*>(event));
    if (event && event->GetAction() == kImageActionUp) SetContextMenuVisible(false);
    return Orvi::OrviControlBase::OnTouchEvent(event);
}

void ObjectPanelImage::Close() {
    PANEL_TRACE("Close()");
    if (IsTouchEnabled()) Orvi::OrviControlBase::Close();
}

// Copies the object's current picture, makes that copy the new source and publishes it. The
// returned pointer is borrowed: the snapshot in State owns it, and the next successful call may
// destroy it. Null comes back on the wrong thread, without an object or picture, or when memory
// runs out by throwing; an earlier source is kept even then.
const Orvi::Bitmap* ObjectPanelImage::getObjectBitmap() {
    PANEL_TRACE("getObjectBitmap()");
    if (!onOwnerThread("getObjectBitmap")) return nullptr;
    Orvi::ObjectImage* object = GetControlObject();
    if (!object) return nullptr;
    return guardedPictureOperation("getObjectBitmap", [&]() -> const Orvi::Bitmap* {
        Orvi::Bitmap* copy = nullptr;
        {
            HeldPicture current(object);
            if (!current.get()) return nullptr;
            copy = ObjectUtil::createBackBitmap(current.get());
        }
        // The new copy replaces the old one only once it exists.
        SketchPreviewSlot::Snapshot snapshot;
        if (copy) {
            // Handled here and not by the outer guard, which would answer null instead of the last
            // good source.
            try {
                snapshot = SketchPreviewSlot::Snapshot(copy, ObjectUtil::releaseBackBitmap);
            } catch (const std::bad_alloc&) {
                // The shared pointer has already released the copy with its deleter.
            }
        }
        if (!snapshot) {
            ORVI_LOG(0, "[CORE] ",
                     "getObjectBitmap: the source copy could not be made; kept the last");
            return m_state->source.get();
        }
        m_state->source = std::move(snapshot);
        if (m_state->slot) m_state->slot->publish(this, m_state->source);
        return m_state->source.get();
    });
}

void ObjectPanelImage::setStrokeSize(float size, float pageWidthRatio) {
    PANEL_TRACE("setStrokeSize(size=%f,pageWidthRatio=%f)", size, pageWidthRatio);
}
float ObjectPanelImage::getStrokeSize() {
    return 0;
}
void ObjectPanelImage::setStrokeColor(int colour) {
    PANEL_TRACE("setStrokeColor(colour=%d)", colour);
}
int ObjectPanelImage::getStrokeColor() {
    return 0;
}
void ObjectPanelImage::setFill(int colour) {
    PANEL_TRACE("setFill(colour=%d)", colour);
}
int ObjectPanelImage::getFill() {
    return 0;
}

void ObjectPanelImage::setImageBorder(const Orvi::Bitmap* border, Orvi::Rect ninePatch,
                                      int borderIndex, float left, float top, float right,
                                      float bottom) {
    PANEL_TRACE("setImageBorder(border=%p,borderIndex=%d,left=%f,top=%f,right=%f,bottom=%f)",
                static_cast<const void*>(border), borderIndex, left, top, right, bottom);
    Orvi::ObjectImage* object = GetControlObject();
    if (!object) return;
    // getImageBorder checks the type before it reads the stored index, so type and index have to
    // change together.
    object->SetBorderType(Orvi::ObjectImage::BORDER_TYPE_IMAGE);
    object->SetImageBorder(border, ninePatch);
    object->SetImageBorderWidth(left, top, right, bottom);
    setImageBorderText(object, borderIndex);
    OnObjectChanged();
}

int ObjectPanelImage::getImageBorder() {
    PANEL_TRACE("getImageBorder()");
    Orvi::ObjectImage* object = GetControlObject();
    // An index left in the extra data after the border changed kind doesn't count: without the
    // image type the answer is -1. With it, missing or unreadable text gives 0.
    if (!object || object->GetBorderType() != Orvi::ObjectImage::BORDER_TYPE_IMAGE) return -1;
    return readImageBorderText(object->GetExtraDataString(imageBorderKey()));
}

void ObjectPanelImage::setBorderWidth(float width, float pageWidthRatio) {
    PANEL_TRACE("setBorderWidth(width=%f,pageWidthRatio=%f)", width, pageWidthRatio);
    Orvi::ObjectImage* object = GetControlObject();
    if (!object) return;
    object->SetBorderType(Orvi::ObjectImage::BORDER_TYPE_LINE);
    object->SetLineBorderWidth(ObjectUtil::scaleLineWidth(pageWidthRatio, width));
    setImageBorderText(object, -1);
    OnObjectChanged();
}

void ObjectPanelImage::setBorderColor(int colour) {
    PANEL_TRACE("setBorderColor(colour=%d)", colour);
    Orvi::ObjectImage* object = GetControlObject();
    if (!object) return;
    object->SetBorderType(Orvi::ObjectImage::BORDER_TYPE_LINE);
    // The cast keeps the bits: -16777216 becomes 0xFF000000. The line's width isn't touched here.
    object->SetLineBorderColor(static_cast<uint32_t>(colour));
    setImageBorderText(object, -1);
    OnObjectChanged();
}

void ObjectPanelImage::setCropRect(float left, float top, float right, float bottom,
                                   float degrees) {
    setCropRect(Orvi::RectF{left, top, right, bottom}, degrees);
}

// Crops the picture to rect, a frame turned by degrees about its own centre. Two opposite corners
// are turned to where they appear, turned back about the object's centre into its upright frame,
// then scaled to picture pixels. With no turn, an object at 0,0,200,100, a rect of 50,25,150,75
// and a 400 by 200 picture, the crop is 100,50,300,150. The object then takes rect as its own.
void ObjectPanelImage::setCropRect(Orvi::RectF rect, float degrees) {
    PANEL_TRACE("setCropRect(left=%f,top=%f,right=%f,bottom=%f,degrees=%f)", rect.left, rect.top,
                rect.right, rect.bottom, degrees);
    Orvi::ObjectImage* object = GetControlObject();
    if (!object) return;
    const Orvi::RectF o = object->GetRect();
    if (!usableImageRect(rect) || !usableImageRect(o) || !std::isfinite(degrees)) {
        ORVI_LOG(0, "[CORE] ", "setCropRect: refused a rect that is empty or not finite");
        return;
    }
    int pictureWidth = 0, pictureHeight = 0;
    // Only the sizes are needed, so the picture is given back before the geometry starts. A
    // missing picture or a memory failure leaves both at 0, and the next test ends the call with
    // nothing changed.
    guardedPictureOperation("setCropRect", [&] {
        HeldPicture picture(object);
        if (!picture.get()) return;
        pictureWidth = picture.get()->GetWidth();
        pictureHeight = picture.get()->GetHeight();
    });
    if (pictureWidth <= 0 || pictureHeight <= 0) return;

    const float cx = rect.left + (rect.right - rect.left) / 2;
    const float cy = rect.top + (rect.bottom - rect.top) / 2;
    int x = 0, y = 0;
    Orvi::PointF p1{}, p2{};
    // The point goes into the rotation as whole numbers while the centre keeps its fraction, so a
    // left of 10.7 goes in as 10.
    if (!wholeImageUnit(rect.left, &x) || !wholeImageUnit(rect.top, &y)) return;
    p1 = GetRotatePoint(x, y, cx, cy, degrees);
    if (!wholeImageUnit(rect.right, &x) || !wholeImageUnit(rect.bottom, &y)) return;
    p2 = GetRotatePoint(x, y, cx, cy, degrees);
    const float ox = o.left + (o.right - o.left) / 2;
    const float oy = o.top + (o.bottom - o.top) / 2;
    if (!wholeImageUnit(p1.x, &x) || !wholeImageUnit(p1.y, &y)) return;
    // The opposite turn about the object's centre, not the rect's, undoes the object's rotation
    // and makes the corner comparable with o.
    const Orvi::PointF q1 = GetRotatePoint(x, y, ox, oy, -static_cast<double>(degrees));
    if (!wholeImageUnit(p2.x, &x) || !wholeImageUnit(p2.y, &y)) return;
    const Orvi::PointF q2 = GetRotatePoint(x, y, ox, oy, -static_cast<double>(degrees));

    const double w = static_cast<double>(o.right) - o.left;
    const double h = static_cast<double>(o.bottom) - o.top;
    const double leftPx = (static_cast<double>(q1.x) - o.left) / w * pictureWidth;
    const double topPx = (static_cast<double>(q1.y) - o.top) / h * pictureHeight;
    const double widthPx = (static_cast<double>(q2.x) - q1.x) / w * pictureWidth;
    const double heightPx = (static_cast<double>(q2.y) - q1.y) / h * pictureHeight;
    if (!std::isfinite(leftPx) || !std::isfinite(topPx) || !std::isfinite(widthPx) ||
        !std::isfinite(heightPx))
        return;
    // Right and bottom follow from the truncated left and top; all inside the picture.
    Orvi::Rect crop;
    // The bounds leave at least one pixel: in a 400 wide picture a leftPx of 450 gives left 399
    // and right 400. Inside the picture, leftPx 10.6 with widthPx 20.7 gives left 10 and right 30,
    // the truncation of 30.7.
    crop.left = clampImageInt(std::trunc(leftPx), 0, pictureWidth - 1);
    crop.top = clampImageInt(std::trunc(topPx), 0, pictureHeight - 1);
    crop.right = clampImageInt(std::trunc(crop.left + widthPx), crop.left + 1, pictureWidth);
    crop.bottom = clampImageInt(std::trunc(crop.top + heightPx), crop.top + 1, pictureHeight);
    object->SetCropRect(crop);
    object->SetRect(rect, false);
    Fit();
    OnObjectChanged();
}

int ObjectPanelImage::getObjectCount() {
    PANEL_TRACE("getObjectCount()");
    return m_state->pageDoc ? m_state->pageDoc->GetObjectCount(true) : 0;
}

int ObjectPanelImage::getObjectIndex() {
    PANEL_TRACE("getObjectIndex()");
    Orvi::ObjectImage* object = GetControlObject();
    if (!object || !m_state->pageDoc) return -1;
    return m_state->pageDoc->GetObjectIndex(object);
}

Orvi::Bitmap* ObjectPanelImage::getSketchEffect(const Orvi::Bitmap* objectBitmap, int type,
                                                int level) {
    PANEL_TRACE("getSketchEffect(objectBitmap=%p,type=%d,level=%d)",
                static_cast<const void*>(objectBitmap), type, level);
    if (!onOwnerThread("getSketchEffect")) return nullptr;
    Orvi::ObjectImage* object = GetControlObject();
    if (!object) return nullptr;
    // Only a missing source is made here. Copying again after an effect was applied would take the
    // altered picture as the source of the next one.
    if (!m_state->source) getObjectBitmap();
    return guardedPictureOperation("getSketchEffect", [&]() -> Orvi::Bitmap* {
        // The filter works on the object's current picture, which is given back once the result
        // exists. Nothing here keeps the result, so it passes to the caller; setSketchEffect frees
        // such a bitmap with BitmapFactory::DestroyBitmap.
        HeldPicture current(object);
        return current.get() ? ImageEffectFilter(current.get(), type, level) : nullptr;
    });
}

void ObjectPanelImage::setSketchEffect(int type, int level) {
    PANEL_TRACE("setSketchEffect(type=%d,level=%d)", type, level);
    if (!onOwnerThread("setSketchEffect")) return;
    Orvi::ObjectImage* object = GetControlObject();
    if (!object) return;
    if (!m_state->source) getObjectBitmap();
    if (!m_state->source) {
        ORVI_LOG(0, "[CORE] ", "setSketchEffect: no source picture; the picture stays");
        return;
    }
    const bool changed = guardedPictureOperation("setSketchEffect", [&] {
        // Type 0 puts the source copy itself back, which undoes an earlier effect; level plays no
        // part.
        if (type == 0) return object->SetImage(m_state->source.get());
        // The filter's bitmap is owned here and destroyed when the lambda ends, after SetImage has
        // returned, on success and failure alike.
        std::unique_ptr<Orvi::Bitmap, void (*)(const Orvi::Bitmap*)> effected(
            ImageEffectFilter(m_state->source.get(), type, level),
            Orvi::BitmapFactory::DestroyBitmap);
        if (!effected) {
            // A null picture would remove the object's picture.
            ORVI_LOG(0, "[CORE] ", "setSketchEffect: the filter gave no picture (type=%d,level=%d)",
                     type, level);
            return false;
        }
        return object->SetImage(effected.get());
    });
    if (changed) OnObjectChanged();
}

void ObjectPanelImage::setImageRect(float width, float height) {
    PANEL_TRACE("setImageRect(width=%f,height=%f)", width, height);
    Orvi::ObjectImage* object = GetControlObject();
    if (!object) return;
    if (!std::isfinite(width) || !std::isfinite(height) || !(width > 0) || !(height > 0)) return;
    Orvi::RectF r = object->GetRect();
    // Half the difference goes to each side, so the centre stays put: a 100 by 50 rect at 0,0 set
    // to 200 by 100 becomes -50,-25,150,75.
    const float dy = (height - (r.bottom - r.top)) / 2;
    r.top -= dy;
    r.bottom += dy;
    const float dx = (width - (r.right - r.left)) / 2;
    r.left -= dx;
    r.right += dx;
    // Finite inputs can still add up to infinity, and such a rect must not reach the object.
    if (!finiteImageRect(r)) return;
    object->SetRect(r, false);
    Fit();
    OnObjectChanged();
}

// Takes a new source from the picture as it is now. After setSketchEffect that is the altered
// picture, so type 0 then returns to it and not to the one before.
void ObjectPanelImage::refresh() {
    PANEL_TRACE("refresh()");
    getObjectBitmap();
}

int ObjectPanelImage::getMinStrokeSize() {
    return -1;
}
int ObjectPanelImage::getMaxStrokeSize() {
    return -1;
}

float ObjectPanelImage::getObjectWidth() {
    const Orvi::RectF r = GetRect();
    return r.right - r.left;
}

float ObjectPanelImage::getObjectHeight() {
    const Orvi::RectF r = GetRect();
    return r.bottom - r.top;
}

void ObjectPanelImage::setBorderNone() {
    PANEL_TRACE("setBorderNone()");
    Orvi::ObjectImage* object = GetControlObject();
    if (!object) return;
    // Both kinds of border are emptied, and the type is set last so that it stands whatever the
    // calls before it do. The stored index stays, but getImageBorder answers -1 because the type
    // no longer matches.
    object->SetLineBorderWidth(0);
    object->SetImageBorder(nullptr, object->GetNinePatchRect());
    object->SetBorderType(Orvi::ObjectImage::BORDER_TYPE_NONE);
    OnObjectChanged();
}

int ObjectPanelImage::getBorderType() {
    Orvi::ObjectImage* object = GetControlObject();
    return object ? static_cast<int>(object->GetBorderType()) : 0;
}

// ---- The plain image panel

ObjectPanelImageBasic::ObjectPanelImageBasic(Orvi::PageDoc* pageDoc, NoteHelper* note)
    : ObjectPanelImage(pageDoc, note) {
    PANEL_TRACE("ObjectPanelImageBasic(pageDoc=%p,note=%p)", static_cast<void*>(pageDoc),
                static_cast<void*>(note));
    // The engine refuses the repeat of its own construction; that is expected here.
    ObjectPanelImageBasic::Construct();
}

ObjectPanelImageBasic::~ObjectPanelImageBasic() {
    PANEL_TRACE("~ObjectPanelImageBasic()");
}

bool ObjectPanelImageBasic::Construct() {
    return ObjectPanelImage::Construct();
}

void ObjectPanelImageBasic::changeImage(const Orvi::Bitmap* bitmap, int extData) {
    PANEL_TRACE("changeImage(bitmap=%p,extData=%d)", static_cast<const void*>(bitmap), extData);
    Orvi::ObjectImage* object = GetControlObject();
    if (!object) return;
    // A null bitmap would remove the picture.
    if (!bitmap || bitmap->GetWidth() <= 0 || bitmap->GetHeight() <= 0) return;
    // Ends without a notification when SetImage refuses or memory runs out, since there is no new
    // picture to announce.
    if (!guardedPictureOperation("changeImage", [&] { return object->SetImage(bitmap); })) return;
    // The picture is in; the engine's rebinding may still run out of memory by throwing.
    guardedPictureOperation("changeImage", [&] {
        SetControlObject(object);
        OnObjectChanged();
    });
}

void ObjectPanelImageBasic::onDeselect() {
    PANEL_TRACE("onDeselect()");
}

}  // namespace ControlCore
