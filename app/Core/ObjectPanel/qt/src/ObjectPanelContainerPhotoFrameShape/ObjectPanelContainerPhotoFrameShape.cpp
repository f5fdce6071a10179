/*
 * Manages a photo frame that exists in variants, each a nested container with a picture and a
 * drawn outline. SetControlObject gathers the pictures and strokes of all variants into two lists
 * and then picks the index of the shown variant from the visibility of the first. Getters, photo
 * changes and sketch effects use the entry at that index, while stroke and border setters change
 * every entry, so the variants keep the same styling. A new photo is cut to the shape of the
 * picture it replaces. Sketch effects work from a copy held in a FramePicture, used after an owner
 * thread check.
 */
#include "ObjectPanelContainerPhotoFrameShape/ObjectPanelContainerPhotoFrameShape.h"

#include <memory>
#include <utility>
#include <vector>

#include "ObjectPanelFramePicture/FramePicture.h"
#include "ObjectPanelTrace.h"
#include "ObjectUtil/ObjectUtil.h"
#include "ObjectUtilQt/ObjectUtilQt.h"
#include "orvi/Bitmap.h"
#include "orvi/Geometry.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectStroke.h"

namespace ControlCore {

// The lists hold borrowed pointers in the order of the variants, and frameType is the index into
// both. It is -1 while no container is set, which makes both lookups return null. The pen window
// is only passed on when pen size limits are asked for.
struct ObjectPanelContainerPhotoFrameShape::State {
    explicit State(const void* owner) : source(owner) {}
    Orvi::ObjectContainer* container = nullptr;
    std::vector<Orvi::ObjectImage*> images;
    std::vector<Orvi::ObjectStroke*> strokes;
    FramePicture source;
    int frameType = -1;
    QWidget* penWindow = nullptr;
};

// The cast to SketchPreviewPublisher fixes which base address is stored as the owner, since the
// untyped pointer cannot be adjusted afterwards. The pen window is stored after Construct has run,
// so it is still null during that call.
ObjectPanelContainerPhotoFrameShape::ObjectPanelContainerPhotoFrameShape(Orvi::PageDoc* pageDoc,
                                                                         NoteHelper* note,
                                                                         QWidget* penWindow)
    : ObjectPanelContainer(pageDoc, note),
      m_state(std::make_unique<State>(static_cast<const SketchPreviewPublisher*>(this))) {
    PANEL_TRACE("ObjectPanelContainerPhotoFrameShape(pageDoc=%p,note=%p,penWindow=%p)",
                static_cast<void*>(pageDoc), static_cast<void*>(note),
                static_cast<void*>(penWindow));
    // The engine refuses the repeat of its own construction; that is expected here.
    ObjectPanelContainerPhotoFrameShape::Construct();
    m_state->penWindow = penWindow;
}

ObjectPanelContainerPhotoFrameShape::~ObjectPanelContainerPhotoFrameShape() {
    PANEL_TRACE("~ObjectPanelContainerPhotoFrameShape()");
}

bool ObjectPanelContainerPhotoFrameShape::Construct() {
    PANEL_TRACE("ObjectPanelContainerPhotoFrameShape::Construct()");
    return ObjectPanelContainer::Construct();
}

void ObjectPanelContainerPhotoFrameShape::setPreviewSlot(std::shared_ptr<SketchPreviewSlot> slot) {
    PANEL_TRACE("setPreviewSlot(slot=%p)", static_cast<void*>(slot.get()));
    m_state->source.setSlot(std::move(slot));
}

int ObjectPanelContainerPhotoFrameShape::getFrameType() const {
    return m_state->frameType;
}
int ObjectPanelContainerPhotoFrameShape::getImageCount() const {
    return static_cast<int>(m_state->images.size());
}
int ObjectPanelContainerPhotoFrameShape::getStrokeCount() const {
    return static_cast<int>(m_state->strokes.size());
}

// Returns the picture of the shown variant, or null if the index is outside the list. With
// pictures A and B, index 1 gives B; with A alone, it gives null. Callers have to handle null even
// when a container is set.
Orvi::ObjectImage* ObjectPanelContainerPhotoFrameShape::imageAtFrame() const {
    const int i = m_state->frameType;
    return i >= 0 && i < getImageCount() ? m_state->images[static_cast<size_t>(i)] : nullptr;
}

// The same lookup for outlines. It is checked against its own list, because the number of strokes
// may differ from the number of pictures.
Orvi::ObjectStroke* ObjectPanelContainerPhotoFrameShape::strokeAtFrame() const {
    const int i = m_state->frameType;
    return i >= 0 && i < getStrokeCount() ? m_state->strokes[static_cast<size_t>(i)] : nullptr;
}

void ObjectPanelContainerPhotoFrameShape::SetControlObject(Orvi::ObjectContainer* container) {
    PANEL_TRACE("SetControlObject(container=%p)", static_cast<void*>(container));
    ObjectPanelContainer::SetControlObject(container);
    State& d = *m_state;
    d.container = container;
    // Old entries are dropped before the null check, so no pointer into a previous container
    // remains after unbinding.
    d.images.clear();
    d.strokes.clear();
    d.frameType = -1;
    if (!container) return;
    const Orvi::ObjectList* variants = container->GetObjectList();
    const int count = variants ? container->GetObjectCount(true) : 0;
    const int listed = variants ? variants->GetCount() : 0;
    for (int i = 0; i < count && i < listed; ++i) {
        Orvi::ObjectBase* variant = variants->Get(i);
        // Children that are not containers are passed over and take no place in the lists.
        if (!variant || variant->GetType() != Orvi::ObjectBase::TYPE_CONTAINER) continue;
        auto* inner = static_cast<Orvi::ObjectContainer*>(variant);
        const Orvi::ObjectList* children = inner->GetObjectList();
        const int n = children ? inner->GetObjectCount(true) : 0;
        const int m = children ? children->GetCount() : 0;
        // Both lists are flat. If the first variant holds A and S and the second B and T, the
        // lists become A, B and S, T, so index 1 finds B and T. This match between index and
        // variant depends on each variant adding one picture and one stroke; a second picture in
        // the first variant would shift the later ones.
        for (int j = 0; j < n && j < m; ++j) {
            Orvi::ObjectBase* child = children->Get(j);
            if (!child) continue;
            if (child->GetType() == Orvi::ObjectBase::TYPE_IMAGE)
                d.images.push_back(static_cast<Orvi::ObjectImage*>(child));
            else if (child->GetType() == Orvi::ObjectBase::TYPE_STROKE)
                d.strokes.push_back(static_cast<Orvi::ObjectStroke*>(child));
        }
    }
    // Needs the container stored above, because it reads visibility from there and not from the
    // lists.
    setStrokeFrameType();
}

void ObjectPanelContainerPhotoFrameShape::setStrokeFrameType() {
    PANEL_TRACE("setStrokeFrameType()");
    Orvi::ObjectContainer* container = m_state->container;
    if (!container) return;
    const Orvi::ObjectList* variants = container->GetObjectList();
    const Orvi::ObjectBase* first =
        variants && variants->GetCount() > 0 ? variants->Get(0) : nullptr;
    // Only the first variant is examined: visible gives 0, while hidden or missing gives 1. The
    // index is not updated when visibility changes later, only when this method runs again.
    m_state->frameType = first && first->IsVisible() ? 0 : 1;
}

Orvi::RectF ObjectPanelContainerPhotoFrameShape::getCropRect() {
    PANEL_TRACE("getCropRect()");
    Orvi::ObjectImage* image = imageAtFrame();
    if (!image) return Orvi::RectF{0, 0, 0, 0};
    const Orvi::Rect crop = image->GetCropRect();
    return Orvi::RectF{static_cast<float>(crop.left), static_cast<float>(crop.top),
                       static_cast<float>(crop.right), static_cast<float>(crop.bottom)};
}

void ObjectPanelContainerPhotoFrameShape::setStrokeSize(float size, float pageWidthRatio) {
    PANEL_TRACE("setStrokeSize(size=%f,pageWidthRatio=%f)", size, pageWidthRatio);
    if (m_state->strokes.empty()) return;
    // The limits are those of the shown variant's pen, multiplied by ten to match the unit of the
    // size argument. With pen limits of 0.5 and 5, the accepted range is 5 to 50, so 80 becomes 50
    // and 2 becomes 5.
    const float most = getStrokeMaxSize() * 10;
    const float least = getStrokeMinSize() * 10;
    if (size > most)
        size = most;
    else if (size < least)
        size = least;
    // Scaling to the page comes after limiting, so the limits apply to the requested size and not
    // to the scaled one.
    const float penSize = ObjectUtil::scaleLineWidth(pageWidthRatio, size);
    for (Orvi::ObjectStroke* stroke : m_state->strokes) stroke->SetPenSize(penSize);
    OnObjectChanged();
}

float ObjectPanelContainerPhotoFrameShape::getStrokeSize() {
    Orvi::ObjectStroke* stroke = strokeAtFrame();
    // This is the pen size as stored, after limiting and page scaling, so it can differ from the
    // value given to setStrokeSize.
    return stroke ? stroke->GetPenSize() : 0;
}

float ObjectPanelContainerPhotoFrameShape::getStrokeMaxSize() {
    Orvi::ObjectStroke* stroke = strokeAtFrame();
    // The limit depends on the pen name of the shown stroke. Without a stroke the answer is -1,
    // which callers have to tell apart from a real size.
    return stroke ? ObjectUtil::getPenMaxSize(m_state->penWindow, stroke->GetPenName()) : -1;
}

float ObjectPanelContainerPhotoFrameShape::getStrokeMinSize() {
    Orvi::ObjectStroke* stroke = strokeAtFrame();
    return stroke ? ObjectUtil::getPenMinSize(m_state->penWindow, stroke->GetPenName()) : -1;
}

void ObjectPanelContainerPhotoFrameShape::setStrokeColor(int color) {
    PANEL_TRACE("setStrokeColor(color=%d)", color);
    if (m_state->strokes.empty()) return;
    // The cast keeps the bits of the colour, so getStrokeColor returns the same int that was
    // passed in.
    for (Orvi::ObjectStroke* stroke : m_state->strokes)
        stroke->SetColor(static_cast<uint32_t>(color));
    OnObjectChanged();
}

int ObjectPanelContainerPhotoFrameShape::getStrokeColor() {
    Orvi::ObjectStroke* stroke = strokeAtFrame();
    return stroke ? static_cast<int>(stroke->GetColor()) : 0;
}

void ObjectPanelContainerPhotoFrameShape::setBorderWidth(float width, float pageWidthRatio) {
    PANEL_TRACE("setImageBorder(borderWidth=%f,pageWidthRatio=%f)", width, pageWidthRatio);
    if (m_state->images.empty()) return;
    const float w = ObjectUtil::scaleLineWidth(pageWidthRatio, width);
    // Hidden variants are changed too, so the border stays the same when another one is shown. A
    // width of 0 still leaves the line type set; setBorderNone is the call that removes the type.
    for (Orvi::ObjectImage* image : m_state->images) {
        image->SetBorderType(Orvi::ObjectImage::BORDER_TYPE_LINE);
        image->SetLineBorderWidth(w);
        setImageBorderIndex(image, -1);
    }
    OnObjectChanged();
}

float ObjectPanelContainerPhotoFrameShape::getBorderWidth() {
    Orvi::ObjectImage* image = imageAtFrame();
    return image ? image->GetLineBorderWidth() : 0;
}

void ObjectPanelContainerPhotoFrameShape::setBorderColor(int color) {
    PANEL_TRACE("setBorderColor(color=%d)", color);
    if (m_state->images.empty()) return;
    for (Orvi::ObjectImage* image : m_state->images) {
        image->SetBorderType(Orvi::ObjectImage::BORDER_TYPE_LINE);
        image->SetLineBorderColor(static_cast<uint32_t>(color));
        // The picture border is gone once the type is line, so its index is reset along with it.
        setImageBorderIndex(image, -1);
    }
    OnObjectChanged();
}

int ObjectPanelContainerPhotoFrameShape::getBorderColor() {
    Orvi::ObjectImage* image = imageAtFrame();
    return image ? static_cast<int>(image->GetLineBorderColor()) : 0;
}

void ObjectPanelContainerPhotoFrameShape::setImageBorder(Orvi::Bitmap* border, Orvi::Rect ninePatch,
                                                         int borderIndex, float left, float top,
                                                         float right, float bottom) {
    PANEL_TRACE("setImageBorder(border=%p,borderIndex=%d,left=%f,top=%f,right=%f,bottom=%f)",
                static_cast<void*>(border), borderIndex, left, top, right, bottom);
    if (m_state->images.empty()) return;
    // Every picture gets the same bitmap, widths and index, so getImageBorder gives the same
    // answer whichever variant is shown.
    for (Orvi::ObjectImage* image : m_state->images) {
        image->SetBorderType(Orvi::ObjectImage::BORDER_TYPE_IMAGE);
        image->SetImageBorder(border, ninePatch);
        image->SetImageBorderWidth(left, top, right, bottom);
        setImageBorderIndex(image, borderIndex);
    }
    OnObjectChanged();
}

int ObjectPanelContainerPhotoFrameShape::getImageBorder() {
    PANEL_TRACE("getImageBorder()");
    Orvi::ObjectImage* image = imageAtFrame();
    // The type is checked before the index is read, so an index left on a picture after
    // setBorderNone is not reported.
    if (!image || image->GetBorderType() != Orvi::ObjectImage::BORDER_TYPE_IMAGE) return -1;
    return getImageBorderIndex(image);
}

void ObjectPanelContainerPhotoFrameShape::setBorderNone() {
    PANEL_TRACE("setBorderNone()");
    // Width and bitmap are cleared before the type is set to none. With no pictures the loop does
    // nothing, but the notification is still sent, unlike in the other border setters.
    for (Orvi::ObjectImage* image : m_state->images) {
        image->SetLineBorderWidth(0);
        image->SetImageBorder(nullptr, image->GetNinePatchRect());
        image->SetBorderType(Orvi::ObjectImage::BORDER_TYPE_NONE);
    }
    OnObjectChanged();
}

int ObjectPanelContainerPhotoFrameShape::getBorderType() {
    Orvi::ObjectImage* image = imageAtFrame();
    const int type = image ? static_cast<int>(image->GetBorderType()) : 0;
    PANEL_TRACE("getBorderType(type=%d)", type);
    return type;
}

Orvi::Bitmap* ObjectPanelContainerPhotoFrameShape::getObjectBitmap() {
    PANEL_TRACE("getObjectBitmap()");
    // Renewing replaces the held copy, so other threads are turned away with null before it is
    // touched.
    if (!m_state->source.onOwnerThread("getObjectBitmap")) return nullptr;
    // The copy is not changed by anyone: it is handed out as the container base declares it.
    return const_cast<Orvi::Bitmap*>(m_state->source.renew(imageAtFrame()));
}

Orvi::Bitmap* ObjectPanelContainerPhotoFrameShape::getSketchEffect(Orvi::Bitmap* objectBitmap,
                                                                   int type, int level) {
    PANEL_TRACE("getSketchEffect(objectBitmap=%p,type=%d,level=%d)",
                static_cast<void*>(objectBitmap), type, level);
    if (!m_state->source.onOwnerThread("getSketchEffect") || !imageAtFrame()) return nullptr;
    // A copy is made only when none is held, and the return value is not needed because renew
    // stores it in the FramePicture.
    if (!m_state->source.source()) getObjectBitmap();
    return m_state->source.filtered(type, level);
}

void ObjectPanelContainerPhotoFrameShape::setSketchEffect(int type, int level) {
    PANEL_TRACE("setSketchEffect(type=%d,level=%d)", type, level);
    Orvi::ObjectImage* image = imageAtFrame();
    if (!m_state->source.onOwnerThread("setSketchEffect") || !image) return;
    if (!m_state->source.source()) getObjectBitmap();
    // Observers are told only if the effect reached the picture.
    if (m_state->source.apply(image, type, level)) OnObjectChanged();
}

void ObjectPanelContainerPhotoFrameShape::refresh() {
    PANEL_TRACE("refresh()");
    // Renews the copy even when one is already held, whereas the effect methods renew only when
    // there is none.
    getObjectBitmap();
    OnObjectChanged();
}

Orvi::Bitmap* ObjectPanelContainerPhotoFrameShape::createFrameShapeBitmap(
    const Orvi::Bitmap* picture) {
    PANEL_TRACE("createFrameShapeBitmap(picture=%p)", static_cast<const void*>(picture));
    Orvi::ObjectImage* image = imageAtFrame();
    // Both the shown picture and the new photo are needed, and null is the answer if either is
    // missing. The caller owns a bitmap that is returned.
    if (!image || !picture) return nullptr;
    return guardedFrameOperation("createFrameShapeBitmap", [&]() -> Orvi::Bitmap* {
        const Orvi::Bitmap* shape = image->GetImage();
        if (!shape) return nullptr;
        Orvi::Bitmap* cut = nullptr;
        // A successful GetImage is paired with one ReleaseImage on both ways out. The shape is
        // still read during the cut, so the release has to come after it; an exception is passed
        // on to guardedFrameOperation once the image is released.
        try {
            cut = cutToShape(picture, shape);
        } catch (...) {
            image->ReleaseImage();
            throw;
        }
        image->ReleaseImage();
        return cut;
    });
}

void ObjectPanelContainerPhotoFrameShape::changeImage(Orvi::Bitmap* bitmap, int extData) {
    PANEL_TRACE("changeImage(bitmap=%p,extData=%d)", static_cast<void*>(bitmap), extData);
    Orvi::ObjectImage* image = imageAtFrame();
    if (!image || !bitmap) return;
    const bool changed = guardedFrameOperation("changeImage", [&] {
        // The picture now in the frame supplies the shape, so the cut has to be finished before
        // SetImage replaces it. A frame without a picture yields no cut, and nothing is changed.
        // Only the shown variant receives the new photo.
        OwnedBitmap cut(createFrameShapeBitmap(bitmap));
        return cut && image->SetImage(cut.get());
    });
    // Fitting and notification follow only a stored photo; after a failure the old one stays in
    // place.
    if (!changed) return;
    Fit();
    OnObjectChanged();
}

}  // namespace ControlCore
