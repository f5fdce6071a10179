#include "ObjectPanelText/ObjectPanelText.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>

#include "AppFont/AppFont.h"
#include "ObjectPanelBase/PanelBase.h"
#include "ObjectPanelTrace.h"
#include "ObjectUtil/ObjectUtil.h"
#include "orvi/Geometry.h"
#include "orvi/List.h"
#include "orvi/MotionEvent.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/OrviSettingInfo.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace ControlCore {

namespace {

using Paragraph = Orvi::ObjectTextBox::TextParagraphInfo;

constexpr float kMaxBorderTenths = 100;

// The first (or last) paragraph record of a type; null when the box has none.
const Paragraph* findParagraph(const Orvi::ObjectTextBox* box, int type, bool last) {
    const Orvi::List* list = box ? box->GetParagraphs() : nullptr;
    const int count = list ? list->GetCount() : 0;
    const Paragraph* found = nullptr;
    for (int i = 0; i < count; ++i) {
        const auto* p = static_cast<const Paragraph*>(list->Get(i));
        if (!p || p->type != type) continue;
        found = p;
        if (!last) break;
    }
    return found;
}

// A paragraph record's one-byte value, signed.
int signedFlag(const Paragraph* p) {
    return static_cast<int8_t>(p->value.flag);
}

// A float size truncated to a whole number of units; none when not finite, not above 0 or
// beyond the int range.
bool wholeSize(float value, int& out) {
    if (!std::isfinite(value) || value <= 0 || value >= static_cast<float>(INT_MAX)) return false;
    out = static_cast<int>(value);
    return out > 0;
}

// (target - current) truncated to a whole number and halved toward zero; false when the
// difference does not fit an int.
bool halfDifference(int target, float current, float& out) {
    const double diff = static_cast<double>(target) - static_cast<double>(current);
    if (!std::isfinite(diff) || diff <= static_cast<double>(INT_MIN) ||
        diff >= static_cast<double>(INT_MAX))
        return false;
    out = static_cast<float>(static_cast<int>(diff) / 2);
    return true;
}

}  // namespace

struct ObjectPanelText::State {
    NoteHelper* note = nullptr;
    Orvi::PageDoc* pageDoc = nullptr;
    PanelBase::Listeners listeners;
};

ObjectPanelText::ObjectPanelText(Orvi::PageDoc* pageDoc, NoteHelper* note)
    : Orvi::OrviControlTextBox(pageDoc), m_state(std::make_unique<State>()) {
    PANEL_TRACE("ObjectPanelText(pageDoc=%p,note=%p)", static_cast<void*>(pageDoc),
                static_cast<void*>(note));
    m_state->note = note;
    ObjectPanelText::Construct();
    m_state->pageDoc = pageDoc;
}

ObjectPanelText::~ObjectPanelText() {
    PANEL_TRACE("~ObjectPanelText()");
}

bool ObjectPanelText::Construct() {
    PANEL_TRACE("Construct()");
    return Orvi::OrviControlTextBox::Construct();
}

void ObjectPanelText::setOnMenuSelected(ObjectPanelListener::OnMenuSelected* listener) {
    PANEL_TRACE("setOnMenuSelected(listener=%p)", static_cast<void*>(listener));
    m_state->listeners.menu = listener;
}

void ObjectPanelText::setOnControlSizeChanged(ObjectPanelListener::OnControlSizeChanged* listener) {
    PANEL_TRACE("setOnControlSizeChanged(listener=%p)", static_cast<void*>(listener));
    m_state->listeners.size = listener;
}

NoteHelper* ObjectPanelText::getNote() const {
    return m_state->note;
}

void ObjectPanelText::OnSizeChanged(int w, int h, int oldw, int oldh) {
    PANEL_TRACE("OnSizeChanged(w=%d,h=%d,oldw=%d,oldh=%d)", w, h, oldw, oldh);
    Orvi::OrviControlTextBox::OnSizeChanged(w, h, oldw, oldh);
    PanelBase::reportSize(this, m_state->listeners);
}

