/*
 * Keeps a two-part tag, a body and a text box with the name, sized to its text. SetControlObject()
 * finds both parts among the container's children by an integer in their extra data and remembers
 * them; setText() then resizes them, stores the text with its font size, and narrows the pair when
 * the name is too wide. The getters hand out what the last SetControlObject() found, so it has to
 * run before the others have anything to work on. Either part may be missing, and the other is
 * still handled.
 */
#include "ObjectPanelContainerVoiceTag/ObjectPanelContainerVoiceTag.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "ObjectPanelTrace.h"
#include "orvi/Geometry.h"
#include "orvi/List.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/String.h"

namespace ControlCore {

namespace {

// The two values are compared with the child's "ContainerID". Neither may become 0, because
// containerId() answers 0 for a child without that key.
constexpr int kBodyId = 1;
constexpr int kNameId = 3;
// The layout in page units at a page ratio of 1.
constexpr float kBodyExtra = 23;
// The text width counts from the body's left side, and the name box is this much narrower than it:
// a width of 200 at ratio 1 gives a name box of 135 and a body of 223.
constexpr float kNameInset = 65;
constexpr float kBodyHeight = 96;
constexpr float kNameHeight = 75;
constexpr float kLabelFontSize = 42;
constexpr float kMaxNameWidth = 542;
// The span's positions are 16-bit.
constexpr int kMaxSpanPosition = UINT16_MAX;

// The child must not be null; SetControlObject() skips null children before calling this. A key
// that cannot be built is treated like a child without an ID.
int containerId(const Orvi::ObjectBase* child) {
    Orvi::String key;
    if (!key.Construct("ContainerID") || !child->HasExtraDataInt(&key)) return 0;
    return child->GetExtraDataInt(&key);
}

// One NaN or infinite edge is enough to refuse the rectangle. setText() asks this before handing a
// rectangle to an object, since a huge ratio can overflow a float.
bool finiteRect(const Orvi::RectF& r) {
    return std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.right) &&
           std::isfinite(r.bottom);
}

}  // namespace

// These are borrowed pointers into the note's objects, and nothing here deletes them. They are
// renewed by SetControlObject() alone, so it must be called again when the container's children
// are replaced.
struct ObjectPanelContainerVoiceTag::State {
    Orvi::ObjectContainer* container = nullptr;
    Orvi::ObjectBase* body = nullptr;
    Orvi::ObjectTextBox* nameBox = nullptr;
};

ObjectPanelContainerVoiceTag::ObjectPanelContainerVoiceTag(Orvi::PageDoc* pageDoc, NoteHelper* note)
    : ObjectPanelContainer(pageDoc, note), m_state(std::make_unique<State>()) {
    PANEL_TRACE("ObjectPanelContainerVoiceTag(pageDoc=%p)", static_cast<void*>(pageDoc));
    // The engine refuses the repeated construction; that is expected.
    ObjectPanelContainerVoiceTag::Construct();
}

ObjectPanelContainerVoiceTag::~ObjectPanelContainerVoiceTag() {
    PANEL_TRACE("~ObjectPanelContainerVoiceTag()");
}

bool ObjectPanelContainerVoiceTag::Construct() {
    PANEL_TRACE("Construct()");
    return ObjectPanelContainer::Construct();
}

void ObjectPanelContainerVoiceTag::SetControlObject(Orvi::ObjectContainer* container) {
    PANEL_TRACE("SetControlObject(container=%p)", static_cast<void*>(container));
    ObjectPanelContainer::SetControlObject(container);
    m_state->container = container;
    // Both parts are forgotten before the search, so a null container or one without matching
    // children cannot leave pointers into the previous one.
    m_state->body = nullptr;
    m_state->nameBox = nullptr;
    const int count = container ? container->GetObjectCount(true) : 0;
    for (int i = 0; i < count; ++i) {
        Orvi::ObjectBase* child = container->GetObject(i);
        if (!child) continue;
        const int id = containerId(child);
        // The search does not stop at a match: when two children carry the same ID, the later one
        // is kept.
        if (id == kBodyId) {
            m_state->body = child;
        } else if (id == kNameId && child->GetType() == Orvi::ObjectBase::TYPE_TEXT_BOX) {
            // A note may give the ID to any kind of child; only a text box can hold the name.
            m_state->nameBox = static_cast<Orvi::ObjectTextBox*>(child);
        }
    }
}

