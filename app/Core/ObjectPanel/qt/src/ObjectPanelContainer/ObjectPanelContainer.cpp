#include "ObjectPanelContainer/ObjectPanelContainer.h"

#include <memory>
#include <optional>

#include "ObjectPanelBase/PanelBase.h"
#include "ObjectPanelTrace.h"
#include "orvi/Geometry.h"
#include "orvi/MotionEvent.h"
#include "orvi/ObjectContainer.h"

namespace ControlCore {

struct ObjectPanelContainer::State {
    NoteHelper* note = nullptr;
    PanelBase::Listeners listeners;
    Orvi::ObjectContainer* containerObject = nullptr;
};

ObjectPanelContainer::ObjectPanelContainer(Orvi::PageDoc* pageDoc, NoteHelper* note)
    : Orvi::OrviControlContainer(pageDoc), m_state(std::make_unique<State>()) {
    PANEL_TRACE("ObjectPanelContainer(pageDoc=%p,note=%p)", static_cast<void*>(pageDoc),
                static_cast<void*>(note));
    m_state->note = note;
    // The engine constructed the control already; its refusal of a second construction is
    // expected.
    ObjectPanelContainer::Construct();
}

ObjectPanelContainer::~ObjectPanelContainer() {
    PANEL_TRACE("~ObjectPanelContainer()");
}

bool ObjectPanelContainer::Construct() {
    PANEL_TRACE("Construct()");
    return Orvi::OrviControlBase::Construct();
}

void ObjectPanelContainer::setOnMenuSelected(ObjectPanelListener::OnMenuSelected* listener) {
    PANEL_TRACE("setOnMenuSelected(listener=%p)", static_cast<void*>(listener));
    m_state->listeners.menu = listener;
}

void ObjectPanelContainer::setOnControlSizeChanged(
    ObjectPanelListener::OnControlSizeChanged* listener) {
    PANEL_TRACE("setOnControlSizeChanged(listener=%p)", static_cast<void*>(listener));
    m_state->listeners.size = listener;
}

NoteHelper* ObjectPanelContainer::getNote() const {
    return m_state->note;
}

Orvi::ObjectContainer* ObjectPanelContainer::getContainerObject() const {
    return m_state->containerObject;
}

void ObjectPanelContainer::SetControlObject(Orvi::ObjectContainer* container) {
    PANEL_TRACE("SetControlObject(container=%p)", static_cast<void*>(container));
    Orvi::OrviControlContainer::SetControlObject(container);
    m_state->containerObject = container;
}

void ObjectPanelContainer::OnMenuSelected(int itemId) {
    PANEL_TRACE("OnMenuSelected(itemId=%d)", itemId);
    if (m_state->listeners.menu) m_state->listeners.menu->onContainerMenuSelected(itemId);
}

void ObjectPanelContainer::OnSizeChanged(int w, int h, int oldw, int oldh) {
    PANEL_TRACE("OnSizeChanged(w=%d,h=%d,oldw=%d,oldh=%d)", w, h, oldw, oldh);
    Orvi::OrviControlBase::OnSizeChanged(w, h, oldw, oldh);
    PanelBase::reportSize(this, m_state->listeners);
}

bool ObjectPanelContainer::OnTouchEvent(Orvi::MotionEvent* event) {
    PANEL_TRACE("OnTouchEvent(event=%p)", static_cast<void*>(event));
    return PanelBase::touch(this, event);
}

void ObjectPanelContainer::Close() {
    PANEL_TRACE("Close()");
    PanelBase::close(this);
}

void ObjectPanelContainer::setRect(float width, float height) {
    PANEL_TRACE("setRect(width=%f,height=%f)", static_cast<double>(width),
                static_cast<double>(height));
    Orvi::ObjectContainer* container = m_state->containerObject;
    if (!container) return;
    const std::optional<Orvi::RectF> rect =
        PanelBase::resizedAboutCentre(container->GetRect(), width, height);
    if (!rect) return;
    container->SetRect(*rect, false);
    Fit();
    OnObjectChanged();
}

void ObjectPanelContainer::setCropRect(float left, float top, float right, float bottom) {
    PANEL_TRACE("setCropRect(left=%f,top=%f,right=%f,bottom=%f)", static_cast<double>(left),
                static_cast<double>(top), static_cast<double>(right), static_cast<double>(bottom));
}

Orvi::RectF ObjectPanelContainer::getCropRect() {
    PANEL_TRACE("getCropRect()");
    return Orvi::RectF{0, 0, 0, 0};
}

void ObjectPanelContainer::setStrokeSize(float size, float pageWidthRatio) {
    PANEL_TRACE("setStrokeSize(size=%f,pageWidthRatio=%f)", static_cast<double>(size),
                static_cast<double>(pageWidthRatio));
}

float ObjectPanelContainer::getStrokeSize() {
    PANEL_TRACE("getStrokeSize()");
    return 0;
}

float ObjectPanelContainer::getStrokeMaxSize() {
    PANEL_TRACE("getStrokeMaxSize()");
    return -1;
}

float ObjectPanelContainer::getStrokeMinSize() {
    PANEL_TRACE("getStrokeMinSize()");
    return -1;
}

void ObjectPanelContainer::setStrokeColor(int color) {
    PANEL_TRACE("setStrokeColor(color=%#x)", static_cast<unsigned>(color));
}

int ObjectPanelContainer::getStrokeColor() {
    PANEL_TRACE("getStrokeColor()");
    return 0;
}

void ObjectPanelContainer::setBorderWidth(float width, float pageWidthRatio) {
    PANEL_TRACE("setBorderWidth(width=%f,pageWidthRatio=%f)", static_cast<double>(width),
                static_cast<double>(pageWidthRatio));
}

float ObjectPanelContainer::getBorderWidth() {
    PANEL_TRACE("getBorderWidth()");
    return 0;
}

void ObjectPanelContainer::setBorderColor(int color) {
    PANEL_TRACE("setBorderColor(color=%#x)", static_cast<unsigned>(color));
}

int ObjectPanelContainer::getBorderColor() {
    PANEL_TRACE("getBorderColor()");
    return 0;
}

void ObjectPanelContainer::setImageBorder(Orvi::Bitmap* border, Orvi::Rect, int borderIndex, float,
                                          float, float, float) {
    PANEL_TRACE("setImageBorder(border=%p,borderIndex=%d)", static_cast<void*>(border),
                borderIndex);
}

int ObjectPanelContainer::getImageBorder() {
    PANEL_TRACE("getImageBorder()");
    return -1;
}

Orvi::Bitmap* ObjectPanelContainer::getSketchEffect(Orvi::Bitmap* objectBitmap, int type,
                                                    int level) {
    PANEL_TRACE("getSketchEffect(objectBitmap=%p,type=%d,level=%d)",
                static_cast<void*>(objectBitmap), type, level);
    return nullptr;
}

void ObjectPanelContainer::setSketchEffect(int type, int level) {
    PANEL_TRACE("setSketchEffect(type=%d,level=%d)", type, level);
}

Orvi::Bitmap* ObjectPanelContainer::getObjectBitmap() {
    PANEL_TRACE("getObjectBitmap()");
    return nullptr;
}

void ObjectPanelContainer::setImageList(Orvi::Bitmap* icon, Orvi::String* label) {
    PANEL_TRACE("setImageList(icon=%p,label=%p)", static_cast<void*>(icon),
                static_cast<void*>(label));
}

void ObjectPanelContainer::setText(Orvi::String* text, int width, float pageWidthRatio) {
    PANEL_TRACE("setText(text=%p,width=%d,pageWidthRatio=%f)", static_cast<void*>(text), width,
                static_cast<double>(pageWidthRatio));
}

Orvi::String* ObjectPanelContainer::getText() {
    PANEL_TRACE("getText()");
    return nullptr;
}

void ObjectPanelContainer::refresh() {
    PANEL_TRACE("refresh()");
    OnObjectChanged();
}

void ObjectPanelContainer::changeImage(Orvi::Bitmap* bitmap, int extData) {
    PANEL_TRACE("changeImage(bitmap=%p,extData=%d)", static_cast<void*>(bitmap), extData);
}

void ObjectPanelContainer::setDate(Orvi::String*, Orvi::String*, Orvi::String*, Orvi::String*,
                                   int count, Orvi::String* text) {
    PANEL_TRACE("setDate(count=%d,text=%p)", count, static_cast<void*>(text));
}

float ObjectPanelContainer::getObjectMaskSizeWidth() {
    PANEL_TRACE("getObjectMaskSizeWidth()");
    return -1;
}

float ObjectPanelContainer::getObjectMaskSizeHeight() {
    PANEL_TRACE("getObjectMaskSizeHeight()");
    return -1;
}

void ObjectPanelContainer::setBorderNone() {
    PANEL_TRACE("setBorderNone()");
}

int ObjectPanelContainer::getBorderType() {
    PANEL_TRACE("getBorderType()");
    return -1;
}

}  // namespace ControlCore