void ObjectPanelText::OnMenuSelected(int itemId) {
    PANEL_TRACE("OnMenuSelected(itemId=%d)", itemId);
    if (m_state->listeners.menu) m_state->listeners.menu->onTextMenuSelected(itemId);
}

bool ObjectPanelText::OnTouchEvent(Orvi::MotionEvent* event) {
    PANEL_TRACE("OnTouchEvent(event=%p)", static_cast<void*>(event));
    if (event && event->GetAction() == PanelBase::kActionUp) SetContextMenuVisible(false);
    return Orvi::OrviControlTextBox::OnTouchEvent(event);
}

void ObjectPanelText::Close() {
    PANEL_TRACE("Close()");
    if (IsTouchEnabled()) Orvi::OrviControlTextBox::Close();
}

bool ObjectPanelText::SetControlObject(Orvi::ObjectTextBox* object) {
    PANEL_TRACE("SetControlObject(object=%p)", static_cast<void*>(object));
    Orvi::OrviControlTextBox::SetControlObject(object);
    return true;
}

// ---- Getters

int ObjectPanelText::getTextColor() {
    PANEL_TRACE("getTextColor()");
    const Orvi::ObjectTextBox* box = GetControlObject();
    return box ? static_cast<int>(static_cast<uint32_t>(box->GetTextColor())) : 0;
}

int ObjectPanelText::getTextStyle() {
    PANEL_TRACE("getTextStyle()");
    const Orvi::ObjectTextBox* box = GetControlObject();
    return box ? static_cast<unsigned char>(box->GetTextStyle()) : 0;
}

float ObjectPanelText::getTextSize() {
    PANEL_TRACE("getTextSize()");
    const Orvi::ObjectTextBox* box = GetControlObject();
    return box ? box->GetFontSize() : 0;
}

Orvi::String* ObjectPanelText::getTextFont() {
    PANEL_TRACE("getTextFont()");
    const Orvi::ObjectTextBox* box = GetControlObject();
    const Orvi::String* key = box ? box->GetFont() : nullptr;
    if (!key || !key->GetPointer()) return nullptr;
    return AppFont::getFontName(const_cast<Orvi::String*>(key));
}

int ObjectPanelText::getStringDirection() {
    PANEL_TRACE("getStringDirection()");
    const Orvi::ObjectTextBox* box = GetControlObject();
    return box ? static_cast<int>(box->GetTextDirection()) : 0;
}

int ObjectPanelText::getTextAlign() {
    PANEL_TRACE("getTextAlign()");
    const Paragraph* p =
        findParagraph(GetControlObject(), Orvi::ObjectTextBox::PARAGRAPH_TYPE_ALIGN, false);
    return p ? signedFlag(p) : -1;
}

float ObjectPanelText::getTextLineSpacing() {
    PANEL_TRACE("getTextLineSpacing()");
    const Paragraph* p =
        findParagraph(GetControlObject(), Orvi::ObjectTextBox::PARAGRAPH_TYPE_LINE_SPACING, true);
    return p ? p->spacing : 0;
}

int ObjectPanelText::getTextLineSpacingMode() {
    PANEL_TRACE("getTextLineSpacingMode()");
    const Paragraph* p =
        findParagraph(GetControlObject(), Orvi::ObjectTextBox::PARAGRAPH_TYPE_LINE_SPACING, true);
    return p ? signedFlag(p) : -1;
}

int ObjectPanelText::getTextLineIndent() {
    PANEL_TRACE("getTextLineIndent()");
    const Paragraph* p =
        findParagraph(GetControlObject(), Orvi::ObjectTextBox::PARAGRAPH_TYPE_INDENT, false);
    return p ? p->value.number : -1;
}

int ObjectPanelText::getFill() {
    PANEL_TRACE("getFill()");
    const Orvi::ObjectTextBox* box = GetControlObject();
    return box ? static_cast<int>(static_cast<uint32_t>(box->GetBackgroundColor())) : 0;
}

