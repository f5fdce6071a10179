#include "ObjectPanelContainerFormula/ObjectPanelContainerFormula.h"

#include <climits>
#include <cmath>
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

namespace {

// A crop value the picture can take: finite and inside the int range once truncated.
bool cropValue(float value, int* out) {
    if (!std::isfinite(value)) return false;
    const double truncated = std::trunc(static_cast<double>(value));
    if (truncated < INT_MIN || truncated > INT_MAX) return false;
    *out = static_cast<int>(truncated);
    return true;
}

}  // namespace

struct ObjectPanelContainerFormula::State {
    explicit State(const void* owner) : picture(owner) {}
    Orvi::ObjectContainer* container = nullptr;
    Orvi::ObjectImage* image = nullptr;
    FramePicture picture;
};

ObjectPanelContainerFormula::ObjectPanelContainerFormula(Orvi::PageDoc* pageDoc, NoteHelper* note)
    : ObjectPanelContainer(pageDoc, note),
      m_state(std::make_unique<State>(static_cast<const SketchPreviewPublisher*>(this))) {
    PANEL_TRACE("ObjectPanelContainerFormula(pageDoc=%p,note=%p)", static_cast<void*>(pageDoc),
                static_cast<void*>(note));
    // The engine refuses the repeat of its own construction; that is expected here.
    ObjectPanelContainerFormula::Construct();
}

ObjectPanelContainerFormula::~ObjectPanelContainerFormula() {
    PANEL_TRACE("~ObjectPanelContainerFormula()");
}

bool ObjectPanelContainerFormula::Construct() {
    PANEL_TRACE("ObjectPanelContainerFormula::Construct()");
    return ObjectPanelContainer::Construct();
}

void ObjectPanelContainerFormula::setPreviewSlot(std::shared_ptr<SketchPreviewSlot> slot) {
    PANEL_TRACE("setPreviewSlot(slot=%p)", static_cast<void*>(slot.get()));
    m_state->picture.setSlot(std::move(slot));
}

Orvi::ObjectImage* ObjectPanelContainerFormula::getPicture() const {
    return m_state->image;
}

void ObjectPanelContainerFormula::SetControlObject(Orvi::ObjectContainer* container) {
    PANEL_TRACE("SetControlObject(container=%p)", static_cast<void*>(container));
    ObjectPanelContainer::SetControlObject(container);
    m_state->container = container;
    // A new binding never keeps the picture of the container bound before.
    m_state->image = nullptr;
    if (!container) return;
    const Orvi::ObjectList* children = container->GetObjectList();
    const int count = children ? container->GetObjectCount(true) : 0;
    const int listed = children ? children->GetCount() : 0;
    for (int i = 0; i < count && i < listed && !m_state->image; ++i)
        m_state->image = asImage(children->Get(i));
}

void ObjectPanelContainerFormula::changeImage(Orvi::Bitmap* bitmap, int extData) {
    PANEL_TRACE("changeImage(bitmap=%p,extData=%d)", static_cast<void*>(bitmap), extData);
    Orvi::ObjectImage* image = m_state->image;
    if (!image || !bitmap) return;
    if (!guardedFrameOperation("changeImage", [&] { return image->SetImage(bitmap); })) return;
    setExtraText(m_state->container, "isRetake", "true");
    image->SetHintTextEnabled(false);
    Fit();
    OnObjectChanged();
}

Orvi::Bitmap* ObjectPanelContainerFormula::getObjectBitmap() {
    PANEL_TRACE("getObjectBitmap()");
    if (!m_state->picture.onOwnerThread("getObjectBitmap")) return nullptr;
    // The copy is not changed by anyone: it is handed out as the container base declares it.
    return const_cast<Orvi::Bitmap*>(m_state->picture.renew(m_state->image));
}

Orvi::Bitmap* ObjectPanelContainerFormula::getSketchEffect(Orvi::Bitmap* objectBitmap, int type,
                                                           int level) {
    PANEL_TRACE("getSketchEffect(objectBitmap=%p,type=%d,level=%d)",
                static_cast<void*>(objectBitmap), type, level);
    if (!m_state->picture.onOwnerThread("getSketchEffect") || !m_state->image) return nullptr;
    if (!m_state->picture.source()) getObjectBitmap();
    return m_state->picture.filtered(type, level);
}

void ObjectPanelContainerFormula::setSketchEffect(int type, int level) {
    PANEL_TRACE("setSketchEffect(type=%d,level=%d)", type, level);
    if (!m_state->picture.onOwnerThread("setSketchEffect") || !m_state->image) return;
    if (!m_state->picture.source()) getObjectBitmap();
    if (m_state->picture.apply(m_state->image, type, level)) OnObjectChanged();
}

Orvi::RectF ObjectPanelContainerFormula::getCropRect() {
    PANEL_TRACE("getCropRect()");
    if (!m_state->image) return Orvi::RectF{0, 0, 0, 0};
    const Orvi::Rect crop = m_state->image->GetCropRect();
    return Orvi::RectF{static_cast<float>(crop.left), static_cast<float>(crop.top),
                       static_cast<float>(crop.right), static_cast<float>(crop.bottom)};
}

