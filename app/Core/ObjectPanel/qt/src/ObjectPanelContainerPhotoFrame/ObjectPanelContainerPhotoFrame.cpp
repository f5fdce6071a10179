/*
 * Manages a framed photo: a container whose children are the photo, an optional mask and an
 * optional frame image. SetControlObject gives the children their roles by position and keeps them
 * in State, which the other methods read; a role without a child stays null and is skipped or
 * answered with a default. Borders are drawn on the frame image, while the index of a picture
 * border is stored on the photo. A new photo is cut with the mask, if there is one, before it is
 * stored. Sketch effects go through a FramePicture that holds a copy of the photo and is used only
 * after an owner thread check.
 */
#include "ObjectPanelContainerPhotoFrame/ObjectPanelContainerPhotoFrame.h"

#include <memory>
#include <utility>

#include "ObjectPanelFramePicture/FramePicture.h"
#include "ObjectPanelTrace.h"
#include "ObjectUtil/ObjectUtil.h"
#include "orvi/Bitmap.h"
#include "orvi/Geometry.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectList.h"

namespace ControlCore {

// The object pointers are borrowed from the bound container and are not deleted here. The
// FramePicture lives as long as the panel and receives the owner's address once, at construction.
struct ObjectPanelContainerPhotoFrame::State {
    explicit State(const void* owner) : source(owner) {}
    Orvi::ObjectContainer* container = nullptr;
    Orvi::ObjectImage* picture = nullptr;
    Orvi::ObjectImage* frameImage = nullptr;
    Orvi::ObjectImage* mask = nullptr;
    FramePicture source;
};

// The owner is cast to SketchPreviewPublisher before it becomes an untyped pointer. With several
// base classes that address can differ from the panel's own, and a void pointer can no longer be
// adjusted.
ObjectPanelContainerPhotoFrame::ObjectPanelContainerPhotoFrame(Orvi::PageDoc* pageDoc,
                                                               NoteHelper* note)
    : ObjectPanelContainer(pageDoc, note),
      m_state(std::make_unique<State>(static_cast<const SketchPreviewPublisher*>(this))) {
    PANEL_TRACE("ObjectPanelContainerPhotoFrame(pageDoc=%p,note=%p)", static_cast<void*>(pageDoc),
                static_cast<void*>(note));
    // The engine refuses the repeat of its own construction; that is expected here.
    ObjectPanelContainerPhotoFrame::Construct();
}

ObjectPanelContainerPhotoFrame::~ObjectPanelContainerPhotoFrame() {
    PANEL_TRACE("~ObjectPanelContainerPhotoFrame()");
}

bool ObjectPanelContainerPhotoFrame::Construct() {
    PANEL_TRACE("ObjectPanelContainerPhotoFrame::Construct()");
    return ObjectPanelContainer::Construct();
}

void ObjectPanelContainerPhotoFrame::setPreviewSlot(std::shared_ptr<SketchPreviewSlot> slot) {
    PANEL_TRACE("setPreviewSlot(slot=%p)", static_cast<void*>(slot.get()));
    // The trace above has to come first, because the move leaves the local pointer empty.
    m_state->source.setSlot(std::move(slot));
}

Orvi::ObjectImage* ObjectPanelContainerPhotoFrame::getPicture() const {
    return m_state->picture;
}
Orvi::ObjectImage* ObjectPanelContainerPhotoFrame::getMask() const {
    return m_state->mask;
}
Orvi::ObjectImage* ObjectPanelContainerPhotoFrame::getFrameImage() const {
    return m_state->frameImage;
}

void ObjectPanelContainerPhotoFrame::SetControlObject(Orvi::ObjectContainer* container) {
    PANEL_TRACE("SetControlObject(container=%p)", static_cast<void*>(container));
    ObjectPanelContainer::SetControlObject(container);
    State& d = *m_state;
    d.container = container;
    // Reset before the null check, so that setting a null container also drops the old children.
    d.picture = d.frameImage = d.mask = nullptr;
    if (!container) return;
    const Orvi::ObjectList* children = container->GetObjectList();
    const int count = children ? container->GetObjectCount(true) : 0;
    const int listed = children ? children->GetCount() : 0;
    // An index beyond either count gives null, so a role can stay empty without a check at each
    // assignment below.
    auto child = [&](int i) {
        return i < count && i < listed ? asImage(children->Get(i)) : nullptr;
    };
    d.picture = child(0);
    // The number of children decides what the second one is. One child is the photo alone; two are
    // photo and frame; three or more are photo, mask and frame, and those after the third are
    // ignored. A two-child container therefore has no mask, and its photos are stored uncut.
    if (count > 2) {
        d.mask = child(1);
        d.frameImage = child(2);
    } else if (count == 2) {
        d.frameImage = child(1);
    }
}

Orvi::Bitmap* ObjectPanelContainerPhotoFrame::CreateFrameShapeBitmap(const Orvi::Bitmap* photo) {
    PANEL_TRACE("CreateFrameShapeBitmap(photo=%p)", static_cast<const void*>(photo));
    // Null tells the caller that there is no mask. A bitmap that is returned belongs to the
    // caller; changeImage puts it in an OwnedBitmap.
    if (!m_state->mask) return nullptr;
    return guardedFrameOperation("CreateFrameShapeBitmap", [&] {
        return cutWithMaskFile(photo, m_state->mask->GetImagePath());
    });
}

void ObjectPanelContainerPhotoFrame::changeImage(Orvi::Bitmap* bitmap, int extData) {
    PANEL_TRACE("changeImage(bitmap=%p,extData=%d)", static_cast<void*>(bitmap), extData);
    Orvi::ObjectImage* picture = m_state->picture;
    if (!picture || !bitmap) return;
    const bool changed = guardedFrameOperation("changeImage", [&] {
        // Without a mask the caller's bitmap is stored directly. With one, the cut copy is held by
        // this block and released when it ends, after SetImage has returned.
        if (!m_state->mask) return picture->SetImage(bitmap);
        OwnedBitmap cut(CreateFrameShapeBitmap(bitmap));
        // A photo that cannot be cut out is not stored uncut.
        return cut && picture->SetImage(cut.get());
    });
    // A failed change stops here, so the container is not marked, the hint text stays as it was
    // and no notification is sent.
    if (!changed) return;
    // The mark goes on the container, not on the photo, so it stays with the whole framed item.
    setExtraText(m_state->container, "isRetake", "true");
    picture->SetHintTextEnabled(false);
    Fit();
    OnObjectChanged();
}

Orvi::Bitmap* ObjectPanelContainerPhotoFrame::getObjectBitmap() {
    PANEL_TRACE("getObjectBitmap()");
    // The held copy is renewed only on the owner thread; a call from another thread gets null and
    // leaves the copy alone.
    if (!m_state->source.onOwnerThread("getObjectBitmap")) return nullptr;
    // The copy is not changed by anyone: it is handed out as the container base declares it.
    return const_cast<Orvi::Bitmap*>(m_state->source.renew(m_state->picture));
}

Orvi::Bitmap* ObjectPanelContainerPhotoFrame::getSketchEffect(Orvi::Bitmap* objectBitmap, int type,
                                                              int level) {
    PANEL_TRACE("getSketchEffect(objectBitmap=%p,type=%d,level=%d)",
                static_cast<void*>(objectBitmap), type, level);
    if (!m_state->source.onOwnerThread("getSketchEffect") || !m_state->picture) return nullptr;
    // Called for its side effect: it fills the held copy when there is none yet. An existing copy
    // is reused, and the filter works from that copy, not from the objectBitmap argument.
    if (!m_state->source.source()) getObjectBitmap();
    return m_state->source.filtered(type, level);
}

void ObjectPanelContainerPhotoFrame::setSketchEffect(int type, int level) {
    PANEL_TRACE("setSketchEffect(type=%d,level=%d)", type, level);
    if (!m_state->source.onOwnerThread("setSketchEffect") || !m_state->picture) return;
    if (!m_state->source.source()) getObjectBitmap();
    // The notification depends on apply reporting success, so an effect that was not applied
    // causes no change event.
    if (m_state->source.apply(m_state->picture, type, level)) OnObjectChanged();
}

Orvi::RectF ObjectPanelContainerPhotoFrame::getCropRect() {
    PANEL_TRACE("getCropRect()");
    // Four zeros stand for no photo. Otherwise the integer edges are converted to float unchanged,
    // as left, top, right and bottom rather than as a width and height.
    if (!m_state->picture) return Orvi::RectF{0, 0, 0, 0};
    const Orvi::Rect crop = m_state->picture->GetCropRect();
    return Orvi::RectF{static_cast<float>(crop.left), static_cast<float>(crop.top),
                       static_cast<float>(crop.right), static_cast<float>(crop.bottom)};
}

float ObjectPanelContainerPhotoFrame::getObjectMaskSizeWidth() {
    PANEL_TRACE("getObjectMaskSizeWidth()");
    // The size comes from the photo's rectangle, not from the mask child. Edges at 10 and 110 give
    // 100, and -1 means that there is no photo.
    if (!m_state->picture) return -1;
    const Orvi::RectF r = m_state->picture->GetRect();
    return r.right - r.left;
}

float ObjectPanelContainerPhotoFrame::getObjectMaskSizeHeight() {
    PANEL_TRACE("getObjectMaskSizeHeight()");
    if (!m_state->picture) return -1;
    const Orvi::RectF r = m_state->picture->GetRect();
    return r.bottom - r.top;
}

void ObjectPanelContainerPhotoFrame::setImageBorder(Orvi::Bitmap* border, Orvi::Rect ninePatch,
                                                    int borderIndex, float left, float top,
                                                    float right, float bottom) {
    PANEL_TRACE("setImageBorder(border=%p,borderIndex=%d,left=%f,top=%f,right=%f,bottom=%f)",
                static_cast<void*>(border), borderIndex, left, top, right, bottom);
    // The photo's own border is switched off so that it does not appear together with the one on
    // the frame image. The index still goes on the photo, because getImageBorder reads it there.
    if (Orvi::ObjectImage* picture = m_state->picture) {
        picture->SetBorderType(Orvi::ObjectImage::BORDER_TYPE_NONE);
        setImageBorderIndex(picture, borderIndex);
    }
    if (Orvi::ObjectImage* frame = m_state->frameImage) {
        frame->SetBorderType(Orvi::ObjectImage::BORDER_TYPE_IMAGE);
        frame->SetImageBorder(border, ninePatch);
        frame->SetImageBorderWidth(left, top, right, bottom);
    }
    OnObjectChanged();
}

int ObjectPanelContainerPhotoFrame::getImageBorder() {
    PANEL_TRACE("getImageBorder()");
    Orvi::ObjectImage* picture = m_state->picture;
    if (!picture) return -1;
    // The index is kept on the photo; the picture border is on the frame image, or on the photo
    // itself when the multi-selection panel put it there.
    const bool framed = m_state->frameImage && m_state->frameImage->GetBorderType() ==
                                                   Orvi::ObjectImage::BORDER_TYPE_IMAGE;
    // The stored index counts only while one of the two images has a picture border. If the frame
    // has a line border and the photo has none, the answer is -1 whatever index is stored.
    if (!framed && picture->GetBorderType() != Orvi::ObjectImage::BORDER_TYPE_IMAGE) return -1;
    return getImageBorderIndex(picture);
}

void ObjectPanelContainerPhotoFrame::setBorderWidth(float width, float pageWidthRatio) {
    PANEL_TRACE("setBorderWidth(width=%f,pageWidthRatio=%f)", width, pageWidthRatio);
    const float w = ObjectUtil::scaleLineWidth(pageWidthRatio, width);
    if (Orvi::ObjectImage* frame = m_state->frameImage) {
        // A scaled width of zero means no border, so the type is changed to none instead of
        // leaving a line of zero width.
        if (w != 0) {
            frame->SetBorderType(Orvi::ObjectImage::BORDER_TYPE_LINE);
            frame->SetLineBorderWidth(w);
        } else {
            frame->SetBorderType(Orvi::ObjectImage::BORDER_TYPE_NONE);
        }
    }
    if (Orvi::ObjectImage* picture = m_state->picture) {
        picture->SetBorderType(Orvi::ObjectImage::BORDER_TYPE_NONE);
        // A line border replaces any picture border, so the old index is reset to -1 and cannot be
        // reported later.
        setImageBorderIndex(picture, -1);
    }
    OnObjectChanged();
}

float ObjectPanelContainerPhotoFrame::getBorderWidth() {
    return m_state->frameImage ? m_state->frameImage->GetLineBorderWidth() : 0;
}

void ObjectPanelContainerPhotoFrame::setBorderColor(int color) {
    PANEL_TRACE("setBorderColor(color=%d)", color);
    if (Orvi::ObjectImage* picture = m_state->picture) {
        picture->SetBorderType(Orvi::ObjectImage::BORDER_TYPE_NONE);
        setImageBorderIndex(picture, -1);
    }
    if (Orvi::ObjectImage* frame = m_state->frameImage) {
        // Choosing a colour also turns a picture border on the frame into a line border. The line
        // width is left as it was.
        frame->SetBorderType(Orvi::ObjectImage::BORDER_TYPE_LINE);
        // The colour keeps its bits when the sign is dropped: -65536 becomes 0xFFFF0000, and
        // getBorderColor casts it back to the same int.
        frame->SetLineBorderColor(static_cast<uint32_t>(color));
    }
    OnObjectChanged();
}

int ObjectPanelContainerPhotoFrame::getBorderColor() {
    return m_state->frameImage ? static_cast<int>(m_state->frameImage->GetLineBorderColor()) : 0;
}

void ObjectPanelContainerPhotoFrame::setBorderNone() {
    PANEL_TRACE("setBorderNone()");
    if (Orvi::ObjectImage* frame = m_state->frameImage) {
        frame->SetLineBorderWidth(0);
        // Only the border bitmap is cleared; the frame's present nine-patch rectangle is passed
        // back unchanged.
        frame->SetImageBorder(nullptr, frame->GetNinePatchRect());
        frame->SetBorderType(Orvi::ObjectImage::BORDER_TYPE_NONE);
    }
    OnObjectChanged();
}

int ObjectPanelContainerPhotoFrame::getBorderType() {
    PANEL_TRACE("getBorderType()");
    // Reads the frame image only, so a border placed on the photo itself does not show up here. A
    // missing frame gives 0.
    return m_state->frameImage ? static_cast<int>(m_state->frameImage->GetBorderType()) : 0;
}

}  // namespace ControlCore
