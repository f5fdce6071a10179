#include "ObjectPanelStroke/ObjectPanelStroke.h"

#include <QWidget>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>

#include "ObjectPanelBase/PanelBase.h"
#include "ObjectPanelTrace.h"
#include "ObjectUtil/ObjectUtil.h"
#include "ObjectUtilQt/ObjectUtilQt.h"
#include "orvi/Geometry.h"
#include "orvi/MotionEvent.h"
#include "orvi/ObjectStroke.h"
#include "orvi/OrviPenManager.h"
#include "orvi/String.h"

namespace ControlCore {

namespace {

constexpr float kNoLimit = -1;

bool isMagicPen(const Orvi::String* penName) {
    if (!penName || penName->GetLength() <= 0) return false;
    const Orvi::OrviPenManager::PenNames names;
    return penName->CompareTo(&names.MagicPen) == 0;
}

}  // namespace

struct ObjectPanelStroke::State {
    NoteHelper* note = nullptr;
    PanelBase::Listeners listeners;
    Orvi::ObjectStroke* strokeObject = nullptr;
    QWidget* penWindow = nullptr;
    // The bound stroke's pen, asked once at binding.
    float minPen = kNoLimit;
    float maxPen = kNoLimit;
    bool magicPen = false;
};

ObjectPanelStroke::ObjectPanelStroke(Orvi::PageDoc* pageDoc, NoteHelper* note, QWidget* penWindow)
    : Orvi::OrviControlStroke(pageDoc), m_state(std::make_unique<State>()) {
    PANEL_TRACE("ObjectPanelStroke(pageDoc=%p,note=%p,penWindow=%p)", static_cast<void*>(pageDoc),
                static_cast<void*>(note), static_cast<void*>(penWindow));
    m_state->note = note;
    // The engine constructed the control already; its refusal of a second construction is
    // expected.
    ObjectPanelStroke::Construct();
    m_state->penWindow = penWindow;
}

ObjectPanelStroke::~ObjectPanelStroke() {
    PANEL_TRACE("~ObjectPanelStroke()");
}

bool ObjectPanelStroke::Construct() {
    PANEL_TRACE("Construct()");
    return Orvi::OrviControlBase::Construct();
}

void ObjectPanelStroke::setOnMenuSelected(ObjectPanelListener::OnMenuSelected* listener) {
    PANEL_TRACE("setOnMenuSelected(listener=%p)", static_cast<void*>(listener));
    m_state->listeners.menu = listener;
}

void ObjectPanelStroke::setOnControlSizeChanged(
    ObjectPanelListener::OnControlSizeChanged* listener) {
    PANEL_TRACE("setOnControlSizeChanged(listener=%p)", static_cast<void*>(listener));
    m_state->listeners.size = listener;
}

void ObjectPanelStroke::SetControlObject(Orvi::ObjectStroke* stroke) {
    PANEL_TRACE("SetControlObject(stroke=%p)", static_cast<void*>(stroke));
    Orvi::OrviControlStroke::SetControlObject(stroke);
    m_state->strokeObject = stroke;
    m_state->minPen = m_state->maxPen = kNoLimit;
    m_state->magicPen = false;
    if (!stroke) return;
    const Orvi::String* penName = stroke->GetPenName();
    m_state->maxPen = ObjectUtil::getPenMaxSize(m_state->penWindow, penName);
    m_state->minPen = ObjectUtil::getPenMinSize(m_state->penWindow, penName);
    m_state->magicPen = isMagicPen(penName);
}

void ObjectPanelStroke::OnMenuSelected(int itemId) {
    PANEL_TRACE("OnMenuSelected(itemId=%d)", itemId);
    if (m_state->listeners.menu) m_state->listeners.menu->onStrokeMenuSelected(itemId);
}

void ObjectPanelStroke::OnSizeChanged(int w, int h, int oldw, int oldh) {
    PANEL_TRACE("OnSizeChanged(w=%d,h=%d,oldw=%d,oldh=%d)", w, h, oldw, oldh);
    Orvi::OrviControlBase::OnSizeChanged(w, h, oldw, oldh);
    PanelBase::reportSize(this, m_state->listeners);
}

bool ObjectPanelStroke::OnTouchEvent(Orvi::MotionEvent* event) {
    PANEL_TRACE("OnTouchEvent(event=%p)", static_cast<void*>(event));
    return PanelBase::touch(this, event);
}

void ObjectPanelStroke::Close() {
    PANEL_TRACE("Close()");
    PanelBase::close(this);
}

float ObjectPanelStroke::getStrokeSize() {
    PANEL_TRACE("getStrokeSize()");
    return m_state->strokeObject ? m_state->strokeObject->GetPenSize() : 0;
}

void ObjectPanelStroke::setStrokeSize(float size, float pageWidthRatio) {
    PANEL_TRACE("setStrokeSize(size=%f,pageWidthRatio=%f)", static_cast<double>(size),
                static_cast<double>(pageWidthRatio));
    Orvi::ObjectStroke* stroke = m_state->strokeObject;
    if (!stroke) return;
    // In tenths, as the size; a limit the pen could not give (below 0) does not clamp.
    const float maxPen = getMaxPenSize();
    const float minPen = getMinPenSize();
    float s = size;
    if (maxPen >= 0 && s > maxPen * 10) s = maxPen * 10;
    if (minPen >= 0 && s < minPen * 10) s = minPen * 10;
    if (!std::isfinite(s) || s <= 0) return;
    const float ratio = ObjectUtil::getPageWidthRatio(m_state->note);
    const float penSize = ObjectUtil::scaleLineWidth(ratio, s);
    if (!std::isfinite(penSize) || penSize <= 0) return;
    stroke->SetPenSize(penSize);
    OnObjectChanged();
}

int ObjectPanelStroke::getStrokeColor() {
    PANEL_TRACE("getStrokeColor()");
    return m_state->strokeObject ? static_cast<int>(m_state->strokeObject->GetColor()) : 0;
}

void ObjectPanelStroke::setStrokeColor(int color) {
    PANEL_TRACE("setStrokeColor(color=%#x)", static_cast<unsigned>(color));
    Orvi::ObjectStroke* stroke = m_state->strokeObject;
    if (!stroke) return;
    const uint32_t alpha = stroke->GetColor() & 0xFF000000u;
    stroke->SetColor(alpha | (static_cast<uint32_t>(color) & 0x00FFFFFFu));
    OnObjectChanged();
}

void ObjectPanelStroke::setStrokeRect(float width, float height) {
    PANEL_TRACE("setStrokeRect(width=%f,height=%f)", static_cast<double>(width),
                static_cast<double>(height));
    Orvi::ObjectStroke* stroke = m_state->strokeObject;
    if (!stroke) return;
    const std::optional<Orvi::RectF> rect =
        PanelBase::resizedAboutCentre(stroke->GetRect(), width, height);
    if (!rect) return;
    stroke->SetRect(*rect, false);
    Fit();
    OnObjectChanged();
}

float ObjectPanelStroke::getMinPenSize() {
    PANEL_TRACE("getMinPenSize()");
    return m_state->strokeObject ? m_state->minPen : kNoLimit;
}

float ObjectPanelStroke::getMaxPenSize() {
    PANEL_TRACE("getMaxPenSize()");
    return m_state->strokeObject ? m_state->maxPen : kNoLimit;
}

bool ObjectPanelStroke::isTransperentPen() {
    PANEL_TRACE("isTransperentPen()");
    return m_state->strokeObject && m_state->magicPen;
}

}  // namespace ControlCore