int ObjectPanelText::getObjectCount() {
    PANEL_TRACE("getObjectCount()");
    return m_state->pageDoc ? m_state->pageDoc->GetObjectCount(true) : 0;
}

int ObjectPanelText::getObjectIndex() {
    PANEL_TRACE("getObjectIndex()");
    Orvi::ObjectTextBox* box = GetControlObject();
    if (!box || !m_state->pageDoc) return -1;
    return m_state->pageDoc->GetObjectIndex(box);
}

// ---- Setters through the text setting

void ObjectPanelText::setTextColor(int color) {
    PANEL_TRACE("setTextColor(color=%#x)", static_cast<unsigned>(color));
    if (!GetControlObject()) return;
    Orvi::OrviSettingTextInfo info = GetTextSettingInfo();
    info.color = color;
    SetTextSettingInfo(&info);
    OnObjectChanged();
}

void ObjectPanelText::setTextSize(float size) {
    PANEL_TRACE("setTextSize(size=%f)", static_cast<double>(size));
    if (!GetControlObject() || !std::isfinite(size) || size <= 0) return;
    Orvi::OrviSettingTextInfo info = GetTextSettingInfo();
    info.size = size;
    SetTextSettingInfo(&info);
    OnObjectChanged();
}

void ObjectPanelText::setStringDirection(int direction) {
    PANEL_TRACE("setStringDirection(direction=%d)", direction);
    if (!GetControlObject()) return;
    Orvi::OrviSettingTextInfo info = GetTextSettingInfo();
    info.direction = direction;
    SetTextSettingInfo(&info);
    OnObjectChanged();
}

void ObjectPanelText::setTextAlign(int align) {
    PANEL_TRACE("setTextAlign(align=%d)", align);
    if (!GetControlObject()) return;
    Orvi::OrviSettingTextInfo info = GetTextSettingInfo();
    info.align = align;
    SetTextSettingInfo(&info);
    OnObjectChanged();
}

void ObjectPanelText::setTextLineSpacing(float spacing, int type) {
    PANEL_TRACE("setTextLineSpacing(spacing=%f,type=%d)", static_cast<double>(spacing), type);
    if (!GetControlObject() || !std::isfinite(spacing) || spacing <= 0) return;
    Orvi::OrviSettingTextInfo info = GetTextSettingInfo();
    info.lineSpacingType = type;
    info.lineSpacing = spacing;
    SetTextSettingInfo(&info);
    OnObjectChanged();
}

void ObjectPanelText::setTextLineSpacingMode(int type) {
    PANEL_TRACE("setTextLineSpacingMode(type=%d)", type);
    if (!GetControlObject()) return;
    Orvi::OrviSettingTextInfo info = GetTextSettingInfo();
    info.lineSpacingType = type;
    SetTextSettingInfo(&info);
    OnObjectChanged();
}

void ObjectPanelText::setTextLineIndent(int indent) {
    PANEL_TRACE("setTextLineIndent(indent=%d)", indent);
    if (!GetControlObject()) return;
    Orvi::OrviSettingTextInfo info = GetTextSettingInfo();
    info.indent = indent;
    SetTextSettingInfo(&info);
    OnObjectChanged();
}

void ObjectPanelText::setTextFont(Orvi::String* displayName) {
    PANEL_TRACE("setTextFont(displayName=%p)", static_cast<void*>(displayName));
    if (!GetControlObject()) return;
    const Orvi::String* key = AppFont::getFontList() && displayName && displayName->GetPointer()
                                  ? AppFont::getFontFileName(displayName)
                                  : nullptr;
    if (key) {
        auto copy = std::unique_ptr<Orvi::String>(new (std::nothrow) Orvi::String);
        if (copy && copy->Construct(key)) {
            Orvi::OrviSettingTextInfo info = GetTextSettingInfo();
            delete info.font;
            info.font = copy.release();
            SetTextSettingInfo(&info);
        }
    }
    OnObjectChanged();
}