void ObjectPanelContainerFormula::setCropRect(float left, float top, float right, float bottom) {
    PANEL_TRACE("setCropRect(left=%f,top=%f,right=%f,bottom=%f)", left, top, right, bottom);
    if (!m_state->image) return;
    Orvi::Rect crop;
    if (!cropValue(left, &crop.left) || !cropValue(top, &crop.top) ||
        !cropValue(right, &crop.right) || !cropValue(bottom, &crop.bottom)) {
        ORVI_LOG(0, "[CORE] ", "setCropRect: refused a value that is not finite or not an int");
        return;
    }
    m_state->image->SetCropRect(crop);
    OnObjectChanged();
}

void ObjectPanelContainerFormula::setRect(float width, float height) {
    PANEL_TRACE("setRect(width=%f,height=%f)", width, height);
    Orvi::ObjectImage* image = m_state->image;
    if (!image) return;
    if (!std::isfinite(width) || !std::isfinite(height) || !(width > 0) || !(height > 0)) return;
    Orvi::RectF r = image->GetRect();
    const float dy = (height - (r.bottom - r.top)) / 2;
    r.top -= dy;
    r.bottom += dy;
    const float dx = (width - (r.right - r.left)) / 2;
    r.left -= dx;
    r.right += dx;
    if (!std::isfinite(r.left) || !std::isfinite(r.top) || !std::isfinite(r.right) ||
        !std::isfinite(r.bottom))
        return;
    image->SetRect(r, false);
    Fit();
    OnObjectChanged();
}

void ObjectPanelContainerFormula::setBorderWidth(float width, float pageWidthRatio) {
    PANEL_TRACE("setBorderWidth(width=%f,pageWidthRatio=%f)", width, pageWidthRatio);
    if (Orvi::ObjectImage* image = m_state->image) {
        const float w = ObjectUtil::scaleLineWidth(pageWidthRatio, width);
        if (w != 0) {
            image->SetBorderType(Orvi::ObjectImage::BORDER_TYPE_LINE);
            image->SetLineBorderWidth(w);
        } else {
            image->SetBorderType(Orvi::ObjectImage::BORDER_TYPE_NONE);
        }
        setImageBorderIndex(image, -1);
    }
    OnObjectChanged();
}

float ObjectPanelContainerFormula::getBorderWidth() {
    return m_state->image ? m_state->image->GetLineBorderWidth() : 0;
}

void ObjectPanelContainerFormula::setBorderColor(int color) {
    PANEL_TRACE("setBorderColor(color=%d)", color);
    if (Orvi::ObjectImage* image = m_state->image) {
        image->SetBorderType(Orvi::ObjectImage::BORDER_TYPE_LINE);
        image->SetLineBorderColor(static_cast<uint32_t>(color));
        setImageBorderIndex(image, -1);
    }
    OnObjectChanged();
}

int ObjectPanelContainerFormula::getBorderColor() {
    return m_state->image ? static_cast<int>(m_state->image->GetLineBorderColor()) : 0;
}

void ObjectPanelContainerFormula::setImageBorder(Orvi::Bitmap* border, Orvi::Rect ninePatch,
                                                 int borderIndex, float left, float top,
                                                 float right, float bottom) {
    PANEL_TRACE("setImageBorder(border=%p,borderIndex=%d,left=%f,top=%f,right=%f,bottom=%f)",
                static_cast<void*>(border), borderIndex, left, top, right, bottom);
    if (Orvi::ObjectImage* image = m_state->image) {
        image->SetBorderType(Orvi::ObjectImage::BORDER_TYPE_IMAGE);
        image->SetImageBorder(border, ninePatch);
        image->SetImageBorderWidth(left, top, right, bottom);
        setImageBorderIndex(image, borderIndex);
    }
    OnObjectChanged();
}

int ObjectPanelContainerFormula::getImageBorder() {
    PANEL_TRACE("getImageBorder()");
    Orvi::ObjectImage* image = m_state->image;
    if (!image || image->GetBorderType() != Orvi::ObjectImage::BORDER_TYPE_IMAGE) return -1;
    return getImageBorderIndex(image);
}

void ObjectPanelContainerFormula::setBorderNone() {
    PANEL_TRACE("setBorderNone()");
    if (Orvi::ObjectImage* image = m_state->image) {
        image->SetLineBorderWidth(0);
        image->SetImageBorder(nullptr, image->GetNinePatchRect());
        image->SetBorderType(Orvi::ObjectImage::BORDER_TYPE_NONE);
    }
    OnObjectChanged();
}

int ObjectPanelContainerFormula::getBorderType() {
    PANEL_TRACE("getBorderType()");
    return m_state->image ? static_cast<int>(m_state->image->GetBorderType()) : 0;
}

}  // namespace ControlCore