// The width is the text's width in page units before scaling, and the ratio converts it to the
// page's size. Without a container or children, or with a ratio that is zero, negative or not
// finite, nothing changes and no change is reported.
void ObjectPanelContainerVoiceTag::setText(Orvi::String* name, int width, float pageWidthRatio) {
    PANEL_TRACE("setText(name=%p,width=%d,pageWidthRatio=%f)", static_cast<void*>(name), width,
                static_cast<double>(pageWidthRatio));
    Orvi::ObjectContainer* container = m_state->container;
    if (!container || container->GetObjectCount(true) <= 0) return;
    if (!std::isfinite(pageWidthRatio) || pageWidthRatio <= 0) return;
    const float r = pageWidthRatio;
    const float w = static_cast<float>(width);
    Orvi::ObjectBase* body = m_state->body;
    Orvi::ObjectTextBox* nameBox = m_state->nameBox;

    Orvi::RectF bodyRect{0, 0, 0, 0};
    if (body) {
        bodyRect = body->GetRect();
        // Left and top stay where they are and the size is computed anew, so repeated calls do not
        // add up. A width of 200 at ratio 2 gives (200 + 23) * 2 = 446 wide and 96 * 2 = 192 high.
        bodyRect.right = bodyRect.left + (w + kBodyExtra) * r;
        bodyRect.bottom = bodyRect.top + kBodyHeight * r;
        if (finiteRect(bodyRect)) body->SetRect(bodyRect, false);
    }
    Orvi::RectF nameRect{0, 0, 0, 0};
    if (nameBox) {
        nameRect = nameBox->GetRect();
        // A short name would put the right edge left of the left one.
        nameRect.right = nameRect.left + std::max(0.0f, (w - kNameInset) * r);
        nameRect.bottom = nameRect.top + kNameHeight * r;
        if (finiteRect(nameRect)) nameBox->SetRect(nameRect, false);
        nameBox->SetText(name);
        nameBox->SetEllipsisType(Orvi::ObjectTextBox::ELLIPSIS_DOTS);
        // The length comes from the text the box holds after SetText(), not from the argument, so
        // the span matches the stored text; a missing text counts as length 0.
        const Orvi::String* stored = nameBox->GetText();
        const int length = stored ? std::max(0, stored->GetLength()) : 0;
        Orvi::ObjectTextBox::TextSpanInfo span;
        span.type = Orvi::ObjectTextBox::SPAN_TYPE_FONT_SIZE;
        span.start = 0;
        // Without the cap the cast would wrap: a length of 70000 would become 4464 instead of
        // 65535.
        span.end = static_cast<uint16_t>(std::min(length, kMaxSpanPosition));
        span.intervalType = 3;
        span.value.size = kLabelFontSize * r;
        Orvi::List spans;
        if (spans.Construct() && spans.Add(&span)) {
            nameBox->SetSpan(&spans);
            spans.RemoveAll();
        }
    }

    // The limit is cut to a whole number: ratio 1.25 gives 677.5 and so 677. The comparison below
    // is strict, so a name exactly at the limit keeps its size.
    const float limit = std::trunc(kMaxNameWidth * r);
    if (nameBox && finiteRect(nameRect) && nameRect.right - nameRect.left > limit) {
        // The body gives up the same amount as the name box, which keeps the margin between their
        // right edges. A width of 700 at ratio 1 makes the name 635 and the body 723; the excess
        // is 93, leaving 542 and 630, still 88 apart.
        const float excess = (nameRect.right - nameRect.left) - limit;
        nameRect.right = nameRect.left + limit;
        nameRect.bottom = container->GetRect().bottom;
        nameBox->SetRect(nameRect, false);
        if (body && finiteRect(bodyRect)) {
            bodyRect.right -= excess;
            body->SetRect(bodyRect, false);
        }
    }
    // Both calls come after the last resize, so the fit and the change report see the final
    // rectangles.
    Fit();
    OnObjectChanged();
}

// Null without a name box. The pointer is the box's own answer with its const removed, not a copy
// made for the caller.
Orvi::String* ObjectPanelContainerVoiceTag::getText() {
    PANEL_TRACE("getText()");
    if (!m_state->nameBox) return nullptr;
    return const_cast<Orvi::String*>(m_state->nameBox->GetText());
}

Orvi::ObjectBase* ObjectPanelContainerVoiceTag::getTagBody() const {
    return m_state->body;
}

Orvi::ObjectTextBox* ObjectPanelContainerVoiceTag::getNameBox() const {
    return m_state->nameBox;
}

}  // namespace ControlCore