// ---- Setters on the object

void ObjectPanelText::setTextStyle(int style, bool on) {
    PANEL_TRACE("setTextStyle(style=%d,on=%d)", style, on ? 1 : 0);
    Orvi::ObjectTextBox* box = GetControlObject();
    if (!box) return;
    const int current = static_cast<unsigned char>(box->GetTextStyle());
    const bool allSet = (current & style) == style;
    if (on && !allSet)
        box->SetTextStyle(static_cast<char>(style | current));
    else if (!on && allSet)
        box->SetTextStyle(static_cast<char>(style ^ current));
    OnObjectChanged();
}

void ObjectPanelText::setFill(int color) {
    PANEL_TRACE("setFill(color=%#x)", static_cast<unsigned>(color));
    Orvi::ObjectTextBox* box = GetControlObject();
    if (!box) return;
    box->SetBackgroundColor(static_cast<uint32_t>(color));
    OnObjectChanged();
}

void ObjectPanelText::setBorderWidth(float width, float pageWidthRatio) {
    PANEL_TRACE("setBorderWidth(width=%f,pageWidthRatio=%f)", static_cast<double>(width),
                static_cast<double>(pageWidthRatio));
    Orvi::ObjectTextBox* box = GetControlObject();
    if (!box || std::isnan(width)) return;
    if (width > kMaxBorderTenths) width = kMaxBorderTenths;
    if (width < 0) width = 0;
    box->SetBorderType(Orvi::ObjectTextBox::BORDER_TYPE_SHAPE);
    box->SetLineBorderWidth(ObjectUtil::scaleLineWidth(pageWidthRatio, width));
    OnObjectChanged();
}

void ObjectPanelText::setBorderColor(int color) {
    PANEL_TRACE("setBorderColor(color=%#x)", static_cast<unsigned>(color));
    Orvi::ObjectTextBox* box = GetControlObject();
    if (!box) return;
    box->SetLineBorderColor(static_cast<uint32_t>(color));
    OnObjectChanged();
}

void ObjectPanelText::setBorderNone() {
    PANEL_TRACE("setBorderNone()");
    Orvi::ObjectTextBox* box = GetControlObject();
    if (!box) return;
    box->SetLineBorderWidth(0);
    box->SetBorderType(Orvi::ObjectTextBox::BORDER_TYPE_NONE);
    Orvi::OrviControlTextBox::OnObjectChanged(box, true);
}

void ObjectPanelText::setTextRect(float width, float height) {
    PANEL_TRACE("setTextRect(width=%f,height=%f)", static_cast<double>(width),
                static_cast<double>(height));
    Orvi::ObjectTextBox* box = GetControlObject();
    int w = 0;
    int h = 0;
    if (!box || !wholeSize(width, w) || !wholeSize(height, h)) return;
    Orvi::RectF r = box->GetRect();
    float dy = 0;
    float dx = 0;
    if (!halfDifference(h, r.bottom - r.top, dy) || !halfDifference(w, r.right - r.left, dx))
        return;
    r.top -= dy;
    r.bottom += dy;
    r.left -= dx;
    r.right += dx;
    box->SetAutoFitOption(Orvi::ObjectTextBox::AUTO_FIT_NONE);
    box->SetRect(r, false);
    Fit();
    OnObjectChanged();
}

void ObjectPanelText::setDate(Orvi::String*, Orvi::String*, Orvi::String*, Orvi::String*, int count,
                              Orvi::String* text) {
    PANEL_TRACE("setDate(count=%d,text=%p)", count, static_cast<void*>(text));
}

void ObjectPanelText::setTime(Orvi::String* text, Orvi::String*, int hour, int minute) {
    PANEL_TRACE("setTime(text=%p,hour=%d,minute=%d)", static_cast<void*>(text), hour, minute);
}

}  // namespace ControlCore
